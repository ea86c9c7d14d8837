#!/bin/sh
# Builds the XLSX fuzz target (clang-14, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it for the given number of seconds (default 60), seeded
# with the workbooks in tests/fixtures/xlsx. Exits non-zero on a finding; the input that caused it
# is left in <build>/fuzz-artifacts/.
#   scripts/fuzz.sh [seconds]        VELMORA_FUZZ_BUILD=<dir> to build elsewhere than build/fuzz
set -eu
seconds=${1:-60}
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELMORA_FUZZ_BUILD:-$root/build/fuzz}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVELMORA_FUZZ=ON -DVELMORA_TESTS=OFF -DVELMORA_BENCH=OFF \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build "$build" --target velmora_xlsx_fuzz

# Seeds: each fixture whole (mode byte 0) and its worksheets, shared strings, styles and workbook
# parts on their own (mode bytes 1 to 4, see tests/fuzz/xlsx_fuzz.cpp), and the worksheets for the
# differential repair (5 and 11).
seeds="$build/fuzz-seeds"
corpus="$build/fuzz-corpus"
artifacts="$build/fuzz-artifacts"
rm -rf "$seeds"
mkdir -p "$seeds" "$corpus" "$artifacts"
python3 - "$root/tests/fixtures/xlsx" "$seeds" <<'PY'
import os, sys, zipfile
source, target = sys.argv[1], sys.argv[2]
for name in sorted(os.listdir(source)):
    if not name.endswith(".xlsx"):
        continue
    path = os.path.join(source, name)
    stem = os.path.splitext(name)[0]
    with open(path, "rb") as f:
        data = f.read()
    with open(os.path.join(target, stem + ".package"), "wb") as f:
        f.write(b"\x00" + data)
    with zipfile.ZipFile(path) as package:
        for entry in package.namelist():
            mode = None
            if "/worksheets/" in entry and entry.endswith(".xml"):
                mode = 1
            elif entry.endswith("sharedStrings.xml"):
                mode = 2
            elif entry.endswith("styles.xml"):
                mode = 3
            elif entry.endswith("workbook.xml"):
                mode = 4
            if mode is not None:
                seed = "%s.%s" % (stem, entry.replace("/", "_"))
                with open(os.path.join(target, seed), "wb") as f:
                    f.write(bytes([mode]) + package.read(entry))
            if mode == 1:
                # The worksheet repaired both ways, with shared strings (5) and without (11).
                for both in (5, 11):
                    with open(os.path.join(target, "%s.%d" % (seed, both)), "wb") as f:
                        f.write(bytes([both]) + package.read(entry))
PY

"$build/tests/fuzz/velmora_xlsx_fuzz" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
  -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" "$seeds"
