#!/usr/bin/env bash
# Cross-builds what the Windows release links against from Debian 12's own source packages, with
# the MinGW-w64 posix toolchain: Qt's base module (shared), and SQLite, zlib, libzip and
# libxlsxwriter (static, linked into the app module). The result goes to a cache outside the
# checkout, one folder per set of source versions:
#   ${VELMORA_WINDOWS_DEPS:-$HOME/.cache/velmora/windows-deps}/<versions>/
# A folder is complete when its "complete" file exists; a complete cache makes this exit at once.
# Prints the folder on its last line. JOBS sets the build's parallelism (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
cache_root=${VELMORA_WINDOWS_DEPS:-$HOME/.cache/velmora/windows-deps}
jobs=${JOBS:-$(nproc)}
sources=(qt6-base sqlite3 zlib libzip libxlsxwriter)
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

log() { printf '== %s\n' "$*" >&2; }

# A deb-src entry made from the machine's Debian entries (their URIs, suites, components and key),
# unless one exists already.
_has_deb_src() {
  grep -rqsE '^[[:space:]]*(Types:.*deb-src|deb-src[[:space:]])' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null
}
_add_deb_src() {
  local entry=/etc/apt/sources.list.d/velmora-deb-src.sources text
  text=$(
    {
      # deb822 stanzas of type deb whose suites are Debian's (bookworm, bookworm-updates, …).
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk 'BEGIN { RS = ""; ORS = "\n\n" }
          /(^|\n)Types:[^\n]*(^|[ \t])deb([ \t]|\n|$)/ && /(^|\n)Suites:[^\n]*bookworm/ {
            out = ""
            n = split($0, lines, "\n")
            for (i = 1; i <= n; i++) {
              if (lines[i] ~ /^#/) continue
              if (lines[i] ~ /^Types:/) lines[i] = "Types: deb-src"
              out = out lines[i] "\n"
            }
            printf "%s\n", out
          }' "$f"
      done
      # One-line entries of the classic list.
      for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk '$1 == "deb" && / bookworm/ {
            line = $0
            sub(/^deb[ \t]+/, "", line)
            opts = ""
            if (match(line, /^\[[^]]*\]/)) {
              opts = substr(line, RSTART, RLENGTH)
              line = substr(line, RSTART + RLENGTH)
            }
            n = split(line, f, " ")
            printf "Types: deb-src\nURIs: %s\nSuites: %s\nComponents:", f[1], f[2]
            for (i = 3; i <= n; i++) printf " %s", f[i]
            printf "\n"
            if (opts ~ /signed-by=/) {
              s = opts; sub(/.*signed-by=/, "", s); sub(/[] ].*/, "", s)
              printf "Signed-By: %s\n", s
            }
            printf "\n"
          }' "$f"
      done
    }
  )
  if [ -z "$text" ]; then
    echo "No Debian 12 (bookworm) entry in /etc/apt to make a deb-src entry from." >&2
    exit 1
  fi
  log "adding $entry"
  printf '%s\n' "$text" | "${sudo_cmd[@]}" tee "$entry" >/dev/null
  "${sudo_cmd[@]}" apt-get update -q >&2
}

# The versions apt offers of a source package, newest first.
_candidates() {
  apt-cache showsrc --only-source "$1" 2>/dev/null | awk '/^Version:/ { print $2 }' |
    sort -u | sort -r -V
}

