#!/usr/bin/env bash
# The Windows program under Wine against settings files that are no document it writes: 28 malformed
# bytes that a parser of the framework's loops on for good, and a document type declaration. Each time
# the window must come up at once, closing must end the program with exit code 0, and the file must stay
# as it was. The run's prefix is left as the test found it.
# Usage: wine_hostile_settings_test.sh VEL_INSTALLER_EXE WINE_PREFIX
set -euo pipefail
program=$1 prefix=$2
here=$(cd "$(dirname "$0")" && pwd)
source "$here/x_session.sh"
source "$here/wine_env.sh"
export WINEPREFIX=$prefix
maker="$WINEPREFIX/drive_c/ProgramData/Velmora"
settings="$maker/PluginManagerSettings.txt"

mkdir -p "$maker"
kept="$e2e_work/kept-settings"
[ -e "$settings" ] && mv "$settings" "$kept"
restore_settings() {
    rm -f "$settings"
    [ -e "$kept" ] && mv "$kept" "$settings"
    return 0
}
trap 'restore_settings; e2e_cleanup' EXIT

start_display

lay_case() {
    case "$1" in
        malformed) printf '<?><r>\xee</&?>\r\n\r\n<lu>l<?F?>\xf9\x90' > "$settings" ;;
        doctype) printf '<!DOCTYPE r [<!ENTITY p "C:\\Leaked">]><r VST3_Path="&p;"/>' > "$settings" ;;
    esac
}

for what in malformed doctype; do
    lay_case "$what"
    before=$(sha256sum "$settings")

    start_installer wine "$program"
    stop_installer
    [ "$(sha256sum "$settings")" = "$before" ] || fail "$what: the settings file changed"
    [ ! -e "$WINEPREFIX/drive_c/Leaked" ] || fail "$what: a folder was made from the file"
done

echo "the Windows program started at once on each hostile settings file and left it as it was"
