#!/usr/bin/env bash
# The real wispen.exe of the portable folder under Wine, on a virtual desktop with an XEmbed
# tray (Wine docks a program's tray icon into it), driven as a new user would. Prints one row
# per behaviour: PASS, FAIL, or WINE where Wine itself behaves unlike Windows, with the reason
# beside it. Nothing is left out without a row saying so.
#
#   e2e_wine.sh <portable folder> <folder for the Wine prefix and screenshots>
#
# E2E_WINE_SECTIONS names the sections to run, in their order below (default: all of them);
# each section lays out the files it starts from, so any of them can run alone.
set -u

PORTABLE=$(cd "${1:?usage: $0 <portable folder> <work folder>}" && pwd)
WORK=$(mkdir -p "${2:?usage: $0 <portable folder> <work folder>}" && cd "$2" && pwd)
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WINE=$("$ROOT/scripts/windows/find-wine.sh") || exit 1
WINESERVER=$(dirname "$WINE")/wineserver
SECTIONS=${E2E_WINE_SECTIONS:-program_file first_start second_start start_with_windows twenty_quits reminder
  log_off kill_mid_save}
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

# ---- a fresh Wine user ---------------------------------------------------------------------
rm -rf "$WINEPREFIX"
e2e_start_desktop
trap 'e2e_cleanup; "$WINESERVER" -k 2>/dev/null' EXIT
"$WINE" wineboot -i >/dev/null 2>&1
# Debian's Wine brings no Windows fonts, and a family it lacks falls back to a serif face; the
# two the program asks for get the nearest fonts of this machine, as Windows would have them.
"$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Segoe UI' /d 'DejaVu Sans' /f >/dev/null 2>&1
"$WINE" reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Consolas' /d 'DejaVu Sans Mono' /f >/dev/null 2>&1
"$WINESERVER" -w
# The system's side of a log-off, and of a right click on the tray icon, as Windows programs.
for helper in end_session tray_menu_message; do
  x86_64-w64-mingw32-gcc-posix -municode -O1 -Wall -Wextra -Werror -static "$ROOT/tests/windows/$helper.c" \
    -o "$WORK/$helper.exe" || exit 1
done
APPDATA_WINDOWS=$("$WINE" cmd /c echo %APPDATA% 2>/dev/null | tr -d '\r"')
DATA_WINDOWS="$APPDATA_WINDOWS\\Wispen"
DATA=$("$WINE" winepath -u "$DATA_WINDOWS" 2>/dev/null | tr -d '\r')
DATA=${DATA%/}
PROGRAM_WINDOWS=$("$WINE" winepath -w "$PORTABLE/wispen.exe" 2>/dev/null | tr -d '\r')
# A port of this run's own, so no other copy on this machine answers for the one under test.
E2E_PORT=$((20000 + RANDOM % 20000))
mkdir -p "$DATA"

# ---- what the sections share ---------------------------------------------------------------
start_and_wait() {
  e2e_launch "$1"
  MAIN=$(e2e_main_window 60) || return 1
  TRAY=$(wine_tray_icon 30) || return 1
}

# The program's standard output of the start named $1, with Windows' line ends taken off.
program_lines() {
  tr -d '\r' <"$E2E_TMP/$1.log"
}

# Wine names a window's class after the program file; the icon docked in the tray is a window
# of Wine's explorer.exe, which hosts the tray for every program (unlike Windows, where no
# window of the program's own sits in the tray either).
wine_tray_icon() {
  local seconds=${1:-10} id
  for _ in $(seq $((seconds * 10))); do
    for id in $(xdotool search --class '^explorer\.exe$' 2>/dev/null); do
      e2e_is_mapped "$id" && [ "$(e2e_window_size "$id")" != "1x1" ] && e2e_parent_is_tray "$id" &&
        { echo "$id"; return 0; }
    done
    sleep 0.1
  done
  return 1
}

# The tray menu: a shown window of the program called Wispen that is neither the main window
# nor a note.
tray_menu() {
  local id
  for id in $(xdotool search --onlyvisible --class '^wispen\.exe$' 2>/dev/null); do
    case "$(e2e_window_size "$id")" in
      320x480 | 270x260) continue ;;
    esac
    [ "$(xdotool getwindowname "$id" 2>/dev/null)" = Wispen ] || continue
    echo "$id"
    return 0
  done
  return 1
}

