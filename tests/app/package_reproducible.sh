#!/usr/bin/env bash
# The same sources give the same package: two builds of the demo on either
# side of a two-second zip time step, in two time zones, are identical byte for
# byte; SOURCE_DATE_EPOCH changes the archives' stamps, and the same setting
# gives the same bytes again.
#   package_reproducible.sh HOSTTOOL DEMO_SOURCES WORK_FOLDER
set -euo pipefail
hosttool="$1" sources="$2" work="$3"

rm -rf "$work"
mkdir -p "$work"
export GAMEHOST_SCRIPT_KEY="reproducible-test-key"
unset SOURCE_DATE_EPOCH

TZ=UTC "$hosttool" package "$sources" "$work/a" >/dev/null
sleep 2.1
TZ=XST+5 "$hosttool" package "$sources" "$work/b" >/dev/null
if ! diff -r "$work/a" "$work/b"; then
  echo "FAIL: two builds of the same sources differ" >&2
  exit 1
fi

SOURCE_DATE_EPOCH=1800000000 "$hosttool" package "$sources" "$work/c" >/dev/null
SOURCE_DATE_EPOCH=1800000000 TZ=JST-9 "$hosttool" package "$sources" "$work/d" >/dev/null
if ! diff -r "$work/c" "$work/d"; then
  echo "FAIL: two builds with the same SOURCE_DATE_EPOCH differ" >&2
  exit 1
fi
if diff -rq "$work/a" "$work/c" >/dev/null; then
  echo "FAIL: SOURCE_DATE_EPOCH did not change the archives' stamps" >&2
  exit 1
fi
echo "packages are reproducible"
