#!/usr/bin/env bash
# CI's builds beside the release and sanitizer builds of `make test`:
#  - clang 14 with -Werror (the `clang` preset), and its tests;
#  - a plain Release configure with g++ and BUILD_TESTING=OFF, as a distribution builds it, on a
#    /usr from which the packages that only the tests and benchmarks use are hidden: the programs
#    build with the compiler, CMake, pkg-config and the libraries they link alone (ncursesw,
#    libcups, cairo and pango), install, and run; the installed holquest loads its printer
#    modules (a pdf: and a cups target get as far as the terminal check).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

echo "== clang 14, -Werror"
cmake --preset clang >/dev/null
cmake --build --preset clang
ctest --preset clang

echo "== g++ Release, BUILD_TESTING=OFF, without the test packages"
build=$root/build/minimal
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build"
# An overlay of /usr in which every file of these packages is whited out.
hidden=(googletest libgtest-dev libgmock-dev libbenchmark-dev libbenchmark1debian libvterm-dev
  libvterm0)
for package in "${hidden[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || continue
  dpkg -L "$package" | while read -r path; do
    [[ $path == /usr/* && ! -d $path ]] || continue
    mkdir -p "$work/whiteout/$(dirname "${path#/usr/}")"
    mknod "$work/whiteout/${path#/usr/}" c 0 0
  done
done

minimal_build() {
  set -euo pipefail
  if [ "${hide:-yes}" = yes ] && { [ -e /usr/include/gtest/gtest.h ] || [ -e /usr/include/vterm.h ]; }; then
    echo "the test packages are still visible" >&2
    return 1
  fi
  cmake -S "$root" -B "$build" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_COMPILER=g++ -DBUILD_TESTING=OFF >/dev/null
  cmake --build "$build" -j"$(nproc)"
  DESTDIR=$work/dest cmake --install "$build" --prefix /usr >/dev/null
  for program in holquest holintro; do "$work/dest/usr/bin/$program" --version </dev/null; done
  local target err
  for target in "pdf:$work/run.pdf" cups; do
    err=$("$work/dest/usr/bin/holquest" --printer="$target" </dev/null 2>&1) || true
    if [ "$err" != "holquest: standard input and output must be a terminal" ]; then
      echo "the installed holquest --printer=$target: $err" >&2
      return 1
    fi
  done
}
export root build work
export -f minimal_build
mkdir -p "$work/whiteout"
if unshare -m true 2>/dev/null; then
  unshare -m bash -c 'mount -t overlay overlay -o "lowerdir=$work/whiteout:/usr" /usr && minimal_build'
else
  echo "no mount namespace here: the test packages stay visible to this build" >&2
  hide=no minimal_build
fi
echo "check-builds: clang -Werror and the minimal Release build pass"
