"""The README's "Running it by hand" block, taken verbatim and run with bash
at the top of a stand-in clone (the source's testing/ and the executable under
test as build/vpn-plugin), with a throw-away HOME and TMPDIR: it must succeed,
print what the README says it prints, and leave no process or file behind."""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

from harness import _NOT_INHERITED, PLUGIN, SOURCE

HEADING = "## Running it by hand"


def readme_blocks():
    """The fenced blocks of the section, in order, as text."""
    with open(os.path.join(SOURCE, "README.md")) as f:
        readme = f.read()
    start = readme.find("\n" + HEADING + "\n")
    if start < 0:
        raise AssertionError(f"README.md has no section {HEADING!r}")
    end = readme.find("\n## ", start + 1)
    section = readme[start:end if end >= 0 else len(readme)]
    return re.findall(r"^```[a-z]*\n(.*?)^```$", section, re.S | re.M)


def group_alive(pgid):
    try:
        os.killpg(pgid, 0)
    except ProcessLookupError:
        return False
    return True


class ReadmeByHandTest(unittest.TestCase):

    def setUp(self):
        if not os.access(PLUGIN, os.X_OK):
            raise RuntimeError(f"vpn-plugin executable not found at {PLUGIN}")
        self.tmp = tempfile.mkdtemp(prefix="vpn-e2e-")
        self.addCleanup(shutil.rmtree, self.tmp, True)
        self.clone = os.path.join(self.tmp, "clone")
        self.tmpdir = os.path.join(self.tmp, "tmp")
        for d in ("clone/build", "home", "tmp"):
            os.makedirs(os.path.join(self.tmp, d))
        os.symlink(os.path.join(SOURCE, "testing"), os.path.join(self.clone, "testing"))
        os.symlink(PLUGIN, os.path.join(self.clone, "build", "vpn-plugin"))

    def run_block(self, script):
        env = {k: v for k, v in os.environ.items() if k not in _NOT_INHERITED}
        env.update({"HOME": os.path.join(self.tmp, "home"), "TMPDIR": self.tmpdir,
                    "PATH": "/usr/bin:/bin", "LANG": "C.UTF-8"})
        # Its own process group, so whatever the block starts is ended with it,
        # also when the block fails or hangs.
        proc = subprocess.Popen(["/bin/bash", "-e", "-c", script], cwd=self.clone, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        self.addCleanup(self.end_group, proc.pid)
        try:
            out, err = proc.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            self.end_group(proc.pid)
            out, err = proc.communicate()
            self.fail(f"the block did not end within 60 s\nstdout: {out.decode()}\nstderr: {err.decode()}")
        return proc.returncode, out.decode(), err.decode(), proc.pid

    @staticmethod
    def end_group(pgid):
        try:
            os.killpg(pgid, signal.SIGKILL)
        except ProcessLookupError:
            pass

    def test_block_runs_and_prints_the_table_shown(self):
        blocks = readme_blocks()
        self.assertEqual(len(blocks), 2, "the commands, then what the last one prints")
        script, shown = blocks
        rc, out, err, pgid = self.run_block(script)
        self.assertEqual((rc, err), (0, ""), out)
        # The README shows the output without the bold header's escapes and
        # the cells' trailing padding.
        plain = [re.sub(r"\x1b\[[0-9;]*m", "", line).rstrip() for line in out.splitlines()]
        expected = shown.splitlines()
        self.assertIn("office-gw", shown)
        self.assertEqual(plain[-len(expected):], expected, out)

        # The block's kill stops the stand-in (it checks every half second).
        deadline = time.monotonic() + 5
        while group_alive(pgid) and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertFalse(group_alive(pgid), "a process of the block is still running")
        self.assertEqual(os.listdir(self.tmpdir), [], "the block left files behind")
        # Nothing lands in the user's own home either.
        home = os.path.join(self.tmp, "home")
        self.assertEqual(os.listdir(home) if os.path.isdir(home) else [], [], "the block wrote into the home")


if __name__ == "__main__":
    unittest.main()
