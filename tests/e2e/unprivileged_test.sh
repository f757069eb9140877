#!/usr/bin/env bash
# Runs the bundle tests of vel_tests once more as the unprivileged user `nobody`, to whom root's
# permissions do not apply (unprivileged_test.sh VEL_TESTS BUNDLE_TOOL). The test binary and the bundle
# tool are copied where that user may run them, since the build tree may lie in a folder that only its
# owner can enter. Not root: runs them as this user.
set -euo pipefail
tests=$1 tool=$2

# The set goes by the suites' names: every suite whose name begins with Bundle, but none whose name ends
# in AsRoot. Those hold the tests that need root, to make items of another owner, to be a second user or
# to mount; they drive the unprivileged steps themselves. tests/BundleProcesses.h holds every bundle test
# to these names.
filter='Bundle*-*AsRoot.*'
if ! "$tests" --gtest_list_tests --gtest_filter="$filter" | grep -q '^  '; then
    echo "FAIL: no test matches $filter" >&2
    exit 1
fi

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
