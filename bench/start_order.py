#!/usr/bin/python3
"""Writes quest/start_order.ld: the functions that holquest runs from its start to its first
frame, placed together at the start of its code.

The kernel maps a program's code in windows of 64 KiB around each page that is first touched, so
a start that touches 70 KiB of code spread over the whole program holds all of it resident (some
280 KiB). With those functions together it holds two windows. The build links holquest with the
file (each function is a section of its own there). A name that no longer matches a section (a
function renamed, given another signature or gone) is passed over by the linker without a word:
the test start_order (tests/link) fails on it, and the file is written again. A function that is
new to the start goes where the linker puts it otherwise, so a start that grew much wants the
file written again too (BENCHMARKS.md shows how to see that).

  bench/start_order.py BUILD/quest/holquest > quest/start_order.ld

It runs the program under valgrind's callgrind in an 80x25 pseudo-terminal (a printer file and
drive A: in a temporary folder) until its first frame stands, and lists every function of the
program's own file that ran, by the name of its section.
"""
import fcntl
import os
import pty
import re
import select
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import time

FIRST_PROMPT = b"Enter your complete name"


def executed_functions(program, folder):
    profile = os.path.join(folder, "start.cg")
    command = ["valgrind", "--tool=callgrind", "--demangle=no", "--callgrind-out-file=" + profile,
               program, "--printer=" + os.path.join(folder, "PRINTER.TXT"),
               "--drive-a=" + folder]
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update(TERM="xterm-256color", LC_ALL="C.UTF-8")
        os.execvp(command[0], command)
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    seen, last, deadline = b"", time.monotonic(), time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.05)
        if ready:
            seen += os.read(fd, 65536)
            last = time.monotonic()
        elif FIRST_PROMPT in seen.replace(b"\x1b[C", b" ") and time.monotonic() - last > 1:
            break
    else:
        os.kill(pid, signal.SIGKILL)
        sys.exit("start_order.py: the first prompt never came")
    # The count stops here; the run is ended as a user ends it, and callgrind writes what it
    # counted when the program has ended.
    subprocess.run(["callgrind_control", "--instr=off", str(pid)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.write(fd, b"\x03")
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        ready, _, _ = select.select([fd], [], [], 0.1)
        try:
            if ready and not os.read(fd, 65536):
                break
        except OSError:  # the terminal's other end closed: the program has ended
            break
    os.waitpid(pid, 0)
    dumped = profile

    # Names are given once with their number, then by the number alone. A function ran when it
    # has costs of its own (fn=) or was called (cfn=). Those of the program's own file are the
    # ones its symbol table defines (callgrind may not know which file holds the start's code).
    functions, ran = {}, set()
    with open(dumped) as lines:
        for line in lines:
            m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line.rstrip("\n"))
            if m:
                number, name = m.groups()
                if name:
                    functions[number] = name
                ran.add(functions[number])
    symbols = subprocess.run(["nm", "--defined-only", program], check=True, capture_output=True,
                             text=True).stdout.split("\n")
    own = {fields[2] for fields in (line.split() for line in symbols)
           if len(fields) == 3 and fields[1] in "tTwW"}
    ran &= own
    if "main" not in ran:
        sys.exit("start_order.py: the profile does not hold the program's start")
    return ran


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: start_order.py BUILD/quest/holquest > quest/start_order.ld")
    program = os.path.realpath(sys.argv[1])
    with tempfile.TemporaryDirectory() as folder:
        ran = executed_functions(program, folder)
    sections = set()
    for name in ran:
        if not re.match(r"^[A-Za-z_][A-Za-z0-9_.$]*$", name):
            continue  # "0x..." and "(below main)": code without a symbol
        if name == "main" or name.startswith("_GLOBAL__sub_I_"):
            sections.add(".text.startup." + name)
        elif name.endswith(".cold"):
            sections.add(".text.unlikely." + name[: -len(".cold")])
        else:
            sections.add(".text." + name)
            # A complete object's constructor or destructor is the base object's one, under the
            # base object's name (and its section's).
            base = re.sub(r"([CD])1(?=[EIB])", r"\g<1>2", name)
            if base != name:
                sections.add(".text." + base)
    print("/* Generated by bench/start_order.py: the functions holquest runs from its start to its")
    print("   first frame, together at the start of its code (see that script). */")
    print("SECTIONS")
    print("{")
    print("  .text.start :")
    print("  {")
    for section in sorted(sections):
        print("    *(%s)" % section)
    print("  }")
    print("}")
    print("INSERT BEFORE .text;")


main()
