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
a second visit plays offline and a new build reaches the next visit; that the canvas holds the
page enlarged without smoothing; that nothing shifts while the page loads; that at nine sizes
the picture, the hint, the captions and the controls lie apart inside the window; that the page
speaks Korean or English; that host errors are named in plain words; that axe-core finds
nothing in any state; and that serve.py binds before it prints its URL. Every process
started here runs in a process group of its own, every wait has a time limit, and the server
and the browser are ended at the end.

usage: browser_test.py SITE RECORDER TAVIRO_FACTS [AXE_MIN_JS] [--measure]
  AXE_MIN_JS axe-core's script, which checks the page in every state (left out: not checked)
  --measure  instead of the checks, print the page's figures: first text and first picture on a
             slow network, time to the first frame, CPU time of the browser during a key wait,
             the banner's fade-out at 960 x 720 and at 1920 x 1080 with DPR 2, and the CPU of a
             fade against a plain page that puts the same screens with putImageData
"""

import base64
import json
import os
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

from PIL import Image

here = Path(__file__).resolve().parent
sys.path.insert(0, str(here.parents[1] / "tests" / "support"))
from browser_support import LIMIT, Page, Processes, Server, check, failures  # noqa: E402
from taviro_test_support import poll, wait_until  # noqa: E402

SLOW = {"latency": 400, "downloadThroughput": 400_000 / 8, "uploadThroughput": 400_000 / 8}
FADE_STEP_MS = 14.268  # one display frame: a fade's step


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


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
        check(follows(page, n), f"the picture's label, description and announcement are page {n}'s")
        check(page.text("korean").split("\n") == texts.get(n, [""]),
              f"the story's text for readers at wait {n} is what the intro draws")
        if n == 1:
            check(page.shown("hint"), "the hint shows at the first wait")
            shift = page.eval("shifts")
            check(shift <= 0.01, f"the layout shifts {shift:.4f} up to the first wait")
            check(painted(page, expected), "the canvas holds the page enlarged twice, unsmoothed")
            page.click()
        elif n == 2:
            check(not page.shown("hint"), "the hint is gone after the first key")
            page.click(x=20, y=20)  # a corner
        elif n == 3:
            check(not page.shown("story"), "captions are off at first")
            page.click_on("captions")
            check(page.shown("story") and page.shown("english") and not page.shown("korean") and
                  page.text("english") == page.eval("words.en.pages[2].caption") and
                  page.eval("korean.lang") == "ko", "the captions button shows the English "
                  "alone, the Korean in the picture staying for readers")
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
    page.wait_for("key wait 4", lambda waits, status: waits == 4 or status is not None)
    check(page.state() == [4, None] and page.frame() == pages[3],
          "keys typed ahead end the next pages: the next key wait is on page 4")
    check(follows(page, 4), "after keys typed ahead the label and announcement are page 4's")
    # A burst of three keys: every wait they end reaches the page, which follows the picture.
    page.eval("captions.click()")
    for _ in range(3):
        page.enter()
    page.wait_for("key wait 7", lambda waits, status: waits == 7 or status is not None)
    check(page.state() == [7, None] and page.frame() == pages[6] and follows(page, 7) and
          page.text("english") == page.eval("words.en.pages[6].caption") and
          page.shown("story"), "after a burst of three keys: wait 7, its picture, label, "
          "announcement and caption")
    page.eval("captions.click()")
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
            page.tap(200, 700)
        page.wait_for("key wait 1", lambda waits, status: waits >= 1 or status is not None)
        check(early and page.shown("hint") and page.state() == [1, None] and
              page.frame() == pages[0], "taps before the first picture are no key")
        page.tap(200, 40)  # above the picture
        page.wait_for("key wait 2", lambda waits, status: waits >= 2 or status is not None)
        check(page.state() == [2, None] and page.frame() == pages[1],
              "a tap above the picture ends the wait")
        page.tap(200, 700)
        page.tap(200, 700)
        page.wait_for("key wait 4", lambda waits, status: waits >= 4 or status is not None)
        check(page.state() == [4, None] and page.frame() == pages[3] and not page.full_screen(),
              "two quick taps are two pages, and no full screen")
        check(follows(page, 4), "after a double tap the label and announcement are page 4's")
        page.tap(200, 700)
        page.wait_for("key wait 5", lambda waits, status: waits >= 5 or status is not None)
        check(page.state() == [5, None] and follows(page, 5), "one tap more: page 5, labelled")
        x, y = page.eval("(() => { const r = captions.getBoundingClientRect();"
                         " return [r.left - 4, r.top + r.height / 2]; })()")
        page.tap(x, y)  # a near miss of the captions button
        time.sleep(0.5)
        check(page.state() == [5, None], "a tap just beside a control is no page")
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


def follows(page, n):
    """Whether the picture's label, its description and the last announcement are those of
    page n, as the page's words give them."""
    label, shows, said, expected = page.eval(f"""[screen.getAttribute('aria-label'),
        shows.textContent, announce.textContent, words[document.documentElement.lang].pages[{n - 1}]]""")
    return (label.endswith(", " + expected["name"]) and shows == expected["shows"] and
            expected["name"] in said and expected["shows"] in said and said.count(":") >= 1)


