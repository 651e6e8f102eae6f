#!/usr/bin/python3
"""quest/start_order.ld names the functions that holquest runs from its start to its first frame,
each by its section, so that the linker places them together. The linker passes over a name
that matches no section without a word: a function renamed, given another signature or gone
since the file was written is simply no longer placed, and the start's code spreads over the
program again. This reads the linker's map of the built holquest and fails on each name of the
file that matched nothing.

  start_order_test.py quest/start_order.ld BUILD/quest/holquest.map

A complete object's constructor or destructor (C1, D1) is often the base object's (C2, D2), in
the base object's section: the file names both, and either one matching is enough.
"""
import re
import subprocess
import sys

REWRITE = "bench/start_order.py BUILD/quest/holquest > quest/start_order.ld"


def placed(map_text):
    """Each name of the map's .text.start and how many of the program's sections it matched;
    None when holquest was not linked with the start order."""
    lines = map_text.split("\n")
    start = next((n for n, line in enumerate(lines) if line.startswith(".text.start")), None)
    if start is None:
        return None
    matched, name = {}, None
    for line in lines[start + 1:]:
        if line and not line.startswith(" "):
            break  # the next output section
        pattern = re.match(r"^ \*\((\S+)\)$", line)
        if pattern:
            name = pattern.group(1)
            matched[name] = 0
        elif name and re.match(r"^ \.text\S*", line):
            matched[name] += 1
    return matched


def partner(name):
    """The other of a constructor's or destructor's complete and base object names, if any."""
    other = re.sub(r"([CD])([12])(?=[EIB])", lambda m: m.group(1) + "21"[int(m.group(2)) - 1],
                   name)
    return other if other != name else None


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: start_order_test.py quest/start_order.ld BUILD/quest/holquest.map")
    with open(sys.argv[1]) as f:
        named = re.findall(r"^\s*\*\((\S+)\)\s*$", f.read(), re.M)
    with open(sys.argv[2]) as f:
        matched = placed(f.read())
    if matched is None:
        sys.exit("start_order: holquest was not linked with %s (no .text.start in %s)"
                 % (sys.argv[1], sys.argv[2]))
    if sorted(matched) != sorted(named):
        sys.exit("start_order: %s is not the map of a link with %s: link holquest again"
                 % (sys.argv[2], sys.argv[1]))
    stale = [name for name in named
             if matched[name] == 0 and not matched.get(partner(name) or "", 0)]
    if stale:
        functions = subprocess.run(["c++filt"], input="\n".join(
            re.sub(r"^\.text\.(startup\.|unlikely\.)?", "", name) for name in stale),
            capture_output=True, text=True, check=True).stdout.split("\n")
        print("start_order: %d of the %d names of %s match no section of holquest:"
              % (len(stale), len(named), sys.argv[1]))
        for name, function in zip(stale, functions):
            print("  %s\n      %s" % (name, function))
        print("Write the file again: %s (valgrind)" % REWRITE)
        sys.exit(1)
    print("start_order: each of the %d names of %s places one of holquest's functions"
          % (len(named), sys.argv[1]))


main()
