#!/usr/bin/env bash
# What a screen reader hears of the program: the real program on the virtual desktop with the
# accessibility bus, read through AT-SPI as Orca reads it. Every button of the main window, its
# rows and a note is named in words ("Settings", "Show all notes", "Hide note", ...), never by its
# symbol, and Tab through the main window announces those names.
#
# It runs on a session bus of its own, so that it neither needs nor disturbs the user's.
HELPER="$(cd "$(dirname "$0")" && pwd)/screen_reader.py"
if [ -z "${WISPEN_E2E_PRIVATE_BUS:-}" ] && command -v dbus-run-session >/dev/null; then
  WISPEN_E2E_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
source "$(dirname "$0")/lib.sh"

BUS_LAUNCHER=/usr/libexec/at-spi-bus-launcher
[ -n "${WISPEN_E2E_PRIVATE_BUS:-}" ] || e2e_skip "dbus-run-session missing (make test installs it)"
[ -x "$BUS_LAUNCHER" ] || e2e_skip "at-spi-bus-launcher missing (make test installs at-spi2-core)"
# Debian's own Python, which the AT-SPI bindings are installed for; the shell's python3 may be
# another one.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null \
  || e2e_skip "the AT-SPI bindings for Python are missing (make test installs python3-pyatspi)"

e2e_start_desktop
e2e_new_home reader
e2e_write_settings
cat >"$DATA/notes.json" <<'JSON'
[
  {"id": "11111111-1111-4111-8111-111111111111", "x": 500, "y": 140, "w": 300, "h": 220,
   "title": "Shopping", "content": "milk"},
  {"id": "22222222-2222-4222-8222-222222222222", "title": "Old ideas", "visible": false}
]
JSON

# The accessibility bus comes up on the private session bus; the program joins it at start.
"$BUS_LAUNCHER" --launch-immediately >"$E2E_TMP/bus.log" 2>&1 &
BUS_PID=$!
trap 'kill "$BUS_PID" 2>/dev/null; wait "$BUS_PID" 2>/dev/null; e2e_cleanup' EXIT
# Asked without activating it, so that the session bus does not start a second launcher.
bus_is_up() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.a11y.Bus 2>/dev/null | grep -q 'boolean true'
}
e2e_wait_until 10 bus_is_up || fail "the accessibility bus did not come up"

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 e2e_launch
main=$(e2e_main_window 30) || fail "the main window did not map"
e2e_wait_until 10 e2e_window_sized 300x220 >/dev/null || fail "the note did not map"

# Whether a control was heard with the name `$1`, and with the description after it if `$1` has one.
hears() {
  local line
  while IFS= read -r line; do
    [[ $line == "$1" || $line == "$1 -- "* ]] && return 0
  done <<<"$heard"
  return 1
}

heard=$(/usr/bin/python3 "$HELPER" controls 2>"$E2E_TMP/reader.log") \
  || fail "controls not named in words: $heard"
for expected in \
  "Wispen 320x480: push button: New Wisp -- Ctrl+N" \
  "Wispen 320x480: push button: Settings" \
  "Wispen 320x480: push button: Force sync -- Save and sync notes now" \
  "Wispen 320x480: push button: Hide all notes" \
  "Wispen 320x480: push button: Show all notes" \
  "Wispen 320x480: push button: Show note: Shopping" \
  "Wispen 320x480: push button: Delete permanently: Shopping" \
  "Wispen 320x480: push button: Show note: Old ideas -- The note is hidden" \
  "Wispen 320x480: push button: Delete permanently: Old ideas" \
  "Wispen 300x220: text: Note title" \
  "Wispen 300x220: text: Note text" \
  "Wispen 300x220: push button: Set reminder" \
  "Wispen 300x220: push button: Switch to checklist" \
  "Wispen 300x220: push button: Copy to clipboard"; do
  hears "$expected" || fail "a screen reader does not hear \"$expected\"; it hears:
$heard"
done
grep -q "^Wispen 300x220: push button: Hide note -- [A-Z].* " <<<"$heard" \
  || fail "the note's close button is not named and described: $heard"

# Tab through the main window as a screen-reader user does: each control it lands on is
# announced by name.
xdotool windowactivate --sync "$main" || fail "the main window could not be activated"
tabbed=$(/usr/bin/python3 "$HELPER" tab 12 2>>"$E2E_TMP/reader.log") \
  || fail "Tab announced names not in words: $tabbed"
for expected in "push button: Settings" "push button: Force sync" "push button: Hide all notes" \
  "push button: Show all notes" "push button: New Wisp" "push button: Show note: Shopping" \
  "push button: Delete permanently: Old ideas"; do
  grep -Fxq "$expected" <<<"$tabbed" || fail "Tab did not announce \"$expected\"; it announced:
$tabbed"
done
[ -n "${E2E_VERBOSE:-}" ] && printf '%s\n' "$heard" "--- Tab:" "$tabbed"
echo PASS
