#!/usr/bin/env bash
# Configures and builds the fuzz targets with clang in a build tree of their own (VEL_FUZZ=ON): the
# program's build uses the system compiler, libFuzzer needs clang. VEL_JOBS caps parallel jobs.
# Usage: build_fuzz_targets.sh SOURCE_ROOT BUILD_FOLDER
set -euo pipefail
source_root=$1
build=$2

find_tool() {
    local candidate
    for candidate in "$@"; do
        command -v "$candidate" > /dev/null 2>&1 && { command -v "$candidate"; return 0; }
    done
    echo "fuzz: no $1 found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    return 1
}

clang=$(find_tool clang clang-14 /usr/lib/llvm-14/bin/clang)
clangxx=$(find_tool clang++ clang++-14 /usr/lib/llvm-14/bin/clang++)

cmake -S "$source_root" -B "$build" -G Ninja -DVEL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER="$clang" -DCMAKE_CXX_COMPILER="$clangxx" > /dev/null
cmake --build "$build" --parallel "${VEL_JOBS:-$(nproc)}"
