// Multiplying or dividing an 80-bit value by a power of ten.
#pragma once

#include <array>
#include <cstdint>

#include "summation/arith.h"
#include "summation/pow10_tables.h"

namespace zoruka {

// The tables as the backend's own values, converted once.
template <ArithBackend A>
struct Pow10Values {
  using V = typename A::Value;
  std::array<V, 32> low;
  std::array<V, 16> middle;
  std::array<V, 10> high;

  static Pow10Values Make() {
    Pow10Values v;
    for (std::size_t k = 0; k < v.low.size(); ++k) v.low[k] = A::FromBits(kPow10Low[k]);
    for (std::size_t k = 0; k < v.middle.size(); ++k) v.middle[k] = A::FromBits(kPow10Middle[k]);
    for (std::size_t k = 0; k < v.high.size(); ++k) v.high[k] = A::FromBits(kPow10High[k]);
    return v;
  }
  // Made before main; a function-local static would cost a guard check on
  // every line read.
  static const Pow10Values kValues;
  static const Pow10Values& Get() { return kValues; }
};

template <ArithBackend A>
inline const Pow10Values<A> Pow10Values<A>::kValues = Pow10Values<A>::Make();

inline constexpr std::int32_t kScaleLimit = 5120;  // |n| the tables can reach

// v × 10^n for n below kScaleLimit, by at most three rounded steps whose
// order is part of the result: the factor below 10^32 first, then the
// multiple of 10^32 below 10^512, then the multiple of 10^512. Beyond 31
// the steps may differ from the correctly rounded product in the last bit,
// and readers of our totals rely on exactly that bit. Negative n divides by
// the same factors, which is not the same as multiplying by rounded inverses.
// For n at or below -kScaleLimit the result is positive zero, whatever v is.
template <ArithBackend A>
typename A::Value ScaleByPowerOfTen(typename A::Value v, std::int32_t n, unsigned& flags) {
  if (n == 0) return v;
  const auto& p = Pow10Values<A>::Get();
  if (n > 0) {
    const auto a = static_cast<std::uint32_t>(n);
    v = A::Mul(v, p.low[a % 32], flags);
    const std::uint32_t m = a / 32;
    if (m % 16 != 0) v = A::Mul(v, p.middle[m % 16], flags);
    if (m / 16 != 0) v = A::Mul(v, p.high[m / 16], flags);
    return v;
  }
  if (n <= -kScaleLimit) return A::Zero();
  const auto a = static_cast<std::uint32_t>(-n);
  v = A::Div(v, p.low[a % 32], flags);
  const std::uint32_t m = a / 32;
  if (m % 16 != 0) v = A::Div(v, p.middle[m % 16], flags);
  if (m / 16 != 0) v = A::Div(v, p.high[m / 16], flags);
  return v;
}

}  // namespace zoruka
