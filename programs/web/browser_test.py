#!/usr/bin/python3
"""The web page in headless Chromium, driven over the DevTools protocol.

The site is served under a strict Content-Security-Policy (serve.py's) from a sub-path. Checks
that the screen at each key wait is the native recorder's page, with no policy violation; that
a click or a tap anywhere is a key, each tap one, and input before the first picture none; that
the browser's keys (Tab, F11, Ctrl, Alt and Meta combinations) end no wait, that Alt+Enter and
a double click toggle full screen, and that "Play again" has the focus at the end; that keys
typed ahead end later waits; that the picture's label and the story's text follow the pages
and the captions show on demand; that what the intro writes on standard error is a notice;
that the page speaks and shows its first picture early on a slow network; that the picture
sits on whole device pixels on a phone and at DPR 2 on a large screen; that a data file missing
or never sent, the program missing and the page opened as a file each say so on the page; that
a second visit plays offline; and that serve.py binds before it prints its URL. Every process
started here runs in a process group of its own, every wait has a time limit, and the server
and the browser are ended at the end.

usage: browser_test.py SITE RECORDER TAVIRO_FACTS [--measure]
  --measure  instead of the checks, print the page's figures: first text and first picture on a
             slow network, time to the first frame, CPU time of the browser during a key wait,
             the banner's fade-out at 960 x 720 and at 1920 x 1080 with DPR 2, and the CPU of a
             fade against a plain page that puts the same screens with putImageData
"""

import base64
import functools
import http.server
import json
import os
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

import websocket
from PIL import Image

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[1] / "tests" / "support"))
sys.path.insert(0, str(here))
from taviro_test_support import poll, wait_until  # noqa: E402
import serve  # noqa: E402

CHROMIUM = ["/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium"]
LIMIT = 60  # seconds for any one wait on the page
SLOW = {"latency": 400, "downloadThroughput": 400_000 / 8, "uploadThroughput": 400_000 / 8}
FADE_STEP_MS = 14.268  # one display frame: a fade's step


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


class Server:
    """serve.py's handler in a thread of this process, over a folder; the paths in hang are
    never answered (until the server stops)."""

    def __init__(self, directory):
        self.hang = set()
        self.stopping = threading.Event()
        server = self

        class Handler(serve.Handler):
            def do_GET(self):
                if self.path in server.hang:
                    server.stopping.wait(LIMIT * 5)
                    return
                super().do_GET()

        class Quiet(http.server.ThreadingHTTPServer):
            def handle_error(self, request, address):
                if not isinstance(sys.exc_info()[1], ConnectionError):  # a page gone meanwhile
                    super().handle_error(request, address)

        self.httpd = Quiet(("127.0.0.1", 0), functools.partial(Handler, directory=directory))
        self.url = f"http://127.0.0.1:{self.httpd.server_address[1]}/"
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        self.thread.join(timeout=10)


# Before any script of the page: policy violations and uncaught errors are noted.
WATCH = """
window.troubles = [];
addEventListener("securitypolicyviolation", e => troubles.push(e.violatedDirective + " " + e.blockedURI));
addEventListener("error", e => troubles.push(String(e.message)));
"""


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
        self.call("Page.enable")
        self.call("Page.addScriptToEvaluateOnNewDocument", source=WATCH)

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

    def try_eval(self, expression):
        """As eval, None while the page is being replaced."""
        try:
            return self.eval(expression)
        except RuntimeError:
            return None

    def open(self, url):
        self.call("Page.navigate", url=url)
        wait_until("the page", lambda: self.try_eval("typeof taviro == 'object'"), LIMIT,
                   self.processes.alive)

    def state(self):
        return self.eval("[taviro.waits, taviro.status]")

    def wait_for(self, what, test, limit=LIMIT):
        return wait_until(what, lambda: test(*self.state()), limit, self.processes.alive)

    def frame(self):
        return base64.b64decode(self.eval(
            "(() => { let s = ''; for (const b of taviro.frame()) s += String.fromCharCode(b);"
            " return btoa(s); })()"))

    def key(self, name, code, text=None, modifiers=0):
        for kind in ("keyDown", "keyUp"):
            self.call("Input.dispatchKeyEvent", type=kind, key=name, code=code,
                      modifiers=modifiers, text=text if kind == "keyDown" and text else "")

    def enter(self):
        self.key("Enter", "Enter", "\r")

    def click(self, count=1, x=480, y=360):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=count)

    def click_on(self, element):
        x, y = self.eval(f"(() => {{ const r = document.getElementById('{element}')"
                         ".getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()")
        self.click(x=x, y=y)

    def tap(self, x, y):
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def full_screen(self):
        return self.eval("document.fullscreenElement !== null")

    def shown(self, element):
        return self.eval(f"(() => {{ const e = document.getElementById('{element}');"
                         " return getComputedStyle(e).display != 'none' &&"
                         " !e.classList.contains('unseen'); })()")

    def text(self, element):
        return self.eval(f"document.getElementById('{element}').textContent")

    def screen(self, width, height, ratio, mobile=False):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=mobile)

    def network(self, offline=False, latency=0, downloadThroughput=-1, uploadThroughput=-1):
        self.call("Network.emulateNetworkConditions", offline=offline, latency=latency,
                  downloadThroughput=downloadThroughput, uploadThroughput=uploadThroughput)


