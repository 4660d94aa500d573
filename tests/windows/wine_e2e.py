#!/usr/bin/env python3
"""End-to-end runs of the Windows programs under wine64: the real vantrel.exe against
qmlite.exe and a listener on 127.0.0.1, over HTTP and HTTPS, plain and triggered. Every
program runs as a Windows process of the wine prefix in WINEPREFIX; the listener, the
certificates and the checks stay on this side.
  tests/windows/wine_e2e.py --build BUILD_DIR --wine WINE64 [unittest options]
BUILD_DIR holds vantrel.exe, qmlite.exe, their DLLs and tests/windows/trust_root_ca.exe.
"""
import argparse
import http.server
import json
import os
import shutil
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest

RUN_TIMEOUT = 120  # seconds for any one program run under wine

ARGS = None  # the command line, read in main()
WORK = None  # a folder of this run's files, removed at the end


def windows_path(path):
    """The path as a Windows program of the prefix names it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(program, *args, stdin=None, env_extra=None):
    """Runs BUILD_DIR/program.exe under wine from WORK; returns (status, stdout, stderr)."""
    env = dict(os.environ)
    env.update({"QMLITE_HOME": windows_path(os.path.join(WORK, "home")), "WINEDEBUG": "-all"})
    env.pop("WINEPATH", None)  # the programs find their DLLs beside them, or fail here
    env.update(env_extra or {})
    exe = os.path.join(ARGS.build, program + ".exe")
    done = subprocess.run([ARGS.wine, exe, *args], input=stdin, capture_output=True, text=True,
                          cwd=WORK, env=env, timeout=RUN_TIMEOUT)
    # The console code page turns line ends into CR LF.
    return (done.returncode, done.stdout.replace("\r\n", "\n"), done.stderr.replace("\r\n", "\n"))


def qmlite(*args, stdin=None):
    status, out, err = run("qmlite", *args, stdin=stdin)
    if status != 0:
        raise AssertionError("qmlite %s failed (%d): %s%s" % (" ".join(args), status, out, err))
    return out


def mqsc(qm, commands):
    qmlite("mqsc", qm, stdin="".join(c + "\n" for c in commands))


def depth(qm, queue):
    return int(qmlite("depth", qm, queue).strip())


def browse(qm, queue):
    return [json.loads(line) for line in qmlite("browse", qm, queue, "--json").splitlines()]


def log_texts(text):
    """The log lines without their time stamps ("dd/mm/yyyy  hh:mm:ss: text")."""
    return [line.split(": ", 1)[1] if line[:2].isdigit() and ": " in line else line
            for line in text.splitlines()]


class Listener:
    """An HTTP(S) listener on 127.0.0.1: records every request and answers with the status
    set for its path's first segment (200 when none is set)."""

    def __init__(self, tls_context=None):
        self.requests = []
        self.statuses = {}
        listener = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                listener.requests.append(
                    (self.path, self.headers.get("Content-Type"), body.decode("latin-1")))
                status = listener.statuses.get(self.path.split("/")[1], 200)
                answer = b'{"ok":true}'
                self.send_response(status)
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        if tls_context:
            self.server.socket = tls_context.wrap_socket(self.server.socket, server_side=True)
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, scheme, host="127.0.0.1"):
        return "%s://%s:%d" % (scheme, host, self.server.server_address[1])

    def close(self):
        self.server.shutdown()
        self.server.server_close()


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True, cwd=WORK, timeout=60)


def make_ca(name):
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
            "/CN=Vantrel wine test " + name, "-keyout", name + ".key", "-out", name + ".pem",
            "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign")


def make_server_certificate(name, ca):
    """A certificate for localhost and 127.0.0.1 signed by `ca`; returns (cert, key)."""
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
            name + ".key", "-out", name + ".csr")
    with open(os.path.join(WORK, name + ".ext"), "w") as ext:
        ext.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n")
    openssl("x509", "-req", "-in", name + ".csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
            "-CAcreateserial", "-days", "2", "-extfile", name + ".ext", "-out", name + ".pem")
    return os.path.join(WORK, name + ".pem"), os.path.join(WORK, name + ".key")


def tls_listener(name, ca):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(*make_server_certificate(name, ca))
    return Listener(context)


