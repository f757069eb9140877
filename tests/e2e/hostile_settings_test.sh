#!/usr/bin/env bash
# The real program against hostile settings files: a named pipe, a link to /dev/zero, 30,000 nested
# elements, a document type declaration naming a pipe, 28 malformed bytes that a parser of the framework's
# loops on for good, and a path on a drive the machine does not have.
# Each time the window must come up at once, closing must end the program with exit code 0, and the
# prefix must be exactly as it was laid: the file untouched and no folder created.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display

# Every entry of the prefix with its kind, size and checksum (pipes and links are not followed).
state_of() {
    find "$1" -mindepth 1 -printf '%P %y %s\n' | sort
    find "$1" -type f -exec sha256sum {} + | sort
}

settings_xml() {
    printf '<Plugin_Manager_Settings VST3_Path="%s" CLAP_Path="C:\\CLAP" AAX_Path="C:\\AAX"/>' "$1"
}

lay_case() {
    local prefix=$1 what=$2
    local maker="$prefix/drive_c/ProgramData/Velmora"
    local settings="$maker/PluginManagerSettings.txt"
    mkdir -p "$maker" "$prefix/drive_c/CLAP" "$prefix/drive_c/AAX" # only the VST3 path is of interest
    case "$what" in
        pipe) mkfifo "$settings" ;;
        dev-zero) ln -s /dev/zero "$settings" ;;
        nested) /usr/bin/python3 -c 'import sys; sys.stdout.write("<a>" * 30000 + "</a>" * 30000)' > "$settings" ;;
        doctype-pipe)
            mkfifo "$prefix/pipe"
            { printf '<!DOCTYPE r SYSTEM "%s">' "$prefix/pipe"; settings_xml '&p;'; } > "$settings" ;;
        malformed) printf '<?><r>\xee</&?>\r\n\r\n<lu>l<?F?>\xf9\x90' > "$settings" ;;
        missing-drive) settings_xml 'D:\Plugins\VST3' > "$settings" ;;
    esac
}

for what in pipe dev-zero nested doctype-pipe malformed missing-drive; do
    export WINEPREFIX="$e2e_work/prefix-$what"
    mkdir -p "$WINEPREFIX"
    lay_case "$WINEPREFIX" "$what"
    before=$(state_of "$WINEPREFIX")

    "$program" > "$e2e_work/$what.log" 2>&1 &
    pid=$!; e2e_pids+=($pid)
    window=$(window_of "$pid")
    [ "$(settled_size "$window")" = "600x600" ] || fail "$what: client area is $(client_size "$window")"

    close_window "$window"
    wait_for_exit "$pid"
    [ "$exit_code" = "0" ] || fail "$what: closing ended the program with exit code $exit_code"
    [ "$(state_of "$WINEPREFIX")" = "$before" ] || fail "$what: the prefix changed:
$(diff <(echo "$before") <(state_of "$WINEPREFIX") || true)"
done

echo "hostile settings files left as they were; the program started each time"
