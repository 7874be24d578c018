#!/usr/bin/env bash
# Times zoruka-sum against GNU datamash and mawk on one generated column of
# numbers and reports the figures against the program's goals.
#
#   bash bench/run.sh [--lines N] [--runs N] [--quick] [--micro] [--callgrind]
#                     [--shapes] [--rev REV]... [--build-dir DIR] [--data-dir DIR]
#
# Builds a Release zoruka-sum and the generator in their own build directory,
# writes the column once (it is kept and reused), warms the page cache, then
# runs the three tools in turn and takes the median time of each and the
# highest peak memory. --rev adds the zoruka-sum of a commit to the race,
# so a change can be weighed against its base on the same machine at the
# same moment. The goals are reported as PASS or MISS for
# information only: the exit status is 0 unless something failed to run.
set -euo pipefail
export LC_ALL=C  # the tools' number parsing and $EPOCHREALTIME both follow the locale

top="$(cd "$(dirname "$0")/.." && pwd)"
lines=10000000
runs=5
micro=0
callgrind=0
shapes=0
build="${ZORUKA_BENCH_BUILD_DIR:-$top/build-bench}"
data_dir=""
revs=()

usage() {
  sed -n '2,/^set -euo/{/^#/s/^# \{0,1\}//p}' "$0"
  echo
  cat <<'EOF'
Options:
  --lines N        lines in the column (default 10000000, about 95 MB)
  --runs N         timed runs of each tool; the median is reported (default 5)
  --quick          1000000 lines, 3 runs
  --micro          also run the Google Benchmark program summation_bench
  --callgrind      also profile zoruka-sum with callgrind on 1000000 lines
                   and print where its instructions go
  --shapes         also time zoruka-sum on inputs of about 100 MB of one
                   shape each (one line of a hundred million sevens, long
                   zeros, blanks, exponents, very many short lines...) and
                   print MB/s and the time against the column's per MB;
                   with --rev, each commit's outcome must be the same
  --rev REV        also time the zoruka-sum of commit REV (repeatable)
  --build-dir DIR  where to build (default build-bench/ in the source tree,
                   or $ZORUKA_BENCH_BUILD_DIR)
  --data-dir DIR   where the column is kept (default: the build directory)
EOF
}

need_value() { [ $# -ge 2 ] && [ -n "$2" ] || { echo "run.sh: $1 needs a value" >&2; exit 2; }; }
while [ $# -gt 0 ]; do
  case "$1" in
    --lines) need_value "$@"; lines="$2"; shift 2 ;;
    --runs) need_value "$@"; runs="$2"; shift 2 ;;
    --quick) lines=1000000; runs=3; shift ;;
    --micro) micro=1; shift ;;
    --shapes) shapes=1; shift ;;
    --callgrind | --profile) callgrind=1; shift ;;
    --rev) need_value "$@"; revs+=("$2"); shift 2 ;;
    --build-dir) need_value "$@"; build="$2"; shift 2 ;;
    --data-dir) need_value "$@"; data_dir="$2"; shift 2 ;;
    -h | --help) usage; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; usage >&2; exit 2 ;;
  esac
done
case "$lines" in '' | *[!0-9]*) echo "run.sh: --lines takes a whole number" >&2; exit 2 ;; esac
case "$runs" in '' | *[!0-9]* | 0) echo "run.sh: --runs takes a whole number from 1" >&2; exit 2 ;; esac
data_dir="${data_dir:-$build}"

# The tools come from the project's package list; install it only when one
# of them is missing, since that needs root.
missing=0
for tool in cmake ninja datamash mawk; do command -v "$tool" >/dev/null || missing=1; done
[ -x /usr/bin/time ] || missing=1
[ -f /usr/include/benchmark/benchmark.h ] || missing=1
if [ "$callgrind" = 1 ] && ! command -v valgrind >/dev/null; then
  echo "run.sh: --callgrind needs valgrind (apt-get install valgrind)" >&2
  exit 1
fi
if [ "$missing" = 1 ]; then bash "$top/scripts/setup-debian.sh"; fi

