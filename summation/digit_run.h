// Eight ASCII digits at a time.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace zoruka {

inline constexpr std::uint64_t kPow10U64[20] = {
    1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull, 100000000ull,
    1000000000ull, 10000000000ull, 100000000000ull, 1000000000000ull, 10000000000000ull,
    100000000000000ull, 1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
    1000000000000000000ull, 10000000000000000000ull};

inline std::uint64_t LoadEight(const char* p) {
  std::uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  return x;
}

// How many of the eight bytes, first byte in the low lane, are ASCII digits
// before the first byte that is not one. With y = byte ^ 0x30, a digit has
// y < 10: y + 0x76 then stays below 0x80, and any other byte sets bit 7 of
// y + 0x76 or of y. A lane of y of 0x8A or more carries into the lane above
// it, which can only spoil lanes after the first non-digit.
inline unsigned LeadingDigits(std::uint64_t x) {
  const std::uint64_t y = x ^ 0x3030303030303030ull;
  const std::uint64_t m = ((y + 0x7676767676767676ull) | y) & 0x8080808080808080ull;
  return m == 0 ? 8u : static_cast<unsigned>(std::countr_zero(m)) >> 3;
}

// The value of the first k (1 to 8) bytes of x, all digits. Shifting them to
// the top lanes leaves zeros in front, so one 8-digit conversion serves every
// k: pairs, then fours, then the eight, by multiplications that keep each
// partial sum inside its own lanes.
inline std::uint64_t DigitsValue(std::uint64_t x, unsigned k) {
  std::uint64_t d = (x - 0x3030303030303030ull) << (8 * (8 - k));
  d = (d * 10) + (d >> 8);
  return (((d & 0x000000FF000000FFull) * (100 + (1000000ull << 32))) +
          (((d >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32)))) >>
         32;
}

}  // namespace zoruka
