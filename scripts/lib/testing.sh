# Shell pieces shared by the end-to-end checks (package-test.sh,
# test-windows.sh). Source it; it defines:
#   limit SECONDS         the seconds times $ZEKU_TEST_TIME_SCALE, rounded
#   wait_for SECONDS CMD  polls CMD every 0.2 s for up to SECONDS; fails after
#   free_port             prints a TCP port nobody listens on at 127.0.0.1
#   start_xvfb DIR [SIZE] starts a private Xvfb (its display number and log in
#                         DIR) with a screen of SIZE (default 1280x1024),
#                         exports DISPLAY and sets XVFB_PID
#   begin_checks NAME     makes the scratch folder $tmp and the list pids; on
#                         exit the processes in pids are stopped (after the
#                         caller's on_cleanup, when it defines one) and $tmp
#                         is removed
#   pass TEXT             counts a check that held ($checks)
#   die TEXT              fails, with the tail of every log in $tmp
#   start_simobs PROGRAM CONFIG PORT PASSWORD
#                         writes the tool's settings file CONFIG for the
#                         simulated OBS on PORT (a copy in
#                         $tmp/config-before.json), starts PROGRAM on it
#                         (log: $tmp/simobs.log) and waits until it listens
#   user_folder_filled DIR
#                         dies unless the launcher filled the user folder DIR
#                         from the template and left the settings as written
scale="${ZEKU_TEST_TIME_SCALE:-1}"
limit() { awk -v b="$1" -v s="$scale" 'BEGIN { printf "%d", b * s + 0.5 }'; }
wait_for() {
  local seconds="$1"; shift
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    (( SECONDS < deadline )) || return 1
    sleep 0.2
  done
}
free_port() {
  local p
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then echo "$p"; return 0; fi
  done
  return 1
}
start_xvfb() {
  local dir="$1" size="${2:-1280x1024}"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
  local pid=$!
  wait_for "$(limit 15)" grep -q . "$dir/display" || return 1
  export DISPLAY=":$(head -n1 "$dir/display")"
  XVFB_PID=$pid
}
begin_checks() {
  check_name="$1"
  tmp="$(mktemp -d "${TMPDIR:-/tmp}/zeku-$1-XXXXXX")"
  pids=()
  checks=0
  trap end_checks EXIT
}
end_checks() {
  local p
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  if declare -F on_cleanup >/dev/null; then on_cleanup; fi
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
  rm -rf "$tmp"
}
pass() { checks=$((checks + 1)); echo "ok: $*"; }
die() {
  echo "$check_name: FAILED: $*" >&2
  local log
  for log in "$tmp"/*.log; do [[ -f "$log" ]] && { echo "--- $(basename "$log")" >&2; tail -n 20 "$log" >&2; }; done
  exit 1
}
start_simobs() {
  local program="$1" config="$2" port="$3" password="$4"
  mkdir -p "$(dirname "$config")"
  printf '{"initialConfig": {"port": "%s", "password": "%s", "recognitionSource": "映像キャプチャデバイス", "matchTime": "20"}}' \
    "$port" "$password" > "$config"
  cp "$config" "$tmp/config-before.json"
  "$program" --config "$config" --seconds 1 > "$tmp/simobs.log" 2>&1 &
  pids+=($!)
  wait_for "$(limit 30)" grep -q "listening on 127.0.0.1:$port" "$tmp/simobs.log"
}
user_folder_filled() {
  local user="$1" f
  cmp -s "$tmp/config-before.json" "$user/work/json/config.json" || die "the launcher changed the user's settings"
  for f in work/json/coordinate.json recogImg/situation/kousan.jpg recogImg/sensyutu/banme/banme1.jpg outputImg screenshot; do
    [[ -e "$user/$f" ]] || die "the launcher did not copy $f"
  done
}
