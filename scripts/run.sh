#!/usr/bin/env bash
# Starts the sync server on 127.0.0.1:8787 (unless one already answers there)
# and the desktop application; on a machine without a display, a virtual one.
set -uo pipefail
build=${1:-build}
cd "$(dirname "$0")/.."

pids=()
cleanup() { ((${#pids[@]})) && kill "${pids[@]}" 2>/dev/null; }
trap cleanup EXIT INT TERM

if [[ -z ${DISPLAY:-} ]]; then
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1400x1000x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [[ -s $displayfile ]] && break; sleep 0.1; done
  export DISPLAY=":$(tr -d '[:space:]' <"$displayfile")"
  rm -f "$displayfile"
  openbox >/dev/null 2>&1 &
  pids+=($!)
  echo "No display found: Obelin runs on a virtual display ($DISPLAY, Xvfb), so nothing appears on screen."
fi

if curl -s -o /dev/null --max-time 1 http://127.0.0.1:8787/v1/auth/google/config; then
  echo "A sync server already answers on 127.0.0.1:8787."
else
  "$build/bin/obelin-server" --listen 127.0.0.1:8787 &
  pids+=($!)
  echo "Sync server on http://127.0.0.1:8787 (database in your data folder)."
fi

"$build/bin/obelin"
