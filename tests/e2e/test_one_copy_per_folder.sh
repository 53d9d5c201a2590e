#!/usr/bin/env bash
# One running copy per data folder: after the port is changed in the settings file, a second
# start on the same folder binds the new port, finds the folder held, brings the first copy's
# main window back and ends with status 0 within two seconds, writing nothing. A copy on
# another data folder and port runs beside it, and a copy killed outright does not keep the
# next start out of its folder.
source "$(dirname "$0")/lib.sh"

NOTE_ID=44444444-4444-4444-8444-444444444444

e2e_start_desktop
e2e_new_home shared
first_port=$E2E_PORT
shared_appdata=$APPDATA shared_home=$HOME shared_data=$DATA
e2e_write_settings
cat >"$DATA/notes.json" <<JSON
[
  {"id": "$NOTE_ID", "x": 600, "y": 200, "w": 300, "h": 220, "title": "Keep me",
   "content": "written in the first copy"}
]
JSON
e2e_launch first
first_pid=$WISPEN_PID
main=$(e2e_main_window 30) || fail "the first copy's main window did not map"
e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "the first copy's note did not map"
note=$(e2e_window_sized 300x220)
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers alt+F4
e2e_wait_until 5 e2e_is_hidden "$main" || fail "closing did not hide the main window"

# The port changed in the file takes effect at the next start, as the settings dialog says.
E2E_PORT=$((first_port + 1))
e2e_write_settings
shown_before=$(xdotool search --onlyvisible --name '^Wispen$' | wc -l)
notes_before=$(cat "$DATA/notes.json")

e2e_launch second
second_pid=$WISPEN_PID
e2e_wait_exit "$second_pid" 2 || fail "the second start on the same folder did not end within two seconds"
[ "$E2E_STATUS" = 0 ] || fail "the second start ended with status $E2E_STATUS"
grep -q '^\[' "$E2E_TMP/second.log" && fail "the second start wrote diagnostics"

e2e_wait_until 5 e2e_is_mapped "$main" || fail "the first copy's main window did not come back"
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"
e2e_is_mapped "$note" || fail "the first copy's note went away"
[ "$(xdotool search --onlyvisible --name '^Wispen$' | wc -l)" = $((shown_before + 1)) ] \
  || fail "the second start opened windows of its own"
[ "$(cat "$DATA/notes.json")" = "$notes_before" ] || fail "the notes file changed: $(cat "$DATA/notes.json")"
grep -q "\"instance_port\": $E2E_PORT" "$DATA/settings.json" || fail "the settings file lost the new port"
ls "$DATA" | grep -q unreadable && fail "a file was set aside: $(ls "$DATA")"

# Another data folder with another port is another user's (or another test's) copy: it runs.
unset E2E_PORT
e2e_new_home other
e2e_write_settings
e2e_launch other
other_pid=$WISPEN_PID
e2e_wait_until 30 eval '[ "$(xdotool search --onlyvisible --name "^Wispen\$" | wc -l)" -ge $((shown_before + 2)) ]' \
  || fail "the copy on another data folder opened no main window"
kill -0 "$other_pid" 2>/dev/null || fail "the copy on another data folder ended"

# A copy that dies without letting go leaves a lock naming a process that is gone.
kill -9 "$first_pid"
wait "$first_pid" 2>/dev/null
export APPDATA=$shared_appdata HOME=$shared_home XDG_CONFIG_HOME=$shared_home/.config
DATA=$shared_data
e2e_launch after_crash
after_pid=$WISPEN_PID
record_names_new_copy() { [ "$(cat "$DATA/instance.port" 2>/dev/null)" = "$(printf '%s\n%s' $((first_port + 1)) "$after_pid")" ]; }
e2e_wait_until 10 record_names_new_copy || fail "the start after a crash did not take over the folder"
kill -0 "$after_pid" 2>/dev/null || fail "the start after a crash ended"
echo PASS
