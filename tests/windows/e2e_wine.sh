#!/usr/bin/env bash
# The real wispen.exe of the portable folder under Wine, on a virtual desktop with an XEmbed
# tray (Wine docks a program's tray icon into it), driven as a new user would. Prints one row
# per behaviour: PASS, FAIL, or WINE where Wine itself behaves unlike Windows, with the reason
# beside it. Nothing is left out without a row saying so.
#
#   e2e_wine.sh <portable folder> <folder for the Wine prefix and screenshots>
set -u

PORTABLE=$(cd "${1:?usage: $0 <portable folder> <work folder>}" && pwd)
WORK=$(mkdir -p "${2:?usage: $0 <portable folder> <work folder>}" && cd "$2" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=$("$ROOT/scripts/windows/find-wine.sh") || exit 1
WINESERVER=$(dirname "$WINE")/wineserver
export WINEPREFIX=$WORK/prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
# The program's data folder must be the one Wine gives the user, not one from this shell.
unset APPDATA

# The program as lib.sh starts it: the portable folder alone, no DLL search path from here, so
# a DLL missing from the folder shows.
cat >"$WORK/wispen" <<WRAPPER
#!/bin/sh
exec "$WINE" "$PORTABLE/wispen.exe" "\$@"
WRAPPER
chmod +x "$WORK/wispen"
# shellcheck source=../e2e/lib.sh
source "$ROOT/tests/e2e/lib.sh" "$WORK/wispen"

ROWS=()
FAILED=0
row() {
  local verdict=$1 name=$2 note=${3:-}
  ROWS+=("$(printf '%-5s %s%s' "$verdict" "$name" "${note:+ -- $note}")")
  [ "$verdict" = FAIL ] && FAILED=$((FAILED + 1))
  echo "${ROWS[-1]}"
}

wine_reg_run_value() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Wispen 2>/dev/null | tr -d '\r'
}

