#!/usr/bin/env bash
# A save after an edit with a shared sync folder against the same save without one, at 100 and
# 1000 notes. The two rows run one after the other, round after round, so that both meet the
# same moments of a shared machine; each round's ratio is printed, then their median.
#
#   bench/shared_folder_ratio.sh [build-bench] [rounds]
set -euo pipefail

build=${1:-build-bench}
rounds=${2:-7}
bench=$(cd "$build" && pwd)/bench/bench_saving
[ -x "$bench" ] || { echo "No $bench: build the bench_saving target in $build first" >&2; exit 1; }

work=$(mktemp -d -p "$build" shared-folder-ratio.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

for round in $(seq "$rounds"); do
  TMPDIR=$PWD QT_QPA_PLATFORM=offscreen "$bench" -median 5 -iterations 10 \
    save_after_an_edit save_after_an_edit_with_a_shared_folder 2>&1 | sed "s/^/$round /"
done | python3 -c '
import re, statistics, sys
times = {}
key = None
for line in sys.stdin:
    found = re.match(r"(\d+) RESULT : BenchSaving::(\w+)\(\):\"(\d+)\":", line)
    if found:
        key = found.groups()
        continue
    value = re.match(r"\d+\s+([0-9.,]+) msecs per iteration", line)
    if value and key:
        times[key] = float(value.group(1).replace(",", ""))
        key = None
rounds = sorted({int(r) for r, _, _ in times})
for notes in ("100", "1000"):
    ratios = []
    for r in rounds:
        alone = times.get((str(r), "save_after_an_edit", notes))
        shared = times.get((str(r), "save_after_an_edit_with_a_shared_folder", notes))
        if alone and shared:
            ratios.append(shared / alone)
            print(f"{notes:>4} notes, round {r}: {shared:.2f} against {alone:.2f} ms ({shared / alone:.2f} x)")
    if ratios:
        print(f"{notes:>4} notes: median {statistics.median(ratios):.2f} x over {len(ratios)} rounds "
              f"({min(ratios):.2f} to {max(ratios):.2f} x)")
'
