# Sourced by the benchmark scripts: a private X server for a run, and a wait
# for a server's socket.  ZELVI_BENCH_WAYLAND_SOCKET names the socket of the
# private weston a script starts (zelvi-bench by default, in a runtime folder
# of its own).
#
#   start_x WIDTHxHEIGHT
#
# starts Xvfb at 24 bits, with openbox where it is installed, and sets
# x_display (":N") and x_pid. Their pids join the caller's array pids, which
# its exit trap kills. ZELVI_BENCH_DISPLAY=N names the display of the first
# server a script starts (the next ones take N+1, N+2, ...); without it Xvfb
# picks a free display itself, so that the scripts run beside other servers
# on a shared machine.
start_x() {
  local n="" file
  file=$(mktemp)
  if [ -n "${ZELVI_BENCH_DISPLAY:-}" ]; then
    n=$(( ${ZELVI_BENCH_DISPLAY#:} + ${x_started:-0} ))
    Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  else
    Xvfb -displayfd 5 -screen 0 "${1}x24" -nolisten tcp 5>"$file" >/dev/null 2>&1 &
  fi
  x_pid=$!
  pids+=("$x_pid")
  x_started=$(( ${x_started:-0} + 1 ))
  if [ -z "$n" ]; then
    for _ in $(seq 50); do
      n=$(head -n 1 "$file")
      [ -n "$n" ] && break
      sleep 0.1
    done
  fi
  rm -f "$file"
  if [ -z "$n" ] || ! wait_for_path "/tmp/.X11-unix/X$n" || ! kill -0 "$x_pid" 2>/dev/null; then
    echo "Xvfb did not start${n:+ on :$n}" >&2
    return 1
  fi
  x_display=":$n"
  if command -v openbox >/dev/null; then
    DISPLAY="$x_display" openbox --sm-disable >/dev/null 2>&1 &
    pids+=("$!")
    # Ready once it has claimed the screen's window-manager selection.
    for _ in $(seq 50); do
      DISPLAY="$x_display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
      sleep 0.1
    done
  fi
}

#   wait_for_path PATH
#
# waits up to five seconds for PATH (a server's socket) to appear.
wait_for_path() {
  for _ in $(seq 50); do
    [ -e "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
