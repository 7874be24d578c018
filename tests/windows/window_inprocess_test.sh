#!/usr/bin/env bash
# The window made inside window_inprocess_test.exe, in a wine prefix of its
# own: the tests change the user's Region settings and the system's DPI,
# which every program of a prefix reads. Runs on the X server and window
# manager that tests/app/with_window_manager.sh gives.
#   window_inprocess_test.sh window_inprocess_test.exe
set -uo pipefail
test_exe="$1"
export WINEDEBUG=-all LANG=C.UTF-8 LC_ALL=C.UTF-8
command -v wine >/dev/null || { echo "FAIL wine is not installed (scripts/setup-debian.sh)"; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
finish() {
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot -i >/dev/null 2>&1
failures=0
run() {
  echo "== $*"
  "$@"
  local code=$?
  [ "$code" = 0 ] || { echo "FAIL ended with $code"; failures=$((failures + 1)); }
}

# Everything but the setting changes, at the prefix's DPI (96).
run wine "$test_exe" --gtest_filter=-SettingChange.*
# The separator the user sets in the Region settings.
ZORUKA_SET_SEPARATOR="$(winepath -w "$2")" run wine "$test_exe" --gtest_filter=SettingChange.*

# Another DPI at start: the system's DPI is read from the user's desktop
# settings when a program starts.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
ZORUKA_EXPECTED_DPI=144 run wine "$test_exe" --gtest_filter=Window.IsLaidOutForTheSystemDpiAtStart

[ "$failures" = 0 ] || { echo "$failures runs failed"; exit 1; }
