#!/usr/bin/env bash
# With a five-second interval and a sync folder, the notes file, the settings file and the
# sync copy appear within one interval in their exact layouts; a second computer with no notes
# of its own (an empty data folder) then restores them from the sync copy.
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
SYNC="$E2E_TMP/cloud drive"
mkdir -p "$SYNC"
e2e_new_home first
e2e_write_settings ",
  \"sync_interval\": 5,
  \"sync_path\": \"$SYNC\""
# A note already in the program's own record form is written back byte for byte.
printf '%s' '[
  {
    "id": "33333333-3333-4333-8333-333333333333",
    "x": 600,
    "y": 200,
    "w": 270,
    "h": 260,
    "color": "#1e4d35",
    "opacity": 0.92,
    "title": "Groceries",
    "content": "oat milk\nbread",
    "mode": "checklist",
    "checklist": [
      {
        "text": "oat milk",
        "checked": true
      },
      {
        "text": "bread",
        "checked": false
      }
    ],
    "created": "2026-12-01T08:30:00.250000",
    "visible": true,
    "reminder": null,
    "reminder_fired": false
  }
]' >"$E2E_TMP/expected.json"
cp "$E2E_TMP/expected.json" "$DATA/notes.json"
touch -d '2020-01-01' "$DATA/notes.json"
e2e_launch first
first_pid=$WISPEN_PID

e2e_wait_until 9 test -f "$SYNC/wispen.json" || fail "no sync copy within one interval"
cmp -s "$SYNC/wispen.json" "$E2E_TMP/expected.json" || fail "the sync copy differs: $(cat "$SYNC/wispen.json")"
cmp -s "$DATA/notes.json" "$E2E_TMP/expected.json" || fail "the notes file differs"
# Saving the same bytes again leaves the file alone, so a cloud drive has nothing to upload.
[ "$(stat -c %Y "$DATA/notes.json")" = "$(date -d 2020-01-01 +%s)" ] || fail "unchanged notes were rewritten"
python3 - "$DATA/settings.json" "$SYNC" "$E2E_PORT" <<'PY' || fail "settings.json is not in its layout: $(cat "$DATA/settings.json")"
import json, re, sys
text = open(sys.argv[1], encoding="ascii").read()
keys = ["autosave", "startup", "sync_path", "instance_port", "sync_interval", "last_saved", "tray_hint_shown"]
data = json.loads(text)
assert list(data) == keys, list(data)
assert data["sync_path"] == sys.argv[2] and data["instance_port"] == int(sys.argv[3])
assert re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{6})?", data["last_saved"])
assert text == json.dumps(data, indent=2, ensure_ascii=True), "layout"
PY
kill "$first_pid"

# The second computer: an empty data folder and the same sync folder.
E2E_PORT=$((E2E_PORT + 1))
e2e_new_home second
e2e_write_settings ",
  \"sync_path\": \"$SYNC\""
e2e_launch second
e2e_wait_until 15 e2e_window_sized 270x260 >/dev/null \
  || fail "the restored note did not show"
cmp -s "$DATA/notes.json" "$E2E_TMP/expected.json" || fail "the restored notes file differs from the sync copy"
echo PASS
