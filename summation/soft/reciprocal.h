// Division of a 128-bit number by a power of ten through a reciprocal ready
// beforehand, for the low table's divisors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "summation/ext80.h"
#include "summation/pow10_tables.h"
#include "summation/soft/inlining.h"
#include "summation/soft/special_values.h"
#include "summation/soft/wide.h"

namespace zoruka {
namespace soft {

// Dividing by an exact power of ten is the hot step of reading, so the low
// table's divisors have their reciprocals ready for Möller and Granlund's
// division by an invariant integer ("Improved division by invariant
// integers", 2011): one 64×64 product and a few additions instead of a
// 128/64 division. The entries are found by exponent, which is distinct for
// every power of ten.
struct Reciprocal {
  std::uint64_t divisor = 0;  // 0: none for this exponent
  std::uint64_t inverse = 0;  // floor((2^128 − 1) / divisor) − 2^64
};

inline constexpr std::int32_t kReciprocalSpan = 112;  // 10^31 < 2^104

template <class Wide>
constexpr std::array<Reciprocal, kReciprocalSpan> MakeReciprocals() {
  std::array<Reciprocal, kReciprocalSpan> table{};
  for (const Ext80& p : kPow10Low) {
    const std::int32_t index = p.sign_exponent - kBias;
    table[static_cast<std::size_t>(index)] = {p.significand, Wide::DivRem(~p.significand, ~std::uint64_t{0}, p.significand).quotient};
  }
  return table;
}

template <class Wide>
inline constexpr std::array<Reciprocal, kReciprocalSpan> kReciprocals = MakeReciprocals<Wide>();

// The same reciprocals by the power of ten itself, with its exponent: the
// scaling of plain numbers picks its divisor by the count of fraction digits.
// It also has a longer reciprocal, floor(2^191 / divisor) in two words,
// whose product with a significand gives the quotient and 64 bits of its
// fraction short by less than 5 in the fraction's last place: enough to
// round by, except where the fraction is that close to a half.
struct PowerOfTen {
  Reciprocal reciprocal;
  std::int32_t exponent = 0;  // biased
  U128 scaled{};  // for 10^0 (2^191 / 2^63 is 2^128) one less, which is as good
};

template <class Wide>
constexpr std::array<PowerOfTen, std::size(kPow10Low)> MakePowersOfTen() {
  std::array<PowerOfTen, std::size(kPow10Low)> table{};
  for (std::size_t k = 0; k < table.size(); ++k) {
    const std::uint64_t d = kPow10Low[k].significand;
    U128 scaled = {~std::uint64_t{0}, ~std::uint64_t{0}};
    if (d != kTop) {
      // 2^127 / d, then the remainder's next 64 bits; 2^63 < d keeps each quotient in a word.
      const QuotRem high = Wide::DivRem(kTop, 0, d);
      scaled = {high.quotient, Wide::DivRem(high.remainder, 0, d).quotient};
    }
    table[k] = {kReciprocals<Wide>[static_cast<std::size_t>(kPow10Low[k].sign_exponent - kBias)],
                kPow10Low[k].sign_exponent, scaled};
  }
  return table;
}

template <class Wide>
inline constexpr std::array<PowerOfTen, std::size(kPow10Low)> kPowersOfTen = MakePowersOfTen<Wide>();

template <class Wide>
ZORUKA_SOFT_INLINE constexpr QuotRem DivRemByInverse(std::uint64_t hi, std::uint64_t lo, const Reciprocal& r) {
  const U128 p = Wide::Mul(r.inverse, hi);
  // (q1:q0) = v·hi + (hi + 1 : lo), with the high word taken modulo 2^64.
  std::uint64_t q0 = p.lo + lo;
  std::uint64_t q1 = p.hi + hi + 1 + (q0 < lo);
  std::uint64_t rem = lo - q1 * r.divisor;
  // The first correction is as likely as not, so it is done by masks.
  const std::uint64_t over = 0 - static_cast<std::uint64_t>(rem > q0);
  q1 += over;
  rem += r.divisor & over;
  if (rem >= r.divisor) [[unlikely]] {
    ++q1;
    rem -= r.divisor;
  }
  return {q1, rem};
}

}  // namespace soft
}  // namespace zoruka
