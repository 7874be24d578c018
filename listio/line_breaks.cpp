#include "listio/line_breaks.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zoruka::listio {

const char* FindLineBreak(const char* p, const char* end) noexcept {
  // Eight bytes at a time: a lane of x ^ 0x0A.. or x ^ 0x0D.. is zero where
  // the byte is LF or CR, and (v - 0x01..) & ~v & 0x80.. marks a zero lane
  // (it can also mark a lane above a real one, never below, so the first
  // mark is exact).
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHigh = 0x8080808080808080ull;
  while (end - p >= 8) {
    std::uint64_t x;
    std::memcpy(&x, p, 8);
    const std::uint64_t lf = x ^ (kOnes * '\n');
    const std::uint64_t cr = x ^ (kOnes * '\r');
    const std::uint64_t hit = ((lf - kOnes) & ~lf & kHigh) | ((cr - kOnes) & ~cr & kHigh);
    if (hit != 0) {
      // The lowest mark is the first byte in memory only where the lowest
      // byte comes first; elsewhere the bytes are searched one at a time.
      if constexpr (std::endian::native == std::endian::little) {
        return p + (std::countr_zero(hit) >> 3);
      } else {
        break;
      }
    }
    p += 8;
  }
  return FindLineBreakPlain(p, end);
}

}  // namespace zoruka::listio
