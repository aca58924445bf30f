# A small HTTP(S) server on 127.0.0.1 for the download tests. It serves one
# 16 x 16 PNG in the ways a real server may (slowly too), redirects to any
# address (/goto?ADDRESS), writes its port to PORTFILE once
# it listens, logs each connection and request line to LOGFILE, and ends by
# itself after 120 seconds.
#
#   python3 loopbackserver.py PORTFILE LOGFILE [CERT KEY]
import base64
import http.server
import socketserver
import ssl
import struct
import sys
import threading
import time
import urllib.parse
import zlib

port_file, log_file = sys.argv[1], sys.argv[2]
log_lock = threading.Lock()


def log(line):
    with log_lock, open(log_file, "a") as f:
        f.write(line + "\n")


def png_16x16():
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b""
    for y in range(16):
        rows += b"\0" + bytes(v for x in range(16) for v in (x * 16, y * 16, (x * 7 + y * 13) % 256))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 16, 16, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows, 0)) + chunk(b"IEND", b""))


PNG = png_16x16()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        auth = self.headers.get("Authorization", "")
        proxy_auth = self.headers.get("Proxy-Authorization", "")
        decode = lambda v: base64.b64decode(v.split(" ", 1)[1]).decode() if v.startswith("Basic ") else ""
        log("GET %s auth=%s proxyauth=%s agent=%s" %
            (self.path, decode(auth), decode(proxy_auth), self.headers.get("User-Agent", "")))
        parts = urllib.parse.urlsplit(self.path)
        path = parts.path
        if path == "/pic.png":
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(PNG)))
            self.end_headers()
            self.wfile.write(PNG)
        elif path == "/chunked.png":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(PNG), 100):
                part = PNG[i:i + 100]
                self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/cut.png":
            self.send_response(200)
            self.send_header("Content-Length", str(len(PNG)))
            self.end_headers()
            self.wfile.write(PNG[:len(PNG) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif path == "/stall.png":
            self.send_response(200)
            self.send_header("Content-Length", str(len(PNG)))
            self.end_headers()
            self.wfile.write(PNG[:50])
            self.wfile.flush()
            time.sleep(20)
            self.close_connection = True
        elif path == "/drip.png":
            # The picture a few bytes at a time, spread over ?seconds: never
            # stalled, never done in a hurry.
            seconds = float(urllib.parse.parse_qs(parts.query).get("seconds", ["1"])[0])
            self.send_response(200)
            self.send_header("Content-Length", str(len(PNG)))
            self.end_headers()
            steps = 40
            step = (len(PNG) + steps - 1) // steps
            for i in range(0, len(PNG), step):
                self.wfile.write(PNG[i:i + step])
                self.wfile.flush()
                time.sleep(seconds / steps)
        elif path == "/goto":
            # Onwards to the address after the "?", as it stands.
            self.redirect(self.path.split("?", 1)[1])
        elif path == "/redirect":
            self.redirect("/pic.png")
        elif path == "/loop":
            self.redirect("/loop")
        elif path == "/toftp":
            self.redirect("ftp://127.0.0.1:%d/pic.png" % self.server.server_address[1])
        else:
            body = b"<html><body>not here</body></html>"
            self.send_response(404)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    def redirect(self, where):
        self.send_response(302)
        self.send_header("Location", where)
        self.send_header("Content-Length", "0")
        self.end_headers()


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True

    def process_request(self, request, client_address):
        log("CONNECT")
        super().process_request(request, client_address)


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True, do_handshake_on_connect=False)
threading.Timer(120, server.shutdown).start()
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
import os
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
