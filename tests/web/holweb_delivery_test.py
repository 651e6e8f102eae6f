#!/usr/bin/python3
"""holweb delivers orders to the laboratory's store (--deliver), only with the visitor's consent.

Over the page's WebSocket by hand (no browser): a whole interview typed to its data file, what
the page is offered (every field with its question and the answer given), a yes stored once with
the printed pages and the consent (read back with hollab), a no that stores nothing; an order
the store cannot take yet, kept in holweb's outbox past its session's end and holweb's restarts
until it is stored, once; then two holweb instances delivering into one private PostgreSQL
server at once, a store that cannot be reached, said and tried again until it can, and a
delivery begun when holweb stops, let finish.
"""

import glob
import json
import os
import pwd
import re
import shutil
import signal
import subprocess
import tempfile
import unittest

from holweb_browser_test import (TIMEOUT, Holweb, Page, Reference, browser, close,
                                 free_space_aside, machine_cannot, wait_until)
from holweb_server_test import get, session, shows, token_of, typed


def hollab(*args):
    """hollab's status and output."""
    run = subprocess.run([os.environ["HOLLAB"], *args], stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, timeout=TIMEOUT)
    return run.returncode, run.stdout.decode()


def private_folder():
    """A folder holweb's user may write (holweb runs as nobody when the tests run as root)."""
    tmp = tempfile.mkdtemp(prefix="holweb-deliver-")
    os.chmod(tmp, 0o755)
    if os.geteuid() == 0:
        os.chown(tmp, 65534, 65534)
    return tmp


def to_the_offer(web):
    """A page's socket whose interview was typed to the data file, once it was offered, and the
    steps of the interview still to type."""
    sock = session(web)
    steps = Reference.get().steps
    for i, step in enumerate(steps):
        typed(sock, step["keys"])
        shows(sock, step)
        if "\noffer [" in sock.text:
            break
    sock.wait_for("]\n")
    return sock, steps[i + 1:]


def offered(sock):
    line = re.search(r"\noffer (\[.*\])\n", sock.text).group(1)
    return json.loads(line)


def outbox(web, folder=None):
    """The orders in holweb's outbox (`folder`, by default the one in its sessions' folder), by
    name, and the outbox's mode (None when there is none); its lock is no order."""
    folder = folder or os.path.join(web.folder, "outbox")
    if not os.path.isdir(folder):
        return [], None
    return sorted(n for n in os.listdir(folder) if n != ".lock"), os.stat(folder).st_mode & 0o777


def delivered_as(log):
    """The references the log says orders were delivered as."""
    return re.findall(r"its order was delivered to the laboratory's store as (\d+)\n", log)


def stored(store):
    """The IDs in the store, as hollab lists them."""
    status, out = hollab("--store=" + store, "list")
    assert status == 0, out
    return [line.split("\t")[0] for line in out.splitlines()[1:]]


