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
expect_default_settings "$settings"

# Nothing is installed, so nothing is selected: pick the three boxes, then INSTALL.
select_box VST3
select_box CLAP
select_box AAX
install_and_expect_success
stop_installer

for bundle in "VST3/Nimbral2.vst3/Contents/x86_64-win/Nimbral2.vst3" "CLAP/Nimbral2.clap" \
              "Avid/Audio/Plug-Ins/Nimbral2.aaxplugin/Contents/x64/Nimbral2.aaxplugin"; do
    [ -f "$common/$bundle" ] || fail "not installed: $bundle"
done

# Installed bundles are selected at start; Shift turns INSTALL into removing them.
start_installer "$program"
uninstall_with_shift "$common"

echo "install and uninstall as expected"