def recorder_pages(recorder, data, out):
    subprocess.run([recorder, "--out", out, "--hold", "0"], cwd=data, check=True, timeout=LIMIT,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    pages = sorted(f for f in os.listdir(out) if f.startswith("wait-"))
    return [Image.open(os.path.join(out, f)).convert("RGB").tobytes() for f in pages]


def intro_texts(facts):
    """The texts the intro draws, by the key wait their page is shown at, as taviro-facts
    prints them."""
    run = subprocess.run([facts], check=True, capture_output=True, timeout=LIMIT)
    texts = {}
    for line in json.loads(run.stdout)["texts"]:
        texts.setdefault(line["page"], []).append(line["text"].rstrip())
    return texts


failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)


def site_copy(site, prefix, without=()):
    """A copy of the site beside it, under the same server root, without some of its files."""
    copy = tempfile.mkdtemp(prefix=prefix, dir=os.path.dirname(site))
    for f in os.listdir(site):
        if f not in without:
            shutil.copy(os.path.join(site, f), copy)
    return copy


def browser_keys(page, n):
    """Keys that stay the browser's; if any reached the intro, typed ahead, the next wait would
    not show the next page."""
    page.key("Tab", "Tab")
    check(page.eval("document.activeElement instanceof HTMLButtonElement"),
          "Tab moves the focus to a button")
    page.eval("document.activeElement.blur()")
    for name, code, modifiers in (("F11", "F11", 0), ("F12", "F12", 0), ("l", "KeyL", 2),
                                  ("x", "KeyX", 1), ("x", "KeyX", 4)):
        page.key(name, code, name if len(name) == 1 else None, modifiers)
    check(page.state() == [n, None], f"the browser's keys end no wait on page {n}")