def painted(page, expected):
    """Whether the canvas's own pixels, at its backing size, are the page enlarged by the same
    whole factor without smoothing (after the next paint)."""
    def canvas():
        width, height, rgba = page.eval(
            "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(() => {"
            " const c = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height);"
            " let s = ''; for (const b of c.data) s += String.fromCharCode(b);"
            " done([c.width, c.height, btoa(s)]); })))")
        return Image.frombytes("RGBA", (width, height), base64.b64decode(rgba)).convert("RGB")
    shot = canvas()
    native = Image.frombytes("RGB", (320, 200), expected)
    return shot.width % 320 == 0 and shot.tobytes() == native.resize(shot.size, Image.NEAREST).tobytes()


def large_screen(page, url, pages):
    page.screen(1920, 1080, 2)
    try:
        page.open(url)
        page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
        check(page.frame() == pages[0] and snapped(page) and
              page.eval("[screen.width, screen.height]") == [640, 400],
              "at 1920 x 1080, DPR 2: the recorder's page, on whole device pixels, painted at "
              "640 x 400 whatever the size")
        check(painted(page, pages[0]), "at 1920 x 1080, DPR 2: the canvas holds the page "
              "enlarged twice, unsmoothed")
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


def missing_file(page, server, site, name, waits, output, messages, answer=None):
    """A site without a data file (answer None), or whose server never sends it ("never"),
    answers an error status for it (a number) or a web page in its place ("page")."""
    copy = site_copy(site, "without-", () if answer else (name,))
    path = "/" + os.path.basename(copy) + "/"
    how = {None: "without", "never": "never sent", "page": "a web page for"}.get(answer, answer)
    try:
        if answer == "never":
            server.hang.add(path + name)
        elif answer == "page":
            shutil.copy(os.path.join(copy, "index.html"), os.path.join(copy, name))
        elif answer:
            server.answers[path + name] = answer
        page.open(server.url + path[1:])
        for n in range(waits):
            page.wait_for(f"key wait {n + 1}", lambda w, status: w == n + 1 or status is not None)
            page.enter()
        page.wait_for("the end", lambda w, status: status is not None)
        check(page.state() == [waits, 255], f"{how} {name}: status 255 after {waits} waits")
        check(page.eval("taviro.output") == output, f"{how} {name}: the intro's output")
        for message in messages:
            check(message in page.eval("message.innerText"),
                  f"{how} {name}: the page says {message!r}")
        check(not page.shown("screen") and not page.shown("captions") and
              not page.shown("fullscreen") and not page.shown("story"),
              f"{how} {name}: no blank picture, no captions, no controls that cannot work")
        laid_out(page, f"{how} {name}", ("message", "again", "language"))
    finally:
        shutil.rmtree(copy)


