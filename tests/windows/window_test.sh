#!/usr/bin/env bash
# The window zoruka.exe under wine, on the X server and window manager that
# tests/app/with_window_manager.sh gives: keys by xdotool, the clipboard by
# xclip, every control read from outside by window_spy.exe. Once under a
# Japanese locale and once under a German one, whose decimal separator is
# ",". Each locale in a wine prefix of its own.
#   window_test.sh zoruka.exe window_spy.exe
set -uo pipefail
zoruka="$1"
spy_exe="$2"
export WINEDEBUG=-all
for tool in wine xdotool xclip iconv; do
  command -v "$tool" >/dev/null || { echo "FAIL $tool is not installed (scripts/setup-debian.sh)"; exit 1; }
done

work="$(mktemp -d)"
pid=""
finish() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
failures=0
fail() {
  echo "FAIL [$locale] $*"
  failures=$((failures + 1))
}

# Reads the window once. A reading that fails or finds no window of the
# program (a busy machine has given both, now and then) is taken again.
# The spy runs under the prefix's locale: wine rewrites a prefix's Region
# settings for the locale of each program it starts, so a spy under another
# one would change the separator under the window while it starts.
spy() {
  local attempt
  for attempt in 1 2 3; do
    LANG="$locale" LC_ALL="$locale" wine "$spy_exe" >"$work/spy" 2>/dev/null && [ -s "$work/spy" ] && return 0
    sleep 0.2
  done
  return 1
}
# The line of the spy's last reading that matches an extended regex.
line_of() { grep -E -m1 -- "$1" "$work/spy"; }
# wait_for REGEX [TENTHS]: until the window shows a line matching it, for up
# to TENTHS tenths of a second (15 s).
wait_for() {
  local waited=0
  until spy && line_of "$1" >/dev/null; do
    [ "$waited" -ge "${2:-150}" ] && return 1
    sleep 0.2
    waited=$((waited + 2))
  done
}
# expect REGEX WHAT: the window shows a line matching REGEX, now or within
# 3 s: the window takes what a key starts in its own time.
expect() {
  wait_for "$1" 30 || { fail "$2: no line matching $1 in"; sed 's/^/    /' "$work/spy"; }
}
key() { xdotool key --clearmodifiers "$@"; sleep 0.3; }
# Puts text (printf's format) on the X clipboard, from where wine takes it.
clip() {
  printf "$1" >"$work/clip"
  xclip -selection clipboard -i "$work/clip"
  sleep 0.2
}
# The focused control's id.
focused() { spy; grep -E -m1 ' focus ' "$work/spy" | sed -E 's/.* id=([0-9-]+) .*/\1/'; }
# An edit field's line: the total is the system's Edit, the list our TMemo.
edit_line() { spy; line_of "child (Edit|TMemo) id=$1 "; }
# The error box: its text, then OK.
expect_box() {
  wait_for '^window #32770 .*text=ゾルカ$' || { fail "$2: no error box"; return; }
  line_of "child Static id=65535 .*text=$(printf '%s' "$1" | sed 's/[][\\.*^$()+?{}|]/\\&/g')$" >/dev/null ||
    { fail "$2: the box says"; grep Static "$work/spy"; }
  key Return
  wait_for '^window TForm1 .*foreground' || fail "$2: the window is not back after the box"
}
start() {
  LANG="$locale" LC_ALL="$locale" wine "$zoruka" >/dev/null 2>&1 &
  pid=$!
  wait_for '^window TForm1 .*foreground' || { fail "the window did not come up"; return 1; }
}
# stop KEYS...: closes the window by the keys given; the program ends with 0.
stop() {
  key "$@"
  local waited=0
  while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 50 ]; do sleep 0.2; waited=$((waited + 1)); done
  if kill -0 "$pid" 2>/dev/null; then
    fail "$* did not end the program"
  else
    wait "$pid"
    local code=$?
    [ "$code" = 0 ] || fail "$* ended the program with $code"
  fi
  pid=""
}

