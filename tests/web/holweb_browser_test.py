#!/usr/bin/python3
"""holweb's page in a real browser (headless chromium through chromedriver).

The interview typed in the page shows, step by step, the terminal's screens for the same answers
(terminal_reference, run first on the same fixed clock), and the printed pages and the data file
downloaded from the page are the terminal run's bytes. Also: the editing keys, a refused answer,
a phone's keyboard, a reload mid-interview, ending from the page, the outputs removed after the time to keep them, two
visitors who never meet, and the live region read from the browser's accessibility tree.

The programs are named by the environment: HOLWEB, HOLQUEST, TERMINAL_REFERENCE; HOLWEB_SCREENSHOT
is where the page's picture goes.
"""

import atexit
import difflib
import json
import os
import re
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time
import unittest
import urllib.error
import urllib.request

try:
    from selenium import webdriver
    from selenium.common.exceptions import WebDriverException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
except ImportError:  # reported by each test: see machine_cannot
    webdriver = None

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
# The clock of both runs, and the C locale's paper (A4) for the PDF.
FIXED = {"HOLVENTA_FIXED_CLOCK": "2026-03-14 09:26:53", "SOURCE_DATE_EPOCH": "1773480413",
         "LC_ALL": "C.UTF-8"}
# The longest wait for the page to show something: generous, since a machine busy with other
# builds (CI's sanitizer build beside these tests) can hold a browser up for many seconds; a page
# that never shows it still fails, only later.
TIMEOUT = 45


def machine_cannot(why):
    """A test that cannot run fails under the project's presets, and is skipped by hand."""
    if os.environ.get("HOLVENTA_REQUIRE_EVERY_TEST") == "1":
        raise AssertionError("this machine cannot run the test: " + why)
    raise unittest.SkipTest(why)


def wait_until(what, done, timeout=TIMEOUT):
    end = time.monotonic() + timeout
    while True:
        value = done()
        if value:
            return value
        if time.monotonic() > end:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.02)


# holweb refuses root: run by root, the tests have it become nobody, who owns their folder.
AS_USER = ["--user=nobody"] if os.geteuid() == 0 else []


def others_reach(path):
    """Whether a user other than the owner can reach `path`: every folder above it searchable."""
    folder = os.path.dirname(os.path.abspath(path))
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        if folder == "/":
            return True
        folder = os.path.dirname(folder)


_reachable = None


def holweb_program():
    """holweb as the build made it; as root, from a copy laid out as the build tree where the
    build is in a folder only root reaches (a checkout under /root): holweb run by root becomes nobody
    (--user), who must reach the program, holquest, its modules and the page."""
    global _reachable
    built = os.environ["HOLWEB"]
    if os.geteuid() != 0 or others_reach(built):
        return built
    if _reachable is None:
        build = os.path.dirname(os.path.dirname(built))  # BUILD/quest/holweb
        copy = tempfile.mkdtemp(prefix="holweb-build-")
        atexit.register(shutil.rmtree, copy, True)
        os.chmod(copy, 0o755)
        for part in ("quest/holweb", "quest/holquest", "lib/holventa/printers",
                     "share/holventa/web"):
            source, target = os.path.join(build, part), os.path.join(copy, part)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if os.path.isdir(source):
                shutil.copytree(source, target)
            else:
                shutil.copy2(source, target)
        for folder, _, _ in os.walk(copy):
            os.chmod(folder, 0o755)
        _reachable = os.path.join(copy, "quest/holweb")
    return _reachable


_suppressions = None


def sanitizer_environment(env):
    """`env` with the leak checker's suppressions (LSAN_OPTIONS) from a copy that nobody reaches
    too, as root: holweb run by root becomes nobody, and a leak checker that cannot read its
    suppressions ends every holquest with status 1."""
    global _suppressions
    found = re.search(r"suppressions=([^:]+)", env.get("LSAN_OPTIONS", ""))
    if os.geteuid() != 0 or not found or others_reach(found.group(1)):
        return env
    if _suppressions is None:
        folder = tempfile.mkdtemp(prefix="holweb-lsan-")
        atexit.register(shutil.rmtree, folder, True)
        os.chmod(folder, 0o755)
        _suppressions = os.path.join(folder, "lsan.supp")
        shutil.copyfile(found.group(1), _suppressions)
        os.chmod(_suppressions, 0o644)
    env["LSAN_OPTIONS"] = env["LSAN_OPTIONS"].replace(found.group(1), _suppressions)
    return env


class Holweb:
    """holweb on a free port of 127.0.0.1, its sessions' folder in a temporary folder (or, with
    `sessions` false, its own default one there: TMPDIR is the temporary folder)."""

    def __init__(self, *args, tmp=None, listen="127.0.0.1:0", files=None, sessions=True):
        self.tmp = tmp or tempfile.mkdtemp(prefix="holweb-test-")
        os.chmod(self.tmp, 0o755)
        if os.geteuid() == 0:
            os.chown(self.tmp, 65534, 65534)
        self.folder = os.path.join(self.tmp, "sessions")
        env = sanitizer_environment(dict(os.environ, TMPDIR=self.tmp, **FIXED))
        env.pop("XDG_RUNTIME_DIR", None)
        # The tests start many interviews from this one address: no limit for it, unless a test
        # sets one.
        if not any(a.startswith("--per-address") for a in args):
            args = ("--per-address=0",) + args
        self.process = subprocess.Popen(
            [holweb_program(), "--listen=" + listen,
             *(["--sessions=" + self.folder] if sessions else []), *AS_USER, *args],
            env=env, stderr=subprocess.PIPE, stdout=subprocess.DEVNULL,
            # `files`: the descriptor limits (soft, hard) holweb starts with
            preexec_fn=(lambda: resource.setrlimit(resource.RLIMIT_NOFILE, files)) if files else None)
        # Its log, read as it comes (a pipe nobody reads would stop holweb once full); what it
        # says before it serves (the sessions it took up) is in it too.
        self._log = []
        self._reader = threading.Thread(target=self._read_log, daemon=True)
        self._reader.start()
        deadline = time.monotonic() + TIMEOUT
        found = None
        while not found and time.monotonic() < deadline:
            found = re.search(r"^holweb: open (http://\S+) in a web browser$", self.log(), re.M)
            if not found and (self.process.poll() is not None and not self._reader.is_alive()):
                break
            time.sleep(0.01)
        if not found:
            self.stop()
            raise AssertionError("holweb did not start: %r" % self.log())
        self.url = found.group(1)

    def _read_log(self):
        for line in self.process.stderr:
            self._log.append(line.decode())

    def log(self):
        """What holweb has said on its standard error."""
        return "".join(self._log)

    def sessions(self):
        """The sessions' folders that stand now."""
        if not os.path.isdir(self.folder):
            return []
        return [os.path.join(self.folder, s) for s in os.listdir(self.folder)
                if s.startswith("session.")]

    def end(self, how):
        """holweb ended as a service manager ends it ("stop": SIGTERM) or as a crash does
        ("kill"), its folder kept for the holweb started next; what it said is in `rest`."""
        if how == "kill":
            self.process.kill()
        else:
            self.process.send_signal(signal.SIGTERM)
        self.process.wait(TIMEOUT)
        self.stop(keep=True)

    def stop(self, keep=False):
        if self.process.stderr.closed:  # stopped already (by the test, then by its clean-up)
            return
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(TIMEOUT)
        if hasattr(self, "_reader"):
            self._reader.join(TIMEOUT)
            self.rest = self.log()
        else:
            self.rest = self.process.stderr.read().decode()
        self.process.stderr.close()
        if not keep:
            shutil.rmtree(self.tmp, ignore_errors=True)


