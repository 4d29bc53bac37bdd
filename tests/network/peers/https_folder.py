#!/usr/bin/python3
"""Serves the folder ROOT over HTTPS with the certificate CERT and its key KEY
(PEM files), as a server that pretends to be another would.

Usage: https_folder.py PORT ROOT CERT KEY"""

import functools
import http.server
import ssl
import sys

port, root, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, format, *args):
        pass


context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(cert, key)
server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
server.daemon_threads = True
server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
