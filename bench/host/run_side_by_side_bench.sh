#!/usr/bin/env bash
# run_side_by_side_bench.sh [FILES] [RUNS] [JOBS]: scans side by side on one
# prefix. Times `./vexa scan -r -q` over RUNS generated trees of FILES files
# each (default 5000, 4), first one after another, then all at once, with
# -j JOBS (default: vexascan's own choice). Each run alone and together must
# give the same results; the figure to look at is how long the runs together
# take against the sum of their times alone. Uses ./vexa with a prefix of its
# own (a throwaway XDG_DATA_HOME), which it makes first.
set -euo pipefail
cd "$(dirname "$0")/../.."
files=${1:-5000} runs=${2:-4} jobs=${3:-}
work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-side.XXXXXX")
export XDG_DATA_HOME="$work/data"
cleanup() {  # the prefix's sessions first: a wineserver writes into it as it leaves
  local p
  for p in "$XDG_DATA_HOME"/vexa/wine/vexa-lanes/[0-9]*/ "$XDG_DATA_HOME"/vexa/wine; do
    [ -d "$p" ] && WINEPREFIX=$p wineserver -k >/dev/null 2>&1 || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
for ((k = 0; k < runs; k++)); do python3 bench/host/make_host_corpus.py "$work/$k" "$files"; done
scan() { ./vexa scan -r ${jobs:+-j "$jobs"} "$work/$1/tree" | grep -v '^Time:' >"$work/$1.$2" || true; }
now() { date +%s%N; }
scan 0 warm-up  # the prefix, the lanes and the page cache

alone=0
for ((k = 0; k < runs; k++)); do
  t0=$(now); scan "$k" alone; t1=$(now)
  echo "run $k alone: $(( (t1 - t0) / 1000000 )) ms"
  alone=$((alone + t1 - t0))
done
t0=$(now)
for ((k = 0; k < runs; k++)); do
  (scan "$k" together; echo "run $k together: $(( ($(now) - t0) / 1000000 )) ms") &
done
wait
t1=$(now)
echo "all $runs together: $(( (t1 - t0) / 1000000 )) ms, one after another: $((alone / 1000000)) ms"
for ((k = 0; k < runs; k++)); do
  cmp -s "$work/$k.alone" "$work/$k.together" || { echo "run $k: results differ" >&2; exit 1; }
done
