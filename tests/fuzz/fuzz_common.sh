# Shared by the fuzz runners: finds clang, compiles the framework's core module for fuzzing once per
# build tree, links a target and runs it for a bounded time. Source it after `set -euo pipefail`.
# A crash, a sanitizer report, an input slower than 5 s or a failed property check fails the run.

find_clang() {
    local candidate
    for candidate in clang++ clang++-14 /usr/lib/llvm-14/bin/clang++; do
        command -v "$candidate" > /dev/null 2>&1 && { command -v "$candidate"; return 0; }
    done
    echo "fuzz: no clang++ found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    return 1
}

fuzz_clang=$(find_clang)
fuzz_modules=/usr/share/juce/modules

# The framework's core as the release build configures it (no assertions), instrumented for coverage and
# the sanitizers so that the framework calls a target makes are checked too.
fuzz_flags=(-std=c++17 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -DNDEBUG
            -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
            -DJUCE_WEB_BROWSER=0 -DJUCE_MODULE_AVAILABLE_juce_core=1)

# Prints the path of the core module's object in FOLDER, compiling it when it is missing or was compiled
# with other flags. It takes a minute, so the runners of one build tree share it; a lock keeps two runners
# started at once from compiling it together.
fuzz_core_object() {
    local folder=$1 core="$1/juce_core.o" stamp="$1/juce_core.flags"
    mkdir -p "$folder"
    (
        flock 9
        if [ ! -f "$core" ] || [ "$(cat "$stamp" 2> /dev/null)" != "$fuzz_clang ${fuzz_flags[*]}" ]; then
            "$fuzz_clang" "${fuzz_flags[@]}" -I "$fuzz_modules" -fsanitize=fuzzer-no-link -w \
                -c "$fuzz_modules/juce_core/juce_core.cpp" -o "$core.tmp"
            mv "$core.tmp" "$core"
            echo "$fuzz_clang ${fuzz_flags[*]}" > "$stamp"
        fi
    ) 9> "$folder/juce_core.lock"
    echo "$core"
}

# Links BINARY from SOURCE_ROOT and the sources and objects that follow.
fuzz_link() {
    local binary=$1 source_root=$2
    shift 2
    "$fuzz_clang" "${fuzz_flags[@]}" -I "$source_root" -I "$fuzz_modules" -fsanitize=fuzzer "$@" \
        -lz -lpthread -ldl -lrt -o "$binary"
}

# Runs BINARY on CORPUS for SECONDS from WORK (where crashing inputs are kept); further arguments go to
# libFuzzer.
fuzz_run() {
    local binary=$1 corpus=$2 seconds=$3 work=$4
    shift 4
    cd "$work"
    "$binary" -max_total_time="$seconds" -timeout=5 -print_final_stats=1 -artifact_prefix="$work/" "$@" "$corpus"
}
