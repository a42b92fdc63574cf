#!/bin/sh
# Prints the sign-in of a new account holding $ITEMS items on $SERVER_URL. Run from web/.
set -eu
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
npx rolldown bench/fill-account.ts --platform node --format esm --file "$out/fill-account.mjs" >/dev/null
node "$out/fill-account.mjs"
