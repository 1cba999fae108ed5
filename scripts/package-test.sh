#!/usr/bin/env bash
# Checks the Debian package as a streamer would meet it: unpacks it into a
# temporary root (dpkg -x), starts its launcher under a private Xvfb with a
# fresh HOME whose user folder already holds the user's own settings (pointing
# at the packaged simulated OBS server on a free port), sees the window,
# presses 起動 and waits for a recognised demo match: the output images in
# the user folder and countdown texts written into OBS. Also checks that the
# launcher filled the user folder from the bundled template without touching
# the user's settings.
#
#   scripts/package-test.sh [PACKAGE.deb]   (default: the newest build-package/*.deb)
#
# Time limits are multiplied by $ZEKU_TEST_TIME_SCALE, as in the C++ tests.
# A screenshot of the running window is kept beside the package
# (package-test-window.png) when ImageMagick's import is there.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
deb="${1:-$(ls -t "$here"/build-package/*.deb 2>/dev/null | head -n1 || true)}"
[[ -n "$deb" && -f "$deb" ]] || { echo "package-test: no package (run scripts/package.sh)" >&2; exit 1; }
for tool in dpkg-deb Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "package-test: $tool not found (scripts/install-deps.sh --test)" >&2; exit 1; }
done
. "$here/scripts/lib/testing.sh"

begin_checks package-test

echo "package: $deb"
root="$tmp/root"
dpkg-deb -x "$deb" "$root"
for f in usr/bin/zekuToolSV usr/bin/zekuStudio usr/bin/zekuToolSV-launcher usr/bin/obssetup usr/bin/simobs \
         usr/share/applications/zekuToolSV.desktop usr/share/applications/zekuStudio.desktop usr/share/icons/hicolor/scalable/apps/zekuToolSV.svg \
         usr/share/icons/hicolor/48x48/apps/zekuToolSV.png usr/share/zekuToolSV/work/json/coordinate.json \
         usr/share/zekuToolSV/recogImg/situation/sensyutu.jpg usr/share/zekuToolSV/recogImg/sensyutu/banme/banme4.jpg; do
  [[ -e "$root/$f" ]] || die "the package lacks /$f"
done
[[ ! -e "$root/usr/share/zekuToolSV/demo" ]] || die "the package carries the demo server's password folder"
grep -q '^Exec=zekuToolSV-launcher$' "$root/usr/share/applications/zekuToolSV.desktop" || die "desktop entry Exec"
grep -q '^Exec=zekuToolSV-launcher --studio$' "$root/usr/share/applications/zekuStudio.desktop" || die "studio desktop entry Exec"
grep -q '^Exec=zekuToolSV-launcher --demo$' "$root/usr/share/applications/zekuToolSVDemo.desktop" || die "demo desktop entry Exec"
pass "the package holds the programs, the template, the desktop entries and the icon"
doc="$root/usr/share/doc/zekutoolsv"
head -n1 "$doc/copyright" 2>/dev/null | grep -q '^Format: .*copyright-format/1.0/' || die "no machine-readable copyright file"
for pkg in libqt5core5a libqt5widgets5 libopencv-core406 qttranslations5-l10n nlohmann-json3-dev; do
  [[ -s "$doc/licenses/$pkg/copyright" ]] && grep -q "^■ $pkg " "$doc/licenses/README.txt" || die "no licence notice of $pkg"
done
pass "the copyright file and the notices of $(ls "$doc/licenses" | grep -vc README) packages in /usr/share/doc/zekutoolsv"
dpkg-deb -f "$deb" Depends | grep -q 'libqt5widgets5' || die "no dependency on the Qt libraries: $(dpkg-deb -f "$deb" Depends)"
dpkg-deb -f "$deb" Depends | grep -q 'qttranslations5-l10n' || die "no dependency on Qt's translations: $(dpkg-deb -f "$deb" Depends)"
pass "dependencies: $(dpkg-deb -f "$deb" Depends | tr -d '\n' | cut -c1-120)..."

# A free local port for the simulated server.
port="$(free_port)" || die "no free port"

# The user's own settings, there before the first start: the launcher must
# keep them and copy everything else.
home="$tmp/home"
user="$home/.local/share/zekuToolSV"
mkdir -p "$home/runtime"
chmod 700 "$home/runtime"
start_simobs "$root/usr/bin/simobs" "$user/work/json/config.json" "$port" package-test || die "the packaged simobs did not start"

start_xvfb "$tmp" || die "Xvfb did not start"
pids+=("$XVFB_PID")

env -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u SESSION_MANAGER \
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
  "$root/usr/bin/zekuToolSV-launcher" > "$tmp/launcher.log" 2>&1 &
launcher=$!
pids+=("$launcher")

