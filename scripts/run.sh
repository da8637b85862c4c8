#!/usr/bin/env bash
# Installs what is missing, builds Zelvi and starts it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/deps.sh"
build="${ZELVI_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target zelvi -j"$(nproc)"
exec "$build/src/zelvi" "$@"
