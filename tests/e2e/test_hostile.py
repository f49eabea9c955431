"""Hostile answers, a shared machine and unlucky runs: what the plug-in
refuses, what it removes, and what it reports instead of a false success."""

import glob
import os
import signal
import subprocess
import time

from harness import PLUGIN, FaultTestCase, failed

LISTING = "Getting ikes in space dev...\n"
ENDPOINT_REFUSED = "Error on getting service endpoint: parse \"{}\": a service endpoint takes no query and no fragment"


class EndpointTarget(FaultTestCase):
    def test_a_query_or_a_fragment_in_the_endpoint_is_refused_before_any_request(self):
        cases = [
            ("CF_VPN_ENDPOINT", "{url}#x", ["gateway-delete", "gw1"]),
            ("CF_VPN_ENDPOINT", "{url}?x=1", ["ikes"]),
            ("-service-endpoint", "{url}/base#frag", ["gateway-delete", "gw1"]),
            ("-service-endpoint", "{url}?a=b", ["ike", "i1"]),
        ]
        for how, template, args in cases:
            endpoint = template.format(url=self.service.url)
            with self.subTest(how=how, endpoint=endpoint):
                self.service.clear_requests()
                if how == "CF_VPN_ENDPOINT":
                    rc, out, _ = self.run_fault(*args, env={"CF_VPN_ENDPOINT": endpoint})
                else:
                    rc, out, _ = self.run_fault(*args, "-service-endpoint", endpoint)
                self.assertEqual((rc, out), (1, failed(ENDPOINT_REFUSED.format(endpoint))))
                self.assertEqual(self.service.requests(), [])

    def test_a_path_prefix_stays_allowed(self):
        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": self.service.url + "/base"})
        self.assertEqual(rc, 1)  # the stand-in serves no /base, but the request went there
        self.assertEqual(self.service.requests()[0].path, "/base/v3/vpns/ikepolicies")


class LostOutput(FaultTestCase):
    def run_to(self, args, stdout):
        env = self.plugin_env()
        proc = subprocess.run([PLUGIN, *args], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=30)
        return proc.returncode, proc.stderr.decode()

    def test_output_that_cannot_be_written_is_a_failure(self):
        for args in (["SendMetadata"], ["gateways"], ["ike-create", "i1", "-g", "gw"]):
            with self.subTest(args=args, to="/dev/full"):
                with open("/dev/full", "w") as full:
                    rc, err = self.run_to(args, full)
                self.assertEqual((rc, err), (1, "vpn-plugin: write error: No space left on device\n"))
            with self.subTest(args=args, to="a closed descriptor"):
                env = self.plugin_env()
                proc = subprocess.run([PLUGIN, *args], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, timeout=30, close_fds=True,
                                      preexec_fn=lambda: os.close(1))
                self.assertEqual(proc.returncode, 1)
                self.assertTrue(proc.stderr.decode().startswith("vpn-plugin: write error: "), proc.stderr)

    def test_print_defaults_to_a_full_disk_fails_too(self):
        with open("/dev/full", "w") as full:
            rc, err = self.run_to(["gateways", "-pd"], full)
        self.assertEqual((rc, err), (1, "vpn-plugin: write error: No space left on device\n"))

    def test_the_progress_line_is_out_before_a_slow_answer(self):
        self.service.fault(status=200, json={"ikepolicies": []}, delay=3)
        proc = subprocess.Popen([PLUGIN, "ikes"], env=self.plugin_env(), cwd=self.tmp,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            first = proc.stdout.readline().decode()
            still_running = proc.poll() is None
        finally:
            out, _ = proc.communicate(timeout=30)
        self.assertEqual(first, LISTING)
        self.assertTrue(still_running, "the progress line came only with the answer")
        self.assertEqual(out.decode(), "No resource were found.\n\n")


class Interrupted(FaultTestCase):
    def test_an_interrupted_run_leaves_no_temporary_file(self):
        # Another run's temporary file, which must survive.
        other = os.path.join(self.tmpdir, "cf_trace_tmpOTHER1")
        open(other, "w").close()
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                env = self.plugin_env({"ZELCORA_TRACE": self.trace, "STUB_CF_MODE": "slow"})
                proc = subprocess.Popen([PLUGIN, "ikes"], env=env, cwd=self.tmp, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
                deadline = time.time() + 20
                while not self.cf_runs() and time.time() < deadline:
                    time.sleep(0.05)
                self.assertEqual(len(glob.glob(os.path.join(self.tmpdir, "cf_trace_tmp*"))), 2)
                os.killpg(proc.pid, sig)  # as Ctrl-C reaches the whole foreground group
                proc.communicate(timeout=30)
                self.assertEqual(proc.returncode, -sig)
                self.assertEqual(glob.glob(os.path.join(self.tmpdir, "cf_trace_tmp*")), [other])
                os.remove(self.envlog)

    def test_an_unusable_temporary_directory_is_named_in_the_trace(self):
        missing = os.path.join(self.tmp, "no-such-dir")
        rc, out, _ = self.run_fault("ikes", env={"TMPDIR": missing})
        self.assertEqual((rc, out), (1, LISTING + failed(
            "Error on creating request: UNAUTHORIZED. Use 'zelcora login' to login.")))
        self.assertIn(f"cf oauth-token: open {missing}/cf_trace_tmp*: no such file or directory",
                      self.trace_text())


class LongCommandLines(FaultTestCase):
    def test_a_hundred_thousand_options_are_parsed(self):
        args = ["ike-create", "i1"] + ["-d", "x"] * 50000 + ["-g", "gw"]
        rc, out, _ = self.run_fault(*args, timeout=60)
        self.assertEqual(rc, 0, out[-500:])
        self.assertEqual(self.service.requests()[0].json()["description"], "x")
