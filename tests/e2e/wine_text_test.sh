#!/usr/bin/env bash
# The Windows program draws every text at the size and place the Linux one does: text_probe, built for
# both systems, draws the main screen's three views and its four panels at 600 and 900 pixels, natively
# and under Wine, and the ink boxes of all their texts are held side by side. Set VEL_E2E_SHOTS to a
# folder to keep the pictures, each Linux one beside its Windows one.
# Usage: wine_text_test.sh LINUX_TEXT_PROBE WINDOWS_TEXT_PROBE_EXE WINE_PREFIX
set -euo pipefail
linux_probe=$1 windows_probe=$2 prefix=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/wine_env.sh"

[ -x "$linux_probe" ] || fail "no Linux text_probe at $linux_probe: build the Linux program first"

# The probe installs into the machine's default folders: in the run's prefix, these and the settings
# must be ours alone while it runs, and are gone afterwards.
common="$prefix/drive_c/Program Files/Common Files"
fresh_folders() {
    rm -rf "$prefix/drive_c/ProgramData/Velmora" "$common/VST3" "$common/CLAP" "$common/Avid"
}

start_display
mkdir -p "$e2e_work/linux" "$e2e_work/windows" "$e2e_work/linux_prefix"

WINEPREFIX="$e2e_work/linux_prefix" "$linux_probe" "$e2e_work/linux" > "$e2e_work/linux.txt"

fresh_folders
export WINEPREFIX=$prefix
wine "$windows_probe" "$(winepath -w "$e2e_work/windows")" > "$e2e_work/windows.txt" \
    2> "$e2e_work/windows.log" || fail "the Windows probe failed: $(tail -n 5 "$e2e_work/windows.log")"
fresh_folders

if [ -n "${VEL_E2E_SHOTS:-}" ]; then
    mkdir -p "$VEL_E2E_SHOTS"
    for picture in "$e2e_work/linux"/*.png; do
        name=$(basename "$picture")
        /usr/bin/convert "$picture" "$e2e_work/windows/$name" +append "$VEL_E2E_SHOTS/linux_windows_$name"
    done
fi

/usr/bin/python3 "$here/../windows/compare_text_boxes.py" "$e2e_work/linux.txt" "$e2e_work/windows.txt"
