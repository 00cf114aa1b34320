#!/usr/bin/env python3
"""The real shell against the local service with demo data, signed out and then signed in
with the workspace's local store open and filled: the proportional set size (PSS) of all
the shell's processes, and how long the store takes to be ready after sign-in, for a new
store and for an existing one (a restart of the shell).

usage: signed_in_bench.py SHELL SERVICE DIST
The service runs on free ports with a copy of DIST pointed at them, so the default ports
4000/4100 stay free. RUNS (default 2) sets how many fresh profiles are measured.

"Store ready" is read from the service's request log: the first sync request the window
sends (a snapshot page for a new store, a change page for an existing one) comes right
after the store is open, its schema current and the window leads."""
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

SHELL = SERVICE = DIST = ""
RUNS = int(os.environ.get("RUNS", "2"))
# SYNC=off: DIST was built with sync off; measures the signed-in layout alone, for the breakdown.
WITH_STORE = os.environ.get("SYNC", "on") != "off"
EMAIL = "demo@example.com"
# Targets: signed-in memory at most 1.5x signed-out; store ready within 3 s (new) and 1.5 s (existing).
MEMORY_RATIO_TARGET, NEW_STORE_TARGET_S, EXISTING_STORE_TARGET_S = 1.5, 3.0, 1.5


PROBE = """
(function probe() {
  var t = globalThis.__TESSARIND_STORE__ && globalThis.__TESSARIND_STORE__.timings;
  if (!t || t.schema === undefined) return setTimeout(probe, 50);
  var asked = performance.getEntriesByType("resource").find(function (e) { return e.name.indexOf("/auth/get-session") >= 0; });
  var from = asked ? asked.startTime : 0, q = [];
  Object.keys(t).sort(function (a, b) { return t[a] - t[b]; }).forEach(function (k) { q.push(k + "=" + Math.round(t[k] - from)); });
  fetch("API/bench/store-steps?" + q.join("&"), { mode: "no-cors" }).catch(function () {});
})();
"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def process_tree(pid):
    children = {}
    for p in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % p) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(p))
        except (OSError, IndexError, ValueError):
            pass
    tree, todo = [], [pid]
    while todo:
        p = todo.pop()
        tree.append(p)
        todo.extend(children.get(p, []))
    return tree


def pss_by_process(pid):
    """PSS in KiB of each process of the shell's tree, keyed by its name."""
    out = {}
    for p in process_tree(pid):
        try:
            with open("/proc/%d/comm" % p) as f:
                name = f.read().strip()
            with open("/proc/%d/smaps_rollup" % p) as f:
                kib = int(re.search(r"^Pss:\s+(\d+)", f.read(), re.M).group(1))
        except (OSError, AttributeError):
            continue
        out[name] = out.get(name, 0) + kib
    return out


def settled_pss(pid, least=4, most=40):
    """Samples once a second until four samples in a row agree within 2 %; answers the last."""
    samples = []
    for _ in range(most):
        samples.append(pss_by_process(pid))
        totals = [sum(s.values()) for s in samples[-least:]]
        if len(totals) == least and max(totals) - min(totals) <= 0.02 * max(totals):
            break
        time.sleep(1)
    return samples[-1]


