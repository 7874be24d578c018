// A slow reading of a line's text, to hold the fast ones against: exact
// integers of any size, every rounded step of the reading written out one
// at a time, and the rounding to a 64-bit significand done by hand. It uses
// nothing of the core but the Ext80 layout: not its arithmetic, not its
// reader, not its tables (the powers of ten are worked out here exactly and
// rounded by the same hand rounding).
#pragma once

#include <algorithm>
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "summation/ext80.h"

namespace zoruka::slow {

// A natural number of any size, in 32-bit limbs, lowest first, with no zero
// limb on top. Only what the reading needs, each operation the schoolbook one.
class BigNat {
 public:
  BigNat() = default;
  explicit BigNat(std::uint64_t x) {
    for (; x != 0; x >>= 32) limbs_.push_back(static_cast<std::uint32_t>(x));
  }

  bool IsZero() const { return limbs_.empty(); }
  std::int64_t BitLength() const {
    if (limbs_.empty()) return 0;
    std::int64_t n = static_cast<std::int64_t>(limbs_.size() - 1) * 32;
    for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++n;
    return n;
  }
  bool IsPowerOfTwo() const {
    if (limbs_.empty()) return false;
    for (std::size_t i = 0; i + 1 < limbs_.size(); ++i) {
      if (limbs_[i] != 0) return false;
    }
    return (limbs_.back() & (limbs_.back() - 1)) == 0;
  }
  // For a number below 2^64.
  std::uint64_t ToU64() const {
    std::uint64_t x = 0;
    for (std::size_t i = limbs_.size(); i-- > 0;) x = (x << 32) | limbs_[i];
    return x;
  }

  BigNat Shl(std::int64_t n) const {
    if (IsZero() || n == 0) return *this;
    const auto words = static_cast<std::size_t>(n / 32);
    const auto bits = static_cast<unsigned>(n % 32);
    BigNat r;
    r.limbs_.assign(words, 0);
    std::uint32_t carry = 0;
    for (const std::uint32_t limb : limbs_) {
      r.limbs_.push_back(static_cast<std::uint32_t>((std::uint64_t{limb} << bits) | carry));
      carry = bits == 0 ? 0 : limb >> (32 - bits);
    }
    if (carry != 0) r.limbs_.push_back(carry);
    return r;
  }
  // Floor of the quotient by 2^n.
  BigNat Shr(std::int64_t n) const {
    const auto words = static_cast<std::size_t>(n / 32);
    const auto bits = static_cast<unsigned>(n % 32);
    BigNat r;
    for (std::size_t i = words; i < limbs_.size(); ++i) {
      std::uint64_t x = limbs_[i] >> bits;
      if (bits != 0 && i + 1 < limbs_.size()) x |= std::uint64_t{limbs_[i + 1]} << (32 - bits);
      r.limbs_.push_back(static_cast<std::uint32_t>(x));
    }
    r.Trim();
    return r;
  }

  friend BigNat operator+(const BigNat& a, const BigNat& b) {
    BigNat r;
    std::uint64_t carry = 0;
    for (std::size_t i = 0; i < std::max(a.limbs_.size(), b.limbs_.size()); ++i) {
      carry += std::uint64_t{a.Limb(i)} + b.Limb(i);
      r.limbs_.push_back(static_cast<std::uint32_t>(carry));
      carry >>= 32;
    }
    if (carry != 0) r.limbs_.push_back(static_cast<std::uint32_t>(carry));
    return r;
  }
  // For a >= b.
  friend BigNat operator-(const BigNat& a, const BigNat& b) {
    BigNat r;
    std::int64_t borrow = 0;
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::int64_t x = std::int64_t{a.limbs_[i]} - b.Limb(i) - borrow;
      borrow = x < 0 ? 1 : 0;
      if (x < 0) x += std::int64_t{1} << 32;
      r.limbs_.push_back(static_cast<std::uint32_t>(x));
    }
    r.Trim();
    return r;
  }
  friend BigNat operator*(const BigNat& a, const BigNat& b) {
    BigNat r;
    if (a.IsZero() || b.IsZero()) return r;
    r.limbs_.assign(a.limbs_.size() + b.limbs_.size(), 0);
    for (std::size_t i = 0; i < a.limbs_.size(); ++i) {
      std::uint64_t carry = 0;
      for (std::size_t j = 0; j < b.limbs_.size(); ++j) {
        carry += std::uint64_t{a.limbs_[i]} * b.limbs_[j] + r.limbs_[i + j];
        r.limbs_[i + j] = static_cast<std::uint32_t>(carry);
        carry >>= 32;
      }
      r.limbs_[i + b.limbs_.size()] = static_cast<std::uint32_t>(carry);
    }
    r.Trim();
    return r;
  }
  friend std::strong_ordering operator<=>(const BigNat& a, const BigNat& b) {
    if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() <=> b.limbs_.size();
    for (std::size_t i = a.limbs_.size(); i-- > 0;) {
      if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] <=> b.limbs_[i];
    }
    return std::strong_ordering::equal;
  }
  friend bool operator==(const BigNat& a, const BigNat& b) = default;

 private:
  std::uint32_t Limb(std::size_t i) const { return i < limbs_.size() ? limbs_[i] : 0; }
  void Trim() {
    while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
  }

  std::vector<std::uint32_t> limbs_;
};

