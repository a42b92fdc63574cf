#!/bin/sh
# Import, export and attachment figures in Node, then (when installed) in WebKitGTK.
# Run from web/: npm run bench:files; the upload and syncing-account figures need the server:
# OBELIN_SERVER_BIN=path/to/obelin-server (default ../build/bin).
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/files-bench.ts --platform node --format esm --file "$out/files-bench.mjs" >/dev/null
# The bundle lives elsewhere, so the server's default place is resolved here.
[ -n "${OBELIN_SERVER_BIN:-}" ] || [ ! -x ../build/bin/obelin-server ] || OBELIN_SERVER_BIN="$(cd .. && pwd)/build/bin/obelin-server"
export OBELIN_SERVER_BIN="${OBELIN_SERVER_BIN:-}"
[ "${1:-}" = "--webkit-only" ] || node "$out/files-bench.mjs"

# WebKitGTK reads the real 1Password archive from the page.
archive=../../shared/testdata/1pux/keepassxc-1PasswordExport.1pux
extra="$out/files-archive.js"
if [ -f "$archive" ]; then
  printf 'var __obelinArchive = "%s";\n' "$(base64 -w0 "$archive")" >"$extra"
else
  printf 'var __obelinArchive = "";\n' >"$extra"
fi

# With the server, the page comes over loopback HTTP so it may call a server allowing that origin.
tmp=$(mktemp -d)
pids=""
cleanup() {
  for pid in $pids; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$tmp"
}
trap cleanup EXIT
wait_for() {
  tries=0
  until grep -q "$2" "$1" 2>/dev/null; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || return 1
    sleep 0.1
  done
}
if [ -n "$OBELIN_SERVER_BIN" ] && [ -x "$OBELIN_SERVER_BIN" ] && command -v python3 >/dev/null; then
  python3 -u -m http.server 0 --bind 127.0.0.1 --directory "$out" >"$tmp/web.log" 2>&1 &
  pids="$pids $!"
  wait_for "$tmp/web.log" "port [0-9]"
  origin="http://127.0.0.1:$(sed -n 's/.* port \([0-9]*\).*/\1/p' "$tmp/web.log" | head -n1)"
  "$OBELIN_SERVER_BIN" --listen 127.0.0.1:0 --database "$tmp/obelin.db" --quiet --no-rate-limits \
    --allow-origin "$origin" 2>"$tmp/server.log" &
  pids="$pids $!"
  wait_for "$tmp/server.log" "listening on"
  server=$(sed -n 's/.*listening on \(http:\/\/127\.0\.0\.1:[0-9]*\).*/\1/p' "$tmp/server.log" | head -n1)
  printf 'var __obelinServer = "%s";\n' "$server" >>"$extra"
  export BENCH_ORIGIN="$origin"
else
  printf 'var __obelinServer = "";\n' >>"$extra"
fi
sh bench/run-in-webkit.sh bench/files-webkit-bench.ts files-webkit-bench "$extra"
