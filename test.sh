#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
# Each step's time, printed again at the end, so that a slow one shows in CI's log.
times=()
step() {
  local start=$SECONDS
  "$@"
  times+=("$(printf '%5d s  %s' $((SECONDS - start)) "${*//$top\//}")")
}
trap 'printf "%s\n" "== Time taken by each step" "${times[@]}"' EXIT
step bash "$top/scripts/setup-debian.sh"
step bash "$top/scripts/build.sh"
step ctest --test-dir "${ZORUKA_BUILD_DIR:-$top/build}" --output-on-failure --timeout 600
# The signed apt repository on a fresh Debian 12 root (about 3.5 minutes,
# most of it debootstrap and Qt's packages from the mirror).
step bash "$top/scripts/test-apt-repository.sh"
# The software 80-bit arithmetic: on ARM64 under qemu-user against vectors
# made here on the x87, then every test again with it forced on x86.
step bash "$top/scripts/test-aarch64.sh"
step bash "$top/scripts/test-soft-float.sh"
# Windows: cross-built with mingw-w64, its tests under wine, the zip and the MSI.
ZORUKA_HOST_SUM="${ZORUKA_BUILD_DIR:-$top/build}/cli/zoruka-sum" step bash "$top/scripts/package-windows.sh"
# The same commit built again in another folder gives the same .deb, exes,
# zip and MSI as the builds above.
step bash "$top/scripts/check-reproducible.sh" --first-deb "${ZORUKA_BUILD_DIR:-$top/build}" \
  --first-windows "${ZORUKA_WINDOWS_BUILD_DIR:-$top/build-windows}"
# The plain-number reader without SIMD, as machines without SSE2 read.
step bash "$top/scripts/test-portable-reader.sh"
# Every test again under the address, undefined-behaviour and leak
# sanitizers, the threads under the thread sanitizer; then each fuzz target
# for 30 seconds from its seeds.
step bash "$top/scripts/test-sanitize.sh"
# The threads of zoruka-sum under the thread sanitizer.
step bash "$top/scripts/test-threads.sh"
step bash "$top/scripts/fuzz.sh" 30
