#!/usr/bin/env bash
# Windows that the window manager minimized come back at their own size and place by every way
# that brings them forward: the main window by the tray menu's "Open Wispen", by the icon's click
# and by a second start; a note by its reminder coming due.
# Desktops: xembed dbus
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home minimized
e2e_write_settings
# Due well after the start, so the note is minimized before its reminder fires.
due=$(date -d '+25 seconds' +%Y-%m-%dT%H:%M:%S)
cat >"$DATA/notes.json" <<JSON
[
  {"id": "33333333-3333-4333-8333-333333333333", "x": 560, "y": 150, "w": 300, "h": 220,
   "title": "Call Ann", "content": "about the keys", "reminder": "$due", "reminder_fired": false}
]
JSON
e2e_launch

main=$(e2e_main_window 30) || fail "the main window did not map at 320x480"
icon=$(e2e_tray_icon 10) || fail "the tray has no icon of the program"
e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "the note did not map"
note=$(e2e_window_sized 300x220)

# Where the window manager has the window, and how large: "X,Y WxH".
place_of() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X,$Y ${WIDTH}x$HEIGHT"
}

# Minimizes the window through the window manager, as its title bar's button or a task bar does.
minimize() {
  xdotool windowminimize "$1"
  e2e_wait_until 5 e2e_is_hidden "$1" || fail "the window manager did not minimize $2"
  xprop -id "$1" WM_STATE | grep -q Iconic || fail "$2 is not iconic"
}

place_is() {
  [ "$(place_of "$1")" = "$2" ]
}

# The window manager maps the window first and puts its frame back in place a moment later.
expect_back_within() {
  e2e_wait_until "$1" e2e_is_mapped "$2" || fail "$4 left $3 minimized"
  e2e_wait_until 5 place_is "$2" "$5" || fail "$4 brought $3 back at $(place_of "$2"), not at $5"
}

expect_back() {
  expect_back_within 5 "$@"
}

note_place=$(place_of "$note")
minimize "$note" "the note"

main_place=$(place_of "$main")
minimize "$main" "the main window"
e2e_tray_menu_from_bottom "$icon" 5
expect_back "$main" "the main window" '"Open Wispen"' "$main_place"

minimize "$main" "the main window"
e2e_tray_open "$icon"
expect_back "$main" "the main window" "the icon's click" "$main_place"

minimize "$main" "the main window"
e2e_launch second
e2e_wait_exit "$WISPEN_PID" 5 || fail "the second start did not end"
[ "$E2E_STATUS" = 0 ] || fail "the second start ended with status $E2E_STATUS"
expect_back "$main" "the main window" "a second start" "$main_place"

# The three shakes move it sideways for about a second and a half before it settles.
expect_back_within 40 "$note" "the note" "the reminder" "$note_place"
grep -q "FIRING for 'Call Ann'" "$E2E_TMP/wispen.log" || fail "the note came back before its reminder fired"
echo PASS