class TestClock:
    """The clock holweb counts its times on, moved on by the test (holweb --test-clock=FILE): a
    file of seconds added to the system's clock, in a folder of its own that holweb's user
    reaches."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="holweb-clock-")
        os.chmod(self.folder, 0o755)
        self.path = os.path.join(self.folder, "offset")
        self.set(0)

    def option(self):
        return "--test-clock=" + self.path

    def set(self, seconds):
        part = self.path + ".new"
        with open(part, "w") as f:
            f.write("%d\n" % seconds)
        os.chmod(part, 0o644)
        os.replace(part, self.path)

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def browser(downloads=None):
    if webdriver is None:
        machine_cannot("python3-selenium is not installed")
    if not (os.access(CHROMIUM, os.X_OK) and os.access(CHROMEDRIVER, os.X_OK)):
        machine_cannot("chromium and chromium-driver are not installed")
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    profile = tempfile.mkdtemp(prefix="holweb-chromium-")
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--window-size=1024,768"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses root
    try:
        driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
    except WebDriverException as e:
        shutil.rmtree(profile, ignore_errors=True)
        machine_cannot("chromium does not start: " + str(e).splitlines()[0])
    driver.holweb_profile = profile
    if downloads:
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
    return driver


def close(driver):
    driver.quit()
    shutil.rmtree(driver.holweb_profile, ignore_errors=True)


class Page:
    """The page in one browser: its rows as the DOM holds them, the cursor, the keys."""

    ROWS = "return Array.from(document.querySelectorAll('#screen .row'), r => r.textContent)"
    CURSOR = """
        const rows = document.querySelectorAll('#screen .row');
        for (let r = 0; r < rows.length; r++) {
          let col = 1;
          for (const span of rows[r].children) {
            if (span.classList.contains('cursor')) return [r + 1, col];
            col += Array.from(span.textContent).length;
          }
        }
        return null;"""

    def __init__(self, driver, url):
        self.driver = driver
        driver.get(url)
        self.keys = driver.find_element(By.ID, "keys")
        # The first question: the page's connection is open, so no key typed is dropped.
        self.wait_for("Enter your complete name", 10, 44)

    def rows(self):
        return self.driver.execute_script(self.ROWS)

    def text(self):
        return "\n".join(self.rows())

    def cursor(self):
        return self.driver.execute_script(self.CURSOR)

    def wait_for(self, text, row=None, col=None):
        def seen():
            return text in self.text() and (row is None or self.cursor() == [row, col])
        try:
            wait_until(repr(text), seen)
        except AssertionError:
            raise AssertionError("the page never showed %r at %s,%s:\n%s\ncursor %s" %
                                 (text, row, col, self.text(), self.cursor()))

    def type(self, keys):
        """Keys as the answer scripts write them: CR is ENTER."""
        for i, part in enumerate(keys.split("\r")):
            if i > 0:
                self.keys.send_keys(Keys.ENTER)
            if part:
                self.keys.send_keys(part)

    def look(self, row, col):
        """The colours of a cell as the browser draws them, and whether it blinks."""
        return self.driver.execute_script("""
            const [row, col] = arguments;
            let c = 1;
            for (const span of document.querySelectorAll('#screen .row')[row - 1].children) {
              const n = Array.from(span.textContent).length;
              if (col < c + n) {
                const style = getComputedStyle(span);
                return [style.color, style.backgroundColor, style.animationName];
              }
              c += n;
            }""", row, col)

    def state(self):
        return self.driver.find_element(By.ID, "state").text

    def live_region(self):
        """The text of the page's live region, as the accessibility tree gives it to a screen
        reader: the announcements, without the status lines of the bar (live regions too, each
        read when it changes)."""
        tree = self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]
        nodes = {n["nodeId"]: n for n in tree}

        def live(node):
            return any(p["name"] == "live" and p["value"].get("value") == "polite"
                       for p in node.get("properties", []))

        def texts(node):
            if node.get("role", {}).get("value") == "StaticText":
                return [node.get("name", {}).get("value", "")]
            return [t for c in node.get("childIds", []) if c in nodes for t in texts(nodes[c])]

        regions = [n for n in tree if live(n) and not n.get("ignored")
                   and n.get("role", {}).get("value") != "status"]
        # The region itself is the outermost node with the property; its text is its children's.
        outer = [n for n in regions if nodes.get(n.get("parentId"), {}) not in regions]
        return " ".join(t for n in outer for t in texts(n)).strip()

    def field(self):
        """The answer field as the accessibility tree gives it: its name, its value, and whether
        it is disabled and has the focus."""
        root = self.driver.execute_cdp_cmd("DOM.getDocument", {})["root"]["nodeId"]
        node = self.driver.execute_cdp_cmd("DOM.querySelector",
                                           {"nodeId": root, "selector": "#keys"})["nodeId"]
        [ax] = [n for n in self.driver.execute_cdp_cmd(
            "Accessibility.getPartialAXTree", {"nodeId": node, "fetchRelatives": False})["nodes"]
            if n.get("role", {}).get("value") == "textbox"]
        props = {p["name"]: p["value"].get("value") for p in ax.get("properties", [])}
        return {"name": ax.get("name", {}).get("value", ""),
                "value": ax.get("value", {}).get("value", ""),
                "disabled": bool(props.get("disabled")), "focused": bool(props.get("focused"))}

    def typed_elsewhere(self, keys):
        """Keys typed wherever the focus is (not sent to the field), CR as ENTER."""
        actions = ActionChains(self.driver)
        for i, part in enumerate(keys.split("\r")):
            if i > 0:
                actions.send_keys(Keys.ENTER)
            if part:
                actions.send_keys(part)
        actions.perform()

    def focused(self):
        return self.driver.execute_script(
            "const e = document.activeElement; return e === document.body ? 'body' : e.id")


def free_space_aside(rows):
    """The rows with drive A:'s free space, which the disk decides between two runs, made the
    same."""
    return [re.sub(r"^ ?[0-9.E+-]+ Bytes free *$", " n Bytes free", r) for r in rows]


# The line beside the screen that says where the PC's printer and drive A: are in the page.
PRINTER_WORDS = "The printer is the Printed pages (PDF) download: what is printed goes there."
DRIVE_WORDS = "Drive A: is the Data file download: what is written on it goes there."
# The line and whether each download is offered, at one moment.
DEVICES = """return [document.getElementById('devices').textContent,
                     !document.getElementById('pages').hidden,
                     !document.getElementById('datafile').hidden]"""

FLOPPY = 1457664


def floppy_free_row(data_file_bytes):
    """The listing's row of a 1.44 MB floppy's free space once it holds the data file alone, as
    the program writes a whole number of at most seven digits: a blank, the digits."""
    free = FLOPPY - data_file_bytes
    assert 0 <= free < 10 ** 7
    return (" %d Bytes free" % free).ljust(80)


def spoken(row):
    return re.sub(r"\s+", " ", row).strip()


def download(driver, link_id, folder):
    """Clicks the page's link and waits for the whole file in `folder`: its name and bytes."""
    before = set(os.listdir(folder))
    link = wait_until(link_id + " offered", lambda: (
        lambda e: e if e.is_displayed() else None)(driver.find_element(By.ID, link_id)))
    link.click()

    # chromium holds the final name with an empty file while the bytes go to a .crdownload
    # beside it, then renames that over it: the file is whole once no .crdownload is left.
    def arrived():
        now = set(os.listdir(folder))
        if any(f.endswith(".crdownload") for f in now):
            return None
        new = list(now - before)
        return new[0] if new else None
    name = wait_until(link_id + " downloaded", arrived)
    with open(os.path.join(folder, name), "rb") as f:
        return name, f.read()


class Reference:
    """The terminal's run, made once for the tests that compare with it."""
    steps = None
    blink = None
    folder = None

    @classmethod
    def get(cls):
        if cls.steps is None:
            cls.folder = tempfile.mkdtemp(prefix="holweb-terminal-")
            atexit.register(shutil.rmtree, cls.folder, True)
            out = subprocess.run([os.environ["TERMINAL_REFERENCE"], os.environ["HOLQUEST"],
                                  cls.folder], check=True, stdout=subprocess.PIPE, timeout=120)
            run = json.loads(out.stdout)
            cls.steps, cls.blink = run["steps"], run["blink"]
        return cls


