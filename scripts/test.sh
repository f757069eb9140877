#!/usr/bin/env bash
# Builds both programs, the Linux one and vel_installer.exe, and runs every test with CTest; exits
# non-zero on any failure. The component tests draw, so they run on an Xvfb display of their own; the
# end-to-end tests, Linux and Wine alike, start theirs themselves.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/packages.sh"
source "$here/build.sh"
source "$here/build-windows.sh"

ensure_packages "${VEL_BUILD_PACKAGES[@]}" "${VEL_DISPLAY_PACKAGES[@]}" "${VEL_TEST_PACKAGES[@]}" \
    "${VEL_WINDOWS_PACKAGES[@]}"
build_project
build_windows_project

status=0
(cd "$vel_build" && xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --parallel "${VEL_JOBS:-$(nproc)}" "$@") || status=$?
(cd "$vel_windows_build" && ctest --output-on-failure --parallel "${VEL_JOBS:-$(nproc)}" "$@") || status=$?
exit $status
