#!/usr/bin/env bash
# Builds the benchmarks in release mode and runs them; each prints "RATIO measured / reference".
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/bench}
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELMORA_TESTS=OFF -DVELMORA_BENCH=ON
cmake --build "$build_dir" -j"$(nproc)"
export QT_QPA_PLATFORM=offscreen
for b in "$build_dir"/bench/*_bench; do
  echo "== $(basename "$b")"
  "$b" "$@"
done
