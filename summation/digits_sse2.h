// Sixteen ASCII digits at a time, on any x86-64 (SSE2 is part of its base).
#pragma once

#if defined(__SSE2__) && !defined(ZORUKA_PORTABLE_READER)
#define ZORUKA_HAVE_SSE2 1
#include <emmintrin.h>

#include <cstdint>

namespace zoruka {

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
  const __m128i zero = _mm_setzero_si128();
  const __m128i ten_one = _mm_set1_epi32(0x0001000A);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(d, zero), ten_one),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(d, zero), ten_one));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
  const __m128i eights = _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));
  const auto high = static_cast<std::uint32_t>(_mm_cvtsi128_si32(eights));
  const auto low = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(eights, 4)));
  return std::uint64_t{high} * 100000000u + low;
}

}  // namespace zoruka

#else
#define ZORUKA_HAVE_SSE2 0
#endif
