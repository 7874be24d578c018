// The 80-bit operations of summing, on each backend this machine has: the
// software backend's hot steps next to the x87's, in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "summation/arith.h"
#include "summation/calculate.h"
#include "summation/number_reading.h"
#include "summation/scale.h"

namespace {

// Values as reading makes them from amounts with two decimals.
template <class A>
std::vector<typename A::Value> Amounts() {
  // The fixed seed gives every backend the same sequence, so their timings compare like with like.
  std::mt19937_64 rng(42);
  std::vector<typename A::Value> values;
  for (int i = 0; i < 4096; ++i) {
    // Whole cents are divided in the backend's own arithmetic: 12345 becomes 123.45, and the
    // largest amount is 999999.99.
    values.push_back(A::Div(A::FromU64(rng() % 100000000), zoruka::Pow10Values<A>::Get().low[2]));
  }
  return values;
}

template <class A>
void BM_SumStep(benchmark::State& state) {
  const auto values = Amounts<A>();
  // The total carries over between iterations, so each addition waits for the one before and the
  // loop times a dependent chain.
  double total = 0;
  std::size_t i = 0;
  for (auto _ : state) {
    A::AddInto(total, values[i++ & 4095]);
    benchmark::DoNotOptimize(total);
  }
}

template <class A>
void BM_DivByPowerOfTen(benchmark::State& state) {
  std::mt19937_64 rng(1);
  std::vector<std::uint64_t> digits(4096);
  // Shifting by 0 to 39 bits varies the magnitude, from full 64-bit numbers down to ones of at
  // most 25 bits.
  for (auto& d : digits) d = rng() >> (rng() % 40);
  const auto& low = zoruka::Pow10Values<A>::Get().low;
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i & 4095;
    // The index runs from 1 to 16, so entry 0 is never a divisor; k = 17 picks entry 2.
    auto v = A::Div(A::FromU64(digits[k]), low[1 + (k & 15)]);
    benchmark::DoNotOptimize(v);
    ++i;
  }
}

template <class A>
void BM_Mul(benchmark::State& state) {
  const auto values = Amounts<A>();
  std::size_t i = 0;
  for (auto _ : state) {
    // Both indexes wrap separately, so the last value is multiplied by the first.
    auto v = A::Mul(values[i & 4095], values[(i + 1) & 4095]);
    benchmark::DoNotOptimize(v);
    ++i;
  }
}

template <class A>
void BM_ReadAmount(benchmark::State& state) {
  std::mt19937_64 rng(3);
  std::vector<std::string> texts(4096);
  for (auto& t : texts) {
    const std::uint64_t cents = rng() % 10000000;
    // Cents below 10 need the extra zero: 1205 gives "12.05", where plain joining would give
    // "12.5".
    t = std::to_string(cents / 100) + (cents % 100 < 10 ? ".0" : ".") + std::to_string(cents % 100);
  }
  std::size_t i = 0;
  for (auto _ : state) {
    typename A::Value v{};
    // The result flag and the value are both kept alive, so the compiler cannot drop the reading
    // as unused.
    benchmark::DoNotOptimize(zoruka::TryReadNumberWith<A>(texts[i++ & 4095], '.', v));
    benchmark::DoNotOptimize(v);
  }
}

#define ZORUKA_ARITH_BENCHMARKS(A)              \
  BENCHMARK_TEMPLATE(BM_SumStep, A);           \
  BENCHMARK_TEMPLATE(BM_DivByPowerOfTen, A);   \
  BENCHMARK_TEMPLATE(BM_Mul, A);               \
  BENCHMARK_TEMPLATE(BM_ReadAmount, A);
ZORUKA_FOR_EACH_BACKEND(ZORUKA_ARITH_BENCHMARKS)

}  // namespace

BENCHMARK_MAIN();
