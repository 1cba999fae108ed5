#!/usr/bin/env bash
# Installs what is needed, builds, starts the simulated OBS server of the demo
# on 127.0.0.1:4460, and starts the tool in the bundled working folder, whose
# settings point at that server. Press 起動 (Start) to watch a whole match
# being recognised; the outputs appear in deploy/outputImg. When the tool
# closes, the demo server ends too.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"

"$here/build/simobs" --port 4460 --password-file "$here/deploy/demo/password.txt" \
  --source "映像キャプチャデバイス" &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT

cd "$here/deploy/work"
"$here/build/zekuToolSV" "$@"
