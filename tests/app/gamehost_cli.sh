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

expect_status() {
  local want="$1"; shift
  "$gamehost" "$@" >"$work/out.txt" 2>&1
  local got=$?
  [[ $got -eq $want ]] || { cat "$work/out.txt" >&2; fail "gamehost $* exited $got, not $want"; }
}
expect_status 2 --package "$work/empty-package"
expect_status 2 --package "$work/empty-package" --data "$work/data" --frames many
expect_status 2 --package "$work/empty-package" --data "$work/data" --colour blue
expect_status 2 --package "$work/nowhere" --data "$work/data"
# No boot scene in the package: the game never runs.
expect_status 1 --package "$work/empty-package" --data "$work/data" --frames 5
echo "gamehost command line: help, usage errors and a failed boot answer as documented"
