# Shared by the end-to-end tests: a private X display with a light window manager, and helpers to find,
# measure, photograph and close the program's windows. Source it; it cleans up on exit.

e2e_work=$(mktemp -d /tmp/vel_e2e.XXXXXX)
e2e_pids=()

e2e_cleanup() {
    local pid
    for pid in "${e2e_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$e2e_work"
}
trap e2e_cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Starts Xvfb on a free display and openbox on it; exports DISPLAY.
start_display() {
    exec 5> "$e2e_work/display"
    Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp > "$e2e_work/xvfb.log" 2>&1 &
    e2e_pids+=($!)
    local tries=0
    while [ ! -s "$e2e_work/display" ]; do
        tries=$((tries + 1)); [ $tries -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$e2e_work/display")"
    openbox > "$e2e_work/openbox.log" 2>&1 &
    e2e_pids+=($!)
    tries=0
    until wmctrl -m > /dev/null 2>&1; do
        tries=$((tries + 1)); [ $tries -lt 100 ] || fail "openbox did not start"; sleep 0.1
    done
}

# Records every top-level window that gets mapped on the display from now on (a managed window is
# mapped as its window manager's frame); count_maps prints how many so far.
watch_maps() {
    xev -root -event substructure > "$e2e_work/maps.log" 2>&1 &
    e2e_pids+=($!)
    sleep 0.3
}

count_maps() {
    grep -c '^MapNotify' "$e2e_work/maps.log" || true
}

# Prints the id of the visible window of process $1 once it is mapped.
window_of() {
    local pid=$1 tries=0 id
    while :; do
        id=$(xdotool search --onlyvisible --pid "$pid" 2> /dev/null | head -n1 || true)
        [ -n "$id" ] && { echo "$id"; return; }
        kill -0 "$pid" 2> /dev/null || fail "process $pid ended before showing a window"
        tries=$((tries + 1)); [ $tries -lt 200 ] || fail "no window for process $pid"
        sleep 0.1
    done
}

# Prints "WIDTHxHEIGHT" of a window's client area.
client_size() {
    xdotool getwindowgeometry "$1" | sed -n 's/^ *Geometry: //p'
}

# Prints "X Y" of a window's client area on the screen.
client_position() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF} END {print x, y}'
}

# Waits until a window's client size stops changing and prints it.
settled_size() {
    local previous="" current tries=0
    while :; do
        sleep 0.3
        current=$(client_size "$1")
        [ "$current" = "$previous" ] && { echo "$current"; return; }
        previous=$current
        tries=$((tries + 1)); [ $tries -lt 30 ] || { echo "$current"; return; }
    done
}

# Saves a screenshot of a window's client area to $2.
screenshot() {
    /usr/bin/import -window "$1" "$2"
}

# Prints the colour of pixel ($2, $3) of image $1 as lower-case hex "rrggbb".
pixel_hex() {
    /usr/bin/convert "$1" -format "%[hex:p{$2,$3}]" info: | tr 'A-F' 'a-f' | cut -c1-6
}

# Clicks at a point of a window's client area.
click_at() {
    local window=$1 x=$2 y=$3 left top
    read -r left top < <(client_position "$window")
    xdotool mousemove $((left + x)) $((top + y)); sleep 0.2
    xdotool click 1; sleep 0.3
}

# Prints the text that OCR reads in the area (x, y, width, height) of image $1: dark text on a lighter
# ground, or light text on a darker one when $6 is "no". The area is turned into enlarged grey dark
# text on white, which is what the reader knows best, and only the letters the main screen writes are
# allowed (otherwise a small "v" may come back as a yen sign).
read_text() {
    local image=$1 x=$2 y=$3 w=$4 h=$5 dark_text=${6:-yes} negate=""
    [ "$dark_text" = yes ] || negate="-negate"
    /usr/bin/convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -normalize $negate \
        -resize 300% -bordercolor white -border 20 "$e2e_work/ocr.png"
    tesseract "$e2e_work/ocr.png" - --psm 6 -c tessedit_char_whitelist='ABCDEFGHIJKLMNOPQRSTUVWXYZv0123456789.,! ' \
        2> /dev/null | tr -s ' \n' ' ' | sed 's/ *$//'
}

# Asks the window manager to close a window (WM_DELETE_WINDOW), as the title bar's close button does.
close_window() {
    wmctrl -i -c "$1"
}

# Waits for child process $1 to end (killing it after 20 s) and sets exit_code to its exit code.
wait_for_exit() {
    local pid=$1
    (sleep 20; kill -9 "$pid") > /dev/null 2>&1 &
    local watchdog=$!
    exit_code=0
    wait "$pid" || exit_code=$?
    pkill -P "$watchdog" 2> /dev/null || true
    kill "$watchdog" 2> /dev/null || true
}
