#!/usr/bin/env bash
# Sets up the machine, builds ゾルカ and makes its Debian package,
# zoruka_<version>_<arch>.deb in build/ (or $ZORUKA_BUILD_DIR), then shows
# what lintian says of it. Fails when lintian finds an error.
# The same commit gives the same .deb, byte for byte, in any folder at any
# time: every time in it is the last commit's (SOURCE_DATE_EPOCH, which CPack
# honours; the changelog's in a tree without git), and the build maps its
# folders' paths out of the programs (CMakeLists.txt).
#   bash scripts/package.sh [CMAKE_ARGS...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_BUILD_DIR:-$top/build}"
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct 2>/dev/null ||
    dpkg-parsechangelog -l "$top/packaging/changelog" -S Timestamp)"
fi
export SOURCE_DATE_EPOCH
bash "$top/scripts/setup-debian.sh"
bash "$top/scripts/build.sh" "$@"
# The folders the package makes take their modes from the umask, as Debian's
# own packages are built: 022 (dpkg-buildpackage sets it too), whatever the
# builder's.
umask 022
cmake --build "$build" --target package
deb="$(ls -t "$build"/zoruka_*.deb | head -1)"
lintian --fail-on error --display-info "$deb"
echo "Built $deb"
