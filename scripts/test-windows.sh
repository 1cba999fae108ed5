#!/usr/bin/env bash
# Tests the Windows build (scripts/build-windows.sh) under Wine and Xvfb, on a
# fresh Wine prefix in a temporary folder whose Windows user name is Japanese
# and whose code page is Japanese (932), as on a streamer's PC:
#   - the installer runs silently, per user, and puts the programs, the
#     Start-menu entries and the uninstaller in place;
#   - the installed launcher fills %APPDATA%\zekuToolSV, starts the tool,
#     and 起動 against the Linux simulated OBS server on loopback writes the
#     output images and sends the countdown (the Debian package test's checks);
#   - the Start-menu entry of the demo starts the Windows simulated OBS and
#     the tool, whose 起動 recognises the demo match; closing the tool ends
#     the server;
#   - every shipped DLL is named in the licence notices and imported by a
#     shipped program or DLL; the tool and the studio import no OpenCV image
#     codecs;
#   - obssetup.exe finds OBS's settings in the Japanese user's %APPDATA%,
#     links up with the simulated OBS and writes the link into the settings;
#   - the studio's Start-menu entry writes the demo screenshots into the
#     user's folder and opens them; the studio's thumbnails and its 戦績 tab
#     show their pictures (JPEG through Qt), and its report runs without a
#     window;
#   - the studio and the tool at 150 % (LogPixels 144) on a 1920 x 1080 screen;
#   - the unit and integration tests built for Windows pass, and the Stop
#     test also on a processor shared with two busy loops;
#   - the uninstaller removes the program and keeps the user's folder.
# Screenshots are left in build-windows/ (wine-tool.png, wine-demo.png with
# the demo's pick strip wine-demo-strip.jpg, wine-studio.png,
# wine-studio-thumbnails.png, wine-studio-record.png, wine-studio-150.png,
# wine-tool-150.png, wine-uninstall-confirm.png, wine-uninstall.png). Time limits are multiplied by $ZEKU_TEST_TIME_SCALE.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
. "$here/scripts/lib/testing.sh"
out="$here/build-windows"
version="$(sed -n 's/^project(zekuToolSV VERSION \([0-9.]*\).*/\1/p' "$here/CMakeLists.txt")"
setup="$out/zekuToolSV-$version-setup.exe"
[[ -f "$setup" ]] || { echo "test-windows: no $setup (run scripts/build-windows.sh)" >&2; exit 1; }

SUDO=""
[[ "$(id -u)" -ne 0 ]] && SUDO="sudo"
need=(wine64 xvfb xauth xdotool fonts-noto-cjk locales imagemagick unzip binutils-mingw-w64-x86-64)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -q
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
fi
# Wine takes its code page from the locale: Japanese (932), so that every
# narrow-string path of the programs is put to the test.
if ! locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$'; then
  $SUDO sed -i 's/^# *ja_JP.UTF-8 UTF-8/ja_JP.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen ja_JP.UTF-8 >/dev/null
fi
# Debian's wine64 package keeps its programs out of PATH unless the wine
# package is installed too.
wine="$(command -v wine64 || echo /usr/lib/wine/wine64)"
wineserver="$(command -v wineserver || echo /usr/lib/wine/wineserver)"
[[ -x "$wine" && -x "$wineserver" ]] || { echo "test-windows: wine64 not found" >&2; exit 1; }

# The Linux simulated OBS server: the tool under Wine talks to it over loopback.
# Its own build folder, so that the developer's build/ keeps its options.
BUILD_DIR="$out/linux-simobs" BUILD_TARGETS="simobs" "$here/scripts/build.sh" -DZEKU_BUILD_TESTS=OFF -DZEKU_BUILD_BENCH=OFF >/dev/null

begin_checks test-windows
on_cleanup() { WINEPREFIX="$tmp/prefix" "$wineserver" -k 2>/dev/null || true; }