echo "== Building zoruka-sum (Release) in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
  -DZORUKA_GUI=OFF -DBUILD_TESTING=OFF -DZORUKA_BENCHMARKS=ON >/dev/null
targets=(zoruka-sum gen_column)
[ "$micro" = 1 ] && targets+=(summation_bench)
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}" >/dev/null
sum_bin="$build/cli/zoruka-sum"
gen_bin="$build/bench/gen_column"

# A commit's zoruka-sum, built from `git archive` so that the working tree
# is left as it is. Its name in the table is zoruka-sum@ and the short hash.
declare -A rev_bin
for rev in "${revs[@]}"; do
  hash=$(git -C "$top" rev-parse --short=10 --verify "$rev^{commit}") || { echo "run.sh: no commit $rev" >&2; exit 1; }
  rev_dir="$build/rev-$hash"
  if [ ! -x "$rev_dir/build/cli/zoruka-sum" ]; then
    echo "== Building zoruka-sum of $rev ($hash) in $rev_dir"
    rm -rf "$rev_dir/src"
    mkdir -p "$rev_dir/src"
    git -C "$top" archive "$hash" | tar -x -C "$rev_dir/src"
    cmake -S "$rev_dir/src" -B "$rev_dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DZORUKA_GUI=OFF -DBUILD_TESTING=OFF -DZORUKA_BENCHMARKS=OFF >/dev/null
    cmake --build "$rev_dir/build" --parallel "$(nproc)" --target zoruka-sum >/dev/null
  fi
  rev_bin["zoruka-sum@$hash"]="$rev_dir/build/cli/zoruka-sum"
done

# The name carries the count, so columns of different sizes live side by
# side; the generator is deterministic, so a kept file is the same file.
column_for() {
  local n="$1" file="$data_dir/column-$1.txt"
  if [ ! -s "$file" ]; then
    mkdir -p "$data_dir"
    echo "== Generating $n lines into $file" >&2
    "$gen_bin" "$n" "$file"
  fi
  echo "$file"
}
data="$(column_for "$lines")"
bytes=$(stat -c %s "$data")

work="$(mktemp -d "${TMPDIR:-/tmp}/zoruka-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT

tool_names=(zoruka-sum "${!rev_bin[@]}" datamash mawk)
# Sets cmd to the command line of a tool. Each runs directly under GNU time,
# with no shell between, so the peak memory measured is the tool's own.
tool_command() {
  case "$1" in
    zoruka-sum) cmd=("$sum_bin" --separator .) ;;
    zoruka-sum@*) cmd=("${rev_bin[$1]}" --separator .) ;;
    datamash) cmd=(datamash sum 1) ;;
    mawk) cmd=(mawk '{s+=$1} END {printf "%.15g\n", s}') ;;
  esac
}

# One timed run: the wall time in microseconds from $EPOCHREALTIME around the
# process; from GNU time the peak resident set and the processor time (user
# and system, to 10 ms), which a busy machine disturbs less than the wall
# time; the tool's output kept.
time_run() {
  local name="$1" start end cmd
  tool_command "$name"
  start=${EPOCHREALTIME/./}
  if ! /usr/bin/time -f '%M %U %S' -o "$work/$name.usage" "${cmd[@]}" \
      <"$data" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "run.sh: $name failed:" >&2
    cat "$work/$name.err" >&2
    exit 1
  fi
  end=${EPOCHREALTIME/./}
  echo $((end - start)) >>"$work/$name.times"
  tail -n 1 "$work/$name.usage" | awk '{print $1 >> "'"$work/$name.mems"'"; print ($2 + $3) * 1e6 >> "'"$work/$name.cpus"'"}'
}

echo "== Timing on $data: $lines lines, $bytes bytes, median of $runs runs"
cat "$data" >/dev/null  # page cache warm before the first timed run
# Runs alternate between the tools, so a slow moment of the machine spreads
# over all of them instead of landing on one.
for ((r = 1; r <= runs; r++)); do
  for name in "${tool_names[@]}"; do time_run "$name"; done
done

median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
maximum() { sort -n "$1" | tail -n 1; }

