"""Shared fixture of the end-to-end tests: the real vpn-plugin executable run
against the VPN service stand-in (testing/vpn_service.py) with the stub `cf`
(testing/cf) first on PATH and a throw-away HOME holding a Cloud Foundry login.
"""

import json
import os
import resource
import shutil
import signal
import subprocess
import tempfile
import unicodedata
import unittest
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.environ.get("VPN_SOURCE") or os.path.join(HERE, "..", ".."))
TESTING = os.path.join(SOURCE, "testing")
PLUGIN = os.path.abspath(os.environ.get("VPN_PLUGIN") or os.path.join(SOURCE, "build", "vpn-plugin"))
PYTHON = "/usr/bin/python3"
# A build with the sanitizers maps terabytes of shadow memory and pads every
# allocation: limits of the address space and figures of peak memory are not
# its own.
SANITIZED = os.environ.get("VPN_SANITIZED") == "1"

TOKEN = "stub-token-0123456789"
SPACE_GUID = "space-guid-1"
SPACE = "dev"
CF_CONFIG = {
    "ConfigVersion": 3,
    "Target": "https://api.zelcora.test",
    "ApiVersion": "2.150.0",
    "AuthorizationEndpoint": "https://login.zelcora.test",
    "UaaEndpoint": "https://uaa.zelcora.test",
    "AccessToken": "bearer x.y.z",
    "RefreshToken": "refresh-x",
    "OrganizationFields": {"Guid": "org-guid-1", "Name": "acme"},
    "SpaceFields": {"Guid": SPACE_GUID, "Name": SPACE, "AllowSSH": False},
}

# Variables of the caller's environment that would change what the plug-in
# does; a test that wants one sets it explicitly.
_NOT_INHERITED = ("ZELCORA_TRACE", "ZELCORA_COLOR", "ZELCORA_HOME", "CF_HOME", "CF_VPN_ENDPOINT",
                  "CF_TRACE", "CF_COLOR", "SSL_CERT_FILE", "SSL_CERT_DIR", "CURL_CA_BUNDLE",
                  "http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY",
                  "STUB_CF_MODE", "STUB_CF_TOKEN", "STUB_CF_ENVLOG",
                  "STUB_CF_ENVDUMP", "STUB_CF_TRACE", "LC_ALL", "LC_MESSAGES", "LANGUAGE",
                  "NO_COLOR", "TERM", "CF_VPN_OUTPUT", "CF_VPN_PSK", "CF_VPN_NEW_PSK",
                  "CF_VPN_COLUMNS", "CF_VPN_WIDTH", "COLUMNS", "LINES")

# Runs the command in its arguments and writes its exit status and the peak
# resident size of its children, in KiB, to the file named first.
_MEASURE = """import resource, subprocess, sys
rc = subprocess.call(sys.argv[2:])
with open(sys.argv[1], "w") as f:
    f.write(f"{rc} {resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss}")
"""

_NO_PROXY = urllib.request.build_opener(urllib.request.ProxyHandler({}))


def read_to_end(fd):
    """Everything a pseudo-terminal's primary side gives until its other end is closed."""
    seen = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:  # the terminal's other end is gone
            break
        if not chunk:
            break
        seen += chunk
    return seen


def failed(text):
    """What the failure banner writes with colour off."""
    return "FAILED\n" + text + "\n\n"


def display_width(text):
    width = 0
    for ch in text:
        if unicodedata.combining(ch) or ch == "\0":
            continue
        width += 2 if unicodedata.east_asian_width(ch) in ("W", "F") else 1
    return width


def heading(field):
    if field == "lifetime":
        return "Lifetime(s)"
    out, upper_next = [], True
    for ch in field:
        out.append(ch.upper() if upper_next else ch)
        upper_next = ch.isspace() or (ch.isascii() and not (ch.isalnum() or ch == "_"))
    return "".join(out)


def table(fields, rows):
    """The result table as printed with colour off: an empty line, the bold
    header, one line per row (cells as text), an empty line."""
    widths = {f: display_width(f) + 2 for f in fields}
    for row in rows:
        for f, cell in zip(fields, row):
            widths[f] = max(widths[f], display_width(cell) + 2)

    def line(cells):
        out = ""
        for f, cell in zip(fields, cells):
            cell += " "
            out += cell + " " * max(0, widths[f] - display_width(cell))
        return out

    head = ("\x1b[1m" + line([heading(f) for f in fields]) + "\x1b[0m").replace("_", " ")
    return "\n" + head + "\n" + "".join(line(r) + "\n" for r in rows) + "\n"


