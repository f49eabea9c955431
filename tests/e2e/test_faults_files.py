"""Faults in what the plug-in finds on the machine: the cf tool, the host and
Cloud Foundry configuration files, the settings file, a read-only home and a
full disk."""

import json
import os
import resource
import shutil
import signal
import subprocess

from harness import CF_CONFIG, FaultTestCase, failed

LISTING = "Getting ikes in space dev...\n"
NO_IKES = LISTING + "No resource were found.\n\n"
UNAUTHORIZED_CF = "Error on creating request: UNAUTHORIZED. Use 'zelcora login' to login."
ROOT = os.geteuid() == 0
AS_ROOT = "runs as root, which reads a file of mode 000 anyway (the symbolic link loop stands in for it)"

# Contents that are not a usable configuration file.
DEEP = "[" * 100000 + "]" * 100000
BROKEN_JSON = [
    ("not JSON", "{"),
    ("empty", ""),
    ("a list", "[1, 2]"),
    ("a string", '"text"'),
    ("null", "null"),
    ("a number", "42"),
    ("invalid UTF-8", b'{"Locale": "en\xff"}'),
    ("nested 100000 deep", '{"Locale": ' + DEEP + "}"),
]
# A FIFO would hold the run in open and /dev/zero never ends: neither is read.
UNREADABLE = ("a directory", "a symbolic link loop", "mode 000", "a FIFO", "a link to /dev/zero")


def write(path, content):
    with open(path, "wb") as f:
        f.write(content.encode() if isinstance(content, str) else content)


def make_unreadable(path, how):
    """Puts something that cannot be read as a file at `path`."""
    os.remove(path)
    if how == "a directory":
        os.makedirs(os.path.join(path, "inside"))
    elif how == "a symbolic link loop":
        os.symlink(os.path.basename(path), path)
    elif how == "a FIFO":
        os.mkfifo(path)
    elif how == "a link to /dev/zero":
        os.symlink("/dev/zero", path)
    else:
        write(path, "{}")
        os.chmod(path, 0)


def remove(path):
    """Removes whatever stands at `path`."""
    if os.path.isdir(path) and not os.path.islink(path):
        shutil.rmtree(path)
    elif os.path.lexists(path):
        os.remove(path)


def replace(path, content):
    """Puts a plain file with `content` back at `path`."""
    remove(path)
    write(path, content)


class CfToolFaultTest(FaultTestCase):

    def make_cf(self, script=None, mode=0o755, directory=False):
        """A `cf` of the test's own, alone with the system tools on PATH."""
        bindir = os.path.join(self.tmp, "bin")
        os.makedirs(bindir, exist_ok=True)
        path = os.path.join(bindir, "cf")
        remove(path)
        if directory:
            os.makedirs(path)
        else:
            write(path, "#!/bin/sh\n" + script)
            os.chmod(path, mode)
        return {"PATH": bindir + ":/usr/bin:/bin"}

    def test_cf_that_gives_no_token(self):
        cases = [
            ("missing from PATH", lambda: {"PATH": "/usr/bin:/bin"}),
            ("failing", lambda: {"STUB_CF_MODE": "fail"}),
            ("printing nothing", lambda: {"STUB_CF_MODE": "empty"}),
            ("printing garbage", lambda: {"STUB_CF_MODE": "garbage"}),
            ("printing bytes", lambda: self.make_cf(r"printf '\377\376\000\001 no token\n'")),
            ("bearer and nothing after it", lambda: self.make_cf("echo 'bearer    '")),
            ("not executable", lambda: self.make_cf("echo bearer stub-token-x", mode=0o644)),
            ("a directory", lambda: self.make_cf(directory=True)),
            ("killed by a signal", lambda: self.make_cf("echo bearer stub-token-x; kill -SEGV $$")),
        ]
        for label, env in cases:
            with self.subTest(label):
                rc, out, _ = self.run_fault("ikes", env=env())
                self.assertEqual((rc, out), (1, LISTING + failed(UNAUTHORIZED_CF)))
                self.assertEqual(self.service.requests(), [])

    def test_token_that_cannot_be_a_header_value(self):
        cases = [
            ("line break", {"STUB_CF_TOKEN": "stub-token-A\r\nX-Evil: 1"}),
            ("NUL", self.make_cf(r"printf 'bearer stub-token-B\000tail\n'")),
        ]
        for label, env in cases:
            with self.subTest(label):
                rc, out, _ = self.run_fault("ikes", env=env)
                self.assertEqual(rc, 1)
                self.assertTrue(self.failure_text(out, LISTING).startswith("Error on creating request: "), out)
                self.assertEqual(self.service.requests(), [])

    def test_token_after_a_megabyte_of_output(self):
        # Just within what is read of cf's output; more is refused (test_cf_bounds).
        env = self.make_cf("head -c 1000000 /dev/zero | tr '\\0' 'a'; echo; echo 'bearer stub-token-C'")
        rc, out, _ = self.run_fault("ikes", env=env)
        self.assertEqual((rc, out), (0, NO_IKES))
        self.assertEqual(self.one_request().header("X-Auth-Token"), "stub-token-C")


