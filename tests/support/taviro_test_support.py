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


def close_window(display, window):
    """Asks an X window to close as its close button would: WM_DELETE_WINDOW sent to it, with
    no window manager needed."""
    import ctypes

    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.c_void_p]
    x11.XFlush.argtypes = x11.XCloseDisplay.argtypes = [ctypes.c_void_p]

    class ClientMessage(ctypes.Structure):  # XClientMessageEvent, padded to an XEvent's size
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5),
                    ("pad", ctypes.c_long * 12)]

    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise AssertionError(f"cannot open the display {display}")
    try:
        event = ClientMessage(type=33, send_event=1, display=connection, window=int(window),
                              format=32)
        event.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        x11.XSendEvent(connection, int(window), 0, 0, ctypes.byref(event))
        x11.XFlush(connection)
    finally:
        x11.XCloseDisplay(connection)
