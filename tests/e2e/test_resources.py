"""Every command family for every kind, over HTTP: what is printed and what
the service receives."""

import collections
import json
import os
import socket

from harness import CF_CONFIG, COLUMNS, SPACE, TOKEN, E2ETestCase, failed, table

PSK = "psk-Secret-1"
PSK2 = "psk-Secret-2"

Kind = collections.namedtuple("Kind", "word plural collection label name new_name create_args create_body "
                                      "row list_row update_args update_body updated_row")

GATEWAY = Kind(
    "gateway", "gateways", "gateways", "Gateway", "gw-east", "gw-west",
    ["-t", "allContainerGroups", "-connid", "conn-7", "-s", "space-a"],
    {"name": "gw-east", "type": "allContainerGroups", "space": "space-a", "connection_id": "conn-7"},
    # A single gateway keeps the subnets entry of its type; a listed one shows its value.
    ["gw-east", "allContainerGroups", "169.254.10.1", "allContainerGroups: 10.1.2.0/24 "],
    ["gw-east", "allContainerGroups", "169.254.10.1", "10.1.2.0/24"],
    ["-n", "gw-west", "-t", "allSingleContainers"],
    {"name": "gw-west", "type": "allSingleContainers"},
    ["gw-west", "allSingleContainers", "169.254.10.1", "allSingleContainers: 10.1.1.0/24 "])

IKE = Kind(
    "ike", "ikes", "ikepolicies", "IKE", "ike-east", "ike-west",
    ["-g", "gw-east", "-d", "east side", "-e", "aes-256", "-pfs", "group14", "-auth", "sha256",
     "-lu", "seconds", "-lv", "7200"],
    {"name": "ike-east", "description": "east side", "encryption_algorithm": "aes-256", "pfs": "group14",
     "lifetime": {"units": "seconds", "value": "7200"}, "gateway_name": "gw-east", "auth_algorithm": "sha256"},
    ["ike-east", "east side", "aes-256", "group14", "v1", "main", "sha256", "7200"],
    None,
    ["-n", "ike-west", "-e", "aes-128", "-lv", "3600"],
    {"name": "ike-west", "encryption_algorithm": "aes-128", "lifetime": {"value": "3600"}},
    ["ike-west", "east side", "aes-128", "group14", "v1", "main", "sha256", "3600"])

IPSEC = Kind(
    "ipsec", "ipsecs", "ipsecpolicies", "IPSec", "ipsec-east", "ipsec-west",
    ["-g", "gw-east", "-encryption", "aes-128", "-p", "group5", "-auth_algorithm", "sha1",
     "-lifetime-value", "3600"],
    {"name": "ipsec-east", "encryption_algorithm": "aes-128", "pfs": "group5", "lifetime": {"value": "3600"},
     "gateway_name": "gw-east", "auth_algorithm": "sha1"},
    ["ipsec-east", "", "aes-128", "group5", "sha1", "3600"],
    None,
    ["-n", "ipsec-west", "-description", "west side", "-lifetime-units", "seconds"],
    {"name": "ipsec-west", "description": "west side", "lifetime": {"units": "seconds"}},
    ["ipsec-west", "west side", "aes-128", "group5", "sha1", "3600"])

