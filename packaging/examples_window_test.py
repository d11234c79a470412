#!/usr/bin/python3
"""Each example in its window, under an X server of its own: at its key wait, the screen that
Ctrl+F5 saves has the pixels its headless run wrote; Enter then ends it with status 0.

usage: examples_window_test.py FOLDER NAME... (FOLDER holds NAME, the window's build, and
NAME.png, what NAME-headless wrote)"""

import os
import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

from PIL import Image

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from taviro_test_support import XServer, poll  # noqa: E402

FOLDER, NAMES = Path(sys.argv[1]), sys.argv[2:]


def rgb(path):
    with Image.open(path) as image:
        return list(image.convert("RGB").getdata())


class ExamplesInTheirWindows(unittest.TestCase):
    def test_the_window_shows_what_the_headless_run_wrote(self):
        server = XServer((640, 480))
        self.addCleanup(server.stop)
        env = dict(os.environ, DISPLAY=server.display, ASAN_OPTIONS="detect_leaks=0")
        for name in NAMES:
            with self.subTest(example=name), tempfile.TemporaryDirectory() as folder:
                program = subprocess.Popen([FOLDER / name], cwd=folder, env=env,
                                           stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                           text=True)
                self.addCleanup(program.kill)

                def alive():
                    if program.poll() is not None:
                        raise AssertionError(f"{name} ended with {program.returncode}")

                def window():
                    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name",
                                            f"^{name}$"], env=env, capture_output=True,
                                           text=True, timeout=10).stdout.split()
                    return found[0] if found else None

                def key(keys):
                    subprocess.run(["xdotool", "windowfocus", "--sync", window(), "key", keys],
                                   env=env, check=True, timeout=10)

                shown = poll(window, 20, alive)
                self.assertTrue(shown, f"no window titled {name}")
                expected = rgb(FOLDER / f"{name}.png")

                def shots():
                    return sorted(Path(folder).glob(f"{name}-*.png"))

                def screenshot_as_expected():
                    before = len(shots())
                    key("ctrl+F5")
                    self.assertTrue(poll(lambda: len(shots()) > before, 5, alive),
                                    f"{name} saved no screenshot: {program.stderr}")
                    return rgb(shots()[-1]) == expected

                self.assertTrue(poll(screenshot_as_expected, 20, alive, interval=0.3),
                                f"{name}'s window never showed what its headless run wrote")
                key("Return")
                self.assertEqual(program.wait(timeout=10), 0, program.stderr.read())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
