// A deterministic column of the numbers people add up: whole numbers,
// amounts with two decimals, 15-digit fractions, about one in ten negative.
// The generator program and the micro-benchmarks draw from the same mix, so
// a figure measured on one can be compared with the other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zoruka::bench {

// splitmix64: tiny, fast and defined bit for bit, unlike the standard
// distributions, whose output may change with the library version.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Uniform in [0, n) by the multiply-shift method; the bias is below 2^-32
  // for the small n used here, far too little to matter for timing.
  std::uint32_t Below(std::uint32_t n) {
    return static_cast<std::uint32_t>(((Next() >> 32) * n) >> 32);
  }

 private:
  std::uint64_t state_;
};

inline constexpr std::uint64_t kColumnSeed = 20261215;

// Writes `count` decimal digits of `value` (zero-padded) ending just before
// `end`; returns where they begin.
inline char* PutDigits(char* end, std::uint64_t value, int count) {
  for (int i = 0; i < count; ++i) {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  }
  return end;
}

// The shapes of one line, in the proportions of the column.
enum class Shape { kInteger, kAmount, kFraction };

inline Shape PickShape(SplitMix64& rng) {
  const std::uint32_t r = rng.Below(100);
  if (r < 40) return Shape::kInteger;
  if (r < 75) return Shape::kAmount;
  return Shape::kFraction;
}

// Writes one line of the column, without its line break, at `out`, which has
// room for at least 32 bytes; returns the end of what was written.
inline char* WriteColumnLine(SplitMix64& rng, char* out) {
  char* p = out;
  if (rng.Below(10) == 0) *p++ = '-';
  char digits[32];
  char* const end = digits + sizeof digits;
  char* begin = end;
  switch (PickShape(rng)) {
    case Shape::kInteger: {
      // 1 to 7 digits, no leading zero: counts, quantities, whole sums.
      const int n = 1 + static_cast<int>(rng.Below(7));
      std::uint64_t first = 1;  // 10^(n-1), the smallest n-digit number
      for (int i = 1; i < n; ++i) first *= 10;
      begin = PutDigits(end, first + rng.Next() % (9 * first), n);
      break;
    }
    case Shape::kAmount: {
      // 0.00 to 99999.99, units without leading zeros.
      const std::uint64_t cents = rng.Next() % 10000000;
      char* q = PutDigits(end, cents % 100, 2);
      *--q = '.';
      std::uint64_t units = cents / 100;
      do {
        *--q = static_cast<char>('0' + units % 10);
        units /= 10;
      } while (units != 0);
      begin = q;
      break;
    }
    case Shape::kFraction: {
      // 15 significant digits: 0.ddddddddddddddd, or a few whole digits
      // followed by the rest as a fraction, as a computed ratio would print.
      const int whole = static_cast<int>(rng.Below(4));  // 0 to 3 whole digits
      const std::uint64_t v = rng.Next() % 1000000000000000ull;
      char* q = PutDigits(end, v, 15 - whole);
      *--q = '.';
      if (whole == 0) {
        *--q = '0';
      } else {
        std::uint64_t w = 1 + rng.Next() % 9;  // no leading zero
        for (int i = 1; i < whole; ++i) w = w * 10 + rng.Next() % 10;
        q = PutDigits(q, w, whole);
      }
      begin = q;
      break;
    }
  }
  for (const char* s = begin; s != end; ++s) *p++ = *s;
  return p;
}

}  // namespace zoruka::bench
