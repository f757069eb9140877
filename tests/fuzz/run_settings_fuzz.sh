#!/usr/bin/env bash
# Fuzzes the whole start-up read of the settings file (size bound, nesting guard, parse from memory, the
# paths mapped to folders) for a bounded time, seeded with the file every installer writes and a few of
# its variants.
# Usage: run_settings_fuzz.sh SOURCE_ROOT WORK_FOLDER [SECONDS]
set -euo pipefail
source_root=$1
work=$2
seconds=${3:-20}
source "$source_root/tests/fuzz/fuzz_common.sh"

mkdir -p "$work"
core=$(fuzz_core_object "$(dirname "$work")/juce_core")
binary="$work/settings_read_fuzz"
fuzz_link "$binary" "$source_root" "$source_root/tests/fuzz/settings_read_fuzz.cpp" \
    "$source_root/core/SettingsDocument.cpp" "$source_root/platform/RegularFile.cpp" \
    "$source_root/platform/WindowsPath.cpp" "$core"

corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
header='<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n'
printf "$header"'<Plugin_Manager_Settings Important_Note:="x"\r\n                         CLAP_Path="C:\\Program Files\\Common Files\\CLAP" VST3_Path="C:\\Program Files\\Common Files\\VST3"\r\n                         AAX_Path="C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins"/>\r\n' > "$corpus/default"
printf '<Other AAX_Path="D:\\A" VST3_Path="e:/V" CLAP_Path="\\\\server\\C"><Child x="y"><!-- c --><![CDATA[<a>]]>t&amp;&#252;&#xFC;</Child></Other>' > "$corpus/variants"
# Nested as deep as the guard allows, so that one more level is a mutation away.
printf '<r>%.0s' $(seq 15) > "$corpus/deepest"; printf '<a x="1"/>' >> "$corpus/deepest"; printf '</r>%.0s' $(seq 15) >> "$corpus/deepest"
printf '<!DOCTYPE r [<!ENTITY p "C:\\X">]><r VST3_Path="&p;"><a><a><a/></a></a></r>' > "$corpus/declaration"
# Names the framework would take for home folders, a user that exists and one that does not (long enough
# to outgrow the prefix's path), and names Windows cannot hold or that climb above the drive.
printf '<r VST3_Path="C:\\~\\plugins" CLAP_Path="C:\\~root\\x" AAX_Path="C:\\~ro%s"/>' \
    "$(printf 'o%.0s' $(seq 60))t" > "$corpus/home-names"
printf '<r VST3_Path="C:\\..\\..\\up" CLAP_Path="C:\\ads:stream" AAX_Path="C:\\x\\CON"/>' > "$corpus/not-folders"

fuzz_run "$binary" "$corpus" "$seconds" "$work" -rss_limit_mb=1024 -max_len=4096 \
    -dict="$source_root/tests/fuzz/settings.dict"
