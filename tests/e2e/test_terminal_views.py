"""At a terminal: every field of an object (CF_VPN_OUTPUT=detail), the
columns asked for (CF_VPN_COLUMNS) and tables fitted to a width
(CF_VPN_WIDTH), against the VPN service stand-in."""

import collections
import fcntl
import json
import os
import re
import struct
import subprocess
import termios

from harness import COLUMNS, PLUGIN, PSK, SPACE, TOKEN, E2ETestCase, display_width, failed, read_to_end, table

DETAIL = {"CF_VPN_OUTPUT": "detail"}
MASK = "[PRIVATE DATA HIDDEN]"
SGR = re.compile(r"\x1b\[[0-9;]*m")


def key_like(name):
    letters = "".join(c for c in name.lower() if c.isalnum())
    return "psk" in letters or "preshared" in letters


def without_keys(value):
    if isinstance(value, dict):
        return {k: without_keys(v) for k, v in value.items() if not key_like(k)}
    if isinstance(value, list):
        return [without_keys(v) for v in value]
    return value


def plain_cell(value):
    """A cell of a plain text, number (below a million), truth value or null."""
    if value is None:
        return ""
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


def detail_value(value):
    if isinstance(value, dict) and set(value) == {"units", "value"} and isinstance(value["units"], str) \
            and isinstance(value["value"], (int, float, str)) and not isinstance(value["value"], bool):
        return f"{plain_cell(value['value'])} {value['units']}"
    if isinstance(value, (dict, list)):
        return json.dumps(without_keys(value), separators=(",", ":"), ensure_ascii=False)
    return plain_cell(value)


def detail(objects, names=None):
    """The detail view of plain objects: one block each, a blank line between."""
    blocks = []
    for obj in objects:
        if names is None:
            rows = [[k, detail_value(v)] for k, v in obj.items() if not key_like(k)]
        else:
            rows = [[n, detail_value(obj[n]) if n in obj else ""] for n in names]
        blocks.append(table(["Field", "Value"], rows))
    return "".join(block[:-1] for block in blocks[:-1]) + blocks[-1]


def width_lines(text):
    """The lines of a terminal's text, colours left out."""
    return SGR.sub("", text).split("\n")


def characters(text):
    """The characters of a table but blanks and colours, in order: a fitted
    table has them in other lines, so in another order."""
    return sorted(re.sub(r"\s", "", SGR.sub("", text)))


def blocks_characters(text):
    """The characters of a table's text shown as blocks: each row under a
    header of its own and beside the headings of the columns."""
    lines = SGR.sub("", text).split("\n")
    at = lines.index("") + 1
    rows = [f"Field Value {lines[at]} {row}" for row in lines[at + 1:] if row.strip()]
    return characters("\n".join(lines[:at] + rows))


def fitted_characters(as_it_is, fitted):
    """The characters a fitted text shows: the table's, or its blocks'."""
    if re.search("^Field +Value", SGR.sub("", fitted), re.MULTILINE):
        return blocks_characters(as_it_is)
    return characters(as_it_is)


def cells(text):
    """The cells of each row of a table's text, cut where the headings start."""
    lines = SGR.sub("", text).split("\n")
    at = lines.index("") + 1
    starts = [m.start() for m in re.finditer(r"(?:^|(?<=  ))\S", lines[at])]
    rows = []
    for line in lines[at + 1:]:
        if not line.strip():
            break
        row, column = [""] * len(starts), 0
        for ch in line:
            row[sum(1 for start in starts if start <= column) - 1] += ch
            column += display_width(ch)
        rows.append([cell.strip() for cell in row])
    return rows


def is_subsequence(part, whole):
    rest = iter(whole)
    return all(ch in rest for ch in part)


