#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time
# (FUZZ_SECONDS, default 60) from the corpus kept in fuzz/corpus, two at a
# time. Every input a target has ever failed on (fuzz/regressions/<target>/)
# is run first, as part of the corpus: a fault that comes back fails the
# script at once.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DZEKU_FUZZ=ON -DZEKU_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target fuzz_settings fuzz_regions fuzz_messages fuzz_msgpack fuzz_websocket \
  fuzz_globalini fuzz_pluginjson fuzz_jpeg
# Two targets at a time, one per core; each still runs its whole time. A
# target's output is kept in a file and shown whole when it ends, so the two
# do not interleave; a crash or a leak fails the script after both are shown.
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
run() {  # run TARGET: one target for its time, in its own work folder
  local t="$1"
  local kept=()
  mkdir -p "$out/$t.work"
  [[ -d "$here/fuzz/regressions/$t" ]] && kept=("$here/fuzz/regressions/$t")
  "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -print_final_stats=1 \
    "$out/$t.work" "$here/fuzz/corpus/$t" "${kept[@]}" > "$out/$t.log" 2>&1
}
failed=0
targets=(settings regions messages msgpack websocket globalini pluginjson jpeg)
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pair=("${targets[@]:i:2}") pids=()
  for t in "${pair[@]}"; do
    echo "fuzzing $t for ${seconds}s"
    run "$t" & pids+=($!)
  done
  for j in "${!pair[@]}"; do
    status=0; wait "${pids[j]}" || status=$?
    echo "-- fuzz_${pair[j]}"
    if [[ $status == 0 ]]; then tail -n 12 "$out/${pair[j]}.log"; else cat "$out/${pair[j]}.log"; failed=1; fi
  done
done
exit "$failed"
