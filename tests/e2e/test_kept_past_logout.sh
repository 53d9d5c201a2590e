#!/usr/bin/env bash
# Notes that the data folder cannot take at the end outlive a log-out and a restart, one row
# each, run in order on one virtual desktop:
#   state    a note's reminder fires while the data folder is away (a plain file has its name),
#            text is typed, a real SIGTERM: the notes go to Wispen's folder in the user's state
#            folder and the program ends with status 0. The runtime and temporary folders are
#            then emptied, as a log-out and a restart empty them, and the data folder comes
#            back: the next start merges the kept notes, text and fired reminder, saves them to
#            notes.json and removes the kept file; the reminder does not fire again.
#   passing  the same, but the state folder cannot be written either: the notes go to the
#            runtime folder, the line says that a log-out or a restart may empty it, and the
#            status is not 0. Started again before any log-out, the program still finds them.
source "$(dirname "$0")/lib.sh"

NOTE_ID=77777777-7777-4777-8777-777777777777

# A data folder with one hidden note whose reminder is due, saved every five seconds; a
# runtime and a temporary folder of the row's own. Sets RUNTIME and TEMPORARY.
new_home_with_due_reminder() {
  local name=$1
  e2e_new_home "$name"
  e2e_write_settings ',
  "sync_interval": 5'
  cat >"$DATA/notes.json" <<JSON
[
  {"id": "$NOTE_ID", "x": 500, "y": 140, "w": 300, "h": 220, "title": "Call Ann",
   "content": "", "visible": false, "reminder": "2020-01-01T09:00:00", "reminder_fired": false}
]
JSON
  RUNTIME="$E2E_TMP/$name/run"
  TEMPORARY="$E2E_TMP/$name/tmp"
  mkdir -p "$E2E_TMP/$name"
  mkdir -m 700 "$RUNTIME" "$TEMPORARY"
}

# Starts the program with `env` arguments before it; its output goes to $E2E_TMP/$1.log.
launch() {
  local log=$1
  shift
  LOG="$E2E_TMP/$log.log"
  env "$@" "$WISPEN" >"$LOG" 2>&1 &
  WISPEN_PID=$!
  WISPEN_PIDS+=("$WISPEN_PID")
  e2e_main_window 30 >/dev/null || fail "$log: the main window did not map"
}

# Nothing can be written into the data folder while a plain file has its name; moved back, it
# holds notes.json as it was.
take_data_folder_away() {
  mv "$DATA" "$DATA.away" && echo "not a folder" >"$DATA"
}

bring_data_folder_back() {
  rm "$DATA" && mv "$DATA.away" "$DATA"
}

# The reminder shows the hidden note; the user types into its text, below header and title.
type_after_the_reminder() {
  local note
  note=$(e2e_wait_until 12 e2e_window_sized 300x220) || fail "the note whose reminder is due did not show"
  grep -qF "[Reminder] FIRING for 'Call Ann'" "$LOG" || fail "no line says the reminder fired"
  xdotool mousemove --window "$note" 150 160 click 1
  sleep 0.3
  xdotool type --delay 40 "$1"
  sleep 0.5
}

unsaved_files_in() {
  find "$1" -type f -name 'notes.json.unsaved-*' 2>/dev/null | grep -E '/notes\.json\.unsaved-[0-9]{8}-[0-9]{6}(-[0-9]+)?$'
}

# The next start merges the kept notes: notes.json gets the typed text and the fired reminder,
# a line names the kept file, and the file goes once notes.json holds its notes.
next_start_takes_up() {
  local kept=$1 text=$2
  shift 2
  launch "$@"
  e2e_wait_until 15 grep -q "\"content\": \"$text\"" "$DATA/notes.json" \
    || fail "the next start did not save the kept text to notes.json: $(cat "$DATA/notes.json")"
  grep -q '"reminder_fired": true' "$DATA/notes.json" || fail "the fired reminder was not taken up"
  grep -qF "now holds the notes of $kept" "$LOG" || fail "no line names the kept file it merged"
  e2e_wait_until 5 test ! -e "$kept" || fail "$kept is still there after the first save"
}

row_state() {
  new_home_with_due_reminder state
  local run_env=(XDG_RUNTIME_DIR="$RUNTIME" TMPDIR="$TEMPORARY")
  launch state_first "${run_env[@]}"
  take_data_folder_away || fail "state: the data folder could not be moved away"
  type_after_the_reminder "Zahnarzt 15:30"
  kill -TERM "$WISPEN_PID"
  e2e_ends_with success
  local kept
  kept=$(unsaved_files_in "$HOME/.local/state/Wispen")
  [ "$(echo "$kept" | grep -c .)" = 1 ] \
    || fail "state: not one kept file in the state folder: $(find "$HOME/.local/state" "$RUNTIME" "$TEMPORARY" 2>&1)"
  grep -q '"content": "Zahnarzt 15:30"' "$kept" || fail "state: the typed text is not in $kept"
  grep -qF "[Storage] Kept the notes that $DATA/notes.json could not take as $kept" "$LOG" \
    || fail "state: no line names the kept file"
  grep -q "may empty" "$LOG" && fail "state: the line says the state folder may be emptied"

  # A log-out empties the runtime folder, a restart the temporary one.
  rm -rf "$RUNTIME" "$TEMPORARY" && mkdir -m 700 "$RUNTIME" "$TEMPORARY"
  bring_data_folder_back || fail "state: the data folder could not be brought back"
  next_start_takes_up "$kept" "Zahnarzt 15:30" state_next "${run_env[@]}"
  # The first reminder check comes five seconds after the start.
  sleep 7
  grep -q "FIRING" "$LOG" && fail "state: the reminder fired again"
  kill -TERM "$WISPEN_PID"
  e2e_ends_with success
}

row_passing() {
  new_home_with_due_reminder passing
  local state="$E2E_TMP/passing/state"
  echo "not a folder" >"$state"
  local run_env=(XDG_RUNTIME_DIR="$RUNTIME" TMPDIR="$TEMPORARY" XDG_STATE_HOME="$state")
  launch passing_first "${run_env[@]}"
  take_data_folder_away || fail "passing: the data folder could not be moved away"
  type_after_the_reminder "Einkauf Brot"
  kill -TERM "$WISPEN_PID"
  e2e_ends_with failure
  local kept
  kept=$(unsaved_files_in "$RUNTIME")
  [ "$(echo "$kept" | grep -c .)" = 1 ] || fail "passing: not one kept file in the runtime folder"
  grep -qF "[Storage] Kept the notes that $DATA/notes.json could not take as $kept, in a folder that a log-out or a restart may empty" "$LOG" \
    || fail "passing: no line says that the folder may be emptied"

  bring_data_folder_back || fail "passing: the data folder could not be brought back"
  next_start_takes_up "$kept" "Einkauf Brot" passing_next "${run_env[@]}"
  kill -TERM "$WISPEN_PID"
  e2e_ends_with success
}

e2e_start_desktop
for row in row_state row_passing; do
  "$row"
  echo "$row: ok"
done
echo PASS
