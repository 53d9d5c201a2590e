#!/usr/bin/env bash
# ↻ tells the truth: with a sync folder whose wispen.json cannot be replaced (a folder holds
# that name, which stops every user, root included), the answer is a "Sync Failed" window, not
# "Sync Complete"; once the copy can be written, the same button confirms the sync.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
SYNC="$E2E_TMP/cloud drive"
mkdir -p "$SYNC/wispen.json"
e2e_new_home blocked
e2e_write_settings ",
  \"sync_path\": \"$SYNC\""
e2e_launch

main=$(e2e_main_window 30) || fail "the main window did not map"

# ↻ is the second 36-pixel button of the bottom row: 24 px margin, 8 px apart, 20 px from the
# bottom of the 320 x 480 window.
press_sync() {
  xdotool mousemove --window "$main" 86 442 click 1
}

press_sync
e2e_wait_window "Sync Failed" 10 >/dev/null || fail "no Sync Failed window for an unwritable sync copy"
xdotool search --onlyvisible --name '^Sync Complete$' >/dev/null 2>&1 && fail "Sync Complete was shown as well"
grep -q "^\[Storage\] Failed to save notes: $SYNC/wispen.json: " "$E2E_TMP/wispen.log" \
  || fail "no diagnostic line for the sync copy"
xdotool key --window "$(e2e_wait_window "Sync Failed" 2 | head -1)" Return
e2e_wait_until 5 sh -c "! xdotool search --onlyvisible --name '^Sync Failed\$' >/dev/null 2>&1" \
  || fail "the Sync Failed window did not close"

rmdir "$SYNC/wispen.json"
press_sync
e2e_wait_window "Sync Complete" 10 >/dev/null || fail "no Sync Complete window once the copy could be written"
test -f "$SYNC/wispen.json" || fail "the sync copy was not written"
echo PASS
