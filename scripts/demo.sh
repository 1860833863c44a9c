#!/usr/bin/env bash
# Builds the host, packs the demo game and boots it headless on a fresh data
# folder: the demo patches itself, restarts as version 2 and quits.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/build.sh" release
# The script key is a setting, not part of the code; the demo uses its own.
export GAMEHOST_SCRIPT_KEY="${GAMEHOST_SCRIPT_KEY:-demo-script-key}"
"$root/build/tools/hosttool" package "$root/demo" "$root/build/demo-package"
rm -rf "$root/build/demo-data"
mkdir -p "$root/build/demo-data"
# Paced frames: the patch steps run on worker threads in wall time. The
# scripts quit by themselves; the frame count only bounds a run gone wrong.
# The simulated platform SDK signs the demo in as its answers file says, and
# every request it receives is logged to build/demo-sdk-requests.jsonl.
rm -f "$root/build/demo-sdk-requests.jsonl"
exec "$root/build/src/app/gamehost" --package "$root/build/demo-package" \
  --data "$root/build/demo-data" --frames "${FRAMES:-3000}" --fps 60 \
  --sdk-answers "$root/demo/sdk-answers.json" --sdk-log "$root/build/demo-sdk-requests.jsonl"
