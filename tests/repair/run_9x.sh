#!/usr/bin/env bash
# run_9x.sh WINE_EXEC PROGRAM [ARGS...]: runs a test program under Wine's
# win98 personality, set for that program's name alone.
set -euo pipefail
wine_exec=$1
program=$2
shift 2
"$wine_exec" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$program")" /v Version /d win98 /f >/dev/null
exec "$wine_exec" "$program" "$@"