start_xvfb "$tmp" || die "Xvfb did not start"
pids+=("$XVFB_PID")
export WINEPREFIX="$tmp/prefix" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko download prompts in a fresh prefix.
export WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
# The Windows user name (and so %APPDATA%) is Japanese.
winuser="ぜくユーザー"
export USER="$winuser" LOGNAME="$winuser"
run() { "$wine" "$@"; }
# Sets window to a visible window whose name holds NAME, waiting up to
# SECONDS. Searched again and again rather than with xdotool's --sync, which
# fails outright when a window it looks at goes away meanwhile (Wine's
# short-lived helper windows).
find_window() {
  window=""
  wait_for "$2" window_named "$1"
}
window_named() {
  window="$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n1 || true)"
  [[ -n "$window" ]]
}
winepath() { "$wine" winepath "$@" 2>/dev/null; }

t0=$SECONDS
run wineboot --init > "$tmp/wineboot.log" 2>&1 || die "wineboot failed"
"$wineserver" -w
# The test machine's CJK font, visible to Wine (a real Windows has its own):
# Wine's dialogs and Qt's font fallback find Japanese glyphs there.
fonts="$WINEPREFIX/drive_c/windows/Fonts"
for f in /usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc /usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc; do
  [[ -f "$f" ]] && ln -sf "$f" "$fonts/"
done
cat > "$tmp/fonts.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]
"MS UI Gothic"="Noto Sans CJK JP"
"MS Gothic"="Noto Sans CJK JP"
"Meiryo"="Noto Sans CJK JP"
"Yu Gothic UI"="Noto Sans CJK JP"
"Tahoma"="Noto Sans CJK JP"
"MS Shell Dlg"="Noto Sans CJK JP"
"MS Shell Dlg 2"="Noto Sans CJK JP"
"Segoe UI"="Noto Sans CJK JP"
REG
run regedit "$tmp/fonts.reg" > "$tmp/regedit.log" 2>&1
"$wineserver" -w
appdata="$WINEPREFIX/drive_c/users/$winuser/AppData/Roaming"
[[ -d "$appdata" ]] || die "the Wine prefix has no $appdata"
pass "fresh Wine prefix for user $winuser in $((SECONDS - t0)) s"

# --- the installer --------------------------------------------------------------
run "$setup" /S > "$tmp/setup.log" 2>&1 || die "the installer failed"
"$wineserver" -w
inst="$WINEPREFIX/drive_c/users/$winuser/AppData/Local/Programs/zekuToolSV"
for f in bin/zekuToolSV.exe bin/zekuStudio.exe bin/zekuToolSV-launcher.exe bin/simobs.exe bin/obssetup.exe bin/Qt5Core.dll \
         bin/platforms/qwindows.dll bin/imageformats/qjpeg.dll bin/translations/qtbase_ja.qm \
         share/zekuToolSV/work/json/coordinate.json share/zekuToolSV/recogImg/situation/sensyutu.jpg \
         share/zekuToolSV/README.txt licenses/README.txt licenses/qtbase-opensource-src/LICENSE.LGPL3.txt \
         licenses/opencv/COPYRIGHT.txt licenses/opencv/debian-copyright.txt uninstall.exe; do
  [[ -e "$inst/$f" ]] || die "the installation lacks $f"
done
menu="$appdata/Microsoft/Windows/Start Menu/Programs/ぜくぜくツールSV"
for f in "ぜくぜくツールSV.lnk" "ぜくぜくツールSV デモ.lnk" "ぜくぜくツールSV 調整スタジオ.lnk" "ライセンス.lnk"; do
  [[ -f "$menu/$f" ]] || die "no Start-menu entry $f in $(ls "$menu" 2>&1)"
done
# Every DLL shipped has its notice: the index names each one.
while read -r dll; do
  grep -qF "$dll" "$inst/licenses/README.txt" || die "no licence notice names $dll"
