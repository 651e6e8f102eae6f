#!/usr/bin/env bash
# The Debian packages of this build, as `cpack -G DEB` makes them: holventa (the programs, their
# manual pages, the README), holventa-printer-cups and holventa-printer-pdf (one module each),
# holventa-web (holweb, its page, its service and the service's options in /etc/default/holweb,
# its one conffile), holventa-lab (hollab and its manual page). Each holds exactly its files, with its own copyright file (machine-readable,
# the project's licence) and changelog; its control fields name the package, the project's
# version, the section, a maintainer and a description. holventa depends on the terminal program's
# libraries alone and suggests the printers; each printer depends on holventa of its release and
# on its own libraries; holventa-lab on SQLite's and libpq's. Unpacked alone, holventa runs and says for a spooler or PDF target which
# package to install; unpacked with the printers, holquest loads their modules.
#   package_test.sh BUILD_DIR VERSION MODULE_DIR (relative to the prefix) SOURCE_DIR
set -euo pipefail
build=$1 version=$2 module_dir=$3 source=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}
arch=$(dpkg --print-architecture)
deb() { echo "$tmp/out/${1}_${version}_${arch}.deb"; }
made=$(cd "$tmp/out" && ls -- *.deb | sort | tr '\n' ' ')
want_made="holventa-lab_${version}_${arch}.deb holventa-printer-cups_${version}_${arch}.deb holventa-printer-pdf_${version}_${arch}.deb holventa-web_${version}_${arch}.deb holventa_${version}_${arch}.deb "
[ "$made" = "$want_made" ] || { echo "FAIL: cpack made '$made', not '$want_made'" >&2; exit 1; }

docs() { printf '%s\n' "./usr/share/doc/$1/changelog.gz" "./usr/share/doc/$1/copyright"; }
declare -A contents=(
  [holventa]=$(printf '%s\n' ./usr/bin/holintro ./usr/bin/holquest ./usr/share/doc/holventa/README.md \
    ./usr/share/man/man1/holintro.1.gz ./usr/share/man/man1/holquest.1.gz; docs holventa)
  [holventa-printer-cups]=$(printf '%s\n' "./usr/$module_dir/printer_cups.so"; docs holventa-printer-cups)
  [holventa-printer-pdf]=$(printf '%s\n' "./usr/$module_dir/printer_pdf.so"; docs holventa-printer-pdf)
  [holventa-web]=$(printf '%s\n' ./usr/bin/holweb ./usr/share/holventa/web/index.html \
    ./usr/share/holventa/web/page.css ./usr/share/holventa/web/page.js ./usr/share/holventa/web/delivery.js \
    ./usr/share/man/man1/holweb.1.gz ./usr/share/doc/holventa-web/examples/nginx-holweb.conf \
    ./lib/systemd/system/holweb@.service ./etc/default/holweb; docs holventa-web)
  [holventa-lab]=$(printf '%s\n' ./usr/bin/hollab ./usr/share/man/man1/hollab.1.gz; docs holventa-lab)
)
# The copyright file as LICENSE makes it: the machine-readable header, then the licence's text.
license_paragraph=$(sed -e 's/^$/./' -e 's/^/ /' "$source/LICENSE")

