#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test twice: once in
# a normal build, once under AddressSanitizer and UndefinedBehaviorSanitizer;
# then runs each fuzz target of fuzz/ for a short while (ZELVI_FUZZ_SECONDS,
# 20 by default), replaying its seed corpus first. Between the two suites
# the other compiler (clang, or gcc when the suites use clang) builds every
# target without running them. Every build treats warnings as errors.
#
# CXX chooses the compiler of the two suites (CXX=clang++ ./scripts/test.sh).
# CMake reads it only when it first configures a folder, so each compiler
# builds in folders of its own (build-clang/, build-clang-asan/).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
# ZELVI_JOBS caps the parallel jobs on a shared machine.
jobs="${ZELVI_JOBS:-$(nproc)}"
suffix=""
if [[ -n "${CXX:-}" ]]; then
  suffix="$(basename "$CXX")"
  suffix="-${suffix//+/}"
fi
status=0
failed=()

# Notes the tests a suite failed, so that the end of the output names them.
note_failures() {
  local build="$1" list="$1/Testing/Temporary/LastTestsFailed.log"
  status=1
  if [[ -s "$list" ]]; then
    while IFS= read -r line; do failed+=("${build##*/}: ${line#*:}"); done <"$list"
  else
    failed+=("${build##*/}: (ctest failed without a list of tests)")
  fi
}

run_suite() {
  local build="$1"; shift
  cmake -S "$root" -B "$build" -DZELVI_WERROR=ON "$@" >/dev/null
  cmake --build "$build" -j"$jobs"
  rm -f "$build/Testing/Temporary/LastTestsFailed.log"
  (cd "$build" && ctest --output-on-failure -j"$jobs" --timeout 300) || note_failures "$build"
}

echo "== Normal build =="
run_suite "$root/build$suffix" -DCMAKE_BUILD_TYPE=RelWithDebInfo
# The other compiler builds every target too (built, not run), so that
# neither compiler's errors or warnings get in unseen.
if [[ "$(basename "${CXX:-c++}")" == clang* ]]; then other=g++; else other=clang++; fi
if command -v "$other" >/dev/null 2>&1; then
  echo "== Every target built with $other =="
  check="$root/build-check-${other//+/}"
  CXX="$other" cmake -S "$root" -B "$check" -DCMAKE_BUILD_TYPE=Debug -DZELVI_WERROR=ON >/dev/null
  cmake --build "$check" -j"$jobs"
else
  echo "Skipping the build with $other: it is not installed (scripts/deps.sh installs clang)."
fi
echo "== AddressSanitizer + UndefinedBehaviorSanitizer build =="
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:suppressions=$root/tests/asan.supp" \
LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  run_suite "$root/build$suffix-asan" -DCMAKE_BUILD_TYPE=Debug -DZELVI_SANITIZE=ON -DZELVI_BUILD_BENCH=OFF
echo "== Fuzz targets (libFuzzer, ${ZELVI_FUZZ_SECONDS:-20} s each) =="
# libFuzzer comes with clang's run-time; without either the stage is skipped.
fuzz_probe="$(mktemp -d)"
if command -v clang++ >/dev/null 2>&1 &&
   echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
     clang++ -x c++ -fsanitize=fuzzer,address,undefined - -o "$fuzz_probe/probe" 2>/dev/null; then
  # The targets run side by side, one core each; more than five is no use.
  fuzz_jobs=$(( jobs < 5 ? jobs : 5 ))
  cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZELVI_BUILD_FUZZ=ON -DZELVI_BUILD_TESTS=OFF \
    -DZELVI_BUILD_BENCH=OFF -DZELVI_FUZZ_SECONDS="${ZELVI_FUZZ_SECONDS:-20}" -DZELVI_WERROR=ON \
    >/dev/null
  cmake --build "$root/build-fuzz" -j"$jobs" --target zelvi_fuzzers
  rm -f "$root/build-fuzz/Testing/Temporary/LastTestsFailed.log"
  (cd "$root/build-fuzz" && ctest --output-on-failure -j"$fuzz_jobs" --timeout 300) ||
    note_failures "$root/build-fuzz"
else
  echo "Skipping the fuzz targets: clang++ with libFuzzer is not installed (scripts/deps.sh installs clang and libclang-rt-14-dev)."
fi
rm -rf "$fuzz_probe"
if (( ${#failed[@]} )); then
  echo "== Failed =="
  printf '  %s\n' "${failed[@]}"
fi
exit $status
