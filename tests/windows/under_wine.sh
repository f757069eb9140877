#!/usr/bin/env bash
# Runs a Windows test program under Wine (under_wine.sh TESTS.EXE [gtest options]); CTest runs every
# Windows unit test through it, one at a time, in the prefix that WINEPREFIX names. First it makes in
# the prefix what a Windows program under Wine cannot make:
#   - unix links inside installed bundles and to an install folder, in C:\vel_unix_side;
#   - a second drive letter, V:, for a folder of drive C:;
#   - a recording xdg-open first on the machine's PATH, where Wine's default handler for web addresses
#     looks for it; it notes its arguments in the file VEL_LINK_RECORD names.
# All of it is made afresh for each test, since the tests remove bundles, and removed afterwards.
# Listing the tests (--gtest_list_tests, when the build discovers them) needs none of it: that runs in a
# prefix of its own beside the program, with Wine's line ends made the listing's.
set -euo pipefail
source "$(dirname "$0")/../e2e/wine_env.sh"
tests=$1
shift

if [[ " $* " == *" --gtest_list_tests "* ]]; then
    export WINEPREFIX="$(cd "$(dirname "$tests")" && pwd)/wine/listing"
    if [ ! -d "$WINEPREFIX/drive_c" ]; then
        mkdir -p "$(dirname "$WINEPREFIX")"
        DISPLAY= wineboot --init > /dev/null 2>&1
    fi
    DISPLAY= wine "$tests" "$@" | tr -d '\r'
    exit 0
fi

: "${WINEPREFIX:?names no Wine prefix}"
side="$WINEPREFIX/drive_c/vel_unix_side"
alias_drive="$WINEPREFIX/dosdevices/v:"
handler=$(mktemp -d /tmp/vel_wine_links.XXXXXX)

if [ -e "$alias_drive" ] || [ -L "$alias_drive" ]; then
    echo "FAIL: drive V: is already taken in $WINEPREFIX" >&2
    exit 1
fi

trap 'rm -f "$alias_drive"; rm -rf "$side" "$handler"' EXIT
rm -rf "$side"

# What links inside a bundle point to, outside every bundle.
mkdir -p "$side/outside/canary"
printf 'canary' > "$side/outside/canary/c.txt"
printf 'secret' > "$side/outside/secret.txt"

# An installed bundle holding links, once for each step that removes it; for settle it lies under a
# leftover name beside a bundle in place.
bundle_with_links() {
    local bundle=$1
    mkdir -p "$bundle/Contents/folder"
    printf 'plain' > "$bundle/Contents/plain.txt"
    printf 'inner' > "$bundle/Contents/folder/inner.txt"
    ln -s ../../../outside/canary "$bundle/Contents/folder link"
    ln -s ../../../outside/secret.txt "$bundle/Contents/file link"
}
bundle_with_links "$side/uninstall/Nimbral2.vst3"
bundle_with_links "$side/update/Nimbral2.vst3"
bundle_with_links "$side/settle/Nimbral2.vst3.vel-left-0dd"
mkdir -p "$side/settle/Nimbral2.vst3"
printf 'in place' > "$side/settle/Nimbral2.vst3/kept.txt"

# One install folder under three spellings: its own path, a unix link to it, drive V:.
mkdir -p "$side/real/VST3" "$side/aliased/VST3"
ln -s real/VST3 "$side/VST3 link"
ln -s ../drive_c/vel_unix_side/aliased "$alias_drive"

# The desktop's URL handler, recording.
mkdir "$handler/bin"
printf '#!/bin/sh\nprintf "count=%%s argument=%%s\\n" "$#" "$1" >> "%s"\n' "$handler/record.txt" > "$handler/bin/xdg-open"
chmod +x "$handler/bin/xdg-open"

PATH="$handler/bin:$PATH" VEL_LINK_RECORD="$handler/record.txt" wine "$tests" "$@"
