#!/usr/bin/env bash
# The engine's step inside the running program beside the benchmark's tight
# loop, on the same cores, for one or more builds:
#
#   bench/engine/run_step.sh BUILD[,BUILD...] [rounds] [cores] [seconds]
#
# BUILD is a build folder (with src/zelvi and bench/zelvi_bench_engine);
# cores is a comma-separated list of the cores to pin to (taskset), 3,10 by
# default. The X server runs where the scheduler puts it; X_CORE=N pins it
# to core N, X_CORE=next to the core after the program's: it reads every
# line a frame wrote, and how far its core is from the program's may show
# in the step. Each round runs every build on every core, alternating, so that
# what the other work on the host does falls on all of them alike. A run is
# the real program (bench/frames/real_program.py: 1000 stars at 1 ms with
# the star area 1920 x 1080, the switches as a fresh run has them) and then
# zelvi_bench_engine pinned to the same core: its StarFrameSmooth/1000 is the
# tight loop of the same frame (same stars, surface size and switches), timed
# as the program times its step (the steady clock around each frame, the
# median of the frames), and its StarFrameSmoothAfterSleep/1000 the same
# frame after a 1 ms sleep, as the program's timer sleeps between steps.
# The figures are reports: nothing here fails on a slow machine.
set -uo pipefail
IFS=, read -r -a builds <<<"${1:?usage: run_step.sh BUILD[,BUILD...] [rounds] [cores] [seconds]}"
rounds="${2:-3}"
IFS=, read -r -a cores <<<"${3:-3,10}"
seconds="${4:-4}"
here="$(cd "$(dirname "$0")/.." && pwd)"
for b in "${builds[@]}"; do
  for f in src/zelvi bench/zelvi_bench_engine; do
    if [ ! -x "$b/$f" ]; then
      echo "no $f in $b" >&2
      exit 1
    fi
  done
done

pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
}
trap cleanup EXIT

# shellcheck source=../common/xserver.sh
. "$here/common/xserver.sh"
start_x 3840x2160
display=$x_display xpid=$x_pid

# One benchmark's figure in zelvi_bench_engine's table, in us: the CPU time
# of a case the library times, the median frame of one timed frame by frame
# as the program times its step (its median_us counter).
bench_us() {
  sed 's/\x1b\[[0-9;]*m//g' | awk -v name="$1" '
    $1 ~ "^" name "/1000(/iterations:[0-9]+)?/manual_time$" { printf "%.1f", $NF; exit }
    $1 == name "/1000" { v = $4; u = $5
      if (u == "ns") v /= 1000; else if (u == "ms") v *= 1000
      printf "%.1f", v; exit }'
}

ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0) printf "%.2f", a / b; else print "-" }'
}

echo "the X server on: ${X_CORE:-any core}"
printf '%-28s %5s %5s %10s %10s %10s %8s %10s %8s %10s %10s %8s\n' build core round area \
  "program" "tight" "ratio" "slept" "ratio" "StarFrame" "StoreBnd" "SF/SB"
printf '%-28s %5s %5s %10s %10s %10s %8s %10s %8s %10s %10s %8s\n' "" "" "" "" \
  "step us" "loop us" "" "loop us" "" "us" "us" ""
xcore_for() {
  case "${X_CORE:-none}" in
    none) ;;
    next) echo $(( ($1 + 1) % $(nproc) )) ;;
    *) echo "$X_CORE" ;;
  esac
}

for round in $(seq "$rounds"); do
  for core in "${cores[@]}"; do
    xcore=$(xcore_for "$core")
    if [ -n "$xcore" ]; then
      taskset -apc "$xcore" "$xpid" >/dev/null
    else
      taskset -apc "0-$(( $(nproc) - 1 ))" "$xpid" >/dev/null
    fi
    for b in "${builds[@]}"; do
      line=$(DISPLAY="$display" QT_QPA_PLATFORM=xcb DISPLAY_SERVER_PID=$xpid \
        taskset -c "$core" python3 "$here/frames/real_program.py" "$b/src/zelvi" "$seconds" \
        1920x1080 1000 1 | awk '/^program/ && !seen { print; seen = 1 }')
      step=$(sed -n 's/.*step \([0-9.]*\) us.*/\1/p' <<<"$line")
      area=$(awk '{ print $2 }' <<<"$line")
      table=$(taskset -c "$core" "$b/bench/zelvi_bench_engine" \
        --benchmark_filter='^(StarFrame|StoreBound|StarFrameSmooth|StarFrameSmoothAfterSleep)/1000(/iterations:[0-9]+)?(/manual_time)?$' 2>/dev/null)
      smooth=$(bench_us StarFrameSmooth <<<"$table")
      slept=$(bench_us StarFrameSmoothAfterSleep <<<"$table")
      frame=$(bench_us StarFrame <<<"$table")
      bound=$(bench_us StoreBound <<<"$table")
      printf '%-28s %5s %5s %10s %10s %10s %8s %10s %8s %10s %10s %8s\n' \
        "$(basename "$(dirname "$b")")/$(basename "$b")" "$core" "$round" "${area:--}" \
        "${step:--}" "$smooth" "$(ratio "${step:-0}" "$smooth")" "$slept" "$(ratio "${step:-0}" "$slept")" \
        "$frame" "$bound" \
        "$(ratio "$frame" "$bound")"
    done
  done
done
