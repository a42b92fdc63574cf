#!/bin/sh
# Runs a benchmark bundle in WebKitGTK's MiniBrowser under Xvfb and prints its figures, then
# the web process's peak resident set. Usage (from web/): sh bench/run-in-webkit.sh ENTRY.ts NAME [SCRIPT.js]
# SCRIPT.js, when given, is loaded before the bundle. The page ends with "bench done" or "bench failed".
# With BENCH_ORIGIN set (http://host:port serving the output directory) the page is opened from
# there instead of file://, so it may call a local server that allows that origin.
set -eu
entry=$1
name=$2
extra=${3:-}
out=node_modules/.cache/obelin-bench
browser=/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser
if [ ! -x "$browser" ] || ! command -v xvfb-run >/dev/null; then
  echo "WebKitGTK run skipped: MiniBrowser or xvfb-run not installed"
  exit 0
fi
mkdir -p "$out"
npx rolldown "$entry" --platform browser --format iife --file "$out/$name.js" >/dev/null
{
  printf '<!doctype html><meta charset="utf-8">'
  [ -z "$extra" ] || printf '<script src="%s"></script>' "$(basename "$extra")"
  printf '<script src="%s.js"></script>\n' "$name"
} >"$out/$name.html"
[ -z "$extra" ] || [ "$(dirname "$extra")" -ef "$out" ] || cp "$extra" "$out/"

descendants() {
  for child in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$child"
    descendants "$child"
  done
}

# The page writes its figures as console messages; the browser is stopped once it is done.
log="$out/$name-webkit.log"
: >"$log"
timeout 900 xvfb-run -a "$browser" --enable-write-console-messages-to-stdout=true \
  "${BENCH_ORIGIN:-file://$(pwd)/$out}/$name.html" >"$log" 2>&1 &
runner=$!
until grep -q "CONSOLE LOG bench \(done\|failed\)" "$log"; do
  kill -0 "$runner" 2>/dev/null || break
  sleep 1
done
peak=0
for pid in $(descendants "$runner"); do
  case "$(cat "/proc/$pid/comm" 2>/dev/null)" in
    WebKitWebProces*)
      kb=$(sed -n 's/^VmHWM:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null || echo 0)
      [ "${kb:-0}" -le "$peak" ] || peak=$kb
      ;;
  esac
done
kill "$runner" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
sed -n 's/.*CONSOLE LOG //p' "$log"
echo "WebKitWebProcess peak resident set: $((peak / 1024)) MB"