// A non-negative 80-bit value as the number it stands for: m × 2^q, m below
// 2^64 (zero is m = 0).
struct Dyadic {
  std::uint64_t m = 0;
  std::int64_t q = 0;
};

// The weight of the lowest significand bit of a subnormal (and of the
// smallest normal): 2^(1 − 16383 − 63).
inline constexpr std::int64_t kLowestQuantum = 1 - 16383 - 63;
// The top bit of a finite value weighs at most 2^16383.
inline constexpr std::int64_t kHighestTopBit = 16383;

// num / den × 2^e (den > 0) rounded to a 64-bit significand, to nearest,
// ties to even, with gradual underflow; nothing when it overflows.
inline std::optional<Dyadic> Round(const BigNat& num, const BigNat& den, std::int64_t e) {
  if (num.IsZero()) return Dyadic{};
  // floor(log2(num / den)): first guess from the lengths, one too high at most.
  std::int64_t log2 = num.BitLength() - den.BitLength();
  if (log2 >= 0 ? num < den.Shl(log2) : num.Shl(-log2) < den) --log2;
  // The weight of the last kept bit: 64 bits below the top one, but never
  // below the subnormals' quantum.
  const std::int64_t q = std::max(log2 + e - 63, kLowestQuantum);
  // m = floor(num / den × 2^(e − q)), which is below 2^64, and the remainder.
  BigNat n = num, d = den;
  if (e - q >= 0) {
    n = n.Shl(e - q);
  } else {
    d = d.Shl(q - e);
  }
  std::uint64_t m = 0;
  BigNat rest;
  if (d.IsPowerOfTwo()) {
    // The long division below would give the same, only far slower when the
    // dividend has thousands of bits.
    const BigNat quotient = n.Shr(d.BitLength() - 1);
    m = quotient.ToU64();
    rest = n - quotient.Shl(d.BitLength() - 1);
  } else {
    for (int bit = 63; bit >= 0; --bit) {
      const BigNat step = d.Shl(bit);
      if (n >= step) {
        n = n - step;
        m |= std::uint64_t{1} << bit;
      }
    }
    rest = n;
  }
  // To nearest: up when the rest is over half the divisor, on a tie to even.
  const auto half = rest.Shl(1) <=> d;
  Dyadic r{m, q};
  if (half > 0 || (half == 0 && (m & 1) != 0)) {
    if (m == ~std::uint64_t{0}) {
      r = {std::uint64_t{1} << 63, q + 1};
    } else {
      r.m = m + 1;
    }
  }
  if (r.q + 63 > kHighestTopBit) return std::nullopt;
  return r;
}

inline std::optional<Dyadic> RoundInteger(const BigNat& n) { return Round(n, BigNat(1), 0); }

inline std::optional<Dyadic> Multiply(Dyadic a, Dyadic b) { return Round(BigNat(a.m) * BigNat(b.m), BigNat(1), a.q + b.q); }

inline std::optional<Dyadic> Divide(Dyadic a, Dyadic b) { return Round(BigNat(a.m), BigNat(b.m), a.q - b.q); }

inline std::optional<Dyadic> Add(Dyadic a, Dyadic b) {
  const std::int64_t low = std::min(a.q, b.q);
  return Round(BigNat(a.m).Shl(a.q - low) + BigNat(b.m).Shl(b.q - low), BigNat(1), low);
}

