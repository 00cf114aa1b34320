#!/usr/bin/env python3
"""Integration tests of the real shell binary under X (Xvfb in CI).

usage: test_shell.py --shell build/bin/tessarind --fixture build/bin/tessarind-fixture [unittest args]

`tessarind-fixture` is the same shell built over tests/shell/fixture-ui, whose
probe page checks the app protocol and the command channel from inside the
web view and reports to a small HTTP server run by the test.
"""
import argparse
import base64
import sqlite3
import urllib.request
import http.server
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

ARGS = None


def needs_display():
    """Re-run under a private bus and X server when there is no display."""
    if os.environ.get("DISPLAY") or os.environ.get("TESSARIND_TEST_REEXEC"):
        return
    os.environ["TESSARIND_TEST_REEXEC"] = "1"
    cmd = ["dbus-run-session", "--", "xvfb-run", "-a", "-s", "-screen 0 1920x1200x24", sys.executable] + sys.argv
    os.execvp(cmd[0], cmd)


class ReportServer:
    """Serves pages of another origin and collects what pages report."""

    HOSTED = """<!doctype html><title>hosted copy</title><body>
<a id="ext" href="https://example.com/pricing" target="_blank">pricing</a>
<script>
const report = (kind, data) => fetch('/report/' + kind, {method: 'POST', body: JSON.stringify(data)});
window.addEventListener('click', (e) => report('click', {target: e.target.id, x: e.clientX, y: e.clientY}));
(async () => {
  const result = {
    bridge: typeof window.__TESSARIND__,
    handlers: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tessarind),
  };
  // Try the bridge's own DOM events; a reply would mean the page reached native code.
  let replied = false;
  document.addEventListener('tessarind:message', () => { replied = true; });
  document.dispatchEvent(new CustomEvent('tessarind:invoke',
    {detail: JSON.stringify({id: 1, cmd: 'plugin:app|version', args: {}})}));
  await new Promise((r) => setTimeout(r, 1000));
  result.replied = replied;
  report('hosted', result);
})();
</script></body>"""

    FRAME = """<!doctype html><title>frame</title><script>
fetch('/report/frame', {method: 'POST', body: JSON.stringify({
  bridge: typeof window.__TESSARIND__,
  handlers: typeof (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.tessarind),
})});
</script>"""

    def __init__(self):
        self.reports = queue.Queue()
        self.files = {}  # path -> bytes, served as they are
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                path = self.path.split("?")[0]
                page = {"/hosted.html": outer.HOSTED, "/frame.html": outer.FRAME}.get(path)
                body = page.encode() if page is not None else outer.files.get(path)
                if body is None:
                    self.send_response(404)
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def do_POST(self):
                length = int(self.headers.get("Content-Length", 0))
                data = self.rfile.read(length)
                kind = self.path.rsplit("/", 1)[-1]
                outer.reports.put((kind, json.loads(data or b"null")))
                self.send_response(204)
                self.end_headers()

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d" % self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def wait_for(self, kind, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                got, data = self.reports.get(timeout=max(0.1, deadline - time.time()))
            except queue.Empty:
                break
            if got == kind:
                return data
        raise AssertionError("no %r report within %ss" % (kind, timeout))

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class ShellCase(unittest.TestCase):
    """Temporary home folders, a report server, and helpers to start shells and find windows."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="tessarind-shell-test-")
        self.server = ReportServer()
        self.procs = []
        self.opened = os.path.join(self.home, "opened.txt")
        opener = os.path.join(self.home, "opener.sh")
        with open(opener, "w") as f:
            f.write('#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s"\n' % self.opened)
        os.chmod(opener, 0o755)
        self.env = dict(os.environ)
        self.env.update({
            "XDG_CONFIG_HOME": os.path.join(self.home, "config"),
            "XDG_DATA_HOME": os.path.join(self.home, "data"),
            "XDG_CACHE_HOME": os.path.join(self.home, "cache"),
            "TESSARIND_OPENER": opener,
        })
        self.state_file = os.path.join(self.home, "config", "com.tessarind.desktop", ".window-state.json")

    def tearDown(self):
        for p in self.procs:
            if p.poll() is None:
                p.terminate()
                try:
                    p.wait(10)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()
        self.server.close()
        shutil.rmtree(self.home, ignore_errors=True)

    def start(self, binary, hosted, *args):
        env = dict(self.env, TESSARIND_HOSTED_URL=hosted)
        log = open(os.path.join(self.home, "shell-%d.log" % len(self.procs)), "w")
        p = subprocess.Popen([binary, *args], env=env, stdout=log, stderr=subprocess.STDOUT)
        log.close()
        p.log_path = log.name
        self.procs.append(p)
        return p

    def opened_links(self, timeout=20):
        """The links handed to the default handler, once the opener has written a whole line:
        the file appears before its text does, and a slow machine can be read in between."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(self.opened) as f:
                    text = f.read()
                if text.endswith("\n"):
                    return text.splitlines()
            except FileNotFoundError:
                pass
            time.sleep(0.1)
        return []

    def window_of(self, proc, timeout=20):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if proc.poll() is not None:
                with open(proc.log_path) as f:
                    raise AssertionError("the shell exited with %s: %s" % (proc.returncode, f.read()))
            out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Tessarind$"],
                                 capture_output=True, text=True).stdout.split()
            if out:
                return out[0]
            time.sleep(0.2)
        raise AssertionError("no window appeared")

    def geometry(self, wid):
        info = subprocess.run(["xwininfo", "-id", wid], capture_output=True, text=True, check=True).stdout
        field = lambda name: int(re.search(name + r":\s+(-?\d+)", info).group(1))
        return (field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def wait_geometry(self, wid, predicate, timeout=5):
        deadline = time.time() + timeout
        g = self.geometry(wid)
        while not predicate(g) and time.time() < deadline:
            time.sleep(0.1)
            g = self.geometry(wid)
        return g

    def probe_url(self):
        return "tessarind-app://localhost/probe.html?report=" + self.server.url

    def running_copies(self, binary):
        real = os.path.realpath(binary)
        count = 0
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                if os.path.realpath("/proc/%s/exe" % pid) == real:
                    count += 1
            except OSError:
                pass
        return count


class ShellTest(ShellCase):
    # --- app protocol and command channel -------------------------------------------------

    def test_app_protocol_serves_entry_page_deep_routes_and_wasm(self):
        self.start(ARGS.fixture, self.probe_url())
        probe = self.server.wait_for("probe")
        served = probe["served"]
        self.assertEqual(served["/"], {"status": 200, "type": "text/html", "length": 247})
        self.assertEqual(served["/inbox/123"]["type"], "text/html")
        self.assertEqual(served["/inbox/123"]["length"], served["/"]["length"])
        self.assertEqual(served["/assets/engine-Wm0Wm0Wm.wasm"]["type"], "application/wasm")
        self.assertEqual(served["/assets/app-Fx1x2x3x.js/"]["type"], "text/javascript")
        self.assertEqual(probe["wasmStreaming"], {"ok": True, "value": "compiled"})

    def test_embedded_page_calls_granted_commands_only(self):
        self.start(ARGS.fixture, self.probe_url())
        probe = self.server.wait_for("probe")
        self.assertTrue(probe["bridge"])
        cmds = probe["commands"]
        self.assertEqual(cmds["version"], {"ok": True, "value": "0.0.44"})
        self.assertEqual(cmds["deepLink"], {"ok": True, "value": None})
        self.assertFalse(cmds["unknown"]["ok"])
        self.assertIn("not allowed", cmds["unknown"]["error"])
        self.assertFalse(cmds["fileOpen"]["ok"])
        self.assertEqual(cmds["mailOpen"], {"ok": True, "value": None})
        self.assertEqual(self.opened_links(), ["mailto:someone@example.com"])

    def test_page_of_another_origin_cannot_reach_native_commands(self):
        self.start(ARGS.fixture, self.server.url + "/hosted.html")
        hosted = self.server.wait_for("hosted")
        self.assertEqual(hosted, {"bridge": "undefined", "handlers": "undefined", "replied": False})

    def test_external_link_of_a_hosted_page_opens_outside_the_window(self):
        proc = self.start(ARGS.fixture, self.server.url + "/hosted.html")
        self.server.wait_for("hosted")
        wid = self.window_of(proc)
        # The link is the page's first element; click it where it is drawn.
        subprocess.run(["xdotool", "mousemove", "--window", wid, "20", "18", "click", "1"], check=True)
        self.assertEqual(self.server.wait_for("click", timeout=5)["target"], "ext")
        self.assertEqual(self.opened_links(), ["https://example.com/pricing"], "the link was not handed to the default handler")

    # --- single instance and deep links -------------------------------------------------

    def test_second_start_hands_over_its_deep_link_and_exits(self):
        first = self.start(ARGS.fixture, self.probe_url())
        self.server.wait_for("probe")
        second = subprocess.run([ARGS.fixture, "tessarind://open/conversation/7"], env=self.env, timeout=20)
        self.assertEqual(second.returncode, 0)
        self.assertEqual(self.server.wait_for("deep-link", timeout=10), ["tessarind://open/conversation/7"])
        # Two arguments are no deep link: the second start still leaves, nothing is emitted.
        again = subprocess.run([ARGS.fixture, "tessarind://a", "tessarind://b"], env=self.env, timeout=20)
        self.assertEqual(again.returncode, 0)
        with self.assertRaises(AssertionError):
            self.server.wait_for("deep-link", timeout=2)
        self.assertIsNone(first.poll())
        self.assertEqual(self.running_copies(ARGS.fixture), 1)

    # --- updates -------------------------------------------------------------------------

    def release(self, version, sign_what=None):
        """Publishes a release on the test server: a package holding a `tessarind` script,
        signed with a key pair made here; returns (public key Base64, package executable)."""
        work = os.path.join(self.home, "release")
        os.makedirs(work, exist_ok=True)
        exe = '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s"\n' % os.path.join(self.home, "restarted.txt")
        with open(os.path.join(work, "tessarind"), "w") as f:
            f.write(exe)
        os.chmod(os.path.join(work, "tessarind"), 0o755)
        subprocess.run(["tar", "-czf", "package.tar.gz", "tessarind"], cwd=work, check=True)
        if sign_what is not None:
            with open(os.path.join(work, "other.bin"), "wb") as f:
                f.write(sign_what)
        subprocess.run(["minisign", "-G", "-W", "-p", "k.pub", "-s", "k.sec"], cwd=work, check=True,
                       capture_output=True)
        signed = "package.tar.gz" if sign_what is None else "other.bin"
        subprocess.run(["minisign", "-S", "-s", "k.sec", "-m", signed, "-x", "sig"], cwd=work, check=True,
                       capture_output=True)
        read = lambda name: open(os.path.join(work, name), "rb").read()
        b64 = lambda data: base64.b64encode(data).decode()
        self.server.files["/pkg.tar.gz"] = read("package.tar.gz")
        self.server.files["/latest.json"] = json.dumps({
            "version": version, "notes": "Faster inbox", "pub_date": "2026-12-01T10:00:00Z",
            "platforms": {"linux-x86_64": {"url": self.server.url + "/pkg.tar.gz", "signature": b64(read("sig"))}},
        }).encode()
        self.env["TESSARIND_UPDATER_ENDPOINT"] = self.server.url + "/latest.json"
        self.env["TESSARIND_UPDATER_PUBKEY"] = b64(read("k.pub"))
        self.env["TESSARIND_INSTALL_PATH"] = os.path.join(self.home, "installed", "tessarind")
        os.makedirs(os.path.dirname(self.env["TESSARIND_INSTALL_PATH"]), exist_ok=True)
        with open(self.env["TESSARIND_INSTALL_PATH"], "w") as f:
            f.write("old version")
        return exe

    def installed(self):
        with open(self.env["TESSARIND_INSTALL_PATH"]) as f:
            return f.read()

    def test_signed_update_installs_with_progress_and_restarts_into_it(self):
        exe = self.release("0.0.45")
        self.start(ARGS.fixture, self.probe_url() + "&update=restart", "--some-flag")
        update = self.server.wait_for("update")
        self.assertTrue(update["check"]["ok"], update)
        self.assertEqual({k: update["check"]["value"][k] for k in ("version", "currentVersion", "body")},
                         {"version": "0.0.45", "currentVersion": "0.0.44", "body": "Faster inbox"})
        self.assertEqual(update["install"], {"ok": True, "value": None})
        kinds = [e["event"] for e in update["events"]]
        self.assertEqual(kinds[0], "Started")
        self.assertEqual(kinds[-1], "Finished")
        self.assertTrue(set(kinds[1:-1]) == {"Progress"} and kinds[1:-1])
        total = sum(e["data"]["chunkLength"] for e in update["events"] if e["event"] == "Progress")
        self.assertEqual(total, len(self.server.files["/pkg.tar.gz"]))
        self.assertEqual(update["events"][0]["data"].get("contentLength"), total)
        self.assertEqual(self.installed(), exe)
        # Restart runs the installed executable with the same arguments.
        marker = os.path.join(self.home, "restarted.txt")
        deadline = time.time() + 10
        while not os.path.exists(marker) and time.time() < deadline:
            time.sleep(0.1)
        with open(marker) as f:
            self.assertEqual(f.read().splitlines(), ["--some-flag"])

    def test_update_with_a_bad_signature_installs_nothing(self):
        self.release("0.0.45", sign_what=b"some other file")
        self.start(ARGS.fixture, self.probe_url() + "&update=1")
        update = self.server.wait_for("update")
        self.assertTrue(update["check"]["ok"])
        self.assertFalse(update["install"]["ok"])
        self.assertIn("signature", update["install"]["error"])
        self.assertNotIn("Finished", [e["event"] for e in update["events"]])
        self.assertEqual(self.installed(), "old version")

    def test_release_of_the_running_version_is_no_update(self):
        self.release("0.0.44")
        self.start(ARGS.fixture, self.probe_url() + "&update=1")
        update = self.server.wait_for("update")
        self.assertEqual(update["check"], {"ok": True, "value": None})
        self.assertIsNone(update["install"])

    # --- window -------------------------------------------------------------------------

    def test_window_keeps_its_minimum_size(self):
        proc = self.start(ARGS.shell, "not-a-url")
        wid = self.window_of(proc)
        subprocess.run(["xdotool", "windowsize", wid, "600", "400"], check=True)
        time.sleep(1)
        _, _, w, h = self.wait_geometry(wid, lambda g: g[2] >= 1100 and g[3] >= 700)
        self.assertGreaterEqual(w, 1100)
        self.assertGreaterEqual(h, 700)

    def test_size_and_place_survive_a_restart(self):
        os.makedirs(os.path.dirname(self.state_file))
        with open(self.state_file, "w") as f:
            json.dump({"main": {"width": 1200, "height": 760, "x": 100, "y": 80, "prev_x": 100, "prev_y": 80,
                                "maximized": False, "visible": True, "decorated": True, "fullscreen": False}}, f)
        proc = self.start(ARGS.shell, "not-a-url")
        wid = self.window_of(proc)
        self.assertEqual(self.wait_geometry(wid, lambda g: g == (100, 80, 1200, 760)), (100, 80, 1200, 760))

        subprocess.run(["xdotool", "windowmove", wid, "220", "140"], check=True)
        subprocess.run(["xdotool", "windowsize", wid, "1300", "800"], check=True)
        self.wait_geometry(wid, lambda g: g == (220, 140, 1300, 800))
        time.sleep(0.5)
        proc.send_signal(signal.SIGTERM)  # as at logout
        self.assertEqual(proc.wait(15), 0)
        with open(self.state_file) as f:
            saved = json.load(f)["main"]
        self.assertEqual((saved["x"], saved["y"], saved["width"], saved["height"]), (220, 140, 1300, 800))

        again = self.start(ARGS.shell, "not-a-url")
        wid = self.window_of(again)
        self.assertEqual(self.wait_geometry(wid, lambda g: g == (220, 140, 1300, 800)), (220, 140, 1300, 800))


class HostedCopyTest(ShellCase):
    """The shell against the local service and its hosted copy of the user interface."""

    @staticmethod
    def free_port():
        import socket
        with socket.socket() as sock:
            sock.bind(("127.0.0.1", 0))
            return sock.getsockname()[1]

    def hosted_ui(self, api_port):
        """The built user interface, pointed at a service on `api_port` instead of the default
        4100, so the test needs neither the default ports nor their lock."""
        ui = os.path.join(self.home, "ui")
        shutil.copytree(os.path.join(os.path.dirname(__file__), "..", "..", "platform", "dist"), ui)
        for folder, _, files in os.walk(ui):
            for name in files:
                if name.endswith((".js", ".html")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="surrogateescape") as f:
                        text = f.read()
                    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                        f.write(text.replace("127.0.0.1:4100", "127.0.0.1:%d" % api_port))
        return ui

    def wait_rendered(self, wid, timeout=40):
        """Waits until the window shows a drawn page that has stopped changing."""
        deadline, last, steady = time.time() + timeout, None, 0
        time.sleep(3)
        while time.time() < deadline and steady < 3:
            shot = subprocess.run(["import", "-window", wid, "-resize", "25%", "ppm:-"], capture_output=True).stdout
            colours = subprocess.run(["convert", "ppm:-", "-format", "%k", "info:"], input=shot,
                                     capture_output=True).stdout
            drawn = shot and int(colours or b"0") > 20
            steady = steady + 1 if drawn and shot == last else 0
            last = shot
            time.sleep(0.5)

    def keys(self, wid, *args):
        subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
        subprocess.run(["xdotool", *args], check=True)

    def outbox_code(self, data, email, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(os.path.join(data, "outbox.jsonl")) as f:
                    codes = [json.loads(l) for l in f if l.strip()]
                codes = [c["code"] for c in codes if c.get("to") == email and c.get("code")]
                if codes:
                    return codes[-1]
            except OSError:
                pass
            time.sleep(0.2)
        raise AssertionError("no sign-in code for %s" % email)

    def session_of_the_window(self, timeout=15):
        """The signed-in user, asked of the service with the cookie the web view stored."""
        db = os.path.join(self.env["XDG_DATA_HOME"], "com.tessarind.desktop", "cookies.sqlite")
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with sqlite3.connect(db) as c:
                    rows = c.execute("select name, value from moz_cookies where name like '%session_token'").fetchall()
            except sqlite3.Error:
                rows = []
            for name, value in rows:
                req = urllib.request.Request(self.api + "/auth/get-session",
                                             headers={"Cookie": "%s=%s" % (name, value)})
                with urllib.request.urlopen(req, timeout=5) as r:
                    body = json.loads(r.read() or b"null")
                if body and body.get("user"):
                    return body["user"]
            time.sleep(0.3)
        raise AssertionError("the window holds no signed-in session")

    def test_hosted_copy_signs_in_and_opens_external_links_outside(self):
        if not ARGS.service:
            self.skipTest("built without the local service")
        app_port, api_port = self.free_port(), self.free_port()
        self.api = "http://127.0.0.1:%d" % api_port
        hosted = "http://127.0.0.1:%d" % app_port
        data = os.path.join(self.home, "service")
        log = open(os.path.join(self.home, "service.log"), "w")
        self.service_log = os.path.join(self.home, "service.log")
        service = subprocess.Popen([ARGS.service, "--data", data, "--demo", "--dev", "--app-port", str(app_port),
                                    "--api-port", str(api_port), "--ui", self.hosted_ui(api_port),
                                    "--allow-origin", hosted, "--log-requests"], stdout=log, stderr=subprocess.STDOUT)
        log.close()
        self.procs.append(service)
        deadline = time.time() + 20
        while True:
            try:
                urllib.request.urlopen(self.api + "/health", timeout=1).close()
                break
            except OSError:
                self.assertIsNone(service.poll(), "the service did not start")
                self.assertLess(time.time(), deadline, "the service did not answer")
                time.sleep(0.2)

        shell = self.start(ARGS.shell, hosted)
        wid = self.window_of(shell)
        self.wait_rendered(wid)  # the embedded page, then the hosted copy's sign-in screen

        # The brand link above the e-mail field opens the maker's site outside the window.
        self.keys(wid, "key", "--delay", "200", "shift+Tab", "Return")
        links = self.opened_links()
        self.assertTrue(links and links[0].startswith("https://tessarind.com"), "the external link was not handed to the default handler")

        # Sign in with the code from the outbox.
        self.keys(wid, "key", "Tab")
        self.keys(wid, "type", "--delay", "30", "demo@example.com")
        self.keys(wid, "key", "Return")
        code = self.outbox_code(data, "demo@example.com")
        time.sleep(1.5)
        self.keys(wid, "type", "--delay", "60", code)
        self.keys(wid, "key", "Return")
        self.assertEqual(self.session_of_the_window()["email"], "demo@example.com")

        # Signed in, the workspace's local store opens in the web view's IndexedDB and the
        # snapshot fills it.
        self.assertTrue(any(n.startswith("/pglite/tessarind-") or n.startswith("tessarind-")
                            for n in self.indexeddb_names(expect="tessarind-")), self.indexeddb_names())
        first_page = self.wait_request(r"GET /sync/snapshot\S* 200", timeout=120)
        self.assertIsNotNone(first_page, "the store never asked for a snapshot page")
        # The demo's snapshot takes many pages, fewer or more by the machine's load: wait
        # until no page has been asked for a while, then for the last one to be applied.
        self.wait_quiet(r"GET /sync/snapshot", quiet=8, timeout=180)
        time.sleep(10)

        # A restart finds the stored cursor: the store catches up with change pages from
        # where the snapshot ended instead of taking a snapshot again.
        shell.terminate()
        shell.wait(10)
        seen = len(self.requests())
        shell = self.start(ARGS.shell, hosted)
        self.window_of(shell)
        resumed = self.wait_request(r"GET /sync(/snapshot)?\?\S* 200", after=seen, timeout=120)
        self.assertIsNotNone(resumed, "the restarted window never synced")
        # From the stored cursor, or (had the window gone before the last page) from the
        # stored place in the snapshot: never from its start again.
        self.assertRegex(resumed, r"GET /sync\?cursor=[1-9]\d*|GET /sync/snapshot\?\S*(rowOffset=[1-9]|tableIndex=[1-9])",
                         "the restart took a new snapshot")

    def requests(self):
        with open(self.service_log) as f:
            return [line.strip() for line in f if line.startswith("[http] ")]

    def wait_quiet(self, pattern, quiet, timeout):
        """Waits until no API request matching `pattern` has been logged for `quiet` seconds."""
        deadline = time.time() + timeout
        count, since = -1, time.time()
        while time.time() < deadline:
            now = sum(1 for line in self.requests() if re.search(pattern, line))
            if now != count:
                count, since = now, time.time()
            elif time.time() - since >= quiet:
                return
            time.sleep(0.5)
        self.fail(f"requests matching {pattern} did not stop within {timeout} s")

    def wait_request(self, pattern, after=0, timeout=60):
        """The first API request logged after the `after`-th one that matches `pattern`."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            for line in self.requests()[after:]:
                if re.search(pattern, line):
                    return line
            time.sleep(0.5)
        return None

    def indexeddb_names(self, expect=None, timeout=30):
        """Names of the IndexedDB databases the web view keeps, waiting for one containing `expect`."""
        root = os.path.join(self.env["XDG_DATA_HOME"], "com.tessarind.desktop")
        deadline = time.time() + (timeout if expect else 0)
        while True:
            names = []
            for folder, _, files in os.walk(root):
                for name in files:
                    if name == "IndexedDB.sqlite3":
                        try:
                            with sqlite3.connect("file:%s?mode=ro" % os.path.join(folder, name), uri=True) as c:
                                names += [r[0] for r in c.execute(
                                    "select value from IDBDatabaseInfo where key = 'DatabaseName'")]
                        except sqlite3.Error:
                            pass
            if not expect or any(expect in n for n in names) or time.time() > deadline:
                return names
            time.sleep(0.5)


if __name__ == "__main__":
    needs_display()
    parser = argparse.ArgumentParser()
    parser.add_argument("--shell", required=True)
    parser.add_argument("--fixture", required=True)
    parser.add_argument("--service", help="the local service, for the tests against the hosted copy")
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
