#!/usr/bin/env python3
"""The local store's opening in the real shell, without the service: the bare store page
(platform/db/harness, built by the caller) in the shell's web view, a new store and then
the same store, holding FILL contacts, after a restart of the shell. Prints where the opening
spends its time (the worker's own steps) and the shell's memory once the store is open, with
the target for an existing store beside the medians.

usage: store_open_bench.py SHELL HARNESS_DIR      (RUNS, default 3; FILL, default 30000; VARIANTS)"""
import http.server
import json
import os
import queue
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

from signed_in_bench import fmt, pss_by_process, settled_pss

RUNS = int(os.environ.get("RUNS", "3"))
STEPS = ["workerLeading", "recordsRead", "packRead", "directoryRead", "engineCompiled", "seedLoaded", "filesReading", "filesLoaded", "open", "schema"]
FILL = int(os.environ.get("FILL", "30000"))


def serve(root):
    reports = queue.Queue()

    class Handler(http.server.SimpleHTTPRequestHandler):
        extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                          ".js": "text/javascript"}

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=root, **kwargs)

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", 0)))
            reports.put((self.path.rsplit("/", 1)[-1], json.loads(body or b"null")))
            self.send_response(204)
            self.end_headers()

        def log_message(self, *args):
            pass

    httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=httpd.serve_forever, daemon=True).start()
    return httpd, "http://127.0.0.1:%d" % httpd.server_address[1], reports


def open_once(shell, env, url, reports):
    proc = subprocess.Popen([shell], env=dict(env, TESSARIND_HOSTED_URL=url), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    try:
        kind, data = reports.get(timeout=180)
        if kind != "ready":
            raise RuntimeError("the store did not open: %s" % data)
        return data, settled_pss(proc.pid)
    finally:
        proc.terminate()
        proc.wait(15)


def main():
    shell, harness = sys.argv[1], os.path.abspath(sys.argv[2])
    httpd, base, reports = serve(harness)
    # Variants of the page's query, taking turns: checkpoint=1 checkpoints after the fill, as the
    # store's worker does after a large one; checkpoint=0 leaves the whole fill in the log.
    variants = os.environ.get("VARIANTS", "checkpoint=1,checkpoint=0").split(",")
    url = "%s/db/harness/index.html?workspace=bench&storage=%s&fill=%s&report=%s" % (
        base, os.environ.get("STORAGE", "idb"), FILL, urllib.parse.quote(base))
    rows = {(v, k): [] for v in variants for k in ("new", "existing")}
    for _ in range(RUNS):
        # The variants take turns, so a busy machine weighs on each alike.
        for variant in variants:
            home = tempfile.mkdtemp(prefix="tessarind-bench-")
            env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
                       XDG_CACHE_HOME=home + "/cache")
            try:
                for label in ("new", "existing"):
                    timings, pss = open_once(shell, env, url + "&" + variant, reports)
                    rows[(variant, label)].append((timings, pss))
                    steps = ", ".join("%s %.0f" % (s, timings[s] - timings["openStart"]) for s in STEPS if s in timings)
                    print("%-12s %-8s store: schema current %5.0f ms after the worker started (%s); memory %s"
                          % (variant, label, timings["schema"] - timings["openStart"], steps, fmt(pss)))
                    sys.stdout.flush()
            finally:
                shutil.rmtree(home, ignore_errors=True)
    httpd.shutdown()
    print("%d contacts in the store; load average %s" % (FILL, open("/proc/loadavg").read().split()[0]))
    for (variant, label), runs in rows.items():
        spans = [t["schema"] - t["openStart"] for t, _ in runs]
        totals = [sum(p.values()) / 1024 for _, p in runs]
        print("%-12s %-8s store: schema current after the worker started, median %.0f ms [%.0f-%.0f]%s; memory median %.0f MiB"
              % (variant, label, statistics.median(spans), min(spans), max(spans),
                 "  target <= 1500 ms" if label == "existing" else "", statistics.median(totals)))


if __name__ == "__main__":
    main()
