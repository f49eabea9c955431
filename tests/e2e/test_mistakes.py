"""Mistakes that do not stop a command are named on standard error, and
nothing else changes: options the command's kind does not send, chosen
columns that no object of the answer has but for a near member, and a word
that names no command, with the commands nearest to it."""

import re

from harness import PSK, E2ETestCase, failed, table

JSON = {"CF_VPN_OUTPUT": "json"}


def unsent(option, command):
    return f"Warning: -{option} does not apply to {command} and was not sent.\n"


def absent(column, member=None):
    text = f"Warning: CF_VPN_COLUMNS names {column}, which no object of the answer has"
    return text + (f": did you mean {member}?\n" if member else ".\n")


def nearest(*commands):
    return "Did you mean this?\n" + "".join(f"\tzelcora vpn {c}\n" for c in commands)


class UnsentOptions(E2ETestCase):

    def setUp(self):
        super().setUp()
        self.seed()

    def seed(self):
        self.service.create("gateways", {"name": "gw"})
        self.service.create("ipsecpolicies", {"name": "p", "gateway_name": "gw"})

    def run_fresh(self, args, env=None):
        """(status, standard output, standard error, request bodies) of one run in a fresh store."""
        self.service.reset()
        self.seed()
        rc, out, err = self.run_plugin(*args, env=env)
        # The ids of the service's new objects differ from run to run.
        out = re.sub(r"[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}", "<id>", out)
        return rc, out, err, [r.body for r in self.service.requests()]

    def test_each_option_a_kind_does_not_send_is_named_and_nothing_else_changes(self):
        cases = [
            # The options that all apply, then those that do not, with the warnings, in the listing's order.
            (["ike-create", "i", "-g", "gw"], ["-m", "9000", "-k", PSK, "-t", "x"],
             unsent("t", "ike-create") + unsent("m", "ike-create") + unsent("k", "ike-create")),
            (["ipsec-update", "p", "-e", "aes-256"], ["-cs", "10.0.0.0/24", "-as", "up"],
             unsent("as", "ipsec-update") + unsent("cs", "ipsec-update")),
            (["gateway-update", "gw"], ["-d", "x"], unsent("d", "gateway-update")),
            (["gateway-update", "gw"], ["-subnets", "10.5.0.0/24"], unsent("subnets", "gateway-update")),
            # Each name given is named, and an empty value counts as given.
            (["gateway-create", "g2", "-t", "allContainerGroups"], ["-description", "a", "-d", ""],
             unsent("description", "gateway-create") + unsent("d", "gateway-create")),
            (["connection-create", "c", "-g", "gw", "-k", PSK], ["--e=aes-256", "-lu", "seconds", "-connid", "7"],
             unsent("e", "connection-create") + unsent("lu", "connection-create") +
             unsent("connid", "connection-create")),
        ]
        for env in (None, JSON):
            for applying, extra, warnings in cases:
                with self.subTest(args=applying + extra, env=env):
                    rc, out, err, bodies = self.run_fresh(applying + extra, env)
                    expected_rc, expected_out, expected_err, expected_bodies = self.run_fresh(applying, env)
                    self.assertEqual((rc, out, bodies), (expected_rc, expected_out, expected_bodies))
                    self.assertEqual(rc, 0, out + err)
                    # Before the progress line and any question, where the messages go there too.
                    self.assertEqual(err, warnings + expected_err)
                    self.assertNotIn(PSK, err)

    def test_a_command_whose_options_all_apply_writes_nothing_new(self):
        cases = [
            ["ike-create", "i", "-g", "gw", "-d", "d", "-e", "aes-128", "-p", "group5", "-auth", "sha1",
             "-lu", "seconds", "-lv", "3600"],
            ["ipsec-update", "p", "-n", "p2", "-gateway", "gw", "-pfs", "group14"],
            ["gateway-update", "gw", "-n", "gw2", "-t", "allContainerGroups", "-s", "dev", "-connid", "1"],
            ["connection-create", "c", "-g", "gw", "-k", PSK, "-subnets", "[10.0.0.0/24]", "-cip", "203.0.113.1",
             "-as", "up", "-dpdact", "hold", "-dpdint", "30", "-dpdtout", "120", "-i", "bi-directional",
             "-ike", "i", "-ipsec", "p", "-m", "1400", "-pa", "203.0.113.1", "-t", "allSingleContainers",
             "-d", "x", "-v=false"],
        ]
        for args in cases:
            with self.subTest(args=args):
                rc, out, err, _ = self.run_fresh(args)
                self.assertEqual((rc, err), (0, ""), out)

    def test_nothing_is_named_when_nothing_is_sent(self):
        # The listing of options and a kind that is none say nothing of them.
        for args in (["gateway-create", "g", "-d", "x", "-print-defaults"], ["gateways-create", "g", "-d", "x"]):
            with self.subTest(args=args):
                _, _, err, _ = self.run_fresh(args)
                self.assertNotIn("Warning", err)


