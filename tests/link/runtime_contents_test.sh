#!/usr/bin/env bash
# runtime_contents_test.sh PROGRAM...: none of the programs (holquest, holintro) carries or uses
# what would bring large parts of the C++ library into a program that links it statically:
# std::filesystem (its path class brings the wide strings and every locale facet), the C++
# locales and their facets, the streams that set them up, and the floating-point std::to_chars
# (its tables). The size and the start of the statically linked programs rest on it
# (BENCHMARKS.md); with the system's runtime, a use of one is an undefined symbol, and fails the
# same. The integer std::to_chars of std::to_string is the header's own code, and stays.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM..." >&2; exit 2; }
# Each rule: what it is, "=", the extended regular expression of its demangled symbols.
facets='ctype|codecvt|collate|messages|numpunct|num_get|num_put|moneypunct|money_get|money_put'
facets+='|time_get|time_put'
streams='(i|o|io)?(string|f)?stream(buf)?'
floats='float|double|long double|_Float|__float128|__ieee128|__ibm128'
rules=(
  "std::filesystem=std::(experimental::)?filesystem::"
  "the locales=std::locale\b|std::(__cxx11::)?($facets)(_byname)?<"
  "the streams=std::ios_base\b|std::(i|o|io)stream\b|std::(__cxx11::)?basic_($streams)<"
  "std::to_chars of floating point=std::to_chars\(char\*, char\*, ($floats)"
)
failures=0
for program in "$@"; do
  symbols=$(nm -C "$program")
  # A program without symbols would pass whatever it carries.
  grep -q 'holventa::' <<<"$symbols" || { echo "$program: no symbols to look through"; exit 1; }
  for rule in "${rules[@]}"; do
    found=$(grep -E "${rule#*=}" <<<"$symbols" || true)
    if [ -n "$found" ]; then
      echo "$(basename "$program") carries ${rule%%=*} ($(wc -l <<<"$found") symbols), e.g.:"
      head -5 <<<"$found" | sed "s/^/  /"
      failures=$((failures + 1))
    fi
  done
done
[ "$failures" -eq 0 ] || exit 1
echo "runtime_contents: $# programs without std::filesystem, the C++ locales and streams, or" \
  "std::to_chars of floating point"
