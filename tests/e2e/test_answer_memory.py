"""Memory of a run by the answer's size, whatever its shape and output
form: hostile lists and objects are shown or refused within twice the
answer and a few tens of MiB, and memory that runs out is a failure like
any other."""

import json
import os
import resource
import unittest

from bad_server import BadServer, send
from harness import SANITIZED, FaultTestCase

# Runs argv[2:] and writes its exit status and peak resident size (KiB) to argv[1].
MB = 1 << 20
FORMS = ("table", "detail", "json")
TOO_LARGE = "The answer is too large to show"


def head(length):
    return (f"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: {length}\r\n\r\n").encode()


def answer(body):
    return send(head(len(body)) + body)


def repeated(prefix, element, size, suffix=b"]}"):
    """`prefix`, then `element` repeated (comma separated) to about `size`
    bytes, then `suffix`; and how many times it stands."""
    count = max(1, (size - len(prefix) - len(suffix)) // (len(element) + 1))
    return prefix + b",".join([element] * count) + suffix, count


@unittest.skipIf(SANITIZED, "the sanitizers' shadow memory is no figure of the run's own")
class AnswerMemoryTest(FaultTestCase):

    def run_measured(self, *args, env):
        """Returns (exit status, stdout, stderr, peak bytes), the address space
        bounded at 3 GiB so that a regression fails instead of filling the machine."""
        return self.run_peak(*args, env=env, address_space=3 << 30, timeout=120)

    def assertBounded(self, body, *args, env=None, form="table"):
        """Runs the command against `body` in `form`; its peak memory stays
        within twice the answer and 40 MiB. Returns (exit status, stdout, stderr)."""
        env = dict(env or {}, CF_VPN_OUTPUT=form)
        with BadServer(answer(body)) as server:
            rc, out, err, peak = self.run_measured(*args, env=dict(env, CF_VPN_ENDPOINT=server.url))
        if os.environ.get("VPN_SHOW_PEAKS"):
            print(f"\n{args} {form} {sorted(env)}: {len(body) / MB:.1f} MB answer, peak {peak / MB:.0f} MB "
                  f"({peak / len(body):.1f}x), exit {rc}", flush=True)
        self.assertLess(peak, 2 * len(body) + 40 * MB, f"peak memory of {len(body)} bytes in {form}")
        return rc, out, err

    def test_lists_of_small_elements(self):
        # Millions of rows that show little: the table's bound refuses them
        # before any is kept, the detail view has no block for an empty
        # object, and no element is indexed for more than it takes.
        empties, count = repeated(b'{"ipsec_site_connections":[', b"{}", 24 * MB)
        objects, _ = repeated(b'{"ipsec_site_connections":[', b'{"a":1}', 24 * MB)
        arrays, arrays_count = repeated(b'{"ipsec_site_connections":[', b"[0]", 24 * MB)
        unknown = "ipsec_site_connections is of a type I don't know how to handle."
        cases = [
            # (answer, form, exit status, what the output holds)
            (empties, "table", 1, TOO_LARGE),
            (empties, "detail", 0, "No resource were found."),
            (empties, "json", 0, None),
            (objects, "json", 0, '[{"a":1},{"a":1},'),
            (arrays, "table", 1, unknown),
            (arrays, "detail", 1, unknown),
            (arrays, "json", 0, "[[0],[0],"),
        ]
        for body, form, status, shown in cases:
            with self.subTest(body=body[30:40], form=form):
                rc, out, err = self.assertBounded(body, "connections", form=form)
                self.assertEqual(rc, status, (out[-300:], err[-300:]))
                if shown:
                    self.assertIn(shown, out)
                if body is empties and form == "json":
                    self.assertEqual(len(json.loads(out)), count)
                if body is arrays and form == "json":
                    self.assertEqual(out.count("[0]"), arrays_count)

    def test_chosen_columns_over_many_rows(self):
        # Each row would print every chosen column, most of them empty.
        many = ",".join(f"col{i}" for i in range(26))
        lists = [repeated(b'{"ipsec_site_connections":[', element, size)[0]
                 for element, size in ((b'{"col1":1}', 16 * MB), (b"{}", 2 * MB))]
        cases = [
            # (columns, answer, form, exit status)
            (many, lists[0], "table", 1),
            (many, lists[0], "detail", 1),
            (",".join(f"c{i}" for i in range(3001)), lists[1], "table", 1),
            # Objects without a member to show: no block.
            (",".join(f"c{i}" for i in range(3001)), lists[1], "detail", 0),
        ]
        for columns, body, form, status in cases:
            with self.subTest(columns=columns[:20], size=len(body), form=form):
                rc, out, _ = self.assertBounded(body, "connections", env={"CF_VPN_COLUMNS": columns}, form=form)
                self.assertEqual(rc, status, out[-300:])
                if status:
                    self.assertIn(TOO_LARGE, out)

    def test_objects_of_millions_of_members(self):
        # One object whose members a reader keeps by their last value.
        cases = [
            ("repeated keys", repeated(b'{"name":"c1",', b'"a":1', 32 * MB, b"}")[0]),
            ("distinct keys", b'{"name":"c1",' + b",".join(b'"k%d":1' % i for i in range(3 << 20)) + b"}"),
        ]
        for label, body in cases:
            for form in FORMS:
                with self.subTest(label, form=form):
                    rc, out, err = self.assertBounded(body, "connection", "c1", form=form)
                    self.assertEqual(rc, 0, (out[-300:], err[-300:]))

    def test_one_wide_cell(self):
        # A cell that grows as it is escaped, or of characters two columns wide.
        cases = [
            ("escaped", b"\\u0001" * (40 * MB // 6)),
            ("wide", "\u4e00".encode() * (40 * MB // 3)),
        ]
        for label, text in cases:
            body = b'{"name":"c1","description":"' + text + b'"}'
            for form in FORMS:
                with self.subTest(label, form=form):
                    rc, out, err = self.assertBounded(body, "connection", "c1", form=form)
                    self.assertEqual(rc, 0, (out[-300:], err[-300:]))


    def test_memory_that_runs_out_is_a_failure(self):
        # An ordinary list, larger than the address space the run may take.
        ikes = [{"id": f"{i:032x}", "name": f"ike-{i:06d}", "description": "d" * 60, "pfs": "group14"}
                for i in range(250000)]
        body = json.dumps({"ikepolicies": ikes}).encode()
        limit = len(body) + 16 * MB
        for form in FORMS:
            with self.subTest(form=form):
                with BadServer(answer(body)) as server:
                    rc, out, err = self.run_plugin(
                        "ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_OUTPUT": form},
                        preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_AS, (limit, limit)))
                messages = err if form == "json" else out
                self.assertEqual((rc, messages), (1, "Getting ikes in space dev...\nFAILED\n"
                                                     "The command ran out of memory.\n\n"), (out[-300:], err[-300:]))


if __name__ == "__main__":
    unittest.main()
