#!/usr/bin/env bash
# Changes after the first frame reach the screen under Wine: a click turns the probe window from red to
# green, and back on a second click. Without the platform layer's repaint flush the click changes
# nothing on screen, which is what the flush is for; once Wine implements the vertical-blank wait that
# the framework relies on, that half fails and the flush can go.
# Usage: wine_repaint_test.sh REPAINT_PROBE_EXE WINE_PREFIX
set -euo pipefail
probe=$1 prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/wine_env.sh"
export WINEPREFIX=$prefix

start_display

# Starts the probe with arguments $@, clicks it twice and prints the centre colour before, after the
# first and after the second click.
colours_around_clicks() {
    wine "$probe" "$@" > "$e2e_work/probe.log" 2>&1 &
    local pid=$! window left top shot
    e2e_pids+=($pid)
    window=$(window_of "$pid")
    settled_size "$window" > /dev/null
    read -r left top < <(client_position "$window")
    for shot in 0 1 2; do
        if [ "$shot" -gt 0 ]; then
            xdotool mousemove $((left + 100)) $((top + 100)) click 1
        fi
        sleep 1
        screenshot "$window" "$e2e_work/shot$shot.png"
        printf '%s ' "$(pixel_hex "$e2e_work/shot$shot.png" 100 100)"
    done
    close_window "$window"
    wait_for_exit "$pid"
    echo
}

with_flush=$(colours_around_clicks)
[ "$with_flush" = "ff0000 00ff00 ff0000 " ] || fail "with the flush the probe showed: $with_flush"

without_flush=$(colours_around_clicks --without-flush)
[ "$without_flush" = "ff0000 ff0000 ff0000 " ] || fail "without the flush the probe showed: $without_flush"

echo "clicks change the window under Wine with the flush ($with_flush), not without ($without_flush)"
