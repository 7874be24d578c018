// The pieces of the software backend that the differential test cannot
// single out: the word arithmetic of both policies against exact integers,
// the reciprocal table, and the x87's underflow rules at their edges, each
// pinned with the hardware's answer (and checked against it where it is
// there) so that a port keeps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "summation/arith_soft.h"
#include "summation/arith_x87.h"
#include "summation/calculate.h"
#include "summation/failures.h"
#include "summation/pow10_tables.h"

namespace zoruka {
namespace {

using u128 = unsigned __int128;

constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

u128 Join(soft::U128 x) { return (static_cast<u128>(x.hi) << 64) | x.lo; }

template <class Wide>
void CheckWords(std::uint64_t a, std::uint64_t b, std::uint64_t hi) {
  ASSERT_EQ(Join(Wide::Mul(a, b)), static_cast<u128>(a) * b) << a << " × " << b;
  const std::uint64_t d = b | kTop;  // the divisions take normalised divisors
  hi %= d;
  const std::uint64_t lo = a;
  const soft::QuotRem qr = Wide::DivRem(hi, lo, d);
  const u128 n = (static_cast<u128>(hi) << 64) | lo;
  ASSERT_EQ(qr.quotient, static_cast<std::uint64_t>(n / d)) << hi << ":" << lo << " / " << d;
  ASSERT_EQ(qr.remainder, static_cast<std::uint64_t>(n % d)) << hi << ":" << lo << " / " << d;
}

TEST(SoftWords, ProductsAndQuotientsAreExactInBothPolicies) {
  // The edges where a carry or a quotient digit correction can go wrong.
  const std::uint64_t edges[] = {0, 1, 2, 0xFFFFFFFFu, 0x100000000u, kTop, kTop + 1, kAllOnes - 1, kAllOnes};
  for (const std::uint64_t a : edges) {
    for (const std::uint64_t b : edges) {
      for (const std::uint64_t hi : {std::uint64_t{0}, kAllOnes, b - 1, b >> 1}) {
        CheckWords<soft::Wide64>(a, b, hi);
        CheckWords<soft::Wide128>(a, b, hi);
      }
    }
  }
  std::mt19937_64 rng(7);
  for (int i = 0; i < 200000; ++i) {
    const std::uint64_t a = rng() >> (rng() % 64), b = rng() >> (rng() % 64), hi = rng();
    CheckWords<soft::Wide64>(a, b, hi);
    CheckWords<soft::Wide128>(a, b, hi);
  }
}

TEST(SoftWords, ReciprocalsOfThePowersOfTen) {
  std::mt19937_64 rng(11);
  int found = 0;
  for (const soft::Reciprocal& r : soft::kReciprocals<soft::NativeWide>) {
    if (r.divisor == 0) continue;
    ++found;
    const u128 expected = ~u128{0} / r.divisor - (u128{1} << 64);
    EXPECT_EQ(r.inverse, static_cast<std::uint64_t>(expected)) << r.divisor;
    for (int i = 0; i < 20000; ++i) {
      const std::uint64_t hi = i == 0 ? r.divisor - 1 : rng() % r.divisor;
      const std::uint64_t lo = i == 0 ? kAllOnes : rng();
      const soft::QuotRem a = soft::DivRemByInverse<soft::Wide64>(hi, lo, r);
      const soft::QuotRem b = soft::Wide128::DivRem(hi, lo, r.divisor);
      ASSERT_EQ(a.quotient, b.quotient);
      ASSERT_EQ(a.remainder, b.remainder);
    }
  }
  EXPECT_EQ(found, 32) << "every power of the low table has its own exponent";
}

Ext80 Bits(std::uint16_t sign_exponent, std::uint64_t significand) { return {significand, sign_exponent}; }

std::uint64_t DoubleBits(double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

struct RoundCase {
  const char* why;
  Ext80 a, b;
  Ext80 result;
  unsigned flags;
};

// Found on the x87 and kept here so that the rule holds where there is none.
// The plain numbers' scaling against the division it stands for, in both
// word policies and on the hardware, for every power of the low table.
template <class Soft>
void CheckScaling(std::uint64_t digits, unsigned scale, bool negative) {
  Ext80 power = kPow10Low[scale];
  if (negative) power.sign_exponent |= 0x8000;
  const Ext80 got = Soft::DivByPow10(digits, scale, negative);
  const auto numerator = static_cast<std::int64_t>(digits);
  ASSERT_EQ(got, Soft::Div(Soft::FromI64(numerator), Soft::FromBits(power)))
      << (negative ? "-" : "") << digits << " / 10^" << scale;
  ASSERT_EQ(got, X87Arith::ToBits(X87Arith::Div(X87Arith::FromI64(numerator), X87Arith::FromBits(power))))
      << (negative ? "-" : "") << digits << " / 10^" << scale;
}

TEST(SoftScaling, DivisionByAPowerOfTenGivesTheDivisionsBits) {
  std::vector<std::uint64_t> digits = {0, 1, 2, 3, 5, 7, 9, (std::uint64_t{1} << 53) - 1, std::uint64_t{1} << 53,
                                       (std::uint64_t{1} << 53) + 1, 9999999999999999u, std::uint64_t{1} << 62,
                                       kAllOnes >> 1};
  // Exact quotients and ties come from multiples of powers of five.
  for (std::uint64_t p = 1, five = 1; p < 20; ++p) {
    five *= 5;
    for (const std::uint64_t m : {std::uint64_t{1}, std::uint64_t{3}, std::uint64_t{7}}) digits.push_back(five * m);
  }
  for (std::uint64_t ten = 1; ten <= 1000000000000000000u; ten *= 10) {
    for (const std::uint64_t d : {ten - 1, ten, ten + 1, ten / 2, ten + ten / 2}) digits.push_back(d);
  }
  for (unsigned scale = 0; scale < std::size(kPow10Low); ++scale) {
    for (const std::uint64_t d : digits) {
      for (const bool negative : {false, true}) {
        CheckScaling<soft::BasicSoftArith<soft::Wide64>>(d, scale, negative);
        CheckScaling<soft::BasicSoftArith<soft::Wide128>>(d, scale, negative);
      }
    }
  }
  std::mt19937_64 rng(13);
  for (int i = 0; i < 300000; ++i) {
    const std::uint64_t d = rng() >> (1 + rng() % 63);
    const auto scale = static_cast<unsigned>(rng() % std::size(kPow10Low));
    const bool negative = (rng() & 1) != 0;
    CheckScaling<soft::BasicSoftArith<soft::Wide64>>(d, scale, negative);
    CheckScaling<soft::BasicSoftArith<soft::Wide128>>(d, scale, negative);
  }
}

// As CheckScaling, for digits up to 2^64 - 1.
template <class Soft>
void CheckScalingOfAnyDigits(std::uint64_t digits, unsigned scale, bool negative) {
  Ext80 power = kPow10Low[scale];
  if (negative) power.sign_exponent |= 0x8000;
  const Ext80 got = Soft::DivByPow10(digits, scale, negative);
  ASSERT_EQ(got, Soft::Div(Soft::FromU64(digits), Soft::FromBits(power))) << (negative ? "-" : "") << digits << " / 10^" << scale;
  ASSERT_EQ(got, X87Arith::ToBits(X87Arith::Div(X87Arith::FromU64(digits), X87Arith::FromBits(power))))
      << (negative ? "-" : "") << digits << " / 10^" << scale;
}

// Quotients whose fraction lies within a few units of its 64th bit of a
// half, on either side: the scaling's product must not round these by
// itself. They are made from the division backwards: sig·2^m = q·d + r with
// r a hair from d/2, where q is whatever makes the left side's low m bits
// zero. Only the powers with few twos in their significand have such
// remainders (from 10^26 up, as the rest are 5^k shifted far left).
TEST(SoftScaling, FractionsNearAHalfGiveTheDivisionsBits) {
  int found = 0;
  for (unsigned scale = 1; scale < std::size(kPow10Low); ++scale) {
    const std::uint64_t d = kPow10Low[scale].significand;
    const int twos = std::countr_zero(d);
    if (twos > 8) continue;  // then no remainder is that near d/2
    std::uint64_t inverse = d >> twos;  // of the odd part, modulo 2^64, by Newton's steps
    for (int i = 0; i < 6; ++i) inverse *= 2 - (d >> twos) * inverse;
    for (const int below : {0, 1}) {
      const int m = 63 + below;  // sig·2^m over d is the quotient with its fraction
      const int free_bits = m - twos;
      for (int delta = -12; delta <= 12; ++delta) {
        const std::uint64_t r = d / 2 + static_cast<std::uint64_t>(static_cast<std::int64_t>(delta));
        if (r % (std::uint64_t{1} << twos) != 0) continue;
        std::uint64_t q = (0 - (r >> twos)) * inverse;
        if (free_bits < 64) q &= (std::uint64_t{1} << free_bits) - 1;
        // Every q of that residue modulo 2^free_bits in [2^63, 2^64).
        const int steps = free_bits >= 64 ? 1 : 1 << (64 - free_bits);
        for (int step = 0; step < steps; ++step, q += std::uint64_t{1} << std::min(free_bits, 63)) {
          if (q < kTop) continue;
          const u128 n = static_cast<u128>(q) * d + r;
          if ((n & ((static_cast<u128>(1) << m) - 1)) != 0) continue;
          const auto sig = static_cast<std::uint64_t>(n >> m);
          if (sig < kTop || (sig < d) != (below == 1) || (n >> m >> 64) != 0) continue;
          ++found;
          for (const bool negative : {false, true}) {
            CheckScalingOfAnyDigits<soft::BasicSoftArith<soft::Wide64>>(sig, scale, negative);
            CheckScalingOfAnyDigits<soft::BasicSoftArith<soft::Wide128>>(sig, scale, negative);
          }
        }
      }
    }
  }
  EXPECT_GT(found, 0) << "no quotient near a half was made";
}

// The summer's stretch of values, which keeps the total's bits in a
// register, against the same values added one at a time, on the x87 and in
// software: the same total, lines and failure, an overflow included (which
// the column engine's plain values never reach, so only this shows it).
template <class A>
std::string AddAll(const std::vector<double>& values, bool stretch) {
  BasicSummer<A> summer('.');
  summer.AddLine("1.7976931348623157e308");
  std::string failure;
  try {
    if (stretch) {
      summer.AddValues(values.size(), [&values](std::size_t k) { return A::FromDouble(values[k]); });
    } else {
      for (const double v : values) summer.AddValue(A::FromDouble(v));
    }
  } catch (const Exception& e) {
    failure = e.what();
  }
  return std::to_string(summer.LinesAdded()) + " " + std::to_string(std::bit_cast<std::uint64_t>(summer.Total())) +
         " " + failure;
}

TEST(SoftSumming, AStretchOfValuesAddsAsOneAtATime) {
  const std::vector<std::vector<double>> cases = {
      {},
      {1.0, -2.5, 3e300},
      {-1.7976931348623157e308, 0.1, -0.2},
      {5.0, 1e291, 1e300, 2.0},  // overflows at the third
      {-1e308, -1e308, -1e308, 1e308, 1e308, 1e308, 1e308},  // and at the last
  };
  for (const auto& values : cases) {
    const std::string one_at_a_time = AddAll<X87Arith>(values, false);
    EXPECT_EQ(AddAll<X87Arith>(values, true), one_at_a_time);
    EXPECT_EQ(AddAll<SoftArith>(values, true), one_at_a_time);
    EXPECT_EQ(AddAll<SoftArith>(values, false), one_at_a_time);
  }
}

TEST(SoftRounding, UnderflowIsTinyAfterRoundingAndInexact) {
  const RoundCase cases[] = {
      {"rounds up to the smallest normal: not tiny, so no underflow",
       Bits(0x0000, kAllOnes >> 1), Bits(0x3FFF, kTop | 1),
       Bits(0x0001, kTop), kFlagInexact},
      {"exact subnormal result: tiny but exact, so no underflow", Bits(0x0001, kTop), Bits(0x3FFE, kTop),
       Bits(0x0000, kTop >> 1), 0},
      {"inexact subnormal result: underflow", Bits(0x0001, kTop | 1), Bits(0x3FFE, kTop),
       Bits(0x0000, kTop >> 1), kFlagUnderflow | kFlagInexact},
      {"overflow gives an infinity, inexact too", Bits(0x7FFE, kTop), Bits(0x4000, kTop), Bits(0x7FFF, kTop),
       kFlagOverflow | kFlagInexact},
  };
  for (const RoundCase& c : cases) {
    unsigned flags = 0;
    const Ext80 r = SoftArith::Mul(c.a, c.b, flags);
    EXPECT_EQ(r, c.result) << c.why;
    EXPECT_EQ(flags, c.flags) << c.why;
#if ZORUKA_HAVE_X87
    unsigned hard_flags = 0;
    EXPECT_EQ(X87Arith::ToBits(X87Arith::Mul(X87Arith::FromBits(c.a), X87Arith::FromBits(c.b), hard_flags)), c.result)
        << "x87: " << c.why;
    EXPECT_EQ(hard_flags, c.flags) << "x87: " << c.why;
#endif
  }
}

TEST(SoftRounding, ToDoubleUnderflowsLikeTheStoreInstruction) {
  struct Case {
    const char* why;
    Ext80 value;
    std::uint64_t bits;
    unsigned flags;
  };
  const Case cases[] = {
      {"just below the smallest normal double, rounding up to it: not tiny",
       Bits(0x3C00, kAllOnes), 0x0010000000000000u, kFlagInexact},
      {"half the smallest subnormal: a tie to even, zero, underflow", Bits(0x3BCC, kTop), 0, kFlagUnderflow | kFlagInexact},
      {"a subnormal double exactly: no flag", Bits(0x3BCD, kTop), 1, 0},
      {"the largest double rounds up past it: overflow", Bits(0x43FE, kAllOnes), 0x7FF0000000000000u,
       kFlagOverflow | kFlagInexact},
      {"a signalling NaN is quieted and invalid", Bits(0x7FFF, kTop | 1), 0x7FF8000000000000u, kFlagInvalid},
      {"an unnormal is an invalid operand", Bits(0x3FFF, 1), 0xFFF8000000000000u, kFlagInvalid},
  };
  for (const Case& c : cases) {
    unsigned flags = 0;
    EXPECT_EQ(DoubleBits(SoftArith::ToDouble(c.value, flags)), c.bits) << c.why;
    EXPECT_EQ(flags, c.flags) << c.why;
#if ZORUKA_HAVE_X87
    unsigned hard_flags = 0;
    EXPECT_EQ(DoubleBits(X87Arith::ToDouble(X87Arith::FromBits(c.value), hard_flags)), c.bits) << "x87: " << c.why;
    EXPECT_EQ(hard_flags, c.flags) << "x87: " << c.why;
#endif
  }
}

TEST(SoftNaNs, TheQuietOneWinsThenTheLargerSignificand) {
  const Ext80 quiet_small = Bits(0x7FFF, 0xC000000000000001u);
  const Ext80 signalling_large = Bits(0xFFFF, 0xBFFFFFFFFFFFFFFFu);
  const Ext80 quiet_large = Bits(0xFFFF, 0xFFFFFFFFFFFFFFFFu);
  unsigned flags = 0;
  EXPECT_EQ(SoftArith::Add(signalling_large, quiet_small, flags), quiet_small);
  EXPECT_EQ(flags, kFlagInvalid);
  flags = 0;
  EXPECT_EQ(SoftArith::Mul(quiet_small, quiet_large, flags), quiet_large);
  EXPECT_EQ(flags, 0u);
  EXPECT_EQ(SoftArith::Div(signalling_large, Bits(0x3FFF, kTop), flags), Bits(0xFFFF, kAllOnes));
  EXPECT_EQ(flags, kFlagInvalid);
}

}  // namespace
}  // namespace zoruka
