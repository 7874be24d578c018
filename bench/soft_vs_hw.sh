#!/usr/bin/env bash
# Times zoruka-sum built on the x87 against zoruka-sum built on the software
# 80-bit arithmetic, on the same generated column, and prints the ratio.
#
#   bash bench/soft_vs_hw.sh [--lines N] [--runs N] [--build-root DIR]
#
# Both are Release builds of the working tree (in DIR/hw and DIR/soft,
# default /tmp/soft-bench). Runs alternate between the two so that a slow
# moment of the machine falls on both; the median of each is reported, in
# processor time and wall time, and the goal is judged on processor time. The
# totals must be the same text, or the script fails. The goal, the software
# build taking at most twice the time of the hardware one, is reported as
# PASS or MISS for information; the exit status says only whether it ran.
set -euo pipefail
export LC_ALL=C

top="$(cd "$(dirname "$0")/.." && pwd)"
lines=10000000
runs=5
root=/tmp/soft-bench
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) lines="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --build-root) root="$2"; shift 2 ;;
    -h | --help) sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"; exit 0 ;;
    *) echo "soft_vs_hw.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

build() {
  local dir="$root/$1"
  shift
  cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON -DZORUKA_GUI=OFF \
    -DBUILD_TESTING=OFF "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)" --target zoruka-sum gen_column >/dev/null
}
echo "== Building the x87 and the software zoruka-sum under $root"
build hw -DZORUKA_SOFT_FLOAT=OFF
build soft -DZORUKA_SOFT_FLOAT=ON
"$root/hw/cli/zoruka-sum" --version
"$root/soft/cli/zoruka-sum" --version

data="$root/column-$lines.txt"
[ -s "$data" ] || "$root/hw/bench/gen_column" "$lines" "$data"
cat "$data" >/dev/null

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Each run records its wall time and its processor time (user + system):
# with other work on the machine the wall time of one run can double, while
# the processor time stays close to what the program itself needs.
for ((r = 1; r <= runs; r++)); do
  for kind in hw soft; do
    /usr/bin/time -f '%e %U %S' -o "$work/$kind.time" \
      "$root/$kind/cli/zoruka-sum" --separator . <"$data" >"$work/$kind.out"
    awk '{print $1 * 1e6 > "'"$work/$kind.wall"'"; print ($2 + $3) * 1e6}' "$work/$kind.time" >>"$work/$kind.cpu"
    cat "$work/$kind.wall" >>"$work/$kind.walls"
  done
done
median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

if ! cmp -s "$work/hw.out" "$work/soft.out"; then
  echo "soft_vs_hw.sh: the totals differ: x87 $(cat "$work/hw.out"), software $(cat "$work/soft.out")" >&2
  exit 1
fi
echo "== $lines lines, median of $runs runs, total $(cat "$work/hw.out") from both"
awk -v hw="$(median "$work/hw.walls")" -v sw="$(median "$work/soft.walls")" \
    -v hc="$(median "$work/hw.cpu")" -v sc="$(median "$work/soft.cpu")" -v n="$lines" 'BEGIN {
  printf "%-10s %10s %10s %12s\n", "", "wall (s)", "cpu (s)", "cpu ns/line"
  printf "%-10s %10.3f %10.3f %12.1f\n", "x87", hw / 1e6, hc / 1e6, hc * 1000 / n
  printf "%-10s %10.3f %10.3f %12.1f\n", "software", sw / 1e6, sc / 1e6, sc * 1000 / n
  printf "software/x87: %.2fx processor time, %.2fx wall time\n", sc / hc, sw / hw
  r = sc / hc
  printf "%s goal: the software backend at most 2x the time of the x87 (%.2fx processor time)\n", (r <= 2 ? "PASS" : "MISS"), r
}'
