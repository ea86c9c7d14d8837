#!/usr/bin/env bash
# The Windows start-up benchmark: velmora.exe with the test engine against a minimal Win32 window
# program, start to first frame shown, interleaved under one warm wineserver on one Xvfb display.
# Prints "RATIO windows_start <host / minimal>". BUILD_DIR may be set (default build/windows-bench);
# the first argument is the number of rounds (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${BUILD_DIR:-build/windows-bench}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac

cmake -S host/windows -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/host/windows/mingw-w64-x86_64.cmake" \
  -DVELMORA_WINDOWS_BENCH=ON
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" --target windows_start_runner

export WINEPREFIX=$build_dir/wineprefix WINEDEBUG=-all WINEARCH=win64
export WINEDLLOVERRIDES="mscoree=;mshtml="
xvfb-run -a -s "-screen 0 2560x1600x24" bash -c '
  set -euo pipefail
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i
    wineserver -w
  fi
  wineserver -p
  wineboot >/dev/null 2>&1
  status=0
  wine "$1/bin/windows_start_runner.exe" "$2" || status=$?
  wineserver -k || true
  exit $status
' bash "$build_dir" "${1:-10}"
