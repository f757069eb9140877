#!/usr/bin/env bash
# Seeds the release notes' Markdown fuzz corpus: the shipped text and a few lines that reach each rule at
# once.
# Usage: changelog_markdown_seeds.sh CORPUS SOURCE_ROOT
set -euo pipefail
corpus=$1
source_root=$2

cp "$source_root/resources/CHANGELOG.md" "$corpus/shipped.md"
printf '# T\n\n## v1\n\n- **a** *b*\n* c\n### d\n# e\n\n\n1. f\n' > "$corpus/kinds.md"
printf 'T\r\n**a*\r***a***\r**** *x * y*\n' > "$corpus/markers.md"
