#!/usr/bin/env bash
# Installs what is needed, builds, and runs every test: the whole suite (real
# OBS Studio headless included), the whole suite again under AddressSanitizer
# and UndefinedBehaviorSanitizer, the threaded tests under ThreadSanitizer,
# a short run of each fuzz target, the Debian package installed into a
# temporary root and started from its launcher, and the Windows build
# installed and run under Wine (when it fits in the time: see
# windows_stage_fits). Ends with a summary: each stage with its count and
# time, or why it was skipped.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"

# The summary: everything printed also goes to a log; each stage begins with
# a "== " line, and at the end (also after a failure) its part of the log is
# read for the stage's count.
mkdir -p "$here/build"
log="$here/build/test-log.txt"
exec 3>&1 4>&2
exec > >(tee "$log") 2>&1
tee_pid=$!
stage_names=() stage_starts=() stage_lines=()
stage() {
  echo "== $1"
  stage_names+=("$1"); stage_starts+=("$SECONDS"); stage_lines+=("$(wc -l < "$log")")
}
stage_count() {  # the count of one stage, from its lines of the log
  local text="$1" n
  if n="$(grep -m1 '^skipped: ' <<<"$text")" && [[ -n "$n" ]]; then
    echo "skipped (${n#skipped: })"
  elif n="$(grep -Eo '[0-9]+ tests failed out of [0-9]+' <<<"$text" | tail -n1)" && [[ -n "$n" ]]; then
    echo "${n##* } tests, ${n%% *} failed"
  elif grep -q '^fuzzing ' <<<"$text"; then
    echo "$(grep -c '^fuzzing ' <<<"$text") targets, $(grep -Eo 'Done [0-9]+ runs' <<<"$text" | awk '{s += $2} END {print s + 0}') runs"
  elif n="$(grep -Eo '[0-9]+ checks passed' <<<"$text" | tail -n1)" && [[ -n "$n" ]]; then
    echo "${n%% *} checks"
  else
    echo "-"
  fi
}
summary() {
  local status=$? i from to text
  exec >&3 2>&4
  wait "$tee_pid" 2>/dev/null || true
  local total; total="$(wc -l < "$log")"
  echo
  echo "== summary ($(if [[ $status == 0 ]]; then echo "all passed"; else echo "FAILED, status $status"; fi))"
  for i in "${!stage_names[@]}"; do
    from=$(( stage_lines[i] + 1 ))
    to=$(( i + 1 < ${#stage_names[@]} ? stage_lines[i + 1] : total ))
    text="$(sed -n "${from},${to}p" "$log")"
    local end=$(( i + 1 < ${#stage_names[@]} ? stage_starts[i + 1] : SECONDS ))
    local secs=$(( end - stage_starts[i] ))
    printf '  %-62s %-28s %3d:%02d\n' "${stage_names[i]}" "$(stage_count "$text")" $((secs / 60)) $((secs % 60))
  done
  printf '  %-62s %-28s %3d:%02d\n' "total" "" $((SECONDS / 60)) $((SECONDS % 60))
}
trap summary EXIT

"$here/scripts/install-deps.sh" --test

stage "tests"
"$here/scripts/build.sh"
(cd "$here/build" && ctest --output-on-failure -j2 --timeout 900)

stage "tests under AddressSanitizer and UndefinedBehaviorSanitizer"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export LSAN_OPTIONS="suppressions=$here/tests/sanitizers/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
BUILD_DIR="$here/build-asan" BUILD_TARGETS="unitTests guiTests integrationTests realObsTests studioTests" \
  "$here/scripts/build.sh" -DZEKU_ASAN=ON
(cd "$here/build-asan" && ctest --output-on-failure -j2 --timeout 900)
unset ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS

stage "threaded tests under ThreadSanitizer"
export TSAN_OPTIONS="suppressions=$here/tests/sanitizers/tsan.supp halt_on_error=1 second_deadlock_stack=1"
BUILD_DIR="$here/build-tsan" BUILD_TARGETS="guiTests integrationTests studioTests simobs" "$here/scripts/build.sh" -DZEKU_TSAN=ON
# Every test that runs more than one thread: the OBS client, the loop, the
# faults and hostile peers, the window's starts and runs, the studio's live
# picture and its recordings of a played match, scores, cuts, report and
# checklist, the match record over the loop and the 戦績 tab's reading and
# writing, and the check of the suppressions.
(cd "$here/build-tsan" && ctest --output-on-failure -j2 --timeout 900 \
  -R 'ObsWsClientTest|HostilePeer|LogicFixture|MatchFixture|FaultFixture|RunFixture|WindowFixture|LiveFixture|RecordTest|RecordLoop|RecordTab|ReportView|StudioWindowTest|StudioFlowTest|TemplatePanelTest|CaptureProblemsTest|ChecklistTest|ThreadSanitizer')
unset TSAN_OPTIONS

stage "fuzzing"
FUZZ_SECONDS="${FUZZ_SECONDS:-60}" "$here/scripts/fuzz.sh"

stage "Debian package, installed in a temporary root and started"
(cd "$here/build" && cpack -G DEB -B "$here/build/package" >/dev/null)
"$here/scripts/package-test.sh" "$(ls -t "$here"/build/package/*.deb | head -n1)"

# The Windows stage builds Qt, OpenCV and the rest from Debian's sources the
# first time, into a cache outside the clone (scripts/build-windows.sh): about
# 6 minutes with 8 cores and more, hours with 2. It runs when the cache holds
# every library already, or when the machine has 8 cores or more;
# ZEKU_WINDOWS_STAGE=on or off decides instead.
windows_stage_fits() {
  local cache="${ZEKU_WIN_CACHE:-$HOME/.cache/zekuToolSV-windows}" stamp missing=0
  case "${ZEKU_WINDOWS_STAGE:-}" in
    on) return 0 ;;
    off) echo "ZEKU_WINDOWS_STAGE=off"; return 1 ;;
  esac
  # The list of a complete cache's stamps, written by build-windows.sh.
  if [[ -s "$cache/ready" ]]; then
    while read -r stamp; do [[ -f "$stamp" ]] || missing=1; done < "$cache/ready"
  else
    missing=1
  fi
  ((missing == 0)) && return 0
  (($(nproc) >= 8)) && return 0
  echo "no Windows library cache in $cache and $(nproc) cores (< 8): its first build takes hours here"
  return 1
}
stage "Windows build, installed and run under Wine"
if reason="$(windows_stage_fits)"; then
  "$here/scripts/build-windows.sh"
  "$here/scripts/test-windows.sh"
else
  echo "skipped: $reason"
fi
