// Products and quotients of 64-bit words, the one part of the software
// arithmetic that depends on what the compiler offers: a policy with
// unsigned __int128 (Wide128) and one on 32-bit halves (Wide64), so that both
// can be built and compared on one machine.
#pragma once

#include <cstdint>

namespace zoruka {
namespace soft {

struct U128 {
  std::uint64_t hi;
  std::uint64_t lo;
};

struct QuotRem {
  std::uint64_t quotient;
  std::uint64_t remainder;
};

#if defined(__SIZEOF_INT128__)
struct Wide128 {
  static constexpr U128 Mul(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    return {static_cast<std::uint64_t>(p >> 64), static_cast<std::uint64_t>(p)};
  }
  // (hi:lo) / d for hi < d, so that the quotient fits 64 bits.
  static constexpr QuotRem DivRem(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    const unsigned __int128 n = (static_cast<unsigned __int128>(hi) << 64) | lo;
    const auto q = static_cast<std::uint64_t>(n / d);
    return {q, lo - q * d};  // the remainder is below d, so its low word is all of it
  }
};
#endif

struct Wide64 {
  static constexpr U128 Mul(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a1 = a >> 32, a0 = a & 0xFFFFFFFFu;
    const std::uint64_t b1 = b >> 32, b0 = b & 0xFFFFFFFFu;
    const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
    // The middle sum cannot overflow: three terms below 2^32 each times < 2^32.
    const std::uint64_t mid = (p00 >> 32) + (p01 & 0xFFFFFFFFu) + (p10 & 0xFFFFFFFFu);
    return {p11 + (p01 >> 32) + (p10 >> 32) + (mid >> 32), (mid << 32) | (p00 & 0xFFFFFFFFu)};
  }
  // (hi:lo) / d for hi < d and d normalised (top bit set): long division by
  // two 32-bit digits, each first estimated from d's top half and then
  // corrected (the estimate is at most two too large, Knuth's Theorem 4.3.1B).
  static constexpr QuotRem DivRem(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    constexpr std::uint64_t kB = std::uint64_t{1} << 32;
    const std::uint64_t d1 = d >> 32, d0 = d & 0xFFFFFFFFu;
    const std::uint64_t n1 = lo >> 32, n0 = lo & 0xFFFFFFFFu;
    std::uint64_t q1 = hi / d1;
    std::uint64_t rhat = hi - q1 * d1;
    while (q1 >= kB || q1 * d0 > ((rhat << 32) | n1)) {
      --q1;
      rhat += d1;
      if (rhat >= kB) break;
    }
    const std::uint64_t mid = ((hi << 32) | n1) - q1 * d;
    std::uint64_t q0 = mid / d1;
    rhat = mid - q0 * d1;
    while (q0 >= kB || q0 * d0 > ((rhat << 32) | n0)) {
      --q0;
      rhat += d1;
      if (rhat >= kB) break;
    }
    return {(q1 << 32) | q0, ((mid << 32) | n0) - q0 * d};
  }
};

#if defined(__SIZEOF_INT128__) && !defined(ZORUKA_SOFT_NO_INT128)
using NativeWide = Wide128;
#else
using NativeWide = Wide64;
#endif

// (hi:lo) shifted right by n, any bit shifted out kept as the lowest bit.
constexpr U128 ShiftRightJam(std::uint64_t hi, std::uint64_t lo, std::uint32_t n) {
  if (n == 0) return {hi, lo};
  if (n < 64) return {hi >> n, (hi << (64 - n)) | (lo >> n) | ((lo << (64 - n)) != 0)};
  if (n < 128) {
    const std::uint32_t m = n - 64;
    const std::uint64_t lost = (m == 0 ? 0 : hi << (64 - m)) | lo;
    return {0, (hi >> m) | (lost != 0)};
  }
  return {0, (hi | lo) != 0};
}

}  // namespace soft
}  // namespace zoruka
