#!/usr/bin/env bash
# The real program shows its release notes: CHANGES opens the panel over the window with its title and the
# notes, the mouse wheel scrolls the notes under a fixed title, X closes the panel, and CHANGES opens a
# fresh one scrolled to the top. Set VEL_E2E_SHOTS to a folder to keep the screenshots.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
mkdir -p "$WINEPREFIX"

# Regions in pixels of the 600 x 600 client area (u = 6).
viewport="544x480+24+72"       # the notes, without the scroll bar
title_row="600x60+0+0"

# Pixels of a region (WxH+X+Y) within 2 % of colour $3 ("rrggbb").
count_colour() {
    /usr/bin/convert "$1" -crop "$2" +repage -fuzz 2% -fill white -opaque "#$3" -fill black +opaque white \
        -format '%[fx:round(mean*w*h)]' info:
}

start_installer "$program"

shot_when_steady main
click_button_for_panel CHANGES
shot_when_steady open
[ "$(count_colour "$e2e_work/open.png" "400x30+24+12" f5f5f5)" -gt 100 ] || fail "no title in heading colour"
[ "$(count_colour "$e2e_work/open.png" "530x40+24+80" f5f5f5)" -gt 50 ] || fail "no first heading"
[ "$(count_colour "$e2e_work/open.png" "520x300+48+110" aaa6a6)" -gt 200 ] || fail "no bullet items in text colour"
[ "$(differing "$e2e_work/main.png" "$e2e_work/open.png" "$viewport")" -gt 1000 ] || fail "the panel did not cover the main screen"

# The wheel scrolls the notes; the title stays.
# Whether a fresh shot named $1 differs from the open panel's notes in more than 1000 pixels.
notes_moved_in() {
    shot "$1"
    [ "$(differing "$e2e_work/open.png" "$e2e_work/$1.png" "$viewport")" -gt 1000 ]
}
move_to "$window" 300 300
xdotool click 5
eventually notes_moved_in scrolled || fail "the wheel did not scroll the notes"
shot_when_steady scrolled
[ "$(differing "$e2e_work/open.png" "$e2e_work/scrolled.png" "$viewport")" -gt 1000 ] || fail "the wheel did not scroll the notes"
[ "$(differing "$e2e_work/open.png" "$e2e_work/scrolled.png" "$title_row")" -eq 0 ] || fail "the title moved with the notes"

# At the end the notes stop: more wheel turns change nothing.
for _ in $(seq 1 30); do xdotool click 5; sleep 0.05; done
shot_when_steady end
# That more turns change nothing only a pause can show.
for _ in 1 2 3; do xdotool click 5; sleep 0.1; done
sleep 0.5
shot end_again
[ "$(differing "$e2e_work/end.png" "$e2e_work/end_again.png" "$viewport")" -eq 0 ] || fail "the notes scroll past their end"
[ "$(count_colour "$e2e_work/end.png" "520x60+48+470" aaa6a6)" -gt 20 ] || fail "the last item is not near the bottom"

# X closes the panel; CHANGES opens a new one from the top, exactly as the first looked.
click_button_for_panel CLOSE
shot_when_steady closed
[ "$(differing "$e2e_work/main.png" "$e2e_work/closed.png" "$viewport")" -lt 200 ] || fail "the panel is still shown after X"
click_button_for_panel CHANGES
shot_when_steady reopened
[ "$(differing "$e2e_work/open.png" "$e2e_work/reopened.png" "$viewport")" -eq 0 ] || fail "the new panel is not the first one from the top"

kill -0 "$pid" 2> /dev/null || fail "the program ended"
stop_installer

echo "release notes shown, scrolled and closed as expected"
