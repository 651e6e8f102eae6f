#!/usr/bin/env bash
# The install rules, as a user and as a packager run them: `cmake --install BUILD --prefix DIR`
# and `DESTDIR=DIR cmake --install BUILD` each give exactly the three programs, holquest's printer
# modules, holweb's page, its service, the service's options (etc/default/holweb, all commented
# out) and its nginx example, their manual pages (gzipped), the README, and for each package its
# copyright file and changelog; the installed programs run, carry none of the test doubles, and
# the installed manual pages are found by man(1) and render without warnings. The installed holquest links neither libcups nor cairo nor pango, exports none
# of its code, and loads the installed modules (a PDF or spooler target gets as far as the
# terminal check, a spooler one perhaps only as far as its module's check of the spooler); the
# modules export their entry functions and nothing else.
#   install_test.sh BUILD_DIR CONFIGURED_PREFIX VERSION MODULE_DIR (relative to the prefix)
set -euo pipefail
build=$1 configured_prefix=$2 version=$3 module_dir=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

expected_files() {  # the files under a prefix, relative to it
  printf '%s\n' bin/holintro bin/holquest bin/holweb bin/hollab "$module_dir/printer_cups.so" \
    "$module_dir/printer_pdf.so" share/doc/holventa/README.md \
    share/holventa/web/index.html share/holventa/web/page.css share/holventa/web/page.js \
    share/holventa/web/delivery.js \
    share/man/man1/holintro.1.gz share/man/man1/holquest.1.gz share/man/man1/holweb.1.gz \
    share/man/man1/hollab.1.gz \
    share/doc/holventa-web/examples/nginx-holweb.conf lib/systemd/system/holweb@.service \
    etc/default/holweb
  for package in holventa holventa-printer-cups holventa-printer-pdf holventa-web holventa-lab; do
    printf '%s\n' "share/doc/$package/copyright" "share/doc/$package/changelog.gz"
  done
}

