#!/usr/bin/env bash
# Runs the Windows link tests under Wine with a recording xdg-open first on the machine's PATH, where
# Wine's default handler for web addresses looks for it.
set -euo pipefail
tests=$1
work=$(mktemp -d /tmp/vel_wine_links.XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\nprintf "count=%%s argument=%%s\\n" "$#" "$1" >> "%s"\n' "$work/record.txt" > "$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
PATH="$work/bin:$PATH" VEL_LINK_RECORD="$work/record.txt" wine "$tests" --gtest_filter='WindowsLinks.*'