class HostFileFaultTest(FaultTestCase):
    """The host file is read only for the locale, whose reader ignores every
    error: the command runs as usual and the file is left alone."""

    def test_broken_host_file_is_ignored_and_kept(self):
        cases = BROKEN_JSON + [
            ("wrong-typed members", '{"Locale": 5, "PluginRepos": "x", "MinCliVersion": [], "CliInfoEndpoint": {}}'),
            ("a locale without catalogue", '{"Locale": "zz_ZZ"}'),
            ("a locale that looks like a path", '{"Locale": "../../../../etc/passwd"}'),
        ]
        for label, content in cases:
            with self.subTest(label):
                write(self.host_file, content)
                rc, out, err = self.run_fault("ikes")
                self.assertEqual((rc, out, err), (0, NO_IKES, ""))

    def test_host_file_that_cannot_be_read_is_ignored_and_kept(self):
        for how in UNREADABLE:
            with self.subTest(how):
                if how == "mode 000" and ROOT:
                    self.skipTest(AS_ROOT)
                make_unreadable(self.host_file, how)
                try:
                    rc, out, err = self.run_fault("ikes", timeout=10)
                finally:
                    replace(self.host_file, json.dumps(self.HOST_CONFIG, indent=2))
                self.assertEqual((rc, out, err), (0, NO_IKES, ""))
                self.assertEqual(sorted(os.listdir(os.path.dirname(self.host_file))), ["config.json", "plugins"])

    def test_broken_settings_file_is_not_touched(self):
        # The VPN commands do not use the settings store.
        for label, content in BROKEN_JSON[:3] + [("a directory", None)]:
            with self.subTest(label):
                if content is None:
                    make_unreadable(self.settings_file, "a directory")
                else:
                    write(self.settings_file, content)
                rc, out, _ = self.run_fault("ikes")
                self.assertEqual((rc, out), (0, NO_IKES))
                replace(self.settings_file, self.SETTINGS)


