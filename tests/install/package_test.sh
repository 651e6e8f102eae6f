#!/usr/bin/env bash
# The Debian package of this build, as `cpack -G DEB` makes it: its contents (`dpkg-deb -c`) are
# the installed files under /usr, its control fields (`dpkg-deb -I`) name the package, the
# project's version, the section, a maintainer and a description, and its Depends, computed from
# the binaries and the printer modules, names the ncursesw, libcups and pangocairo library
# packages, and the PDF printer's font. The unpacked programs run, and the unpacked holquest loads
# the unpacked printer modules.
#   package_test.sh BUILD_DIR VERSION MODULE_DIR (relative to the prefix)
set -euo pipefail
build=$1 version=$2 module_dir=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
deb=$tmp/out/holventa_${version}_${arch}.deb
[ -f "$deb" ] || { echo "FAIL: no $deb; cpack made: $(ls "$tmp/out")" >&2; exit 1; }

# Contents: exactly these files (directories aside).
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)
want=$(printf '%s\n' ./usr/bin/holintro ./usr/bin/holquest ./usr/bin/holweb \
  "./usr/$module_dir/printer_cups.so" "./usr/$module_dir/printer_pdf.so" \
  ./usr/share/doc/holventa/LICENSE ./usr/share/doc/holventa/README.md \
  ./usr/share/holventa/web/index.html ./usr/share/holventa/web/page.css \
  ./usr/share/holventa/web/page.js ./usr/share/man/man1/holintro.1 \
  ./usr/share/man/man1/holquest.1 ./usr/share/man/man1/holweb.1 | sort)
[ "$got" = "$want" ] || fail "the package holds"$'\n'"$got"$'\n'"instead of"$'\n'"$want"

# Control fields.
info=$(dpkg-deb -I "$deb")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = holventa ] || fail "Package: '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version: '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: '$(field Architecture)'"
[ "$(field Section)" = misc ] || fail "Section: '$(field Section)'"
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: '$(field Maintainer)'"
depends=$(field Depends)
[[ $depends =~ (^|[ ,])libncursesw[0-9]+\ \(\>=\ [0-9] ]] ||
  fail "Depends does not name the ncursesw library with a version: '$depends'"
[[ $depends =~ (^|[ ,])libc6\ \( ]] || fail "Depends has no libc6: '$depends'"
[[ $depends =~ (^|[ ,])fonts-dejavu-core($|,) ]] ||
  fail "Depends has not the PDF printer's font: '$depends'"
[[ $depends =~ (^|[ ,])libpangocairo-1\.0-0\ \( ]] || fail "Depends has no pangocairo: '$depends'"
[[ $depends =~ (^|[ ,])libcups2\ \( ]] || fail "Depends has no libcups2: '$depends'"
summary=$(field Description)
body=$(sed -n '/^ Description: /,$p' <<<"$info" | tail -n +2)
[ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "Description's summary line: '$summary'"
[[ $body == *holquest*holintro* ]] || fail "Description has no paragraph on the programs: '$body'"
if awk 'length > 80' <<<"$body" | grep .; then fail "Description lines longer than 80 columns"; fi

# The unpacked programs run; the stripped binaries still start.
dpkg-deb -x "$deb" "$tmp/root"
for program in holquest holintro holweb; do
  out=$("$tmp/root/usr/bin/$program" --version </dev/null 2>&1) || fail "$program --version exits $?"
  [[ $out == *"$version"* ]] || fail "$program --version prints '$out'"
  file "$tmp/root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
for module in printer_cups printer_pdf; do
  file "$tmp/root/usr/$module_dir/$module.so" | grep -q ', stripped' || fail "$module is not stripped"
done
# A spooler or PDF target gets as far as the terminal check: its module was loaded.
for target in "pdf:$tmp/run.pdf" cups; do
  status=0
  err=$("$tmp/root/usr/bin/holquest" --printer="$target" </dev/null 2>&1) || status=$?
  [ "$status" -eq 1 ] && [ "$err" = "holquest: standard input and output must be a terminal" ] ||
    fail "the unpacked holquest --printer=$target: status $status, '$err'"
done

[ "$failures" -eq 0 ] || exit 1
echo "package: holventa_${version}_${arch}.deb, Depends: $depends"
