#!/usr/bin/env bash
# The real program never runs a program that is named like one of its links. Programs are planted at the
# four addresses taken as relative names (https: and velmora.example as folders) in the folder the program
# starts in and in the folder that BROWSE opens; SETTINGS, BROWSE, Cancel, X, then WEBSITE, MANUAL,
# DISCORD and MAIL must each hand their address to the desktop's URL handler (a recording xdg-open first
# on PATH) as its one argument, and no planted program may run.
set -euo pipefail
program=$(realpath "$1")  # the program starts in a folder of its own
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
vst3="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
start_folder="$e2e_work/start"
marker="$e2e_work/planted_ran"
opened="$e2e_work/opened.txt"
mkdir -p "$vst3" "$start_folder" "$e2e_work/bin"

printf '#!/bin/sh\nprintf "count=%%s argument=%%s\\n" "$#" "$1" >> "%s"\n' "$opened" > "$e2e_work/bin/xdg-open"
chmod +x "$e2e_work/bin/xdg-open"
export PATH="$e2e_work/bin:$PATH"

website="https://velmora.example/products/nimbral2"
manual="https://velmora.example/manuals/Nimbral2-Manual.pdf"
invite="https://discord.velmora.example/invite/velmora"

# The support e-mail's address is longer than a file name may be, so nothing can be planted for it.
plant() {
    local folder=$1 address=$2
    mkdir -p "$folder/$(dirname "$address")"
    printf '#!/bin/sh\necho "%s" >> "%s"\n' "$address" "$marker" > "$folder/$address"
    chmod +x "$folder/$address"
}
for folder in "$start_folder" "$vst3"; do
    for address in "$website" "$manual" "$invite"; do plant "$folder" "$address"; done
done

# Waits up to 10 s for the recording to hold $1 lines.
wait_for_lines() {
    local tries=0
    until [ -f "$opened" ] && [ "$(wc -l < "$opened")" -ge "$1" ]; do
        tries=$((tries + 1))
        [ $tries -lt 100 ] || fail "the URL handler got $(cat "$opened" 2> /dev/null | wc -l) addresses, not $1; planted programs run: $(cat "$marker" 2> /dev/null)"
        sleep 0.1
    done
}

cd "$start_folder"
start_installer "$program"
cd - > /dev/null

click_button_for_panel SETTINGS
click_button BROWSE_VST3     # the dialog opens in the VST3 folder
chooser=""
for _ in $(seq 100); do
    chooser=$(xdotool search --onlyvisible --name '^Choose the VST3 install folder$' 2> /dev/null | head -n1 || true)
    [ -n "$chooser" ] && break
    sleep 0.1
done
[ -n "$chooser" ] || fail "no folder chooser titled 'Choose the VST3 install folder'"
sleep 1
xdotool windowactivate --sync "$chooser" 2> /dev/null || true
xdotool key --clearmodifiers Escape
for _ in $(seq 50); do
    xdotool search --onlyvisible --name '^Choose the VST3 install folder$' > /dev/null 2>&1 || break
    sleep 0.1
done
xdotool search --onlyvisible --name '^Choose the VST3 install folder$' > /dev/null 2>&1 && fail "the folder chooser did not close"
# The program learns that the chooser has gone a moment later, which nothing on its screen shows.
sleep 0.5

click_button_for_panel CLOSE
click_button WEBSITE
wait_for_lines 1
click_button MANUAL
wait_for_lines 2
click_button_for_panel SUPPORT
click_button DISCORD
wait_for_lines 3
click_button MAIL
wait_for_lines 4
sleep 0.5

[ ! -e "$marker" ] || fail "planted programs ran: $(cat "$marker")"
expected=$(printf 'count=1 argument=%s\ncount=1 argument=%s\ncount=1 argument=%s' "$website" "$manual" "$invite")
[ "$(head -n 3 "$opened")" = "$expected" ] || fail "the URL handler got:
$(cat "$opened")"
sed -n 4p "$opened" | grep -q '^count=1 argument=mailto:support@velmora.example?subject=Nimbral2%20help&body=Product%3A' \
    || fail "the support e-mail reached the handler as: $(sed -n 4p "$opened")"
[ "$(wc -l < "$opened")" -eq 4 ] || fail "the URL handler got more than four addresses"

stop_installer

echo "links as expected"
