#!/usr/bin/env bash
# Builds the settings file read's fuzz target with clang's libFuzzer and sanitizers (the framework's core
# module compiled once per work folder, as it takes a minute), then fuzzes it for a bounded time, seeded
# with the file every installer writes and a few of its variants. Everything it writes goes into
# WORK_FOLDER; a crash, a hang, a sanitizer report or a failed property check fails the run.
# Usage: run_settings_fuzz.sh SOURCE_ROOT WORK_FOLDER [SECONDS]
set -euo pipefail
source_root=$1
work=$2
seconds=${3:-20}
juce_modules=/usr/share/juce/modules

find_clang() {
    local candidate
    for candidate in clang++ clang++-14 /usr/lib/llvm-14/bin/clang++; do
        command -v "$candidate" > /dev/null 2>&1 && { command -v "$candidate"; return 0; }
    done
    echo "run_settings_fuzz: no clang++ found; install it with: apt-get install clang libclang-rt-14-dev" >&2
    return 1
}

clang=$(find_clang)
mkdir -p "$work"
flags=(-std=c++17 -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=undefined -DNDEBUG
       -DJUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 -DJUCE_STANDALONE_APPLICATION=1 -DJUCE_USE_CURL=0
       -DJUCE_MODULE_AVAILABLE_juce_core=1 -I "$source_root" -I "$juce_modules")

core="$work/juce_core.o"
core_stamp="$work/juce_core.flags"
if [ ! -f "$core" ] || [ "$(cat "$core_stamp" 2> /dev/null)" != "$clang ${flags[*]}" ]; then
    "$clang" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$juce_modules/juce_core/juce_core.cpp" -o "$core"
    echo "$clang ${flags[*]}" > "$core_stamp"
fi

binary="$work/settings_read_fuzz"
"$clang" "${flags[@]}" -fsanitize=fuzzer \
    "$source_root/tests/fuzz/settings_read_fuzz.cpp" "$source_root/app/SettingsDocument.cpp" \
    "$source_root/platform/RegularFile.cpp" "$source_root/platform/WindowsPath.cpp" "$core" \
    -lz -lpthread -ldl -lrt -o "$binary"

corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
header='<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
printf "$header"'<Plugin_Manager_Settings Important_Note:="x"\r\n                         CLAP_Path="C:\\Program Files\\Common Files\\CLAP" VST3_Path="C:\\Program Files\\Common Files\\VST3"\r\n                         AAX_Path="C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins"/>\r\n' > "$corpus/default"
printf '<Other AAX_Path="D:\\A" VST3_Path="e:/V" CLAP_Path="\\\\server\\C"><Child x="y"><!-- c --><![CDATA[<a>]]>t&amp;&#252;&#xFC;</Child></Other>' > "$corpus/variants"
# Nested as deep as the guard allows, so that one more level is a mutation away.
printf '<r>%.0s' $(seq 15) > "$corpus/deepest"; printf '<a x="1"/>' >> "$corpus/deepest"; printf '</r>%.0s' $(seq 15) >> "$corpus/deepest"
printf '<!DOCTYPE r [<!ENTITY p "C:\\X">]><r VST3_Path="&p;"><a><a><a/></a></a></r>' > "$corpus/declaration"

cd "$work"
"$binary" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=5 -max_len=4096 \
    -dict="$source_root/tests/fuzz/settings.dict" -print_final_stats=1 -artifact_prefix="$work/" "$corpus"
