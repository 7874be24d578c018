// Sums a stream of blocks, one number per line, with the Calculate
// computation's exact steps.
//
// Each block goes through two stages. Reading (Read) finds the block's whole
// lines and reads the common ones (see kReadMakesValues for how far); it
// depends on nothing but the block, so blocks can be read on several threads
// at once. Adding
// (Add) then takes the blocks in input order: the line that straddles the
// previous block, the block's numbers, and the start of the line that runs on
// into the next block. Only adding has to be sequential, and it is the
// cheapest part.
//
// Reading a large column fast takes two more things: finding the lines must
// not wait on reading them, and the common lines must be read without a
// branch per digit.
#pragma once

#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <vector>

#include "listio/line_breaks.h"
#include "summation/calculate.h"
#include "summation/number_reading.h"
#include "summation/plain_number.h"

#if ZORUKA_PLAIN_SIMD
#include <emmintrin.h>
#endif

namespace zoruka::listio {

template <class A>
class ColumnSummer {
 public:
  using V = typename A::Value;

  // Which stage turns a line's digits into its 80-bit value. The x87 stores
  // and loads 80-bit values slowly, so with it reading keeps integers and
  // adding makes the values (a division off the chain of additions, nearly
  // free there). A software value is a plain struct, and making it while
  // reading, on any thread, keeps the sequential stage short.
  static constexpr bool kReadMakesValues = A::kReadMakesValues;
  // A line as reading leaves it: its value, or its digits as a signed
  // integer times 32 plus the number of fraction digits.
  using Entry = std::conditional_t<kReadMakesValues, V, std::int64_t>;

  // What reading found in one block. [0, whole_begin) ends the line that
  // began before the block, [whole_begin, whole_end) holds whole lines,
  // [whole_end, size) begins a line that ends after the block.
  struct ReadBlock {
    std::string_view block;
    std::size_t whole_begin = 0;
    std::size_t whole_end = 0;
    // One per whole line, in order; a line that the shortcut does not take
    // has a place here too, and is named in `others` to be read in full.
    std::vector<Entry> lines;
    struct Other {
      std::size_t index;  // its place among the lines
      std::uint32_t begin, length;
    };
    std::vector<Other> others;
  };

  explicit ColumnSummer(char separator) : summer_(separator), adapter_{summer_}, splitter_(adapter_) {}

  // Stage one, for a block of at most kMaxReadBlock bytes; touches no state
  // of the summer, so any thread may call it.
  static void Read(std::string_view block, char separator, ReadBlock& out) {
    out.block = block;
    out.lines.clear();
    out.others.clear();
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const char* line = FirstWholeLine(begin, end);
    out.whole_begin = static_cast<std::size_t>(line - begin);
    if (line != end) line = ReadWholeLines(begin, line, end, separator, out);
    out.whole_end = static_cast<std::size_t>(line - begin);
  }

