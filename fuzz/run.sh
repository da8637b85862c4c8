#!/usr/bin/env bash
# Runs the fuzz targets at length, side by side, and prints what each did.
#
#   fuzz/run.sh [-n INPUTS] [-t SECONDS] [-j PARALLEL] [-r] [TARGET...]
#
# Each target runs until it has tried INPUTS inputs (10^7 by default) or for
# SECONDS (600 by default), whichever comes first, starting from its seed
# corpus in fuzz/corpus/ and the inputs earlier long runs kept. Inputs that
# break a rule are kept as build-fuzz/fuzz/long/<target>/crash-*; replay one
# with build-fuzz/fuzz/fuzz_<target> <file>. ZELVI_FUZZ_BUILD names another
# build folder; -r only prints what the last runs did.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZELVI_FUZZ_BUILD:-$root/build-fuzz}"
inputs=10000000
seconds=600
parallel=3
report_only=0
while getopts "n:t:j:r" opt; do
  case "$opt" in
    n) inputs="$OPTARG" ;;
    t) seconds="$OPTARG" ;;
    j) parallel="$OPTARG" ;;
    r) report_only=1 ;;
    *) sed -n '2,12p' "$0"; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  targets=(commandline shellrequest settings dialogint execline desktopentry startcheck)
fi

report() {
  printf '%-14s %12s %10s %8s %8s %10s %s\n' target inputs exec/s cov ft corpus findings
  for name in "${targets[@]}"; do
    local out="$build/fuzz/long/$name" done_line runs rate cov ft corp found
    [ -f "$out/log" ] || continue
    done_line="$(grep -E '^#[0-9]+[[:space:]]+DONE' "$out/log" | tail -1 || true)"
    [ -n "$done_line" ] || done_line="$(grep -E '^#[0-9]+' "$out/log" | tail -1 || true)"
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$out/log" | tail -1)"
    rate="$(sed -n 's/^stat::average_exec_per_sec: *//p' "$out/log" | tail -1)"
    cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$done_line")"
    ft="$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$done_line")"
    corp="$(sed -n 's/.* corp: \([^ ]*\).*/\1/p' <<<"$done_line")"
    found="$(find "$out" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' \
      -o -name 'oom-*' \) | wc -l)"
    printf '%-14s %12s %10s %8s %8s %10s %s\n' "$name" "${runs:-?}" "${rate:-?}" "${cov:-?}" \
      "${ft:-?}" "${corp:-?}" "$found"
  done
}
if [ "$report_only" -eq 1 ]; then
  report
  exit 0
fi

if ! command -v clang++ >/dev/null 2>&1; then
  echo "clang++ is not installed (scripts/deps.sh installs it)" >&2
  exit 1
fi
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZELVI_BUILD_FUZZ=ON -DZELVI_BUILD_TESTS=OFF -DZELVI_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$parallel" --target zelvi_fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$root/tests/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen

run_one() {
  local name="$1" out="$build/fuzz/long/$1"
  mkdir -p "$out/corpus"
  "$build/fuzz/fuzz_$name" -runs="$inputs" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/" \
    "$out/corpus" "$root/fuzz/corpus/$name" >"$out/log" 2>&1 || true
}

running=0
for name in "${targets[@]}"; do
  run_one "$name" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then
    wait -n
    running=$((running - 1))
  fi
done
wait

report
