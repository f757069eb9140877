#!/usr/bin/env bash
# Builds the release notes' Markdown fuzz target with clang's libFuzzer and sanitizers from the dialect's
# source and the framework's core module alone (no GUI modules), then fuzzes it for a bounded time, seeded
# with the shipped release notes. The core module is compiled once into WORK_FOLDER and reused. A crash, a
# sanitizer report, an input slower than 5 s or a failed property check fails the run.
# Usage: run_markdown_fuzz.sh SOURCE_ROOT WORK_FOLDER [SECONDS]
set -euo pipefail
source_root=$1
work=$2
seconds=${3:-25}
modules=/usr/share/juce/modules

find_clang() {
    local candidate
    for candidate in clang++ clang++-14 /usr/lib/llvm-14/bin/clang++; do
        command -v "$candidate" > /dev/null 2>&1 && { command -v "$candidate"; return 0; }
    done
    echo "run_markdown_fuzz: no clang++ found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    return 1
}

clang=$(find_clang)
mkdir -p "$work"

# The framework's core as the release build configures it (no assertions), instrumented for coverage and
# the sanitizers so that the String and StringArray calls the parser makes are checked too.
flags=(-std=c++17 -O1 -g -fno-sanitize-recover=undefined
       -DNDEBUG=1 -DLINUX=1 -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_MODULE_AVAILABLE_juce_core=1
       -DJUCE_USE_CURL=0 -DJUCE_WEB_BROWSER=0 -DJUCE_STANDALONE_APPLICATION=1
       -I "$source_root" -I "$modules")
core_object="$work/juce_core.o"
if [ ! -f "$core_object" ] || [ "$modules/juce_core/juce_core.cpp" -nt "$core_object" ]; then
    "$clang" "${flags[@]}" -fsanitize=fuzzer-no-link,address,undefined -w \
        -c "$modules/juce_core/juce_core.cpp" -o "$core_object.tmp"
    mv "$core_object.tmp" "$core_object"
fi

binary="$work/changelog_markdown_fuzz"
"$clang" "${flags[@]}" -fsanitize=fuzzer,address,undefined \
    "$source_root/tests/fuzz/changelog_markdown_fuzz.cpp" "$source_root/panels/ChangelogMarkdown.cpp" \
    "$core_object" -lz -lrt -ldl -lpthread -o "$binary"

# A fresh corpus each run: the shipped text and a few lines that reach each rule at once.
corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$source_root/resources/CHANGELOG.md" "$corpus/shipped.md"
printf '# T\n\n## v1\n\n- **a** *b*\n* c\n### d\n# e\n\n\n1. f\n' > "$corpus/kinds.md"
printf 'T\r\n**a*\r***a***\r**** *x * y*\n' > "$corpus/markers.md"

cd "$work"
"$binary" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=5 -max_len=4096 \
    -dict="$source_root/tests/fuzz/markdown.dict" -print_final_stats=1 -artifact_prefix="$work/" "$corpus"
