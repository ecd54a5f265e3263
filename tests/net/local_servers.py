"""HTTP and HTTPS servers on a loopback address for the download tests.

The servers answer every host name they are reached under. What they send for
a path is decided, request by request, by the file routes.json in the state
directory, which the test program rewrites between cases:

    { "/path": { "status": 200, "text": "...", "mode": "length" }, ... }

Body (one of): "text" (UTF-8), "file" (name inside the state directory),
"generate" (that many bytes of a fixed pattern, for large bodies).
Modes:
    length   Content-Length and the whole body (default)
    close    no Content-Length; the end of the body is the end of the connection
    chunked  Transfer-Encoding: chunked
    short    announces the whole length, sends "cut" bytes, closes cleanly
    long     announces "announce" bytes, sends the whole body, closes
    reset    sends "cut" bytes, waits "reset_delay" seconds (default 1; the
             client reads what came so far) and resets the connection
    stall    sends "cut" bytes, then nothing for "stall_seconds" (default 120);
             when the file named by "release" appears in the state directory
             meanwhile, it sends the rest
    slow     sends "chunk" bytes every "delay" seconds
Other keys: "location" (redirects), "headers" (extra reply headers).
A path without a route gets 404.

Every request is appended to requests.jsonl in the state directory as one JSON
object (scheme, method, path, headers).

Certificates: make_certificates() creates a test certificate authority and the
server certificates with openssl; only the test Wine prefix is told to trust
the authority (the test program adds it to the prefix's root store).
"""

import http.server
import json
import os
import socket
import socketserver
import ssl
import struct
import subprocess
import threading
import time

PATTERN = bytes(range(256)) * 256  # 64 KiB of a fixed pattern
SERVER_NAMES = ["api.github.com", "github.com", "objects.githubusercontent.com",
                "release-assets.githubusercontent.com", "localhost"]


def run_openssl(*args, cwd):
    subprocess.run(["/usr/bin/openssl", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_authority(directory, name, subject):
    run_openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "2",
                "-keyout", f"{name}.key", "-out", f"{name}.pem", "-subj", subject,
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=directory)


def make_server_certificate(directory, name, authority, names, addresses):
    alt = ",".join([f"DNS:{n}" for n in names] + [f"IP:{a}" for a in addresses])
    with open(os.path.join(directory, f"{name}.ext"), "w") as ext:
        ext.write("basicConstraints=CA:FALSE\n"
                  "keyUsage=critical,digitalSignature,keyEncipherment\n"
                  "extendedKeyUsage=serverAuth\n"
                  f"subjectAltName={alt}\n")
    run_openssl("req", "-newkey", "rsa:2048", "-nodes", "-sha256", "-keyout", f"{name}.key",
                "-out", f"{name}.csr", "-subj", f"/CN={names[0]}", cwd=directory)
    run_openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{authority}.pem",
                "-CAkey", f"{authority}.key", "-CAcreateserial", "-days", "2", "-sha256",
                "-extfile", f"{name}.ext", "-out", f"{name}.pem", cwd=directory)


