#!/usr/bin/env bash
# zoruka.exe started on a system of 144 DPI, read from outside by
# window_spy.exe: the window's place, its client area and the controls are
# those of 96 DPI scaled by 1.5 (a value of half a pixel either way). The
# system's DPI is the user's desktop setting LogPixels, read when a program
# starts; the prefix is the test's own. Runs on the X server and window
# manager that tests/app/with_window_manager.sh gives.
#   window_dpi_test.sh zoruka.exe window_spy.exe
set -uo pipefail
zoruka="$1"
spy_exe="$2"
export WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
command -v wine >/dev/null || { echo "FAIL wine is not installed (scripts/setup-debian.sh)"; exit 1; }

work="$(mktemp -d)"
export WINEPREFIX="$work/prefix"
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
wine wineboot -i >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1

wine "$zoruka" >/dev/null 2>&1 &
pid=$!
waited=0
until wine "$spy_exe" >"$work/spy" 2>/dev/null && grep -q '^window TForm1 .*foreground' "$work/spy"; do
  [ "$waited" -ge 75 ] && { echo "FAIL the window did not come up"; exit 1; }
  sleep 0.2
  waited=$((waited + 1))
done

# Each line's place as "x y w h"; the controls' relative to the client area.
place() { grep -E -m1 -- "$1" "$work/spy" | sed -E 's/.* at=(-?[0-9]+),(-?[0-9]+) size=([0-9]+)x([0-9]+).*/\1 \2 \3 \4/'; }
failures=0
# near WHAT ACTUAL EXPECTED: 96 DPI's value times 1.5, exact or rounded
# either way.
near() {
  local twice=$(($3 * 3))
  if [ $(($2 * 2)) -lt $((twice - 1)) ] || [ $(($2 * 2)) -gt $((twice + 1)) ]; then
    echo "FAIL $1 is $2, not about 1.5 × $3"
    failures=$((failures + 1))
  fi
}
read -r wx wy _ _ < <(place '^window TForm1 ')
read -r cx cy cw ch < <(grep -E -A1 '^window TForm1 ' "$work/spy" | tail -n 1 |
  sed -E 's/.* at=(-?[0-9]+),(-?[0-9]+) size=([0-9]+)x([0-9]+).*/\1 \2 \3 \4/')
near "the window's left" "$wx" 200
near "the window's top" "$wy" 107
near "the client area's width" "$cw" 137
near "the client area's height" "$ch" 209
# id, and left, top, width, height at 96 DPI.
while read -r id left top width height; do
  read -r x y w h < <(place "child [A-Za-z]+ id=$id ")
  near "control $id's left" $((x - cx)) "$left"
  near "control $id's top" $((y - cy)) "$top"
  near "control $id's width" "$w" "$width"
  near "control $id's height" "$h" "$height"
done <<'TABLE'
300 8 8 121 33
301 8 48 121 20
302 8 72 121 129
TABLE
if [ "$failures" != 0 ]; then
  sed 's/^/    /' "$work/spy"
  exit 1
fi
echo "the window at 144 DPI: passed"
