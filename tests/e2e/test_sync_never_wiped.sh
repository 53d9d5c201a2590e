#!/usr/bin/env bash
# A computer that joins a sync folder never wipes it. Each row is a fresh computer (data folder)
# and a fresh cloud folder that already holds a wispen.json: another computer's notes, a copy
# that cannot be read, or one with an element in the middle that is not a note. The sync folder
# is set either before the start or by editing settings.json while the program runs. After the
# program has saved and been ended by SIGTERM, every note of that copy is still somewhere: merged
# into this computer's notes, or in the copy's own file kept beside wispen.json.
source "$(dirname "$0")/lib.sh"

OTHER='[
  {"id": "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa", "x": 300, "y": 150, "title": "From the old laptop"},
  {"id": "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb", "x": 640, "y": 150, "title": "Zweiter Zettel"}
]'
MIDDLE='[
  {"id": "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa", "x": 300, "y": 150, "title": "From the old laptop"},
  "a loose line",
  {"id": "bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb", "x": 640, "y": 150, "title": "Zweiter Zettel"}
]'
UNREADABLE='[{"id": "aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa", "title": "half wri'
MINE='[{"id": "cccccccc-cccc-4ccc-8ccc-cccccccccccc", "x": 200, "y": 400, "title": "This computer"}]'
A=aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa
B=bbbbbbbb-bbbb-4bbb-8bbb-bbbbbbbbbbbb
C=cccccccc-cccc-4ccc-8ccc-cccccccccccc

# when | local notes | sync copy | ids in notes.json and wispen.json | kept beside wispen.json
ROWS=(
  "edit|none|OTHER|$A,$B|"
  "edit|mine|OTHER|$C,$A,$B|"
  "edit|mine|UNREADABLE|$C|unreadable"
  "edit|none|MIDDLE|$A,$B|unreadable"
  "start|mine|OTHER|$C,$A,$B|"
  "start|none|UNREADABLE||unreadable"
  "start|none|MIDDLE|$A,$B|unreadable"
)

# Whether the files hold what the row expects: the same ids in notes.json and wispen.json, and
# exactly one kept file of the expected kind that holds the original copy byte for byte.
files_as_expected() {
  python3 - "$DATA/notes.json" "$SYNC" "$ids" "$kept" "$E2E_TMP/original.json" <<'PY'
import json, os, re, sys
notes_file, sync, ids, kept, original = sys.argv[1:]
want = [i for i in ids.split(",") if i]
def ids_in(path):
    with open(path, encoding="utf-8") as f:
        return [r.get("id") for r in json.load(f) if isinstance(r, dict)]
assert ids_in(notes_file) == want, ("notes.json", ids_in(notes_file))
assert ids_in(os.path.join(sync, "wispen.json")) == want, ("wispen.json", ids_in(os.path.join(sync, "wispen.json")))
beside = sorted(n for n in os.listdir(sync) if n not in ("wispen.json", "wispen-sync"))
if not kept:
    assert beside == [], beside
else:
    assert len(beside) == 1 and re.fullmatch(r"wispen\.json\.%s-\d{8}-\d{6}" % kept, beside[0]), beside
    assert open(os.path.join(sync, beside[0]), "rb").read() == open(original, "rb").read(), "kept copy differs"
PY
}

# As an editor saves: the whole file at once, so the program never reads half of it.
settings_with_sync() {
  printf '{\n  "instance_port": %s,\n  "sync_interval": 5,\n  "sync_path": "%s"\n}' "$E2E_PORT" "$SYNC" \
    >"$DATA/settings.json.new"
  mv "$DATA/settings.json.new" "$DATA/settings.json"
}

e2e_start_desktop
row_number=0
for row in "${ROWS[@]}"; do
  IFS='|' read -r when local copy ids kept <<<"$row"
  row_number=$((row_number + 1))
  name="row$row_number"
  SYNC="$E2E_TMP/$name/cloud drive"
  mkdir -p "$SYNC"
  printf '%s' "${!copy}" >"$SYNC/wispen.json"
  cp "$SYNC/wispen.json" "$E2E_TMP/original.json"
  E2E_PORT=$((${E2E_PORT:-$((20000 + RANDOM % 20000))} + 1))
  e2e_new_home "$name"
  [ "$local" = mine ] && printf '%s' "$MINE" >"$DATA/notes.json"
  if [ "$when" = start ]; then
    settings_with_sync
  else
    e2e_write_settings ",
  \"sync_interval\": 5"
  fi

  e2e_launch "$name"
  e2e_main_window 30 >/dev/null || fail "$row: the main window did not map"
  if [ "$when" = edit ]; then
    # Let a save run without a sync folder first, as on a computer that has been in use.
    e2e_wait_until 10 grep -q last_saved "$DATA/settings.json" || fail "$row: no save before the edit"
    settings_with_sync
  fi
  e2e_wait_until 20 files_as_expected 2>/dev/null || { files_as_expected; fail "$row: the files are not as expected"; }
  if [ -n "$kept" ]; then
    grep -q "wispen\.json\.$kept-" "$E2E_TMP/$name.log" || fail "$row: no diagnostic line names the kept copy"
  fi
  kill -TERM "$WISPEN_PID"
  e2e_wait_exit "$WISPEN_PID" 10 || fail "$row: the program did not end on SIGTERM"
  files_as_expected || fail "$row: the files changed after SIGTERM"
done
echo PASS