def make_certificates(directory, address):
    """The trusted test CA (ca.der for the Windows store), the server
    certificate it signs for the GitHub names, one for a name nobody asks
    for, and one signed by a second CA that is never trusted."""
    make_authority(directory, "ca", "/CN=Parlix test CA")
    make_authority(directory, "rogue-ca", "/CN=Parlix untrusted test CA")
    make_server_certificate(directory, "server", "ca", SERVER_NAMES, [address, "127.0.0.1"])
    make_server_certificate(directory, "wrong-name", "ca", ["other.invalid"], [])
    make_server_certificate(directory, "untrusted", "rogue-ca", SERVER_NAMES, [address])
    run_openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der", cwd=directory)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "ParlixTestServer/1.0"

    def log_message(self, format, *args):  # quiet
        pass

    def state_path(self, name):
        return os.path.join(self.server.state_dir, name)

    def record(self):
        entry = {"scheme": self.server.scheme, "method": self.command, "path": self.path,
                 "headers": {k: v for k, v in self.headers.items()}}
        with self.server.log_lock, open(self.state_path("requests.jsonl"), "a") as log:
            log.write(json.dumps(entry) + "\n")

    def route(self):
        try:
            with open(self.state_path("routes.json"), encoding="utf-8") as f:
                routes = json.load(f)
        except (OSError, ValueError):
            routes = {}
        return routes.get(self.path.split("?", 1)[0])

    def body(self, route):
        if "text" in route:
            return route["text"].encode("utf-8")
        if "file" in route:
            with open(self.state_path(route["file"]), "rb") as f:
                return f.read()
        return None

    def do_GET(self):
        self.record()
        route = self.route()
        if route is None:
            self.reply_simple(404, b"not found")
            return
        if "generate" in route:
            self.reply_generated(route, int(route["generate"]))
            return
        self.reply(route, self.body(route) or b"")

    def reply_simple(self, status, body):
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def start_reply(self, route, length):
        self.send_response(int(route.get("status", 200)))
        if "location" in route:
            self.send_header("Location", route["location"])
        for key, value in route.get("headers", {}).items():
            self.send_header(key, value)
        mode = route.get("mode", "length")
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        elif mode == "long":
            self.send_header("Content-Length", str(route["announce"]))
        elif mode != "close":
            self.send_header("Content-Length", str(length))
        if mode != "length":
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def reply(self, route, body):
        mode = route.get("mode", "length")
        self.start_reply(route, len(body))
        if mode == "chunked":
            for i in range(0, len(body), 1000):
                part = body[i:i + 1000]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.write(b"0\r\n\r\n")
        elif mode in ("short", "reset", "stall"):
            cut = int(route["cut"])
            self.wfile.write(body[:cut])
            self.wfile.flush()
            if self.finish_early(route):
                self.wfile.write(body[cut:])
        elif mode == "slow":
            self.send_slowly(route, body)
        else:
            self.wfile.write(body)

    def reply_generated(self, route, length):
        self.start_reply(route, length)
        mode = route.get("mode", "length")
        limit = int(route["cut"]) if mode in ("short", "reset", "stall") else length
        sent = self.send_pattern(route, 0, limit)
        if sent < length and self.finish_early(route):
            self.send_pattern(route, sent, length)

    def send_pattern(self, route, start, end):
        """Bytes start..end of the generated body: byte i is i mod 256."""
        sent = start
        while sent < end:
            offset = sent % 256
            part = PATTERN[offset:offset + min(len(PATTERN) - offset, end - sent)]
            self.wfile.write(part)
            sent += len(part)
            if route.get("mode") == "slow":
                time.sleep(float(route.get("delay", 0.05)))
        self.wfile.flush()
        return sent

    def send_slowly(self, route, body):
        chunk = int(route.get("chunk", 16384))
        for i in range(0, len(body), chunk):
            self.wfile.write(body[i:i + chunk])
            self.wfile.flush()
            time.sleep(float(route.get("delay", 0.05)))

    def finish_early(self, route):
        mode = route.get("mode")
        if mode == "reset":
            # Data not yet read when the reset arrives is dropped by the
            # client's system; give it time to take what was sent.
            time.sleep(float(route.get("reset_delay", 1)))
            # Straight to a reset: no TLS close_notify, no FIN first.
            raw = socket.socket(fileno=self.connection.detach())
            raw.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            raw.close()
        elif mode == "stall":
            release = route.get("release")
            deadline = time.time() + float(route.get("stall_seconds", 120))
            while time.time() < deadline and not self.server.stopping.is_set():
                if release and os.path.exists(self.state_path(release)):
                    return True
                time.sleep(0.1)
        self.close_connection = True
        return False


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, port, scheme, state_dir, log_lock, stopping, context=None):
        super().__init__((address, port), Handler)
        self.scheme = scheme
        self.state_dir = state_dir
        self.log_lock = log_lock
        self.stopping = stopping
        self.context = context

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the connection's own thread, so a client
        # that never completes it holds up nobody else.
        if self.context is None:
            self.RequestHandlerClass(request, client_address, self)
            return
        tls = self.context.wrap_socket(request, server_side=True)
        try:
            self.RequestHandlerClass(tls, client_address, self)
            if tls.fileno() != -1:  # not reset: end TLS properly (close_notify)
                tls.settimeout(2)
                tls.unwrap()
        except OSError:
            pass
        finally:
            tls.close()

    def handle_error(self, request, client_address):
        pass  # clients that give up (cancelled downloads) are part of the tests


def tls_context(directory, name):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    context.load_cert_chain(os.path.join(directory, f"{name}.pem"),
                            os.path.join(directory, f"{name}.key"))
    return context


# Ports on the test address: the real GitHub ports, then the misfits.
PORTS = {"https": 443, "http": 80, "untrusted": 8443, "wrong-name": 9443}
CLOSED_PORT = 81  # nothing listens here


class LocalServers:
    def __init__(self, address, cert_dir, state_dir):
        self.stopping = threading.Event()
        lock = threading.Lock()
        self.servers = [
            Server(address, PORTS["https"], "https", state_dir, lock, self.stopping,
                   tls_context(cert_dir, "server")),
            Server(address, PORTS["http"], "http", state_dir, lock, self.stopping),
            Server(address, PORTS["untrusted"], "https", state_dir, lock, self.stopping,
                   tls_context(cert_dir, "untrusted")),
            Server(address, PORTS["wrong-name"], "https", state_dir, lock, self.stopping,
                   tls_context(cert_dir, "wrong-name")),
        ]
        self.threads = [threading.Thread(target=s.serve_forever, daemon=True)
                        for s in self.servers]

    def start(self):
        for thread in self.threads:
            thread.start()

    def stop(self):
        self.stopping.set()
        for server in self.servers:
            server.shutdown()
            server.server_close()
