#!/bin/sh
# Import, export and attachment figures in Node, then (when installed) in WebKitGTK.
# Run from web/: npm run bench:files; the upload figure needs the server:
# OBELIN_SERVER_BIN=path/to/obelin-server (default ../build/bin).
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/files-bench.ts --platform node --format esm --file "$out/files-bench.mjs" >/dev/null
# The bundle lives elsewhere, so the server's default place is resolved here.
[ -n "${OBELIN_SERVER_BIN:-}" ] || [ ! -x ../build/bin/obelin-server ] || OBELIN_SERVER_BIN="$(cd .. && pwd)/build/bin/obelin-server"
export OBELIN_SERVER_BIN="${OBELIN_SERVER_BIN:-}"
node "$out/files-bench.mjs"

# WebKitGTK reads the real 1Password archive from the page.
archive=../../shared/testdata/1pux/keepassxc-1PasswordExport.1pux
if [ -f "$archive" ]; then
  printf 'var __obelinArchive = "%s";\n' "$(base64 -w0 "$archive")" >"$out/files-archive.js"
else
  printf 'var __obelinArchive = "";\n' >"$out/files-archive.js"
fi
sh bench/run-in-webkit.sh bench/files-webkit-bench.ts files-webkit-bench "$out/files-archive.js"