class TheInterviewInThePage(unittest.TestCase):
    def setUp(self):
        self.web = Holweb()
        self.addCleanup(self.web.stop)  # also when the browser does not start
        self.downloads = tempfile.mkdtemp(prefix="holweb-downloads-")
        os.chmod(self.downloads, 0o777)
        self.driver = browser(self.downloads)

    def tearDown(self):
        close(self.driver)
        self.web.stop()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def test_every_screen_and_output_is_the_terminals(self):
        ref = Reference.get()
        page = Page(self.driver, self.web.url)
        floppy_shown = at_drive = drive_named = printer_named = False
        self.assertEqual(self.driver.find_element(By.ID, "devices").get_attribute("role"),
                         "status")
        for n, step in enumerate(ref.steps, 1):
            page.type(step["keys"])
            want = free_space_aside(step["screen"])
            try:
                wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want and
                           page.cursor() == [step["row"], step["col"]])
            except AssertionError:
                diff = difflib.unified_diff(want, free_space_aside(page.rows()), "terminal",
                                            "page", lineterm="")
                self.fail("step %d (%r): the page shows, with the cursor at %s (the terminal's "
                          "at %d,%d):\n%s" % (n, step["text"], page.cursor(), step["row"],
                                               step["col"], "\n".join(diff)))
            # The printer is named beside the screen once the pages are offered, drive A: from
            # the data-file step on; never before.
            at_drive = at_drive or any("file in drive A:" in r for r in want)
            words, printed, written = self.driver.execute_script(DEVICES)
            self.assertEqual(PRINTER_WORDS in words, printed, "step %d: %r" % (n, words))
            if at_drive or written:
                wait_until("drive A: named", lambda: DRIVE_WORDS in
                           self.driver.execute_script(DEVICES)[0])
                drive_named = True
            else:
                self.assertNotIn(DRIVE_WORDS, words, "step %d" % n)
            printer_named = printer_named or printed
            # Drive A: is a floppy to the visitor, the file the terminal wrote its only file.
            for r, row in enumerate(want):
                if row.startswith(" n Bytes free"):
                    [name] = os.listdir(os.path.join(ref.folder, "A"))
                    size = os.path.getsize(os.path.join(ref.folder, "A", name))
                    self.assertEqual(page.rows()[r], floppy_free_row(size), "step %d" % n)
                    floppy_shown = True
            # The answer field is named after the question, which ends on the cursor's row (a
            # "? " alone is not read: the menu above it is), and the live region says it first
            # (after a refusal's words, or a download's notice, where they come).
            question = next(spoken(want[r]) for r in range(step["row"] - 1, -1, -1)
                            if re.search("[A-Za-z0-9]", want[r]))

            def read_first():
                name, region = page.field()["name"], page.live_region()
                region = re.sub(r"^The (printed pages|data file \S+) can be downloaded\. ", "",
                                region)
                region = re.sub(r"^Refused: .*?! (?=%s)" % re.escape(name), "", region)
                return name.endswith(question) and (region == name or
                                                    region.startswith(name + " "))
            try:
                wait_until("the live region", read_first)
            except AssertionError:
                self.fail("step %d: the live region says %r, the field is named %r, not first "
                          "the question %r" % (n, page.live_region(), page.field()["name"],
                                                question))
            if n == 5 and os.environ.get("HOLWEB_SCREENSHOT"):
                self.driver.save_screenshot(os.environ["HOLWEB_SCREENSHOT"])
        self.assertTrue(floppy_shown, "no step listed drive A:")
        self.assertTrue(printer_named and drive_named)
        page.type("\r")
        page.wait_for("PROGRAM HOLVENTA version 1.0")
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        name, pages = download(self.driver, "pages", self.downloads)
        self.assertEqual(name, "printed-pages.pdf")
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            self.assertTrue(pages == f.read(), "the PDF files differ")
        name, data = download(self.driver, "datafile", self.downloads)
        self.assertEqual(os.listdir(os.path.join(ref.folder, "A")), [name])
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            self.assertEqual(data, f.read())
        # A name the browser keeps needs no second one.
        self.assertFalse(self.driver.find_element(By.ID, "filename").is_displayed())

    def test_a_reload_finds_the_interview_where_it_stood(self):
        ref = Reference.get()
        page = Page(self.driver, self.web.url)
        reloads = {len(ref.steps) // 3, 2 * len(ref.steps) // 3}
        for n, step in enumerate(ref.steps, 1):
            page.type(step["keys"])
            want = free_space_aside(step["screen"])
            wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want and
                       page.cursor() == [step["row"], step["col"]])
            if n in reloads:
                # The page again: the same screen, the same cursor, the same downloads offered,
                # and no new interview.
                offered = [self.driver.find_element(By.ID, i).get_attribute("hidden")
                           for i in ("pages", "datafile")]
                folders = self.web.sessions()
                self.driver.refresh()
                page.keys = self.driver.find_element(By.ID, "keys")
                wait_until("the screen drawn whole again",
                           lambda: free_space_aside(page.rows()) == want and
                           page.cursor() == [step["row"], step["col"]])
                self.assertEqual([self.driver.find_element(By.ID, i).get_attribute("hidden")
                                  for i in ("pages", "datafile")], offered)
                self.assertEqual(self.web.sessions(), folders)
        page.type("\r")
        page.wait_for("PROGRAM HOLVENTA version 1.0")
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        # Reloaded after the end, the page still offers the outputs.
        self.driver.refresh()
        wait_until("the end again", lambda: page.state() == "The interview has ended.")
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            self.assertTrue(download(self.driver, "pages", self.downloads)[1] == f.read(),
                            "the PDF files differ")
        name, data = download(self.driver, "datafile", self.downloads)
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            self.assertEqual(data, f.read())

    def test_the_page_finds_its_interview_after_holweb_restarted(self):
        steps = Reference.get().steps
        page = Page(self.driver, self.web.url)
        for step in steps[:10]:
            page.type(step["keys"])
            page.wait_for(step["text"], step["row"], step["col"])
        want = free_space_aside(page.rows())
        wait_until("the printed pages offered",
                   lambda: self.driver.find_element(By.ID, "pages").is_displayed())
        # The service manager restarts holweb: the page connects again on its own, and the
        # resumed interview is drawn whole, its pages offered, and takes the next answers.
        self.web.process.send_signal(signal.SIGTERM)
        self.web.process.wait(TIMEOUT)
        self.web.stop(keep=True)
        self.web = Holweb(tmp=self.web.tmp, listen=self.web.url[len("http://"):].rstrip("/"))
        wait_until("the screen drawn whole again", lambda: free_space_aside(page.rows()) == want
                   and page.cursor() == [steps[9]["row"], steps[9]["col"]] and page.state() == "")
        self.assertTrue(self.driver.find_element(By.ID, "pages").is_displayed())
        page.type(steps[10]["keys"])
        page.wait_for(steps[10]["text"], steps[10]["row"], steps[10]["col"])

    def test_editing_keys_refusals_and_a_phones_keyboard(self):
        page = Page(self.driver, self.web.url)
        page.type("OHN SMYTHX")
        k = page.keys
        k.send_keys(Keys.BACKSPACE, Keys.HOME, "J", Keys.END, Keys.LEFT, Keys.LEFT, Keys.LEFT,
                    Keys.DELETE, "I", Keys.RIGHT)
        page.wait_for("? JOHN SMITH ", 10, 53)
        # The PC's cyan on its blue; the font is the one holweb serves.
        self.assertEqual(page.look(10, 1), ["rgb(0, 170, 170)", "rgb(0, 0, 170)", "none"])
        self.assertTrue(self.driver.execute_script(
            "return document.fonts.check('16px \"HOLVENTA Mono\"') && "
            "[...document.fonts].some(f => f.status === 'loaded')"))
        k.send_keys("\u20ac")  # no code page 437 glyph: refused, and said so
        wait_until("the refusal said", lambda: page.live_region().startswith("Refused"))
        k.send_keys(Keys.ESCAPE)
        page.wait_for("Enter your complete name                 ? ", 10, 44)
        self.assertEqual(page.rows()[9][43:], " " * 37)
        # A phone's keyboard gives no key events, only the field's input.
        self.driver.execute_script("""
            const k = document.getElementById('keys');
            for (const [type, data] of [['insertText', 'ANN'], ['deleteContentBackward', null],
                                        ['insertText', 'N LEE']]) {
              k.dispatchEvent(new InputEvent('beforeinput',
                  {inputType: type, data: data, bubbles: true, cancelable: true}));
            }""")
        page.wait_for("? ANN LEE ", 10, 51)
        # What a phone's correction or a composition leaves in the field, which holds the line
        # typed: only what it added is typed.
        wait_until("the line in the field", lambda: page.field()["value"] == "ANN LEE")
        self.driver.execute_script("""
            const k = document.getElementById('keys');
            k.value += 'S';
            k.dispatchEvent(new InputEvent('input', {inputType: 'insertReplacementText',
                                                     bubbles: true}));""")
        page.wait_for("? ANN LEES ", 10, 52)
        wait_until("the line in the field", lambda: page.field()["value"] == "ANN LEES")
        page.type("\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\rC\rN\r20000\rm\r")
        page.wait_for("Incorrect answer !", 12, 33)
        self.assertEqual(page.live_region(), "Refused: Incorrect answer ! Always answer in "
                         "CAPITAL letters! Enter your gender (M/F)?")


    def test_a_screen_reader_reads_the_question_first_refusals_and_the_end(self):
        page = Page(self.driver, self.web.url)
        name = "Enter your complete name ?"
        menu = ("What sort of central heating system do you have in your house. A ... Air "
                "coming from a furnace. H ... Hot water. E ... Electric baseboards [along the "
                "walls]. W ... Wood stove. N ... No heating system")
        # Each row: the keys typed, the screen's text then waited for, the live region and the
        # answer field's name and value then (None: as the row before).
        rows = [
            # the question first, then what stands above it
            ("", "Enter your complete name", name + " ENVIRONMENTAL QUESTIONNAIRE. Don't forget "
             "to always press the ENTER key after an answer. *** Always answer in CAPITAL "
             "letters (press the CAPS lock) ***", name, ""),
            ("JOHN SM", "? JOHN SM", None, name, "JOHN SM"),
            ("\u20ac", None, "Refused: the key was not taken. " + name, name, "JOHN SM"),
            ("ITH\r12 MAIN STREET\rMONTREAL\rQUEBEC\rH3C 3J7\r", "AnOther country",
             # the question, then its hints: the first time they stand above a question
             "Are you living in: Australia (A). United States (U). Canada (C). France (F). "
             "England (E). Belgium (B). AnOther country (O)? Only answer with a CAPITAL "
             "LETTER. example: Y = Yes, N = No, W = Work, H = Home... Possible answers are "
             "usually mentioned between brackets ( ). Answer with the letter corresponding to "
             "your country.",
             "Are you living in: Australia (A). United States (U). Canada (C). France (F). "
             "England (E). Belgium (B). AnOther country (O)?", ""),
            # the same hint above the next question is not read again
            ("C\r", "Northern or Southern",
             "Is the location of MONTREAL in your country. more Northern or Southern (N/S) ?",
             "Is the location of MONTREAL in your country. more Northern or Southern (N/S) ?",
             ""),
            ("N\r1234567\rm", "(M/F)? m", "Enter your gender (M/F)? Answer M for male, F for "
             "female.", "Enter your gender (M/F)?", "m"),
            ("\r", "Incorrect answer !", "Refused: Incorrect answer ! Always answer in CAPITAL "
             "letters! Enter your gender (M/F)?", "Enter your gender (M/F)?", ""),
            ("M\r12ab", "? 12ab", "Enter your age in years (1-140) ? Answer only with a simple "
             "number [example: 1 or 10 or 45 ...]. Don't use any commas, ``,'' in the answer",
             "Enter your age in years (1-140) ?", "12ab"),
            ("\r", "Redo from start", "Refused: Redo from start. Enter your age in years "
             "(1-140) ?", "Enter your age in years (1-140) ?", ""),
            # a typed line read back as the screen shows it, the blanks inside it kept
            ("4 0", "? 4 0", None, None, "4 0"),
            # "Redo from start" below a menu whose prompt is a "?" alone
            (Keys.BACKSPACE * 3 + Reference.get().steps[5]["keys"] + "A,B\r", "Redo from start",
             "Refused: Redo from start. " + menu, menu, ""),
        ]
        for keys, text, region, field_name, value in rows:
            with self.subTest(keys=keys):
                page.type(keys)
                if text:
                    page.wait_for(text)
                try:
                    wait_until("what is read", lambda: page.field() == {
                        "name": field_name or name, "value": value, "disabled": False,
                        "focused": True} and (region is None or page.live_region() == region))
                except AssertionError:
                    self.fail("after %r: the live region says %r, the field is %r" %
                              (keys, page.live_region(), page.field()))
                name = field_name or name
        # The end: the field can no longer be typed in, and says why.
        page.keys.send_keys(Keys.CONTROL, "c")
        self.driver.switch_to.alert.accept()
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        wait_until("the field closed", lambda: page.field() == {
            "name": "The interview has ended", "value": "", "disabled": True, "focused": False})

    def test_a_long_paste_is_typed_to_the_lines_limit_and_the_interview_goes_on(self):
        page = Page(self.driver, self.web.url)
        folders = self.web.sessions()
        # What a browser's paste gives the field: 300 characters at once.
        self.driver.execute_script("""
            const data = new DataTransfer();
            data.setData('text/plain', 'A'.repeat(300));
            document.getElementById('keys').dispatchEvent(new ClipboardEvent('paste',
                {clipboardData: data, bubbles: true, cancelable: true}));""")
        wait_until("the paste shown", lambda: "".join(page.rows()[9:13]).count("A") == 255)
        self.assertEqual(page.cursor(), [13, 59])
        page.keys.send_keys(Keys.ESCAPE)
        page.type("JOHN SMITH\r")
        page.wait_for("street")
        self.assertEqual(self.web.sessions(), folders)
        self.assertEqual(page.state(), "")

    def test_the_page_says_when_the_answers_stop_being_kept(self):
        page = Page(self.driver, self.web.url)
        [folder] = self.web.sessions()
        with open("/proc/%d/task/%d/children" % ((self.web.process.pid,) * 2)) as f:
            [pid] = [int(p) for p in f.read().split()]
        # The journal's disk as good as full: its next entry cannot be written whole.
        size = os.path.getsize(os.path.join(folder, "interview.journal"))
        # (as the interview's user and group: root may lack the right to change another user's
        # limits)
        owner = os.stat("/proc/%d" % pid)
        root = os.geteuid() == 0
        subprocess.run(["prlimit", "--pid", str(pid), "--fsize=%d" % (size + 10)], check=True,
                       user=owner.st_uid if root else None, group=owner.st_gid if root else None,
                       extra_groups=[] if root else None)
        page.type("JOHN SMITH\r")
        page.wait_for("street")

        def note():
            return self.driver.find_element(By.ID, "journal").text
        wait_until("the note beside the screen", lambda: "cannot be written" in note())
        said = note()
        # A reload finds it too, beside the screen as it stood.
        self.driver.refresh()
        page.keys = self.driver.find_element(By.ID, "keys")
        page.wait_for("street")
        wait_until("the note again", lambda: note() == said)

    def test_blinking_text_blinks(self):
        blink = Reference.get().blink
        page = Page(self.driver, self.web.url)
        page.type(blink["keys"])
        page.wait_for(blink["text"], blink["row"], blink["col"])
        self.assertEqual(page.look(6, 1), ["rgb(0, 170, 170)", "rgb(0, 0, 170)", "blink"])
        self.assertEqual(page.look(10, 1)[2], "none")

        def shown():
            return self.driver.execute_script(
                "return getComputedStyle(document.querySelector('#screen .blink')).color")
        # Its text comes and goes.
        wait_until("the blinking text hidden", lambda: shown() == "rgba(0, 0, 0, 0)")
        wait_until("the blinking text shown", lambda: shown() == "rgb(0, 170, 170)")


