#!/usr/bin/python3
"""holweb against hostile visitors and many of them, over raw HTTP and WebSocket (no browser).

The headers of every response; a table of requests whose paths try to leave holweb's files; a
table of bad socket input, each row ending at most its own session; the WebSocket of another
site's page; root refused; the limits (interviews at once, idle time, key rate) and the child's
resource limits; the sessions' folder emptied of what a killed holweb left. After every row of
the tables, holweb still serves a new visitor.
"""

import base64
import hashlib
import os
import re
import resource
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

from holweb_browser_test import (AS_USER, FIXED, TIMEOUT, Holweb, Reference, TestClock,
                                 free_space_aside, holweb_program, machine_cannot, wait_until)


def address(web):
    where = urllib.parse.urlsplit(web.url)
    return where.hostname, where.port


def raw_request(web, head, body=b""):
    """Sends `head` (the request line and headers, without the blank line) and returns the status
    and the rest of the answer, or (None, b"") when holweb closed the connection unanswered."""
    with socket.create_connection(address(web), timeout=TIMEOUT) as s:
        s.sendall(head + b"\r\n\r\n" + body)
        data = b""
        while True:
            try:
                chunk = s.recv(65536)
            except ConnectionResetError:
                break
            if not chunk:
                break
            data += chunk
            if b"\r\n\r\n" in data:
                headers = data.split(b"\r\n\r\n", 1)[0].decode("latin-1").lower()
                length = [int(h.split(":")[1]) for h in headers.split("\r\n")
                          if h.startswith("content-length:")]
                if length and len(data.split(b"\r\n\r\n", 1)[1]) >= length[0]:
                    break
    if not data.startswith(b"HTTP/1.1 "):
        return None, b""
    return int(data[9:12]), data


def get(web, target, *headers):
    head = ("GET %s HTTP/1.1\r\nHost: %s:%d\r\nConnection: close" % ((target,) + address(web)))
    for h in headers:
        head += "\r\n" + h
    return raw_request(web, head.encode("latin-1"))


