#!/usr/bin/env python3
"""The page of a server in headless chromium, from a new profile (a cold cache): the bytes and
requests until TEXT stands in the page, and when (the server's own requests, never the browser's new tab page
or its icon).

    page_figures.py URL TEXT

prints one line: BYTES REQUESTS WEBSOCKETS MS. BYTES are every response's bytes as they came
over the connection (headers included) and every WebSocket frame received, until the first
change of the page's DOM that holds TEXT; REQUESTS the HTTP requests made by then (the page
and its parts, and a terminal's polls), WEBSOCKETS the sockets opened; MS the time of that
change from the start of the navigation (performance.now() in the page). Used by
bench/holweb_peers; exit status 1 when the text did not come within 30 s."""
import json
import os
import shutil
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

# Set by the page's first DOM change that holds the text: the time, and the requests by then.
WATCH = """
(() => {
  const want = %s;
  const look = () => {
    if (window.__firstQuestion === undefined && document.documentElement &&
        (document.documentElement.textContent || '').includes(want)) {
      window.__firstQuestion = performance.now();
    }
  };
  new MutationObserver(look).observe(document, {subtree: true, childList: true,
                                                 characterData: true});
})();
"""


def main():
    url, text = sys.argv[1], sys.argv[2]
    options = webdriver.ChromeOptions()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    profile = tempfile.mkdtemp(prefix="page-figures-")
    for arg in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + profile, "--window-size=1024,768"]:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")  # chromium's sandbox refuses root
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or
                                              "/usr/bin/chromedriver"), options=options)
    try:
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Network.setCacheDisabled", {"cacheDisabled": True})
        driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument",
                               {"source": WATCH % json.dumps(text)})
        driver.get(url)
        at = None
        deadline = time.monotonic() + 30
        while at is None and time.monotonic() < deadline:
            at = driver.execute_script("return window.__firstQuestion;")
            if at is None:
                time.sleep(0.005)
        if at is None:
            return 1
        # The server's own requests: not the browser's new tab page before it, nor its icon.
        origin = url.split("://", 1)[1].split("/", 1)[0]
        ours = lambda u: u.split("://", 1)[-1].split("/", 1)[0] == origin and \
            not u.endswith("/favicon.ico")
        requests, sockets, received = set(), set(), 0
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            method, params = message.get("method"), message.get("params", {})
            if method == "Network.requestWillBeSent":
                if ours(params["request"]["url"]):
                    requests.add(params["requestId"])
            elif method == "Network.loadingFinished":
                if params["requestId"] in requests:
                    received += params.get("encodedDataLength", 0)
            elif method == "Network.webSocketCreated":
                if ours(params["url"]):
                    sockets.add(params["requestId"])
            elif method == "Network.webSocketFrameReceived":
                if params["requestId"] in sockets:
                    received += len(params["response"]["payloadData"].encode())
        sockets = len(sockets)
        print(received, len(requests), sockets, "%.1f" % at)
        return 0
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
