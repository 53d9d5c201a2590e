#!/usr/bin/env bash
# `make bench`: builds the program and the benchmarks in Release in a tree of their own, runs
# every measurement on a throw-away X desktop and prints one table, each row with the command
# that reproduces it. Figures are ratios against a baseline measured in the same run, because
# the machines are shared and noisy.
#
#   BENCH_BUILD          build tree (default build-bench)
#   BENCH_RUNS           start-up samples per program after one warm-up (default 7)
#   BENCH_IDLE_SECONDS   length of the idle measurement; 0 leaves the row out (default 60)
#   BENCH_LOAD_RUNS      samples of loading 1000 notes (default 1; it takes a while)
#   BENCH_LOAD_MAX_MIB   the loading run is stopped when Wispen's resident memory passes this
#                        (default 4096), so that a shared machine is not driven out of memory
#   BENCH_ACTION_NOTES   note counts of the action benchmark (default "5 200 1000"); "" leaves it out
#   BENCH_ACTIONS        actions of each kind per note count (default 100)
#   BENCH_ACTION_SECONDS a kind of action stops after this long, at least 5 actions (default 30)
#   BENCH_MEM_RUNS       samples of memory with a compositor (xcompmgr) running (default 3)
#   BENCH_SHOW_RUNS      samples of showing 200 hidden notes at once and then quitting, each beside
#                        the floor's 200 plain windows (default 3)
#   BENCH_PROGRAM_BUILD  a Release tree of another commit, configured with -DWISPEN_BENCH=ON: its
#                        wispen and its in-process benchmarks are measured instead of this tree's,
#                        against this tree's desktop, timers and baselines, so that a before and an
#                        after come from one harness on one machine (default: this tree's build)
set -euo pipefail

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${BENCH_BUILD:-$ROOT/build-bench}
RUNS=${BENCH_RUNS:-7}
IDLE_SECONDS=${BENCH_IDLE_SECONDS:-60}
LOAD_RUNS=${BENCH_LOAD_RUNS:-1}
LOAD_MAX_MIB=${BENCH_LOAD_MAX_MIB:-4096}
ACTION_NOTES=${BENCH_ACTION_NOTES-5 200 1000}
ACTIONS=${BENCH_ACTIONS:-100}
ACTION_SECONDS=${BENCH_ACTION_SECONDS:-30}
MEM_RUNS=${BENCH_MEM_RUNS:-3}
SHOW_RUNS=${BENCH_SHOW_RUNS:-3}
PY=/usr/bin/python3 # python3-xlib is a Debian package; a python3 of another origin lacks it
TIMER="$ROOT/bench/map_timer.py"
ACTION_TIMER="$ROOT/bench/action_timer.py"
SHOW_TIMER="$ROOT/bench/show_all_timer.py"
# Where the main window's show-all button (the last of its bottom row) lies in it; the floor's
# main window is one big button.
SHOW_CLICK=278,442

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release -DWISPEN_BENCH=ON -DWISPEN_FUZZ_SMOKE=OFF >/dev/null
cmake --build "$BUILD" -j 2 --target wispen bench_floor_window bench_many_windows bench_drag_windows make_data_folder \
  bench_typing bench_saving bench_note_memory >/dev/null

WORK=$(mktemp -d -p "$BUILD" bench-run.XXXXXX)
# The benchmarks' data folders live on the build tree's disk, so that fsync costs what it costs.
export TMPDIR="$WORK"
RESULTS="$WORK/results"
: >"$RESULTS"

# shellcheck source=../scripts/desktop.sh
source "$ROOT/scripts/desktop.sh"
cleanup() {
  desktop_stop || true
  rm -rf "$WORK"
}
desktop_start
trap cleanup EXIT
sleep 0.5

# A desktop of its own for a run that maps a thousand windows: the window manager takes minutes
# to let go of them after the program ends, and the next measurement would wait for it.
fresh_desktop() {
  desktop_stop || true
  desktop_start
  trap cleanup EXIT
  sleep 0.5
}

FLOOR="$BUILD/bench/bench_floor_window"
MANY="$BUILD/bench/bench_many_windows"
DRAG_FLOOR="$BUILD/bench/bench_drag_windows"
PROGRAM_BUILD=${BENCH_PROGRAM_BUILD:-$BUILD}
WISPEN="$PROGRAM_BUILD/wispen"

# A fresh home and data folder per run, with a port no other run uses, so runs never meet
# each other's files or single-instance lock.
fresh_home() {
  local notes=$1 hidden=${2:-} dir
  dir=$(mktemp -d -p "$WORK" home.XXXXXX)
  export HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" XDG_DATA_HOME="$dir/home/.local/share"
  export APPDATA="$dir/appdata"
  mkdir -p "$HOME"
  "$BUILD/bench/make_data_folder" "$APPDATA/Wispen" "$notes" $((20000 + RANDOM % 20000)) $hidden
}

