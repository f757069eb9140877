#!/usr/bin/env bash
# The real program on a fresh machine: it writes the settings file with the default folders; clicks on
# the format boxes and INSTALL install the bundles; a second run with Shift held removes them again.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

start_display
export WINEPREFIX="$e2e_work/prefix"
common="$WINEPREFIX/drive_c/Program Files/Common Files"
settings="$WINEPREFIX/drive_c/ProgramData/Velmora/PluginManagerSettings.txt"

start_installer "$program"
[ -f "$settings" ] || fail "no settings file at $settings"
note="These are the paths that all Velmora installers will use for their respective formats. Edit them to personal taste, but keep in mind that some formats have specific homes. Use this feature at your own risk; follow the naming and separator conventions exactly as you see them, or you could end up with unintended consequences. If you delete this file, the next time you run the Plugin Manager for any VEL product, a new one with the default locations will be written."
indent="                         "
printf '%s\r\n\r\n%s\r\n%s\r\n%s\r\n' \
    '<?xml version="1.0" encoding="UTF-8"?>' \
    "<Plugin_Manager_Settings Important_Note:=\"$note\"" \
    "${indent}CLAP_Path=\"C:\\Program Files\\Common Files\\CLAP\" VST3_Path=\"C:\\Program Files\\Common Files\\VST3\"" \
    "${indent}AAX_Path=\"C:\\Program Files\\Common Files\\Avid\\Audio\\Plug-Ins\"/>" > "$e2e_work/expected.txt"
cmp "$settings" "$e2e_work/expected.txt" || fail "the settings file differs from the five expected lines"

# Nothing is installed, so nothing is selected: pick the three boxes, then INSTALL.
click_at "$window" 159 210   # VST3
click_at "$window" 441 210   # CLAP
click_at "$window" 159 282   # AAX
click_at "$window" 546 471   # INSTALL
stop_installer

for bundle in "VST3/Nimbral2.vst3/Contents/x86_64-win/Nimbral2.vst3" "CLAP/Nimbral2.clap" \
              "Avid/Audio/Plug-Ins/Nimbral2.aaxplugin/Contents/x64/Nimbral2.aaxplugin"; do
    [ -f "$common/$bundle" ] || fail "not installed: $bundle"
done

# Installed bundles are selected at start; Shift turns INSTALL into removing them.
start_installer "$program"
click_at "$window" 300 300   # focus without touching a button
xdotool keydown shift; sleep 0.3
click_at "$window" 546 471   # UNINSTALL
xdotool keyup shift
stop_installer

for bundle in "VST3/Nimbral2.vst3" "CLAP/Nimbral2.clap" "Avid/Audio/Plug-Ins/Nimbral2.aaxplugin"; do
    [ ! -e "$common/$bundle" ] || fail "still there after uninstalling: $bundle"
done
[ -d "$common/VST3" ] || fail "uninstalling removed the install folder itself"

echo "install and uninstall as expected"
