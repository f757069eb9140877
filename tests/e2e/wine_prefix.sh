#!/usr/bin/env bash
# Makes (make PREFIX) or removes (remove PREFIX) the Wine prefix that one run of the Windows tests shares.
# A fresh prefix takes Wine some seconds to set up, so a run makes one and each test starts from fresh
# folders in it.
set -euo pipefail
action=$1 prefix=$2
source "$(dirname "$0")/wine_env.sh"
export WINEPREFIX=$prefix

if [ -d "$prefix" ]; then
    wineserver -k 2> /dev/null || true
    rm -rf "$prefix"
fi
[ "$action" = "remove" ] && exit 0

mkdir -p "$(dirname "$prefix")"
DISPLAY= wineboot --init > /dev/null 2>&1
wineserver --wait
[ -d "$prefix/drive_c/ProgramData" ] || { echo "FAIL: wineboot made no drive C: in $prefix" >&2; exit 1; }
echo "Wine prefix ready: $prefix ($(wine --version))"
