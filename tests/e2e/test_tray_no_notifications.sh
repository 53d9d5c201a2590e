#!/usr/bin/env bash
# A desktop whose tray is hosted over the session bus but that has no notification service:
# the balloons go nowhere and nothing else is lost. The main window closes and comes back, a
# reminder still fires and is saved as fired, and Quit still saves and ends the program.
# Desktops: dbus
export DESKTOP_NOTIFICATIONS=0
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home quiet
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "33333333-3333-4333-8333-333333333333", "x": 420, "y": 420, "w": 270, "h": 260,
   "title": "Call Ann", "visible": false, "reminder": "2020-01-01T09:00:00", "reminder_fired": false}
]
JSON
e2e_launch

main=$(e2e_main_window 30) || fail "the main window did not map"
icon=$(e2e_tray_icon 10) || fail "the tray has no icon of the program"
dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
  org.freedesktop.DBus.NameHasOwner string:org.freedesktop.Notifications | grep -q 'boolean false' \
  || fail "the desktop has a notification service after all"

xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" || fail "the main window is still shown after closing it"
e2e_tray_open "$icon"
e2e_wait_until 5 e2e_is_mapped "$main" || fail "the icon's click did not bring the main window back"

e2e_wait_until 12 e2e_window_sized 270x260 >/dev/null || fail "the note whose reminder is due did not show"
e2e_wait_until 6 grep -q '"reminder_fired": true' "$DATA/notes.json" \
  || fail "the notes file does not record the fired reminder"

e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "\"Quit\" did not end the program"
[ "$E2E_STATUS" = 0 ] || fail "Quit ended with status $E2E_STATUS"
grep -q '"title": "Call Ann"' "$DATA/notes.json" || fail "Quit lost the note"
echo PASS
