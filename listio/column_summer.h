// Sums a stream of blocks, one number per line, with the Calculate
// computation's exact steps. Summing a large column fast takes two things:
// finding the lines must not wait on reading them, and the common lines must
// be read without a branch per digit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "listio/line_breaks.h"
#include "summation/calculate.h"
#include "summation/digit_run.h"
#include "summation/digits_sse2.h"
#include "summation/number_reading.h"

namespace zoruka::listio {

template <class A>
class ColumnSummer {
 public:
  using V = typename A::Value;

  explicit ColumnSummer(char separator)
      : summer_(separator),
        adapter_{summer_},
        splitter_(adapter_),
        separator_(separator),
        shortcut_(separator != '\r' && separator != '\n') {}

  // The next block of the input; lines may cross blocks. Lines inside the
  // block are summed here; a line that starts in an earlier block or runs
  // past this one goes through the splitter, which gathers it.
  void Feed(std::string_view block) {
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const char* line = begin;
    if (!splitter_.AtLineStart()) line = FeedRestOfLine(line, end);
    if (line == end) return;
#if ZORUKA_HAVE_SSE2
    line = SumWholeLines(begin, line, end);
#else
    line = SumWholeLinesPortably(line, end);
#endif
    if (line != end) splitter_.Feed(std::string_view(line, static_cast<std::size_t>(end - line)));
  }

  // The end of one input: its last line ends there.
  void Finish() { splitter_.Finish(); }

  const BasicSummer<A>& Summer() const { return summer_; }

 private:
  struct Adapter {
    BasicSummer<A>& summer;
    void Line(std::string_view line) { summer.AddLine(line); }
    void LongLineBegin() { summer.BeginLine(); }
    void LongLinePiece(std::string_view piece) { summer.FeedLine(piece); }
    void LongLineEnd() { summer.EndLine(); }
  };

  // Hands the rest of the current line, with its line break, to the
  // splitter; returns where the next line starts.
  const char* FeedRestOfLine(const char* p, const char* end) {
    const char* q = FindLineBreak(p, end);
    if (q != end) q += (*q == '\r' && q + 1 != end && q[1] == '\n') ? 2 : 1;
    splitter_.Feed(std::string_view(p, static_cast<std::size_t>(q - p)));
    return q;
  }

  // Where the line that ends with the break at e is followed by the next.
  // Null when that is not known yet: a CR that is the block's last byte may
  // be the first half of a CR LF.
  static const char* AfterBreak(const char* e, const char* end) {
    if (*e == '\n') return e + 1;
    if (e + 1 == end) return nullptr;
    return e + (e[1] == '\n' ? 2 : 1);
  }

  void SumLine(const char* s, const char* e, const char* begin, const char* end) {
    V v;
#if ZORUKA_HAVE_SSE2
    if (shortcut_ && s - begin >= 17 && end - s >= 32 && ReadPlainLine(s, e, v)) {
      summer_.AddValue(v);
      return;
    }
#else
    (void)begin;
    (void)end;
#endif
    summer_.AddLine(std::string_view(s, static_cast<std::size_t>(e - s)));
  }

#if ZORUKA_HAVE_SSE2
  // Sums the lines from `line` whose breaks lie in the block; returns the
  // start of the first line that does not end in it. The breaks come from
  // masks over 64 bytes at a time, so the next line's start never waits on
  // reading this one, and the reading of successive lines can overlap.
  const char* SumWholeLines(const char* begin, const char* line, const char* end) {
    std::uint64_t cr_before = 0;  // the last byte of the previous 64 was a CR
    for (const char* base = line; base < end; base += 64) {
      std::uint64_t lf, cr;
      BreakMasks(base, end, lf, cr);
      // A line ends at a CR, or at an LF that does not complete a CR LF.
      std::uint64_t ends = cr | (lf & ~((cr << 1) | cr_before));
      cr_before = cr >> 63;
      while (ends != 0) {
        const char* e = base + std::countr_zero(ends);
        ends &= ends - 1;
        const char* next = AfterBreak(e, end);
        if (next == nullptr) return line;  // the splitter remembers the CR
        SumLine(line, e, begin, end);
        line = next;
      }
    }
    return line;
  }

