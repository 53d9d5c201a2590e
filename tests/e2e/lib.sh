#!/usr/bin/env bash
# Shared steps of the end-to-end tests: a fresh desktop, a fresh data folder, the real program
# started and stopped as a user would, and every process cleaned up on exit.
set -u

WISPEN=${1:?usage: $0 path/to/wispen}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# shellcheck source=../../scripts/desktop.sh
source "$ROOT/scripts/desktop.sh"

# Ends the test as skipped (status 77), or as failed when CI is set.
e2e_skip() {
  "$ROOT/tests/support/skip.sh" "$@"
  exit $?
}

case $DESKTOP_KIND in
  dbus) desktop_available || e2e_skip "Xvfb, openbox, xdotool, dbus-daemon, python3-dbus or python3-gi missing (make test installs them)" ;;
  *) desktop_available || e2e_skip "Xvfb, openbox, trayer or xdotool missing (make test installs them)" ;;
esac

E2E_TMP=$(mktemp -d)
WISPEN_PIDS=()

e2e_cleanup() {
  local pid
  for pid in "${WISPEN_PIDS[@]}"; do
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  desktop_stop
  rm -rf "$E2E_TMP"
}

fail() {
  echo "FAIL: $*"
  for log in "$E2E_TMP"/*.log; do
    [ -f "$log" ] && { echo "--- $log"; cat "$log"; }
  done
  # A failure that shows once in many runs is looked into with the files the programs left.
  if [ -n "${E2E_KEEP_FAILED:-}" ]; then
    mkdir -p "$E2E_KEEP_FAILED" && cp -a "$E2E_TMP" "$E2E_KEEP_FAILED/" \
      && echo "The run's files are kept in $E2E_KEEP_FAILED/$(basename "$E2E_TMP")"
  fi
  exit 1
}

e2e_start_desktop() {
  desktop_start || fail "no virtual desktop"
  trap e2e_cleanup EXIT
  sleep 0.5
}

# A data folder of its own, with a port no other run uses, so a developer's own running copy
# never answers for the program under test.
e2e_new_home() {
  local name=$1
  export APPDATA="$E2E_TMP/$name/appdata"
  export HOME="$E2E_TMP/$name/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$APPDATA/Wispen" "$HOME"
  E2E_PORT=${E2E_PORT:-$((20000 + RANDOM % 20000))}
  DATA="$APPDATA/Wispen"
}

e2e_write_settings() {
  local extra=${1:-}
  printf '{\n  "instance_port": %s%s\n}' "$E2E_PORT" "$extra" >"$DATA/settings.json"
}

# Starts the program in the background; its output goes to $E2E_TMP/<log>.log.
e2e_launch() {
  local log=${1:-wispen}
  "$WISPEN" >"$E2E_TMP/$log.log" 2>&1 &
  WISPEN_PID=$!
  WISPEN_PIDS+=("$WISPEN_PID")
}

# Prints the ids of mapped windows of the program named Wispen, waiting up to $2 seconds.
e2e_wait_window() {
  local name=$1 seconds=${2:-10} ids
  for _ in $(seq $((seconds * 10))); do
    ids=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null)
    [ -n "$ids" ] && { echo "$ids"; return 0; }
    sleep 0.1
  done
  return 1
}

e2e_window_size() {
  xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'
}

# Waits until the command succeeds, up to $1 seconds.
e2e_wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Waits until the command succeeds, up to $1 seconds of wall time, however long each try takes:
# for checks that read files and ask the X server about several windows.
e2e_wait_seconds() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.2
  done
}

# The main window is the program's 320 x 480 window called Wispen; the notes share the title
# but not the size, so the size tells them apart.
e2e_main_window() {
  local seconds=${1:-10} id
  for _ in $(seq $((seconds * 10))); do
    for id in $(xdotool search --onlyvisible --name '^Wispen$' 2>/dev/null); do
      case "$(e2e_window_size "$id")" in
        320x480) echo "$id"; return 0 ;;
      esac
    done
    sleep 0.1
  done
  return 1
}

e2e_is_mapped() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'
}

# The tray icon: in an XEmbed tray a window the program hands to the tray, a child of trayer's
# window whose class is the program's; in a tray on the session bus the item the program
# registered with the watcher. Prints the window id, or the item's bus name and path.
e2e_tray_icon() {
  local seconds=${1:-10} id
  for _ in $(seq $((seconds * 10))); do
    if [ "$DESKTOP_KIND" = dbus ]; then
      id=$("$DESKTOP_BUS_TRAY" icon 2>/dev/null) && { echo "$id"; return 0; }
      sleep 0.1
      continue
    fi
    for id in $(xdotool search --class '^wispen$' 2>/dev/null); do
      if xwininfo -id "$id" -children 2>/dev/null >/dev/null && e2e_is_mapped "$id" \
        && [ "$(e2e_window_size "$id")" != "320x480" ] && e2e_parent_is_tray "$id"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}

e2e_parent_is_tray() {
  local id=$1
  # trayer puts each icon into a socket window of its own inside its panel
  for _ in 1 2 3 4; do
    id=$(xwininfo -id "$id" -tree 2>/dev/null | sed -n 's/.*Parent window id: \(0x[0-9a-f]*\).*/\1/p')
    # past the root there is no parent, and xprop without a window waits for a click
    [ -n "$id" ] && [ "$id" != 0x0 ] || return 1
    xprop -id "$id" WM_CLASS 2>/dev/null | grep -q '"trayer"' && return 0
  done
  return 1
}

