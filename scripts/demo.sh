#!/usr/bin/env bash
# Builds the host, packs the demo content and boots it headless.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" release
# The script key is a setting, not part of the code; the demo uses its own.
export GAMEHOST_SCRIPT_KEY="${GAMEHOST_SCRIPT_KEY:-demo-script-key}"
"$root/build/tools/hosttool" package "$root/demo" "$root/build/demo-package"
"$root/build/tools/hosttool" catalog "$root/build/demo-package"
mkdir -p "$root/build/demo-data"
exec "$root/build/src/app/gamehost" --package "$root/build/demo-package" \
  --data "$root/build/demo-data" --frames "${FRAMES:-120}"
