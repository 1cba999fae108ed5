#!/usr/bin/env bash
# Configures and builds into build/ (or $BUILD_DIR) with the given extra CMake
# options; $BUILD_TARGETS (space-separated) limits what is built. Tests and
# the benchmark are configured in unless the options given turn them off
# (scripts/run.sh does), so that a build folder last used by the demo gets
# its tests back.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
  -DZEKU_BUILD_TESTS=ON -DZEKU_BUILD_BENCH=ON "$@" >/dev/null
targets=()
for t in ${BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$build" -j"$(nproc)" "${targets[@]}"
