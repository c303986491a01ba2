#!/usr/bin/env bash
# run_host_bench.sh [FILES] [REAL_TREE]: vexascan as a whole process under
# Wine, `scan -r --infected` at -j 1, 2, 4 and 8, over a generated folder of
# FILES files (default 5000) and over a real tree (default /usr/share):
# "scan" as ./vexa runs it (each worker in a Wine session of its own, through
# scripts/wine-lane), "scan-1s" with every worker in the one session, against
# the floor: floor.exe (walk, open, read 512 KiB, close) run as the same
# number of processes of the one session, each walking the whole tree and
# reading its share of the files (so the floor walks N times: on a tree of
# small files that bounds it). Prints files per second, the speed-up against
# 1 and the ratio to the floor. The generated folder counts the best of two
# rounds, the real tree one.
# Uses the Windows build in $VEXA_WIN_BUILD (default build/win).
set -euo pipefail
cd "$(dirname "$0")/../.."
files=${1:-5000}
real=${2:-/usr/share}
win=${VEXA_WIN_BUILD:-build/win}

[ -f "$win/CMakeCache.txt" ] || cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j"$(nproc)" --target vexascan >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-host.XXXXXX")
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -std=c++17 -O2 -municode -o "$work/floor.exe" bench/host/floor.cpp -static
python3 bench/host/make_host_corpus.py "$work" "$files"

# shellcheck disable=SC2016
scripts/with-wine-prefix bash -c '
  set -euo pipefail
  work=$1 real=$2 bin=$3 lane=$4
  wineserver -p  # one server for the whole run, as a session has (before any program starts one)
  w() { winepath -w "$1"; }
  lane=$(w "$lane")
  now() { date +%s%N; }
  floor() {  # floor N TREE: prints the files read
    local k pids=() total=0
    for ((k = 0; k < $1; k++)); do wine "$work/floor.exe" "$k" "$1" "$2" >"$work/floor.$k" & pids+=($!); done
    wait "${pids[@]}"
    for ((k = 0; k < $1; k++)); do total=$((total + $(tr -d "\r" <"$work/floor.$k"))); done
    echo "$total"
  }
  scan_with() {  # scan_with N TREE OPTION...: prints the files met
    local n=$1 tree=$2
    shift 2
    { wine "$bin/vexascan.exe" scan -r --infected --json -j "$n" "$@" "$tree" 2>/dev/null || true; } |
      tail -1 | sed -E "s/.*\"files\":([0-9]+),.*\"errors\":([0-9]+).*/\1 \2/" | awk "{print \$1 + \$2}"
  }
  scan() { scan_with "$1" "$2" --worker-launcher "$lane"; }
  scan-1s() { scan_with "$1" "$2"; }
  measure() {  # measure NAME TREE ROUNDS
    local n way t0 t1 count round
    for round in $(seq "$3"); do
      for n in 1 2 4 8; do
        for way in floor scan scan-1s; do
          t0=$(now); count=$($way "$n" "$2"); t1=$(now)
          echo "$1 $way $n $count $(( (t1 - t0) / 1000000 ))"
        done
      done
    done
  }
  generated=$(w "$work/tree") shared=$(w "$real")
  # Warm-up: the page cache and the directory caches for both trees.
  floor 1 "$generated" >/dev/null; scan 1 "$generated" >/dev/null; floor 4 "$shared" >/dev/null
  { measure generated "$generated" 2; measure real "$shared" 1; } >"$work/rounds.txt"
' _ "$work" "$real" "$(cd "$win/bin" && pwd)" "$(pwd)/scripts/wine-lane"

echo "Machine: $(nproc) cores. vexascan scan -r --infected against floor.exe (walk, open, read, close)"
printf '%-10s %-6s %3s %8s %10s %8s %10s\n' tree way n files ms files/s speed-up
for tree in generated real; do
  for way in floor scan scan-1s; do
    one=
    for n in 1 2 4 8; do
      read -r count ms < <(awk -v t="$tree" -v w="$way" -v n="$n" '$1==t && $2==w && $3==n {print $4, $5}' \
                             "$work/rounds.txt" | sort -k2 -n | head -1)
      rate=$(echo "$count * 1000 / $ms" | bc)
      [ -n "$one" ] || one=$rate
      printf '%-10s %-6s %3d %8d %10d %8d %9.2fx\n' "$tree" "$way" "$n" "$count" "$ms" "$rate" \
        "$(echo "$rate / $one" | bc -l)"
    done
  done
  for n in 1 2 4 8; do
    s=$(awk -v t="$tree" -v n="$n" '$1==t && $2=="scan" && $3==n {print $5}' "$work/rounds.txt" | sort -n | head -1)
    f=$(awk -v t="$tree" -v n="$n" '$1==t && $2=="floor" && $3==n {print $5}' "$work/rounds.txt" | sort -n | head -1)
    printf '%-10s scan time against the floor at %d: %.2fx\n' "$tree" "$n" "$(echo "$s / $f" | bc -l)"
  done
done