class ViewTestCase(E2ETestCase):

    def setUp(self):
        super().setUp()
        self.service.create("gateways", {"name": "gw0"})
        self.service.create("ikepolicies", {"name": "ike0", "gateway_name": "gw0"})
        self.service.create("ipsecpolicies", {"name": "ipsec0", "gateway_name": "gw0"})
        self.service.create("connections", {
            "name": "hq", "description": "head office over the long line through the valley",
            "gateway_name": "gw0", "ikepolicy_name": "ike0", "ipsecpolicy_name": "ipsec0", "psk": "setup-key",
            "customer_gateway": "203.0.113.9", "customer_subnets": ["10.0.0.0/24", "10.0.1.0/24"]})
        self.service.create("connections", {
            "name": "branch-\u65e5\u672c", "description": "\u652f\u5e97\u3068\u306e\u63a5\u7d9a",
            "gateway_name": "gw0", "ikepolicy_name": "ike0", "ipsecpolicy_name": "ipsec0", "psk": "setup-key",
            "customer_gateway": "198.51.100.7", "customer_subnets": ["192.168.0.0/16"], "mtu": 1400})

    def stored(self, collection, name):
        return self.service.store()[collection][name]

    def run_ok(self, *args, env=None):
        rc, out, err = self.run_plugin(*args, env=env)
        self.assertEqual((rc, err), (0, ""), out)
        for secret in (TOKEN, PSK, "setup-key"):
            self.assertNotIn(secret, out)
        return out

    def run_on_terminal(self, *args, columns, env=None):
        """The plug-in with standard output on a pseudo-terminal `columns`
        wide; returns (exit status, what reached the terminal, standard error)."""
        primary, secondary = os.openpty()
        try:
            fcntl.ioctl(secondary, termios.TIOCSWINSZ, struct.pack("HHHH", 50, columns, 0, 0))
            proc = subprocess.run([PLUGIN, *args], env=self.plugin_env(env), cwd=self.tmp, stdin=subprocess.DEVNULL,
                                  stdout=secondary, stderr=subprocess.PIPE, timeout=60)
            os.close(secondary)
            secondary = None
            seen = read_to_end(primary)
        finally:
            if secondary is not None:
                os.close(secondary)
            os.close(primary)
        return proc.returncode, seen.decode().replace("\r\n", "\n"), proc.stderr.decode()


class DetailView(ViewTestCase):

    def test_one_object_of_each_kind(self):
        for word, collection, name in (("gateway", "gateways", "gw0"), ("ike", "ikepolicies", "ike0"),
                                       ("ipsec", "ipsecpolicies", "ipsec0"), ("connection", "connections", "hq")):
            with self.subTest(kind=word):
                out = self.run_ok(word, name, env=DETAIL)
                obj = self.stored(collection, name)
                self.assertEqual(out, f"Getting {word} '{name}' in space {SPACE}...\n" + detail([obj]))
        # What the table leaves out shows: ids, admin state, DPD, MTU; never the key.
        out = self.run_ok("connection", "hq", env=DETAIL)
        for field in ("id", "admin_state", "dpd", "mtu", "tenant_id", "ikepolicy_id"):
            self.assertRegex(out, "\n" + field + " +")
        self.assertIn('{"action":"hold","interval":30,"timeout":120}', out)
        self.assertNotRegex(out, "\npsk ")

    def test_a_list_is_one_block_per_object(self):
        out = self.run_ok("connections", env=DETAIL)
        objects = list(self.service.store()["connections"].values())
        self.assertEqual(out, f"Getting connections in space {SPACE}...\n" + detail(objects))
        self.assertEqual(out.count("\n\n"), len(objects) + 1)
        out = self.run_ok("ikes", env=DETAIL)
        ike = self.stored("ikepolicies", "ike0")
        self.assertEqual(out, f"Getting ikes in space {SPACE}...\n" + detail([ike]))
        self.assertRegex(out, "\nlifetime +3600 seconds +\n")
        self.service.reset()
        self.assertEqual(self.run_ok("gateways", env=DETAIL),
                         f"Getting gateways in space {SPACE}...\nNo resource were found.\n\n")

    def test_changes_show_the_object_then_their_messages(self):
        out = self.run_ok("ike-create", "ike1", "-d", "first", "-lv", "7200", env=DETAIL)
        ike = self.stored("ikepolicies", "ike1")
        self.assertEqual(out, "Creating ike 'ike1' in space dev...\n" + detail([ike]) + "OK\nIKE was created.\n\n")
        self.assertRegex(out, "\nlifetime +7200 seconds +\n")
        out = self.run_ok("connection-update", "hq", "-as", "down", "-m", "1300", env=DETAIL)
        conn = self.stored("connections", "hq")
        self.assertEqual(out, "Updating connection 'hq' in space dev...\n" + detail([conn]) +
                         "OK\nConnection was updated.\n\n")
        self.assertRegex(out, "\nadmin_state +DOWN +\n")
        self.assertRegex(out, "\nmtu +1300 +\n")

    def test_hostile_members_are_escaped_masked_and_keys_left_out(self):
        self.service.seed("connections", {
            "name": "evil", "pre_shared_key": "seeded-key", "ike_psk": "seeded-key",
            "nested": {"action": "hold", "psk": "seeded-key", "inner": [{"PreSharedKey": "seeded-key", "n": 1}]},
            "description": "clear\x1b[2J\x07bell\u202eevil\u200bzero",
            "note\x1b]0;title\x07": "in a name",
            "echo": "the token " + TOKEN,
            TOKEN: {"in": TOKEN},
            "lifetime": {"units": "seconds", "value": 60}})
        out = self.run_ok("connection", "evil", env=DETAIL)
        self.assertNotIn("seeded-key", out)
        self.assertNotRegex(out, "\n(pre_shared_key|ike_psk) ")
        self.assertIsNone(re.search("[\x00-\x09\x0b-\x1f\x7f\u0080-\u009f\u202e\u200b]", SGR.sub("", out)), out)
        self.assertIn('{"action":"hold","inner":[{"n":1}]}', out)
        self.assertRegex(out, r"\ndescription +clear\\x1b\[2J\\x07bell\\u202eevil\\u200bzero +\n")
        self.assertRegex(out, r"\nnote\\x1b\]0;title\\x07 +in a name +\n")
        self.assertRegex(out, r"\necho +the token \[PRIVATE DATA HIDDEN\] +\n")
        self.assertIn(MASK + '  {"in":"' + MASK + '"}', out)
        self.assertRegex(out, "\nlifetime +60 seconds +\n")

    def test_a_key_the_run_sent_and_the_service_echoes_is_masked(self):
        out = self.run_ok("connection-create", "c2", "-g", "gw0", "-k", PSK, "-d", "key " + PSK,
                          "-ike", "ike0", "-ipsec", "ipsec0", env=DETAIL)
        self.assertRegex(out, r"\ndescription +key \[PRIVATE DATA HIDDEN\] +\n")
        self.assertNotRegex(out, "\npsk ")

    def test_the_json_form_is_unaffected(self):
        plain = self.run_plugin("connections", env={"CF_VPN_OUTPUT": "json"})
        for env in ({"CF_VPN_COLUMNS": "Name,Status"}, {"CF_VPN_COLUMNS": "Nonsense!"},
                    {"CF_VPN_WIDTH": "fit", "COLUMNS": "40"}, {"CF_VPN_WIDTH": "20"}, {"CF_VPN_WIDTH": "x"}):
            with self.subTest(env=env):
                self.assertEqual(self.run_plugin("connections", env=dict(env, CF_VPN_OUTPUT="json")), plain)
        self.assertEqual(plain[0], 0)
        self.assertEqual([o["name"] for o in json.loads(plain[1])], ["hq", "branch-\u65e5\u672c"])


