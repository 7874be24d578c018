#!/usr/bin/env bash
# Builds the list-input tests with ThreadSanitizer in their own directory and
# runs them: zoruka-sum's threads hand blocks and the column over through
# atomics, and a missing ordering there shows as a data race long before it
# shows in a total. Only these tests: nothing else runs threads.
#
#   bash scripts/test-threads.sh      (build dir: build-threads/,
#                                      or $ZORUKA_THREADS_BUILD_DIR)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_THREADS_BUILD_DIR:-$top/build-threads}"
source "$top/scripts/ccache-launcher.sh"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORUKA_WERROR=ON -DZORUKA_GUI=OFF \
  -DZORUKA_BENCHMARKS=OFF -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  "${launcher[@]}" >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target listio_tests changing_file_test
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)" -R 'InputSum|ChangingFile|ColumnSummer'
