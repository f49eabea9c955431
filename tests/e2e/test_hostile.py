"""Hostile answers, a shared machine and unlucky runs: what the plug-in
refuses, what it removes, and what it reports instead of a false success."""

import fcntl
import glob
import json
import os
import pty
import re
import resource
import select
import signal
import subprocess
import termios
import time

from bad_server import BadServer, closed_port, response, send
from harness import COLUMNS, PLUGIN, PSK, TOKEN, FaultTestCase, failed, table

MASK = "[PRIVATE DATA HIDDEN]"
LISTING = "Getting ikes in space dev...\n"
ENDPOINT_REFUSED = "Error on getting service endpoint: parse \"{}\": a service endpoint takes no query and no fragment"


def no_core_file():
    """SIGQUIT's default action dumps core: not into the test's directory."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


class EndpointTarget(FaultTestCase):
    def test_a_query_or_a_fragment_in_the_endpoint_is_refused_before_any_request(self):
        cases = [
            ("CF_VPN_ENDPOINT", "{url}#x", ["gateway-delete", "gw1"]),
            ("CF_VPN_ENDPOINT", "{url}?x=1", ["ikes"]),
            ("-service-endpoint", "{url}/base#frag", ["gateway-delete", "gw1"]),
            ("-service-endpoint", "{url}?a=b", ["ike", "i1"]),
        ]
        for how, template, args in cases:
            endpoint = template.format(url=self.service.url)
            with self.subTest(how=how, endpoint=endpoint):
                self.service.clear_requests()
                if how == "CF_VPN_ENDPOINT":
                    rc, out, _ = self.run_fault(*args, env={"CF_VPN_ENDPOINT": endpoint})
                else:
                    rc, out, _ = self.run_fault(*args, "-service-endpoint", endpoint)
                self.assertEqual((rc, out), (1, failed(ENDPOINT_REFUSED.format(endpoint))))
                self.assertEqual(self.service.requests(), [])

    def test_a_path_prefix_stays_allowed(self):
        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": self.service.url + "/base"})
        self.assertEqual(rc, 1)  # the stand-in serves no /base, but the request went there
        self.assertEqual(self.service.requests()[0].path, "/base/v3/vpns/ikepolicies")


class LostOutput(FaultTestCase):
    def run_to(self, args, stdout):
        env = self.plugin_env()
        proc = subprocess.run([PLUGIN, *args], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=30)
        return proc.returncode, proc.stderr.decode()

    def test_output_that_cannot_be_written_is_a_failure(self):
        for args in (["SendMetadata"], ["gateways"], ["ike-create", "i1", "-g", "gw"]):
            with self.subTest(args=args, to="/dev/full"):
                with open("/dev/full", "w") as full:
                    rc, err = self.run_to(args, full)
                self.assertEqual((rc, err), (1, "vpn-plugin: write error: No space left on device\n"))
            with self.subTest(args=args, to="a closed descriptor"):
                env = self.plugin_env()
                proc = subprocess.run([PLUGIN, *args], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, timeout=30, close_fds=True,
                                      preexec_fn=lambda: os.close(1))
                self.assertEqual(proc.returncode, 1)
                self.assertTrue(proc.stderr.decode().startswith("vpn-plugin: write error: "), proc.stderr)

    def test_print_defaults_to_a_full_disk_fails_too(self):
        with open("/dev/full", "w") as full:
            rc, err = self.run_to(["gateways", "-pd"], full)
        self.assertEqual((rc, err), (1, "vpn-plugin: write error: No space left on device\n"))

    def test_the_progress_line_is_out_before_a_slow_answer(self):
        self.service.fault(status=200, json={"ikepolicies": []}, delay=3)
        proc = subprocess.Popen([PLUGIN, "ikes"], env=self.plugin_env(), cwd=self.tmp,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            first = proc.stdout.readline().decode()
            still_running = proc.poll() is None
        finally:
            out, _ = proc.communicate(timeout=30)
        self.assertEqual(first, LISTING)
        self.assertTrue(still_running, "the progress line came only with the answer")
        self.assertEqual(out.decode(), "No resource were found.\n\n")


class Interrupted(FaultTestCase):
    def test_an_interrupted_run_leaves_no_temporary_file(self):
        # Another run's temporary file, which must survive.
        other = os.path.join(self.tmpdir, "cf_trace_tmpOTHER1")
        open(other, "w").close()
        # SIGHUP is a dropped SSH session while cf runs.
        for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGPIPE, signal.SIGALRM,
                    signal.SIGUSR1, signal.SIGUSR2):
            with self.subTest(signal=sig.name):
                env = self.plugin_env({"ZELCORA_TRACE": self.trace, "STUB_CF_MODE": "slow"})
                proc = subprocess.Popen([PLUGIN, "ikes"], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True,
                                        preexec_fn=no_core_file)
                deadline = time.time() + 20
                while not self.cf_runs() and time.time() < deadline:
                    time.sleep(0.05)
                self.assertEqual(len(glob.glob(os.path.join(self.tmpdir, "cf_trace_tmp*"))), 2)
                os.killpg(proc.pid, sig)  # as Ctrl-C reaches the whole foreground group
                proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual(glob.glob(os.path.join(self.tmpdir, "cf_trace_tmp*")), [other])
                os.remove(self.envlog)

    def test_an_unusable_temporary_directory_is_named_in_the_trace(self):
        missing = os.path.join(self.tmp, "no-such-dir")
        rc, out, _ = self.run_fault("ikes", env={"TMPDIR": missing})
        self.assertEqual((rc, out), (1, LISTING + failed(
            "Error on creating request: UNAUTHORIZED. Use 'zelcora login' to login.")))
        self.assertIn(f"cf oauth-token: open {missing}/cf_trace_tmp*: no such file or directory",
                      self.trace_text())


class LongCommandLines(FaultTestCase):
    def test_a_hundred_thousand_options_are_parsed(self):
        args = ["ike-create", "i1"] + ["-d", "x"] * 50000 + ["-g", "gw"]
        rc, out, _ = self.run_fault(*args, timeout=60)
        self.assertEqual(rc, 0, out[-500:])
        self.assertEqual(self.service.requests()[0].json()["description"], "x")


class Secrets(FaultTestCase):
    """The token and the key are masked by value wherever they turn up."""

    def create(self, *extra, env=None):
        return self.run_fault("connection-create", "c1", "-g", "gw", "-subnets", "10.0.0.0/24", "-cip", "1.2.3.4",
                              *extra, env=env)

    def test_a_key_echoed_anywhere_is_never_shown(self):
        echoes = {"PSK": PSK, "pre_shared_key": PSK, "message": f"stored key {PSK} for you",
                  "nested": {"psk": PSK}, "list": [f"psk: {PSK}"]}
        self.service.fault(status=201, json=dict({"name": "c1", "status": "ACTIVE", "description": f"k={PSK}"},
                                                 **echoes),
                           headers={"Set-Cookie": f"session={PSK}", "X-Echo": PSK})
        rc, out, err = self.create("-k", PSK)  # run_fault checks stdout, stderr and the trace
        self.assertEqual(rc, 0, out)
        self.assertIn(f"k={MASK}", out)
        self.assertIn(f"X-Echo: {MASK}", self.trace_text())
        self.assertEqual(self.one_request().json()["psk"], PSK)  # the service still gets the real key

    def test_a_key_in_an_error_message_is_masked(self):
        self.service.fault(status=409, json={"message": f"key {PSK} is weak"})
        rc, out, _ = self.create("-k", PSK)
        self.assertEqual(rc, 1)
        self.assertIn(f"key {MASK} is weak", out)

    def test_the_cf_trace_shows_no_token(self):
        rc, out, _ = self.run_fault("ikes")
        self.assertEqual(rc, 0, out)
        text = self.trace_text()
        self.assertIn("cf trace line", text)
        for secret in (TOKEN, "refresh-x"):
            self.assertNotIn(secret, text)
        self.assertIn(f"refresh_token={MASK}", text)

    def test_a_cf_trace_laid_out_otherwise_shows_no_secret(self):
        rc, out, _ = self.run_fault("ikes", env={"STUB_CF_TRACE": "pretty"})
        self.assertEqual(rc, 0, out)
        text = self.trace_text()
        self.assertIn("POST /oauth/token HTTP/1.1", text)
        for n in range(71, 80):
            self.assertNotIn(f"Secret-{n}", text)
        for kept in ("grant_type=password&client_id=cf&", '"token_type": "bearer"', "COOKIE: ", "set-cookie:   "):
            self.assertIn(kept, text)
        # Values found by their name are masked where they stand, however short.
        for short in ("=pw1", "=s3c", '"rf2"'):
            self.assertNotIn(short, text)
        self.assertIn(f"username=bob&password={MASK}&client_secret={MASK}", text)

    def test_a_password_in_the_endpoint_is_never_shown(self):
        host = self.service.url.split("://", 1)[1]
        port = closed_port()
        for endpoint in (f"http://ops:S3cretPass@{host}", f"http://ops:S3cretPass@127.0.0.1:{port}"):
            with self.subTest(endpoint=endpoint):
                self.service.fault(status=500, body="<html>down</html>", content_type="text/html")
                rc, out, err = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": endpoint})
                self.assertEqual(rc, 1)
                for text in (out, err, self.trace_text()):
                    self.assertNotIn("S3cretPass", text)
                self.assertIn(f"ops:{MASK}@", out)
                self.service.clear_requests()

    def test_the_password_as_basic_credentials_is_never_shown(self):
        # Sent as "Authorization: Basic" and the Base64 of "user:S3cretPw"; a service may echo that spelling.
        basic = "dXNlcjpTM2NyZXRQdw=="
        endpoint = self.service.url.replace("http://", "http://user:S3cretPw@")
        echo = [{"name": f"Basic {basic}", "description": f"Basic {basic}"}]
        cases = [
            # (the service's answer, environment, exit status)
            ({"status": 500, "json": {"message": f"refused Basic {basic}"}}, {}, 1),
            ({"status": 500, "body": f"<p>refused Basic {basic}</p>"}, {}, 1),
            ({"status": 200, "json": {"ikepolicies": echo}, "headers": {"X-Seen": f"Basic {basic}"}}, {}, 0),
            ({"status": 200, "json": {"ikepolicies": echo}}, {"CF_VPN_OUTPUT": "json"}, 0),
            ({"status": 200, "json": {"ikepolicies": echo}}, {"CF_VPN_OUTPUT": "detail"}, 0),
        ]
        for answer, env, status in cases:
            with self.subTest(answer=answer, env=env):
                self.service.clear_requests()
                if os.path.exists(self.trace):
                    os.remove(self.trace)
                self.service.fault(**answer)
                rc, out, err = self.run_fault("ikes", env=dict(env, CF_VPN_ENDPOINT=endpoint))
                self.assertEqual(rc, status, out + err)
                trace = self.trace_text()
                for text in (out, err, trace):
                    for secret in (basic, "S3cretPw"):
                        self.assertNotIn(secret, text)
                self.assertIn(f"Basic {MASK}", out + err)
                # The trace shows the header that was sent, masked.
                self.assertIn(f"\nAuthorization: {MASK}\r\n", trace)
                self.assertEqual(self.one_request().header("Authorization"), f"Basic {basic}")

    def test_one_check_for_an_endpoint_from_the_environment_or_the_command_line(self):
        host = self.service.url.split("://", 1)[1]
        cases = [
            (f"http://u:pa\\ss@{host}", f'parse "http://u:{MASK}@{host}": net/url: invalid userinfo'),
            (f"ftp://{host}", f"Invalid URL: ftp://{host}"),
            ("127.0.0.1/x", 'parse "127.0.0.1/x": missing protocol scheme'),
        ]
        for endpoint, reason in cases:
            for how in ("CF_VPN_ENDPOINT", "-service-endpoint"):
                with self.subTest(endpoint=endpoint, how=how):
                    self.service.clear_requests()
                    if how == "CF_VPN_ENDPOINT":
                        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": endpoint})
                    else:
                        rc, out, _ = self.run_fault("ikes", "-service-endpoint", endpoint)
                    self.assertEqual((rc, out), (1, failed("Error on getting service endpoint: " + reason)))
                    self.assertEqual(self.service.requests(), [])

    def test_a_password_that_does_not_parse_is_never_shown(self):
        host = self.service.url.split("://", 1)[1]
        for char in "/?#\\ ":
            for how in ("CF_VPN_ENDPOINT", "-service-endpoint"):
                endpoint = f"http://u:Pa{char}ss99@{host}"
                with self.subTest(endpoint=endpoint, how=how):
                    if how == "CF_VPN_ENDPOINT":
                        rc, out, err = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": endpoint})
                    else:
                        rc, out, err = self.run_fault("ikes", "-service-endpoint", endpoint)
                    if rc == 1:  # curl takes a backslash in a password
                        self.assertIn(MASK, out)
                    for text in (out, err, self.trace_text()):
                        for piece in ("ss99", ":Pa"):
                            self.assertNotIn(piece, text)
                    if os.path.exists(self.trace):
                        os.remove(self.trace)

    def test_a_key_in_another_spelling_is_still_masked(self):
        full = "".join(f"\\u{ord(c):04x}" for c in "Super-Key-9")
        cases = [
            # (key, status, raw body, pieces of the key that must not show)
            ("cl\u00e9-secr\u00e8te-42", 201, '{"name": "c1", "description": "echo cl\\u00e9-secr\\u00e8te-42"}',
             ["secr", "te-42"]),
            ("cl\u00e9-secr\u00e8te-42", 201, '{"name": "c1", "description": "echo cl\\u00E9-secr\\u00e8te-42"}',
             ["secr", "te-42"]),
            ("Super-Key-9", 500, '{"detail": "' + full + '"}', ["Super-Key", full[:24]]),
            ("Super-Key-9", 201, '{"name": "c1", "description": "' + full + '"}', ["Super-Key", full[:24]]),
            ("Key\rSecret77", 409, '{"message": "weak key Key\\rSecret77"}', ["Secret77"]),
            ("Key\rSecret77", 500, '{"detail": "Key\\rSecret77"}', ["Secret77"]),
            ("Key\rSecret77", 201, '{"name": "c1", "description": "Key\\rSecret77"}', ["Secret77"]),
        ]
        for key, status, body, pieces in cases:
            for env in ({}, {"CF_VPN_OUTPUT": "json"}):
                with self.subTest(key=key, status=status, body=body, env=env):
                    self.service.fault(status=status, body=body)
                    rc, out, err = self.create("-k", key, env=env)
                    self.assertEqual(rc, 0 if status < 400 else 1, out + err)
                    for text in (out, err, self.trace_text()):
                        for piece in pieces:
                            self.assertNotIn(piece, text)
                    if status >= 400:
                        self.assertIn(MASK, out + err)
                    os.remove(self.trace)

    def test_a_numeric_key_echoed_as_a_number_is_never_shown(self):
        # A key that reads as a number, echoed as a JSON number in any spelling.
        body = ('{"name": "c1", "status": "ACTIVE", "description": 12, "peer_id": {"mtu": 1.2e1},'
                ' "customer_subnets": [120e-1, 13], "x": 9.8765432101e10}')
        spellings = ['"description": 12', '"description":12', "1.2e1", "120e-1", "12.000"]
        cases = [
            # (key, environment, texts that must not show, the mask in the output (a pattern) and in the trace)
            ("12", {}, spellings, r"\nc1 +\[PRIVATE DATA HIDDEN\] ", f'"customer_subnets": ["{MASK}", 13]'),
            ("12", {"CF_VPN_OUTPUT": "json"}, spellings, re.escape(f'"description":"{MASK}"'), f'"description": "{MASK}"'),
            ("98765432101", {"CF_VPN_OUTPUT": "json"}, ["9.8765432101e10", "98765432101"], re.escape(f'"x":"{MASK}"'),
             f'"x": "{MASK}"'),
        ]
        for key, env, hidden, masked, traced in cases:
            with self.subTest(key=key, env=env):
                self.service.fault(status=201, body=body)
                rc, out, err = self.create(env=dict(env, CF_VPN_PSK=key))
                self.assertEqual(rc, 0, out + err)
                trace = self.trace_text()
                for text in (out, err, trace):
                    for shown in hidden:
                        self.assertNotIn(shown, text)
                self.assertRegex(out, masked)
                self.assertIn(f'"psk":"{MASK}"', trace)  # the request
                self.assertIn(traced, trace)  # the answer, as it came
                os.remove(self.trace)

    def test_a_numeric_key_echoed_as_its_negative_is_never_shown(self):
        body = ('{"name": "c1", "status": "ACTIVE", "description": -12345678,'
                ' "peer_id": {"mtu": -1.2345678e7}, "customer_subnets": [-12345678.0]}')
        for form in ("table", "detail", "json"):
            with self.subTest(form=form):
                self.service.fault(status=201, body=body)
                rc, out, err = self.create(env={"CF_VPN_PSK": "12345678", "CF_VPN_OUTPUT": form})
                self.assertEqual(rc, 0, out + err)
                for text in (out, err, self.trace_text()):
                    for shown in ("2345678", "1.2345678", "-1.23"):
                        self.assertNotIn(shown, text)
                self.assertIn(MASK, out)
                os.remove(self.trace)

    def test_a_short_password_is_masked_only_where_it_stands_whole(self):
        host = self.service.url.split("://", 1)[1]
        endpoint = f"http://u:a@{host}"
        self.service.create("gateways", {"name": "gateway-1", "type": "vpn", "gateway_ip": "1.2.3.4"})
        for env in ({}, {"CF_VPN_OUTPUT": "json"}):
            with self.subTest(env=env):
                rc, out, err = self.run_fault("gateways", env=dict(env, CF_VPN_ENDPOINT=endpoint))
                self.assertEqual(rc, 0, out + err)
                self.assertIn("gateway-1", out)
                trace = self.trace_text()
                self.assertIn(f"u:{MASK}@", trace)
                self.assertNotIn("u:a@", trace)
                self.assertIn("gateway-1", trace)
                os.remove(self.trace)

    def test_a_short_password_does_not_blow_up_a_large_answer(self):
        host = self.service.url.split("://", 1)[1]
        answer = {"gateways": [{"name": "x", "description": "x" * (8 << 20), "tags": ["x"] * (1 << 16)}]}
        self.service.fault(status=200, json=answer)
        rc, out, err = self.run_plugin("gateways", env={"CF_VPN_ENDPOINT": f"http://u:x@{host}",
                                                        "CF_VPN_OUTPUT": "json"}, timeout=120)
        self.assertEqual(rc, 0, err)
        self.assertLess(len(out), 2 * len(json.dumps(answer)))
        got = json.loads(out)[0]
        self.assertEqual((got["name"], got["description"], got["tags"][:2]), (MASK, answer["gateways"][0]["description"],
                                                                            [MASK, MASK]))


class KeyInput(FaultTestCase):
    """The key need not be on the command line."""

    ARGS = ("connection-create", "c1", "-g", "gw", "-subnets", "10.0.0.0/24", "-cip", "1.2.3.4")

    def test_where_the_key_comes_from(self):
        cases = [
            # (command-line key, CF_VPN_PSK, key sent)
            (None, PSK, PSK),
            ("from-the-command-line-1", PSK, "from-the-command-line-1"),
            (None, None, None),  # no terminal: no prompt, no key, as before
        ]
        for given, env, sent in cases:
            with self.subTest(given=given, env=env):
                self.service.reset()
                extra = ("-k", given) if given else ()
                rc, out, _ = self.run_fault(*self.ARGS, *extra, env={"CF_VPN_PSK": env})
                self.assertEqual(rc, 0, out)
                self.assertEqual(self.one_request().json().get("psk"), sent)
                if sent:
                    self.assertIn(f'"psk":"{MASK}"', self.trace_text())

    def test_only_a_new_key_rekeys_an_update(self):
        new_key = "new-Key-4417"
        cases = [
            # (command-line key, environment, key sent)
            (None, {"CF_VPN_PSK": PSK}, None),  # the key exported for creating is left alone
            (None, {"CF_VPN_NEW_PSK": new_key}, new_key),
            (None, {"CF_VPN_PSK": PSK, "CF_VPN_NEW_PSK": new_key}, new_key),
            ("from-the-command-line-1", {"CF_VPN_NEW_PSK": new_key}, "from-the-command-line-1"),
        ]
        self.service.create("connections", {"name": "c1"})
        for given, env, sent in cases:
            with self.subTest(given=given, env=env):
                self.service.clear_requests()
                extra = ("-k", given) if given else ()
                rc, out, err = self.run_fault("connection-update", "c1", "-d", "x", *extra, env=env)
                self.assertEqual(rc, 0, out)
                self.assertEqual(self.one_request().json().get("psk"), sent)
                for key in (PSK, new_key):
                    self.assertNotIn(key, out + err + self.trace_text())
                if sent:
                    self.assertIn(f'"psk":"{MASK}"', self.trace_text())

    def test_the_keys_stay_out_of_cfs_environment(self):
        dump = os.path.join(self.tmp, "cf-env")
        cases = [
            (self.ARGS, {"CF_VPN_PSK": PSK}),  # creates c1, which the update changes
            (("connection-update", "c1", "-d", "x"), {"CF_VPN_PSK": PSK, "CF_VPN_NEW_PSK": "new-Key-4417"}),
        ]
        for args, env in cases:
            with self.subTest(args=args[0]):
                rc, out, _ = self.run_fault(*args, env=dict(env, STUB_CF_ENVDUMP=dump))
                self.assertEqual(rc, 0, out)
                with open(dump) as f:
                    seen = f.read()
                self.assertIn("STUB_CF_ENVDUMP=" + dump, seen)  # the rest is handed over
                for unwanted in ("CF_VPN_PSK", "CF_VPN_NEW_PSK", "CF_VPN_ENDPOINT", PSK, "new-Key-4417"):
                    self.assertNotIn(unwanted, seen)
                os.remove(dump)

    def test_create_does_not_read_the_new_key(self):
        rc, out, _ = self.run_fault(*self.ARGS, env={"CF_VPN_NEW_PSK": PSK})
        self.assertEqual(rc, 0, out)
        self.assertNotIn("psk", self.one_request().json())

    def test_a_key_variable_set_but_empty_is_refused(self):
        update = ("connection-update", "c1", "-d", "x")
        cases = [
            # (arguments, environment, the variable named or None for a run that goes ahead)
            (self.ARGS, {"CF_VPN_PSK": ""}, "CF_VPN_PSK"),
            (update, {"CF_VPN_NEW_PSK": ""}, "CF_VPN_NEW_PSK"),
            (update, {"CF_VPN_PSK": PSK, "CF_VPN_NEW_PSK": ""}, "CF_VPN_NEW_PSK"),
            (update, {"CF_VPN_PSK": ""}, None),  # not the update's variable
            (("connection-create", "c2", *self.ARGS[2:], "-k", "from-the-command-line-1"), {"CF_VPN_PSK": ""}, None),
        ]
        self.service.create("connections", {"name": "c1"})
        for args, env, variable in cases:
            with self.subTest(args=args[0], env=env):
                self.service.clear_requests()
                rc, out, _ = self.run_fault(*args, env=env)
                if variable is None:
                    self.assertEqual(rc, 0, out)
                    self.assertEqual(len(self.service.requests()), 1)
                    continue
                self.assertEqual((rc, out), (1, failed(f"Error: {variable} is set but empty")))
                self.assertEqual(self.service.requests(), [])

    def run_on_terminal(self, typed, stdout_to=None):
        """Runs ARGS with a pseudo-terminal as its terminal and standard input
        (standard output too, unless `stdout_to` names a file) and types
        `typed` at the key prompt. Returns the exit status and what the
        terminal showed."""
        pid, fd = pty.fork()
        if pid == 0:
            try:
                os.chdir(self.tmp)
                if stdout_to:
                    os.dup2(os.open(stdout_to, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), 1)
                os.execve(PLUGIN, [PLUGIN, *self.ARGS], self.plugin_env({"CF_VPN_PSK": None}))
            finally:
                os._exit(127)
        seen = b""
        deadline = time.time() + 20
        while b"Pre-shared key" not in seen and time.time() < deadline:
            seen += os.read(fd, 1024)
        os.write(fd, typed)
        while time.time() < deadline:
            try:
                chunk = os.read(fd, 1024)
            except OSError:
                break
            if not chunk:
                break
            seen += chunk
        _, status = os.waitpid(pid, 0)
        echo_on = bool(termios.tcgetattr(fd)[3] & termios.ECHO)
        os.close(fd)
        self.assertTrue(echo_on, "the terminal was left without echo")
        return os.waitstatus_to_exitcode(status), seen.decode("utf-8", "replace")

    def test_a_signal_at_the_prompt_leaves_the_terminal_as_it_was_found(self):
        cases = [
            ("Ctrl-C", signal.SIGINT, b"\x03"),
            ("kill", signal.SIGINT, None),
            ("kill", signal.SIGTERM, None),
            ("kill", signal.SIGHUP, None),
            ("kill", signal.SIGQUIT, None),
        ]
        for how, sig, typed in cases:
            with self.subTest(how=how, signal=sig.name):
                primary, secondary = os.openpty()
                self.addCleanup(os.close, primary)
                self.addCleanup(os.close, secondary)
                found = termios.tcgetattr(secondary)

                def on_the_terminal():
                    fcntl.ioctl(0, termios.TIOCSCTTY, 0)
                    no_core_file()

                proc = subprocess.Popen([PLUGIN, *self.ARGS], env=self.plugin_env({"CF_VPN_PSK": None}),
                                        cwd=self.tmp, stdin=secondary, stdout=secondary, stderr=secondary,
                                        start_new_session=True, preexec_fn=on_the_terminal)
                seen = b""
                deadline = time.time() + 20
                while b"Pre-shared key" not in seen and time.time() < deadline:
                    seen += os.read(primary, 1024)
                os.write(primary, b"half-typed-K")  # no Enter yet
                time.sleep(1)  # the terminal hands typed bytes on asynchronously
                if typed:
                    os.write(primary, typed)
                else:
                    os.kill(proc.pid, sig)
                self.assertEqual(proc.wait(timeout=20), -sig, seen)
                self.assertEqual(termios.tcgetattr(secondary), found)
                # What the next reader (the shell) gets: only what is typed after the run ended.
                os.write(primary, b"ls\n")
                self.assertTrue(select.select([secondary], [], [], 10)[0], "the typed line never arrived")
                self.assertEqual(os.read(secondary, 1024), b"ls\n")
                self.assertEqual(self.service.requests(), [])

    def test_create_on_a_terminal_asks_for_the_key_without_echo(self):
        rc, seen = self.run_on_terminal(PSK.encode() + b"\n")
        self.assertEqual(rc, 0, seen)
        self.assertNotIn(PSK, seen)  # typed without echo, never printed
        self.assertEqual(self.one_request().json()["psk"], PSK)

    def test_the_prompt_is_on_the_terminal_when_output_goes_to_a_file(self):
        log = os.path.join(self.tmp, "log")
        rc, seen = self.run_on_terminal(PSK.encode() + b"\n", stdout_to=log)
        with open(log) as f:
            logged = f.read()
        self.assertEqual(rc, 0, seen + logged)
        self.assertIn("Pre-shared key", seen)
        self.assertNotIn("Pre-shared key", logged)
        self.assertIn("OK", logged)
        self.assertNotIn(PSK, seen + logged)
        self.assertEqual(self.one_request().json()["psk"], PSK)

    def test_nothing_typed_at_the_prompt_sends_nothing(self):
        for typed in (b"\n", b"   \n", b"\x04"):  # an empty line, only spaces, Ctrl-D
            with self.subTest(typed=typed):
                rc, seen = self.run_on_terminal(typed)
                self.assertEqual(rc, 1, seen)
                self.assertIn("FAILED", seen)
                self.assertTrue(seen.endswith("\r\nError: no pre-shared key was given\r\n\r\n"), seen)
                self.assertNotIn("Creating", seen)
                self.assertEqual(self.service.requests(), [])
                self.assertFalse([run for run in self.cf_runs() if "oauth-token" in run["args"]])


class InvalidUtf8(FaultTestCase):
    """Text that is not UTF-8 is refused, not rewritten, and nothing is sent."""

    def test_values_of_the_body_must_be_utf8(self):
        bad = "k\udcff-1"  # the byte 0xFF, through the file system encoding
        cases = [
            (["connection-create", "c1", "-g", "gw", "-k", bad], {}, "-k"),
            (["connection-create", "c1", "-g", "gw"], {"CF_VPN_PSK": bad}, "CF_VPN_PSK"),
            (["connection-update", "c1", "-d", "x"], {"CF_VPN_NEW_PSK": bad}, "CF_VPN_NEW_PSK"),
            (["ike-create", bad, "-g", "gw"], {}, "NAME"),
            (["ike-update", "i1", "-d", bad], {}, "-d"),
            (["gateway-create", "g1", "-t", "x", "-connection_id", bad], {}, "-connection_id"),
        ]
        for args, env, named in cases:
            with self.subTest(args=args, env=env):
                self.service.clear_requests()
                rc, out, _ = self.run_fault(*args, env=env)
                self.assertEqual(rc, 1)
                self.assertTrue(out.endswith(failed(
                    f"Error on marshalling data into JSON: {named} is not valid UTF-8")), out)
                self.assertEqual(self.service.requests(), [])

    def test_a_name_that_only_goes_into_the_query_keeps_its_bytes(self):
        rc, out, _ = self.run_fault("gateway-delete", "g\udcff")
        self.assertEqual(rc, 1)  # the stand-in takes only UTF-8 names
        self.assertEqual(self.one_request().path, "/v3/vpns/gateways?name=g%FF")


class Redirects(FaultTestCase):
    def test_a_key_never_follows_a_redirect_to_another_origin(self):
        def behaviour(server, conn, request):
            conn.sendall(response(307, headers=[("Location", f"http://127.0.0.1:{other.port}/v3/vpns/connections")]))

        with BadServer(send(response(201, b'{"name":"c1"}'))) as other, BadServer(behaviour) as first:
            rc, out, _ = self.run_fault("connection-create", "c1", "-g", "gw", "-k", PSK,
                                        env={"CF_VPN_ENDPOINT": first.url})
            self.assertEqual(rc, 1)
            self.assertIn("refused to send a body that holds a secret to another origin", out)
            self.assertEqual(other.requests, [])


class KeyLists(FaultTestCase):
    """Top-level members of a list answer whose name says they hold keys."""

    def test_a_list_of_keys_is_never_shown(self):
        answer = {"ipsec_site_connections": [{"name": "c1", "id": "7"}],
                  "preSharedKeys": [{"connection": "c1", "value": "KEY-1-secret"}],
                  "ike_psk": [{"v": "KEY-2-secret"}], "PSK": "KEY-3-secret"}
        cases = [
            # (environment, what the connection shows as)
            ({}, "\nc1 "),
            ({"CF_VPN_OUTPUT": "json"}, '[{"name":"c1","id":"7"}]\n'),
        ]
        for env, shown in cases:
            with self.subTest(env=env):
                self.service.fault(status=200, json=answer)
                rc, out, err = self.run_fault("connections", env=env)
                self.assertEqual(rc, 0, out + err)
                self.assertIn(shown, out)
                for key in ("KEY-1", "KEY-2", "KEY-3", "connection\"", "preSharedKeys"):
                    self.assertNotIn(key, out + err)


class KeyMembersInOtherForms(FaultTestCase):
    def test_a_key_member_named_in_compatibility_letters_never_shows(self):
        # Full-width, circled and ligature letters read as the plain ones.
        answer = {"name": "c1", "status": "ACTIVE", "\uff30\uff33\uff2b": "WideSecret1",
                  "peer": {"pre\u017fhared": "LongSSecret2", "\u24df\u24e2\u24da": "CircledSecret3"}}
        body = json.dumps(answer)
        for form in ("table", "detail", "json"):
            with self.subTest(form=form):
                self.service.fault(status=200, body=body)
                rc, out, err = self.run_fault("connection", "c1", env={"CF_VPN_OUTPUT": form})
                self.assertEqual(rc, 0, out + err)
                self.assertIn("c1", out)
                for text in (out, err, self.trace_text()):
                    for secret in ("WideSecret1", "LongSSecret2", "CircledSecret3"):
                        self.assertNotIn(secret, text)
                os.remove(self.trace)


class NonObjectElements(FaultTestCase):
    """Elements of a list that are no objects: never dropped unseen."""

    def test_elements_that_are_no_objects(self):
        cases = [
            # (answer, the list named, the JSON form's elements)
            ({"ikepolicies": ["a", 1]}, "ikepolicies", ["a", 1]),
            ({"ikepolicies": [{"name": "i1", "pfs": "g5"}, "odd", [2], None]}, "ikepolicies",
             [{"name": "i1", "pfs": "g5"}, "odd", [2], None]),
            ({"b": [{"name": "i2", "pfs": "g5"}], "a": [{"name": "i1", "pfs": "g5"}, True]}, "a",
             [{"name": "i1", "pfs": "g5"}, True, {"name": "i2", "pfs": "g5"}]),
            ({"ikepolicies": [{"name": "i1", "pfs": "g5"}], "c\u001b[2J": [False]}, "c\\x1b[2J",
             [False, {"name": "i1", "pfs": "g5"}]),
        ]
        for answer, named, elements in cases:
            body = json.dumps(answer)
            for form in ("table", "detail", "json"):
                with self.subTest(body=body, form=form):
                    self.service.fault(status=200, body=body)
                    rc, out, err = self.run_fault("ikes", env={"CF_VPN_OUTPUT": form})
                    if form == "json":
                        self.assertEqual((rc, json.loads(out)), (0, elements), err)
                    else:
                        self.assertEqual((rc, out), (1, LISTING + failed(
                            f"{named} is of a type I don't know how to handle.")))


class KeysInCells(FaultTestCase):
    """Members that hold a key, however deep inside a cell."""

    def test_nested_keys_never_show_in_a_table(self):
        cases = [
            ("connections", {"ipsec_site_connections": [{
                "name": "c1", "peer_id": {"psk": "NestedKey222", "id": "p1"},
                "customer_subnets": [{"preSharedKey": "NestedKey333", "cidr": "10.0.0.0/24"}]}]},
             ["c1", "id: p1", "cidr: 10.0.0.0/24"]),
            ("gateways", {"gateways": [{"name": "g1", "type": "vpn",
                                        "subnets": {"allSingleContainers": [{"psk": "GwKey444", "n": 1}]}}]},
             ["g1", 'allSingleContainers: [{"n":1}]']),
        ]
        for command, answer, shown in cases:
            with self.subTest(command=command):
                self.service.fault(status=200, json=answer)
                rc, out, err = self.run_fault(command)
                self.assertEqual(rc, 0, out + err)
                for text in shown:
                    self.assertIn(text, out)
                for key in ("NestedKey", "GwKey", "psk", "preSharedKey"):
                    self.assertNotIn(key, out + err)


class TableSize(FaultTestCase):
    def test_a_table_far_larger_than_its_answer_is_refused_before_its_first_line(self):
        # Every row is padded to the widest name: a million rows of eight MiB.
        body = '{"gateways":[{"name":"' + "x" * (8 << 20) + '"}' + ",{}" * 1000000 + "]}"
        self.service.fault(status=200, body=body)
        rc, out, _ = self.run_fault("gateways", timeout=120)
        self.assertEqual((rc, out), (1, "Getting gateways in space dev...\n" + failed(
            "The answer is too large to show: the table would take more than 16 times its size.")))


# Characters that show nothing themselves but change how a name looks.
INVISIBLE = [chr(c) for c in (*range(0x202A, 0x202F), *range(0x2066, 0x206A), *range(0x200B, 0x2010),
                              0xFEFF, 0xE0001, 0xE0041, 0xE007F, 0x2028, 0x2029,
                              # Soft hyphen, grapheme joiner, fillers that show as blanks, variation selectors.
                              0x00AD, 0x034F, 0x180E, 0x206A, 0x3164, 0x115F, 0xFFA0, 0xFE0F, 0xE0100)]


def escaped(ch):
    return f"\\u{ord(ch):04x}" if ord(ch) <= 0xFFFF else f"\\U{ord(ch):08x}"


class ServiceTextShownEscaped(FaultTestCase):
    """Nothing of the service's text may drive the terminal or hide what a name is."""

    def test_bytes_that_are_no_utf8_are_escaped(self):
        body = b"down \x9b" b"31m and \x9d" b"8;;http://x\x9c here"
        answer = response(500, body, headers=[("X-Echo", "a\x9b" "1mb")])
        with BadServer(send(answer)) as server:
            rc, out, err = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
        trace = self.trace_text()
        self.assertEqual(rc, 1)
        self.assertIn("message = down \\x9b31m and \\x9d8;;http://x\\x9c here", out)
        self.assertIn("X-Echo: a\\x9b1mb", trace)
        self.assertIn("down \\x9b31m", trace)
        for text in (out, err, trace):
            for raw in ("\udc9b", "\udc9d", "\udc9c"):
                self.assertNotIn(raw, text)

    def test_a_name_given_with_control_bytes_is_shown_escaped(self):
        # A script may pass on a name it took from the service.
        name = "gw\x1b]0;PWNED\x07\u202e"
        shown = "'gw\\x1b]0;PWNED\\x07\\u202e' in space dev...\n"
        for args, progress in ((("gateway", name), "Getting gateway "), (("ike-create", name), "Creating ike ")):
            with self.subTest(args=args):
                rc, out, err = self.run_fault(*args)
                self.assertTrue(out.startswith(progress + shown), out)
                self.assertNotIn("\x1b]", out + err)
                self.assertNotIn("\u202e", out + err)

    def test_invisible_characters_in_names_are_escaped(self):
        gateways = [{"name": f"gw{ch}1", "type": "vpn", "gateway_ip": "1.2.3.4"} for ch in INVISIBLE]
        self.service.fault(status=200, json={"gateways": gateways})
        rc, out, _ = self.run_fault("gateways")
        self.assertEqual(rc, 0, out)
        rows = [[f"gw{escaped(ch)}1", "vpn", "1.2.3.4", ""] for ch in INVISIBLE]
        self.assertIn(table(COLUMNS["gateway"], rows), out)

        self.service.fault(status=200, json={"gateways": gateways})
        rc, out, _ = self.run_fault("gateways", env={"CF_VPN_OUTPUT": "json"})
        self.assertEqual(rc, 0, out)
        self.assertEqual([g["name"] for g in json.loads(out)], [g["name"] for g in gateways])
        for ch in INVISIBLE:
            with self.subTest(char=hex(ord(ch))):
                self.assertNotIn(ch, out)
