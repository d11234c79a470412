#!/usr/bin/python3
"""Serves the site on 127.0.0.1 as a careful host would: HTTP/1.1 with a strict
Content-Security-Policy, nothing outside the site's folder (a link that leads out of it is not
followed), no folder listed, a connection closed when a request does not come whole within the
time limit, a malformed request answered 400. index.html and sw.js are never kept by a cache;
every other file is kept and revalidated on each use by its ETag, a hash of its contents, since
the site's names carry no hash. Text and data files are sent compressed with gzip to a browser
that takes it. The port is bound before the URL is printed.

usage: serve.py [--timeout SECONDS] SITE [PORT]
  (PORT 8000 by default, 0 for any free one; a port taken ends with status 1)
"""

import argparse
import gzip
import hashlib
import http.server
import io
import os
import stat
import sys
import threading
import time
import urllib.parse

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'")
LIMIT = 10  # seconds for a request to come whole, or for the browser to take a part of a reply

# The intro's pictures and sprites are PCX files, whatever their names end with; its fonts are
# bare bitmaps. A type of its own for each file the site holds, whatever the host's tables say.
PCX = "image/vnd.zbrush.pcx"
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".dat": PCX, ".g": PCX, ".ani": PCX, ".map": PCX,
    ".fnt": "application/octet-stream",
}
UNKNOWN = "application/octet-stream"
PACKED = {"image/png"}  # compressed already
NEVER_KEPT = {"index.html", "sw.js"}  # what a new version is found by


class Malformed(Exception):
    """A request target that names no file."""


class _Deadline(io.RawIOBase):
    """The connection's bytes, so long as the request they belong to is within its time."""

    def __init__(self, handler):
        super().__init__()
        self.handler = handler

    def readable(self):
        return True

    def readinto(self, buffer):
        sock = self.handler.connection
        left = self.handler.deadline - time.monotonic()
        if left <= 0:
            raise TimeoutError("the request did not come whole in time")
        sock.settimeout(left)
        try:
            return sock.recv_into(buffer)
        finally:
            sock.settimeout(self.handler.limit)


def _accepts_gzip(header):
    for choice in (header or "").split(","):
        name, _, parameters = choice.partition(";")
        if name.strip().lower() not in ("gzip", "*"):
            continue
        quality = parameters.strip().lower()
        try:
            return not quality.startswith("q=") or float(quality[2:]) > 0
        except ValueError:
            return False
    return False


class _Bodies:
    """Each file's bytes, hash and gzip form, read again only when the file changed."""

    def __init__(self):
        self.lock = threading.Lock()
        self.known = {}

    def get(self, path, status):
        # A file rewritten changes its ctime, which no one can set back.
        key = (path, status.st_ino, status.st_size, status.st_mtime_ns, status.st_ctime_ns)
        with self.lock:
            if key in self.known:
                return self.known[key]
        with open(path, "rb") as f:
            data = f.read()
        digest = hashlib.sha256(data).hexdigest()[:24]
        packed = gzip.compress(data, 9, mtime=0)
        body = (data, digest, packed if len(packed) < len(data) else None)
        with self.lock:
            self.known = {k: v for k, v in self.known.items() if k[0] != path}
            self.known[key] = body
        return body


