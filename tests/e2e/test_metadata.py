"""The metadata exchange with the host and the host file made on first run."""

import json
import os
import stat

from harness import E2ETestCase, failed

SUBNETS = '["192.168.10.0/24","1.1.1.0/24"]'
CATALOGUE = [
    ("ike-create", "Create a ike policy",
     "zelcora vpn ike-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv LIFETIME(SECONDS)]"),
    ("ipsec-create", "Create an IPSec policy",
     "zelcora vpn ipsec-create NAME -g GATEWAY [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION] [-lv LIFETIME(SECONDS)]"),
    ("connection-create", "Create a connection",
     "zelcora vpn connection-create NAME -g GATEWAY -k PRESHARED_KEY -subnets " + SUBNETS +
     " -cip CUSTOMER_GATEWAY_IP [-d DESCRIPTION] [-peer_id PEER_ID] [-admin_state UP_DOWN]"
     " [-dpd-action TIMEOUT_ACTION] [-gateway_ip GATEWAY_IP] [-i INITIATOR] [-dpd-timeout TIMEOUT]"
     " [-dpd-interval TIME_INTERVAL] [-ike IKE_POLICY] [-ipsec IPSEC_POLICY]"),
    ("gateway-create", "Create a gateway",
     "zelcora vpn gateway-create NAME -t TYPE [-gateway_ip GATEWAY_IP] [-subnets SUBNETS]"),
    ("ikes", "List all ike policies", "zelcora vpn ikes"),
    ("ipsecs", "List all IPSec policies", "zelcora vpn ipsecs"),
    ("connections", "List all connections", "zelcora vpn connections"),
    ("gateways", "List all gateways", "zelcora vpn gateways"),
    ("ike", "View a ike policy", "zelcora vpn ike NAME"),
    ("ipsec", "View an IPSec policy", "zelcora vpn ipsec NAME"),
    ("connection", "View a connection", "zelcora vpn connection NAME"),
    ("gateway", "View a gateway", "zelcora vpn gateway NAME"),
    ("ike-delete", "Delete a ike policy", "zelcora vpn ike-delete"),
    ("ipsec-delete", "Delete an IPSec policy", "zelcora vpn ipsec-delete"),
    ("connection-delete", "Delete a connection", "zelcora vpn connection-delete"),
    ("gateway-delete", "Delete a gateway", "zelcora vpn gateway-delete"),
    ("ike-update", "Update a ike policy",
     "zelcora vpn ike-update NAME [-n NAME] [-g GATEWAY] [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION]"
     " [-lv LIFETIME(SECONDS)]"),
    ("ipsec-update", "Update an IPSec policy",
     "zelcora vpn ipsec-update NAME [-n NAME] [-g GATEWAY] [-d DESCRIPTION] [-pfs PFS] [-e ENCRYPTION]"
     " [-lv LIFETIME(SECONDS)]"),
    ("connection-update", "Update a connection",
     "zelcora vpn connection-update NAME [-n NAME] [-g GATEWAY] [-k PRESHARED_KEY] [-cip CUSTOMER_GATEWAY_IP]"
     " -subnets " + SUBNETS + " [-i INITIATOR] [-d DESCRIPTION] [-peer_id PEER_ID] [-admin_state UP_DOWN]"
     " [-dpd-action TIMEOUT_ACTION] [-gateway_ip GATEWAY_IP] [-dpd-timeout TIMEOUT]"
     " [-dpd-interval TIME_INTERVAL] [-ike IKE_POLICY] [-ipsec IPSEC_POLICY]"),
    ("gateway-update", "Update a gateway",
     "zelcora vpn gateway-update NAME [-n NAME] [-t TYPE] [-gateway_ip GATEWAY_IP] [-subnets SUBNETS]"),
]
USAGE = {name: usage for name, _, usage in CATALOGUE}


def expected_metadata():
    return json.dumps({
        "Name": "vpn",
        "Version": {"Major": 1, "Minor": 4, "Build": 0},
        "MinCliVersion": {"Major": 0, "Minor": 2, "Build": 0},
        "Namespaces": [{"Name": "vpn", "Description": "Zelcora CLI plugin for VPN as a service."}],
        "Commands": [{"Namespace": "vpn", "Name": name, "Alias": "", "Description": desc, "Usage": usage,
                      "Flags": None} for name, desc, usage in CATALOGUE],
    }, separators=(",", ":"))


