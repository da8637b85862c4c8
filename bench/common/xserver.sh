# Sourced by the benchmark scripts: a private X server for a run.
#
#   start_x WIDTHxHEIGHT
#
# starts Xvfb at 24 bits on a display number no other server holds, with
# openbox where it is installed, and sets x_display (":N") and x_pid. Their
# pids join the caller's array pids, which its exit trap kills.
start_x() {
  local n=97
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do
    n=$((n + 1))
  done
  Xvfb ":$n" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
  x_pid=$!
  pids+=("$x_pid")
  for _ in $(seq 50); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
  done
  x_display=":$n"
  if command -v openbox >/dev/null; then
    DISPLAY="$x_display" openbox --sm-disable >/dev/null 2>&1 &
    pids+=("$!")
    sleep 0.5
  fi
}
