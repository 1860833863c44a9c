#!/usr/bin/env bash
# The demo's patch road taken up where an earlier run stopped. Each case lays
# out a data folder as a run cut short at one step leaves it: the step record
# naming that step as the one to run next, the update area as far as the
# steps before it got. The demo must go on at the recorded step, run none of
# the steps before it again, and end as the patched version. A step that fails
# must leave the record naming it, as a stop in its middle would.
#   demo_patch_resume.sh HOSTTOOL GAMEHOST DEMO_SOURCES WORK_FOLDER
set -euo pipefail
hosttool="$1" gamehost="$2" sources="$3" work="$4"

rm -rf "$work"
mkdir -p "$work"
export GAMEHOST_SCRIPT_KEY="resume-test-key"
"$hosttool" package "$sources" "$work/package" >"$work/package.txt"
archive="$work/package/Patch/updating.zip"
size="$(stat -c %s "$archive")"
md5="$(md5sum "$archive" | cut -d' ' -f1 | tr a-f A-F)"

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# data folder CASE with the record naming step NUMBER (NAME) for the update
# to 1.0.1, written by this package's version.
lay_out() {
  local data="$work/$1"
  mkdir -p "$data/Updating"
  printf '{"nextStep":%d,"size":%d,"md5":"%s","updatingVersion":"1.0.1","updatedVersion":"",' \
    "$2" "$size" "$md5" >"$data/gameUpdateStepLog.json"
  printf '"baseAppVersion":"1.0.0","fromHash":"","toHash":"","nextStepDesc":"%s"}' \
    "$3" >>"$data/gameUpdateStepLog.json"
}

# run CASE [STATUS]: gamehost on the data folder of CASE must exit with
# STATUS (0 unless given; the demo quits with 1 when its story fails).
run() {
  local status=0 want="${2:-0}"
  "$gamehost" --package "$work/package" --data "$work/$1" --frames 3000 --fps 60 \
    >"$work/$1.txt" 2>&1 || status=$?
  [[ $status -eq $want ]] || { cat "$work/$1.txt" >&2; fail "$1: gamehost exited with $status, not $want"; }
}

# The first patch step the run of CASE took must be NAME, and the patched
# version must have come out of it.
expect_resumed_at() {
  local out="$work/$1.txt" data="$work/$1"
  local first
  first="$(awk '/demo: patch: step /{ print $NF; exit }' "$out")"
  [[ "$first" == "$2" ]] || { cat "$out" >&2; fail "$1: the road went on at '$first', not $2"; }
  ! grep -q "demo: error" "$out" || { cat "$out" >&2; fail "$1: the demo reported an error"; }
  grep -q "demo: version: 2 (patched)" "$out" || { cat "$out" >&2; fail "$1: version 2 never ran"; }
  grep -q '"updatedVersion":"1.0.1"' "$data/gameUpdateStepLog.json" ||
    fail "$1: the record does not name 1.0.1 as applied"
  [[ ! -e "$data/Updating" ]] || fail "$1: the update area Updating was left behind"
}

# Cut short in the download: the part of the archive there is fetched anew.
lay_out download 1 DownloadPatch
head -c 100 "$archive" >"$work/download/Updating/updating.zip"
run download
expect_resumed_at download DownloadPatch

# Stopped once the archive was there, and once it was checked.
lay_out verify 2 VerifyPatchMd5AndSize
cp "$archive" "$work/verify/Updating/updating.zip"
run verify
expect_resumed_at verify VerifyPatchMd5AndSize

lay_out unpack 3 UncompressPatchZip
cp "$archive" "$work/unpack/Updating/updating.zip"
run unpack
expect_resumed_at unpack UncompressPatchZip

# The merge fails (nothing was unpacked): the record still names the merge.
lay_out merge 4 GenerateFilesToMerge
cp "$archive" "$work/merge/Updating/updating.zip"
run merge 1
grep -q "demo: error" "$work/merge.txt" || { cat "$work/merge.txt" >&2; fail "merge: no failure told"; }
grep -q '"nextStep":4' "$work/merge/gameUpdateStepLog.json" ||
  fail "merge: the record moved past the failed merge: $(cat "$work/merge/gameUpdateStepLog.json")"
[[ ! -e "$work/merge/Hotfix/StreamingAssets" ]] || fail "merge: files reached Hotfix"

echo "demo patch road: resumed at each recorded step; a failed step stays recorded"
