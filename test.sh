#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
bash "$top/scripts/setup-debian.sh"
bash "$top/scripts/build.sh"
ctest --test-dir "${ZORUKA_BUILD_DIR:-$top/build}" --output-on-failure --timeout 600
