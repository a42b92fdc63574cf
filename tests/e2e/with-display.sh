#!/usr/bin/env bash
# Runs a command under a fresh Xvfb display with the openbox window manager,
# so window tests never touch the developer's own session.
set -euo pipefail

workdir=$(mktemp -d)
Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$workdir/display" >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
wm_pid=
# The wrapper's status is the command's own, and nothing it started outlives
# it, whatever state the window manager or Xvfb is in by then.
cleanup() {
  local status=$?
  set +e
  if [[ -n $wm_pid ]]; then kill "$wm_pid" 2>/dev/null; fi
  kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$workdir"
  exit "$status"
}
trap cleanup EXIT

for _ in $(seq 100); do
  [[ -s $workdir/display ]] && break
  sleep 0.1
done
[[ -s $workdir/display ]] || { cat "$workdir/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(tr -d '[:space:]' <"$workdir/display")"

openbox >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 50); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break
  sleep 0.1
done
"$@"
