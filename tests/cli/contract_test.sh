#!/usr/bin/env bash
# zoruka-sum's contract: output, exit status and standard error, with files
# and standard input. Prints one line per failed check and a summary.
set -u
SUM="$(realpath "${ZORUKA_SUM:?set ZORUKA_SUM to the zoruka-sum binary}")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
passed=0
failed=0

# check NAME EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_STDERR -- COMMAND...
check() {
  local name="$1" want_status="$2" want_out="$3" want_err="$4"
  shift 5
  local out err status
  out="$(timeout 20 "$@" 2>"$work/stderr")"
  status=$?
  err="$(cat "$work/stderr")"
  if [ "$status" = "$want_status" ] && [ "$out" = "$want_out" ] && { [ "$want_err" = "*" ] || [ "$err" = "$want_err" ]; }; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAIL %s\n  status %s (want %s)\n  stdout [%s] (want [%s])\n  stderr [%s] (want [%s])\n' \
      "$name" "$status" "$want_status" "$out" "$want_out" "$err" "$want_err"
  fi
}

printf '1\n2\n3\n' >"$work/lf"
printf '1\r\n2\r\n3' >"$work/crlf"
printf '0.1\r0.2' >"$work/cr"
printf '10\n20' >"$work/no-final-break"
printf '5\n6\0\n9999 garbage\n' >"$work/zero"
printf '1\nabc\n2\n' >"$work/bad"
printf '1E308\n1E308\nabc\n' >"$work/overflow"
printf '' >"$work/empty"
printf '1\n\n2\n' >"$work/empty-line"
mkdir "$work/dir"
mkfifo "$work/fifo"

check "standard input" 0 "6" "" -- sh -c "'$SUM' <'$work/lf'"
check "LF file" 0 "6" "" -- "$SUM" "$work/lf"
check "CR LF file without a final break" 0 "6" "" -- "$SUM" "$work/crlf"
check "CR file, 80-bit sum" 0 "0.3" "" -- "$SUM" "$work/cr"
check "empty input" 0 "0" "" -- "$SUM" "$work/empty"
check "files follow each other; a file's last line ends at its end" 0 "36" "" -- "$SUM" "$work/no-final-break" "$work/lf"
check "zero byte drops the rest of that file only" 0 "17" "" -- "$SUM" "$work/zero" "$work/lf"
check "- is standard input among files" 0 "42" "" -- sh -c "'$SUM' '$work/lf' - '$work/lf' <'$work/no-final-break'"
check "a bad line names its file and line" 1 "" "zoruka-sum: $work/bad:2: 'abc' は浮動小数点数ではありません." -- "$SUM" "$work/bad"
check "an empty line is a line" 1 "" "zoruka-sum: $work/empty-line:2: '' は浮動小数点数ではありません." -- "$SUM" "$work/empty-line"
check "overflow names the line added, the later bad line never read" 1 "" "zoruka-sum: $work/overflow:2: 浮動小数点数のｵｰﾊﾞｰﾌﾛｰ." -- "$SUM" "$work/overflow"
check "missing file, path as given" 1 "" "zoruka-sum: ﾌｧｲﾙ no/such/file は開けません." -- "$SUM" "$work/lf" no/such/file
check "a directory is not openable" 1 "" "zoruka-sum: ﾌｧｲﾙ $work/dir は開けません." -- "$SUM" "$work/dir"
check "a FIFO is not openable and does not hang" 1 "" "zoruka-sum: ﾌｧｲﾙ $work/fifo は開けません." -- "$SUM" "$work/fifo"
check "the first failure in order wins" 1 "" "zoruka-sum: $work/bad:2: 'abc' は浮動小数点数ではありません." -- "$SUM" "$work/bad" no/such/file
check "each file counts its lines from 1, standard input as -" 1 "" "zoruka-sum: -:2: 'abc' は浮動小数点数ではありません." \
  -- sh -c "'$SUM' '$work/lf' '$work/crlf' - <'$work/bad'"
check "a file named as given, relative" 1 "" "zoruka-sum: ./bad:2: 'abc' は浮動小数点数ではありません." \
  -- sh -c "cd '$work' && '$SUM' ./bad"
check "the last line, without a break, on one thread" 1 "" "zoruka-sum: -:3: 'x' は浮動小数点数ではありません." \
  -- sh -c "printf '1\r2\r\nx' | '$SUM' --threads=1"