# Picks the tray menu's entry `$2` counted from the bottom (1 = Quit), separators left out: in
# an XEmbed tray the menu is opened with a right click and the entry chosen with the keyboard;
# a tray on the session bus reads the menu and clicks the entry over the bus, as its host does.
e2e_tray_menu_from_bottom() {
  local icon=$1 steps=$2
  if [ "$DESKTOP_KIND" = dbus ]; then
    local entry
    entry=$("$DESKTOP_BUS_TRAY" menu | grep -vx -- --- | tail -n "$steps" | head -n 1)
    "$DESKTOP_BUS_TRAY" click "$entry"
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 3
  sleep 0.8
  for _ in $(seq "$steps"); do
    xdotool key Up
    sleep 0.1
  done
  xdotool key Return
}

# The tray menu's entries as the host shows them, one a line, "---" for a separator; only a
# tray on the session bus hands them over as text.
e2e_tray_menu_entries() {
  "$DESKTOP_BUS_TRAY" menu
}

# The user's click that opens the program from its icon: a double click in an XEmbed tray, the
# host's primary click (Activate) in a tray on the session bus.
e2e_tray_open() {
  local icon=$1
  if [ "$DESKTOP_KIND" = dbus ]; then
    "$DESKTOP_BUS_TRAY" activate
    return
  fi
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click --repeat 2 --delay 80 1
}

# A single left click on the icon in an XEmbed tray.
e2e_tray_single_click() {
  local icon=$1
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT / 2)) click 1
}

# Whether a balloon with title $1 and text $2 has reached the user: on a desktop with a
# notification service, one received with exactly that title and text; in an XEmbed tray the
# program draws the balloon itself, a tooltip window of its own, whose text X does not tell.
e2e_balloon_shown() {
  if [ "$DESKTOP_KIND" = dbus ]; then
    "$DESKTOP_BUS_TRAY" balloon "$DESKTOP_TRAY_RECORD" "$1" "$2"
    return
  fi
  local id
  for id in $(xdotool search --onlyvisible --class '^wispen$' 2>/dev/null); do
    xprop -id "$id" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q _NET_WM_WINDOW_TYPE_TOOLTIP && return 0
  done
  return 1
}

# Waits for the program to end and keeps its exit status in E2E_STATUS.
e2e_wait_exit() {
  local pid=$1 seconds=${2:-10}
  for _ in $(seq $((seconds * 10))); do
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"
      E2E_STATUS=$?
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Waits for the program to end with status 0 (`e2e_ends_with success`) or any other
# (`e2e_ends_with failure`).
e2e_ends_with() {
  e2e_wait_exit "$WISPEN_PID" 15 || fail "the program did not end"
  case $1 in
    success) [ "$E2E_STATUS" = 0 ] ;;
    failure) [ "$E2E_STATUS" != 0 ] ;;
  esac || fail "the program ended with status $E2E_STATUS"
}

# Prints the id of a shown window of the program with the given size (e.g. 270x260).
e2e_window_sized() {
  local id
  for id in $(xdotool search --onlyvisible --name '^Wispen$' 2>/dev/null); do
    if [ "$(e2e_window_size "$id")" = "$1" ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

e2e_is_hidden() {
  ! e2e_is_mapped "$1"
}
