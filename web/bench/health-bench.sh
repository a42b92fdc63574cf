#!/bin/sh
# Vault health figures in Node. Run from web/: sh bench/health-bench.sh [--score-only]
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/health-bench.ts --platform node --format esm --file "$out/health-bench.mjs" >/dev/null
node "$out/health-bench.mjs" "$@"
