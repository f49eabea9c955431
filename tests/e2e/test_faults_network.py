"""Faults on the way to the VPN service and back: broken, reset and endless
connections, redirects, refused certificates, huge answers and bytes that
are not text, each against a server that misbehaves on purpose."""

import gzip
import json
import os
import re
import subprocess
import time

import bad_server
from bad_server import BadServer, closed_port, response, send
from harness import PSK, SANITIZED, SPACE_GUID, TOKEN, FaultTestCase, failed

# Runs argv[2:] and writes its exit status and peak resident size (KiB) to argv[1].
CONNECTION = ("connection-create", "c1", "-g", "gw", "-k", PSK, "-cip", "203.0.113.9")
CREATING = "Creating connection 'c1' in space dev...\n"
LISTING = "Getting ikes in space dev...\n"
NO_IKES = LISTING + "No resource were found.\n\n"
MOVED = "/v3/vpns/ikepolicies?moved=1"
MB = 1 << 20


def empty_list(server, conn, request):
    conn.sendall(response(200, json.dumps({"ikepolicies": []}), [("Content-Type", "application/json")]))


def redirect_once(location):
    """Redirects (307) the first request of a server to `location` (a text, or
    a function of the server), answers the moved one with an empty list."""
    def behaviour(server, conn, request):
        if "moved" in request.target:
            return empty_list(server, conn, request)
        target = location(server) if callable(location) else location
        conn.sendall(response(307, headers=[("Location", target)]))
    return behaviour


def head(status=200, length=None, extra=()):
    lines = [f"HTTP/1.1 {status} Reason", "Content-Type: application/json", *extra]
    if length is not None:
        lines.append(f"Content-Length: {length}")
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


