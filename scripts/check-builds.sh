#!/usr/bin/env bash
# CI's builds beside the release and sanitizer builds of `make test`:
#  - clang 14 with -Werror (the `clang` preset), and its tests;
#  - a plain Release configure with g++ and BUILD_TESTING=OFF, as a distribution builds it, on a
#    /usr from which the packages that only the tests and benchmarks use are hidden: the programs
#    build with the compiler, CMake, pkg-config and the libraries they link alone (ncursesw,
#    libcups, cairo and pango), install, and run; the installed holquest loads its printer
#    modules (a pdf: and a cups target get as far as the terminal check);
#  - the same without the printers' development packages (libcups2-dev, libcairo2-dev,
#    libpango1.0-dev) hidden too: the programs build without the spooler's and the PDF printer,
#    whose targets --help does not list and the command line refuses. Neither build sets the
#    laboratory's address, and --version says so.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

echo "== clang 14, -Werror"
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang

# An overlay of /usr in which every file of the PACKAGES is whited out: whiteout DIR PACKAGES...
whiteout() {
  local dir=$1 package path
  shift
  mkdir -p "$dir"
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
    dpkg -L "$package" | while read -r path; do
      [[ $path == /usr/* && ! -d $path ]] || continue
      mkdir -p "$dir/$(dirname "${path#/usr/}")"
      mknod "$dir/${path#/usr/}" c 0 0
    done
  done
}

# A Release build with g++ and BUILD_TESTING=OFF in $build, installed into $work/dest; $printers
# says whether it has the spooler's and the PDF printer (found) or neither (their packages hidden).
minimal_build() {
  set -euo pipefail
  if [ "${hide:-yes}" = yes ] && { [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/include/vterm.h ]; }; then
    echo "the test packages are still visible" >&2
    return 1
  fi
  if [ "${hide:-yes}" = yes ] && [ "$printers" = off ] &&
     { [ -e /usr/include/cups/cups.h ] || [ -e /usr/include/cairo/cairo.h ] || [ -e /usr/include/pango-1.0/pango/pango.h ]; }; then
    echo "the printers' development packages are still visible" >&2
    return 1
  fi
  local options=()
  # Where the printers' packages stay visible (no mount namespace), they are switched off by hand.
  [ "$printers" = off ] && [ "${hide:-yes}" = no ] && options=(-DHOLVENTA_PRINTER_CUPS=OFF -DHOLVENTA_PRINTER_PDF=OFF)
  cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER=g++ -DBUILD_TESTING=OFF "${options[@]}" >/dev/null
  cmake --build "$build" -j"$(nproc)"
  rm -rf "$work/dest"
  DESTDIR=$work/dest cmake --install "$build" --prefix /usr >/dev/null
  local program target err status
  for program in holquest holintro hollab; do "$work/dest/usr/bin/$program" --version </dev/null; done
  # No laboratory address was set for this build: --version says so.
  "$work/dest/usr/bin/holquest" --version | grep -qx "No laboratory address was set in this build: its order letter names none." || {
    echo "the installed holquest --version does not say that no laboratory address was set" >&2
    return 1
  }
  if [ "$printers" = on ]; then
    for target in "pdf:$work/run.pdf" cups; do
      err=$("$work/dest/usr/bin/holquest" --printer="$target" </dev/null 2>&1) || true
      # The spooler's target is checked at start by its module: this machine may run no spooler.
      if [ "$err" != "holquest: standard input and output must be a terminal" ] &&
        [[ $target != cups || $err != "holquest: the printer cups cannot be used: the print spooler "* ]]; then
        echo "the installed holquest --printer=$target: $err" >&2
        return 1
      fi
    done
    return 0
  fi
  # Without the printers: no module is installed, --help lists neither, and their targets are
  # refused on the command line.
  if find "$work/dest" -name 'printer_*.so' | grep .; then
    echo "a build without the printers installed modules" >&2
    return 1
  fi
  if "$work/dest/usr/bin/holquest" --help | grep -E 'cups|pdf:'; then
    echo "the installed holquest --help lists a printer this build has not" >&2
    return 1
  fi
  for target in cups "pdf:$work/run.pdf"; do
    status=0
    err=$("$work/dest/usr/bin/holquest" --printer="$target" </dev/null 2>&1 | head -1) || status=$?
    if [[ $err != "holquest: --printer: this build has no "* ]]; then
      echo "the installed holquest --printer=$target without the printers: $err" >&2
      return 1
    fi
  done
  # The programs link neither library.
  if readelf -d "$work/dest/usr/bin/holquest" | grep -E 'libcups|libcairo|libpango'; then
    echo "holquest links a printer's library" >&2
    return 1
  fi
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
test_packages=(googletest libgtest-dev libgmock-dev libbenchmark-dev libbenchmark1debian libvterm-dev
  libvterm0)
printer_packages=(libcups2-dev libcairo2-dev libpango1.0-dev)
whiteout "$work/whiteout" "${test_packages[@]}"
whiteout "$work/whiteout-no-printers" "${test_packages[@]}" "${printer_packages[@]}"
export root work
export -f minimal_build

# minimal NAME PRINTERS WHITEOUT: the build in build/NAME on a /usr with WHITEOUT's files hidden.
minimal() {
  export build=$root/build/$1 printers=$2 lower=$3
  rm -rf "$build"
  if unshare -m true 2>/dev/null; then
    unshare -m bash -c 'mount -t overlay overlay -o "lowerdir=$lower:/usr" /usr && minimal_build'
  else
    echo "no mount namespace here: the hidden packages stay visible to this build" >&2
    hide=no minimal_build
  fi
}

echo "== g++ Release, BUILD_TESTING=OFF, without the test packages"
minimal minimal on "$work/whiteout"
echo "== g++ Release, BUILD_TESTING=OFF, without the test packages and the printers' libcups, cairo, pango"
minimal minimal-no-printers off "$work/whiteout-no-printers"
echo "check-builds: clang -Werror and the minimal Release builds (with and without the printers) pass"
