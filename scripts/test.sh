#!/usr/bin/env bash
# Configures, builds and runs the test suite. BUILD_DIR and CMAKE_ARGS may be set by the caller;
# BUILD_TARGET builds one target instead of all, CTEST_ARGS chooses the tests (e.g. "-L sanitize").
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build/test}
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j"$(nproc)" ${BUILD_TARGET:+--target "$BUILD_TARGET"}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
# shellcheck disable=SC2086
ctest --test-dir "$build_dir" --output-on-failure -j"$(nproc)" --timeout 300 ${CTEST_ARGS:-}
# The Windows host, cross-built with MinGW-w64 and run under wine (WINDOWS_TESTS=0 skips it).
if [ "${WINDOWS_TESTS:-1}" = 1 ]; then
  BUILD_DIR="$build_dir-windows" LINUX_BUILD_DIR="$build_dir" ./scripts/test-windows.sh
fi
