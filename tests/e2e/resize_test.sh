#!/usr/bin/env bash
# Resizing on a wide screen (1600 x 900): the painted grip dragged far down-right stops where the
# window's frame meets the edge of the screen, with the grip still on the screen to drag it back. The
# Linux program, or with a Wine prefix given, the Windows one under Wine.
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
    start_installer wine "$program"
else
    export WINEPREFIX="$e2e_work/prefix"
    mkdir -p "$WINEPREFIX"
    start_installer "$program"
fi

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

echo "resizing on a wide screen as expected"
