#!/usr/bin/env bash
# Runs zelvi_bench_frames under X (a private Xvfb with openbox) and under
# Wayland (a private headless weston), both with a 4K screen (3840 x 2160),
# and prints its tables.
#
#   bench/run_frames.sh [bench binary[,another]] [seconds per case] [case]
#
# Several binaries, comma-separated (say a build of the previous version and
# this one), run one after the other on the same display servers. Under X
# the real program of each build (src/zelvi beside bench/) follows, as a
# user runs it: 1000 stars at 1 ms, maximised in its main window, with a
# star area of 640 x 480 like the bare view's (case "program" runs only it).
# Case "windows" (run only when named) tiles 1, 10, 25, 50, 64 and 100
# windows of 50 stars at 1 ms in the real program of each build on a
# 1920 x 1080 screen, beside a bare 1 ms timer before and after.
# Wayland needs Debian's weston and qt6-wayland; without them that run is
# left out. The figures are reports: nothing here fails on a slow machine.
set -uo pipefail
bench="${1:-build/bench/zelvi_bench_frames}"
seconds="${2:-3}"
only="${3:-}"
IFS=, read -r -a benches <<<"$bench"
for b in "${benches[@]}"; do
  if [ ! -x "$b" ]; then
    echo "no benchmark at $b (build the zelvi_bench_frames target)" >&2
    exit 1
  fi
done
here="$(cd "$(dirname "$0")" && pwd)"
run_all() {
  [ "$only" = program ] && return
  for b in "${benches[@]}"; do
    echo "-- $b"
    "$b" "$seconds" $only
  done
}
run_program() {
  [ -n "$only" ] && [ "$only" != program ] && return
  for b in "${benches[@]}"; do
    local zelvi
    zelvi="$(dirname "$(dirname "$b")")/src/zelvi"
    if [ ! -x "$zelvi" ]; then
      echo "(no real program at $zelvi)"
      continue
    fi
    echo "-- $zelvi (columns as above; step: the program's own median step time)"
    python3 "$here/frames/real_program.py" "$zelvi" "$seconds" 640x480 1000 1
  done
}

run_windows() {
  for b in "${benches[@]}"; do
    local zelvi
    zelvi="$(dirname "$(dirname "$b")")/src/zelvi"
    if [ ! -x "$zelvi" ]; then
      echo "(no real program at $zelvi)"
      continue
    fi
    echo "-- $zelvi (steps/s: a view's, mean and least; cores: program + server; load: $(cut -d' ' -f1-3 /proc/loadavg))"
    "$b" "$seconds" timer | tail -n 1
    python3 "$here/frames/many_windows.py" "$zelvi" "$seconds"
    "$b" "$seconds" timer | tail -n 1
  done
}

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=common/xserver.sh
. "$here/common/xserver.sh"
if [ "$only" = windows ]; then
  start_x 1920x1080
  echo "== X11 (Xvfb at 24 bits, 1920 x 1080, openbox), many windows"
  DISPLAY="$x_display" QT_QPA_PLATFORM=xcb DISPLAY_SERVER_PID=$x_pid run_windows
  exit 0
fi

start_x 3840x2160
display=$x_display xpid=$x_pid
echo "== X11 (Xvfb at 24 bits, openbox)"
DISPLAY="$display" QT_QPA_PLATFORM=xcb DISPLAY_SERVER_PID=$xpid run_all
DISPLAY="$display" QT_QPA_PLATFORM=xcb DISPLAY_SERVER_PID=$xpid run_program

# A 4K screen at the scales of high-density desktops: the shared-memory copy
# should serve every one of them as it serves 1.
if [ -z "$only" ] || [ "$only" = screen ]; then
  start_x 3840x2160
  display4k=$x_display x4pid=$x_pid
  for scale in 1 1.5 2; do
    echo
    echo "== X11, 3840 x 2160 screen, QT_SCALE_FACTOR=$scale"
    for b in "${benches[@]}"; do
      echo "-- $b"
      DISPLAY="$display4k" QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=$scale DISPLAY_SERVER_PID=$x4pid \
        "$b" "$seconds" screen
    done
  done
  [ "$only" = screen ] && exit 0
fi

if command -v weston >/dev/null && [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]; then
  export XDG_RUNTIME_DIR="$work/run"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=headless-backend.so --use-pixman --width=3840 --height=2160 \
    --idle-time=0 --socket=zelvi-bench >"$work/weston.log" 2>&1 &
  wpid=$!
  pids+=("$wpid")
  wait_for_path "$XDG_RUNTIME_DIR/zelvi-bench"
  sleep 0.5
  echo
  echo "== Wayland (weston, headless, pixman)"
  (
    unset DISPLAY
    WAYLAND_DISPLAY=zelvi-bench QT_QPA_PLATFORM=wayland DISPLAY_SERVER_PID=$wpid run_all
  )
else
  echo
  echo "(no Wayland run: install weston and qt6-wayland)"
fi
