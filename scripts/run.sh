#!/usr/bin/env bash
# Installs what is needed, builds only the tool and the simulated OBS server
# (no tests, no benchmark), starts the simulated server of the demo on
# 127.0.0.1:4460, and starts the tool in the bundled working folder, whose
# settings point at that server. Press 起動 (Start) to watch a whole match
# being recognised; the outputs appear in deploy/outputImg. When the tool
# closes, the demo server ends too.
#
# scripts/run.sh --studio starts the calibration studio instead, on the demo
# match's screenshots (written into build/demo-shots); the same demo server
# runs, so that the studio's live view (OBSから取り込む) works as well.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
started=$SECONDS
say() { echo "== $*"; }

say "必要なパッケージを確かめています (checking the Debian packages)"
"$here/scripts/install-deps.sh"

studio=false
if [ "${1:-}" = "--studio" ]; then studio=true; shift; fi
program=zekuToolSV
if $studio; then program=zekuStudio; fi

say "$program と模擬OBSサーバーをビルドしています (building $program and simobs into build/; the first time takes a few minutes)"
BUILD_TARGETS="$program simobs" "$here/scripts/build.sh" -DZEKU_BUILD_TESTS=OFF -DZEKU_BUILD_BENCH=OFF
say "ビルド完了: $((SECONDS - started)) 秒 (built in $((SECONDS - started)) s)"

say "模擬OBSサーバーを 127.0.0.1:4460 で起動します (starting the simulated OBS server)"
"$here/build/simobs" --port 4460 --password-file "$here/deploy/demo/password.txt" \
  --source "映像キャプチャデバイス" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

cd "$here/deploy/work"
if $studio; then
  shots="$here/build/demo-shots"
  [ -d "$shots" ] || "$here/build/simobs" --write-demo-shots "$shots"
  say "調整スタジオを起動します。デモのスクリーンショットは $shots にあります (starting the studio on the demo screenshots)"
  "$here/build/zekuStudio" "${@:-$shots}"
else
  say "ツールを起動します。「起動」を押すと認識が始まり、deploy/outputImg に画像が書き出されます (starting the tool: press 起動)"
  "$here/build/zekuToolSV" "$@"
fi
