// Random 80-bit operands for comparing the backends: every class of value,
// and operands built so that a result lands exactly on a rounding tie, one
// unit off it, or on the edge of the subnormal and overflow ranges, where a
// backend is most likely to be wrong and plain random operands almost never go.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "summation/ext80.h"

namespace zoruka::testing {

class Operands {
 public:
  explicit Operands(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Bits() { return rng_(); }
  // 0 to n - 1.
  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }
  bool Coin() { return (rng_() & 1) != 0; }
  std::int32_t Between(std::int32_t lo, std::int32_t hi) {
    return lo + static_cast<std::int32_t>(Below(static_cast<std::uint64_t>(hi - lo + 1)));
  }

  // A significand with runs of ones and zeros now and then, since carries
  // and ties live in such patterns (as TestFloat's generators know).
  std::uint64_t Significand() {
    switch (Below(8)) {
      case 0:
        return ~std::uint64_t{0};
      case 1:
        return std::uint64_t{1} << 63;
      case 2:
        return (std::uint64_t{1} << 63) | Below(16);
      case 3:
        return ~std::uint64_t{0} - Below(16);
      case 4: {
        std::uint64_t s = 0;
        int at = 0;
        while (at < 64) {
          const int run = 1 + static_cast<int>(Below(20));
          if (Coin()) s |= (run >= 64 ? ~std::uint64_t{0} : ((std::uint64_t{1} << run) - 1)) << at;
          at += run;
        }
        return s;
      }
      default:
        return rng_();
    }
  }
  std::uint64_t Normalised() { return Significand() | (std::uint64_t{1} << 63); }

  static Ext80 Make(bool sign, std::int32_t field, std::uint64_t sig) {
    return {sig, static_cast<std::uint16_t>((sign ? 0x8000u : 0u) | static_cast<std::uint32_t>(field))};
  }

  // Any value, every class of the format in turn.
  Ext80 Any() {
    const bool sign = Coin();
    switch (Below(16)) {
      case 0:
        return Make(sign, 0, 0);
      case 1:  // subnormal, from the largest down to a few bits
        return Make(sign, 0, Significand() >> (1 + Below(63)));
      case 2:  // pseudo-denormal: an ordinary value to the x87
        return Make(sign, 0, Normalised());
      case 3:  // near the smallest normal
        return Make(sign, Between(1, 80), Normalised());
      case 4:  // near the largest finite value
        return Make(sign, Between(0x7FFE - 80, 0x7FFE), Normalised());
      case 5:
        return Make(sign, 0x7FFF, std::uint64_t{1} << 63);
      case 6:  // a NaN, quiet or signalling
        return Make(sign, 0x7FFF, (std::uint64_t{1} << 63) | (Significand() | 1) >> (Below(2)));
      case 7:  // unnormal, pseudo-infinity, pseudo-NaN: invalid operands
        return Make(sign, Coin() ? 0x7FFF : Between(1, 0x7FFE), Significand() >> 1);
      case 8:  // small integers, as reading makes them
        return Make(sign, Between(0x3FFF, 0x3FFF + 63), Normalised());
      case 9:
        return Make(sign, Between(1, 0x7FFE), Normalised());
      default:  // the range where sums and readings mostly live
        return Make(sign, Between(0x3FFF - 1100, 0x3FFF + 1100), Normalised());
    }
  }

  // A finite, canonical value (normal, or subnormal with a clear integer bit).
  Ext80 Finite() {
    for (;;) {
      const Ext80 v = Any();
      const int field = v.sign_exponent & 0x7FFF;
      const bool top = (v.significand >> 63) != 0;
      if (field == 0x7FFF) continue;
      if (field == 0 ? !top : top) return v;
    }
  }

  // An 80-bit value whose exponent field lands the tie on the double's
  // rounding: normal or subnormal as a double, or at the overflow edge.
  Ext80 DoubleTie() {
    const bool sign = Coin();
    // 11 bits are cut for a normal double; a subnormal one cuts more.
    const std::int32_t double_field = Coin() ? Between(-66, 2) : Coin() ? Between(2040, 2047) : Between(1, 2046);
    const std::int32_t cut = 11 + (double_field <= 0 ? 1 - double_field : 0);
    std::uint64_t sig = Normalised();
    if (cut < 64) {
      const std::uint64_t mask = (std::uint64_t{1} << cut) - 1;
      sig = (sig & ~mask) | (std::uint64_t{1} << (cut - 1));
      sig += static_cast<std::uint64_t>(Between(-1, 1));
      sig |= std::uint64_t{1} << 63;
    }
    return Make(sign, double_field - 1023 + 0x3FFF, sig);
  }

  // x.5 and its neighbours for every position of the point.
  Ext80 IntegerTie() {
    const std::int32_t unbiased = Between(-2, 64);
    std::uint64_t sig = Normalised();
    if (unbiased >= -1 && unbiased < 63) {
      const auto cut = static_cast<std::uint32_t>(63 - unbiased);
      const std::uint64_t mask = cut == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << cut) - 1;
      sig = (sig & ~mask) | (std::uint64_t{1} << (cut - 1));
      sig = (sig + static_cast<std::uint64_t>(Between(-1, 1))) | (std::uint64_t{1} << 63);
    }
    return Make(Coin(), 0x3FFF + unbiased, sig);
  }

