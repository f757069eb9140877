#!/usr/bin/env bash
# The Windows program's window under Wine, as tests/e2e/window_test.sh checks the Linux one: title, a
# 600 x 600 client area centred on the screen, arguments ignored, two copies side by side, and a close
# request that ends the process with exit code 0. Resizing is left out: under Wine the X window manager
# resizes the window's frame itself, which Windows would leave to the program.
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

read -r x y < <(client_position "$window")
centre_x=$((x + 300)); centre_y=$((y + 300))
[ $((centre_x - 640)) -le 20 ] && [ $((640 - centre_x)) -le 20 ] || fail "not centred across: client at $x"
[ $((centre_y - 512)) -le 40 ] && [ $((512 - centre_y)) -le 40 ] || fail "not centred down: client at $y"

# A second copy opens its own window; neither learns of the other.
wine "$program" > "$e2e_work/second.log" 2>&1 &
second=$!; e2e_pids+=($second)
second_window=$(window_of "$second")
[ "$second_window" != "$window" ] || fail "the second copy has no window of its own"
[ "$(settled_size "$second_window")" = "600x600" ] || fail "second window is $(client_size "$second_window")"
[ "$(xdotool search --onlyvisible --name '^vel_installer$' | wc -l)" -eq 2 ] || fail "two windows expected"

close_window "$window"
wait_for_exit "$first"
[ "$exit_code" = "0" ] || fail "closing the first window ended it with exit code $exit_code"
kill -0 "$second" 2> /dev/null || fail "closing the first copy ended the second"

close_window "$second_window"
wait_for_exit "$second"
[ "$exit_code" = "0" ] || fail "closing the second window ended it with exit code $exit_code"

echo "window behaviour under Wine as expected"
