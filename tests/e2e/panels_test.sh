#!/usr/bin/env bash
# The real program's panels: EULA shows the licence panel whose close ring lights under the mouse and
# whose X takes it away; SETTINGS shows the folders of the settings file, BROWSE opens the system's folder
# chooser (zenity, driven with xdotool) and the chosen folder goes into the file and into the next
# install. Set VEL_E2E_SHOTS to a folder to keep the screenshots.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
settings="$WINEPREFIX/drive_c/ProgramData/Velmora/PluginManagerSettings.txt"
chosen="$WINEPREFIX/drive_c/Chosen CLAP"
mkdir -p "$chosen" "$WINEPREFIX/drive_c/Program Files/Common Files/CLAP"

# Points are pixels of the 600 x 600 client area (u = 6).
red_at() {
    printf '%d' "0x$(pixel_hex "$e2e_work/$1.png" "$2" "$3" | cut -c1-2)"
}

start_installer "$program"
cp "$settings" "$e2e_work/settings_before.txt"

# EULA. The ring of the close button is inscribed in (540, 21, 24, 24); its line, 1.5 pixels wide, covers
# the same part of pixel (540, 33) at rest and under the mouse, so the step above the background doubles
# when the colour goes from half to full alpha.
click_button_for_panel EULA
move_to "$window" 300 300 0
shot_when_steady eula
[ "$(pixel_hex "$e2e_work/eula.png" 300 590)" = "111111" ] || fail "the licence panel is not opaque"
# Whether the ring at (540, 33) shows other than at rest, in a fresh shot named $1.
ring_changed_in() {
    shot "$1"
    [ "$(red_at "$1" 540 33)" != "$(red_at eula 540 33)" ]
}
move_to "$window" 552 33 0
eventually ring_changed_in eula_hover || fail "the close ring did not answer the mouse"
# Pressing must change nothing, which only a pause can show.
xdotool mousedown 1; sleep 0.5
shot eula_pressed
xdotool mouseup 1
eventually boxes_differ_from "$e2e_work/eula_pressed.png" || fail "the X did not close the licence panel"
rest=$(( $(red_at eula 540 33) - 0x11 ))
hover=$(( $(red_at eula_hover 540 33) - 0x11 ))
pressed=$(( $(red_at eula_pressed 540 33) - 0x11 ))
[ "$rest" -gt 10 ] || fail "no ring at rest ($rest)"
[ $((hover - 2 * rest)) -le 4 ] && [ $((2 * rest - hover)) -le 4 ] || fail "ring at rest $rest, under the mouse $hover"
[ "$pressed" = "$hover" ] || fail "pressing changed the ring ($hover, then $pressed)"

# The X closed the licence panel, so SETTINGS on the main screen answers.
click_button_for_panel SETTINGS
move_to "$window" 300 300 0
shot_when_steady settings
[ "$(pixel_hex "$e2e_work/settings.png" 300 590)" = "111111" ] || fail "the settings panel is not opaque"

click_button BROWSE_CLAP
chooser=""
for _ in $(seq 100); do
    chooser=$(xdotool search --onlyvisible --name '^Choose the CLAP install folder$' 2> /dev/null | head -n1 || true)
    [ -n "$chooser" ] && break
    sleep 0.1
done
[ -n "$chooser" ] || fail "no folder chooser titled 'Choose the CLAP install folder'"
sleep 1
xdotool windowactivate --sync "$chooser" 2> /dev/null || true
xdotool key --clearmodifiers ctrl+l; sleep 0.5
xdotool type --delay 20 "$chosen/"; sleep 0.5
[ -z "${VEL_E2E_SHOTS:-}" ] || /usr/bin/import -window root "$VEL_E2E_SHOTS/panels_chooser.png"
# Return either chooses the typed folder or first opens it; a second one then chooses it.
chooser_open() {
    xdotool search --onlyvisible --name '^Choose the CLAP install folder$' > /dev/null 2>&1
}
for attempt in 1 2 3; do
    chooser_open || break
    xdotool key Return
    for _ in $(seq 30); do chooser_open || break; sleep 0.1; done
done
chooser_open && fail "the folder chooser did not close"

# Only CLAP_Path changed, in place; the rest of the file is as it was.
sed 's/CLAP_Path="[^"]*"/CLAP_Path="C:\\Chosen CLAP"/' "$e2e_work/settings_before.txt" > "$e2e_work/settings_expected.txt"
settings_as_expected() {
    cmp -s "$settings" "$e2e_work/settings_expected.txt"
}
eventually settings_as_expected || fail "the choice did not reach the settings file"
shot_when_steady settings_chosen
cmp "$settings" "$e2e_work/settings_expected.txt" || fail "settings file after the choice: $(cat "$settings")"

# Close the panel, install CLAP: it goes into the chosen folder at once.
click_button_for_panel CLOSE
select_box CLAP
install_and_expect_success
[ -f "$chosen/Nimbral2.clap" ] || fail "CLAP was not installed into the chosen folder"
[ ! -e "$WINEPREFIX/drive_c/Program Files/Common Files/CLAP/Nimbral2.clap" ] || fail "CLAP went to its default folder"

stop_installer

echo "panels as expected"
