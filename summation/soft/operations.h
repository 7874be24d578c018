// The operations of the software arithmetic, over the roundings, the special
// values, the reciprocal division and the wide words: each works out the
// exact result of its operands and rounds it once.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "summation/ext80.h"
#include "summation/soft/inlining.h"
#include "summation/soft/reciprocal.h"
#include "summation/soft/rounding.h"
#include "summation/soft/special_values.h"
#include "summation/soft/wide.h"

namespace zoruka {
namespace soft {

template <class Wide>
struct BasicSoftArith {
  using Value = Ext80;
  static constexpr const char* kName = "soft";
  // The arithmetic is integers, which no state of the processor changes:
  // there is nothing to set up around the work. (Made by hand, so that a
  // guard that is only held is no unused variable to the compiler.)
  struct Guard {
    Guard() noexcept {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
  };

  static constexpr Value FromBits(Ext80 bits) { return bits; }
  static constexpr Ext80 ToBits(Value v) { return v; }

  ZORUKA_SOFT_INLINE static constexpr Value FromU64(std::uint64_t x) {
    if (x == 0) return {};
    const int shift = std::countl_zero(x);
    return Pack(false, kBias + 63 - shift, x << shift);
  }
  ZORUKA_SOFT_INLINE static constexpr Value FromI64(std::int64_t x) {
    // The sign by masks: a column's signs come in no order a predictor learns.
    const auto mask = static_cast<std::uint64_t>(x >> 63);
    Value v = FromU64((static_cast<std::uint64_t>(x) ^ mask) - mask);
    v.sign_exponent = static_cast<std::uint16_t>(v.sign_exponent | (mask & 0x8000));
    return v;
  }
  ZORUKA_SOFT_INLINE static Value FromDouble(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const bool sign = (bits >> 63) != 0;
    const auto field = static_cast<std::int32_t>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (field != 0 && field != 0x7FF) return Pack(sign, field - 1023 + kBias, kTop | (fraction << 11));
    if (field == 0x7FF) {
      if (fraction == 0) return Infinity(sign);
      // Loading a signalling NaN quiets it, as the x87's fld does.
      return Pack(sign, kMaxExp, kTop | kQuietBit | (fraction << 11));
    }
    if (fraction == 0) return Pack(sign, 0, 0);
    // A subnormal double is a normal 80-bit value: fraction × 2^-1074.
    const int shift = std::countl_zero(fraction);
    return Pack(sign, kBias + 63 - 1074 - shift, fraction << shift);
  }
  // For integral values inside the target type's range (the callers ensure
  // it); like a C++ conversion, anything after the point is cut off.
  static constexpr std::uint64_t ToU64(Value v) {
    const Unpacked u = Unpack(v);
    if (u.kind != Kind::kFinite || u.exp < kBias) return 0;
    const std::int32_t shift = kBias + 63 - u.exp;
    return shift <= 0 ? u.sig : u.sig >> shift;
  }
  static constexpr std::int64_t ToI64(Value v) {
    const std::uint64_t magnitude = ToU64(Abs(v));
    return (v.sign_exponent & 0x8000) != 0 ? static_cast<std::int64_t>(0 - magnitude)
                                           : static_cast<std::int64_t>(magnitude);
  }

  static constexpr Value Zero() { return {}; }
  static constexpr Value Neg(Value a) {
    a.sign_exponent ^= 0x8000;
    return a;
  }
  static constexpr Value Abs(Value a) {
    a.sign_exponent &= 0x7FFF;
    return a;
  }
  // Ordered comparison: false whenever a NaN or an invalid operand is involved.
  static constexpr bool Less(Value a, Value b) {
    const Unpacked x = Unpack(a), y = Unpack(b);
    if (x.kind == Kind::kNaN || x.kind == Kind::kUnsupported || y.kind == Kind::kNaN ||
        y.kind == Kind::kUnsupported) {
      return false;
    }
    const int c = CompareMagnitudes(x, y);
    const bool xneg = x.sign && x.kind != Kind::kZero;
    const bool yneg = y.sign && y.kind != Kind::kZero;
    if (xneg != yneg) return xneg;
    return xneg ? c > 0 : c < 0;
  }
  static constexpr bool IsInf(Value a) { return Unpack(a).kind == Kind::kInf; }

