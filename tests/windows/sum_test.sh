#!/usr/bin/env bash
# zoruka-sum.exe under wine against the Linux zoruka-sum, byte for byte:
# standard output, standard error and exit status, over the vector lists,
# the hostile inputs of the command's contract (CR LF, lone CR, Ctrl-Z,
# zero bytes, a missing file, a directory), standard input, and a file
# named in Japanese; then on a console, where Japanese must show as text and
# control bytes quoted as on a terminal.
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

# run SIDE NAME ARGS...: SIDE's outputs into $work/NAME.SIDE.{out,err,status},
# from $work/in (standard input) in $work/files.
run() {
  local side="$1" name="$2" program
  shift 2
  if [ "$side" = linux ]; then program=("$linux"); else program=(wine "$windows"); fi
  (cd "$work/files" && timeout 60 "${program[@]}" "$@" <"$work/in" >"$work/$name.$side.out" 2>"$work/$name.$side.err")
  echo $? >"$work/$name.$side.status"
}

# same NAME STDIN_BYTES ARGS...: both sides give the same three results.
cases=0
same() {
  local name="$1" input="$2" result
  shift 2
  cases=$((cases + 1))
  result="case$cases"
  printf '%b' "$input" >"$work/in"
  run linux "$result" "$@"
  run windows "$result" "$@"
  local what ok=1
  for what in out err status; do
    if ! cmp -s "$work/$result.linux.$what" "$work/$result.windows.$what"; then
      ok=0
      printf 'FAIL %s (%s): zoruka-sum %s\n  Linux:   %s\n  Windows: %s\n' "$name" "$what" "$*" \
        "$(od -An -c "$work/$result.linux.$what" | head -4)" "$(od -An -c "$work/$result.windows.$what" | head -4)"
    fi
  done
  if [ "$ok" = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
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
