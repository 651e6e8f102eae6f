#!/usr/bin/env bash
# Every command that the README and the manual pages give runs as written: the lines of the
# README's ```sh blocks and its inline commands (a code span that begins with a program's name and
# goes on), and the "$ " lines of the manual pages' EXAMPLES. Each is run, or run in a dry form
# where it would build, install or remove something (make -n, cmake --build --target help), or
# passed over for the reason written beside it below. A command this test does not know
# fails it, so a new one in the documents gets a check here.
#   docs_commands_test.sh SOURCE_DIR BUILD_DIR HOLQUEST HOLINTRO
set -euo pipefail
source=$1 build=$2 holquest=$3 holintro=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0 checked=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# The commands, one a line, each prefixed by where it stands.
{
  awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside { print "README.md: " $0 }' \
    "$source/README.md"
  grep -o '`[^`]*`' "$source/README.md" | tr -d '`' |
    grep -E '^(holquest|holintro|hollab|make|cmake|sudo|apt|apt-get|xargs|man|lpstat|NO_COLOR=[^ ]*|\./[^ ]*) ' |
    sed 's/^/README.md: /'
  for page in "$source"/man/*.1; do
    awk -v name="man/${page##*/}" '/^\.EX/ { inside = 1; next } /^\.EE/ { inside = 0 }
      inside && /^\$ / { sub(/^\$ /, ""); gsub(/\\-/, "-"); gsub(/\\e/, "\\"); print name ": " $0 }' "$page"
  done
} | sed -E 's/[[:space:]]+#.*$//; s/^([^:]*: )[[:space:]]*#.*$/\1/' | grep -Ev ': *$' |
  awk '!seen[$0]++' >"$tmp/commands"

