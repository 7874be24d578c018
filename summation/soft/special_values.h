// The x87's rules for what is not an ordinary number, as measured on the
// hardware where its manuals are silent or vague: which encodings it takes
// as values (unnormals and the pseudo-infinities and pseudo-NaNs are invalid
// operands, a pseudo-denormal is a value), which NaN an operation gives, and
// when a masked underflow is raised.
//
// A finite operand is unpacked to sign, exponent and significand with
// value = sig × 2^(exp − 16383 − 63); exp may drop to zero or below while a
// subnormal operand or an exact result is normalised, which keeps every
// operation free of special cases until the rounding.
#pragma once

#include <bit>
#include <cstdint>

#include "summation/ext80.h"

namespace zoruka {
namespace soft {

inline constexpr std::int32_t kBias = kExt80Bias;
inline constexpr std::int32_t kMaxExp = 0x7FFF;
inline constexpr std::uint64_t kTop = std::uint64_t{1} << 63;
inline constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;
// The x87's answer to an invalid operation: negative, quiet, no payload.
inline constexpr Ext80 kIndefinite{0xC000000000000000u, 0xFFFFu};
inline constexpr std::uint64_t kDoubleIndefinite = 0xFFF8000000000000u;

enum class Kind : std::uint8_t { kZero, kFinite, kInf, kNaN, kUnsupported };

struct Unpacked {
  Kind kind;
  bool sign;
  std::int32_t exp;   // for kFinite: value = sig × 2^(exp − 16383 − 63)
  std::uint64_t sig;  // for kFinite: top bit set
};

// Unnormals and the pseudo-infinities and pseudo-NaNs (a clear integer bit
// with a non-zero exponent field) are invalid operands to the x87; a
// pseudo-denormal (integer bit set, field zero) is an ordinary value.
constexpr Unpacked Unpack(Ext80 v) {
  const bool sign = (v.sign_exponent & 0x8000) != 0;
  const std::int32_t field = v.sign_exponent & 0x7FFF;
  const std::uint64_t sig = v.significand;
  if (field == kMaxExp) {
    if ((sig & kTop) == 0) return {Kind::kUnsupported, sign, 0, sig};
    return {(sig << 1) == 0 ? Kind::kInf : Kind::kNaN, sign, field, sig};
  }
  if (field == 0) {
    if (sig == 0) return {Kind::kZero, sign, 0, 0};
    // A subnormal has the exponent of the smallest normal, 2^-16382.
    const int shift = std::countl_zero(sig);
    return {Kind::kFinite, sign, 1 - shift, sig << shift};
  }
  if ((sig & kTop) == 0) return {Kind::kUnsupported, sign, field, sig};
  return {Kind::kFinite, sign, field, sig};
}

constexpr Ext80 Pack(bool sign, std::int32_t field, std::uint64_t sig) {
  return {sig, static_cast<std::uint16_t>((sign ? 0x8000u : 0u) | static_cast<std::uint32_t>(field))};
}

constexpr Ext80 Infinity(bool sign) { return Pack(sign, kMaxExp, kTop); }

constexpr bool IsSignalling(const Unpacked& u) { return u.kind == Kind::kNaN && (u.sig & kQuietBit) == 0; }

constexpr Ext80 Quieted(const Unpacked& u) { return Pack(u.sign, kMaxExp, u.sig | kQuietBit); }

// The NaN that an operation with a NaN operand gives: an invalid operand
// gives the indefinite value; a signalling NaN raises invalid; a quiet NaN
// wins over a signalling one, and of two alike the larger significand wins.
// (Found on the hardware; its manuals leave out the sign on equal significands.)
constexpr Ext80 PropagateNaN(const Unpacked& a, const Unpacked& b, unsigned& flags) {
  if (a.kind == Kind::kUnsupported || b.kind == Kind::kUnsupported) {
    flags |= kFlagInvalid;
    return kIndefinite;
  }
  if (IsSignalling(a) || IsSignalling(b)) flags |= kFlagInvalid;
  if (a.kind != Kind::kNaN) return Quieted(b);
  if (b.kind != Kind::kNaN) return Quieted(a);
  if (IsSignalling(a) != IsSignalling(b)) return IsSignalling(a) ? Quieted(b) : Quieted(a);
  if (a.sig == b.sig) return Quieted(a.sign ? b : a);  // the positive one, whatever the order
  return a.sig > b.sig ? Quieted(a) : Quieted(b);
}

constexpr Ext80 Invalid(unsigned& flags) {
  flags |= kFlagInvalid;
  return kIndefinite;
}

// Underflow with the exception masked: tininess is judged after rounding
// (a result that rounds up to the smallest normal is not tiny), and a tiny
// result raises underflow only when it is also inexact.
constexpr unsigned TinyResultFlags(bool tiny, bool inexact) {
  return inexact ? (tiny ? kFlagUnderflow | kFlagInexact : kFlagInexact) : 0u;
}

}  // namespace soft
}  // namespace zoruka
