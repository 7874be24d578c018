/*
 * Finds the first match in ever smaller steps: 64 bytes, then 16, then memchr for what is left.
 * Without SSE2, memchr searches everything.
 */
#include "platform/find_byte.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zoruka::platform {

const char* FindByte(const char* data, std::size_t size, char byte) noexcept {
  const char* p = data;
  const char* const end = data + size;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(byte);
  const auto hits = [&](const char* at) {
    return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), wanted);
  };
  // The mask has one bit per byte, the lowest address in bit 0: matches at bytes 3 and 9 give
  // 0x208, whose three trailing zeros lead to at + 3. There must be a match, as a zero mask would
  // count 32.
  const auto first = [](const char* at, __m128i found) {
    return at + std::countr_zero(static_cast<unsigned>(_mm_movemask_epi8(found)));
  };
  // 64 bytes a step, the four compares joined for one test.
  for (; end - p >= 64; p += 64) {
    const __m128i a = hits(p), b = hits(p + 16), c = hits(p + 32), d = hits(p + 48);
    if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0) continue;
    // Tested in address order, so that the earliest match wins.
    if (_mm_movemask_epi8(a) != 0) return first(p, a);
    if (_mm_movemask_epi8(b) != 0) return first(p + 16, b);
    if (_mm_movemask_epi8(c) != 0) return first(p + 32, c);
    return first(p + 48, d);
  }
  for (; end - p >= 16; p += 16) {
    const __m128i a = hits(p);
    if (_mm_movemask_epi8(a) != 0) return first(p, a);
  }
#endif
  return static_cast<const char*>(std::memchr(p, static_cast<unsigned char>(byte), static_cast<std::size_t>(end - p)));
}

}  // namespace zoruka::platform