for package in holventa holventa-printer-cups holventa-printer-pdf holventa-web holventa-lab; do
  file=$(deb "$package")
  got=$(dpkg-deb -c "$file" | awk '$1 !~ /^d/ {print $6}' | sort)
  want=$(sort <<<"${contents[$package]}")
  [ "$got" = "$want" ] || fail "$package holds"$'\n'"$got"$'\n'"instead of"$'\n'"$want"

  info=$(dpkg-deb -I "$file")
  field() { sed -n "s/^ $1: //p" <<<"$info"; }
  [ "$(field Package)" = "$package" ] || fail "Package: '$(field Package)', not $package"
  [ "$(field Version)" = "$version" ] || fail "$package Version: '$(field Version)', not $version"
  [ "$(field Architecture)" = "$arch" ] || fail "$package Architecture: '$(field Architecture)'"
  [ "$(field Section)" = misc ] || fail "$package Section: '$(field Section)'"
  [[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "$package Maintainer: '$(field Maintainer)'"
  summary=$(field Description)
  body=$(sed -n '/^ Description: /,$p' <<<"$info" | tail -n +2)
  [ -n "$summary" ] && [ "${#summary}" -le 80 ] || fail "$package Description's summary: '$summary'"
  [ -n "$body" ] || fail "$package Description has no paragraph"
  if awk 'length > 80' <<<"$body" | grep .; then fail "$package Description lines longer than 80 columns"; fi
  [ -z "$(field Recommends)" ] || fail "$package recommends '$(field Recommends)'"
  declare -g "depends_${package//-/_}=$(field Depends)"
  declare -g "suggests_${package//-/_}=$(field Suggests)"

  dpkg-deb -x "$file" "$tmp/$package"
  dpkg-deb -x "$file" "$tmp/all"
  copyright=$tmp/$package/usr/share/doc/$package/copyright
  head -1 "$copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$package: the copyright file is not in the machine-readable format"
  grep -qx "License: Expat" "$copyright" || fail "$package: the copyright file names no Expat licence"
  [ "$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2)" = "$license_paragraph" ] ||
    fail "$package: the copyright file's licence is not LICENSE"
  zcat "$tmp/$package/usr/share/doc/$package/changelog.gz" | head -1 | grep -q "^holventa ($version) " ||
    fail "$package: the changelog does not begin with this version"
done

# holventa: the terminal program's libraries, none of a printer's; both printers suggested.
[[ $depends_holventa =~ (^|[ ,])libncursesw[0-9]+\ \(\>=\ [0-9] ]] ||
  fail "holventa's Depends does not name the ncursesw library with a version: '$depends_holventa'"
[[ $depends_holventa =~ (^|[ ,])libc6\ \( ]] || fail "holventa's Depends has no libc6: '$depends_holventa'"
if grep -E 'cups|cairo|pango|fonts-|glib' <<<"$depends_holventa"; then
  fail "holventa depends on a printer's library: '$depends_holventa'"
fi
[ "$suggests_holventa" = "holventa-printer-cups, holventa-printer-pdf" ] ||
  fail "holventa suggests '$suggests_holventa'"
for package in holventa_printer_cups holventa_printer_pdf; do
  depends=depends_$package
  [[ ${!depends} =~ (^|, )holventa\ \(=\ $version\)(,|$) ]] || fail "$package does not depend on holventa $version: '${!depends}'"
done
[[ $depends_holventa_printer_cups =~ (^|[ ,])libcups2\ \( ]] || fail "no libcups2: '$depends_holventa_printer_cups'"
[[ $depends_holventa_printer_pdf =~ (^|[ ,])libpangocairo-1\.0-0\ \( ]] || fail "no pangocairo: '$depends_holventa_printer_pdf'"
[[ $depends_holventa_printer_pdf =~ (^|[ ,])fonts-dejavu-core($|,) ]] || fail "no font: '$depends_holventa_printer_pdf'"
# holventa-web: the holquest and the PDF printer of its release, the font it serves, nettle.
[[ $depends_holventa_web =~ (^|, )holventa\ \(=\ $version\)(,|$) ]] &&
  [[ $depends_holventa_web =~ (^|, )holventa-printer-pdf\ \(=\ $version\)(,|$) ]] &&
  [[ $depends_holventa_web =~ (^|[ ,])fonts-dejavu-core($|,) ]] ||
  fail "holventa-web's Depends: '$depends_holventa_web'"
# holweb links nettle (the tokens' hash): dpkg-shlibdeps names its library.
[[ $depends_holventa_web =~ (^|[ ,])libnettle8($|,| \() ]] || fail "holventa-web does not depend on libnettle8: '$depends_holventa_web'"
# holventa-lab: SQLite's and libpq's libraries, and nothing of the questionnaire's.
[[ $depends_holventa_lab =~ (^|[ ,])libsqlite3-0\ \( ]] && [[ $depends_holventa_lab =~ (^|[ ,])libpq5\ \( ]] ||
  fail "holventa-lab's Depends: '$depends_holventa_lab'"
if grep -E 'holventa|ncurses|cups|cairo' <<<"$depends_holventa_lab"; then
  fail "holventa-lab depends on the questionnaire's: '$depends_holventa_lab'"
fi
zcat "$tmp/holventa-lab/usr/share/man/man1/hollab.1.gz" | cmp -s - "$source/man/hollab.1" ||
  fail "the packaged hollab.1.gz is not man/hollab.1"

# The manual pages are the project's, gzipped.
for program in holquest holintro; do
  zcat "$tmp/holventa/usr/share/man/man1/$program.1.gz" | cmp -s - "$source/man/$program.1" ||
    fail "the packaged $program.1.gz is not man/$program.1"
done
zcat "$tmp/holventa-web/usr/share/man/man1/holweb.1.gz" | cmp -s - "$source/man/holweb.1" ||
  fail "the packaged holweb.1.gz is not man/holweb.1"
# The service where Debian 12 keeps units, and the proxy's example, as they stand in web/.
cmp -s "$tmp/holventa-web/lib/systemd/system/holweb@.service" "$source/web/holweb@.service" ||
  fail "the packaged holweb@.service is not web/holweb@.service"
cmp -s "$tmp/holventa-web/usr/share/doc/holventa-web/examples/nginx-holweb.conf" "$source/web/nginx-holweb.conf" ||
  fail "the packaged nginx example is not web/nginx-holweb.conf"

# /etc/default/holweb, which the service reads: root's, readable by all, every line a comment.
# Its HOLWEB_OPTIONS line with the "#" taken off, split as systemd splits $HOLWEB_OPTIONS, is a
# command line holweb takes; it names each option of holweb's that the unit does not set (nor
# --user: the unit's user is its own), at the default holweb's help gives, or, where there is no
# default, as the help spells it.
defaults=$tmp/holventa-web/etc/default/holweb
cmp -s "$defaults" "$source/packaging/holweb.default" || fail "the packaged /etc/default/holweb is not packaging/holweb.default"
mode=$(dpkg-deb -c "$(deb holventa-web)" | awk '$6 == "./etc/default/holweb" {print $1, $2}')
[ "$mode" = "-rw-r--r-- root/root" ] || fail "/etc/default/holweb is '$mode', not -rw-r--r-- root/root"
if grep -nv '^#' "$defaults"; then fail "/etc/default/holweb sets something"; fi
line=$(sed -n 's/^#HOLWEB_OPTIONS="\(.*\)"$/\1/p' "$defaults")
read -ra words <<<"$line"
help_text=$("$tmp/all/usr/bin/holweb" --help)
"$tmp/all/usr/bin/holweb" "${words[@]}" --help >/dev/null 2>"$tmp/holweb.err" ||
  fail "holweb does not take /etc/default/holweb's options: $(cat "$tmp/holweb.err")"
for word in "${words[@]}"; do
  name=${word%%=*} value=${word#*=}
  # The option's paragraph of the help, on one line.
  said=$(awk -v start="  $name=" 'index($0, start) == 1 {on = 1; print; next} on && /^  --/ {exit} on' \
    <<<"$help_text" | tr -s ' \n' '  ' | sed 's/^ //')
  [[ $said == *"(default: $value)"* ]] || [[ $said == "$word "* && $said == *"(default: none)"* ]] ||
    fail "/etc/default/holweb gives $word; holweb --help: '$said'"
done
unit_sets=$(grep '^ExecStart=' "$source/web/holweb@.service" | grep -o -- '--[a-z-]*' | sort -u)
want=$(grep -o -- '^ *--[a-z-]*' <<<"$help_text" | tr -d ' ' | sort -u |
  grep -vx -e --help -e --version -e --user $(printf -- '-e %s ' $unit_sets))
got=$(printf '%s\n' "${words[@]%%=*}" | sort)
[ "$got" = "$want" ] || fail "/etc/default/holweb names"$'\n'"$got"$'\n'"instead of"$'\n'"$want"

# The unpacked programs run; the stripped binaries still start.
for program in holquest holintro holweb hollab; do
  out=$("$tmp/all/usr/bin/$program" --version </dev/null 2>&1) || fail "$program --version exits $?"
  [[ $out == *"$version"* ]] || fail "$program --version prints '$out'"
  file "$tmp/all/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
for module in printer_cups printer_pdf; do
  file "$tmp/all/usr/$module_dir/$module.so" | grep -q ', stripped' || fail "$module is not stripped"
done
# Without the printers' packages a spooler or PDF target names the package to install; with them
# it gets as far as the terminal check: its module was loaded.
for target in "pdf:$tmp/run.pdf" cups; do
  status=0
  err=$("$tmp/holventa/usr/bin/holquest" --printer="$target" </dev/null 2>&1) || status=$?
  case $target in
    cups) printer="the print spooler" package=holventa-printer-cups module=printer_cups.so ;;
    *) printer="the PDF printer" package=holventa-printer-pdf module=printer_pdf.so ;;
  esac
  line="holquest: $printer is not installed (no $tmp/holventa/usr/$module_dir/$module): install the package $package"
  [ "$status" -eq 1 ] && [ "$err" = "$line" ] ||
    fail "holquest --printer=$target without $package: status $status, '$err'"
  status=0
  err=$("$tmp/all/usr/bin/holquest" --printer="$target" </dev/null 2>&1) || status=$?
  # The spooler's target is checked at start by its module, which says what the spooler lacks.
  [ "$status" -eq 1 ] && { [ "$err" = "holquest: standard input and output must be a terminal" ] ||
    [[ $target == cups && $err == "holquest: the printer cups cannot be used: the print spooler "* ]]; } ||
    fail "holquest --printer=$target with $package: status $status, '$err'"
done

# Installed and removed by dpkg in a private root (any user may: --force-not-root; the libraries
# are the machine's, so dependencies are not looked for there): the packages have no maintainer
# scripts, and holventa-web's one conffile is /etc/default/holweb, which an operator's changes
# keep over a new install and a `remove` (the package staying in the "rc" state); `purge` takes
# it away, and nothing else is left.
for package in holventa holventa-printer-cups holventa-printer-pdf holventa-web holventa-lab; do
  control=$(dpkg-deb --ctrl-tarfile "$(deb "$package")" | tar tv | awk '{sub(/^\.\//, "", $6); print $1, $6}' | sort)
  want="-rw-r--r-- control"$'\n'"-rw-r--r-- md5sums"
  [ "$package" = holventa-web ] && want="-rw-r--r-- conffiles"$'\n'"$want"
  [ "$control" = "$want" ] || fail "$package's control archive holds:"$'\n'"$control"
done
conffiles=$(dpkg-deb --info "$(deb holventa-web)" conffiles)
[ "$conffiles" = /etc/default/holweb ] || fail "holventa-web's conffiles: '$conffiles'"
root=$tmp/dpkg-root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# dpkg looks for ldconfig and start-stop-daemon on PATH, and an ordinary user's PATH has no sbin.
in_root() { PATH="$PATH:/usr/sbin:/sbin" dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@" >"$tmp/dpkg.log" 2>&1 ||
  { fail "dpkg $*: $(cat "$tmp/dpkg.log")"; }; }
known() { dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Package} ${db:Status-Abbrev}\n' 2>/dev/null || true; }
in_root -i "$(deb holventa)" "$(deb holventa-printer-cups)" "$(deb holventa-printer-pdf)" \
  "$(deb holventa-web)" "$(deb holventa-lab)"
"$root/usr/bin/hollab" check "$source/quest/order/testdata/whole_run.LRG" >/dev/null ||
  fail "the dpkg-installed hollab does not check a data file"
conffiles=$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Conffiles}' holventa-web)
[ "$conffiles" = " /etc/default/holweb $(md5sum <"$source/packaging/holweb.default" | cut -d' ' -f1)" ] ||
  fail "dpkg's conffiles of holventa-web: '$conffiles'"
echo 'HOLWEB_OPTIONS="--interviews=20"' >>"$root/etc/default/holweb"
edited=$(cat "$root/etc/default/holweb")
in_root -i "$(deb holventa-web)"
[ "$(cat "$root/etc/default/holweb")" = "$edited" ] || fail "a new install of holventa-web undoes the operator's /etc/default/holweb"
status=0
err=$("$root/usr/bin/holquest" --printer="pdf:$tmp/run.pdf" </dev/null 2>&1) || status=$?
[ "$err" = "holquest: standard input and output must be a terminal" ] ||
  fail "the dpkg-installed holquest --printer=pdf: '$err'"
in_root -r holventa-web holventa-printer-pdf
err=$("$root/usr/bin/holquest" --printer="pdf:$tmp/run.pdf" </dev/null 2>&1) || status=$?
[[ $err == *"install the package holventa-printer-pdf" ]] ||
  fail "holquest --printer=pdf: after holventa-printer-pdf was removed: '$err'"
in_root -r holventa-printer-cups holventa holventa-lab
left=$(find "$root" -path "$root/var" -prune -o -print | tail -n +2 | sed "s|^$root||" | sort)
[ "$left" = $'/etc\n/etc/default\n/etc/default/holweb' ] || fail "dpkg -r leaves: $left"
[ "$(cat "$root/etc/default/holweb" 2>/dev/null)" = "$edited" ] || fail "dpkg -r does not keep the operator's /etc/default/holweb"
[ "$(known)" = "holventa-web rc " ] || fail "after dpkg -r, dpkg knows: '$(known)'"
in_root -P holventa-web
left=$(find "$root" -path "$root/var" -prune -o -print | tail -n +2)
[ -z "$left" ] && [ -z "$(known)" ] || fail "dpkg -P holventa-web leaves: $left $(known)"
in_root -i "$(deb holventa)"
in_root -P holventa
left=$(find "$root" -path "$root/var" -prune -o -print | tail -n +2)
[ -z "$left" ] && [ -z "$(known)" ] || fail "dpkg -P leaves: $left $(known)"

[ "$failures" -eq 0 ] || exit 1
echo "holventa: Depends: $depends_holventa; Suggests: $suggests_holventa"
echo "holventa-printer-cups: Depends: $depends_holventa_printer_cups"
echo "holventa-printer-pdf: Depends: $depends_holventa_printer_pdf"
echo "holventa-web: Depends: $depends_holventa_web"
echo "holventa-lab: Depends: $depends_holventa_lab"