CONNECTION = Kind(
    "connection", "connections", "connections", "Connection", "conn-east", "conn-west",
    ["-g", "gw-east", "-k", PSK, "-subnets", "[192.168.10.0/24,1.1.1.0/24]", "-cip", "203.0.113.5",
     "-d", "to branch", "-as", "up", "-dpdact", "restart", "-dpdint", "15", "-dpdtout", "60",
     "-ike", "ike-east", "-ipsec", "ipsec-east", "-i", "response-only", "-m", "1400", "-pa", "198.51.100.7"],
    {"name": "conn-east", "admin_state": "UP", "description": "to branch", "ikepolicy_name": "ike-east",
     "initiator": "response-only", "ipsecpolicy_name": "ipsec-east", "mtu": "1400",
     "peer_address": "198.51.100.7", "psk": PSK, "customer_subnets": ["192.168.10.0/24", "1.1.1.0/24"],
     "dpd": {"action": "restart", "interval": "15", "timeout": "60"}, "gateway_name": "gw-east",
     "customer_gateway": "203.0.113.5"},
    ["conn-east", "to branch", "169.254.10.1", "ACTIVE", "203.0.113.5", "[192.168.10.0/24 1.1.1.0/24]",
     "ike-east", "ipsec-east", "198.51.100.7"],
    None,
    ["-n", "conn-west", "-as", "false", "-k", PSK2, "-dpdint", "20"],
    {"name": "conn-west", "admin_state": "DOWN", "psk": PSK2, "dpd": {"interval": "20"}},
    ["conn-west", "to branch", "169.254.10.1", "ACTIVE", "203.0.113.5", "[192.168.10.0/24 1.1.1.0/24]",
     "ike-east", "ipsec-east", "198.51.100.7"])


class LifecycleTest(E2ETestCase):
    """create, list, show, update with rename, delete, list again."""

    def step(self, args, out, method, path, body=None):
        rc, stdout, stderr = self.run_plugin(*args)
        self.assertEqual((rc, stdout, stderr), (0, out, ""), args)
        self.assertRequest(self.one_request(), method, path, body)
        self.service.clear_requests()
        for secret in (PSK, PSK2, TOKEN):
            self.assertNotIn(secret, stdout + stderr)

    def lifecycle(self, k):
        cols = COLUMNS[k.word]
        coll = "/v3/vpns/" + k.collection
        self.step([f"{k.word}-create", k.name, *k.create_args],
                  f"Creating {k.word} '{k.name}' in space {SPACE}...\n" + table(cols, [k.row]) +
                  f"OK\n{k.label} was created.\n\n",
                  "POST", coll, k.create_body)
        self.step([k.plural], f"Getting {k.plural} in space {SPACE}...\n" + table(cols, [k.list_row or k.row]),
                  "GET", coll)
        self.step([k.word, k.name], f"Getting {k.word} '{k.name}' in space {SPACE}...\n" + table(cols, [k.row]),
                  "GET", f"{coll}?name={k.name}")
        self.step([f"{k.word}-update", k.name, *k.update_args],
                  f"Updating {k.word} '{k.name}' in space {SPACE}...\n" + table(cols, [k.updated_row]) +
                  f"OK\n{k.label} was updated.\n\n",
                  "PUT", f"{coll}?name={k.name}", k.update_body)
        self.step([f"{k.word}-delete", k.new_name],
                  f"Deleting {k.word} '{k.new_name}' in space {SPACE}...\n" + table(cols, [k.updated_row]) +
                  "OK\n\n",
                  "DELETE", f"{coll}?name={k.new_name}")
        self.step([k.plural], f"Getting {k.plural} in space {SPACE}...\nNo resource were found.\n\n", "GET", coll)

    def test_gateway(self):
        self.lifecycle(GATEWAY)

    def test_ike(self):
        self.service.create("gateways", {"name": "gw-east"})
        self.lifecycle(IKE)

    def test_ipsec(self):
        self.service.create("gateways", {"name": "gw-east"})
        self.lifecycle(IPSEC)

    def test_connection(self):
        self.service.create("gateways", {"name": "gw-east"})
        self.lifecycle(CONNECTION)


