#!/usr/bin/env bash
# Builds ゾルカ for 64-bit Windows with mingw-w64 into build-windows/ (or
# $ZORUKA_WINDOWS_BUILD_DIR), runs the Windows tests under wine, and writes
#   build-windows/zoruka-<version>-windows-x86_64.zip
#   build-windows/zoruka-<version>-windows-x86_64.msi
#   build-windows/SHA256SUMS
#   scripts/package-windows.sh [--no-tests] [CMAKE_ARGUMENT...]
# --no-tests builds only the programs and the packages (what
# scripts/check-reproducible.sh needs of a second build). Other arguments go
# to the Windows build's cmake.
#
# The same commit gives the same bytes wherever and whenever it is built:
# every time written is $SOURCE_DATE_EPOCH (by default the commit's), the
# compiler maps the source and build folders out and the linker writes no
# time (cmake/mingw-w64-x86_64.cmake), and packaging/windows/make-packages.sh
# packs them the same way each time.
#
# Signing (Authenticode), when a certificate is given: ZORUKA_SIGN_PKCS12
# (a PKCS#12 file), ZORUKA_SIGN_PASSWORD and optionally
# ZORUKA_SIGN_TIMESTAMP (an RFC 3161 server); see
# packaging/windows/make-packages.sh. Unsigned without them.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_WINDOWS_BUILD_DIR:-$top/build-windows}"
tests=1
if [ "${1:-}" = --no-tests ]; then
  tests=0
  shift
fi
bash "$top/scripts/setup-debian.sh"
# Every time that goes into the packages: the commit's, unless given.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$top" log -1 --format=%ct 2>/dev/null || date +%s)"
fi
export SOURCE_DATE_EPOCH
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# The Linux zoruka-sum, which the Windows one is compared with byte for byte:
# $ZORUKA_HOST_SUM when given (./test.sh gives the one it has built), else
# one built here.
host_sum="${ZORUKA_HOST_SUM:-}"
if [ -z "$host_sum" ] && [ "$tests" = 1 ]; then
  cmake -S "$top" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
    -DZORUKA_GUI=OFF -DZORUKA_BENCHMARKS=OFF -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build/linux" --target zoruka-sum
  host_sum="$build/linux/cli/zoruka-sum"
fi
[ "$tests" = 0 ] || [ -x "$host_sum" ] || { echo "package-windows.sh: no Linux zoruka-sum at $host_sum" >&2; exit 1; }

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON -DZORUKA_BENCHMARKS=OFF \
  -DZORUKA_HOST_SUM="$host_sum" "${launcher[@]}" "$@"
if [ "$tests" = 1 ]; then
  cmake --build "$build"
else
  cmake --build "$build" --target zoruka-sum zoruka
fi
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="zoruka-$version-windows-x86_64"

# The zip, the MSI and SHA256SUMS, signed when a certificate is given.
bash "$top/packaging/windows/make-packages.sh" "$build" "$build"
if [ "$tests" = 0 ]; then
  echo "Built $build/$name.zip, $build/$name.msi and $build/SHA256SUMS (not tested)"
  exit 0
fi

# The tests, in a wine prefix of their own made fresh, its server kept
# between the many short runs.
export WINEPREFIX="$build/wine" WINEDEBUG=-all
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
mkdir -p "$WINEPREFIX"
wineserver -p
# The prefix's first program starts wine's own background ones, which would
# hold its output open (a test's pipe would never end): wineboot is that
# program, its output nowhere.
wine wineboot -i >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --timeout 600 -j 2
echo "Built $build/$name.zip, $build/$name.msi and $build/SHA256SUMS"
