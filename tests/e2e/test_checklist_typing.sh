#!/usr/bin/env bash
# Typing into a checklist with the real keyboard and mouse, at a typist's speed: a click below
# the rows puts the words at the end of the last row, not into the title; the words typed right
# after a click on "＋  Add checklist item", and right after Return, all go to the new row.
# Desktops: xembed dbus
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home checklist
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "44444444-4444-4444-8444-444444444444", "x": 520, "y": 120, "w": 300, "h": 320,
   "title": "Shopping", "mode": "checklist",
   "checklist": [{"text": "milk", "checked": false}, {"text": "bread", "checked": false},
                 {"text": "eggs", "checked": false}]}
]
JSON
e2e_launch

e2e_main_window 30 >/dev/null || fail "the main window did not map"
e2e_wait_until 10 e2e_window_sized 300x320 >/dev/null || fail "the note did not map"
note=$(e2e_window_sized 300x320)

# The saved title and rows, one a line.
saved() {
  /usr/bin/python3 -c '
import json, sys
note = json.load(open(sys.argv[1]))[0]
print(note["title"])
for row in note["checklist"]:
    print(row["text"])' "$DATA/notes.json" 2>/dev/null
}

saved_as() {
  [ "$(saved)" = "$1" ]
}

# Each click and the keys after it go in one xdotool run, so the keys follow the click as fast
# as a typist's do, the first ones before a new row's delayed focus step would have run. The
# clicks are in the note's own coordinates: the empty band between the third row and the add
# button, and the add button, just above the body's bottom margin.
xdotool mousemove --window "$note" 150 200 click 1 type --delay 15 "hello world"
expected=$(printf '%s\n' Shopping milk bread "eggshello world")
e2e_wait_until 10 saved_as "$expected" || fail "a click below the rows and typing saved:"$'\n'"$(saved)"

xdotool mousemove --window "$note" 150 274 click 1 key --delay 15 k i w i Return p l u m
expected=$(printf '%s\n' Shopping milk bread "eggshello world" kiwi plum)
e2e_wait_until 10 saved_as "$expected" || fail "typing after the add button and after Return saved:"$'\n'"$(saved)"
echo PASS