class Socket:
    """A page's WebSocket, by hand: frames as a client sends them (masked), read unmasked."""

    def __init__(self, web, origin="same", protocols=None, wrap=None, headers=()):
        """`wrap`: the connection made a TLS one (ssl.SSLContext.wrap_socket), for a proxy."""
        host, port = address(web)
        self.s = socket.create_connection((host, port), timeout=TIMEOUT)
        if wrap:
            self.s = wrap(self.s, server_hostname=host)
        key = base64.b64encode(os.urandom(16)).decode()
        head = ("GET /cells HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                "Connection: Upgrade\r\nSec-WebSocket-Key: %s\r\nSec-WebSocket-Version: 13\r\n"
                % (host, port, key))
        if protocols:
            head += "Sec-WebSocket-Protocol: %s\r\n" % ", ".join(protocols)
        for h in headers:
            head += h + "\r\n"
        if origin == "same":
            head += "Origin: %s://%s:%d\r\n" % ("https" if wrap else "http", host, port)
        elif origin:
            head += "Origin: %s\r\n" % origin
        self.s.sendall((head + "\r\n").encode())
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.s.recv(4096)
            if not chunk:
                break
            data += chunk
        self.status = int(data[9:12]) if data.startswith(b"HTTP/1.1 ") else None
        self.pending = data.split(b"\r\n\r\n", 1)[1] if b"\r\n\r\n" in data else b""
        self.text = ""
        self.partial = b""
        self.closed = None  # the close code holweb sent, or "eof"

    def frame(self, payload, opcode=1, fin=True):
        mask = os.urandom(4)
        head = bytes([(0x80 if fin else 0) | opcode])
        n = len(payload)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack(">H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack(">Q", n)
        masked = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        try:
            self.s.sendall(head + mask + masked)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send(self, text):
        self.frame(text.encode())

    def _read(self, n):
        while len(self.pending) < n:
            try:
                chunk = self.s.recv(65536)
            except ConnectionResetError:
                chunk = b""
            except socket.timeout:
                raise AssertionError("holweb said nothing for %d seconds" % TIMEOUT)
            if not chunk:
                return None
            self.pending += chunk
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def read_message(self):
        """The next frame from holweb (it sends whole messages); False at the end."""
        head = self._read(2)
        if head is None:
            self.closed = self.closed or "eof"
            return False
        n = head[1] & 0x7F
        if n == 126:
            n = struct.unpack(">H", self._read(2))[0]
        elif n == 127:
            n = struct.unpack(">Q", self._read(8))[0]
        payload = self._read(n) if n else b""
        if payload is None:
            self.closed = "eof"
            return False
        if head[0] & 0x0F == 8:
            self.closed = struct.unpack(">H", payload[:2])[0] if len(payload) >= 2 else 1005
            return False
        if head[0] & 0x0F == 9:  # a ping: the page is here
            self.frame(payload, opcode=10)
        if head[0] & 0x0F in (0, 1):  # a message's first frame, or one after it
            self.partial = (self.partial if head[0] & 0x0F == 0 else b"") + payload
            if head[0] & 0x80:
                self.text += self.partial.decode()
        return True

    def wait_for(self, text):
        # holweb's pings keep the socket from falling silent: the wait has a deadline of its own.
        deadline = time.monotonic() + TIMEOUT
        while text not in self.text:
            if time.monotonic() > deadline:
                raise AssertionError("no %r in %d seconds; the socket said %r"
                                     % (text, TIMEOUT, self.text[-300:]))
            if not self.read_message():
                raise AssertionError("the socket ended (%s) before %r; it said %r"
                                     % (self.closed, text, self.text[-300:]))

    def wait_for_end(self):
        deadline = time.monotonic() + TIMEOUT
        while self.read_message():
            if time.monotonic() > deadline:
                raise AssertionError("the socket did not end in %d seconds" % TIMEOUT)
        return self.closed

    def close(self):
        self.s.close()


def machine_tasks():
    """The processes and threads the machine runs now."""
    n = 0
    for p in os.listdir("/proc"):
        if p.isdigit():
            try:
                n += len(os.listdir("/proc/%s/task" % p))
            except FileNotFoundError:  # ended meanwhile
                pass
    return n


def started(web):
    """A new visitor's interview: the program's first screen, waiting for a key."""
    sock = Socket(web)
    assert sock.status == 101, sock.status
    sock.wait_for("holventa-cells 1")
    sock.wait_for("\nw\n")
    return sock


def children(web):
    """holweb's child processes (the running holquests)."""
    path = "/proc/%d/task/%d/children" % (web.process.pid, web.process.pid)
    with open(path) as f:
        return [int(p) for p in f.read().split()]


class Served:
    """Each test's holweb; after each row of a table, a new visitor is still served."""

    def setUp(self):
        self.web = Holweb(*getattr(self, "options", []))

    def tearDown(self):
        self.web.stop()

    def still_serves(self, row):
        self.assertIsNone(self.web.process.poll(), "holweb ended after %r" % (row,))
        status, data = get(self.web, "/")
        self.assertEqual(status, 200, row)
        sock = started(self.web)
        sock.send("k break")  # and that visitor's interview ends
        sock.wait_for("\nend 130\n")
        sock.close()


class Responses(Served, unittest.TestCase):
    def test_every_response_keeps_the_page_its_own(self):
        for target in ["/", "/page.js", "/page.css", "/DejaVuSansMono.ttf", "/nothing"]:
            status, data = get(self.web, target)
            self.assertIn(status, (200, 404), target)
            headers = data.split(b"\r\n\r\n", 1)[0].decode().lower()
            csp = [h for h in headers.split("\r\n") if h.startswith("content-security-policy:")]
            self.assertEqual(len(csp), 1, target)
            rules = {r.split()[0]: r.split()[1:] for r in csp[0].split(":", 1)[1].split(";")}
            for kind in ["default-src", "base-uri", "form-action"]:
                self.assertEqual(rules[kind], ["'none'"], target)
            for kind in ["script-src", "style-src", "font-src", "connect-src"]:
                self.assertEqual(rules[kind], ["'self'"], target)
            self.assertEqual(rules["frame-ancestors"], ["'none'"], target)
            self.assertIn("x-content-type-options: nosniff", headers, target)
            self.assertIn("x-frame-options: deny", headers, target)
            self.assertIn("referrer-policy: no-referrer", headers, target)

    def test_no_path_leaves_the_page_its_files_and_the_downloads(self):
        sock = started(self.web)
        # An interview with a download address: the table tries to reach past it too.
        secret = "/etc/passwd"
        rows = [
            "/../../../../etc/passwd", "/..%2f..%2f..%2fetc%2fpasswd",
            "/%2e%2e/%2e%2e/%2e%2e/etc/passwd", "/%2E%2E/index.html", "//etc/passwd",
            "//page.js", "/./page.js", "/page.js/", "/page.js/../index.html", "/PAGE.JS",
            "/page.js%00", "/page.js%00.html", "/index.html\\..\\..\\etc\\passwd",
            "/..\\..\\etc\\passwd", "/%5c..%5c..%5cetc%5cpasswd", "/page.js;/../../etc/passwd",
            "/download/../../../etc/passwd", "/download/%2e%2e/%2e%2e/etc/passwd",
            "/download//pages", "/download/x/pages", "/download/0/../pages",
            "/web/server.cpp", "/index.html/../../CMakeLists.txt", "/" + "a/" * 4000,
            "/" + "%2e%2e/" * 3000 + "etc/passwd", "/..%c0%af..%c0%afetc/passwd",
            "/interview.journal", "/A", "/printed-pages.pdf", "/.lock", secret,
        ]
        for row in rows:
            status, data = get(self.web, row)
            # Not found, or refused as a bad request (a request line past holweb's limit).
            self.assertIn(status, (404, 400, 414, 431, None), row)
            self.assertNotIn(b"root:", data, row)
            self.assertNotIn(b"<html", data, row)
            self.still_serves(row)
        # A raw NUL and a bare "..", which no client sends on its own.
        for head in [b"GET /page.js\x00/../../etc/passwd HTTP/1.1\r\nHost: localhost",
                     b"GET .. HTTP/1.1\r\nHost: localhost", b"GET ../etc/passwd HTTP/1.1\r\nHost: localhost",
                     b"GET http://elsewhere/etc/passwd HTTP/1.1\r\nHost: localhost"]:
            status, data = raw_request(self.web, head)
            self.assertIn(status, (404, 400, 421, None), head)
            self.assertNotIn(b"root:", data, head)
            self.still_serves(head)
        sock.close()

    def test_a_socket_from_another_sites_page_is_refused(self):
        for origin in ["http://elsewhere.example", "null", "http://127.0.0.1.example",
                       "https://127.0.0.1", "http://127.0.0.1:1"]:
            before = children(self.web)
            sock = Socket(self.web, origin=origin)
            self.assertEqual(sock.status, 403, origin)
            sock.close()
            self.assertEqual(children(self.web), before, origin)
            self.still_serves(origin)


class BadSocketInput(Served, unittest.TestCase):
    options = ["--largest-message=4096", "--keep=0"]

    def test_each_row_ends_at_most_its_own_session(self):
        def unknown(s):
            s.send("x what is this\nhello\n\nk\n")
            s.send("s A")  # still served: the key is echoed
            s.wait_for(" A")

        def refused(s):
            for key in ["k nonsense", "s \x1b[2J", "s \x07", "k enter\r", "s A\x00B"]:
                s.text = "\n"
                s.send(key)
                s.wait_for("\nb\n")

        def oversized(s):
            s.send("s " + "A" * 5000)

        def fragmented_flood(s):
            s.frame(b"s ", fin=False)
            for _ in range(100):
                s.frame(b"A" * 100, opcode=0, fin=False)

        def invalid_utf8(s):
            s.frame(b"s \xff\xfe\xc0\xaf")

        def binary(s):
            s.frame(b"s A", opcode=2)

        def closed_mid_message(s):
            s.frame(b"s A", fin=False)
            s.s.shutdown(socket.SHUT_WR)

        def half_a_frame(s):
            s.s.sendall(b"\x81\xfe\x10")
            s.s.shutdown(socket.SHUT_WR)

        def closed_then_reset(s):
            # A reloaded page: its close frame, and the connection dropped at once, so that
            # holweb's reply or its shutdown meets a reset or "not connected".
            s.frame(struct.pack(">H", 1001), opcode=8)
            s.s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            s.s.close()

        # (the row, what becomes of the session): it goes on; its socket is closed by holweb
        # with a code, or its page is gone (a connection lost mid-message), and either way the
        # interview stands for a page that names its token. No input ends an interview.
        rows = [(unknown, "goes on"), (refused, "goes on"), (oversized, "closed"),
                (fragmented_flood, "closed"), (invalid_utf8, "closed"), (binary, "closed"),
                (closed_mid_message, "stands"), (half_a_frame, "stands")]
        # Where the reset lands in holweb's closing handshake is the machine's timing: a few
        # rows meet each place.
        rows += [(closed_then_reset, "stands")] * 6
        standing = 0
        for row, then in rows:
            s = started(self.web)
            row(s)
            if then == "goes on":
                s.send("s B")
                s.wait_for("B")
                self.assertIsNone(s.closed, row.__name__)
                s.send("k break")  # CONTROL + BREAK: the interview ends
                s.wait_for("\nend 130\n")
            else:
                if then == "closed":
                    # Closed by holweb with a code (1009 too big, 1007 not UTF-8, 1008 ...).
                    self.assertIn(s.wait_for_end(), (1002, 1007, 1008, 1009), row.__name__)
                elif row != closed_then_reset:
                    self.assertEqual(s.wait_for_end(), "eof", row.__name__)
                standing += 1
                # Its token takes the interview again, as it stood.
                again = session(self.web, token_of(s))
                self.assertTrue(again.text.startswith("session " + token_of(s)), row.__name__)
                again.close()
            s.close()
            # An ended session's folder goes, and the others' stay.
            wait_until("the folders of the ended sessions removed",
                       lambda: len(self.web.sessions()) == standing)
            self.assertEqual(len(children(self.web)), standing, row.__name__)
            self.still_serves(row.__name__)


class Root(unittest.TestCase):
    def test_holweb_never_serves_as_root(self):
        tmp = tempfile.mkdtemp(prefix="holweb-test-")
        os.chmod(tmp, 0o755)
        rows = [["--user=root"]]
        if os.geteuid() == 0:
            rows.append([])  # root, no user named
        else:
            rows.append(["--user=" + ("nobody" if os.geteuid() != 65534 else "root")])
        for args in rows:
            run = subprocess.run([holweb_program(), "--listen=127.0.0.1:0",
                                  "--sessions=" + tmp + "/s", *args],
                                 env=dict(os.environ, **FIXED), stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, timeout=TIMEOUT)
            self.assertEqual(run.returncode, 1, args)
            self.assertNotIn(b"open http", run.stderr, args)
            self.assertFalse(os.path.exists(tmp + "/s"), args)
        os.rmdir(tmp)

    def test_started_as_root_it_runs_as_the_user_named(self):
        web = Holweb()
        try:
            sock = started(web)
            for pid in [web.process.pid] + children(web):
                with open("/proc/%d/status" % pid) as f:
                    uids = [l.split()[1:] for l in f if l.startswith("Uid:")][0]
                want = "65534" if AS_USER else str(os.geteuid())
                self.assertEqual(uids, [want] * 4, pid)
            sock.close()
        finally:
            web.stop()


class Limits(unittest.TestCase):
    def tearDown(self):
        self.web.stop()

    def test_past_the_most_interviews_a_short_page_and_no_process(self):
        self.web = Holweb("--interviews=2")
        first, second = started(self.web), started(self.web)
        self.assertEqual(len(children(self.web)), 2)
        for row in ["page", "socket"]:
            if row == "page":
                status, data = get(self.web, "/")
                self.assertIn(b"Please come back in a few minutes.", data)
            else:
                sock = Socket(self.web)
                status = sock.status
                sock.close()
            self.assertEqual(status, 503, row)
            self.assertEqual(len(children(self.web)), 2, row)
            self.assertEqual(len(self.web.sessions()), 2, row)
        # A place freed is a place again.
        first.send("k break")
        wait_until("the first interview ended", lambda: len(children(self.web)) == 1)
        started(self.web).close()
        second.close()

    def test_an_interview_without_a_key_ends_and_its_folder_goes(self):
        self.web = Holweb("--idle=2", "--key-rate=100000")
        typing, idle = started(self.web), started(self.web)
        # Keys keep one going past the idle time of the other.
        deadline = time.monotonic() + TIMEOUT
        while len(self.web.sessions()) == 2 and time.monotonic() < deadline:
            typing.text = "\n"
            typing.send("k nonsense")  # a key all the same, refused
            typing.wait_for("\nb\n")
        self.assertEqual(idle.wait_for_end(), 1008)
        self.assertIn("\ngone\n", idle.text)
        self.assertEqual(len(self.web.sessions()), 1)
        self.assertEqual(len(children(self.web)), 1)
        self.assertIsNone(typing.closed)
        typing.close()
        idle.close()

    def test_keys_past_the_rate_are_held_or_dropped_and_a_flood_closes_only_its_socket(self):
        self.web = Holweb("--key-rate=10")
        other, flood = started(self.web), started(self.web)
        token = token_of(flood)
        pids = set(children(self.web))
        # Many times the allowance, as fast as the socket takes them: the page is told of the
        # keys dropped, then its socket is closed; its interview and its journal stay.
        for _ in range(40):
            flood.send("k left\n" * 500)
        self.assertEqual(flood.wait_for_end(), 1008)
        dropped = sum(int(n) for n in re.findall(r"\ndropped (\d+)\n", flood.text))
        self.assertGreater(dropped, 0)
        self.assertEqual(set(children(self.web)), pids)
        self.assertEqual(len(self.web.sessions()), 2)
        for f in self.web.sessions():
            self.assertTrue(os.path.exists(os.path.join(f, "interview.journal")), f)
        # Others are served meanwhile, and the flood's token takes its interview again.
        other.send("s A")
        other.wait_for(" A")
        again = session(self.web, token)
        again.send("s JOHN")
        again.wait_for("JOHN")
        self.assertEqual(set(children(self.web)), pids)
        logged(self.web, "a flood of keys")
        started(self.web).close()
        other.close()
        flood.close()
        again.close()

    def test_a_page_takes_its_session_again_by_its_token_alone(self):
        # (Unfinished interviews not kept: the idle time ends them, as it ends those that have
        # no answer yet.)
        self.web = Holweb("--idle=5", "--keep=0", "--keep-unfinished=0")
        first = Socket(self.web, protocols=["holventa-cells"])
        first.wait_for("\nw\n")
        token = re.match(r"session ([0-9a-f]{32})\n", first.text).group(1)
        first.send("s JOHN")
        first.wait_for("JOHN")
        first.close()  # the tab closed: the interview stands
        self.assertEqual(len(self.web.sessions()), 1)
        wrong = token[:-1] + ("0" if token[-1] != "0" else "1")
        for row, offered in [("the token", token), ("a wrong token", wrong),
                             ("no token", None)]:
            protocols = ["holventa-cells"] + (["holventa-session." + offered] if offered else [])
            before = set(children(self.web))
            sock = Socket(self.web, protocols=protocols)
            sock.wait_for("\nw\n")
            if offered == token:
                # The same session: everything drawn, with what was typed, and no new process.
                self.assertTrue(sock.text.startswith("session %s\nholventa-cells 1\n" % token))
                self.assertIn("JOHN", sock.text)
                self.assertEqual(set(children(self.web)), before, row)
                sock.send("k enter")  # a key: the idle time begins again
                sock.close()
            else:
                # Another session of its own: never the one the token names.
                self.assertNotIn("JOHN", sock.text, row)
                self.assertNotIn(token, sock.text, row)
                self.assertEqual(len(set(children(self.web)) - before), 1, row)
                sock.send("k break")
                sock.wait_for("\nend 130\n")
                sock.close()
        # No page comes back: the idle time ends the interview, and its folder goes.
        wait_until("the idle interview ended", lambda: not self.web.sessions()
                   and not children(self.web))
        sock = Socket(self.web, protocols=["holventa-cells", "holventa-session." + token])
        sock.wait_for("\nw\n")
        self.assertNotIn("JOHN", sock.text)
        sock.close()

    def test_out_of_descriptors_it_waits_and_then_serves_again(self):
        # Started with a soft limit under its hard one: holweb raises it to the hard one.
        self.web = Holweb(files=(32, 48))
        pid = self.web.process.pid
        with open("/proc/%d/limits" % pid) as f:
            files = [l.split()[3:5] for l in f if l.startswith("Max open files")][0]
        self.assertEqual(files, ["48", "48"])
        if "asan" in os.environ["HOLWEB"]:
            # The sanitizers' runtime tests memory through a pipe of its own, which it cannot make
            # with every descriptor taken: it reports a fault that is not there.
            return
        # Connections that take every descriptor it may have, and five more that wait: holweb
        # cannot take these, and waits for descriptors to be freed without a loop that takes a
        # processor; then it serves them.
        fds = "/proc/%d/fd" % pid
        holders = [socket.create_connection(address(self.web)) for _ in range(48)]
        wait_until("every descriptor taken", lambda: len(os.listdir(fds)) == 48)
        waiting = [socket.create_connection(address(self.web)) for _ in range(5)]

        def processor_time():
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
        before, began = processor_time(), time.monotonic()
        time.sleep(1.0)
        used = processor_time() - before
        self.assertLess(used, 0.25 * (time.monotonic() - began), "holweb spun on accept")
        for s in holders:
            s.close()
        for s in waiting:
            s.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n")
            s.settimeout(TIMEOUT)
            self.assertTrue(s.recv(64).startswith(b"HTTP/1.1 200"))
            s.close()

    def test_a_page_reset_as_it_closes_leaves_its_interview_standing(self):
        # A page that closes and whose connection is reset at once (a reload on a busy machine,
        # through a proxy): however its close ends in holweb, the interview stands for the page
        # that takes it again. Many times, since the end it meets depends on when the reset
        # comes.
        self.web = Holweb()
        for n in range(20):
            sock = Socket(self.web, protocols=["holventa-cells"])
            sock.wait_for("\nw\n")
            token = re.match(r"session (\S+)\n", sock.text).group(1)
            sock.frame(b"\x03\xe8", opcode=8)
            sock.s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            sock.close()
            self.assertEqual(get(self.web, "/")[0], 200)  # holweb has seen the reset
            again = Socket(self.web, protocols=["holventa-cells", "holventa-session." + token])
            again.wait_for("\nw\n")
            self.assertTrue(again.text.startswith("session " + token), n)
            again.send("s JOHN")
            again.wait_for("JOHN")
            again.close()
        self.assertEqual(len(self.web.sessions()), 20)

    def test_a_page_that_answers_no_ping_is_let_go_and_one_that_answers_stays(self):
        # Two pages that type nothing: one whose browser has gone without a word (its bytes are
        # taken, never answered), one that answers holweb's pings as a browser does. The first
        # is let go, its interview standing; the second, as quiet all that time, stays and is
        # answered.
        self.web = Holweb()
        # The page that answers first: its quiet periods end before the other's. Each types a
        # key first, so that neither interview waits for its first key.
        here = started(self.web)
        here.text = ""
        here.send("s A")
        here.wait_for("w\n")
        gone = started(self.web)
        token = re.match(r"session (\S+)\n", gone.text).group(1)
        gone.send("s A")
        deadline = time.monotonic() + 2 * TIMEOUT
        ended = False
        while not ended:
            self.assertLess(time.monotonic(), deadline, "the silent page was never let go")
            ready, _, _ = select.select([gone.s, here.s], [], [], 1)
            if here.s in ready:
                self.assertTrue(here.read_message(), "the page that answers was let go")
            if gone.s in ready:
                try:
                    ended = gone.s.recv(65536) == b""
                except ConnectionResetError:
                    ended = True
        self.assertIsNone(here.closed)
        here.text = ""
        here.send("s A")
        here.wait_for("w\n")
        self.assertRegex(here.text, r"(?m)^t \d+ \d+ \d+ \d+ \d+ A$")  # the key's echo
        self.assertEqual(len(self.web.sessions()), 2)
        again = Socket(self.web, protocols=["holventa-cells", "holventa-session." + token])
        again.wait_for("\nw\n")
        self.assertTrue(again.text.startswith("session " + token))
        gone.close()
        here.close()
        again.close()

    def test_an_interview_prints_though_the_users_tasks_grew_since_it_started(self):
        # The limit on tasks counts the user's (holweb's) processes and threads, which grow while
        # an interview runs: many more than the machine ran when it started must not keep it from
        # printing (its printer starts threads).
        ref = Reference.get()
        self.web = Holweb("--key-rate=1000")
        page = session(self.web)
        for step in ref.steps[:6]:
            typed(page, step["keys"])
            shows(page, step)
        [pid] = children(self.web)
        with open("/proc/%d/status" % pid) as f:
            uid = int([l for l in f if l.startswith("Uid:")][0].split()[1])
        # More than the machine's tasks now (others' and the user's) and the margin of before.
        grow = machine_tasks() + 600
        holder = subprocess.Popen(
            [sys.executable, "-c", "import sys, threading, time\n"
             "threading.stack_size(65536)\n"
             "for _ in range(int(sys.argv[1])):\n"
             "    threading.Thread(target=time.sleep, args=(600,), daemon=True).start()\n"
             "print(flush=True)\n"
             "time.sleep(600)\n", str(grow)],
            stdout=subprocess.PIPE, user=uid if os.geteuid() == 0 else None)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.kill)
        self.assertEqual(holder.stdout.readline(), b"\n")  # its threads all started
        for step in ref.steps[6:9]:  # the summary report printed
            typed(page, step["keys"])
            shows(page, step)
        page.close()

    def test_each_interview_runs_with_resource_limits(self):
        self.web = Holweb()
        sock = started(self.web)
        [pid] = children(self.web)
        with open("/proc/%d/limits" % pid) as f:
            limits = {l[:26].strip(): l[26:].split()[:2] for l in f.readlines()[1:]}
        self.assertEqual(limits["Max core file size"], ["0", "0"])
        self.assertEqual(limits["Max open files"], ["64", "64"])
        self.assertEqual(limits["Max file size"], [str(64 << 20)] * 2)
        self.assertEqual(limits["Max cpu time"], ["600", "600"])
        self.assertNotEqual(limits["Max processes"][0], "unlimited")
        if "asan" not in os.environ["HOLWEB"]:
            self.assertEqual(limits["Max address space"], [str(1 << 30)] * 2)
        sock.close()

    def test_an_interview_holds_no_other_visitors_connection(self):
        # holweb may hold more than 1024 descriptors (a laboratory raises its limit for many
        # visitors): none of those above 1023 goes to an interview either.
        soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
        if hard != resource.RLIM_INFINITY and hard < 1400:
            machine_cannot("the descriptor limit (%d) is under 1400" % hard)
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
        self.addCleanup(resource.setrlimit, resource.RLIMIT_NOFILE, (soft, hard))
        self.web = Holweb("--connections=2000")
        waiting = [socket.create_connection(address(self.web)) for _ in range(1100)]
        self.addCleanup(lambda: [s.close() for s in waiting])
        fds = "/proc/%d/fd" % self.web.process.pid
        wait_until("holweb's connections", lambda: len(os.listdir(fds)) > 1100)
        sock = started(self.web)
        [pid] = children(self.web)
        own = "/proc/%d/fd/" % pid
        sockets = [int(fd) for fd in os.listdir(own) if os.readlink(own + fd).startswith("socket:")]
        self.assertEqual(sockets, [3])  # the display's socket alone
        sock.close()