  ZORUKA_SOFT_INLINE static constexpr Value Mul(Value a, Value b) {
    unsigned ignored = 0;
    return Mul(a, b, ignored);
  }
  ZORUKA_SOFT_INLINE static constexpr Value Div(Value a, Value b) {
    unsigned ignored = 0;
    return Div(a, b, ignored);
  }
  ZORUKA_SOFT_INLINE static constexpr Value Add(Value a, Value b) {
    unsigned ignored = 0;
    return Add(a, b, ignored);
  }
  static constexpr Value RoundToInt(Value a) {
    unsigned ignored = 0;
    return RoundToInt(a, ignored);
  }
  ZORUKA_SOFT_INLINE static double ToDouble(Value a) {
    unsigned ignored = 0;
    return ToDouble(a, ignored);
  }

  // Each operation first asks whether both operands are normal, as nearly
  // all are, and then works on their bits directly; everything else (zeros,
  // subnormals, infinities, NaNs, invalid encodings) is sorted out once, in
  // the Special functions, which rejoin the same exact computation.
  ZORUKA_SOFT_INLINE static constexpr Value Mul(Value a, Value b, unsigned& flags) {
    if (IsNormal(a) && IsNormal(b)) return MulFinite(AsFinite(a), AsFinite(b), flags);
    return MulSpecial(Unpack(a), Unpack(b), flags);
  }
  ZORUKA_SOFT_INLINE static constexpr Value Div(Value a, Value b, unsigned& flags) {
    if (IsNormal(a) && IsNormal(b)) return DivFinite(AsFinite(a), AsFinite(b), flags);
    return DivSpecial(Unpack(a), Unpack(b), flags);
  }
  ZORUKA_SOFT_INLINE static constexpr Value Add(Value a, Value b, unsigned& flags) {
    if (IsNormal(a) && IsNormal(b)) return AddFinite(AsFinite(a), AsFinite(b), flags);
    return AddSpecial(Unpack(a), Unpack(b), flags);
  }

  // ±digits / 10^scale, rounded once, for scale below 32: the same bits as
  // Div(FromI64(±digits), FromBits(kPow10Low[scale])), and -0 for digits 0
  // with the minus, as the plain numbers are scaled (their digits are far
  // below 2^63). By multiplying with the power's longer reciprocal: the
  // product falls short of the exact quotient by less than 5 in the last
  // place of its 64 fraction bits, so a fraction that far from a half rounds
  // as the exact one would. A fraction just short of a whole one rounds up
  // to the same quotient as the exact one, just past it, rounds down; only
  // a fraction within the shortfall of a half (a tie, or nearly) needs the
  // exact division, which keeps the remainder.
  ZORUKA_SOFT_INLINE static constexpr Value DivByPow10(std::uint64_t digits, unsigned scale, bool negative) {
    if (digits == 0) [[unlikely]] return Pack(negative, 0, 0);
    const PowerOfTen& p = kPowersOfTen<Wide>[scale];
    const int shift = std::countl_zero(digits);
    const std::uint64_t sig = digits << shift;
    // As in DivFinite: 64 quotient bits with the top one set, from sig·2^64
    // when sig is below the divisor and from sig·2^63 otherwise.
    const auto below = static_cast<std::uint64_t>(sig < p.reciprocal.divisor);
    const std::int32_t exp = kBias + 63 - shift - (p.exponent - kBias) - static_cast<std::int32_t>(below);
    // sig × scaled is sig·2^191 / divisor less a little: its top word is the
    // quotient from sig·2^63, the next its fraction (the word below only
    // ever adds to the shortfall, and is left out).
    const U128 low = Wide::Mul(sig, p.scaled.lo);
    const U128 high = Wide::Mul(sig, p.scaled.hi);
    const std::uint64_t mid = high.lo + low.hi;
    const std::uint64_t top = high.hi + static_cast<std::uint64_t>(mid < low.hi);
    std::uint64_t quotient = (top << below) | ((mid >> 63) & (0 - below));
    const std::uint64_t fraction = mid << below;
    if (fraction - (kTop - kNearHalf) <= kNearHalf) [[unlikely]] return DivByPow10Exactly(sig, exp, below, p, negative);
    quotient += fraction >> 63;
    if (quotient == 0) [[unlikely]] return Pack(negative, exp + 1, kTop);  // rounded up from all ones
    return Pack(negative, exp, quotient);
  }