inline Ext80 ToExt80(Dyadic v, bool negative) {
  Ext80 bits;
  bits.significand = v.m;
  std::int64_t field = 0;
  // A normal value has its top bit set; a subnormal or zero has field 0.
  if ((v.m >> 63) != 0) field = v.q + 63 + 16383;
  bits.sign_exponent = static_cast<std::uint16_t>((negative ? 0x8000 : 0) | field);
  return bits;
}

// The three tables of powers of ten, each entry 10^n worked out exactly and
// rounded to nearest.
struct PowersOfTen {
  Dyadic low[32];     // 10^k
  Dyadic middle[16];  // 10^(32k), from k = 1
  Dyadic high[10];    // 10^(512k), from k = 1

  PowersOfTen() {
    BigNat p(1);
    for (int n = 0; n <= 512 * 9; ++n) {
      if (n < 32) low[n] = *RoundInteger(p);
      if (n % 32 == 0 && n / 32 < 16) middle[n / 32] = *RoundInteger(p);
      if (n % 512 == 0) high[n / 512] = *RoundInteger(p);
      p = p * BigNat(10);
    }
  }
};

inline const PowersOfTen& Powers() {
  static const PowersOfTen powers;
  return powers;
}

// v × 10^n or v ÷ 10^−n, n below 5120, by the tables in their fixed order:
// low, then middle, then high, each step rounded.
inline std::optional<Dyadic> Scale(Dyadic v, std::int64_t n) {
  const PowersOfTen& p = Powers();
  if (n == 0) return v;
  const bool up = n > 0;
  const std::int64_t a = up ? n : -n;
  if (!up && a >= 5120) return Dyadic{};
  const auto step = [up](std::optional<Dyadic> x, Dyadic factor) -> std::optional<Dyadic> {
    if (!x) return x;
    return up ? Multiply(*x, factor) : Divide(*x, factor);
  };
  std::optional<Dyadic> r = step(v, p.low[a % 32]);
  const std::int64_t m = a / 32;
  if (m % 16 != 0) r = step(r, p.middle[m % 16]);
  if (m / 16 != 0) r = step(r, p.high[m / 16]);
  return r;
}

// The reading of one text with the given separator: the value, or nothing
// when the text is not a number (its shape, or an overflow on the way).
inline std::optional<Ext80> Read(std::string_view text, char separator) {
  text = text.substr(0, text.find('\0'));
  std::size_t at = 0;
  // The next byte, or -1 at the end, which matches nothing.
  const auto next = [&]() -> int { return at < text.size() ? static_cast<unsigned char>(text[at]) : -1; };
  const auto is_digit = [](int c) { return c >= '0' && c <= '9'; };

  while (next() == ' ') ++at;
  bool negative = false;
  if (next() == '+' || next() == '-') {
    negative = next() == '-';
    ++at;
  }
  std::optional<Dyadic> acc = Dyadic{};
  // acc × 10, rounded, then + the digit, rounded; an overflow is final.
  const auto take_digit = [&](int c) {
    if (acc) acc = Multiply(*acc, Dyadic{10, 0});
    if (acc) acc = Add(*acc, Dyadic{static_cast<std::uint64_t>(c - '0'), 0});
    ++at;
  };
  const std::size_t mantissa = at;
  while (is_digit(next())) take_digit(next());
  std::int64_t decimal_exponent = 0;
  if (next() == static_cast<unsigned char>(separator)) {
    ++at;
    while (is_digit(next())) {
      take_digit(next());
      --decimal_exponent;
    }
  }
  if (at == mantissa) return std::nullopt;
  if (next() == 'E' || next() == 'e') {
    ++at;
    bool exponent_negative = false;
    if (next() == '+' || next() == '-') {
      exponent_negative = next() == '-';
      ++at;
    }
    std::int64_t x = 0;
    while (x < 500 && is_digit(next())) {
      x = x * 10 + (next() - '0');
      ++at;
    }
    decimal_exponent += exponent_negative ? -x : x;
  }
  while (next() == ' ') ++at;
  if (at != text.size()) return std::nullopt;
  if (!acc) return std::nullopt;
  const std::optional<Dyadic> scaled = Scale(*acc, decimal_exponent);
  if (!scaled) return std::nullopt;
  return ToExt80(*scaled, negative);
}

}  // namespace zoruka::slow