done < <(cd "$inst" && find bin -name '*.dll')
pass "silent per-user install into $inst with the Start-menu entries and the licence notices"
# What the programs load: the tool and the studio decode and write JPEG
# through libjpeg alone, so OpenCV's image codecs are no import of theirs
# (the command-line programs may keep them); and no DLL is shipped that
# nothing shipped imports.
imports_of() { x86_64-w64-mingw32-objdump -p "$1" | sed -n 's/^\s*DLL Name: //p'; }
for exe in zekuToolSV.exe zekuStudio.exe; do
  codecs="$(imports_of "$inst/bin/$exe" | grep -i 'imgcodecs' || true)"
  [[ -z "$codecs" ]] || die "$exe imports $codecs"
done
imported="$(find "$inst/bin" \( -name '*.exe' -o -name '*.dll' \) -print0 | while IFS= read -r -d '' f; do imports_of "$f"; done | tr 'A-Z' 'a-z' | sort -u)"
for dll in "$inst"/bin/*.dll; do
  name="$(basename "$dll" | tr 'A-Z' 'a-z')"
  grep -qxF "$name" <<<"$imported" || die "bin\\$(basename "$dll") is shipped but nothing shipped imports it"
done
pass "neither zekuToolSV.exe nor zekuStudio.exe imports OpenCV's image codecs; each of the $(ls "$inst"/bin/*.dll | wc -l) DLLs in bin is imported by a shipped program or DLL"
# Windows keeps one of two names that differ only in case: the installed
# notices are as many as the zip's, none lost, each opened by a double-click.
zip_notices="$(unzip -Z1 "$out/zekuToolSV-$version-win64.zip" | grep -c '^[^/]*/licenses/.*[^/]$')"
inst_notices="$(find "$inst/licenses" -type f | wc -l)"
[[ "$inst_notices" -eq "$zip_notices" ]] || die "$inst_notices licence files installed, $zip_notices in the zip"
clash="$(cd "$inst/licenses" && find . -mindepth 1 | sort -f | uniq -Di)"
[[ -z "$clash" ]] || die "licence paths that differ only in case: $clash"
not_txt="$(find "$inst/licenses" -type f ! -iname '*.txt')"
[[ -z "$not_txt" ]] || die "licence files that a double-click does not open: $not_txt"
pass "the installed licences folder holds the zip's $zip_notices files, every name unique regardless of case, all .txt"
# The notes a Windows user opens in Notepad: a byte-order mark and CR LF.
windows_text() {
  [[ "$(head -c3 "$1" | od -An -tx1 | tr -d ' \n')" == efbbbf ]] || return 1
  [[ "$(LC_ALL=C grep -c $'\r$' "$1")" -eq "$(wc -l < "$1")" ]]
}
readmes=("$inst/README.txt" "$inst/licenses/README.txt")
while IFS= read -r f; do readmes+=("$f"); done < <(find "$inst/share" -name 'README*.txt')
for f in "${readmes[@]}"; do windows_text "$f" || die "$f is not UTF-8 with a byte-order mark and CR LF"; done
pass "${#readmes[@]} README files in UTF-8 with a byte-order mark and CR LF line ends"

# --- the tool through the launcher, against the simulated OBS -----------------
port="$(free_port)" || die "no free port"
user="$appdata/zekuToolSV"
start_simobs "$out/linux-simobs/simobs" "$user/work/json/config.json" "$port" wine-test || die "simobs did not start"
simobs_pid="${pids[-1]}"

run "$inst/bin/zekuToolSV-launcher.exe" > "$tmp/launcher.log" 2>&1 &
pids+=($!)
find_window 'ぜくぜくツールSV' "$(limit 120)" || true
[[ -n "$window" ]] || die "the tool's window did not appear"
pass "the launcher started the tool: window $window"
user_folder_filled "$user"
pass "%APPDATA%\\zekuToolSV was filled from the template; the user's settings were kept"

