"""The REST trace and its masking, what cf is told through CF_TRACE and
CF_COLOR, and colour output."""

import os

from harness import COLUMNS, TOKEN, E2ETestCase, table

MASK = "[PRIVATE DATA HIDDEN]"
PSK = "Very-Secret-Key-42"


class TraceTest(E2ETestCase):

    def create_connection(self, env):
        self.service.create("gateways", {"name": "gw"})
        return self.run_plugin("connection-create", "c1", "-g", "gw", "-k", PSK, "-cip", "203.0.113.9", env=env)

    def test_trace_file_masks_token_and_psk(self):
        trace = os.path.join(self.tmp, "trace.log")
        rc, out, err = self.create_connection({"ZELCORA_TRACE": trace})
        self.assertEqual((rc, err), (0, ""))
        self.assertTrue(out.startswith("Creating connection 'c1' in space dev...\n\n"), out)
        self.assertTrue(out.endswith("OK\nConnection was created.\n\n"), out)
        with open(trace) as f:
            text = f.read()
        url = self.service.url + "/v3/vpns/connections"
        curl = [line for line in text.splitlines() if line.startswith("curl ")]
        self.assertEqual(len(curl), 1, text)
        self.assertTrue(curl[0].startswith("curl -s -L -X POST -H '"), curl[0])
        self.assertTrue(curl[0].endswith("' " + url), curl[0])
        self.assertIn(f"-H 'X-Auth-Token: {MASK}'", curl[0])
        self.assertIn("--data '{\"name\":\"c1\",", curl[0])
        self.assertIn(f'"psk":"{MASK}"', curl[0])
        self.assertRegex(text, r"\nPOST /v3/vpns/connections HTTP/1.1\r?\n")
        self.assertRegex(text, r"\nX-Auth-Token: \[PRIVATE DATA HIDDEN\]\r?\n")
        self.assertRegex(text, r"\nHTTP/1.1 201( Created)?\r?\n")
        # Header and body of the curl line and of the request, and the body of the answer.
        self.assertGreaterEqual(text.count(MASK), 5, text)
        self.assertIn("cf trace line", text)
        for secret in (TOKEN, PSK):
            self.assertNotIn(secret, text + out + err)
        # The service got the real values.
        req = self.one_request()
        self.assertEqual(req.header("X-Auth-Token"), TOKEN)
        self.assertEqual(req.json()["psk"], PSK)

    def test_the_traced_request_is_the_request_received(self):
        # Headers in the order sent, the length sent, the credentials and the key masked.
        trace = os.path.join(self.tmp, "trace.log")
        self.service.create("gateways", {"name": "gw"})
        self.service.create("connections", {"name": "c0"})
        for args in (["connection-create", "c1", "-g", "gw", "-k", PSK, "-cip", "203.0.113.9"],
                     ["connection-update", "c0", "-d", "new", "-k", PSK],
                     ["connection-delete", "c0"]):
            with self.subTest(args[0]):
                self.service.clear_requests()
                if os.path.exists(trace):
                    os.remove(trace)
                rc, out, err = self.run_plugin(*args, env={"ZELCORA_TRACE": trace})
                self.assertEqual(rc, 0, out + err)
                with open(trace, newline="") as f:
                    text = f.read()
                requests = self.service.requests()
                self.assertTrue(requests)
                for req in requests:
                    head = f"{req.method} {req.path} HTTP/1.1\r\n" + "".join(
                        f"{name}: {MASK if name.lower() in ('x-auth-token', 'authorization') else value}\r\n"
                        for name, value in req.headers) + "\r\n"
                    self.assertIn("\n" + head + req.body.replace(PSK, MASK) + "\n\n", text)
                    if req.body:
                        self.assertIn(f"\r\nContent-Length: {len(req.body.encode())}\r\n", head)
                        self.assertIn(PSK, req.body)

    def test_trace_file_is_appended_and_cf_trace_is_a_removed_temp_file(self):
        trace = os.path.join(self.tmp, "trace.log")
        for _ in range(2):
            rc, _, _ = self.run_plugin("ikes", env={"ZELCORA_TRACE": trace})
            self.assertEqual(rc, 0)
        with open(trace) as f:
            text = f.read()
        self.assertEqual(text.count("curl -s -L -X GET "), 2, text)
        self.assertEqual(text.count("cf trace line"), 2, text)
        self.assertEqual(os.stat(trace).st_mode & 0o777, 0o600)  # it holds whole exchanges
        for run in self.cf_runs():
            path = run["CF_TRACE"]
            self.assertTrue(os.path.basename(path).startswith("cf_trace_tmp"), path)
            # In a directory of its own, made for the run and gone with it.
            run_dir = os.path.dirname(path)
            self.assertTrue(os.path.basename(run_dir).startswith("cf_trace_tmp"), path)
            self.assertEqual(os.path.dirname(run_dir), self.tmpdir)
            self.assertFalse(os.path.exists(run_dir))
            self.assertEqual(run["CF_COLOR"], "false")
        self.assertEqual(os.listdir(self.tmpdir), [])

    def test_trace_on_stderr(self):
        url = self.service.url + "/v3/vpns/ikepolicies"
        cases = [
            ({"ZELCORA_TRACE": "true"}, []),
            ({"ZELCORA_TRACE": "TRUE"}, []),
            ({}, ["-v"]),
            ({"ZELCORA_TRACE": "false"}, ["-verbose=true"]),
        ]
        for env, flags in cases:
            with self.subTest(env=env, flags=flags):
                rc, out, err = self.run_plugin("ikes", *flags, env=env)
                self.assertEqual((rc, out), (0, "Getting ikes in space dev...\nNo resource were found.\n\n"))
                curl = [line for line in err.splitlines() if line.startswith("curl ")]
                self.assertEqual(len(curl), 1, err)
                # No body: no --data, and two spaces before the address.
                self.assertTrue(curl[0].endswith("'  " + url), curl[0])
                self.assertNotIn("--data", curl[0])
                self.assertRegex(err, r"\nGET /v3/vpns/ikepolicies HTTP/1.1\r?\n")
                self.assertNotIn("Content-Type", err.split("\nHTTP/1.1 ")[0])
                self.assertRegex(err, r"\nHTTP/1.1 200( OK)?\r?\n")
                self.assertIn(f"X-Auth-Token: {MASK}", err)
                self.assertNotIn(TOKEN, err)

    def test_trace_off(self):
        for value in (None, "", "false", "FALSE"):
            with self.subTest(value=value):
                rc, out, err = self.run_plugin("ikes", env={"ZELCORA_TRACE": value})
                self.assertEqual((rc, err), (0, ""))
                self.assertNotIn("curl", out)

    def test_cf_gets_the_trace_setting(self):
        for value, expected in ((None, ""), ("", ""), ("True", "true"), ("FALSE", "false")):
            with self.subTest(value=value):
                if os.path.exists(self.envlog):
                    os.remove(self.envlog)
                self.run_plugin("ikes", env={"ZELCORA_TRACE": value})
                self.assertEqual([r["CF_TRACE"] for r in self.cf_runs()], [expected])

    def test_unopenable_trace_file_falls_back_to_stderr(self):
        path = os.path.join(self.tmp, "missing", "trace.log")
        rc, out, err = self.run_plugin("ikes", env={"ZELCORA_TRACE": path})
        self.assertEqual(rc, 0)
        self.assertTrue(err.startswith(f"An error occurred when creating log file '{path}':\n"), err)
        self.assertEqual(err.split("\n")[2], "", err)
        self.assertIn("curl -s -L -X GET ", err)
        self.assertEqual(out, "Getting ikes in space dev...\nNo resource were found.\n\n")

    def test_failure_is_traced(self):
        trace = os.path.join(self.tmp, "trace.log")
        rc, _, _ = self.run_plugin("ike", "nope", env={"ZELCORA_TRACE": trace})
        self.assertEqual(rc, 1)
        with open(trace) as f:
            lines = f.read().splitlines()
        self.assertIn("FAILED", lines)
        self.assertIn("ikepolicy 'nope' not found", lines)
        self.assertRegex("\n".join(lines), r"\nHTTP/1.1 404( Not Found)?\r?\n")