class CfFileFaultTest(FaultTestCase):
    """The Cloud Foundry file holds the login state."""

    def test_cf_file_that_cannot_be_read_stops_the_command(self):
        for how in UNREADABLE:
            with self.subTest(how):
                if how == "mode 000" and ROOT:
                    self.skipTest(AS_ROOT)
                make_unreadable(self.cf_file, how)
                try:
                    rc, out, err = self.run_fault("ikes", timeout=10)
                finally:
                    replace(self.cf_file, json.dumps(CF_CONFIG, indent=2))
                self.assertEqual((rc, err), (1, ""))
                self.assertTrue(out.startswith("Configuration error: ") and out.endswith("\n"), out)
                self.assertIn(self.cf_file, out)
                if how in ("a FIFO", "a link to /dev/zero"):
                    self.assertIn(self.cf_file + ": not a regular file", out)
                self.assertEqual(out.count("\n"), 1, out)
                self.assertEqual(self.service.requests(), [])

    def test_cf_file_that_does_not_decode_reads_as_logged_out(self):
        cases = BROKEN_JSON + [
            ("wrong-typed members", '{"ConfigVersion": 3, "Target": 5, "SpaceFields": {"Guid": 7, "Name": ["dev"]}}'),
            ("members of the wrong kind", '{"ConfigVersion": 3, "SpaceFields": "dev", "OrganizationFields": []}'),
            ("version as text", '{"ConfigVersion": "3", "SpaceFields": {"Guid": "g", "Name": "dev"}}'),
            ("version 2", '{"ConfigVersion": 2, "SpaceFields": {"Guid": "g", "Name": "dev"}}'),
        ]
        for label, content in cases:
            with self.subTest(label):
                write(self.cf_file, content)
                rc, out, err = self.run_fault("ikes")
                self.assertEqual((rc, out, err), (0, "Getting ikes in space ...\nNo resource were found.\n\n", ""))
                self.assertEqual(self.one_request().header("X-Auth-Project-Id"), "")
                self.service.clear_requests()


def try_mount_tmpfs(directory, size):
    """Mounts a tmpfs of `size` at `directory`; returns the reason when it cannot."""
    os.makedirs(directory, exist_ok=True)
    proc = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", directory],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=10)
    return None if proc.returncode == 0 else proc.stdout.decode(errors="replace").strip() or "mount failed"


def unmount(directory):
    subprocess.run(["umount", "-l", directory], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=10)


def fill(directory):
    """Fills the file system of `directory` up to the last byte."""
    with open(os.path.join(directory, "filler"), "wb", buffering=0) as f:
        try:
            while True:
                f.write(b"\0" * 4096)
        except OSError:
            pass
        try:
            while True:
                f.write(b"\0")
        except OSError:
            pass


def limit_file_size(limit):
    def preexec():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    return preexec


class DiskFaultTest(FaultTestCase):
    """A host configuration directory that cannot be written: the locale
    reader cannot create the missing host file, ignores that, and the command
    runs; nothing half-written is left behind."""

    def assertHostFiles(self, zelcora_home, expected):
        """The host directory holds `expected` (no temporary or half-written
        file), and a host file there is whole."""
        directory = os.path.join(zelcora_home, ".zelcora")
        self.assertEqual(sorted(os.listdir(directory)) if os.path.isdir(directory) else [], expected)
        if expected:
            with open(os.path.join(directory, "config.json")) as f:
                self.assertEqual(json.load(f)["PluginRepos"][0]["Name"], "Zelcora")

    def test_read_only_home(self):
        home = os.path.join(self.tmp, "ro-home")
        reason = try_mount_tmpfs(home, "1m")
        if reason is None:
            self.addCleanup(unmount, home)
            os.makedirs(os.path.join(home, ".cf"))
            shutil.copy(self.cf_file, os.path.join(home, ".cf", "config.json"))
            subprocess.run(["mount", "-o", "remount,ro", home], check=True, timeout=10)
            env = {"HOME": home}
        elif not ROOT:
            os.makedirs(os.path.join(home, ".cf"))
            shutil.copy(self.cf_file, os.path.join(home, ".cf", "config.json"))
            os.chmod(home, 0o555)
            self.addCleanup(os.chmod, home, 0o755)
            env = {"HOME": home}
        else:
            # No mount, and root writes anywhere: a home below a plain file
            # cannot get its .zelcora directory either.
            print(f"\nread-only home: tmpfs not available ({reason}); using a home below a file")
            write(os.path.join(self.tmp, "plain-file"), "")
            home = os.path.join(self.tmp, "plain-file", "home")
            env = {"HOME": home, "CF_HOME": self.home}
        rc, out, err = self.run_fault("ikes", env=env)
        self.assertEqual((rc, out, err), (0, NO_IKES, ""))
        self.assertFalse(os.path.exists(os.path.join(home, ".zelcora")))

    def test_full_disk_while_the_host_file_is_created(self):
        full = os.path.join(self.tmp, "full")
        reason = try_mount_tmpfs(full, "64k")
        with self.subTest("64 KiB tmpfs, full"):
            if reason:
                self.skipTest(f"tmpfs not available: {reason}")
            self.addCleanup(unmount, full)
            fill(full)
            rc, out, err = self.run_fault("ikes", env={"ZELCORA_HOME": full})
            self.assertEqual((rc, out, err), (0, NO_IKES, ""))
            self.assertHostFiles(full, [])
            # With room again, the next run creates the file whole.
            os.remove(os.path.join(full, "filler"))
            rc, _, _ = self.run_fault("ikes", env={"ZELCORA_HOME": full})
            self.assertEqual(rc, 0)
            self.assertHostFiles(full, ["config.json"])

        with self.subTest("trace file on the full tmpfs"):
            if reason:
                self.skipTest(f"tmpfs not available: {reason}")
            fill(full)
            rc, out, err = self.run_fault("ikes", env={"ZELCORA_TRACE": os.path.join(full, "trace.log")})
            self.assertEqual((rc, out), (0, NO_IKES))
            os.remove(os.path.join(full, "filler"))

        with self.subTest("file size limit of 64 bytes"):
            limited = os.path.join(self.tmp, "limited")
            os.makedirs(limited)
            rc, out, _ = self.run_fault("ikes", env={"ZELCORA_HOME": limited, "ZELCORA_TRACE": None},
                                        preexec_fn=limit_file_size(64))
            self.assertEqual((rc, out), (0, NO_IKES))
            self.assertHostFiles(limited, [])


