#!/usr/bin/env bash
# gamehost's command line: --help tells every option, usage errors exit 2, a
# package that cannot boot exits 1.
#   gamehost_cli.sh GAMEHOST WORK_FOLDER
set -uo pipefail
gamehost="$1" work="$2"
rm -rf "$work" && mkdir -p "$work/empty-package"
fail() { echo "FAIL: $*" >&2; exit 1; }

help="$("$gamehost" --help)" || fail "--help exited with $?"
for option in --package --data --frames --fps --allow-override --help GAMEHOST_SCRIPT_KEY; do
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
# No boot scene in the package, or one without its MainScene: nothing can
# boot, so the host ends at once, with no frame bound to end it.
expect_status 1 --package "$work/empty-package" --data "$work/data"
grep -q "the boot scene cannot be loaded" "$work/out.txt" || fail "no word on the missing boot scene"
mkdir -p "$work/no-main/Assets/MainScene"
echo '{"name": "MainScene", "roots": [{"name": "Nothing"}]}' \
  >"$work/no-main/Assets/MainScene/MainScene.orvel"
expect_status 1 --package "$work/no-main" --data "$work/data"
grep -q "the boot scene holds no MainScene" "$work/out.txt" || fail "no word on the missing MainScene"
echo "gamehost command line: help, usage errors and a failed boot answer as documented"
