#!/usr/bin/env bash
# Runs OBS Studio headless (private Xvfb, software OpenGL) with its WebSocket
# server on, in a throw-away configuration: the same one the tests' RealObs
# harness writes (tests/support/RealObs.cpp): a 1920x1080 profile at 10 fps
# and a scene "Scene" holding an image source and the text input "time".
# Stays in the foreground until OBS ends or Ctrl-C; then everything started
# here is stopped and the temporary HOME removed.
#
#   scripts/run-obs-headless.sh [--port N] [--password P] [--image FILE]
#                               [--source NAME] [--keep]
#
#   --port      WebSocket port (default 4455)
#   --password  WebSocket password (default zeku-test-password)
#   --image     JPEG/PNG shown by the image source (default: plain grey)
#   --source    name of the image source (default capture)
#   --keep      keep the temporary HOME (configuration and OBS logs)
set -euo pipefail

port=4455
password=zeku-test-password
image=
source_name=capture
keep=0
while [[ $# -gt 0 ]]; do
  case "$1" in
    --port) port="$2"; shift 2 ;;
    --password) password="$2"; shift 2 ;;
    --image) image="$2"; shift 2 ;;
    --source) source_name="$2"; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) echo "unknown argument: $1" >&2; exit 2 ;;
  esac
done
command -v obs >/dev/null || { echo "obs not found (install obs-studio)" >&2; exit 1; }
command -v Xvfb >/dev/null || { echo "Xvfb not found (install xvfb)" >&2; exit 1; }
if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
  echo "port $port is already in use" >&2; exit 1
fi

home="$(mktemp -d "${TMPDIR:-/tmp}/zeku-obs-headless-XXXXXX")"
xvfb_pid=
obs_pid=
cleanup() {
  # Ctrl-C reaches the whole process group, often more than once: finish
  # cleaning up whatever arrives meanwhile.
  trap '' INT TERM
  local p
  for p in $obs_pid $xvfb_pid; do
    kill "$p" 2>/dev/null || true
    wait "$p" 2>/dev/null || true
  done
  if [[ $keep == 1 ]]; then echo "kept $home"; else rm -rf "$home"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [[ -z "$image" ]]; then
  # A flat grey 1920x1080 picture as a binary PPM, which OBS's image source reads.
  image="$home/default-capture.ppm"
  { printf 'P6\n1920 1080\n255\n'; head -c $((1920 * 1080 * 3)) /dev/zero | tr '\0' '\200'; } > "$image"
fi
image="$(realpath "$image")"
[[ -f "$image" ]] || { echo "no such image: $image" >&2; exit 1; }

json_string() {  # JSON string literal of $1
  local s="${1//\\/\\\\}"
  s="${s//\"/\\\"}"
  printf '"%s"' "$s"
}

cfg="$home/.config/obs-studio"
mkdir -p "$cfg/basic/profiles/zeku" "$cfg/basic/scenes" "$home/runtime"
chmod 700 "$home/runtime"
# FirstRun=true: no auto-configuration wizard. FirstLoad=false: obs-websocket
# keeps the password given here instead of generating one.
cat > "$cfg/global.ini" <<EOF
[General]
FirstRun=true

[BasicWindow]
PreviewEnabled=false

[Basic]
Profile=zeku
ProfileDir=zeku
SceneCollection=zeku
SceneCollectionFile=zeku

[OBSWebSocket]
FirstLoad=false
ServerEnabled=true
ServerPort=$port
AlertsEnabled=false
AuthRequired=true
ServerPassword=$password
EOF
cat > "$cfg/basic/profiles/zeku/basic.ini" <<EOF
[General]
Name=zeku

[Video]
BaseCX=1920
BaseCY=1080
OutputCX=1920
OutputCY=1080
FPSType=1
FPSInt=10
EOF

source_json() {  # name id versioned_id settings-json
  cat <<EOF
{"balance": 0.5, "deinterlace_field_order": 0, "deinterlace_mode": 0, "enabled": true, "flags": 0,
 "hotkeys": {}, "id": "$2", "mixers": 0, "monitoring_type": 0, "muted": false, "name": $1,
 "prev_ver": 486539266, "private_settings": {}, "push-to-mute": false, "push-to-mute-delay": 0,
 "push-to-talk": false, "push-to-talk-delay": 0, "settings": $4, "sync": 0, "versioned_id": "$3", "volume": 1.0}
EOF
}
item_json() {  # name id
  cat <<EOF
{"align": 5, "blend_method": "default", "blend_type": "normal", "bounds": {"x": 0.0, "y": 0.0},
 "bounds_align": 0, "bounds_type": 0, "crop_bottom": 0, "crop_left": 0, "crop_right": 0, "crop_top": 0,
 "group_item_backup": false, "hide_transition": {"duration": 0}, "id": $2, "locked": false, "name": $1,
 "pos": {"x": 0.0, "y": 0.0}, "private_settings": {}, "rot": 0.0, "scale": {"x": 1.0, "y": 1.0},
 "scale_filter": "disable", "show_transition": {"duration": 0}, "visible": true}
EOF
}
src="$(json_string "$source_name")"
scene_settings="{\"custom_size\": false, \"id_counter\": 2, \"items\": [$(item_json "$src" 1), $(item_json '"time"' 2)]}"
cat > "$cfg/basic/scenes/zeku.json" <<EOF
{"current_program_scene": "Scene", "current_scene": "Scene", "current_transition": "Fade",
 "groups": [], "modules": {}, "name": "zeku", "preview_locked": false, "quick_transitions": [],
 "saved_projectors": [], "scaling_enabled": false, "scaling_level": 0, "scaling_off_x": 0.0,
 "scaling_off_y": 0.0, "scene_order": [{"name": "Scene"}],
 "sources": [
  $(source_json '"Scene"' scene scene "$scene_settings"),
  $(source_json "$src" image_source image_source "{\"file\": $(json_string "$image")}"),
  $(source_json '"time"' text_ft2_source text_ft2_source_v2 '{"text": "0:00"}')
 ],
 "transition_duration": 300, "transitions": []}
EOF

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$home/display" >"$home/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 150); do
  grep -q . "$home/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "Xvfb failed:" >&2; cat "$home/xvfb.log" >&2; exit 1; }
  sleep 0.1
done
display=":$(head -n1 "$home/display")"
[[ "$display" != ":" ]] || { echo "Xvfb reported no display" >&2; exit 1; }

env -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XAUTHORITY -u SESSION_MANAGER \
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/runtime" \
  DISPLAY="$display" QT_QPA_PLATFORM=xcb LIBGL_ALWAYS_SOFTWARE=1 \
  obs --disable-updater --disable-shutdown-check --multi >"$home/obs.log" 2>&1 &
obs_pid=$!
start=$SECONDS
until (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; do
  if ! kill -0 "$obs_pid" 2>/dev/null; then
    echo "OBS ended before its WebSocket port opened:" >&2; tail -n 30 "$home/obs.log" >&2; obs_pid=; exit 1
  fi
  if (( SECONDS - start > 30 )); then
    echo "OBS's WebSocket port did not open within 30 s:" >&2; tail -n 30 "$home/obs.log" >&2; exit 1
  fi
  sleep 0.1
done

echo "OBS is up: ws://127.0.0.1:$port  password: $password  display: $display"
echo "inputs: \"$source_name\" (image $image), \"time\" (text); OBS output: $home/obs.log"
echo "Ctrl-C stops OBS and Xvfb."
wait "$obs_pid" || true
obs_pid=
