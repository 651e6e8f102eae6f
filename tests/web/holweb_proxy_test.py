#!/usr/bin/python3
"""holweb behind nginx as the package's example sets it up, and the package's service.

nginx (Debian's, run by the test as the user running it, on free ports, every file of its own in
a temporary folder) takes the shipped configuration with only its ports, certificate and
upstream addresses made the test's own, and speaks HTTPS, with a certificate made for the test,
in front of two holweb instances. In chromium: two visitors, one on each instance; each reloads
mid-interview and finds its interview on its own instance; both finish with the terminal's files.
Over raw sockets: a page that names its session reaches its instance while the pool would pick
the other, and so does a download. The service: systemd-analyze verifies the unit and reviews its
sandbox, and its command line, run, serves as the instance it names.

The programs are named by the environment: HOLWEB, HOLQUEST, TERMINAL_REFERENCE.
"""

import json
import os
import re
import shlex
import shutil
import signal
import socket
import ssl
import subprocess
import tempfile
import types
import unittest
import urllib.error
import urllib.request

from holweb_browser_test import (TIMEOUT, Holweb, Page, Reference, browser, close,
                                 download, free_space_aside, machine_cannot, wait_until)
from holweb_server_test import Socket, children, raw_request

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SHIPPED_CONF = os.path.join(SOURCE, "web", "nginx-holweb.conf")
SHIPPED_UNIT = os.path.join(SOURCE, "web", "holweb@.service")
NGINX = "/usr/sbin/nginx"
SYSTEMD_ANALYZE = "/usr/bin/systemd-analyze"
# The shipped file's two instances, as the service names them: the instance's name is its port.
SHIPPED_PORTS = ("8081", "8082")


def free_ports(n):
    sockets = [socket.socket() for _ in range(n)]
    for s in sockets:
        s.bind(("127.0.0.1", 0))
    ports = [s.getsockname()[1] for s in sockets]
    for s in sockets:
        s.close()
    return ports


