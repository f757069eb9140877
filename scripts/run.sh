#!/usr/bin/env bash
# Builds the installer (Release) and starts it. Without a display it runs in Xvfb, saves a screenshot of
# its window to the path it prints, and closes it again.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/packages.sh"
source "$here/build.sh"

ensure_packages "${VEL_BUILD_PACKAGES[@]}" "${VEL_DISPLAY_PACKAGES[@]}"
build_project --target vel_installer
program="$vel_build/vel_installer_artefacts/Release/vel_installer"

if [ -n "${DISPLAY:-}" ] && xdpyinfo > /dev/null 2>&1; then
    exec "$program"
fi

source "$vel_root/tests/e2e/x_session.sh"
start_display
"$program" &
pid=$!; e2e_pids+=($pid)
window=$(window_of "$pid")
settled_size "$window" > /dev/null
mkdir -p "$vel_build/screenshots"
shot="$vel_build/screenshots/vel_installer-$(date +%Y%m%d-%H%M%S).png"
screenshot "$window" "$shot"
close_window "$window"
wait_for_exit "$pid"
echo "No display: ran the installer in Xvfb and saved its window to $shot (exit code $exit_code)"
