#!/usr/bin/env bash
# The real program: SUPPORT opens the support panel over the main screen; its faces answer the mouse;
# two clicks on MAIL and two on DISCORD hand the support e-mail and the invite link to the desktop's URL
# handler (a recording xdg-open first on PATH), and the panel stays open throughout.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
mkdir -p "$WINEPREFIX" "$e2e_work/bin"
opened="$e2e_work/opened.txt"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >> "%s"\n' "$opened" > "$e2e_work/bin/xdg-open"
chmod +x "$e2e_work/bin/xdg-open"
export PATH="$e2e_work/bin:$PATH"

# Points are pixels of the 600 x 600 client area (u = 6).

# Takes shots named $1 for up to 4 s until pixel ($2, $3) is within 3 of "rrggbb" $4 in every channel,
# as a repaint may come a little after the mouse; fails with the description $5 otherwise.
expect_pixel() {
    local got tries=0
    while :; do
        shot "$1"
        got=$(pixel_hex "$e2e_work/$1.png" "$2" "$3")
        near "$got" "$4" 3 && return
        tries=$((tries + 1)); [ $tries -lt 20 ] || fail "pixel ($2, $3) of $1.png is $got, not $4 ($5)"
        sleep 0.2
    done
}

# Waits up to 5 s for the recording to hold $1 lines.
wait_for_lines() {
    local tries=0
    until [ -f "$opened" ] && [ "$(wc -l < "$opened")" -ge "$1" ]; do
        tries=$((tries + 1)); [ $tries -lt 50 ] || fail "the URL handler got $(cat "$opened" 2>/dev/null | wc -l) addresses, not $1"
        sleep 0.1
    done
    sleep 0.3
    [ "$(wc -l < "$opened")" -eq "$1" ] || fail "the URL handler got more than $1 addresses"
}

start_installer "$program"

# Face colours over the background 111111: text AAA6A6 at alpha 0.5 idle, at 0.75 under the mouse.
idle=5e5c5c
hover=807d7d

click_button_for_panel SUPPORT
expect_pixel panel 63 120 "$idle" "DISCORD face"
expect_pixel panel 63 240 "$idle" "MAIL face"
expect_pixel panel 300 560 111111 "panel background"

move_to "$window" 90 100
expect_pixel hover 63 120 "$hover" "DISCORD face under the mouse"
expect_pixel hover 63 240 "$idle" "MAIL face while the mouse is on DISCORD"

escape() { /usr/bin/python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe="()"))' "$1"; }
cpu=$(sed -n 's/^model name[[:space:]]*: *//p' /proc/cpuinfo | head -n1 | sed 's/[[:space:]]*$//')
device=$(sed -n 's/^Hardware[[:space:]]*: *//p' /proc/cpuinfo | head -n1 | sed 's/[[:space:]]*$//')
body=$(printf 'Product: Nimbral2 2.3.0\nOperating System: Linux\nDevice: %s\nCPU: %s\n\nYour problem, and the steps to recreate it, if possible:\n_' "$device" "$cpu")
mail="mailto:support@velmora.example?subject=Nimbral2%20help&body=$(escape "${body%_}")"
invite="https://discord.velmora.example/invite/velmora"

click_button MAIL
wait_for_lines 1
click_button MAIL
wait_for_lines 2
click_button DISCORD
wait_for_lines 3
click_button DISCORD
wait_for_lines 4

expected=$(printf '%s\n%s\n%s\n%s' "$mail" "$mail" "$invite" "$invite")
[ "$(cat "$opened")" = "$expected" ] || fail "the URL handler got:
$(cat "$opened")
expected:
$expected"

expect_pixel after 63 240 "$idle" "MAIL face after the clicks"
expect_pixel after 300 560 111111 "panel background after the clicks"
kill -0 "$pid" 2> /dev/null || fail "the installer ended"

stop_installer

echo "support panel behaviour as expected"
