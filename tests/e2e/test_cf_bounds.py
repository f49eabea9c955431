"""`cf oauth-token` within bounds: CF_VPN_TIMEOUT covers it and the exchange
together, a flood of its output is cut off, and it neither outlives the
plug-in nor leaves its trace behind, also when a signal ends the run."""

import os
import re
import resource
import signal
import subprocess
import time

from bad_server import BadServer, send
from harness import PLUGIN, SANITIZED, TOKEN, FaultTestCase, failed

LISTING = "Getting ikes in space dev...\n"
NO_IKES = LISTING + "No resource were found.\n\n"
UNAUTHORIZED_CF = "Error on creating request: UNAUTHORIZED. Use 'zelcora login' to login."


def gone(pid):
    """True when no process has the pid any more (cf was reaped)."""
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    return False


def gone_soon(pid):
    """True when the pid is gone within a few seconds: what cf started is
    reaped by init, not by the plug-in, once it ended."""
    deadline = time.monotonic() + 5
    while not gone(pid):
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True


class CfBounds(FaultTestCase):
    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.tmp, "bin")
        os.makedirs(self.bin)
        self.pid_file = os.path.join(self.tmp, "cf.pid")
        self.child_pid_file = os.path.join(self.tmp, "cf-child.pid")
        self.trace_path_file = os.path.join(self.tmp, "cf.trace-path")

    def stub_cf(self, body):
        """A `cf` first on PATH that records its pid and where its trace goes,
        writes a token into the trace as the real tool does, then runs `body`."""
        path = os.path.join(self.bin, "cf")
        with open(path, "w") as f:
            f.write("#!/bin/sh\n"
                    f"echo $$ > {self.pid_file}\n"
                    f"printf '%s' \"$CF_TRACE\" > {self.trace_path_file}\n"
                    f"echo 'Authorization: bearer {TOKEN}' >> \"$CF_TRACE\"\n"
                    + body + "\n")
        os.chmod(path, 0o755)
        for stale in (self.pid_file, self.child_pid_file, self.trace_path_file):
            if os.path.exists(stale):
                os.remove(stale)

    def env(self, **extra):
        return dict({"PATH": self.bin + ":" + self.base_env()["PATH"]}, **extra)

    def cf_pid(self):
        with open(self.pid_file) as f:
            return int(f.read())

    def child(self, holding_pipes=True):
        """Shell that starts a child of cf for a minute and records its pid."""
        redirect = "" if holding_pipes else " </dev/null >/dev/null 2>&1"
        return f"(exec sleep 60){redirect} & echo $! > {self.child_pid_file}"

    def assertNothingLeft(self):
        """cf is gone, and what it started, and so is its trace with the directory made for it."""
        self.assertTrue(gone(self.cf_pid()), "cf still runs")
        if os.path.exists(self.child_pid_file):
            with open(self.child_pid_file) as f:
                self.assertTrue(gone_soon(int(f.read())), "the child of cf still runs")
        with open(self.trace_path_file) as f:
            trace_path = f.read()
        self.assertFalse(os.path.exists(os.path.dirname(trace_path)), trace_path)
        self.assertEqual(os.listdir(self.tmpdir), [])

    def test_a_slow_or_hung_cf_ends_the_command_at_the_limit(self):
        cases = [
            ("sleeps", "exec sleep 60"),
            ("ignores SIGTERM", "trap '' TERM; exec sleep 60"),
            ("closed its output and sleeps", "exec sleep 60 >&- 2>&-"),
            ("started a child that holds its output", self.child() + "; exec sleep 60"),
            ("started a child on its own", self.child(holding_pipes=False) + "; exec sleep 60"),
        ]
        for label, body in cases:
            with self.subTest(label):
                self.stub_cf(body)
                started = time.monotonic()
                rc, out, _ = self.run_fault("ikes", env=self.env(CF_VPN_TIMEOUT="2"), timeout=30)
                took = time.monotonic() - started
                self.assertEqual((rc, out), (1, LISTING + failed(
                    "Error on creating request: cf oauth-token: not finished within 2 seconds (CF_VPN_TIMEOUT)")))
                self.assertLess(took, 15)  # the limit and a grace, not cf's minute
                self.assertIn("cf oauth-token: cf was still running at the deadline", self.trace_text())
                self.assertEqual(self.service.requests(), [])
                self.assertNothingLeft()

    def test_the_time_cf_takes_counts_against_the_exchange(self):
        self.stub_cf(f"sleep 1; echo 'bearer {TOKEN}'")
        rc, out, _ = self.run_fault("ikes", env=self.env(CF_VPN_TIMEOUT="4"))
        self.assertEqual((rc, out), (0, NO_IKES))
        # A cf of two and a half seconds leaves a stalled service the rest of four.
        self.stub_cf(f"sleep 2.5; echo 'bearer {TOKEN}'")
        with BadServer(send(b"", then="hang")) as server:
            started = time.monotonic()
            rc, out, _ = self.run_fault("ikes", env=self.env(CF_VPN_TIMEOUT="4", CF_VPN_ENDPOINT=server.url),
                                        timeout=30)
            took = time.monotonic() - started
        self.assertEqual(rc, 1, out)
        message = self.failure_text(out, LISTING)
        found = re.fullmatch(r'GET "' + server.url + r'/v3/vpns/ikepolicies": '
                             r"no complete answer within (\d) seconds? \(CF_VPN_TIMEOUT\)", message)
        self.assertTrue(found, message)
        self.assertEqual(int(found.group(1)), 4)  # the limit set, not what cf left of it
        self.assertLess(took, 15)

    def test_one_deadline_ends_the_run_at_the_limit_whatever_part_was_slow(self):
        # cf and the exchange share the deadline made from the limit: a slow cf
        # shortens the exchange, and every message names the limit as set.
        listing = re.escape(LISTING)
        cases = [
            ("cf takes 1.5 s, the service never answers", {"PATH": self.bin + ":" + self.base_env()["PATH"]},
             listing + r'FAILED\nGET "[^"]+/v3/vpns/ikepolicies": '
                       r"no complete answer within 3 seconds \(CF_VPN_TIMEOUT\)\n\n"),
            ("cf never answers", {"STUB_CF_MODE": "slow"},
             listing + r"FAILED\nError on creating request: cf oauth-token: "
                       r"not finished within 3 seconds \(CF_VPN_TIMEOUT\)\n\n"),
        ]
        self.stub_cf(f"sleep 1.5; echo 'bearer {TOKEN}'")
        for label, env, expected in cases:
            with self.subTest(label), BadServer(send(b"", then="hang")) as server:
                started = time.monotonic()
                rc, out, _ = self.run_fault("ikes", env=dict(env, CF_VPN_TIMEOUT="3", CF_VPN_ENDPOINT=server.url),
                                            timeout=30)
                took = time.monotonic() - started
                self.assertEqual(rc, 1, out)
                self.assertRegex(out, "^" + expected + "$")
                # The limit and a small margin; sanitizers slow every part of a run.
                self.assertLess(took, 3.3 if not SANITIZED else 4.5, label)

    def test_no_limit_leaves_cf_unbounded_in_time(self):
        self.stub_cf(f"sleep 2; echo 'bearer {TOKEN}'")
        rc, out, _ = self.run_fault("ikes", env=self.env(CF_VPN_TIMEOUT="0"))
        self.assertEqual((rc, out), (0, NO_IKES))
        self.assertNothingLeft()

    def test_a_child_that_holds_the_output_of_cf_does_not_hold_the_run(self):
        # Without a limit the run would wait for the child's minute.
        for env in ({}, {"CF_VPN_TIMEOUT": "0"}):
            with self.subTest(env=env):
                self.stub_cf(f"echo 'bearer {TOKEN}'; {self.child()}")
                rc, out, _ = self.run_fault("ikes", env=self.env(**env), timeout=20)
                self.assertEqual((rc, out), (0, NO_IKES))
                self.assertEqual(self.one_request().header("X-Auth-Token"), TOKEN)
                self.assertNothingLeft()
                self.service.clear_requests()

    def test_noise_of_cf_is_no_failure_and_its_status_comes_first(self):
        cases = [
            ("two MiB of warnings, then a token",
             f"head -c 2000000 /dev/zero | tr '\\0' w >&2; echo 'bearer {TOKEN}'", (0, NO_IKES)),
            ("endless warnings after a token",
             f"echo 'bearer {TOKEN}'; exec yes warning >&2", None),
            ("two MiB of garbage and a failing status",
             "head -c 2000000 /dev/zero | tr '\\0' g; exit 3", (1, LISTING + failed(UNAUTHORIZED_CF))),
            ("two MiB of garbage and killed by a signal",
             "head -c 2000000 /dev/zero | tr '\\0' g; kill -SEGV $$", (1, LISTING + failed(UNAUTHORIZED_CF))),
        ]
        for label, body, want in cases:
            with self.subTest(label):
                self.stub_cf(body)
                rc, out, _ = self.run_fault("ikes", env=self.env(CF_VPN_TIMEOUT="3"), timeout=30)
                if want is None:  # a cf that never ends is still ended at the limit
                    want = (1, LISTING + failed(
                        "Error on creating request: cf oauth-token: not finished within 3 seconds (CF_VPN_TIMEOUT)"))
                self.assertEqual((rc, out), want)
                self.assertNothingLeft()
                self.service.clear_requests()

    def test_a_flood_of_output_is_cut_off_and_cf_ended(self):
        cases = [
            ("endless", "exec yes bearer"),
            ("endless and deaf to SIGTERM", "trap '' TERM; exec yes bearer"),
            ("300 MB, then a token", f"head -c 300000000 /dev/zero; echo 'bearer {TOKEN}'"),
        ]
        for label, body in cases:
            with self.subTest(label):
                self.stub_cf(body)
                env = self.plugin_env(dict(self.env(), ZELCORA_TRACE=self.trace))
                # Room to spare, yet a run that kept all of an endless flood fails instead of filling the machine.
                proc = subprocess.Popen([PLUGIN, "ikes"], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        preexec_fn=None if SANITIZED else
                                        lambda: resource.setrlimit(resource.RLIMIT_AS, (2 << 30, 2 << 30)))
                deadline = time.monotonic() + 60
                while True:
                    # The run's own peak memory, cf's included.
                    pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
                    if pid:
                        break
                    if time.monotonic() > deadline:
                        proc.kill()
                        self.fail("the run never ended")
                    time.sleep(0.05)
                proc.returncode = os.waitstatus_to_exitcode(status)
                out = proc.stdout.read().decode()
                proc.stdout.close()
                proc.stderr.close()
                self.assertEqual((proc.returncode, out), (1, LISTING + failed(
                    "Error on creating request: cf oauth-token: more than 1 MiB of output, far more than a token")))
                if not SANITIZED:
                    self.assertLess(usage.ru_maxrss, 64 * 1024, "peak memory in KiB")
                self.assertNotIn(TOKEN, self.trace_text())
                self.assertEqual(self.service.requests(), [])
                self.assertNothingLeft()

    def test_a_signal_to_the_plugin_alone_ends_cf_and_removes_its_trace(self):
        ready = os.path.join(self.tmp, "cf.ready")
        cases = [
            ("sleeps", f"touch {ready}; exec sleep 60"),
            ("ignores SIGTERM", f"trap '' TERM INT; touch {ready}; exec sleep 60"),
            # As cf was seen to do: its trace is written on the way out.
            ("started a child that holds its output", f"{self.child()}; touch {ready}; exec sleep 60"),
            ("writes its trace when told to end",
             "sleep 60 </dev/null >/dev/null 2>&1 & s=$!\n"
             "trap 'kill $s; echo \"late: bearer " + TOKEN + "\" >> \"$CF_TRACE\"; exit 1' TERM INT\n"
             f"touch {ready}; wait $s"),
        ]
        for sig in (signal.SIGTERM, signal.SIGINT):
            for label, body in cases:
                with self.subTest(label, signal=sig.name):
                    self.stub_cf(body)
                    if os.path.exists(ready):
                        os.remove(ready)
                    env = self.plugin_env(dict(self.env(), ZELCORA_TRACE=self.trace))
                    proc = subprocess.Popen([PLUGIN, "ikes"], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            start_new_session=True)
                    deadline = time.monotonic() + 20
                    while not os.path.exists(ready):
                        self.assertLess(time.monotonic(), deadline, "cf never got ready")
                        time.sleep(0.05)
                    os.kill(proc.pid, sig)  # the plug-in alone, not its group
                    proc.communicate(timeout=30)
                    self.assertEqual(proc.returncode, -sig)
                    self.assertNothingLeft()
