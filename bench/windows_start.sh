#!/usr/bin/env bash
# The Windows start-up benchmark, start to first frame shown, interleaved under one warm
# wineserver on one Xvfb display:
#   - velmora.exe with the test engine against a minimal Win32 window program
#     ("RATIO windows_start");
#   - when the release is built (scripts/build-windows.sh), its velmora.exe, the whole register,
#     against a minimal Qt Widgets window built with the same Qt ("RATIO windows_release_start").
# BUILD_DIR may be set (default build/windows-bench); the first argument is the number of rounds
# (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${BUILD_DIR:-build/windows-bench}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac
release=$root/build/windows-release

cmake -S host/windows -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/host/windows/mingw-w64-x86_64.cmake" \
  -DVELMORA_WINDOWS_BENCH=ON
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}" --target windows_start_runner

# The Qt reference beside the release's own Qt and run-time DLLs, in a folder of its own.
reference=""
if [ -f "$release/Velmora/velmora.exe" ] && [ -f "$release/build-app/build.ninja" ]; then
  cmake --build "$release/build-app" --target windows_start_qt_minimal
  reference=$build_dir/qt-reference
  rm -rf "$reference" && mkdir -p "$reference"
  cp "$release/Velmora/"Qt6*.dll "$release/Velmora/"lib*.dll "$reference/"
  cp -r "$release/Velmora/platforms" "$reference/"
  cp "$release/build-app/windows_start_qt_minimal.exe" "$reference/"
fi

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
  if [ $status = 0 ] && [ -n "$3" ]; then
    wine "$1/bin/windows_start_runner.exe" "$2" "$(winepath -w "$4/Velmora/velmora.exe")" \
      "$(winepath -w "$3/windows_start_qt_minimal.exe")" windows_release_start 1.50 || status=$?
  fi
  wineserver -k || true
  exit $status
' bash "$build_dir" "${1:-10}" "$reference" "$release"