class BrokenConnectionTest(FaultTestCase):

    def test_connection_broken_before_the_answer_is_complete(self):
        # A partial answer that repeats the pre-shared key: the trace must mask it.
        partial = b'{"name":"c1","psk":"' + PSK.encode() + b'","sta'
        cases = [
            ("connection refused", None, "transport"),
            ("not HTTP at all", send(b"SSH-2.0-OpenSSH_9.2\r\n"), "transport"),
            ("closed in the status line", send(b"HTTP/1.1 20"), "transport"),
            ("closed in the headers", send(b"HTTP/1.1 201 Created\r\nContent-Type: appl"), "transport"),
            ("reset before answering", send(b"", then="reset"), "transport"),
            ("reset in the headers", send(b"HTTP/1.1 201 Created\r\nContent-Ty", then="reset"), "transport"),
            ("header line of 1 MiB", send(head(extra=["X-Pad: " + "a" * MB])), "transport"),
            ("closed in the body", send(head(201, 1000) + partial), "body"),
            ("reset in the body", send(head(201, 1000) + partial, then="reset"), "either"),
            ("chunked body cut", send(head(201, extra=["Transfer-Encoding: chunked"]) + b"10\r\n0123456789abcdef\r\n"),
             "body"),
            ("bad chunk size", send(head(201, extra=["Transfer-Encoding: chunked"]) + b"zz\r\nxx\r\n0\r\n\r\n"),
             "body"),
            ("gzip body that is not gzip", send(head(201, 20, ["Content-Encoding: gzip"]) + b"\x1f\x8b" + bytes(18)),
             "body"),
        ]
        for label, behaviour, kind in cases:
            with self.subTest(label):
                server = BadServer(behaviour) if behaviour else None
                url = server.url if server else f"http://127.0.0.1:{closed_port()}"
                try:
                    rc, out, _ = self.run_fault(*CONNECTION, env={"CF_VPN_ENDPOINT": url})
                finally:
                    if server:
                        server.close()
                self.assertEqual(rc, 1, out)
                message = self.failure_text(out, CREATING)
                reading = message.startswith("Error on reading response body: ")
                if kind == "transport" or (kind == "either" and not reading):
                    # The address tells the user where the connection failed.
                    self.assertIn(url + "/v3/vpns/connections", message)
                else:
                    self.assertTrue(reading, message)
                self.assertEqual(message.count("\n"), 0, message)
                if server:
                    # The request went out whole, with the real key: only the answer failed.
                    self.assertEqual(len(server.requests), 1)
                    self.assertEqual(json.loads(server.requests[0].body)["psk"], PSK)

    def test_headers_over_the_bound_are_named_as_such(self):
        cases = [
            ("one line of 200 kB", head(extra=["X-Pad: " + "a" * 200000])),
            ("one line of 1 MiB", head(extra=["X-Pad: " + "a" * MB])),
            ("a status line of 200 kB", b"HTTP/1.1 200 " + b"a" * 200000 + b"\r\n\r\n"),
            ("4000 lines", head(extra=[f"X-H{i}: " + "a" * 100 for i in range(4000)])),
        ]
        for label, answer in cases:
            with self.subTest(label), BadServer(send(answer)) as server:
                rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
                self.assertEqual(rc, 1, out)
                message = self.failure_text(out, LISTING)
                self.assertTrue(message.startswith(
                    f'GET "{server.url}/v3/vpns/ikepolicies": Too large response headers: '), message)

    def test_answer_that_never_ends_is_waited_for_until_stopped(self):
        cases = [
            ("no answer", send(b"", then="hang")),
            ("headers never end", send(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", then="hang")),
            ("body never ends", send(head(200, 100) + b'{"ikepolicies": [', then="hang")),
        ]
        for label, behaviour in cases:
            with self.subTest(label):
                before = self.config_snapshot()
                with BadServer(behaviour) as server:
                    with self.assertRaises(subprocess.TimeoutExpired) as stopped:
                        self.run_plugin("ikes", env={"CF_VPN_ENDPOINT": server.url, "ZELCORA_TRACE": self.trace},
                                        timeout=2)
                    self.assertEqual(len(server.requests), 1)
                self.assertEqual(self.config_snapshot(), before)
                err = (stopped.exception.stderr or b"").decode("utf-8", "replace")
                self.assertSound(0, "", err)
                # cf's temporary trace file was removed before the request went out.
                self.assertEqual(os.listdir(self.tmpdir), [])
        # Nothing was left behind that breaks the next run.
        rc, out, _ = self.run_fault("ikes")
        self.assertEqual((rc, out), (0, NO_IKES))


def trickle(data, every):
    """A behaviour: sends `data` one byte at a time, `every` seconds apart."""
    def behaviour(server, conn, request):
        for i in range(len(data)):
            if server.stopped.wait(every):
                return
            conn.sendall(data[i:i + 1])
        server.stopped.wait(bad_server.HANG_LIMIT)
    return behaviour


def endless_processing(server, conn, request):
    """Answers "102 Processing" twice a second and never anything else."""
    while not server.stopped.wait(0.5):
        conn.sendall(b"HTTP/1.1 102 Processing\r\n\r\n")


def slow_redirects(server, conn, request):
    """Each hop waits a second before redirecting to the next: no hop alone is slow."""
    if server.stopped.wait(1):
        return
    conn.sendall(response(307, headers=[("Location", f"/v3/vpns/ikepolicies?hop={len(server.requests)}")]))


def delayed(seconds, behaviour):
    def wrapper(server, conn, request):
        if not server.stopped.wait(seconds):
            behaviour(server, conn, request)
    return wrapper


class TimeLimitTest(FaultTestCase):
    """CF_VPN_TIMEOUT bounds the whole exchange, redirects included."""

    def test_a_stalled_or_trickling_service_is_given_up_at_the_limit(self):
        cases = [
            ("no answer", send(b"", then="hang")),
            ("headers never end", send(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n", then="hang")),
            ("body never ends", send(head(200, 100) + b'{"ikepolicies": [', then="hang")),
            ("a byte every half second", trickle(head(200, 40) + b'{"ikepolicies": []}' + b" " * 21, 0.5)),
            ("endless 102 Processing", endless_processing),
            ("redirects that each take a second", slow_redirects),
        ]
        for label, behaviour in cases:
            with self.subTest(label):
                with BadServer(behaviour) as server:
                    started = time.monotonic()
                    rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_TIMEOUT": "2"},
                                                timeout=15)
                    took = time.monotonic() - started
                self.assertEqual(rc, 1, out)
                self.assertLess(took, 8, label)
                message = self.failure_text(out, LISTING)
                self.assertRegex(message, r'^GET "' + server.url + r'/v3/vpns/ikepolicies(\?hop=\d+)?": '
                                 r"no complete answer within 2 seconds \(CF_VPN_TIMEOUT\)$")
                self.assertEqual(os.listdir(self.tmpdir), [])

    def test_a_slow_answer_inside_the_limit_and_no_limit_at_all(self):
        with BadServer(delayed(1, empty_list)) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_TIMEOUT": "4"})
        self.assertEqual((rc, out), (0, NO_IKES))
        # 0 restores waiting for as long as it takes.
        with BadServer(send(b"", then="hang")) as server:
            with self.assertRaises(subprocess.TimeoutExpired):
                self.run_plugin("ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_TIMEOUT": "0"}, timeout=3)

    def test_a_value_that_is_not_whole_seconds_is_refused_before_any_request(self):
        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_TIMEOUT": "abc"})
        self.assertEqual(out, 'FAILED\nError: CF_VPN_TIMEOUT must be a whole number of seconds (0 for no limit), '
                              'not "abc"\n\n')
        for value in ["abc", "1.5", "-1", "+5", " 5", "5 ", "10s", "0x10", "\uff15", "2\x1b[31m"]:
            with self.subTest(value=value):
                with BadServer(empty_list) as server:
                    rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_TIMEOUT": value})
                self.assertEqual(rc, 1, out)
                self.assertTrue(out.startswith("FAILED\nError: CF_VPN_TIMEOUT must be a whole number of seconds "
                                               '(0 for no limit), not "'), out)
                self.assertNotIn("\x1b", out)
                self.assertEqual(server.requests, [])
                self.assertEqual(self.cf_runs(), [])
        # Empty is unset; a huge number is no limit worth the name, not an error.
        for value in ["", "007", "99999999999999999999999"]:
            with self.subTest(value=value), BadServer(empty_list) as server:
                rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url, "CF_VPN_TIMEOUT": value})
                self.assertEqual((rc, out), (0, NO_IKES))


