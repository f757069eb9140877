#!/usr/bin/env bash
# Runs a fuzz target that cmake/FuzzTargets.cmake built, for a bounded time on a fresh corpus that a seed
# script writes. Everything it writes goes into WORK (a crashing input is kept there). A crash, a
# sanitizer report, an input slower than 5 s or a failed property check fails the run.
# Usage: run_fuzz_target.sh BINARY WORK SECONDS SEED_SCRIPT [SEED_ARGUMENTS...] -- [LIBFUZZER_OPTIONS...]
set -euo pipefail
binary=$1
work=$2
seconds=$3
seeder=$4
shift 4

seed_arguments=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    seed_arguments+=("$1")
    shift
done
[ $# -gt 0 ] && shift

[ -x "$binary" ] || { echo "run_fuzz_target: no fuzz target $binary" >&2; exit 1; }

corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
bash "$seeder" "$corpus" "${seed_arguments[@]}"
[ -n "$(ls -A "$corpus")" ] || { echo "run_fuzz_target: $seeder wrote no seeds" >&2; exit 1; }

cd "$work"
"$binary" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 -artifact_prefix="$work/" "$@" "$corpus"
