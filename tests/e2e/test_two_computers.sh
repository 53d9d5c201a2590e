#!/usr/bin/env bash
# Two computers sharing one sync folder: two real copies of the program, each with a data
# folder and a host name of its own, on two virtual desktops, both running, saving every five
# seconds into one folder. Driven with the mouse and keyboard on each desktop, in order:
#   1 a note made with Ctrl+N and Enter on each, titled and one of them dragged, reaches the other
#   2 words typed into a note on one, "Grüße 東京", reach the other
#   3 a note removed with "–" on one goes on the other, once its user no longer has the keyboard
#     in it (until then it stays, without a balloon); Ctrl+Z there brings it back on both
#   4 the same note typed into on both within a second: both texts stay on both, as the note and
#     one conflict copy that names the computer it came from, the same on both
#   5 four autosave rounds of both (20 s, not a minute, to keep the test short) with nothing
#     changed write nothing to the sync folder
# E2E_SCREENSHOTS=<folder> keeps a picture of each desktop with the conflict copy there.
source "$(dirname "$0")/lib.sh"

SYNC="$E2E_TMP/cloud drive"
mkdir -p "$SYNC"
COMPUTERS=(laptop office-pc)
declare -A DISPLAY_OF DATA_OF MAIN_OF

# A host name of each program's own, as two computers have, where the system lets a process
# have one: the conflict copy names the computer by it. Elsewhere both keep this one's name.
if unshare --uts true 2>/dev/null; then
  OWN_HOST=(unshare --uts)
elif unshare --user --map-root-user --uts true 2>/dev/null; then
  OWN_HOST=(unshare --user --map-root-user --uts)
else
  OWN_HOST=()
