#!/usr/bin/env bash
# A throw-away desktop for end-to-end tests and screenshots: Xvfb, the openbox window manager
# and a system tray. Source it, then call `desktop_start`; everything it started is stopped by
# `desktop_stop` (installed as an EXIT trap by desktop_start).
#
# Called again, it starts another desktop beside the first (DISPLAY then names the newest), as a
# test that plays two computers needs; desktop_stop stops them all.
#
# DESKTOP_KIND chooses the tray:
#   xembed  (the default) trayer, a tray that embeds the icon's X window; no session bus
#   dbus    a private session bus with a tray host on it (a status-notifier watcher with a host
#           registered) and a notification service, as KDE Plasma, Xfce, LXQt, Cinnamon and
#           GNOME with the AppIndicator extension have. tests/e2e/bus_tray.py plays both and
#           writes what reaches them to DESKTOP_TRAY_RECORD, one JSON line each.
#           DESKTOP_NOTIFICATIONS=0 leaves the notification service out.

DESKTOP_PIDS=()
# The command line of each client, at its process's place in DESKTOP_PIDS, so that it can be
# started again.
_DESKTOP_CLIENTS=()

DESKTOP_KIND=${DESKTOP_KIND:-xembed}
DESKTOP_BUS_TRAY=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/e2e/bus_tray.py

desktop_available() {
  command -v Xvfb >/dev/null && command -v openbox >/dev/null && command -v xdotool >/dev/null || return 1
  case $DESKTOP_KIND in
    xembed) command -v trayer >/dev/null ;;
    dbus) command -v dbus-daemon >/dev/null && /usr/bin/python3 -c 'import dbus, gi' 2>/dev/null ;;
    *) echo "DESKTOP_KIND is xembed or dbus, not $DESKTOP_KIND" >&2; return 1 ;;
  esac
}

desktop_start() {
  local size=${1:-1280x800}
  # A client of an earlier desktop that ended is not started again here, where it would open on
  # this one.
  local first_client=${#DESKTOP_PIDS[@]}
  local fifo
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  # -displayfd lets the server pick a free display number, so parallel runs never collide.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  # The X server's process, for benchmarks that also count its CPU time.
  DESKTOP_SERVER_PID=$!
  local display
  read -r -t 10 display <"$fifo"
  rm -f "$fifo"
  if [ -z "$display" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display"
  trap desktop_stop EXIT

  # A client can fail to open a display that has only just come up ("cannot open display" under
  # load), so one that ends before the desktop is ready is started again.
  _desktop_client openbox
  if [ "$DESKTOP_KIND" = dbus ]; then
    _desktop_bus_tray || return 1
  else
    _desktop_client trayer --edge bottom --align right --widthtype request --height 28 \
      --SetDockType true --transparent false --tint 0x202030
  fi
  # The tray must be in place before a program asks for it, or the program sees no tray; and
  # the window manager must have announced what it supports, or activating a window (the tests'
  # clicks and keys go to the active one) is refused.
  local i
  for _ in $(seq 150); do
    if xprop -root _NET_SUPPORTED 2>/dev/null | grep -q _NET_ACTIVE_WINDOW && _desktop_tray_ready; then
      return 0
    fi
    for i in "${!_DESKTOP_CLIENTS[@]}"; do
      [ "$i" -ge "$first_client" ] || continue
      kill -0 "${DESKTOP_PIDS[$i]}" 2>/dev/null || _desktop_client_restart "$i"
    done
    sleep 0.1
  done
  echo "the window manager or the tray did not start on $DISPLAY" >&2
  return 1
}

_desktop_tray_ready() {
  if [ "$DESKTOP_KIND" = dbus ]; then
    [ -s "$DESKTOP_TRAY_RECORD" ]
  else
    xdotool search --class trayer >/dev/null 2>&1
  fi
}

# A session bus of this desktop's own, so that nothing of the user's session answers for it,
# and the tray host and notification service on it.
_desktop_bus_tray() {
  local address pid
  {
    read -r address
    read -r pid
  } < <(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1)
  if [ -z "$address" ] || [ -z "$pid" ]; then
    echo "the session bus did not start" >&2
    return 1
  fi
  DESKTOP_PIDS+=("$pid")
  export DBUS_SESSION_BUS_ADDRESS=$address
  DESKTOP_TRAY_DIR=$(mktemp -d)
  export DESKTOP_TRAY_RECORD=$DESKTOP_TRAY_DIR/tray.jsonl
  local options=()
  [ "${DESKTOP_NOTIFICATIONS:-1}" = 0 ] && options+=(--no-notifications)
  _desktop_client "$DESKTOP_BUS_TRAY" serve "$DESKTOP_TRAY_RECORD" "${options[@]}"
}

_desktop_client() {
  "$@" >/dev/null 2>&1 &
  DESKTOP_PIDS+=($!)
  _DESKTOP_CLIENTS[$((${#DESKTOP_PIDS[@]} - 1))]="$*"
}

_desktop_client_restart() {
  local i=$1
  # The client ended with an error of its own; a caller under `set -e` must not end with it.
  wait "${DESKTOP_PIDS[$i]}" 2>/dev/null || true
  # shellcheck disable=SC2086 # the command line was kept as words without spaces inside them
  ${_DESKTOP_CLIENTS[$i]} >/dev/null 2>&1 &
  DESKTOP_PIDS[i]=$!
}

desktop_stop() {
  local pid i
  for ((i = ${#DESKTOP_PIDS[@]} - 1; i >= 0; i--)); do
    pid=${DESKTOP_PIDS[$i]}
    kill "$pid" 2>/dev/null
  done
  for pid in "${DESKTOP_PIDS[@]}"; do
    wait "$pid" 2>/dev/null
  done
  DESKTOP_PIDS=()
  _DESKTOP_CLIENTS=()
  if [ -n "${DESKTOP_TRAY_DIR:-}" ]; then
    rm -rf "$DESKTOP_TRAY_DIR"
    DESKTOP_TRAY_DIR=
  fi
}

# Runs a command on a fresh desktop when this file is executed instead of sourced.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  desktop_start || exit 1
  "$@"
fi
