"""A raw-socket HTTP server for the fault tests: it reads each request itself
and answers with whatever bytes a test asks for, so that it can stop in the
middle of a header, lie about the body's length, reset the connection or
never finish. It listens on 127.0.0.1 only, optionally with TLS (and can then
serve plain HTTP on the same port as well), and records every request."""

import os
import socket
import ssl
import struct
import subprocess
import threading
import zlib

IO_TIMEOUT = 10  # seconds; no socket operation of the server waits longer
HANG_LIMIT = 60  # a "never ending" answer is dropped after this at the latest


class Request:
    """One request as it arrived: method, target, headers (in order), body."""

    def __init__(self, method, target, headers, body, tls):
        self.method, self.target, self.headers, self.body, self.tls = method, target, headers, body, tls

    def header(self, name):
        values = [v for k, v in self.headers if k.lower() == name.lower()]
        return values[0] if values else None

    def __repr__(self):
        return f"<{self.method} {self.target} tls={self.tls}>"


def response(status, body=b"", headers=(), reason="Reason"):
    """The bytes of a complete answer with a correct Content-Length."""
    if isinstance(body, str):
        body = body.encode()
    head = f"HTTP/1.1 {status} {reason}\r\n"
    for name, value in headers:
        head += f"{name}: {value}\r\n"
    head += f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n"
    return head.encode("latin-1") + body


def send(data, then="close"):
    """A behaviour: sends `data`, then closes, resets (RST) or hangs."""
    def behaviour(server, conn, request):
        conn.sendall(data)
        if then == "reset":
            reset(conn)
        elif then == "hang":
            server.stopped.wait(HANG_LIMIT)
    return behaviour


def reset(conn):
    """Closes with SO_LINGER 0, so the peer gets a TCP reset."""
    conn.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    conn.close()


def closed_port():
    """A port on 127.0.0.1 on which nothing listens."""
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class BadServer:
    """Serves every connection on its own thread with `behaviour(server,
    conn, request)`; `request` is None when the request could not be read.
    `tls` is (cert, key); with `plain_too` a connection that does not start
    a TLS handshake is served as plain HTTP on the same port."""

    def __init__(self, behaviour, tls=None, plain_too=False):
        self.behaviour = behaviour
        self.requests = []
        self.handshake_failures = 0
        self.stopped = threading.Event()
        self._lock = threading.Lock()
        self._tls = None
        self._plain_too = plain_too
        if tls:
            self._tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self._tls.load_cert_chain(*tls)
        self._sock = socket.socket()
        self._sock.bind(("127.0.0.1", 0))
        self._sock.listen(32)
        self._sock.settimeout(0.2)
        self.port = self._sock.getsockname()[1]
        self.url = f"{'https' if tls else 'http'}://127.0.0.1:{self.port}"
        self._threads = [threading.Thread(target=self._accept, daemon=True)]
        self._threads[0].start()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        self.stopped.set()
        for t in self._threads:
            t.join(IO_TIMEOUT)
        self._sock.close()

    def _accept(self):
        while not self.stopped.is_set():
            try:
                conn, _ = self._sock.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            t = threading.Thread(target=self._serve, args=(conn,), daemon=True)
            with self._lock:
                self._threads.append(t)
            t.start()

    def _serve(self, conn):
        conn.settimeout(IO_TIMEOUT)
        try:
            tls = False
            if self._tls:
                first = conn.recv(1, socket.MSG_PEEK)
                if first == b"\x16" or not self._plain_too:  # a TLS handshake record
                    tls = True
                    try:
                        conn = self._tls.wrap_socket(conn, server_side=True)
                    except (ssl.SSLError, OSError):
                        with self._lock:
                            self.handshake_failures += 1
                        return
            request = self._read_request(conn, tls)
            if request is not None:
                with self._lock:
                    self.requests.append(request)
            self.behaviour(self, conn, request)
        except OSError:
            pass  # the client went away: part of the tests
        finally:
            try:
                conn.close()
            except OSError:
                pass

    @staticmethod
    def _read_request(conn, tls):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return None
            data += chunk
        head, _, body = data.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        method, target = lines[0].split(" ")[:2]
        headers = [tuple(part.strip() for part in line.split(":", 1)) for line in lines[1:] if ":" in line]
        length = int(dict((k.lower(), v) for k, v in headers).get("content-length", "0"))
        while len(body) < length:
            chunk = conn.recv(65536)
            if not chunk:
                break
            body += chunk
        return Request(method, target, headers, body, tls)


