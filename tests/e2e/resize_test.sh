#!/usr/bin/env bash
# Resizing on a wide screen (1600 x 900): the painted grip dragged far down-right stops where the
# window's frame meets the edge of the screen, with the grip still on the screen to drag it back; and a
# window made larger and then smaller again from outside is drawn for its new size. The Linux program,
# or with a Wine prefix given, the Windows one under Wine.
# Usage: resize_test.sh PROGRAM [WINE_PREFIX]
set -euo pipefail
program=$1 prefix=${2:-}
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"

screen_w=1600 screen_h=900
start_display "${screen_w}x${screen_h}"

# How far the frame may run past the screen's edge: none for the Linux program, which reads the window
# manager's frame; under Wine the program knows only the frame that Wine reckons for the window, which can
# be a pixel or two thinner than the one the window manager draws.
slack=0

if [ -n "$prefix" ]; then
    slack=2
    source "$here/wine_env.sh"
    export WINEPREFIX=$prefix
    # A Wine server left from the test before still knows that test's screen, and would tell the program
    # of it: wait until it has gone, so that the program sees this wide one.
    wineserver --wait
    start_installer wine "$program"
else
    export WINEPREFIX="$e2e_work/prefix"
    mkdir -p "$WINEPREFIX"
    start_installer "$program"
fi

photograph start

# Prints "RIGHT BOTTOM", the outer edges of window $1 with its frame, on the screen.
outer_edges() {
    local size left top frame_left frame_right frame_top frame_bottom
    size=$(client_size "$1")
    read -r left top < <(client_position "$1")
    read -r frame_left frame_right frame_top frame_bottom < <(frame_extents "$1")
    echo $((left + ${size%x*} + frame_right)) $((top + ${size#*x} + frame_bottom))
}

# The grip dragged far past the bottom-right corner of the screen (the pointer stops at the edge): the
# window grows until its frame meets the bottom of the screen, and no further.
drag_grip "$window" 1500 1500
size=$(settled_size "$window")
side=${size%x*}
[ "$side" = "${size#*x}" ] || fail "after dragging the grip far down-right the client is $size"
[ "$side" -gt 600 ] || fail "dragging the grip far down-right did not enlarge the window: $size"
read -r right bottom < <(outer_edges "$window")
[ "$bottom" -le $((screen_h + slack)) ] && [ "$right" -le $((screen_w + slack)) ] \
    || fail "the window runs off the ${screen_w}x${screen_h} screen: its frame ends at ($right, $bottom), client $size"
[ "$bottom" -ge $((screen_h - 2 - slack)) ] || fail "the window stopped short of the bottom of the screen, at $bottom"
shot far

# The grip is still on the screen, and dragging it back shrinks the window.
read -r grip_x grip_y < <(grip_on_screen "$window")
[ "$grip_x" -lt "$screen_w" ] && [ "$grip_y" -lt "$screen_h" ] || fail "the grip is off the screen, at ($grip_x, $grip_y)"
drag_grip "$window" -200 -200
size=$(settled_size "$window")
[ "${size%x*}" = "${size#*x}" ] && [ "${size%x*}" -lt "$side" ] \
    || fail "dragging the grip back by (-200, -200) left the client at $size, from ${side}x$side"

# Asked by the window manager for far more than the screen holds, the Linux program's window is given
# no more than fits it, frame included: the window's size hints say so. Under Wine the manager sizes the
# window as it is asked, whatever the program wants.
if [ -z "$prefix" ]; then
    xdotool windowsize "$window" 3000 3000
    size=$(settled_size "$window")
    read -r frame_left frame_right frame_top frame_bottom < <(frame_extents "$window")
    [ "${size%x*}" = "${size#*x}" ] || fail "asked for 3000 x 3000 from outside, the client is $size"
    [ $((${size#*x} + frame_top + frame_bottom)) -le "$screen_h" ] \
        || fail "asked for 3000 x 3000 from outside, the client became $size, too high for the screen with its frame"
fi

# Made 700 x 700 and then 600 x 600 from outside, as a frame drag does: INSTALL, SELECT ALL and the grip
# are drawn where a 600 x 600 window has them, as at the start. The window is redrawn when the program
# has caught up, so the check waits for it.
client_is() {
    [ "$(client_size "$1")" = "$2" ]
}

# Whether INSTALL, SELECT ALL and the grip in the window now look as in the start's picture; sets
# mismatch to the first that does not.
drawn_as_at_start() {
    local part x y w h region changed
    shot now
    for part in "INSTALL|830 725 140 170" "SELECT_ALL|800 215 130 60" "grip|940 940 60 60"; do
        read -r x y w h <<< "${part#*|}"
        region="$((w * 6 / 10))x$((h * 6 / 10))+$((x * 6 / 10))+$((y * 6 / 10))"
        changed=$(differing "$e2e_work/start.png" "$e2e_work/now.png" "$region")
        if [ "$changed" -gt 20 ]; then
            mismatch="${part%%|*} differs from the start in $changed pixels"
            return 1
        fi
    done
}

for side in 700 600; do
    xdotool windowsize "$window" "$side" "$side"
    eventually client_is "$window" "${side}x$side" || fail "the window did not become $side x $side"
    photograph "outside_$side"
done
eventually drawn_as_at_start || fail "after 700 then 600 from outside: $mismatch"

# Closed, it ends with exit code 0; under Wine its server is let go before the next test's screen.
stop_installer
[ -z "$prefix" ] || wineserver --wait

echo "resizing on a wide screen as expected"
