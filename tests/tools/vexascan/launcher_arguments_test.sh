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
expect $'scan\n--lang\nen_GB.UTF-8\n--worker-launcher\n'"$lane"$'\n--show-as\nx.lib\n--lib\n'"$w"$'\\x.lib\n--show-as\n/opt/y.lib\n--lib\nZ:\\opt\\y.lib\n--profile\nflagged\n-j\n4\n--show-as\n/\nZ:\\' \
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

# After "--" every argument is a path, also one named like an option; "-"
# is standard input. (The launcher once made a bare name "--show-as -h
# Z:\...", which vexascan read as a help option: usage, exit 0, no scan.)
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n--show-as\n-h\n'"$w"$'\\-h\n--show-as\n--help\n'"$w"$'\\--help\n--show-as\n--action=delete\n'"$w"$'\\--action=delete\n--show-as\nevil.com\n'"$w"$'\\evil.com\n-' \
  scan -- -h --help --action=delete evil.com -
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n\n-r' scan "" -r  # for vexascan to refuse
expect $'check\n--lang\nC\n--\n-h' check -- -h

# Every option of vexascan's list that takes a value takes it in both forms,
# whatever the value looks like, and the operand after it stays a path;
# the value of a path option is a Wine path. The list is the one vexascan
# is built from.
while read -r long short value commands; do
  case "$long" in ''|'#'*) continue ;; esac
  [ "$value" = - ] && continue
  for v in x.txt -h; do
    case "$value" in
      path) converted=$'--'"$long"$'\n'"$w\\$v" ;;
      shown-path) converted=$'--show-as\n'"$v"$'\n--'"$long"$'\n'"$w\\$v" ;;
      *) converted=$'--'"$long"$'\n'"$v" ;;
    esac
    expected=$'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n'"$converted"$'\n--show-as\nd\n'"$w"$'\\d'
    expect "$expected" scan "--$long" "$v" d
    expect "$expected" scan "--$long=$v" d
    [ "$short" = - ] && continue
    expect "${expected/--$long/-$short}" scan "-$short" "$v" d
    expect "${expected/--$long/-$short}" scan "-$short$v" d
  done
  # A Windows path passes as it is.
  [ "$value" = path ] && expect $'undo\n--lang\nC\n--'"$long"$'\nC:\\j.txt' undo "--$long=C:\\j.txt"
done <"$root/tools/vexascan/options.txt"

# Short options combine; the last may take a value, in the cluster or after
# it. A cluster with a letter vexascan does not know goes as it is.
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n-r\n-i\n-j\n4\n--show-as\nd\n'"$w"$'\\d' scan -rij4 d
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n-r\n-j\n4\n--show-as\nd\n'"$w"$'\\d' scan -rj 4 d
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n-rx\n--show-as\nd\n'"$w"$'\\d' scan -rx d
expect $'scan\n--lang\nC\n--worker-launcher\n'"$lane"$'\n--bogus\n--lib\n\n--show-as\nd\n'"$w"$'\\d' scan --bogus --lib= d

echo "$((cases - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
