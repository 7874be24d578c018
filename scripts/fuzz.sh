#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or
# $ZORUKA_FUZZ_BUILD_DIR) and runs each for SECONDS, as many at once as
# there are cores, starting from its seeds in fuzz/corpus/<target>/. What
# the fuzzer adds to a corpus stays in the build folder, so that a longer run
# goes on from the last one; a crashing input is written there as crash-...
# and the script fails. Prints each target's executions and coverage.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]     (default: 30, every target)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_FUZZ_BUILD_DIR:-$top/build-fuzz}"
seconds="${1:-30}"
shift || true
targets=("$@")
if [ "${#targets[@]}" -eq 0 ]; then targets=(fuzz_column fuzz_open_bytes fuzz_read_bits fuzz_memo); fi

source "$top/scripts/ccache-launcher.sh"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ \
  -DZORUKA_FUZZ=ON -DBUILD_TESTING=OFF -DZORUKA_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --target "${targets[@]}" >/dev/null

# The window's field runs on the offscreen platform (the target sets it too).
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# One target per core at a time: each fuzzer runs on one thread.
run_target() {
  local t="$1"
  local corpus="$build/corpus/$t"
  mkdir -p "$corpus" "$build/artifacts"
  local log="$build/$t.log"
  local extra=()
  # Checking for leaks after every input scans the whole heap, Qt's included,
  # which makes the field's target a hundred times slower; its leaks are
  # looked for once, at the end, and in the window's tests under the sanitizers.
  if [ "$t" = fuzz_memo ]; then extra=(-detect_leaks=0); fi
  # -timeout: a hang is minutes; on a busy machine one input can stall for
  # seconds (the field's first character of a script no font has sends Qt
  # through every font once).
  "$build/fuzz/$t" -max_total_time="$seconds" -timeout=120 -rss_limit_mb=4096 -print_final_stats=1 ${extra[@]+"${extra[@]}"} \
    -artifact_prefix="$build/artifacts/$t-" "$corpus" "$top/fuzz/corpus/$t" >"$log" 2>&1
}
status=0
summary=()
jobs_at_once="$(nproc)"
for ((i = 0; i < ${#targets[@]}; i += jobs_at_once)); do
  batch=("${targets[@]:i:jobs_at_once}")
  pids=()
  for t in "${batch[@]}"; do
    echo "== $t for $seconds s"
    run_target "$t" &
    pids+=($!)
  done
  for j in "${!batch[@]}"; do
    t="${batch[$j]}"
    log="$build/$t.log"
    if ! wait "${pids[$j]}"; then
      status=1
      tail -n 60 "$log"
      echo "FAILED: $t (input saved under $build/artifacts/)"
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    last="$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)"
    cov="$(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/cov \1, ft \2, corpus \3/p' <<<"$last")"
    summary+=("$t: ${runs:-?} executions, ${cov:-no coverage line}")
  done
done
printf '%s\n' "${summary[@]}"
exit "$status"
