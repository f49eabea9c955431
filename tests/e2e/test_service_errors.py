"""Error replies, odd successful replies, a missing token, an unreachable
service, and the exchange over HTTPS."""

import os
import socket

from harness import COLUMNS, E2ETestCase, failed, table

UNAUTHORIZED_CF = "Error on creating request: UNAUTHORIZED. Use 'zelcora login' to login."
CONTAINERS = "\nUNAUTHORIZED. Containers are not ready or the container network may be down."


class ErrorReplyTest(E2ETestCase):

    def test_object_not_found(self):
        cases = [
            (["ike", "nope"], "Getting ike 'nope'", "ikepolicy"),
            (["ipsec-update", "nope", "-d", "x"], "Updating ipsec 'nope'", "ipsecpolicy"),
            (["connection-delete", "nope"], "Deleting connection 'nope'", "ipsec_site_connection"),
            (["gateway", "no pe"], "Getting gateway 'no pe'", "gateway"),
        ]
        for args, progress, label in cases:
            with self.subTest(args=args):
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (1, f"{progress} in space dev...\n" +
                                             failed(f"{label} '{args[1]}' not found")))

    def test_duplicate_create(self):
        self.service.create("ikepolicies", {"name": "dup"})
        rc, out, _ = self.run_plugin("ike-create", "dup", "-g", "gw")
        self.assertEqual((rc, out), (1, "Creating ike 'dup' in space dev...\n" +
                                     failed("ikepolicy 'dup' already exists")))

    def test_error_bodies(self):
        url = self.service.url
        unexpected = f"Unexpected response using service endpoint {url}, error code = {{}}, message = {{}}"
        cases = [
            (dict(status=401, json={"message": "missing token"}), failed("missing token" + CONTAINERS)),
            (dict(status=403, json={"message": "forbidden", "statusText": "x", "code": 7}), failed("forbidden")),
            # No message of the service's own: the body is the reason shown.
            (dict(status=401, json={"message": ""}), failed(unexpected.format(401, '{"message": ""}') + CONTAINERS)),
            (dict(status=401, json={"error": "token expired"}),
             failed(unexpected.format(401, '{"error": "token expired"}') + CONTAINERS)),
            (dict(status=500, json={"error": {"message": "database down"}}),
             failed(unexpected.format(500, '{"error": {"message": "database down"}}'))),
            (dict(status=403, json={"description": "quota of gateways reached"}),
             failed(unexpected.format(403, '{"description": "quota of gateways reached"}'))),
            (dict(status=400, json={"moreInfo": "m"}), failed(unexpected.format(400, '{"moreInfo": "m"}'))),
            (dict(status=400, json={"description": "bad \x1b[2J", "psk": "s3cret"}),
             failed(unexpected.format(400, '{"description":"bad \\u001b[2J","psk":"[PRIVATE DATA HIDDEN]"}'))),
            (dict(status=500, body="<html><body>boom</body></html>", content_type="text/html"),
             failed(unexpected.format(500, "<html><body>boom</body></html>"))),
            (dict(status=400, json=[1, 2]), failed(unexpected.format(400, "[1, 2]"))),
            (dict(status=502, json={"message": 5}), failed(unexpected.format(502, '{"message": 5}'))),
            (dict(status=503, body=""), failed(unexpected.format(503, ""))),
        ]
        for fault, expected in cases:
            with self.subTest(fault=fault):
                self.service.fault(**fault)
                rc, out, _ = self.run_plugin("ikes")
                self.assertEqual((rc, out), (1, "Getting ikes in space dev...\n" + expected))

    def test_success_replies_that_are_not_objects(self):
        cases = [
            (["ikes"], dict(status=200, json=[{"name": "a"}]), "Getting ikes in space dev...\n"),
            (["ike", "a"], dict(status=200, json="text"), "Getting ike 'a' in space dev...\n"),
            (["ike-create", "a"], dict(status=201, json=None), "Creating ike 'a' in space dev...\n"),
        ]
        for args, fault, progress in cases:
            with self.subTest(args=args, fault=fault):
                self.service.fault(**fault)
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (1, progress + failed("JSON was not understood!")))

    def test_success_replies_that_do_not_decode(self):
        cases = [
            (["ikes"], dict(status=204), "Getting ikes in space dev...\n"),
            (["gateway-delete", "g"], dict(status=200, body=""), "Deleting gateway 'g' in space dev...\n"),
            (["ipsec", "p"], dict(status=200, body="<html>ok</html>", content_type="text/html"),
             "Getting ipsec 'p' in space dev...\n"),
        ]
        for args, fault, progress in cases:
            with self.subTest(args=args, fault=fault):
                self.service.fault(**fault)
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual(rc, 1)
                self.assertTrue(out.startswith(progress + "FAILED\nError on umarshalling response body: "), out)
                self.assertTrue(out.endswith("\n\n") and out.count("\n") == 4, out)

    def test_unexpected_success_status(self):
        answer = {"name": "a", "pfs": "group2", "id": "1"}
        shown = table(COLUMNS["ike"], [["a", "", "", "group2", "", "", "", ""]])
        cases = [
            (["ike", "a"], 202, "Getting ike 'a' in space dev...\n" + shown + failed("Error on getting ike: 202\n")),
            (["ike-create", "a"], 200,
             "Creating ike 'a' in space dev...\n" + shown + failed("Error on creating ike: 200\n")),
            (["ike-update", "a"], 201,
             "Updating ike 'a' in space dev...\n" + shown + failed("Error on updating ike: 201\n")),
            (["ike-delete", "a"], 202, "Deleting ike 'a' in space dev...\n" + shown + failed("Error: 202\n")),
        ]
        for args, status, expected in cases:
            with self.subTest(args=args, status=status):
                self.service.fault(status=status, json=answer)
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (1, expected))


