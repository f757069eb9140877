#!/usr/bin/env bash
# Runs the given vel_tests filter as the unprivileged user `nobody`, to whom root's permissions do not
# apply. The test binary and the bundle tool are copied where that user may run them, since the build
# tree may lie in a folder that only its owner can enter. Not root: runs them as this user.
set -euo pipefail
tests=$1 tool=$2 filter=$3

if [ "$(id -u)" != 0 ]; then
    exec "$tests" --gtest_filter="$filter"
fi

copies=$(mktemp -d /tmp/vel_unprivileged.XXXXXX)
trap 'rm -rf "$copies"' EXIT
cp "$tests" "$tool" "$copies/"
chmod 0755 "$copies" "$copies"/*
cd /tmp
VEL_BUNDLE_TOOL="$copies/$(basename "$tool")" \
    setpriv --reuid=nobody --regid=nogroup --clear-groups "$copies/$(basename "$tests")" --gtest_filter="$filter"