t_start=$SECONDS
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --delay 50 Tab Tab Tab Tab space
wait_for "$(limit 120)" test -s "$user/outputImg/opoPokemon.jpg" || die "no party image in $user/outputImg"
wait_for "$(limit 120)" test -s "$user/outputImg/outputSensyutu.jpg" || die "no pick strip in $user/outputImg"
pass "起動 recognised the selection screen: $(ls "$user/outputImg" | tr '\n' ' ')"
wait_for "$(limit 180)" grep -q '^time: ' "$tmp/simobs.log" || die "no countdown text reached the simulated OBS"
pass "the countdown reached OBS after $((SECONDS - t_start)) s: $(grep -m1 '^time: ' "$tmp/simobs.log")"
for f in opoPokemon.jpg myPokemon.jpg outputSensyutu.jpg; do
  identify "$user/outputImg/$f" >/dev/null 2>&1 || die "$f is not a whole JPEG"
done
pass "the output images are whole JPEGs"
# The match ends: its pictures (at the battle's end) and its line (at the
# result screen) go into the history, for the studio's 戦績 tab below.
history="$user/history"
history_written() {
  [[ -n "$(find "$history" -name '*-picks.jpg' 2>/dev/null)" && -n "$(find "$history" -name '*-opo.jpg' 2>/dev/null)" ]] &&
    [[ "$(wc -l < "$history/matches.csv" 2>/dev/null || echo 0)" -ge 2 ]]
}
wait_for "$(limit 180)" history_written || die "no match reached the history in $history"
pass "the match ended into the history: $(($(wc -l < "$history/matches.csv") - 1)) lines, $(find "$history" -name '*.jpg' | wc -l) pictures"
import -display "$DISPLAY" -window root "$out/wine-tool.png" 2>/dev/null || true
xdotool windowclose "$window" 2>/dev/null || xdotool key --window "$window" alt+F4
wait_for "$(limit 30)" sh -c "! xdotool search --onlyvisible --name 'ぜくぜくツールSV' >/dev/null" || true

# --- the OBS set-up's command line, against the simulated OBS --------------------
# obssetup.exe finds OBS's own settings in this user's %APPDATA%\obs-studio
# (a Japanese user name in the path): none yet, then a global.ini pointing
# at the server above; with --port and a password file in a folder with a
# Japanese name it writes the link into the settings of a work folder there.
status=0
run "$inst/bin/obssetup.exe" --help > "$tmp/obssetup-help.log" 2>&1 || status=$?
[[ $status == 0 ]] && grep -q -- '--write-settings' "$tmp/obssetup-help.log" && grep -q 'obs-studio' "$tmp/obssetup-help.log" \
  || die "obssetup.exe --help (exit $status): $(cat "$tmp/obssetup-help.log")"
status=0
run "$inst/bin/obssetup.exe" --work "$(winepath -w "$user/work")" > "$tmp/obssetup-none.log" 2>&1 || status=$?
[[ $status == 3 ]] && grep -q 'OBS Studioの設定が見つかりません' "$tmp/obssetup-none.log" \
  || die "obssetup.exe without OBS's settings (exit $status): $(cat "$tmp/obssetup-none.log")"
mkdir -p "$appdata/obs-studio"
printf '[OBSWebSocket]\r\nServerEnabled=true\r\nServerPort=%s\r\nAuthRequired=true\r\nServerPassword=wine-test\r\n' "$port" > "$appdata/obs-studio/global.ini"
cp "$user/work/json/config.json" "$tmp/config-before-obssetup.json"
status=0
run "$inst/bin/obssetup.exe" --work "$(winepath -w "$user/work")" > "$tmp/obssetup.log" 2>&1 || status=$?
[[ $status == 0 ]] && grep -q '^現在のシーン' "$tmp/obssetup.log" && grep -q '映像キャプチャデバイス' "$tmp/obssetup.log" \
  || die "obssetup.exe with OBS's global.ini in %APPDATA% (exit $status): $(cat "$tmp/obssetup.log")"
