#!/usr/bin/env bash
# Sets up the machine, builds ゾルカ and makes its Debian package,
# zoruka_<version>_<arch>.deb in build/ (or $ZORUKA_BUILD_DIR), then shows
# what lintian says of it. Fails when lintian finds an error.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_BUILD_DIR:-$top/build}"
bash "$top/scripts/setup-debian.sh"
bash "$top/scripts/build.sh" "$@"
cmake --build "$build" --target package
deb="$(ls -t "$build"/zoruka_*.deb | head -1)"
lintian --fail-on error --display-info "$deb"
echo "Built $deb"
