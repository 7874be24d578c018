// Every table entry against 10^n computed with exact integers here, not with
// the script that wrote the tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "summation/pow10_tables.h"

namespace zoruka {
namespace {

// 10^n rounded to a 64-bit significand, to nearest, ties to even, with a
// little-endian vector of 32-bit limbs.
Ext80 ExactPow10(int n) {
  std::vector<std::uint32_t> v{1};
  for (int i = 0; i < n; ++i) {
    std::uint64_t carry = 0;
    for (auto& limb : v) {
      const std::uint64_t x = std::uint64_t{limb} * 10 + carry;
      limb = static_cast<std::uint32_t>(x);
      carry = x >> 32;
    }
    if (carry != 0) v.push_back(static_cast<std::uint32_t>(carry));
  }
  const auto bit = [&](long i) -> unsigned {
    if (i < 0) return 0;
    return (v[static_cast<std::size_t>(i / 32)] >> (i % 32)) & 1u;
  };
  long top = static_cast<long>(v.size()) * 32 - 1;
  while (bit(top) == 0) --top;
  std::uint64_t sig = 0;
  for (long i = top; i > top - 64; --i) sig = (sig << 1) | bit(i);
  const unsigned round = bit(top - 64);
  bool sticky = false;
  for (long i = top - 65; i >= 0 && !sticky; --i) sticky = bit(i) != 0;
  int exponent = static_cast<int>(top);
  EXPECT_FALSE(round == 1 && !sticky) << "10^" << n << " would be a tie";
  if (round == 1 && (sticky || (sig & 1) != 0)) {
    if (++sig == 0) {
      sig = std::uint64_t{1} << 63;
      ++exponent;
    }
  }
  return Ext80{sig, static_cast<std::uint16_t>(16383 + exponent)};
}

TEST(Pow10Tables, EveryEntryIsTheRoundedPowerOfTen) {
  for (int k = 0; k < 32; ++k) EXPECT_EQ(kPow10Low[k], ExactPow10(k)) << "10^" << k;
  for (int k = 0; k < 16; ++k) EXPECT_EQ(kPow10Middle[k], ExactPow10(32 * k)) << "10^" << 32 * k;
  for (int k = 0; k < 10; ++k) EXPECT_EQ(kPow10High[k], ExactPow10(512 * k)) << "10^" << 512 * k;
}

TEST(Pow10Tables, PublishedCheckValues) {
  EXPECT_EQ(kPow10Low[28], (Ext80{0x813F3978F8940984u, 0x405C}));
  EXPECT_EQ(kPow10Middle[1], (Ext80{0x9DC5ADA82B70B59Eu, 0x4069}));
  EXPECT_EQ(kPow10High[9], (Ext80{0xAE3511626ED559F0u, 0x7BCA}));
}

}  // namespace
}  // namespace zoruka