def broken_hosting(page, server, site):
    policy = ("This site's Content-Security-Policy does not let the page run its program, which "
              "is WebAssembly: add 'wasm-unsafe-eval' to the policy's script-src.")
    for name, without, message in (
            ("taviro.js", ("taviro.js",), "The program taviro.js is missing from this site"),
            ("taviro.wasm", ("taviro.wasm",), "The program taviro.wasm is missing from this site"),
            ("a policy without 'wasm-unsafe-eval'", (), policy)):
        copy = site_copy(site, "without-", without + ("sw.js",))
        folder = "/" + os.path.basename(copy) + "/"
        if not without:
            server.no_wasm.add(folder)
        try:
            page.open(server.url + folder[1:])
            page.wait_for("the end", lambda w, status: status is not None)
            check(page.state() == [0, -1] and message in page.eval("message.innerText") and
                  not page.shown("screen") and not page.shown("captions") and
                  not page.shown("fullscreen"), f"{name}: the page says {message!r}, and shows "
                  "no controls that cannot work")
        finally:
            server.no_wasm.discard(folder)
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


# What is seen of the page, as rectangles [left, top, right, bottom] in CSS pixels.
RECTS = """(() => {
    const seen = e => getComputedStyle(e).display != "none" && !e.closest(".unseen") &&
                      getComputedStyle(e).visibility != "hidden";
    const box = e => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
    const parts = {picture: screen, hint, story, again, message};
    for (const b of controls.querySelectorAll("button"))
        parts[b.id] = b;
    const out = {};
    for (const [name, e] of Object.entries(parts))
        if (seen(e))
            out[name] = box(e);
    return [innerWidth, innerHeight, scrollX || scrollY ? {} : out];
})()"""
CONTROLS = ("language", "captions", "fullscreen")


def laid_out(page, where, expect):
    """The parts seen are those expected, inside the window, which has not scrolled, apart from
    one another ("Play again" lies on the picture or the message), the controls at least
    44 x 44."""
    width, height, parts = page.eval(RECTS)
    inside = all(l >= -0.5 and t >= -0.5 and r <= width + 0.5 and b <= height + 0.5
                 for l, t, r, b in parts.values())
    def apart(a, b):
        return (a[2] <= b[0] + 0.5 or b[2] <= a[0] + 0.5 or a[3] <= b[1] + 0.5 or
                b[3] <= a[1] + 0.5)
    names = sorted(parts)
    clashes = [(a, b) for i, a in enumerate(names) for b in names[i + 1:]
               if {a, b} not in ({"again", "picture"}, {"again", "message"}) and
               not apart(parts[a], parts[b])]
    small = [n for n in CONTROLS + ("again",)
             if n in parts and (parts[n][2] - parts[n][0] < 44 or parts[n][3] - parts[n][1] < 44)]
    ok = set(parts) == set(expect) and inside and not clashes and not small
    check(ok, f"{where}: {', '.join(sorted(expect))} inside the window and apart, controls "
          "44 x 44 at least" + ("" if ok else f" (seen {parts}, clashes {clashes}, small {small})"))


SIZES = ((320, 568, 2, True), (568, 320, 2, True), (390, 844, 3, True), (844, 390, 3, True),
         (800, 600, 1, False), (1280, 720, 1, False), (1366, 768, 1, False),
         (1920, 1080, 1, False), (1920, 1080, 2, False))


def through_states(page, url, visit):
    """One run, with captions turned on at its first story page: visit(state) at the first wait,
    on that story page before and after, on the credits and at the end."""
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
    visit("the first wait")
    page.enter()
    page.enter()
    page.wait_for("key wait 3", lambda waits, status: waits == 3 or status is not None)
    visit("a story page")
    page.eval("captions.click()")
    visit("a story page with captions")
    for _ in range(8):
        page.enter()
    page.wait_for("key wait 11", lambda waits, status: waits == 11 or status is not None)
    visit("the credits with captions")
    page.enter()
    page.wait_for("the end", lambda waits, status: status is not None)
    visit("the end")


