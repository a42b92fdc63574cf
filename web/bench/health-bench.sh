#!/bin/sh
# Vault health figures in Node, then the score in WebKitGTK. Run from web/:
# sh bench/health-bench.sh [--score-only]  (Node scoring only)
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/health-bench.ts --platform node --format esm --file "$out/health-bench.mjs" >/dev/null
node "$out/health-bench.mjs" "$@"
[ "${1:-}" != "--score-only" ] || exit 0
sh bench/run-in-webkit.sh bench/health-webkit-bench.ts health-webkit-bench
