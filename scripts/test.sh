#!/usr/bin/env bash
# The test command: installs what is missing, builds everything (Windows
# build with mingw, native build with sanitizers and fuzzers, benchmarks),
# runs the native tests, the Windows tests under Wine in a throwaway prefix,
# and a short run of every fuzz target.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

cmake -S . -B build/win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win -j"$jobs"

cmake -S . -B build/native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXA_SANITIZE=ON -DVEXA_FUZZ=ON >/dev/null
cmake --build build/native -j"$jobs"

cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DVEXA_BENCH=ON >/dev/null
cmake --build build/bench -j"$jobs"

echo "== native tests (ASan, UBSan)"
ctest --test-dir build/native --output-on-failure -j"$jobs"

echo "== Windows tests (Wine, code page 936)"
# A test that hangs fails after ten minutes instead of holding the run.
scripts/with-wine-prefix ctest --test-dir build/win --output-on-failure -j4 --timeout 600

echo "== fuzz targets (short run)"
scripts/fuzz.sh "${VEXA_FUZZ_SECONDS:-20}"
echo "== all tests passed"