# Right-clicks the tray icon as the user does and prints the menu that opens. The pointer
# comes onto the icon from elsewhere, as a hand moves it. In some runs Wine's tray passes no
# click at all to the icon (its +systray trace shows no mouse message reaching the icon's
# window, though the icon's X window is under the pointer and asks for button events); then the
# menu is opened by the message a right click on Windows ends in, which tray_menu_message.exe
# sends. TRAY_ROUTE says which it was.
open_tray_menu() {
  local icon
  TRAY_ROUTE=""
  icon=$(wine_tray_icon 10) || return 1
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X - 60)) $((Y - 60)) sleep 0.1 mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) \
    sleep 0.3 mousemove_relative 1 1 sleep 0.2 click 3
  if e2e_wait_until 5 tray_menu >/dev/null; then
    TRAY_ROUTE=click
  else
    "$WINE" "$WORK/tray_menu_message.exe" $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) >>"$WORK/tray-messages.txt" 2>&1
    e2e_wait_until 5 tray_menu >/dev/null || return 1
    TRAY_ROUTE=message
  fi
  tray_menu
}

# Quit, the menu's last entry, clicked: the pointer goes from the icon up into the menu.
# QUIT_CLICKED holds the moment of the click, in milliseconds.
quit_from_tray() {
  QUIT_CLICKED=""
  if open_tray_menu >"$E2E_TMP/menu-id"; then
    eval "$(xdotool getwindowgeometry --shell "$(cat "$E2E_TMP/menu-id")")"
    xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT - 16)) sleep 0.2 click 1
    QUIT_CLICKED=$(($(date +%s%N) / 1000000))
  fi
  e2e_wait_exit "$WISPEN_PID" "${1:-20}"
}

is_active() {
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]
}

# Makes window $1 the active one as a click on it would. Asked again until it is: a window the
# program shows meanwhile (a note while it starts) takes the activation over.
activate() {
  local window=$1
  for _ in $(seq 50); do
    xdotool windowactivate "$window" 2>/dev/null
    sleep 0.2
    is_active "$window" && return 0
  done
  return 1
}

# A Quit reached through the notification area's message is still a pass, but one that says
# Wine's tray let the click down.
route_verdict() {
  [ "$TRAY_ROUTE" = message ] && echo WINE || echo PASS
}

route_note() {
  [ "$TRAY_ROUTE" = message ] && echo "Wine's tray passed no right click to the icon in this run;" \
    "the menu was opened by the notification area's message instead, and Quit clicked in it"
}

# Alt+F4, which openbox passes to Wine and Wine turns into the window's close message.
close_main_window() {
  activate "$MAIN" && xdotool key --clearmodifiers alt+F4
  e2e_wait_until 10 e2e_is_hidden "$MAIN"
}

note_window() {
  e2e_wait_until 10 e2e_window_sized 270x260 >/dev/null && e2e_window_sized 270x260 | head -n 1
}

wine_reg_run_value() {
  "$WINE" reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Run' /v Wispen 2>/dev/null | tr -d '\r'
}

# The settings file as a section starts from: this run's port, and the given keys over it
# (JSON text, e.g. '"sync_interval": 3600').
write_settings() {
  e2e_write_settings "${1:+,
  $1}"
}

# The notes file as a section starts from: `count` notes, the first with the JSON fields
# given over its own (e.g. '{"title": "a"}').
write_notes() {
  python3 - "$DATA/notes.json" "$1" "${2:-"{}"}" <<'PY'
import json, sys, uuid
path, count, first = sys.argv[1], int(sys.argv[2]), json.loads(sys.argv[3])
notes = [{"id": str(uuid.uuid4()), "x": 120 + i % 50, "y": 120, "w": 270, "h": 260, "color": "#3d2e6e",
          "opacity": 0.92, "title": f"note {i}", "content": "x" * 2000, "mode": "text", "checklist": [],
          "created": "2026-01-01T10:00:00", "visible": False, "reminder": None, "reminder_fired": False}
         for i in range(count)]
if notes:
    notes[0].update(first)
open(path, "w").write(json.dumps(notes, indent=2))
PY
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

setting_is() {
  python3 -c 'import json, sys; sys.exit(json.load(open(sys.argv[1]))[sys.argv[2]] != json.loads(sys.argv[3]))' \
    "$DATA/settings.json" "$1" "$2" 2>/dev/null
}

# Whether window $1 lies above window $2 in the window manager's stacking order.
stacked_above() {
  python3 - "$1" "$2" <<'PY'
import subprocess, sys
upper, lower = int(sys.argv[1]), int(sys.argv[2])
line = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], capture_output=True, text=True).stdout
order = [int(word.strip(","), 16) for word in line.split("#", 1)[1].split()]
sys.exit(not (upper in order and lower in order and order.index(upper) > order.index(lower)))
PY
}

