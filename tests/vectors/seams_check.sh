#!/usr/bin/env bash
# zoruka-sum, in blocks on threads, over the list with a line across every
# seam of its blocks, against the line-by-line total kept with the vectors.
#   seams_check.sh VECTOR_TOOL ZORUKA_SUM SEAMS_TOTAL
set -euo pipefail
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
"$1" seams "$work/seams.txt"
got="$("$2" --separator . "$work/seams.txt")"
expected="$(cat "$3")"
[ "$got" = "$expected" ] || { echo "seams_check: got $got, expected $expected" >&2; exit 1; }
