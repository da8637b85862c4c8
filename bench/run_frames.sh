#!/usr/bin/env bash
# Runs zelvi_bench_frames under X (a private Xvfb with openbox) and under
# Wayland (a private headless weston, then sway), all with a 4K screen
# (3840 x 2160), and prints its tables.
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
# Wayland needs Debian's weston (and sway) and qt6-wayland; without them
# that run is left out. The figures are reports: nothing here fails on a slow machine.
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
# The real program beside a benchmark binary, or nothing (and a line) when
# that build has none.
program_of() {
  local zelvi
  zelvi="$(dirname "$(dirname "$1")")/src/zelvi"
  if [ ! -x "$zelvi" ]; then
    echo "(no real program at $zelvi)" >&2
    return 1
  fi
  echo "$zelvi"
}
run_program() {
  [ -n "$only" ] && [ "$only" != program ] && return
  for b in "${benches[@]}"; do
    local zelvi
    zelvi="$(program_of "$b")" || continue
    echo "-- $zelvi (columns as above; step: the program's own median step time)"
    python3 "$here/frames/real_program.py" "$zelvi" "$seconds" 640x480 1000 1
  done
}

run_windows() {
  for b in "${benches[@]}"; do
    local zelvi
    zelvi="$(program_of "$b")" || continue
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
  rm -rf "$work" ${sway_dir:+"$sway_dir"}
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
  wsocket="${ZELVI_BENCH_WAYLAND_SOCKET:-zelvi-bench}"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
  weston --backend=headless-backend.so --use-pixman --width=3840 --height=2160 \
    --idle-time=0 --socket="$wsocket" >"$work/weston.log" 2>&1 &
  wpid=$!
  pids+=("$wpid")
  wait_for_path "$XDG_RUNTIME_DIR/$wsocket"
  sleep 0.5
  echo
  echo "== Wayland (weston, headless, pixman)"
  (
    unset DISPLAY
    WAYLAND_DISPLAY="$wsocket" QT_QPA_PLATFORM=wayland DISPLAY_SERVER_PID=$wpid run_all
  )
else
  echo
  echo "(no Wayland run: install weston and qt6-wayland)"
fi

# Sway stops the frame callbacks of what it does not show. Every window
# floats at the size the benchmark gives it, as on weston; the cover of case
# "under" goes fullscreen, sway's way of hiding another window. Sway refuses
# to run as root: then it runs as nobody, in a folder of its own, and the
# benchmark reaches its socket by its full path.
if command -v sway >/dev/null && [ -e /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqwayland-generic.so ]; then
  # Outside the private work folder, which sway's user cannot enter.
  sway_dir=$(mktemp -d)
  chmod 755 "$sway_dir"
  mkdir -m 700 "$sway_dir/run"
  printf '%s\n' "output HEADLESS-1 mode 3840x2160" "default_border none" \
    "default_floating_border none" 'for_window [title=".*"] floating enable' \
    'for_window [title="^cover$"] fullscreen enable' >"$sway_dir/config"
  chmod 644 "$sway_dir/config"
  as_user=()
  if [ "$(id -u)" -eq 0 ]; then
    chown 65534:65534 "$sway_dir/run"
    as_user=(setpriv --reuid 65534 --regid 65534 --clear-groups)
  fi
  env -i PATH="$PATH" HOME="$sway_dir" XDG_RUNTIME_DIR="$sway_dir/run" WLR_BACKENDS=headless \
    WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
    "${as_user[@]}" sway -c "$sway_dir/config" >"$work/sway.log" 2>&1 &
  spid=$!
  pids+=("$spid")
  wait_for_path "$sway_dir/run/wayland-1" || { echo "sway did not start:"; cat "$work/sway.log"; }
  sleep 0.5
  echo
  echo "== Wayland (sway, headless, pixman)"
  (
    unset DISPLAY
    mkdir -m 700 "$work/sway-clients"
    XDG_RUNTIME_DIR="$work/sway-clients" WAYLAND_DISPLAY="$sway_dir/run/wayland-1" \
      QT_QPA_PLATFORM=wayland DISPLAY_SERVER_PID=$spid run_all
  )
else
  echo
  echo "(no sway run: install sway and qt6-wayland)"
fi
