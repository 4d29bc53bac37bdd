#!/usr/bin/python3
"""HTTP answers the downloader tests need that a folder server cannot give:
compressed bodies, chosen Last-Modified texts, slow and stalled answers,
redirects, lying lengths, refused HEAD requests and an echo of the request.

Usage: http_peer.py PORT"""

import gzip
import sys
import threading
import time
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

requests = []
requests_lock = threading.Lock()


def body_of(size):
    line = b"0123456789abcdef0123456789abcdef0123456789abcdef012345678\n"
    return (line * (size // len(line) + 1))[:size]


class Handler(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def send(self, status, body, head, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        if not any(name == "Content-Length" for name, _ in headers):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def answer(self, head):
        url = urlsplit(self.path)
        query = {k: v[0] for k, v in parse_qs(url.query).items()}
        size = int(query.get("size", "1000"))
        if url.path != "/requests":
            with requests_lock:
                requests.append("%s %s" % (self.command, self.path))
        if url.path == "/requests":
            with requests_lock:
                self.send(200, "".join(r + "\n" for r in requests).encode(), head)
        elif url.path == "/gzip":
            self.send(200, gzip.compress(body_of(size)), head, [("Content-Encoding", "gzip")])
        elif url.path == "/deflate":
            self.send(200, zlib.compress(body_of(size)), head, [("Content-Encoding", "deflate")])
        elif url.path == "/compress":
            self.send(200, body_of(size), head, [("Content-Encoding", "x-unknown")])
        elif url.path == "/dated":
            self.send(200, body_of(size), head, [("Last-Modified", query.get("lm", ""))])
        elif url.path == "/nohead":
            self.send(405 if head else 200, b"" if head else body_of(size), head)
        elif url.path == "/echo":
            self.send(200, str(self.headers).encode(), head)
        elif url.path == "/named":
            self.send(200, body_of(size), head,
                      [("Content-Disposition", 'attachment; filename="../escaped.txt"')])
        elif url.path == "/loop":
            self.send(302, b"", head, [("Location", "/loop")])
        elif url.path == "/redirect":
            self.send(302, b"", head, [("Location", query["to"])])
        elif url.path == "/lie":
            declared, actual = int(query["declared"]), int(query["actual"])
            self.send(200, body_of(actual), head, [("Content-Length", str(declared))])
            self.close_connection = True
        elif url.path == "/slow":
            # size bytes in pieces of `chunk` every `delay` ms
            chunk, delay = int(query.get("chunk", "100")), int(query.get("delay", "100")) / 1000.0
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            if not head:
                data = body_of(size)
                for at in range(0, size, chunk):
                    self.wfile.write(data[at:at + chunk])
                    self.wfile.flush()
                    time.sleep(delay)
        elif url.path == "/stall-answer":
            time.sleep(600)
        elif url.path == "/stall-body":
            first = int(query.get("first", "1000"))
            self.send_response(200)
            self.send_header("Content-Length", str(size))
            self.end_headers()
            self.wfile.write(body_of(size)[:first])
            self.wfile.flush()
            time.sleep(600)
        elif url.path == "/big":
            self.send(200, body_of(size), head)
        else:
            self.send(404, b"no such page", head)


if __name__ == "__main__":
    server = ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Handler)
    server.daemon_threads = True
    server.serve_forever()
