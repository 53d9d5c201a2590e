#!/usr/bin/env bash
# Takes the README's screenshots of the real program on a virtual desktop with a compositor,
# driving it as a user would: usage: scripts/screenshots.sh path/to/wispen [output folder]
set -u
WISPEN=$(readlink -f "${1:?usage: $0 path/to/wispen [folder]}")
OUT=$(readlink -f "${2:-docs}")
ROOT=$(cd "$(dirname "$0")/.." && pwd)
source "$ROOT/scripts/desktop.sh"
# The e2e helpers find windows, the tray icon and its menu the same way the tests do.
set -- "$WISPEN"
source "$ROOT/tests/e2e/lib.sh"
set -u

e2e_start_desktop
# With a compositor the rounded corners of notes and dialogs are see-through, as on a desktop.
xcompmgr >/dev/null 2>&1 &
DESKTOP_PIDS+=($!)
e2e_new_home shots
e2e_write_settings ",
  \"sync_path\": \"/home/you/OneDrive/Notes\",
  \"last_saved\": \"2026-12-16T09:41:07.250000\""
in_an_hour=$(date -d '+1 hour' +%Y-%m-%dT%H:%M:00)
cat >"$DATA/notes.json" <<JSON
[
  {"x": 430, "y": 60, "w": 300, "h": 250, "color": "#1a3d6e", "title": "Ideas for the weekend",
   "content": "Bake the rye bread from Sunday's market\nFix the bike's back light\nCall grandma about the trip"},
  {"x": 430, "y": 340, "w": 280, "h": 250, "color": "#1e4d35", "title": "Groceries", "mode": "checklist",
   "checklist": [{"text": "Oat milk", "checked": true}, {"text": "Rye flour", "checked": false},
                 {"text": "Lemons", "checked": false}]},
  {"x": 760, "y": 60, "w": 260, "h": 220, "color": "#6e4b1a", "title": "Dentist", "content": "Thursday, bring the forms",
   "reminder": "$in_an_hour"},
  {"x": 760, "y": 320, "color": "#6e2e45", "title": "Old draft", "visible": false}
]
JSON

e2e_launch shots
main=$(e2e_main_window 30) || fail "no main window"
xdotool windowmove --sync "$main" 60 60
sleep 1.5

# Crops the root window to a window, with its window-manager frame when it has one and a
# margin for its shadow and corners.
shot() {
  local name=$1 id=$2 margin=${3:-8}
  local x y w h left=0 right=0 top=0 bottom=0 extents
  x=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left X: *//p')
  y=$(xwininfo -id "$id" | sed -n 's/.*Absolute upper-left Y: *//p')
  w=$(xwininfo -id "$id" | sed -n 's/.*Width: *//p')
  h=$(xwininfo -id "$id" | sed -n 's/.*Height: *//p')
  extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  if [ -n "$extents" ]; then
    IFS=, read -r left right top bottom <<<"$extents"
  fi
  import -window root -crop "$((w + left + right + 2 * margin))x$((h + top + bottom + 2 * margin))+$((x - left - margin))+$((y - top - margin))" \
    +repage "$OUT/$name.png"
  echo "$OUT/$name.png"
}

mkdir -p "$OUT"
shot main-window "$main" 8
shot text-note "$(e2e_window_sized 300x250)"
shot checklist-note "$(e2e_window_sized 280x250)"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+n
dialog=$(e2e_wait_window "New Note" 10) || fail "no new-note dialog"
sleep 0.5
shot new-note-dialog "$dialog"
xdotool key Escape

icon=$(e2e_tray_icon 10) || fail "no tray icon"
e2e_tray_menu_from_bottom "$icon" 2
dialog=$(e2e_wait_window "Settings" 10) || fail "no settings dialog"
sleep 0.5
shot settings-dialog "$dialog"
xdotool key Escape

# The bell is the first of the four header buttons, 103 pixels left of a note's right edge.
note=$(e2e_window_sized 300x250)
eval "$(xdotool getwindowgeometry --shell "$note")"
xdotool mousemove $((X + WIDTH - 103)) $((Y + 19)) click 1
dialog=$(e2e_wait_window "Set Reminder" 10) || fail "no reminder dialog"
sleep 0.5
shot reminder-dialog "$dialog" 40
xdotool key Escape

eval "$(xdotool getwindowgeometry --shell "$icon")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
sleep 1
import -window root -crop 300x300+$((X + WIDTH - 300))+$((Y + HEIGHT - 300)) +repage "$OUT/tray-menu.png"
echo "$OUT/tray-menu.png"
xdotool key Escape
sleep 0.3
e2e_tray_menu_from_bottom "$icon" 1
e2e_wait_exit "$WISPEN_PID" 10 || fail "Quit did not end the program"
