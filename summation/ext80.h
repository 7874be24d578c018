// The 80-bit extended value as bits, independent of how the arithmetic is done.
#pragma once

#include <cstdint>

namespace zoruka {

// x86 extended-precision layout: sign and 15-bit biased exponent in one 16-bit
// field, then a 64-bit significand whose top bit is the explicit integer bit.
struct Ext80 {
  std::uint64_t significand = 0;
  std::uint16_t sign_exponent = 0;

  friend bool operator==(const Ext80&, const Ext80&) = default;
};

inline constexpr int kExt80Bias = 16383;

// Exception flags, at the bit positions of the x87 status word, so that the
// hardware backend can hand its status word over unchanged.
enum FpFlag : unsigned {
  kFlagInvalid = 0x01,
  kFlagOverflow = 0x08,
  kFlagUnderflow = 0x10,
  kFlagInexact = 0x20,
};
// The flags that make a reading or a total fail; the others are quiet.
inline constexpr unsigned kFlagsThatFail = kFlagInvalid | kFlagOverflow;
inline constexpr unsigned kFlagsAll = kFlagInvalid | kFlagOverflow | kFlagUnderflow | kFlagInexact;

}  // namespace zoruka