  // To an integer, to nearest with ties to even; the exponent range is never
  // left, so only inexact (and invalid for NaN operands) can be raised.
  static constexpr Value RoundToInt(Value a, unsigned& flags) {
    const Unpacked x = Unpack(a);
    if (x.kind != Kind::kFinite) {
      if (x.kind >= Kind::kNaN) return PropagateNaN(x, x, flags);
      return a;
    }
    const std::int32_t unbiased = x.exp - kBias;  // the value's integer part has unbiased + 1 bits
    if (unbiased >= 63) return Pack(x.sign, x.exp, x.sig);
    if (unbiased < 0) {
      flags |= kFlagInexact;
      // [1/2, 1) rounds to one, except exactly 1/2, a tie that goes to zero.
      const bool one = unbiased == -1 && x.sig != kTop;
      return one ? Pack(x.sign, kBias, kTop) : Pack(x.sign, 0, 0);
    }
    const auto cut = static_cast<std::uint32_t>(63 - unbiased);  // fraction bits, 1 to 63
    const std::uint64_t fraction = x.sig & ((std::uint64_t{1} << cut) - 1);
    const std::uint64_t half = std::uint64_t{1} << (cut - 1);
    if (fraction != 0) flags |= kFlagInexact;
    std::uint64_t whole = x.sig >> cut;
    if (fraction > half || (fraction == half && (whole & 1) != 0)) ++whole;
    const int shift = std::countl_zero(whole);
    return Pack(x.sign, kBias + 63 - shift, whole << shift);
  }

  ZORUKA_SOFT_INLINE static double ToDouble(Value a, unsigned& flags) {
    if (IsNormal(a)) return RoundPackToDouble((a.sign_exponent & 0x8000) != 0, a.sign_exponent & 0x7FFF, a.significand, flags);
    return ToDoubleSpecial(a, flags);
  }

