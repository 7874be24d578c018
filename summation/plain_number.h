// The plain shape of a number, [-+]digits[separator digits], read straight
// to its digits. Most lines of a list have it, and everything that reads a
// line tries this first; anything else, and every failure, is left to the
// general reading (number_reading.h). False here means "not taken", never
// "not a number".
//
// Why the digits give the general reading's bits: with at most 16 digits the
// accumulator of the digit-by-digit steps stays an exact integer below 2^64,
// so each of its rounded steps is exact; the scaling by 10^-fraction (below
// 10^16) is then one division by an exactly held power of ten, and the sign
// comes last. PlainValue does the same division.
//
// Stated once for both paths:
// - the digit bound (kPlainDigits) and how a line is packed (PackPlain);
// - the sign goes with the divisor, which keeps a negative zero (see
//   PlainValue);
// - the separator guard, PlainShapeFits.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "summation/arith.h"
#include "summation/scale.h"

#if defined(__SSE2__) && !defined(ZORUKA_PORTABLE_READER)
#define ZORUKA_PLAIN_SIMD 1
#include <emmintrin.h>
#else
#define ZORUKA_PLAIN_SIMD 0
#endif

namespace zoruka {

// A line packed in 64 bits: what the readers here give the column summer,
// which takes it apart only through PlainDigitsOf, PlainIsWhole,
// PlainWholeNumber and PlainValue. It is packed the way the SIMD reader's
// last multiply-add leaves its digits: the value of the first eight of 16
// digits in bits 0 to 26, of the last eight in bits 32 to 58 (each below
// 10^8 < 2^27). Joining the halves is left to whoever makes the line's
// value, which for the x87 is the adding, where it fills the wait on the
// sum's rounding. Bits 27 to 31 pick the divisor: the fraction's length
// below kPackedMinus, which is set if the line is negative.
inline constexpr unsigned kPackedSelectorShift = 27;
inline constexpr std::uint64_t kPackedHalfMask = (std::uint64_t{1} << kPackedSelectorShift) - 1;
inline constexpr unsigned kPackedMinus = 16;

// The digit bound of both paths: the 16 of one 16-byte load, which is two
// halves of eight. At most 15 of them follow the separator, which the
// divisor's four bits hold.
inline constexpr unsigned kPlainDigits = 16;

// The separators for which the shape is what the general reading sees: not
// a blank, which it skips before and after a number before it looks for a
// separator; not a digit, which it takes as a digit first; not a zero byte,
// where it stops reading.
constexpr bool PlainShapeFits(char separator) {
  return separator != ' ' && separator != '\0' && (separator < '0' || separator > '9');
}

constexpr std::uint64_t PackPlain(std::uint64_t digits, unsigned fraction, bool negative) {
  constexpr std::uint64_t kHalf = 100000000;
  return digits / kHalf | (digits % kHalf) << 32 |
         std::uint64_t{fraction + (negative ? kPackedMinus : 0)} << kPackedSelectorShift;
}

// A packed line's digits as one integer.
constexpr std::uint64_t PlainDigitsOf(std::uint64_t packed) {
  return (packed & kPackedHalfMask) * 100000000 + (packed >> 32);
}

// The bits of a packed line that say it has a fraction: a line without
// them is a whole number.
inline constexpr std::uint64_t kPackedFractionBits = std::uint64_t{kPackedMinus - 1} << kPackedSelectorShift;

// Whether a packed line is a whole number. Given the bitwise or of several
// packed lines, whether every one of them is: a fraction's bits set in any
// line are set in the or.
constexpr bool PlainIsWhole(std::uint64_t packed) { return (packed & kPackedFractionBits) == 0; }

// A packed line without a fraction, as the whole number it is.
constexpr std::int64_t PlainWholeNumber(std::uint64_t packed) {
  const auto digits = static_cast<std::int64_t>(PlainDigitsOf(packed));
  return (packed & (std::uint64_t{kPackedMinus} << kPackedSelectorShift)) != 0 ? -digits : digits;
}

// The divisors of a packed line, by its selector: 10^k, and -10^k from
// kPackedMinus.
template <ArithBackend A>
struct PlainDivisors {
  std::array<typename A::Value, 2 * kPackedMinus> by_selector;

