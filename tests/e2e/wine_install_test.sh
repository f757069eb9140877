#!/usr/bin/env bash
# The Windows program under Wine, as on a fresh Windows machine: it writes the settings file through the
# system's machine-wide application-data folder; clicks on the format boxes and INSTALL put exactly the
# archives' entries below C:\Program Files\Common Files; the system's version API reads the installed
# plug-ins' version; a second run with Shift held removes the bundles again. The screen follows: a
# clicked box gains its selection outline, INSTALL shows the success picture, and the next start shows
# the installed boxes lit. Set VEL_E2E_SHOTS to a folder to keep the screenshots.
# Usage: wine_install_test.sh VEL_INSTALLER_EXE PE_VERSION_JUDGES_EXE WINE_PREFIX VST3_ZIP CLAP_ZIP AAX_ZIP
set -euo pipefail
program=$1 judges=$2 prefix=$3 vst3_zip=$4 clap_zip=$5 aax_zip=$6
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/wine_env.sh"

export WINEPREFIX=$prefix
common="$WINEPREFIX/drive_c/Program Files/Common Files"
maker="$WINEPREFIX/drive_c/ProgramData/Velmora"
settings="$maker/PluginManagerSettings.txt"

# Fresh folders in the run's prefix: no settings, no install folders of ours.
rm -rf "$maker" "$common/VST3" "$common/CLAP" "$common/Avid"
(cd "$common" && find . -mindepth 1 | sed 's|^\./||' | sort) > "$e2e_work/before.txt"

start_display

# Points are pixels of the 600 x 600 client area (u = 6).
start_wine_installer() {
    start_installer wine "$program"
    [ "$(xdotool getwindowname "$window")" = "vel_installer" ] || fail "title is '$(xdotool getwindowname "$window")'"
}

start_wine_installer
shot start
[ "$(pixel_hex "$e2e_work/start.png" 300 300)" = "111111" ] || fail "background is not #111111"
# The version line at the bottom is drawn: the strip holds more than the background's colour.
colours=$(/usr/bin/convert "$e2e_work/start.png" -crop 552x18+24+540 +repage -format "%k" info:)
[ "$colours" -gt 1 ] || fail "nothing drawn where the version line belongs"
# The window's icon comes from the program's first icon group: its arrow is the artwork's green, 86cf7a.
icon_green=$(xprop -id "$window" -notype -f _NET_WM_ICON 32c _NET_WM_ICON | tr ',' '\n' | grep -c -w $((0xFF86CF7A)) || true)
[ "$icon_green" -gt 0 ] || fail "the window's icon is not the program's artwork"

expect_default_settings "$settings"

# Nothing is installed, so nothing is selected: pick the three boxes, then INSTALL. Each click must
# reach the screen, which under Wine takes the platform layer's repaint flush: the VST3 box gains the
# selection outline along its top edge, and the box's pixels change.
vst3_box="276x66+21+177"
photograph unselected
[ "$(pixel_hex "$e2e_work/unselected.png" 159 179)" != "d3c55f" ] || fail "the VST3 box is outlined before any click"
select_box VST3
photograph vst3_selected
outline=$(pixel_hex "$e2e_work/vst3_selected.png" 159 179)
[ "$outline" = "d3c55f" ] || fail "after the click the VST3 box's top edge is #$outline, not the selection outline"
changed=$(differing "$e2e_work/unselected.png" "$e2e_work/vst3_selected.png" "$vst3_box")
[ "$changed" -gt 500 ] || fail "the click changed only $changed pixels of the VST3 box"
select_box CLAP
select_box AAX
click_button INSTALL
wait_for_result
photograph installed
picture=$(pixel_hex "$e2e_work/installed.png" 300 260)
[ "$picture" = "86cf7a" ] || fail "the picture of a successful install is #$picture, not the active colour"
stop_installer

/usr/bin/python3 "$here/../windows/check_installed.py" "$common" "$e2e_work/before.txt" \
    "VST3=$vst3_zip" "CLAP=$clap_zip" "Avid/Audio/Plug-Ins=$aax_zip" || fail "the install differs from the archives"

# The installed version as the program reads it on Windows, through the system's version API, and as
# the project's own reader reads the same file.
plugins='C:\Program Files\Common Files'
wine "$judges" "$plugins\\VST3\\Nimbral2.vst3\\Contents\\x86_64-win\\Nimbral2.vst3" "$plugins\\CLAP\\Nimbral2.clap" \
    "$plugins\\Avid\\Audio\\Plug-Ins\\Nimbral2.aaxplugin\\Contents\\x64\\Nimbral2.aaxplugin" \
    | tr -d '\r' > "$e2e_work/versions.txt"
[ "$(wc -l < "$e2e_work/versions.txt")" -eq 3 ] || fail "version tool printed: $(cat "$e2e_work/versions.txt")"
while IFS=$'\t' read -r path system own; do
    [ "$system" = "2.3.0.0" ] && [ "$own" = "2.3.0.0" ] || fail "$path: system reads '$system', own reader '$own'"
done < "$e2e_work/versions.txt"

# Installed bundles are selected at start and lit in the accent colour; Shift turns INSTALL into
# removing them.
start_wine_installer
photograph all_installed
for box in "VST3 276 210" "CLAP 558 210" "AAX 276 282"; do
    read -r name x y <<< "$box"
    colour=$(pixel_hex "$e2e_work/all_installed.png" "$x" "$y")
    near "$colour" "$(blended 0094d8 230)" || fail "the installed $name box is #$colour, not the accent"
done
uninstall_with_shift "$common"

echo "settings, install, installed versions and uninstall under Wine as expected"
