// The two roundings every operation of the software arithmetic ends in: to
// a 64-bit significand (RoundPack) and to a double (RoundPackToDouble), to
// nearest with ties to even, with gradual underflow and the flags the x87
// raises with every exception masked. Each has its common case inline and
// its edges out of line.
#pragma once

#include <cstdint>
#include <cstring>

#include "summation/ext80.h"
#include "summation/soft/inlining.h"
#include "summation/soft/special_values.h"
#include "summation/soft/wide.h"

namespace zoruka {
namespace soft {

// RoundPack for a result whose field stays from 1 to 0x7FFE after rounding.
// Without branches where the data decide, since rounding up or down is a
// coin toss for the processor's predictor.
ZORUKA_SOFT_INLINE constexpr Ext80 RoundPackNormal(bool sign, std::int32_t exp, std::uint64_t sig,
                                                   std::uint64_t extra, unsigned& flags) {
  flags |= extra != 0 ? kFlagInexact : 0u;
  sig += extra >> 63;
  sig &= ~static_cast<std::uint64_t>(extra == kTop);  // a tie: back to even
  if (sig == 0) [[unlikely]] {  // rounded up from all ones
    sig = kTop;
    ++exp;
  }
  return Pack(sign, exp, sig);
}

// The edges of RoundPack: tiny results, the overflow, and the top binade,
// where rounding up can overflow.
ZORUKA_SOFT_COLD constexpr Ext80 RoundPackEdge(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                                               unsigned& flags) {
  if (exp <= 0) {
    const bool tiny = exp < 0 || sig != ~std::uint64_t{0} || extra < kTop;
    const U128 shifted = ShiftRightJam(sig, extra, static_cast<std::uint32_t>(1 - exp));
    sig = shifted.hi;
    extra = shifted.lo;
    flags |= TinyResultFlags(tiny, extra != 0);
    if (extra >= kTop) {
      ++sig;
      if (extra == kTop) sig &= ~std::uint64_t{1};
    }
    // A subnormal that rounded up to 2^63 is the smallest normal, field 1.
    return Pack(sign, static_cast<std::int32_t>(sig >> 63), sig);
  }
  if (exp >= kMaxExp || (sig == ~std::uint64_t{0} && extra >= kTop)) {
    flags |= kFlagOverflow | kFlagInexact;
    return Infinity(sign);
  }
  return RoundPackNormal(sign, exp, sig, extra, flags);
}

// The one rounding to 80 bits. sig (top bit set) and extra are the exact
// result's 128 leading bits, any further non-zero bit already folded into
// extra's lowest bit. Underflow as TinyResultFlags has it, tininess judged
// on the result rounded to 64 bits.
ZORUKA_SOFT_INLINE constexpr Ext80 RoundPack(bool sign, std::int32_t exp, std::uint64_t sig, std::uint64_t extra,
                                             unsigned& flags) {
  if (static_cast<std::uint32_t>(exp - 1) >= static_cast<std::uint32_t>(kMaxExp - 2)) [[unlikely]] {
    return RoundPackEdge(sign, exp, sig, extra, flags);
  }
  return RoundPackNormal(sign, exp, sig, extra, flags);
}

inline double DoubleFromBits(std::uint64_t bits) {
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// keep (53 bits with the hidden one, or fewer for a subnormal) rounded by
// rest (the bits below it, at the top of a word) and packed with the field
// below the one it belongs to: the hidden bit carries into the field, so a
// carry out of 53 bits, or a subnormal reaching 2^52, moves it up by one.
ZORUKA_SOFT_INLINE double PackDouble(bool sign, std::int32_t field_below, std::uint64_t keep, std::uint64_t rest) {
  keep += rest >> 63;
  keep &= ~static_cast<std::uint64_t>(rest == kTop);  // a tie: back to even
  return DoubleFromBits((sign ? kTop : 0) + (static_cast<std::uint64_t>(field_below) << 52) + keep);
}

ZORUKA_SOFT_COLD inline double RoundPackToDoubleEdge(bool sign, std::int32_t field, std::uint64_t keep,
                                                     std::uint64_t rest, unsigned& flags) {
  constexpr std::uint64_t kAllKept = (std::uint64_t{1} << 53) - 1;
  if (field <= 0) {
    const bool tiny = field < 0 || keep != kAllKept || rest < kTop;
    const U128 shifted = ShiftRightJam(keep, rest, static_cast<std::uint32_t>(1 - field));
    flags |= TinyResultFlags(tiny, shifted.lo != 0);
    return PackDouble(sign, 0, shifted.hi, shifted.lo);
  }
  if (field >= 0x7FF || (keep == kAllKept && rest >= kTop)) {
    flags |= kFlagOverflow | kFlagInexact;
    return DoubleFromBits((sign ? kTop : 0) | 0x7FF0000000000000u);
  }
  if (rest != 0) flags |= kFlagInexact;
  return PackDouble(sign, field - 1, keep, rest);
}

// The one rounding to a double, from a finite 80-bit value (exact, so no
// bits beyond sig). Same rules as RoundPack, at 53 bits and the double's
// range, the edges (subnormal, overflow, the top binade) out of line.
ZORUKA_SOFT_INLINE double RoundPackToDouble(bool sign, std::int32_t exp, std::uint64_t sig, unsigned& flags) {
  const std::int32_t field = exp - kBias + 1023;
  const std::uint64_t keep = sig >> 11;  // 53 bits, the top one the hidden bit
  const std::uint64_t rest = sig << 53;  // the 11 bits below, at the top of a word
  if (static_cast<std::uint32_t>(field - 1) >= 0x7FDu) [[unlikely]] {
    return RoundPackToDoubleEdge(sign, field, keep, rest, flags);
  }
  flags |= rest != 0 ? kFlagInexact : 0u;
  return PackDouble(sign, field - 1, keep, rest);
}

}  // namespace soft
}  // namespace zoruka