COLUMNS = {
    "ike": ["name", "description", "encryption_algorithm", "pfs", "ike_version", "negotiation_mode",
            "auth_algorithm", "lifetime"],
    "ipsec": ["name", "description", "encryption_algorithm", "pfs", "auth_algorithm", "lifetime"],
    "connection": ["name", "description", "gateway_ip", "status", "customer_gateway", "customer_subnets",
                   "ikepolicy_name", "ipsecpolicy_name", "peer_id"],
    "gateway": ["name", "type", "gateway_ip", "subnets"],
}


class Request:
    """One request as the stand-in received it."""

    def __init__(self, entry):
        self.method = entry["method"]
        self.path = entry["path"]
        self.headers = entry["headers"]
        self.body = entry["body"]

    def header(self, name):
        values = [v for k, v in self.headers if k.lower() == name.lower()]
        return values[0] if values else None

    def json(self):
        """The body decoded with its key order kept."""
        return json.loads(self.body)

    def __repr__(self):
        return f"<{self.method} {self.path} {self.body!r}>"


class StandIn:
    """The VPN service stand-in as a child process; it also ends by itself
    when our end of its standard input closes."""

    def __init__(self, cert=None, key=None):
        cmd = [PYTHON, os.path.join(TESTING, "vpn_service.py"), "--port", "0"]
        if cert:
            cmd += ["--https-port", "0", "--cert", cert, "--key", key]
        self.proc = subprocess.Popen(cmd, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.proc.stdout.readline().decode()
        if not line.startswith("READY "):
            self.stop()
            raise RuntimeError(f"stand-in did not start: {line!r}")
        ports = dict(part.split("=") for part in line.split()[1:])
        self.port, self.https_port = int(ports["http"]), int(ports["https"])
        self.url = f"http://127.0.0.1:{self.port}"
        self.https_url = f"https://127.0.0.1:{self.https_port}"

    def stop(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.terminate()
        try:
            self.proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            # A stand-in stuck in a connection must not outlive the suite: it
            # would hold the test runner's output open until its time-out.
            self.proc.kill()
            self.proc.wait()
        self.proc.stdout.close()

    def call(self, method, path, payload=None, token=None):
        data = None if payload is None else json.dumps(payload).encode()
        req = urllib.request.Request(self.url + path, data=data, method=method)
        if token:
            req.add_header("X-Auth-Token", token)
        with _NO_PROXY.open(req, timeout=10) as resp:
            return json.loads(resp.read() or b"null")

    def reset(self):
        self.call("POST", "/__reset")

    def requests(self):
        return [Request(e) for e in self.call("GET", "/__requests")]

    def clear_requests(self):
        self.call("DELETE", "/__requests")

    def fault(self, **fault):
        self.call("POST", "/__fault", fault)

    def seed(self, collection, obj):
        self.call("POST", "/__seed", {"collection": collection, "object": obj})

    def create(self, collection, body):
        """Adds an object through the service's own interface (not recorded for the test)."""
        obj = self.call("POST", "/v3/vpns/" + collection, body, token="setup-token")
        self.clear_requests()
        return obj

    def store(self):
        return self.call("GET", "/__store")


def make_tls(directory):
    """A CA and a server certificate for 127.0.0.1 and localhost, made with the
    openssl CLI; returns (ca, cert, key) paths."""
    def ssl(*args):
        subprocess.run(["openssl", *args], cwd=directory, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    ssl("req", "-x509", *ec, "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
        "-subj", "/CN=vpn-plugin e2e CA",
        "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    ssl("req", *ec, "-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=localhost")
    with open(os.path.join(directory, "server.ext"), "w") as f:
        f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                "basicConstraints=CA:FALSE\n"
                "keyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    ssl("x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
        "-out", "server.pem", "-days", "2", "-extfile", "server.ext")
    return tuple(os.path.join(directory, f) for f in ("ca.pem", "server.pem", "server.key"))


class E2ETestCase(unittest.TestCase):
    """Starts one stand-in per test class; gives every test a fresh HOME and an
    empty store. `run_plugin` runs the executable and returns (rc, stdout, stderr)."""

    HTTPS = False
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        if not os.access(PLUGIN, os.X_OK):
            raise RuntimeError(f"vpn-plugin executable not found at {PLUGIN}; build it first "
                               "(cmake -S . -B build && cmake --build build) or set VPN_PLUGIN")
        cls._class_tmp = tempfile.mkdtemp(prefix="vpn-e2e-")
        cert = key = None
        if cls.HTTPS:
            cls.ca, cert, key = make_tls(cls._class_tmp)
        cls.service = StandIn(cert, key)

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()
        shutil.rmtree(cls._class_tmp, ignore_errors=True)

    def setUp(self):
        self.tmp = tempfile.mkdtemp(prefix="vpn-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.home = os.path.join(self.tmp, "home")
        self.tmpdir = os.path.join(self.tmp, "tmp")
        os.makedirs(os.path.join(self.home, ".cf"))
        os.makedirs(self.tmpdir)
        self.write_cf_config(CF_CONFIG)
        self.envlog = os.path.join(self.tmp, "cf-env.log")
        self.service.reset()

    def write_cf_config(self, config):
        with open(os.path.join(self.home, ".cf", "config.json"), "w") as f:
            json.dump(config, f, indent=2)

    def base_env(self):
        env = {k: v for k, v in os.environ.items() if k not in _NOT_INHERITED}
        env.update({
            "HOME": self.home,
            "PATH": TESTING + ":/usr/bin:/bin",
            "TMPDIR": self.tmpdir,
            "LANG": "en_US.UTF-8",
            "CF_VPN_ENDPOINT": self.service.url,
            "STUB_CF_ENVLOG": self.envlog,
        })
        return env

    def plugin_env(self, env=None, unset=()):
        """The base environment with env added (None values removed) and unset removed."""
        full = self.base_env()
        for k, v in (env or {}).items():
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v
        for k in unset:
            full.pop(k, None)
        return full

    def run_plugin(self, *args, env=None, unset=(), timeout=60, preexec_fn=None):
        """Runs vpn-plugin with args; env adds to (None removes from) the base
        environment. Returns (exit status, stdout text, stderr text)."""
        full = self.plugin_env(env, unset)
        proc = subprocess.run([PLUGIN, *args], env=full, cwd=self.tmp, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=timeout,
                              preexec_fn=preexec_fn)
        return (proc.returncode, proc.stdout.decode("utf-8", "surrogateescape"),
                proc.stderr.decode("utf-8", "surrogateescape"))

    def cf_runs(self):
        """The stub cf's record of its runs: a list of dicts (CF_TRACE, CF_COLOR, args)."""
        if not os.path.exists(self.envlog):
            return []
        with open(self.envlog) as f:
            return [dict(part.split("=", 1) for part in line.rstrip("\n").split("\t")) for line in f]

    def one_request(self):
        reqs = self.service.requests()
        self.assertEqual(len(reqs), 1, reqs)
        return reqs[0]

    def assertRequest(self, req, method, path, body=None):
        """Method, path (with query), the plug-in's headers, and the body byte
        for byte as the compact JSON of `body` in its key order."""
        self.assertEqual((req.method, req.path), (method, path))
        self.assertEqual(req.header("Accept"), "application/json")
        self.assertEqual(req.header("X-Auth-Token"), TOKEN)
        self.assertEqual(req.header("X-Auth-Project-Id"), SPACE_GUID)
        if body is None:
            self.assertIsNone(req.header("Content-Type"))
            self.assertEqual(req.body, "")
        else:
            self.assertEqual(req.header("Content-Type"), "application/json")
            self.assertEqual(req.body, json.dumps(body, separators=(",", ":"), ensure_ascii=False))


PSK = "Very-Secret-Key-42"
CRASH_MARKERS = ("AddressSanitizer", "LeakSanitizer", "runtime error:", "terminate called")


class FaultTestCase(E2ETestCase):
    """For the fault tests: every test starts with a host configuration file
    and a plug-in settings file in place, and `run_fault` checks what must hold
    whatever goes wrong: an exit status of 0 or 1 (no signal, no sanitizer
    report), no bearer token or pre-shared key on the console or in the trace,
    and the host, Cloud Foundry and settings files unchanged byte for byte."""

    HOST_CONFIG = {"CliInfoEndpoint": "", "CliDownloadPage": "", "CliLatestVersion": "", "MinCliVersion": "",
                   "MinRecommendedCliVersion": "", "PluginRepos": None, "Locale": "en_US"}
    SETTINGS = '{\n  "kept": "as it was"\n}'

    def setUp(self):
        super().setUp()
        self.host_file = os.path.join(self.home, ".zelcora", "config.json")
        self.settings_file = os.path.join(self.home, ".zelcora", "plugins", "vpn", "config.json")
        self.cf_file = os.path.join(self.home, ".cf", "config.json")
        self.trace = os.path.join(self.tmp, "trace.log")
        os.makedirs(os.path.dirname(self.settings_file))
        with open(self.host_file, "w") as f:
            json.dump(self.HOST_CONFIG, f, indent=2)
        with open(self.settings_file, "w") as f:
            f.write(self.SETTINGS)

    def config_snapshot(self):
        """Each configuration file's bytes, or what stands in its place."""
        snap = {}
        for path in (self.host_file, self.settings_file, self.cf_file):
            if os.path.islink(path):
                snap[path] = "link to " + os.readlink(path)
            elif os.path.isdir(path):
                snap[path] = "directory " + repr(sorted(os.listdir(path)))
            elif os.path.exists(path) and not os.path.isfile(path):
                snap[path] = "special file of mode " + oct(os.stat(path).st_mode)  # a FIFO would block a read
            else:
                try:
                    with open(path, "rb") as f:
                        snap[path] = (os.stat(path).st_mode, f.read())
                except OSError as e:
                    snap[path] = "unreadable: " + e.strerror
        return snap

    def trace_text(self):
        try:
            with open(self.trace, "rb") as f:
                return f.read().decode("utf-8", "surrogateescape")
        except OSError:
            return ""

    def assertSound(self, rc, out, err):
        self.assertIn(rc, (0, 1), f"exit status {rc}\nstdout: {out[:2000]!r}\nstderr: {err[:2000]!r}")
        for marker in CRASH_MARKERS:
            self.assertNotIn(marker, err)
        for name, text in (("stdout", out), ("stderr", err), ("trace", self.trace_text())):
            for secret in ("stub-token", PSK):
                self.assertNotIn(secret, text, f"{secret} shown on {name}")

    def run_peak(self, *args, env, address_space=None, timeout=90):
        """Runs the plug-in with its output in files (with `address_space`,
        within that many bytes of address space, as `ulimit -v` does) and
        checks it is sound; returns (exit status, stdout, stderr, peak bytes).
        A small Python process in between runs it and reports RUSAGE_CHILDREN:
        measured from this process, the peak would include this process's own
        size, which a child inherits through fork and keeps across exec."""
        paths = {name: os.path.join(self.tmp, name) for name in ("out", "err", "usage")}
        limit = (lambda: resource.setrlimit(resource.RLIMIT_AS, (address_space, address_space))
                 if address_space and not SANITIZED else None)
        with open(paths["out"], "wb") as out_file, open(paths["err"], "wb") as err_file:
            proc = subprocess.Popen([PYTHON, "-c", _MEASURE, paths["usage"], PLUGIN, *args],
                                    env=self.plugin_env(env), cwd=self.tmp, stdin=subprocess.DEVNULL,
                                    stdout=out_file, stderr=err_file, start_new_session=True, preexec_fn=limit)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            self.fail(f"{args} still running after {timeout} s")
        with open(paths["usage"]) as f:
            rc, peak_kb = map(int, f.read().split())
        with open(paths["out"], "rb") as f:
            out = f.read().decode("utf-8", "surrogateescape")
        with open(paths["err"], "rb") as f:
            err = f.read().decode("utf-8", "surrogateescape")
        self.assertSound(rc, out, err)
        return rc, out, err, peak_kb << 10

    def run_fault(self, *args, env=None, unset=(), timeout=30, preexec_fn=None):
        """run_plugin with the trace going to self.trace, plus the checks above."""
        before = self.config_snapshot()
        rc, out, err = self.run_plugin(*args, env=dict({"ZELCORA_TRACE": self.trace}, **(env or {})),
                                       unset=unset, timeout=timeout, preexec_fn=preexec_fn)
        self.assertSound(rc, out, err)
        self.assertEqual(self.config_snapshot(), before, "a configuration file changed")
        return rc, out, err

    def failure_text(self, out, progress):
        """The message under the FAILED banner, after the progress line."""
        self.assertTrue(out.startswith(progress + "FAILED\n") and out.endswith("\n\n"), out[:2000])
        text = out[len(progress) + len("FAILED\n"):-2]
        self.assertTrue(text.strip(), "empty failure message")
        return text
