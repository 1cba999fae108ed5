#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the whole suite (real
# OBS Studio headless included), the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer,
# and a short run of each fuzz target.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh" --test

echo "== tests"
"$here/scripts/build.sh"
(cd "$here/build" && ctest --output-on-failure -j2 --timeout 900)

echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
BUILD_DIR="$here/build-asan" BUILD_TARGETS="unitTests guiTests integrationTests realObsTests" \
  "$here/scripts/build.sh" -DZEKU_ASAN=ON
(cd "$here/build-asan" && ctest --output-on-failure -j2 --timeout 900)
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

echo "== threaded tests under ThreadSanitizer"
export TSAN_OPTIONS="suppressions=$here/tests/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1"
BUILD_DIR="$here/build-tsan" BUILD_TARGETS="guiTests integrationTests" "$here/scripts/build.sh" -DZEKU_TSAN=ON
# Every test that runs more than one thread: the OBS client, the loop, the
# faults during a run, the window's starts and runs, and the check of the
# suppressions.
(cd "$here/build-tsan" && ctest --output-on-failure \
  -R 'ObsWsClientTest|LogicFixture|MatchFixture|FaultFixture|RunFixture|WindowFixture|ThreadSanitizer')
unset TSAN_OPTIONS

echo "== fuzzing"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" "$here/scripts/fuzz.sh"
