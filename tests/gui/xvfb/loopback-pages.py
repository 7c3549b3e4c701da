#!/usr/bin/env python3
"""The information pages for the real program's browser on a virtual display: any address is a
page on a flat colour, #14a05a, whose text names its path. Once the page has drawn, its script
sends the text the browser shows back as GET /seen?<text>; each such report is one line
"seen <path> <text>" on standard output, after the port, which comes first.

    loopback-pages.py <certificate chain and key, PEM>"""
import http.server
import ssl
import sys
import urllib.parse

PAGE = """<html><head><title>Loopback page</title>
<style>html, body {{ margin: 0; height: 100%; background: #14a05a; color: #ffffff;
font: bold 20px sans-serif; }}</style></head>
<body><p id="text">Loopback page {path}</p>
<script>
requestAnimationFrame(function () {{
  requestAnimationFrame(function () {{
    var text = document.getElementById('text').innerText;
    fetch('/seen?' + encodeURIComponent(location.pathname) + '&' + encodeURIComponent(text));
  }});
}});
</script></body></html>"""


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        path, _, query = self.path.partition("?")
        if path == "/seen":
            page, _, text = query.partition("&")
            print("seen %s %s" % (urllib.parse.unquote(page), urllib.parse.unquote(text)),
                  flush=True)
            self.send_response(204)
            self.end_headers()
            return
        if path == "/favicon.ico":
            self.send_response(404)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        data = PAGE.format(path=path).encode("utf-8")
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