record() { echo "$1 $2" >>"$RESULTS"; }

# Every "key=value" of a timer's output line as a result named prefix_key.
record_all() {
  local prefix=$1 pair
  shift
  for pair in $*; do
    record "${prefix}_${pair%%=*}" "${pair#*=}"
  done
}

# One start-up sample: the time to the main window's first map and the resident memory once
# the program has settled.
startup_sample() {
  local name=$1 notes=$2 keep=$3 out
  shift 3
  fresh_home "$notes"
  if ! out=$("$PY" "$TIMER" --timeout 60 --settle 2 "$@"); then
    echo "  $name: $out" >&2
    return 0
  fi
  if [ "$keep" = 1 ]; then
    record "${name}_map" "$(sed -n 's/.*map_ms=\([0-9.]*\).*/\1/p' <<<"$out")"
    record "${name}_rss" "$(sed -n 's/.*rss_kib=\([0-9]*\).*/\1/p' <<<"$out")"
    record "${name}_all" "$(sed -n 's/.*all_ms=\([0-9.]*\).*/\1/p' <<<"$out")"
  fi
}

run_startups() {
  local keep=$1
  startup_sample floor 0 "$keep" --size 320x480 -- "$FLOOR"
  # The floor with one label of the main window's own button text: what drawing any text
  # costs (the font database, a font, and the fallback font of the full-width plus).
  startup_sample floortext 0 "$keep" --size 320x480 -- "$FLOOR" $'\uFF0B  New Wisp    Ctrl+N'
  # The text floor: one label of every character the main window shows at start-up, so that
  # every font and fallback font of its first frame is in the floor.
  startup_sample floormain 0 "$keep" --size 320x480 -- "$FLOOR" --main-window-text
  # The same texts, each in the font the main window draws it in: what the toolkit spends on the
  # fonts of the first frame, beside what the program spends on everything else.
  startup_sample floorfonts 0 "$keep" --size 320x480 -- "$FLOOR" --main-window-fonts
  startup_sample wispen0 0 "$keep" --size 320x480 -- "$WISPEN"
  # Memory is read once every note is on screen.
  # Notes are counted by their process and title, whatever their size.
  startup_sample wispen100 100 "$keep" --size 320x480 --count-title Wispen --count 100 -- "$WISPEN"
  # The floor with 100 plain frameless windows of a note's size: the window manager's share.
  startup_sample many100 0 "$keep" --size 320x480 --count-title Wispen --count 100 -- "$MANY" 100
  return 0
}

echo "Start-up and memory: 1 warm-up and $RUNS samples of each program, interleaved" >&2
run_startups 0
for ((i = 1; i <= RUNS; i++)); do
  run_startups 1
done

# Memory with a compositor: every window gets a buffer of its own on the X side, and the
# program may paint differently; the default desktop has none.
echo "Memory with xcompmgr: $MEM_RUNS samples of the floor and of Wispen with 0 and 100 notes" >&2
if command -v xcompmgr >/dev/null; then
  xcompmgr >/dev/null 2>&1 &
  compositor=$!
  sleep 0.5
  for ((i = 1; i <= MEM_RUNS; i++)); do
    startup_sample comp_floor 0 1 --size 320x480 -- "$FLOOR"
    startup_sample comp_wispen0 0 1 --size 320x480 -- "$WISPEN"
    startup_sample comp_wispen100 100 1 --size 320x480 --count-title Wispen --count 100 -- "$WISPEN"
  done
  kill "$compositor"
  wait "$compositor" 2>/dev/null || true
fi

# Where a note's heap goes: the same notes with and without their style sheet, in one process.
echo "Memory of one note: 100 notes with and without their style sheet" >&2
out=$("$PROGRAM_BUILD/bench/bench_note_memory" 100 2>/dev/null) && record_all note_memory $out \
  || echo "  note memory: $out" >&2

if [ "$IDLE_SECONDS" != 0 ]; then
  echo "Idle: ${IDLE_SECONDS} s of Wispen with 20 notes (unfocused, then in a text) and of the floor" >&2
  fresh_home 20
  "$PY" "$ACTION_TIMER" --count 20 --kinds none --idle "$IDLE_SECONDS" -- "$WISPEN" >"$WORK/idle_wispen" &
  idle_pid=$!
  fresh_home 0
  "$PY" "$TIMER" --size 320x480 --settle 3 --idle "$IDLE_SECONDS" -- "$FLOOR" >"$WORK/idle_floor"
  wait "$idle_pid" || true
  record idle_wispen "$(sed -n 's/.*idle_pct=\([0-9.]*\).*/\1/p' "$WORK/idle_wispen")"
  record idle_wispen_text "$(sed -n 's/.*idle_text_pct=\([0-9.]*\).*/\1/p' "$WORK/idle_wispen")"
  record idle_floor "$(sed -n 's/.*cpu_pct=\([0-9.]*\).*/\1/p' "$WORK/idle_floor")"