cmp -s "$tmp/config-before-obssetup.json" "$user/work/json/config.json" || die "obssetup.exe changed the settings without --write-settings"
rm -rf "$appdata/obs-studio"
setup_dir="$appdata/設定の確認"
mkdir -p "$setup_dir/work/json"
printf '{"initialConfig": {"port": "1", "password": "", "recognitionSource": "映像キャプチャデバイス", "matchTime": "20"}}' > "$setup_dir/work/json/config.json"
printf 'wine-test\r\n' > "$setup_dir/パスワード.txt"
status=0
run "$inst/bin/obssetup.exe" --port "$port" --password-file "$(winepath -w "$setup_dir/パスワード.txt")" \
  --work "$(winepath -w "$setup_dir/work")" --write-settings > "$tmp/obssetup-write.log" 2>&1 || status=$?
[[ $status == 0 ]] && grep -q "\"port\": *\"$port\"" "$setup_dir/work/json/config.json" && grep -q '"password": *"wine-test"' "$setup_dir/work/json/config.json" \
  || die "obssetup.exe --write-settings (exit $status): $(cat "$tmp/obssetup-write.log") $(cat "$setup_dir/work/json/config.json")"
rm -rf "$setup_dir"
pass "obssetup.exe read OBS's global.ini from %APPDATA%\\obs-studio, linked up with the simulated OBS, and wrote the link into settings under a Japanese path"

