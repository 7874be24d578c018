#!/usr/bin/env bash
# zoruka-sum.exe under wine against the Linux zoruka-sum, byte for byte:
# standard output, standard error and exit status, over the vector lists,
# the hostile inputs of the command's contract (CR LF, lone CR, Ctrl-Z,
# zero bytes, a missing file, a directory), standard input, and a file
# named in Japanese; each with standard input from a file and again through
# a pipe from a Linux process, which under wine ends as a 0-byte read; a
# pipe made by cmd; a writer that pauses; then on a console, where Japanese
# must show as text and control bytes quoted as on a terminal. Every run has
# a time limit: a reader that misses the end of its input fails, not hangs.
#   sum_test.sh LINUX_ZORUKA_SUM WINDOWS_ZORUKA_SUM LISTS_DIR
# Runs in $WINEPREFIX (tests/windows/run.sh makes a fresh one).
set -u
linux="$(realpath "$1")" windows="$(realpath "$2")" lists="$(realpath "$3")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# wine takes the command line's bytes as UTF-8 from the locale; "." is
# the separator of both sides.
export LC_ALL=C.UTF-8 WINEDEBUG=-all
passed=0
failed=0

# run SIDE HOW NAME ARGS...: SIDE's outputs into $work/NAME.SIDE.{out,err,status},
# in $work/files, with standard input $work/in, redirected from the file
# (HOW file) or written into a pipe by cat (HOW pipe).
# Once a Windows run has hung on a pipe, the later pipe runs are not made:
# each would hang as long, and the test fails anyway.
hung=0
run() {
  local side="$1" how="$2" name="$3" program status
  shift 3
  if [ "$side" = linux ]; then program=("$linux"); else program=(wine "$windows"); fi
  if [ "$side-$how-$hung" = windows-pipe-1 ]; then
    : >"$work/$name.$side.out"
    : >"$work/$name.$side.err"
    echo "not run: an earlier pipe hung" >"$work/$name.$side.status"
    return
  fi
  local attempt
  for attempt in 1 2; do
    if [ "$how" = file ]; then
      (cd "$work/files" && timeout 30 "${program[@]}" "$@" <"$work/in" >"$work/$name.$side.out" 2>"$work/$name.$side.err")
    else
      (cd "$work/files" && cat "$work/in" | timeout 30 "${program[@]}" "$@" >"$work/$name.$side.out" 2>"$work/$name.$side.err")
    fi
    status=$?
    # zoruka-sum never fails without a word, but on a busy machine wine now
    # and then ends a run with 1 and nothing written, the program's writing
    # of its diagnostic never reached (about 1 run in 2,400): such a run is
    # taken once more, and said so.
    if [ "$side" = windows ] && [ "$attempt" = 1 ] && [ "$status" != 0 ] && [ "$status" != 124 ] &&
      [ ! -s "$work/$name.$side.out" ] && [ ! -s "$work/$name.$side.err" ]; then
      echo "note: $name: wine ended with $status and no output; run again"
      continue
    fi
    break
  done
  if [ "$status" = 124 ] && [ "$side-$how" = windows-pipe ]; then hung=1; fi
  echo "$status" >"$work/$name.$side.status"
}

