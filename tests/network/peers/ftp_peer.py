#!/usr/bin/python3
"""An FTP server for the downloader tests: the folder ROOT for the user
"orvane" (password "secret"), the user "nopass" (empty password) and
anonymous. Logins, directory changes and files sent are written to LOG.

With "slow" after LOG, data connections carry 20000 bytes a second.

Usage: ftp_peer.py PORT ROOT LOG [slow]"""

import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer

port, root, log_name = int(sys.argv[1]), sys.argv[2], sys.argv[3]


def note(text):
    with open(log_name, "a") as log:
        log.write(text + "\n")


class Handler(FTPHandler):
    def on_login(self, username):
        note("LOGIN %s" % username)

    def on_login_failed(self, username, password):
        note("REFUSED %s" % username)

    def ftp_CWD(self, path):
        note("CWD %s" % path)
        return super().ftp_CWD(path)

    def ftp_RETR(self, file):
        note("RETR %s" % file)
        return super().ftp_RETR(file)


logging.basicConfig(level=logging.ERROR)
authorizer = DummyAuthorizer()
authorizer.add_user("orvane", "secret", root, perm="elr")
authorizer.add_user("nopass", "", root, perm="elr")
authorizer.add_anonymous(root)
Handler.authorizer = authorizer
Handler.passive_ports = None
Handler.auth_failed_timeout = 0.1  # a refused login answers at once
if sys.argv[4:] == ["slow"]:
    ThrottledDTPHandler.write_limit = 20000
    Handler.dtp_handler = ThrottledDTPHandler
server = FTPServer(("127.0.0.1", port), Handler)
server.serve_forever()