def whole_run(page, url, pages, texts):
    page.requests.clear()
    page.open(url)
    for n, expected in enumerate(pages, 1):
        page.wait_for(f"key wait {n}", lambda waits, status: waits == n or status is not None)
        check(page.state() == [n, None], f"key wait {n} begins")
        check(page.frame() == expected, f"the screen at key wait {n} is the recorder's page")
        name = page.eval(f"pages[{n - 1}].name")
        check(page.eval("screen.getAttribute('aria-label')") == "TAVIRO, " + name,
              f"the picture's label names page {n}")
        check(page.text("korean").split("\n") == texts.get(n, [""]),
              f"the story's text for readers at wait {n} is what the intro draws")
        if n == 1:
            check(page.shown("hint"), "the hint shows at the first wait")
            page.click()
        elif n == 2:
            check(not page.shown("hint"), "the hint is gone after the first key")
            page.click(x=20, y=20)  # a corner
        elif n == 3:
            check(not page.shown("story"), "captions are off at first")
            page.click_on("captions")
            check(page.shown("story") and page.eval("english.textContent.length > 0") and
                  page.eval("korean.lang") == "ko", "the captions button shows the text and "
                  "its translation")
            page.click_on("captions")
            check(not page.shown("story"), "the captions button hides them again")
            browser_keys(page, n)
            page.enter()
        elif n == 4:
            page.key("Enter", "Enter", modifiers=1)
            check(poll(page.full_screen, 5) and page.state() == [4, None],
                  "Alt+Enter goes full screen and ends no wait")
            check(page.eval("getComputedStyle(screen).cursor") == "none",
                  "no cursor in full screen")
            page.enter()
        elif n == 5:
            # A double click: its first click ends the wait, the double click leaves full screen.
            page.click(1)
            page.click(2)
            check(poll(lambda: not page.full_screen(), 5), "a double click leaves full screen")
        elif n == 6:
            page.click_on("fullscreen")
            check(poll(page.full_screen, 5) and page.state() == [6, None],
                  "the full-screen button goes full screen and ends no wait")
            page.key("Enter", "Enter", modifiers=1)
            check(poll(lambda: not page.full_screen(), 5), "Alt+Enter leaves full screen")
            page.enter()
        else:
            page.enter()
    page.wait_for("the end", lambda waits, status: status is not None)
    check(page.state() == [len(pages), 0], f"the intro ends after {len(pages)} waits, status 0")
    check(page.shown("again") and page.eval("document.activeElement.id") == "again",
          "the end offers to play again, with the focus")
    check(page.eval("troubles") == [], "no policy violation and no error on the page")
    check(page.requests and all(r.startswith(url) for r in page.requests),
          "the page asks for nothing but its own files")
    page.eval("window.before = true")
    page.enter()
    check(poll(lambda: page.try_eval("typeof before == 'undefined' && taviro.waits == 1"), LIMIT,
               page.processes.alive), "Enter on \"Play again\" plays again")


def typed_ahead(page, url, pages):
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1)
    # The first key ends wait 1; the arrow gives two codes, which end pages 2 and 3 at once,
    # so that the next wait to wait for a key is on page 4.
    page.enter()
    page.key("ArrowUp", "ArrowUp")
    page.wait_for("key wait 2", lambda waits, status: waits == 2 or status is not None)
    check(page.state() == [2, None] and page.frame() == pages[3],
          "keys typed ahead end the next pages: the next key wait is on page 4")
    line = "exd0.dat: the picture is 640 x 480, not 320 x 200"
    page.eval(f"Module.printErr({line!r})")
    check(page.shown("notice") and page.text("notice") == line and page.shown("screen"),
          "a line on standard error is a notice beside the picture")


def touch(page, url, pages):
    """A phone, upright: taps beside the picture, before the first picture and in quick pairs."""
    page.screen(412, 915, 2.625, mobile=True)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    try:
        page.open(url)
        early = page.state()[0] == 0
        for _ in range(5):
            page.tap(200, 880)
        page.wait_for("key wait 1", lambda waits, status: waits >= 1 or status is not None)
        check(early and page.shown("hint") and page.state() == [1, None] and
              page.frame() == pages[0], "taps before the first picture are no key")
        page.tap(200, 40)  # above the picture
        page.wait_for("key wait 2", lambda waits, status: waits >= 2 or status is not None)
        check(page.state() == [2, None] and page.frame() == pages[1],
              "a tap above the picture ends the wait")
        page.tap(200, 880)
        page.tap(200, 880)
        page.wait_for("key wait 4", lambda waits, status: waits >= 4 or status is not None)
        check(page.state() == [4, None] and page.frame() == pages[3] and not page.full_screen(),
              "two quick taps are two pages, and no full screen")
        check(snapped(page), "on a phone at DPR 2.625 the picture is on whole device pixels")
    finally:
        page.call("Emulation.setTouchEmulationEnabled", enabled=False)
        page.call("Emulation.clearDeviceMetricsOverride")


def snapped(page):
    """Whether the picture's edges are on whole device pixels, as closely as the browser's layout
    units of 1/64 CSS pixel place them."""
    ratio, *edges = page.eval("(() => { const r = screen.getBoundingClientRect(); return"
                              " [devicePixelRatio, r.left, r.top, r.width, r.height]; })()")
    return all(abs(v * ratio - round(v * ratio)) <= ratio / 64 for v in edges)


