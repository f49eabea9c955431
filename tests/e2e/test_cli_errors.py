"""Command-line errors: dispatch, argument counts, option parsing, the
print-defaults listing, missing values and a bad service endpoint. None of
these may run cf or reach the service."""

import os

from harness import E2ETestCase, failed
from test_metadata import USAGE

DEBUG_HELP = ("Show REST communication with service as it is performed. "
              "Defaults to value of 'ZELCORA_TRACE' environment variable.")
ENDPOINT_HELP = "Override $CF_VPN_ENDPOINT with scheme://hostname:port of the vpn service."
PD_HELP = "print the default flag values and exit without executing the command"

# (long name, alias, help) of the create commands' options; every one a string.
CREATE_OPTIONS = [
    ("auth_algorithm", "auth", "sha1/sha256"),
    ("description", "d", "description"),
    ("encryption", "e", "encryption type"),
    ("pfs", "p", "pfs value"),
    ("lifetime-units", "lu", "lifetime units"),
    ("lifetime-value", "lv", "lifetime value"),
    ("gateway", "g", "gateway name"),
    ("customer_ip", "cip", "customer gateway address"),
    ("connection_id", "connid", "connection id"),
    ("space", "s", "space: string (optional)"),
    ("type", "t", "type value"),
    ("admin_state", "as", "admin state"),
    ("dpd-action", "dpdact", "dpd action value"),
    ("dpd-interval", "dpdint", "dpd interval value"),
    ("dpd-timeout", "dpdtout", "dpd timeout value"),
    ("iken", "ike", "ike policy name"),
    ("initiator", "i", "initiator value"),
    ("ipsecn", "ipsec", "ipsec policy name"),
    ("mtu", "m", "mtu value"),
    ("peer_address", "pa", "peer address value"),
    ("subnets", "cs", "list of customer subnets"),
    ("k", None, "psk value"),
]
UPDATE_OPTIONS = CREATE_OPTIONS + [("name", "n", "name")]


def listing(options, endpoint, verbose_default=False):
    """The option listing: (name, is_bool, help, default) entries sorted by name."""
    entries = [("verbose", True, DEBUG_HELP, verbose_default),
               ("v", True, DEBUG_HELP + " (shorthand)", verbose_default),
               ("service-endpoint", False, ENDPOINT_HELP, endpoint),
               ("print-defaults", True, PD_HELP, False),
               ("pd", True, PD_HELP + " (shorthand)", False)]
    for long, alias, help_text in options:
        entries.append((long, False, help_text, ""))
        if alias:
            entries.append((alias, False, help_text + " (shorthand)", ""))
    out = ""
    for name, is_bool, help_text, default in sorted(entries):
        entry = "  -" + name + ("" if is_bool else " string")
        entry += "\t" if len(entry) <= 4 else "\n    \t"
        entry += help_text
        if is_bool and default:
            entry += " (default true)"
        elif not is_bool and default:
            entry += f' (default "{default}")'
        out += entry + "\n"
    return out


def count_error(n, cmd):
    return failed(f"Error: Error occurred on parsing command line. {n} argument(s) were expected.\n\n"
                  f"Usage:\n\n{USAGE[cmd]}\n")


def positional_error(cmd):
    return failed("Error: Error occurred on parsing command line. Positional argument(s) were unexpected.\n\n"
                  f"USAGE:\n{USAGE[cmd]}\n")


def parse_error(err, cmd):
    return failed(f"Error: Error occurred on parsing command line: {err}\n\nUSAGE:\n{USAGE[cmd]}\n")


def usage_lookup_error(cmd):
    return failed(f"Error: Error occurred on parsing command line. Could not find usage for command '{cmd}': "
                  f"Could not find usage for command '{cmd}'.\n\n")


