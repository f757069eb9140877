#!/usr/bin/env bash
# Runs the disk code's Windows tests under Wine (wine_disk_core.sh TESTS.EXE [gtest options]), after
# making in the prefix what a Windows program under Wine cannot make: unix links inside installed
# bundles and to an install folder, and a second drive letter for a folder of drive C:. The tests find
# them in C:\vel_unix_side and at drive V:.
set -euo pipefail
tests=$1
shift
side="$WINEPREFIX/drive_c/vel_unix_side"
alias_drive="$WINEPREFIX/dosdevices/v:"

if [ -e "$alias_drive" ] || [ -L "$alias_drive" ]; then
    echo "FAIL: drive V: is already taken in $WINEPREFIX" >&2
    exit 1
fi

trap 'rm -f "$alias_drive"; rm -rf "$side"' EXIT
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

wine "$tests" "$@"
