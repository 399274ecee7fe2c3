#!/usr/bin/env python3
"""A release service on loopback for the toolchain tests: serves the files
under ROOT; a request for PATH answers 302 to the text of PATH.redirect when
that file exists. Writes its port into PORTFILE, then serves until killed;
every request path is appended to ROOT/../requests.log.

usage: release_server.py ROOT PORTFILE"""
import http.server
import os
import sys

root = os.path.abspath(sys.argv[1])
log = os.path.join(os.path.dirname(root), "requests.log")


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)

    def redirected(self):
        with open(log, "a") as f:
            f.write(self.path + "\n")
        target = os.path.join(root, self.path.lstrip("/")) + ".redirect"
        if not os.path.isfile(target):
            return False
        with open(target) as f:
            location = f.read().strip()
        self.send_response(302)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        self.end_headers()
        return True

    def do_GET(self):
        if not self.redirected():
            super().do_GET()

    def do_HEAD(self):
        if not self.redirected():
            super().do_HEAD()

    def log_message(self, *a):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write("%d\n" % server.server_address[1])
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