  static PlainDivisors Make() {
    // From the bits, not from Pow10Values: the order in which two
    // templates' statics are made is not defined.
    static_assert(std::size(kPow10Low) >= kPackedMinus);
    PlainDivisors d;
    for (std::size_t k = 0; k < kPackedMinus; ++k) {
      d.by_selector[k] = A::FromBits(kPow10Low[k]);
      d.by_selector[kPackedMinus + k] = A::Neg(d.by_selector[k]);
    }
    return d;
  }
  // Made before main, as Pow10Values: no guard on every line.
  static const PlainDivisors kValues;
};

template <ArithBackend A>
inline const PlainDivisors<A> PlainDivisors<A>::kValues = PlainDivisors<A>::Make();

// The value of a packed line, without a branch on its shape: every value is
// divided, by 10^0 = 1 when there is no fraction (exact), and the sign is
// the divisor's. Rounding to nearest is symmetric, so d / -10^k =
// -(d / 10^k), the general reading's sign last; and 0 / -10^k is -0, which
// is what a negative zero reads as (a total can be -0, after a tiny negative
// value underflows to it, and then only -0 added keeps it so).
template <class A>
inline typename A::Value PlainValue(std::uint64_t packed) {
  return A::Div(A::FromI64(static_cast<std::int64_t>(PlainDigitsOf(packed))),
                PlainDivisors<A>::kValues.by_selector[(packed >> kPackedSelectorShift) & (2 * kPackedMinus - 1)]);
}

// The place of the lowest set bit of a mask that has one, as an offset:
// where a mask of bytes (a lane per bit, the lowest first) has its first
// mark. The plain reader and the column's line masks step through their
// masks with it. Written out because std::countr_zero's int costs a sign
// extension where the place becomes an offset, and GCC clears the target
// first for processors long gone that waited on it. (tzcnt runs as bsf on a
// processor without it, which gives the same place for a mask that has a
// set bit.)
inline std::size_t LowestBit(std::uint64_t mask) {
#if defined(__x86_64__)
  std::uint64_t place;
  asm("tzcnt %1, %0" : "=r"(place) : "r"(mask) : "cc");
  return place;
#else
  return static_cast<std::size_t>(std::countr_zero(mask));
#endif
}

namespace plain_detail {

// Byte by byte.
inline bool ReadPortably(const char* p, const char* end, char separator, std::uint64_t& out) {
  if (p == end) return false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  // Longer is never the shape, and need not be looked at.
  if (end - p > static_cast<std::ptrdiff_t>(kPlainDigits) + 1) return false;
  const char* const mantissa = p;
  std::uint64_t acc = 0;
  const char* fraction_start = nullptr;
  for (; p != end; ++p) {
    const auto d = static_cast<unsigned char>(*p - '0');
    if (d < 10) {
      acc = acc * 10 + d;
    } else if (*p == separator && fraction_start == nullptr) {
      fraction_start = p + 1;
    } else {
      return false;
    }
  }
  const auto length = static_cast<unsigned>(end - mantissa);
  const unsigned fraction = fraction_start != nullptr ? static_cast<unsigned>(end - fraction_start) : 0;
  const unsigned digits = length - (fraction_start != nullptr ? 1 : 0);
  if (digits > kPlainDigits || digits == 0 || fraction >= kPlainDigits) return false;
  out = PackPlain(acc, fraction, negative);
  return true;
}

#if ZORUKA_PLAIN_SIMD
// The tables of a line's reading, in one place: a loop over lines then
// keeps one address for all of them.
struct alignas(64) WideTables {
  // 16 zeros, then 32 bytes of all ones: see LastLanes.
  unsigned char lane_window[48];
  // The factors of DigitLanesValue's fours and eights, 1 and 100 and 1 and
  // 10000 in each pair of 16-bit lanes; taken from here, each is an operand
  // of its multiply-add.
  alignas(16) char hundreds[16];
  alignas(16) char ten_thousands[16];
  // The lanes of the last 16 bytes before e that belong to a line's last r
  // bytes, as a movemask sees them, for r from 0 to kPlainDigits + 2.
  std::uint32_t tail_bits[kPlainDigits + 3];
  // By the lanes after the separator's (31 for none, see ReadWide): the
  // fraction's length where the packed line keeps it, and how far before
  // the fraction the whole digits end.
  std::uint64_t fraction_bits[32];
  std::int64_t whole_digits_step[32];
  // By the number of digits, from 0 to kPlainDigits + 2: not 0 where that
  // is not the shape.
  std::uint32_t count_fails[kPlainDigits + 3];
  // By a line's first byte, without a branch or a comparison: the length of
  // its sign, and the sign where the packed line keeps it.
  unsigned char sign_length[256];
  std::uint64_t sign_bits[256];
};

inline constexpr WideTables kWideTables = [] {
  WideTables t{};
  for (unsigned i = 16; i < 48; ++i) t.lane_window[i] = 0xFF;
  for (unsigned i = 0; i < 16; i += 4) {
    t.hundreds[i] = 100;
    t.hundreds[i + 2] = 1;
    t.ten_thousands[i] = 10000 & 0xFF;
    t.ten_thousands[i + 1] = 10000 >> 8;
    t.ten_thousands[i + 2] = 1;
  }
  for (unsigned r = 0; r < kPlainDigits + 3; ++r) t.tail_bits[r] = 0xFFFFu & ~((1u << (16 - std::min(r, 16u))) - 1);
  for (unsigned count = 0; count < kPlainDigits + 3; ++count) t.count_fails[count] = count == 0 || count > kPlainDigits;
  for (unsigned after = 0; after < 16; ++after) {
    t.fraction_bits[after] = PackPlain(0, after, false);
    t.whole_digits_step[after] = -1;
  }
  t.sign_length['+'] = 1;
  t.sign_length['-'] = 1;
  t.sign_bits['-'] = PackPlain(0, 0, true);
  return t;
}();

// LastLanes(n) sets the last n of 16 lanes, for n from 0 to 32 (16 and up:
// all of them).
inline __m128i LastLanes(std::size_t n) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kWideTables.lane_window + n));
}

inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// _mm_madd_epi16 by factors in memory, as the operand of the instruction
// itself: GCC loads such factors into a register first, again for every
// line of a loop.
inline __m128i MaddFactors(__m128i v, const char (&factors)[16]) {
#if defined(__x86_64__) && !defined(__AVX__)  // with AVX, GCC takes the operand from memory itself
  asm("pmaddwd %1, %0" : "+x"(v) : "m"(factors));
  return v;
#else
  return _mm_madd_epi16(v, _mm_load_si128(reinterpret_cast<const __m128i*>(factors)));
#endif
}

// The value of 16 lanes holding digit values 0 to 9, lane 0 the most
// significant, in two halves of eight, as PackPlain keeps them: pairs,
// fours and eights by multiply-adds whose partial sums (at most 99, 9999,
// 99999999) fit the lanes they land in.
inline std::uint64_t DigitLanesHalves(__m128i d) {
  // A 16-bit lane holds a pair a, b as a + 256 b. Times 2561, modulo
  // 2^16, that is 256 (10 a + b) + a, and a < 256: the high byte is the
  // pair's value. The factor is hidden from the compiler, which would
  // otherwise spell the product as shifts and adds.
  __m128i factor = _mm_set1_epi16(2561);
  asm("" : "+x"(factor));
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(d, factor), 8);
  const __m128i fours = MaddFactors(pairs, kWideTables.hundreds);
  const __m128i eights = MaddFactors(_mm_packs_epi32(fours, fours), kWideTables.ten_thousands);
#if defined(__x86_64__)
  return static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
#else
  return static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)))} << 32;
#endif
}

