#!/usr/bin/env bash
# The display wrapper hands back its command's status and leaves no display
# running, also when the window manager has already gone.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0

check() {
  local want=$1 script=$2
  "$here/with-display.sh" bash -c "echo \"\$DISPLAY\" >'$scratch/display'; $script"
  local got=$?
  local display
  display=$(cat "$scratch/display")
  if [[ $got != "$want" ]]; then
    echo "FAIL: '$script' ended the wrapper with $got, not $want" >&2
    failures=$((failures + 1))
  fi
  if xprop -display "$display" -root >/dev/null 2>&1; then
    echo "FAIL: display $display still runs after '$script'" >&2
    failures=$((failures + 1))
  fi
}

check 0 'true'
check 3 'exit 3'
# The window manager leaves before the wrapper's clean-up runs.
check 0 'openbox --exit; sleep 0.5'
check 5 'openbox --exit; sleep 0.5; exit 5'

((failures == 0)) && echo "with-display: all cases pass"
exit $((failures > 0))