class MetadataTest(E2ETestCase):

    def test_send_metadata_writes_the_compact_catalogue_and_nothing_else(self):
        rc, out, err = self.run_plugin("SendMetadata")
        self.assertEqual((rc, err), (0, ""))
        self.assertEqual(out, expected_metadata())
        self.assertEqual(self.service.requests(), [])
        self.assertEqual(self.cf_runs(), [])

    def test_metadata_needs_no_login(self):
        os.remove(os.path.join(self.home, ".cf", "config.json"))
        rc, out, _ = self.run_plugin("SendMetadata", unset=["CF_VPN_ENDPOINT"])
        self.assertEqual((rc, out), (0, expected_metadata()))

    def test_other_spellings_are_command_lines(self):
        # Not the exact single word: the line goes to the dispatcher, whose
        # usage lookup does not know the word.
        for args in (["sendmetadata"], ["SendMetadata", "now"]):
            with self.subTest(args=args):
                rc, out, _ = self.run_plugin(*args)
                cmd = args[0]
                self.assertEqual(rc, 1)
                self.assertEqual(out, failed(
                    "Error: Error occurred on parsing command line. Could not find usage for command "
                    f"'{cmd}': Could not find usage for command '{cmd}'.\n\n"))
        self.assertEqual(self.service.requests(), [])

    def test_empty_command_line_fails_with_a_one_line_report(self):
        rc, out, _ = self.run_plugin()
        self.assertEqual(rc, 1)
        self.assertEqual(out.count("\n"), 1, out)
        self.assertTrue(out.strip(), out)


class HostFileTest(E2ETestCase):
    """The host configuration file is created at start-up when missing."""

    def check_host_file(self, directory):
        path = os.path.join(directory, "config.json")
        self.assertEqual(stat.S_IMODE(os.stat(directory).st_mode), 0o700)
        self.assertEqual(stat.S_IMODE(os.stat(path).st_mode), 0o600)
        with open(path, "rb") as f:
            raw = f.read()
        data = json.loads(raw)
        self.assertEqual(list(data), ["CliInfoEndpoint", "CliDownloadPage", "CliLatestVersion", "MinCliVersion",
                                      "MinRecommendedCliVersion", "PluginRepos", "Locale"])
        repos = data["PluginRepos"]
        self.assertEqual(len(repos), 1)
        self.assertEqual(list(repos[0]), ["Name", "Url"])
        self.assertEqual(repos[0]["Name"], "Zelcora")
        self.assertTrue(repos[0]["Url"].startswith("https://"), repos[0])
        # Two-space indentation, no final newline, the defaults never stored.
        expected = {k: "" for k in data}
        expected["PluginRepos"] = [{"Name": "Zelcora", "Url": repos[0]["Url"]}]
        self.assertEqual(raw.decode(), json.dumps(expected, indent=2))

    def test_first_run_creates_the_host_file_under_home(self):
        rc, _, _ = self.run_plugin("SendMetadata")
        self.assertEqual(rc, 0)
        self.check_host_file(os.path.join(self.home, ".zelcora"))

    def test_zelcora_home_moves_the_host_directory(self):
        base = os.path.join(self.tmp, "zhome")
        os.mkdir(base)
        rc, _, _ = self.run_plugin("ikes", env={"ZELCORA_HOME": base})
        self.assertEqual(rc, 0)
        self.check_host_file(os.path.join(base, ".zelcora"))
        self.assertFalse(os.path.exists(os.path.join(self.home, ".zelcora")))

    def test_an_existing_host_file_is_left_alone(self):
        directory = os.path.join(self.home, ".zelcora")
        os.mkdir(directory)
        path = os.path.join(directory, "config.json")
        text = '{"Locale": "en_US", "PluginRepos": [], "Unknown": 1}\n'
        with open(path, "w") as f:
            f.write(text)
        for args in (["SendMetadata"], ["ikes"]):
            rc, _, _ = self.run_plugin(*args)
            self.assertEqual(rc, 0)
        with open(path) as f:
            self.assertEqual(f.read(), text)