  // Sums keep their total in a double; this is the summing step, with the
  // x87 backend's name, for the summer to call in one piece: total + v
  // rounded to 64 bits, then to a double. It is the one step that depends
  // on the previous line, so its common case takes a short path: a normal
  // total well inside the double's range and a value 2 to 63 binades below
  // it, where the exact sum fits 128 bits and moves by at most one binade.
  // Everything else takes the general operations.
  ZORUKA_SOFT_INLINE static void AddInto(double& total, Value v) {
    std::uint64_t t = std::bit_cast<std::uint64_t>(total);
    AddIntoBits(t, v);
    total = std::bit_cast<double>(t);
  }
  // The same on the total's bits, so that a summer can keep them in an
  // integer register from line to line: through a floating-point register
  // they would cross between the two kinds twice in the chain of roundings.
  ZORUKA_SOFT_INLINE static void AddIntoBits(std::uint64_t& t, Value v) {
    const auto field = static_cast<std::int32_t>((t >> 52) & 0x7FF);
    const std::int32_t exp = field - 1023 + kBias;
    const auto d = static_cast<std::uint32_t>(exp - (v.sign_exponent & 0x7FFF));
    if (static_cast<std::uint32_t>(field - 2) < 0x7FBu && d - 2 < 62u && (v.significand & kTop) != 0) [[likely]] {
      const bool sign = (t >> 63) != 0;
      const std::uint64_t sig = (t << 11) | kTop;
      // sig:0 ± the value shifted into place, as one 128-bit addition (to
      // subtract, add the complement and one), and the move by one binade
      // up or down chosen by masks: signs, carries and cancellations follow
      // the data, so branches on them would be mispredicted all the time.
      const std::uint64_t neg = 0 - static_cast<std::uint64_t>(sign != ((v.sign_exponent & 0x8000) != 0));
      const std::uint64_t add_hi = (v.significand >> d) ^ neg, add_lo = (v.significand << (64 - d)) ^ neg;
      std::uint64_t lo = add_lo + (neg & 1);
      const std::uint64_t carry_lo = lo < add_lo;  // only when subtracting
      std::uint64_t hi = sig + add_hi;
      const std::uint64_t carry = (hi < sig) & ~neg & 1;  // only when adding
      hi += carry_lo;
      const std::uint64_t down = neg & 1 & ~(hi >> 63);  // d ≥ 2: at most one leading bit cancels
      const std::uint64_t up_hi = (hi >> 1) | kTop, up_lo = (lo >> 1) | (hi << 63) | (lo & 1);
      const std::uint64_t down_hi = (hi << 1) | (lo >> 63), down_lo = lo << 1;
      hi = carry != 0 ? up_hi : down != 0 ? down_hi : hi;
      lo = carry != 0 ? up_lo : down != 0 ? down_lo : lo;
      const std::int32_t e = exp + static_cast<std::int32_t>(carry) - static_cast<std::int32_t>(down);
      // Rounded to 64 bits and then to 53, as RoundPackNormal and
      // RoundPackToDouble would, without their edges: the total's field was
      // 2 to 0x7FC and has moved by one binade at most, so the result is a
      // normal double even after a carry of either rounding.
      std::uint64_t sig64 = hi + (lo >> 63);
      sig64 &= ~static_cast<std::uint64_t>(lo == kTop);  // a tie: back to even
      // All ones rounded up wraps to zero: that is 2^64, the next binade,
      // which the kept bits carry into the field.
      std::uint64_t keep = (sig64 >> 11) | (static_cast<std::uint64_t>(sig64 == 0) << 53);
      const std::uint64_t rest = sig64 << 53;
      keep += rest >> 63;
      keep &= ~static_cast<std::uint64_t>(rest == kTop);
      const auto field_below = static_cast<std::uint64_t>(e - kBias + 1023 - 1);
      t = (t & kTop) + (field_below << 52) + keep;
      return;
    }
    t = AddIntoAnyCase(t, v);
  }

 private:
  // How far below a half, in the last place of the 64 fraction bits, the
  // product's fraction may fall while the exact one is a half or above.
  static constexpr std::uint64_t kNearHalf = 8;

  // DivByPow10 for a fraction near a half, by the division through the
  // power's reciprocal, whose remainder says exactly which side it is on.
  ZORUKA_SOFT_NOINLINE static constexpr Value DivByPow10Exactly(std::uint64_t sig, std::int32_t exp,
                                                                std::uint64_t below, const PowerOfTen& p,
                                                                bool negative) {
    const std::uint64_t divisor = p.reciprocal.divisor;
    const std::uint64_t hi = sig >> (1 - below);
    const std::uint64_t lo = (sig << 63) & (below - 1);
    const QuotRem qr = DivRemByInverse<Wide>(hi, lo, p.reciprocal);
    // The bits beyond the quotient as in DivFinite.
    const std::uint64_t r = qr.remainder;
    const std::uint64_t above = divisor - r;
    const std::uint64_t extra = static_cast<std::uint64_t>(r >= above) << 63 |
                                static_cast<std::uint64_t>((r != 0) & (r != above));
    unsigned ignored = 0;
    return RoundPackNormal(negative, exp, qr.quotient, extra, ignored);
  }

  // Out of line, so that the short path inlines small into the summing loop.
  ZORUKA_SOFT_COLD static std::uint64_t AddIntoAnyCase(std::uint64_t t, Value v) {
    // The x87 adds the double straight from memory, so a signalling NaN
    // total meets v unquieted, and a quiet NaN v then wins over it.
    Value wide = FromDouble(std::bit_cast<double>(t));
    const bool signalling = (t & 0x7FF8000000000000u) == 0x7FF0000000000000u && (t << 12) != 0;
    if (signalling) wide.significand &= ~kQuietBit;
    return std::bit_cast<std::uint64_t>(ToDouble(Add(wide, v)));
  }

