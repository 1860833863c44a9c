#!/usr/bin/env bash
# Builds both trees and runs every suite: the release build's tests, then the
# sanitizer build's tests and fuzz targets. Fails when any test fails.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
jobs="${JOBS:-$(nproc)}"

# No folder may include one above it in the library order.
python3 "$root/scripts/check-includes.py"

"$root/scripts/build.sh" release
ctest --test-dir "$root/build" -j "$jobs" --output-on-failure

"$root/scripts/build.sh" asan
ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
  ctest --test-dir "$root/build-asan" -j "$jobs" --output-on-failure
