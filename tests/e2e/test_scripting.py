"""Use from scripts: CF_VPN_OUTPUT=json (one JSON document on standard output,
every message on standard error), help words in the NAME position, and the
colour conventions (NO_COLOR, TERM=dumb) on a terminal."""

import json
import os
import pty
import re
import subprocess

from harness import PLUGIN, PSK, SOURCE, TOKEN, FaultTestCase, failed, read_to_end

JSON = {"CF_VPN_OUTPUT": "json"}
MASK = "[PRIVATE DATA HIDDEN]"
# A raw control byte other than the newline: nothing a terminal could act on may reach it.
RAW_CONTROL = re.compile("[\x00-\x09\x0b-\x1f\x7f\u0080-\u009f]")


def run_on_pty(args, env, cwd, on_pty="stdout"):
    """Runs the plug-in with one stream on a pseudo-terminal and the other on a
    pipe; returns (exit status, what reached the terminal, the piped text)."""
    primary, secondary = pty.openpty()
    try:
        streams = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE, on_pty: secondary}
        proc = subprocess.run([PLUGIN, *args], env=env, cwd=cwd, stdin=subprocess.DEVNULL, timeout=30, **streams)
        os.close(secondary)
        seen = read_to_end(primary)
    finally:
        os.close(primary)
    piped = proc.stderr if on_pty == "stdout" else proc.stdout
    return proc.returncode, seen.decode(), piped.decode()


class Kind:
    def __init__(self, word, collection, label, create_args, update_args):
        self.word, self.collection, self.label = word, collection, label
        self.create_args, self.update_args = create_args, update_args


KINDS = [
    Kind("gateway", "gateways", "Gateway", ["-t", "allSingleContainers"], ["-t", "allContainerGroups"]),
    Kind("ike", "ikepolicies", "IKE", ["-g", "gw0", "-e", "aes-256"], ["-d", "new words"]),
    Kind("ipsec", "ipsecpolicies", "IPSec", ["-g", "gw0", "-pfs", "group14"], ["-d", "new words"]),
    Kind("connection", "connections", "Connection",
         ["-g", "gw0", "-k", PSK, "-subnets", "[10.0.0.0/24]", "-cip", "203.0.113.9", "-dpdint", "15"],
         ["-admin_state", "down"]),
]


class JsonTestCase(FaultTestCase):
    def run_json(self, *args, env=None):
        """run_fault in the JSON form: the token and the key are checked absent there."""
        return self.run_fault(*args, env=dict(JSON, **(env or {})))

    def document(self, out):
        """The one document standard output holds: compact on a pipe, newline-terminated."""
        self.assertTrue(out.endswith("\n") and out.count("\n") == 1, out[:2000])
        self.assertIsNone(RAW_CONTROL.search(out), out[:2000])
        return json.loads(out)


