#!/usr/bin/env bash
# Fuzzes the release notes' Markdown dialect (its source and the framework's core module alone, no GUI
# modules) for a bounded time, seeded with the shipped release notes.
# Usage: run_markdown_fuzz.sh SOURCE_ROOT WORK_FOLDER [SECONDS]
set -euo pipefail
source_root=$1
work=$2
seconds=${3:-25}
source "$source_root/tests/fuzz/fuzz_common.sh"

mkdir -p "$work"
core=$(fuzz_core_object "$(dirname "$work")/juce_core")
binary="$work/changelog_markdown_fuzz"
fuzz_link "$binary" "$source_root" "$source_root/tests/fuzz/changelog_markdown_fuzz.cpp" \
    "$source_root/core/ChangelogMarkdown.cpp" "$core"

# A fresh corpus each run: the shipped text and a few lines that reach each rule at once.
corpus="$work/corpus"
rm -rf "$corpus"
mkdir -p "$corpus"
cp "$source_root/resources/CHANGELOG.md" "$corpus/shipped.md"
printf '# T\n\n## v1\n\n- **a** *b*\n* c\n### d\n# e\n\n\n1. f\n' > "$corpus/kinds.md"
printf 'T\r\n**a*\r***a***\r**** *x * y*\n' > "$corpus/markers.md"

fuzz_run "$binary" "$corpus" "$seconds" "$work" -rss_limit_mb=1024 -max_len=4096 \
    -dict="$source_root/tests/fuzz/markdown.dict"
