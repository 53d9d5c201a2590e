#!/usr/bin/env bash
# Standard output is a pipe whose reader has gone (`wispen | head -1`, a log collector that
# restarted). The program still prints its diagnostic lines into it (a skipped element of the
# notes file at load, a reminder check every five seconds) and goes on: it stays alive and its
# five-second autosave writes the notes.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
e2e_new_home closed_output
e2e_write_settings ',
  "sync_interval": 5'
cat >"$DATA/notes.json" <<'JSON'
[
  "not a note",
  {"id": "55555555-5555-4555-8555-555555555555", "x": 600, "y": 200, "w": 300, "h": 220,
   "title": "Still here", "content": "after the reader left", "reminder": "2099-01-01T09:00:00"}
]
JSON

# `true` reads nothing and ends at once; once the pipeline returns, nobody reads the pipe.
( "$WISPEN" 2>"$E2E_TMP/stderr.log" &
  echo $! >"$E2E_TMP/pid" ) | true
pid=$(cat "$E2E_TMP/pid")
WISPEN_PIDS+=("$pid")

still_running() {
  kill -0 "$pid" 2>/dev/null || fail "the program ended once its standard output had no reader"
}
# The skipped element is reported while the notes load, before the main window maps.
e2e_main_window 30 >/dev/null || { still_running; fail "the main window did not map"; }
# Two reminder checks, each a line into the closed pipe, and at least one autosave.
sleep 11
still_running
grep -q '"last_saved": "20' "$DATA/settings.json" 2>/dev/null || fail "no save sequence ran"
grep -q '"title": "Still here"' "$DATA/notes.json" || fail "the notes file lost the note"
grep -q '"id": "55555555-5555-4555-8555-555555555555"' "$DATA/notes.json" \
  || fail "the notes file was not written in the program's own layout"
echo PASS
