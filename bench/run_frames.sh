#!/usr/bin/env bash
# Runs zelvi_bench_frames in a private Xvfb and prints its figures.
set -euo pipefail
bench="${1:-build/bench/zelvi_bench_frames}"
shift || true
Xvfb :97 -screen 0 2048x1200x24 -nolisten tcp >/dev/null 2>&1 &
xpid=$!
trap 'kill $xpid 2>/dev/null' EXIT
sleep 1
DISPLAY=:97 QT_QPA_PLATFORM=xcb XSERVER_PID=$xpid "$bench" "$@"