class Consent(unittest.TestCase):
    def setUp(self):
        self.tmp = private_folder()
        self.store = os.path.join(self.tmp, "lab.store")
        self.web = Holweb("--key-rate=1000", "--deliver=" + self.store, tmp=self.tmp)

    def tearDown(self):
        self.web.stop()

    def test_the_page_is_shown_what_would_be_sent_and_only_a_yes_sends_it_once(self):
        sock, _ = to_the_offer(self.web)
        fields = offered(sock)
        # Every field of the data file, as the export names them, with the answers given.
        names = [f["name"] for f in fields]
        book = os.path.join(self.tmp, "codebook.csv")
        hollab("--store=" + self.store, "export", "--output=/dev/null", "--codebook=" + book)
        with open(book) as f:
            columns = [line.split(",")[0] for line in f.read().splitlines()[1:]]
        self.assertEqual(names, columns[4:])
        self.assertEqual(names[:4], ["dataFileName", "todayDate", "timeWritten", "fullName"])
        by = {f["name"]: f for f in fields}
        self.assertEqual(by["fullName"]["question"], "Your full name")
        self.assertTrue(by["fullName"]["value"])
        self.assertTrue(by["smokes"]["meaning"] in ("Yes", "No"), by["smokes"])
        # Offered, nothing is stored.
        self.assertEqual(stored(self.store), [])
        token = token_of(sock)
        url = re.findall(r"\ndatafile (/download/\S+) ", sock.text)[-1]
        code, data = get(self.web, url, "Holweb-Session: " + token)
        self.assertEqual(code, 200)
        data_file = data.split(b"\r\n\r\n", 1)[1].split(b"\r\n")

        sock.send("deliver yes")
        sock.wait_for("\ndelivered ")
        reference = re.search(r"\ndelivered (\d+)\n", sock.text).group(1)
        self.assertEqual(stored(self.store), [reference])
        status, shown = hollab("--store=" + self.store, "show", reference)
        self.assertEqual(status, 0, shown)
        self.assertIn("\norigin: web\nsource: holweb\n", shown)
        self.assertRegex(shown, r"\nconsent: The visitor was shown every field of the data file "
                                r"and answered yes to sending the order to the laboratory, at "
                                r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ \(holweb\)\n")
        self.assertRegex(shown, r"\nprinted pages: [1-9]\d* bytes \(PDF\)\n")
        self.assertIn('\n  5  fullName                    "%s"\n' % by["fullName"]["value"], shown)
        # What is stored is the data file the visitor downloads.
        export = os.path.join(self.tmp, "export.jsonl")
        hollab("--store=" + self.store, "export", "--format=jsonl", "--output=" + export)
        self.assertEqual(os.stat(export).st_mode & 0o777, 0o600)
        with open(export) as f:
            row = json.loads(f.read())
        self.assertEqual(row["timeWritten"], data_file[3].decode())
        self.assertEqual(row["dataFileName"], data_file[1].decode())
        # A yes again, and a page that comes back: the same order, stored once.
        sock.send("deliver yes")
        again = session(self.web, token, until="\ndelivered " + reference + "\n")
        self.assertEqual(stored(self.store), [reference])
        self.assertIn("\noffer [", again.text)
        # The operator's log says the reference, never a field.
        wait_until("the delivery in the log", lambda: delivered_as(self.web.log()))
        log = self.web.log()
        self.assertEqual(delivered_as(log), [reference])
        self.assertNotIn(by["fullName"]["value"], log)
        self.assertNotIn(by["city"]["value"], log)
        again.close()
        sock.close()

    def test_a_no_sends_nothing(self):
        sock, rest = to_the_offer(self.web)
        sock.send("deliver no")
        sock.wait_for("\ndeclined\n")
        # The interview goes on through its last screen; nothing was stored, nothing said.
        for step in rest:
            typed(sock, step["keys"])
            shows(sock, step)
        self.assertEqual(stored(self.store), [])
        self.assertNotIn("delivered", sock.text)
        self.assertNotIn("order", self.web.log())
        sock.close()

    def test_a_store_that_cannot_be_opened_is_refused_at_start(self):
        bad = os.path.join(self.tmp, "notes.txt")
        with open(bad, "w") as f:
            f.write("x" * 4096)
        os.chmod(bad, 0o600)
        if os.geteuid() == 0:
            os.chown(bad, 65534, 65534)
        with self.assertRaises(AssertionError) as refused:
            Holweb("--deliver=" + bad)
        self.assertIn("holweb: --deliver: %s: not a store (not an SQLite database)" % bad,
                      str(refused.exception))


class KeptUntilStored(unittest.TestCase):
    """A yes the store cannot take yet (its file moved aside, a folder in its place): the order waits in
    holweb's outbox past its session's end and holweb's restarts, and is stored once the store
    can take it, once."""

    def setUp(self):
        self.tmp = private_folder()
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.store = os.path.join(self.tmp, "lab.store")
        self.options = ["--key-rate=1000", "--keep=0", "--deliver=" + self.store]
        self.web = Holweb(*self.options, tmp=self.tmp)

    def tearDown(self):
        self.web.stop(keep=True)

    def reachable(self, yes):
        # The store's file moved aside and a folder in its place, which no database opens: a
        # store holweb cannot reach, whoever runs the tests (a file's mode would not keep out a
        # holweb of the same user), while the test still reads it where it stands aside.
        aside = self.store + ".aside"
        if yes:
            os.rmdir(self.store)
            os.rename(aside, self.store)
        else:
            os.rename(self.store, aside)
            os.mkdir(self.store)

    def stored(self):
        """The IDs in the store, wherever its file stands now."""
        aside = self.store + ".aside"
        return stored(aside if os.path.exists(aside) else self.store)

    def again(self, how, meanwhile=None):
        """holweb ended ("kill" or "stop") and started again on its folder, `meanwhile` run
        between the two: what the one before said."""
        self.web.end(how)
        if meanwhile:
            meanwhile()
        said = self.web.rest
        self.web = Holweb(*self.options, tmp=self.tmp)
        return said

    def said_yes_while_unreachable(self, box=None):
        sock, _ = to_the_offer(self.web)
        self.reachable(False)
        sock.send("deliver yes")
        sock.wait_for("\nundelivered 5\n")
        wait_until("the try in the log", lambda: re.search(
            r"its order could not be delivered \(try 1, \d+ seconds after the yes\): "
            r"\S*lab\.store: Is a directory\n", self.web.log()))
        # The order is a file of holweb's own outbox, the user's alone, from the yes on.
        orders, mode = outbox(self.web, box)
        self.assertEqual(mode, 0o700)
        self.assertEqual(len(orders), 1, orders)
        self.assertTrue(orders[0].endswith(".order"), orders)
        order = os.path.join(box or os.path.join(self.web.folder, "outbox"), orders[0])
        self.assertEqual(os.stat(order).st_mode & 0o777, 0o600)
        self.assertEqual(self.stored(), [])
        return sock, order

    def test_an_order_outlives_its_session_and_is_stored_once(self):
        sock, order = self.said_yes_while_unreachable()
        with open(order, "rb") as f:
            kept = f.read()
        # The interview ends (CONTROL + BREAK), and with --keep=0 its session and folder go at
        # once.
        sock.send("k break")
        sock.wait_for("\ngone\n")
        wait_until("the session's folder gone", lambda: self.web.sessions() == [])
        # Its order is tried again after that, and fails again.
        wait_until("a try after the session's end", lambda: "could not be delivered (try" in
                   self.web.log().split(": removed\n", 1)[-1])
        self.assertEqual(self.stored(), [])
        self.reachable(True)
        wait_until("the order stored", lambda: delivered_as(self.web.log()))
        [reference] = delivered_as(self.web.log())
        self.assertEqual(self.stored(), [reference])
        wait_until("the outbox emptied", lambda: outbox(self.web)[0] == [])
        # A holweb stopped after the store took the order but before the order left the outbox
        # (its file put back as it was): the next one stores nothing again and says the same
        # reference.
        said = self.again("stop")
        self.assertEqual(outbox(self.web), ([], 0o700))
        self.assertNotIn("not yet delivered", said + self.web.log())

        def put_back():
            folder = os.path.join(self.web.folder, "outbox")
            os.mkdir(folder, 0o700)
            with open(order, "wb") as f:
                f.write(kept)
            os.chmod(order, 0o600)
            if os.geteuid() == 0:
                os.chown(folder, 65534, 65534)
                os.chown(order, 65534, 65534)
        self.again("stop", meanwhile=put_back)
        self.assertIn("took up 1 order not yet delivered from the outbox", self.web.log())
        wait_until("the order taken up", lambda: delivered_as(self.web.log()))
        self.assertEqual(delivered_as(self.web.log()), [reference])
        self.assertEqual(self.stored(), [reference])
        wait_until("the outbox emptied", lambda: outbox(self.web)[0] == [])
        sock.close()

    def test_an_outbox_of_its_own_outlives_the_sessions_folder(self):
        """--outbox outside the sessions' folder (the service's state folder): holweb stopped and
        its whole sessions' folder removed, as systemd removes its runtime folder at a stop and
        at a reboot, and a holweb on a new sessions' folder and the same outbox stores the order,
        once."""
        box = os.path.join(self.tmp, "outbox-8081")
        self.options.append("--outbox=" + box)
        self.web.stop(keep=True)
        before, after = private_folder(), private_folder()
        self.addCleanup(shutil.rmtree, before, True)
        self.addCleanup(shutil.rmtree, after, True)
        self.web = Holweb(*self.options, tmp=before)
        sock, _ = self.said_yes_while_unreachable(box)
        sock.close()
        self.web.stop(keep=True)
        self.assertIn("holweb: 1 order not yet delivered stays in the outbox for the holweb "
                      "started next\n", self.web.rest)
        shutil.rmtree(self.web.folder)
        self.reachable(True)
        self.web = Holweb(*self.options, tmp=after)
        self.assertIn("took up 1 order not yet delivered from the outbox", self.web.log())
        wait_until("the order stored", lambda: delivered_as(self.web.log()))
        [reference] = delivered_as(self.web.log())
        self.assertEqual(self.stored(), [reference])
        wait_until("the outbox emptied", lambda: outbox(self.web, box)[0] == [])
        # Its outbox is this holweb's alone: a second holweb on it is refused.
        with self.assertRaises(AssertionError) as refused:
            Holweb(*self.options, tmp=before)
        self.assertIn("holweb: the outbox %s is used by another holweb" % box,
                      str(refused.exception))

    def test_a_holweb_killed_and_started_again_takes_up_the_order(self):
        sock, _ = self.said_yes_while_unreachable()
        token = token_of(sock)
        sock.close()

        def meanwhile():
            # Killed: nothing of holweb's end ran; the order is on the disk since the yes.
            self.assertEqual(len(outbox(self.web)[0]), 1)
            self.assertEqual(self.stored(), [])
            self.reachable(True)
        self.again("kill", meanwhile)
        self.assertIn("took up 1 order not yet delivered from the outbox", self.web.log())
        # Its page comes back to the interview, which went on, and is told the reference, however
        # the store's answer and the page cross.
        again = session(self.web, token)
        again.wait_for("\ndelivered ")
        reference = re.search(r"\ndelivered (\d+)\n", again.text).group(1)
        wait_until("the delivery in the log", lambda: delivered_as(self.web.log()))
        self.assertEqual(delivered_as(self.web.log()), [reference])
        self.assertEqual(self.stored(), [reference])
        wait_until("the outbox emptied", lambda: outbox(self.web)[0] == [])
        again.close()

    def test_a_stop_before_the_store_comes_back_leaves_the_order_for_the_next_holweb(self):
        sock, _ = self.said_yes_while_unreachable()
        sock.close()
        said = self.again("stop", meanwhile=lambda: self.reachable(True))
        self.assertIn("holweb: 1 order not yet delivered stays in the outbox for the holweb "
                      "started next\n", said)
        self.assertEqual(delivered_as(said), [])
        wait_until("the order taken up", lambda: delivered_as(self.web.log()))
        self.assertEqual(self.stored(), delivered_as(self.web.log()))


class InTheBrowser(unittest.TestCase):
    """The offer as a visitor sees it, in headless chromium beside the questionnaire's screen."""

    def setUp(self):
        self.tmp = private_folder()
        self.store = os.path.join(self.tmp, "lab.store")
        self.web = Holweb("--deliver=" + self.store, tmp=self.tmp)
        self.addCleanup(self.web.stop)
        self.driver = browser()

    def tearDown(self):
        close(self.driver)

    def test_the_visitor_sees_what_would_be_sent_and_is_given_the_reference(self):
        from selenium.webdriver.common.by import By
        page = Page(self.driver, self.web.url)
        offered = False
        for step in Reference.get().steps:
            page.type(step["keys"])
            want = free_space_aside(step["screen"])
            wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want)
            if self.driver.find_elements(By.ID, "delivery"):
                offered = True
                break
        self.assertTrue(offered, "no offer beside the screen")
        panel = self.driver.find_element(By.ID, "delivery")
        self.assertIn("Send your order to the laboratory?", panel.text)
        # The screen stays as the terminal's.
        self.assertEqual(free_space_aside(page.rows()), want)
        self.assertEqual(stored(self.store), [])
        # What would be sent: a row a field, with its question and the answer given.
        self.driver.find_element(By.CSS_SELECTOR, "#delivery-fields summary").click()
        rows = self.driver.find_elements(By.CSS_SELECTOR, "#delivery-fields tr")
        cells = [[c.text for c in r.find_elements(By.TAG_NAME, "td")] for r in rows[1:]]
        by = {c[1]: c for c in cells}
        self.assertEqual(by["fullName"][2], "Your full name")
        self.assertEqual(by["fullName"][0], "5")
        self.assertRegex(by["smokes"][3], r"^[YN] \((Yes|No)\)$")
        self.driver.find_element(By.ID, "deliver-yes").click()
        status = self.driver.find_element(By.ID, "delivery-status")
        wait_until("the reference", lambda: status.text.startswith("Sent."))
        [reference] = stored(self.store)
        self.assertEqual(status.text, "Sent. Your order's reference is %s: write it on the order "
                                      "letter you mail." % reference)
        self.assertEqual(status.get_attribute("role"), "status")
        self.assertFalse(self.driver.find_element(By.ID, "deliver-yes").is_enabled())
        if os.environ.get("HOLWEB_DELIVERY_SCREENSHOT"):
            self.driver.save_screenshot(os.environ["HOLWEB_DELIVERY_SCREENSHOT"])


