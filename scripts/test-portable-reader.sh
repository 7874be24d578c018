#!/usr/bin/env bash
# Builds the core's and the list input's tests with the plain-number reader
# forced onto its portable path (ZORUKA_PORTABLE_READER=ON), the one that
# machines without SSE2 take, and runs them, so that x86 checks that path too.
#
#   bash scripts/test-portable-reader.sh   (build dir: build-portable/,
#                                           or $ZORUKA_PORTABLE_BUILD_DIR)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_PORTABLE_BUILD_DIR:-$top/build-portable}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
  -DZORUKA_PORTABLE_READER=ON -DZORUKA_GUI=OFF -DZORUKA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target summation_tests listio_tests
"$build/tests/summation/summation_tests" --gtest_brief=1
"$build/tests/listio/listio_tests" --gtest_brief=1