def large_screen(page, url, pages):
    page.screen(1920, 1080, 2)
    try:
        page.open(url)
        page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
        check(page.frame() == pages[0] and snapped(page) and
              page.eval("[screen.width, screen.height]") == [640, 400],
              "at 1920 x 1080, DPR 2: the recorder's page, on whole device pixels, painted at "
              "640 x 400 whatever the size")
    finally:
        page.call("Emulation.clearDeviceMetricsOverride")


# Notes when the page first paints a picture that is not black.
COUNT_PAINTS = """
window.paints = [];
const request = requestAnimationFrame;
window.requestAnimationFrame = paint => request(t => {
    paint(t);
    paints.push(performance.now());
    if (!window.firstFrame && shown.data.some((v, i) => i % 4 != 3 && v))
        window.firstFrame = performance.now();
});
"""


def slow_network(page, url):
    """The first text and the first picture under 400 kbit/s and 400 ms, from navigation."""
    script = page.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PAINTS)
    page.network(**SLOW)
    try:
        page.open(url)
        wait_until("the first picture", lambda: page.eval("window.firstFrame"), LIMIT,
                   page.processes.alive)
        text = page.eval("performance.getEntriesByName('first-contentful-paint')[0].startTime")
        picture = page.eval("firstFrame")
    finally:
        page.network()
        page.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script["identifier"])
    return text, picture


def missing_file(page, root, site, name, waits, output, message, server=None):
    """A site without a data file, or whose server never sends it."""
    copy = site_copy(site, "without-", () if server else (name,))
    path = "/" + os.path.basename(copy) + "/"
    how = "never sent" if server else "without"
    try:
        if server:
            server.hang.add(path + name)
        page.open(root + path[1:])
        for n in range(waits):
            page.wait_for(f"key wait {n + 1}", lambda w, status: w == n + 1 or status is not None)
            page.enter()
        page.wait_for("the end", lambda w, status: status is not None)
        check(page.state() == [waits, 255], f"{how} {name}: status 255 after {waits} waits")
        check(page.eval("taviro.output") == output, f"{how} {name}: the intro's output")
        check(message in page.eval("message.innerText"), f"{how} {name}: the page says {message!r}")
        check(not page.shown("screen"), f"{how} {name}: no blank picture")
    finally:
        shutil.rmtree(copy)


def broken_hosting(page, root, site):
    for name, message in (("taviro.js", "The program taviro.js is missing from this site"),
                          ("taviro.wasm", "The program taviro.wasm is missing from this site")):
        copy = site_copy(site, "without-", (name, "sw.js"))
        try:
            page.open(root + os.path.basename(copy) + "/")
            page.wait_for("the end", lambda w, status: status is not None)
            check(page.state() == [0, -1] and message in page.eval("message.innerText") and
                  not page.shown("screen"), f"without {name}: the page says {message!r}")
        finally:
            shutil.rmtree(copy)
    page.open(Path(site, "index.html").as_uri())
    check("Open this page over http(s)" in page.eval("message.innerText"),
          "opened as a file, the page says to open it over http(s)")


def offline(page, url, pages):
    """A second visit with the network gone, from what the service worker kept."""
    page.open(url)
    wait_until("the service worker", lambda: page.eval(
        "navigator.serviceWorker.controller?.state == 'activated'"), LIMIT, page.processes.alive)
    page.network(offline=True)
    try:
        page.open(url)
        for n in (1, 2, 3):
            page.wait_for(f"key wait {n}", lambda waits, status: waits == n or status is not None)
            check(page.state() == [n, None] and page.frame() == pages[n - 1],
                  f"offline, the second visit shows page {n}")
            page.enter()
    finally:
        page.network()