def make_certificates(directory):
    """Test certificates made with the openssl CLI in `directory`: a trusted CA
    (ca.pem) and server certificates with their keys, as (cert, key) pairs:
    good (127.0.0.1 and localhost, signed by the CA), wrong_host (other.example
    only), expired (valid one day in 2020) and unknown_ca (127.0.0.1, signed by
    a second CA that nobody trusts). Returns (ca path, dict of pairs)."""
    def ssl_cli(*args):
        subprocess.run(["openssl", *args], cwd=directory, check=True, timeout=30,
                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def write(name, text):
        with open(os.path.join(directory, name), "w") as f:
            f.write(text)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "other_ca"):
        ssl_cli("req", "-x509", *ec, "-keyout", ca + ".key", "-out", ca + ".pem", "-days", "2",
                "-subj", f"/CN=vpn-plugin fault tests {ca}",
                "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        # `openssl ca` is the one signer that takes explicit validity dates.
        os.makedirs(os.path.join(directory, ca + ".db"))
        write(ca + ".db/index.txt", "")
        write(ca + ".db/serial", "1000\n")
        write(ca + ".cnf", "[ca]\ndefault_ca = d\n[d]\n"
              f"database = {ca}.db/index.txt\nnew_certs_dir = {ca}.db\nserial = {ca}.db/serial\n"
              "default_md = sha256\npolicy = p\nunique_subject = no\n[p]\ncommonName = supplied\n")
    leaves = {
        "good": ("ca", "IP:127.0.0.1,DNS:localhost", None),
        "wrong_host": ("ca", "DNS:other.example", None),
        "expired": ("ca", "IP:127.0.0.1,DNS:localhost", ("20200101000000Z", "20200102000000Z")),
        "unknown_ca": ("other_ca", "IP:127.0.0.1,DNS:localhost", None),
    }
    pairs = {}
    for name, (ca, san, dates) in leaves.items():
        write(name + ".ext", f"subjectAltName={san}\nbasicConstraints=CA:FALSE\n"
              "keyUsage=critical,digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
        ssl_cli("req", *ec, "-keyout", name + ".key", "-out", name + ".csr", "-subj", f"/CN={name}")
        start, end = dates or ("20200101000000Z", "20991231000000Z")
        ssl_cli("ca", "-batch", "-config", ca + ".cnf", "-cert", ca + ".pem", "-keyfile", ca + ".key",
                "-in", name + ".csr", "-out", name + ".pem", "-notext", "-extfile", name + ".ext",
                "-startdate", start, "-enddate", end)
        pairs[name] = tuple(os.path.join(directory, name + ext) for ext in (".pem", ".key"))
    return os.path.join(directory, "ca.pem"), pairs


def gzip_bomb(megabytes):
    """A gzip stream of `megabytes` MiB of zero bytes, about 1 KiB per MiB,
    made quickly: after a full flush every MiB compresses to the same bytes."""
    mib = bytes(1 << 20)
    z = zlib.compressobj(9, zlib.DEFLATED, 31)
    first = z.compress(mib) + z.flush(zlib.Z_FULL_FLUSH)
    repeat = z.compress(mib) + z.flush(zlib.Z_FULL_FLUSH)
    crc = 0
    for _ in range(megabytes):
        crc = zlib.crc32(mib, crc)
    # A final empty fixed-Huffman block, then the gzip trailer.
    trailer = b"\x03\x00" + struct.pack("<II", crc, (megabytes << 20) & 0xFFFFFFFF)
    return first + repeat * (megabytes - 1) + trailer