class WineE2E(unittest.TestCase):
    """One queue manager for the plain runs; each test uses queues of its own."""

    @classmethod
    def setUpClass(cls):
        qmlite("create", "QM1")
        cls.listener = Listener()
        cls.base = cls.listener.url("http")

    @classmethod
    def tearDownClass(cls):
        cls.listener.close()

    def received(self, since):
        return self.listener.requests[since:]

    def vantrel(self, queue, *flags):
        return run("vantrel", "-m", "QM1", "-q", queue, "-w", "0", *flags)

    def test_road_of_one_message_with_bulk(self):
        mqsc("QM1", ["DEFINE QLOCAL(ROAD)"])
        qmlite("put", "QM1", "ROAD", stdin='{"orvexUniqueId": "a1", "n": 2}\n')
        since = len(self.listener.requests)
        status, out, err = self.vantrel("ROAD", "-u", self.base, "-b")
        self.assertEqual((status, err), (0, ""), out)
        self.assertEqual(self.received(since), [
            ("/_bulk", "application/x-ndjson",
             '{"index": {"_id": "a1"}}\n{"orvexUniqueId": "a1", "n": 2}\n')])
        self.assertEqual(depth("QM1", "ROAD"), 0)

    def test_failed_post_backs_out_the_batch(self):
        mqsc("QM1", ["DEFINE QLOCAL(FAILQ)"])
        qmlite("put", "QM1", "FAILQ", stdin='{"n":1}\n{"n":2}\n')
        self.listener.statuses["refuse"] = 503
        since = len(self.listener.requests)
        status, out, err = self.vantrel("FAILQ", "-u", self.base + "/refuse", "-c", "2")
        self.assertEqual(status, 1, out + err)
        shown = log_texts(out + err)
        self.assertEqual(shown[-3:], ["Posting to '%s/refuse' failed." % self.base,
                                      "HTTP status 503 Service Unavailable", "HTTP Failure"])
        self.assertEqual([r[0] for r in self.received(since)], ["/refuse"])
        self.assertEqual([(m["backout_count"], m["body_base64"]) for m in browse("QM1", "FAILQ")],
                         [(1, "eyJuIjoxfQ=="), (0, "eyJuIjoyfQ==")])

    def test_invalid_message_goes_to_the_backout_queue(self):
        mqsc("QM1", ["DEFINE QLOCAL(BADQ.BO)", "DEFINE QLOCAL(BADQ) BOQNAME(BADQ.BO) BOTHRESH(3)"])
        qmlite("put", "QM1", "BADQ", stdin='not json\n{"n":3}\n')
        since = len(self.listener.requests)
        status, out, err = self.vantrel("BADQ", "-u", self.base)
        self.assertEqual(status, 0, out + err)
        self.assertIn("Invalid JSON message from queue 'BADQ'.", log_texts(out + err))
        self.assertEqual(self.received(since), [("/", "application/json", '{"n": 3}')])
        self.assertEqual([m["body_base64"] for m in browse("QM1", "BADQ.BO")], ["bm90IGpzb24="])
        self.assertEqual(depth("QM1", "BADQ"), 0)

    def test_log_file_holds_the_run(self):
        mqsc("QM1", ["DEFINE QLOCAL(LOGQ)"])
        qmlite("put", "QM1", "LOGQ", stdin='{"n":4}\n')
        log = os.path.join(WORK, "run.log")
        status, out, err = self.vantrel("LOGQ", "-u", self.base, "-v", "-l", windows_path(log))
        self.assertEqual((status, err), (0, ""), out)
        with open(log, encoding="ascii") as f:
            text = f.read()
        lines = log_texts(text)
        for line in ["Connected to queue manager 'QM1'", "Opened queue 'LOGQ'",
                     "Message is valid JSON", "Commit get of 1 message (7 bytes of data) from queue 'LOGQ'",
                     "No more messages on queue 'LOGQ'. Closing application."]:
            self.assertIn(line, lines)
        first = text.splitlines()[0]
        self.assertRegex(first, r"^\d\d/\d\d/\d{4}  \d\d:\d\d:\d\d: ")

    def test_exit_statuses_and_their_messages(self):
        mqsc("QM1", ["DEFINE QLOCAL(EMPTYQ)"])
        # (case, arguments, status, the last lines shown)
        cases = [
            ("usage", ["-x"], 2, ["vantrel.exe: error: unrecognized arguments: -x"]),
            ("no queue manager", ["-m", "QM9", "-q", "IN", "-u", self.base], 1,
             ["Connecting to queue manager 'QM9' failed.", "MQCONNX: MQRC_Q_MGR_NAME_ERROR (2058)",
              "Connection Failed"]),
            ("no queue", ["-m", "QM1", "-q", "NOPE", "-u", self.base], 1,
             ["Opening queue 'NOPE' failed.", "MQOPEN: MQRC_UNKNOWN_OBJECT_NAME (2085)",
              "Queue Open Failed"]),
            ("empty queue", ["-m", "QM1", "-q", "EMPTYQ", "-u", self.base, "-w", "0"], 0, []),
        ]
        for name, args, expected, last_lines in cases:
            with self.subTest(name):
                status, out, err = run("vantrel", *args)
                self.assertEqual(status, expected, out + err)
                shown = log_texts(out + err)
                self.assertEqual(shown[len(shown) - len(last_lines):], last_lines)