// At most kPlainDigits digits, from the 17 bytes before e, without a
// branch: lines come in every shape mixed, and a branch per shape would be
// mispredicted; the caller's one branch is on the outcome. `out` is filled
// even when the line is not taken. Reads 17 bytes before e and e's own byte
// (s[0] of an empty line), nothing after it; `separators` holds the
// separator in every lane.
//
// A separator is looked for only in the last 16 bytes. One that stands
// further back, 17 bytes before e, leaves 17 lanes to be digits, which is
// one too many, so such a line is not taken.
inline bool ReadWide(const char* s, const char* e, __m128i separators, std::uint64_t& out) {
  const auto first = static_cast<unsigned char>(s[0]);
  // Digits and separator, cut to kPlainDigits + 2: a longer line keeps more
  // than kPlainDigits digits in what is left, and fails on their count.
  const std::size_t rest =
      std::min<std::size_t>(static_cast<std::size_t>(e - s) - kWideTables.sign_length[first], kPlainDigits + 2);
  const __m128i tail = Load16(e - 16);
  const unsigned seps =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, separators))) & kWideTables.tail_bits[rest];
  // The lanes after the first separator's: 15 - its lane, or 16 ^ 15 =
  // 31 for none. Tables take it from there without a branch.
  const std::size_t after = LowestBit(seps | 0x10000u) ^ 15;
  const std::size_t count = rest + static_cast<std::size_t>(kWideTables.whole_digits_step[after]);
  // The fraction's digits end at lane 15 of the 16 bytes before e; the
  // whole digits come from a load one byte earlier, which closes the gap
  // that the separator leaves (without a separator, the load is the same
  // as the first). Lanes before the number are masked off.
  const __m128i shifted = Load16(e - 16 + kWideTables.whole_digits_step[after]);
  const __m128i fraction_lanes = LastLanes(after);
  const __m128i merged = _mm_or_si128(_mm_and_si128(fraction_lanes, tail), _mm_andnot_si128(fraction_lanes, shifted));
  const __m128i values = _mm_and_si128(_mm_sub_epi8(merged, _mm_set1_epi8('0')), LastLanes(count));
  // Every byte of the number but sign and separator must be a digit: a
  // lane above 9 is some other byte, and adding 118 to it, saturated, sets
  // its top bit.
  const auto other_lanes =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(values, _mm_set1_epi8(static_cast<char>(118)))));
  out = DigitLanesHalves(values) | kWideTables.sign_bits[first] | kWideTables.fraction_bits[after];
  // A second separator needs no test of its own: it stands after the first,
  // among the fraction's lanes, where it is one of the other lanes.
  return (other_lanes | kWideTables.count_fails[count]) == 0;
}
#endif

}  // namespace plain_detail

// Reads lines of the plain shape with one separator, which must pass
// PlainShapeFits; a reader of many lines keeps one.
class PlainReader {
 public:
  explicit PlainReader(char separator) : separator_(separator) {
#if ZORUKA_PLAIN_SIMD
    separators_ = _mm_set1_epi8(separator);
#endif
  }

  // The line [s, e) if it has the plain shape. `room`: the caller may read
  // the 17 bytes before e, which lets the SIMD path look; without it, or
  // without SIMD, the portable path reads the line.
  bool Read(const char* s, const char* e, bool room, std::uint64_t& out) const {
#if ZORUKA_PLAIN_SIMD
    if (room) return plain_detail::ReadWide(s, e, separators_, out);
#else
    static_cast<void>(room);
#endif
    return plain_detail::ReadPortably(s, e, separator_, out);
  }

 private:
  char separator_;
#if ZORUKA_PLAIN_SIMD
  __m128i separators_;
#endif
};

inline bool ReadPlainNumber(const char* s, const char* e, char separator, bool room, std::uint64_t& out) {
  return PlainReader(separator).Read(s, e, room, out);
}

// A whole text, with any separator; false for any other shape or separator.
template <class A>
inline bool TryReadPlainNumber(std::string_view text, char separator, typename A::Value& out) {
  std::uint64_t packed;
  if (!PlainShapeFits(separator) ||
      !ReadPlainNumber(text.data(), text.data() + text.size(), separator, false, packed)) {
    return false;
  }
  out = PlainValue<A>(packed);
  return true;
}

}  // namespace zoruka