# The programs as a user's PATH gives them; their manual pages where man(1) looks.
mkdir -p "$tmp/bin" "$tmp/man/man1" "$tmp/work"
ln -s "$holquest" "$tmp/bin/holquest"
ln -s "$holintro" "$tmp/bin/holintro"
ln -s "$(dirname "$holquest")/holweb" "$tmp/bin/holweb"
ln -s "$build/lab/hollab" "$tmp/bin/hollab"
cp "$source"/man/*.1 "$tmp/man/man1/"
# The journal of the runs goes to a state folder of the test's own: a --new must never discard
# a journal of the user running the tests.
export PATH="$tmp/bin:$PATH" MANPATH="$tmp/man" USER="${USER:-$(id -un)}" XDG_STATE_HOME="$tmp/state"

# A run of the programs without a terminal, in an empty folder: --help and --version answer; any
# other command line was taken (a wrong one is status 2) and the program stopped at the terminal
# check, before it showed or printed anything.
run_program() {
  local status=0 err
  rm -rf "$tmp/work" && mkdir "$tmp/work"
  err=$(cd "$tmp/work" && bash -c "$1" </dev/null 2>&1) || status=$?
  if [[ $1 == *" --help" || $1 == *" --version" ]]; then
    [ "$status" -eq 0 ] && [[ $err == "Usage: ${1%% *} "* || $err == "${1%% *} (HOLVENTA) "* ]] ||
      fail "'$1': status $status, '$err'"
  elif [[ $1 == *" --check" ]]; then
    # One line for the printer and one for drive A:, whatever this machine has of them.
    [ "$status" -le 1 ] && [[ $err == "printer "*": "*$'\n'"drive A: "*": "* ]] ||
      fail "'$1': status $status, '$err'"
  elif [[ $1 == *" --resume" ]]; then
    # No interview was interrupted in the test's empty folder: there is nothing to go on with.
    [ "$status" -eq 1 ] && [[ $err == "holquest: no unfinished interview is kept in "* ]] ||
      fail "'$1': status $status, '$err'"
  elif [[ $1 == *" --printer=cups"* ]]; then
    # A spooler target is checked at start: this machine may have no spooler, or not that queue.
    [ "$status" -eq 1 ] && [[ $err == *"standard input and output must be a terminal" ||
      $err == "holquest: the printer cups"*" cannot be used: the print spooler "* ]] ||
      fail "'$1': status $status, '$err'"
  else
    [ "$status" -eq 1 ] && [[ $err == *"standard input and output must be a terminal" ]] ||
      fail "'$1': status $status, '$err'"
  fi
}
# holweb as written, but on a free port of this machine's loopback: it says where to open the
# page, and is ended.
run_holweb() {
  local command log=$tmp/holweb.log pid said=""
  command=$(sed -E 's/--listen=[^ ]*//' <<<"$1")
  rm -rf "$tmp/work" && mkdir "$tmp/work"
  # holweb refuses root: run by root, it becomes nobody.
  [ "$(id -u)" -ne 0 ] || command+=" --user=nobody"
  (cd "$tmp/work" && exec $command --listen=127.0.0.1:0 </dev/null 2>"$log") &
  pid=$!
  # Waited for as long as a busy machine may take to start it (a minute at most).
  for _ in $(seq 1200); do
    said=$(grep -o '^holweb: open http://127\.0\.0\.1:[0-9]*/ in a web browser$' "$log" || true)
    [ -n "$said" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
  done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$said" ] || fail "'$1': holweb did not say where to open the page: $(cat "$log")"
}
# hollab as written, one store for all the commands in the order the documents give them: a
# disk's folder (/media/floppy) is a folder holding the writer's golden data file, an ID is 1.
# Each succeeds, or says that the ID is no longer in the store (an erase came before).
mkdir -p "$tmp/lab/floppy"
cp "$source/quest/order/testdata/whole_run.LRG" "$tmp/lab/floppy/JOM70501.LRG"
run_hollab() {
  local command status=0 out
  command=$(sed -E 's|/media/floppy|floppy|g; s/ (show|erase) ID$/ \1 1/' <<<"$1")
  out=$(cd "$tmp/lab" && umask 022 && bash -c "$command" </dev/null 2>&1) || status=$?
  if [ "$status" -ne 0 ] && ! [[ $status -eq 1 && $out == "hollab "*": no data file 1 in the store" ]]; then
    fail "'$1': status $status, '$out'"
  fi
  for made in "$tmp"/lab/*; do
    [ -d "$made" ] || [ "$(stat -c %a "$made")" = 600 ] || fail "'$1': $made is not 0600"
  done
}
run() {  # COMMAND...: runs, in the source folder, and must succeed
  local log
  log=$( (cd "$source" && "$@") 2>&1) || fail "'$*' fails: $(tail -5 <<<"$log")"
}

while IFS= read -r line; do
  where=${line%%: *} command=${line#*: }
  checked=$((checked + 1))
  case $command in
    "make run" | "make test" | "make package" | "make package "*)
      run bash -c "make -n ${command#make }" ;;
    "cmake -S . -B build/dist "*)
      run bash -c "${command/build\/dist/$tmp/dist} >/dev/null" ;;
    "cmake --build build/dist")  # dry: the folder configured above takes it, and lists its targets
      run bash -c "cmake --build $tmp/dist --target help | grep -qx '... holquest'" ;;
    "cmake --preset dist && cmake --build --preset dist")
      # dry: both presets are there, and the configure preset builds without the tests
      run bash -c "cmake --list-presets=configure | grep -q '\"dist\"' &&
                   cmake --list-presets=build | grep -q '\"dist\"' &&
                   grep -q '\"name\": \"dist\".*' CMakePresets.json" ;;
    "sudo apt install make")
      command -v make >/dev/null || fail "$command: no make"
      echo "passed over: $command (installs on this machine; make is what runs these tests)" ;;
    "sudo apt remove "*)
      # The packages it names are the ones the build makes, all of them.
      [ "$(tr ' ' '\n' <<<"${command#sudo apt remove }" | sort | tr '\n' ' ')" = \
        "holventa holventa-lab holventa-printer-cups holventa-printer-pdf holventa-web " ] ||
        fail "$command does not name the five packages"
      echo "passed over: $command (removes packages from this machine; the package test removes"
      echo "  and purges them in a private dpkg root, and checks the names)" ;;
    "sudo apt install ./build/dist/"*)
      echo "passed over: $command (installs on this machine; the package test installs the same"
      echo "  packages into a private dpkg root, and checks the files' names)" ;;
    "sudo cmake --install build/dist"*)
      echo "passed over: $command (installs on this machine; the install test installs the same tree)" ;;
    "xargs -d '\n' sudo rm -f < build/dist/install_manifest.txt")
      [ -f "$build/install_manifest.txt" ] && grep -q '/bin/holquest$' "$build/install_manifest.txt" ||
        fail "no install_manifest.txt naming holquest in $build after an install"
      echo "passed over: $command (removes installed files; the manifest it reads is"
      echo "  checked)" ;;
    "cmake --install")
      echo "passed over: $command (named in a sentence; its full form is in the block above)" ;;
    "lpstat -d" | "lpstat -p")
      command -v lpstat >/dev/null || fail "$command: no lpstat"
      echo "passed over: $command (asks the machine's spooler, which a test machine may not run)" ;;
    "man holquest" | "man holintro" | "man hollab")
      run bash -c "MANWIDTH=80 man -P cat ${command#man } >/dev/null" ;;
    "./build/release/tools/screen_svg "*)
      run "$build/tools/screen_svg" "$tmp/picture.svg"
      cmp -s "$tmp/picture.svg" "$source/${command##* }" ||
        fail "$command: the picture drawn now is not ${command##* }" ;;
    "sudo systemctl enable --now holweb@"*)
      # The instances it names are ports of the service the package ships.
      [ -f "$source/web/holweb@.service" ] && [[ $command =~ ^sudo\ systemctl\ enable\ --now(\ holweb@[0-9]+)+$ ]] ||
        fail "$command: no holweb@.service in web/, or an instance that is no port"
      echo "passed over: $command (starts services on this machine; the proxy test checks the"
      echo "  unit and runs its command line)" ;;
    "sudo systemctl edit holweb@"*)
      [ -f "$source/web/holweb@.service" ] && [[ $command =~ ^sudo\ systemctl\ edit\ holweb@[0-9]+$ ]] ||
        fail "$command: no holweb@.service in web/, or an instance that is no port"
      echo "passed over: $command (edits a service of this machine)" ;;
    "holweb --help" | "holweb --version")
      run_program "$command" ;;
    holweb | "holweb "*)
      run_holweb "$command" ;;
    "hollab --help" | "hollab --version")
      run_program "$command" ;;
    "hollab "*)
      run_hollab "$command" ;;
    holquest | "holquest "* | holintro | "holintro "* | "NO_COLOR="*" holintro"*)
      run_program "$command" ;;
    *) fail "$where: a command this test does not know how to check: $command" ;;
  esac
done <"$tmp/commands"

[ "$checked" -gt 10 ] || fail "only $checked commands found in the README and the manual pages"
[ "$failures" -eq 0 ] || exit 1
echo "docs: $checked commands checked"
