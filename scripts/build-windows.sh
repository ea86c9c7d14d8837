#!/usr/bin/env bash
# Builds the Windows release of the register: the host, the engine and the app module cross-built
# with MinGW-w64 against the libraries of scripts/build-windows-deps.sh (built first when their
# cache is missing), laid out as one portable folder and zipped:
#   build/windows-release/Velmora/
#   build/windows-release/velmora-<version>-win64.zip
# JOBS sets the build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
out=$root/build/windows-release
mingw=x86_64-w64-mingw32

deps=$("$root/scripts/build-windows-deps.sh" --check 2>/dev/null) ||
  deps=$("$root/scripts/build-windows-deps.sh" | tail -n 1)
[ -f "$deps/complete" ] || { echo "no complete Windows dependencies at $deps" >&2; exit 1; }
version=$(sed -n 's/^set(VELMORA_VERSION "\([0-9.]*\)+[0-9]*")$/\1/p' cmake/Identity.cmake)
[ -n "$version" ] || { echo "no version in cmake/Identity.cmake" >&2; exit 1; }

mkdir -p "$out"
# The project's toolchain, looking into the dependencies as well.
toolchain=$out/toolchain.cmake
cat >"$toolchain.new" <<TOOLCHAIN
include($root/host/windows/mingw-w64-x86_64.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH $deps $deps/qt)
TOOLCHAIN
cmp -s "$toolchain.new" "$toolchain" && rm "$toolchain.new" || mv "$toolchain.new" "$toolchain"

# The engine and the app module: the whole project, without its tests and benchmarks.
export PKG_CONFIG_LIBDIR=$deps/lib/pkgconfig
cmake -S . -B "$out/build-app" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DQT_HOST_PATH=/usr \
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF -DVELMORA_WERROR=ON >&2
cmake --build "$out/build-app" -j"$jobs" --target velmora_engine app >&2
# The host and its plugins, without the test engine that bears the engine's name.
cmake -S host/windows -B "$out/build-host" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/host/windows/mingw-w64-x86_64.cmake" \
  -DVELMORA_WINDOWS_TESTS=OFF -DVELMORA_WERROR=ON >&2
cmake --build "$out/build-host" -j"$jobs" >&2

stage=$out/Velmora
rm -rf "$stage"
mkdir -p "$stage/data/fonts" "$stage/platforms" "$stage/tls"
cp "$out/build-host/bin/velmora.exe" "$out/build-host/bin/"*_plugin.dll "$stage/"
cp "$out/build-app/velmora_engine.dll" "$stage/"
cp "$out/build-app/data/app.dll" "$stage/data/"
cp "$deps/qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$deps/qt/plugins/tls/qschannelbackend.dll" "$stage/tls/"

# The faces the theme names, with their licences.
for face in NotoSans NotoSansArabic NotoNaskhArabic; do
  for weight in Regular Bold; do
    cp "/usr/share/fonts/truetype/noto/$face-$weight.ttf" "$stage/data/fonts/"
  done
done
cp /usr/share/fonts/truetype/noto/NotoSansSymbols2-Regular.ttf "$stage/data/fonts/"
cp /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf \
  "$stage/data/fonts/"
cp /usr/share/doc/fonts-noto-core/copyright "$stage/data/fonts/LICENSE-Noto.txt"
cp /usr/share/doc/fonts-dejavu-core/copyright "$stage/data/fonts/LICENSE-DejaVu.txt"

# Every DLL the binaries import that is not the system's: Qt's and the MinGW run-time's, found
# by following the import tables.
gcc_runtime=$(dirname "$($mingw-g++-posix -print-file-name=libstdc++-6.dll)")
search=("$deps/qt/bin" "$gcc_runtime" "/usr/$mingw/lib" "/usr/$mingw/bin")
_find_dll() {
  local d
  for d in "${search[@]}"; do
    [ -f "$d/$1" ] && { echo "$d/$1"; return 0; }
  done
  return 1
}
pending=("$stage"/*.exe "$stage"/*.dll "$stage"/data/*.dll "$stage"/platforms/*.dll "$stage"/tls/*.dll)
declare -A seen
while [ ${#pending[@]} -gt 0 ]; do
  file=${pending[0]}
  pending=("${pending[@]:1}")
  while read -r dll; do
    [ -n "$dll" ] && [ -z "${seen[$dll]:-}" ] || continue
    seen[$dll]=1
    [ -e "$stage/$dll" ] && continue
    if found=$(_find_dll "$dll"); then
      cp "$found" "$stage/"
      pending+=("$stage/$dll")
    fi
  done < <($mingw-objdump -p "$file" | sed -n 's/^\s*DLL Name: //p')
done
find "$stage" \( -name '*.dll' -o -name '*.exe' \) -exec "$mingw-strip" --strip-unneeded {} +

zip=$out/velmora-$version-win64.zip
rm -f "$zip"
(cd "$out" && python3 - "$zip" <<'PY'
import os, sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
    for folder, dirs, files in os.walk("Velmora"):
        dirs.sort()
        for name in sorted(files):
            z.write(os.path.join(folder, name))
PY
)
echo "$zip"
