#!/bin/sh
# Rotation of a 10,000-item shared vault against the real server: time, requests, bytes.
# Run from web/: OBELIN_SERVER_BIN=path/to/obelin-server sh bench/rotation-bench.sh
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/rotation-bench.ts --platform node --format esm --file "$out/rotation-bench.mjs" >/dev/null
node "$out/rotation-bench.mjs"
