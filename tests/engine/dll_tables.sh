#!/usr/bin/env bash
# dll_tables.sh OBJDUMP DLL: vexa.dll exports exactly DllGetClassObject and
# DllCanUnloadNow, and imports nothing but system DLLs (no compiler runtime
# DLL may be needed beside it).
set -euo pipefail
objdump=$1 dll=$2
dump=$("$objdump" -p "$dll")

exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]\+\([^[:space:]]\+\)$/\1/p' | sort | tr '\n' ' ')
if [ "$exports" != "DllCanUnloadNow DllGetClassObject " ]; then
  echo "unexpected export table: '$exports'" >&2
  exit 1
fi

allowed=" KERNEL32.DLL USER32.DLL ADVAPI32.DLL OLEAUT32.DLL OLE32.DLL SHELL32.DLL VERSION.DLL MSVCRT.DLL "
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no import table found" >&2; exit 1; }
status=0
for name in $imports; do
  upper=$(printf '%s' "$name" | tr '[:lower:]' '[:upper:]')
  case "$allowed" in
    *" $upper "*) ;;
    *) echo "imports a DLL that is not a system DLL: $name" >&2; status=1 ;;
  esac
done
exit $status
