// The plain shape of a number, [-+]digits[separator digits], read straight
// to its digits. Most lines of a list have it, and everything that reads a
// line tries this first; anything else, and every failure, is left to the
// general reading (number_reading.h). False here means "not taken", never
// "not a number".
//
// Why the digits give the general reading's bits: with at most 17 digits the
// accumulator of the digit-by-digit steps stays an exact integer below 2^64,
// so each of its rounded steps is exact; the scaling by 10^-fraction (below
// 10^32) is then one division by an exactly held power of ten, and the sign
// comes last. PlainValue does the same division.
//
// Stated once for both paths:
// - the digit bound of each path (kSimdDigits, kPortableDigits);
// - a negative zero is never taken: an integer cannot hold it, and the
//   column keeps lines as integers (see PlainValue);
// - the separator guard, PlainShapeFits.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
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

struct PlainDigits {
  std::uint64_t digits = 0;  // all of them, as one integer
  unsigned fraction = 0;     // how many of them follow the separator
  bool negative = false;
};

// The separators for which the shape is what the general reading sees: not
// a blank, which it skips before and after a number before it looks for a
// separator; not a digit, which it takes as a digit first; not a zero byte,
// where it stops reading.
constexpr bool PlainShapeFits(char separator) {
  return separator != ' ' && separator != '\0' && (separator < '0' || separator > '9');
}

// One 16-byte load holds the digits.
inline constexpr unsigned kSimdDigits = 16;
// 10^17 × 32 + 31 < 2^63: a line's digits, sign and fraction length fit one
// signed integer (PackPlain), which is how the column keeps them.
inline constexpr unsigned kPortableDigits = 17;

// digits × 32 + fraction, signed.
inline std::int64_t PackPlain(const PlainDigits& d) {
  // Negated without a branch: the sign is as likely as not to change
  // from line to line.
  const std::uint64_t flip = 0 - static_cast<std::uint64_t>(d.negative);
  const auto signed_digits = static_cast<std::int64_t>((d.digits ^ flip) - flip);
  return signed_digits * 32 + static_cast<std::int64_t>(d.fraction);
}

// The value of a packed line, without a branch on its shape: the sign is in
// the integer and every value is divided, by 10^0 = 1 when there is no
// fraction (exact). Rounding to nearest is symmetric, so -(d / 10^k) =
// (-d) / 10^k; an integer has no negative zero, which is why the shape never
// takes one (a total can be -0, after a tiny negative value underflows to
// it, and then only -0 added keeps it so).
template <class A>
inline typename A::Value PlainValue(std::int64_t packed) {
  // >> of a negative number rounds down, which undoes * 32 + fraction.
  return A::Div(A::FromI64(packed >> 5), Pow10Values<A>::Get().low[static_cast<std::size_t>(packed & 31)]);
}

namespace plain_detail {

// Byte by byte, at most kPortableDigits digits.
inline bool ReadPortably(const char* p, const char* end, char separator, PlainDigits& out) {
  if (p == end) return false;
  const bool negative = *p == '-';
  if (negative || *p == '+') ++p;
  // Longer is never the shape, and need not be looked at.
  if (end - p > static_cast<std::ptrdiff_t>(kPortableDigits) + 1) return false;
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
  const unsigned digits = length - (fraction_start != nullptr ? 1 : 0);
  if (digits > kPortableDigits || digits == 0) return false;
  out.digits = acc;
  out.fraction = fraction_start != nullptr ? static_cast<unsigned>(end - fraction_start) : 0;
  out.negative = negative;
  return true;
}

#if ZORUKA_PLAIN_SIMD
// LastLanes(n) sets the last n of 16 lanes, for n from 0 to 32 (16 and up:
// all of them).
alignas(16) inline constexpr unsigned char kLaneWindow[48] = {
    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

inline __m128i LastLanes(unsigned n) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(kLaneWindow + n)); }

inline __m128i Load16(const char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// The value of 16 lanes holding digit values 0 to 9, lane 0 the most
// significant: pairs, fours and eights by multiply-adds whose partial sums
// (at most 99, 9999, 99999999) fit the lanes they land in.
inline std::uint64_t DigitLanesValue(__m128i d) {
  // A 16-bit lane holds a pair a, b as a + 256 b. Times 2561, modulo
  // 2^16, that is 256 (10 a + b) + a, and a < 256: the high byte is the
  // pair's value. The factor is hidden from the compiler, which would
  // otherwise spell the product as shifts and adds.
  __m128i factor = _mm_set1_epi16(2561);
  asm("" : "+x"(factor));
  const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(d, factor), 8);
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
#if defined(__x86_64__)
  const auto both = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  const auto high = static_cast<std::uint32_t>(both);
  const auto low = static_cast<std::uint32_t>(both >> 32);
#else
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
#endif
  return std::uint64_t{high} * 100000000u + low;
}

