#!/usr/bin/env bash
# Installing all three formats with realistic-size plug-in files, against Info-ZIP `unzip -o` of the same
# archives into the same folders: wall time (median of several rounds) and peak memory, as figures. Then
# the cost of one main-screen paint with those three formats installed (vel_paint_bench).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/packages.sh"
vel_root=$(cd "$here/.." && pwd)
bench_build="$vel_root/build-bench"
rounds=${ROUNDS:-7}

ensure_packages "${VEL_BUILD_PACKAGES[@]}" unzip time
cmake -S "$vel_root" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEL_REALISTIC_PAYLOADS=ON \
    -DBUILD_TESTING=OFF > /dev/null
cmake --build "$bench_build" --parallel "${VEL_JOBS:-$(nproc)}" --target vel_install_bench vel_paint_bench > /dev/null

bench="$bench_build/vel_install_bench"
payloads="$bench_build/payloads/realistic"
work=$(mktemp -d /tmp/vel_bench.XXXXXX)
trap 'rm -rf "$work"' EXIT

# Runs a command and appends "seconds kilobytes" (wall time, peak resident memory) to file $1.
measure() {
    local out=$1; shift
    /usr/bin/time -f "%e %M" -a -o "$out" "$@" > /dev/null
}

install_ours() { measure "$work/ours" "$bench" install "$work/target"; }
# unzip exits with 1 for a warning: it names the archives' backslash separators, which it follows.
install_unzip() {
    measure "$work/unzip" sh -c '
        for format in vst3:VST3 clap:CLAP aax:AAX; do
            unzip -o -q "$1/${format%%:*}.zip" -d "$2/${format#*:}" 2> /dev/null || [ $? -eq 1 ] || exit 1
        done' unzip "$payloads" "$work/target"
}

# Both start from the same empty install folders.
fresh_target() {
    rm -rf "$work/target"
    mkdir -p "$work/target/VST3" "$work/target/CLAP" "$work/target/AAX"
    sync
}

for round in $(seq "$rounds"); do
    fresh_target; install_ours
    fresh_target; install_unzip
done
measure "$work/idle" "$bench" idle

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
ours_s=$(cut -d' ' -f1 "$work/ours" | median)
unzip_s=$(cut -d' ' -f1 "$work/unzip" | median)
ours_kb=$(cut -d' ' -f2 "$work/ours" | sort -n | tail -n1)
unzip_kb=$(cut -d' ' -f2 "$work/unzip" | sort -n | tail -n1)
idle_kb=$(cut -d' ' -f2 "$work/idle")
image_kb=$(( $(stat -c %s "$bench") / 1024 ))
payload_kb=$(( $(stat -c %s "$payloads/vst3.zip") / 1024 ))
budget_kb=$((image_kb + payload_kb + 20 * 1024))

printf 'install of VST3 + CLAP + AAX, %s rounds, median wall time\n' "$rounds"
printf '  vel_install_bench  %6.2f s\n' "$ours_s"
printf '  unzip -o           %6.2f s\n' "$unzip_s"
awk -v a="$ours_s" -v b="$unzip_s" 'BEGIN { printf "  ratio              %6.2f x unzip (goal: at most 0.80)\n", (b > 0 ? a / b : 0) }'
printf 'peak resident memory\n'
printf '  vel_install_bench  %6d KB (idle %d KB)\n' "$ours_kb" "$idle_kb"
printf '  unzip -o           %6d KB\n' "$unzip_kb"
printf '  budget             %6d KB = program image %d KB + one payload %d KB + 20 MB\n' \
    "$budget_kb" "$image_kb" "$payload_kb"

echo
WINEPREFIX="$work/prefix" "$bench_build/vel_paint_bench"
