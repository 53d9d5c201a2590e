#!/usr/bin/env bash
# A settings file that cannot be replaced (a link to a file whose name leaves no room for the
# temporary file beside it, which stops every user, root included):
#   - "Save Settings" keeps the dialog open, grown to show why, and "Close" closes it;
#   - the interval and the sync folder typed in it rule the run: the next autosave writes the
#     sync copy into that folder, and ↻ answers "Sync Failed", not "Sync Complete";
#   - once the file can be replaced, ↻ confirms the sync and the file holds what was typed.
# Then the sync copy cannot be written (a folder has its name): on a desktop whose balloons
# can be read, one "Wispen Could Not Save" balloon names the sync folder, however many saves
# fail, and the next failure after a good save is told again.
# Desktops: xembed dbus
source "$(dirname "$0")/lib.sh"

e2e_start_desktop
SYNC="$E2E_TMP/cloud drive"
mkdir -p "$SYNC"
e2e_new_home unsaved
# No autosave before the dialog: what the saves do afterwards is what the dialog chose.
e2e_write_settings ',
  "sync_interval": 600'
HIDDEN="$DATA/.unreplaceable-settings.json"
LONG_NAME=$(printf 'n%.0s' $(seq 250))
mkdir "$HIDDEN"
mv "$DATA/settings.json" "$HIDDEN/$LONG_NAME"
ln -s "$HIDDEN/$LONG_NAME" "$DATA/settings.json"
e2e_launch
LOG="$E2E_TMP/wispen.log"
main=$(e2e_main_window 30) || fail "the main window did not map"

# The main window's bottom row: ⚙ and ↻ are its first two 36-pixel buttons.
press_settings() {
  xdotool mousemove --window "$main" 42 442 click 1
}
press_sync() {
  xdotool mousemove --window "$main" 86 442 click 1
}

# The only balloons whose text X tells are those a notification service received.
balloons_saying() {
  "$DESKTOP_BUS_TRAY" balloons "$DESKTOP_TRAY_RECORD" | grep -F '"title": "Wispen Could Not Save"' | grep -cF "$1"
}

answer_box() {
  local box
  box=$(e2e_wait_window "$1" 10) || fail "no \"$1\" window"
  sleep 0.3
  xdotool windowactivate --sync "$(echo "$box" | head -1)" key Return
  e2e_wait_until 5 sh -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" \
    || fail "the \"$1\" window did not close"
}

press_settings
dialog=$(e2e_wait_window Settings 10) || fail "⚙ did not open the settings dialog"
# The interval field, then the sync folder's field, then "Save Settings".
xdotool mousemove --window "$dialog" 60 142 click 1 key ctrl+a type "5"
xdotool mousemove --window "$dialog" 150 421 click 1 type --delay 10 "$SYNC"
xdotool mousemove --window "$dialog" 319 490 click 1
sleep 1
e2e_is_mapped "$dialog" || fail "the dialog closed as if the settings had been saved"
size=$(e2e_window_size "$dialog")
height=${size#*x}
if [ "${size%x*}" != 420 ] || [ "$height" -le 530 ]; then
  fail "the dialog did not grow to show why: $size"
fi
grep -qF "[Storage] Failed to save settings: $DATA/settings.json: " "$LOG" || fail "no line for the failed write"
# "Close", where "Cancel" was, at the bottom of the grown card.
xdotool mousemove --window "$dialog" 195 $((height - 40)) click 1
e2e_wait_until 5 e2e_is_hidden "$dialog" || fail "Close did not close the dialog"

e2e_wait_until 12 test -f "$SYNC/wispen.json" || fail "no autosave wrote the sync copy into the folder typed"
press_sync
answer_box "Sync Failed"
xdotool search --onlyvisible --name '^Sync Complete$' >/dev/null 2>&1 && fail "Sync Complete was shown as well"
if [ "$DESKTOP_KIND" = dbus ]; then
  [ "$(balloons_saying settings.json)" = 0 ] || fail "a balloon told again what the dialog said"
fi

rm "$DATA/settings.json"
cp "$HIDDEN/$LONG_NAME" "$DATA/settings.json"
press_sync
answer_box "Sync Complete"
grep -qF "\"sync_path\": \"$SYNC\"" "$DATA/settings.json" || fail "the settings file lacks the folder typed: $(cat "$DATA/settings.json")"
grep -q '"sync_interval": 5,' "$DATA/settings.json" || fail "the settings file lacks the interval typed"

if [ "$DESKTOP_KIND" = dbus ]; then
  rm "$SYNC/wispen.json"
  mkdir "$SYNC/wispen.json"
  e2e_wait_until 12 sh -c "[ \"\$(\"$DESKTOP_BUS_TRAY\" balloons \"$DESKTOP_TRAY_RECORD\" | grep -cF 'The sync copy in $SYNC could not be written: $SYNC/wispen.json: ')\" = 1 ]" \
    || fail "no balloon named the sync folder: $("$DESKTOP_BUS_TRAY" balloons "$DESKTOP_TRAY_RECORD")"
  # Two more autosaves fail the same way.
  sleep 11
  [ "$(balloons_saying "The sync copy in $SYNC")" = 1 ] || fail "the same failure was told more than once"
  rmdir "$SYNC/wispen.json"
  e2e_wait_until 12 test -f "$SYNC/wispen.json" || fail "the sync copy was not written once it could be"
  rm "$SYNC/wispen.json"
  mkdir "$SYNC/wispen.json"
  e2e_wait_until 12 sh -c "[ \"\$(\"$DESKTOP_BUS_TRAY\" balloons \"$DESKTOP_TRAY_RECORD\" | grep -cF 'The sync copy in $SYNC could not be written')\" = 2 ]" \
    || fail "a failure after a good save was not told again"
fi
echo PASS
