#!/usr/bin/env bash
# Saves that fail never lose the notes, one row each, run in order on one virtual desktop:
#   a  a folder takes the place of notes.json after loading, text is typed, a real SIGTERM:
#      the text is in notes.json.unsaved-<time> beside it and the program ends with status 0
#   a2 the same with the data folder, the state folder, the runtime folder and the temporary
#      folder all unusable: the notes could be kept nowhere, and the status says so (not 0)
#   b  the folder of row a is put right and the program started again: it merges row a's file
#      into its notes, saves them to notes.json at once, says so, and removes the file
#   c  text typed, the X server ended half a second later: the text is in notes.json
source "$(dirname "$0")/lib.sh"

NOTE_ID=66666666-6666-4666-8666-666666666666

# A data folder with one note, saved every five seconds, and its program started with `env`
# (arguments of env, such as -u NAME or NAME=value) before it.
start_on_new_home() {
  local name=$1
  shift
  e2e_new_home "$name"
  e2e_write_settings ',
  "sync_interval": 5'
  cat >"$DATA/notes.json" <<JSON
[
  {"id": "$NOTE_ID", "x": 500, "y": 140, "w": 300, "h": 220, "title": "Failed saves",
   "content": ""}
]
JSON
  env "$@" "$WISPEN" >"$E2E_TMP/$name.log" 2>&1 &
  WISPEN_PID=$!
  WISPEN_PIDS+=("$WISPEN_PID")
  LOG="$E2E_TMP/$name.log"
  e2e_main_window 30 >/dev/null || fail "$name: the main window did not map"
  e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "$name: the note did not map"
}

# Clicks into the note's text, below its header and title, and types like a user.
type_into_note() {
  local note
  note=$(e2e_window_sized 300x220) || fail "the note is not shown"
  xdotool mousemove --window "$note" 150 160 click 1
  sleep 0.3
  xdotool type --delay 40 "$1"
}

unsaved_files_in() {
  find "$1" -maxdepth 1 -type f -name 'notes.json.unsaved-*' | grep -E '/notes\.json\.unsaved-[0-9]{8}-[0-9]{6}(-[0-9]+)?$'
}

row_a() {
  start_on_new_home row_a
  rm "$DATA/notes.json"
  mkdir "$DATA/notes.json"
  type_into_note "Zahnarzt 15:30"
  sleep 0.5
  kill -TERM "$WISPEN_PID"
  e2e_ends_with success
  kept=$(unsaved_files_in "$DATA")
  [ "$(echo "$kept" | grep -c .)" = 1 ] || fail "a: not one unsaved file beside notes.json: $(ls -a "$DATA")"
  grep -q '"content": "Zahnarzt 15:30"' "$kept" || fail "a: the typed text is not in $kept: $(cat "$kept")"
  grep -qF "[Storage] Kept the notes that $DATA/notes.json could not take as $kept" "$LOG" \
    || fail "a: no line names the kept file"
  ROW_A_DATA=$DATA ROW_A_KEPT=$kept
}

row_a2() {
  local tmp="$E2E_TMP/row_a2_tmp" state="$E2E_TMP/row_a2_state"
  mkdir -p "$tmp"
  echo "not a folder" >"$state"
  start_on_new_home row_a2 -u XDG_RUNTIME_DIR TMPDIR="$tmp" XDG_STATE_HOME="$state"
  rm -rf "$DATA" "$tmp"
  echo "not a folder" >"$DATA"
  echo "not a folder" >"$tmp"
  type_into_note "nowhere"
  sleep 0.5
  kill -TERM "$WISPEN_PID"
  e2e_ends_with failure
  grep -q "^\[Storage\] Could not keep the notes that .* anywhere: " "$LOG" || fail "a2: no line says the notes are nowhere"
}

row_b() {
  export APPDATA=${ROW_A_DATA%/Wispen} HOME=$E2E_TMP/row_a/home XDG_CONFIG_HOME=$E2E_TMP/row_a/home/.config
  DATA=$ROW_A_DATA
  rmdir "$DATA/notes.json"
  "$WISPEN" >"$E2E_TMP/row_b.log" 2>&1 &
  WISPEN_PID=$!
  WISPEN_PIDS+=("$WISPEN_PID")
  e2e_main_window 30 >/dev/null || fail "b: the main window did not map"
  e2e_wait_until 5 grep -qF "now holds the notes of $ROW_A_KEPT" "$E2E_TMP/row_b.log" \
    || fail "b: no line names the file it merged"
  e2e_wait_until 15 grep -q '"content": "Zahnarzt 15:30"' "$DATA/notes.json" 2>/dev/null \
    || fail "b: the first save did not write the kept text to notes.json"
  e2e_wait_until 5 test ! -e "$ROW_A_KEPT" || fail "b: $ROW_A_KEPT is still there after the first save"
  kill -TERM "$WISPEN_PID"
  e2e_ends_with success
}

row_c() {
  start_on_new_home row_c
  type_into_note "Einkauf Brot"
  sleep 0.5
  # The debounce holds the text for two seconds; were it saved already, this row would prove
  # nothing.
  grep -q 'Einkauf' "$DATA/notes.json" && fail "c: the text was saved before the X server ended"
  kill "$DESKTOP_SERVER_PID"
  e2e_ends_with failure
  grep -q '"content": "Einkauf Brot"' "$DATA/notes.json" \
    || fail "c: the text typed before the X server ended is not in notes.json: $(cat "$DATA/notes.json")"
}

e2e_start_desktop
for row in row_a row_a2 row_b row_c; do
  "$row"
  echo "$row: ok"
done
echo PASS
