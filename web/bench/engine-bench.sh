#!/bin/sh
# Runs the vault engine benchmark in Node and, when WebKitGTK's MiniBrowser and Xvfb are
# installed, in WebKitGTK (the engine's real runtime). Run from web/: npm run bench:engine
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/engine-bench.ts --platform node --format esm --file "$out/engine-bench.mjs" >/dev/null
node "$out/engine-bench.mjs"

sh bench/run-in-webkit.sh bench/engine-bench.ts engine-bench
