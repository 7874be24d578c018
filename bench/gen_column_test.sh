#!/usr/bin/env bash
# The benchmark column is only a fair race if it is the same file every time
# and every tool reads the same numbers from it. Checks both on a short one.
#
#   gen_column_test.sh GEN_COLUMN ZORUKA_SUM
set -u
GEN="${1:?gen_column binary}"
SUM="${2:?zoruka-sum binary}"
export LC_ALL=C
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAIL $*"
  failed=1
}

lines=200000
"$GEN" "$lines" "$work/a" || fail "gen_column exited with $?"
"$GEN" "$lines" "$work/b" || fail "gen_column exited with $? on the second run"
"$GEN" "$lines" "$work/c" 7 || fail "gen_column exited with $? with a seed"
cmp -s "$work/a" "$work/b" || fail "two runs with the same seed differ"
cmp -s "$work/a" "$work/c" && fail "another seed gives the same column"
[ ! -e "$work/a.partial" ] || fail "the partial file was left behind"
[ "$(wc -l <"$work/a")" -eq "$lines" ] || fail "not $lines lines"

# Every shape of the mix is there: integers, amounts, 15-digit fractions,
# negatives; and nothing else.
integer='[1-9][0-9]{0,6}'
amount='(0|[1-9][0-9]{0,4})\.[0-9]{2}'
fraction='(0\.[0-9]{15}|[1-9]\.[0-9]{14}|[1-9][0-9]\.[0-9]{13}|[1-9][0-9]{2}\.[0-9]{12})'
for shape in integer amount fraction; do
  grep -qE "^-?${!shape}\$" "$work/a" || fail "no line of the shape $shape"
done
grep -q '^-' "$work/a" || fail "no negative"
others=$(grep -cvE "^-?($integer|$amount|$fraction)\$" "$work/a")
[ "$others" -eq 0 ] || fail "$others lines of another shape"

# zoruka-sum reads every line as a number, and the three tools that the
# benchmark races agree on the total up to their different roundings.
bad=$("$SUM" --read-bits --separator . "$work/a" | grep -c '^-$')
[ "$bad" -eq 0 ] || fail "zoruka-sum rejects $bad lines"
ours=$("$SUM" --separator . "$work/a") || fail "zoruka-sum exited with $?"
for tool in datamash mawk; do
  command -v "$tool" >/dev/null || { echo "SKIP $tool is not installed"; continue; }
  if [ "$tool" = datamash ]; then
    theirs=$(datamash sum 1 <"$work/a")
  else
    theirs=$(mawk '{s+=$1} END {printf "%.15g\n", s}' "$work/a")
  fi
  awk -v a="$ours" -v b="$theirs" 'BEGIN {d = a - b; if (d < 0) d = -d; m = a < 0 ? -a : a; exit !(d <= m * 1e-9)}' ||
    fail "$tool's total $theirs is not zoruka-sum's $ours"
done

[ "$failed" -eq 0 ] && echo "ok"
exit "$failed"