# ---- the program file ----------------------------------------------------------------------
# The version resource's keys are UTF-16 text.
has_version_resource() {
  python3 -c 'import sys; sys.exit("ProductVersion".encode("utf-16-le") not in open(sys.argv[1], "rb").read())' "$1"
}

rows_program_file() {
  local headers
  headers=$(x86_64-w64-mingw32-objdump -p "$PORTABLE/wispen.exe")
  if grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" && x86_64-w64-mingw32-objdump -h "$PORTABLE/wispen.exe" |
    grep -q '\.rsrc' && has_version_resource "$PORTABLE/wispen.exe"; then
    row PASS "wispen.exe is a windowed program (no console) with its icon and version resource"
  else
    row FAIL "wispen.exe is a windowed program (no console) with its icon and version resource" \
      "$(grep Subsystem <<<"$headers")"
  fi
  row WINE "the fonts are DejaVu Sans and DejaVu Sans Mono" \
    "Wine has no Segoe UI and no Consolas; this prefix puts those in their place"
  row WINE "text is typed in letters of the keyboard layout" \
    "xdotool types any other character by binding it to a spare key for a moment, and Wine reads the key when that binding has moved on: \"ログオフ\" arrives as \"フフフフ\""
}

# ---- first start, a note, Quit -------------------------------------------------------------
rows_first_start() {
  local note out
  rm -f "$DATA/notes.json"
  write_settings
  if ! start_and_wait first; then
    row FAIL "first start shows the main window and docks the tray icon" "$(program_lines first | tail -n 3)"
    return
  fi
  row PASS "first start shows the main window and docks the tray icon"
  import -window root "$WORK/main-window.png" 2>/dev/null
  activate "$MAIN" && xdotool key --clearmodifiers ctrl+n
  sleep 2
  import -window root "$WORK/new-note-dialog.png" 2>/dev/null
  xdotool key Return
  if note=$(note_window); then
    activate "$note"
    xdotool type --delay 40 "hello from Wine"
    sleep 3
    import -window root "$WORK/note.png" 2>/dev/null
  fi
  if quit_from_tray 20 && [ "$E2E_STATUS" = 0 ]; then
    row "$(route_verdict)" "Quit from the tray menu ends the program with status 0" "$(route_note)"
  else
    row FAIL "Quit from the tray menu ends the program with status 0" \
      "status ${E2E_STATUS:-none}; Quit ${QUIT_CLICKED:+clicked}${QUIT_CLICKED:-not reached: no menu}"
    kill -9 "$WISPEN_PID" 2>/dev/null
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
}

# ---- a second start --------------------------------------------------------------------------
rows_second_start() {
  local status
  write_settings
  write_notes 1 '{"visible": true}'
  if ! start_and_wait second; then
    row FAIL "second start ends with status 0 and brings the main window forward after a close to the tray" \
      "the first did not start"
    return
  fi
  close_main_window
  "$WORK/wispen" >"$E2E_TMP/second-copy.log" 2>&1
  status=$?
  if [ "$status" = 0 ] && MAIN=$(e2e_main_window 15); then
    row PASS "second start ends with status 0 and brings the main window forward after a close to the tray"
  else
    row FAIL "second start ends with status 0 and brings the main window forward after a close to the tray" \
      "status $status; $(tr -d '\r' <"$E2E_TMP/second-copy.log" | head -n 1)"
  fi
  if program_lines second | grep -q 'Windows API error'; then
    row FAIL "the raise leaves no Windows API error line" "$(program_lines second | grep -m1 'Windows API error')"
  fi
  quit_from_tray 20 || kill -9 "$WISPEN_PID" 2>/dev/null
}

