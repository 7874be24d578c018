#!/usr/bin/env bash
# Builds everything, the window included, with AddressSanitizer,
# UndefinedBehaviorSanitizer and LeakSanitizer in its own directory and runs
# every test there. Any finding fails its test: undefined behaviour stops the
# program, and a leak makes its exit status non-zero. Leaks inside Qt and the
# system libraries it loads are suppressed (scripts/lsan-suppressions.txt,
# each entry with its reason); our own never are. The benchmarks are left
# out: they test nothing.
#
#   bash scripts/test-sanitize.sh     (build dir: build-sanitize/,
#                                      or $ZORUKA_SANITIZE_BUILD_DIR)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_SANITIZE_BUILD_DIR:-$top/build-sanitize}"
source "$top/scripts/ccache-launcher.sh"
# The test programs are run at build time too, to list their cases.
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$top/scripts/lsan-suppressions.txt:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -O1, as the sanitizers' authors advise: it builds in half the time of -O3
# and keeps the reports' stacks whole.
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" \
  -DZORUKA_WERROR=ON -DZORUKA_SANITIZE=ON -DZORUKA_BENCHMARKS=OFF "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)"
ctest --test-dir "$build" --output-on-failure --timeout 900 -j "$(nproc)"