for locale in ja_JP.UTF-8 de_DE.UTF-8; do
  if [ "$locale" = de_DE.UTF-8 ]; then sep=,; else sep=.; fi
  # A prefix of its own, made under the locale: wine writes the user's
  # Region settings (the separator among them) for the locale a prefix is
  # made under, as Windows does for the language it is installed in, and
  # applies them over the locale a program later starts under.
  export WINEPREFIX="$work/prefix-$locale"
  mkdir -p "$WINEPREFIX"
  LANG="$locale" LC_ALL="$locale" wine wineboot -i >/dev/null 2>&1
  start || continue

  # Start-up: captions, texts, place, no maximise box, the button focused;
  # the application's window keeps the title for the taskbar.
  expect '^window TForm1 at=200,107 size=145x[0-9]+ foreground text=ゾルカ$' "the window's caption and place"
  line_of '^window TForm1 .*maximizebox' >/dev/null && fail "the window has a maximise box"
  expect '^window TApplication .*text=ゾルカ$' "the taskbar's title"
  expect 'child Button id=300 .* focus text=計算$' "the button, focused"
  expect 'child Edit id=301 at=212,[0-9]+ size=121x20 sel=[0-9,]+ text=0\.0$' "the total"
  expect 'child TMemo id=302 .* size=121x129 sel=0,0 text=$' "the list"

  # Tab order: button, list (nothing selected), total (all selected).
  key Tab
  [ "$(focused)" = 302 ] || fail "Tab from the button goes to the list"
  edit_line 302 | grep -q ' sel=0,0 ' || fail "Tab selects in the list: $(edit_line 302)"
  key Tab
  [ "$(focused)" = 301 ] || fail "Tab from the list goes to the total"
  edit_line 301 | grep -q ' sel=0,3 ' || fail "Tab does not select the whole total: $(edit_line 301)"
  key Tab
  [ "$(focused)" = 300 ] || fail "Tab from the total goes back to the button"
  key shift+Tab
  [ "$(focused)" = 301 ] || fail "Shift+Tab from the button goes to the total"

  # Paste (Ctrl+V in the total field): the list takes the clipboard, each
  # lone LF and lone CR shown as the break the field shows; the total stays.
  clip "1${sep}5\n2${sep}25\r3\n"
  key ctrl+v
  expect "child TMemo id=302 .* text=1${sep}5\\\\r\\\\n2${sep}25\\\\r\\\\n3\\\\r\\\\n$" "Ctrl+V pastes, lone breaks shown"
  expect 'child Edit id=301 .* text=0\.0$' "Ctrl+V in the total leaves it"
  # Calculate by F5, from the total field.
  key F5
  expect "child Edit id=301 .* text=6${sep}75$" "F5 sums"
  # Copy total (Ctrl+C, from the list): the whole total on the clipboard.
  key shift+Tab
  key ctrl+c
  [ "$(xclip -selection clipboard -o)" = "6${sep}75" ] || fail "Ctrl+C copies $(xclip -selection clipboard -o)"
  edit_line 301 | grep -q ' sel=0,4 ' || fail "Ctrl+C does not select the total: $(edit_line 301)"
  edit_line 302 | grep -q "text=1${sep}5" || fail "Ctrl+C in the list changed it"

  # The button, clicked with the mouse.
  clip '10\n20\n'
  key ctrl+v
  spy
  read -r x y w h < <(line_of 'child Button id=300' | sed -E 's/.* at=([0-9]+),([0-9]+) size=([0-9]+)x([0-9]+) .*/\1 \2 \3 \4/')
  xdotool mousemove $((x + w / 2)) $((y + h / 2)) click 1
  sleep 0.3
  expect 'child Edit id=301 .* text=30$' "the button sums"

  # A bad line: the box, then that line selected, wherever the focus is.
  clip '1\nabc\n3\n'
  key ctrl+v
  key F5
  expect_box "'abc' は浮動小数点数ではありません." "a bad line"
  edit_line 302 | grep -q ' sel=3,6 ' || fail "the bad line is not selected: $(edit_line 302)"
  expect 'child Edit id=301 .* text=30$' "a failed sum leaves the total"
  # Overflow.
  clip '1e4932\n1e4932\n'
  key ctrl+v
  key F5
  expect_box "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ." "overflow"

  # Open by a typed path: the list, the caption; a missing file fails with
  # its full path and changes neither.
  printf "1${sep}5\n2${sep}5\n" >"$work/list.txt"
  winpath="Z:$(printf '%s' "$work" | tr / '\\')"
  key ctrl+o
  wait_for '^window #32770 .* text=開く' || wait_for '^window #32770 .*foreground' || fail "Ctrl+O shows no dialog"
  xdotool type --delay 10 "$winpath\\list.txt"
  key Return
  expect "^window TForm1 .*text=$(printf '%s' "$winpath" | sed 's/\\/\\\\/g')\\\\list\\.txt$" "the caption after Open"
  expect "child TMemo id=302 .* text=1${sep}5\\\\r\\\\n2${sep}5\\\\r\\\\n$" "the opened list, its LF shown as CR LF"
  key F5
  expect "child Edit id=301 .* text=4$" "the opened list sums"
  key ctrl+o
  wait_for '^window #32770 .*foreground' || fail "Ctrl+O shows no dialog"
  key ctrl+a
  xdotool type --delay 10 "$winpath\\missing.txt"
  key Return
  expect_box "ﾌｧｲﾙ $winpath\\missing.txt は開けません." "a missing file"
  expect "^window TForm1 .*text=.*list\\.txt$" "a failed open leaves the caption"

  # A file's text: UTF-8 as UTF-8, other bytes in the ANSI code page, which
  # is Shift-JIS under the Japanese locale.
  if [ "$locale" = ja_JP.UTF-8 ]; then
    printf '1\n２\n' >"$work/utf8.txt"
    printf '1\n２\n' | iconv -f UTF-8 -t SHIFT_JIS >"$work/sjis.txt"
    for file in utf8.txt sjis.txt; do
      key ctrl+o
      wait_for '^window #32770 .*foreground' || fail "Ctrl+O shows no dialog"
      key ctrl+a
      xdotool type --delay 10 "$winpath\\$file"
      key Return
      expect 'child TMemo id=302 .* text=1\\r\\n２\\r\\n$' "$file shows its text"
      key F5
      expect_box "'２' は浮動小数点数ではありません." "$file's line in the box"
    done
  fi

  # The list field's own keys: typing, Enter, Backspace; Shift+arrows
  # select, Ctrl+X cuts and Ctrl+Z brings it back; Tab leaves the field and
  # F5 sums what it shows.
  for _ in 1 2 3; do [ "$(focused)" = 302 ] || key Tab; done
  [ "$(focused)" = 302 ] || fail "Tab does not reach the list"
  key ctrl+a
  xdotool type --delay 20 "12"
  key Return
  xdotool type --delay 20 "3"
  key Return
  xdotool type --delay 20 "4x"
  key BackSpace
  expect 'child TMemo id=302 .* sel=8,8 text=12\\r\\n3\\r\\n4$' "Ctrl+A, typing, Enter and Backspace in the list"
  key shift+Left shift+Up
  expect 'child TMemo id=302 .* sel=4,8 text=' "Shift+Left and Shift+Up select"
  key ctrl+x
  expect 'child TMemo id=302 .* sel=4,4 text=12\\r\\n$' "Ctrl+X cuts the selection"
  key ctrl+z
  expect 'child TMemo id=302 .* text=12\\r\\n3\\r\\n4$' "Ctrl+Z brings it back"
  key ctrl+End
  key Escape
  expect 'child TMemo id=302 .* sel=8,8 text=12\\r\\n3\\r\\n4$' "Escape does nothing in the list"
  # The mouse: a click past the first line's end puts the caret there, a
  # Shift+click below the text extends to its end, a double click on the
  # first line's number selects it.
  spy
  read -r x y w h < <(line_of 'child TMemo id=302' | sed -E 's/.* at=([0-9]+),([0-9]+) size=([0-9]+)x([0-9]+) .*/\1 \2 \3 \4/')
  xdotool mousemove $((x + w - 30)) $((y + 6)) click 1
  sleep 0.3
  expect 'child TMemo id=302 .* sel=2,2 text=12' "a click past a line's end"
  xdotool mousemove $((x + w - 30)) $((y + h - 10)) keydown shift click 1 keyup shift
  sleep 0.3
  expect 'child TMemo id=302 .* sel=2,8 text=12' "Shift+click extends"
  xdotool mousemove $((x + 6)) $((y + 6)) click --repeat 2 --delay 50 1
  sleep 0.3
  expect 'child TMemo id=302 .* sel=0,2 text=12' "a double click selects the word"
  key Tab
  [ "$(focused)" = 301 ] || fail "Tab leaves the list for the total"
  key F5
  expect 'child Edit id=301 .* text=19$' "F5 sums what was typed"

  # Closing: the menu's Close, then (started again) Alt+F4; both end with 0.
  stop alt+f c
  start || continue
  stop alt+F4
  wineserver -k 2>/dev/null
done

[ "$failures" = 0 ] || { echo "$failures failures"; exit 1; }
echo "window tests passed"
