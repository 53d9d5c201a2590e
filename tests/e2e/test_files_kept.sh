#!/usr/bin/env bash
# Nothing on disk changes or goes without the user's doing, one row per case, each checked on
# the files the real program leaves (a five-second autosave interval, so a save comes soon):
#   settings   settings.json made unreadable while the program runs: the file is set aside, and
#              the next save writes the program's own settings back, sync folder and start at
#              login included; the autostart entry stays
#   backups    a week of backups named after days still to come: the day's own backup is made
#              and kept, and none of the later ones is deleted
#   text       a note whose text holds a no-break space and a line separator, never edited:
#              a save leaves notes.json byte for byte as it was
#   modes      under umask 022: the data folder and backups/ are 0700, every file written 0600,
#              the sync copy included
source "$(dirname "$0")/lib.sh"

FAILED=0
ROW=

row_failed() {
  echo "FAIL: $ROW: $*"
  FAILED=1
  return 1
}

# Whether $1 is a settings file holding the sync folder $2, start at login on, the port $3 and
# a time of the last save.
settings_hold() {
  python3 - "$@" <<'PY' 2>/dev/null
import json, sys
data = json.load(open(sys.argv[1], encoding="ascii"))
ok = data.get("sync_path") == sys.argv[2] and data.get("startup") is True
ok = ok and data.get("instance_port") == int(sys.argv[3]) and isinstance(data.get("last_saved"), str)
sys.exit(0 if ok else 1)
PY
}

# Whether a save has run: it stamps the time of the last save into settings.json.
a_save_ran() {
  grep -q '"last_saved": "' "$DATA/settings.json" 2>/dev/null
}

# Ends the row's program as a log-out would.
end_program() {
  kill "$WISPEN_PID" 2>/dev/null
  e2e_wait_exit "$WISPEN_PID" 10 || kill -9 "$WISPEN_PID" 2>/dev/null
}

row_settings() {
  e2e_new_home settings
  local sync="$E2E_TMP/settings/cloud drive" entry="$XDG_CONFIG_HOME/autostart/wispen.desktop"
  mkdir -p "$sync"
  e2e_write_settings ",
  \"sync_interval\": 5,
  \"startup\": true,
  \"sync_path\": \"$sync\""
  e2e_launch settings
  e2e_wait_until 15 test -f "$sync/wispen.json" || { row_failed "no sync copy within one interval"; return; }
  e2e_wait_until 5 test -f "$entry" || { row_failed "no autostart entry"; return; }

  printf '{"startup": true, "sync_pa' >"$DATA/settings.json"
  e2e_wait_until 15 settings_hold "$DATA/settings.json" "$sync" "$E2E_PORT" \
    || { row_failed "settings.json was not written back as it was: $(cat "$DATA/settings.json")"; return; }
  compgen -G "$DATA/settings.json.unreadable-*" >/dev/null || { row_failed "the damaged file was not set aside"; return; }
  grep -q '^\[Storage\] Could not read .*settings\.json' "$E2E_TMP/settings.log" \
    || { row_failed "no diagnostic line for the damaged file"; return; }
  test -f "$entry" || { row_failed "the autostart entry was removed"; return; }
  end_program
}

row_backups() {
  e2e_new_home backups
  e2e_write_settings ",
  \"sync_interval\": 5"
  printf '[{"title": "the day began with this"}]' >"$DATA/notes.json"
  mkdir -p "$DATA/backups"
  local day later=()
  for day in 1 2 3 4 5 6 7; do
    later+=("$DATA/backups/notes-$(date -d "+$day day" +%F).json")
    printf 'a copy from a clock set ahead' >"${later[-1]}"
  done
  local today="$DATA/backups/notes-$(date +%F).json"
  e2e_launch backups
  e2e_wait_until 15 a_save_ran || { row_failed "no save within one interval"; return; }
  e2e_wait_until 5 test -f "$today" || { row_failed "the day's backup is gone: $(ls "$DATA/backups")"; return; }
  [ "$(cat "$today")" = '[{"title": "the day began with this"}]' ] \
    || { row_failed "the day's backup does not hold the notes the day began with"; return; }
  for day in "${later[@]}"; do
    test -f "$day" || { row_failed "a backup named after a later day was deleted: $day"; return; }
  done
  end_program
}

