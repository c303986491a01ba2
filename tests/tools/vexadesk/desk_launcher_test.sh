#!/usr/bin/env bash
# The launcher's part for the window: `./vexa desk` turns Linux paths into
# Wine paths shown as written, passes the user's language and the workers'
# launcher; `./vexa desktop-entry` writes and removes the user's entry.
set -uo pipefail
source "$(dirname "$0")/../../../vexa"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
w="Z:${work//\//\\}"
lane="Z:${root//\//\\}\\scripts\\wine-lane"
{ export LC_ALL= LC_MESSAGES= LANG=zh_CN.UTF-8; } 2>/dev/null

args=()
convert_desk_arguments --check 2 --lib my.lib -j 3 "下载 文件夹" 'C:\windows' -- -odd
got=$(printf '%s\n' "${args[@]}")
want=$'--lang\nzh_CN.UTF-8\n--worker-launcher\n'"$lane"$'\n--linux-root\nZ:\n--check\n2\n--show-as\nmy.lib\n--lib\n'"$w"$'\\my.lib\n-j\n3\n--show-as\n下载 文件夹\n'"$w"$'\\下载 文件夹\nC:\\windows\n--show-as\n-odd\n'"$w"$'\\-odd'
[ "$got" = "$want" ] || fail "desk arguments: $(echo "$got" | tr '\n' ' ')"

# A journal named in Linux form is the file ./vexa undo --journal finds.
args=()
convert_desk_arguments --journal j.txt --lib 'C:\x.lib' --worker-launcher lane
got=$(printf '%s\n' "${args[@]:6}")
want="--journal"$'\n'"$w"$'\\j.txt\n--lib\nC:\\x.lib\n--worker-launcher\n'"$w"$'\\lane'
[ "$got" = "$want" ] || fail "desk path options: $(echo "$got" | tr '\n' ' ')"

export XDG_DATA_HOME="$work/data"
desktop_entry >/dev/null
entry="$XDG_DATA_HOME/applications/vexa-desk.desktop"
[ -f "$entry" ] || fail "no desktop entry written"
grep -qx "Exec=\"$root/vexa\" desk %F" "$entry" || fail "the entry does not start ./vexa desk with the chosen files"
grep -q '^MimeType=inode/directory;' "$entry" || fail "the entry is not offered for folders"
desktop_entry --remove >/dev/null
[ ! -e "$entry" ] || fail "the entry is still there after --remove"

[ "$failures" -eq 0 ] && echo "desk launcher: passed"
[ "$failures" -eq 0 ]