  // Two operands whose sum is a tie (or one unit off) at the 64-bit
  // rounding, in the normal range or down among the subnormals.
  void AddTie(Ext80& a, Ext80& b) {
    const std::int32_t d = Between(1, 66);
    const std::int32_t ea = Coin() ? Between(1, 70) : Between(d + 1, 0x7FFE);
    std::uint64_t sb = Normalised();
    if (d <= 64) {
      const std::uint64_t mask = d == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << d) - 1;
      sb = (sb & ~mask) | (std::uint64_t{1} << (d - 1));
      sb = (sb + static_cast<std::uint64_t>(Between(-1, 1))) | (std::uint64_t{1} << 63);
    }
    a = Make(Coin(), ea, Normalised());
    // Below the smallest normal, b is the subnormal of the same value, cut.
    const std::int32_t below = 1 - (ea - d);
    b = Make(Coin(), below < 1 ? ea - d : 0, below < 1 ? sb : below < 64 ? sb >> below : 0);
  }

  // Two operands whose product is a tie (or one unit off) at the 64-bit
  // rounding or at the subnormal grid below it: b = m·2^k with m small and
  // odd, a with its low w bits set so that a·m ends in the pattern 10…0 of w
  // bits; the exponents then put the rounding exactly there.
  void MulTie(Ext80& a, Ext80& b) {
    const std::uint64_t m = 2 * Below(std::uint64_t{1} << Between(1, 15)) + 1;
    const int mbits = BitLength(m);
    std::uint64_t sa = Normalised();
    // a·m has 64 + mbits − 1 or 64 + mbits bits, so a normal result drops
    // that less 64; a tie in the normal range needs w to be exactly that.
    const int dropped = ProductBits(sa, m) - 64 > 0 ? ProductBits(sa, m) - 64 : 1;
    const std::int32_t w = Coin() ? dropped : Between(dropped, 62);
    const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
    sa = (sa & ~mask) | ((Inverse(m) << (w - 1)) & mask);
    sa = (sa + static_cast<std::uint64_t>(Between(-1, 1))) | (std::uint64_t{1} << 63);
    const int pbits = ProductBits(sa, m);
    // The exact product is (a·m)·2^X with X = ea + eb − 2·16383 − 62 − mbits.
    // Its rounded field is F = X + pbits − 1 + 16383, and a result with F ≤ 0
    // drops 1 − F bits more than pbits − 64.
    std::int32_t field = pbits - 63 - w;
    if (field >= 1 || w == pbits - 64) field = Between(-2, 0x7FFF);
    field += static_cast<std::int32_t>(Below(3)) - 1;  // and its neighbours
    const std::int32_t sum_fields = field - pbits + 1 + 0x3FFF + 62 + mbits;  // ea + eb
    const std::int32_t lo = sum_fields - 0x7FFE > 1 ? sum_fields - 0x7FFE : 1;
    const std::int32_t hi = sum_fields - 1 < 0x7FFE ? sum_fields - 1 : 0x7FFE;
    const std::int32_t ea = lo <= hi ? Between(lo, hi) : 0x3FFF;
    a = Make(Coin(), ea, sa);
    b = Make(Coin(), sum_fields - ea > 0 ? sum_fields - ea : 1, m << (64 - mbits));
  }

  // A quotient that is exact with a tie pattern in its low bits, pushed down
  // among the subnormals so that the rounding cuts exactly there (above
  // them no quotient of 64-bit significands is ever a tie), or one off.
  void DivTie(Ext80& a, Ext80& b) {
    const std::uint64_t m = 2 * Below(std::uint64_t{1} << Between(1, 15)) + 1;
    const int mbits = BitLength(m);
    const int qbits = 64 - mbits;  // so that q·m fits 64 bits
    const std::int32_t w = Between(1, qbits - 2);
    std::uint64_t q = (Normalised() >> mbits) | (std::uint64_t{1} << (qbits - 1));
    const std::uint64_t mask = (std::uint64_t{1} << w) - 1;
    q = (q & ~mask) | (std::uint64_t{1} << (w - 1));
    const std::uint64_t n = q * m;
    const int nshift = 64 - BitLength(n);
    const std::uint64_t sa = ((n << nshift) + static_cast<std::uint64_t>(Between(-1, 1))) | (std::uint64_t{1} << 63);
    // a/b = q·2^(nshift − 64 + mbits + ea − eb), whose rounded field is
    // F = that exponent + qbits − 1 + 16383; dropping w bits of q as a
    // subnormal needs 1 − F = 64 − qbits + w.
    const std::int32_t field = qbits - 63 - w + static_cast<std::int32_t>(Below(3)) - 1;
    const std::int32_t eb = Between(0x3FFF + 200, 0x7FFE);
    const std::int32_t ea = field - 0x3FFF + 1 - qbits - nshift + 64 - mbits + eb;
    a = Make(Coin(), ea, sa);
    b = Make(Coin(), eb, m << (64 - mbits));
  }

 private:
  static int BitLength(std::uint64_t x) { return x == 0 ? 0 : 64 - __builtin_clzll(x); }
  static int ProductBits(std::uint64_t a, std::uint64_t b) {
    const unsigned __int128 p = static_cast<unsigned __int128>(a) * b;
    const auto hi = static_cast<std::uint64_t>(p >> 64);
    return hi != 0 ? 64 + BitLength(hi) : BitLength(static_cast<std::uint64_t>(p));
  }

  // m⁻¹ modulo 2^64 for odd m, by Newton's iteration (each step doubles the
  // correct low bits, from 3 bits for any odd m).
  static std::uint64_t Inverse(std::uint64_t m) {
    std::uint64_t x = m;
    for (int i = 0; i < 5; ++i) x *= 2 - m * x;
    return x;
  }

  std::mt19937_64 rng_;
};

}  // namespace zoruka::testing