  ZORUKA_SOFT_COLD static double ToDoubleSpecial(Value a, unsigned& flags) {
    const Unpacked x = Unpack(a);
    switch (x.kind) {
      case Kind::kFinite:
        return RoundPackToDouble(x.sign, x.exp, x.sig, flags);
      case Kind::kZero:
        return x.sign ? -0.0 : 0.0;
      case Kind::kInf:
        return DoubleFromBits((x.sign ? kTop : 0) | 0x7FF0000000000000u);
      case Kind::kNaN: {
        if (IsSignalling(x)) flags |= kFlagInvalid;
        return DoubleFromBits((x.sign ? kTop : 0) | (std::uint64_t{0x7FF} << 52) | (std::uint64_t{1} << 51) |
                              ((x.sig >> 11) & ((std::uint64_t{1} << 52) - 1)));
      }
      case Kind::kUnsupported:
        break;
    }
    flags |= kFlagInvalid;
    return DoubleFromBits(kDoubleIndefinite);
  }

  ZORUKA_SOFT_INLINE static constexpr bool IsNormal(Value v) {
    return static_cast<std::uint32_t>((v.sign_exponent & 0x7FFF) - 1) < 0x7FFEu && (v.significand & kTop) != 0;
  }
  ZORUKA_SOFT_INLINE static constexpr Unpacked AsFinite(Value v) {
    return {Kind::kFinite, (v.sign_exponent & 0x8000) != 0, v.sign_exponent & 0x7FFF, v.significand};
  }

  ZORUKA_SOFT_COLD static constexpr Value MulSpecial(const Unpacked& x, const Unpacked& y, unsigned& flags) {
    if (x.kind == Kind::kFinite && y.kind == Kind::kFinite) return MulFinite(x, y, flags);
    if (x.kind >= Kind::kNaN || y.kind >= Kind::kNaN) return PropagateNaN(x, y, flags);
    const bool sign = x.sign != y.sign;
    if (x.kind == Kind::kInf || y.kind == Kind::kInf) {
      if (x.kind == Kind::kZero || y.kind == Kind::kZero) return Invalid(flags);
      return Infinity(sign);
    }
    return Pack(sign, 0, 0);
  }
  ZORUKA_SOFT_INLINE static constexpr Value MulFinite(const Unpacked& x, const Unpacked& y, unsigned& flags) {
    // Both significands are in [2^63, 2^64), so the product is in [2^126, 2^128).
    U128 p = Wide::Mul(x.sig, y.sig);
    std::int32_t exp = x.exp + y.exp - kBias + 1;
    if ((p.hi & kTop) == 0) {
      p = {(p.hi << 1) | (p.lo >> 63), p.lo << 1};
      --exp;
    }
    return RoundPack(x.sign != y.sign, exp, p.hi, p.lo, flags);
  }

  ZORUKA_SOFT_COLD static constexpr Value DivSpecial(const Unpacked& x, const Unpacked& y, unsigned& flags) {
    if (x.kind == Kind::kFinite && y.kind == Kind::kFinite) return DivFinite(x, y, flags);
    if (x.kind >= Kind::kNaN || y.kind >= Kind::kNaN) return PropagateNaN(x, y, flags);
    if (x.kind == y.kind) return Invalid(flags);  // 0/0 and inf/inf
    const bool sign = x.sign != y.sign;
    // x/0 is an infinity: a division by zero, which we do not report.
    if (x.kind == Kind::kInf || y.kind == Kind::kZero) return Infinity(sign);
    return Pack(sign, 0, 0);
  }
  ZORUKA_SOFT_INLINE static constexpr Value DivFinite(const Unpacked& x, const Unpacked& y, unsigned& flags) {
    // sa/sb lies in (1/2, 2): take 64 quotient bits with the top one set,
    // from sa·2^63 when sa ≥ sb and from sa·2^64 otherwise.
    // By arithmetic rather than a branch: which case it is, is a coin toss.
    const auto below = static_cast<std::uint64_t>(x.sig < y.sig);
    const std::int32_t exp = x.exp - y.exp + kBias - static_cast<std::int32_t>(below);
    const std::uint64_t hi = x.sig >> (1 - below);
    const std::uint64_t lo = (x.sig << 63) & (below - 1);
    const auto slot = static_cast<std::uint32_t>(y.exp - kBias);
    const QuotRem qr = slot < kReciprocalSpan && kReciprocals<Wide>[slot].divisor == y.sig
                           ? DivRemByInverse<Wide>(hi, lo, kReciprocals<Wide>[slot])
                           : DivRemAnyDivisor(hi, lo, y.sig);
    // The bits beyond the quotient: the half bit from comparing twice the
    // remainder with the divisor, and anything more as a sticky bit.
    const std::uint64_t r = qr.remainder;
    std::uint64_t extra = r >= y.sig - r ? kTop : 0;
    extra |= (r != 0 && r != y.sig - r);
    return RoundPack(x.sign != y.sign, exp, qr.quotient, extra, flags);
  }