# The installed holquest under PREFIX_DIR loads its modules and links none of their libraries.
check_modules() {
  local dir=$1
  local needed
  needed=$(readelf -d "$dir/bin/holquest" | grep NEEDED)
  if grep -E 'libcups|libcairo|libpango' <<<"$needed"; then fail "holquest links a printer's library"; fi
  for target in "pdf:$tmp/run.pdf" cups cups:Paper; do
    local err status=0
    err=$("$dir/bin/holquest" --printer="$target" </dev/null 2>&1) || status=$?
    # The spooler's target is checked at start by the module, which says what the spooler lacks.
    [ "$status" -eq 1 ] && { [ "$err" = "holquest: standard input and output must be a terminal" ] ||
      [[ $target == cups* && $err == "holquest: the printer $target cannot be used: the print spooler "* ]]; } ||
      fail "holquest --printer=$target without a terminal: status $status, '$err'"
  done
  # The boundary is C: holquest exports none of its code, and a module exports its entry
  # functions and nothing else, nor takes anything of holquest's.
  local exported
  exported=$(nm -D --defined-only "$dir/bin/holquest" | grep -i holventa || true)
  [ -z "$exported" ] || fail "holquest exports its own code: $(head -3 <<<"$exported")"
  for module in "$dir/$module_dir"/*.so; do
    local entries taken
    entries=$(nm -D --defined-only "$module" | awk '$2 ~ /^[TtDdBbRrVvWw]$/ {print $3}' |
      grep -v '^holventa_\(printer_module_interface\|open_spooler_printer\|check_spooler_printer\|open_pdf_printer\)$' || true)
    [ -z "$entries" ] || fail "$module exports more than its entry functions: $(head -3 <<<"$entries")"
    taken=$(nm -D --undefined-only "$module" | grep -i holventa || true)
    [ -z "$taken" ] || fail "$module takes holquest's code: $(head -3 <<<"$taken")"
  done
}

# The installed holweb finds the holquest beside it and its page under share/, and serves the page.
check_holweb() {
  local dir=$1
  local log=$tmp/holweb.log
  # holweb refuses root: run by root, it becomes nobody, who must reach the installed files.
  local as_user=()
  [ "$(id -u)" -ne 0 ] || { chmod 755 "$tmp"; as_user=(--user=nobody); }
  "$dir/bin/holweb" --listen=127.0.0.1:0 "${as_user[@]}" 2>"$log" &
  local pid=$! url=""
  # Waited for as long as a busy machine may take to start it (30 s at most: each step is bounded,
  # so that a hang is said as the step's failure before the test's own time runs out).
  for _ in $(seq 300); do
    url=$(sed -n 's|^holweb: open \(http://[^ ]*\) in a web browser$|\1|p' "$log")
    [ -n "$url" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$url" ]; then
    fail "the installed holweb does not start: $(cat "$log")"
  else
    local get='import sys, urllib.request; sys.stdout.write(urllib.request.urlopen(sys.argv[1], timeout=20).read().decode())'
    /usr/bin/python3 -c "$get" "$url" | grep -q '<script src="page.js"' ||
      fail "the installed holweb serves no page (within 20 s): $(cat "$log")"
    /usr/bin/python3 -c "$get" "${url}page.js" >/dev/null || fail "the installed holweb serves no script"
  fi
  kill "$pid" 2>/dev/null
  # It ends on SIGTERM; one that does not is said, and killed.
  local ended=""
  for _ in $(seq 200); do
    kill -0 "$pid" 2>/dev/null || { ended=yes; break; }
    sleep 0.1
  done
  [ -n "$ended" ] || { fail "the installed holweb did not end on SIGTERM: $(cat "$log")"; kill -9 "$pid"; }
  wait "$pid" 2>/dev/null || true
}

check_tree() {  # ROOT PREFIX_IN_ROOT: ROOT holds exactly the files, under PREFIX_IN_ROOT
  local root=$1 prefix=$2
  local want got
  want=$(expected_files | sed "s|^|${prefix#/}/|" | sort)
  got=$(cd "$root" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort)
  [ "$got" = "$want" ] || fail "$root holds"$'\n'"$got"$'\n'"instead of"$'\n'"$want"
  local dir=$root/${prefix#/}
  for program in holquest holintro; do
    local out
    out=$("$dir/bin/$program" --version </dev/null 2>&1) || fail "$program --version exits $?"
    [[ $out == *"$version"* ]] || fail "$program --version prints '$out', not the version $version"
    local symbols
    symbols=$(nm -C "$dir/bin/$program")
    grep -q 'holventa::RunOnTerminal' <<<"$symbols" || fail "$program: no symbols to look through"
    local doubles
    doubles=$(grep -E 'holventa::(Fake|Scripted)|ConsoleFixture' <<<"$symbols" || true)
    [ -z "$doubles" ] || fail "$program carries test doubles: $(head -3 <<<"$doubles")"
    local warnings
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$dir/share/man/man1/$program.1.gz" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$program.1 renders with warnings: $warnings"
    MANWIDTH=80 man -M "$dir/share/man" "$program" 2>/dev/null | grep -q "^NAME" ||
      fail "man -M $dir/share/man $program finds no page"
  done
  # hollab, installed: it checks a data file and makes a store of the user's alone.
  local out
  out=$("$dir/bin/hollab" --version 2>&1) || fail "hollab --version exits $?"
  [[ $out == *"$version"* ]] || fail "hollab --version prints '$out'"
  out=$("$dir/bin/hollab" "--store=$tmp/lab.store" list 2>&1) || fail "hollab list exits $?: $out"
  [ "$(stat -c %a "$tmp/lab.store")" = 600 ] || fail "the installed hollab's store is not 0600"
  rm -f "$tmp/lab.store"
  MANWIDTH=80 man -M "$dir/share/man" hollab 2>/dev/null | grep -q "^NAME" ||
    fail "man -M $dir/share/man hollab finds no page"
  check_holweb "$dir"
  check_modules "$dir"
}

# DESTDIR: everything lands under DESTDIR + the configured prefix, nothing beside it.
DESTDIR=$tmp/dest cmake --install "$build" >/dev/null
check_tree "$tmp/dest" "$configured_prefix"

# --prefix at install time: the same files under another prefix.
cmake --install "$build" --prefix "$tmp/elsewhere/opt/holventa" >/dev/null
check_tree "$tmp/elsewhere" /opt/holventa

[ "$failures" -eq 0 ] || exit 1
echo "install: the DESTDIR and --prefix trees hold the $(expected_files | wc -l) files and work"
