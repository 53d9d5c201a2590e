#!/usr/bin/env bash
# Notes from the notes file: one shows at its stored place and size; a hidden one whose
# reminder is past fires within about five seconds, and the notes file then records it fired.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home notes
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "11111111-1111-4111-8111-111111111111", "x": 500, "y": 140, "w": 300, "h": 220,
   "color": "#1a3d6e", "title": "Placed", "content": "at its stored place"},
  {"id": "22222222-2222-4222-8222-222222222222", "x": 420, "y": 420, "w": 270, "h": 260,
   "title": "Call Ann", "visible": false, "reminder": "2020-01-01T09:00:00", "reminder_fired": false}
]
JSON
e2e_launch

e2e_main_window 30 >/dev/null || fail "the main window did not map"
e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "the stored note did not map at 300x220"
placed=$(e2e_window_sized 300x220)
xdotool getwindowgeometry "$placed" | grep -q 'Position: 500,140' \
  || fail "the stored note is not at 500,140: $(xdotool getwindowgeometry "$placed")"

# The hidden note comes forward when its reminder fires, at the first scan about 5 s in.
e2e_wait_until 12 e2e_window_sized 270x260 >/dev/null \
  || fail "the hidden note with a past reminder did not show"
grep -q "^\[Reminder\] Checking 'Call Ann' due=2020-01-01 09:00:00 now=20" "$E2E_TMP/wispen.log" \
  || fail "no Checking line"
grep -q "^\[Reminder\] FIRING for 'Call Ann'$" "$E2E_TMP/wispen.log" || fail "no FIRING line"

# The debounced save records the fired flag two seconds later.
e2e_wait_until 6 grep -q '"reminder_fired": true' "$DATA/notes.json" \
  || fail "the notes file does not record the fired reminder"
echo PASS
