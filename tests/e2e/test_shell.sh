#!/usr/bin/env bash
# A user's first minute: the main window and the tray icon appear, closing the window keeps
# Wispen in the tray, and Quit from the tray menu saves and ends it with status 0.
# Desktops: xembed dbus
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home shell
e2e_write_settings
e2e_launch

main=$(e2e_main_window 30) || fail "the main window did not map at 320x480"
icon=$(e2e_tray_icon 10) || fail "no tray icon was embedded in the system tray"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" \
  || fail "the main window is still shown after closing it"
sleep 0.5
kill -0 "$WISPEN_PID" 2>/dev/null || fail "closing the main window ended the program"

e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "Quit from the tray menu did not end the program"
[ "$E2E_STATUS" = 0 ] || fail "Quit ended with status $E2E_STATUS"
[ "$(cat "$DATA/notes.json")" = "[]" ] || fail "Quit did not write the empty notes file"
grep -q '"last_saved": "20' "$DATA/settings.json" || fail "Quit did not stamp last_saved"
echo PASS