class RedirectTest(FaultTestCase):

    @staticmethod
    def chain(length):
        """Redirects `length` times in a row, then answers."""
        def behaviour(server, conn, request):
            hops = len(server.requests) - 1
            if hops >= length:
                return empty_list(server, conn, request)
            conn.sendall(response(302, headers=[("Location", f"/v3/vpns/ikepolicies?hop={hops + 1}")]))
        return behaviour

    def test_ten_redirects_are_followed_and_the_eleventh_is_not(self):
        with BadServer(self.chain(10)) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
        self.assertEqual((rc, out), (0, NO_IKES))
        self.assertEqual(len(server.requests), 11)
        self.assertEqual({r.header("X-Auth-Token") for r in server.requests}, {TOKEN})

        with BadServer(self.chain(1000)) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
        self.assertEqual(rc, 1)
        self.assertIn("redirect", self.failure_text(out, LISTING).lower())
        self.assertEqual(len(server.requests), 11)

    def test_redirect_out_of_http_is_refused(self):
        for target in ("file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1:70/x"):
            with self.subTest(target):
                with BadServer(redirect_once(target)) as server:
                    rc, out, err = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
                self.assertEqual(rc, 1)
                self.failure_text(out, LISTING)
                self.assertNotIn("root:", out + err + self.trace_text())
                self.assertEqual(len(server.requests), 1)

    def test_credentials_do_not_follow_a_redirect_to_another_origin(self):
        with BadServer(empty_list) as other:
            cases = [
                ("same origin, relative", MOVED, True),
                ("same origin, absolute", lambda s: s.url + MOVED, True),
                ("same origin, capitals", lambda s: f"HTTP://127.0.0.1:{s.port}" + MOVED, True),
                ("other port", other.url + MOVED, False),
                ("other host name", lambda s: f"http://localhost:{s.port}" + MOVED, False),
            ]
            for label, location, kept in cases:
                with self.subTest(label):
                    with BadServer(redirect_once(location)) as server:
                        rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
                    self.assertEqual((rc, out), (0, NO_IKES))
                    first, second = (server.requests + other.requests)[:2]
                    other.requests.clear()
                    self.assertEqual((first.header("X-Auth-Token"), first.header("X-Auth-Project-Id")),
                                     (TOKEN, SPACE_GUID))
                    self.assertEqual(second.target, MOVED)
                    expected = (TOKEN, SPACE_GUID) if kept else (None, None)
                    self.assertEqual((second.header("X-Auth-Token"), second.header("X-Auth-Project-Id")), expected)
                    self.assertEqual(second.header("Accept"), "application/json")


