#!/usr/bin/python3
"""Each example as a web page in headless Chromium, against its headless run.

Installs the web build into a scratch prefix, builds the examples against that install with
emcmake as the guide says and against the web build folder's own package, and against the
native build folder for the headless display; then,
the pages served under the strict Content-Security-Policy of serve.py, checks for each that at
its key wait the page's frame is the picture its headless run wrote, pixel for pixel, that the
canvas holds that picture enlarged by a whole factor without smoothing, that the key hint shows,
and that a key ends the program with status 0; and, with the programs of web_ends/, that a key
and a tap reach the program, and that main's status and its atexit handler's line reach the
page whether a key or a timer woke it last, or a picture the page lacks ended it (which the
page names).

usage: examples_page_test.py WEB_BUILD SOURCE_DIR NATIVE_BUILD
"""

import base64
import io
import os
import subprocess
import sys
import tempfile
from pathlib import Path

from PIL import Image

source = Path(sys.argv[2]).resolve()
sys.path.insert(0, str(source / "tests" / "support"))
from browser_support import Page, Processes, Server, check, failures  # noqa: E402

EXAMPLES = ["greeting", "fade", "text", "sprites"]


def run(args, **kwargs):
    subprocess.run(args, check=True, timeout=600, stdout=subprocess.DEVNULL, **kwargs)


def headless_pictures(native, work):
    """Each example's screen at its key wait, as its headless run writes it."""
    folder = work / "native"
    run(["cmake", "-S", source / "examples", "-B", folder, f"-Dtaviro_DIR={native}"])
    run(["cmake", "--build", folder, "-j4", "--target", *(f"{e}-headless" for e in EXAMPLES)])
    pictures = {}
    for name in EXAMPLES:
        out = work / f"run-{name}"
        out.mkdir()
        run([folder / f"{name}-headless"], cwd=out)
        pictures[name] = Image.open(out / f"{name}.png").convert("RGB")
    return pictures


def web_pages(package, project, folder):
    """A project's pages, built with emcmake against a package of the web build: the -D option
    that names it."""
    run(["emcmake", "cmake", "-S", project, "-B", folder, package, "-DCMAKE_BUILD_TYPE=Release"])
    run(["cmake", "--build", folder, "-j4"])


def canvas(page):
    """The canvas's own pixels at its backing size, once the last frame handed over is painted."""
    page.call("Runtime.evaluate", awaitPromise=True, expression=
              "new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")
    url = page.eval("screen.toDataURL('image/png')")
    return Image.open(io.BytesIO(base64.b64decode(url.split(",", 1)[1]))).convert("RGB")


def example_page(page, url, name, expected):
    page.open(url)
    page.wait_for(f"{name}'s key wait", lambda waits, status: waits == 1 or status is not None)
    check(page.state() == [1, None], f"{name}: the page reaches the key wait")
    check(page.frame() == expected.tobytes(), f"{name}: the page's frame at the key wait is the "
          "headless run's picture, pixel for pixel")
    shown = canvas(page)
    factor = shown.width // 320
    check(factor >= 2 and shown.size == (320 * factor, 200 * factor) and
          shown.tobytes() == expected.resize(shown.size, Image.NEAREST).tobytes(),
          f"{name}: the canvas holds it enlarged {factor} times without smoothing")
    check(page.text("line") == "Press a key or tap to go on", f"{name}: the page tells of the wait")
    page.click()
    page.wait_for(f"{name}'s end", lambda waits, status: status is not None)
    check(page.state() == [1, 0], f"{name}: a click ends the wait, and the program with status 0")


# Programs that end by themselves: how the wait ends, the key waits, status, and output.
ENDINGS = [
    ("ends-key", lambda page: page.key("a", "KeyA", "a"), 1, 3, "key 97\natexit ran\n"),
    ("ends-timer", lambda page: page.tap(100, 100), 1, 3, "key 13\natexit ran\n"),
    ("ends-missing", None, 0, 255, "atexit ran\n"),
]


def ending(page, url, name, action, waits, status, output):
    page.open(url)
    if action:
        page.wait_for(f"{name}'s key wait", lambda w, s: w == 1 or s is not None)
        action(page)
    page.wait_for(f"{name}'s end", lambda w, s: s is not None)
    check(page.state() == [waits, status] and page.eval("taviro.output") == output,
          f"{name}: status {status} after {waits} waits, main's own, with {output!r} printed")
    check(page.text("line").endswith(f"{name} ended with status {status}."),
          f"{name}: the page tells of the end")
    if name == "ends-missing":
        check("The file exd0.dat is missing: the server answered 404" in page.text("line"),
              f"{name}: the page names the file the server lacks")


def main():
    web_build, native = (Path(a).resolve() for a in (sys.argv[1], sys.argv[3]))
    with tempfile.TemporaryDirectory() as scratch, Processes() as processes:
        work = Path(scratch)
        pictures = headless_pictures(native, work)
        prefix = work / "prefix"
        run(["cmake", "--install", web_build, "--prefix", prefix])
        installed = f"-DCMAKE_FIND_ROOT_PATH={prefix}"
        # Through the install, as the guide says, and through the build folder, not installed.
        packages = {"web": installed, "web-build": f"-Dtaviro_DIR={web_build}"}
        for folder, package in packages.items():
            web_pages(package, source / "examples", work / folder)
        web_pages(installed, source / "packaging" / "web_ends", work / "ends")
        with Server(str(work)) as server:
            page = Page(processes, str(work / "profile"))
            for folder in packages:
                for name in EXAMPLES:
                    example_page(page, f"{server.url}{folder}/{name}/", f"{folder} {name}",
                                 pictures[name])
            for name, *case in ENDINGS:
                ending(page, f"{server.url}ends/{name}/", name, *case)
            check(page.eval("troubles") == [], "no policy violation or error on any page")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
