# Shared by the end-to-end tests: a private X display with a light window manager, and helpers to start
# the program, find, measure, click, photograph and close its windows, and read colours off the pictures. Source it; it cleans up on exit.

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

# Starts Xvfb on a free display, with a screen of $1 ("WIDTHxHEIGHT", by default 1280x1024), and openbox
# on it; exports DISPLAY.
start_display() {
    local screen=${1:-1280x1024}
    exec 5> "$e2e_work/display"
    Xvfb -displayfd 5 -screen 0 "${screen}x24" -nolisten tcp > "$e2e_work/xvfb.log" 2>&1 &
    e2e_pids+=($!)
    local tries=0
    while [ ! -s "$e2e_work/display" ]; do
        tries=$((tries + 1)); [ $tries -lt 100 ] || fail "Xvfb did not start"; sleep 0.1
    done
    export DISPLAY=":$(head -n1 "$e2e_work/display")"
    # A busy machine can keep the window manager from coming up at the first go: it is started again
    # when it has ended, and its log is shown when it never comes up.
    local manager="" starts=0
    tries=0
    until wmctrl -m > /dev/null 2>&1; do
        if [ -z "$manager" ] || ! kill -0 "$manager" 2> /dev/null; then
            starts=$((starts + 1))
            [ $starts -le 3 ] || fail "openbox did not start: $(tail -n 5 "$e2e_work/openbox.log")"
            openbox >> "$e2e_work/openbox.log" 2>&1 &
            manager=$!
            e2e_pids+=($manager)
        fi
        tries=$((tries + 1))
        [ $tries -lt 300 ] || fail "openbox did not start: $(tail -n 5 "$e2e_work/openbox.log")"
        sleep 0.1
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

# Prints "LEFT RIGHT TOP BOTTOM", the widths of the frame that the window manager draws around window $1.
frame_extents() {
    xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/^.* = //p' | tr -d ','
}

# Saves a screenshot of a window's client area to $2.
screenshot() {
    /usr/bin/import -window "$1" "$2"
}

# Prints the colour of pixel ($2, $3) of image $1 as lower-case hex "rrggbb".
pixel_hex() {
    /usr/bin/convert "$1" -format "%[hex:p{$2,$3}]" info: | tr 'A-F' 'a-f' | cut -c1-6
}

# Prints "rrggbb" of Palette colour $1 at alpha byte $2 over the background #111111.
blended() {
    local colour=$1 alpha=$2 shift
    for shift in 16 8 0; do
        local c=$(( (0x$colour >> shift) & 255 ))
        printf '%02x' $(( (0x11 * (255 - alpha) + c * alpha + 127) / 255 ))
    done
}

# Whether two "rrggbb" colours differ by at most $3 (default 2) in every channel.
near() {
    local a=$1 b=$2 tolerance=${3:-2} shift
    for shift in 16 8 0; do
        local d=$(( ((0x$a >> shift) & 255) - ((0x$b >> shift) & 255) ))
        [ ${d#-} -le "$tolerance" ] || return 1
    done
}

# Prints how many pixels differ between the same region (WxH+X+Y) of images $1 and $2.
differing() {
    /usr/bin/convert "$1" -crop "$3" +repage "$e2e_work/a.png"
    /usr/bin/convert "$2" -crop "$3" +repage "$e2e_work/b.png"
    /usr/bin/compare -metric AE "$e2e_work/a.png" "$e2e_work/b.png" null: 2>&1 || true
}

# Runs the command $@ until it succeeds, for up to 20 s, and fails when it never does: what the program
# shows after a click takes what it takes on a loaded machine, so a test waits on what it checks.
eventually() {
    local tries=0
    until "$@"; do
        tries=$((tries + 1)); [ $tries -lt 100 ] || return 1
        sleep 0.2
    done
}

# Moves the pointer to a point of a window's client area and gives the program $4 seconds (default 0.3)
# to answer, e.g. to light what lies under it.
move_to() {
    local window=$1 x=$2 y=$3 pause=${4:-0.3} left top
    read -r left top < <(client_position "$window")
    xdotool mousemove $((left + x)) $((top + y)); sleep "$pause"
}

# Clicks at a point of a window's client area. On a loaded machine a press that comes before the program
# has answered the pointer's move (by lighting what lies under it) can miss, so the click waits until
# the window has settled. What the click does is for the caller to wait on.
click_at() {
    move_to "$1" "$2" "$3" 0
    eventually window_is_steady "$1" || fail "window $1 did not settle before a click at ($2, $3)"
    xdotool click 1
}

# The buttons of the main screen and of the panels, each by the centre of its rectangle in tenths of the
# layout unit u, a hundredth of the square client's side (u = 6 pixels in a 600-pixel window).
declare -A e2e_buttons=(
    [EULA]="120 760"     [WEBSITE]="290 760"  [SETTINGS]="460 760"   # the side buttons
    [MANUAL]="120 810"   [SUPPORT]="290 810"  [CHANGES]="460 810"
    [INSTALL]="910 785"  [SELECT_ALL]="865 245"
    [VST3]="265 350"     [CLAP]="735 350"     [AAX]="265 470"        # the format boxes
    [CLOSE]="920 55"                                                 # every panel's X
    [DISCORD]="150 200"  [MAIL]="150 400"                            # the support panel
    [BROWSE_VST3]="880 185" [BROWSE_CLAP]="880 250" [BROWSE_AAX]="880 315"   # the settings panel
)

# Prints "X Y", pixel ($1, $2) in tenths of u of window $3's client area at its present size.
unit_point() {
    local side
    side=$(client_size "$3")
    side=${side%x*}
    echo $(( ($1 * side + 500) / 1000 )) $(( ($2 * side + 500) / 1000 ))
}

# Prints "X Y", the centre of button $1 (a name of the table above) in the program's window.
button_centre() {
    [ -n "${e2e_buttons[$1]:-}" ] || fail "no button named $1"
    unit_point ${e2e_buttons[$1]} "$window"
}

# Clicks button $1 (a name of the table above) in the program's window.
click_button() {
    local x y
    read -r x y < <(button_centre "$1")
    click_at "$window" "$x" "$y"
}

# Prints the region "WxH+X+Y" of the program's window for the rectangle ($1, $2, $3, $4) in tenths of u.
unit_region() {
    local x y right bottom
    read -r x y < <(unit_point "$1" "$2" "$window")
    read -r right bottom < <(unit_point $(($1 + $3)) $(($2 + $4)) "$window")
    echo "$((right - x))x$((bottom - y))+$x+$y"
}

# Whether the format boxes' area of the program's window now differs from the same area of image $1 in
# more than 1000 pixels, as when a panel opens over the main screen or closes again; sets changed_pixels.
boxes_differ_from() {
    screenshot "$window" "$e2e_work/now.png"
    changed_pixels=$(differing "$1" "$e2e_work/now.png" "$(unit_region 40 300 920 220)")
    [ "$changed_pixels" -gt 1000 ]
}

# Clicks button $1 and waits until the format boxes' area changes: the side button's panel has opened
# over the main screen, or the X has closed it.
click_button_for_panel() {
    screenshot "$window" "$e2e_work/before_panel.png"
    click_button "$1"
    eventually boxes_differ_from "$e2e_work/before_panel.png" \
        || fail "$1 neither opened nor closed a panel: the boxes' area changed in $changed_pixels pixels"
}

# Clicks format box $1 (VST3, CLAP or AAX) and waits for its selection outline along its top edge.
select_box() {
    local x y
    read -r x y < <(button_centre "$1")
    click_button "$1"
    read -r _ y < <(unit_point 0 $((${e2e_buttons[$1]#* } - 50)) "$window")
    wait_for_pixel "$window" "$x" $((y - 1)) d3c55f "the $1 box's selection outline"
}

# Whether two screenshots of window $1 taken one after the other are the same.
window_is_steady() {
    screenshot "$1" "$e2e_work/steady_a.png"
    sleep 0.1
    screenshot "$1" "$e2e_work/steady_b.png"
    [ "$(/usr/bin/compare -metric AE "$e2e_work/steady_a.png" "$e2e_work/steady_b.png" null: 2>&1 || true)" = 0 ]
}

# Whether the program's window is steady.
screen_is_steady() {
    window_is_steady "$window"
}

# Waits until pixel ($2, $3) of window $1's client area shows colour $4 ("rrggbb"), taking a fresh
# screenshot each time; fails with $5 in the message when it never does.
wait_for_pixel() {
    local window=$1 x=$2 y=$3 colour=$4 what=$5 tries=0 seen
    while :; do
        screenshot "$window" "$e2e_work/pixel.png"
        seen=$(pixel_hex "$e2e_work/pixel.png" "$x" "$y")
        near "$seen" "$colour" && return 0
        tries=$((tries + 1)); [ $tries -lt 50 ] || fail "$what: ($x, $y) shows $seen, not $colour"
        sleep 0.2
    done
}

# Presses the face at point ($2, $3) of window $1's client area, drags off it to ($4, $5), where no
# button is, and releases there: nothing is clicked. The face is lit while it is held, off it too, and
# must go back to its resting colour $6 at the release.
expect_face_rests_after_release_off() {
    local window=$1 x=$2 y=$3 off_x=$4 off_y=$5 rest=$6 left top step
    local pressed; pressed=$(blended 86cf7a 255)
    read -r left top < <(client_position "$window")
    xdotool mousemove $((left + x)) $((top + y))
    eventually window_is_steady "$window" || fail "the window did not settle under the pointer"
    xdotool mousedown 1
    wait_for_pixel "$window" "$x" "$y" "$pressed" "pressed face"
    for step in 1 2 3 4; do
        xdotool mousemove $((left + x + (off_x - x) * step / 4)) $((top + y + (off_y - y) * step / 4))
        sleep 0.05
    done
    wait_for_pixel "$window" "$x" "$y" "$pressed" "face held with the pointer off it"
    xdotool mouseup 1
    wait_for_pixel "$window" "$x" "$y" "$rest" "face after a release off it"
}

# Prints "X Y", the grip's corner dot on the screen for window $1: centred 1.5 u in from the right and the
# bottom edge of its square client area, u = side / 100.
grip_on_screen() {
    local side left top
    side=$(client_size "$1"); side=${side%x*}
    read -r left top < <(client_position "$1")
    echo $((left + side - side * 15 / 1000)) $((top + side - side * 15 / 1000))
}

# Drags the grip that the main screen paints in the bottom-right corner of window $1 by ($2, $3) with the
# real pointer, in ten steps.
drag_grip() {
    local window=$1 dx=$2 dy=$3 from_x from_y step
    read -r from_x from_y < <(grip_on_screen "$window")
    xdotool mousemove "$from_x" "$from_y"
    eventually window_is_steady "$window" || fail "the window did not settle under the pointer"
    xdotool mousedown 1; sleep 0.2
    for step in 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove $((from_x + step * dx / 10)) $((from_y + step * dy / 10)); sleep 0.05
    done
    xdotool mouseup 1
}

# Drags the grip that the main screen paints in the bottom-right corner of window $1's client area by
# (+100, +60) with the real pointer; fails unless the client area ends up square and larger than before.
expect_grip_drag_squares() {
    local window=$1 before size side
    before=$(settled_size "$window")
    side=${before%x*}
    drag_grip "$window" 100 60
    size=$(settled_size "$window")
    [ "${size%x*}" = "${size#*x}" ] || fail "after dragging the painted grip by (+100, +60) the client is $size"
    [ "${size%x*}" -gt "$side" ] || fail "dragging the painted grip did not enlarge the window: $before, then $size"
}

# Starts the program under test with the command $@ (the program itself, or `wine` and the program),
# its output in run.log; sets pid and window, and fails unless the client area settles at 600 x 600.
start_installer() {
    "$@" > "$e2e_work/run.log" 2>&1 &
    pid=$!; e2e_pids+=($pid)
    window=$(window_of "$pid")
    [ "$(settled_size "$window")" = "600x600" ] || fail "client area is $(client_size "$window")"
}

# Waits until the program started by start_installer shows what INSTALL (or UNINSTALL) did: the picture
# in the middle of the 600 x 600 screen, in the active colour or, where a format failed, the warning
# colour; sets result_colour to it. The work takes what it takes on a loaded machine, so the wait ends
# on what the screen shows, or fails when the program ends first.
wait_for_result() {
    while :; do
        kill -0 "$pid" 2> /dev/null || fail "the installer ended before it showed a result"
        screenshot "$window" "$e2e_work/result.png"
        result_colour=$(pixel_hex "$e2e_work/result.png" 300 260)
        case "$result_colour" in 86cf7a | e08a2a) return ;; esac
        sleep 0.2
    done
}

# Clicks INSTALL (UNINSTALL with Shift held) and fails unless the program shows that every selected
# format succeeded.
install_and_expect_success() {
    click_button INSTALL
    wait_for_result
    [ "$result_colour" = "86cf7a" ] || fail "the picture after INSTALL is #$result_colour, not the active colour"
}

# Closes the window that start_installer opened and fails unless the program ends with exit code 0.
stop_installer() {
    close_window "$window"
    wait_for_exit "$pid"
    [ "$exit_code" = "0" ] || fail "the installer ended with exit code $exit_code"
}

# Fails unless the settings file $1 is the one a fresh machine gets: five lines with the default folders.
expect_default_settings() {
    local settings=$1
    [ -f "$settings" ] || fail "no settings file at $settings"
    local note="These are the paths that all Velmora installers will use for their respective formats. Edit them to personal taste, but keep in mind that some formats have specific homes. Use this feature at your own risk; follow the naming and separator conventions exactly as you see them, or you could end up with unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VEL product, a new one with the default locations will be written."
    local indent="                         "
    printf '%s\r\n\r\n%s\r\n%s\r\n%s\r\n' \
        '<?xml version="1.0" encoding="UTF-8"?>' \
        "<Plugin_Manager_Settings Important_Note:=\"$note\"" \
        "${indent}CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\" VST3_Path=\"C:\\Program Files\\Common Files\\VST3\"" \
        "${indent}AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"/>" > "$e2e_work/expected.txt"
    cmp "$settings" "$e2e_work/expected.txt" || fail "the settings file differs from the five expected lines"
}

# Whether INSTALL's face and caption in the program's window differ from those of image $1.
install_caption_differs_from() {
    screenshot "$window" "$e2e_work/now.png"
    [ "$(differing "$1" "$e2e_work/now.png" "$(unit_region 830 725 140 170)")" -gt 0 ]
}

# In the started program, holds Shift, which turns INSTALL into UNINSTALL, and clicks it; closes the
# program and fails unless the three bundles are gone from the Common Files folder $1 and its install
# folders are still there.
uninstall_with_shift() {
    local common=$1 bundle
    click_at "$window" 300 300   # focus without touching a button
    screenshot "$window" "$e2e_work/before_shift.png"
    xdotool keydown shift
    eventually install_caption_differs_from "$e2e_work/before_shift.png" \
        || fail "holding Shift did not turn INSTALL into UNINSTALL"
    install_and_expect_success   # UNINSTALL
    xdotool keyup shift
    stop_installer

    for bundle in "VST3/Nimbral2.vst3" "CLAP/Nimbral2.clap" "Avid/Audio/Plug-Ins/Nimbral2.aaxplugin"; do
        [ ! -e "$common/$bundle" ] || fail "still there after uninstalling: $bundle"
    done
    [ -d "$common/VST3" ] || fail "uninstalling removed the install folder itself"
}

# Saves a screenshot of the program's window as $e2e_work/$1.png; with VEL_E2E_SHOTS set to a folder, a
# copy goes there too, named after the test ("screen_clap.png" for the shot "clap" of screen_test.sh).
shot() {
    screenshot "$window" "$e2e_work/$1.png"
    [ -z "${VEL_E2E_SHOTS:-}" ] || cp "$e2e_work/$1.png" "$VEL_E2E_SHOTS/$(basename "$0" _test.sh)_$1.png"
}

# A shot taken once the screen has stopped changing.
shot_when_steady() {
    eventually screen_is_steady || fail "the screen did not settle for the shot $1"
    shot "$1"
}

# A shot with the pointer parked where it lights nothing (at (50 u, 63.3 u)), so that no face shows its
# hover shade.
photograph() {
    move_to "$window" $(unit_point 500 633 "$window") 0
    shot_when_steady "$1"
}

# Prints the text that OCR reads in the area (x, y, width, height) of image $1: dark text on a lighter
# ground, or light text on a darker one when $6 is "no". The area is turned into enlarged grey dark
# text on white, which is what the reader knows best, and only the letters the text may hold are
# allowed: $7, by default the capitals, digits and marks of the main screen's captions and a small "v"
# (otherwise a small "v" may come back as a yen sign).
read_text() {
    local image=$1 x=$2 y=$3 w=$4 h=$5 dark_text=${6:-yes} letters=${7:-ABCDEFGHIJKLMNOPQRSTUVWXYZv0123456789.,! }
    local negate=""
    [ "$dark_text" = yes ] || negate="-negate"
    /usr/bin/convert "$image" -crop "${w}x${h}+${x}+${y}" +repage -colorspace Gray -normalize $negate \
        -resize 300% -bordercolor white -border 20 "$e2e_work/ocr.png"
    tesseract "$e2e_work/ocr.png" - --psm 6 -c tessedit_char_whitelist="$letters" \
        2> /dev/null | tr -s ' \n' ' ' | sed 's/ *$//'
}

# Fails unless OCR reads the main screen's header off image $1 of a square client $2 pixels wide: the
# title, the version line under it and, top right, "PLUGIN MANAGER" over the installer's own version.
# The areas are a 1000-pixel window's (u = 10), scaled to the side; the installer's version is 2u high,
# which the reader reads well from such a window on, not in a 600-pixel one.
expect_header_texts() {
    local image=$1 side=$2 text
    local letters='ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789. '
    local texts=("35 80 920 80|NIMBRAL2 DEMO" "35 160 500 45|Version 2.3.0 for Windows"
                 "745 15 250 30|PLUGIN MANAGER" "745 45 120 20|v1.3.0")
    local entry x y w h
    for entry in "${texts[@]}"; do
        read -r x y w h <<< "${entry%%|*}"
        text=$(read_text "$image" $((x * side / 1000)) $((y * side / 1000)) $((w * side / 1000)) \
            $((h * side / 1000)) no "$letters")
        [ "$text" = "${entry#*|}" ] || fail "the header reads '$text' where it says '${entry#*|}'"
    done
}

# Fails unless the 600 x 600 client area of window $1 lies in the middle of the 1280 x 1024 screen.
expect_centred() {
    local x y centre_x centre_y
    read -r x y < <(client_position "$1")
    centre_x=$((x + 300)); centre_y=$((y + 300))
    [ $((centre_x - 640)) -le 20 ] && [ $((640 - centre_x)) -le 20 ] || fail "not centred across: client at $x"
    [ $((centre_y - 512)) -le 40 ] && [ $((512 - centre_y)) -le 40 ] || fail "not centred down: client at $y"
}

# With a first copy running (process $first, window $window), starts a second with the command $@;
# fails unless it opens a window of its own and closing each window ends only its own copy, with exit
# code 0.
expect_second_copy_apart() {
    local second second_window
    "$@" > "$e2e_work/second.log" 2>&1 &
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
}

# Asks the window manager to close a window (WM_DELETE_WINDOW), as the title bar's close button does.
close_window() {
    wmctrl -i -c "$1"
}

# Waits for child process $1 to end and sets exit_code to its exit code. A program asked to close ends
# once it has done what it was doing, which a loaded machine can slow down many times over, so there is
# no time budget here: one that never ends is stopped by the test's time limit in CTest.
wait_for_exit() {
    exit_code=0
    wait "$1" || exit_code=$?
}
