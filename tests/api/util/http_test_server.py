#!/usr/bin/env python3
"""Loopback HTTP(S) server for the HTTP GET tests, on Python's http.server.

Usage: http_test_server.py [certificate-and-key.pem]
Prints the port it listens on (127.0.0.1, chosen by the system), then serves until killed.
"""
import http.server
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle(self):
        # A client that gave up closes early; that is no error of the server's.
        try:
            super().handle()
        except (BrokenPipeError, ConnectionResetError):
            pass

    def send_body(self, status, body, chunked=False):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        if chunked:
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 7):
                piece = body[start:start + 7]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def do_GET(self):
        if self.path == "/ATS/page.asp":
            self.send_body(200, b"10.0.0.1:443|10.0.0.2:443")
        elif self.path == "/chunked":
            self.send_body(200, b"chunked body in many small pieces", chunked=True)
        elif self.path == "/big-chunked":
            self.send_body(200, b"x" * 100, chunked=True)
        elif self.path == "/moved":
            self.send_response(302)
            self.send_header("Location", "/ATS/page.asp")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/loop":
            self.send_response(302)
            self.send_header("Location", "/loop")
            self.send_header("Content-Length", "0")
            self.end_headers()
        elif self.path == "/agent":
            self.send_body(200, self.headers.get("User-Agent", "").encode())
        elif self.path == "/slow":
            time.sleep(3)
            self.send_body(200, b"too late")
        elif self.path.startswith("/slow-chain/"):
            # Every hop answers within any single time-out; the chain as a whole takes long.
            left = int(self.path[len("/slow-chain/"):])
            time.sleep(1)
            if left == 0:
                self.send_body(200, b"end of the chain")
            else:
                self.send_response(302)
                self.send_header("Location", "/slow-chain/%d" % (left - 1))
                self.send_header("Content-Length", "0")
                self.end_headers()
        elif self.path == "/drip":
            # The headers at once, then a 20-byte body one byte every 250 ms.
            self.send_response(200)
            self.send_header("Content-Length", "20")
            self.end_headers()
            self.wfile.flush()
            for _ in range(20):
                time.sleep(0.25)
                self.wfile.write(b"x")
                self.wfile.flush()
        else:
            self.send_body(404, b"not here")


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) > 1:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