declare -A time_us cpu_us mem_kib total
for name in "${tool_names[@]}"; do
  time_us[$name]=$(median "$work/$name.times")
  mem_kib[$name]=$(maximum "$work/$name.mems")
  cpu_us[$name]=$(median "$work/$name.cpus")
  total[$name]=$(head -n 1 "$work/$name.out")
done

echo
printf '%-22s %9s %9s %8s %13s  %s\n' tool "wall (s)" "cpu (s)" "MB/s" "peak RSS KiB" total
for name in "${tool_names[@]}"; do
  awk -v n="$name" -v t="${time_us[$name]}" -v c="${cpu_us[$name]}" -v m="${mem_kib[$name]}" -v b="$bytes" \
    -v s="${total[$name]}" 'BEGIN {printf "%-22s %9.3f %9.2f %8.1f %13d  %s\n", n, t / 1e6, c / 1e6, b / t, m, s}'
done
echo
ratio() { awk -v a="${time_us[$1]}" -v b="${time_us[$2]}" 'BEGIN {printf "%.2f", a / b}'; }
cpu_ratio() { awk -v a="${cpu_us[$1]}" -v b="${cpu_us[$2]}" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "-"}'; }
datamash_ratio=$(ratio datamash zoruka-sum)
mawk_ratio=$(ratio mawk zoruka-sum)
echo "datamash/zoruka-sum: ${datamash_ratio}x wall, $(cpu_ratio datamash zoruka-sum)x cpu"
echo "mawk/zoruka-sum:     ${mawk_ratio}x wall, $(cpu_ratio mawk zoruka-sum)x cpu"
for name in "${!rev_bin[@]}"; do echo "$name/zoruka-sum: $(ratio "$name" zoruka-sum)x wall, $(cpu_ratio "$name" zoruka-sum)x cpu"; done
zoruka_ns_per_line=$(awk -v t="${time_us[zoruka-sum]}" -v n="$lines" 'BEGIN {if (n > 0) printf "%.1f", t * 1000 / n; else print "-"}')
echo "zoruka-sum per line: ${zoruka_ns_per_line} ns"

# The three tools round differently, so only the leading digits must agree;
# a larger gap means they did not read the same numbers.
if ! awk -v a="${total[zoruka-sum]}" -v b="${total[datamash]}" -v c="${total[mawk]}" 'BEGIN {
    m = (a < 0 ? -a : a); if (m < 1) m = 1
    d1 = a - b; if (d1 < 0) d1 = -d1; d2 = a - c; if (d2 < 0) d2 = -d2
    exit !(d1 <= m * 1e-9 && d2 <= m * 1e-9) }'; then
  echo "WARNING: the totals disagree beyond rounding; the tools did not read the same numbers"
fi

echo
awk -v r="$datamash_ratio" 'BEGIN {printf "%s goal: zoruka-sum at least 10x faster than datamash (%sx)\n", (r >= 10 ? "PASS" : "MISS"), r}'
awk -v m="${mem_kib[zoruka-sum]}" 'BEGIN {printf "%s goal: zoruka-sum peak memory under 8 MiB (%.2f MiB)\n", (m < 8192 ? "PASS" : "MISS"), m / 1024}'

