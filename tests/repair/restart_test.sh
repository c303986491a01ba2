#!/usr/bin/env bash
# restart_test.sh WITH_PREFIX WINE_EXEC NT_PROGRAM 9X_PROGRAM: schedules
# restart operations in both personalities, restarts the prefix and checks
# that the restart carried them out. It needs a prefix of its own: the
# restart would act on every other test's schedule too.
set -euo pipefail
if [ -z "${VEXA_RESTART_PREFIX:-}" ]; then
  export VEXA_RESTART_PREFIX=1
  exec "$1" bash "$0" "$@"
fi
wine_exec=$2 nt=$3 w9x=$4
# One session from the schedule to the check: a new session would carry
# the operations out by itself when it starts.
wineserver -p
"$wine_exec" reg add "HKCU\\Software\\Wine\\AppDefaults\\$(basename "$w9x")" /v Version /d win98 /f >/dev/null
"$wine_exec" "$nt" --gtest_filter=RestartSchedule.BeforeRestart --gtest_color=no
"$wine_exec" "$w9x" --gtest_filter=RestartSchedule.BeforeRestart --gtest_color=no
wine wineboot -r
"$wine_exec" "$nt" --gtest_filter=RestartSchedule.AfterRestart --gtest_color=no
"$wine_exec" "$w9x" --gtest_filter=RestartSchedule.AfterRestart --gtest_color=no