class ChosenColumns(ViewTestCase):

    def connection_rows(self, *members):
        return [[plain_cell(c.get(m)) if not isinstance(c.get(m), list) else "[" + " ".join(c[m]) + "]"
                 for m in members] for c in self.service.store()["connections"].values()]

    def test_by_heading_in_any_case(self):
        for chosen in ("Name,Status,Peer id", "name, STATUS ,peer ID", "name,status,peer_id"):
            with self.subTest(chosen=chosen):
                out = self.run_ok("connections", env={"CF_VPN_COLUMNS": chosen})
                self.assertEqual(out, "Getting connections in space dev...\n" + table(
                    ["name", "status", "peer_id"], self.connection_rows("name", "status", "peer_id")))

    def test_by_member_name_including_what_the_table_hides(self):
        # admin_state_up is no member of a connection: the table is as before, and the mistake is named.
        rc, out, err = self.run_plugin("connections",
                                       env={"CF_VPN_COLUMNS": "name,mtu,admin_state,admin_state_up,Customer subnets"})
        self.assertEqual((rc, err), (0, "Warning: CF_VPN_COLUMNS names admin_state_up, which no object of the answer "
                                        "has.\n"))
        self.assertEqual(out, "Getting connections in space dev...\n" + table(
            ["name", "mtu", "admin_state", "admin_state_up", "customer_subnets"],
            self.connection_rows("name", "mtu", "admin_state", "admin_state_up", "customer_subnets")))
        # A column keeps its cell rule; a member of an object shows as the table shows objects.
        out = self.run_ok("ike", "ike0", env={"CF_VPN_COLUMNS": "lifetime(s),name,id"})
        ike = self.stored("ikepolicies", "ike0")
        self.assertEqual(out, "Getting ike 'ike0' in space dev...\n" + table(["lifetime", "name", "id"],
                                                                            [["3600", "ike0", ike["id"]]]))
        out = self.run_ok("connection", "hq", env={"CF_VPN_COLUMNS": "dpd"})
        self.assertIn("\naction: hold interval: 30.000 timeout: 120.000   \n", out)

    def test_in_the_detail_view_they_choose_the_rows(self):
        out = self.run_ok("connections", env=dict(DETAIL, CF_VPN_COLUMNS="Peer id,mtu,name,nothing_here"))
        objects = list(self.service.store()["connections"].values())
        self.assertEqual(out, "Getting connections in space dev...\n" +
                         detail(objects, ["peer_id", "mtu", "name", "nothing_here"]))

    def assertRefusedBeforeAnything(self, args, env, message):
        rc, out, err = self.run_plugin(*args, env=env)
        self.assertEqual((rc, out, err), (1, failed(message), ""))
        self.assertEqual(self.service.requests(), [])
        self.assertEqual(self.cf_runs(), [])

    def test_names_that_show_nothing_are_refused_before_any_request(self):
        headings = "Name, Description, Gateway ip, Status, Customer gateway, Customer subnets, Ikepolicy name, " \
                   "Ipsecpolicy name, Peer id"
        unknown = 'Error: CF_VPN_COLUMNS names no column of connections: "Stauts" (the columns: ' + headings + \
                  "; or any other member by its name as the service spells it, in lower case)"
        key = 'Error: CF_VPN_COLUMNS names "psk", a member that may hold a pre-shared key: it is never shown'
        cases = [
            (["connections"], {"CF_VPN_COLUMNS": "Name,Stauts"}, unknown),
            (["connections"], dict(DETAIL, CF_VPN_COLUMNS="Stauts"), unknown),
            (["connection-delete", "hq"], {"CF_VPN_COLUMNS": "Stauts"}, unknown),
            # Before the key is read from the environment or asked for.
            (["connection-create", "c9", "-g", "gw0"], {"CF_VPN_COLUMNS": "Name,psk", "CF_VPN_PSK": PSK}, key),
            (["ikes"], {"CF_VPN_COLUMNS": "name,,pfs"}, 'Error: CF_VPN_COLUMNS holds an empty column name: '
                                                         '"name,,pfs"'),
            (["connections"], {"CF_VPN_WIDTH": "wide"},
             'Error: CF_VPN_WIDTH must be "fit" or a number of columns above 0, not "wide"'),
        ]
        for args, env, message in cases:
            with self.subTest(args=args, env=env):
                self.service.clear_requests()
                self.assertRefusedBeforeAnything(args, env, message)
        self.assertIn("hq", self.service.store()["connections"])


