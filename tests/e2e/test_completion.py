"""The bash completion (completion/vpn-plugin.bash) against the real executable
and the stand-in: its words checked against what the executable lists, the
names of existing objects asked for only where a NAME goes, and, through an
interactive bash on a pseudo-terminal, what a Tab puts on the line."""

import fcntl
import json
import os
import re
import select
import struct
import subprocess
import termios

import test_man_page
from harness import PLUGIN, SOURCE, E2ETestCase, read_to_end

SCRIPT = os.path.join(SOURCE, "completion", "vpn-plugin.bash")
GATEWAY_TYPES = ["allSingleContainers", "allContainerGroups"]
COMMON = ["-verbose", "-v", "-service-endpoint", "-print-defaults", "-pd"]
HELP_WORDS = ["-h", "-help", "--h", "--help"]
# The options whose values are a small set, by their long and short names,
# with a command of a kind that uses them, and the set.
VALUE_SETS = [
    (("-admin_state", "-as"), "connection-create", ["up", "down"]),
    (("-encryption", "-e"), "ike-create", ["aes-128", "aes-192", "aes-256", "3des"]),
    (("-pfs", "-p"), "ipsec-update", ["group2", "group5", "group14"]),
    (("-auth_algorithm", "-auth"), "ipsec-create", ["sha1", "sha256"]),
    (("-lifetime-units", "-lu"), "ike-update", ["seconds", "kilobytes"]),
    (("-initiator", "-i"), "connection-update", ["bi-directional", "response-only"]),
    (("-dpd-action", "-dpdact"), "connection-create", ["hold", "clear", "disabled", "restart", "restart-by-peer"]),
    (("-type", "-t"), "gateway-update", GATEWAY_TYPES),
]
# Each line's replies end with this byte; the replies within are separated by NUL.
END = "\x1e"