class Service:
    def __init__(self, home):
        self.app_port, self.api_port = free_port(), free_port()
        self.api = "http://127.0.0.1:%d" % self.api_port
        self.hosted = "http://127.0.0.1:%d" % self.app_port
        self.data = os.path.join(home, "service")
        ui = os.path.join(home, "ui")
        shutil.copytree(DIST, ui)
        # The store's steps, told to the service's request log once the schema is current:
        # milliseconds after the page asked for its session.
        with open(os.path.join(ui, "index.html"), encoding="utf-8") as f:
            page = f.read()
        with open(os.path.join(ui, "index.html"), "w", encoding="utf-8") as f:
            f.write(page.replace("<head>", "<head><script>%s</script>" % PROBE.replace("API", "http://127.0.0.1:4100"), 1))
        for folder, _, files in os.walk(ui):
            for name in files:
                if name.endswith((".js", ".html")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8", errors="surrogateescape") as f:
                        text = f.read()
                    with open(path, "w", encoding="utf-8", errors="surrogateescape") as f:
                        text = text.replace("127.0.0.1:4100", "127.0.0.1:%d" % self.api_port)
                        f.write(re.sub(r"(PUBLIC_PUSHER_PORT:\s*[\"'`])4100([\"'`])", r"\g<1>%d\2" % self.api_port, text))
        self.lines = []  # (monotonic time, request log line)
        self.proc = subprocess.Popen(
            [SERVICE, "--data", self.data, "--demo", "--dev", "--app-port", str(self.app_port),
             "--api-port", str(self.api_port), "--ui", ui, "--allow-origin", self.hosted, "--log-requests"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        threading.Thread(target=self._read, daemon=True).start()
        deadline = time.time() + 20
        while True:
            try:
                urllib.request.urlopen(self.api + "/health", timeout=1).close()
                return
            except OSError:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("the service did not start")
                time.sleep(0.2)

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("[http] "):
                self.lines.append((time.monotonic(), line.strip()))

    def wait_line(self, pattern, after=0, timeout=120):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for i in range(after, len(self.lines)):
                if re.search(pattern, self.lines[i][1]):
                    return i, self.lines[i][0]
            time.sleep(0.02)
        raise RuntimeError("no request matching %r within %ss" % (pattern, timeout))

    def wait_quiet(self, pattern, after=0, quiet=5, timeout=600):
        """Waits until no request matching the pattern came for `quiet` seconds (the demo's
        simulated activity may add rows while the snapshot loads, so its last page moves)."""
        deadline = time.time() + timeout
        while time.time() < deadline:
            last = max((t for t, line in self.lines[after:] if re.search(pattern, line)), default=None)
            if last is not None and time.monotonic() - last >= quiet:
                return last
            time.sleep(0.2)
        raise RuntimeError("requests matching %r did not stop within %ss" % (pattern, timeout))

    def code(self, after=0, timeout=15):
        deadline = time.time() + timeout
        while time.time() < deadline:
            try:
                with open(os.path.join(self.data, "outbox.jsonl")) as f:
                    codes = [json.loads(l) for l in f if l.strip()]
                codes = [c["code"] for c in codes if c.get("to") == EMAIL and c.get("code")]
                if len(codes) > after:
                    return codes[-1]
            except OSError:
                pass
            time.sleep(0.1)
        raise RuntimeError("no sign-in code")

    def codes_sent(self):
        try:
            with open(os.path.join(self.data, "outbox.jsonl")) as f:
                return sum(1 for l in f if EMAIL in l and '"code"' in l)
        except OSError:
            return 0

    def last_snapshot_page(self):
        """Signs in through the API and walks the snapshot: the query of its last page."""
        sent = self.codes_sent()
        req = urllib.request.Request(self.api + "/auth/email-otp/send-verification-otp", method="POST",
                                     data=json.dumps({"email": EMAIL, "type": "sign-in"}).encode(),
                                     headers={"content-type": "application/json"})
        urllib.request.urlopen(req).close()
        req = urllib.request.Request(self.api + "/auth/sign-in/email-otp", method="POST",
                                     data=json.dumps({"email": EMAIL, "otp": self.code(after=sent)}).encode(),
                                     headers={"content-type": "application/json"})
        with urllib.request.urlopen(req) as r:
            cookie = next(c.split(";")[0] for c in r.headers.get_all("Set-Cookie") if "session_token=" in c)
        table, offset = 0, 0
        while True:
            req = urllib.request.Request(
                "%s/sync/snapshot?limit=500&rowOffset=%d&tableIndex=%d" % (self.api, offset, table),
                headers={"Cookie": cookie})
            with urllib.request.urlopen(req) as r:
                page = json.loads(r.read())
            if not page["hasMore"]:
                return "rowOffset=%d&tableIndex=%d" % (offset, table)
            table, offset = page["nextTableIndex"], page["nextRowOffset"]

    def stop(self):
        self.proc.terminate()
        self.proc.wait(10)


def window_of(proc, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid), "--name", "^Tessarind$"],
                             capture_output=True, text=True).stdout.split()
        if out:
            return out[0]
        time.sleep(0.2)
    raise RuntimeError("no window appeared")


def keys(wid, *args):
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=True)
    subprocess.run(["xdotool", *args], check=True)


def fmt(pss):
    parts = ", ".join("%s %.0f" % (name, kib / 1024) for name, kib in sorted(pss.items(), key=lambda x: -x[1]))
    return "%.0f MiB (%s)" % (sum(pss.values()) / 1024, parts)