_bodies = _Bodies()


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # What a request line that cannot be read is answered in: with a status line and headers.
    default_request_version = "HTTP/1.0"
    timeout = None  # the deadline of each request, below

    def __init__(self, *args, limit=LIMIT, **kwargs):
        self.limit = limit
        self.deadline = time.monotonic() + limit
        super().__init__(*args, **kwargs)

    def setup(self):
        super().setup()
        self.connection.settimeout(self.limit)
        self.rfile = io.BufferedReader(_Deadline(self))

    def handle_one_request(self):
        self.deadline = time.monotonic() + self.limit
        self.cache = "no-store"
        super().handle_one_request()

    def parse_request(self):
        # HTTP/0.9, a line without a version, has no headers to wait for: refused at once.
        if len(self.raw_requestline.split()) == 2:
            self.command, self.close_connection = None, True
            self.request_version = self.default_request_version
            self.requestline = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
            self.send_error(400, None, "A request names its version of HTTP.")
            return False
        return super().parse_request()

    def version_string(self):
        return "serve.py"

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        self.send_header("X-Content-Type-Options", "nosniff")
        self.send_header("Referrer-Policy", "no-referrer")
        self.send_header("Cache-Control", self.cache)
        super().end_headers()

    def log_message(self, *args):
        pass

    def _named_file(self):
        """The path, inside the site, of what the request names; None when it is not there."""
        if not self.path.startswith("/"):
            raise Malformed
        try:
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path, errors="strict")
        except (UnicodeDecodeError, ValueError):
            raise Malformed from None
        parts = path.split("/")
        if "\0" in path or ".." in parts:
            raise Malformed
        return self._inside(self.directory, *[p for p in parts if p not in ("", ".")])

    def _inside(self, *parts):
        """The path the parts join to, every link followed, when it is inside the site."""
        root = os.path.realpath(self.directory)
        found = os.path.realpath(os.path.join(*parts))
        return found if found == root or found.startswith(root + os.sep) else None

    def send_head(self):
        if self.headers.defects:  # a line that is no header, say
            self.send_error(400, None, "The headers are malformed.")
            return None
        if self.request_version == "HTTP/1.1" and "Host" not in self.headers:
            self.send_error(400, None, "An HTTP/1.1 request names its host.")
            return None
        try:
            path = self._named_file()
            status = os.stat(path) if path else None
        except Malformed:
            self.send_error(400, None, "The path is malformed.")
            return None
        except OSError:
            status = None
        index = None
        if status and stat.S_ISDIR(status.st_mode):
            split = urllib.parse.urlsplit(self.path)
            if not split.path.endswith("/"):
                self.send_response(301)
                self.send_header("Location", urllib.parse.urlunsplit(
                    ("", "", split.path + "/", split.query, "")))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return None
            path = index = self._inside(path, "index.html")  # no folder is listed
            try:
                status = os.stat(path) if path else None
            except OSError:
                status = None
        # Nothing but regular files: a FIFO would hold the thread, a device is no page. A file
        # named as a folder is none.
        folder = urllib.parse.urlsplit(self.path).path.endswith("/")
        if not status or not stat.S_ISREG(status.st_mode) or (folder and path != index):
            self.send_error(404)
            return None
        try:
            data, digest, packed = _bodies.get(path, status)
        except OSError:
            self.send_error(404)
            return None
        name = os.path.basename(path)
        kind = TYPES.get(os.path.splitext(name)[1].lower(), UNKNOWN)
        compressible = kind not in PACKED and packed is not None
        gzipped = compressible and _accepts_gzip(self.headers.get("Accept-Encoding"))
        tag = f'"{digest}-gzip"' if gzipped else f'"{digest}"'
        self.cache = "no-store" if name in NEVER_KEPT else "no-cache"
        offered = [t.strip().removeprefix("W/") for t in
                   self.headers.get("If-None-Match", "").split(",")]
        fresh = tag in offered or "*" in offered
        self.send_response(304 if fresh else 200)
        self.send_header("ETag", tag)
        if compressible:
            self.send_header("Vary", "Accept-Encoding")
        if fresh:
            self.end_headers()
            return None
        body = packed if gzipped else data
        self.send_header("Content-Type", kind)
        if gzipped:
            self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        return io.BytesIO(body)


class Server(http.server.ThreadingHTTPServer):
    request_queue_size = 128  # a page's burst of requests is not turned away
    def handle_error(self, request, address):
        # A browser gone or too slow is no fault; anything else is one line, never a traceback.
        error = sys.exc_info()[1]
        if not isinstance(error, (ConnectionError, TimeoutError)):
            print(f"serve.py: {address[0]}:{address[1]}: {type(error).__name__}: {error}",
                  file=sys.stderr, flush=True)


def make_server(site, port, limit=LIMIT):
    """The server on 127.0.0.1:port (0: any free one), bound; OSError when it cannot be."""
    def handler(*args):
        return Handler(*args, directory=site, limit=limit)
    return Server(("127.0.0.1", port), handler)


def main():
    parser = argparse.ArgumentParser(prog="serve.py", description="Serves the site.")
    parser.add_argument("--timeout", type=float, default=LIMIT, metavar="SECONDS",
                        help=f"for a request to come whole (default {LIMIT})")
    parser.add_argument("site")
    parser.add_argument("port", nargs="?", type=int, default=8000)
    arguments = parser.parse_args()
    if not os.path.isdir(arguments.site):
        print(f"serve.py: {arguments.site} is not a folder", file=sys.stderr)
        return 2
    if arguments.timeout <= 0 or not 0 <= arguments.port <= 65535:
        parser.error("the time limit must be above 0, the port from 0 to 65535")
    try:
        server = make_server(arguments.site, arguments.port, arguments.timeout)
    except OSError as e:
        print(f"Cannot serve on port {arguments.port}: {e.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    print(f"The intro is at http://127.0.0.1:{port}/ (Ctrl+C stops the server)", flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
