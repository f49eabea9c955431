"""The plug-in against real network peers from the distribution: a forward
proxy (tinyproxy) on the way to the stand-in, and a TLS terminator (nginx) in
front of it. Each test class starts its own server on 127.0.0.1 with a
configuration in a temporary directory and stops it at the end."""

import os
import re
import shutil
import signal
import socket
import subprocess
import time

from harness import E2ETestCase

START_SECONDS = 20


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def find_program(name):
    path = shutil.which(name, path="/usr/sbin:/usr/bin:/sbin:/bin")
    if not path:
        raise RuntimeError(f"{name} not installed; `make deps` installs it")
    return path


class Server:
    """A server run in the foreground as a child; ready once its port takes
    connections."""

    def __init__(self, cmd, port, log):
        self.port = port
        self.log = log
        self.output = open(log + ".out", "wb")
        self.proc = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=self.output,
                                     stderr=subprocess.STDOUT, start_new_session=True)
        deadline = time.monotonic() + START_SECONDS
        while True:
            if self.proc.poll() is not None:
                self.stop()
                raise RuntimeError(f"{cmd[0]} ended at start-up:\n{self.read(log + '.out')}")
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                return
            except OSError:
                if time.monotonic() > deadline:
                    self.stop()
                    raise RuntimeError(f"{cmd[0]} did not listen on {port}:\n{self.read(log + '.out')}")
                time.sleep(0.05)

    @staticmethod
    def read(path):
        try:
            with open(path, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def log_text(self):
        return self.read(self.log)

    def stop(self):
        if self.proc.poll() is None:
            # The whole group: nginx's workers go with their master.
            os.killpg(self.proc.pid, signal.SIGTERM)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait(timeout=10)
        self.output.close()


class ForwardProxyTest(E2ETestCase):
    """tinyproxy between the plug-in and the stand-in: CONNECT for HTTPS,
    absolute-form requests for plain HTTP."""

    HTTPS = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        directory = os.path.join(cls._class_tmp, "tinyproxy")
        os.makedirs(directory)
        port = free_port()
        log = os.path.join(directory, "tinyproxy.log")
        conf = os.path.join(directory, "tinyproxy.conf")
        with open(conf, "w") as f:
            f.write(f'Port {port}\nListen 127.0.0.1\nBindSame yes\nTimeout 30\nMaxClients 8\n'
                    f'Allow 127.0.0.1\nConnectPort {cls.service.https_port}\nViaProxyName "e2e-proxy"\n'
                    f'LogFile "{log}"\nLogLevel Info\nPidFile "{directory}/tinyproxy.pid"\n')
        try:
            cls.proxy = Server([find_program("tinyproxy"), "-d", "-c", conf], port, log)
        except BaseException:
            super().tearDownClass()
            raise
        cls.proxy_url = f"http://127.0.0.1:{port}"

    @classmethod
    def tearDownClass(cls):
        cls.proxy.stop()
        super().tearDownClass()

    def connects(self):
        """How many CONNECTs to the stand-in's HTTPS port the proxy has logged."""
        target = f"CONNECT 127.0.0.1:{self.service.https_port}"
        return self.proxy.log_text().count(target)

    def run_ikes(self, env):
        rc, out, err = self.run_plugin("ikes", env=env)
        self.assertEqual((rc, err), (0, ""), out)
        self.assertTrue(out.startswith("Getting ikes in space dev...\n"), out)
        self.assertRequest(self.one_request(), "GET", "/v3/vpns/ikepolicies")
        self.service.clear_requests()

    def test_https_goes_through_the_proxy_unless_no_proxy_names_the_host(self):
        https = {"CF_VPN_ENDPOINT": self.service.https_url, "SSL_CERT_FILE": self.ca}
        cases = [
            # (proxy variables, whether the request goes through the proxy)
            ({"https_proxy": self.proxy_url}, True),
            ({"HTTPS_PROXY": self.proxy_url}, True),
            ({"https_proxy": self.proxy_url, "NO_PROXY": "127.0.0.1"}, False),
            ({"https_proxy": self.proxy_url, "no_proxy": "localhost,127.0.0.1"}, False),
            ({"https_proxy": self.proxy_url, "NO_PROXY": "*"}, False),
        ]
        for proxy_env, via_proxy in cases:
            with self.subTest(**proxy_env):
                before = self.connects()
                self.run_ikes(dict(https, **proxy_env))
                self.assertEqual(self.connects() - before, 1 if via_proxy else 0, self.proxy.log_text())

    def test_plain_http_goes_through_the_proxy(self):
        rc, out, err = self.run_plugin("gateway-create", "gw", "-t", "allSingleContainers",
                                       env={"http_proxy": self.proxy_url})
        self.assertEqual((rc, err), (0, ""), out)
        reqs = self.service.requests()
        self.assertEqual(len(reqs), 1, reqs)
        self.assertRequest(reqs[0], "POST", "/v3/vpns/gateways",
                           {"name": "gw", "type": "allSingleContainers"})
        self.assertIn("e2e-proxy", reqs[0].header("Via") or "", reqs[0].headers)

    def test_a_proxy_that_refuses_the_tunnel_is_a_failure(self):
        # The proxy allows CONNECT only to the stand-in's HTTPS port.
        env = {"CF_VPN_ENDPOINT": f"https://127.0.0.1:{free_port()}", "SSL_CERT_FILE": self.ca,
               "https_proxy": self.proxy_url}
        rc, out, _ = self.run_plugin("ikes", env=env)
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("Getting ikes in space dev...\nFAILED\n"), out)
        self.assertEqual(self.service.requests(), [])


