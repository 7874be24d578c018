#!/usr/bin/env bash
# The window zoruka.exe under wine as a screen reader reads it from another
# process, on the X server and window manager that
# tests/app/with_window_manager.sh gives: after a paste into the list, a
# typed key and Calculate, accessibility_spy.exe reads both fields' MSAA
# objects and UI Automation names and the list through the edit messages,
# and hears the list's value-change events.
#   accessibility_test.sh zoruka.exe accessibility_spy.exe
set -uo pipefail
zoruka="$1"
spy_exe="$2"
export WINEDEBUG=-all LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
for tool in wine xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is not installed (scripts/setup-debian.sh)"; exit 1; }
done

work="$(mktemp -d)"
pid=""
listener=""
finish() {
  [ -n "$listener" ] && kill "$listener" 2>/dev/null
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.5; }
clip() {
  printf "$1" >"$work/clip"
  xclip -selection clipboard -i "$work/clip"
  sleep 0.2
}
# Reads the window; a reading without it (a busy machine) is taken again.
spy() {
  local attempt
  for attempt in 1 2 3 4 5; do
    wine "$spy_exe" >"$work/spy" 2>/dev/null && grep -q '^msaa list ' "$work/spy" && return 0
    sleep 0.5
  done
  return 1
}
# expect REGEX WHAT: the last reading has a line matching it.
expect() {
  grep -E -q -- "$1" "$work/spy" || { fail "$2: no line matching $1 in"; sed 's/^/    /' "$work/spy"; }
}

export WINEPREFIX="$work/prefix"
mkdir -p "$WINEPREFIX"
wine wineboot -i >/dev/null 2>&1
wine "$zoruka" >/dev/null 2>&1 &
pid=$!
waited=0
until spy && grep -q '^window foreground=1$' "$work/spy"; do
  [ "$waited" -ge 60 ] && { fail "the window did not come up in front"; exit 1; }
  sleep 0.5
  waited=$((waited + 1))
done
sleep 1

# Another process listening for the list's value changes.
wine "$spy_exe" listen 12 >"$work/events" 2>/dev/null &
listener=$!
waited=0
until grep -q listening "$work/events" 2>/dev/null; do
  [ "$waited" -ge 40 ] && { fail "the listener did not start"; break; }
  sleep 0.25
  waited=$((waited + 1))
done

# The list (Tab from the button), a paste, a typed key taken back, F5.
# The first key after the window comes up in front can still be lost (once
# in CI, and every key after it then went to the button): Tab again, up to
# twice, when the list has not taken the focus within 3 s.
focused=0
for _ in 1 2 3; do
  key Tab
  for _ in 1 2 3 4 5 6; do
    spy && grep -q '^msaa list .* state=0x100004 ' "$work/spy" && { focused=1; break 2; }
    sleep 0.5
  done
done
[ "$focused" = 1 ] || { fail "Tab does not take the focus to the list"; sed 's/^/    /' "$work/spy"; }
clip '12\n3\n45\n0.5\n'
key ctrl+v
sleep 1
xdotool type --delay 100 7
sleep 1
key BackSpace
key F5
wait "$listener"
listener=""
grep -q -F 'event valuechange name=数値の一覧 value=12\r\n3\r\n45\r\n0.5\r\n' "$work/events" ||
  fail "no value change heard after the paste"
grep -q -F 'event valuechange name=数値の一覧 value=12\r\n3\r\n45\r\n0.5\r\n7' "$work/events" ||
  fail "no value change heard after typing"
[ "$failures" = 0 ] || sed 's/^/    /' "$work/events"

spy || fail "the spy could not read the window"
# MSAA: roles (42 editable text, 43 push button), names, states (focusable
# 0x100000, focused 0x4), the place of the client area, values.
expect '^msaa list role=42 name=数値の一覧 state=0x1000(00|04) location=([0-9,x-]+) value=12\\r\\n3\\r\\n45\\r\\n0\.5\\r\\n client=\2$' "the list to MSAA"
expect '^msaa total role=42 name=合計 state=0x1000(00|04) location=([0-9,x-]+) value=60\.5 client=\2$' "the total to MSAA"
# The button is the system's: Windows' proxy says push button (43), wine's
# a plain client (10); either names it by its caption.
expect '^msaa button role=(43|10) name=計算 ' "the button to MSAA"
# UI Automation: ControlType Edit (50004) and the names.
expect '^uia list type=50004 name=数値の一覧 focusable=1$' "the list to UI Automation"
expect '^uia total type=50004 name=合計 focusable=1$' "the total to UI Automation"
# The edit messages, with buffers in the spy's process: as the field
# answers them in its own (list_field_test.cpp), the lines unwrapped.
expect '^edit text=12\\r\\n3\\r\\n45\\r\\n0\.5\\r\\n$' "WM_GETTEXT"
expect '^edit sel=([0-9]+,[0-9]+) packed=\1$' "EM_GETSEL, by pointers and packed"
expect '^edit lines=5 first=0 caretline=[0-4]$' "EM_GETLINECOUNT, EM_GETFIRSTVISIBLELINE, EM_LINEFROMCHAR(-1)"
expect '^edit rect=2,0,([0-9]+),([0-9]+) client=([0-9]+)x\2$' "EM_GETRECT"
height=""
for row in 0:0:2:12 1:4:1:3 2:7:2:45 3:11:3:0.5 4:16:0:; do
  IFS=: read -r line index length text <<<"$row"
  expect "^edit line=$line index=$index length=$length fromchar=$line getline=${text//./\\.} pos=2,[0-9]+ charfrompos=$index,$line\$" \
    "line $line by EM_LINEINDEX, EM_LINELENGTH, EM_LINEFROMCHAR, EM_GETLINE, EM_POSFROMCHAR, EM_CHARFROMPOS"
  y="$(sed -nE "s/^edit line=$line .* pos=2,([0-9]+) .*/\1/p" "$work/spy")"
  [ "$line" = 1 ] && height="$y"
  [ -n "$height" ] && [ -n "$y" ] && [ "$y" != $((line * height)) ] && fail "EM_POSFROMCHAR puts line $line at y=$y"
done

# A dialog disables the window: the list is read-only (0x40) meanwhile.
key shift+Tab
key ctrl+a
clip '1\nabc\n'
key ctrl+v
key F5
sleep 1
spy
expect '^msaa list role=42 name=数値の一覧 state=0x1000(40|44) ' "the list while the error box is up"
key Return

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "accessibility tests passed"
