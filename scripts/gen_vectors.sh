#!/usr/bin/env bash
# Makes the test vectors in tests/vectors/ with the x87 backend of this
# machine (x86 only): builds the vector tool natively in its own directory
# and has it write the cases. Run again after a deliberate change of results.
#
#   bash scripts/gen_vectors.sh [COUNT] [SEED]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${ZORUKA_VECTORS_BUILD_DIR:-$top/build-vectors}"
count="${1:-2000}"
seed="${2:-20261215}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORUKA_WERROR=ON -DZORUKA_GUI=OFF \
  -DZORUKA_SOFT_FLOAT=OFF -DZORUKA_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target vector_tool >/dev/null
rm -rf "$top/tests/vectors/lists"
"$build/tests/vectors/vector_tool" generate "$top/tests/vectors" "$count" "$seed"
"$build/tests/vectors/vector_tool" check "$top/tests/vectors/vectors.tsv"
echo "gen_vectors.sh: $(wc -l <"$top/tests/vectors/vectors.tsv") cases in tests/vectors/"