check "separator option" 0 "4,5" "" -- sh -c "printf '1,5\n3\n' | '$SUM' --separator ,"
check "separator option, = form" 0 "4,5" "" -- sh -c "printf '1,5\n3\n' | '$SUM' --separator=,"
check "dot with comma separator" 1 "" "zoruka-sum: -:1: '1.5' は浮動小数点数ではありません." -- sh -c "printf '1.5\n' | '$SUM' --separator ,"
check "locale separator" 0 "4,5" "" -- sh -c "printf '1,5\n3\n' | LC_ALL=de_DE.UTF-8 '$SUM'"
check "unknown locale falls back to ." 0 "4.5" "" -- sh -c "printf '1.5\n3\n' | LC_ALL=xx_XX.UTF-8 '$SUM'"
check "read bits" 0 "$(printf '3FFB:CCCCCCCCCCCCCCCD\n-\n8000:0000000000000000\n406C:C5371912364CE306')" "" \
  -- sh -c "printf '0.1\r\nabc\n-0\n1e33' | '$SUM' --read-bits"
check "read bits never fails on bad lines" 0 "$(printf -- '-\n-')" "" -- sh -c "printf '\n1e5000\n' | '$SUM' --read-bits"
check "one thread gives the same total" 0 "36" "" -- "$SUM" --threads=1 "$work/no-final-break" "$work/lf"
check "usage: threads out of range" 2 "" "*" -- "$SUM" --threads=0
check "usage: separator of two bytes" 2 "" "*" -- "$SUM" --separator ab
check "usage: missing separator" 2 "" "*" -- "$SUM" --separator
check "usage: unknown option" 2 "" "*" -- "$SUM" --frobnicate
# contains NAME TEXT PIECE...: each piece is in the text.
contains() {
  local name="$1" text="$2" piece
  shift 2
  for piece in "$@"; do
    case "$text" in
      *"$piece"*) passed=$((passed + 1)) ;;
      *) failed=$((failed + 1)); printf 'FAIL %s\n  [%s] not in:\n%s\n' "$name" "$piece" "$text" ;;
    esac
  done
}
help="$("$SUM" --help)"
check "help exits 0 and writes to standard output only" 0 "$help" "" -- "$SUM" --help
contains "help" "$help" \
  "Usage: zoruka-sum [--separator C] [--threads=N] [FILE...]" \
  "       zoruka-sum --read-bits [--separator C] [FILE...]" \
  "  --separator C " "  --threads=N " "  --read-bits " "  --help " "  --version " "Exit status: 0"
check "-h is --help" 0 "$help" "" -- "$SUM" -h
usage_error="$("$SUM" --frobnicate 2>&1 >/dev/null)"
contains "a wrong command line shows the usage" "$usage_error" "zoruka-sum: unknown option --frobnicate" "$help"
check "-- ends the options" 1 "" "zoruka-sum: ﾌｧｲﾙ --help は開けません." -- "$SUM" -- --help

# A line far longer than any buffer streams through in pieces.
{ printf '0.'; head -c 3000000 /dev/zero | tr '\0' '0'; printf '5\n1\n'; } >"$work/long"
check "a 3 MB line" 0 "1" "" -- "$SUM" "$work/long"
{ head -c 5000 /dev/zero | tr '\0' 'x'; printf '\n'; } >"$work/long-bad"
check "a long bad line" 1 "" "zoruka-sum: $work/long-bad:1: 結果が 4096 文字以上あります." -- "$SUM" "$work/long-bad"
{ printf '0.'; head -c 3000000 /dev/zero | tr '\0' '0'; printf '5\r\n1\r\n\r\n2\r\n'; } >"$work/long-then-empty"
check "lines after a 3 MB line are counted" 1 "" "zoruka-sum: $work/long-then-empty:3: '' は浮動小数点数ではありません." \
  -- "$SUM" "$work/long-then-empty"

# A total or a reading that cannot be written fails, with the reason.
check "write error" 1 "" "zoruka-sum: write error: No space left on device" -- sh -c "'$SUM' '$work/lf' >/dev/full"
check "write error of --read-bits" 1 "" "zoruka-sum: write error: No space left on device" \
  -- sh -c "'$SUM' --read-bits '$work/lf' >/dev/full"

# A line's control bytes reach a file or a pipe as they are; a terminal gets
# them quoted, so that the line cannot retitle or clear it.
printf '1\n\033]0;owned\a\033[2J\177\302\233x\n' >"$work/escapes"
check "control bytes to a file are unchanged" 1 "" \
  "zoruka-sum: $work/escapes:2: '$(printf '\033]0;owned\a\033[2J\177\302\233x')' は浮動小数点数ではありません." \
  -- "$SUM" "$work/escapes"
# script(1) gives the command a terminal for both its outputs, and ends
# lines with CR LF there.
on_terminal="$(script -qec "'$SUM' '$work/escapes'" /dev/null </dev/null | tr -d '\r')"
check "control bytes to a terminal are quoted" 0 \
  "zoruka-sum: $work/escapes:2: '\\x1B]0;owned\\x07\\x1B[2J\\x7F\\xC2\\x9Bx' は浮動小数点数ではありません." "" \
  -- printf '%s' "$on_terminal"

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