// The lanes of the last 16 bytes before e that belong to a line's last r
// bytes, as a movemask sees them, for r from 0 to kSimdDigits + 2.
inline constexpr std::uint32_t kTailBits[kSimdDigits + 3] = {
    0x0000, 0x8000, 0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80,
    0xFFC0, 0xFFE0, 0xFFF0, 0xFFF8, 0xFFFC, 0xFFFE, 0xFFFF, 0xFFFF, 0xFFFF};

// A first byte's sign, without a branch or a comparison for each: 1 for
// "+", 3 for "-" (1: a sign is there; 2: it is negative), 0 for any other.
inline constexpr auto kSignOf = [] {
  std::array<unsigned char, 256> table{};
  table['+'] = 1;
  table['-'] = 3;
  return table;
}();

// At most kSimdDigits digits, from the 17 bytes before e, with one branch
// for the length and, in the caller, one for the outcome: lines come in
// every shape mixed, and a branch per shape would be mispredicted. `out` is
// filled even when the line is not taken. Reads 17 bytes before e and
// nothing at or after it; `separators` holds the separator in every lane.
//
// A separator is looked for only in the last 16 bytes. One that stands
// further back, 17 bytes before e, leaves 17 lanes to be digits, which is
// one too many, so such a line is not taken.
inline bool ReadWide(const char* s, const char* e, __m128i separators, PlainDigits& out) {
  const auto n = static_cast<unsigned>(e - s);
  if (n - 1 > kSimdDigits + 1) return false;  // the digits, a sign and a separator
  const unsigned sign_of_first = kSignOf[static_cast<unsigned char>(s[0])];
  const bool negative = (sign_of_first >> 1) != 0;
  const unsigned rest = n - (sign_of_first & 1);  // digits and separator
  const __m128i tail = Load16(e - 16);
  const unsigned seps = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(tail, separators))) & kTailBits[rest];
  const unsigned has_separator = (seps + 0xFFFF) >> 16;  // seps has 16 bits: 1 if any is set
  const unsigned count = rest - has_separator;
  // Lane 15 when there is no separator: no fraction.
  const auto fraction = static_cast<unsigned>(15 - std::countr_zero(seps | 0x8000u));
  // The fraction's digits end at lane 15 of the 16 bytes before e; the
  // whole digits come from a load one byte earlier, which closes the gap
  // that the separator leaves. Lanes before the number are masked off.
  const __m128i shifted = Load16(e - 16 - has_separator);
  const __m128i fraction_lanes = LastLanes(fraction);
  const __m128i merged = _mm_or_si128(_mm_and_si128(fraction_lanes, tail), _mm_andnot_si128(fraction_lanes, shifted));
  const __m128i values = _mm_and_si128(_mm_sub_epi8(merged, _mm_set1_epi8('0')), LastLanes(count));
  // Every byte of the number but sign and separator must be a digit: a
  // lane above 9 is some other byte, and adding 118 to it, saturated, sets
  // its top bit.
  const auto other_lanes =
      static_cast<unsigned>(_mm_movemask_epi8(_mm_adds_epu8(values, _mm_set1_epi8(static_cast<char>(118)))));
  out.digits = DigitLanesValue(values);
  out.fraction = fraction;
  out.negative = negative;
  // count - 1 wraps for no digits; a negative zero is refused here (see
  // PlainValue), in the same test.
  const auto negative_zero = static_cast<unsigned>(negative && out.digits == 0);
  return ((seps & (seps - 1)) | other_lanes | ((count - 1) & ~(kSimdDigits - 1)) | negative_zero) == 0;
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
  bool Read(const char* s, const char* e, bool room, PlainDigits& out) const {
#if ZORUKA_PLAIN_SIMD
    if (room) return plain_detail::ReadWide(s, e, separators_, out);
#else
    static_cast<void>(room);
#endif
    return plain_detail::ReadPortably(s, e, separator_, out) && (out.digits != 0 || !out.negative);
  }

 private:
  char separator_;
#if ZORUKA_PLAIN_SIMD
  __m128i separators_;
#endif
};

inline bool ReadPlainNumber(const char* s, const char* e, char separator, bool room, PlainDigits& out) {
  return PlainReader(separator).Read(s, e, room, out);
}

// A whole text, with any separator; false for any other shape or separator.
template <class A>
inline bool TryReadPlainNumber(std::string_view text, char separator, typename A::Value& out) {
  PlainDigits d;
  if (!PlainShapeFits(separator) || !ReadPlainNumber(text.data(), text.data() + text.size(), separator, false, d)) {
    return false;
  }
  out = PlainValue<A>(PackPlain(d));
  return true;
}

}  // namespace zoruka
