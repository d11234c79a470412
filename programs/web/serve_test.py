#!/usr/bin/python3
"""serve.py run as a program on a free port over a small site of its own: nothing served from
outside the site's folder, no folder listed, idle and slow connections closed in time, malformed
requests answered 400 without a traceback, HTTP/1.1 with its headers, each file's type, caching
and compression. Every wait has a time limit and gives up when the server has ended.

usage: serve_test.py [unittest options]"""

import gzip
import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent.parent / "tests" / "support"))
from taviro_test_support import wait_until  # noqa: E402

LIMIT = 1.0  # the server's time limit for a request, in seconds
POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'")
PCX = "image/vnd.zbrush.pcx"
TEXT = b"<!DOCTYPE html>\n" + b"<p>The intro of TAVIRO, page after page.</p>\n" * 40
# Each file of the site: its type, whether gzip may carry it, and how long a cache keeps it.
FILES = {
    "index.html": ("text/html; charset=utf-8", True, "no-store"),
    "sw.js": ("text/javascript; charset=utf-8", True, "no-store"),
    "page.js": ("text/javascript; charset=utf-8", True, "no-cache"),
    "page.css": ("text/css; charset=utf-8", True, "no-cache"),
    "taviro.webmanifest": ("application/manifest+json", True, "no-cache"),
    "taviro.wasm": ("application/wasm", True, "no-cache"),
    "exd0.dat": (PCX, True, "no-cache"),
    "title.g": (PCX, True, "no-cache"),
    "d1a.ani": (PCX, True, "no-cache"),
    "wm.map": (PCX, True, "no-cache"),
    "hangulg.fnt": ("application/octet-stream", True, "no-cache"),
    "icon-32.png": ("image/png", False, "no-cache"),
    "notes.xyz": ("application/octet-stream", True, "no-cache"),
}


def make_site(root):
    """ROOT/www, the folder served, holding site/ with every file of FILES, a folder without an
    index, a FIFO, links inside and out; ROOT/outside beside it."""
    site, outside = root / "www" / "site", root / "outside"
    (site / "sub").mkdir(parents=True)
    outside.mkdir()
    for n, name in enumerate(FILES):
        (site / name).write_bytes(TEXT + name.encode() * (n + 1))
    (site / "sub" / "inner.js").write_bytes(b"// inner\n")
    (outside / "secret.txt").write_bytes(b"not for the web\n")
    os.symlink("../../outside/secret.txt", site / "out-file.txt")
    os.symlink(outside, site / "out-folder")
    os.symlink("/etc/passwd", site / "passwd")
    os.symlink("page.js", site / "in-file.js")
    os.symlink("sub", site / "in-folder")
    (site / "linked").mkdir()
    os.symlink("../../../outside/secret.txt", site / "linked" / "index.html")
    os.mkfifo(site / "fifo.js")
    return site


class ServerTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="taviro-serve-")
        root = Path(cls.scratch.name)
        cls.site = make_site(root)
        cls.errors = open(root / "stderr", "w+")
        cls.server = subprocess.Popen(
            ["/usr/bin/python3", str(HERE / "serve.py"), "--timeout", str(LIMIT), str(root / "www"),
             "0"],
            stdout=subprocess.PIPE, stderr=cls.errors, text=True)
        line = []

        def url():
            if cls.server.poll() is not None:
                raise AssertionError(f"serve.py ended with status {cls.server.returncode}")
            line.append(cls.server.stdout.readline())
            return "127.0.0.1:" in line[-1]

        wait_until("serve.py's URL", url, 10)
        cls.port = int(line[-1].split("127.0.0.1:")[1].split("/")[0])

    @classmethod
    def tearDownClass(cls):
        cls.server.terminate()
        try:
            cls.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            cls.server.kill()
            cls.server.wait()
        cls.server.stdout.close()
        cls.errors.close()
        cls.scratch.cleanup()

    def setUp(self):
        self.errors.seek(0, os.SEEK_END)
        self.said = self.errors.tell()

    def tearDown(self):
        self.assertIsNone(self.server.poll(), "serve.py ended")
        self.errors.seek(self.said)
        self.assertEqual(self.errors.read(), "", "serve.py wrote on standard error")

    def get(self, path, headers=None, method="GET"):
        """(status, headers, body) of one request on a connection of its own."""
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            c.request(method, path, headers=headers or {})
            r = c.getresponse()
            return r.status, r, r.read()
        finally:
            c.close()

    def connect(self):
        s = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        self.addCleanup(s.close)
        return s

    def raw(self, request):
        """The whole answer to bytes sent as they are, up to the server's close."""
        s = self.connect()
        s.sendall(request)
        answer = b""
        while chunk := s.recv(65536):
            answer += chunk
        return answer

    def closed_after(self, s, sending=None):
        """Seconds until the server closes s, sending a byte of sending every 0.2 s meanwhile;
        what it sent back."""
        start, answer = time.monotonic(), b""
        s.settimeout(0.2)
        while time.monotonic() - start < 10:
            if sending:
                s.send(sending[:1])
                sending = sending[1:]
            try:
                chunk = s.recv(65536)
            except socket.timeout:
                continue
            except ConnectionResetError:
                break
            if not chunk:
                break
            answer += chunk
        return time.monotonic() - start, answer

    def test_nothing_outside_the_site_is_served(self):
        for path in ("/site/out-file.txt", "/site/out-folder/secret.txt", "/site/passwd",
                     "/site/linked/",
                     "/site/fifo.js", "/site/missing.js", "/site/page.js/"):
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 404)
                self.assertNotIn(b"not for the web", body)
                self.assertNotIn(b"root:", body)
        # Links that stay inside are followed.
        self.assertEqual(self.get("/site/in-file.js")[2], (self.site / "page.js").read_bytes())
        self.assertEqual(self.get("/site/in-folder/inner.js")[2], b"// inner\n")
        # What names a folder outside is "..", which no browser sends.
        for path in ("/../outside/secret.txt", "/site/%2e%2e/../outside/secret.txt"):
            self.assertEqual(self.get(path)[0], 400, path)

    def test_no_folder_is_listed(self):
        status, r, _ = self.get("/site")
        self.assertEqual((status, r.getheader("Location")), (301, "/site/"))
        self.assertEqual(self.get("/site/?v=2")[2], (self.site / "index.html").read_bytes())
        for path in ("/", "/site/sub/", "/site/out-folder/", "/site/in-folder/"):
            with self.subTest(path=path):
                status, _, body = self.get(path)
                self.assertEqual(status, 404)
                for name in ("inner.js", "index.html", "secret.txt", "site"):
                    self.assertNotIn(name.encode(), body)

    def test_an_idle_connection_is_closed_in_time(self):
        seconds, answer = self.closed_after(self.connect())
        self.assertGreater(seconds, LIMIT * 0.8)
        self.assertLess(seconds, LIMIT + 1.5)
        self.assertEqual(answer, b"")
        # Also after an answer, on a connection kept open for the next request.
        s = self.connect()
        s.sendall(b"GET /site/page.js HTTP/1.1\r\nHost: x\r\n\r\n")
        seconds, answer = self.closed_after(s)
        self.assertTrue(answer.startswith(b"HTTP/1.1 200 "), answer[:40])
        self.assertLess(seconds, LIMIT + 1.5)

    def test_a_slow_request_is_cut_off_in_time(self):
        # A byte every 0.2 s: each comes well within the limit, the request never does.
        seconds, answer = self.closed_after(
            self.connect(), b"GET /site/page.js HTTP/1.1\r\nHost: x\r\nX-Slow: " + b"x" * 200)
        self.assertLess(seconds, LIMIT + 1.5)
        self.assertNotIn(b"200 OK", answer)

    def test_a_connection_serves_requests_one_after_another(self):
        c = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        self.addCleanup(c.close)
        for name in ("page.js", "exd0.dat", "index.html"):
            c.request("GET", "/site/" + name)
            r = c.getresponse()
            self.assertEqual((r.version, r.status), (11, 200))
            self.assertEqual(r.read(), (self.site / name).read_bytes())
        # Two requests sent at once are answered in turn.
        answer = self.raw(b"GET /site/page.js HTTP/1.1\r\nHost: x\r\n\r\n"
                          b"GET /site/sw.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        self.assertEqual(answer.count(b"HTTP/1.1 200 OK\r\n"), 2)

    def test_a_malformed_request_is_answered_400(self):
        for request in (b"GET /site/%00 HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET /site/page%00.js HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET /site/%ff%fe HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET /site/%ed%a0%80 HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET site/page.js HTTP/1.1\r\nHost: x\r\n\r\n",
                        b"GET /site/page.js HTTP/1.1\r\n\r\n",  # no host
                        b"GET /site/page.js HTTP/9.9\r\nHost: x\r\n\r\n",
                        b"GET\r\n\r\n",
                        b"GET /site/page.js\r\n",  # HTTP/0.9
                        b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n",
                        b"GET /site/page.js HTTP/1.1\r\nHost: x\r\nBroken\r\n\r\n"):
            with self.subTest(request=request):
                answer = self.raw(request)
                self.assertRegex(answer, rb"^HTTP/1\.[01] (400|505) ")
                self.assertIn(b"Content-Security-Policy: " + POLICY.encode(), answer)

    def test_every_answer_speaks_http_1_1_with_the_policy(self):
        for path in ("/site/", "/site/page.js", "/site/missing.js", "/site"):
            with self.subTest(path=path):
                _, r, _ = self.get(path)
                self.assertEqual(r.version, 11)
                self.assertEqual(r.getheader("Content-Security-Policy"), POLICY)
                self.assertEqual(r.getheader("X-Content-Type-Options"), "nosniff")
                self.assertEqual(r.getheader("Referrer-Policy"), "no-referrer")
                self.assertIsNotNone(r.getheader("Cache-Control"))
                self.assertNotIn("Python", r.getheader("Server", ""))

    def test_each_file_has_its_type_caching_and_compression(self):
        for name, (kind, compressed, cache) in FILES.items():
            with self.subTest(name=name):
                data = (self.site / name).read_bytes()
                status, r, body = self.get("/site/" + name)
                self.assertEqual((status, body), (200, data))
                self.assertEqual(r.getheader("Content-Type"), kind)
                self.assertEqual(r.getheader("Cache-Control"), cache)
                self.assertIsNone(r.getheader("Content-Encoding"))
                for accepted in ("gzip", "deflate, gzip;q=0.5, br", "*"):
                    status, r, body = self.get("/site/" + name, {"Accept-Encoding": accepted})
                    self.assertEqual(status, 200)
                    self.assertEqual(r.getheader("Content-Encoding"),
                                     "gzip" if compressed else None)
                    self.assertEqual(gzip.decompress(body) if compressed else body, data)
                    self.assertEqual(int(r.getheader("Content-Length")), len(body))
                    if compressed:
                        self.assertLess(len(body), len(data) / 4)
                        self.assertEqual(r.getheader("Vary"), "Accept-Encoding")
                for refused in ("gzip;q=0", "identity", "br"):
                    self.assertIsNone(self.get("/site/" + name, {"Accept-Encoding": refused})[1]
                                      .getheader("Content-Encoding"), refused)
                # HEAD: the same headers, no body.
                status, r, body = self.get("/site/" + name, method="HEAD")
                self.assertEqual((status, body, r.getheader("Content-Length")),
                                 (200, b"", str(len(data))))
        self.assertEqual(self.get("/site/")[1].getheader("Cache-Control"), "no-store")

    def test_a_file_is_revalidated_by_its_contents(self):
        path = self.site / "page.css"
        for encoding in ("identity", "gzip"):
            with self.subTest(encoding=encoding):
                asked = {"Accept-Encoding": encoding}
                _, r, _ = self.get("/site/page.css", asked)
                tag = r.getheader("ETag")
                status, r, body = self.get("/site/page.css", {**asked, "If-None-Match": tag})
                self.assertEqual((status, body, r.getheader("ETag")), (304, b"", tag))
                self.assertEqual(r.getheader("Cache-Control"), "no-cache")
                # A new build of the same size with the same time stamp is a new file.
                old = path.read_bytes()
                stamp = path.stat()
                path.write_bytes(old.upper())
                os.utime(path, ns=(stamp.st_atime_ns, stamp.st_mtime_ns))
                try:
                    status, r, body = self.get("/site/page.css",
                                               {**asked, "If-None-Match": tag})
                    self.assertEqual(status, 200)
                    self.assertNotEqual(r.getheader("ETag"), tag)
                    self.assertEqual(gzip.decompress(body) if encoding == "gzip" else body,
                                     old.upper())
                finally:
                    path.write_bytes(old)
        # The two encodings are two representations.
        tags = {self.get("/site/page.css", {"Accept-Encoding": e})[1].getheader("ETag")
                for e in ("identity", "gzip")}
        self.assertEqual(len(tags), 2)


if __name__ == "__main__":
    unittest.main(verbosity=2)
