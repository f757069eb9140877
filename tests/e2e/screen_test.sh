#!/usr/bin/env bash
# The main screen of the real program as a person sees it: the header reads as the product and the
# installer's versions, an installed CLAP shows as a lit box that reads "v2.3.0.0 INSTALLED" at the next
# start, and an install that fails does not claim success. Set VEL_E2E_SHOTS to a folder to keep the
# screenshots.
set -euo pipefail
program=$1
source "$(dirname "$0")/x_session.sh"

# Tall enough for the 1000 x 1000 window below with its frame: the window stays within the screen.
start_display 1280x1100
common_of() { echo "$1/drive_c/Program Files/Common Files"; }

# Installing CLAP: the success view, then at the next start a lit CLAP box with its version.
export WINEPREFIX="$e2e_work/prefix"
start_installer "$program"
photograph start
[ "$(pixel_hex "$e2e_work/start.png" 300 2)" = "0094d8" ] || fail "no accent strip along the top"
clap_box=$(pixel_hex "$e2e_work/start.png" 558 210)
near "$clap_box" "$(blended aaa6a6 89)" || fail "the CLAP box of a fresh machine is #$clap_box, not grey"
text=$(read_text "$e2e_work/start.png" 375 189 190 42)
[[ "$text" == *"NOT INSTALLED"* ]] || fail "the CLAP box reads '$text'"

select_box CLAP
click_button INSTALL
wait_for_result
photograph installed
text=$(read_text "$e2e_work/installed.png" 24 338 552 62 no)
[ "$text" = "SUCCESS!" ] || fail "after installing CLAP the result reads '$text'"
picture=$(pixel_hex "$e2e_work/installed.png" 300 260)
[ "$picture" = "86cf7a" ] || fail "the picture of a successful install is #$picture, not the active colour"
stop_installer

start_installer "$program"
photograph clap
clap_box=$(pixel_hex "$e2e_work/clap.png" 558 210)
near "$clap_box" "$(blended 0094d8 230)" || fail "the installed CLAP box is #$clap_box, not the accent"
[ "$(pixel_hex "$e2e_work/clap.png" 441 179)" = "d3c55f" ] || fail "the installed CLAP is not outlined as selected"
text=$(read_text "$e2e_work/clap.png" 375 189 190 42)
[[ "$text" == *"v2.3.0.0 INSTALLED"* ]] || fail "the installed CLAP box reads '$text'"
vst3_box=$(pixel_hex "$e2e_work/clap.png" 276 210)
near "$vst3_box" "$(blended aaa6a6 89)" || fail "the VST3 box is #$vst3_box, though VST3 is not installed"

# The header's texts, read in a window made large enough for its smallest one, the installer's version.
xdotool windowsize "$window" 1000 1000
[ "$(settled_size "$window")" = "1000x1000" ] || fail "the window did not grow to 1000 x 1000"
photograph header
expect_header_texts "$e2e_work/header.png" 1000
stop_installer

# A CLAP folder that is a plain file: the install fails, and the screen says so.
export WINEPREFIX="$e2e_work/broken"
mkdir -p "$(common_of "$WINEPREFIX")"
echo "not a folder" > "$(common_of "$WINEPREFIX")/CLAP"
start_installer "$program"
select_box CLAP
click_button INSTALL
wait_for_result
photograph failed
text=$(read_text "$e2e_work/failed.png" 24 338 552 62 no)
[ "$text" = "CLAP FAILED" ] || fail "after a failed CLAP install the result reads '$text'"
picture=$(pixel_hex "$e2e_work/failed.png" 300 260)
[ "$picture" = "e08a2a" ] || fail "the picture of a failed install is #$picture, not the warning colour"
stop_installer

echo "main screen as expected"