def logged(web, text):
    """holweb's log once it holds `text` (it is read as it comes)."""
    wait_until("%r in holweb's log" % text, lambda: text in web.log())
    return web.log()


def program_of(web, folder):
    """The pid of the holquest that runs in the session's `folder`."""
    for pid in children(web):
        try:
            if os.readlink("/proc/%d/cwd" % pid) == folder:
                return pid
        except FileNotFoundError:
            pass
    return None


def folder_of(web, sock):
    """The folder of the session of `sock`, found by its downloads' name in the record."""
    token_hash = __import__("hashlib").sha256(token_of(sock).encode()).hexdigest()
    for folder in web.sessions():
        try:
            with open(os.path.join(folder, "holweb.session")) as f:
                if "token %s\n" % token_hash in f.read():
                    return folder
        except FileNotFoundError:
            pass
    return None


class Visitors(unittest.TestCase):
    """What real visitors do: paste, type in bursts, open and go silent, lose their holquest,
    share a computer; and what an operator is told of it."""

    def tearDown(self):
        self.web.stop()

    def test_a_paste_is_cut_at_the_lines_limit_and_a_burst_is_typed_in_order(self):
        self.web = Holweb("--key-rate=100")
        sock = started(self.web)
        folder = folder_of(self.web, sock)
        pid = program_of(self.web, folder)
        # 1000 keys at once: past the allowance they are held back and typed in order, never a
        # reason to end the interview.
        sock.send("s BBBB\n" + "k left\n" * 490)
        sock.send("k right\n" * 490 + "s CDEFGHIJKLMNOP")
        sock.wait_for("CDEFGHIJKLMNOP")
        self.assertIn("? BBBBCDEFGHIJKLMNOP", cells(sock).text()[9])
        # A paste longer than a line: the line takes 255 characters, as the terminal's does.
        sock.send("k escape\ns " + "A" * 300)
        sock.wait_for("A" * 30)
        sock.send("k enter")
        sock.wait_for("street")
        self.assertNotIn("\ndropped ", sock.text)
        self.assertNotIn("\nend ", sock.text)
        self.assertEqual(program_of(self.web, folder), pid)
        self.assertIsNone(sock.closed)
        self.assertEqual("".join(cells(sock).text()[9:13]).count("A"), 255)
        with open(os.path.join(folder, "interview.journal"), "rb") as f:
            kept = f.read()
        self.assertIn(b"A" * 255, kept)
        self.assertNotIn(b"A" * 256, kept)
        sock.close()

    def test_openings_that_fail_or_stay_silent_hold_no_place_for_long(self):
        self.web = Holweb("--interviews=3", "--idle=3", "--connections=105")
        host, port = address(self.web)
        # Handshakes that fail (no key, a reload while the socket opens) hold no place.
        for _ in range(10):
            with socket.create_connection((host, port), timeout=TIMEOUT) as s:
                s.sendall(b"GET /cells HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                          b"Connection: Upgrade\r\nSec-WebSocket-Version: 13\r\n\r\n"
                          % (host.encode(), port))
                self.assertTrue(s.recv(64).startswith(b"HTTP/1.1 400"))
        for _ in range(10):
            s = socket.create_connection((host, port), timeout=TIMEOUT)
            s.sendall(b"GET /cells HTTP/1.1\r\nHost: %s:%d\r\nUpgrade: websocket\r\n"
                      % (host.encode(), port))
            s.close()
        self.assertEqual(children(self.web), [])
        # Openings that never send a key take the places, and free them after a short wait.
        silent = [started(self.web) for _ in range(3)]
        self.assertEqual(Socket(self.web).status, 503)
        for s in silent:
            s.wait_for_end()
            self.assertIn("\ngone\n", s.text)
        wait_until("their places freed", lambda: not children(self.web) and not self.web.sessions())
        # Connections that send nothing are closed within seconds, and past the connections
        # holweb holds at once a connection is closed at once; the rest are served all along.
        quiet = [socket.create_connection((host, port), timeout=TIMEOUT) for _ in range(105)]
        wait_until("every connection held", lambda: len(os.listdir(
            "/proc/%d/fd" % self.web.process.pid)) >= 105)
        began = time.monotonic()
        extra = socket.create_connection((host, port), timeout=TIMEOUT)
        self.assertEqual(extra.recv(64), b"")
        extra.close()
        for q in quiet[:-5]:
            self.assertEqual(q.recv(64), b"")  # closed by holweb, unanswered
        self.assertLess(time.monotonic() - began, 20)
        for q in quiet:
            q.close()
        wait_until("the connections freed", lambda: get(self.web, "/")[0] == 200)
        sock = started(self.web)
        sock.close()
        logged(self.web, "connections at once (--connections)")

    def test_new_interviews_from_one_address_are_limited(self):
        for trusted in [False, True]:
            self.web = Holweb("--per-address=3", *(["--trusted-proxy=127.0.0.1"] if trusted else []))

            def opened(real_ip):
                sock = Socket(self.web, headers=["X-Real-IP: " + real_ip])
                status = sock.status
                if status == 101:
                    sock.wait_for("\nw\n")
                return sock, status
            # Each a visitor of its own as a trusted proxy names them; any other client's word
            # for its address counts for nothing.
            first = [opened("10.0.0.%d" % (n if trusted else 1 + n)) for n in [1, 1, 1]]
            self.assertEqual([status for _, status in first], [101] * 3, trusted)
            rows = [("the same visitor again", "10.0.0.1", 429),
                    ("another visitor", "10.0.0.2", 101 if trusted else 429),
                    ("an address that is none", "evil", 101 if trusted else 429)]
            for row, real_ip, want in rows:
                sock, status = opened(real_ip)
                self.assertEqual(status, want, (trusted, row))
                sock.close()
            # A page that names its token is never held back by it.
            again = session(self.web, token_of(first[0][0]))
            again.close()
            for sock, _ in first:
                sock.close()
            logged(self.web, "(--per-address)")
            self.web.stop()

    def test_a_holquest_that_dies_is_started_again_on_its_journal(self):
        self.web = Holweb("--key-rate=1000")
        sock = session(self.web)
        folder = folder_of(self.web, sock)
        typed(sock, "JOHN SMITH\r12 MAIN STREET\r")
        sock.wait_for("city")
        screen = cells(sock).text()
        for n in range(1, 4):
            pid = program_of(self.web, folder)
            # (not SIGSEGV: the sanitizers' runtime takes it and exits with a status)
            os.kill(pid, signal.SIGABRT if n % 2 else signal.SIGKILL)
            # The page gets its screen back from the resumed program, the answers kept.
            wait_until("holquest started again", lambda: program_of(self.web, folder) not in
                       (None, pid))
            sock.text = ""
            sock.wait_for("\nw\n")
            self.assertEqual(cells(sock).text(), screen, n)
            self.assertNotIn("\nend ", sock.text)
        sock.send("s MONTREAL")
        sock.wait_for("MONTREAL")
        # A fourth time it is not: the page is told, and the outputs stay the time to keep them.
        os.kill(program_of(self.web, folder), signal.SIGKILL)
        sock.wait_for("\nend 137\n")
        self.assertEqual(children(self.web), [])
        log = logged(self.web, "ended with status 137")
        self.assertEqual(log.count("started again on its journal"), 3, log)
        sock.close()

    def test_downloads_belong_to_the_page_that_holds_the_token(self):
        ref = Reference.get()
        self.web = Holweb("--key-rate=1000")
        sock = session(self.web)
        other = session(self.web)
        for step in ref.steps[:9]:  # to the summary report printed
            typed(sock, step["keys"])
            shows(sock, step)
        sock.wait_for("\npages /download/")
        url = re.findall(r"\npages (/download/[^ \n]+)", sock.text)[-1]
        download_id = url.split("/")[2]
        token = token_of(sock)
        rows = [
            ("the token", url, token, 200),
            ("no token: an address copied to another browser", url, None, 404),
            ("the downloads' name offered as the token", url, download_id, 404),
            ("another session's token", url, token_of(other), 404),
            ("a token cut short", url, token[:-1], 404),
            ("a download name cut short", url.replace(download_id, download_id[:-1]), token, 404),
            ("a download name changed", url.replace(download_id, download_id[:-1] + "x"), token,
             404),
            ("the data file, not yet written", url.replace("/pages", "/datafile"), token, 404),
        ]
        for row, target, offered, want in rows:
            headers = ["Holweb-Session: " + offered] if offered is not None else []
            status, data = get(self.web, target, *headers)
            self.assertEqual(status, want, row)
            if want == 200:
                self.assertTrue(data.split(b"\r\n\r\n", 1)[1].startswith(b"%PDF-"), row)
                self.assertIn(b"cache-control: no-store", data.lower(), row)
            else:
                self.assertNotIn(b"%PDF-", data, row)
        sock.close()
        other.close()

    def test_http_as_http_says(self):
        self.web = Holweb("--server-name=questionnaire.example.org")
        host, port = address(self.web)
        rows = [
            ("a request line past the limit", b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\nHost: x", 414),
            ("a target past the limit", b"GET /" + b"a" * 3000 + b" HTTP/1.1\r\nHost: localhost", 414),
            ("headers past the limit", b"GET / HTTP/1.1\r\nHost: localhost\r\nCookie: " + b"a" * 9000, 431),
            ("a body past the limit", b"POST / HTTP/1.1\r\nHost: localhost\r\nContent-Length: 5000", 413),
            ("not HTTP", b"HELLO THERE", 400),
            ("HTTP/2.0", b"GET / HTTP/2.0\r\nHost: localhost", 505),
            ("HTTP/1.1 without a host", b"GET / HTTP/1.1", 400),
            ("another site's name (DNS rebinding)", b"GET / HTTP/1.1\r\nHost: attacker.example:%d" % port, 421),
            ("the server's name", b"GET / HTTP/1.1\r\nHost: questionnaire.example.org\r\nConnection: close", 200),
            ("localhost", b"GET / HTTP/1.1\r\nHost: localhost:%d\r\nConnection: close" % port, 200),
            ("the listen address", b"GET / HTTP/1.1\r\nHost: %s:%d\r\nConnection: close" % (host.encode(), port), 200),
        ]
        for row, head, want in rows:
            status, data = raw_request(self.web, head)
            self.assertEqual(status, want, row)
        # A client that sends its request a byte at a time is closed within seconds.
        slow = socket.create_connection((host, port), timeout=TIMEOUT)
        began = time.monotonic()
        try:
            for ch in b"GET / HTTP/1.1\r\nHost: localhost\r\nX-Slow: " + b"a" * 100:
                slow.sendall(bytes([ch]))
                time.sleep(0.5)
        except (BrokenPipeError, ConnectionResetError):
            pass
        self.assertLess(time.monotonic() - began, 20)
        slow.close()

    def test_a_page_that_comes_back_is_sent_the_screen_not_the_whole_interview(self):
        self.web = Holweb("--key-rate=100000")
        sock = session(self.web)
        token = token_of(sock)
        # Much typed and wiped: far more than a screen's worth went to the page.
        for _ in range(60):
            sock.send("s " + "ABCDEFGHIJ" * 20 + "\nk escape")
            sock.wait_for("\nw\n")
            sock.text = "session %s\n" % token
        sock.send("s JOHN")
        sock.wait_for("JOHN")
        again = session(self.web, token)
        self.assertLess(len(again.text), 80 * 1024)
        self.assertIn("? JOHN", cells(again).text()[9])
        again.close()
        sock.close()

    def test_the_operators_log_says_each_start_end_and_refusal_and_nothing_typed(self):
        self.web = Holweb("--interviews=1")
        sock = session(self.web)
        token = token_of(sock)
        typed(sock, "JOHN SMITH\r")
        sock.wait_for("street")
        busy = Socket(self.web)
        self.assertEqual(busy.status, 503)
        busy.close()
        sock.send("k break")
        sock.wait_for("\nend 130\n")
        sock.close()
        wait_until("the end logged", lambda: "ended with status 130" in self.web.log())
        self.web.stop()
        log = self.web.rest
        [name] = re.findall(r"holweb: session (\S+): started\n", log)
        self.assertIn("holweb: session %s: ended with status 130\n" % name, log)
        self.assertIn("all 1 places are taken (--interviews)", log)
        for secret in ["JOHN", "SMITH", token]:
            self.assertNotIn(secret, log)
        for line in log.splitlines():
            self.assertTrue(line.startswith("holweb: "), line)

class Cells:
    """The screen as the page draws it from the program's lines (t and c) that holweb passed."""

    def __init__(self):
        self.rows = [[" "] * 80 for _ in range(25)]
        self.cursor = None

    def apply(self, text):
        for line in text.split("\n"):
            if line.startswith("t "):
                f = line.split(" ", 6)
                r, c = int(f[1]), int(f[2])
                self.rows[r - 1][c - 1:c - 1 + len(f[6])] = list(f[6])
            elif line.startswith("c "):
                self.cursor = [int(n) for n in line.split()[1:]]
        return self

    def text(self):
        return ["".join(r) for r in self.rows]


def cells(sock):
    """What the page of `sock` shows: all it was sent, drawn on a blank screen."""
    return Cells().apply(sock.text)


def typed(sock, keys):
    """Keys as the answer scripts write them: CR is ENTER."""
    for i, part in enumerate(keys.split("\r")):
        if i > 0:
            sock.send("k enter")
        if part:
            sock.send("s " + part)


def shows(sock, step):
    """Waits until the page of `sock` shows the terminal's screen of `step` (the free space on
    drive A: aside), cursor and all."""
    want = free_space_aside(step["screen"])
    deadline = time.monotonic() + TIMEOUT  # holweb's pings keep the socket from falling silent
    while True:
        screen = cells(sock)
        if free_space_aside(screen.text()) == want and screen.cursor == [step["row"], step["col"]]:
            return
        if time.monotonic() > deadline:
            raise AssertionError("the screen of %r did not come in %d seconds; it shows:\n%s\n%r"
                                 % (step["text"], TIMEOUT, "\n".join(screen.text()),
                                    sock.text[-300:]))
        if not sock.read_message():
            raise AssertionError("the socket ended (%s) before the screen of %r:\n%s"
                                 % (sock.closed, step["text"], "\n".join(screen.text())))


def session(web, token=None, until="\nw\n"):
    """A page's socket that names `token` (or none), once it was sent `until` (the program
    waits for a key)."""
    sock = Socket(web, protocols=["holventa-cells"] +
                  (["holventa-session." + token] if token else []))
    assert sock.status == 101, sock.status
    sock.wait_for(until)
    return sock


def token_of(sock):
    return re.match(r"session ([0-9a-f]{32})\n", sock.text).group(1)


class Restart(unittest.TestCase):
    """holweb stopped by the service manager (SIGTERM) or killed, and started again on the same
    sessions' folder: the interviews that ran go on from their journals."""

    options = ["--key-rate=1000"]

    def setUp(self):
        self.web = Holweb(*self.options)

    def tearDown(self):
        self.web.stop()

    def again(self, how, *options, meanwhile=None):
        """holweb ended (`how`: "kill" or "stop") and started again on its folder; `meanwhile`
        runs between the two."""
        self.web.end(how)
        self.said += self.web.rest
        if meanwhile:
            meanwhile()
        self.web = Holweb(*(options or self.options), tmp=self.web.tmp)

    def download(self, sock, what):
        """The download offered last to the page of `sock` (waited for): its address and bytes."""
        sock.wait_for("\n%s /download/" % what)
        url = re.findall(r"\n%s (/download/[^ \n]+)" % what, sock.text)[-1]
        status, data = get(self.web, url, "Holweb-Session: " + token_of(sock))
        self.assertEqual(status, 200, url)
        return url, data.split(b"\r\n\r\n", 1)[1]

    def test_its_own_folder_is_named_after_its_port_found_again_and_gone_once_empty(self):
        # Without --sessions, holweb keeps its sessions in TMPDIR, in a folder named after its
        # user and port: a holweb started again on the port takes up what a killed one left,
        # and one that ends with nothing kept leaves nothing behind.
        self.web.stop()
        probe = socket.socket()
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
        probe.close()
        tmp = tempfile.mkdtemp(prefix="holweb-test-")
        self.web = Holweb("--keep=0", tmp=tmp, listen="127.0.0.1:%d" % port, sessions=False)
        uid = 65534 if AS_USER else os.geteuid()
        self.assertEqual(os.listdir(tmp), ["holweb-%d-%d" % (uid, port)])
        sock = session(self.web)
        token = token_of(sock)
        typed(sock, "JOHN SMITH\r")
        sock.wait_for("street")
        sock.close()
        self.web.process.kill()
        self.web.process.wait(TIMEOUT)
        self.web.stop(keep=True)
        self.web = Holweb("--keep=0", tmp=tmp, listen="127.0.0.1:%d" % port, sessions=False)
        again = session(self.web, token)
        self.assertIn("JOHN SMITH", "\n".join(cells(again).text()))
        again.send("k break")
        again.wait_for("\nend 130\n")
        again.close()
        wait_until("the interview removed", lambda: "removed" in self.web.log())
        self.web.process.send_signal(signal.SIGTERM)
        self.web.process.wait(TIMEOUT)
        self.assertEqual(os.listdir(tmp), [])
        self.web.stop()

    def test_killed_right_after_the_last_enter_it_still_offers_the_finished_files(self):
        # holweb killed a few milliseconds after the interview's last ENTER: whether holquest had
        # ended it, was ending it, or never saw the key, the holweb started next offers the
        # finished files (holquest keeps its journal until holweb has recorded the end).
        ref = Reference.get()
        self.said = ""
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            pdf = f.read()
        [name] = os.listdir(os.path.join(ref.folder, "A"))
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            data = f.read()
        delays = [0, 0.001, 0.002, 0.003, 0.004, 0.006, 0.010]
        pages = [session(self.web) for _ in delays]
        tokens = [token_of(p) for p in pages]
        for step in ref.steps:
            for page in pages:
                typed(page, step["keys"])
            for page in pages:
                shows(page, step)
        for n, delay in enumerate(delays):
            page = pages[n] if n == 0 else session(self.web, tokens[n])
            shows(page, ref.steps[-1])
            page.send("k enter")
            time.sleep(delay)  # the moment of the kill is the point of the row
            self.again("kill")
            page = Socket(self.web, protocols=["holventa-cells", "holventa-session." + tokens[n]])
            deadline = time.monotonic() + TIMEOUT
            while "\nend " not in page.text and time.monotonic() < deadline:
                if "\nw\n" in page.text:  # the key never reached holquest: it asks again
                    page.text = page.text.replace("\nw\n", "\n")
                    page.send("k enter")
                self.assertTrue(page.read_message(), delay)
            self.assertIn("\nend 0\n", page.text, delay)
            self.assertTrue(self.download(page, "pages")[1] == pdf, "the PDF files differ")
            self.assertEqual(self.download(page, "datafile")[1], data, delay)
            self.assertIn("PROGRAM HOLVENTA version 1.0", "".join(cells(page).text()), delay)
            page.close()
            # The others were resumed at their last question.
            wait_until("the ended one's holquest gone",
                       lambda: len(children(self.web)) == len(delays) - n - 1)

    def test_two_holwebs_never_share_a_folder(self):
        second = subprocess.run([holweb_program(), "--listen=127.0.0.1:0",
                                 "--sessions=" + self.web.folder, *AS_USER],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                timeout=TIMEOUT)
        self.assertEqual(second.returncode, 1)
        self.assertIn(b"is used by another holweb", second.stderr)

    def test_a_record_an_earlier_holweb_left_goes_on_and_is_written_anew(self):
        # The holweb before an upgrade kept the token's SHA-1 (the record's version 1): each
        # interview goes on, for the page that names its token or for its return code, and its
        # record is version 2 from then on. Until a page comes back the record stays as it was,
        # across restarts.
        steps = Reference.get().steps
        self.said = ""
        pages = [session(self.web) for _ in ["by its token", "by its return code"]]
        tokens = [token_of(page) for page in pages]
        for step in steps[:4]:
            for page in pages:
                typed(page, step["keys"])
                shows(page, step)
        code = return_code_of(pages[1])[0]
        folders = [folder_of(self.web, page) for page in pages]
        records = [os.path.join(folder, "holweb.session") for folder in folders]

        def version(record, n, token):
            """Whether `record` is of version `n`, for `token`."""
            with open(record) as f:
                head = f.read().split("\n", 2)[:2]
            digest = {1: hashlib.sha1, 2: hashlib.sha256}[n]
            return head == ["holweb-session %d" % n, "token " + digest(token.encode()).hexdigest()]

        def earlier_holweb():
            for record, token in zip(records, tokens):
                with open(record) as f:
                    text = f.read()
                sha1 = hashlib.sha1(token.encode()).hexdigest()
                with open(record, "w") as f:
                    f.write("holweb-session 1\ntoken %s\n" % sha1 + text.split("\n", 2)[2])

        for page in pages:
            page.close()
        self.again("stop", meanwhile=earlier_holweb)
        self.again("stop")
        for record, token in zip(records, tokens):
            self.assertTrue(version(record, 1, token), record)
        # Another token is no way into them.
        stranger = session(self.web, tokens[0][:-4] + "0000")
        self.assertNotIn("JOHN", stranger.text)
        stranger.send("k break")
        stranger.wait_for("\nend 130\n")
        stranger.close()
        status, body = post_code(self.web, code)
        self.assertEqual(status, 200)
        tokens[1] = body.strip()
        pages = [session(self.web, token) for token in tokens]
        for page, token, record in zip(pages, tokens, records):
            self.assertTrue(page.text.startswith("session %s\n" % token))
            shows(page, steps[3])
            self.assertTrue(version(record, 2, token), record)
        for step in steps[4:9]:  # to the summary report printed, downloaded with the token
            for page in pages:
                typed(page, step["keys"])
                shows(page, step)
        for page in pages:
            self.download(page, "pages")
            page.close()
        self.again("stop")
        for token in tokens:
            page = session(self.web, token)
            shows(page, steps[8])
            page.close()
        self.assertEqual(len(children(self.web)), 2)

    def test_the_interviews_that_ran_go_on_where_they_stood(self):
        ref = Reference.get()
        steps = ref.steps
        self.said = ""
        page = session(self.web)
        token = token_of(page)
        # Visitors whose folders cannot be taken up: past the idle time with no answer yet, past
        # the time to keep an unfinished interview, a damaged journal, a folder without what
        # holweb keeps of its session.
        left = []
        for row in ["idle", "unfinished too long", "damaged", "nothing kept"]:
            before = set(self.web.sessions())
            other = session(self.web)
            if row == "idle":
                typed(other, "ZED")
                other.wait_for("ZED")
            else:
                typed(other, "ZED\r")
                other.wait_for("street name")
            [folder] = set(self.web.sessions()) - before
            left.append((row, token_of(other), folder))
            other.close()

        def spoil():
            for row, _, folder in left:
                kept = os.path.join(folder, "holweb.session")
                if row in ("idle", "unfinished too long"):
                    with open(kept) as f:
                        text = f.read()
                    # An hour ago; eight days ago, a day past --keep-unfinished.
                    back = 3600 if row == "idle" else 8 * 86400
                    then = int(re.search(r"\nlast-key (\d+)\n", text).group(1)) - back
                    with open(kept, "w") as f:
                        f.write(re.sub(r"\nlast-key \d+\n", "\nlast-key %d\n" % then, text))
                elif row == "damaged":
                    journal = os.path.join(folder, "interview.journal")
                    with open(journal, "rb") as f:
                        text = f.read()
                    with open(journal, "wb") as f:
                        f.write(text.replace(b"ZED", b"ZEE"))
                else:
                    os.unlink(kept)

        for step in steps[:9]:  # to the summary report printed
            typed(page, step["keys"])
            shows(page, step)
        mine = [f for f in self.web.sessions() if f not in [l[2] for l in left]]
        # Killed with the printed pages offered; stopped with the data file too.
        for how, more in [("kill", steps[9:11]), ("stop", steps[11:])]:
            offered = {what: self.download(page, what)[0] for what in ["pages", "datafile"]
                       if "\n%s /download/" % what in page.text}
            page.close()
            if how == "kill":
                self.again(how, meanwhile=spoil)
                # The folders that cannot be taken up are gone (the damaged journal's once
                # holquest has refused it), and their tokens name nothing.
                wait_until("the folders that cannot be taken up removed",
                           lambda: self.web.sessions() == mine)
                for row, other, _ in left:
                    fresh = session(self.web, other)
                    self.assertNotIn("ZED", fresh.text, row)
                    self.assertNotIn(other, fresh.text, row)
                    fresh.send("k break")
                    fresh.wait_for("\nend 130\n")
                    fresh.close()
                # A token made up gets an interview of its own.
                stranger = session(self.web, token[:-4] + "0000")
                self.assertNotIn("JOHN", stranger.text)
                self.assertEqual(len(children(self.web)), 2)
                stranger.send("k break")
                stranger.wait_for("\nend 130\n")
                stranger.close()
                wait_until("the stranger's folder removed", lambda: len(children(self.web)) == 1)
            else:
                # The interview resumed counts: past it, a visitor gets the short page.
                self.again(how, "--key-rate=1000", "--interviews=1")
                busy = Socket(self.web)
                self.assertEqual(busy.status, 503)
                busy.close()
            page = session(self.web, token)
            # The same interview, drawn whole by the resumed program on a page that starts
            # blank, its downloads at the same addresses, and no other program started.
            self.assertTrue(page.text.startswith("session %s\nholventa-cells 1\n" % token))
            shows(page, step)
            self.assertEqual({what: self.download(page, what)[0] for what in offered}, offered)
            self.assertIn(mine[0], self.web.sessions())
            self.assertEqual(len(children(self.web)), 1)
            # The pages of the run before are not left beside those the resumed run printed.
            self.assertEqual(len([f for f in os.listdir(mine[0]) if "printed-pages" in f]), 1)
            # Nothing of the answers outside the interview's folder, and the token nowhere.
            for folder, _, files in os.walk(self.web.tmp):
                for name in files:
                    path = os.path.join(folder, name)
                    with open(path, "rb") as f:
                        kept = f.read()
                    self.assertNotIn(token.encode(), kept, path)
                    if not path.startswith(mine[0] + "/"):
                        self.assertNotIn(b"JOHN", kept, path)
            for step in more:
                typed(page, step["keys"])
                shows(page, step)
        typed(page, "\r")
        page.wait_for("\nend 0\n")
        last = cells(page).text()
        # The outputs are those of the terminal's run, which nothing interrupted.
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            pdf = f.read()
        self.assertTrue(self.download(page, "pages")[1] == pdf, "the PDF files differ")
        [name] = os.listdir(os.path.join(ref.folder, "A"))
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            data = f.read()
        self.assertEqual(self.download(page, "datafile")[1], data)
        # Ended, the outputs stay the time to keep them, across a restart too: the last screen,
        # the downloads and the end.
        page.close()
        self.again("stop")
        page = session(self.web, token, until="\nend 0\n")
        self.assertEqual(cells(page).text(), last)
        self.assertTrue(self.download(page, "pages")[1] == pdf, "the PDF files differ")
        self.assertEqual(self.download(page, "datafile")[1], data)
        page.close()
        # Past the time to keep them, they go at the start.
        self.again("stop", "--keep=0")
        self.assertEqual(self.web.sessions(), [])
        self.assertNotIn("JOHN", session(self.web, token).text)
        # Nothing of the answers is left, nor was it ever on holweb's standard error.
        self.web.stop(keep=True)
        self.said += self.web.rest
        for answer in ["JOHN", "ZED"]:
            self.assertNotIn(answer, self.said)
        for folder, _, files in os.walk(self.web.tmp):
            for name in files:
                with open(os.path.join(folder, name), "rb") as f:
                    self.assertNotIn(b"JOHN", f.read(), os.path.join(folder, name))


CODE = re.compile(r"\nreturn ((?:[ACDEFHJKMNPRTWXY]{4}-){4}[ACDEFHJKMNPRTWXY]{4}) (\d+)\n")
DAY = 86400


def return_code_of(sock):
    """The return code the page of `sock` was given (waited for), and the seconds it keeps."""
    sock.wait_for("\nreturn ")
    found = CODE.search(sock.text)
    assert found, sock.text[-300:]
    return found.group(1), int(found.group(2))


def post_code(web, code, *headers):
    """POST /return with `code` as its body: the status and the body of the answer."""
    body = code.encode()
    head = ("POST /return HTTP/1.1\r\nHost: %s:%d\r\nConnection: close\r\n"
            "Content-Type: text/plain\r\nContent-Length: %d" % (address(web) + (len(body),)))
    for h in headers:
        head += "\r\n" + h
    status, data = raw_request(web, head.encode("latin-1"), body)
    return status, data.split(b"\r\n\r\n", 1)[1].decode() if status else ""


def record_of(folder):
    with open(os.path.join(folder, "holweb.session")) as f:
        return f.read()


class ReturnCodes(unittest.TestCase):
    """An interview left unfinished and taken back by its return code: over HTTP, the code's
    answers and limits; on the socket, the code given from the first answer, the screen whole
    again, the interview put away with no holquest, kept over a restart, and removed once the
    time to keep it is over (the tests' clock moved on)."""

    def setUp(self):
        self.clock = TestClock()
        self.addCleanup(self.clock.remove)
        self.web = None

    def tearDown(self):
        if self.web:
            self.web.stop()

    def start(self, *options, tmp=None):
        self.web = Holweb("--key-rate=1000", self.clock.option(), *options, tmp=tmp)

    def test_the_code_comes_with_the_first_answer_and_takes_the_interview_back(self):
        steps = Reference.get().steps
        self.start()
        page = session(self.web)
        token = token_of(page)
        folder = folder_of(self.web, page)
        # Typed but not yet answered: no code, and nothing of one kept.
        typed(page, "JOHN SMITH")
        page.wait_for("SMITH")
        self.assertNotIn("\nreturn ", page.text)
        self.assertNotIn("\nreturn ", record_of(folder))
        typed(page, "\r")
        code, keep = return_code_of(page)
        self.assertEqual(keep, 7 * DAY)
        # The folder keeps its hash, never the code.
        self.assertIn("\nreturn %s\n" % hashlib.sha256(code.encode()).hexdigest(),
                      record_of(folder))
        typed(page, steps[1]["keys"][len("JOHN SMITH\r"):])
        shows(page, steps[1])
        for step in steps[2:5]:
            typed(page, step["keys"])
            shows(page, step)
        screen = cells(page).text()
        # Another page still holds the old token (the first browser, left open).
        old = session(self.web, token)
        page.close()
        rows = [
            # what is typed, and the status and answer it gets
            ("a code wrong by one letter", code[:-1] + ("A" if code[-1] != "A" else "C"), 404,
             "no interview with this code\n"),
            ("not a code", "hello", 404, "no interview with this code\n"),
            ("the session's token", token, 404, "no interview with this code\n"),
            ("nothing", "", 404, "no interview with this code\n"),
            ("the code as written", code, 200, None),
            ("in lower case with blanks", code.lower().replace("-", " "), 200, None),
            ("without its dashes", code.replace("-", ""), 200, None),
        ]
        tokens = []
        for row, offered, want, answer in rows:
            status, body = post_code(self.web, offered)
            self.assertEqual(status, want, row)
            if answer:
                self.assertEqual(body, answer, row)
            else:
                self.assertRegex(body, r"^[0-9a-f]{32}\n$", row)
                tokens.append(body.strip())
        # Each code given makes a new token; the tokens before it name nothing any more.
        self.assertEqual(len(set(tokens + [token])), 4)
        for row, head, want in [
                ("by GET", "GET /return HTTP/1.1", 405),
                ("from another site's page",
                 "POST /return HTTP/1.1\r\nOrigin: https://elsewhere.example", 403)]:
            status, _ = raw_request(self.web, (
                "%s\r\nHost: %s:%d\r\nConnection: close\r\nContent-Length: %d"
                % ((head,) + address(self.web) + (len(code),))).encode(), code.encode())
            self.assertEqual(status, want, row)
        # The page with the last token: the same interview, its screen whole, its code; the
        # page left open before it is let go.
        back = session(self.web, tokens[-1])
        self.assertTrue(back.text.startswith("session %s\n" % tokens[-1]))
        self.assertEqual(cells(back).text(), screen)
        self.assertEqual(return_code_of(back), (code, 7 * DAY))
        self.assertEqual(old.wait_for_end(), 1001)
        for stale in [token] + tokens[:-1]:
            stranger = session(self.web, stale)
            self.assertNotIn("JOHN", stranger.text)
            stranger.send("k break")
            stranger.wait_for("\nend 130\n")
            stranger.close()
        for step in steps[5:]:
            typed(back, step["keys"])
            shows(back, step)
        typed(back, "\r")
        back.wait_for("\nend 0\n")
        # Ended, the code serves nothing, and the folder keeps nothing of it.
        self.assertEqual(post_code(self.web, code), (404, "no interview with this code\n"))
        self.assertNotIn("\nreturn ", record_of(folder))
        back.close()
        self.web.stop(keep=True)
        self.assertNotIn(code, self.web.rest)
        self.assertNotIn(code.replace("-", ""), self.web.rest)
        self.assertIn("taken back by its return code", self.web.rest)
        for where, _, files in os.walk(self.web.tmp):
            for name in files:
                with open(os.path.join(where, name), "rb") as f:
                    self.assertNotIn(code.encode(), f.read(), name)
        shutil.rmtree(self.web.tmp, ignore_errors=True)

    def test_wrong_codes_are_limited_for_each_address(self):
        self.start("--trusted-proxy=127.0.0.1")
        page = session(self.web)
        typed(page, "JOHN SMITH\r")
        code, _ = return_code_of(page)
        wrong = "ACDE-ACDE-ACDE-ACDE-ACDE" if code != "ACDE-ACDE-ACDE-ACDE-ACDE" else "CCCC-CCCC-CCCC-CCCC-CCCC"
        for n in range(10):
            self.assertEqual(post_code(self.web, wrong, "X-Real-IP: 10.0.0.1")[0], 404, n)
        # Past them, the address is refused, its right code too; another address is not.
        for row, offered, real_ip, want in [
                ("an eleventh wrong code", wrong, "10.0.0.1", 429),
                ("the right code, from the same address", code, "10.0.0.1", 429),
                ("a wrong code from another address", wrong, "10.0.0.2", 404),
                ("the right code from another address", code, "10.0.0.2", 200)]:
            status, body = post_code(self.web, offered, "X-Real-IP: " + real_ip)
            self.assertEqual(status, want, row)
        status, data = raw_request(self.web, (
            "POST /return HTTP/1.1\r\nHost: %s:%d\r\nX-Real-IP: 10.0.0.1\r\n"
            "Connection: close\r\nContent-Length: %d" % (address(self.web) + (len(code),))).encode(),
            code.encode())
        self.assertEqual(status, 429)
        self.assertIn(b"retry-after: 60", data.lower())
        log = logged(self.web, "wrong return codes")
        self.assertNotIn(code, log)
        self.assertNotIn(wrong, log)
        page.close()

    def test_left_unfinished_it_is_put_away_kept_over_a_restart_and_then_removed(self):
        steps = Reference.get().steps
        self.start()
        page = session(self.web)
        token = token_of(page)
        for step in steps[:9]:  # to the summary report printed
            typed(page, step["keys"])
            shows(page, step)
        page.wait_for("\npages /download/")
        code, _ = return_code_of(page)
        [folder] = self.web.sessions()
        screen = cells(page).text()
        # The next day, the page still open: holquest is stopped and the folder kept with its
        # journal; the page is told and let go.
        self.clock.set(DAY)
        page.wait_for("\naway\n")
        self.assertEqual(page.wait_for_end(), 1000)
        wait_until("holquest stopped", lambda: not children(self.web))
        self.assertEqual(self.web.sessions(), [folder])
        self.assertTrue(os.path.exists(os.path.join(folder, "interview.journal")))
        logged(self.web, "put away: no key for too long")
        # It holds no place: a visitor past --interviews=1 is still served.
        self.web.process.send_signal(signal.SIGTERM)
        self.web.process.wait(TIMEOUT)
        self.web.stop(keep=True)
        tmp = self.web.tmp
        self.start("--interviews=1", tmp=tmp)
        self.assertEqual(self.web.sessions(), [folder])
        self.assertEqual(children(self.web), [])
        other = session(self.web)
        # Every place taken: the code is refused for now, and the interview stays.
        self.assertEqual(post_code(self.web, code)[0], 503)
        other.send("k break")
        other.wait_for("\nend 130\n")
        other.close()
        wait_until("the other's place freed", lambda: not children(self.web))
        # Taken back by its code in another browser: holquest resumes it, drawn whole, and the
        # printed pages offered again.
        status, body = post_code(self.web, code)
        self.assertEqual(status, 200)
        back = session(self.web, body.strip())
        shows(back, steps[8])
        self.assertEqual(cells(back).text(), screen)
        back.wait_for("\npages /download/")
        self.assertEqual(len(children(self.web)), 1)
        typed(back, steps[9]["keys"])
        shows(back, steps[9])
        back.close()
        # A week after its last key it is removed whole, and the code names nothing; its token
        # neither.
        self.clock.set(DAY + 3600)
        wait_until("put away again", lambda: not children(self.web))
        self.assertEqual(self.web.sessions(), [folder])
        self.clock.set(DAY + 8 * DAY)
        wait_until("the folder removed", lambda: not self.web.sessions())
        self.assertEqual(post_code(self.web, code), (404, "no interview with this code\n"))
        fresh = session(self.web, token)
        self.assertNotIn("JOHN", fresh.text)
        fresh.close()
        logged(self.web, "not taken back within --keep-unfinished")
        self.assertNotIn(code, self.web.log())

    def test_an_interview_without_an_answer_is_not_kept(self):
        self.start("--idle=1")
        page = session(self.web)
        typed(page, "JOHN")
        page.wait_for("JOHN")
        # No ENTER: nothing to come back to, and the idle time ends it as before.
        self.assertEqual(page.wait_for_end(), 1008)
        self.assertIn("\ngone\n", page.text)
        self.assertNotIn("\nreturn ", page.text)
        wait_until("the folder removed", lambda: not self.web.sessions())
        self.assertNotIn("\naway\n", page.text)


if __name__ == "__main__":
    unittest.main()
