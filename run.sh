#!/usr/bin/env bash
# Sets up the machine, builds ゾルカ and starts the window.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
bash "$top/scripts/setup-debian.sh"
bash "$top/scripts/build.sh"
exec "${ZORUKA_BUILD_DIR:-$top/build}/app/zoruka" "$@"