  static void BreakMasks(const char* base, const char* end, std::uint64_t& lf, std::uint64_t& cr) {
    alignas(16) char tail[64];
    const char* p = base;
    if (end - base < 64) {
      // Past the block there are no breaks: zeros stand in for the bytes.
      std::memset(tail, 0, sizeof tail);
      std::memcpy(tail, base, static_cast<std::size_t>(end - base));
      p = tail;
    }
    lf = 0;
    cr = 0;
    for (int k = 0; k < 4; ++k) {
      const __m128i bytes = Load16(p + 16 * k);
      const auto shift = static_cast<unsigned>(16 * k);
      lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))))} << shift;
      cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))))} << shift;
    }
  }

  // PlainNumberValue without a branch on the shape: the sign goes into the
  // integer and every value is divided, by 10^0 = 1 when there is no fraction
  // (exact). Rounding to nearest is symmetric, so -(d / 10^k) = (-d) / 10^k;
  // only "-0" comes out as +0 instead of -0, which no total can tell apart:
  // the total starts at +0, and +0 plus either zero is +0.
  static V SignedValue(std::uint64_t digits, unsigned fraction, bool negative) {
    const auto magnitude = static_cast<std::int64_t>(digits);  // below 10^16
    return A::Div(A::FromI64(negative ? -magnitude : magnitude), Pow10Values<A>::Get().low[fraction]);
  }

  // A line [s, e) of the form [-+]digits[separator digits] with at most 16
  // digits: its value, the general path's to the bit (see PlainNumberValue).
  // False for anything else. Reads 32 bytes from s and 17 before e.
  bool ReadPlainLine(const char* s, const char* e, V& out) const {
    const auto n = static_cast<unsigned>(e - s);
    if (n == 0 || n > 31) return false;
    const __m128i low = Load16(s);
    const __m128i high = Load16(s + 16);
    const std::uint64_t digits = DigitMask16(low) | (std::uint64_t{DigitMask16(high)} << 16);
    const __m128i sep = _mm_set1_epi8(separator_);
    const std::uint64_t seps = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, sep))) |
                               (std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, sep)))} << 16);
    const unsigned sign = static_cast<unsigned>((s[0] == '-') | (s[0] == '+'));
    const std::uint64_t body = ((std::uint64_t{1} << n) - 1) & (~std::uint64_t{0} << sign);
    const std::uint64_t others = body & ~digits;
    // Nothing but digits, or digits around one separator; and something.
    if ((others & (others - 1)) != 0 || (others & ~seps) != 0 || body == 0) return false;
    const unsigned has_separator = others != 0 ? 1u : 0u;
    const unsigned count = n - sign - has_separator;
    if (count > 16) return false;
    const unsigned fraction = has_separator != 0 ? n - 1 - static_cast<unsigned>(std::countr_zero(others)) : 0;
    // The fraction's digits end at lane 15 of the 16 bytes before e; the
    // whole digits come from a load one byte earlier, which closes the gap
    // that the separator leaves.
    const __m128i tail = Load16(e - 16);
    const __m128i shifted = Load16(e - 16 - has_separator);
    const __m128i fraction_lanes = LastLanes(fraction);
    const __m128i merged = _mm_or_si128(_mm_and_si128(fraction_lanes, tail), _mm_andnot_si128(fraction_lanes, shifted));
    const __m128i values = _mm_and_si128(_mm_sub_epi8(merged, _mm_set1_epi8('0')), LastLanes(count));
    out = SignedValue(DigitLanesValue(values), fraction, s[0] == '-');
    return true;
  }
#endif

  // The same without SIMD: each line's end found, then the line read.
  const char* SumWholeLinesPortably(const char* line, const char* end) {
    for (;;) {
      const char* e = FindLineBreak(line, end);
      if (e == end) return line;
      const char* next = AfterBreak(e, end);
      if (next == nullptr) return line;
      V v;
      if (shortcut_ && TryReadPlainNumber<A>(std::string_view(line, static_cast<std::size_t>(e - line)), separator_, v)) {
        summer_.AddValue(v);
      } else {
        summer_.AddLine(std::string_view(line, static_cast<std::size_t>(e - line)));
      }
      line = next;
    }
  }

  BasicSummer<A> summer_;
  Adapter adapter_;
  LineSplitter<Adapter> splitter_;
  char separator_;
  bool shortcut_;
};

}  // namespace zoruka::listio
