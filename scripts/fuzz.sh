#!/usr/bin/env bash
# fuzz.sh SECONDS [NAME...]: runs each libFuzzer target build/native/bin/fuzz_NAME
# for SECONDS over a scratch copy of its seed corpus tests/fuzz/corpus/NAME.
# Fails when a target finds a crash; the reproducer is kept in build/fuzz-artifacts.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
shift || true
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in build/native/bin/fuzz_*; do [ -x "$f" ] && names+=("${f##*/fuzz_}"); done
fi
mkdir -p build/fuzz-artifacts
for name in "${names[@]}"; do
  work=$(mktemp -d)
  [ -d "tests/fuzz/corpus/$name" ] && cp -r "tests/fuzz/corpus/$name/." "$work/"
  echo "fuzz_$name: ${seconds}s"
  if ! build/native/bin/"fuzz_$name" "$work" -max_total_time="$seconds" -print_final_stats=1 \
       -artifact_prefix=build/fuzz-artifacts/"$name"- 2>build/fuzz-artifacts/"$name".log; then
    tail -n 40 build/fuzz-artifacts/"$name".log
    rm -rf "$work"
    exit 1
  fi
  grep -E 'stat::number_of_executed_units' build/fuzz-artifacts/"$name".log || true
  rm -rf "$work"
done
