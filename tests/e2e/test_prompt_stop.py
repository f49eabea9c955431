"""Job control at the hidden key prompt: stopped (Ctrl-Z), the run gives the
shell its terminal back with echo on; continued (fg), it turns echo off again
before it reads on, so the key typed then is never shown."""

import os
import select
import signal
import subprocess
import termios
import time

from harness import PLUGIN, PSK, PYTHON, TOKEN, FaultTestCase

ARGS = ("connection-create", "c1", "-g", "gw", "-subnets", "10.0.0.0/24", "-cip", "1.2.3.4")

# A shell's share of job control, no more: it leads a session on the terminal
# that is its standard input, runs the command (argv[2:]) in a process group
# of its own in the foreground, writes the command's pid to argv[1] and waits
# for it to end. A stopped job keeps its parent in the session that way, so
# its stops take effect as they do under a shell.
JOB_SHELL = r"""
import fcntl, os, sys, termios
os.setsid()
fcntl.ioctl(0, termios.TIOCSCTTY, 0)
go_r, go_w = os.pipe()
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.read(go_r, 1)
    os.execv(sys.argv[2], sys.argv[2:])
os.setpgid(pid, pid)
os.tcsetpgrp(0, pid)
os.write(go_w, b"g")
with open(sys.argv[1], "w") as f:
    f.write(str(pid))
_, status = os.waitpid(pid, 0)
sys.exit(os.waitstatus_to_exitcode(status))
"""

JOB_SIGNALS = (signal.SIGTSTP, signal.SIGTTIN, signal.SIGTTOU, signal.SIGCONT)


def state(pid):
    """The one-letter state of the process (T when stopped)."""
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def caught(pid):
    """The signals the process has handlers for."""
    with open(f"/proc/{pid}/status") as f:
        mask = next(int(line.split()[1], 16) for line in f if line.startswith("SigCgt:"))
    return {sig for sig in signal.Signals if mask & (1 << (sig - 1))}


class PromptStop(FaultTestCase):
    def start(self, env=None):
        """Starts the key prompt's command under JOB_SHELL on a new
        pseudo-terminal; returns the terminal's settings before."""
        self.primary, self.secondary = os.openpty()
        self.addCleanup(os.close, self.primary)
        self.addCleanup(os.close, self.secondary)
        found = termios.tcgetattr(self.secondary)
        pid_file = os.path.join(self.tmp, "plugin.pid")
        if os.path.exists(pid_file):
            os.remove(pid_file)
        self.shell = subprocess.Popen([PYTHON, "-c", JOB_SHELL, pid_file, PLUGIN, *ARGS],
                                      env=self.plugin_env(dict({"CF_VPN_PSK": None}, **(env or {}))),
                                      cwd=self.tmp, stdin=self.secondary, stdout=self.secondary,
                                      stderr=self.secondary)
        self.addCleanup(self.end_run, pid_file)
        self.seen = b""
        self.read_until(lambda: os.path.exists(pid_file) and os.path.getsize(pid_file), "no pid")
        with open(pid_file) as f:
            self.pid = int(f.read())
        self.read_until(lambda: self.seen.count(b"Pre-shared key") == 1, "no prompt")
        return found

    def end_run(self, pid_file):
        """Leaves no run behind, stopped or waiting for a key, when a test failed."""
        if self.shell.poll() is None:
            if os.path.exists(pid_file) and os.path.getsize(pid_file):
                with open(pid_file) as f:
                    os.kill(int(f.read()), signal.SIGKILL)
            else:
                self.shell.kill()
            self.shell.wait(timeout=20)

    def read_until(self, done, what, limit=20):
        """Keeps what the terminal shows in self.seen until `done()`."""
        deadline = time.monotonic() + limit
        while not done():
            self.assertLess(time.monotonic(), deadline, f"{what}; the terminal showed {self.seen!r}")
            if select.select([self.primary], [], [], 0.05)[0]:
                self.seen += os.read(self.primary, 4096)

    def echo(self):
        return bool(termios.tcgetattr(self.secondary)[3] & termios.ECHO)

    def finish(self):
        """What the run showed to its end, and its exit status."""
        self.read_until(lambda: self.shell.poll() is not None, "the run never ended")
        while select.select([self.primary], [], [], 0.2)[0]:
            self.seen += os.read(self.primary, 4096)
        return self.shell.returncode, self.seen.decode("utf-8", "replace")

    def test_a_stop_at_the_prompt_gives_the_shell_echo_and_fg_takes_it_away_again(self):
        cases = [
            ("Ctrl-Z", b"\x1a", signal.SIGTSTP),
            ("kill", None, signal.SIGTSTP),
            ("kill", None, signal.SIGTTIN),
            ("kill", None, signal.SIGTTOU),
        ]
        for how, typed, sig in cases:
            with self.subTest(how=how, signal=sig.name):
                self.service.reset()
                found = self.start()
                self.assertFalse(self.echo())
                os.write(self.primary, b"half-")  # dropped at the stop: never part of the key
                time.sleep(1)  # the terminal hands typed bytes on asynchronously
                if typed:
                    os.write(self.primary, typed)
                else:
                    os.kill(self.pid, sig)
                self.read_until(lambda: state(self.pid) == "T", "the run did not stop")
                self.assertEqual(termios.tcgetattr(self.secondary), found)  # echo on, for the shell
                self.assertTrue(self.echo())
                os.kill(self.pid, signal.SIGCONT)
                self.read_until(lambda: state(self.pid) != "T" and not self.echo(), "echo stayed on")
                self.read_until(lambda: self.seen.count(b"Pre-shared key") == 2, "the question was not asked again")
                os.write(self.primary, PSK.encode() + b"\n")
                rc, seen = self.finish()
                self.assertEqual(rc, 0, seen)
                self.assertNotIn(PSK, seen)
                self.assertIn("OK", seen)
                self.assertEqual(termios.tcgetattr(self.secondary), found)
                self.assertEqual(self.one_request().json()["psk"], PSK)

    def test_the_job_signals_are_caught_only_at_the_prompt(self):
        bin_dir = os.path.join(self.tmp, "bin")
        os.makedirs(bin_dir)
        cf_started = os.path.join(self.tmp, "cf.started")
        go = os.path.join(self.tmp, "cf.go")
        with open(os.path.join(bin_dir, "cf"), "w") as f:
            f.write("#!/bin/sh\n"
                    f"touch {cf_started}\n"
                    f"while [ ! -e {go} ]; do sleep 0.05; done\n"
                    f"echo 'bearer {TOKEN}'\n")
        os.chmod(os.path.join(bin_dir, "cf"), 0o755)
        self.start({"PATH": bin_dir + ":" + self.base_env()["PATH"]})
        self.assertTrue(set(JOB_SIGNALS) <= caught(self.pid))
        os.write(self.primary, PSK.encode() + b"\n")
        self.read_until(lambda: os.path.exists(cf_started), "cf never ran")
        # Past the prompt, each has the default action it had before.
        self.assertFalse(set(JOB_SIGNALS) & caught(self.pid))
        open(go, "w").close()
        rc, seen = self.finish()
        self.assertEqual(rc, 0, seen)
        self.assertNotIn(PSK, seen)