# ---- Start with Windows, through the settings dialog --------------------------------------
# The main window's gear opens the dialog. Its first checkbox has the focus; two Tabs, past the
# interval, reach "Start with Windows", the space bar ticks or clears it and Enter saves.
GEAR_IN_MAIN_WINDOW="41 422"
toggle_start_with_windows() {
  local screenshot=${1:-} dialog gear_x gear_y
  read -r gear_x gear_y <<<"$GEAR_IN_MAIN_WINDOW"
  activate "$MAIN"
  eval "$(xdotool getwindowgeometry --shell "$MAIN")"
  xdotool mousemove $((X + gear_x)) $((Y + gear_y)) click 1
  dialog=$(e2e_wait_window Settings 10 | head -n 1) || return 1
  activate "$dialog"
  sleep 0.5
  [ -n "$screenshot" ] && import -window root "$screenshot" 2>/dev/null
  xdotool key Tab Tab space Return
  e2e_wait_until 10 e2e_is_hidden "$dialog"
}

run_value_names_program() {
  local value
  value=$(wine_reg_run_value | sed -n 's/^ *Wispen *REG_SZ *//p')
  [ "${value,,}" = "\"${PROGRAM_WINDOWS,,}\"" ]
}

# reg says so in words when the value is missing; any other failure of it (Wine sometimes
# fails to start a program while another one starts) says nothing about the value.
no_run_value() {
  wine_reg_run_value | grep -q 'Unable to find the specified registry value'
}

rows_start_with_windows() {
  local on="Start with Windows ticked in the settings dialog writes the Run value naming the program"
  local off="Start with Windows cleared in the settings dialog removes the Run value"
  write_settings
  write_notes 0
  if ! start_and_wait startup; then
    row FAIL "$on" "the program did not start"
    return
  fi
  if toggle_start_with_windows "$WORK/settings-dialog.png" && e2e_wait_until 5 run_value_names_program &&
    setting_is startup true; then
    row PASS "$on" "$(wine_reg_run_value | grep -i wispen | xargs)"
  else
    row FAIL "$on" "$(wine_reg_run_value | grep -i wispen | xargs); $(grep '"startup"' "$DATA/settings.json" | xargs)"
  fi
  if toggle_start_with_windows && e2e_wait_until 5 no_run_value && setting_is startup false; then
    row PASS "$off"
  else
    row FAIL "$off" "$(wine_reg_run_value | grep -i wispen | xargs); $(grep '"startup"' "$DATA/settings.json" | xargs)"
  fi
  if program_lines startup | grep -q '\[Storage\]'; then
    row FAIL "the registry writes leave no diagnostic line" "$(program_lines startup | grep -m1 '\[Storage\]')"
  fi
  quit_from_tray 20 || kill -9 "$WISPEN_PID" 2>/dev/null
}

# ---- twenty Quits after raises and closes ------------------------------------------------
# What each thread of a process that did not end was doing, for the table's evidence: Linux's
# view of each Wine thread, and Wine's own backtrace of every thread.
record_hang() {
  local round=$1 task
  {
    echo "round $round: still running 20 s after Quit"
    for task in /proc/"$WISPEN_PID"/task/*; do
      echo "  thread ${task##*/}: $(cat "$task/comm" 2>/dev/null), waiting in $(cat "$task/wchan" 2>/dev/null)," \
        "state $(awk '{print $3}' "$task/stat" 2>/dev/null)"
    done
    echo "  Wine's backtrace of each of its threads:"
    "$WINE" winedbg --command "backtrace all" 2>&1 | tr -d '\r' |
      awk '/^Backtracing for thread/ { keep = /wispen\.exe/ } keep' | sed 's/^/    /' | head -n 400
    # Where each thread waits on the Linux side, below Wine, when a debugger is at hand.
    if command -v gdb >/dev/null; then
      echo "  gdb's backtrace of each Linux thread:"
      timeout 60 gdb -p "$WISPEN_PID" -batch -ex "thread apply all bt 12" 2>&1 |
        grep -E '^Thread|^#' | sed 's/^/    /' | head -n 400
    fi
    echo "  the program's last lines:"
    program_lines "quit-$round" | tail -n 5 | sed 's/^/    /'
  } >>"$WORK/quit-hangs.txt"
}