# The page's layout as the window shows it, in CSS pixels of the viewport: its size (without
# a scroll bar; a phone's however much its page overflows), the boxes of the screen, the
# question's lines, the answer field and the bar (null for one not shown), and the computed sizes
# of their text.
LAYOUT = """
    const box = (e) => {
      if (!e || e.getClientRects().length === 0) return null;
      const r = e.getBoundingClientRect();
      return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width,
              height: r.height};
    };
    const px = (e) => parseFloat(getComputedStyle(e).fontSize);
    const screen = document.getElementById('screen'), keys = document.getElementById('keys');
    const prompt = document.getElementById('prompt');
    const lines = [...document.querySelectorAll('#question .line')];
    const field = box(keys);
    return {
      width: document.documentElement.clientWidth,
      height: document.documentElement.clientHeight, scale: devicePixelRatio,
      pageWidth: document.documentElement.scrollWidth,
      pageHeight: document.documentElement.scrollHeight,
      screen: box(screen), screenText: px(screen), row: box(screen.querySelector('.row')),
      screenContent: [screen.scrollWidth, screen.scrollHeight],
      lines: lines.map((l) => l.textContent), lineText: lines.map(px),
      prompt: box(prompt) && prompt.textContent, promptText: px(prompt),
      keys: field, keysText: px(keys), keysOpacity: getComputedStyle(keys).opacity,
      keysOnTop: !!field && document.elementFromPoint(field.left + field.width / 2,
                                                      field.top + field.height / 2) === keys,
      whole: box(document.getElementById('whole')),
      bar: [...document.getElementById('bar').children].map((e) => [e.id, box(e)])
          .filter((b) => b[1]),
    };"""