def serving(site):
    """serve.py: the URL once the port is bound; a port taken, one line and status 1."""
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        port = taken.getsockname()[1]
        run = subprocess.run(["/usr/bin/python3", str(here / "serve.py"), site, str(port)],
                             capture_output=True, text=True, timeout=LIMIT)
        check(run.returncode == 1 and run.stdout == "" and run.stderr.count("\n") == 1 and
              str(port) in run.stderr, "serve.py on a port taken: one line naming it, status 1")
    port = free_port()
    with subprocess.Popen(["/usr/bin/python3", str(here / "serve.py"), site, str(port)],
                          stdout=subprocess.PIPE, text=True, start_new_session=True) as server:
        try:
            line = server.stdout.readline()
            url = f"http://127.0.0.1:{port}/"
            answer = urllib.request.urlopen(url, timeout=10)
            check(url in line and answer.status == 200 and
                  "script-src 'self' 'wasm-unsafe-eval'" in answer.headers["Content-Security-Policy"],
                  "serve.py prints its URL once it answers there, with the strict policy")
        finally:
            os.killpg(server.pid, signal.SIGTERM)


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


# Notes each screen the intro hands to the page: when, and whether it is all black (opaque
# black pixels, as 32-bit words, stop at the first that is not: cheap beside the page's work).
COUNT_SCREENS = """
window.screens = [];
const show = Module.taviroShow;
Module.taviroShow = rgba => {
    const words = new Uint32Array(rgba.buffer, rgba.byteOffset, rgba.length / 4);
    let black = true;
    for (let i = 0; i < words.length && black; ++i)
        black = words[i] === 0xff000000;
    screens.push([performance.now(), black]);
    show(rgba);
};
"""
# The floor: a page that puts the banner's 101 fade steps on a 320 x 200 canvas that CSS
# enlarges, one putImageData each, a display frame apart. Its style is a file of its own: the
# strict policy drops inline styles, and would leave the canvas at 320 x 200.
PLAIN_PAGE = """<!DOCTYPE html><html><head><link rel="stylesheet" href="plain.css"></head><body>
<canvas width="320" height="200"></canvas><script src="plain.js"></script></body></html>"""
PLAIN_STYLE = """body { margin: 0; background: #000; }
canvas { position: absolute; width: 960px; height: 720px; }"""
PLAIN_SCRIPT = """
window.done = false;
fetch("banner.rgb").then(r => r.arrayBuffer()).then(bytes => {
  const rgb = new Uint8Array(bytes), image = new ImageData(320, 200);
  const c = document.querySelector("canvas").getContext("2d");
  let percent = 100;
  const start = performance.now();
  function step() {
    for (let i = 0, j = 0; i < rgb.length; i += 3, j += 4) {
      image.data[j] = rgb[i] * percent / 100;
      image.data[j + 1] = rgb[i + 1] * percent / 100;
      image.data[j + 2] = rgb[i + 2] * percent / 100;
      image.data[j + 3] = 255;
    }
    c.putImageData(image, 0, 0);
    if (percent-- > 0)
      setTimeout(step, start + (100 - percent) * %s - performance.now());
    else
      window.done = true;
  }
  step();
});
""" % FADE_STEP_MS


def fade(page, url):
    """The banner's fade-out, from its key to the black screen: seconds and browser CPU."""
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1)
    time.sleep(0.5)
    page.eval(COUNT_SCREENS)
    before = browser_cpu(page.browser.pid)
    page.enter()
    wait_until("the black screen", lambda: page.eval("screens.some(s => s[1])"), LIMIT,
               page.processes.alive)
    cpu = browser_cpu(page.browser.pid) - before
    screens = page.eval("screens")
    black = next(i for i, (_, dark) in enumerate(screens) if dark)
    return (screens[black][0] - screens[0][0]) / 1000, cpu, screens, black


def plain_fade(page, root, site, banner):
    copy = tempfile.mkdtemp(prefix="plain-", dir=os.path.dirname(site))
    try:
        Path(copy, "index.html").write_text(PLAIN_PAGE)
        Path(copy, "plain.css").write_text(PLAIN_STYLE)
        Path(copy, "plain.js").write_text(PLAIN_SCRIPT)
        Path(copy, "banner.rgb").write_bytes(banner)
        page.call("Page.navigate", url=root + os.path.basename(copy) + "/")
        wait_until("the plain page", lambda: page.try_eval("window.done === false"), LIMIT)
        before = browser_cpu(page.browser.pid)
        wait_until("the plain fade", lambda: page.eval("done"), LIMIT, page.processes.alive)
        cpu = browser_cpu(page.browser.pid) - before
        laid_out = page.eval("(() => { const r = document.querySelector('canvas')"
                             ".getBoundingClientRect(); return [r.width, r.height, troubles]; })()")
        if laid_out != [960, 720, []]:
            raise RuntimeError(f"the plain page is not the floor: {laid_out}")
        return cpu
    finally:
        shutil.rmtree(copy)


