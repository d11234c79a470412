#!/usr/bin/python3
"""Serves the site on 127.0.0.1 as a careful host would, with a strict Content-Security-Policy;
the port is bound before the URL is printed.

usage: serve.py SITE [PORT]   (PORT 8000 by default; a port taken ends with status 1)
"""

import functools
import http.server
import sys

POLICY = ("default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; style-src 'self'; "
          "img-src 'self'")


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json"}

    def end_headers(self):
        self.send_header("Content-Security-Policy", POLICY)
        super().end_headers()

    def log_message(self, *args):
        pass


def main():
    if len(sys.argv) not in (2, 3) or (len(sys.argv) == 3 and not sys.argv[2].isdigit()):
        print("usage: serve.py SITE [PORT]", file=sys.stderr)
        return 2
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    try:
        server = http.server.ThreadingHTTPServer(
            ("127.0.0.1", port), functools.partial(Handler, directory=sys.argv[1]))
    except OSError as e:
        print(f"Cannot serve on port {port}: {e.strerror}", file=sys.stderr)
        return 1
    print(f"The intro is at http://127.0.0.1:{port}/ (Ctrl+C stops the server)", flush=True)
    with server:
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