class JsonOutput(JsonTestCase):
    def test_every_family_of_every_kind(self):
        for kind in KINDS:
            with self.subTest(kind=kind.word):
                self.service.reset()
                self.service.create("gateways", {"name": "gw0"})
                name = kind.word + "-1"
                progress = f"Creating {kind.word} '{name}' in space dev...\n"

                rc, out, err = self.run_json(f"{kind.word}-create", name, *kind.create_args)
                self.assertEqual(rc, 0, err)
                self.assertEqual(err, progress + f"OK\n{kind.label} was created.\n\n")
                created = self.document(out)
                stored = self.service.store()[kind.collection][name]
                self.assertEqual(created, {k: v for k, v in stored.items() if k != "psk"})
                self.assertTrue(created["id"])

                rc, out, err = self.run_json(kind.word + "s")
                self.assertEqual((rc, err), (0, f"Getting {kind.word}s in space dev...\n"))
                listed = self.document(out)
                self.assertIsInstance(listed, list)
                self.assertEqual([o["id"] for o in listed if o["name"] == name], [created["id"]])

                rc, out, err = self.run_json(kind.word, name)
                self.assertEqual((rc, err), (0, f"Getting {kind.word} '{name}' in space dev...\n"))
                self.assertEqual(self.document(out), created)

                rc, out, err = self.run_json(f"{kind.word}-update", name, *kind.update_args)
                self.assertEqual(rc, 0, err)
                self.assertEqual(err, f"Updating {kind.word} '{name}' in space dev...\n"
                                      f"OK\n{kind.label} was updated.\n\n")
                updated = self.document(out)
                self.assertEqual(updated["id"], created["id"])
                self.assertNotEqual(updated, created)

                rc, out, err = self.run_json(f"{kind.word}-delete", name)
                self.assertEqual((rc, err), (0, f"Deleting {kind.word} '{name}' in space dev...\nOK\n\n"))
                self.assertEqual(self.document(out)["id"], created["id"])
                self.assertNotIn(name, self.service.store()[kind.collection])

    def test_a_connection_keeps_its_ids_and_settings_but_never_its_key(self):
        self.service.create("gateways", {"name": "gw0"})
        rc, out, _ = self.run_json("connection-create", "c1", *KINDS[3].create_args)
        self.assertEqual(rc, 0)
        created = self.document(out)
        for key in ("id", "tenant_id", "admin_state", "dpd", "gateway_id", "vpnservice_id", "status"):
            self.assertIn(key, created)
        self.assertEqual(created["dpd"]["interval"], 15)
        self.assertNotIn("psk", created)

    def test_the_key_is_left_out_whatever_its_spelling_and_secrets_are_masked(self):
        answer = {"name": "c1", "id": "7", "PSK": "a", "Pre_Shared_Key": "b", "preSharedKey": "c",
                  "dpd": {"psk": "d"}, "description": f"echo {PSK} and {TOKEN}",
                  "note": "\x1b]52;c;aGk=\x07\x1b[2J\u009b1m\x7f", "big": 123456789012345678901234567890}
        self.service.fault(status=200, json=answer)
        rc, out, err = self.run_json("connection-update", "c1", "-d", "x", env={"CF_VPN_NEW_PSK": PSK})
        self.assertEqual(rc, 0, err)
        self.assertIn("123456789012345678901234567890", out)
        got = self.document(out)
        self.assertEqual(got, {"name": "c1", "id": "7", "dpd": {}, "description": f"echo {MASK} and {MASK}",
                               "note": answer["note"], "big": answer["big"]})

    def test_the_document_comes_after_every_message(self):
        # Both streams in one, as a terminal or `2>&1` shows them.
        self.service.create("gateways", {"name": "gw0"})
        steps = [(["ike-create", "i1", "-g", "gw0"], "Creating ike 'i1' in space dev...\nOK\nIKE was created.\n\n"),
                 (["ike-update", "i1", "-d", "x"], "Updating ike 'i1' in space dev...\nOK\nIKE was updated.\n\n"),
                 (["ikes"], "Getting ikes in space dev...\n"),
                 (["ike-delete", "i1"], "Deleting ike 'i1' in space dev...\nOK\n\n")]
        for args, messages in steps:
            with self.subTest(args=args):
                proc = subprocess.run([PLUGIN, *args], env=self.plugin_env(JSON), cwd=self.tmp,
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                      timeout=30)
                text = proc.stdout.decode()
                self.assertEqual(proc.returncode, 0, text)
                self.assertTrue(text.startswith(messages), text)
                json.loads(text[len(messages):])

    def test_indented_on_a_terminal(self):
        self.service.create("gateways", {"name": "gw0"})
        rc, seen, _ = run_on_pty(["gateway", "gw0"], self.plugin_env(JSON), self.tmp)
        self.assertEqual(rc, 0)
        text = seen.replace("\r\n", "\n")
        self.assertTrue(text.startswith('{\n  "id": "'), text)
        self.assertIn('\n  "subnets": {\n    "allSingleContainers": ', text)
        self.assertTrue(text.endswith("\n}\n"), text)
        self.assertEqual(json.loads(text)["name"], "gw0")

    def test_a_deletion_without_an_object_to_show_writes_nothing(self):
        self.service.fault(status=200, json={"id": "1"})
        rc, out, err = self.run_json("ike-delete", "i1")
        self.assertEqual((rc, out, err), (0, "", "Deleting ike 'i1' in space dev...\nOK\n\n"))

    def test_the_trace_is_the_same_in_both_forms(self):
        self.service.create("gateways", {"name": "gw0"})
        traces = []
        for env in ({}, JSON):
            if os.path.exists(self.trace):
                os.remove(self.trace)
            rc, _, _ = self.run_fault("gateway", "gw0", env=env)
            self.assertEqual(rc, 0)
            traces.append(re.sub(r"\nDate: [^\n]*", "", self.trace_text()))
        self.assertIn("X-Auth-Token: " + MASK, traces[0])
        self.assertEqual(traces[0], traces[1])