# compare NAME RESULT ARGS...: both sides gave RESULT the same three results.
compare() {
  local name="$1" result="$2" what ok=1
  shift 2
  for what in out err status; do
    if ! cmp -s "$work/$result.linux.$what" "$work/$result.windows.$what"; then
      ok=0
      printf 'FAIL %s (%s): zoruka-sum %s\n  Linux:   %s\n  Windows: %s\n' "$name" "$what" "$*" \
        "$(od -An -c "$work/$result.linux.$what" | head -4)" "$(od -An -c "$work/$result.windows.$what" | head -4)"
    fi
  done
  if [ "$ok" = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
}

# same NAME STDIN_BYTES ARGS...: both sides give the same three results, with
# standard input from a file, and when the case gives standard input (bytes,
# or no arguments) through a pipe too.
cases=0
same() {
  local name="$1" input="$2" how hows=(file)
  shift 2
  cases=$((cases + 1))
  printf '%b' "$input" >"$work/in"
  if [ -n "$input" ] || [ $# -eq 0 ]; then hows+=(pipe); fi
  for how in "${hows[@]}"; do
    run linux "$how" "case$cases.$how" "$@"
    run windows "$how" "case$cases.$how" "$@"
    compare "$name, standard input from a $how" "case$cases.$how" "$@"
  done
}

mkdir -p "$work/files/lists" "$work/files/dir"
cp "$lists"/*.txt "$work/files/lists/"
for list in "$lists"/*.txt; do
  name="lists/$(basename "$list")"
  same "$name" "" "$name"
  same "$name-read-bits" "" --read-bits "$name"
  same "$name-stdin-one-thread" "$(sed 's/\\/\\\\/g' "$list")" --threads=1
done

cd "$work/files"
printf '1\r\n2\r\n3' >crlf
printf '0.1\r0.2\r' >cr
printf '1\r\n2\n\x1a3\n' >ctrl-z
printf '\x1a\n' >ctrl-z-alone
printf '5\n6\0\n9999 garbage\n' >zero
printf '1\nabc\n2\n' >bad
printf '1\n\n2\n' >empty-line
printf '1E308\n1E308\nabc\n' >overflow
printf '' >empty
printf '1\n\033]0;owned\a\033[2J\177\302\233x\n' >escapes
printf '12\n3,5\n' >comma
printf '1\nゾルカ\n' >'ゾルカの列.txt'
{ printf '0.'; head -c 3000000 /dev/zero | tr '\0' '0'; printf '5\r\n1\r\n\r\n2\r\n'; } >long-then-empty
cd - >/dev/null

while IFS='|' read -r name input args; do
  # shellcheck disable=SC2086  # the arguments are split at spaces on purpose
  same "$name" "$input" $args
done <<'CASES'
CR LF||crlf
lone CR||cr
Ctrl-Z is a byte like any other||ctrl-z
Ctrl-Z alone on a line||ctrl-z-alone
a zero byte ends a file||zero crlf
a bad line||bad
an empty line||empty-line
overflow||overflow
an empty file||empty
control bytes to a file||escapes
comma separator||--separator , comma
dot separator on the comma list||comma
missing file||crlf no/such/file
a directory||dir
files and standard input|7\r\n8\r|crlf - cr
standard input with CR LF and Ctrl-Z|1\r\n2\n\x1a3\r|
standard input read bits|0.1\r\nabc\n-0\n1e33|--read-bits
an empty standard input||
zero byte on standard input|4\n5\0\n6|
a 3 MB line, lines after it counted||long-then-empty
usage: unknown option||--frobnicate
usage: threads||--threads=9
usage: separator of two bytes||--separator ab
help||--help
version||--version
-- ends the options||-- --help
CASES
# Names with spaces, and in Japanese, as one argument each.
same "a file named in Japanese" "" "ゾルカの列.txt"
same "a Japanese name that is missing" "" "ゾルカ.txt"
cp "$work/files/crlf" "$work/files/with space"
same "a name with a space" "" "with space" cr

# A pipe that cmd makes between two Windows programs, typed as a user types
# it, the program found in the current folder; its end is a broken pipe on
# Windows. cmd gives the status of the pipe's last program. Then NUL as
# standard input, an empty input.
cp "$windows" "$work/files/zoruka-sum.exe"
# through_cmd NAME LINUX_INPUT CMD_LINE
through_cmd() {
  cases=$((cases + 1))
  (cd "$work/files" && timeout 30 "$linux" <"$2" >"$work/case$cases.linux.out" 2>"$work/case$cases.linux.err")
  echo $? >"$work/case$cases.linux.status"
  (cd "$work/files" && timeout 30 wine cmd /c "$3" </dev/null >"$work/case$cases.windows.out" 2>"$work/case$cases.windows.err")
  echo $? >"$work/case$cases.windows.status"
  compare "$1" "case$cases"
}
first_list="$(cd "$work/files" && ls lists | head -1)"
through_cmd "CR LF through cmd's type |" "$work/files/crlf" "type crlf | zoruka-sum.exe"
through_cmd "a list through cmd's type |" "$work/files/lists/$first_list" "type lists\\$first_list | zoruka-sum.exe"
through_cmd "a bad line through cmd's type |" "$work/files/bad" "type bad | zoruka-sum.exe"
through_cmd "standard input from NUL" /dev/null "zoruka-sum.exe < NUL"

# A writer that pauses before the end of a line and again before the end
# of input: a reader must wait for the rest, and then see the end.
for side in linux windows; do
  if [ "$side" = linux ]; then program=("$linux"); else program=(wine "$windows"); fi
  { printf '0.1\n0.'; sleep 1; printf '2\n1e'; sleep 1; printf '3\n'; } |
    timeout 30 "${program[@]}" >"$work/slow.$side.out" 2>"$work/slow.$side.err"
  echo $? >"$work/slow.$side.status"
done
compare "a writer that pauses" slow
grep -qx '1000.3' "$work/slow.linux.out" || { failed=$((failed + 1)); echo "FAIL a writer that pauses: Linux gave $(cat "$work/slow.linux.out")"; }

# The console: script(1) gives wine's console a pseudo-terminal. Without
# its escapes and CRs, the Japanese message shows as text (bytes through
# the console's code page would not) and the control bytes are quoted.
on_console="$(cd "$work/files" && script -qec "wine '$windows' escapes ゾルカの列.txt" /dev/null </dev/null |
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')"
for piece in "zoruka-sum: escapes:2: '\\x1B]0;owned\\x07\\x1B[2J\\x7F\\xC2\\x9Bx' は浮動小数点数ではありません."; do
  if [[ "$on_console" == *"$piece"* ]]; then passed=$((passed + 1)); else
    failed=$((failed + 1)); printf 'FAIL on a console: [%s] not in:\n%s\n' "$piece" "$on_console"; fi
done
on_console="$(cd "$work/files" && script -qec "wine '$windows' ゾルカの列.txt" /dev/null </dev/null |
  sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r')"
piece="zoruka-sum: ゾルカの列.txt:2: 'ゾルカ' は浮動小数点数ではありません."
if [[ "$on_console" == *"$piece"* ]]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); printf 'FAIL on a console: [%s] not in:\n%s\n' "$piece" "$on_console"; fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
