#!/usr/bin/env bash
# The manual pages: each renders without a warning from man(1) or groff, and the options in its
# SYNOPSIS, in its OPTIONS and in the program's --help are the same set.
#   man_test.sh MAN_DIR HOLQUEST HOLINTRO HOLWEB HOLLAB
set -euo pipefail
man_dir=$1
declare -A binary=([holquest]=$2 [holintro]=$3 [holweb]=$4 [hollab]=$5)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

options() { { grep -o -- '--[a-z][a-z0-9-]*' || true; } | sort -u | tr '\n' ' '; }
section() {  # NAME: the rendered lines of one section, from its heading to the next
  awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside'
}

for program in holquest holintro holweb hollab; do
  page=$man_dir/$program.1
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man --warnings on $program.1: $warnings"
  warnings=$(groff -ww -z -man "$page" 2>&1)
  [ -z "$warnings" ] || fail "groff -ww on $program.1: $warnings"

  text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null)
  headings=(NAME SYNOPSIS DESCRIPTION OPTIONS FILES "EXIT STATUS" ENVIRONMENT EXAMPLES)
  # holweb and hollab have no devices of their own
  [ "$program" = holweb ] || [ "$program" = hollab ] || headings+=(DEVICES)
  for heading in "${headings[@]}"; do
    grep -qx "$heading" <<<"$text" || fail "$program.1 has no $heading section"
  done
  synopsis=$(section SYNOPSIS <<<"$text" | options)
  documented=$(section OPTIONS <<<"$text" | options)
  help_out=$("${binary[$program]}" --help </dev/null 2>&1) || fail "$program --help exits $?"
  helped=$(options <<<"$help_out")
  [ -n "$helped" ] || fail "$program --help names no option: $help_out"
  [ "$synopsis" = "$helped" ] || fail "$program: SYNOPSIS has '$synopsis', --help '$helped'"
  [ "$documented" = "$helped" ] || fail "$program: OPTIONS has '$documented', --help '$helped'"
  echo "$program: $helped"
done
[ "$failures" -eq 0 ]