class WineTriggered(unittest.TestCase):
    """vantrel.exe started by qmlite.exe as IBM MQ's trigger monitor starts it on Windows:
    APPLTYPE(WINDOWSNT), APPLICID the program, the MQTMC2 its first argument."""

    @classmethod
    def setUpClass(cls):
        qmlite("create", "QMT")
        cls.listener = Listener()

    @classmethod
    def tearDownClass(cls):
        cls.listener.close()

    def define(self, queue, trigtype, userdata):
        """The queue and its process; `userdata` as MQSC quotes it (a Windows path goes in
        single quotes for the option splitter, doubled inside MQSC's)."""
        vantrel = windows_path(os.path.join(ARGS.build, "vantrel.exe"))
        mqsc("QMT", ["DEFINE PROCESS(%s.P) APPLTYPE(WINDOWSNT) APPLICID('%s') USERDATA('%s')"
                     % (queue, vantrel, userdata),
                     "DEFINE QLOCAL(%s) PROCESS(%s.P) INITQ(SYSTEM.DEFAULT.INITIATION.QUEUE) "
                     "TRIGGER TRIGTYPE(%s)" % (queue, queue, trigtype)])

    def test_trigger_starts_the_program_with_the_trigger_message(self):
        log = os.path.join(WORK, "triggered.log")
        self.define("TRIGQ", "FIRST",
                    "-u %s/t -w 0 -v -l ''%s''" % (self.listener.url("http"), windows_path(log)))
        qmlite("put", "QMT", "TRIGQ", stdin='{"n":5}\n')
        qmlite("trigger", "QMT", "TRIGQ")
        self.assertEqual(self.listener.requests[-1:], [("/t", "application/json", '{"n": 5}')])
        with open(log, encoding="ascii") as f:
            lines = log_texts(f.read())
        self.assertIn("Connected to queue manager 'QMT'", lines)
        self.assertIn("Opened queue 'TRIGQ'", lines)
        self.assertEqual(depth("QMT", "TRIGQ"), 0)

    def test_trigger_monitor_starts_the_program_on_a_put(self):
        self.define("MONQ", "EVERY", "-u %s/m -w 0" % self.listener.url("http"))
        env = dict(os.environ, QMLITE_HOME=windows_path(os.path.join(WORK, "home")),
                   WINEDEBUG="-all")
        monitor = subprocess.Popen(
            [ARGS.wine, os.path.join(ARGS.build, "qmlite.exe"), "trigger-monitor", "QMT"],
            cwd=WORK, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        try:
            qmlite("put", "QMT", "MONQ", stdin='{"n":6}\n')
            deadline = time.monotonic() + RUN_TIMEOUT
            while time.monotonic() < deadline and ("/m", "application/json", '{"n": 6}') \
                    not in self.listener.requests:
                time.sleep(0.2)
            self.assertIn(("/m", "application/json", '{"n": 6}'), self.listener.requests)
            deadline = time.monotonic() + RUN_TIMEOUT
            while time.monotonic() < deadline and depth("QMT", "MONQ") != 0:
                time.sleep(0.2)
            self.assertEqual(depth("QMT", "MONQ"), 0)
            qmlite("stop", "QMT")  # the monitor ends by itself, status 0
            out, _ = monitor.communicate(timeout=RUN_TIMEOUT)
            self.assertEqual(monitor.returncode, 0, out)
            self.assertIn("MONQ", out)
        finally:
            if monitor.poll() is None:
                monitor.kill()
                monitor.wait()
            qmlite("start", "QMT")  # for the other cases


class WineHttps(unittest.TestCase):
    """HTTPS with verification on: a listener whose certificate the test's CA signed, the
    CA trusted through the wine prefix's root store; and one signed by a CA nobody trusts."""

    @classmethod
    def setUpClass(cls):
        make_ca("trusted-ca")
        make_ca("stranger-ca")
        status, out, err = run("tests/windows/trust_root_ca", windows_path(
            os.path.join(WORK, "trusted-ca.pem")))
        if status != 0:
            raise AssertionError("trust_root_ca failed (%d): %s%s" % (status, out, err))
        cls.trusted = tls_listener("trusted", "trusted-ca")
        cls.stranger = tls_listener("stranger", "stranger-ca")

    @classmethod
    def tearDownClass(cls):
        cls.trusted.close()
        cls.stranger.close()

    def test_a_trusted_listener_gets_the_message(self):
        mqsc("QM1", ["DEFINE QLOCAL(TLSQ)"])
        qmlite("put", "QM1", "TLSQ", stdin='{"n":7}\n')
        status, out, err = run("vantrel", "-m", "QM1", "-q", "TLSQ", "-w", "0", "-u",
                               self.trusted.url("https", "localhost"))
        self.assertEqual((status, err), (0, ""), out)
        self.assertEqual(self.trusted.requests, [("/", "application/json", '{"n": 7}')])

    # wine 8's Schannel does not check the listener's certificate: a listener whose CA is
    # in no store is accepted as readily as the trusted one, so under wine this case fails
    # (and "unexpected success" flags a wine that starts checking). Windows' Schannel
    # refuses it.
    @unittest.expectedFailure
    def test_an_untrusted_listener_is_refused(self):
        mqsc("QM1", ["DEFINE QLOCAL(STRANGEQ)"])
        qmlite("put", "QM1", "STRANGEQ", stdin='{"n":8}\n')
        status, out, err = run("vantrel", "-m", "QM1", "-q", "STRANGEQ", "-w", "0", "-u",
                               self.stranger.url("https", "localhost"))
        self.assertEqual(status, 1, out + err)
        self.assertIn("HTTP Failure", log_texts(out + err))
        self.assertEqual(self.stranger.requests, [])
        self.assertEqual(depth("QM1", "STRANGEQ"), 1)


def main():
    global ARGS, WORK
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--wine", required=True)
    ARGS, rest = parser.parse_known_args()
    ARGS.build = os.path.abspath(ARGS.build)
    WORK = tempfile.mkdtemp(prefix="vantrel-wine-e2e-")
    wineserver = os.path.join(os.path.dirname(ARGS.wine), "wineserver")
    wineserver = wineserver if os.path.exists(wineserver) else "wineserver"
    # One wine server and one start of the prefix's services for the whole run, made here
    # with no pipe of ours: the program that starts them passes its standard output on to
    # them, so a program that happened to start them would seem never to end. It also
    # spares each program the start of the prefix.
    quiet = {"stdin": subprocess.DEVNULL, "stdout": subprocess.DEVNULL,
             "stderr": subprocess.DEVNULL, "timeout": 120, "check": False}
    subprocess.run([wineserver, "-p"], **quiet)
    subprocess.run([ARGS.wine, "wineboot"], **quiet)
    try:
        result = unittest.main(argv=[sys.argv[0], "-v", *rest], exit=False).result
    finally:
        # Whatever a failed case left running in the prefix (a triggered program waits up
        # to 300 seconds for messages) ends with the prefix's server.
        subprocess.run([wineserver, "-k"], check=False, timeout=60)
        shutil.rmtree(WORK, ignore_errors=True)
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    main()