class AbsentColumns(E2ETestCase):

    def setUp(self):
        super().setUp()
        self.service.create("gateways", {"name": "gw0"})
        for name in ("hq", "branch"):
            self.service.create("connections", {"name": name, "gateway_name": "gw0", "psk": "setup-key"})

    def test_a_name_near_a_member_of_the_objects_is_named_and_the_table_is_as_before(self):
        names = [c["name"] for c in self.service.store()["connections"].values()]
        cases = [
            (["connections"], "name,staus", [[n, ""] for n in names], absent("staus", "status")),
            # Letter case and a swapped pair count as one edit; a hidden member counts.
            (["connections"], "NAME,mtuu,sattus", [[n, "", ""] for n in names],
             absent("mtuu", "mtu") + absent("sattus", "status")),
            (["connection", "hq"], "nmae,Status", [["", "ACTIVE"]], absent("nmae", "name")),
            # Far from every member: named, with nothing offered.
            (["connections"], "name,admin_state_up", [[n, ""] for n in names], absent("admin_state_up")),
        ]
        for args, chosen, rows, warnings in cases:
            with self.subTest(args=args, chosen=chosen):
                rc, out, err = self.run_plugin(*args, env={"CF_VPN_COLUMNS": chosen})
                columns = [c.strip().lower() for c in chosen.split(",")]
                progress = f"Getting {args[0]} in space dev...\n" if len(args) == 1 else \
                    f"Getting {args[0]} '{args[1]}' in space dev...\n"
                self.assertEqual((rc, out, err), (0, progress + table(columns, rows), warnings))

    def test_no_object_names_nothing(self):
        self.service.reset()
        rc, out, err = self.run_plugin("connections", env={"CF_VPN_COLUMNS": "name,staus"})
        self.assertEqual((rc, err), (0, ""), out)

    def test_a_member_that_holds_a_secret_a_key_or_another_spelling_is_never_offered(self):
        self.service.reset()
        token = "statustoken42"
        self.service.seed("ikepolicies", {"name": "a", token: 1, "xpsk": 2, "stat\u001bus": 3, "Statusx": 4,
                                          "dpd": 5})
        for chosen, warnings in (("name,statustoken43", absent("statustoken43")), ("name,xpst", absent("xpst")),
                                 ("name,statxus", absent("statxus")), ("name,statusy", absent("statusy")),
                                 ("name,dpdd", absent("dpdd", "dpd"))):
            with self.subTest(chosen=chosen):
                rc, out, err = self.run_plugin("ikes", env={"STUB_CF_TOKEN": token, "CF_VPN_COLUMNS": chosen})
                self.assertEqual((rc, err), (0, warnings), out)
                self.assertNotIn(token, out)

    def test_the_detail_view_and_the_json_form_name_nothing(self):
        for env in ({"CF_VPN_OUTPUT": "detail"}, JSON):
            with self.subTest(env=env):
                rc, out, err = self.run_plugin("connections", env=dict(env, CF_VPN_COLUMNS="name,staus"))
                self.assertEqual(rc, 0, out)
                self.assertNotIn("Warning", err)


class NearestCommand(E2ETestCase):

    def test_a_misspelt_command_keeps_its_failure_and_names_the_nearest(self):
        unexpected = "Unexpected subcommand '{}', try 'zelcora vpn help' to see subcommands."
        cases = [
            (["connectoins"], usage_lookup_error("connectoins"), nearest("connections")),
            (["ike-craete", "x"], failed(unexpected.format("ike-craete")), nearest("ike-create")),
            (["gateway-updat", "x"], failed(unexpected.format("gateway-updat")), nearest("gateway-update")),
            (["IKES"], usage_lookup_error("IKES"), nearest("ikes")),
            # Equally near: each, in the catalogue's order.
            (["ipsecc", "x"], usage_lookup_error("ipsecc"), nearest("ipsecs", "ipsec")),
            (["ikes-create", "x"], usage_lookup_error("ikes-create"), nearest("ike-create")),
            # Far from every command: nothing.
            (["networks"], usage_lookup_error("networks"), ""),
            (["vpn-connections"], failed(unexpected.format("vpn-connections")), ""),
            (["ike-foo", "x"], failed(unexpected.format("ike-foo")), ""),
            # Cut short, not misspelt.
            (["ike-"], failed(unexpected.format("ike-")), ""),
            ([""], usage_lookup_error(""), ""),
        ]
        for args, out_expected, err_expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.run_plugin(*args), (1, out_expected, err_expected))
        self.assertEqual(self.service.requests(), [])

    def test_with_the_json_form_the_failure_comes_first_on_standard_error(self):
        rc, out, err = self.run_plugin("gatways", env=JSON)
        self.assertEqual((rc, out, err), (1, "", usage_lookup_error("gatways") + nearest("gateways")))

    def test_a_command_that_exists_and_fails_names_nothing(self):
        for args in (["ike"], ["connection", "nosuch"]):
            with self.subTest(args=args):
                rc, _, err = self.run_plugin(*args)
                self.assertEqual((rc, err), (1, ""))


def usage_lookup_error(cmd):
    return failed(f"Error: Error occurred on parsing command line. Could not find usage for command '{cmd}': "
                  f"Could not find usage for command '{cmd}'.\n\n")


if __name__ == "__main__":
    import unittest
    unittest.main()