# A complete folder built from versions apt still offers; nothing when there is none.
_complete_folder() {
  local folder s v ok
  for folder in "$cache_root"/*/; do
    folder=${folder%/}
    [ -f "$folder/complete" ] && [ -f "$folder/versions" ] || continue
    ok=1
    for s in "${sources[@]}"; do
      v=$(awk -v s="$s" '$1 == s { print $2 }' "$folder/versions")
      [ -n "$v" ] && _candidates "$s" | grep -qxF -- "$v" || { ok=0; break; }
    done
    [ $ok = 1 ] && { echo "$folder"; return 0; }
  done
  return 1
}

# --check: print the complete folder, or exit 1; installs, adds and fetches nothing.
if [ "${1:-}" = --check ]; then
  _complete_folder
  exit
fi

if ! _has_deb_src; then
  _add_deb_src
fi
[ -n "$(_candidates qt6-base)" ] || "${sudo_cmd[@]}" apt-get update -q >&2
if folder=$(_complete_folder); then
  echo "$folder"
  exit 0
fi

"$root/scripts/install-deps.sh" >&2

# One build at a time: a second one waits, then finds the cache complete.
mkdir -p "$cache_root"
exec 9>"$cache_root/.lock"
flock 9
if folder=$(_complete_folder); then
  echo "$folder"
  exit 0
fi

# Fetches each source, newest version first (a mirror may lack the newest of a security update),
# and unpacks it with Debian's patches applied.
work=$cache_root/.work
mkdir -p "$work/sources"
declare -A version srcdir
for s in "${sources[@]}"; do
  for v in $(_candidates "$s"); do
    upstream=${v#*:}
    dir=$work/sources/$s-${upstream%-*}
    if [ -f "$dir/.unpacked" ] && [ "$(cat "$dir/.unpacked")" = "$v" ]; then
      version[$s]=$v; srcdir[$s]=$dir; break
    fi
    log "fetching $s $v"
    rm -rf "$work/fetch" && mkdir -p "$work/fetch"
    if (cd "$work/fetch" && apt-get source --download-only "$s=$v" >&2); then
      rm -rf "$dir"
      dpkg-source --no-check -x "$work/fetch"/*.dsc "$dir" >&2
      echo "$v" >"$dir/.unpacked"
      version[$s]=$v; srcdir[$s]=$dir
      break
    fi
  done
  [ -n "${version[$s]:-}" ] || { echo "could not fetch any version of $s" >&2; exit 1; }
done
key=""
for s in "${sources[@]}"; do key+="${key:+_}$s-${version[$s]#*:}"; done
key=$(printf '%s' "$key" | tr '+~' '..')
prefix=$cache_root/$key
mkdir -p "$prefix"
: >"$prefix/versions.new"
for s in "${sources[@]}"; do echo "$s ${version[$s]}" >>"$prefix/versions.new"; done
mv "$prefix/versions.new" "$prefix/versions"
build=$work/build-$key
mkdir -p "$build"

mingw=x86_64-w64-mingw32
cc=$mingw-gcc-posix
# The project's toolchain, looking into the prefix as well.
toolchain=$build/toolchain.cmake
cat >"$toolchain" <<TOOLCHAIN
include($root/host/windows/mingw-w64-x86_64.cmake)
list(APPEND CMAKE_FIND_ROOT_PATH $prefix)
TOOLCHAIN
cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE="$toolchain"
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

# Each library is built once; a stamp in the prefix says it is installed.
_done() { [ -f "$prefix/.built-$1" ]; }
_mark() { touch "$prefix/.built-$1"; }

if ! _done zlib; then
  log "zlib"
  # Debian's tarball has no win32 makefile; the library is its fifteen sources.
  rm -rf "$build/zlib" && mkdir -p "$build/zlib"
  for c in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
    inftrees trees uncompr zutil; do
    "$cc" -O2 -Wall -c "${srcdir[zlib]}/$c.c" -o "$build/zlib/$c.o"
  done
  $mingw-ar rcs "$build/zlib/libz.a" "$build/zlib"/*.o
  install -D -m644 "$build/zlib/libz.a" "$prefix/lib/libz.a"
  install -D -m644 -t "$prefix/include" "${srcdir[zlib]}/zlib.h" "${srcdir[zlib]}/zconf.h"
  _mark zlib
fi

if ! _done sqlite3; then
  log "sqlite3"
  rm -rf "$build/sqlite3" && mkdir -p "$build/sqlite3"
  # The amalgamation is generated on this machine (it needs tclsh), then cross-compiled with the
  # options Debian's own build uses.
  (cd "$build/sqlite3" && "${srcdir[sqlite3]}/configure" --disable-tcl >&2 && make sqlite3.c >&2)
  "$cc" -O2 -fno-strict-aliasing -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA \
    -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_FTS3_PARENTHESIS -DSQLITE_ENABLE_RTREE=1 \
    -DSQLITE_SOUNDEX=1 -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1 \
    -DSQLITE_ENABLE_DBSTAT_VTAB -DSQLITE_ALLOW_ROWID_IN_VIEW -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 \
    -DSQLITE_ENABLE_JSON1 -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_THREADSAFE=1 \
    -DSQLITE_USE_URI=1 -DSQLITE_MAX_SCHEMA_RETRY=25 -DSQLITE_MAX_VARIABLE_NUMBER=250000 \
    -DSQLITE_OMIT_LOAD_EXTENSION -c "$build/sqlite3/sqlite3.c" -o "$build/sqlite3/sqlite3.o"
  rm -f "$build/sqlite3/libsqlite3.a"
  $mingw-ar rcs "$build/sqlite3/libsqlite3.a" "$build/sqlite3/sqlite3.o"
  install -D -m644 "$build/sqlite3/libsqlite3.a" "$prefix/lib/libsqlite3.a"
  install -D -m644 -t "$prefix/include" "$build/sqlite3/sqlite3.h" "$build/sqlite3/sqlite3ext.h"
  _mark sqlite3
fi

if ! _done libzip; then
  log "libzip"
  cmake -S "${srcdir[libzip]}" -B "$build/libzip" "${cmake_common[@]}" \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
    -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >&2
  cmake --build "$build/libzip" -j"$jobs" >&2
  cmake --install "$build/libzip" >&2
  _mark libzip
fi

if ! _done libxlsxwriter; then
  log "libxlsxwriter"
  cmake -S "${srcdir[libxlsxwriter]}" -B "$build/libxlsxwriter" "${cmake_common[@]}" \
    -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DUSE_SYSTEM_MINIZIP=OFF >&2
  cmake --build "$build/libxlsxwriter" -j"$jobs" >&2
  cmake --install "$build/libxlsxwriter" >&2
  _mark libxlsxwriter
fi

if ! _done qt6-base; then
  log "qt6-base (the longest step)"
  rm -rf "$build/qt6-base" && mkdir -p "$build/qt6-base"
  # Qt keeps the toolchain's path for its own qt-cmake: a copy in the cache outlives the checkout.
  install -D -m644 "$root/host/windows/mingw-w64-x86_64.cmake" "$prefix/share/mingw-w64-x86_64.cmake"
  (cd "$build/qt6-base" && "${srcdir[qt6-base]}/configure" -xplatform win32-g++ -qt-host-path /usr \
    -prefix "$prefix/qt" -release -shared -nomake examples -nomake tests -no-opengl -no-dbus \
    -schannel -no-openssl -no-icu -qt-zlib -qt-pcre -qt-harfbuzz -qt-freetype -qt-libpng \
    -qt-libjpeg -no-feature-sql -no-feature-printsupport -no-feature-tabletevent \
    -no-feature-testlib -- -DCMAKE_TOOLCHAIN_FILE="$prefix/share/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >&2)
  cmake --build "$build/qt6-base" --parallel "$jobs" >&2
  cmake --install "$build/qt6-base" >&2
  _mark qt6-base
fi

touch "$prefix/complete"
rm -rf "$build"
echo "$prefix"
