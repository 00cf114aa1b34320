#!/usr/bin/env bash
# Shell benchmarks: app-protocol serving and start-up, each as ratios in one run.
# usage: bench/shell/run.sh [build-dir]   (default: build/; builds what is missing)
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
BUILD="$(cd "${1:-$ROOT/build}" && pwd)"
flock /tmp/tessarind-cxx.lock cmake --build "$BUILD" -j2 \
  --target tessarind tessarind-bench-app-protocol tessarind-bench-bare-webview >/dev/null
"$BUILD/bin/tessarind-bench-app-protocol"
echo
startup=(python3 "$ROOT/bench/shell/startup_bench.py" "$BUILD/bin/tessarind" "$BUILD/bin/tessarind-bench-bare-webview" "$ROOT/platform/dist")
if [ -n "${DISPLAY:-}" ]; then "${startup[@]}"; else dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1200x24" "${startup[@]}"; fi
