#!/usr/bin/env bash
# scripts/fuzz.sh over stand-in targets in a scratch copy of the tree: more
# targets than jobs at once, so that the script has to wait for some before
# it starts others. Every target must run exactly once, for the time asked,
# and each count printed must be that target's own from this run.
set -euo pipefail
script=${1:?usage: fuzz_script_test.sh scripts/fuzz.sh}
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/build/native/bin" "$tree/build/fuzz-artifacts"
cp "$script" "$tree/scripts/fuzz.sh"
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

starts() {  # how often target $1 was started
  if [ -f "$tree/started.$1" ]; then wc -l <"$tree/started.$1"; else echo 0; fi
}

# A stand-in libFuzzer target: notes its start, takes a moment that differs
# between targets (so that they end out of order), and prints its count.
# What it does beyond that comes from its name.
stand_in() {
  local name=$1 count=$2 pause=$3
  cat >"$tree/build/native/bin/fuzz_$name" <<STANDIN
#!/usr/bin/env bash
echo "\$@" >>"$tree/started.$name"
sleep $pause
case $name in
  silent) exit 0 ;;                                      # no count at all
  crash) echo "==1== ERROR: libFuzzer: deadly signal"; exit 1 ;;
esac
echo "Done $count runs in 1 second(s)"
echo "stat::number_of_executed_units: $count"
STANDIN
  chmod +x "$tree/build/native/bin/fuzz_$name"
}

names=(t1 t2 t3 t4 t5 t6 t7)
pauses=(0.3 0.05 0.2 0.1 0.25 0.05 0.15)
for i in "${!names[@]}"; do stand_in "${names[$i]}" $((1000 + i)) "${pauses[$i]}"; done

# Every target once, with its own count; the time asked reaches each.
rm -f "$tree"/started.*
out=$(VEXA_FUZZ_JOBS=2 "$tree/scripts/fuzz.sh" 7 2>&1) || fail "fuzz.sh failed: $out"
for i in "${!names[@]}"; do
  name=${names[$i]}
  [ "$(starts "$name")" -eq 1 ] || fail "fuzz_$name started $(starts "$name") times"
  grep -q -- "-max_total_time=7" "$tree/started.$name" 2>/dev/null || fail "fuzz_$name not given the time asked"
  grep -qx "fuzz_$name: $((1000 + i)) runs" <<<"$out" || fail "fuzz_$name's count is not its own: $out"
done

# A target that leaves no count fails the run, though a log of an earlier
# run holds one; so does a target that crashes, and the others still run.
stand_in silent 0 0.05
stand_in crash 0 0.05
echo "stat::number_of_executed_units: 555" >"$tree/build/fuzz-artifacts/silent.log"
rm -f "$tree"/started.*
if out=$(VEXA_FUZZ_JOBS=2 "$tree/scripts/fuzz.sh" 1 silent t1 crash t2 2>&1); then
  fail "fuzz.sh passed with a target that made no runs and one that crashed: $out"
fi
grep -q "555" <<<"$out" && fail "a count from an earlier run's log was reported: $out"
grep -q "== fuzz_silent failed" <<<"$out" || fail "the target without a count is not named as failed: $out"
grep -q "== fuzz_crash failed" <<<"$out" || fail "the crashed target is not named as failed: $out"
for name in silent t1 crash t2; do
  [ "$(starts "$name")" -eq 1 ] || fail "fuzz_$name started $(starts "$name") times"
done

[ "$failures" -eq 0 ] || exit 1
echo "fuzz.sh: all checks passed"
