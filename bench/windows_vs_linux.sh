#!/usr/bin/env bash
# Times zoruka-sum.exe under wine against the Linux zoruka-sum on one column,
# the two runs of each round one after the other, and prints each one's
# median and whether the totals agree.
#
#   bash bench/windows_vs_linux.sh LINUX_ZORUKA_SUM ZORUKA_SUM_EXE COLUMN [RUNS]
#
# The column comes from bench/run.sh (build-bench/column-10000000.txt) or
# bench/gen_column; the exes from scripts/build.sh and
# scripts/package-windows.sh. The wine prefix is made fresh in a temporary
# folder, and its server kept between runs, as a user's would be.
set -euo pipefail
linux="$1" windows="$2" column="$3" runs="${4:-9}"
export WINEDEBUG=-all LC_ALL=C
WINEPREFIX="$(mktemp -d)"
export WINEPREFIX
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wineserver -p
wine wineboot -i >/dev/null 2>&1
cat "$column" >/dev/null
wine "$windows" "$column" >/dev/null  # the first start loads wine itself
seconds() { local start=$EPOCHREALTIME; "$@" >"$WINEPREFIX/out"; echo "$EPOCHREALTIME - $start" | bc; }
median() { printf '%s\n' "$@" | sort -n | sed -n "$(($# / 2 + 1))p"; }
linux_times=() windows_times=()
for ((i = 0; i < runs; i++)); do
  linux_times+=("$(seconds "$linux" "$column")")
  linux_total="$(cat "$WINEPREFIX/out")"
  windows_times+=("$(seconds wine "$windows" "$column")")
  windows_total="$(cat "$WINEPREFIX/out")"
  [ "$linux_total" = "$windows_total" ] || echo "the totals differ: $linux_total and $windows_total"
done
l="$(median "${linux_times[@]}")" w="$(median "${windows_times[@]}")"
echo "total: $linux_total"
echo "Linux: median $l s (${linux_times[*]})"
echo "wine:  median $w s (${windows_times[*]})"
echo "ratio: $(echo "scale=2; $w / $l" | bc)"
