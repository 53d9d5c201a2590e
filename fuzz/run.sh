#!/usr/bin/env bash
# Builds the fuzz targets with clang into their own build tree and runs them, starting from the
# seeds in fuzz/corpus/<target>/. New inputs that libFuzzer finds go to the build tree, never
# into the repository; a crash leaves its input in <build>/artifacts/.
#
# Two kinds of run:
#   a search (the default, `make fuzz`): open-ended, random, for a bounded time, building on
#     what earlier searches found in <build>/corpus/;
#   a repeatable run (FUZZ_SEED set, `make test`): every seed input, then a fixed number of
#     inputs from that seed, from a fresh start each time, so the same build gives the same
#     inputs and a result that does not depend on luck or on earlier runs.
#
#   fuzz/run.sh [target…]            all four targets when none is named
#   FUZZ_SECONDS=300 fuzz/run.sh     longer searches (default 30 s each)
#   FUZZ_MAX_RUNS=1000000            a search also ends after that many inputs
#   FUZZ_SEED=1 fuzz/run.sh          a repeatable run; FUZZ_RUNS=n overrides its input count
#   FUZZ_BUILD=dir, FUZZ_JOBS=n      build tree (default build/fuzz) and build parallelism (2)
#   FUZZ_STEP=build or run           only build, or only run what was built (default both)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${FUZZ_BUILD:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-30}"
max_runs="${FUZZ_MAX_RUNS:--1}"
seed="${FUZZ_SEED:-}"
jobs="${FUZZ_JOBS:-2}"
all_targets=(fuzz_settings_file fuzz_notes_file fuzz_reminder_text fuzz_instance_port)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

step="${FUZZ_STEP:-all}"

# Inputs of a repeatable run: a few seconds of each target on an idle development machine, up
# to a minute on a busy one (every settings input is written and synced to disk, every notes
# input builds and paints windows, every port input is three connections).
repeatable_runs() {
  case "$1" in
    fuzz_settings_file) echo 2000 ;;
    fuzz_notes_file) echo 2500 ;;
    fuzz_reminder_text) echo 150000 ;;
    fuzz_instance_port) echo 40000 ;;
  esac
}

if [ "$step" != run ]; then
  mkdir -p "$build"
  CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log"; exit 1; }
  cmake --build "$build" -j "$jobs" --target "${targets[@]}"
fi
[ "$step" = build ] && exit 0

export QT_QPA_PLATFORM=offscreen
# Qt and the font machinery keep caches for the life of the process; they are not leaks of ours.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

mkdir -p "$build/artifacts"
status=0
for target in "${targets[@]}"; do
  if [ -n "$seed" ]; then
    # A fresh, empty directory for what the run finds: inputs kept from earlier runs would change
    # what this one tries. Qt's hash tables are seeded the same way every time for the same reason.
    work="$build/repeatable/$target"
    rm -rf "$work"
    runs="${FUZZ_RUNS:-$(repeatable_runs "$target")}"
    # libFuzzer looks into its corpus directory every second for inputs from other processes;
    # when that look comes depends on the machine's speed, so a repeatable run does not look.
    limits=(-seed="$seed" -runs="$runs" -reload=0)
    log="$build/$target.repeatable.log"
    echo "== $target: the seed inputs, then $runs inputs from seed $seed"
    export QT_HASH_SEED=0
  else
    work="$build/corpus/$target"
    limits=(-max_total_time="$seconds" -runs="$max_runs")
    log="$build/$target.log"
    echo "== $target for ${seconds}s"
  fi
  mkdir -p "$work"
  # libFuzzer's time-out works by a timer signal that breaks into blocking socket calls; the
  # instance port target bounds every wait of its own, so it runs without that timer.
  timeout=20
  [ "$target" = fuzz_instance_port ] && timeout=0
  if "$build/$target" "$work" "$here/corpus/$target" "${limits[@]}" \
      -timeout="$timeout" -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$log" || true
  else
    status=1
    echo "!! $target found a fault; the input is in $build/artifacts/"
    tail -n 60 "$log"
  fi
done
exit $status
