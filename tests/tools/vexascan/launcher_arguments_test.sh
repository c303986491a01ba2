#!/usr/bin/env bash
# The launcher's argument conversion: which arguments are Linux paths that
# must reach vexascan.exe as Wine paths, and which pass unchanged.
set -uo pipefail
source "$(dirname "$0")/../../../vexa"

cases=0
failures=0
expect() {  # expect "EXPECTED ARGS (one per line)" ARG...
  local expected="$1"; shift
  cases=$((cases + 1))
  args=()
  convert_arguments "$@"
  local got
  got=$(printf '%s\n' "${args[@]}")
  if [ "$got" != "$expected" ]; then
    echo "FAIL: $*"; echo "  expected: $(echo "$expected" | tr '\n' ' ')"; echo "  got:      $(echo "$got" | tr '\n' ' ')"
    failures=$((failures + 1))
  fi
}

cd /tmp
expect $'scan\n-r\nZ:\\tmp\\a b\nZ:\\etc' scan -r "a b" /etc/
expect $'scan\n--lib\nZ:\\tmp\\x.lib\n--lib=Z:\\opt\\y.lib\n--profile\nflagged\nZ:\\' \
  scan --lib x.lib --lib=/opt/y.lib --profile flagged /
expect $'scan\n--\nZ:\\tmp\\-r\nC:\\windows' scan -- -r 'C:\windows'
expect $'scan\nZ:\\tmp\\样本\\木马.exe' scan 样本/木马.exe
expect $'check\n--json\n3' check --json 3
expect $'info\n--lib\nZ:\\tmp\\x.lib' info --lib x.lib
expect $'--version' --version

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