rows_twenty_quits() {
  local name="twenty Quits in a row, each after a raise and two closes to the tray, all end with status 0"
  local hangs=0 failures=0 slowest=0 by_message=0 round took
  write_settings
  write_notes 1 '{"visible": true}'
  : >"$WORK/quit-times.txt"
  for round in $(seq 20); do
    if ! start_and_wait "quit-$round"; then
      failures=$((failures + 1))
      kill -9 "$WISPEN_PID" 2>/dev/null
      continue
    fi
    close_main_window
    "$WORK/wispen" >/dev/null 2>&1
    MAIN=$(e2e_main_window 15) && close_main_window
    if quit_from_tray 20; then
      took=$(($(date +%s%N) / 1000000 - QUIT_CLICKED))
      [ "$TRAY_ROUTE" = message ] && by_message=$((by_message + 1))
      echo "round $round: menu opened by $TRAY_ROUTE; ended $took ms after the click on Quit, status $E2E_STATUS" \
        >>"$WORK/quit-times.txt"
      [ "$took" -gt "$slowest" ] && slowest=$took
      [ "$E2E_STATUS" = 0 ] || failures=$((failures + 1))
    else
      hangs=$((hangs + 1))
      [ -n "$QUIT_CLICKED" ] || echo "round $round: the tray menu did not open" >>"$WORK/quit-hangs.txt"
      [ -n "$QUIT_CLICKED" ] && record_hang "$round"
      kill -9 "$WISPEN_PID" 2>/dev/null
      "$WINESERVER" -k 2>/dev/null
    fi
  done
  if [ "$hangs" = 0 ] && [ "$failures" = 0 ]; then
    row PASS "$name" "the slowest ended $slowest ms after its click on Quit (quit-times.txt); \
$((20 - by_message)) menus opened by the right click, $by_message by the notification area's message \
(Wine's tray passed no click in those runs)"
  else
    row FAIL "$name" "$hangs still running after 20 s, $failures did not start or ended otherwise (quit-hangs.txt)"
  fi
}

# ---- a due reminder -----------------------------------------------------------------------
# The note lies under the main window when its reminder comes due, a few seconds after the
# start; firing must show it, bring it above the main window and shake it.
fired() {
  program_lines reminder | grep -q '\[Reminder\] FIRING'
}

rows_reminder() {
  local shake="a due reminder fires and shakes the note, which comes back to its place"
  local forward="the fired note is brought above the main window that covered it"
  local note covered x_end offsets left right active due
  write_settings
  due=$(date -d '+15 seconds' +%Y-%m-%dT%H:%M:%S)
  write_notes 1 '{"x": 520, "y": 260, "visible": true, "title": "Zahnarzt", "reminder": "'"$due"'"}'
  if ! start_and_wait reminder || ! note=$(note_window); then
    row FAIL "$shake" "the program or its note did not show"
    return
  fi
  activate "$MAIN"
  xdotool windowmove --sync "$MAIN" 480 180
  covered=no
  stacked_above "$MAIN" "$note" && covered=yes
  if ! e2e_wait_until 30 fired; then
    row FAIL "$shake" "no FIRING line: $(program_lines reminder | tail -n 2 | xargs)"
    quit_from_tray 20 || kill -9 "$WISPEN_PID" 2>/dev/null
    return
  fi
  # Three shakes take about 1.4 s; every place the note passes through on the way is kept.
  : >"$WORK/reminder-positions.txt"
  for _ in $(seq 150); do
    xdotool getwindowgeometry --shell "$note" | sed -n 's/^X=//p' >>"$WORK/reminder-positions.txt"
    sleep 0.01
  done
  sleep 1
  x_end=$(xdotool getwindowgeometry --shell "$note" | sed -n 's/^X=//p')
  offsets=$(sort -un "$WORK/reminder-positions.txt" | awk -v x="$x_end" '{printf "%+d ", $1 - x}')
  left=$(awk -v x="$x_end" '$1 < x' "$WORK/reminder-positions.txt" | wc -l)
  right=$(awk -v x="$x_end" '$1 > x' "$WORK/reminder-positions.txt" | wc -l)
  import -window root "$WORK/reminder.png" 2>/dev/null
  if [ "$left" -gt 0 ] && [ "$right" -gt 0 ] && [ "$x_end" = 520 ]; then
    row PASS "$shake" "offsets seen: $offsets"
  else
    row FAIL "$shake" "offsets seen: ${offsets:-none}; last x $x_end"
  fi
  if [ "$covered" = yes ] && stacked_above "$note" "$MAIN"; then
    active=$(xdotool getactivewindow 2>/dev/null)
    if [ "$active" = "$note" ]; then
      row PASS "$forward, and is the active window"
    elif [ "$active" = "$MAIN" ]; then
      row WINE "$forward, but the main window stays the active one" \
        "Windows hands the foreground to a window of the program that has it (its main window was active); under Wine with openbox the three calls raise the note but leave the activation where it was"
    else
      row FAIL "$forward, and is the active window" "the active window is $active"
    fi
  else
    row FAIL "$forward" "covered before: $covered; $(xprop -root _NET_CLIENT_LIST_STACKING)"
  fi
  if program_lines reminder | grep -q 'Windows API error'; then
    row FAIL "firing brings the note forward through the Windows calls, with no Windows API error line" \
      "$(program_lines reminder | grep -m1 'Windows API error')"
  else
    row PASS "firing brings the note forward through the Windows calls, with no Windows API error line" \
      "$(program_lines reminder | grep -m1 'FIRING')"
  fi
  quit_from_tray 20 || kill -9 "$WISPEN_PID" 2>/dev/null
  if python3 -c 'import json, sys; sys.exit(not json.load(open(sys.argv[1]))[0]["reminder_fired"])' "$DATA/notes.json"; then
    row PASS "the fired flag is in notes.json after Quit"
  else
    row FAIL "the fired flag is in notes.json after Quit" "$(grep reminder "$DATA/notes.json" | xargs)"
  fi
}