def bold(text, code):
    return f"\x1b[1;{code}m{text}\x1b[0m"


class ColourTest(E2ETestCase):

    def test_colour_on_request(self):
        rc, out, _ = self.run_plugin("ike-create", "bare", env={"ZELCORA_COLOR": "true"})
        self.assertEqual(rc, 0)
        plain = table(COLUMNS["ike"], [["bare", "", "aes-128", "group5", "v1", "main", "sha1", "3600"]])
        head = plain.split("\n")[1]
        coloured = plain.replace(head, bold(head, 38))
        self.assertEqual(out, f"Creating {bold('ike', 36)} '{bold('bare', 36)}' in space {bold('dev', 36)}...\n" +
                         coloured + bold("OK", 32) + "\nIKE was created.\n\n")
        self.assertEqual(self.cf_runs()[0]["CF_COLOR"], "true")

    def test_failure_and_command_names_in_colour(self):
        env = {"ZELCORA_COLOR": "true"}
        rc, out, _ = self.run_plugin("ike", "nope", env=env)
        self.assertEqual((rc, out), (1, f"Getting {bold('ike', 36)} '{bold('nope', 36)}' in space "
                                        f"{bold('dev', 36)}...\n{bold('FAILED', 31)}\n"
                                        "ikepolicy 'nope' not found\n\n"))
        rc, out, _ = self.run_plugin("ike-foo", env=env)
        self.assertEqual((rc, out), (1, f"{bold('FAILED', 31)}\nUnexpected subcommand '{bold('ike-foo', 33)}', "
                                        f"try '{bold('zelcora vpn help', 33)}' to see subcommands.\n\n"))
        rc, out, _ = self.run_plugin("ikes", env=dict(env, STUB_CF_MODE="fail"))
        self.assertTrue(out.endswith(f"UNAUTHORIZED. Use '{bold('zelcora login', 33)}' to login.\n\n"), out)

    def test_colour_off_unless_exactly_true(self):
        for value in (None, "", "TRUE", "1", "false"):
            with self.subTest(value=value):
                if os.path.exists(self.envlog):
                    os.remove(self.envlog)
                rc, out, _ = self.run_plugin("ikes", env={"ZELCORA_COLOR": value})
                self.assertEqual((rc, out), (0, "Getting ikes in space dev...\nNo resource were found.\n\n"))
                self.assertEqual(self.cf_runs()[0]["CF_COLOR"], "false")
