"""What the browser tests share: headless Chromium driven over the DevTools protocol, serve.py's
handler over a folder from a thread, processes ended on leaving, and the checks' tally. A script
finds this folder beside its own path, as programs/web/browser_test.py and
packaging/examples_page_test.py do."""

import base64
import functools
import http.server
import json
import os
import signal
import subprocess
import sys
import threading
import urllib.request
from pathlib import Path

import websocket

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "programs" / "web"))
from taviro_test_support import wait_until  # noqa: E402
import serve  # noqa: E402

CHROMIUM = ["/usr/lib/chromium/chromium-headless-shell", "/usr/bin/chromium"]
LIMIT = 60  # seconds for any one wait on the page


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
        self.answers = {}  # path: an error status to answer with
        self.no_wasm = set()  # folders served under a policy without 'wasm-unsafe-eval' as well
        self.cached = set()  # folders whose files the browser may keep for a day
        self.stopping = threading.Event()
        server = self

        class Handler(serve.Handler):
            def do_GET(self):
                if self.path in server.hang:
                    server.stopping.wait(LIMIT * 5)
                    return
                if self.path in server.answers:
                    self.send_error(server.answers[self.path])
                    return
                super().do_GET()

            def end_headers(self):
                folder = "/" + self.path.split("/")[1] + "/"
                if folder in server.no_wasm:
                    self.send_header("Content-Security-Policy", "script-src 'self'")
                if folder in server.cached and not self.path.endswith("/sw.js"):
                    self.send_header("Cache-Control", "max-age=86400")
                super().end_headers()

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
window.shifts = 0;
new PerformanceObserver(list => {
    for (const e of list.getEntries())
        if (!e.hadRecentInput)
            shifts += e.value;
}).observe({type: "layout-shift", buffered: true});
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
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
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


failures = []


def check(condition, what):
    print(("ok      " if condition else "FAILED  ") + what)
    if not condition:
        failures.append(what)
