# Sourced by the benchmark scripts: a private X server for a run, and a wait
# for a server's socket.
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
  wait_for_path "/tmp/.X11-unix/X$n"
  x_display=":$n"
  if command -v openbox >/dev/null; then
    DISPLAY="$x_display" openbox --sm-disable >/dev/null 2>&1 &
    pids+=("$!")
    sleep 0.5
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