class Nginx:
    """nginx with the shipped configuration in front of the instances on `ports` (for the
    shipped file's 8081 and 8082)."""

    def __init__(self, ports):
        if not os.access(NGINX, os.X_OK):
            machine_cannot("nginx is not installed (Debian's nginx; scripts/install-deps.sh test)")
        self.tmp = tempfile.mkdtemp(prefix="holweb-nginx-")
        # As root, nginx's workers are nobody, who must reach their temporary folders.
        os.chmod(self.tmp, 0o711)
        self.cert, key = os.path.join(self.tmp, "cert.pem"), os.path.join(self.tmp, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-keyout", key, "-out", self.cert, "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.https, self.http = free_ports(2)
        with open(SHIPPED_CONF) as f:
            conf = f.read()
        made = [("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % self.https),
                ("listen 80;", "listen 127.0.0.1:%d;" % self.http),
                ("/etc/ssl/certs/holweb.pem", self.cert), ("/etc/ssl/private/holweb.key", key)]
        made += [(shipped, str(port)) for shipped, port in zip(SHIPPED_PORTS, ports)]
        for shipped, ours in made:
            # The shipped file changed under the test: the test must change with it.
            assert shipped in conf, "the shipped nginx configuration has no %r" % shipped
            conf = conf.replace(shipped, ours)
        with open(os.path.join(self.tmp, "holweb.conf"), "w") as f:
            f.write(conf)
        self.error_log = os.path.join(self.tmp, "error.log")
        self.access_log = os.path.join(self.tmp, "access.log")
        main = ["daemon off;", "worker_processes 2;", "pid %s/nginx.pid;" % self.tmp,
                "error_log %s warn;" % self.error_log, "events { worker_connections 256; }"]
        if os.geteuid() == 0:
            main.append("user nobody nogroup;")
        main.append("http {\n  access_log %s;\n" % self.access_log +
                    "".join("  %s_temp_path %s/%s;\n" % (kind, self.tmp, kind) for kind in
                            ["client_body", "proxy", "fastcgi", "uwsgi", "scgi"]) +
                    "  include %s/holweb.conf;\n}" % self.tmp)
        with open(os.path.join(self.tmp, "nginx.conf"), "w") as f:
            f.write("\n".join(main) + "\n")
        self.process = subprocess.Popen(
            [NGINX, "-p", self.tmp + "/", "-c", self.tmp + "/nginx.conf", "-e", self.error_log],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.url = "https://127.0.0.1:%d/" % self.https
        self.tls = ssl.create_default_context(cafile=self.cert)

        def listening():
            if self.process.poll() is not None:
                self.stop()
                raise AssertionError("nginx did not start: " + self.errors())
            try:
                socket.create_connection(("127.0.0.1", self.https), timeout=1).close()
                return True
            except OSError:
                return False
        wait_until("nginx listening", listening)

    def errors(self):
        if not os.path.exists(self.error_log):
            return ""
        with open(self.error_log) as f:
            return f.read()

    def socket(self, *protocols):
        """A page's WebSocket through nginx, over TLS."""
        return Socket(self, protocols=["holventa-cells", *protocols],
                      wrap=self.tls.wrap_socket)

    def get(self, url, token=None):
        """The bytes at `url`, asked for with a page's session token if given."""
        request = urllib.request.Request(url, headers={"Holweb-Session": token} if token else {})
        with urllib.request.urlopen(request, context=self.tls, timeout=TIMEOUT) as r:
            return r.read()

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(TIMEOUT)
        shutil.rmtree(self.tmp, ignore_errors=True)


class Instances:
    """Two holweb instances, each named after its port as the service names it, and nginx."""

    def setUp(self):
        ports = free_ports(2)
        self.webs = []
        for port in ports:
            self.webs.append(Holweb("--instance=%d" % port, "--trusted-proxy=127.0.0.1",
                                    listen="127.0.0.1:%d" % port))
            self.addCleanup(self.webs[-1].stop)
        self.names = [str(p) for p in ports]
        self.nginx = Nginx(ports)
        self.addCleanup(self.nginx.stop)

    def counts(self):
        return [len(w.sessions()) for w in self.webs]

    def new_visitor(self):
        """A new visitor's WebSocket through nginx, and the instance that took it."""
        before = self.counts()
        sock = self.nginx.socket()
        self.assertEqual(sock.status, 101)
        sock.wait_for("\nw\n")
        grew = [n for n, (was, now) in enumerate(zip(before, self.counts())) if now != was]
        self.assertEqual(len(grew), 1, (before, self.counts()))
        return sock, grew[0]

    @staticmethod
    def leave(sock):
        """The page closes its socket; once nginx has closed it too, the pool counts it no more."""
        sock.frame(b"\x03\xe8", opcode=8)
        sock.wait_for_end()
        while sock._read(1) is not None:
            pass
        sock.close()

    def lean(self, i, n=2):
        """The pool's connections made `n` more on instance `i`: new visitors whose sockets stay
        there (those the pool sends to the other leave), so that the pool would send the next
        page to the other instance. The sockets to leave when done."""
        held, others = [], []
        while len(held) < n:
            self.assertLess(len(others), 2 * n + 4, "the pool never sends to instance %d" % i)
            sock, on = self.new_visitor()
            (held if on == i else others).append(sock)
        for sock in others:
            self.leave(sock)
        return held


class TwoVisitorsBehindNginx(Instances, unittest.TestCase):
    def setUp(self):
        super().setUp()
        self.folders = [tempfile.mkdtemp(prefix="holweb-downloads-") for _ in range(2)]
        for f in self.folders:
            os.chmod(f, 0o777)
            self.addCleanup(shutil.rmtree, f, True)
        self.drivers = []
        for f in self.folders:
            driver = browser(f)
            self.addCleanup(close, driver)
            # The test's own certificate, which no authority signed.
            driver.execute_cdp_cmd("Security.setIgnoreCertificateErrors", {"ignore": True})
            self.drivers.append(driver)

    def test_each_visitor_stays_on_its_instance_and_gets_the_terminals_files(self):
        ref = Reference.get()
        pages, on = [], []
        # The second visitor comes while the first one's interview holds its connection: the
        # pool sends it to the other instance.
        for n, driver in enumerate(self.drivers, 1):
            before = self.counts()
            pages.append(Page(driver, self.nginx.url))
            wait_until("visitor %d's interview" % n, lambda: sum(self.counts()) == n)
            on.append([i for i in range(2) if self.counts()[i] != before[i]][0])
        self.assertEqual(self.counts(), [1, 1])
        # Each page holds its session's token, which names the instance.
        tokens = [wait_until("the token", lambda: page.driver.execute_script(
            "return sessionStorage.getItem('holweb-session')")) for page in pages]
        for token, i in zip(tokens, on):
            self.assertTrue(token.startswith(self.names[i] + "."), token)
        middle = len(ref.steps) // 2
        for n, step in enumerate(ref.steps, 1):
            want = free_space_aside(step["screen"])
            for page in pages:
                page.type(step["keys"])
            for page in pages:
                wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want
                           and page.cursor() == [step["row"], step["col"]])
            if n != middle:
                continue
            for page, i in zip(pages, on):
                # The pool would send a new page to the other instance.
                held = self.lean(i)
                before = self.counts()
                page.driver.refresh()
                page.keys = page.driver.find_element("id", "keys")
                wait_until("the screen drawn whole again",
                           lambda: free_space_aside(page.rows()) == want and
                           page.cursor() == [step["row"], step["col"]])
                self.assertEqual(self.counts(), before)
                for sock in held:
                    self.leave(sock)
        for page in pages:
            page.type("\r")
        for page in pages:
            page.wait_for("PROGRAM HOLVENTA version 1.0")
            wait_until("the end", lambda: page.state() == "The interview has ended.")
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            ref_pages = f.read()
        [ref_name] = os.listdir(os.path.join(ref.folder, "A"))
        with open(os.path.join(ref.folder, "A", ref_name), "rb") as f:
            ref_data = f.read()
        for driver, folder in zip(self.drivers, self.folders):
            self.assertTrue(download(driver, "pages", folder)[1] == ref_pages,
                            "the PDF files differ")
            self.assertEqual(download(driver, "datafile", folder), (ref_name, ref_data))
        # A download's address goes to its instance while the pool would pick the other.
        url = self.drivers[0].find_element("id", "datafile").get_attribute("href")
        self.assertIn("/download/%s." % self.names[on[0]], url)
        held = self.lean(on[0])
        token = self.drivers[0].execute_script("return sessionStorage.getItem('holweb-session')")
        self.assertEqual(self.nginx.get(url, token), ref_data)
        # Without the token, the address serves nothing.
        with self.assertRaises(urllib.error.HTTPError) as refused:
            self.nginx.get(url)
        self.assertEqual(refused.exception.code, 404)
        for sock in held:
            self.leave(sock)
        # No download's address and no session's token is in nginx's logs; the page's requests
        # are.
        errors = self.nginx.errors()
        with open(self.nginx.access_log) as f:
            access = f.read()
        self.assertIn('"GET /page.js HTTP/1.1" 200', access)
        for secret in [url.split("/")[4]] + [t.split(".", 1)[1] for t in tokens]:
            self.assertFalse(secret in access + errors, "%s is in nginx's logs" % secret)


class ReconnectsBehindNginx(Instances, unittest.TestCase):
    def test_new_visitors_spread_and_a_session_named_goes_to_its_instance(self):
        # A new visitor goes to the instance with the fewer connections: a place freed first.
        a, i = self.new_visitor()
        b, j = self.new_visitor()
        self.assertNotEqual(i, j)
        self.leave(b)
        c, k = self.new_visitor()
        self.assertEqual(k, j)
        # A page that names its session takes it again, drawn whole, from the instance that
        # holds it, while the pool would send it to the other; the page before it is let go.
        for sock, n in [(a, i), (c, j)]:
            sock.send("s JOHN")
            sock.wait_for("JOHN")
            token = re.match(r"session (\S+)\n", sock.text).group(1)
            self.assertTrue(token.startswith(self.names[n] + "."), token)
            held = self.lean(n)
            before = (self.counts(), [set(children(w)) for w in self.webs])
            again = self.nginx.socket("holventa-session." + token)
            again.wait_for("\nw\n")
            self.assertTrue(again.text.startswith("session %s\n" % token), again.text[:80])
            self.assertIn("JOHN", again.text)
            self.assertEqual((self.counts(), [set(children(w)) for w in self.webs]), before)
            self.assertEqual(sock.wait_for_end(), 1001)  # going away: another page has it
            sock.close()
            for h in held:
                self.leave(h)
            again.close()

    def test_a_return_code_finds_its_interview_on_the_instance_that_holds_it(self):
        codes = []
        for n in range(2):
            [sock] = self.lean(n, 1)
            sock.send("s JOHN\nk enter")
            sock.wait_for("\nreturn ")
            code = re.search(r"\nreturn (\S+) ", sock.text).group(1)
            codes.append(code)
            # Typed in another browser, through the pool, which asks the other instance first.
            held = self.lean(n)
            request = urllib.request.Request(self.nginx.url + "return", data=code.encode(),
                                             method="POST")
            with urllib.request.urlopen(request, context=self.nginx.tls, timeout=TIMEOUT) as r:
                token = r.read().decode().strip()
            self.assertTrue(token.startswith(self.names[n] + "."), (n, token))
            again = self.nginx.socket("holventa-session." + token)
            again.wait_for("\nw\n")
            self.assertIn("JOHN", again.text)
            self.assertEqual(sock.wait_for_end(), 1001)
            sock.close()
            again.close()
            for h in held:
                self.leave(h)
        # A code that no instance knows: each said so, and so does nginx.
        wrong = "ACDE-ACDE-ACDE-ACDE-ACDE"
        self.assertNotIn(wrong, codes)
        request = urllib.request.Request(self.nginx.url + "return", data=wrong.encode(),
                                         method="POST")
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, context=self.nginx.tls, timeout=TIMEOUT)
        self.assertEqual(refused.exception.code, 404)
        self.assertEqual(refused.exception.read(), b"no interview with this code\n")
        with open(self.nginx.access_log) as f:
            access = f.read()
        self.assertIn('"POST /return HTTP/1.1" 200', access)
        for code in codes + [wrong]:
            self.assertNotIn(code, access + self.nginx.errors())

    def test_plain_http_is_sent_to_https(self):
        plain = types.SimpleNamespace(url="http://127.0.0.1:%d/" % self.nginx.http)
        status, data = raw_request(plain, b"GET /page.js HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                          b"Connection: close")
        self.assertEqual(status, 301)
        self.assertIn(b"\r\nLocation: https://127.0.0.1/page.js\r\n", data)


class TheService(unittest.TestCase):
    """The unit as shipped, with the program it starts made the build's."""

    def setUp(self):
        if not os.access(SYSTEMD_ANALYZE, os.X_OK):
            machine_cannot("systemd-analyze is not installed (Debian's systemd; "
                           "scripts/install-deps.sh test)")
        self.tmp = tempfile.mkdtemp(prefix="holweb-service-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        with open(SHIPPED_UNIT) as f:
            self.unit = f.read()
        [self.exec_start] = re.findall(r"^ExecStart=(.*)$", self.unit, re.M)
        assert self.exec_start.startswith("/usr/bin/holweb "), self.exec_start

    def analyze(self, *args):
        path = os.path.join(self.tmp, "holweb@.service")
        with open(path, "w") as f:
            f.write(self.unit.replace("ExecStart=/usr/bin/holweb ",
                                      "ExecStart=%s " % os.environ["HOLWEB"]))
        # Its Documentation= is the manual page of the source.
        man = os.path.join(self.tmp, "man", "man1")
        os.makedirs(man, exist_ok=True)
        shutil.copy(os.path.join(SOURCE, "man", "holweb.1"), man)
        return subprocess.run([SYSTEMD_ANALYZE, *args, os.path.join(self.tmp, "holweb@8081.service")],
                              env=dict(os.environ, MANPATH=os.path.join(self.tmp, "man")),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=TIMEOUT)

    def test_the_unit_is_valid_and_sandboxed(self):
        verified = self.analyze("verify")
        self.assertEqual((verified.returncode, verified.stdout.decode()), (0, ""))
        # The offline review of its sandbox: every check is met but those holweb needs.
        review = self.analyze("security", "--offline=yes", "--json=short")
        self.assertEqual(review.returncode, 0, review.stdout.decode()[-2000:])
        unmet = sorted(c["name"] for c in json.loads(review.stdout) if not c["set"])
        self.assertEqual(unmet, sorted([
            "SystemCallFilter=~@resources",  # each holquest's resource limits
            "RestrictAddressFamilies=~AF_UNIX",  # the socket to each holquest
            "RestrictAddressFamilies=~AF_(INET|INET6)",  # the proxy's connections
            "PrivateNetwork=",
            "IPAddressDeny=",  # all but this machine (localhost) is denied
            "RootDirectory=/RootImage=",  # the installed programs, page and font
            "DeviceAllow=",  # the clock read (ProtectClock's char-rtc:r)
        ]))

    def test_its_command_line_serves_as_the_instance_named(self):
        [port] = free_ports(1)
        # The instance's state folder, as systemd makes it (StateDirectory, 0700, the user's).
        state = os.path.join(self.tmp, "state")
        os.makedirs(os.path.join(state, "holweb-%d" % port), 0o700)
        if os.geteuid() == 0:
            os.chown(os.path.join(state, "holweb-%d" % port), 65534, 65534)
        words = shlex.split(self.exec_start.replace("%i", str(port)).replace("%t", self.tmp)
                            .replace("%S", state).replace("$HOLWEB_OPTIONS", "--deliver=" +
                                                          os.path.join(state, "holweb-%d" % port,
                                                                       "lab.store")))
        # What systemd gives it: the runtime folder (%t), the state folder (%S) and a user of its
        # own (DynamicUser), which as root here is nobody (the holweb of the tests is started
        # so).
        web = Holweb(*words[1:], tmp=self.tmp, listen="127.0.0.1:0")
        self.addCleanup(web.stop)
        self.assertEqual(web.url, "http://127.0.0.1:%d/" % port)
        sock = Socket(web)
        sock.wait_for("\nw\n")
        self.assertTrue(sock.text.startswith("session %d." % port), sock.text[:80])
        self.assertEqual(len(os.listdir(os.path.join(self.tmp, "holweb-%d" % port))), 2)  # .lock
        # The outbox is in the instance's own state folder, which a stop leaves.
        outbox = os.path.join(state, "holweb-%d" % port, "outbox")
        self.assertEqual((os.listdir(outbox), os.stat(outbox).st_mode & 0o777), ([".lock"], 0o700))
        sock.close()


if __name__ == "__main__":
    unittest.main()
