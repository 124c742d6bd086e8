#!/usr/bin/env python3
"""A real HTTPS server on loopback for the update tests, the download benchmark and the Wine suite.

    https_server.py DIR

DIR is the server's own folder. At start the server makes a test CA with the openssl command in
DIR (unless DIR already holds one): "ca.pem" (the CA the client trusts), "untrusted-ca.pem" (a
second CA nobody trusts), and the server certificates below. It then listens on 127.0.0.1 and
writes "ports.json" (written last, whole, so its presence means the server is ready):

    main       TLS, certificate for 127.0.0.1 and localhost issued by ca.pem
    impostor   TLS, certificate for the same names issued by untrusted-ca.pem
    wrongname  TLS, certificate issued by ca.pem for another host name only
    plain      plain HTTP (the same routes)
    refused    a port that is bound but never listens: every connection is refused

Every request is appended to "requests.jsonl" (method, path, headers, body as text).

Routes (any method):
    /bytes/N              200, Content-Length N, N bytes of the pattern, in one write
    /chunks/N/SIZE        200, Content-Length N, the pattern written SIZE bytes at a time
    /status/CODE          that status with a short body (none for 204 and 304)
    /redirect/N           302 to /redirect/N-1 (relative); /redirect/0 is /bytes/100
    /redirect-to/PORTNAME/PATH   302 to the absolute address of PATH on that port's scheme
    /gzip/N               N pattern bytes gzip-encoded, Content-Length the encoded size
    /nolength/N           N bytes, no Content-Length, the connection closed after them with
                          TLS's closing message
    /cut/N                N bytes, no Content-Length, then TCP's end without TLS's closing
                          message (a body cut by the network looks the same)
    /length/TEXT/N        Content-Length TEXT as given, N bytes, then the connection closes
    /break/N              Content-Length 2N, N bytes, then the connection is dropped
    /stall/N              Content-Length 2N, N bytes, then nothing until the server ends
    /stall-headers        the request is read, nothing is ever answered
    anything else         the reply "replies.json" in DIR gives for the path (read anew each
                          time): {"PATH": {"status": 200, "headers": {..}, "body": "text",
                          "file": "name in DIR"}}; 404 when it names none. Optional keys:
                            "pad": N        N blanks after the body, made piece by piece
                            "encoding": "gzip"  the body (and padding) gzip-encoded, sent with
                                            Content-Encoding: gzip, compressed as it goes out;
                                            "transfer-gzip": the same as a transfer coding
                                            (Transfer-Encoding: gzip, chunked)
                            "framing":      how the body's end is shown: "length" (Content-Length,
                                            the default), "chunked", "close" (no length, TLS's
                                            closing message) or "cut" (no length, TCP's end only)
"""
import gzip
import json
import os
import socket
import ssl
import subprocess
import sys
import threading
import zlib
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DIR = os.path.abspath(sys.argv[1])
PATTERN_UNIT = bytes((i * 7 + 3) % 251 for i in range(251 * 64))
ports = {}
log_lock = threading.Lock()
forever = threading.Event()


def pattern(n):
    """n bytes of a pattern that repeats every 251 bytes."""
    out = bytearray()
    while len(out) < n:
        out += PATTERN_UNIT[: n - len(out)]
    return bytes(out)


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, cwd=DIR, stdout=subprocess.DEVNULL,
                   stderr=subprocess.PIPE)


