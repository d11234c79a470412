"""What the Python tests share: waits with a time limit that give up at once when a process they
depend on has ended, and an X server of a test's own. A script finds this folder beside its own
path, as tests/window_test.py and programs/web/browser_test.py do."""

import os
import select
import subprocess
import time


def poll(condition, seconds, alive=None, interval=0.02):
    """The first true value of condition() within the given seconds, else None. alive() is
    called between tries and raises when a process the wait depends on has ended."""
    end = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if alive:
            alive()
        if time.monotonic() > end:
            return None
        time.sleep(interval)


def wait_until(what, condition, seconds, alive=None):
    """As poll, failing when the time is up."""
    value = poll(condition, seconds, alive)
    if not value:
        raise AssertionError(f"timed out after {seconds} s waiting for {what}")
    return value


class XServer:
    """Xvfb on a display number it finds free itself, with one screen of the given size."""

    def __init__(self, size):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", "%dx%dx24" % size,
             "-nolisten", "tcp", "-noreset"], pass_fds=[write], stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""

        def number_written():
            nonlocal number
            if select.select([read], [], [], 0.1)[0]:
                number += os.read(read, 16)
            return number.endswith(b"\n")

        try:
            wait_until("Xvfb's display number", number_written, 10, alive=self.assert_running)
        except BaseException:
            self.stop()
            raise
        finally:
            os.close(read)
        self.display = ":" + number.decode().strip()

    def assert_running(self):
        if self.process.poll() is not None:
            raise AssertionError(f"Xvfb ended with {self.process.returncode}")

    def stop(self):
        """Ends the server as a kill would, but lets it remove its socket and lock file."""
        if self.process.poll() is None:
            self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait(timeout=10)
