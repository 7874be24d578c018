#!/usr/bin/env bash
# Builds everything but the window with the software 80-bit arithmetic forced
# (ZORUKA_SOFT_FLOAT=ON) in its own directory and runs the tests there, so
# that every test of the core also passes without the x87.
#
#   bash scripts/test-soft-float.sh     (build dir: build-soft/,
#                                        or $ZORUKA_SOFT_BUILD_DIR)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_SOFT_BUILD_DIR:-$top/build-soft}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
  -DZORUKA_SOFT_FLOAT=ON -DZORUKA_GUI=OFF -DZORUKA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)"
version="$("$build/cli/zoruka-sum" --version)"
case "$version" in *"soft arithmetic"*) ;; *) echo "test-soft-float.sh: $version is not the software build" >&2; exit 1 ;; esac
ctest --test-dir "$build" --output-on-failure --timeout 600 -j "$(nproc)"
