#!/usr/bin/env bash
# Builds zekuBench (Release, into build-bench/ or $BUILD_DIR) and runs it with
# the settings of the figures in docs/benchmark.md: 10,000 passes of the
# scripted match for the memory figures and 300 timed passes per screen state
# (about 9 minutes in all). Arguments replace those settings, e.g.
#   scripts/bench.sh --passes 300 --reps 50
# The per-pass memory samples go to build-bench/rss.csv.
#
# scripts/bench.sh --studio [ARGS] builds and runs zekuStudioBench instead:
# the calibration studio stepping through the demo screenshots with the
# picture keys (about a minute; on Qt's offscreen platform when there is no
# display). ARGS go to zekuStudioBench, e.g. --laps 5.
#
# scripts/bench.sh --match [ARGS] builds and runs zekuMatchBench: the template
# tests of a pass, the plain OpenCV call against the tool's own path,
# alternated on frames that change every pass (about 2 minutes). ARGS go to
# it, e.g. --passes 50.
#
# scripts/bench.sh --history [ARGS] builds and runs zekuHistoryBench: a match
# history of 1,000,000 lines at the tool's Start, at a match's end and in the
# studio's 戦績 tab (about a minute). ARGS go to it, e.g. --lines 100000.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build-bench}"
program=zekuBench
if [ "${1:-}" = "--studio" ]; then program=zekuStudioBench; shift; fi
if [ "${1:-}" = "--history" ]; then program=zekuHistoryBench; shift; fi
if [ "${1:-}" = "--match" ]; then program=zekuMatchBench; shift; fi
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DZEKU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target "$program"
args=("$@")
if [ ${#args[@]} -eq 0 ] && [ "$program" = zekuBench ]; then
  args=(--passes 10000 --reps 300 --warmup 10 --rss-csv "$build/rss.csv")
fi
echo "load before the run: $(uptime)"
start=$(date +%s)
"$build/bench/$program" "${args[@]}"
echo
echo "$program ${args[*]}: $(( $(date +%s) - start )) s; load after the run: $(uptime)"