def layouts(page, url):
    """At each size: the first wait, a story page without and with captions, the credits and the
    end."""
    seen = {"the first wait": ("picture", "hint") + CONTROLS, "a story page": ("picture",) + CONTROLS,
            "a story page with captions": ("picture", "story") + CONTROLS,
            "the credits with captions": ("picture", "story") + CONTROLS,
            "the end": ("picture", "again", "language", "fullscreen")}
    for width, height, ratio, touch in SIZES:
        size = f"{width} x {height} at scale {ratio}"
        page.screen(width, height, ratio, mobile=touch)
        page.call("Emulation.setTouchEmulationEnabled", enabled=touch, maxTouchPoints=5)
        try:
            page.open(url)
            page.eval("localStorage.clear()")
            through_states(page, url, lambda state: laid_out(page, f"{size}, {state}", seen[state]))
            check(page.text("english") == "" and not page.shown("story"),
                  f"{size}: nothing of the run's captions stays at its end")
        finally:
            page.eval("localStorage.clear()")
            page.call("Emulation.setTouchEmulationEnabled", enabled=False)
            page.call("Emulation.clearDeviceMetricsOverride")


def full_screen_controls(page, url):
    """In full screen the controls rest after a while and come back with the pointer or Tab."""
    def seen():
        return page.eval("getComputedStyle(captions).visibility") == "visible"
    page.open(url)
    page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
    page.key("Enter", "Enter", modifiers=1)
    try:
        check(poll(page.full_screen, 5) and poll(lambda: not seen(), 10),
              "in full screen the controls rest after a few seconds")
        page.call("Input.dispatchMouseEvent", type="mouseMoved", x=100, y=100)
        check(poll(seen, 2), "the pointer moving brings them back")
        check(poll(lambda: not seen(), 10), "and they rest again")
        page.key("Tab", "Tab")
        check(poll(seen, 2) and page.state() == [1, None],
              "Tab brings them back too, and ends no wait")
        page.eval("document.activeElement.blur()")
    finally:
        page.key("Enter", "Enter", modifiers=1)


def axe(page, url, server, site, source):
    """axe-core in every state of the page: loading, a picture without text, a story page with
    and without captions, the credits, the end, an error, and all of them in Korean."""
    def run(where):
        page.eval(source)
        found = page.eval("axe.run(document).then(r => r.violations.map(v => v.id + ' (' +"
                          " v.nodes.map(n => n.target.join(' ')).join(', ') + ')'))")
        check(found == [], f"axe-core finds nothing {where}" + (f": {found}" if found else ""))
    try:
        for language in ("en", "ko"):
            # A site of its own, which no service worker keeps yet, lacking a file.
            copy = site_copy(site, "axe-", ("exd3.dat",))
            folder = "/" + os.path.basename(copy) + "/"
            try:
                page.open(url)
                page.eval(f"localStorage.clear(); localStorage.setItem('taviro.language', "
                          f"'{language}')")
                server.hang.add(folder + "taviro.wasm")
                page.open(server.url + folder[1:])
                run(f"while loading ({language})")
                server.hang.clear()
                through_states(page, url, lambda state: run(f"at {state} ({language})"))
                page.open(server.url + folder[1:])
                for n in range(10):
                    page.wait_for(f"key wait {n + 1}",
                                  lambda w, status: w == n + 1 or status is not None)
                    page.enter()
                page.wait_for("the end", lambda waits, status: status is not None)
                run(f"with a data file missing ({language})")
            finally:
                shutil.rmtree(copy)
    finally:
        server.hang.clear()
        page.eval("localStorage.clear()")


