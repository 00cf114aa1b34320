#!/usr/bin/env python3
"""Shell start to first paint of the entry page, and resident memory after start
(the process and its web processes), against a bare WebKitGTK window that loads
the same page from a file. Runs both alternately and prints medians and ratios."""
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

SHELL, BARE, DIST = sys.argv[1], sys.argv[2], sys.argv[3]
RUNS = int(os.environ.get("RUNS", "5"))


def tree_rss_kib(pid):
    children = {}
    for p in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open("/proc/%s/stat" % p) as f:
                ppid = int(f.read().rsplit(")", 1)[1].split()[1])
            children.setdefault(ppid, []).append(int(p))
        except (OSError, IndexError, ValueError):
            pass
    total, todo = 0, [pid]
    while todo:
        p = todo.pop()
        todo.extend(children.get(p, []))
        try:
            with open("/proc/%d/status" % p) as f:
                total += int(re.search(r"VmRSS:\s+(\d+)", f.read()).group(1))
        except (OSError, AttributeError):
            pass
    return total


def measure(cmd, env):
    start = time.monotonic()
    p = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = p.stdout.readline()
        painted = time.monotonic() - start
        if "first-paint" not in line:
            raise RuntimeError("%s did not report a first paint" % cmd[0])
        time.sleep(2)
        rss = tree_rss_kib(p.pid)
    finally:
        p.terminate()
        p.wait(15)
    return painted * 1000, rss


def main():
    home = tempfile.mkdtemp(prefix="tessarind-bench-")
    # The bare window reads the page from files; absolute asset paths become relative.
    page_dir = os.path.join(home, "page")
    shutil.copytree(DIST, page_dir, ignore=shutil.ignore_patterns(".stamp"))
    index = os.path.join(page_dir, "index.html")
    with open(index) as f:
        html = f.read()
    with open(index, "w") as f:
        f.write(re.sub(r'(src|href)="/', r'\1="./', html))
    env = dict(os.environ, XDG_CONFIG_HOME=home + "/config", XDG_DATA_HOME=home + "/data",
               XDG_CACHE_HOME=home + "/cache", TESSARIND_HOSTED_URL="none", TESSARIND_BENCH_FIRST_PAINT="1")
    shell, bare = [], []
    for _ in range(RUNS):
        shell.append(measure([SHELL], env))
        bare.append(measure([BARE, "file://" + index], env))
    shutil.rmtree(home, ignore_errors=True)
    med = lambda xs, i: statistics.median(x[i] for x in xs)
    print("start-up (median of %d runs each; ratio = shell / bare window; lower is better)" % RUNS)
    print("first paint      shell %7.0f ms   bare %7.0f ms   ratio %.2f" % (med(shell, 0), med(bare, 0), med(shell, 0) / med(bare, 0)))
    print("resident memory  shell %7.0f MiB  bare %7.0f MiB  ratio %.2f" % (med(shell, 1) / 1024, med(bare, 1) / 1024, med(shell, 1) / med(bare, 1)))


if __name__ == "__main__":
    main()
