#!/usr/bin/env bash
# Packages the demo game, runs gamehost on it with a fresh data folder and
# checks that the log tells the whole story in order: both boots, both script
# starts, every step of version 1 (the sign-in among them), the patch road,
# the restart, version 2 and the quit; and that the platform's request log
# holds the demo's requests in order with no credential in the clear.
#   demo_end_to_end.sh HOSTTOOL GAMEHOST DEMO_SOURCES WORK_FOLDER
set -euo pipefail
hosttool="$1" gamehost="$2" sources="$3" work="$4"

rm -rf "$work"
mkdir -p "$work"
export GAMEHOST_SCRIPT_KEY="end-to-end-test-key"
"$hosttool" package "$sources" "$work/package"

# Paced frames: the patch steps and the boot's loads finish on worker threads
# in wall time, which unpaced frames would outrun. The scripts quit by
# themselves; 3000 frames (50 s) only bound a run gone wrong.
status=0
# The demo signs in against the answers file it ships; every request the
# platform side receives goes to the request log.
"$gamehost" --package "$work/package" --data "$work/data" --frames 3000 --fps 60 \
  --sdk-answers "$sources/sdk-answers.json" --sdk-log "$work/sdk-requests.jsonl" \
  >"$work/output.txt" 2>&1 ||
  status=$?
if [[ $status -ne 0 ]]; then
  cat "$work/output.txt"
  echo "FAIL: gamehost exited with $status" >&2
  exit 1
fi

# The boot events, exactly and in order: the first launch, the script start,
# the re-entry after the restart and the second script start. The boot's last
# stage comes once the launch scene runs, so it follows the script start.
events="$(grep -o 'analytics event [0-9]*' "$work/output.txt" | awk '{print $3}' | tr '\n' ' ')"
scripts_start="10113030 10113031 10113032 10113033 10113034 10113035 10113039"
want_events="10113012 10113014 10113015 10113016 $scripts_start 10113017 "
want_events+="10113012 10113013 10113014 10113015 10113016 $scripts_start 10113017 "
if [[ "$events" != "$want_events" ]]; then
  echo "FAIL: the boot events were: $events" >&2
  echo "      expected:             $want_events" >&2
  cat "$work/output.txt" >&2
  exit 1
fi

# The lines that must appear, in this order (each a fixed text that a line
# contains); other lines may come between them.
boot_first=("analytics event 10113012" "MainScene Awake IsGameLaunchFirst")
boot_again=("analytics event 10113013" "gameflow OnDestroy" "gameflow OnDestroy End")
expected=(
  "${boot_first[@]}"
  "demo: start: package version 1.0.0, running version 1.0.0"
  "demo: version: 1"
  "demo: tables: units has 4 rows: Archer (attack 12), Knight (attack 18), Crossbowman (attack 15), Catapult (attack 30)"
  "demo: tables: unit 102 is row 2, Knight"
  "demo: tables: index by_kind finds 2 units of kind 1"
  "demo: tables: settings: start_gold = 100, max_marches = 2"
  "demo: assets: loaded the text asset Assets/Demo/welcome.txt (it has a result)"
  "demo: assets: released Assets/Demo/welcome.txt"
  "demo: assets: instantiated the template Assets/Demo/Banner.prefab.json into the scene"
  "demo: assets: released the instance of Assets/Demo/Banner.prefab.json"
  "demo: timer: tick 1"
  "demo: timer: tick 2"
  "demo: timer: tick 3"
  "demo: timer: done after 3 ticks of 0.25 s"
  "demo: task: a task returned 55 through onCSReturn"
  "demo: messages: message 29: the back key"
  "demo: sdk: free disk space from the SDK, no login needed:"
  "demo: account: signed in as user 1001 (Demo Commander) on device demo-device-7"
  "demo: patch: step DownloadPatch"
  "demo: patch: downloaded Patch/updating.zip to Updating/updating.zip"
  "demo: patch: step VerifyPatchMd5AndSize"
  "demo: patch: archive verified: md5"
  "demo: patch: step UncompressPatchZip"
  "demo: patch: unpacked into Updating/updating"
  "demo: patch: step GenerateFilesToMerge"
  "demo: patch: catalog: 1.0.0 -> 1.0.1, 4 files"
  "demo: patch: merging 0/4"
  "demo: patch: merging 4/4"
  "demo: patch: binary patches applied and checked"
  "demo: patch: step CopyMergedFilesToHotfix"
  "demo: patch: files moved into Hotfix/StreamingAssets"
  "demo: patch: version 1.0.1 applied; it takes effect at the next start"
  "demo: restart: back to the boot scene for the patched version"
  "${boot_again[@]}"
  "demo: start: package version 1.0.0, running version 1.0.1"
  "demo: version: 2 (patched)"
  "demo: tables: start_gold = 250 after the patch (version 1 had 100)"
  "demo: end: the story is over"
  "demo: quit: the game says goodbye"
)

