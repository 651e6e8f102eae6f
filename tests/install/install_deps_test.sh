#!/usr/bin/env bash
# scripts/install-deps.sh on a machine where nothing is installed yet, with stand-ins on PATH for
# sudo, apt-get and the few other commands it runs as root: every apt-get runs with debconf's
# noninteractive front end, also through sudo, which starts its command in an environment of its
# own (env_reset), so that no package's question waits on the terminal. As a user the calls go
# through sudo, as root without it; nginx, postgresql and shellinabox, whose services would
# start, are installed on their own, after the rest.
#   install_deps_test.sh SCRIPT
set -euo pipefail
script=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

stand_in() {  # NAME BODY: a command NAME on the stand-ins' PATH
  printf '#!/bin/sh\n%s\n' "$2" >"$tmp/bin/$1"
  chmod 755 "$tmp/bin/$1"
}
mkdir "$tmp/bin"
# sudo as it runs a command: in a fresh environment, which keeps PATH here to find the stand-ins.
stand_in sudo 'exec env -i PATH="$PATH" BY_SUDO=sudo "$@"'
stand_in apt-get "echo \"\${BY_SUDO:-direct} DEBIAN_FRONTEND=\${DEBIAN_FRONTEND-unset} \$*\" >>'$tmp/apt-get.log'"
stand_in dpkg-query 'exit 1'  # no package is installed
stand_in tee 'cat >/dev/null'  # the policy-rc.d of the services' install
for name in chmod rm systemctl update-rc.d; do stand_in "$name" 'exit 0'; done

install='install -y -qq --no-install-recommends'
#   user id | set to install | the apt-get calls, one a line (bash patterns)
cases=(
  "1000|test|sudo DEBIAN_FRONTEND=noninteractive update -qq
sudo DEBIAN_FRONTEND=noninteractive $install cmake * strace
sudo DEBIAN_FRONTEND=noninteractive $install nginx postgresql shellinabox"
  "0|test|direct DEBIAN_FRONTEND=noninteractive update -qq
direct DEBIAN_FRONTEND=noninteractive $install cmake * strace
direct DEBIAN_FRONTEND=noninteractive $install nginx postgresql shellinabox"
  "1000|build|sudo DEBIAN_FRONTEND=noninteractive update -qq
sudo DEBIAN_FRONTEND=noninteractive $install cmake * dpkg-dev file"
)
for row in "${cases[@]}"; do
  IFS='|' read -r uid set _ <<<"${row%%$'\n'*}"
  want=${row#*|*|}
  stand_in id "echo $uid"
  rm -f "$tmp/apt-get.log"
  status=0
  env -u DEBIAN_FRONTEND -u BY_SUDO PATH="$tmp/bin:$PATH" bash "$script" "$set" >"$tmp/out" 2>&1 ||
    status=$?
  [ "$status" -eq 0 ] || fail "install-deps.sh $set as user $uid exits $status: $(cat "$tmp/out")"
  got=$(cat "$tmp/apt-get.log" 2>/dev/null || true)
  mapfile -t got_lines <<<"$got"
  mapfile -t want_lines <<<"$want"
  same=$([ "${#got_lines[@]}" -eq "${#want_lines[@]}" ] && echo yes || echo no)
  for i in "${!want_lines[@]}"; do
    # shellcheck disable=SC2053  # the wanted line is a pattern
    [[ ${got_lines[i]:-} == ${want_lines[i]} ]] || same=no
  done
  if [[ ${got_lines[1]:-} == *" nginx "* || ${got_lines[1]:-} == *" postgresql "* ||
        ${got_lines[1]:-} == *" shellinabox"* ]]; then
    same=no
  fi
  [ "$same" = yes ] ||
    fail "install-deps.sh $set as user $uid calls apt-get"$'\n'"$got"$'\n'"instead of"$'\n'"$want"
done
[ "$failures" -eq 0 ] || exit 1
echo "install-deps.sh: every apt-get call is noninteractive, as a user through sudo and as root"
