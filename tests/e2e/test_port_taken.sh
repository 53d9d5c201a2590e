#!/usr/bin/env bash
# A port held by something else never stops Wispen. With another program on the instance port,
# Wispen starts on a port the system chooses, says which port was taken, records its own port
# in instance.port, and a second start on its data folder brings it forward and ends with
# status 0 without sending the other program anything. Two data folders (two users) with the
# same port both run, and a second start on one of them brings back that folder's copy only.
source "$(dirname "$0")/lib.sh"

# The main window of the copy with process id $1, shown or not.
main_window_of() {
  local id
  for id in $(xdotool search --all --pid "$1" --name '^Wispen$' 2>/dev/null); do
    [ "$(e2e_window_size "$id")" = 320x480 ] && { echo "$id"; return 0; }
  done
  return 1
}

main_window_of_is_mapped() {
  local id
  id=$(main_window_of "$1") && e2e_is_mapped "$id"
}

wait_main_window_of() {
  e2e_wait_until 30 main_window_of_is_mapped "$1" || return 1
  main_window_of "$1"
}

hide_window() {
  xdotool windowactivate --sync "$1"
  xdotool key --clearmodifiers alt+F4
  e2e_wait_until 5 e2e_is_hidden "$1"
}

# The port the copy on data folder $1 recorded, when the record names process $2.
recorded_port() {
  local port pid
  { read -r port && read -r pid; } <"$1/instance.port" 2>/dev/null || return 1
  [ "$pid" = "$2" ] || return 1
  echo "$port"
}

# Sends $2 to port $1 and waits until the listener there ends the connection, which a listener
# that takes its connections in order does only once it has served every earlier one.
served_all_before() {
  timeout 10 bash -c 'exec 3<>"/dev/tcp/127.0.0.1/$1" && printf %s "$2" >&3 && cat <&3 >/dev/null' _ "$1" "$2" \
    2>/dev/null
  [ $? -ne 124 ]
}

e2e_start_desktop

# --- Another program holds the port -----------------------------------------------------------

e2e_new_home taken
taken_port=$E2E_PORT
e2e_write_settings
received=$E2E_TMP/other_program.received
# The other program accepts each connection, writes down what arrives on it, and closes it.
python3 - "$taken_port" "$received" <<'PY' &
import socket, sys
port, out = int(sys.argv[1]), sys.argv[2]
server = socket.socket()
server.bind(("127.0.0.1", port))
server.listen(5)
open(out + ".ready", "w").close()
while True:
    connection, _ = server.accept()
    connection.settimeout(2)
    data = b""
    try:
        while True:
            chunk = connection.recv(64)
            if not chunk:
                break
            data += chunk
    except OSError:
        pass
    connection.close()
    with open(out, "a") as f:
        f.write("connection: %r\n" % data)
PY
# Cleaned up with the program's copies.
WISPEN_PIDS+=($!)
e2e_wait_until 10 test -f "$received.ready" || fail "the other program could not listen on port $taken_port"

e2e_launch first
first_pid=$WISPEN_PID
main=$(wait_main_window_of "$first_pid") || fail "Wispen did not start beside the other program"
e2e_wait_until 10 recorded_port "$DATA" "$first_pid" >/dev/null || fail "instance.port does not name the copy"
own_port=$(recorded_port "$DATA" "$first_pid")
[ "$own_port" != "$taken_port" ] || fail "instance.port records the taken port $taken_port"
expected="[App] Port $taken_port is in use by another program; listening on 127.0.0.1:$own_port instead"
grep -qxF "$expected" "$E2E_TMP/first.log" || fail "no line: $expected"
[ "$(grep -c '^\[App\] Port ' "$E2E_TMP/first.log")" = 1 ] || fail "the port was reported more than once"
hide_window "$main" || fail "closing did not hide the main window"
shown_before=$(xdotool search --onlyvisible --name '^Wispen$' | wc -l)

e2e_launch second
second_pid=$WISPEN_PID
e2e_wait_exit "$second_pid" 2 || fail "the second start on the folder did not end within two seconds"
[ "$E2E_STATUS" = 0 ] || fail "the second start ended with status $E2E_STATUS"
grep -q '^\[' "$E2E_TMP/second.log" && fail "the second start wrote diagnostics"
e2e_wait_until 5 e2e_is_mapped "$main" || fail "the copy's main window did not come back"
[ "$(xdotool search --onlyvisible --name '^Wispen$' | wc -l)" = $((shown_before + 1)) ] \
  || fail "the second start opened windows of its own"
kill -0 "$first_pid" 2>/dev/null || fail "the copy ended"
[ "$(recorded_port "$DATA" "$first_pid")" = "$own_port" ] || fail "instance.port changed: $(cat "$DATA/instance.port")"

served_all_before "$taken_port" probe || fail "the other program stopped answering"
e2e_wait_until 5 grep -q probe "$received" || fail "the other program did not write down the probe"
[ "$(cat "$received")" = "connection: b'probe'" ] || fail "the other program was sent: $(cat "$received")"

# --- Two data folders, one port ------------------------------------------------------------------

unset E2E_PORT
e2e_new_home user_a
shared_port=$E2E_PORT
e2e_write_settings
e2e_launch user_a
a_pid=$WISPEN_PID
a_data=$DATA
main_a=$(wait_main_window_of "$a_pid") || fail "the first user's copy did not start"
e2e_wait_until 10 recorded_port "$a_data" "$a_pid" >/dev/null || fail "the first user's instance.port is missing"
[ "$(recorded_port "$a_data" "$a_pid")" = "$shared_port" ] || fail "the first user's copy is not on port $shared_port"

e2e_new_home user_b
e2e_write_settings
e2e_launch user_b
b_pid=$WISPEN_PID
b_data=$DATA
main_b=$(wait_main_window_of "$b_pid") || fail "the second user's copy did not start"
e2e_wait_until 10 recorded_port "$b_data" "$b_pid" >/dev/null || fail "the second user's instance.port is missing"
b_port=$(recorded_port "$b_data" "$b_pid")
[ "$b_port" != "$shared_port" ] || fail "both copies claim port $shared_port"
grep -qxF "[App] Port $shared_port is in use by another program; listening on 127.0.0.1:$b_port instead" \
  "$E2E_TMP/user_b.log" || fail "the second user's copy did not say which port was taken"
grep -q '^\[App\] Port ' "$E2E_TMP/user_a.log" && fail "the first user's copy reported a taken port"

hide_window "$main_a" || fail "closing did not hide the first user's main window"
hide_window "$main_b" || fail "closing did not hide the second user's main window"

e2e_launch user_b_again
again_pid=$WISPEN_PID
e2e_wait_exit "$again_pid" 2 || fail "the second start on the second user's folder did not end within two seconds"
[ "$E2E_STATUS" = 0 ] || fail "the second start on the second user's folder ended with status $E2E_STATUS"
e2e_wait_until 5 e2e_is_mapped "$main_b" || fail "the second user's main window did not come back"
served_all_before "$shared_port" x || fail "the first user's copy stopped answering"
e2e_wait_until 1 e2e_is_mapped "$main_a" && fail "the first user's main window came forward"
kill -0 "$a_pid" 2>/dev/null || fail "the first user's copy ended"
kill -0 "$b_pid" 2>/dev/null || fail "the second user's copy ended"
echo PASS
