#!/usr/bin/env bash
# Cross-builds the Windows host with MinGW-w64 and runs its tests under wine on one Xvfb display.
# BUILD_DIR may be set by the caller (default build/windows). The wine prefix lives in the build
# dir, booted once; one wineserver serves the whole run.
# Then, when this machine has the cross-built libraries of scripts/build-windows-deps.sh (never
# built here), builds the release and runs it from its zip under wine (tests/host/windows/
# release_test.py); LINUX_BUILD_DIR names the Linux test build whose schema check it uses.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build_dir=${BUILD_DIR:-build/windows}
case $build_dir in /*) ;; *) build_dir=$root/$build_dir ;; esac

cmake -S host/windows -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo} \
  -DCMAKE_TOOLCHAIN_FILE="$root/host/windows/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR=wine -DVELMORA_WERROR=ON
cmake --build "$build_dir" -j"${JOBS:-$(nproc)}"

export WINEPREFIX=$build_dir/wineprefix
export WINEDEBUG=-all
# No Mono or Gecko: nothing here needs them, and their installers would wait for a click.
export WINEDLLOVERRIDES="mscoree=;mshtml="
export WINEARCH=win64
# The tests change per-user settings (LogPixels, the app theme) in the prefix and put them back;
# running them one after the other keeps them from seeing each other's.
xvfb-run -a -s "-screen 0 2560x1600x24" bash -c '
  set -euo pipefail
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    wineboot -i
    wineserver -w
  fi
  wineserver -p
  # Start wine'"'"'s own services and desktop now, away from ctest'"'"'s pipes: started by the
  # first test they would hold its output open, and ctest would wait for them until the timeout.
  wineboot >/dev/null 2>&1
  wine "$1/bin/velmora_windows_unit_test.exe" --gtest_list_tests >/dev/null 2>&1
  status=0
  ctest --test-dir "$1" --output-on-failure -j1 --timeout 300 || status=$?
  wineserver -k || true
  exit $status
' bash "$build_dir"

if "$root/scripts/build-windows-deps.sh" --check >/dev/null 2>&1; then
  zip=$("$root/scripts/build-windows.sh" | tail -n 1)
  xvfb-run -a -s "-screen 0 2560x1600x24" /usr/bin/python3 "$root/tests/host/windows/release_test.py" \
    --zip "$zip" --linux-build "${LINUX_BUILD_DIR:-$root/build/test}" --work "$build_dir/release-test"
else
  echo "Windows release: not built or tested, this machine has no complete cache of its libraries" \
    "(./scripts/build-windows-deps.sh builds it once)"
fi
