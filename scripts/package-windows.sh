#!/usr/bin/env bash
# Builds ゾルカ for 64-bit Windows with mingw-w64 into build-windows/ (or
# $ZORUKA_WINDOWS_BUILD_DIR), runs the Windows tests under wine, and writes
#   build-windows/zoruka-<version>-windows-x86_64.zip
#   build-windows/zoruka-<version>-windows-x86_64.msi
#   build-windows/SHA256SUMS
# Extra arguments go to the Windows build's cmake.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_WINDOWS_BUILD_DIR:-$top/build-windows}"
bash "$top/scripts/setup-debian.sh"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi

# The Linux zoruka-sum, which the Windows one is compared with byte for byte:
# $ZORUKA_HOST_SUM when given (./test.sh gives the one it has built), else
# one built here.
host_sum="${ZORUKA_HOST_SUM:-}"
if [ -z "$host_sum" ]; then
  cmake -S "$top" -B "$build/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
    -DZORUKA_GUI=OFF -DZORUKA_BENCHMARKS=OFF -DBUILD_TESTING=OFF "${launcher[@]}" >/dev/null
  cmake --build "$build/linux" --target zoruka-sum
  host_sum="$build/linux/cli/zoruka-sum"
fi
[ -x "$host_sum" ] || { echo "package-windows.sh: no Linux zoruka-sum at $host_sum" >&2; exit 1; }

cmake -S "$top" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$top/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON -DZORUKA_BENCHMARKS=OFF \
  -DZORUKA_HOST_SUM="$host_sum" "${launcher[@]}" "$@"
cmake --build "$build"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
name="zoruka-$version-windows-x86_64"

# What the zip and the MSI hold: the exes without their symbols, and the
# texts with Windows' line ends for Notepad.
stage="$build/stage/$name"
rm -rf "$build/stage"
mkdir -p "$stage"
for exe in zoruka-sum zoruka; do
  for built in "$build/cli/$exe.exe" "$build/app/$exe.exe" "$build/win32/$exe.exe"; do
    if [ -f "$built" ]; then x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$built"; fi
  done
done
sed 's/$/\r/' "$top/packaging/windows/README.txt" >"$stage/README.txt"
sed 's/$/\r/' "$top/LICENSE" >"$stage/LICENSE.txt"
# The files' times are the last commit's, so that the same source gives the
# same zip.
stamp="$(git -C "$top" log -1 --format=%cd --date=format:%Y%m%d%H%M.%S 2>/dev/null || date +%Y%m%d%H%M.%S)"
touch -t "$stamp" "$stage"/* "$stage"
rm -f "$build/$name.zip"
(cd "$build/stage" && TZ=UTC zip -q -X -r "$build/$name.zip" "$name")

bash "$top/packaging/windows/make-msi.sh" "$stage" "$version" "$build/$name.msi"
# What a download is checked against.
(cd "$build" && sha256sum "$name.zip" "$name.msi" >SHA256SUMS)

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