# ---- a log-off ----------------------------------------------------------------------------
# end_session.exe plays the system's side: WM_QUERYENDSESSION to each top-level window of the
# program, then WM_ENDSESSION, then the end of the process. It is started first and waits for a
# line, so that the log-off comes while the save delay after the typing still runs.
rows_log_off() {
  local name="a log-off (WM_QUERYENDSESSION, WM_ENDSESSION, then the process ended) saves what was just typed"
  # Latin letters only: a character outside the keyboard layout reaches Wine from xdotool as
  # whichever such character was typed last ("ログオフ" arrives as "フフフフ").
  local text="Abmeldung vor dem Feierabend" note helper helper_status unsaved
  # No autosave comes between.
  write_settings '"sync_interval": 3600'
  write_notes 1 '{"x": 520, "y": 260, "visible": true, "content": ""}'
  if ! start_and_wait logoff || ! note=$(note_window); then
    row FAIL "$name" "the program or its note did not show"
    return
  fi
  rm -f "$WORK/go"
  mkfifo "$WORK/go"
  "$WINE" "$WORK/end_session.exe" wispen.exe <"$WORK/go" >"$WORK/end-session.txt" 2>&1 &
  helper=$!
  exec 7>"$WORK/go"
  sleep 3
  # The note's text, below its header.
  eval "$(xdotool getwindowgeometry --shell "$note")"
  activate "$note"
  xdotool mousemove $((X + 100)) $((Y + 120)) click 1
  xdotool type --delay 30 "$text"
  unsaved=yes
  grep -q "$text" "$DATA/notes.json" && unsaved=no
  echo go >&7
  exec 7>&-
  e2e_wait_exit "$helper" 20
  helper_status=$E2E_STATUS
  e2e_wait_exit "$WISPEN_PID" 10 || kill -9 "$WISPEN_PID" 2>/dev/null
  if [ "$unsaved" = yes ] && [ "$helper_status" = 0 ] && json_check notes "$DATA/notes.json" 1 2>/dev/null &&
    grep -q "$text" "$DATA/notes.json"; then
    row PASS "$name" "$(grep -c 'may end' "$WORK/end-session.txt") windows agreed to end; typed in Latin letters, see the WINE row"
  else
    row FAIL "$name" "not saved before: $unsaved; end_session.exe: $(tr -d '\r' <"$WORK/end-session.txt" | xargs)"
  fi
}

# ---- a kill in the middle of a save ------------------------------------------------------
rows_kill_mid_save() {
  local whole=0 delay
  # Many notes make each save long enough to be caught in the middle.
  write_notes 400
  write_settings '"sync_interval": 5'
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
}

for section in $SECTIONS; do
  "rows_$section"
done
echo
echo "Screenshots: $WORK/*.png"
printf '%s\n' "${ROWS[@]}" >"$WORK/table.txt"
[ "$FAILED" = 0 ]
