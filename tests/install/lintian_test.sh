#!/usr/bin/env bash
# Debian's own checker on each package of this build: lintian reports no error and no warning
# (--fail-on error,warning). Its notes of lesser weight are shown, not failed on.
#   lintian_test.sh BUILD_DIR
set -euo pipefail
build=$1
if ! command -v lintian >/dev/null; then
  echo "lintian is not installed (Debian package lintian; scripts/install-deps.sh installs it)" >&2
  [ -n "${HOLVENTA_REQUIRE_EVERY_TEST:-}" ] && exit 1
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
(cd "$build" && cpack -G DEB -B "$tmp/out" >"$tmp/cpack.log" 2>&1) || {
  cat "$tmp/cpack.log" >&2
  exit 1
}
status=0
lintian --fail-on error,warning --display-info --pedantic "$tmp"/out/*.deb >"$tmp/report" 2>&1 ||
  status=$?
# lintian warns when run as root; that line is no finding about the packages.
grep -v '^running with root privileges is not recommended!$' "$tmp/report" || true
[ "$status" -eq 0 ] || echo "FAIL: lintian reports errors or warnings (status $status)" >&2
exit "$status"