fi

# Show all: 200 hidden notes shown at once by a click on the main window's button, to the last
# window mapped, against 200 plain hidden windows shown by a click; then each program's end
# after SIGTERM, with those 200 windows on screen. Interleaved, so that both see the same load.
echo "Show all and quit: $SHOW_RUNS samples of 200 hidden notes and of 200 plain hidden windows" >&2
show_sample() {
  local name=$1 out
  shift
  if out=$("$PY" "$SHOW_TIMER" --size 320x480 --click "$SHOW_CLICK" --count-title Wispen --count 200 --quit "$@"); then
    record_all "$name" $out
  else
    echo "  $name: $out" >&2
  fi
}
for ((i = 1; i <= SHOW_RUNS; i++)); do
  fresh_home 200 hidden
  show_sample show200 -- "$WISPEN"
  fresh_home 0
  show_sample showfloor200 -- "$MANY" 200 hidden
done

# A keystroke in a note's title and in its text, one step of a drag by its header: the whole
# process's CPU time per action on the real desktop, at each number of notes. Beside it the drag
# floor: as many plain windows that move themselves as a note does, dragged the same way, so
# that what a step costs more with more windows on screen can be told apart from Wispen's own.
for notes in $ACTION_NOTES; do
  echo "Actions: $ACTIONS of each kind with $notes notes, and the drag floor's $notes windows" >&2
  [ "$notes" -gt 200 ] && fresh_desktop
  fresh_home "$notes"
  out=$("$PY" "$ACTION_TIMER" --count "$notes" --actions "$ACTIONS" --max-seconds "$ACTION_SECONDS" \
    --server-pid "$DESKTOP_SERVER_PID" -- "$WISPEN") && record_all "actions$notes" $out \
    || echo "  actions, $notes notes: $out" >&2
  [ "$notes" -gt 200 ] && fresh_desktop
  fresh_home 0
  out=$("$PY" "$ACTION_TIMER" --count "$notes" --kinds drag --actions "$ACTIONS" --max-seconds "$ACTION_SECONDS" \
    --server-pid "$DESKTOP_SERVER_PID" -- "$DRAG_FLOOR" "$notes") && record_all "dragfloor$notes" $out \
    || echo "  drag floor, $notes windows: $out" >&2
done

echo "Typing and saving: in-process, Qt Test benchmarks" >&2
# A fixed number of rounds: Qt Test's own choice of rounds can run for minutes. Offscreen for
# these two only: the loading runs after them need the desktop.
for bench in bench_typing bench_saving; do
  (cd "$WORK" && QT_QPA_PLATFORM=offscreen "$PROGRAM_BUILD/bench/$bench" -iterations 10 -o "$WORK/$bench.csv,csv" \
    -o /dev/null,txt) \
    || echo "  $bench failed" >&2
  # "function","tag","metric",value,total,iterations
  tr -d '"' <"$WORK/$bench.csv" | awk -F, '$3 ~ /Milliseconds/ { print $1 "_" $2, $4 }' >>"$RESULTS"
done

# Loading: the program against 1000 plain frameless windows of the same size and title, side by
# side, so the window manager's and the X server's share shows in the baseline. Then each one's
# end after SIGTERM with its 1000 windows on screen.
echo "Loading: $LOAD_RUNS sample(s) of 1000 notes and of 1000 plain windows" >&2
for ((i = 1; i <= LOAD_RUNS; i++)); do
  fresh_desktop
  fresh_home 0
  out=$("$PY" "$TIMER" --timeout 900 --quit --size 320x480 --count-title Wispen --count 1000 -- "$MANY" 1000) \
    && record_all many1000 $out || echo "  baseline: $out" >&2
  fresh_desktop
  fresh_home 1000
  out=$("$PY" "$TIMER" --timeout 900 --quit --max-rss-mib "$LOAD_MAX_MIB" --size 320x480 --count-title Wispen --count 1000 -- "$WISPEN") \
    && record_all load1000 $out \
    || { echo "  load: $out" >&2; record load1000_failed "$(tr ' ' ',' <<<"$out")"; }
done

echo >&2
"$PY" "$ROOT/bench/report.py" "$RESULTS" --runs "$RUNS" --idle "$IDLE_SECONDS" --build "$BUILD" \
  --program-build "$PROGRAM_BUILD"