class FittedTables(ViewTestCase):

    def assertFits(self, text, width):
        for line in width_lines(text):
            self.assertLessEqual(display_width(line), width, repr(line))

    def test_on_a_terminal_of_80_and_40_columns(self):
        for args in (["connections"], ["ikes"], ["connection", "hq"], ["gateways"]):
            rc, as_it_is, err = self.run_on_terminal(*args, columns=200)
            self.assertEqual((rc, err), (0, ""))
            for columns in (80, 40):
                with self.subTest(args=args, columns=columns):
                    rc, fitted, err = self.run_on_terminal(*args, columns=columns, env={"CF_VPN_WIDTH": "fit"})
                    self.assertEqual((rc, err), (0, ""))
                    self.assertFits(fitted, columns)
                    self.assertEqual(characters(fitted), fitted_characters(as_it_is, fitted))
                    if max(display_width(line) for line in width_lines(as_it_is)) > columns:
                        self.assertNotEqual(fitted, as_it_is)
                    else:
                        self.assertEqual(fitted, as_it_is)

    def test_the_ike_headers_alone_wrap(self):
        rc, out, _ = self.run_on_terminal("ikes", columns=80, env={"CF_VPN_WIDTH": "fit"})
        self.assertEqual(rc, 0)
        lines = width_lines(out)
        head = next(i for i, line in enumerate(lines) if line.startswith("Name "))
        row = next(i for i, line in enumerate(lines) if line.startswith("ike0 "))
        self.assertGreater(row - head, 1, out)
        self.assertFits(out, 80)

    def test_columns_wins_over_the_terminal_size(self):
        rc, out, _ = self.run_on_terminal("connections", columns=200, env={"CF_VPN_WIDTH": "fit", "COLUMNS": "50"})
        self.assertEqual(rc, 0)
        self.assertFits(out, 50)
        self.assertGreater(max(display_width(line) for line in width_lines(out)), 40)

    def test_the_detail_view_fits_too(self):
        rc, out, _ = self.run_on_terminal("connections", columns=40, env=dict(DETAIL, CF_VPN_WIDTH="fit"))
        self.assertEqual(rc, 0)
        self.assertFits(out, 40)
        rc, as_it_is, _ = self.run_on_terminal("connections", columns=40, env=DETAIL)
        self.assertEqual(characters(out), characters(as_it_is))

    def test_on_a_pipe_a_number_applies_and_fit_changes_nothing(self):
        as_it_is = self.run_ok("connections")
        self.assertEqual(self.run_ok("connections", env={"CF_VPN_WIDTH": "fit"}), as_it_is)
        self.assertEqual(self.run_ok("connections", env={"CF_VPN_WIDTH": ""}), as_it_is)
        for width in ("60", "0045"):
            fitted = self.run_ok("connections", env={"CF_VPN_WIDTH": width})
            self.assertFits(fitted, int(width))
            self.assertEqual(characters(fitted), fitted_characters(as_it_is, fitted))
        self.assertFits(self.run_ok("connections", env={"CF_VPN_WIDTH": "fit", "COLUMNS": "70"}), 70)
        # Too narrow for one character a column, or wide enough already: as it is.
        for width in ("9", "500", "99999999999999999999"):
            self.assertEqual(self.run_ok("connections", env={"CF_VPN_WIDTH": width}), as_it_is, width)

    def test_words_of_a_cell_stay_whole_at_80_and_40_columns(self):
        self.service.create("gateways", {"name": "office-gw", "type": "vpn"})
        self.service.create("ikepolicies", {
            "name": "ike-for-the-northern-region-office-01", "gateway_name": "gw0",
            "description": "see https://vpn.example.test/policies/northern/ike for the terms"})
        self.service.create("connections", {
            "name": "northern-region-office-connection-01", "description": "the north",
            "gateway_name": "gw0", "ikepolicy_name": "ike0", "ipsecpolicy_name": "ipsec0", "psk": "setup-key",
            "customer_gateway": "192.0.2.200", "customer_subnets": ["172.16.0.0/12", "10.9.0.0/16"]})
        for args, width in [(args, width) for args in (["connections"], ["ikes"], ["gateways"]) for width in (80, 40)]:
            with self.subTest(args=args, width=width):
                as_it_is = self.run_ok(*args)
                fitted = self.run_ok(*args, env={"CF_VPN_WIDTH": str(width)})
                self.assertFits(fitted, width)
                self.assertEqual(characters(fitted), fitted_characters(as_it_is, fitted))
                rows = cells(as_it_is)
                # Each column's characters in the order of its rows.
                shown = re.sub(r"\s", "", SGR.sub("", fitted))
                for column in zip(*rows):
                    self.assertTrue(is_subsequence(re.sub(r"\s", "", "".join(column)), shown), column)
                # A word narrower than the width stands whole as often as the cells hold it.
                tokens = collections.Counter(SGR.sub("", fitted).split())
                words = collections.Counter(word for row in rows for cell in row for word in cell.split()
                                            if display_width(word) < width)
                self.assertEqual(words - tokens, collections.Counter(), fitted)
        # The one word wider than 40 columns is cut there, and no other.
        fitted = self.run_ok("ikes", env={"CF_VPN_WIDTH": "40"})
        self.assertNotIn("https://vpn.example.test/policies/northern/ike", fitted)
        self.assertIn("ike-for-the-northern-region-office-01", fitted)

    def test_invalid_widths_are_refused_by_name_before_any_request(self):
        for value in ("wide", "0", "-5", "+80", " 80", "FIT", "8O", "1e3"):
            with self.subTest(value=value):
                self.service.clear_requests()
                rc, out, err = self.run_plugin("ikes", env={"CF_VPN_WIDTH": value})
                quoted = json.dumps(value)
                self.assertEqual((rc, out, err), (1, failed(
                    f'Error: CF_VPN_WIDTH must be "fit" or a number of columns above 0, not {quoted}'), ""))
                self.assertEqual(self.service.requests(), [])
                self.assertEqual(self.cf_runs(), [])


if __name__ == "__main__":
    import unittest
    unittest.main()
