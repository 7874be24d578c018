// The line breaks of 64 bytes at a time as bit masks, bit k for byte k: the
// column summer finds every line of a block this way, so that where the next
// line starts never waits on reading the one before.
#pragma once

#include "summation/plain_number.h"  // ZORUKA_PLAIN_SIMD

#if ZORUKA_PLAIN_SIMD
#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace zoruka::listio {

struct Bytes64 {
  __m128i v[4];
};

inline Bytes64 Load64(const char* base) {
  Bytes64 bytes;
  for (int k = 0; k < 4; ++k) bytes.v[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 16 * k));
  return bytes;
}

// The 64 bytes from base. Past the block there are no breaks: zeros stand
// in for the bytes.
inline Bytes64 Load64(const char* base, const char* end) {
  if (end - base >= 64) [[likely]] return Load64(base);
  alignas(16) char tail[64] = {};
  std::memcpy(tail, base, static_cast<std::size_t>(end - base));
  return Load64(tail);
}

// The bytes equal to c.
inline std::uint64_t Mask64(const Bytes64& bytes, char c) {
  const __m128i v = _mm_set1_epi8(c);
  std::uint64_t mask = 0;
  for (int k = 0; k < 4; ++k) {
    const auto bits = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes.v[k], v)));
    mask |= std::uint64_t{bits} << (16 * k);
  }
  return mask;
}

// The LFs of the 64 bytes from base, none past end.
inline std::uint64_t LineFeedMask(const char* base, const char* end) { return Mask64(Load64(base, end), '\n'); }

// The LFs and CRs of the 64 bytes from base, none past end.
inline void BreakMasks(const char* base, const char* end, std::uint64_t& lf, std::uint64_t& cr) {
  const Bytes64 bytes = Load64(base, end);
  lf = Mask64(bytes, '\n');
  // Most lists have no CR at all: one test of all 64 bytes spares the CR
  // mask.
  const __m128i r = _mm_set1_epi8('\r');
  const __m128i any_cr = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes.v[0], r), _mm_cmpeq_epi8(bytes.v[1], r)),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes.v[2], r), _mm_cmpeq_epi8(bytes.v[3], r)));
  cr = _mm_movemask_epi8(any_cr) == 0 ? 0 : Mask64(bytes, '\r');
}

// Where the lines of successive 64-byte steps end, as IsLineBreak and
// LineBreakLength (line_breaks.h) say: at every CR, and at every LF that
// does not complete a CR LF, the CR perhaps the last byte of the step
// before. A CR that is the last byte before end is marked too: whether an
// LF follows it is the caller's to know.
class LineEndMasks {
 public:
  // The mask of the 64 bytes from base, none past end; base is the previous
  // call's plus 64, or the start of a text (or of a line).
  std::uint64_t Next(const char* base, const char* end) {
    std::uint64_t lf, cr;
    BreakMasks(base, end, lf, cr);
    const std::uint64_t ends = cr | (lf & ~((cr << 1) | cr_before_));
    cr_before_ = cr >> 63;
    return ends;
  }

 private:
  std::uint64_t cr_before_ = 0;  // the last byte of the previous step was a CR
};

}  // namespace zoruka::listio
#endif