def emulate(driver, width, height, scale, mobile=False):
    """The page given `width` x `height` CSS pixels of `scale` device pixels each: the browser's
    zoom of `scale` on a window of width*scale x height*scale pixels (chromium zooms by the
    device pixels a CSS pixel takes), or, `mobile`, a phone's screen (the page's viewport tag
    honoured, touch), as chromium's device emulation makes them."""
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
        "width": width, "height": height, "deviceScaleFactor": scale, "mobile": mobile})
    driver.execute_cdp_cmd("Emulation.setTouchEmulationEnabled",
                           {"enabled": mobile, "maxTouchPoints": 5})
    # (a phone's width is the page's once a page with the viewport tag is loaded)
    wait_until("the window emulated", lambda: driver.execute_script(
        "return [innerWidth, innerHeight, devicePixelRatio]")[0 if not mobile else 2:] ==
        [width, height, scale][0 if not mobile else 2:])


def tap(driver, element_id):
    """A finger's tap in the middle of the element, brought into the window first."""
    x, y = driver.execute_script("""
        const e = document.getElementById(arguments[0]);
        e.scrollIntoView({block: 'center'});
        const r = e.getBoundingClientRect();
        return [r.left + r.width / 2, r.top + r.height / 2];""", element_id)
    driver.execute_cdp_cmd("Input.dispatchTouchEvent",
                           {"type": "touchStart", "touchPoints": [{"x": x, "y": y}]})
    driver.execute_cdp_cmd("Input.dispatchTouchEvent", {"type": "touchEnd", "touchPoints": []})


def phone_type(driver, keys):
    """Keys as a phone's keyboard types them (CR is ENTER): the text as the keyboard's input,
    with no key events, and ENTER as its key."""
    for i, part in enumerate(keys.split("\r")):
        if i > 0:
            enter = {"key": "Enter", "code": "Enter", "windowsVirtualKeyCode": 13}
            driver.execute_cdp_cmd("Input.dispatchKeyEvent",
                                   dict(enter, type="keyDown", text="\r"))
            driver.execute_cdp_cmd("Input.dispatchKeyEvent", dict(enter, type="keyUp"))
        if part:
            driver.execute_cdp_cmd("Input.insertText", {"text": part})


def screenshot(driver, name):
    """The window's picture beside the page's (HOLWEB_SCREENSHOT), to be looked at."""
    if os.environ.get("HOLWEB_SCREENSHOT"):
        driver.save_screenshot(os.path.join(os.path.dirname(os.environ["HOLWEB_SCREENSHOT"]),
                                            name))


def rule(row):
    """A row of the frame's blocks, which says nothing."""
    return row.strip() != "" and set(row) <= {" ", "\u2588"}


class OnAPhone(unittest.TestCase):
    """The page on a phone's screen of 390 x 844 CSS pixels, three device pixels each, touched,
    in chromium's mobile emulation."""

    def setUp(self):
        self.web = Holweb()
        self.addCleanup(self.web.stop)  # also when the browser does not start
        self.downloads = tempfile.mkdtemp(prefix="holweb-downloads-")
        os.chmod(self.downloads, 0o777)
        self.driver = browser(self.downloads)
        emulate(self.driver, 390, 844, 3, mobile=True)

    def tearDown(self):
        close(self.driver)
        self.web.stop()
        shutil.rmtree(self.downloads, ignore_errors=True)

    def layout(self):
        return self.driver.execute_script(LAYOUT)

    def assert_within_the_window(self, layout, what):
        """Nothing of the page lies beside the window: it never pans sideways, and every box of
        the bar is inside it."""
        self.assertLessEqual(layout["pageWidth"], layout["width"], what)
        for name, b in layout["bar"]:
            self.assertTrue(b["left"] >= 0 and b["right"] <= layout["width"], (what, name, b))

    def test_a_whole_interview_typed_on_a_phone(self):
        ref = Reference.get()
        page = Page(self.driver, self.web.url)
        self.assertEqual(self.layout()["width"], 390)
        # The answer field is seen, and a tap on it takes the keys (a phone's keyboard comes up
        # for the field that has the focus).
        self.driver.execute_script("document.activeElement.blur()")
        tap(self.driver, "keys")
        wait_until("the field focused by the tap", lambda: page.focused() == "keys")
        for n, step in enumerate(ref.steps, 1):
            phone_type(self.driver, step["keys"])
            want = free_space_aside(step["screen"])
            try:
                wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want
                           and page.cursor() == [step["row"], step["col"]])
            except AssertionError:
                diff = difflib.unified_diff(want, free_space_aside(page.rows()), "terminal",
                                            "page", lineterm="")
                self.fail("step %d (%r): the page shows, with the cursor at %s:\n%s" %
                          (n, step["text"], page.cursor(), "\n".join(diff)))
            # Above the field, the screen's own words from below the frame's rule down to the
            # prompt, a row a line, and the prompt beside the field.
            rows, row, col = page.rows(), step["row"], step["col"]
            top = max([r + 1 for r in range(row - 1) if rule(rows[r])], default=0)
            lines = [spoken(r) for r in rows[top:row - 1] if spoken(r)]
            prompt = spoken(rows[row - 1][:col - 1])
            try:
                layout = wait_until("the question above the field", lambda: (
                    lambda got: got if got["lines"] == lines and got["prompt"] == prompt
                    else None)(self.layout()))
            except AssertionError:
                got = self.layout()
                self.fail("step %d: the lines %r and the prompt %r, not %r and %r" %
                          (n, got["lines"], got["prompt"], lines, prompt))
            what = "step %d" % n
            # The field is named after the question, as at a desk.
            question = next(spoken(rows[r]) for r in range(row - 1, -1, -1)
                            if re.search("[A-Za-z0-9]", rows[r]))
            wait_until("the field named", lambda: page.field()["name"].endswith(question))
            # All in legible type (16 CSS pixels at least: a phone enlarges nothing smaller).
            self.assertTrue(all(size >= 16 for size in layout["lineText"]), (what, layout))
            self.assertGreaterEqual(layout["promptText"], 16, what)
            self.assertGreaterEqual(layout["keysText"], 16, what)
            # The field, the width of the window and a line of text high, in the window (the
            # phone's first screen of the page), with nothing over it.
            field = layout["keys"]
            self.assertEqual(layout["keysOpacity"], "1", what)
            self.assertTrue(field["left"] >= 0 and field["right"] <= layout["width"] and
                            field["width"] >= 0.8 * layout["width"], (what, field))
            self.assertTrue(field["top"] >= 0 and field["bottom"] <= layout["height"] and
                            field["height"] >= layout["keysText"], (what, field))
            self.assertTrue(layout["keysOnTop"], what)
            # The whole screen stands a tap away, not shown.
            self.assertIsNone(layout["screen"], what)
            self.assertIsNotNone(layout["whole"], what)
            self.assert_within_the_window(layout, what)
            if n in (1, 4, 6, 10):
                screenshot(self.driver, "holweb-phone-%d.png" % n)
            if n == 6:
                # A tap shows the whole screen, its text as large as a desk's, panned in its box
                # (the page itself still never pans sideways); another hides it.
                tap(self.driver, "whole")
                whole = wait_until("the whole screen", lambda: (
                    lambda got: got if got["screen"] else None)(self.layout()))
                self.assertEqual(whole["screenText"], 18)
                self.assertGreater(whole["screenContent"][0], whole["screen"]["width"])
                self.assert_within_the_window(whole, "the whole screen")
                screenshot(self.driver, "holweb-phone-whole.png")
                tap(self.driver, "whole")
                wait_until("the screen hidden", lambda: self.layout()["screen"] is None)
                tap(self.driver, "keys")
                wait_until("the field focused again", lambda: page.focused() == "keys")
        phone_type(self.driver, "\r")
        page.wait_for("PROGRAM HOLVENTA version 1.0")
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        # The downloads offered: the bar wraps within the window.
        wait_until("the downloads", lambda: len(self.layout()["bar"]) >= 6)
        layout = self.layout()
        self.assert_within_the_window(layout, "the end")
        self.assertEqual(layout["prompt"], "The interview has ended.")
        self.assertIn("PROGRAM HOLVENTA version 1.0", layout["lines"])
        screenshot(self.driver, "holweb-phone-end.png")
        name, pages = download(self.driver, "pages", self.downloads)
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            self.assertTrue(pages == f.read(), "the PDF files differ")
        name, data = download(self.driver, "datafile", self.downloads)
        self.assertEqual(os.listdir(os.path.join(ref.folder, "A")), [name])
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            self.assertEqual(data, f.read())