class TokenTest(E2ETestCase):

    def test_no_token_from_cf(self):
        cases = [
            {"STUB_CF_MODE": "fail"},
            {"STUB_CF_MODE": "empty"},
            {"STUB_CF_MODE": "garbage"},
            {"STUB_CF_TOKEN": ""},  # "bearer " and nothing after it
            {"PATH": "/usr/bin:/bin"},  # no cf at all
        ]
        for env in cases:
            with self.subTest(env=env):
                rc, out, err = self.run_plugin("ikes", env=env)
                self.assertEqual((rc, out), (1, "Getting ikes in space dev...\n" + failed(UNAUTHORIZED_CF)))
                # cf's own complaint stays hidden.
                self.assertNotIn("Not logged in", out + err)
        self.assertEqual(self.service.requests(), [])

    def test_token_is_taken_after_the_first_bearer_word(self):
        rc, _, _ = self.run_plugin("ikes", env={"STUB_CF_TOKEN": "  tok-A bearer tok-B  "})
        self.assertEqual(rc, 0)
        self.assertEqual(self.one_request().header("X-Auth-Token"), "tok-A bearer tok-B")

    def test_cf_runs_once_per_request_with_oauth_token(self):
        self.run_plugin("ikes")
        self.run_plugin("gateway-create", "g")
        self.assertEqual([r["args"] for r in self.cf_runs()], ["oauth-token", "oauth-token"])


class TransportTest(E2ETestCase):

    def test_unreachable_service(self):
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            url = f"http://127.0.0.1:{s.getsockname()[1]}"
        rc, out, _ = self.run_plugin("ike-create", "a", env={"CF_VPN_ENDPOINT": url})
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("Creating ike 'a' in space dev...\nFAILED\n"), out)
        self.assertTrue(out.endswith("\n\n") and len(out.splitlines()[2]) > 0, out)
        self.assertNotIn("OK", out)

    def test_connection_dropped_without_an_answer(self):
        self.service.fault(close=True)
        rc, out, _ = self.run_plugin("ikes")
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("Getting ikes in space dev...\nFAILED\n"), out)
        self.assertEqual(len(self.service.requests()), 1)


class HttpsTest(E2ETestCase):
    HTTPS = True

    def test_exchange_over_https_with_the_test_ca(self):
        for host in ("127.0.0.1", "localhost"):
            with self.subTest(host=host):
                env = {"CF_VPN_ENDPOINT": f"https://{host}:{self.service.https_port}", "SSL_CERT_FILE": self.ca}
                rc, out, err = self.run_plugin("gateway-create", "g-" + host, "-t", "allSingleContainers", env=env)
                self.assertEqual((rc, err), (0, ""), out)
                self.assertTrue(out.endswith("OK\nGateway was created.\n\n"), out)
                self.assertRequest(self.one_request(), "POST", "/v3/vpns/gateways",
                                   {"name": "g-" + host, "type": "allSingleContainers"})
                self.service.clear_requests()

    def test_unknown_certificate_authority_is_refused(self):
        env = {"CF_VPN_ENDPOINT": self.service.https_url}
        if os.path.exists("/etc/ssl/certs/ca-certificates.crt"):
            env["SSL_CERT_FILE"] = "/etc/ssl/certs/ca-certificates.crt"
        rc, out, _ = self.run_plugin("ikes", env=env)
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith("Getting ikes in space dev...\nFAILED\n"), out)
        self.assertEqual(self.service.requests(), [])