class CompletionTestCase(E2ETestCase):
    """`complete` calls the function the script registers for vpn-plugin as
    bash does on a Tab at the end of each line, with vpn-plugin on PATH as the
    real executable, and returns each line's COMPREPLY."""

    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        os.symlink(PLUGIN, os.path.join(self.bin, "vpn-plugin"))

    def completion_env(self, env=None):
        full = self.plugin_env(dict({"LANG": "C.UTF-8"}, **(env or {})))
        full["PATH"] = self.bin + ":" + full["PATH"]
        return full

    def complete_lines(self, lines, env=None):
        program = r"""
            source "$SCRIPT" || exit 1
            spec=$(complete -p vpn-plugin) || exit 1
            [[ $spec =~ -F\ ([^ ]+) ]] && function=${BASH_REMATCH[1]} || exit 1
            while IFS= read -r -d '' line; do
              COMP_LINE=$line COMP_POINT=${#line} COMPREPLY=()
              "$function" vpn-plugin
              for reply in "${COMPREPLY[@]}"; do printf '%s\0' "$reply"; done
              printf '\036'
            done
        """
        full = self.completion_env(env)
        full["SCRIPT"] = SCRIPT
        proc = subprocess.run(["/bin/bash", "--norc", "--noprofile", "-c", program],
                              input="".join(line + "\0" for line in lines).encode(), env=full, cwd=self.tmp,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        self.assertEqual((proc.returncode, proc.stderr.decode()), (0, ""))
        results = proc.stdout.decode().split(END)
        self.assertEqual(results[-1], "")
        return [r.split("\0")[:-1] for r in results[:-1]]

    def complete(self, line, env=None):
        return self.complete_lines([line], env)[0]

    def metadata(self):
        rc, out, err = self.run_plugin("SendMetadata")
        self.assertEqual((rc, err), (0, ""))
        return json.loads(out)["Commands"]

    def listing(self, command):
        """The options that `-print-defaults` lists for a command: name -> takes a value."""
        args = [command] if command.endswith("s") else [command, "x"]
        rc, out, err = self.run_plugin(*args, "-print-defaults")
        self.assertEqual((rc, err), (0, ""), out)
        return {"-" + name: bool(value) for name, value in re.findall(r"^  -([\w-]+)( string)?", out, re.M)}


class Words(CompletionTestCase):
    def test_the_commands_are_those_of_the_metadata_in_its_order(self):
        names = [c["Name"] for c in self.metadata()]
        self.assertEqual(len(names), 20)
        everything, connection = self.complete_lines(["vpn-plugin ", "vpn-plugin conn"])
        self.assertEqual(everything, names)
        self.assertEqual(connection, [n for n in names if n.startswith("conn")])

    def test_each_command_offers_the_options_its_kind_uses_and_those_of_every_command(self):
        commands = [c["Name"] for c in self.metadata()]
        lines = [f"vpn-plugin {c} -" if c.endswith("s") else f"vpn-plugin {c} x -" for c in commands]
        for command, line, offered in zip(commands, lines, self.complete_lines(lines)):
            with self.subTest(command=command):
                listed = self.listing(command)
                self.assertEqual([o for o in offered if o not in listed], [], "offered but not defined")
                self.assertEqual(offered[len(offered) - len(COMMON):], COMMON)
                own = offered[:len(offered) - len(COMMON)]
                # A create or update command accepts the options of every
                # kind (its usage line names the gateway's -subnets too) and
                # ignores those its kind does not use.
                used = self.options_reaching_the_request(command, listed) if "-" in command else []
                self.assertEqual(sorted(own), sorted(used))
                # After an option that takes a value no option is offered;
                # after a switch the options are offered again.
                after = self.complete_lines([line[:-1] + option + " -" for option in offered])
                for option, replies in zip(offered, after):
                    self.assertEqual(replies, [] if listed[option] else offered, option)

    def options_reaching_the_request(self, command, listed):
        """The options of a command whose value turns up in its request's body.
        Each is given with a value of its own, twice in opposite orders: a long
        option and its short one share a value and the last one given wins."""
        options = [o for o in listed if o not in COMMON]
        found = set()
        for order in (options, options[::-1]):
            self.service.clear_requests()
            args = [word for number, option in enumerate(order) for word in (option, f"<mark{number}>")]
            self.run_plugin(command, "x", *args)
            body = self.one_request().body
            found.update(o for number, o in enumerate(order) if f"<mark{number}>" in body)
        return list(found)

    def test_what_each_position_offers(self):
        update = ["-name", "-n", "-connection_id", "-connid", "-space", "-s", "-type", "-t"] + COMMON
        cases = [
            ("vpn-plugin ike -", HELP_WORDS),
            ("vpn-plugin ike-create --h", ["--h", "--help"]),
            ("vpn-plugin gateway-update x -", update),
            ("vpn-plugin gateway-update x --n", ["--name", "--n"]),
            ("vpn-plugin gateway-update x -v -s", ["-space", "-s", "-service-endpoint"]),
            # "-t" is the value of -n here, so an option comes next.
            ("vpn-plugin gateway-update x -n -t ", update),
            ("vpn-plugin gateway-update x -n=y -t=allS", ["allSingleContainers"]),
            ("vpn-plugin gateway-update x -s dev ", update),
            # The parser stops at the first word that is not an option.
            ("vpn-plugin gateway-update x y -", []),
            ("vpn-plugin gateway-update x -- -", []),
            ("vpn-plugin ike-create x -d ", []),
            ("vpn-plugin ike-create ", []),
            ("vpn-plugin ikes x ", []),
            ("vpn-plugin nosuch x -", []),
            ("vpn-plugin -", []),
        ]
        results = self.complete_lines([line for line, _ in cases])
        for (line, expected), replies in zip(cases, results):
            self.assertEqual(replies, expected, line)

    def test_gateway_types_after_t_are_the_types_the_executable_knows(self):
        cases = [
            ("vpn-plugin gateway-create gw -t ", GATEWAY_TYPES),
            ("vpn-plugin gateway-update gw -type allC", ["allContainerGroups"]),
            ("vpn-plugin gateway-create gw --t=", GATEWAY_TYPES),
            ("vpn-plugin connection-create c -t allS", ["allSingleContainers"]),
            ("vpn-plugin ike-create x -t ", []),  # not an option of a policy
        ]
        results = self.complete_lines([line for line, _ in cases])
        for (line, expected), replies in zip(cases, results):
            self.assertEqual(replies, expected, line)
        # A gateway of each type shows only the subnets kept under its type.
        for number, (typ, other) in enumerate(zip(GATEWAY_TYPES, reversed(GATEWAY_TYPES))):
            with self.subTest(type=typ):
                rc, out, err = self.run_plugin("gateway-create", f"gw{number}", "-t", typ)
                self.assertEqual(rc, 0, out + err)
                rc, out, err = self.run_plugin("gateway", f"gw{number}")
                self.assertEqual(rc, 0, out + err)
                self.assertIn(typ + ":", out)
                self.assertNotIn(other, out)

    def test_the_values_of_an_option_that_takes_one_of_a_small_set(self):
        lines, expected = [], []
        for names, command, values in VALUE_SETS:
            for name in names:
                lines += [f"vpn-plugin {command} x {name} ", f"vpn-plugin {command} x -{name}={values[-1][:2]}",
                          f"vpn-plugin {command} x -d y {name} {values[0]}"]
                expected += [values, [v for v in values if v.startswith(values[-1][:2])], [values[0]]]
        # Not after an option of another kind, nor in the NAME's place.
        lines += ["vpn-plugin gateway-create g -e ", "vpn-plugin ike-update x -as "]
        expected += [[], []]
        self.assertEqual(self.complete_lines(lines), expected)
        self.assertEqual(self.service.requests(), [])

    def test_each_value_offered_is_sent_as_the_manual_page_lists_it(self):
        options = test_man_page.section(test_man_page.render()[0], "OPTIONS")
        collections = {"ike": "ikepolicies", "ipsec": "ipsecpolicies", "connection": "connections",
                       "gateway": "gateways"}
        for names, command, values in VALUE_SETS:
            with self.subTest(option=names[0]):
                # The option's entry: its tag line and the indented lines after it.
                entry = re.search(r"^ {7}" + re.escape(names[1]) + r" [A-Z]+, " + re.escape(names[0]) +
                                  r" [A-Z]+\n(( {14}.*)?\n)*", options, re.M)
                self.assertIsNotNone(entry, names)
                listed = re.findall(r"[\w-]+", entry.group(0))
                self.assertEqual([v for v in values if v not in listed], [])
                for value in values:
                    self.service.reset()
                    if command.endswith("-update"):
                        self.service.create(collections[command.split("-")[0]], {"name": "x"})
                    rc, out, err = self.run_plugin(command, "x", names[1], value)
                    self.assertEqual((rc, err), (0, ""), out)
                    sent = self.one_request().body
                    self.assertIn(f'"{value.upper() if names[1] == "-as" else value}"', sent)

    def test_nothing_is_asked_of_the_service_unless_a_name_is_completed(self):
        self.complete_lines([
            "vpn-plugin ", "vpn-plugin ike", "vpn-plugin ike -", "vpn-plugin ikes ", "vpn-plugin ikes -",
            "vpn-plugin ike-create ", "vpn-plugin ike-create x -", "vpn-plugin ike-update x -d ",
            "vpn-plugin ike-update x -n ", "vpn-plugin gateway-create x -t ", "vpn-plugin connection-update x -k ",
            "vpn-plugin ike-create x -ike ", "vpn-plugin ike-update x y -g ",
        ])
        self.assertEqual(self.service.requests(), [])
        self.assertEqual(self.cf_runs(), [])


class Names(CompletionTestCase):
    def setUp(self):
        super().setUp()
        for name in ("gw-a", "gw-b"):
            self.service.create("gateways", {"name": name})
        self.service.create("ikepolicies", {"name": "ike-a", "gateway_name": "gw-a"})
        self.service.create("ipsecpolicies", {"name": "ipsec-a", "gateway_name": "gw-a"})
        self.service.create("connections", {"name": "conn-a", "gateway_name": "gw-a",
                                            "ikepolicy_name": "ike-a", "ipsecpolicy_name": "ipsec-a"})
        # Names deeper in an object are not the object's.
        self.service.seed("connections", {"name": "conn-b", "dpd": {"name": "nested"},
                                          "peers": [{"name": "deep"}], "description": "name"})

    def test_the_names_of_the_kind_a_name_or_an_option_takes(self):
        cases = [
            ("vpn-plugin ike ", ["ike-a"], "/ikepolicies"),
            ("vpn-plugin ike-update ", ["ike-a"], "/ikepolicies"),
            ("vpn-plugin ipsec-delete ", ["ipsec-a"], "/ipsecpolicies"),
            ("vpn-plugin gateway gw", ["gw-a", "gw-b"], "/gateways"),
            ("vpn-plugin gateway-delete gw-b", ["gw-b"], "/gateways"),
            ("vpn-plugin connection ", ["conn-a", "conn-b"], "/connections"),
            ("vpn-plugin connection-update c", ["conn-a", "conn-b"], "/connections"),
            ("vpn-plugin ike-create x -g ", ["gw-a", "gw-b"], "/gateways"),
            ("vpn-plugin ipsec-update ipsec-a -d text -gateway gw-b", ["gw-b"], "/gateways"),
            ("vpn-plugin ike-update ike-a -gateway=", ["gw-a", "gw-b"], "/gateways"),
            ("vpn-plugin connection-create c -ike ", ["ike-a"], "/ikepolicies"),
            ("vpn-plugin connection-update conn-a -iken=i", ["ike-a"], "/ikepolicies"),
            ("vpn-plugin connection-create c -ipsecn ", ["ipsec-a"], "/ipsecpolicies"),
            ("vpn-plugin connection-update conn-a -ipsec x", [], "/ipsecpolicies"),
        ]
        for line, expected, path in cases:
            with self.subTest(line=line):
                self.service.clear_requests()
                self.assertEqual(self.complete(line), expected)
                self.assertEqual([(r.method, r.path) for r in self.service.requests()],
                                 [("GET", "/v3/vpns" + path)])

    def test_every_list_of_the_answer_counts_as_the_table_shows_it(self):
        self.service.fault(status=200, json={"ikepolicies": [{"name": "one"}], "more": [{"name": "two"}]})
        self.assertCountEqual(self.complete("vpn-plugin ike "), ["one", "two"])

    def test_names_are_decoded_and_those_with_other_escapes_left_out(self):
        self.service.reset()
        for name in ('say "hi"', "back\\slash", "a/b", "bad\x1bname", "rtl\u202ename", "tab\tname", "",
                     "caf\u00e9"):
            self.service.seed("ikepolicies", {"name": name})
        self.service.seed("ikepolicies", {"name": 42})
        self.service.seed("ikepolicies", {"id": "no-name"})
        self.assertEqual(self.complete("vpn-plugin ike "), ['say\\ \\"hi\\"', "back\\\\slash", "a/b", "caf\u00e9"])

    def test_a_failing_service_gives_no_names_and_no_message(self):
        for fault in ({"status": 500, "body": "<html>down</html>", "content_type": "text/html"},
                      {"status": 200, "body": "not json"}, {"close": True}):
            with self.subTest(fault=fault):
                self.service.fault(**fault)
                self.assertEqual(self.complete("vpn-plugin gateway "), [])

    def test_the_list_request_is_made_in_the_json_form_with_no_input_and_a_time_limit(self):
        log = os.path.join(self.tmp, "runs.log")
        wrapper = os.path.join(self.bin, "vpn-plugin")
        os.remove(wrapper)
        with open(wrapper, "w") as f:
            f.write(f"""#!/bin/sh
{{ printf 'args=%s timeout=%s output=%s trace=%s stdin=%s\\n' "$*" "${{CF_VPN_TIMEOUT-unset}}" \\
    "$CF_VPN_OUTPUT" "$ZELCORA_TRACE" "$(readlink /proc/self/fd/0)"; }} >>'{log}'
exec '{PLUGIN}' "$@"
""")
        os.chmod(wrapper, 0o755)
        trace = os.path.join(self.tmp, "trace.log")
        cases = [(None, "5"), ("", "5"), ("0", "5"), ("soon", "5"), ("7", "7"), ("120", "120")]
        for value, expected in cases:
            with self.subTest(CF_VPN_TIMEOUT=value):
                if os.path.exists(log):
                    os.remove(log)
                replies = self.complete("vpn-plugin ike-update ike-a -n x -g gw-",
                                        env={"CF_VPN_TIMEOUT": value, "ZELCORA_TRACE": trace,
                                             "CF_VPN_OUTPUT": "table"})
                self.assertEqual(replies, ["gw-a", "gw-b"])
                with open(log) as f:
                    self.assertEqual(f.read(), f"args=gateways timeout={expected} output=json trace=false "
                                               "stdin=/dev/null\n")
        self.assertFalse(os.path.exists(trace), "a Tab wrote to the trace file")

    def test_a_hanging_service_gives_no_names_once_the_time_limit_passes(self):
        self.service.fault(delay=20, status=200, json={"gateways": [{"name": "late"}]})
        self.assertEqual(self.complete("vpn-plugin gateway ", env={"CF_VPN_TIMEOUT": "1"}), [])
        self.assertEqual(len(self.service.requests()), 1)

    def test_the_completion_reads_nothing_of_its_input(self):
        # Two lines in one shell: had a Tab read its input, the second would be lost.
        self.assertEqual(self.complete_lines(["vpn-plugin ike ", "vpn-plugin ipsec "]), [["ike-a"], ["ipsec-a"]])


# Names with a blank or characters the shell acts on, with what is typed
# before the Tab: each must end up on the line as one word holding the name.
HOSTILE = [
    ("office gw", "off"),
    ("semi;touch pwned-semi", "sem"),
    ("dollar$(touch pwned-dollar)", "dol"),
    ("dollar$(touch pwned-dollar)", "'dol"),
    ("dollar$(touch pwned-dollar)", '"dol'),
    ("tick`touch pwned-tick`", "tic"),
    ("tick`touch pwned-tick`", '"tic'),
    ("quote'single'", "quo"),
    ("quote'single'", "'quo"),
    ('wquote"double"', "wqu"),
    ('wquote"double"', '"wqu'),
    ("bang!x!", "ban"),
    ("bang!x!", '"ban'),
    ("colon:eq=at@v", "colon:e"),
    ("glob*?[a]", "glo"),
    ("~tilde #hash", "~"),
    ("back\\slash\\", '"bac'),
    ("back\\slash\\", "bac"),
    ("pipe|amp&<gt>(p)", "pip"),
    ("caf\u00e9 cr\u00e8me", "caf"),
]


class TypedAtATerminal(CompletionTestCase):
    """An interactive bash on a pseudo-terminal: a line is typed with a Tab,
    then the cursor moves to its start and `printf 'ARG<%s>\\n' ` goes in front,
    so that running it shows the words the line holds."""

    def bash_session(self, typed, env=None):
        rc_file = os.path.join(self.tmp, "bashrc")
        with open(rc_file, "w") as f:
            f.write(f"PS1='$ '\nbind 'set bell-style none'\nsource '{SCRIPT}'\n")
        primary, secondary = os.openpty()
        self.addCleanup(os.close, primary)
        # Wide enough that no line scrolls.
        fcntl.ioctl(secondary, termios.TIOCSWINSZ, struct.pack("HHHH", 50, 2000, 0, 0))

        def on_the_terminal():
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        full = self.completion_env(dict(env or {}, TERM="dumb", LANG="C.UTF-8"))
        proc = subprocess.Popen(["/bin/bash", "--noprofile", "--rcfile", rc_file, "-i"], env=full, cwd=self.tmp,
                                stdin=secondary, stdout=secondary, stderr=secondary, start_new_session=True,
                                preexec_fn=on_the_terminal)
        os.close(secondary)
        seen = b""
        while not seen.endswith(b"$ "):
            self.assertTrue(select.select([primary], [], [], 30)[0], seen)
            seen += os.read(primary, 4096)
        lines = "".join(line + "\t\x01printf 'ARG<%s>\\n' \n" for line in typed) + "exit\n"
        os.write(primary, lines.encode())
        seen += read_to_end(primary)
        self.assertEqual(proc.wait(timeout=60), 0)
        text = seen.decode("utf-8", "replace").replace("\r", "")
        return re.findall(r"^ARG<(.*)>$", text, re.M)

    def test_names_the_shell_would_act_on_complete_to_one_word_and_run_nothing(self):
        self.service.reset()
        for name in dict(HOSTILE):
            self.service.seed("ikepolicies", {"name": name})
        words = self.bash_session([f"vpn-plugin ike {typed}" for _, typed in HOSTILE])
        expected = [w for name, _ in HOSTILE for w in ("vpn-plugin", "ike", name)]
        self.assertEqual(words, expected)
        self.assertEqual([f for f in os.listdir(self.tmp) if "pwned" in f], [])

    def test_options_and_types_are_typed_in_full(self):
        words = self.bash_session(["vpn-plugin gateway-upd", "vpn-plugin gateway-update gw -connection_",
                                   "vpn-plugin gateway-create gw -t allC"])
        self.assertEqual(words, ["vpn-plugin", "gateway-update",
                                 "vpn-plugin", "gateway-update", "gw", "-connection_id",
                                 "vpn-plugin", "gateway-create", "gw", "-t", "allContainerGroups"])

    def test_a_hanging_service_leaves_the_line_as_typed_and_the_keys_for_the_shell(self):
        self.service.fault(delay=20, status=200, json={"ikepolicies": [{"name": "late"}]})
        words = self.bash_session(["vpn-plugin ike l", "vpn-plugin ike-update x -n y"],
                                  env={"CF_VPN_TIMEOUT": "1"})
        self.assertEqual(words, ["vpn-plugin", "ike", "l", "vpn-plugin", "ike-update", "x", "-n", "y"])


class Installed(CompletionTestCase):
    def test_cmake_install_puts_the_script_where_bash_completion_looks(self):
        prefix = os.path.join(self.tmp, "prefix")
        proc = subprocess.run(["cmake", "--install", os.path.dirname(PLUGIN), "--prefix", prefix],
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=120)
        self.assertEqual(proc.returncode, 0, proc.stdout.decode())
        installed = os.path.join(prefix, "share", "bash-completion", "completions", "vpn-plugin")
        with open(installed) as f, open(SCRIPT) as g:
            self.assertEqual(f.read(), g.read())
        self.assertEqual(os.stat(installed).st_mode & 0o777, 0o644)


if __name__ == "__main__":
    import unittest
    unittest.main()