class CertificateTest(FaultTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.ca, cls.certs = bad_server.make_certificates(cls._class_tmp)

    def test_server_certificates(self):
        cases = [
            ("good", r"."),
            ("wrong_host", r"(?i)(name|host)"),
            ("expired", r"(?i)expired"),
            ("unknown_ca", r"(?i)(issuer|unknown|self.signed|verify)"),
        ]
        for name, reason in cases:
            with self.subTest(name):
                with BadServer(empty_list, tls=self.certs[name]) as server:
                    rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url,
                                                             "SSL_CERT_FILE": self.ca})
                if name == "good":
                    self.assertEqual((rc, out), (0, NO_IKES))
                    self.assertEqual(len(server.requests), 1)
                    continue
                self.assertEqual(rc, 1)
                message = self.failure_text(out, LISTING)
                self.assertIn(server.url, message)
                self.assertRegex(message, reason)
                # Refused at the handshake: not a byte of the request was sent.
                self.assertEqual(server.requests, [])

    def test_redirect_from_https_to_http_is_refused(self):
        def behaviour(server, conn, request):
            if request.tls:
                conn.sendall(response(307, headers=[("Location", f"http://127.0.0.1:{server.port}{MOVED}")]))
            else:
                empty_list(server, conn, request)

        with BadServer(behaviour, tls=self.certs["good"], plain_too=True) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url, "SSL_CERT_FILE": self.ca})
        # Plain http would carry the token in the clear: the redirect is not followed.
        self.assertEqual((rc, out), (1, LISTING + failed(
            f'GET "{server.url}/v3/vpns/ikepolicies": refused to follow a redirect from https to http')))
        first, = server.requests
        self.assertEqual((first.tls, first.header("X-Auth-Token")), (True, TOKEN))


