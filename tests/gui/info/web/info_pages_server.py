#!/usr/bin/env python3
"""Pages for the embedded browser's tests on a loopback port the system chooses, over TLS with
the certificate file given (chain, then key). Prints the port, then serves until killed.

Every page's title names its path; /popup.html asks for a new window on /opened.html,
/popup-space.html for one on "/opened%20page.html" (an encoded space), /popup-away.html for one
on /tall.html of another site (localhost instead of 127.0.0.1); /tall.html is taller and wider
than a window, so it scrolls both ways."""
import http.server
import ssl
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/popup.html":
            body = ("<html><head><title>popup</title></head><body>"
                    "<script>window.open('/opened.html');</script></body></html>")
        elif path == "/popup-space.html":
            body = ("<html><head><title>popup</title></head><body>"
                    "<script>window.open('/opened%20page.html');</script></body></html>")
        elif path == "/popup-away.html":
            body = ("<html><head><title>popup</title></head><body><script>"
                    "window.open('https://localhost:' + location.port + '/tall.html');"
                    "</script></body></html>")
        elif path == "/tall.html":
            body = ("<html><head><title>/tall.html</title></head><body>"
                    "<div style='height:5000px;width:5000px'>Served to the embedded browser.</div>"
                    "</body></html>")
        else:
            query = self.path[len(path):]
            body = ("<html><head><title>%s%s</title></head><body><h1>%s%s</h1>"
                    "<p>Served to the embedded browser.</p></body></html>"
                    % (path, query, path, query))
        data = body.encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *args):
        pass


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
