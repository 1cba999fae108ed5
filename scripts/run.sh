#!/usr/bin/env bash
# Installs what is needed, builds, and starts the tool in the bundled working folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/install-deps.sh"
"$here/scripts/build.sh"
cd "$here/deploy/work"
exec "$here/build/zekuToolSV" "$@"
