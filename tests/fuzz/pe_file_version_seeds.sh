#!/usr/bin/env bash
# Seeds the PE version reader's fuzz corpus with the fixture DLLs of plug-in size and below 64 KB, so that
# mutations stay fast.
# Usage: pe_file_version_seeds.sh CORPUS FIXTURE_FOLDER
set -euo pipefail
corpus=$1
fixtures=$2

for seed in "$fixtures"/*.dll; do
    [ -f "$seed" ] && [ "$(stat -c %s "$seed")" -le 65536 ] || continue
    cp "$seed" "$corpus/"
done
