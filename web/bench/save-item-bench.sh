#!/bin/sh
# saveItem beside 10 and 10,000 items over IndexedDB in Node. Run from web/:
#   sh bench/save-item-bench.sh [BASE_REF]
# With BASE_REF the same figures are printed first for that commit (checked out in a
# temporary worktree sharing this node_modules), for a before/after comparison in one run.
set -eu
here=$PWD
out=node_modules/.cache/obelin-bench
mkdir -p "$out"
if [ $# -gt 0 ]; then
  base=$(mktemp -d)
  trap 'git worktree remove --force "$base" >/dev/null 2>&1 || true' EXIT
  git worktree add --detach "$base" "$1" >/dev/null 2>&1
  ln -s "$PWD/node_modules" "$base/web/node_modules"
  cp bench/save-item-bench.ts "$base/web/bench/"
  (cd "$base/web" && npx rolldown bench/save-item-bench.ts --platform node --format esm --file "$here/$out/save-item-bench-base.mjs" >/dev/null)
  node "$out/save-item-bench-base.mjs" "$1"
fi
npx rolldown bench/save-item-bench.ts --platform node --format esm --file "$out/save-item-bench.mjs" >/dev/null
node "$out/save-item-bench.mjs"
