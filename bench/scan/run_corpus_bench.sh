#!/usr/bin/env bash
# run_corpus_bench.sh [FILES] [SIGNATURES]: ScanFile over a generated corpus
# under Wine against two floor programs that get the same first 512 KiB of
# each file and touch the bytes the matcher reads: one opens, maps, unmaps
# and closes; the other opens, reads into one reused buffer and closes (the
# engine reads, so this is the floor its scan is held to). All run
# in one Wine prefix, alternately, three rounds after a warm-up; the best
# round of each counts. The floor runs twice: with the paths as listed, and
# with the upper-cased paths the engine opens (under Wine, opening a path
# whose case differs from the Linux names costs a directory search per
# component). Also: a small-file scan with SIGNATURES against one with 10,
# and the Win32 file calls of one ScanFile.
# Uses the Windows build in $VEXA_WIN_BUILD (default build/win) and the native
# benchmark build in $VEXA_BENCH_BUILD (default build/bench). With
# $VEXA_COMPARE_DLL set to another build of vexa.dll (an older commit's, say),
# that one scans the corpus in every round too, as "compare".
set -euo pipefail
cd "$(dirname "$0")/../.."
files=${1:-5000}
signatures=${2:-100000}
win=${VEXA_WIN_BUILD:-build/win}
native=${VEXA_BENCH_BUILD:-build/bench}

[ -f "$win/CMakeCache.txt" ] || cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j"$(nproc)" --target vexa_dll_build >/dev/null
[ -f "$native/CMakeCache.txt" ] || cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DVEXA_BENCH=ON >/dev/null
cmake --build "$native" -j"$(nproc)" --target make_scan_corpus >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-corpus.XXXXXX")
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -std=c++17 -O2 -I. -Iinclude -o "$work/corpus_scan.exe" bench/scan/corpus_scan.cpp \
  tests/support/iat_patch.cpp -static -lole32 -loleaut32 -luuid
cp "$win/bin/vexa.dll" "$work/"
mkdir "$work/compare"
[ -z "${VEXA_COMPARE_DLL:-}" ] || cp "$VEXA_COMPARE_DLL" "$work/compare/vexa.dll"
"$native/bin/make_scan_corpus" "$work" "$files" "$signatures"
# The small files (under 16 KiB) alone, for the 10 against SIGNATURES scan.
(cd "$work/corpus" && find . -maxdepth 1 -name '*.bin' -size -16k -printf '%f\n' | sort) >"$work/small.txt"

# shellcheck disable=SC2016
scripts/with-wine-prefix bash -c '
  set -euo pipefail
  work=$1
  w=$(winepath -w "$work")
  upper=$(printf %s "$w" | tr a-z A-Z)
  tr a-z A-Z <"$work/list.txt" >"$work/upper.txt"
  run() { wine "$work/corpus_scan.exe" "$@"; }
  run floor "$w\\corpus" "$w\\list.txt" >/dev/null
  for round in 1 2 3; do
    run floor "$w\\corpus" "$w\\list.txt"
    run read-floor "$w\\corpus" "$w\\list.txt"
    echo "upper $(run floor "$upper\\CORPUS" "$w\\upper.txt")"
    run scan "$w\\vexa.dll" "$w\\sigs.lib" "$w\\corpus" "$w\\list.txt"
    if [ -f "$work/compare/vexa.dll" ]; then
      echo "compare $(run scan "$w\\compare\\vexa.dll" "$w\\sigs.lib" "$w\\corpus" "$w\\list.txt")"
    fi
  done >"$work/rounds.txt"
  for round in 1 2 3; do
    echo "10: $(run scan "$w\\vexa.dll" "$w\\sigs10.lib" "$w\\corpus" "$w\\small.txt")"
    echo "N: $(run scan "$w\\vexa.dll" "$w\\sigs.lib" "$w\\corpus" "$w\\small.txt")"
  done >"$work/small.txt.rounds"
  run calls "$w\\vexa.dll" "$w\\sigs.lib" "$w\\corpus\\00000.bin"
' _ "$work"

cat "$work/rounds.txt" "$work/small.txt.rounds"
best() { grep "$1" "$2" | sed -E 's/.* ([0-9.]+) ms .*/\1/' | sort -g | head -1; }
floor=$(best '^floor' "$work/rounds.txt")
readFloor=$(best '^read-floor' "$work/rounds.txt")
upperFloor=$(best '^upper' "$work/rounds.txt")
scan=$(best '^scan' "$work/rounds.txt")
few=$(best '^10:' "$work/small.txt.rounds")
many=$(best '^N:' "$work/small.txt.rounds")
echo "corpus: read floor ${readFloor} ms, map floor ${floor} ms, map/read $(echo "scale=3; $floor / $readFloor" | bc)"
echo "corpus: scan ${scan} ms, against the read floor $(echo "scale=3; $scan / $readFloor" | bc), against the map floor $(echo "scale=3; $scan / $floor" | bc)"
if grep -q '^compare' "$work/rounds.txt"; then
  compare=$(best '^compare' "$work/rounds.txt")
  echo "corpus: compare DLL ${compare} ms, against the read floor $(echo "scale=3; $compare / $readFloor" | bc)"
fi
echo "corpus: floor with upper-cased paths ${upperFloor} ms, scan against it $(echo "scale=3; $scan / $upperFloor" | bc)"
echo "small files: ${signatures} signatures ${many} ms, 10 signatures ${few} ms, ratio $(echo "scale=3; $many / $few" | bc)"
