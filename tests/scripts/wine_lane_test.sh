#!/usr/bin/env bash
# scripts/wine-lane without Wine: a stand-in `wine` on PATH plays the worker,
# in a prefix of empty files. What is checked is the script's own part:
# which lane a worker gets, what ends it (and what must not), and what the
# scan is told on the socket (here a file) when the worker has ended.
set -euo pipefail
lane_script=${1:?usage: wine_lane_test.sh scripts/wine-lane}
work=$(mktemp -d)
stray=()
cleanup() {
  local p
  for p in "${stray[@]+"${stray[@]}"}"; do kill -KILL "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

export WINEPREFIX="$work/prefix"
mkdir -p "$WINEPREFIX/dosdevices" "$WINEPREFIX/drive_c" "$work/bin"
touch "$WINEPREFIX/system.reg" "$WINEPREFIX/user.reg" "$WINEPREFIX/userdef.reg" "$WINEPREFIX/.update-timestamp"
# wine MODE...: notes the lane it runs in (as NAME.lane), then `sleep N`,
# `exit N` or `killself`.
cat >"$work/bin/wine" <<'EOF'
#!/bin/sh
echo "$WINEPREFIX" >"$WORK/$NAME.lane"
case $1 in
  sleep) exec sleep "$2" ;;
  exit) exit "$2" ;;
  killself) kill -KILL $$ ;;
esac
EOF
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH" WORK="$work"

end_mark_of() {  # the last 8 bytes of file $1, in hex
  tail -c 8 "$1" | od -An -tx1 | tr -d ' \n'
}

# start_time PID: field 22 of its stat.
start_time() {
  local stat
  stat=$(cat "/proc/$1/stat")
  set -- ${stat##*) }
  echo "${20}"
}

running() {  # is PID $1 a live process (not a zombie)?
  [ -e "/proc/$1/stat" ] && [ "$(cut -d' ' -f3 <"/proc/$1/stat" 2>/dev/null)" != Z ]
}

wait_for_file() {
  local i
  for i in $(seq 100); do
    [ -s "$1" ] && return 0
    sleep 0.05
  done
  return 1
}

# A worker that a signal ends: the end mark says so, and the script adds no
# words of its own ("Killed") to standard error.
NAME=killed "$lane_script" run 1 tk killself </dev/null >"$work/killed.out" 2>"$work/killed.err" || fail "run failed"
[ "$(end_mark_of "$work/killed.out")" = ffffffff89000000 ] ||
  fail "end mark of a killed worker: $(end_mark_of "$work/killed.out")"
[ ! -s "$work/killed.err" ] || fail "standard error of a killed worker: $(cat "$work/killed.err")"
# A scan that has gone when its worker ends cannot take the end mark: no
# word about that either.
NAME=gone "$lane_script" run 1 tg sleep 0.3 </dev/null 2>"$work/gone.err" | true
[ ! -s "$work/gone.err" ] || fail "standard error when the scan has gone: $(cat "$work/gone.err")"
NAME=exit3 "$lane_script" run 1 te exit 3 </dev/null >"$work/exit3.out" || fail "run failed"
[ "$(end_mark_of "$work/exit3.out")" = ffffffff03000000 ] || fail "end mark of exit 3: $(end_mark_of "$work/exit3.out")"

# Workers side by side: each its own lane, whatever lane was asked for; the
# lane's drives are the prefix's.
for k in a1 a2 b1; do
  run=${k%?}
  NAME=$k VEXA_LANE_RUN=$run "$lane_script" run 1 "t$k" sleep 60 </dev/null >"$work/$k.out" 2>&1 &
  stray+=($!)
done
for k in a1 a2 b1; do wait_for_file "$work/$k.lane" || fail "worker $k did not start"; done
lanes=$(cat "$work"/a1.lane "$work"/a2.lane "$work"/b1.lane | sort -u | wc -l)
[ "$lanes" -eq 3 ] || fail "three workers at once share lanes: $(cat "$work"/*.lane)"
[ "$(readlink -f "$(cat "$work/a1.lane")/dosdevices")" = "$(readlink -f "$WINEPREFIX/dosdevices")" ] ||
  fail "the lane's drives are not the prefix's"

# `kill` ends the worker recorded under its token, and only while the
# process is still the one recorded: a record whose pid is now another
# process's (its start time differs) ends nothing.
pid_of() { read -r p _ <"$WINEPREFIX/vexa-lanes/workers/$1" && echo "$p"; }
sleep 300 &
bystander=$!
stray+=("$bystander")
echo "$bystander $(( $(start_time "$bystander") + 1 ))" >"$WINEPREFIX/vexa-lanes/workers/0.treused"
"$lane_script" kill 1 treused
running "$bystander" || fail "kill ended a process that had taken a recorded pid"

# `end RUN` ends every worker of that run before it returns, none of another.
a1=$(pid_of a.ta1) a2=$(pid_of a.ta2) b1=$(pid_of b.tb1)
VEXA_LANE_RUN=whatever "$lane_script" end a
running "$a1" && fail "end a left its first worker"
running "$a2" && fail "end a left its second worker"
running "$b1" || fail "end a ended a worker of run b"
VEXA_LANE_RUN=b "$lane_script" kill 1 tb1
for _ in $(seq 100); do running "$b1" || break; sleep 0.05; done
running "$b1" && fail "kill left the worker it was asked to end"
kill -KILL "$bystander"
{ wait; } 2>/dev/null
[ "$(end_mark_of "$work/b1.out")" = ffffffff89000000 ] || fail "end mark of a worker ended by kill"

[ "$failures" -eq 0 ] || exit 1
echo "wine-lane: all checks passed"
