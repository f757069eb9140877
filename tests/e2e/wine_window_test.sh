#!/usr/bin/env bash
# The Windows program's window under Wine, as tests/e2e/window_test.sh checks the Linux one: title, a
# 600 x 600 client area centred on the screen, arguments ignored, faces that go back to rest after a
# press released off them, the painted corner grip that resizes the window square, the header's texts,
# two copies side by side, and a close request that ends the process with exit code 0. Resizing through
# the frame is checked no further than the header needs: under Wine the X window manager resizes the
# window's frame itself, which Windows would leave to the program.
# Usage: wine_window_test.sh VEL_INSTALLER_EXE WINE_PREFIX
set -euo pipefail
program=$1 prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/wine_env.sh"
export WINEPREFIX=$prefix

start_display

wine "$program" --ignored-argument -x > "$e2e_work/first.log" 2>&1 &
first=$!; e2e_pids+=($first)
window=$(window_of "$first")

[ "$(xdotool getwindowname "$window")" = "vel_installer" ] || fail "title is '$(xdotool getwindowname "$window")'"
[ "$(settled_size "$window")" = "600x600" ] || fail "client area is $(client_size "$window"), not 600x600"

expect_centred "$window"

# A press dragged off a face and released elsewhere clicks nothing and leaves no face lit: a side
# button, INSTALL and SELECT ALL.
expect_face_rests_after_release_off "$window" 29 456 300 380 "$(blended aaa6a6 128)"
expect_face_rests_after_release_off "$window" 521 471 300 380 "$(blended aaa6a6 128)"
expect_face_rests_after_release_off "$window" 467 147 300 380 "$(blended aaa6a6 26)"

# The grip that the main screen paints resizes the window and keeps it square.
expect_grip_drag_squares "$window"

# The header's texts, as the Linux screen test reads them, in a window made large enough for the
# installer's own small version.
xdotool windowsize "$window" 1000 1000
[ "$(settled_size "$window")" = "1000x1000" ] || fail "the window did not grow to 1000 x 1000"
photograph header
expect_header_texts "$e2e_work/header.png" 1000

# A second copy opens its own window; neither learns of the other.
expect_second_copy_apart wine "$program"

echo "window behaviour under Wine as expected"