window="$(timeout "$(limit 60)" xdotool search --sync --onlyvisible --name 'ぜくぜくツールSV' | head -n1 || true)"
[[ -n "$window" ]] || die "the tool's window did not appear"
pass "the launcher started the tool: window $window"
tool_pid="$(xdotool getwindowpid "$window")"
pids+=("$tool_pid")
[[ "$(readlink "/proc/$tool_pid/cwd")" == "$user/work" ]] || die "the tool does not run in $user/work"
pass "the tool runs in the user folder's work folder"
# A widgets-only window: no GL driver, no LLVM, no codec tree in the process.
loaded="$(grep -oE '/[^ ]*(LLVM|_dri|gdal|gdcm|hdf5|imgcodecs)[^ ]*' "/proc/$tool_pid/maps" | sort -u || true)"
[[ -z "$loaded" ]] || die "the tool loaded libraries it does not use: $loaded"
pass "the tool loaded no GL driver, LLVM or image codecs"

user_folder_filled "$user"
pass "the user folder was filled from the template; the user's settings were kept"

# 起動 is the first button after the four settings boxes: focus the window
# and move the keyboard focus there (no window manager runs here).
xdotool windowfocus --sync "$window"
xdotool key --delay 50 Tab Tab Tab Tab space
wait_for "$(limit 60)" test -s "$user/outputImg/opoPokemon.jpg" || die "no party image in $user/outputImg"
wait_for "$(limit 60)" test -s "$user/outputImg/outputSensyutu.jpg" || die "no pick strip in $user/outputImg"
pass "起動 recognised the selection screen: $(ls "$user/outputImg" | tr '\n' ' ')"
wait_for "$(limit 90)" grep -q '^time: ' "$tmp/simobs.log" || die "no countdown text reached the simulated OBS"
pass "the countdown reached OBS: $(grep -m1 '^time: ' "$tmp/simobs.log")"

shot="$(dirname "$deb")/package-test-window.png"
command -v import >/dev/null && import -display "$DISPLAY" -window root "$shot" 2>/dev/null && echo "screenshot: $shot"

# Closing the tool ends the launcher (a child that has ended stays a zombie
# until it is waited for).
ended() { ! kill -0 "$1" 2>/dev/null || grep -q ') Z ' "/proc/$1/stat" 2>/dev/null; }
kill "$tool_pid"
wait_for "$(limit 15)" ended "$launcher" || die "the launcher outlived the tool"
pass "the launcher ended with the tool"

# The studio's menu entry: the same launcher with --studio starts the studio
# in the same work folder.
env -u WAYLAND_DISPLAY -u XDG_DATA_HOME -u XDG_CONFIG_HOME -u SESSION_MANAGER \
  HOME="$home" XDG_RUNTIME_DIR="$home/runtime" QT_QPA_PLATFORM=xcb \
  "$root/usr/bin/zekuToolSV-launcher" --studio > "$tmp/studio.log" 2>&1 &
studio_launcher=$!
pids+=("$studio_launcher")
window="$(timeout "$(limit 60)" xdotool search --sync --onlyvisible --name '調整スタジオ' | head -n1 || true)"
[[ -n "$window" ]] || die "the studio's window did not appear: $(cat "$tmp/studio.log")"
studio_pid="$(xdotool getwindowpid "$window")"
pids+=("$studio_pid")
[[ "$(readlink "/proc/$studio_pid/cwd")" == "$user/work" ]] || die "the studio does not run in $user/work"
pass "the launcher started the studio in the user folder's work folder"
kill "$studio_pid"
wait_for "$(limit 15)" ended "$studio_launcher" || die "the launcher outlived the studio"

# The OBS set-up's command line: with no OBS configuration it says so (exit
# 3); with OBS's own global.ini pointing at the packaged simulated OBS it
# links up and prints what the scene lacks, changing nothing.
status=0
"$root/usr/bin/obssetup" --obs-config "$tmp/no-obs" --work "$user" > "$tmp/obssetup-none.log" 2>&1 || status=$?
[[ $status == 3 ]] && grep -q 'OBS Studioの設定が見つかりません' "$tmp/obssetup-none.log" \
  || die "obssetup without OBS's configuration (exit $status): $(cat "$tmp/obssetup-none.log")"
obs="$tmp/obs-config"
mkdir -p "$obs"
printf '[OBSWebSocket]\nServerEnabled=true\nServerPort=%s\nAuthRequired=true\nServerPassword=package-test\n' "$port" > "$obs/global.ini"
cp "$user/work/json/config.json" "$tmp/config-before-obssetup.json"
status=0
timeout "$(limit 60)" "$root/usr/bin/obssetup" --obs-config "$obs" --work "$user" > "$tmp/obssetup.log" 2>&1 || status=$?
[[ $status == 0 ]] && grep -q '^現在のシーン' "$tmp/obssetup.log" || die "the packaged obssetup (exit $status): $(cat "$tmp/obssetup.log")"
cmp -s "$tmp/config-before-obssetup.json" "$user/work/json/config.json" || die "obssetup changed the settings without --write-settings"
pass "the packaged obssetup read OBS's global.ini and linked up with the simulated OBS"
echo "package test: $checks checks passed"
