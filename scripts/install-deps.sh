#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and CI need, only those that are missing:
# the compilers and build tools, ncursesw and libcups, the test and benchmark libraries, cups
# (the spooler tests), Boost (holweb), chromium and selenium (the page's tests), dpkg-dev
# (the package's dependencies through dpkg-shlibdeps), file, and
# man-db (the manual page checks).
set -euo pipefail
need=(cmake ninja-build g++ clang-14 pkg-config libncurses-dev libcups2-dev libgtest-dev libgmock-dev
  libbenchmark-dev libvterm-dev cups dpkg-dev file man-db
  # the fuzz targets (clang's libFuzzer)
  libclang-rt-14-dev
  # the PDF printer (cairo, pango, its font) and its checks (poppler's tools, localedef's sources)
  libcairo2-dev libpango1.0-dev fonts-dejavu-core poppler-utils locales
  # holweb's HTTP and WebSocket (Boost.Beast and Boost.Asio, headers only)
  libboost-dev
  # the page's tests in a real browser: headless chromium through chromedriver, from python3
  chromium chromium-driver python3-selenium
  # the terminfo entries of putty, konsole, gnome and the direct-colour terminals, whose keys and
  # colours the end-to-end tests check
  ncurses-term)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