fi
host_name_of() {
  if [ ${#OWN_HOST[@]} -gt 0 ]; then echo "$1"; else hostname; fi
}

# Runs a command on the desktop of computer $1.
on() {
  local -x DISPLAY=${DISPLAY_OF[$1]}
  shift
  "$@"
}

start_computer() {
  local computer=$1
  e2e_start_desktop
  DISPLAY_OF[$computer]=$DISPLAY
  E2E_PORT=$((${E2E_PORT:-$((20000 + RANDOM % 20000))} + 1))
  e2e_new_home "$computer"
  DATA_OF[$computer]=$DATA
  e2e_write_settings ",
  \"sync_interval\": 5,
  \"sync_path\": \"$SYNC\""
  if [ ${#OWN_HOST[@]} -gt 0 ]; then
    # shellcheck disable=SC2016 # the inner shell expands its own arguments
    "${OWN_HOST[@]}" sh -c 'hostname "$1" && exec "$2"' sh "$computer" "$WISPEN" >"$E2E_TMP/$computer.log" 2>&1 &
  else
    "$WISPEN" >"$E2E_TMP/$computer.log" 2>&1 &
  fi
  WISPEN_PIDS+=($!)
}

for computer in "${COMPUTERS[@]}"; do
  start_computer "$computer"
done
for computer in "${COMPUTERS[@]}"; do
  MAIN_OF[$computer]=$(on "$computer" e2e_main_window 30) || fail "$computer: the main window did not map"
done

# The notes of computer $1 as its notes.json holds them, one a line: id, title, text, x, y.
notes_of() {
  python3 - "${DATA_OF[$1]}/notes.json" <<'PY' 2>/dev/null
import json, sys
for note in json.load(open(sys.argv[1], encoding="utf-8")):
    if note.get("visible", True):
        print("\t".join(str(note.get(k)) for k in ("id", "title", "content", "x", "y")).replace("\n", "\\n"))
PY
}

# Field $3 (2 title, 3 text, 4 x, 5 y) of note $2 on computer $1.
field_of() {
  notes_of "$1" | awk -F'\t' -v id="$2" -v f="$3" '$1 == id { print $f }'
}

# The shown note window of computer $1 at $2,$3.
window_at() {
  local id
  for id in $(on "$1" xdotool search --onlyvisible --name '^Wispen$' 2>/dev/null); do
    on "$1" xdotool getwindowgeometry "$id" | grep -q "Position: $2,$3 " && { echo "$id"; return 0; }
  done
  return 1
}

# The shown note window of computer $1 at the place its notes.json gives note $2.
window_of() {
  local x
  x=$(field_of "$1" "$2" 4)
  [ -n "$x" ] && window_at "$1" "$x" "$(field_of "$1" "$2" 5)"
}

# Whether computer $1 holds note $2 with title $3 and text $4, and shows its window.
holds() {
  [ "$(field_of "$1" "$2" 2)" = "$3" ] && [ "$(field_of "$1" "$2" 3)" = "$4" ] && window_of "$1" "$2" >/dev/null
}

# Whether computer $1 does not hold note $2, and shows no window at $3,$4 where it was.
lacks() {
  local list
  list=$(notes_of "$1") || return 1
  ! grep -q "^$2"$'\t' <<<"$list" && ! window_at "$1" "$3" "$4" >/dev/null
}

# The id of the note titled $2 on computer $1.
note_titled() {
  notes_of "$1" | awk -F'\t' -v title="$2" '$2 == title { print $1 }'
}

has_note_titled() {
  [ -n "$(note_titled "$1" "$2")" ]
}

# The user makes a note with Ctrl+N and Enter in the main window and types its title.
make_note() {
  local computer=$1 title=$2
  on "$computer" xdotool windowactivate --sync "${MAIN_OF[$computer]}" || fail "$computer: no main window to activate"
  on "$computer" xdotool key ctrl+n
  on "$computer" e2e_wait_window "New Note" 5 >/dev/null || fail "$computer: Ctrl+N opened no dialog"
  on "$computer" xdotool key Return
  # The new note takes the keyboard in its title.
  sleep 0.5
  on "$computer" xdotool type --delay 30 "$title"
  NEW_WINDOW=$(on "$computer" xdotool getactivewindow)
}

# The user clicks into the text of note $2 on computer $1, below what it holds, and types.
type_into() {
  local note
  note=$(window_of "$1" "$2") || fail "$1: no window of note $2"
  on "$1" xdotool mousemove --window "$note" 135 200 click 1 sleep 0.3 key ctrl+End type --delay 30 "$3"
}

# The user clicks the empty part of the main window, so no note holds the keyboard.
click_main_window() {
  on "$1" xdotool mousemove --window "${MAIN_OF[$1]}" 160 460 click 1
}

# --- 1: a note made on each reaches the other.
make_note laptop "Einkauf"
make_note office-pc "Ideen"
# Both sit where a first note goes: office-pc's is dragged by its header to the main window's left.
on office-pc xdotool mousemove --window "$NEW_WINDOW" 140 4 mousedown 1 mousemove_relative --sync -- -400 50 \
  sleep 0.1 mousemove_relative --sync -- -400 50 sleep 0.1 mouseup 1
e2e_wait_seconds 5 has_note_titled laptop "Einkauf" || fail "1: laptop's note was not saved"
e2e_wait_seconds 5 has_note_titled office-pc "Ideen" || fail "1: office-pc's note was not saved"
A_NOTE=$(note_titled laptop "Einkauf")
B_NOTE=$(note_titled office-pc "Ideen")
e2e_wait_seconds 15 holds office-pc "$A_NOTE" "Einkauf" "" \
  || fail "1: laptop's note did not reach office-pc:"$'\n'"$(notes_of office-pc)"
e2e_wait_seconds 15 holds laptop "$B_NOTE" "Ideen" "" \
  || fail "1: office-pc's note did not reach laptop:"$'\n'"$(notes_of laptop)"
# The keyboard stayed with the note the user was typing in, not with the one that arrived.
on office-pc xdotool type --delay 30 " und Pläne"
e2e_wait_seconds 15 holds laptop "$B_NOTE" "Ideen und Pläne" "" \
  || fail "1: the words typed on office-pc after laptop's note arrived went elsewhere:"$'\n'"$(notes_of office-pc)"$'\n'"$(notes_of laptop)"
holds office-pc "$A_NOTE" "Einkauf" "" || fail "1: office-pc typed into the note that arrived:"$'\n'"$(notes_of office-pc)"
[ "$(field_of laptop "$B_NOTE" 4),$(field_of laptop "$B_NOTE" 5)" \
  = "$(field_of office-pc "$B_NOTE" 4),$(field_of office-pc "$B_NOTE" 5)" ] \
  || fail "1: the dragged note is not at one place on both:"$'\n'"$(notes_of laptop)"$'\n'"$(notes_of office-pc)"
echo "1 ok after ${SECONDS}s"

# --- 2: words typed into a note on one reach the other.
type_into laptop "$A_NOTE" "Grüße 東京"
e2e_wait_seconds 15 holds office-pc "$A_NOTE" "Einkauf" "Grüße 東京" \
  || fail "2: the words typed on laptop did not reach office-pc:"$'\n'"$(notes_of laptop)"$'\n'"$(notes_of office-pc)"
echo "2 ok after ${SECONDS}s"

# --- 3: "–" on one removes the note on the other; Ctrl+Z there brings it back on both.
row=$(notes_of laptop | cut -f1 | grep -nxF "$B_NOTE" | cut -d: -f1)
[ -n "$row" ] || fail "3: laptop does not list office-pc's note"
# Row n of the list is centred 190 + 42 n pixels down the main window; "–" is at its right end.
place=("$(field_of laptop "$B_NOTE" 4)" "$(field_of laptop "$B_NOTE" 5)")
on laptop xdotool mousemove --window "${MAIN_OF[laptop]}" 268 $((190 + 42 * row)) click 1
e2e_wait_seconds 5 lacks laptop "$B_NOTE" "${place[@]}" || fail "3: \"–\" did not remove the note on laptop"
# office-pc's user still has the keyboard in that note: the removal waits, without a word, for
# a round after they left it.
# Whether the file of computer $1 in the sync folder no longer lists note $2.
file_lacks() {
  python3 - "${DATA_OF[$1]}/sync-state.json" "$SYNC/wispen-sync" "$2" <<'PY' 2>/dev/null
import json, os, sys
state, folder, note_id = sys.argv[1:]
name = json.load(open(state, encoding="utf-8"))["computer"] + ".json"
notes = json.load(open(os.path.join(folder, name), encoding="utf-8"))["notes"]
sys.exit(any(n.get("id") == note_id for n in notes))
PY
}
last_saved() {
  grep -h '"last_saved"' "${DATA_OF[$1]}/settings.json"
}
saved_since() {
  [ "$(last_saved "$1")" != "$2" ]
}
e2e_wait_seconds 10 file_lacks laptop "$B_NOTE" || fail "3: laptop's file still lists the removed note"
saved=$(last_saved office-pc)
e2e_wait_seconds 10 saved_since office-pc "$saved" || fail "3: office-pc did not save"
holds office-pc "$B_NOTE" "Ideen und Pläne" "" || fail "3: the note went while office-pc's user had the keyboard in it"
on office-pc e2e_balloon_shown && fail "3: office-pc showed a balloon for a note that only waits"
click_main_window office-pc
e2e_wait_seconds 15 lacks office-pc "$B_NOTE" "${place[@]}" \
  || fail "3: the note removed on laptop stays on office-pc:"$'\n'"$(notes_of office-pc)"
on office-pc xdotool windowactivate --sync "${MAIN_OF[office-pc]}" key ctrl+z
e2e_wait_seconds 5 holds office-pc "$B_NOTE" "Ideen und Pläne" "" \
  || fail "3: Ctrl+Z on office-pc did not bring the note back:"$'\n'"$(notes_of office-pc)"
e2e_wait_seconds 15 holds laptop "$B_NOTE" "Ideen und Pläne" "" \
  || fail "3: the note brought back on office-pc did not come back on laptop:"$'\n'"$(notes_of laptop)"
echo "3 ok after ${SECONDS}s"

# --- 4: the same note typed into on both within a second.
type_into laptop "$A_NOTE" " aus Köln" &
typing=$!
type_into office-pc "$A_NOTE" " aus 大阪"
wait "$typing" || fail "4: laptop's note could not be typed into"
# Each user then leaves the note, as they do when they are done.
for computer in "${COMPUTERS[@]}"; do
  click_main_window "$computer"
done
KOELN="Grüße 東京 aus Köln" OSAKA="Grüße 東京 aus 大阪"
# Both texts on a computer: the note holds one, and one copy beside it the other, titled with
# the computer whose text it holds.
both_texts_on() {
  python3 - "${DATA_OF[$1]}/notes.json" "$A_NOTE" "$KOELN" "$OSAKA" "$(host_name_of laptop)" \
    "$(host_name_of office-pc)" <<'PY'
import json, sys
path, note_id, koeln, osaka, laptop, office = sys.argv[1:]
notes = json.load(open(path, encoding="utf-8"))
note = [n for n in notes if n["id"] == note_id]
copies = [n for n in notes if n["title"].startswith("Einkauf (")]
assert len(notes) == 3 and len(note) == 1 and len(copies) == 1, [n["title"] for n in notes]
note, copy = note[0], copies[0]
assert {note["content"], copy["content"]} == {koeln, osaka}, (note["content"], copy["content"])
assert note["title"] == "Einkauf", note["title"]
source = laptop if copy["content"] == koeln else office
assert copy["title"] == "Einkauf (Conflict copy from %s)" % source, copy["title"]
PY
}
e2e_wait_seconds 20 both_texts_on laptop 2>/dev/null || { both_texts_on laptop; fail "4: laptop does not hold both texts"; }
e2e_wait_seconds 20 both_texts_on office-pc 2>/dev/null || { both_texts_on office-pc; fail "4: office-pc does not hold both texts"; }
same_on_both() {
  [ "$(notes_of laptop | sort)" = "$(notes_of office-pc | sort)" ]
}
e2e_wait_seconds 10 same_on_both \
  || fail "4: the two computers differ:"$'\n'"$(notes_of laptop)"$'\n'"$(notes_of office-pc)"
COPY_NOTE=$(notes_of laptop | cut -f1 | grep -vxF -e "$A_NOTE" -e "$B_NOTE")
for computer in "${COMPUTERS[@]}"; do
  window_of "$computer" "$COPY_NOTE" >/dev/null || fail "4: $computer shows no window of the conflict copy"
  if [ -n "${E2E_SCREENSHOTS:-}" ]; then
    on "$computer" import -window root "$E2E_SCREENSHOTS/conflict-$computer.png"
  fi
done
echo "4 ok after ${SECONDS}s"

# --- 5: nothing changes for four autosave rounds of both: nothing is written to the folder.
# Each computer's file and wispen.json hold what both notes files hold, so no save is under way.
folder_settled() {
  python3 - "${DATA_OF[laptop]}/notes.json" "$SYNC" <<'PY' 2>/dev/null
import glob, json, os, sys
notes, folder = sys.argv[1:]
def records_of(copy):
    return sorted(json.dumps(r, sort_keys=True) for r in copy)
want = records_of(json.load(open(notes, encoding="utf-8")))
held = [json.load(open(os.path.join(folder, "wispen.json"), encoding="utf-8"))]
held += [json.load(open(f, encoding="utf-8"))["notes"] for f in glob.glob(os.path.join(folder, "wispen-sync", "*.json"))]
sys.exit(len(held) != 3 or any(records_of(h) != want for h in held))
PY
}
folder_files() {
  find "$SYNC" -printf '%P %i %s %T@\n' | sort
  find "$SYNC" -type f -exec sha256sum {} + | sort
}
e2e_wait_seconds 10 folder_settled || fail "5: the sync folder does not hold the notes of both:"$'\n'"$(folder_files)"
before=$(folder_files)
saved=("$(last_saved laptop)" "$(last_saved office-pc)")
sleep 20
[ "$(folder_files)" = "$before" ] || fail "5: idle saves wrote to the sync folder:"$'\n'"$before"$'\n'"---"$'\n'"$(folder_files)"
# Both went on saving meanwhile: the rounds ran, and found nothing to write there.
{ saved_since laptop "${saved[0]}" && saved_since office-pc "${saved[1]}"; } || fail "5: a program stopped saving"
echo PASS
