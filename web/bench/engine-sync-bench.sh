#!/bin/sh
# Engine part two figures in Node (unlock, search, full sync). Run from web/; the sync figure
# needs the server: OBELIN_SERVER_BIN=path/to/obelin-server sh bench/engine-sync-bench.sh
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/engine-sync-bench.ts --platform node --format esm --file "$out/engine-sync-bench.mjs" >/dev/null
node "$out/engine-sync-bench.mjs"
