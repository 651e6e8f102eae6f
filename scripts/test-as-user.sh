#!/usr/bin/env bash
# Run by `make test` as root: builds the release preset again as an ordinary account and runs its
# tests there, so that a test that needs root (or a file only root can reach) fails here and not
# on a user's machine. The account is holventa-test, made when missing, with no password and no
# login shell; it builds in a copy of the source tree that it owns, removed afterwards. Run by
# anyone else, `make test` already runs as an ordinary user, and this does nothing.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || exit 0

user=holventa-test
if ! getent passwd "$user" >/dev/null; then
  useradd --system --user-group --no-create-home --home-dir /nonexistent \
    --shell /usr/sbin/nologin "$user"
fi
work=$(mktemp -d /tmp/holventa-test-as-user.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/home"
# The tree as it stands (what is committed and what is not), without the build folders.
tar -c --exclude=./build --exclude='./build-*' --exclude=./.git . | tar -x -C "$work/src"
chown -R "$user:$user" "$work/src" "$work/home"
chmod 0755 "$work"

echo "== the release build and its tests as the ordinary user $user"
setpriv --reuid="$user" --regid="$user" --init-groups --reset-env \
  env HOME="$work/home" PATH=/usr/local/bin:/usr/bin:/bin LANG="${LANG:-C.UTF-8}" \
  bash -c 'cd "$1" && cmake --preset release >/dev/null && cmake --build --preset release &&
           ctest --preset release' _ "$work/src"
