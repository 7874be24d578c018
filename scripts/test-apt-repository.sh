#!/usr/bin/env bash
# The signed apt repository on a fresh Debian 12 root: install, upgrade, and
# a repository signed by another key refused
# (tests/packaging/apt_repository_test.sh), with the package of build/ (or
# $ZORUKA_BUILD_DIR, which scripts/build.sh made). About 3.5 minutes from
# nothing, most of it debootstrap and Qt's packages from the mirror;
# ZORUKA_APT_TEST_ROOT=FILE.tar keeps the fresh root for the next run.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_BUILD_DIR:-$top/build}"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
[ -n "$version" ] || { echo "test-apt-repository.sh: no configured build in $build (scripts/build.sh)" >&2; exit 1; }
bash "$top/tests/packaging/apt_repository_test.sh" "$build" "$version"