# ---- a fresh Wine user ---------------------------------------------------------------------
rm -rf "$WINEPREFIX"
e2e_start_desktop
trap 'e2e_cleanup; "$WINESERVER" -k 2>/dev/null' EXIT
"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
APPDATA_WINDOWS=$("$WINE" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r"')
DATA_WINDOWS="$APPDATA_WINDOWS\\Wispen"
DATA=$("$WINE" winepath -u "$DATA_WINDOWS" 2>/dev/null | tr -d '\r')
DATA=${DATA%/}
E2E_PORT=$((20000 + RANDOM % 20000))
mkdir -p "$DATA"
# A port of this run's own, so no other copy on this machine answers for the one under test.
e2e_write_settings

start_and_wait() {
  e2e_launch "$1"
  MAIN=$(e2e_main_window 60) || return 1
  TRAY=$(wine_tray_icon 30) || return 1
}

# Wine names a window's class after the program file; the icon docked in the tray is a window
# of Wine's explorer.exe, which hosts the tray for every program (unlike Windows, where no
# window of the program's own sits in the tray either).
wine_tray_icon() {
  local seconds=${1:-10} id
  for _ in $(seq $((seconds * 10))); do
    for id in $(xdotool search --class '^explorer\.exe$' 2>/dev/null); do
      e2e_is_mapped "$id" && [ "$(e2e_window_size "$id")" != "320x480" ] && e2e_parent_is_tray "$id" &&
        { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The tray menu: a shown window of the program that is neither the main window nor a note.
tray_menu() {
  local id
  for id in $(xdotool search --onlyvisible --class '^wispen\.exe$' 2>/dev/null); do
    case "$(e2e_window_size "$id")" in
      320x480 | 270x260) continue ;;
    esac
    echo "$id"
    return 0
  done
  return 1
}

# Under Wine the menu that a right click opens does not take the keyboard, so Quit, its last
# entry, is clicked.
quit_from_tray() {
  local menu
  eval "$(xdotool getwindowgeometry --shell "$TRAY")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  if e2e_wait_until 5 tray_menu >/dev/null; then
    menu=$(tray_menu)
    eval "$(xdotool getwindowgeometry --shell "$menu")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 12)) click 1
  fi
  e2e_wait_exit "$WISPEN_PID" "${1:-20}"
}

# Alt+F4, which openbox passes to Wine and Wine turns into the window's close message.
close_main_window() {
  xdotool windowactivate --sync "$MAIN" key --clearmodifiers alt+F4
  e2e_wait_until 10 e2e_is_hidden "$MAIN"
}

json_check() {
  python3 - "$@" <<'PY'
import json, sys
kind, path = sys.argv[1], sys.argv[2]
text = open(path, encoding="ascii").read()
data = json.loads(text)
if kind == "settings":
    keys = ["autosave", "startup", "sync_path", "instance_port", "sync_interval", "last_saved", "tray_hint_shown"]
    assert list(data)[:7] == keys, list(data)
    assert text.startswith('{\n  "autosave": ') and not text.endswith("\n"), repr(text[:40])
elif kind == "notes":
    fields = ["id", "x", "y", "w", "h", "color", "opacity", "title", "content", "mode", "checklist",
              "created", "visible", "reminder", "reminder_fired"]
    want = int(sys.argv[3])
    assert isinstance(data, list) and len(data) == want, f"{len(data)} notes, expected {want}"
    for record in data:
        assert list(record) == fields, list(record)
PY
}

# ---- the program file ----------------------------------------------------------------------
headers=$(x86_64-w64-mingw32-objdump -p "$PORTABLE/wispen.exe")
# The version resource's keys are UTF-16 text.
has_version_resource() {
  python3 -c 'import sys; sys.exit("ProductVersion".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1"
}
if grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" && x86_64-w64-mingw32-objdump -h "$PORTABLE/wispen.exe" |
  grep -q '\.rsrc' && has_version_resource "$PORTABLE/wispen.exe"; then
  row PASS "wispen.exe is a windowed program (no console) with its icon and version resource"
else
  row FAIL "wispen.exe is a windowed program (no console) with its icon and version resource" \
    "$(grep Subsystem <<<"$headers")"
fi

# ---- first start, a note, Quit -------------------------------------------------------------
if start_and_wait first; then
  row PASS "first start shows the main window and docks the tray icon"
  import -window root "$WORK/main-window.png" 2>/dev/null
  xdotool windowactivate --sync "$MAIN" key --clearmodifiers ctrl+n
  sleep 2
  import -window root "$WORK/new-note-dialog.png" 2>/dev/null
  xdotool key Return
  if NOTE=$(e2e_wait_until 10 e2e_window_sized 270x260 && e2e_window_sized 270x260); then
    xdotool windowactivate --sync "$NOTE" 2>/dev/null
    xdotool type --delay 40 "hello from Wine"
    sleep 3
    import -window root "$WORK/note.png" 2>/dev/null
  fi
  if quit_from_tray 20 && [ "$E2E_STATUS" = 0 ]; then
    row PASS "Quit from the tray menu ends the program with status 0"
  else
    row FAIL "Quit from the tray menu ends the program with status 0" "status ${E2E_STATUS:-none}"
  fi
else
  row FAIL "first start shows the main window and docks the tray icon" "$(tail -n 3 "$E2E_TMP/first.log")"
fi
if [ -f "$DATA/notes.json" ] && [ -f "$DATA/settings.json" ]; then
  row PASS "data folder is %APPDATA%\\Wispen of the Wine user" "$DATA_WINDOWS"
else
  row FAIL "data folder is %APPDATA%\\Wispen of the Wine user" "$(ls "$DATA" 2>&1 | xargs)"
fi
if out=$(json_check settings "$DATA/settings.json" 2>&1); then
  row PASS "settings.json: the seven keys in order, in the file's exact layout"
else
  row FAIL "settings.json: the seven keys in order, in the file's exact layout" "$(tail -n 1 <<<"$out")"
fi
if out=$(json_check notes "$DATA/notes.json" 1 2>&1) && grep -q 'hello from Wine' "$DATA/notes.json"; then
  row PASS "Ctrl+N and Enter make a note; what is typed into it is in notes.json after Quit"
else
  row FAIL "Ctrl+N and Enter make a note; what is typed into it is in notes.json after Quit" \
    "$(tail -n 1 <<<"${out:-no typed text}")"
fi

# ---- a second start --------------------------------------------------------------------------
if start_and_wait second; then
  close_main_window
  "$WORK/wispen" >"$E2E_TMP/second-copy.log" 2>&1
  status=$?
  if [ "$status" = 0 ] && MAIN=$(e2e_main_window 15); then
    row PASS "second start ends with status 0 and brings the main window forward after a close to the tray"
  else
    row FAIL "second start ends with status 0 and brings the main window forward after a close to the tray" \
      "status $status; $(head -n 1 "$E2E_TMP/second-copy.log")"
  fi
  grep -q 'Windows API error' "$E2E_TMP/second.log" && row FAIL "raise without a Windows API error line" \
    "$(grep -m1 'Windows API error' "$E2E_TMP/second.log")"
  quit_from_tray 20
fi

# ---- Start with Windows ------------------------------------------------------------------
# The settings dialog's checkbox lands in settings.json, and every write of that file applies it
# to the registry; the run sets the file and lets Quit's save write it.
set_startup() {
  python3 - "$DATA/settings.json" "$1" <<'PY'
import json, sys
path, value = sys.argv[1], sys.argv[2] == "true"
data = json.load(open(path))
data["startup"] = value
open(path, "w").write(json.dumps(data, indent=2))
PY
}
set_startup true
if start_and_wait startup-on && quit_from_tray 20; then
  value=$(wine_reg_run_value)
  if grep -qi 'REG_SZ *"[A-Z]:\\.*\\wispen\.exe"$' <<<"$value"; then
    row PASS "Start with Windows on writes the Run value naming the program" "$(grep -i wispen <<<"$value" | xargs)"
  else
    row FAIL "Start with Windows on writes the Run value naming the program" "${value:-no value}"
  fi
else
  row FAIL "Start with Windows on writes the Run value naming the program" "the program did not start and quit"
fi
set_startup false
if start_and_wait startup-off && quit_from_tray 20 && [ -z "$(wine_reg_run_value)" ]; then
  row PASS "Start with Windows off removes the Run value"
else
  row FAIL "Start with Windows off removes the Run value" "$(wine_reg_run_value)"
fi

# ---- twenty Quits after raises and closes ------------------------------------------------
hangs=0
failures=0
for round in $(seq 20); do
  if ! start_and_wait "quit-$round"; then
    failures=$((failures + 1))
    kill -9 "$WISPEN_PID" 2>/dev/null
    continue
  fi
  close_main_window
  "$WORK/wispen" >/dev/null 2>&1
  MAIN=$(e2e_main_window 15) && close_main_window
  if ! quit_from_tray 20; then
    hangs=$((hangs + 1))
    echo "round $round: still running 20 s after Quit; threads:" >>"$WORK/quit-hangs.txt"
    ls "/proc/$WISPEN_PID/task" >>"$WORK/quit-hangs.txt" 2>&1
    for task in /proc/"$WISPEN_PID"/task/*; do
      echo "$task: $(cat "$task/wchan" 2>/dev/null) $(cat "$task/comm" 2>/dev/null)" >>"$WORK/quit-hangs.txt"
    done
    kill -9 "$WISPEN_PID" 2>/dev/null
    "$WINESERVER" -k 2>/dev/null
  fi
done
if [ "$hangs" = 0 ] && [ "$failures" = 0 ]; then
  row PASS "twenty Quits in a row, each after a raise and two closes, all end"
else
  row FAIL "twenty Quits in a row, each after a raise and two closes, all end" \
    "$hangs hung, $failures did not start (see quit-hangs.txt)"
fi

# ---- a kill in the middle of a save ------------------------------------------------------
# Many notes make each save long enough to be caught in the middle.
python3 - "$DATA/notes.json" <<'PY'
import json, sys, uuid
notes = [{"id": str(uuid.uuid4()), "x": 120 + i % 50, "y": 120, "w": 270, "h": 260, "color": "#3d2e6e",
          "opacity": 0.92, "title": f"note {i}", "content": "x" * 2000, "mode": "text", "checklist": [],
          "created": "2026-01-01T10:00:00", "visible": False, "reminder": None, "reminder_fired": False}
         for i in range(400)]
open(sys.argv[1], "w").write(json.dumps(notes, indent=2))
PY
python3 - "$DATA/settings.json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
data["sync_interval"] = 5
open(sys.argv[1], "w").write(json.dumps(data, indent=2))
PY
whole=0
for delay in 5.2 5.5 5.9 6.3 10.4; do
  e2e_launch "kill-$delay"
  sleep "$delay"
  "$WINE" taskkill /F /IM wispen.exe >/dev/null 2>&1
  e2e_wait_exit "$WISPEN_PID" 20 || kill -9 "$WISPEN_PID"
  json_check notes "$DATA/notes.json" 400 >/dev/null 2>&1 && whole=$((whole + 1))
done
if [ "$whole" = 5 ]; then
  row PASS "taskkill /F during autosaves of 400 notes leaves notes.json whole, five times"
else
  row FAIL "taskkill /F during autosaves of 400 notes leaves notes.json whole, five times" "$whole of 5 whole"
fi

# ---- what this table does not drive yet ----------------------------------------------------
row TODO "a due reminder shakes the note and brings it forward" "not driven under Wine yet"
row TODO "a log-off (WM_QUERYENDSESSION, WM_ENDSESSION) saves before the process ends" "not driven under Wine yet"

echo
echo "Screenshots: $WORK/*.png"
printf '%s\n' "${ROWS[@]}" >"$WORK/table.txt"
[ "$FAILED" = 0 ]