row_text() {
  e2e_new_home text
  e2e_write_settings ",
  \"sync_interval\": 5"
  # A no-break space, a line separator and a paragraph separator, as UTF-8 in the file.
  python3 - "$E2E_TMP/text/expected.json" <<'PY'
import sys
text = '''[
  {
    "id": "55555555-5555-4555-8555-555555555555",
    "x": 600,
    "y": 200,
    "w": 270,
    "h": 260,
    "color": "#3d2e6e",
    "opacity": 0.92,
    "title": "Caf\u00e9\u00a0noir",
    "content": "prix\u00a0: 5\u00a0\u20ac\u2028second line\u2029third",
    "mode": "text",
    "checklist": [],
    "created": "2026-12-01T08:30:00.250000",
    "visible": true,
    "reminder": null,
    "reminder_fired": false
  }
]'''
open(sys.argv[1], "w", encoding="utf-8").write(text)
PY
  cp "$E2E_TMP/text/expected.json" "$DATA/notes.json"
  e2e_launch text
  e2e_wait_until 15 a_save_ran || { row_failed "no save within one interval"; return; }
  e2e_wait_until 10 e2e_window_sized 270x260 >/dev/null || { row_failed "the note did not show"; return; }
  cmp -s "$DATA/notes.json" "$E2E_TMP/text/expected.json" \
    || { row_failed "the unedited text changed: $(grep '"content"' "$DATA/notes.json")"; return; }
  end_program
  cmp -s "$DATA/notes.json" "$E2E_TMP/text/expected.json" \
    || { row_failed "the save at the end changed the unedited text"; return; }
}

# Whether every path after the mode $1 has that mode.
modes_are() {
  local mode=$1 path
  shift
  for path in "$@"; do
    [ "$(stat -c %a "$path" 2>/dev/null)" = "$mode" ] || return 1
  done
}

row_modes() {
  umask 022
  e2e_new_home modes
  chmod 755 "$DATA"
  local sync="$E2E_TMP/modes/cloud"
  mkdir -p "$sync"
  e2e_write_settings ",
  \"sync_interval\": 5,
  \"sync_path\": \"$sync\""
  # Not in the program's own form, with an element that is no note: the first save writes a
  # new notes file, a backup of this one and a copy kept for the element it leaves out.
  printf '[{"title": "my password"}, 42]' >"$DATA/notes.json"
  e2e_launch modes
  e2e_wait_until 15 test -f "$sync/wispen.json" || { row_failed "no sync copy within one interval"; return; }
  e2e_wait_until 5 a_save_ran || { row_failed "no save within one interval"; return; }
  local files=("$DATA/notes.json" "$DATA/settings.json" "$DATA/instance.lock" "$DATA/instance.port"
    "$sync/wispen.json")
  files+=("$DATA"/backups/notes-*.json "$DATA"/notes.json.unreadable-*)
  [ ${#files[@]} = 7 ] || { row_failed "expected seven files, found: ${files[*]}"; return; }
  modes_are 700 "$DATA" "$DATA/backups" \
    || { row_failed "folders readable by others: $(stat -c '%a %n' "$DATA" "$DATA/backups")"; return; }
  modes_are 600 "${files[@]}" || { row_failed "files readable by others: $(stat -c '%a %n' "${files[@]}")"; return; }
  end_program
}

e2e_start_desktop
for ROW in settings backups text modes; do
  # A port of its own for each row's program.
  E2E_PORT=$((${E2E_PORT:-$((20000 + RANDOM % 20000))} + 1))
  "row_$ROW"
  kill -9 "$WISPEN_PID" 2>/dev/null
done
[ "$FAILED" = 0 ] || fail "see the rows above"
echo PASS