class ReadmeExample(JsonTestCase):
    """The README's script, run as it stands through a `zelcora` that hands
    its words after "vpn" to the plug-in, as the host does."""

    def test_the_example_of_use_from_scripts_works(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        section = readme[readme.index("## Use from scripts"):]
        script = re.search(r"```sh\n(.*?)```", section, re.S).group(1)
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        with open(os.path.join(bin_dir, "zelcora"), "w") as f:
            f.write(f'#!/bin/sh\n[ "$1" = vpn ] && shift\nexec {PLUGIN} "$@"\n')
        os.chmod(os.path.join(bin_dir, "zelcora"), 0o755)
        with open(os.path.join(self.home, "office.psk"), "w") as f:
            f.write(PSK)
        self.service.create("gateways", {"name": "office-gw"})
        self.service.create("connections", {"name": "branch-link", "gateway_name": "office-gw"})
        env = self.plugin_env({"PATH": bin_dir + ":" + self.plugin_env()["PATH"], "ZELCORA_TRACE": self.trace})
        proc = subprocess.run(["/bin/bash", "-euo", "pipefail", "-c", script], env=env, cwd=self.tmp,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=120)
        self.assertSound(proc.returncode, proc.stdout, proc.stderr)
        self.assertEqual(proc.returncode, 0, proc.stderr)
        created = self.service.store()["connections"]["office-link"]
        self.assertEqual(created["psk"], PSK)
        self.assertEqual(proc.stdout, f"branch-link\t{self.service.store()['connections']['branch-link']['id']}"
                                      f"\tACTIVE\noffice-link ({created['id']}) is up\n")


class JsonFailures(JsonTestCase):
    def test_an_unknown_form_ends_every_command_before_any_request(self):
        for value in ("xml", "JSON", " json", "yaml"):
            for args in (["gateways"], ["ike-create", "i1", "-g", "gw"], ["gateway-delete", "-h"]):
                with self.subTest(value=value, args=args):
                    self.service.clear_requests()
                    rc, out, err = self.run_fault(*args, env={"CF_VPN_OUTPUT": value})
                    quoted = json.dumps(value)
                    self.assertEqual((rc, out), (1, ""))
                    self.assertEqual(err, failed(
                        f'Error: CF_VPN_OUTPUT must be "table", "json" or "detail", not {quoted}'))
                    self.assertEqual(self.service.requests(), [])

    def test_failures_leave_standard_output_empty(self):
        cases = [
            ("an answer that is no JSON", dict(status=200, body="<html>oops</html>", content_type="text/html"),
             ["gateways"], "Getting gateways in space dev...\n",
             "Error on umarshalling response body: parse error at line 1, column 1: syntax error while parsing "
             "value - invalid literal"),
            ("a JSON answer that is no object", dict(status=200, json=[1, 2]), ["ike", "i1"],
             "Getting ike 'i1' in space dev...\n", "JSON was not understood!"),
            ("a list member that is no list", dict(status=200, json={"gateways": [], "x": {"a": 1}}),
             ["gateways"], "Getting gateways in space dev...\n", "x is of a type I don't know how to handle."),
            ("a service error", dict(status=404, json={"message": "ike 'i1' not found"}), ["ike-delete", "i1"],
             "Deleting ike 'i1' in space dev...\n", "ike 'i1' not found"),
            ("a list member that is no list, named by the token and control bytes",
             dict(status=200, json={"gateways": [], f"x-{TOKEN}-\x1b[2J": 1}), ["gateways"],
             "Getting gateways in space dev...\n", f"x-{MASK}-\\x1b[2J is of a type I don't know how to handle."),
            ("an answer with another status than a creation's",
             dict(status=200, json={"name": "i1", "id": "1", "pfs": "group5"}), ["ike-create", "i1", "-g", "gw"],
             "Creating ike 'i1' in space dev...\n", "Error on creating ike: 200\n"),
        ]
        for what, fault, args, progress, message in cases:
            with self.subTest(what):
                self.service.fault(**fault)
                rc, out, err = self.run_json(*args)
                self.assertEqual((rc, out), (1, ""))
                self.assertEqual(err, progress + failed(message))

    def test_a_document_that_cannot_be_written_is_a_failure(self):
        self.service.create("gateways", {"name": "gw0"})
        with open("/dev/full", "w") as full:
            proc = subprocess.run([PLUGIN, "gateways"], env=self.plugin_env(JSON), cwd=self.tmp,
                                  stdin=subprocess.DEVNULL, stdout=full, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stderr.decode(),
                         "Getting gateways in space dev...\nvpn-plugin: write error: No space left on device\n")


class HelpWords(FaultTestCase):
    def test_a_help_word_as_the_name_shows_help_and_sends_nothing(self):
        commands = ["ike-create", "connection-create", "gateway-update", "ipsec-update", "ike-delete",
                    "connection-delete", "gateway"]
        for command in commands:
            usage = {c["Name"]: c["Usage"] for c in self.metadata()["Commands"]}[command]
            for word in ("-h", "-help", "--h", "--help"):
                for env in ({}, JSON):
                    with self.subTest(command=command, word=word, env=env):
                        self.service.clear_requests()
                        rc, out, err = self.run_fault(command, word, "-g", "gw", env=env)
                        self.assertEqual((rc, err), (0, ""))
                        self.assertTrue(out.startswith(f"USAGE:\n{usage}\n\nOPTIONS:\n"), out)
                        self.assertIn("\n  -service-endpoint string\n", out)
                        self.assertEqual(self.service.requests(), [])

    def test_other_dash_words_are_still_names(self):
        rc, out, _ = self.run_fault("ike-create", "-x", "-g", "gw")
        self.assertEqual(rc, 0, out)
        self.assertEqual(self.one_request().json()["name"], "-x")

    def test_a_password_of_the_endpoint_is_masked_everywhere(self):
        url = self.service.url.replace("http://", "http://ops:Pass-Word-9@")
        rc, out, _ = self.run_fault("ike-delete", "--help", env={"CF_VPN_ENDPOINT": url})
        self.assertEqual(rc, 0)
        self.assertNotIn("Pass-Word-9", out)
        self.assertIn(f'(default "http://ops:{MASK}@127.0.0.1:', out)
        rc, out, _ = self.run_fault("ikes", "-pd", env={"CF_VPN_ENDPOINT": url})
        self.assertEqual(rc, 0)
        self.assertNotIn("Pass-Word-9", out)
        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": url + "#x"})
        self.assertEqual(rc, 1)
        self.assertNotIn("Pass-Word-9", out)
        for endpoint in ("http://ops:Pass-Word-9@[zz", "http://ops:Pass-Word-9@127.0.0.1:99999"):
            with self.subTest(endpoint=endpoint):
                rc, out, _ = self.run_fault("ike", "x", "-service-endpoint", endpoint)
                self.assertEqual(rc, 1)
                self.assertIn(f"ops:{MASK}@", out)
                self.assertNotIn("Pass-Word-9", out + self.trace_text())

    def metadata(self):
        proc = subprocess.run([PLUGIN, "SendMetadata"], env=self.plugin_env(), stdout=subprocess.PIPE,
                              timeout=30, check=True)
        return json.loads(proc.stdout)


class ColourConventions(FaultTestCase):
    def on_terminal(self, args, env, json_mode=False, status=0):
        """Runs with the messages' stream on a pseudo-terminal; returns what reached it."""
        rc, seen, _ = run_on_pty(args, self.plugin_env(env), self.tmp, "stderr" if json_mode else "stdout")
        self.assertEqual(rc, status, seen)
        return seen

    def test_no_color_and_a_dumb_terminal(self):
        coloured = "Getting \x1b[1;36mikes\x1b[0m in space \x1b[1;36mdev\x1b[0m...\r\nNo resource were found.\r\n\r\n"
        plain = "Getting ikes in space dev...\r\nNo resource were found.\r\n\r\n"
        cases = [
            ({}, coloured),
            ({"NO_COLOR": "1"}, plain),
            ({"NO_COLOR": ""}, coloured),
            ({"TERM": "dumb"}, plain),
            ({"TERM": "xterm-256color"}, coloured),
            ({"NO_COLOR": "1", "ZELCORA_COLOR": ""}, plain),
            ({"NO_COLOR": "1", "ZELCORA_COLOR": "true"}, coloured),
            ({"TERM": "dumb", "ZELCORA_COLOR": "true"}, coloured),
            ({"ZELCORA_COLOR": "false"}, plain),
        ]
        for env, want in cases:
            with self.subTest(env=env):
                self.assertEqual(self.on_terminal(["ikes"], env), want)

    def test_no_color_and_a_dumb_terminal_take_the_bold_header_away(self):
        self.service.create("gateways", {"name": "gw0"})
        for on_pty in (False, True):
            cases = [
                ({"NO_COLOR": "1"}, False),
                ({"TERM": "dumb"}, False),
                ({"NO_COLOR": "1", "ZELCORA_COLOR": "false"}, False),
                ({"NO_COLOR": "1", "ZELCORA_COLOR": "true"}, True),
                ({"ZELCORA_COLOR": "false"}, True),
                ({}, True),
            ]
            for env, escapes in cases:
                with self.subTest(env=env, terminal=on_pty):
                    if on_pty:
                        seen = self.on_terminal(["gateways"], env)
                    else:
                        rc, seen, _ = self.run_plugin("gateways", env=env)
                        self.assertEqual(rc, 0)
                    self.assertIn("Name", seen)
                    self.assertEqual("\x1b" in seen, escapes, seen)
                    self.assertEqual("\x1b[1mName" in seen, escapes, seen)

    def test_json_mode_colours_its_messages_when_standard_error_is_a_terminal(self):
        seen = self.on_terminal(["ikes"], JSON, json_mode=True)
        self.assertEqual(seen, "Getting \x1b[1;36mikes\x1b[0m in space \x1b[1;36mdev\x1b[0m...\r\n")
        seen = self.on_terminal(["ikes"], dict(JSON, NO_COLOR="1"), json_mode=True)
        self.assertEqual(seen, "Getting ikes in space dev...\r\n")

    def test_a_form_that_is_no_choice_colours_by_standard_error(self):
        bad = {"CF_VPN_OUTPUT": "JSON"}
        message = 'Error: CF_VPN_OUTPUT must be "table", "json" or "detail", not "JSON"\r\n\r\n'
        seen = self.on_terminal(["ikes"], bad, json_mode=True, status=1)
        self.assertEqual(seen, "\x1b[1;31mFAILED\x1b[0m\r\n" + message)
        rc, _, err = run_on_pty(["ikes"], self.plugin_env(bad), self.tmp, "stdout")
        self.assertEqual((rc, err), (1, "FAILED\n" + message.replace("\r", "")))