def make_ca(name, subject):
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-days", "2", "-subj", "/CN=" + subject, "-keyout", name + ".key", "-out", name + ".pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_cert(name, ca, names):
    with open(os.path.join(DIR, name + ".ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                  "extendedKeyUsage=serverAuth\nsubjectAltName=" + names + "\n")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-subj", "/CN=" + name, "-keyout", name + ".key", "-out", name + ".csr")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem")


def make_certificates():
    if os.path.exists(os.path.join(DIR, "wrongname.pem")):
        return
    make_ca("ca", "Velmora test CA")
    make_ca("untrusted-ca", "Untrusted test CA")
    make_cert("server", "ca", "IP:127.0.0.1,DNS:localhost")
    make_cert("impostor", "untrusted-ca", "IP:127.0.0.1,DNS:localhost")
    make_cert("wrongname", "ca", "DNS:elsewhere.invalid")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_one_request(self):
        try:
            super().handle_one_request()
        except (ConnectionError, ssl.SSLError, OSError):
            self.close_connection = True

    def do_GET(self):
        self.serve()

    do_POST = do_PUT = do_HEAD = do_GET

    def record(self, body):
        entry = {"method": self.command, "path": self.path, "port": self.server.name,
                 "headers": [[k, v] for k, v in self.headers.items()],
                 "body": body.decode("utf-8", "replace")}
        with log_lock, open(os.path.join(DIR, "requests.jsonl"), "a") as log:
            log.write(json.dumps(entry) + "\n")

    def send(self, status, body=b"", headers=None, length=None, close=False):
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        if body:
            self.wfile.write(body)
        self.wfile.flush()

    def close_cleanly(self):
        """Ends the connection with TLS's closing message, so the end of the body is no break."""
        self.wfile.flush()
        self.close_connection = True
        try:
            if isinstance(self.connection, ssl.SSLSocket):
                self.connection.unwrap()
        except (OSError, ValueError):
            pass

    def drop(self):
        """Ends the connection as a dying server would: TCP's end, no TLS closing message."""
        self.wfile.flush()
        self.close_connection = True
        self.connection.shutdown(socket.SHUT_RDWR)

    def serve(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        self.record(body)
        parts = self.path.split("?")[0].strip("/").split("/")
        route, args = parts[0], parts[1:]
        if route == "bytes":
            n = int(args[0])
            self.send(200, pattern(n), length=n)
        elif route == "chunks":
            n, size = int(args[0]), int(args[1])
            self.send(200, length=n)
            data = pattern(n)
            for at in range(0, n, size):
                self.wfile.write(data[at:at + size])
            self.wfile.flush()
        elif route == "status":
            code = int(args[0])
            text = b"" if code in (204, 304) else ("status %d" % code).encode()
            self.send(code, text, length=None if code in (204, 304) else len(text))
        elif route == "redirect":
            n = int(args[0])
            target = "/bytes/100" if n == 0 else "/redirect/%d" % (n - 1)
            self.send(302, headers={"Location": target}, length=0)
        elif route == "redirect-to":
            scheme = "http" if args[0] == "plain" else "https"
            target = "%s://127.0.0.1:%d/%s" % (scheme, ports[args[0]], "/".join(args[1:]))
            self.send(302, headers={"Location": target}, length=0)
        elif route == "gzip":
            data = gzip.compress(pattern(int(args[0])))
            self.send(200, data, headers={"Content-Encoding": "gzip"}, length=len(data))
        elif route == "nolength":
            self.send(200, pattern(int(args[0])), close=True)
            self.close_cleanly()
        elif route == "cut":
            self.send(200, pattern(int(args[0])), close=True)
            self.drop()
        elif route == "length":
            self.send(200, pattern(int(args[1])), headers={"Content-Length": args[0]}, close=True)
            self.close_cleanly()
        elif route == "break":
            n = int(args[0])
            self.send(200, pattern(n), length=2 * n)
            self.drop()
        elif route == "stall":
            n = int(args[0])
            self.send(200, pattern(n), length=2 * n)
            forever.wait()
        elif route == "stall-headers":
            forever.wait()
        else:
            self.serve_configured()

    def serve_configured(self):
        try:
            with open(os.path.join(DIR, "replies.json")) as f:
                replies = json.load(f)
        except FileNotFoundError:
            replies = {}
        reply = replies.get(self.path.split("?")[0])
        if reply is None:
            self.send(404, b"no such route", length=13)
            return
        status, headers = reply.get("status", 200), dict(reply.get("headers") or {})
        framing = reply.get("framing", "length")
        pieces = self.configured_pieces(reply)
        if reply.get("encoding") == "gzip":
            headers["Content-Encoding"] = "gzip"
            pieces = gzip_pieces(pieces)
        elif reply.get("encoding") == "transfer-gzip":
            framing = "chunked"
            pieces = gzip_pieces(pieces)
        if framing == "length":
            if "file" in reply and "pad" not in reply and "encoding" not in reply:
                length = os.path.getsize(os.path.join(DIR, reply["file"]))
            else:
                pieces = [b"".join(pieces)]
                length = len(pieces[0])
            self.send(status, headers=headers, length=length)
            for piece in pieces:
                self.wfile.write(piece)
            self.wfile.flush()
        elif framing == "chunked":
            headers["Transfer-Encoding"] = "gzip, chunked" if reply.get("encoding") == "transfer-gzip" else "chunked"
            self.send(status, headers=headers)
            for piece in pieces:
                if piece:
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        else:
            self.send(status, headers=headers, close=True)
            for piece in pieces:
                self.wfile.write(piece)
            if framing == "cut":
                self.drop()
            else:
                self.close_cleanly()

    def configured_pieces(self, reply):
        """The body of a configured reply in pieces; large files and padding are never held whole."""
        if "file" in reply:
            with open(os.path.join(DIR, reply["file"]), "rb") as f:
                while True:
                    piece = f.read(1 << 16)
                    if not piece:
                        break
                    yield piece
        else:
            yield reply.get("body", "").encode("utf-8")
        left = reply.get("pad", 0)
        blanks = b" " * (1 << 20)
        while left > 0:
            yield blanks[:left]
            left -= len(blanks)


def gzip_pieces(pieces):
    packer = zlib.compressobj(9, zlib.DEFLATED, 31)
    for piece in pieces:
        out = packer.compress(piece)
        if out:
            yield out
    yield packer.flush()


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = False


def listen(name, cert=None):
    server = Server(("127.0.0.1", 0), Handler)
    server.name = name
    if cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(DIR, cert + ".pem"), os.path.join(DIR, cert + ".key"))
        # The handshake happens on the request's own thread, so a client that fails it holds
        # up nobody else.
        server.socket = context.wrap_socket(server.socket, server_side=True,
                                            do_handshake_on_connect=False)
    ports[name] = server.server_address[1]
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def main():
    os.makedirs(DIR, exist_ok=True)
    make_certificates()
    listen("main", "server")
    listen("impostor", "impostor")
    listen("wrongname", "wrongname")
    listen("plain")
    refused = socket.socket()
    refused.bind(("127.0.0.1", 0))
    ports["refused"] = refused.getsockname()[1]
    with open(os.path.join(DIR, "ports.json.new"), "w") as f:
        json.dump(ports, f)
    os.replace(os.path.join(DIR, "ports.json.new"), os.path.join(DIR, "ports.json"))
    forever.wait()


if __name__ == "__main__":
    main()