class CliErrorTest(E2ETestCase):

    def assertNothingSent(self):
        self.assertEqual(self.service.requests(), [])
        self.assertFalse(os.path.exists(self.envlog), "cf was run")

    def test_dispatch_errors(self):
        unexpected = "Unexpected subcommand '{}', try 'zelcora vpn help' to see subcommands."
        cases = [
            (["ike-foo", "x"], failed(unexpected.format("ike-foo"))),
            (["ike-"], failed(unexpected.format("ike-"))),
            (["connection-create-now", "c"], failed(unexpected.format("connection-create-now"))),
            # A known family with a word the catalogue lacks fails in the usage lookup.
            (["foo-create", "x"], usage_lookup_error("foo-create")),
            (["foo-update", "x"], usage_lookup_error("foo-update")),
            (["IKES"], usage_lookup_error("IKES")),
            (["x-vpn-show", "y"], usage_lookup_error("x-vpn-show")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (1, expected))
        self.assertNothingSent()

    def test_argument_count_and_positional_errors(self):
        cases = [
            (["ike-create"], count_error(1, "ike-create")),
            (["ike"], count_error(1, "ike")),
            (["gateway-delete"], count_error(1, "gateway-delete")),
            (["connection-update"], count_error(1, "connection-update")),
            (["ike-create", "-g", "gw"], positional_error("ike-create")),
            (["ikes", "extra"], positional_error("ikes")),
            (["connection-update", "c1", "extra", "-d", "x"], positional_error("connection-update")),
            (["ipsec-delete", "p1", "-v", "true"], positional_error("ipsec-delete")),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                rc, out, err = self.run_plugin(*args)
                self.assertEqual((rc, out, err), (1, expected, ""))
        self.assertNothingSent()

    def test_parse_errors_report_on_stderr_with_the_listing(self):
        url = self.service.url
        cases = [
            (["ike-create", "n1", "-peer_id", "p"], "flag provided but not defined: -peer_id", CREATE_OPTIONS),
            (["gateway-create", "g1", "-gateway_ip", "1.2.3.4"], "flag provided but not defined: -gateway_ip",
             CREATE_OPTIONS),
            (["ipsec-update", "p1", "-n"], "flag needs an argument: -n", UPDATE_OPTIONS),
            (["gateways", "-x"], "flag provided but not defined: -x", []),
        ]
        for args, err_text, options in cases:
            with self.subTest(args=args):
                rc, out, err = self.run_plugin(*args)
                self.assertEqual(rc, 1)
                self.assertEqual(out, parse_error(err_text, args[0]))
                self.assertEqual(err, f"{err_text}\nUsage of {args[0]}:\n" + listing(options, url))
        self.assertNothingSent()

    def test_bad_boolean(self):
        rc, out, err = self.run_plugin("ikes", "-v=maybe")
        self.assertEqual(rc, 1)
        self.assertTrue(out.startswith('FAILED\nError: Error occurred on parsing command line: '
                                       'invalid boolean value "maybe" for -v: '), out)
        self.assertTrue(out.endswith(f"\n\nUSAGE:\n{USAGE['ikes']}\n\n\n"), out)
        self.assertTrue(err.startswith('invalid boolean value "maybe" for -v: '), err)
        self.assertNothingSent()

    def test_print_defaults_lists_options_and_stops(self):
        url = self.service.url
        trace = os.path.join(self.tmp, "trace.log")
        cases = [
            (["ike-create", "n1", "-pd"], {}, listing(CREATE_OPTIONS, url)),
            (["connection-create", "c1", "-g", "gw", "-print-defaults"], {}, listing(CREATE_OPTIONS, url)),
            (["gateway-update", "g1", "-pd=true"], {}, listing(UPDATE_OPTIONS, url)),
            (["ikes", "-pd"], {}, listing([], url)),
            (["ike-delete", "n1", "-pd"], {"ZELCORA_TRACE": "false"}, listing([], url)),
            # A trace file in ZELCORA_TRACE makes verbose default to true.
            (["ipsec", "n1", "-pd"], {"ZELCORA_TRACE": trace}, listing([], url, verbose_default=True)),
        ]
        for args, env, expected in cases:
            with self.subTest(args=args, env=env):
                rc, out, err = self.run_plugin(*args, env=env)
                self.assertEqual((rc, out, err), (0, expected, ""))
        self.assertNothingSent()

    def test_service_endpoint_may_not_be_left_empty(self):
        for value in ("", "-1"):
            with self.subTest(value=value):
                rc, out, _ = self.run_plugin("ikes", "-service-endpoint", value)
                self.assertEqual(rc, 1)
                self.assertEqual(out, failed(f"Missing value for argument 'service-endpoint': {ENDPOINT_HELP}"))
        self.assertNothingSent()

    def test_unusable_endpoint_variable_fails_every_command(self):
        for args in (["ikes"], ["ike-create", "n1"], ["gateway-delete", "g", "-service-endpoint", "http://x"]):
            with self.subTest(args=args):
                rc, out, _ = self.run_plugin(*args, env={"CF_VPN_ENDPOINT": "ftp://files.zelcora.test"})
                self.assertEqual((rc, out), (1, failed(
                    "Error on getting service endpoint: Invalid URL: ftp://files.zelcora.test")))
        self.assertNothingSent()

    def test_empty_name_fails_before_anything_is_printed(self):
        cases = [
            (["ike-update", ""], "Error: missing name"),
            (["connection-update", "", "-d", "x"], "Error: missing name"),
            (["gateway-delete", ""], "Error: missing ID"),
            (["ipsec-delete", ""], "Error: missing ID"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                rc, out, _ = self.run_plugin(*args)
                self.assertEqual((rc, out), (1, failed(message)))
        self.assertNothingSent()