class NoHomeTest(FaultTestCase):
    """With HOME unset or empty the current directory never stands in for the
    home: a Cloud Foundry file planted there is not read and no .zelcora is
    made there."""

    NO_HOME = (("unset", None), ("empty", ""))

    def plant(self):
        """A login state in the run's working directory, readable by anyone."""
        planted = dict(CF_CONFIG, Target="https://planted.example",
                       SpaceFields={"Guid": "planted-guid", "Name": "planted", "AllowSSH": False})
        os.makedirs(os.path.join(self.tmp, ".cf"))
        write(os.path.join(self.tmp, ".cf", "config.json"), json.dumps(planted))

    def assertCurrentDirectoryUnused(self, out):
        self.assertNotIn("planted", out)
        for request in self.service.requests():
            self.assertNotEqual(request.header("X-Auth-Project-Id"), "planted-guid")
        self.assertFalse(os.path.exists(os.path.join(self.tmp, ".zelcora")))

    def test_the_home_of_the_password_database_stands_in(self):
        self.plant()
        for label, home in self.NO_HOME:
            with self.subTest(home=label):
                self.service.clear_requests()
                # The host's files stay in the test's home, so nothing is written into the real one;
                # the login state is looked for in the user's home from the password database.
                rc, out, _ = self.run_fault("ikes", env={"HOME": home, "ZELCORA_HOME": self.home})
                self.assertCurrentDirectoryUnused(out)

    def test_no_home_at_all_is_a_clear_failure(self):
        if not ROOT:
            self.skipTest("needs root to run as a user with no entry in the password database")
        uid = 54321
        self.plant()
        os.chmod(self.tmp, 0o777)  # the run could make ./.zelcora, were it to try

        def as_unknown_user():
            os.setgroups([])
            os.setgid(uid)
            os.setuid(uid)

        for label, home in self.NO_HOME:
            with self.subTest(home=label):
                rc, out, err = self.run_fault("ikes", env={"HOME": home, "ZELCORA_TRACE": None},
                                              preexec_fn=as_unknown_user)
                self.assertEqual((rc, out, err), (1, "Configuration error: no home directory: HOME is unset or "
                                                     f"empty and user {uid} has none in the password database\n", ""))
                self.assertCurrentDirectoryUnused(out)
                self.assertEqual(self.service.requests(), [])