def one_run(n):
    home = tempfile.mkdtemp(prefix="tessarind-bench-")
    service = Service(home)
    env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", TESSARIND_HOSTED_URL=service.hosted)
    shell = None
    try:
        last_page = service.last_snapshot_page()
        shell = subprocess.Popen([SHELL], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = window_of(shell)
        service.wait_line(r"GET /auth/get-session")
        time.sleep(3)  # the sign-in screen drawn
        signed_out = settled_pss(shell.pid)

        sent = service.codes_sent()
        keys(wid, "type", "--delay", "30", EMAIL)
        keys(wid, "key", "Return")
        code = service.code(after=sent)
        time.sleep(1.5)
        seen = len(service.lines)
        keys(wid, "type", "--delay", "40", code)
        keys(wid, "key", "Return")
        i, signed_in_at = service.wait_line(r"POST /auth/sign-in/email-otp 200", after=seen)
        if not WITH_STORE:
            time.sleep(10)
            signed_in = settled_pss(shell.pid)
            print("run %d (sync off)\n  signed out %s\n  signed in  %s\n  ratio %.2f"
                  % (n, fmt(signed_out), fmt(signed_in), sum(signed_in.values()) / sum(signed_out.values())))
            return sum(signed_in.values()) / sum(signed_out.values()), 0, 0
        _, ready_at = service.wait_line(r"GET /sync/snapshot\?", after=i)
        try:
            service.wait_line(re.escape(last_page), after=i, timeout=30)
        except RuntimeError:
            service.wait_quiet(r"GET /sync/snapshot\?", after=i)
        signed_in = settled_pss(shell.pid)

        # An existing store: the same profile after a restart of the shell.
        shell.terminate()
        shell.wait(15)
        seen = len(service.lines)
        shell = subprocess.Popen([SHELL], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        i, asked_at = service.wait_line(r"GET /auth/get-session", after=seen)
        _, resumed_at = service.wait_line(r"GET /sync\?cursor=", after=i)
        try:
            steps = service.lines[service.wait_line(r"/bench/store-steps", after=i, timeout=10)[0]][1]
            steps = steps.split("?", 1)[1].split()[0].replace("=", " ").replace("&", ", ")
        except RuntimeError:
            steps = "not told"
        existing = settled_pss(shell.pid)
    finally:
        if shell and shell.poll() is None:
            shell.terminate()
            shell.wait(15)
        service.stop()
        shutil.rmtree(home, ignore_errors=True)
    new_s, existing_s = ready_at - signed_in_at, resumed_at - asked_at
    ratio = sum(signed_in.values()) / sum(signed_out.values())
    print("run %d" % n)
    print("  signed out              %s" % fmt(signed_out))
    print("  signed in, store filled %s" % fmt(signed_in))
    print("  ratio %.2f (target at most %.1f)" % (ratio, MEMORY_RATIO_TARGET))
    print("  existing store, after a restart %s" % fmt(existing))
    print("  existing store's steps, ms after the page asked for the session: %s" % steps)
    print("  new store ready %.2f s after sign-in (target %.1f s); existing store %.2f s after the page asked for the session (target %.1f s)"
          % (new_s, NEW_STORE_TARGET_S, existing_s, EXISTING_STORE_TARGET_S))
    sys.stdout.flush()
    return ratio, new_s, existing_s


def main():
    global SHELL, SERVICE, DIST
    SHELL, SERVICE, DIST = sys.argv[1], sys.argv[2], sys.argv[3]
    results = [one_run(n + 1) for n in range(RUNS)]
    med = lambda i: statistics.median(r[i] for r in results)
    spread = lambda i: (min(r[i] for r in results), max(r[i] for r in results))
    print("shell, signed in (median of %d runs; spread in brackets)" % RUNS)
    print("memory ratio signed in / signed out  %.2f [%.2f-%.2f]  target <= %.1f" % ((med(0),) + spread(0) + (MEMORY_RATIO_TARGET,)))
    print("new store ready after sign-in        %.2f s [%.2f-%.2f]  target <= %.1f s" % ((med(1),) + spread(1) + (NEW_STORE_TARGET_S,)))
    print("existing store ready                 %.2f s [%.2f-%.2f]  target <= %.1f s" % ((med(2),) + spread(2) + (EXISTING_STORE_TARGET_S,)))


if __name__ == "__main__":
    main()
