#!/usr/bin/env bash
# run_lanes_bench.sh [FILES]: does a parallel scan under Wine want threads on
# one engine object or separate processes? Times ScanFile over a generated
# corpus, and the open-read-close floor beside it, at 1, 2, 4 and 8 lanes,
# once as threads of one process and once as that many processes, side by
# side in one Wine prefix. Each figure is the best of three rounds of the
# whole run (process start and engine load included), after a warm-up.
# Uses the Windows build in $VEXA_WIN_BUILD (default build/win).
set -euo pipefail
cd "$(dirname "$0")/../.."
files=${1:-2000}
win=${VEXA_WIN_BUILD:-build/win}

[ -f "$win/CMakeCache.txt" ] || cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j"$(nproc)" --target vexa_dll_build default_library >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-lanes.XXXXXX")
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -std=c++17 -O2 -I. -Iinclude -o "$work/lanes.exe" bench/host/lanes.cpp \
  -static -lole32 -loleaut32 -luuid
cp "$win/bin/vexa.dll" "$win/bin/trojan.lib" "$work/"
python3 bench/host/make_host_corpus.py "$work" "$files"

# shellcheck disable=SC2016
scripts/with-wine-prefix bash ${VEXA_BENCH_TRACE:+-x} -c '
  set -euo pipefail
  work=$1
  wineserver -p  # one server for the whole run, as a session has (before any program starts one)
  w=$(winepath -w "$work")
  now() { date +%s%N; }
  threads() { wine "$work/lanes.exe" "$1" threads "$2" "$w\\list.txt" >/dev/null; }
  processes() {
    local k pids=()
    for ((k = 0; k < $2; k++)); do wine "$work/lanes.exe" "$1" slice "$k" "$2" "$w\\list.txt" >/dev/null & pids+=($!); done
    wait "${pids[@]}"
  }
  threads scan 1; threads read 1  # warm-up: page cache and the prefix
  for round in 1 2 3; do
    for work_kind in scan read; do
      for n in 1 2 4 8; do
        for way in threads processes; do
          t0=$(now); $way $work_kind $n; t1=$(now)
          echo "$work_kind $way $n $(( (t1 - t0) / 1000000 ))"
        done
      done
    done
  done >"$work/rounds.txt"
' _ "$work"

echo "$files files; ms of the whole run (best of 3); speed-up against 1 lane of the same way"
printf '%-6s %-10s %8s %8s %8s %8s\n' work way 1 2 4 8
for work_kind in scan read; do
  for way in threads processes; do
    line=$(printf '%-6s %-10s' "$work_kind" "$way")
    one=
    for n in 1 2 4 8; do
      best=$(awk -v k="$work_kind" -v w="$way" -v n="$n" '$1==k && $2==w && $3==n {print $4}' "$work/rounds.txt" |
             sort -n | head -1)
      [ -n "$one" ] || one=$best
      line+=$(printf ' %5d ms (%.1fx)' "$best" "$(echo "$one / $best" | bc -l)")
    done
    echo "$line"
  done
done