def languages(page, url):
    """Korean when the browser prefers it, English else; the switch and the captions setting
    kept across visits; lang right on what is said."""
    agent = page.eval("navigator.userAgent")
    page.call("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="ko-KR,ko,en")
    try:
        page.open(url)
        page.eval("localStorage.clear()")
        page.open(url)
        page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
        said = page.eval("[document.documentElement.lang, hint.textContent, captions.textContent,"
                         " fullscreen.textContent, element('language').textContent, element('language').lang,"
                         " announce.textContent]")
        check(said[:6] == ["ko", "키를 누르거나 화면을 누르면 넘어갑니다", "자막", "전체 화면",
                           "English", "en"] and said[6].startswith("11쪽 중 1쪽: ") and
              follows(page, 1), f"a browser that prefers Korean is spoken to in Korean: {said}")
        page.click_on("language")
        page.click_on("captions")
        said = page.eval("[document.documentElement.lang, hint.textContent, captions.textContent,"
                         " element('language').textContent, element('language').lang, taviro.waits]")
        check(said == ["en", "Press a key or tap to go on", "Captions", "한국어", "ko", 1],
              f"the switch turns the page to English and ends no wait: {said}")
        page.open(url)
        page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
        check(page.eval("[document.documentElement.lang, captions.getAttribute('aria-pressed')]")
              == ["en", "true"], "the language chosen and the captions are kept for the next visit")
        page.enter()
        page.enter()
        page.wait_for("key wait 3", lambda waits, status: waits == 3 or status is not None)
        check(page.eval("[korean.lang, english.lang, shows.lang]") == ["ko", "en", "en"] and
              page.shown("english"), "on a story page the Korean is marked Korean, the English "
              "English")
    finally:
        page.eval("localStorage.clear()")
        page.call("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="")


def update(page, server, site, pages):
    """Build A visited, then build B put in its place at the same address, the browser keeping
    A's files for a day: B is what the next visit plays, online and offline."""
    copy = site_copy(site, "update-")
    hour_ago = time.time() - 3600  # when A was put in place, so that B is newer to the second
    for f in os.listdir(copy):
        os.utime(os.path.join(copy, f), (hour_ago, hour_ago))
    folder = "/" + os.path.basename(copy) + "/"
    url = server.url + folder[1:]
    server.cached.add(folder)
    try:
        page.open(url)
        wait_until("the service worker", lambda: page.eval(
            "navigator.serviceWorker.controller?.state == 'activated'"), LIMIT, page.processes.alive)
        words = Path(copy, "words.js")
        words.write_text(words.read_text() + '\nwindow.build = "B";\n')
        worker = Path(copy, "sw.js")
        worker.write_text(re.sub(r'const version = "\w+"', 'const version = "B"', worker.read_text()))
        page.open(url)
        check(poll(lambda: page.shown("update"), LIMIT) and
              page.text("update") == "A new version is ready: reload to use it",
              "a visit after a new build says that a new version is ready")
        page.open(url)
        page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
        check(page.eval("window.build") == "B" and page.frame() == pages[0],
              "the next visit plays the new build")
        page.network(offline=True)
        try:
            page.open(url)
            page.wait_for("key wait 1", lambda waits, status: waits == 1 or status is not None)
            check(page.eval("window.build") == "B" and page.frame() == pages[0],
                  "offline, the new build plays")
        finally:
            page.network()
    finally:
        server.cached.discard(folder)
        shutil.rmtree(copy)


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
    axe_file = next((a for a in sys.argv[4:] if not a.startswith("--")), None)
    axe_source = Path(axe_file).read_text() if axe_file else None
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
            shift = page.eval("shifts")
            check(shift <= 0.01, f"at 400 kbit/s, the layout shifts {shift:.4f} up to the "
                  "first picture")
        finally:
            shutil.rmtree(copy)
        whole_run(page, url, pages, texts)
        offline(page, url, pages)
        update(page, server, site, pages)
        languages(page, url)
        full_screen_controls(page, url)
        layouts(page, url)
        if axe_source:
            axe(page, url, server, site, axe_source)
        typed_ahead(page, url, pages)
        touch(page, url, pages)
        large_screen(page, url, pages)
        no_font = "FNT file not found or disk error!\n"
        gone = "The data file {} is missing from this site: the server answered {}"
        for name, waits, output, messages, answer in (
                ("exd0.dat", 0, "", ["exd0.dat: cannot read the picture header",
                                     gone.format("exd0.dat", "404")], None),
                ("hangulg.fnt", 2, no_font, [no_font.strip(), gone.format("hangulg.fnt", "404")],
                 None),
                ("hangulg.fnt", 2, no_font, [no_font.strip(), "The data file hangulg.fnt did "
                                             "not come from the site in time."], "never"),
                ("title.g", 9, "", [gone.format("title.g", "404")], None),
                ("exd0.dat", 0, "", [gone.format("exd0.dat", "500")], 500),
                ("exd3.dat", 10, "", [gone.format("exd3.dat", "403")], 403),
                ("wm.map", 7, "", ["The data file wm.map is missing from this site: the server "
                                   "answered with a web page in its place."], "page")):
            missing_file(page, server, site, name, waits, output, messages, answer)
        broken_hosting(page, server, site)
        serving(site)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
