#!/usr/bin/env bash
# The real program in a real window: its title and square 600 x 600 client area, centred; faces that go
# back to rest after a press released off them; a square client after resizes with the painted corner
# grip, through the window manager and through the frame's corner; two copies side by side; a close
# request through the window manager ends the process with exit code 0. The first window that appears
# is the main window itself, at its size and place: no other window of the program flashes up before it.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
mkdir -p "$WINEPREFIX"

watch_maps
"$program" --ignored-argument -x > "$e2e_work/first.log" 2>&1 &
first=$!; e2e_pids+=($first)
window=$(window_of "$first")

[ "$(xdotool getwindowname "$window")" = "vel_installer" ] || fail "title is '$(xdotool getwindowname "$window")'"
[ "$(settled_size "$window")" = "600x600" ] || fail "client area is $(client_size "$window"), not 600x600"

expect_centred "$window"

sleep 0.5
[ "$(count_maps)" = "1" ] || fail "$(count_maps) windows were mapped at start, not only the main window"

screenshot "$window" "$e2e_work/start.png"
[ "$(pixel_hex "$e2e_work/start.png" 300 300)" = "111111" ] || fail "background is not #111111"

# A press dragged off a face and released elsewhere clicks nothing and leaves no face lit: a side
# button, INSTALL and SELECT ALL.
expect_face_rests_after_release_off "$window" 29 456 300 380 "$(blended aaa6a6 128)"
expect_face_rests_after_release_off "$window" 521 471 300 380 "$(blended aaa6a6 128)"
expect_face_rests_after_release_off "$window" 467 147 300 380 "$(blended aaa6a6 26)"

# The grip that the main screen paints resizes the window and keeps it square.
expect_grip_drag_squares "$window"

# A resize through the window manager keeps the client square.
xdotool windowsize "$window" 750 700
size=$(settled_size "$window")
w=${size%x*}; h=${size#*x}
[ "$w" = "$h" ] || fail "after a window-manager resize to 750x700 the client is $size"
[ "$w" -ge 700 ] || fail "the window-manager resize was undone: $size"

xdotool windowsize "$window" 520 640
size=$(settled_size "$window")
[ "${size%x*}" = "${size#*x}" ] || fail "after a window-manager resize to 520x640 the client is $size"

# So does a drag of the corner grip of the window's frame, just below the client's bottom-right corner.
before=$(settled_size "$window")
read -r x y < <(client_position "$window")
side=${before%x*}
grip_x=$((x + side - 4)); grip_y=$((y + side + 3))
xdotool mousemove "$grip_x" "$grip_y"; sleep 0.2
xdotool mousedown 1; sleep 0.2
for step in 1 2 3 4 5 6 7 8; do
    xdotool mousemove $((grip_x + step * 10)) $((grip_y + step * 3)); sleep 0.05
done
xdotool mouseup 1
size=$(settled_size "$window")
[ "${size%x*}" = "${size#*x}" ] || fail "after dragging the corner grip the client is $size"
[ "$size" != "$before" ] || fail "the corner grip did not resize the window ($size)"

# A second copy opens its own window; neither learns of the other.
expect_second_copy_apart "$program"

echo "window behaviour as expected"
