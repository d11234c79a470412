#!/usr/bin/python3
"""The web page in headless Chromium, driven over the DevTools protocol.

Checks that the screen at each key wait is the native recorder's page, that a click counts as
a key, that Alt+Enter and a double click toggle full screen, that keys typed ahead end later
waits, and that a data file missing on the server ends the intro with status 255 and its
message on the page. Every process started here runs in a
process group of its own, under a time limit, and is ended at the end.

usage: browser_test.py SITE RECORDER [--measure]
  --measure  instead of the checks, print the page's figures: time to the first frame, CPU time
             of the browser during a 10 s key wait, and the fade steps the page was handed
"""

import base64
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

import websocket
from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from taviro_test_support import poll, wait_until  # noqa: E402

CHROMIUM = ["/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium"]
LIMIT = 60  # seconds for any one wait on the page


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Processes:
    """Processes started in groups of their own; all of them are ended on leaving."""

    def __init__(self):
        self.started = []

    def start(self, args, **kwargs):
        p = subprocess.Popen(args, start_new_session=True, stdin=subprocess.DEVNULL, **kwargs)
        self.started.append(p)
        return p

    def alive(self):
        for p in self.started:
            if p.poll() is not None:
                raise RuntimeError(f"{p.args[0]} ended early with status {p.returncode}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for p in self.started:
            for sig in (signal.SIGTERM, signal.SIGKILL):
                try:
                    os.killpg(p.pid, sig)
                except ProcessLookupError:
                    break
                try:
                    p.wait(timeout=5)
                    break
                except subprocess.TimeoutExpired:
                    pass
            p.wait()


class Page:
    """One browser tab, over the DevTools protocol."""

    def __init__(self, processes, profile):
        self.processes = processes
        chromium = next(c for c in CHROMIUM if os.path.exists(c))
        args = [chromium, "--headless", "--remote-debugging-port=0", f"--user-data-dir={profile}",
                "--no-first-run", "--disable-gpu", "--window-size=960,720", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # the browser refuses its sandbox to root
        self.browser = processes.start(args, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        port_file = os.path.join(profile, "DevToolsActivePort")
        wait_until("the browser", lambda: os.path.exists(port_file) and
                   len(open(port_file).read().split()) == 2, LIMIT, processes.alive)
        port = open(port_file).read().split()[0]
        tabs = json.load(urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10))
        tab = next(t for t in tabs if t["type"] == "page")
        self.ws = websocket.create_connection(tab["webSocketDebuggerUrl"], timeout=LIMIT,
                                              suppress_origin=True)
        self.next_id = 0
        self.requests = []  # every URL the page asked for, once the network is watched
        self.call("Network.enable")

    def call(self, method, **params):
        self.next_id += 1
        self.ws.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
        while True:
            reply = json.loads(self.ws.recv())
            if reply.get("method") == "Network.requestWillBeSent":
                self.requests.append(reply["params"]["request"]["url"])
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise RuntimeError(f"{method}: {reply['error']}")
                return reply["result"]

    def eval(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def open(self, url):
        self.call("Page.navigate", url=url)
        wait_until("the page", lambda: self.eval("typeof taviro == 'object'"), LIMIT,
                   self.processes.alive)

    def state(self):
        return self.eval("[taviro.waits, taviro.status]")

    def wait_for(self, what, test, limit=LIMIT):
        return wait_until(what, lambda: test(*self.state()), limit, self.processes.alive)

    def frame(self):
        return base64.b64decode(self.eval(
            "(() => { let s = ''; for (const b of taviro.frame()) s += String.fromCharCode(b);"
            " return btoa(s); })()"))

    def key(self, name, code, text=None):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=name, code=code,
                      text=text if kind == "keyDown" and text else "")

    def click(self, count=1):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=480, y=360, button="left",
                      clickCount=count)

    def alt_enter(self):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", modifiers=1)

    def full_screen(self):
        return self.eval("document.fullscreenElement !== null")


def serve(processes, directory):
    port = free_port()
    processes.start(["/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                     "--directory", directory, str(port)],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    url = f"http://127.0.0.1:{port}/"

    def answers():
        try:
            urllib.request.urlopen(url, timeout=2)
            return True
        except OSError:
            return False
    wait_until("the web server", answers, LIMIT, processes.alive)
    return url


def recorder_pages(recorder, data, out):
    subprocess.run([recorder, "--out", out, "--hold", "0"], cwd=data, check=True, timeout=LIMIT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = sorted(f for f in os.listdir(out) if f.startswith("wait-"))
    return [Image.open(os.path.join(out, f)).convert("RGB").tobytes() for f in pages]


failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def whole_run(page, url, pages):
    page.requests.clear()
    page.open(url)
    for n, expected in enumerate(pages, 1):
        page.wait_for(f"key wait {n}", lambda waits, status: waits == n or status is not None)
        check(page.state() == [n, None], f"key wait {n} begins")
        check(page.frame() == expected, f"the screen at key wait {n} is the recorder's page")
        if n == 2:
            page.click()
        elif n == 4:
            page.alt_enter()
            check(poll(page.full_screen, 5) and page.state() == [4, None],
                  "Alt+Enter goes full screen and ends no wait")
            page.key("Enter", "Enter", "\r")
        elif n == 5:
            # A double click: its first click ends the wait, the double click leaves full screen.
            page.click(1)
            page.click(2)
            check(poll(lambda: not page.full_screen(), 5), "a double click leaves full screen")
        else:
            page.key("Enter", "Enter", "\r")
    page.wait_for("the end", lambda waits, status: status is not None)
    check(page.state() == [len(pages), 0], f"the intro ends after {len(pages)} waits, status 0")
    check(page.eval("getComputedStyle(document.getElementById('again')).display") != "none",
          "the end offers to play again")
    check(page.requests and all(r.startswith(url) for r in page.requests),
          "the page asks for nothing but its own files")


def typed_ahead(page, url, pages):
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1)
    # The first key ends wait 1; the arrow gives two codes, which end pages 2 and 3 at once,
    # so that the next wait to wait for a key is on page 4.
    page.key("Enter", "Enter", "\r")
    page.key("ArrowUp", "ArrowUp")
    page.wait_for("key wait 2", lambda waits, status: waits == 2 or status is not None)
    check(page.state() == [2, None] and page.frame() == pages[3],
          "keys typed ahead end the next pages: the next key wait is on page 4")


def missing_file(page, root, site, name, waits, output, message):
    copy = tempfile.mkdtemp(prefix="without-", dir=os.path.dirname(site))
    try:
        for f in os.listdir(site):
            if f != name:
                shutil.copy(os.path.join(site, f), copy)
        page.open(root + os.path.basename(copy) + "/")
        for n in range(waits):
            page.wait_for(f"key wait {n + 1}", lambda w, status: w == n + 1 or status is not None)
            page.key("Enter", "Enter", "\r")
        page.wait_for("the end", lambda w, status: status is not None)
        check(page.state() == [waits, 255], f"without {name}: status 255 after {waits} waits")
        check(page.eval("taviro.output") == output, f"without {name}: the intro's output")
        shown = page.eval("document.getElementById('message').innerText")
        check(message in shown, f"without {name}: the page says {message!r}")
        check(page.eval("getComputedStyle(document.getElementById('screen')).display") == "none",
              f"without {name}: no blank picture")
    finally:
        shutil.rmtree(copy)


def browser_cpu(group):
    """CPU seconds of the browser's processes, all in one process group, every thread."""
    total = 0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if os.getpgid(int(pid)) != group:
                continue
            for task in os.listdir(f"/proc/{pid}/task"):
                total += int(open(f"/proc/{pid}/task/{task}/schedstat").read().split()[0])
        except OSError:
            continue
    return total / 1e9


# Counts the page's paints; the first that shows something is the first frame.
COUNT_PAINTS = """
window.paints = [];
const request = requestAnimationFrame;
window.requestAnimationFrame = paint => request(t => {
    paint(t);
    paints.push(performance.now());
    if (!window.firstFrame && shown.some(v => v))
        window.firstFrame = performance.now();
});
"""
# Notes each screen the intro hands to the page: when, and whether it is all black.
COUNT_SCREENS = """
window.screens = [];
const show = Module.taviroShow;
Module.taviroShow = rgb => {
    screens.push([performance.now(), !rgb.some(v => v)]);
    show(rgb);
};
"""


def measure(page, url):
    page.call("Page.enable")
    page.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PAINTS)
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1)
    first_frame = page.eval("firstFrame")
    time.sleep(1)
    before = browser_cpu(page.browser.pid)
    time.sleep(10)
    cpu = browser_cpu(page.browser.pid) - before
    # The banner fades out after its key: every step a screen, up to the black one.
    page.eval(COUNT_SCREENS)
    page.key("Enter", "Enter", "\r")
    page.wait_for("key wait 2", lambda waits, status: waits == 2)
    screens = page.eval("screens")
    black = next(i for i, (_, dark) in enumerate(screens) if dark)
    start, end = screens[0][0], screens[black][0]
    paints = page.eval(f"paints.filter(t => t >= {start} && t <= {end + 20}).length")
    print(f"first frame painted {first_frame:.0f} ms after the page was opened")
    print(f"CPU of the browser's processes over 10 s: {cpu * 1000:.1f} ms during a key wait "
          f"({cpu * 10:.3f} % of a core)")
    print(f"the banner's fade-out: {black + 1} screens up to the black one, one every "
          f"{(end - start) / black:.2f} ms, {paints} of them painted")


def main():
    site, recorder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory() as work, Processes() as processes:
        page = Page(processes, os.path.join(work, "profile"))
        # The server's root holds the site and the copies that lack a file.
        root = serve(processes, os.path.dirname(site))
        url = root + os.path.basename(site) + "/"
        if "--measure" in sys.argv:
            measure(page, url)
            return 0
        pages = recorder_pages(recorder, site, os.path.join(work, "pages"))
        check(len(pages) == 11, "the recorder writes eleven pages")
        whole_run(page, url, pages)
        typed_ahead(page, url, pages)
        no_font = "FNT file not found or disk error!\n"
        missing_file(page, root, site, "exd0.dat", 0, "", "exd0.dat: cannot read the picture header")
        missing_file(page, root, site, "hangulg.fnt", 2, no_font, no_font.strip())
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
