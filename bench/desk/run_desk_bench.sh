#!/usr/bin/env bash
# run_desk_bench.sh [TREE] [JOBS...]: the window's scan against `vexascan
# scan -r` over TREE (default /usr/share) at the same -j (default 2 4 8),
# both as ./vexa runs them (each worker in a Wine session of its own), both
# timed as whole programs from their start to the scan's end and as the
# scan alone (vexascan's own time; the window's from "Scanning" to its end
# on the status line), the best of three rounds; and, in a round of its
# own, the round trip of a message to the window during its scan (50th and
# 99th percentile). Runs under a virtual display in a fresh prefix.
# Uses the Windows build in $VEXA_WIN_BUILD (default build/win).
set -euo pipefail
cd "$(dirname "$0")/../.."
tree=${1:-/usr/share}
shift || true
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(2 4 8)
win=${VEXA_WIN_BUILD:-build/win}

[ -f "$win/CMakeCache.txt" ] || cmake -S . -B "$win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win" -j"$(nproc)" --target vexascan vexadesk >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-desk.XXXXXX")
trap 'rm -rf "$work"' EXIT
i686-w64-mingw32-g++-posix -std=c++17 -O2 -municode -I. -Iinclude -o "$work/desk_bench.exe" \
  bench/desk/desk_bench.cpp tests/tools/vexadesk/desk_window.cpp -static

# shellcheck disable=SC2016
xvfb-run -a scripts/with-wine-prefix bash -c '
  set -euo pipefail
  work=$1 tree=$2 bin=$3 lane=$4
  shift 4
  lane=$(winepath -w "$lane") tree=$(winepath -w "$tree")
  now() { date +%s%N; }
  scan() {  # scan N: prints "scan N FILES MS SCAN_MS"
    local t0 t1 summary
    t0=$(now)
    summary=$({ wine "$bin/vexascan.exe" scan -r --infected --json -j "$1" --worker-launcher "$lane" "$tree" 2>/dev/null || true; } | tail -1)
    t1=$(now)
    echo "scan $1 $(echo "$summary" | sed -E "s/.*\"files\":([0-9]+),.*\"errors\":([0-9]+).*\"seconds\":([0-9.]+).*/\1 \2 \3/" |
      awk -v ms=$(( (t1 - t0) / 1000000 )) "{printf \"%d %d %.0f\", \$1 + \$2, ms, \$3 * 1000}")"
  }
  desk() { wine "$work/desk_bench.exe" "$1" "$(winepath -w "$bin/vexadesk.exe")" "$2" "$tree" "$lane" | tr -d "\r"; }
  scan 2 >/dev/null  # warm-up: the page cache and the directory caches
  for n in "$@"; do
    for round in 1 2 3; do scan "$n"; desk speed "$n"; done
    desk latency "$n" | sed "s/^desk/trip/"
  done
' _ "$work" "$tree" "$(cd "$win/bin" && pwd)" "$(pwd)/scripts/wine-lane" "${jobs[@]}" >"$work/rounds.txt"

echo "Machine: $(nproc) cores. $tree, the best of three rounds each (whole program; the scan alone in brackets)."
printf '%-4s %7s %15s %15s %15s %9s %9s\n' -j files "vexascan ms" "window ms" window/vexascan "p50 trip" "p99 trip"
for n in "${jobs[@]}"; do
  read -r files scan_ms scan_only < <(awk -v n="$n" '$1 == "scan" && $2 == n { if (!b || $4 < b) { b = $4; f = $3 }
                                                    if (!s || $5 < s) s = $5 } END { print f, b, s }' "$work/rounds.txt")
  read -r desk_ms desk_only < <(awk -v n="$n" '$1 == "desk" && $2 == n { if (!b || $4 < b) b = $4
                                               if (!s || $5 < s) s = $5 } END { print b, s }' "$work/rounds.txt")
  read -r p50 p99 < <(awk -v n="$n" '$1 == "trip" && $2 == n { print $6, $7 }' "$work/rounds.txt")
  printf '%-4s %7s %7s [%5s] %7s [%5s] %6.2fx [%5.2fx] %7.1fms %7.1fms\n' "$n" "$files" "$scan_ms" "$scan_only" \
    "$desk_ms" "$desk_only" "$(echo "$desk_ms / $scan_ms" | bc -l)" "$(echo "$desk_only / $scan_only" | bc -l)" \
    "$(echo "$p50 / 1000" | bc -l)" "$(echo "$p99 / 1000" | bc -l)"
done
sed 's/^/  round: /' "$work/rounds.txt"