# --- the demo, from its Start-menu entry ------------------------------------------
# The entry starts the Windows simulated OBS on the user's settings (the port
# above) and the tool; closing the tool ends the server.
# The tool above and the Linux server go first (without a window manager a
# close request does not end the tool).
kill "$simobs_pid" 2>/dev/null || true
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
wait_for "$(limit 30)" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null" || die "the Linux simobs did not stop"
rm -f "$user"/outputImg/*.jpg
run start /unix "$menu/ぜくぜくツールSV デモ.lnk" > "$tmp/demo.log" 2>&1 || die "the demo's Start-menu entry did not start"
find_window 'ぜくぜくツールSV' "$(limit 120)" || true
[[ -n "$window" ]] || die "the demo's tool window did not appear"
wait_for "$(limit 60)" bash -c "(exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null" || die "the demo server does not listen on $port"
pass "the Start-menu entry ぜくぜくツールSV デモ started the tool and the demo server"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --delay 50 Tab Tab Tab Tab space
# The strip starts as a 1 x 1 picture at the selection screen and grows
# with the picks.
strip_grown() { [[ "$(identify -format '%w' "$user/outputImg/outputSensyutu.jpg" 2>/dev/null || echo 0)" -gt 1 ]]; }
wait_for "$(limit 120)" strip_grown || die "the demo wrote no pick strip with picks in $user/outputImg"
import -display "$DISPLAY" -window root "$out/wine-demo.png" 2>/dev/null || true
cp "$user/outputImg/outputSensyutu.jpg" "$out/wine-demo-strip.jpg"
pass "起動 in the demo recognised the demo match: $(ls "$user/outputImg" | tr '\n' ' ')(screenshot: build-windows/wine-demo.png)"
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" alt+F4
wait_for "$(limit 60)" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null" || die "the demo server still listens after the tool closed"
wait_for "$(limit 30)" sh -c "! xdotool search --onlyvisible --name 'ぜくぜくツールSV' >/dev/null" || die "the demo's tool did not close"
pass "closing the tool ended the demo server"
# The launcher ended from outside (Task Manager, a crash): the server goes
# with it, by the job it runs in.
run start /unix "$menu/ぜくぜくツールSV デモ.lnk" >> "$tmp/demo.log" 2>&1 || die "the demo's Start-menu entry did not start again"
wait_for "$(limit 60)" bash -c "(exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null" || die "the demo server does not listen again"
launcher_pid="$(pgrep -f 'zekuToolSV-launcher.exe --demo' | head -n1)"
[[ -n "$launcher_pid" ]] || die "no demo launcher process"
kill -KILL "$launcher_pid"
wait_for "$(limit 60)" bash -c "! (exec 3<>/dev/tcp/127.0.0.1/$port) 2>/dev/null" || die "the demo server outlived its launcher"
pass "the demo server ended with its launcher"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# --- the studio ------------------------------------------------------------------
# From its Start-menu entry, as a new user starts it: no screenshots of the
# user's own yet, so it opens the demo match's, which the launcher writes
# into the user's folder first.
shots="$user/デモ画面"
run start /unix "$menu/ぜくぜくツールSV 調整スタジオ.lnk" > "$tmp/studio.log" 2>&1 || die "the studio's Start-menu entry did not start"
find_window '調整スタジオ' "$(limit 120)" || true
[[ -n "$window" ]] || die "the studio's window did not appear"
[[ "$(ls "$shots"/*.jpg 2>/dev/null | wc -l)" -ge 10 ]] || die "the studio's entry wrote no demo screenshots into $shots"
# The picture is shown at once and the scores follow from a worker: the
# screenshot is taken once two in a row are the same.
settled() {
  import -display "$DISPLAY" -window root -depth 8 "rgb:$tmp/now.rgb" 2>/dev/null || return 1
  if [[ -f "$tmp/before.rgb" ]] && cmp -s "$tmp/now.rgb" "$tmp/before.rgb"; then return 0; fi
  mv "$tmp/now.rgb" "$tmp/before.rgb"
  sleep 1
  return 1
}
wait_for "$(limit 60)" settled || true
# Paths as Windows writes them: the title names the region file with "\".
title="$(xdotool getwindowname "$window")"
[[ "$title" == *'json\coordinate.json'* ]] || die "the studio's title shows no Windows path: $title"
import -display "$DISPLAY" -window root "$out/wine-studio.png" 2>/dev/null || true
pass "the studio's entry opened the demo screenshots in $shots (screenshot: build-windows/wine-studio.png)"
# Without a window manager a close request does not end the studio.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# The pictures the studio reads through Qt (the thumbnails, the 戦績 tab's
# pictures) are there, not grey placeholders: counted as the pixels whose
# colour is clearly not grey (the windows' own are grey and white). The
# folder's first picture is not 1920 x 1080, so the picture view shows a
# message instead and the thumbnails are the window's only pictures.
colourful() { convert "$1" -colorspace HCL -channel G -separate +channel -threshold 15% -format '%[fx:int(mean*w*h+0.5)]' info:; }
thumbs="$tmp/サムネイル"
mkdir -p "$thumbs"
convert "$(ls "$shots"/*.jpg | sed -n 2p)" -resize 640x360 "$thumbs/01-small.jpg"
for n in 3 4 5 6; do cp "$(ls "$shots"/*.jpg | sed -n ${n}p)" "$thumbs/0$n.jpg"; done
(cd "$user/work" && run "$inst/bin/zekuStudio.exe" "$(winepath -w "$thumbs")" > "$tmp/studio-thumbs.log" 2>&1) &
pids+=($!)
find_window '調整スタジオ' "$(limit 120)" || true
[[ -n "$window" ]] || die "the studio's window did not appear on $thumbs"
rm -f "$tmp/before.rgb"
wait_for "$(limit 60)" settled || true
import -display "$DISPLAY" -window root "$out/wine-studio-thumbnails.png" 2>/dev/null || true
on_thumbs="$(colourful "$out/wine-studio-thumbnails.png")"
# The thumbnails alone, in the list at the bottom of the window (the
# picture view above draws the regions' coloured frames over its message).
# A thumbnail is 128 x 72: more than half of one in colour, where
# placeholders leave none.
in_list="$(convert "$out/wine-studio-thumbnails.png" -gravity South -crop 100%x22%+0+0 +repage png:- | colourful -)"
((in_list > 4600)) || die "the thumbnails are grey placeholders: $in_list pixels in colour in the list (build-windows/wine-studio-thumbnails.png)"
pass "the thumbnails show their pictures: $in_list pixels in colour in the list (build-windows/wine-studio-thumbnails.png)"
# The 戦績 tab from the 表示 menu's keys: the match above with the opponent's
# party and the picks as pictures.
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowactivate --sync "$window" 2>/dev/null || true
xdotool key --window "$window" --delay 200 alt+v w
rm -f "$tmp/before.rgb"
wait_for "$(limit 60)" settled || true
import -display "$DISPLAY" -window root "$out/wine-studio-record.png" 2>/dev/null || true
on_record="$(colourful "$out/wine-studio-record.png")"
# At least the opponent's party of the match, scaled into its column:
# about 1,300 pixels in colour at 1280 x 1024, where the side panel's width
# leaves the 選出 column past its right edge (about 10,000 with both columns
# in view on a wider panel); an empty cell leaves none.
((on_record - on_thumbs > 800)) \
  || die "the 戦績 tab shows no pictures: $((on_record - on_thumbs)) more pixels in colour (build-windows/wine-studio-record.png)"
pass "the 戦績 tab shows the match's pictures: $((on_record - on_thumbs)) more pixels in colour (build-windows/wine-studio-record.png)"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true

# --- 150 % on a 1920 x 1080 screen -----------------------------------------------
# Windows' scaling as a laptop sets it (LogPixels 144): the studio from its
# entry and the tool from the launcher, on a screen of their own.
low_display="$DISPLAY"
mkdir -p "$tmp/hidpi"
start_xvfb "$tmp/hidpi" 1920x1080 || die "the 1920 x 1080 Xvfb did not start"
pids+=("$XVFB_PID")
run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f > "$tmp/reg.log" 2>&1
"$wineserver" -w
run start /unix "$menu/ぜくぜくツールSV 調整スタジオ.lnk" >> "$tmp/studio.log" 2>&1 || die "the studio's entry did not start at 150 %"
find_window '調整スタジオ' "$(limit 120)" || true
[[ -n "$window" ]] || die "the studio's window did not appear at 150 %"
rm -f "$tmp/before.rgb"
wait_for "$(limit 60)" settled || true
import -display "$DISPLAY" -window root "$out/wine-studio-150.png" 2>/dev/null || true
studio_size="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
run "$inst/bin/zekuToolSV-launcher.exe" > "$tmp/launcher-150.log" 2>&1 &
pids+=($!)
find_window 'ぜくぜくツールSV' "$(limit 120)" || true
[[ -n "$window" ]] || die "the tool's window did not appear at 150 %"
rm -f "$tmp/before.rgb"
wait_for "$(limit 30)" settled || true
import -display "$DISPLAY" -window root "$out/wine-tool-150.png" 2>/dev/null || true
tool_size="$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')"
pass "at 150 % on 1920 x 1080: the studio at $studio_size, the tool at $tool_size (build-windows/wine-studio-150.png, wine-tool-150.png)"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
run reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f > "$tmp/reg.log" 2>&1
"$wineserver" -w
export DISPLAY="$low_display"

(cd "$user/work" && run "$inst/bin/zekuStudio.exe" --report "$(winepath -w "$shots")" > "$tmp/report.csv" 2> "$tmp/report.log") \
  || die "zekuStudio --report failed"
grep -q '^template,' "$tmp/report.csv" || die "the report printed no table"
pass "the report ran without a window: $(($(wc -l < "$tmp/report.csv") - 1)) rows"

# --- the unit and integration tests built for Windows ------------------------------
# Without a window manager the windows above do not end on a close request:
# the tool and the studio are stopped with the rest of the prefix's programs.
"$wineserver" -k 2>/dev/null || true
"$wineserver" -w 2>/dev/null || true
# The installed DLLs; the Qt plugins come from the qt.conf that
# build-windows.sh leaves beside the test programs. The tests build their
# own file names as narrow strings, so their temporary folder has an ASCII
# name (Wine takes TEMP from the registry); the Japanese names of the user's
# folders are the business of the checks above.
export WINEPATH="$(winepath -w "$inst/bin")"
mkdir -p "$WINEPREFIX/drive_c/zeku-tests"
for v in TEMP TMP; do run reg add 'HKCU\Environment' /v "$v" /d 'C:\zeku-tests' /f > "$tmp/reg.log" 2>&1; done
"$wineserver" -w
for t in unitTests integrationTests; do
  exe="$out/build/tests/$t.exe"
  [[ -f "$exe" ]] || die "no $exe"
  t0=$SECONDS
  if ! (cd "$out/build/tests" && QT_QPA_PLATFORM=offscreen run "$exe" --gtest_brief=1 > "$tmp/$t.log" 2>&1); then
    # What each failed test said, then the list.
    grep -a -B3 -A12 -E '(Failure|error)$' "$tmp/$t.log" | grep -av '^wine\|fixme' | head -n 80 >&2 || true
    grep -a -E '^\[  FAILED  \]' "$tmp/$t.log" | head -n 20 >&2
    die "$t failed under Wine"
  fi
  pass "$t under Wine: $(grep -E '^\[  PASSED  \]' "$tmp/$t.log" | tail -n1) in $((SECONDS - t0)) s"
done
# Stop on a starved processor: the test program shares one processor with
# two busy loops. Wine's event loop then never told the simulated OBS of the
# client's reset that Stop makes while a screenshot is on its way, and the
# server held the closed connection for good (most runs failed); the
# server now asks its sockets.
cpu="$(($(nproc) - 1))"
busy=()
for _ in 1 2; do taskset -c "$cpu" sh -c 'while :; do :; done' & busy+=($!); done
pids+=("${busy[@]}")
status=0
(cd "$out/build/tests" && QT_QPA_PLATFORM=offscreen taskset -c "$cpu" "$wine" integrationTests.exe --gtest_brief=1 \
  --gtest_filter='LogicFixture.RunsPassesThenStopClosesTheLink' --gtest_repeat=5 > "$tmp/starved.log" 2>&1) || status=$?
kill "${busy[@]}" 2>/dev/null || true
[[ $status == 0 ]] || { grep -a -A6 'Failure$' "$tmp/starved.log" | head -n 20 >&2; die "the Stop test failed on a starved processor"; }
pass "Stop closes the link on a starved processor: $(grep -ac '^\[  PASSED  \] 1 test' "$tmp/starved.log") runs of LogicFixture.RunsPassesThenStopClosesTheLink"

# --- the uninstaller -------------------------------------------------------------
# Run as a user runs it: the confirmation page (Enter: アンインストール), the
# files, then the last page, which names the user's folder that stays.
run "$inst/uninstall.exe" > "$tmp/uninstall.log" 2>&1 &
find_window 'アンインストール' "$(limit 60)" || true
[[ -n "$window" ]] || die "the uninstaller's window did not appear"
rm -f "$tmp/before.rgb"
wait_for "$(limit 30)" settled || true
# Its first page, with the button in full-width katakana (looked at in the
# screenshot), under a title without a trailing space.
import -display "$DISPLAY" -window root "$out/wine-uninstall-confirm.png" 2>/dev/null || true
title="$(xdotool getwindowname "$window")"
[[ "$title" == 'ぜくぜくツールSV アンインストール' ]] || die "the uninstaller's title reads \"$title\""
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key --window "$window" Return
wait_for "$(limit 60)" test ! -e "$inst/bin/zekuToolSV.exe" || die "the uninstaller left the program"
rm -f "$tmp/before.rgb"
wait_for "$(limit 30)" settled || true
import -display "$DISPLAY" -window root "$out/wine-uninstall.png" 2>/dev/null || true
xdotool key --window "$window" Return
"$wineserver" -w
wait_for "$(limit 30)" test ! -e "$inst/bin/zekuToolSV.exe" || die "the uninstaller left the program"
[[ -s "$user/work/json/config.json" && -s "$user/outputImg/outputSensyutu.jpg" ]] || die "the uninstaller removed the user's files"
[[ ! -e "$menu" ]] || die "the uninstaller left the Start-menu entries"
pass "the uninstaller removed the program and kept %APPDATA%\\zekuToolSV"
echo "windows test: $checks checks passed"
