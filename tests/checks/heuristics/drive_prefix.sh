#!/usr/bin/env bash
# drive_prefix.sh WINE_EXEC PROGRAM [ARGS...]: runs a test program of the
# drive heuristics in a throwaway prefix of its own, with drives made for it:
#   C:        the prefix's own drive
#   D:, E:    fixed drives, empty folders of this run
#   F:        a CD drive, G: a network drive, A: and B: (never looked at)
#   Y:        the program's own folder, as a network drive (never looked at)
# and without Z:, which maps the whole Linux file system. HOME is a folder of
# this run before the prefix is made, so the documents folder (a link into
# HOME) never reaches the user's own home. Everything goes when it ends.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "${1:-}" = --inside ]; then
  shift
  wine_exec=$1 program=$2
  shift
  devices="$WINEPREFIX/dosdevices"
  rm -f "$devices/z:"
  for letter in a b d e f g; do
    ln -sfn "$VEXA_DRIVES/$letter" "$devices/$letter:"
  done
  # Without Z: the program needs a drive of its own to be found on.
  ln -sfn "$(cd "$(dirname "$program")" && pwd)" "$devices/y:"
  for drive in f:=cdrom g:=network y:=network; do
    "$wine_exec" reg add 'HKLM\Software\Wine\Drives' /v "${drive%%=*}" /d "${drive#*=}" /f >/dev/null
  done
  # Drive types are read when a session starts: end this one.
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  cd "$WINEPREFIX/drive_c"
  exec "$wine_exec" "$@"
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/vexa-drives.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
for letter in a b d e f g; do mkdir -p "$work/drives/$letter"; done
export HOME="$work/home" VEXA_DRIVES="$work/drives"
"$here/../../../scripts/with-wine-prefix" bash "$here/drive_prefix.sh" --inside "$@"
