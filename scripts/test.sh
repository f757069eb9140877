#!/usr/bin/env bash
# Builds everything and runs every test with CTest; exits non-zero on any failure. The component tests
# draw, so they run on an Xvfb display of their own; the end-to-end tests start theirs themselves.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/packages.sh"
source "$here/build.sh"

ensure_packages "${VEL_BUILD_PACKAGES[@]}" "${VEL_DISPLAY_PACKAGES[@]}" "${VEL_TEST_PACKAGES[@]}"
build_project

cd "$vel_build"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24 -nolisten tcp" \
    ctest --output-on-failure --parallel "${VEL_JOBS:-$(nproc)}" "$@"
