#!/usr/bin/env bash
# Builds the fuzz targets with clang into their own build tree and runs each for a bounded
# time, starting from the seeds in fuzz/corpus/<target>/. New inputs that libFuzzer finds go to
# the build tree, never into the repository; a crash leaves its input in <build>/artifacts/.
#
#   fuzz/run.sh [target…]            all four targets when none is named
#   FUZZ_SECONDS=300 fuzz/run.sh     longer runs (default 30 s each)
#   FUZZ_BUILD=dir, FUZZ_JOBS=n      build tree (default build/fuzz) and build parallelism (2)
#   FUZZ_STEP=build or run           only build, or only run what was built (default both)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(dirname "$here")"
build="${FUZZ_BUILD:-$root/build/fuzz}"
seconds="${FUZZ_SECONDS:-30}"
jobs="${FUZZ_JOBS:-2}"
all_targets=(fuzz_settings_file fuzz_notes_file fuzz_reminder_text fuzz_instance_port)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

step="${FUZZ_STEP:-all}"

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
  work="$build/corpus/$target"
  mkdir -p "$work"
  echo "== $target for ${seconds}s"
  log="$build/$target.log"
  # libFuzzer's time-out works by a timer signal that breaks into blocking socket calls; the
  # instance port target bounds every wait of its own, so it runs without that timer.
  timeout=20
  [ "$target" = fuzz_instance_port ] && timeout=0
  if "$build/$target" "$work" "$here/corpus/$target" \
      -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
      -artifact_prefix="$build/artifacts/$target-" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done )' "$log" || true
  else
    status=1
    echo "!! $target found a fault; the input is in $build/artifacts/"
    tail -n 60 "$log"
  fi
done
exit $status