printf '%s\n' "${expected[@]}" >"$work/expected.txt"
# Walks the output once, ticking off the expected lines in order; prints the
# first one not found.
missing="$(awk '
  BEGIN { i = 0; n = 0 }
  NR == FNR { want[n++] = $0; next }
  i < n && index($0, want[i]) { i++ }
  END { if (i < n) print want[i] }
' "$work/expected.txt" "$work/output.txt")"

failures=0
if [[ -n "$missing" ]]; then
  echo "FAIL: not found in order: $missing" >&2
  failures=1
fi
if grep -q "demo: error" "$work/output.txt"; then
  grep "demo: error" "$work/output.txt" >&2
  echo "FAIL: the demo reported an error" >&2
  failures=1
fi
if ! grep -q '"updatedVersion":"1.0.1"' "$work/data/gameUpdateStepLog.json"; then
  echo "FAIL: the step record does not name 1.0.1 as the applied patch" >&2
  failures=1
fi
if [[ -e "$work/data/Updating" ]]; then
  echo "FAIL: the update area Updating was left behind" >&2
  failures=1
fi
# The request log: one JSON line per request in the order they came, the
# analytics events aside; every credential value masked, and the answer's
# authId nowhere (it never was a request).
if ! python3 - "$work/sdk-requests.jsonl" <<'PY' >&2; then
import json, sys
SECRET = ("password", "passwd", "token", "secret", "authid", "authcode", "apikey",
          "privatekey", "credential", "accesskey")
def check_masked(value):
    if isinstance(value, list):
        for item in value: check_masked(item)
    elif isinstance(value, dict):
        for key, item in value.items():
            folded = key.replace("_", "").replace("-", "").lower()
            if any(word in folded for word in SECRET):
                assert item == "***", "a credential in the clear: " + key
            else:
                check_masked(item)
requests, frames, events = [], [], 0
with open(sys.argv[1], encoding="utf-8") as log:
    for text in log:
        assert "demo-auth-5f3a9c" not in text, "the authId is in the request log"
        line = json.loads(text)
        assert list(line) == ["class", "method", "request", "frame"], text
        check_masked(json.loads(line["request"]))
        frames.append(line["frame"])
        if line["method"] == "vrk_ZDRReportEvent":
            events += 1
        else:
            requests.append(line["class"] + "." + line["method"])
boot = ["ZendriSDK.vrk_registerSdkInitCallback", "ZendriSDK.vrk_setGpuInfo"]
want = boot + ["ZendriTool.vrk_getAvailableDiskSpace", "ZendriAccount.vrk_setAccountCallBack",
               "ZendriAccount.vrk_login", "ZendriAccount.vrk_getUserInfo"] + boot
assert requests == want, "the requests were %s" % requests
assert events > 0, "no analytics event"
assert frames == sorted(frames), "the frames go back: %s" % frames
PY
  echo "FAIL: the request log is not the demo's requests" >&2
  failures=1
fi
if grep -q "demo-auth-5f3a9c" "$work/output.txt"; then
  echo "FAIL: the authId of the sign-in is in the output" >&2
  failures=1
fi
if [[ $failures -ne 0 ]]; then
  echo "---- gamehost output ----" >&2
  cat "$work/output.txt" >&2
  exit 1
fi

# A new start of the process keeps the applied patch: version 2 runs at once.
"$gamehost" --package "$work/package" --data "$work/data" --frames 3000 --fps 60 \
  >"$work/second.txt" 2>&1 || status=$?
if [[ $status -ne 0 ]] || ! grep -q "demo: version: 2 (patched)" "$work/second.txt" ||
  grep -q "demo: version: 1" "$work/second.txt"; then
  cat "$work/second.txt" >&2
  echo "FAIL: the second start (exit $status) did not run the patched version alone" >&2
  exit 1
fi
echo "demo end to end: ${#expected[@]} lines found in order, the request log as expected; the patch outlives a new start"
