#!/usr/bin/env bash
# gamehost's command line: --help tells every option, usage errors exit 2, a
# package that cannot boot exits 1.
#   gamehost_cli.sh GAMEHOST WORK_FOLDER
set -uo pipefail
gamehost="$1" work="$2"
rm -rf "$work" && mkdir -p "$work/empty-package"
fail() { echo "FAIL: $*" >&2; exit 1; }

help="$("$gamehost" --help)" || fail "--help exited with $?"
for option in --package --data --frames --fps --allow-override --sdk-answers --sdk-log --help \
  GAMEHOST_SCRIPT_KEY; do
  grep -q -- "$option" <<<"$help" || fail "--help does not tell $option"
done

# A run that should end by itself but does not is ended after 30 s (status 124).
expect_status() {
  local want="$1"; shift
  timeout 30 "$gamehost" "$@" >"$work/out.txt" 2>&1
  local got=$?
  [[ $got -eq $want ]] || { cat "$work/out.txt" >&2; fail "gamehost $* exited $got, not $want"; }
}
expect_status 2 --package "$work/empty-package"
expect_status 2 --package "$work/empty-package" --data "$work/data" --frames many
expect_status 2 --package "$work/empty-package" --data "$work/data" --colour blue
expect_status 2 --package "$work/nowhere" --data "$work/data"
# A file of platform SDK answers that cannot be read or holds anything but
# what the simulator knows is a usage error that names the place. Each case:
# the file's text, then the place and fault the error must name.
bad_answers=(
  '{"methods": {"ZendriAccount": {"vrk_login": {"answer": []}}}}'
  'methods.ZendriAccount.vrk_login: unknown field "answer"'
  '{"methods": {}, "replies": {}}'
  'the top level: unknown field "replies"'
  '{"methods": {"ZendriAccount": {"vrk_login": {"answers": [{"callbackKey": 200, "delay": 3}]}}}}'
  'methods.ZendriAccount.vrk_login.answers[0]: unknown field "delay"'
  '{"methods": {"ZendriAccount": {"vrk_login": {"answers": [{"callbackKey": 200, "delayFrames": 0}]}}}}'
  'methods.ZendriAccount.vrk_login.answers[0].delayFrames: must be a whole number from 1'
  '{"methods": {"ZendriAccount": {"vrk_login": {"answers": [{"callbackKey": 2, "args": {}}]}}}}'
  'methods.ZendriAccount.vrk_login.answers[0]: takes only one of "callbackKey", "args", "raw"'
  '{"methods": {"ZendriAccount": {"vrk_login": {"answers": [{"args": {}, "registerType": "Forever"}]}}}}'
  'methods.ZendriAccount.vrk_login.answers[0].registerType: must be "AsyncCallback" or "Listener"'
  '{"methods": {"ZendriAccount": {"vrk_login": {"failure": 7}}}}'
  'methods.ZendriAccount.vrk_login.failure: must be a text'
  '{"methods": {"ZendriAccount": {"vrk_login": {"answers": [{"callbackkey": 200}]}}}}'
  'methods.ZendriAccount.vrk_login.answers[0]: unknown field "callbackkey"'
  '{"events": [{"callbackKey": 200}]}'
  'events[0]: needs "frame"'
  '{"events": [{"frame": 3, "session": 1, "params": {}}]}'
  'events[0]: unknown field "params"'
  '{"methods": {"ZendriAccount": {"vrk_login": {"reply": {"code": 1}}}'
  'not JSON: '
)
for ((i = 0; i < ${#bad_answers[@]}; i += 2)); do
  printf '%s' "${bad_answers[i]}" >"$work/answers.json"
  expect_status 2 --package "$work/empty-package" --data "$work/data" --sdk-answers "$work/answers.json"
  grep -qF -- "$work/answers.json: ${bad_answers[i + 1]}" "$work/out.txt" ||
    { cat "$work/out.txt" >&2; fail "the bad answers file ${bad_answers[i]} was not named as ${bad_answers[i + 1]}"; }
done
expect_status 2 --package "$work/empty-package" --data "$work/data" --sdk-answers "$work/nowhere.json"
grep -qF -- "$work/nowhere.json: cannot be read" "$work/out.txt" || fail "no word on the missing answers file"
expect_status 2 --package "$work/empty-package" --data "$work/data" --sdk-answers "$work/empty-package"
grep -qF -- "$work/empty-package: cannot be read" "$work/out.txt" || fail "no word on a folder as answers file"
expect_status 2 --package "$work/empty-package" --data "$work/data" --sdk-log "$work/nowhere/log.jsonl"
grep -qF -- "$work/nowhere/log.jsonl: cannot be opened" "$work/out.txt" || fail "no word on the request log"

# No boot scene in the package, or one without its MainScene: nothing can
# boot, so the host ends at once, with no frame bound to end it.
expect_status 1 --package "$work/empty-package" --data "$work/data"
grep -q "the boot scene cannot be loaded" "$work/out.txt" || fail "no word on the missing boot scene"
mkdir -p "$work/no-main/Assets/MainScene"
echo '{"name": "MainScene", "roots": [{"name": "Nothing"}]}' \
  >"$work/no-main/Assets/MainScene/MainScene.orvel"
expect_status 1 --package "$work/no-main" --data "$work/data"
grep -q "the boot scene holds no MainScene" "$work/out.txt" || fail "no word on the missing MainScene"
echo "gamehost command line: help, usage errors ($((${#bad_answers[@]} / 2)) bad answers files among them) and a failed boot answer as documented"