class AtTheBrowsersZoom(unittest.TestCase):
    """The page in a desk's windows at the browser's zoom of 100 and 200 %. Zoom is made as
    chromium makes it: at 200 % a window of W x H pixels gives the page W/2 x H/2 CSS pixels of
    two device pixels each (CDP's Emulation.setDeviceMetricsOverride with deviceScaleFactor 2:
    to the page, the zoom and a screen of two pixels to a CSS pixel are one thing)."""

    def setUp(self):
        self.web = Holweb()
        self.addCleanup(self.web.stop)  # also when the browser does not start
        self.driver = browser()

    def tearDown(self):
        close(self.driver)
        self.web.stop()

    def test_the_screen_follows_the_zoom_and_the_page_pans_rather_than_shrinking_it(self):
        page = Page(self.driver, self.web.url)
        page.type("JOHN SMITH\r12 MAIN STREET\r")
        page.wait_for("Enter the name of your city", 12, 44)
        # 80 columns of 0.602 em to 25 rows of 1.2 em
        shape = 80 * 0.602 / (25 * 1.2)
        # Each row: a window (device pixels), and whether the screen's 80 columns fit it at 100
        # and at 200 % (else the narrow layout: the question above the field, the whole screen
        # a button away).
        for width, height, fits in [(1024, 768, (True, False)), (1920, 1080, (True, True)),
                                    (800, 600, (False, False))]:
            text = {}
            for zoom, wide in zip((1, 2), fits):
                what = "%dx%d at %d %%" % (width, height, 100 * zoom)
                emulate(self.driver, width // zoom, height // zoom, zoom)
                layout = self.driver.execute_script(LAYOUT)
                self.assertEqual(layout["whole"] is None, wide, what)
                if not wide:
                    # The question's words, in the screen's size of text.
                    self.assertEqual(layout["prompt"], "Enter the name of your city ?", what)
                    self.assertEqual(layout["lines"][-1], "Enter your street name and address "
                                     "number? 12 MAIN STREET", what)
                    self.assertEqual(set(layout["lineText"]), {layout["screenText"]}, what)
                    self.driver.find_element(By.ID, "whole").click()
                    layout = wait_until("the whole screen", lambda: (
                        lambda got: got if got["screen"] else None)(
                            self.driver.execute_script(LAYOUT)))
                # The screen's text as drawn, in device pixels: a row is 1.2 of it.
                text[zoom] = layout["row"]["height"] / 1.2 * zoom
                self.assertAlmostEqual(layout["screenText"] * zoom, text[zoom], delta=0.1)
                columns, rows = layout["screenContent"]
                self.assertAlmostEqual(columns / rows, shape, delta=0.02, msg=what)
                # Never wider than the window: a screen wider than it pans in its own box, and
                # the page pans up and down.
                self.assertLessEqual(layout["pageWidth"], layout["width"], what)
                self.assertTrue(layout["screen"]["left"] >= 0 and
                                layout["screen"]["right"] <= layout["width"], what)
                if wide:
                    self.assertAlmostEqual(layout["screen"]["width"], columns, delta=1,
                                           msg=what)
                if zoom == 2 and wide:
                    self.assertGreater(layout["pageHeight"], layout["height"], what)
                if not wide:
                    self.driver.find_element(By.ID, "whole").click()
            # Twice as large at 200 %.
            self.assertAlmostEqual(text[2], 2 * text[1], delta=0.01 * text[1],
                                   msg="%dx%d: %r" % (width, height, text))




class EndingFromThePage(unittest.TestCase):
    def setUp(self):
        self.web = Holweb("--keep=1")
        self.addCleanup(self.web.stop)  # also when the browser does not start
        self.driver = browser()

    def tearDown(self):
        close(self.driver)
        self.web.stop()

    def test_control_c_ends_and_the_outputs_go_after_the_time_to_keep_them(self):
        page = Page(self.driver, self.web.url)
        page.type("JOHN")
        # It asks first, as the End button does: dismissed, the interview goes on.
        page.keys.send_keys(Keys.CONTROL, "c")
        self.assertIn("End the interview now?", self.driver.switch_to.alert.text)
        self.driver.switch_to.alert.dismiss()
        page.type("NY")
        page.wait_for("? JOHNNY", 10, 50)
        page.keys.send_keys(Keys.CONTROL, "c")
        self.driver.switch_to.alert.accept()
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        self.assertIn("? JOHNNY", page.rows()[9])
        self.assertFalse(self.driver.find_element(By.ID, "end").is_enabled())
        wait_until("the folder removed", lambda: page.state().endswith("have been removed.")
                   and not self.web.sessions())

    def test_a_new_interview_after_the_end_in_the_same_tab(self):
        page = Page(self.driver, self.web.url)
        again = self.driver.find_element(By.ID, "again")
        self.assertFalse(again.is_displayed())
        token = self.driver.execute_script("return sessionStorage.getItem('holweb-session')")
        self.assertTrue(token)
        page.type("JOHNNY")
        page.wait_for("? JOHNNY", 10, 50)
        page.keys.send_keys(Keys.CONTROL, "c")
        self.driver.switch_to.alert.accept()
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        wait_until("the button", again.is_displayed)
        handle = self.driver.current_window_handle
        again.click()
        # A fresh first screen in the same tab, under a token of its own, that takes keys.
        page.wait_for("Enter your complete name                 ? ", 10, 44)
        self.assertNotIn("JOHNNY", page.text())
        self.assertEqual(self.driver.window_handles, [handle])
        new = wait_until("the new token", lambda: self.driver.execute_script(
            "return sessionStorage.getItem('holweb-session')"))
        self.assertNotEqual(new, token)
        self.assertFalse(again.is_displayed())
        self.assertTrue(self.driver.find_element(By.ID, "end").is_enabled())
        self.assertEqual(page.state(), "")
        page.type("ANN LEE\r")
        page.wait_for("street")
        self.assertIn("? ANN LEE", page.rows()[9])
    def test_keys_typed_elsewhere_in_the_page_answer_and_the_end_button_keeps_enter(self):
        page = Page(self.driver, self.web.url)
        end = self.driver.find_element(By.ID, "end")

        def on_body():
            self.driver.execute_script("document.activeElement.blur()")

        def on_end_button():
            self.driver.execute_script("document.getElementById('end').focus()")
        # Each row: where the focus is, the keys typed there, the screen's text then waited for.
        # Every key lands in the answer field, ENTER too: a button takes only the keys that
        # press it, and the first key typed took the focus to the field.
        for where, focus, keys, text in [
                ("the body", on_body, "JOHX\b", "? JOH"),
                ("the body", on_body, "N SMITH\r", "street"),
                ("the End button", on_end_button, "12 MAIN STREET\r", "city")]:
            with self.subTest(where=where, keys=keys):
                focus()
                page.typed_elsewhere(keys.replace("\b", Keys.BACKSPACE))
                page.wait_for(text)
                self.assertEqual(page.focused(), "keys")
        # ENTER on the End button asks its question; dismissed, the next ENTER is the field's,
        # and answers the questionnaire's question: it never ends the interview unasked.
        on_end_button()
        page.typed_elsewhere("\r")
        self.assertIn("End the interview now?", self.driver.switch_to.alert.text)
        self.driver.switch_to.alert.dismiss()
        self.assertEqual(page.focused(), "keys")
        page.typed_elsewhere("MONTREAL\r")
        page.wait_for("Enter your state")
        self.assertEqual(page.state(), "")
        self.assertTrue(end.is_enabled())
        # The space bar presses it too, and its question, accepted, ends the interview.
        on_end_button()
        page.typed_elsewhere(" ")
        self.driver.switch_to.alert.accept()
        wait_until("the end", lambda: page.state() == "The interview has ended.")

    def test_the_end_button_asks_and_ends(self):
        page = Page(self.driver, self.web.url)
        self.driver.find_element(By.ID, "end").click()
        self.driver.switch_to.alert.dismiss()
        page.type("JO")
        page.wait_for("? JO", 10, 46)
        self.driver.find_element(By.ID, "end").click()
        self.driver.switch_to.alert.accept()
        wait_until("the end", lambda: page.state() == "The interview has ended.")


class TwoVisitors(unittest.TestCase):
    def setUp(self):
        self.web = Holweb()
        self.addCleanup(self.web.stop)  # also when the browser does not start
        self.folders = [tempfile.mkdtemp(prefix="holweb-downloads-") for _ in range(2)]
        for f in self.folders:
            os.chmod(f, 0o777)
        self.drivers = [browser(f) for f in self.folders]

    def tearDown(self):
        for d in self.drivers:
            close(d)
        self.web.stop()
        for f in self.folders:
            shutil.rmtree(f, ignore_errors=True)

    def test_a_data_file_name_a_browser_would_change_is_saved_as_one_it_keeps_and_both_said(self):
        ref = Reference.get()
        # Each visitor: the name typed (a blank first is kept between double quotes), the data
        # file's name (the name's first two characters, the city's first, the clock's digits),
        # the name it is saved under (chromium's own would be "_LM18653.LRG" too, unsaid), and
        # what the page says of its first characters.
        visitors = [('" LEADING BLANK"', " LM18653.LRG", "_LM18653.LRG",
                     " (beginning with a blank)"),
                    ("~TILDE", "~TM18653.LRG", "_TM18653.LRG", "")]
        pages = [Page(d, self.web.url) for d in self.drivers]
        listed = set()
        for step in ref.steps:
            for page, (typed, _, _, _) in zip(pages, visitors):
                page.type(step["keys"].replace("JOHN SMITH", typed))
            for page, (_, name, saved, blanks) in zip(pages, visitors):
                page.wait_for(step["text"], step["row"], step["col"])
                if any(r.startswith("A:\\" + name + " ") for r in page.rows()):
                    # The data file's step lists it, and its download is read out under the
                    # name it is saved as, with the laboratory's.
                    wait_until("the download read out", lambda: page.live_region().startswith(
                        "The data file %s can be downloaded. The laboratory knows the file as "
                        "\u201c%s\u201d%s, the name on the order letter and the disk label. "
                        % (saved, name, blanks)))
                    listed.add(name)
        self.assertEqual(listed, {v[1] for v in visitors})
        for page in pages:
            page.type("\r")
        for page in pages:
            wait_until("the end", lambda: page.state() == "The interview has ended.")
        for driver, folder, (_, name, saved, blanks) in zip(self.drivers, self.folders, visitors):
            link = driver.find_element(By.ID, "datafile")
            self.assertEqual(link.text, "Data file " + saved)
            note = driver.find_element(By.ID, "filename")
            self.assertTrue(note.is_displayed())
            self.assertEqual(note.get_attribute("textContent"),
                             "Saved as %s. The laboratory knows the file as \u201c%s\u201d%s, "
                             "the name on the order letter and the disk label." %
                             (saved, name, blanks))
            # Saved under that name, its bytes drive A:'s.
            [written] = [os.path.join(s, "A", name) for s in self.web.sessions()
                         if os.path.exists(os.path.join(s, "A", name))]
            with open(written, "rb") as f:
                self.assertEqual(download(driver, "datafile", folder), (saved, f.read()))

    def test_their_folders_pages_and_downloads_never_meet(self):
        ref = Reference.get()
        names = ["ANN LEE", "BOB RAY"]
        pages = [Page(d, self.web.url) for d in self.drivers]
        # Both at once: each step typed in both pages before either is waited for.
        for step in ref.steps:
            for page, name in zip(pages, names):
                page.type(step["keys"].replace("JOHN SMITH", name).replace("JANE DOE", name))
            for page in pages:
                page.wait_for(step["text"], step["row"], step["col"])
        for page in pages:
            page.type("\r")
        for page in pages:
            wait_until("the end", lambda: page.state() == "The interview has ended.")
        self.assertEqual(len(self.web.sessions()), 2)
        files = [download(d, "datafile", f) for d, f in zip(self.drivers, self.folders)]
        letters = [download(d, "pages", f)[1] for d, f in zip(self.drivers, self.folders)]
        self.assertNotEqual(files[0][0], files[1][0])  # named after each name and city
        for (name, data), letter, me, other in zip(files, letters, names, reversed(names)):
            self.assertIn(me.encode(), data)
            self.assertNotIn(other.encode(), data)
            text = subprocess.run(["pdftotext", "-", "-"], input=letter, check=True,
                                  stdout=subprocess.PIPE).stdout.decode()
            self.assertIn(me, text)
            self.assertNotIn(other, text)
        # Each address serves its own visitor's file only: another's name in it, or a made-up
        # session, is not found.
        urls = [d.find_element(By.ID, "datafile").get_attribute("href") for d in self.drivers]
        tokens = [d.execute_script("return sessionStorage.getItem('holweb-session')")
                  for d in self.drivers]
        self.assertNotEqual(urls[0], urls[1])

        def fetch(url, token=None):
            return urllib.request.urlopen(urllib.request.Request(
                url, headers={"Holweb-Session": token} if token else {}))
        with fetch(urls[1], tokens[1]) as r:
            self.assertEqual(r.read(), files[1][1])
        for url, token in [(urls[1], None), (urls[1], tokens[0]),
                           (re.sub(r"/download/[0-9a-f]+/", "/download/" + "0" * 32 + "/", urls[0]),
                            tokens[0]),
                           (urls[0].replace("/datafile", "/" + files[1][0]), tokens[0]),
                           (self.web.url + "download/", tokens[0])]:
            with self.assertRaises(urllib.error.HTTPError) as e:
                fetch(url, token)
            self.assertEqual(e.exception.code, 404)
        # The first visitor leaves: that folder stays for the time to keep it (a reload finds
        # it), and the other's still serves.
        first = set(self.web.sessions())
        self.drivers[0].get("about:blank")
        self.assertEqual(set(self.web.sessions()), first)
        with fetch(urls[1], tokens[1]) as r:
            self.assertEqual(r.read(), files[1][1])


DAY = 86400
CODE_FORM = r"^([ACDEFHJKMNPRTWXY]{4}-){4}[ACDEFHJKMNPRTWXY]{4}$"


def holquests(web):
    """The pids of holweb's children (its interviews' holquests) now."""
    with open("/proc/%d/task/%d/children" % ((web.process.pid,) * 2)) as f:
        return [int(p) for p in f.read().split()]


def shown(driver, element_id):
    return driver.find_element(By.ID, element_id).is_displayed()


def screen_is(page, step):
    """Waits for the terminal's screen of `step`, cursor and all (the free space aside)."""
    want = free_space_aside(step["screen"])
    try:
        wait_until("the terminal's screen", lambda: free_space_aside(page.rows()) == want and
                   page.cursor() == [step["row"], step["col"]])
    except AssertionError:
        raise AssertionError("the page never showed the screen of %r:\n%s\ncursor %s" %
                             (step["text"], page.text(), page.cursor()))


class ComingBackLater(unittest.TestCase):
    """A visitor leaves mid-interview (the browser closed) and comes back in another browser, by
    the return code typed in the page or by its link, the same day and the next (the tests'
    clock): the screen whole, and the outputs those of one sitting."""

    def setUp(self):
        self.clock = TestClock()
        self.addCleanup(self.clock.remove)
        self.drivers = []
        self.folders = []

    def tearDown(self):
        for d in self.drivers:
            close(d)
        self.web.stop()
        for f in self.folders:
            shutil.rmtree(f, ignore_errors=True)

    def open_browser(self):
        folder = tempfile.mkdtemp(prefix="holweb-downloads-")
        os.chmod(folder, 0o777)
        self.folders.append(folder)
        driver = browser(folder)
        self.drivers.append(driver)
        return driver, folder

    def close_browser(self, driver):
        self.drivers.remove(driver)
        close(driver)

    def test_a_closed_browser_takes_its_interview_back_by_its_code_the_next_day(self):
        ref = Reference.get()
        steps = ref.steps
        self.web = Holweb(self.clock.option())
        first, _ = self.open_browser()
        page = Page(first, self.web.url)
        [mine] = self.web.sessions()
        # Nothing to come back to before the first answer: no code; the form is offered.
        self.assertFalse(shown(first, "return") or shown(first, "later"))
        self.assertTrue(shown(first, "take-back"))
        page.type("JOHN SMITH")
        page.wait_for("? JOHN SMITH")
        self.assertFalse(shown(first, "return"))
        page.type("\r")
        wait_until("the return code shown", lambda: shown(first, "return"))
        code = first.find_element(By.ID, "return-code").text
        self.assertRegex(code, CODE_FORM)
        self.assertFalse(shown(first, "take-back"))
        page.type(steps[1]["keys"][len("JOHN SMITH\r"):])
        screen_is(page, steps[1])
        # A reload shows it again.
        first.refresh()
        page.keys = first.find_element(By.ID, "keys")
        screen_is(page, steps[1])
        wait_until("the code again", lambda: first.find_element(By.ID, "return-code").text == code)
        for step in steps[2:9]:  # to the summary report printed
            page.type(step["keys"])
            screen_is(page, step)
        # Continue later: the code again, with the link and how long the answers are kept.
        self.assertFalse(shown(first, "later-note"))
        first.find_element(By.ID, "later").click()
        wait_until("the note", lambda: shown(first, "later-note"))
        note = first.find_element(By.ID, "later-note").text
        link = self.web.url + "#return=" + code
        self.assertIn(code, note)
        self.assertIn(link, note)
        self.assertIn("kept for 7 days after the last key", note)
        self.assertEqual(first.find_element(By.ID, "return-link").get_attribute("href"), link)
        # The browser closed; another one, its code typed as a person might (small letters,
        # blanks for the dashes) in the form beside a new interview.
        self.close_browser(first)
        second, _ = self.open_browser()
        page = Page(second, self.web.url)
        field = second.find_element(By.ID, "code")
        field.send_keys(code.lower().replace("-", " ") + Keys.ENTER)
        screen_is(page, steps[8])
        wait_until("the printed pages offered", lambda: shown(second, "pages"))
        self.assertEqual(second.find_element(By.ID, "return-code").text, code)
        self.assertEqual(page.state(), "")
        page.type(steps[9]["keys"])
        screen_is(page, steps[9])
        self.close_browser(second)
        # The next day holquest has been stopped, the interview kept in its folder.
        self.clock.set(DAY)
        wait_until("holquest stopped", lambda: not holquests(self.web))
        # (and the new interview the second browser opened first, never answered, is gone)
        wait_until("only the interview kept", lambda: self.web.sessions() == [mine])
        # A third browser, by the link: the screen whole, the code gone from the address.
        third, downloads = self.open_browser()
        third.get(link)
        page = Page.__new__(Page)
        page.driver = third
        page.keys = third.find_element(By.ID, "keys")
        screen_is(page, steps[9])
        self.assertEqual(third.execute_script("return location.hash"), "")
        self.assertEqual(third.find_element(By.ID, "return-code").text, code)
        for step in steps[10:]:
            page.type(step["keys"])
            screen_is(page, step)
        page.type("\r")
        page.wait_for("PROGRAM HOLVENTA version 1.0")
        wait_until("the end", lambda: page.state() == "The interview has ended.")
        # The outputs of one sitting, byte for byte.
        name, pdf = download(third, "pages", downloads)
        with open(os.path.join(ref.folder, "pages.pdf"), "rb") as f:
            self.assertTrue(pdf == f.read(), "the PDF files differ")
        name, data = download(third, "datafile", downloads)
        self.assertEqual(os.listdir(os.path.join(ref.folder, "A")), [name])
        with open(os.path.join(ref.folder, "A", name), "rb") as f:
            self.assertEqual(data, f.read())
        # Ended, the code takes nothing back: the form, offered again, says so.
        self.assertFalse(shown(third, "return"))
        third.find_element(By.ID, "code").send_keys(code + Keys.ENTER)
        wait_until("the code refused", lambda: third.find_element(
            By.ID, "take-back-state").text == "No interview with this code.")
        self.assertEqual(page.state(), "The interview has ended.")

    def test_a_page_left_open_is_put_aside_and_goes_on_with_its_button(self):
        steps = Reference.get().steps
        self.web = Holweb(self.clock.option())
        driver, _ = self.open_browser()
        page = Page(driver, self.web.url)
        for step in steps[1:3]:
            page.type(step["keys"])
            screen_is(page, step)
        wait_until("the return code shown", lambda: shown(driver, "return"))
        code = driver.find_element(By.ID, "return-code").text
        # The next morning, the tab never closed: the interview was put aside, the page says
        # so and makes no connection of its own; the answer field is closed.
        self.clock.set(DAY)
        wait_until("put aside", lambda: page.state().startswith("The interview was put aside"))
        wait_until("holquest stopped", lambda: not holquests(self.web))
        self.assertTrue(shown(driver, "continue"))
        self.assertTrue(page.field()["disabled"])
        self.assertEqual(driver.find_element(By.ID, "return-code").text, code)
        # Its button takes it back where it stood, and it goes on.
        driver.find_element(By.ID, "continue").click()
        screen_is(page, steps[2])
        wait_until("the field open", lambda: not page.field()["disabled"])
        self.assertFalse(shown(driver, "continue"))
        self.assertEqual(page.state(), "")
        self.assertEqual(len(holquests(self.web)), 1)
        page.type(steps[3]["keys"])
        screen_is(page, steps[3])

    def test_past_the_time_to_keep_it_the_code_finds_no_interview(self):
        self.web = Holweb(self.clock.option(), "--keep-unfinished=%d" % (2 * DAY))
        first, _ = self.open_browser()
        page = Page(first, self.web.url)
        page.type("JOHN SMITH\r")
        page.wait_for("street")
        wait_until("the return code shown", lambda: shown(first, "return"))
        code = first.find_element(By.ID, "return-code").text
        first.find_element(By.ID, "later").click()
        wait_until("the note", lambda: "kept for 2 days after the last key" in
                   first.find_element(By.ID, "later-note").text)
        self.close_browser(first)
        self.clock.set(3 * DAY)
        wait_until("the interview removed", lambda: not self.web.sessions())
        # By the link: the code finds nothing, and a new interview is there to answer.
        second, _ = self.open_browser()
        second.get(self.web.url + "#return=" + code)
        wait_until("the code refused", lambda: second.find_element(
            By.ID, "take-back-state").text == "No interview with this code.")
        page = Page.__new__(Page)
        page.driver = second
        page.keys = second.find_element(By.ID, "keys")
        page.wait_for("Enter your complete name", 10, 44)
        self.assertNotIn("JOHN", page.text())
        # Typed in the form, likewise; a code mistyped is said to be no code at all.
        field = second.find_element(By.ID, "code")
        field.send_keys(code + Keys.ENTER)
        wait_until("the code refused again", lambda: second.find_element(
            By.ID, "take-back-state").text == "No interview with this code.")
        field.clear()
        field.send_keys("ABC" + Keys.ENTER)
        wait_until("not a code", lambda: second.find_element(
            By.ID, "take-back-state").text.startswith("A return code is twenty letters"))


if __name__ == "__main__":
    unittest.main()