class OutputTest(E2ETestCase):

    def test_create_with_no_options_whole_output(self):
        rc, out, err = self.run_plugin("ike-create", "bare")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, (
            "Creating ike 'bare' in space dev...\n"
            "\n"
            "\x1b[1mName  Description  Encryption algorithm  Pfs     Ike version  Negotiation mode  "
            "Auth algorithm  Lifetime(s) \x1b[0m\n"
            "bare  " + " " * 13 + "aes-128" + " " * 15 + "group5  " + "v1" + " " * 11 + "main" + " " * 14 +
            "sha1" + " " * 12 + "3600" + " " * 6 + "\n"
            "\n"
            "OK\n"
            "IKE was created.\n"
            "\n"))
        self.assertRequest(self.one_request(), "POST", "/v3/vpns/ikepolicies", {"name": "bare", "lifetime": {}})

    def test_list_with_several_rows_aligns_columns(self):
        for name, desc in (("a", "short"), ("a-much-longer-name", "")):
            self.service.create("ipsecpolicies", {"name": name, "description": desc, "pfs": "group14"})
        rc, out, _ = self.run_plugin("ipsecs")
        self.assertEqual(rc, 0)
        self.assertEqual(out, "Getting ipsecs in space dev...\n" + table(COLUMNS["ipsec"], [
            ["a", "short", "aes-128", "group14", "sha1", "3600"],
            ["a-much-longer-name", "", "aes-128", "group14", "sha1", "3600"]]))

    def test_names_are_percent_encoded_in_the_query(self):
        name = "my ike&co/#1+é"
        query = "?name=my%20ike%26co%2F%231%2B%C3%A9"
        self.service.create("ikepolicies", {"name": name})
        row = [name, "", "aes-128", "group5", "v1", "main", "sha1", "3600"]
        cases = [
            (["ike", name], f"Getting ike '{name}' in space dev...\n" + table(COLUMNS["ike"], [row]), "GET"),
            (["ike-update", name], f"Updating ike '{name}' in space dev...\n" + table(COLUMNS["ike"], [row]) +
             "OK\nIKE was updated.\n\n", "PUT"),
            (["ike-delete", name], f"Deleting ike '{name}' in space dev...\n" + table(COLUMNS["ike"], [row]) +
             "OK\n\n", "DELETE"),
        ]
        for args, expected, method in cases:
            with self.subTest(method=method):
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (0, expected))
                req = self.one_request()
                self.assertEqual((req.method, req.path), (method, "/v3/vpns/ikepolicies" + query))
                self.service.clear_requests()

    def test_wide_characters_count_two_columns(self):
        self.service.seed("gateways", {"name": "東京", "type": "x", "gateway_ip": "10.0.0.1", "id": "1"})
        rc, out, _ = self.run_plugin("gateway", "東京")
        self.assertEqual(rc, 0)
        self.assertEqual(out, "Getting gateway '東京' in space dev...\n"
                              "\n\x1b[1mName  Type  Gateway ip  Subnets  \x1b[0m\n"
                              "東京  x     10.0.0.1    " + " " * 9 + "\n\n")
        self.assertEqual(self.one_request().path, "/v3/vpns/gateways?name=%E6%9D%B1%E4%BA%AC")

    def test_answer_shapes(self):
        ike = {"name": "i1", "id": "x", "tenant_id": "t", "pfs": "group2", "lifetime": {"units": "s", "value": 60}}
        ike_row = ["i1", "", "", "group2", "", "", "", "60"]
        cases = [
            # An answer with no entries prints nothing after the progress line.
            (["ikes"], {}, 0, "Getting ikes in space dev...\n"),
            # One entry left after hiding: no table.
            (["ike", "i1"], {"name": "i1", "id": "x", "tenant_id": "t"}, 0, "Getting ike 'i1' in space dev...\n"),
            (["connection", "c1"], {"name": "c1", "psk": PSK, "id": "x", "mtu": 1500, "dpd": {}}, 0,
             "Getting connection 'c1' in space dev...\n"),
            (["ike", "i1"], ike, 0, "Getting ike 'i1' in space dev...\n" + table(COLUMNS["ike"], [ike_row])),
            # Numbers: shortest form at the top level, exponent from a million,
            # three decimals inside a nested object.
            (["gateway", "g1"], {"name": "g1", "type": 1000000, "gateway_ip": 0.5,
                                 "subnets": {"ipv4": 1.5}}, 0,
             "Getting gateway 'g1' in space dev...\n" +
             table(COLUMNS["gateway"], [["g1", "1e+06", "0.5", "ipv4: 1.500 "]])),
            (["ikes"], {"ikepolicies": "x"}, 1,
             "Getting ikes in space dev...\n" + failed("ikepolicies is of a type I don't know how to handle.")),
        ]
        for args, answer, rc_expected, expected in cases:
            with self.subTest(args=args, answer=answer):
                self.service.fault(status=200, json=answer)
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (rc_expected, expected))
                self.assertNotIn(PSK, out)

    def test_list_answer_with_two_lists_prints_one_table(self):
        a = {"name": "a", "type": "allContainerGroups", "subnets": {"allContainerGroups": "10.2.0.0/16",
                                                                     "allSingleContainers": "10.1.0.0/16"}}
        b = {"name": "bb", "type": "other", "gateway_ip": "1.2.3.4", "subnets": {"k": "v"}, "space": "s"}
        self.service.fault(status=200, json={"gateways": [a], "more": [b]})
        rc, out, _ = self.run_plugin("gateways")
        self.assertEqual(rc, 0)
        rows = [["a", "allContainerGroups", "", "10.2.0.0/16"], ["bb", "other", "1.2.3.4", "k: v "]]
        cols = COLUMNS["gateway"]
        self.assertIn(out, ["Getting gateways in space dev...\n" + table(cols, rows),
                            "Getting gateways in space dev...\n" + table(cols, rows[::-1])])


