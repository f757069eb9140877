#!/usr/bin/env bash
# Builds the PE version reader's fuzz target with clang's libFuzzer and sanitizers from the core source
# alone, then fuzzes it for a bounded time, seeded with the fixture DLLs. Everything it writes goes into
# WORK_FOLDER; a crash, a sanitizer report or a failed property check fails the run.
# Usage: run_fuzz.sh SOURCE_ROOT FIXTURE_FOLDER WORK_FOLDER [SECONDS]
set -euo pipefail
source_root=$1
fixtures=$2
work=$3
seconds=${4:-30}

find_clang() {
    local candidate
    for candidate in clang++ clang++-14 /usr/lib/llvm-14/bin/clang++; do
        command -v "$candidate" > /dev/null 2>&1 && { command -v "$candidate"; return 0; }
    done
    echo "run_fuzz: no clang++ found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    return 1
}

clang=$(find_clang)
mkdir -p "$work"
binary="$work/pe_file_version_fuzz"
"$clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
    -DVEL_PE_FILE_VERSION_CORE_ONLY -I "$source_root" \
    "$source_root/tests/fuzz/pe_file_version_fuzz.cpp" "$source_root/platform/PeFileVersion.cpp" \
    -o "$binary"

# A fresh corpus each run: the fixtures of plug-in size and below 64 KB, so mutations stay fast.
corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
seeds=0
for seed in "$fixtures"/*.dll; do
    [ -f "$seed" ] && [ "$(stat -c %s "$seed")" -le 65536 ] || continue
    cp "$seed" "$corpus/"
    seeds=$((seeds + 1))
done
[ "$seeds" -gt 0 ] || { echo "run_fuzz: no seed DLLs in $fixtures" >&2; exit 1; }

cd "$work"
"$binary" -max_total_time="$seconds" -rss_limit_mb=512 -timeout=5 -max_len=8192 \
    -print_final_stats=1 -artifact_prefix="$work/" "$corpus"