class TlsTerminatorTest(E2ETestCase):
    """nginx terminates TLS with the test CA's certificate and passes the
    requests on to the stand-in's plain HTTP port."""

    HTTPS = True

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        directory = os.path.join(cls._class_tmp, "nginx")
        os.makedirs(directory)
        # The workers run as nobody when started by root: they need to reach the temp paths.
        os.chmod(cls._class_tmp, 0o755)
        os.chmod(directory, 0o777)
        port = free_port()
        cert, key = (os.path.join(cls._class_tmp, f) for f in ("server.pem", "server.key"))
        log = os.path.join(directory, "access.log")
        conf = os.path.join(directory, "nginx.conf")
        temp = "".join(f"  {kind}_temp_path {directory}/{kind};\n"
                       for kind in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"))
        with open(conf, "w") as f:
            f.write(f"worker_processes 1;\npid {directory}/nginx.pid;\nerror_log {directory}/error.log;\n"
                    "events { worker_connections 32; }\n"
                    "http {\n"
                    f"  access_log {log};\n{temp}"
                    "  server {\n"
                    f"    listen 127.0.0.1:{port} ssl;\n"
                    f"    ssl_certificate {cert};\n    ssl_certificate_key {key};\n"
                    "    location / {\n"
                    f"      proxy_pass http://127.0.0.1:{cls.service.port};\n"
                    "      proxy_set_header Host $http_host;\n"
                    "      proxy_set_header X-Forwarded-Proto https;\n"
                    "    }\n  }\n}\n")
        try:
            cmd = [find_program("nginx"), "-p", directory, "-e", os.path.join(directory, "error.log"),
                   "-c", conf, "-g", "daemon off;"]
            cls.nginx = Server(cmd, port, log)
        except BaseException:
            super().tearDownClass()
            raise
        cls.url = f"https://localhost:{port}"

    @classmethod
    def tearDownClass(cls):
        cls.nginx.stop()
        super().tearDownClass()

    def env(self, **extra):
        return dict({"CF_VPN_ENDPOINT": self.url, "SSL_CERT_FILE": self.ca}, **extra)

    def test_every_method_through_the_terminator(self):
        steps = [
            (["gateway-create", "gw", "-t", "allSingleContainers"], "POST", "/v3/vpns/gateways",
             {"name": "gw", "type": "allSingleContainers"}, "OK\nGateway was created.\n\n"),
            (["gateway-update", "gw", "-t", "allContainerGroups"], "PUT", "/v3/vpns/gateways?name=gw",
             {"type": "allContainerGroups"}, "OK\nGateway was updated.\n\n"),
            (["gateways"], "GET", "/v3/vpns/gateways", None, None),
            (["gateway-delete", "gw"], "DELETE", "/v3/vpns/gateways?name=gw", None, None),
        ]
        for args, method, path, body, ending in steps:
            with self.subTest(command=args[0]):
                rc, out, err = self.run_plugin(*args, env=self.env())
                self.assertEqual((rc, err), (0, ""), out)
                if ending:
                    self.assertTrue(out.endswith(ending), out)
                req = self.one_request()
                self.assertEqual(req.header("X-Forwarded-Proto"), "https")
                self.assertRequest(req, method, path, body)
                self.service.clear_requests()
        # nginx saw them all, over TLS from the plug-in.
        logged = re.findall(r'"([A-Z]+ \S+) HTTP/1.1" \d+ \d+ "-" "vpn-plugin"', self.nginx.log_text())
        self.assertEqual(logged, [f"{method} {path}" for _, method, path, _, _ in steps])

    def test_the_certificate_must_be_trusted(self):
        system = "/etc/ssl/certs/ca-certificates.crt"
        trusted = system if os.path.exists(system) else None
        rc, out, _ = self.run_plugin("gateways", env=self.env(SSL_CERT_FILE=trusted))
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("Getting gateways in space dev...\nFAILED\n"), out)
        self.assertEqual(self.service.requests(), [])
