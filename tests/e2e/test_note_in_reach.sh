#!/usr/bin/env bash
# Notes stored where no screen is: the window manager leaves each of them as a sliver at the
# screen's edge, where its header cannot be grabbed. A reminder firing brings one wholly into
# view, and "Show All Notes" the other, each in a place of its own; the notes file records both
# places.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home reach
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "11111111-1111-4111-8111-111111111111", "x": 5000, "y": 5000, "w": 260, "h": 240,
   "title": "Call Ann", "reminder": "2020-01-01T09:00:00", "reminder_fired": false},
  {"id": "22222222-2222-4222-8222-222222222222", "x": 5000, "y": 300, "w": 250, "h": 230,
   "title": "Far right"}
]
JSON
e2e_launch

e2e_main_window 30 >/dev/null || fail "the main window did not map"
icon=$(e2e_tray_icon 20) || fail "no tray icon"
e2e_wait_until 10 e2e_window_sized 260x240 >/dev/null || fail "the note with a reminder did not map"
e2e_wait_until 10 e2e_window_sized 250x230 >/dev/null || fail "the other note did not map"
reminded=$(e2e_window_sized 260x240)
far=$(e2e_window_sized 250x230)

# The desktop's work area, the tray's panel left out: x y width height.
read -r AREA_X AREA_Y AREA_W AREA_H < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g' | cut -d' ' -f1-4)

# Prints "x y" of a window's top-left corner.
position_of() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([-0-9]*\),\([-0-9]*\).*/\1 \2/p'
}

wholly_in_view() {
  local x y
  read -r x y < <(position_of "$1")
  [ "$x" -ge "$AREA_X" ] && [ "$y" -ge "$AREA_Y" ] \
    && [ $((x + $2)) -le $((AREA_X + AREA_W)) ] && [ $((y + $3)) -le $((AREA_Y + AREA_H)) ]
}

# Prints "x y" of the record with the given title in the notes file.
saved_position() {
  python3 - "$DATA/notes.json" "$1" <<'PY'
import json, sys
for note in json.load(open(sys.argv[1])):
    if note.get("title") == sys.argv[2]:
        print(note["x"], note["y"])
PY
}

saved_where_shown() {
  [ "$(saved_position "$1")" = "$(position_of "$2")" ]
}

wholly_in_view "$far" 250 230 && fail "the window manager showed the far note whole: $(position_of "$far")"

# The reminder's first scan comes about five seconds in.
e2e_wait_until 12 wholly_in_view "$reminded" 260 240 \
  || fail "the reminded note is not wholly in view: $(position_of "$reminded")"
e2e_wait_until 8 saved_where_shown "Call Ann" "$reminded" \
  || fail "the notes file holds $(saved_position "Call Ann"), the note stands at $(position_of "$reminded")"

e2e_tray_menu_from_bottom "$icon" 4
e2e_wait_until 5 wholly_in_view "$far" 250 230 || fail "Show All left the far note at $(position_of "$far")"
[ "$(position_of "$far")" != "$(position_of "$reminded")" ] || fail "both notes stand at $(position_of "$far")"
e2e_wait_until 6 saved_where_shown "Far right" "$far" \
  || fail "the notes file holds $(saved_position "Far right"), the note stands at $(position_of "$far")"
echo PASS