class HugeAnswerTest(FaultTestCase):
    MEMORY_LIMIT_KB = 1 << 20  # 1 GiB

    def run_measured(self, *args, env, peak_limit_kb=MEMORY_LIMIT_KB, address_space=None):
        """Runs the plug-in with its output in files and checks its peak
        memory (and with `address_space`, runs it within that many bytes of
        address space, as `ulimit -v` does); returns (exit status, stdout,
        stderr). A small Python process in between runs it and reports
        RUSAGE_CHILDREN: measured from this process, the peak would include
        this process's own size, which a child inherits through fork and
        keeps across exec."""
        before = self.config_snapshot()
        rc, out, err, peak = self.run_peak(*args, env=env, address_space=address_space)
        self.assertEqual(self.config_snapshot(), before)
        if not SANITIZED:
            self.assertLess(peak >> 10, peak_limit_kb, "peak memory")
        return rc, out, err

    def test_answers_of_50_mb(self):
        big = "x" * (50 * MB)
        ok = json.dumps({"name": "big", "description": big, "pfs": "group5"}).encode()
        html = b"<html>" + b"y" * (50 * MB) + b"</html>"
        cases = [
            ("success object", send(head(200, len(ok)) + ok), 0, big),
            ("error page", send(head(500, len(html), ["Content-Type: text/html"]) + html), 1,
             "error code = 500, message = <html>yyy"),
        ]
        for label, behaviour, status, shown in cases:
            with self.subTest(label):
                with BadServer(behaviour) as server:
                    # Without a trace, which would only add a 50 MB file write.
                    rc, out, _ = self.run_measured("ike", "big", env={"CF_VPN_ENDPOINT": server.url})
                self.assertEqual(rc, status, out[:500])
                self.assertTrue(out.startswith("Getting ike 'big' in space dev...\n"), out[:500])
                self.assertTrue(shown in out, "the answer is not shown whole")
                self.assertGreater(len(out), 50 * MB)
                self.assertTrue(out.endswith("\n\n"), out[-500:])

    def test_hostile_shapes_of_60_mb_are_read_in_place(self):
        # Error bodies and the trace are read in place: within twice the body
        # and a few MiB, whatever its shape, and never ended by a failed
        # allocation under a limit of the address space.
        size = 60 * MB
        deep = b"[" * (size // 2) + b"]" * (size // 2)
        empties = b"[" + b"{}," * (size // 3 - 1) + b"{}]"
        peer = b'{"psk":"k","n":[1]}'
        keyed = b'{"name":"big","pfs":"group5","peers":[' + b",".join([peer] * (size // (len(peer) + 1))) + b"]}"
        unexpected = "FAILED\nUnexpected response using service endpoint "
        cases = [
            # (label, status, body, traced, what the output starts with after the progress line)
            ("an error of deep arrays", 500, deep, False, unexpected),
            ("an error of deep arrays, traced", 500, deep, True, unexpected),
            ("an error of empty objects, traced", 500, empties, True, unexpected),
            ("an answer full of keys, traced", 200, keyed, True, "\n\x1b[1mName "),
        ]
        for label, status, body, traced, start in cases:
            with self.subTest(label):
                with BadServer(send(head(status, len(body)) + body)) as server:
                    env = {"CF_VPN_ENDPOINT": server.url}
                    if traced:
                        env["ZELCORA_TRACE"] = self.trace
                    rc, out, _ = self.run_measured("ike", "big", env=env, peak_limit_kb=(2 * size + 32 * MB) >> 10,
                                                   address_space=1 << 30)
                self.assertEqual(rc, 1 if status >= 400 else 0, out[:500])
                self.assertTrue(out.startswith("Getting ike 'big' in space dev...\n" + start), out[:500])
                if traced:
                    self.assertGreater(os.path.getsize(self.trace), size)
                    os.remove(self.trace)

    def test_a_fitted_cell_of_millions_of_lines(self):
        # Fitted lines are made and passed on a few at a time, in blocks of
        # Field and Value or in a table: within twice the body and a few MiB.
        words = ("word " * (10 * MB))[:50 * MB]
        body = json.dumps({"ikepolicies": [{"name": "big", "description": words, "pfs": "group5"},
                                           {"name": "small", "pfs": "group14"}]}).encode()
        for width in (40, 200):
            with self.subTest(width=width):
                with BadServer(send(head(200, len(body)) + body)) as server:
                    rc, out, _ = self.run_measured("ikes", env={"CF_VPN_ENDPOINT": server.url,
                                                                "CF_VPN_WIDTH": str(width)},
                                                   peak_limit_kb=(2 * len(body) + 32 * MB) >> 10)
                self.assertEqual(rc, 0, out[:500])
                lines = re.sub("\x1b\\[[0-9;]*m", "", out).split("\n")
                self.assertLessEqual(max(map(len, lines)), width)
                self.assertGreater(len(lines), len(body) // width)

    def test_a_large_list_arrives_whole_however_it_is_sent(self):
        # Some megabytes, so the body outgrows every first guess of its size.
        ikes = [{"name": f"ike-{i:05d}", "description": "d" * (i % 97), "pfs": "group14"} for i in range(60000)]
        body = json.dumps({"ikepolicies": ikes}).encode()
        chunked = b"".join(b"%x\r\n" % len(body[i:i + 70001]) + body[i:i + 70001] + b"\r\n"
                           for i in range(0, len(body), 70001)) + b"0\r\n\r\n"
        packed = gzip.compress(body)
        cases = [
            ("length given", send(head(200, len(body)) + body)),
            ("chunked", send(head(200, extra=["Transfer-Encoding: chunked"]) + chunked)),
            ("until the connection closes", send(head(200) + body)),
            ("gzip, the packed length given", send(head(200, len(packed), ["Content-Encoding: gzip"]) + packed)),
            ("gzip, chunked", send(head(200, extra=["Content-Encoding: gzip", "Transfer-Encoding: chunked"]) +
                                   b"%x\r\n" % len(packed) + packed + b"\r\n0\r\n\r\n")),
        ]
        shown = None
        for label, behaviour in cases:
            with self.subTest(label):
                with BadServer(behaviour) as server:
                    rc, out, _ = self.run_measured("ikes", env={"CF_VPN_ENDPOINT": server.url})
                self.assertEqual(rc, 0, out[:500])
                self.assertIn("ike-59999 ", out)
                shown = shown or out
                self.assertEqual(out, shown)

    def test_a_length_beyond_the_body_is_no_answer(self):
        # Room is made for the length given; the bytes that never come are still missed.
        body = json.dumps({"ikepolicies": [{"name": "a"}]}).encode()
        with BadServer(send(head(200, 48 * MB) + body)) as server:
            rc, out, _ = self.run_measured("ikes", env={"CF_VPN_ENDPOINT": server.url})
        self.assertEqual(rc, 1)
        self.assertIn("transfer closed with", self.failure_text(out, LISTING))

    def test_answers_that_would_exhaust_memory_are_cut_off(self):
        bomb = bad_server.gzip_bomb(1024)

        def endless_headers(server, conn, request):
            conn.sendall(b"HTTP/1.1 200 OK\r\n")
            line = b"X-Pad: " + b"a" * 1000 + b"\r\n"
            for _ in range(1100 * 1000):  # 1.1 GB, unless the client stops reading
                if server.stopped.is_set():
                    return
                conn.sendall(line)

        cases = [
            ("gzip body of 1 GiB", send(head(200, len(bomb), ["Content-Encoding: gzip"]) + bomb)),
            ("headers without end", endless_headers),
        ]
        for label, behaviour in cases:
            with self.subTest(label):
                with BadServer(behaviour) as server:
                    rc, out, _ = self.run_measured("ikes", env={"CF_VPN_ENDPOINT": server.url,
                                                                "ZELCORA_TRACE": self.trace})
                self.assertEqual(rc, 1)
                self.failure_text(out, LISTING)


class EncodingTest(FaultTestCase):
    """Bytes that are not text, and NUL characters, in answers and in names."""

    def test_answers_with_invalid_utf8_and_nul(self):
        def ok(body):
            return send(head(200, len(body)) + body)

        def error(body):
            return send(head(404, len(body)) + body)

        # (label, behaviour, texts the output must hold when the answer is shown)
        cases = [
            ("invalid UTF-8 in a value", ok(b'{"name":"a","description":"bad \xff\xfe byte"}'), []),
            ("invalid UTF-8 in a key", ok(b'{"name":"a","\xffkey":"v"}'), []),
            # A control character in a table cell is shown escaped.
            ("escaped NUL in a value", ok(b'{"name":"a","description":"nul \\u0000 kept"}'), ["nul \\x00 kept"]),
            ("escaped NUL in a key", ok(b'{"name":"a","k\\u0000ey":"v"}'), []),
            ("raw NUL in a value", ok(b'{"name":"a","description":"raw \x00 nul"}'), []),
            ("lone surrogate", ok(b'{"name":"a","description":"\\ud800"}'), []),
            ("invalid UTF-8 in an error", error(b'{"message":"no \xff such"}'), ["no ", " such"]),
            # The service's text never reaches the terminal as a control byte.
            ("escaped NUL in an error", error(b'{"message":"no \\u0000 such"}'), ["no \\x00 such"]),
        ]
        for label, behaviour, texts in cases:
            with self.subTest(label):
                with BadServer(behaviour) as server:
                    rc, out, _ = self.run_fault("ike", "a", env={"CF_VPN_ENDPOINT": server.url})
                progress = "Getting ike 'a' in space dev...\n"
                self.assertTrue(out.startswith(progress), out)
                if rc == 1:
                    message = self.failure_text(out, progress)
                else:
                    message = out
                    self.assertIn("\na ", out)  # the row of the object named a
                for text in texts:
                    self.assertIn(text, message)

    def test_control_characters_in_table_cells_are_shown_escaped(self):
        # Clipboard write, window title, erase and cursor codes, a carriage
        # return, C1 controls, line breaks: set by anyone with access to the space.
        names = {
            "\\u001b]52;c;ZXZpbA==\\u0007": "\\x1b]52;c;ZXZpbA==\\x07",
            "\\u001b]0;title\\u001b\\\\": "\\x1b]0;title\\x1b\\",
            "a\\u001b[2J\\u001b[1Ab\\rc": "a\\x1b[2J\\x1b[1Ab\\x0dc",
            "\\u009b31m\\u0085\\u007f": "\\u009b31m\\u0085\\x7f",
            "two\\nlines\\tand tab": "two\\nlines\\tand tab",
        }
        rows = ",".join('{"name":"%s","description":"d"}' % raw for raw in names)
        body = ('{"ikepolicies":[%s]}' % rows).encode()
        with BadServer(send(head(200, len(body)) + body)) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
        self.assertEqual(rc, 0, out)
        lines = out.split("\n")
        for shown in names.values():
            self.assertTrue(any(line.startswith(shown + "  ") for line in lines), (shown, out))
        # The header's bold on and off are the only escape sequences left.
        bare = out.replace("\x1b[1m", "").replace("\x1b[0m", "")
        self.assertRegex(bare, r"^[^\x00-\x09\x0b-\x1f\x7f\x80-\x9f]*$")
        self.assertEqual(len(lines), len(names) + 5, out)  # progress, blank, header, rows, blank, end

    def test_answer_that_does_not_decode_does_not_show_the_key(self):
        key = PSK.encode()
        bodies = [
            b'{"name":"c1","psk":"' + key + b'\xff"}',
            b'{"name":"c1","psk":"' + key + b'\x00"}',
            b'{"name":"c1","psk":"' + key + b'\\q"}',
            b'{"name":"c1","psk":"' + key,
        ]
        for body in bodies:
            with self.subTest(body=body):
                with BadServer(send(head(200, len(body)) + body)) as server:
                    rc, out, _ = self.run_fault("connection", "c1", env={"CF_VPN_ENDPOINT": server.url})
                self.assertEqual(rc, 1)
                self.assertTrue(self.failure_text(out, "Getting connection 'c1' in space dev...\n")
                                .startswith("Error on umarshalling response body: "), out)

    def test_names_with_invalid_utf8_and_control_characters(self):
        def echo(server, conn, request):
            if request.method == "POST":
                conn.sendall(response(201, request.body))
            else:
                conn.sendall(response(200, b'{"name":"x"}'))

        # Each name and how the progress line shows it: escaped, as every text from outside.
        names = {"\udcff\udcfe": "\\xff\\xfe", "a\udcffb": "a\\xffb", "a\r\nX-Evil: 1": "a\\x0d\\nX-Evil: 1",
                 "tab\there": "tab\\there", "%00%zz": "%00%zz"}
        for name, shown in names.items():
            for args in (["ike-create", name, "-g", "gw"], ["ike", name]):
                with self.subTest(args=args):
                    with BadServer(echo) as server:
                        rc, out, _ = self.run_fault(*args, env={"CF_VPN_ENDPOINT": server.url})
                    verb = "Creating" if args[0] == "ike-create" else "Getting"
                    self.assertTrue(out.startswith(f"{verb} ike '{shown}' in space dev...\n"), out)
                    if args[0] == "ike-create" and "\udcff" in name:
                        # Bytes that are not UTF-8 would be changed in the body: refused, nothing sent.
                        self.assertEqual(rc, 1)
                        self.assertIn("Error on marshalling data into JSON: NAME is not valid UTF-8", out)
                        self.assertEqual(server.requests, [])
                        continue
                    self.assertEqual(len(server.requests), 1, out)
                    req = server.requests[0]
                    self.assertIsNone(req.header("X-Evil"))
                    self.assertEqual(req.header("X-Auth-Token"), TOKEN)
                    # Nothing but printable ASCII in the request target; the body is UTF-8 JSON.
                    self.assertRegex(req.target, r"^[\x21-\x7e]+$")
                    if req.method == "POST":
                        json.loads(req.body.decode("utf-8"))
                    self.assertIn(rc, (0, 1))

    def test_control_characters_in_the_space_guid_are_not_sent_as_headers(self):
        with open(self.cf_file) as f:
            config = json.load(f)
        config["SpaceFields"]["Guid"] = "space\r\nX-Evil: 1"
        self.write_cf_config(config)
        with BadServer(empty_list) as server:
            rc, out, _ = self.run_fault("ikes", env={"CF_VPN_ENDPOINT": server.url})
        self.assertEqual(rc, 1)
        self.assertTrue(self.failure_text(out, LISTING).startswith("Error on creating request: "), out)
        self.assertEqual(server.requests, [])