class PrivatePostgres:
    """A PostgreSQL server of the test's own, on a Unix socket in a temporary folder, as the user
    running the tests (as root, as the postgres account, which initdb needs)."""

    def __init__(self):
        bins = sorted(glob.glob("/usr/lib/postgresql/*/bin/initdb"))
        if not bins:
            machine_cannot("no PostgreSQL server (Debian's postgresql)")
        self.bin = os.path.dirname(bins[-1])
        self.dir = tempfile.mkdtemp(prefix="holweb-pg-")
        self.user = None
        if os.geteuid() == 0:
            self.user = pwd.getpwnam("postgres")
            os.chown(self.dir, self.user.pw_uid, self.user.pw_gid)
        # holweb's user (nobody, as root) reaches the socket; the data folder stays the server's.
        os.chmod(self.dir, 0o755)
        self.run("initdb", "-D", self.dir + "/data", "-U", "lab_super", "--auth=trust",
                 "-E", "UTF8", "--locale=C", "--no-sync")
        self.start()
        self.sql("CREATE ROLE holventa_lab LOGIN")
        self.sql("CREATE DATABASE holventa_lab OWNER holventa_lab")
        self.uri = "postgresql:///holventa_lab?host=%s&user=holventa_lab" % self.dir

    def run(self, program, *args):
        def become():
            if self.user:
                os.setgroups([])
                os.setgid(self.user.pw_gid)
                os.setuid(self.user.pw_uid)
        out = subprocess.run([os.path.join(self.bin, program), *args], cwd=self.dir,
                             preexec_fn=become, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=TIMEOUT * 4)
        if out.returncode != 0:
            raise AssertionError("%s: %s" % (program, out.stdout.decode()))

    def start(self):
        self.run("pg_ctl", "-D", self.dir + "/data", "-l", self.dir + "/server.log", "-w",
                 "-t", "300", "-o", "-k %s -c listen_addresses= -c fsync=off "
                 "-c dynamic_shared_memory_type=mmap -c shared_memory_type=mmap" % self.dir,
                 "start")

    def stop(self):
        self.run("pg_ctl", "-D", self.dir + "/data", "-m", "fast", "-w", "stop")

    def become(self):
        if self.user:
            os.setgroups([])
            os.setgid(self.user.pw_gid)
            os.setuid(self.user.pw_uid)

    def psql(self, *args, database="postgres"):
        return [os.path.join(self.bin, "psql"), "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h",
                self.dir, "-U", "lab_super", "-d", database, *args]

    def sql(self, statement):
        self.run("psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", self.dir, "-U", "lab_super",
                 "-d", "postgres", "-c", statement)

    def value(self, query, database="holventa_lab"):
        """The one value a query gives."""
        out = subprocess.run(self.psql("-At", "-c", query, database=database),
                             preexec_fn=self.become, stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, timeout=TIMEOUT)
        if out.returncode != 0:
            raise AssertionError("psql: %s" % out.stdout.decode())
        return out.stdout.decode().strip()

    def hold(self, statement, database="holventa_lab"):
        """A transaction that has run `statement` and stays open until its session's stdin is
        closed (and COMMIT sent): a psql of its own."""
        held = subprocess.Popen(self.psql(database=database), preexec_fn=self.become,
                                stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        held.stdin.write(("BEGIN;\n%s;\n" % statement).encode())
        held.stdin.flush()
        return held

    def remove(self):
        try:
            self.run("pg_ctl", "-D", self.dir + "/data", "-m", "immediate", "-w", "stop")
        except AssertionError:
            pass
        shutil.rmtree(self.dir, ignore_errors=True)


class SeveralMachines(unittest.TestCase):
    def setUp(self):
        self.pg = PrivatePostgres()
        self.webs = []

    def tearDown(self):
        for web in self.webs:
            web.stop()
        self.pg.remove()

    def test_two_instances_deliver_into_one_postgresql_at_once(self):
        # The same answers on the tests' fixed clock: the same data file, sent from both at once,
        # is stored once, and both visitors are given its reference.
        for name in ("one", "two"):
            self.webs.append(Holweb("--key-rate=1000", "--instance=" + name,
                                    "--deliver=" + self.pg.uri))
        socks = [to_the_offer(web)[0] for web in self.webs]
        for sock in socks:
            sock.send("deliver yes")
        references = []
        for sock in socks:
            sock.wait_for("\ndelivered ")
            references.append(re.search(r"\ndelivered (\d+)\n", sock.text).group(1))
        self.assertEqual(references[0], references[1])
        self.assertEqual(stored(self.pg.uri), references[:1])
        rows = hollab("--store=" + self.pg.uri, "export", "--format=jsonl")[1].splitlines()
        self.assertEqual(len(rows), 1)
        self.assertIn(json.loads(rows[0])["source"], ["holweb one", "holweb two"])
        for web in self.webs:
            # The log is read as it comes: the page may be told before the line is read.
            wait_until("the delivery logged", lambda: "its order was delivered to the "
                       "laboratory's store as " + references[0] in web.log())
        for sock in socks:
            sock.close()

    def test_a_store_that_cannot_be_reached_is_said_and_tried_again(self):
        web = Holweb("--key-rate=1000", "--deliver=" + self.pg.uri)
        self.webs.append(web)
        sock, _ = to_the_offer(web)
        self.pg.stop()
        sock.send("deliver yes")
        sock.wait_for("\nundelivered 5\n")
        wait_until("the try in the log", lambda: re.search(
            r"its order could not be delivered \(try 1, \d+ seconds after the yes\): "
            r"PostgreSQL store holventa_lab: cannot be reached", web.log()))
        self.pg.start()
        sock.wait_for("\ndelivered ")
        reference = re.search(r"\ndelivered (\d+)\n", sock.text).group(1)
        self.assertEqual(stored(self.pg.uri), [reference])
        sock.close()

    def test_a_delivery_begun_when_holweb_stops_is_let_finish(self):
        web = Holweb("--key-rate=1000", "--deliver=" + self.pg.uri)
        self.webs.append(web)
        sock, _ = to_the_offer(web)
        # Another session holds the table: holweb's insert waits for it, its try begun.
        table = self.pg.hold("LOCK TABLE holventa_files IN ACCESS EXCLUSIVE MODE")
        wait_until("the table locked", lambda: self.pg.value(
            "SELECT count(*) FROM pg_locks WHERE relation = 'holventa_files'::regclass "
            "AND mode = 'AccessExclusiveLock' AND granted") == "1")
        sock.send("deliver yes")
        sock.wait_for("\ndelivery sending\n")
        wait_until("holweb's insert waiting", lambda: self.pg.value(
            "SELECT count(*) FROM pg_locks WHERE NOT granted") != "0")
        web.process.send_signal(signal.SIGTERM)
        wait_until("holweb waiting for the store", lambda: "holweb: waiting for the laboratory's "
                   "store to answer a delivery begun\n" in web.log())
        self.assertIsNone(web.process.poll())
        table.stdin.write(b"COMMIT;\n")
        table.stdin.close()
        table.wait(TIMEOUT)
        web.process.wait(TIMEOUT)
        web.stop(keep=True)
        # The store took it before holweb ended, and the order left the outbox.
        [reference] = delivered_as(web.rest)
        self.assertEqual(stored(self.pg.uri), [reference])
        self.assertEqual(outbox(web), ([], None))
        self.assertNotIn("not yet delivered", web.rest)
        shutil.rmtree(web.tmp, ignore_errors=True)


if __name__ == "__main__":
    unittest.main()
