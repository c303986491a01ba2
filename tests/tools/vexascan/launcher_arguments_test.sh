#!/usr/bin/env bash
# The launcher's argument conversion: which arguments are Linux paths that
# must reach vexascan.exe as Wine paths (with the path as written, for
# vexascan to show it so again), which pass unchanged, and the user's
# language passed along.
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

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/real folder"
ln -s "$work/real folder" "$work/link"
cd "$work"
w="Z:${work//\//\\}"
# Every scan names the launcher of its workers' own Wine sessions.
lane="Z:${root//\//\\}\\scripts\\wine-lane"

# (bash warns of locales not installed here; they are only texts to pass on)
{ export LC_ALL= LC_MESSAGES= LANG=en_GB.UTF-8; } 2>/dev/null
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n-r\n--show-as\na b\n'"$w"$'\\a b\n--show-as\n/etc/\nZ:\\etc' scan -r "a b" /etc/
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n--show-as\nx.lib\n--lib\n'"$w"$'\\x.lib\n--show-as\n/opt/y.lib\n--lib=Z:\\opt\\y.lib\n--profile\nflagged\n-j\n4\n--show-as\n/\nZ:\\' \
  scan --lib x.lib --lib=/opt/y.lib --profile flagged -j 4 /
# A leading dash after "--" is a name; Windows paths pass as they are.
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n--lib\nC:\\x.lib\n--show-as\n-r\n'"$w"$'\\-r\nC:\\windows' \
  scan --lib 'C:\x.lib' -- -r 'C:\windows'
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n--show-as\n样本/木马.exe\n'"$w"$'\\样本\\木马.exe' scan 样本/木马.exe
# A symlink keeps its own name: the results show it as typed.
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n--show-as\nlink/x\n'"$w"$'\\link\\x\n--show-as\n../\nZ:'"$(dirname "$work" | tr / '\\')" \
  scan link/x ../
{ export LC_MESSAGES=zh_CN.UTF-8; } 2>/dev/null  # LC_ALL, then LC_MESSAGES, then LANG
expect $'check\n--lang\nzh_CN.UTF-8\n--json\n3' check --json 3
{ export LC_ALL=de_DE.UTF-8; } 2>/dev/null
expect $'info\n--lang\nde_DE.UTF-8\n--show-as\nx.lib\n--lib\n'"$w"$'\\x.lib' info --lib x.lib
{ export LC_ALL= LC_MESSAGES= LANG=; } 2>/dev/null
expect $'info\n--lang\nC' info
expect $'--version' --version

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
