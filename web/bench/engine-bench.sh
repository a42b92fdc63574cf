#!/bin/sh
# Runs the vault engine benchmark in Node and, when WebKitGTK's MiniBrowser and Xvfb are
# installed, in WebKitGTK (the engine's real runtime). Run from web/: npm run bench:engine
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/engine-bench.ts --platform node --format esm --file "$out/engine-bench.mjs" >/dev/null
node "$out/engine-bench.mjs"

browser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
if [ ! -x "$browser" ] || ! command -v xvfb-run >/dev/null; then
  echo "WebKitGTK run skipped: MiniBrowser or xvfb-run not installed"
  exit 0
fi
npx rolldown bench/engine-bench.ts --platform browser --format iife --file "$out/engine-bench.js" >/dev/null
printf '<!doctype html><meta charset="utf-8"><script src="engine-bench.js"></script>\n' >"$out/engine-bench.html"
# The page writes its figures as console messages; the browser is stopped once it is done.
log="$out/webkit.log"
: >"$log"
timeout 600 xvfb-run -a "$browser" --enable-write-console-messages-to-stdout=true \
  "file://$(pwd)/$out/engine-bench.html" >"$log" 2>&1 &
runner=$!
until grep -q "CONSOLE LOG bench \(done\|failed\)" "$log"; do
  kill -0 "$runner" 2>/dev/null || break
  sleep 1
done
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
sed -n 's/.*CONSOLE LOG //p' "$log"
