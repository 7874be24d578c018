#!/usr/bin/env bash
# Cross-builds zoruka-sum and the vector tool for ARM64, where long double is
# not the x87 type and the software arithmetic is used, and runs them under
# qemu-user against the vectors made on x86 (tests/vectors/): every reading,
# writing, sum and operation must give the same bits, zoruka-sum --read-bits
# the same lines, and zoruka-sum the same totals on the example lists and on
# a list with a line across every seam of its blocks.
# Exits non-zero on any difference.
#
#   bash scripts/test-aarch64.sh            (build dir: build-aarch64/,
#                                            or $ZORUKA_AARCH64_BUILD_DIR)
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_AARCH64_BUILD_DIR:-$top/build-aarch64}"
sysroot=/usr/aarch64-linux-gnu
vectors="$top/tests/vectors"

for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "test-aarch64.sh: $tool is missing (scripts/setup-debian.sh installs it)" >&2; exit 1; }
done

echo "== Cross-building zoruka-sum for aarch64 in $build"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON \
  -DCMAKE_SYSTEM_NAME=Linux -DCMAKE_SYSTEM_PROCESSOR=aarch64 \
  -DCMAKE_CXX_COMPILER=aarch64-linux-gnu-g++ -DCMAKE_C_COMPILER=aarch64-linux-gnu-gcc \
  -DZORUKA_GUI=OFF -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zoruka-sum >/dev/null
# The vector tool needs nothing but the core library, so it is built here by
# hand rather than through the test tree, which wants GoogleTest for the host.
aarch64-linux-gnu-g++ -std=c++20 -O2 -ffp-contract=off -fno-fast-math \
  -Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror -I "$top" \
  "$top/tests/vectors/vector_tool.cpp" "$build/summation/libzoruka_summation.a" -o "$build/vector_tool"

run() { qemu-aarch64 -L "$sysroot" "$@"; }
passed=0
failed=0
check() {  # check NAME EXPECTED GOT
  if [ "$2" == "$3" ]; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "DIFFERENT: $1: expected '$2', got '$3'"
  fi
}

version="$(run "$build/cli/zoruka-sum" --version)"
echo "$version"
case "$version" in *"soft arithmetic"*) ;; *) echo "test-aarch64.sh: not the software arithmetic" >&2; exit 1 ;; esac

echo "== The vectors, with the aarch64 build's arithmetic"
if run "$build/vector_tool" check "$vectors/vectors.tsv"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "DIFFERENT: vector_tool check found differences (listed above)"
fi

echo "== zoruka-sum --read-bits over $(wc -l <"$vectors/texts.txt") texts"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
run "$build/cli/zoruka-sum" --read-bits --separator . "$vectors/texts.txt" >"$work/texts.bits"
if cmp -s "$vectors/texts.bits" "$work/texts.bits"; then
  passed=$((passed + 1))
else
  failed=$((failed + 1))
  echo "DIFFERENT: --read-bits output:"
  diff "$vectors/texts.bits" "$work/texts.bits" | head -20
fi

echo "== zoruka-sum over the example lists"
while IFS=$'\t' read -r name expected; do
  if got="$(run "$build/cli/zoruka-sum" --separator . "$vectors/lists/$name" 2>/dev/null)"; then
    check "$name" "$expected" "$got"
  else
    check "$name" "$expected" fail
  fi
done <"$vectors/lists.totals"

echo "== zoruka-sum over a list with a line across every seam of its blocks"
run "$build/vector_tool" seams "$work/seams.txt"
if got="$(run "$build/cli/zoruka-sum" --separator . "$work/seams.txt" 2>/dev/null)"; then
  check seams "$(cat "$vectors/seams.total")" "$got"
else
  check seams "$(cat "$vectors/seams.total")" fail
fi

echo "aarch64: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