def measure(page, root, site, url):
    copy = site_copy(site, "slow-")
    try:
        text, picture = slow_network(page, root + os.path.basename(copy) + "/")
    finally:
        shutil.rmtree(copy)
    print(f"at 400 kbit/s and 400 ms: first text {text:.0f} ms, first picture {picture:.0f} ms "
          "after navigation")
    page.call("Page.addScriptToEvaluateOnNewDocument", source=COUNT_PAINTS)
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1)
    print(f"first frame painted {page.eval('firstFrame'):.0f} ms after the page was opened")
    banner = page.frame()
    time.sleep(1)
    before = browser_cpu(page.browser.pid)
    time.sleep(10)
    cpu = browser_cpu(page.browser.pid) - before
    print(f"CPU of the browser's processes over 10 s: {cpu * 1000:.1f} ms during a key wait "
          f"({cpu * 10:.3f} % of a core)")
    # Side by side: the two screen sizes and the plain page, one after the other, five times.
    figures = {"960 x 720": [], "1920 x 1080 DPR 2": [], "the plain page": []}
    for _ in range(5):
        seconds, cpu, screens, black = fade(page, url)
        figures["960 x 720"].append((seconds, cpu))
        page.screen(1920, 1080, 2)
        figures["1920 x 1080 DPR 2"].append(fade(page, url)[:2])
        page.call("Emulation.clearDeviceMetricsOverride")
        figures["the plain page"].append((None, plain_fade(page, root, site, banner)))
    for what, runs in figures.items():
        print(f"the banner's fade-out, {what}: " + ", ".join(
            (f"{s:.3f} s " if s else "") + f"{c:.3f} s CPU" for s, c in runs))
    print(f"the banner's fade-out at 960 x 720: {black + 1} screens up to the black one, one "
          f"every {(screens[black][0] - screens[0][0]) / black:.2f} ms")
    def median(what, i):
        return statistics.median(run[i] for run in figures[what])
    print("medians: the fade-out at 1920 x 1080 DPR 2 takes "
          f"{median('1920 x 1080 DPR 2', 0) / median('960 x 720', 0):.2f} times as long as at "
          f"960 x 720; its CPU at 960 x 720 is "
          f"{median('960 x 720', 1) / median('the plain page', 1):.2f} times the plain page's")


def main():
    site, recorder, facts = (os.path.abspath(a) for a in sys.argv[1:4])
    with tempfile.TemporaryDirectory() as work, Processes() as processes, \
            Server(os.path.dirname(site)) as server:
        page = Page(processes, os.path.join(work, "profile"))
        # The server's root holds the site and the copies that lack a file.
        root = server.url
        url = root + os.path.basename(site) + "/"
        if "--measure" in sys.argv:
            measure(page, root, site, url)
            return 0
        pages = recorder_pages(recorder, site, os.path.join(work, "pages"))
        check(len(pages) == 11, "the recorder writes eleven pages")
        texts = intro_texts(facts)
        copy = site_copy(site, "slow-")
        try:
            text, picture = slow_network(page, root + os.path.basename(copy) + "/")
            check(text < 1000 and picture < 6000,
                  f"at 400 kbit/s and 400 ms: text at {text:.0f} ms, the first picture at "
                  f"{picture:.0f} ms")
        finally:
            shutil.rmtree(copy)
        whole_run(page, url, pages, texts)
        offline(page, url, pages)
        typed_ahead(page, url, pages)
        touch(page, url, pages)
        large_screen(page, url, pages)
        no_font = "FNT file not found or disk error!\n"
        missing_file(page, root, site, "exd0.dat", 0, "", "exd0.dat: cannot read the picture header")
        missing_file(page, root, site, "hangulg.fnt", 2, no_font, no_font.strip())
        missing_file(page, root, site, "hangulg.fnt", 2, no_font, no_font.strip(), server)
        broken_hosting(page, root, site)
        serving(site)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
