#!/usr/bin/env bash
# Configures, builds and runs the test suite. BUILD_DIR and CMAKE_ARGS may be set by the caller.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/test}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300
# The Windows host, cross-built with MinGW-w64 and run under wine (WINDOWS_TESTS=0 skips it).
if [ "${WINDOWS_TESTS:-1}" = 1 ]; then
  BUILD_DIR="$build_dir-windows" ./scripts/test-windows.sh
fi
