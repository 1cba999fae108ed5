#!/usr/bin/env bash
# Builds zekuBench (Release, into build-bench/ or $BUILD_DIR) and runs it with
# the settings of the figures in docs/benchmark.md: 10,000 passes of the
# scripted match for the memory figures and 300 timed passes per screen state
# (about 9 minutes in all). Arguments replace those settings, e.g.
#   scripts/bench.sh --passes 300 --reps 50
# The per-pass memory samples go to build-bench/rss.csv.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-bench}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEKU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target zekuBench
args=("$@")
if [ ${#args[@]} -eq 0 ]; then
  args=(--passes 10000 --reps 300 --warmup 10 --rss-csv "$build/rss.csv")
fi
echo "load before the run: $(uptime)"
start=$(date +%s)
"$build/bench/zekuBench" "${args[@]}"
echo
echo "zekuBench ${args[*]}: $(( $(date +%s) - start )) s; load after the run: $(uptime)"
