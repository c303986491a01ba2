#!/usr/bin/env bash
# fuzz.sh [SECONDS] [NAME...]: runs every libFuzzer target build/native/bin/fuzz_NAME
# (or the ones named) at the same time, each for SECONDS (default 20), over a
# scratch copy of its seed corpus tests/fuzz/corpus/NAME, at most $VEXA_FUZZ_JOBS
# (default: the processor count) at once. Fails when any target finds a crash;
# its reproducer and log are kept in build/fuzz-artifacts. Long runs:
#   scripts/fuzz.sh 600        # every target for ten minutes, side by side
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build/native/bin/fuzz_*; do [ -x "$f" ] && names+=("${f##*/fuzz_}"); done
fi
[ ${#names[@]} -gt 0 ] || { echo "no fuzz targets in build/native/bin" >&2; exit 1; }
jobs=${VEXA_FUZZ_JOBS:-$(nproc)}
mkdir -p build/fuzz-artifacts
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# One target: its own corpus copy and log; the exit status tells. The log
# of an earlier run goes first, so that no figure of it is read for this one.
fuzz_one() {
  local name=$1 work="$scratch/$1"
  mkdir -p "$work"
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$work/"
  build/native/bin/"fuzz_$name" "$work" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build/fuzz-artifacts/"$name"- >"$(log_of "$name")" 2>&1
}

log_of() { printf '%s' "build/fuzz-artifacts/$1.log"; }

echo "fuzzing ${#names[@]} targets for ${seconds}s each, $jobs at a time"
for name in "${names[@]}"; do rm -f "$(log_of "$name")"; done
declare -A running=()  # pid -> target
failed=()
wait_for_one() {
  local pid status=0
  wait -n -p pid || status=$?
  [ -n "${running[$pid]:-}" ] || return 0
  [ "$status" -eq 0 ] || failed+=("${running[$pid]}")
  unset "running[$pid]"
}
for name in "${names[@]}"; do
  while [ ${#running[@]} -ge "$jobs" ]; do wait_for_one; done
  fuzz_one "$name" &
  running[$!]=$name
done
while [ ${#running[@]} -gt 0 ]; do wait_for_one; done

# A target whose log tells no count of runs did not fuzz, whatever its exit.
for name in "${names[@]}"; do
  runs=$(grep -oE 'stat::number_of_executed_units: *[0-9]+' "$(log_of "$name")" 2>/dev/null | grep -oE '[0-9]+$') ||
    runs=
  if [ -n "$runs" ]; then
    echo "fuzz_$name: $runs runs"
  else
    echo "fuzz_$name: no count of runs in its log"
    [[ " ${failed[*]} " == *" $name "* ]] || failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  for name in "${failed[@]}"; do
    echo "== fuzz_$name failed; log $(log_of "$name")"
    tail -n 40 "$(log_of "$name")" 2>/dev/null || true
  done
  exit 1
fi
