#!/usr/bin/env bash
# Configures and builds into build/ (or $ZORUKA_BUILD_DIR).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_BUILD_DIR:-$top/build}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON "$@"
cmake --build "$build" --parallel "$(nproc)"
