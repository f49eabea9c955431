"""The manual page: renders without warnings and documents what the executable
offers (its commands as the metadata lists them, its options as -print-defaults
lists them, the variables of the README's table)."""

import json
import os
import re
import subprocess

from harness import SOURCE, E2ETestCase

MAN_PAGE = os.path.join(SOURCE, "doc", "vpn-plugin.1")


def render():
    """(text, warnings) of `man -l` at a fixed width, plain text."""
    env = dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LANG="C.UTF-8", MANPAGER="cat")
    proc = subprocess.run(["man", "--warnings", "-l", MAN_PAGE], env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=60, check=True)
    # Bold and underline come as overstrikes when the output is not a terminal.
    text = re.sub(r".\x08", "", proc.stdout.decode())
    return text, proc.stderr.decode()


def section(text, title):
    """The body of one top-level section of the rendered page."""
    match = re.search(r"^" + title + r"\n(.*?)(?=^[A-Z][A-Z ]+\n)", text, re.S | re.M)
    if not match:
        raise AssertionError(f"no {title} section")
    return match.group(1)


class ManPageTest(E2ETestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.text, cls.warnings = render()

    def test_renders_without_warnings(self):
        self.assertEqual(self.warnings, "")
        self.assertIn("VPN-PLUGIN(1)", self.text)

    def test_every_command_has_an_entry(self):
        rc, out, err = self.run_plugin("SendMetadata")
        self.assertEqual((rc, err), (0, ""))
        names = [c["Name"] for c in json.loads(out)["Commands"]]
        self.assertEqual(len(names), 20)
        commands = section(self.text, "COMMANDS")
        # An entry is a tag line: the name at the tag indent, then its arguments.
        missing = [n for n in names if not re.search(r"^ {7}" + re.escape(n) + r"( |$)", commands, re.M)]
        self.assertEqual(missing, [])

    def test_every_option_is_described(self):
        options = section(self.text, "OPTIONS")
        for command in ("connection-update", "ike-create", "gateway"):
            with self.subTest(command=command):
                rc, out, err = self.run_plugin(command, "x", "-print-defaults")
                self.assertEqual(rc, 0, out + err)
                names = re.findall(r"^  (-[\w-]+)", out, re.M)
                self.assertGreaterEqual(len(names), 5)
                missing = [n for n in names
                           if not re.search(r"(^|[ ,(])" + re.escape(n) + r"\b(?!-)", options, re.M)]
                self.assertEqual(missing, [])

    def test_every_variable_of_the_readme_is_described(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        variables = re.findall(r"^\| `([A-Z_]+)` \|", readme, re.M)
        self.assertIn("CF_VPN_ENDPOINT", variables)
        environment = section(self.text, "ENVIRONMENT")
        missing = [v for v in variables if not re.search(r"^ {7}" + v + r"\b", environment, re.M)]
        self.assertEqual(missing, [])
