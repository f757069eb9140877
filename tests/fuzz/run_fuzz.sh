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

source "$source_root/tests/fuzz/fuzz_common.sh"

mkdir -p "$work"
binary="$work/pe_file_version_fuzz"
"$fuzz_clang" -std=c++17 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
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

fuzz_run "$binary" "$corpus" "$seconds" "$work" -rss_limit_mb=512 -max_len=8192