class RequestBodyTest(E2ETestCase):
    """How options become request bodies."""

    def create_body(self, *args):
        rc, out, _ = self.run_plugin(*args)
        self.assertEqual(rc, 0, out)
        body = self.one_request().json()
        self.service.reset()
        return body

    def test_connection_subnets_and_admin_state(self):
        cases = [
            (["-subnets", '["192.168.10.0/24","1.1.1.0/24"]'],
             {"customer_subnets": ["192.168.10.0/24", "1.1.1.0/24"]}),
            (["-cs", "[10.0.0.0/8, 10.1.0.0/16]"], {"customer_subnets": ["10.0.0.0/8", "10.1.0.0/16"]}),
            (["-subnets", "a,,b"], {"customer_subnets": ["a", "", "b"]}),
            (["-subnets", '[""]'], {}),
            (["-subnets", ""], {}),
            (["-as", "up"], {"admin_state": "UP"}),
            (["-admin_state", "true"], {"admin_state": "UP"}),
            (["-as", "down"], {"admin_state": "DOWN"}),
            (["-as", "false"], {"admin_state": "DOWN"}),
            (["-as", "Up"], {"admin_state": "Up"}),
        ]
        for extra, expected in cases:
            with self.subTest(extra=extra):
                body = self.create_body("connection-create", "c1", *extra)
                self.assertEqual(body, {"name": "c1", **expected, "dpd": {}})

    def test_subnets_as_people_write_them(self):
        self.service.create("connections", {"name": "c"})
        cases = [
            ('["10.0.0.0/24", "10.1.0.0/24"]', ["10.0.0.0/24", "10.1.0.0/24"]),
            ("[a, b]", ["a", "b"]),
            (" [ a ] ", ["a"]),
            ('[\n  "a",\n  "b"\n]\n', ["a", "b"]),
            ('"a" , "b"', ["a", "b"]),
            ("10.0.0.0/24", ["10.0.0.0/24"]),
            ("a, ,b", ["a", "", "b"]),
            (' [ "" ] ', None),
        ]
        for i, (value, subnets) in enumerate(cases):
            sent = {} if subnets is None else {"customer_subnets": subnets}
            for args, body in ((["connection-create", f"n{i}", "-g", "gw"],
                                {"name": f"n{i}", **sent, "dpd": {}, "gateway_name": "gw"}),
                               (["connection-update", "c"], {**sent, "dpd": {}})):
                with self.subTest(value=value, command=args[0]):
                    self.service.clear_requests()
                    rc, out, _ = self.run_plugin(*args, "-subnets", value)
                    self.assertEqual(rc, 0, out)
                    self.assertEqual(list(self.one_request().json().items()), list(body.items()))

    def test_options_are_forwarded_as_typed(self):
        cases = [
            # The later of a long option and its alias wins.
            (["ike-create", "i", "-d", "one", "-description", "two"],
             {"name": "i", "description": "two", "lifetime": {}}),
            (["ike-create", "i", "-d", "-1"], {"name": "i", "description": "-1", "lifetime": {}}),
            # Options of other kinds are accepted and ignored.
            (["ike-create", "i", "-m", "9000", "-k", PSK, "-t", "x"], {"name": "i", "lifetime": {}}),
            (["gateway-create", "g", "-e", "aes"], {"name": "g"}),
            (["ipsec-create", "p", "--lifetime-value=42", "-lu", "kilobytes"],
             {"name": "p", "lifetime": {"units": "kilobytes", "value": "42"}}),
            (["connection-create", "c", "-m", "1400", "-dpdtout", "60", "-dpdact", "hold"],
             {"name": "c", "mtu": "1400", "dpd": {"action": "hold", "timeout": "60"}}),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                body = self.create_body(*args)
                self.assertEqual(list(body.items()), list(expected.items()))

    def test_update_without_options_sends_only_the_nested_records(self):
        for coll, name in (("ikepolicies", "i"), ("ipsecpolicies", "p"), ("gateways", "g"), ("connections", "c")):
            self.service.create(coll, {"name": name})
        cases = [(["ike-update", "i"], "ikepolicies?name=i", {"lifetime": {}}),
                 (["ipsec-update", "p"], "ipsecpolicies?name=p", {"lifetime": {}}),
                 (["gateway-update", "g"], "gateways?name=g", {}),
                 (["connection-update", "c"], "connections?name=c", {"dpd": {}})]
        for args, path, body in cases:
            with self.subTest(args=args):
                rc, _, _ = self.run_plugin(*args)
                self.assertEqual(rc, 0)
                self.assertRequest(self.one_request(), "PUT", "/v3/vpns/" + path, body)
                self.service.clear_requests()


class ServiceAddressTest(E2ETestCase):

    def test_address_forms(self):
        port = self.service.port
        with socket.socket() as s:
            s.bind(("127.0.0.1", 0))
            dead = f"http://127.0.0.1:{s.getsockname()[1]}"
        cases = [
            ({"CF_VPN_ENDPOINT": self.service.url + "/"}, []),
            ({"CF_VPN_ENDPOINT": f"HTTP://127.0.0.1:{port}"}, []),
            # The option overrides the variable.
            ({"CF_VPN_ENDPOINT": dead}, ["-service-endpoint", self.service.url]),
        ]
        for env, extra in cases:
            with self.subTest(env=env, extra=extra):
                rc, out, _ = self.run_plugin("ikes", *extra, env=env)
                self.assertEqual((rc, out), (0, "Getting ikes in space dev...\nNo resource were found.\n\n"))
                self.assertRequest(self.one_request(), "GET", "/v3/vpns/ikepolicies")
                self.service.clear_requests()

    def test_space_comes_from_the_cf_config(self):
        config = dict(CF_CONFIG, SpaceFields={"Guid": "g-2", "Name": "prod 50%", "AllowSSH": True})
        self.write_cf_config(config)
        rc, out, _ = self.run_plugin("gateways")
        self.assertEqual((rc, out), (0, "Getting gateways in space prod 50%...\nNo resource were found.\n\n"))
        self.assertEqual(self.one_request().header("X-Auth-Project-Id"), "g-2")

    def test_cf_home_and_config_version(self):
        cf_home = os.path.join(self.tmp, "cfhome")
        os.makedirs(os.path.join(cf_home, ".cf"))
        with open(os.path.join(cf_home, ".cf", "config.json"), "w") as f:
            json.dump(dict(CF_CONFIG, SpaceFields={"Guid": "g-qa", "Name": "qa"}), f)
        rc, out, _ = self.run_plugin("ikes", env={"CF_HOME": cf_home})
        self.assertEqual((rc, out.splitlines()[0]), (0, "Getting ikes in space qa..."))
        self.assertEqual(self.one_request().header("X-Auth-Project-Id"), "g-qa")
        # Another config version reads as an empty file: no space.
        self.write_cf_config(dict(CF_CONFIG, ConfigVersion=2))
        rc, out, _ = self.run_plugin("ipsecs")
        self.assertEqual((rc, out.splitlines()[0]), (0, "Getting ipsecs in space ..."))
