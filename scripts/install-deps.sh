#!/usr/bin/env bash
# Installs the Debian packages that are missing, in two sets:
#   install-deps.sh build   what building and running the programs needs (`make run`,
#                           `make package`, a plain build): the compiler and build tools, the
#                           libraries the programs and the printer modules link (hollab's store:
#                           SQLite and libpq), the PDF's font, and what makes the .deb
#                           (dpkg-shlibdeps, file). No service among them.
#   install-deps.sh test    the build set and, on top, what the tests, the benchmarks and the fuzz
#                           targets need (`make test`): clang and libFuzzer, GoogleTest, Google
#                           Benchmark, libvterm, the print spooler the tests start a private copy
#                           of, poppler's tools, the locales, more terminfo entries, man-db,
#                           lintian, chromium with its driver and selenium (the page's tests),
#                           dialog and whiptail (the terminal benchmark's peers), valgrind, strace,
#                           nginx and PostgreSQL (their services neither started nor enabled:
#                           the tests start their own), systemd's systemd-analyze (holweb
#                           behind a proxy, holweb's service), and shellinabox (holweb's
#                           benchmark's peer; its service neither started nor enabled).
# Recommended packages are not installed: nothing comes that the list does not name.
set -euo pipefail
build=(cmake ninja-build g++ pkg-config make
  # holquest's terminal (ncursesw), the spooler's module (libcups), the PDF printer's module
  # (cairo, pango) and the font it embeds
  libncurses-dev libcups2-dev libcairo2-dev libpango1.0-dev fonts-dejavu-core
  # holweb's HTTP and WebSocket (Boost.Beast and Boost.Asio, headers only), and the SHA-256 of
  # its sessions' tokens and return codes (nettle)
  libboost-dev nettle-dev
  # hollab's store: an SQLite file, or a PostgreSQL database through libpq
  libsqlite3-dev libpq-dev
  # the .deb's dependencies, worked out by dpkg-shlibdeps, which needs file
  dpkg-dev file)
test=(clang-14 libgtest-dev libgmock-dev libbenchmark-dev libvterm-dev
  # the fuzz targets (clang's libFuzzer)
  libclang-rt-14-dev
  # the spooler tests' private cupsd (its daemon, filters and administration tools)
  cups
  # the PDF tests (poppler's tools) and the locales they print in (localedef's sources)
  poppler-utils locales
  # the packages' checker (lintian), run on what `make package` builds
  lintian
  # holweb's tests: the page in a real browser, headless chromium through chromedriver, from python3
  chromium chromium-driver python3-selenium
  # chromium's setuid sandbox, for an ordinary user where the machine gives no user namespace
  # (a chroot, most containers): the browser keeps its sandbox there too
  chromium-sandbox
  # holweb behind nginx: the tests start nginx of their own, as the user running them (the
  # package's service is neither started nor enabled, see below); holweb's systemd unit checked
  # by systemd-analyze
  nginx systemd
  # the store's tests on PostgreSQL: a private server (initdb, pg_ctl) as the user running them;
  # the package's service is neither started nor enabled, see below
  postgresql
  # the terminfo entries of putty, konsole, gnome and the direct-colour terminals, whose keys and
  # colours the end-to-end tests check; the manual pages' check
  ncurses-term man-db
  # the terminal benchmark's peers (bench/terminal_figures), and the tools of its --callgrind,
  # --start-instructions and --syscalls figures
  dialog whiptail valgrind strace
  # holweb's benchmark's peer (bench/holweb_peers): a terminal in the browser, its own server
  shellinabox)
case "${1:-build}" in
  build) need=("${build[@]}") ;;
  test) need=("${build[@]}" "${test[@]}") ;;
  *) echo "usage: $0 [build|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
# sudo resets the environment, so the front end is set on the far side of it: debconf, without
# it, asks a package's questions on the terminal and the install waits for an answer.
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
install() { $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"; }
# The packages whose services start when they install: the tests and benchmarks start servers
# of their own.
services=() others=()
for p in "${missing[@]}"; do
  case $p in nginx | postgresql | shellinabox) services+=("$p") ;; *) others+=("$p") ;; esac
done
[ ${#others[@]} -eq 0 ] || install "${others[@]}"
[ ${#services[@]} -eq 0 ] && exit 0
# nginx's package starts its service on port 80, postgresql's its cluster, shellinabox's its
# service on 4200, and each has it start at boot: installed for the tests alone, they do neither. Debian's policy-rc.d (exit 101:
# "action forbidden") keeps a service from starting while it installs, unless the machine has a
# policy of its own already; then the services are disabled.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
  trap '$sudo rm -f "$policy"' EXIT
  printf '#!/bin/sh\n# made by install-deps.sh while it installs services\nexit 101\n' |
    $sudo tee "$policy" >/dev/null
  $sudo chmod 755 "$policy"
fi
install "${services[@]}"
for service in "${services[@]}"; do
  if command -v systemctl >/dev/null; then
    $sudo systemctl disable "$service.service" >/dev/null 2>&1 || true
  else
    $sudo update-rc.d "$service" disable >/dev/null 2>&1 || true
  fi
done