  // Stage two, for the blocks in input order; throws as Summer::AddLine.
  void Add(const ReadBlock& read) {
    const std::string_view block = read.block;
    splitter_.Feed(block.substr(0, read.whole_begin));
    // Reading took a CR LF whole; a CR that ends the head with more of the
    // block after it stood alone.
    if (read.whole_begin != 0 && read.whole_begin < block.size() && block[read.whole_begin - 1] == '\r') {
      splitter_.NextIsNotLineFeed();
    }
    auto other = read.others.begin();
    std::size_t next_other = other == read.others.end() ? SIZE_MAX : other->index;
    const std::size_t count = read.lines.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i == next_other) [[unlikely]] {
        summer_.AddLine(block.substr(other->begin, other->length));
        ++other;
        next_other = other == read.others.end() ? SIZE_MAX : other->index;
      } else {
        summer_.AddValue(ValueOf(read.lines[i]));
      }
    }
    splitter_.Feed(block.substr(read.whole_end));
  }

  // Both stages on this thread, for a block of any size.
  void Feed(std::string_view block) {
    while (!block.empty()) {
      const std::string_view part = block.substr(0, kMaxReadBlock);
      Read(part, summer_.Separator(), scratch_);
      Add(scratch_);
      block.remove_prefix(part.size());
    }
  }

  // Read's offsets are 32 bits: larger blocks are read in parts.
  static constexpr std::size_t kMaxReadBlock = std::size_t{1} << 30;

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

  // Where the line that ends with the break at e is followed by the next.
  // Null when that is not known yet: a CR that is the block's last byte may
  // be the first half of a CR LF.
  static const char* AfterBreak(const char* e, const char* end) {
    if (*e == '\r' && e + 1 == end) return nullptr;
    return e + LineBreakLength(e, end);
  }

  // Past the first line break of the block: whatever stands before it
  // belongs to a line that may have begun earlier, which only adding, in
  // order, can know. An LF first may be the second half of a CR LF; adding
  // knows that too.
  static const char* FirstWholeLine(const char* begin, const char* end) {
    const char* e = FindLineBreak(begin, end);
    if (e == end) return end;
    const char* next = AfterBreak(e, end);
    return next == nullptr ? end : next;
  }

  static void AddOther(ReadBlock& out, const char* begin, const char* s, const char* e) {
    out.others.push_back({out.lines.size(), static_cast<std::uint32_t>(s - begin), static_cast<std::uint32_t>(e - s)});
    out.lines.emplace_back();
  }

  static Entry MakeEntry(std::int64_t packed) {
    if constexpr (kReadMakesValues) {
      return PlainValue<A>(packed);
    } else {
      return packed;
    }
  }

  static V ValueOf(const Entry& entry) {
    if constexpr (kReadMakesValues) {
      return entry;
    } else {
      return PlainValue<A>(entry);
    }
  }

  // One line [s, e): the plain shape keeps its digits, any other line is
  // read in full when added. Whether the plain reader may look 16 bytes
  // from s and 17 before e is a matter of where the line sits in the block.
  static void ReadLine(const char* begin, const char* s, const char* e, const char* end, char separator,
                       bool shortcut, ReadBlock& out) {
    PlainDigits d;
    const bool room = s - begin >= 17 && end - s >= 16;
    if (shortcut && ReadPlainNumber(s, e, separator, room, d)) {
      out.lines.push_back(MakeEntry(PackPlain(d)));
    } else {
      AddOther(out, begin, s, e);
    }
  }

#if ZORUKA_PLAIN_SIMD
  // Reads the lines from `line` whose breaks lie in the block; returns the
  // start of the first line that does not end in it. The breaks come from
  // masks over 64 bytes at a time, so the next line's start never waits on
  // reading this one, and the reading of successive lines can overlap.
  static const char* ReadWholeLines(const char* begin, const char* line, const char* end, char separator,
                                    ReadBlock& out) {
    const bool shortcut = PlainShapeFits(separator);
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
        if (next == nullptr) return line;  // adding will see the CR through
        ReadLine(begin, line, e, end, separator, shortcut, out);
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
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
      const auto shift = static_cast<unsigned>(16 * k);
      lf |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))))} << shift;
      cr |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))))} << shift;
    }
  }
#else
  // The same without SIMD: each line's end found, then the line read.
  static const char* ReadWholeLines(const char* begin, const char* line, const char* end, char separator,
                                    ReadBlock& out) {
    const bool shortcut = PlainShapeFits(separator);
    for (;;) {
      const char* e = FindLineBreak(line, end);
      if (e == end) return line;
      const char* next = AfterBreak(e, end);
      if (next == nullptr) return line;
      ReadLine(begin, line, e, end, separator, shortcut, out);
      line = next;
    }
  }
#endif

  BasicSummer<A> summer_;
  Adapter adapter_;
  LineSplitter<Adapter> splitter_;
  ReadBlock scratch_;
};

}  // namespace zoruka::listio
