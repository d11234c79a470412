#!/usr/bin/python3
"""Another project's program on the installed window library, under an X server of its own:
its own name on its window (title and class) and in its messages, and each way the user ends
it from the window, with its status and whether its atexit handler ran.

usage: visitor_test.py VISITOR..."""

import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "tests" / "support"))
from taviro_test_support import XServer, close_window, wait_until  # noqa: E402

PROGRAMS = sys.argv[1:]
GOODBYE = "visitor: the atexit handler ran"


class Visitor:
    def __init__(self, program, display, *args):
        self.env = dict(os.environ, DISPLAY=display, ASAN_OPTIONS="detect_leaks=0")
        self.out = tempfile.TemporaryFile("w+")
        self.process = subprocess.Popen([program, *args], env=self.env, stdout=self.out,
                                        stderr=subprocess.STDOUT)
        wait_until("the window", lambda: "the window is up" in self.output(), 20,
                   alive=self.assert_running)

    def assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"ended with {self.process.returncode}: {self.output()}")

    def output(self):
        self.out.seek(0)
        return self.out.read()

    def window(self):
        found = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.process.pid), "--name", "^visitor$"], env=self.env,
                               capture_output=True, text=True, timeout=10)
        return found.stdout.split()[0] if found.stdout.split() else None

    def key(self, key):
        subprocess.run(["xdotool", "windowfocus", "--sync", self.window(), "key", key],
                       env=self.env, timeout=10, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait(timeout=10)
        self.out.close()


class VisitorTest(unittest.TestCase):
    def setUp(self):
        self.server = XServer((640, 480))
        self.visitors = []

    def tearDown(self):
        for v in self.visitors:
            v.stop()
        self.server.stop()

    def start(self, program, *args):
        visitor = Visitor(program, self.server.display, *args)
        self.visitors.append(visitor)
        wait_until("the window shown", visitor.window, 10, alive=visitor.assert_running)
        return visitor

    def assert_ends(self, visitor, status, seconds=3):
        try:
            visitor.process.wait(timeout=seconds)
        except subprocess.TimeoutExpired:
            self.fail(f"still running {seconds} s later: {visitor.output()}")
        self.assertEqual(visitor.process.returncode, status, visitor.output())

    def test_its_own_name_on_the_window_and_in_its_messages(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                visitor = self.start(program)
                window_class = subprocess.run(["xprop", "-id", visitor.window(), "WM_CLASS"],
                                              env=visitor.env, capture_output=True, text=True,
                                              timeout=10).stdout
                self.assertEqual(window_class, 'WM_CLASS(STRING) = "visitor", "visitor"\n')
                env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
                run = subprocess.run([program], env=dict(env, ASAN_OPTIONS="detect_leaks=0"),
                                     capture_output=True, text=True, timeout=10)
                self.assertEqual(run.returncode, 1)
                self.assertEqual(run.stderr,
                                 "visitor: no display to open the window on: DISPLAY is not set\n")

    def test_each_end_from_the_window_runs_the_atexit_handler(self):
        cases = [("the window closed", lambda v: close_window(self.server.display, v.window()), 0),
                 ("Ctrl+C", lambda v: v.key("ctrl+c"), 130),
                 ("Ctrl+Break", lambda v: v.key("ctrl+Pause"), 130),
                 ("SIGINT", lambda v: v.process.send_signal(signal.SIGINT), 130)]
        for program in PROGRAMS:
            for what, action, status in cases:
                with self.subTest(program=program, end=what):
                    visitor = self.start(program)
                    action(visitor)
                    self.assert_ends(visitor, status)
                    self.assertEqual(visitor.output().count(GOODBYE), 1, visitor.output())

    def test_a_program_that_no_longer_waits_ends_at_a_second_sigint(self):
        for program in PROGRAMS:
            with self.subTest(program=program):
                visitor = self.start(program, "busy")
                visitor.process.send_signal(signal.SIGINT)
                time.sleep(0.5)
                visitor.assert_running()
                visitor.process.send_signal(signal.SIGINT)
                self.assert_ends(visitor, 130)
                self.assertNotIn(GOODBYE, visitor.output())


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