if [ "$shapes" = 1 ]; then
  # Each shape once into the data directory (about 100 MB each), made with
  # plain tools so that it is obviously that shape.
  n=100000000
  repeat() { head -c "$2" /dev/zero | tr '\0' "$1"; }  # repeat CHAR COUNT
  lines_of() { { yes -- "$1" || true; } | head -c "$2"; }  # lines_of LINE BYTES (yes ends on SIGPIPE)
  make_shape() {
    case "$1" in
      sevens) repeat 7 $n; echo ;;
      one-then-zeros) printf 1; repeat 0 $n; echo ;;
      leading-zeros) repeat 0 $n; echo 1 ;;
      zero-fraction) printf 0.; repeat 0 $n; echo 1 ;;
      leading-blanks) repeat ' ' $n; echo 1 ;;
      trailing-blanks) printf 1; repeat ' ' $n; echo ;;
      long-exponent) printf 1e; repeat 0 $n; echo 5 ;;
      fraction-4000) lines_of "0.$(repeat 7 4000)" $n ;;
      digits-20) lines_of 12345678901234567890 $n ;;
      one-digit-lines) lines_of 1 $n ;;
      crlf-lines) lines_of $'-1.5\r' $n ;;
    esac
  }
  shape_names=(sevens one-then-zeros leading-zeros zero-fraction leading-blanks trailing-blanks long-exponent
    fraction-4000 digits-20 one-digit-lines crlf-lines)
  column_mb_s=$(awk -v t="${time_us[zoruka-sum]}" -v b="$bytes" 'BEGIN {print b / t}')
  echo
  echo "== Shapes of about 100 MB each, median of $runs runs (the column: $(printf '%.1f' "$column_mb_s") MB/s)"
  printf '%-18s %9s %8s %13s %9s  %s\n' shape "wall (s)" "MB/s" "peak RSS KiB" "x column" outcome
  for shape in "${shape_names[@]}"; do
    file="$data_dir/shape-$shape.txt"
    [ -s "$file" ] || make_shape "$shape" >"$file"
    shape_bytes=$(stat -c %s "$file")
    for name in zoruka-sum "${!rev_bin[@]}"; do
      rm -f "$work/shape.times" "$work/shape.mems"
      tool_command "$name"
      for ((r = 1; r <= runs; r++)); do
        start=${EPOCHREALTIME/./}
        /usr/bin/time -f '%M' -o "$work/shape.usage" "${cmd[@]}" <"$file" >"$work/shape.out" 2>&1 || true
        end=${EPOCHREALTIME/./}
        echo $((end - start)) >>"$work/shape.times"
        tail -n 1 "$work/shape.usage" >>"$work/shape.mems"
      done
      outcome=$(head -c 200 "$work/shape.out" | head -n 1)
      if [ "$name" = zoruka-sum ]; then
        shape_outcome="$outcome"
      elif [ "$outcome" != "$shape_outcome" ]; then
        outcome="DIFFERENT: $outcome"
      fi
      t=$(median "$work/shape.times")
      awk -v n="$shape${name#zoruka-sum}" -v t="$t" -v b="$shape_bytes" -v m="$(maximum "$work/shape.mems")" \
        -v c="$column_mb_s" -v o="$outcome" \
        'BEGIN {printf "%-18s %9.3f %8.1f %13d %9.2f  %s\n", substr(n, 1, 18), t / 1e6, b / t, m, (t / b) * c, o}'
    done
  done
  echo "goal: every shape at most 4x the column's time per MB (x column <= 4), under 8 MiB, the same outcome"
fi

if [ "$micro" = 1 ]; then
  echo
  echo "== Google Benchmark: summation_bench"
  "$build/bench/summation_bench"
fi

if [ "$callgrind" = 1 ]; then
  # A build with symbols and line tables but the same optimisation, so the
  # profile is of the code that was timed.
  prof="$build-profile"
  echo
  echo "== Profiling zoruka-sum with callgrind (build in $prof)"
  cmake -S "$top" -B "$prof" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS=-g \
    -DZORUKA_GUI=OFF -DBUILD_TESTING=OFF -DZORUKA_BENCHMARKS=ON >/dev/null
  cmake --build "$prof" --parallel "$(nproc)" --target zoruka-sum >/dev/null
  small="$(column_for 1000000)"
  out="$data_dir/callgrind.out"
  valgrind --tool=callgrind --callgrind-out-file="$out" --dump-instr=yes \
    "$prof/cli/zoruka-sum" --separator . "$small" 2>"$work/callgrind.log" >/dev/null
  grep -E 'Collected|refs' "$work/callgrind.log" || true
  echo "-- instructions by function (self)"
  callgrind_annotate --inclusive=no "$out" 2>/dev/null |
    awk '/file:function/ {on = 1; next} on && /^-+$/ {next} on && /^$/ {exit} on' | head -n 25
  echo "-- by source line: callgrind_annotate --auto=yes $out"
fi
