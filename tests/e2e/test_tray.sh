#!/usr/bin/env bash
# The tray as a user meets it, on an XEmbed tray and on a tray hosted over the session bus:
# closing the main window says in a balloon where Wispen went; the icon's click brings the
# window back, also in front of another window (a double click in an XEmbed tray, where a single
# click does nothing; the host's activation on the bus, where no double click exists); the six
# menu entries arrive with their texts and act; a reminder and a file kept aside are told in
# balloons with their exact texts.
# Desktops: xembed dbus
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home tray
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "11111111-1111-4111-8111-111111111111", "x": 500, "y": 140, "w": 300, "h": 220,
   "title": "Placed", "content": "stays where it is"}
]
JSON
e2e_launch

main=$(e2e_main_window 30) || fail "the main window did not map at 320x480"
icon=$(e2e_tray_icon 10) || fail "the tray has no icon of the program"
e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "the note did not map"
note=$(e2e_window_sized 300x220)

main_is_active() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$main" ]
}

kept_name() {
  local kept
  for kept in "$DATA"/notes.json.unreadable-*; do
    [ -e "$kept" ] && { basename "$kept"; return 0; }
  done
  return 1
}

if [ "$DESKTOP_KIND" = dbus ]; then
  expected=$(printf '%s\n' '＋  New Wisp' --- 'Open Wispen' 'Show All Notes' 'Hide All Notes' --- '⚙  Settings' --- Quit)
  entries=$(e2e_tray_menu_entries) || fail "the tray host could not read the menu"
  [ "$entries" = "$expected" ] || fail "the host reads the menu as:"$'\n'"$entries"
fi

closing_title="Wispen is still running"
closing_text="Find it in the system tray (bottom-right). Right-click the icon to quit or manage notes."
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" || fail "the main window is still shown after closing it"
e2e_wait_until 5 e2e_balloon_shown "$closing_title" "$closing_text" \
  || fail "no balloon says where Wispen went"

if [ "$DESKTOP_KIND" = xembed ]; then
  e2e_tray_single_click "$icon"
  sleep 1
  e2e_is_hidden "$main" || fail "a single click on the icon brought the main window back"
fi
e2e_tray_open "$icon"
e2e_wait_until 5 e2e_is_mapped "$main" || fail "the icon's click did not bring the closed main window back"

# Shown already but behind the note: the same click brings it in front and gives it the keys.
xdotool windowactivate --sync "$note"
main_is_active && fail "the main window was active before the click"
e2e_tray_open "$icon"
e2e_wait_until 5 main_is_active \
  || fail "the icon's click did not activate the main window that was shown behind the note"

# The entries, counted from the bottom: Quit, Settings, Hide All, Show All, Open, New Wisp.
xdotool windowactivate --sync "$main" key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" || fail "the main window did not close the second time"
e2e_tray_menu_from_bottom "$icon" 5
e2e_wait_until 5 e2e_is_mapped "$main" || fail "\"Open Wispen\" did not bring the main window back"
e2e_tray_menu_from_bottom "$icon" 3
e2e_wait_until 5 e2e_is_hidden "$note" || fail "\"Hide All Notes\" left the note shown"
e2e_tray_menu_from_bottom "$icon" 4
e2e_wait_until 5 e2e_is_mapped "$note" || fail "\"Show All Notes\" did not show the note"
e2e_tray_menu_from_bottom "$icon" 2
dialog=$(e2e_wait_window Settings 10) || fail "\"Settings\" did not open the settings dialog"
xdotool windowactivate --sync "$dialog" key Escape
e2e_wait_until 5 e2e_is_hidden "$dialog" || fail "the settings dialog did not close on Escape"
e2e_tray_menu_from_bottom "$icon" 6
dialog=$(e2e_wait_window "New Note" 10) || fail "\"New Wisp\" did not open the new-note dialog"
xdotool windowactivate --sync "$dialog" key Escape
e2e_wait_until 5 e2e_is_hidden "$dialog" || fail "the new-note dialog did not close on Escape"
e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "\"Quit\" did not end the program"
[ "$E2E_STATUS" = 0 ] || fail "Quit ended with status $E2E_STATUS"
grep -q '"title": "Placed"' "$DATA/notes.json" || fail "Quit did not save the note"

# A reminder that is due fires at the first check, about five seconds in.
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "22222222-2222-4222-8222-222222222222", "x": 420, "y": 420, "w": 270, "h": 260,
   "title": "Call Ann 안나", "visible": false, "reminder": "2020-01-01T09:00:00", "reminder_fired": false}
]
JSON
e2e_launch reminder
e2e_main_window 30 >/dev/null || fail "the main window did not map on the second start"
e2e_wait_until 12 e2e_balloon_shown "Wispen Reminder" "Reminder: Call Ann 안나" \
  || fail "no balloon told of the reminder"
icon=$(e2e_tray_icon 10) || fail "the tray has no icon on the second start"
e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "\"Quit\" did not end the second start"

# A notes file that cannot be read is kept under a name of its own, and a balloon says so.
printf '[{"id": "broken' >"$DATA/notes.json"
e2e_launch kept
e2e_main_window 30 >/dev/null || fail "the main window did not map on the third start"
e2e_wait_until 10 kept_name >/dev/null || fail "the unreadable notes file was not kept"
kept=$(kept_name)
e2e_wait_until 10 e2e_balloon_shown Wispen "notes.json could not be read. It was kept as $kept."$'\n'"The files are in $DATA." \
  || fail "no balloon named the kept file"
echo PASS
