#!/usr/bin/env bash
# A second launch while Wispen runs opens nothing, ends with status 0 within a second, and
# brings back the first copy's main window even when it had been closed to the tray.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home instance
e2e_write_settings
e2e_launch first
first_pid=$WISPEN_PID

main=$(e2e_main_window 30) || fail "the main window did not map"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" || fail "closing did not hide the main window"

e2e_launch second
second_pid=$WISPEN_PID
e2e_wait_exit "$second_pid" 1 || fail "the second launch did not end within a second"
[ "$E2E_STATUS" = 0 ] || fail "the second launch ended with status $E2E_STATUS"

e2e_wait_until 5 e2e_is_mapped "$main" || fail "the first copy's main window did not come back"
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"
[ "$(xdotool search --onlyvisible --name '^Wispen$' | wc -l)" = 1 ] || fail "a second main window appeared"
echo PASS