  // Out of line, so that the common division by a power of ten inlines small.
  ZORUKA_SOFT_NOINLINE static constexpr QuotRem DivRemAnyDivisor(std::uint64_t hi, std::uint64_t lo, std::uint64_t d) {
    return Wide::DivRem(hi, lo, d);
  }

  ZORUKA_SOFT_COLD static constexpr Value AddSpecial(const Unpacked& x, const Unpacked& y, unsigned& flags) {
    if (x.kind == Kind::kFinite && y.kind == Kind::kFinite) return AddFinite(x, y, flags);
    if (x.kind >= Kind::kNaN || y.kind >= Kind::kNaN) return PropagateNaN(x, y, flags);
    if (x.kind == Kind::kInf || y.kind == Kind::kInf) {
      if (x.kind == Kind::kInf && y.kind == Kind::kInf && x.sign != y.sign) return Invalid(flags);
      return Infinity(x.kind == Kind::kInf ? x.sign : y.sign);
    }
    // Zeros: -0 + -0 is -0, any other sum of zeros +0; a finite operand
    // comes back as it is, in its canonical encoding.
    if (x.kind == Kind::kZero && y.kind == Kind::kZero) return Pack(x.sign && y.sign, 0, 0);
    const Unpacked& f = x.kind == Kind::kFinite ? x : y;
    return RoundPack(f.sign, f.exp, f.sig, 0, flags);
  }
  ZORUKA_SOFT_INLINE static constexpr Value AddFinite(Unpacked x, Unpacked y, unsigned& flags) {
    if (x.exp < y.exp || (x.exp == y.exp && x.sig < y.sig)) {
      const Unpacked t = x;
      x = y;
      y = t;
    }
    const U128 small = ShiftRightJam(y.sig, 0, static_cast<std::uint32_t>(x.exp - y.exp));
    std::int32_t exp = x.exp;
    std::uint64_t hi, lo;
    if (x.sign == y.sign) {
      lo = small.lo;
      hi = x.sig + small.hi;
      if (hi < x.sig) {  // a carry out of 64 bits
        const U128 s = ShiftRightJam(hi, lo, 1);
        hi = s.hi | kTop;
        lo = s.lo;
        ++exp;
      }
    } else {
      lo = 0 - small.lo;
      hi = x.sig - small.hi - (small.lo != 0);
      if (hi == 0 && lo == 0) return Pack(false, 0, 0);  // x − x is +0 when rounding to nearest
      // Cancellation: only with exponents at most one apart can more than
      // one leading bit go, and then no bit was shifted out of the 128.
      const int shift = hi != 0 ? std::countl_zero(hi) : 64 + std::countl_zero(lo);
      if (shift >= 64) {
        hi = lo << (shift - 64);
        lo = 0;
      } else if (shift > 0) {
        hi = (hi << shift) | (lo >> (64 - shift));
        lo <<= shift;
      }
      exp -= shift;
    }
    return RoundPack(x.sign, exp, hi, lo, flags);
  }

  // For two values that are each zero, finite or infinite.
  static constexpr int CompareMagnitudes(const Unpacked& x, const Unpacked& y) {
    const auto rank = [](const Unpacked& u) { return u.kind == Kind::kZero ? 0 : u.kind == Kind::kFinite ? 1 : 2; };
    if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
    if (rank(x) != 1) return 0;
    if (x.exp != y.exp) return x.exp < y.exp ? -1 : 1;
    if (x.sig != y.sig) return x.sig < y.sig ? -1 : 1;
    return 0;
  }
};

}  // namespace soft
}  // namespace zoruka
