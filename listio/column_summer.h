// Sums a stream of blocks, one number per line, with the Calculate
// computation's exact steps.
//
// Each block goes through two stages. Reading (Read) finds the block's whole
// lines and reads the common ones (see Entry for how far); it
// depends on nothing but the block and the separator, so blocks can be read
// on several threads at once. Adding (Add) then takes the blocks in input
// order: the line that straddles the previous block, the block's numbers,
// and the start of the line that runs on into the next block. Only adding
// has to be sequential, and it is the cheapest part.
//
// Reading a large column fast takes two more things: finding the lines must
// not wait on reading them (the masks of line_break_masks.h), and the common
// lines must be read without a branch per digit (plain_number.h).
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <optional>
#include <vector>

#include "listio/line_break_masks.h"
#include "listio/line_breaks.h"
#include "listio/uninitialized_allocator.h"
#include "platform/find_byte.h"
#include "summation/calculate.h"
#include "summation/number_reading.h"
#include "summation/plain_number.h"

namespace zoruka::listio {

template <class A>
class ColumnSummer {
 public:
  using V = typename A::Value;

  // A line as reading leaves it: its digits packed (PackPlain). The adding
  // stage makes its value: the x87 stores and loads 80-bit values slowly,
  // and the software backend's line packed is half the size of its value,
  // which counts when one thread reads a block and another adds it.
  using Entry = std::uint64_t;

  // What reading found in one block. [0, whole_begin) ends the line that
  // began before the block, [whole_begin, whole_end) holds whole lines,
  // [whole_end, size) begins a line that ends after the block.
  struct ReadBlock {
    std::string_view block;
    std::size_t whole_begin = 0;
    std::size_t whole_end = 0;
    // One per whole line, in order; a line that the shortcut does not take
    // has a place here too, and is named in `others` to be read in full.
    std::vector<Entry, UninitializedAllocator<Entry>> lines;
    struct Other {
      std::size_t index;  // its place among the lines
      std::uint32_t begin, length;
    };
    std::vector<Other> others;
  };

  explicit ColumnSummer(char separator) : summer_(separator), adapter_{summer_}, splitter_(adapter_) {}

  // Stage one, for a block of at most kMaxReadBlock bytes; changes no state
  // of the summer and reads none that adding changes, so any thread may
  // call it while another adds.
  void Read(std::string_view block, ReadBlock& out) const { ReadInto(block, summer_.Separator(), out, nullptr); }

  // Stage two, for the blocks in input order; throws as Summer::AddLine.
  void Add(const ReadBlock& read) {
    AddAround(read, [](Adding&) {});
  }

  // Stage two for one block with stage one for another woven into it: each
  // line's adding waits on the rounding of the line before, and reading
  // fills that wait. The adding takes the same steps in the same order as
  // Add, and `out` ends as Read leaves it; when adding throws, `out` is left
  // unfinished.
  void AddWhileReading(const ReadBlock& read, std::string_view block, ReadBlock& out) {
    AddAround(read, [&](Adding& adding) { ReadInto(block, summer_.Separator(), out, &adding); });
  }

  // Both stages on this thread, for a block of any size.
  void Feed(std::string_view block) {
    while (!block.empty()) {
      const std::string_view part = block.substr(0, kMaxReadBlock);
      Read(part, scratch_);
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

  // The whole lines of a read block, added in order.
  class Adding {
   public:
    Adding(BasicSummer<A>& summer, const ReadBlock& read)
        : summer_(summer), read_(read), at_(read.lines.data()), end_(at_ + read.lines.size()),
          other_(read.others.begin()) {
      FindNextOther();
    }
    bool Done() const { return at_ == end_; }
    void Step() {
      if (at_ == next_other_) [[unlikely]] {
        summer_.AddLine(read_.block.substr(other_->begin, other_->length));
        ++other_;
        FindNextOther();
      } else {
        summer_.AddValue(ValueOf(*at_));
      }
      ++at_;
    }

    // The lines left. Each run of kWholeRun lines without a fraction is
    // added at once where the summer can (TryAddWholeNumbers), which spares
    // a list of whole numbers the wait on a rounding for every line.
    // Elsewhere looking costs a load and an or per line, beside a chain of
    // roundings that waits anyway.
    void Rest() {
      while (true) {
        const Entry* const limit = next_other_ != nullptr ? next_other_ : end_;
        // On a copy, which the summer's stores cannot reach.
        const Entry* at = at_;
        for (; limit - at >= kWholeRun; at += kWholeRun) {
          if (!AddWholeRun(at)) AddValues(at, kWholeRun);
        }
        AddValues(at, limit - at);
        at_ = limit;
        if (at_ == end_) return;
        Step();  // the other
      }
    }

   private:
    static constexpr std::ptrdiff_t kWholeRun = 8;

    void AddValues(const Entry* from, std::ptrdiff_t n) {
      summer_.AddValues(static_cast<std::size_t>(n), [from](std::size_t k) { return ValueOf(from[k]); });
    }

    bool AddWholeRun(const Entry* run) {
      std::uint64_t any_fraction = 0;
      for (std::ptrdiff_t k = 0; k < kWholeRun; ++k) any_fraction |= run[k];
      if (!PlainIsWhole(any_fraction)) return false;
      std::int64_t sum = 0;
      std::uint64_t magnitudes = 0;
      for (std::ptrdiff_t k = 0; k < kWholeRun; ++k) {
        magnitudes += PlainDigitsOf(run[k]);
        sum += PlainWholeNumber(run[k]);
      }
      return summer_.TryAddWholeNumbers(sum, magnitudes, kWholeRun);
    }

    void FindNextOther() {
      next_other_ = other_ == read_.others.end() ? nullptr : read_.lines.data() + other_->index;
    }
    BasicSummer<A>& summer_;
    const ReadBlock& read_;
    const Entry* at_;
    const Entry* const end_;
    typename std::vector<typename ReadBlock::Other>::const_iterator other_;
    const Entry* next_other_;
  };

  // The end of the line that began before the block, the block's whole
  // lines (some of them, or all, added by `meanwhile`), and the start of the
  // line that runs on into the next.
  template <class Meanwhile>
  void AddAround(const ReadBlock& read, Meanwhile meanwhile) {
    const std::string_view block = read.block;
    splitter_.Feed(block.substr(0, read.whole_begin));
    // Reading took a CR LF whole; a CR that ends the head with more of the
    // block after it stood alone.
    if (read.whole_begin != 0 && read.whole_begin < block.size() && block[read.whole_begin - 1] == '\r') {
      splitter_.NextIsNotLineFeed();
    }
    Adding adding(summer_, read);
    meanwhile(adding);
    adding.Rest();
    splitter_.Feed(block.substr(read.whole_end));
  }

  // Stage one, with a line of `adding` added, if any is left, after each
  // line read where that is worth it (the common lines of a block without
  // CRs); the caller adds the rest.
  static void ReadInto(std::string_view block, char separator, ReadBlock& out, Adding* adding) {
    out.block = block;
    out.others.clear();
    const char* const begin = block.data();
    const char* const end = begin + block.size();
    const char* line = FirstWholeLine(begin, end);
    out.whole_begin = static_cast<std::size_t>(line - begin);
    // The lines are written through a pointer into `lines`, which grows
    // ahead of them, and cut to their number at the end.
    Entry* next = out.lines.data();
    if (line != end) line = ReadWholeLines(begin, line, end, separator, next, out, adding);
    out.lines.resize(static_cast<std::size_t>(next - out.lines.data()));
    out.whole_end = static_cast<std::size_t>(line - begin);
  }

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

  // Room in `lines` after `next` for `more` lines; returns where `next` is
  // then. A place left unwritten is never read: it is an other's.
  static Entry* Reserve(ReadBlock& out, Entry* next, std::size_t more) {
    if (static_cast<std::size_t>(out.lines.data() + out.lines.size() - next) >= more) [[likely]] return next;
    const auto used = static_cast<std::size_t>(next - out.lines.data());
    out.lines.resize(std::max(2 * out.lines.size(), used + std::max<std::size_t>(more, 1024)));
    return out.lines.data() + used;
  }

  // PlainValue, or the backend's own scaling where it has one, which gives
  // the same bits for less (the software backend's).
  static V ValueOf(std::uint64_t packed) {
    if constexpr (requires { A::DivByPow10(packed, 0u, false); }) {
      const auto selector = static_cast<unsigned>(packed >> kPackedSelectorShift);
      return A::DivByPow10(PlainDigitsOf(packed), selector & (kPackedMinus - 1), (selector & kPackedMinus) != 0);
    } else {
      return PlainValue<A>(packed);
    }
  }

  // One line [s, e) into the place `next`, which Reserve made: the plain
  // shape keeps its digits, any other line is read in full when added.
  // Whether the plain reader may look 17 bytes before e is a matter of
  // where the line sits in the block. Returns the next place.
  static Entry* ReadLine(const char* begin, const char* s, const char* e, const PlainReader* plain, Entry* next,
                         ReadBlock& out) {
    return plain != nullptr ? ReadLine<false, true>(begin, s, e, plain, next, out)
                            : ReadLine<false, false>(begin, s, e, plain, next, out);
  }

  // The same where the caller knows whether there is a plain reader and
  // whether it may look back (kRoom), so that the loop of a block tests
  // neither for every line.
  template <bool kRoom, bool kPlain>
  static Entry* ReadLine(const char* begin, const char* s, const char* e, const PlainReader* plain, Entry* next,
                         ReadBlock& out) {
    std::uint64_t packed;
    const bool room =
        kRoom || reinterpret_cast<std::uintptr_t>(e) - reinterpret_cast<std::uintptr_t>(begin) >= kPlainLookBack;
    if (kPlain && plain->Read(s, e, room, packed)) [[likely]] {
      *next = packed;
    } else {
      out.others.push_back({static_cast<std::size_t>(next - out.lines.data()), static_cast<std::uint32_t>(s - begin),
                            static_cast<std::uint32_t>(e - s)});
    }
    return next + 1;
  }

  // How far before a line's end the plain reader looks.
  static constexpr std::uintptr_t kPlainLookBack = 17;

#if ZORUKA_PLAIN_SIMD
  // Reads the lines from `line` whose breaks lie in the block; returns the
  // start of the first line that does not end in it. The breaks come from
  // masks over 64 bytes at a time, so the next line's start never waits on
  // reading this one, and the reading of successive lines can overlap.
  static const char* ReadWholeLines(const char* begin, const char* line, const char* end, char separator,
                                    Entry*& next, ReadBlock& out, Adding* adding) {
    if (!PlainShapeFits(separator)) return ReadLinesOf(begin, line, end, nullptr, next, out, adding);
    const PlainReader plain(separator);
    return ReadLinesOf(begin, line, end, &plain, next, out, adding);
  }

  // With `plain` null, every line is an other.
  static const char* ReadLinesOf(const char* begin, const char* line, const char* end, const PlainReader* plain,
                                 Entry*& next, ReadBlock& out, Adding* adding) {
    // Most lists have no CR at all; one look at the whole block lets such a
    // block skip every CR test.
    if (platform::FindByte(line, static_cast<std::size_t>(end - line), '\r') == nullptr) {
      if (plain == nullptr) return ReadLfLines<false, false>(begin, line, end, plain, next, out, adding);
      if (adding == nullptr) return ReadLfLines<true, false>(begin, line, end, plain, next, out, adding);
      return ReadLfLines<true, true>(begin, line, end, plain, next, out, adding);
    }
    LineEndMasks masks;
    for (const char* base = line; base < end; base += 64) {
      std::uint64_t ends = masks.Next(base, end);
      next = Reserve(out, next, 64);  // a line ends at most at each byte
      while (ends != 0) {
        const char* e = base + std::countr_zero(ends);
        ends &= ends - 1;
        const char* after = AfterBreak(e, end);
        if (after == nullptr) return line;  // adding will see the CR through
        next = ReadLine(begin, line, e, plain, next, out);
        line = after;
      }
    }
    return line;
  }

  // A block without CRs: each line ends at an LF and the next begins after
  // it. Only the first 64 bytes can hold a line that ends too near the
  // block's start for the plain reader to look back from its end.
  template <bool kPlain, bool kWeave>
  static const char* ReadLfLines(const char* begin, const char* line, const char* end, const PlainReader* plain_in,
                                 Entry*& next_out, ReadBlock& out, Adding* adding) {
    // A copy of the reader that nothing else can reach: the stores of the
    // lines might otherwise be stores into it, and its separators would be
    // loaded again for every line.
    std::optional<PlainReader> own_reader;
    if constexpr (kPlain) own_reader.emplace(*plain_in);
    const PlainReader* const plain = kPlain ? &*own_reader : nullptr;
    Entry* next = Reserve(out, next_out, 64);
    const char* base = line;
    for (std::uint64_t lf = LineFeedMask(base, end); lf != 0; lf &= lf - 1) {
      const char* e = base + LowestBit(lf);
      next = ReadLine<false, kPlain>(begin, line, e, plain, next, out);
      line = e + 1;
    }
    static_assert(64 >= kPlainLookBack);
    // On copies: the adding's stores might otherwise be stores into them.
    const auto lines_of = [&line, &next, &out, begin, plain, adding](const char* from, std::uint64_t lf) {
      const char* s = line;
      Entry* to = next;
      for (; lf != 0; lf &= lf - 1) {
        const char* e = from + LowestBit(lf);
        to = ReadLine<true, kPlain>(begin, s, e, plain, to, out);
        s = e + 1;
        if constexpr (kWeave) {
          if (!adding->Done()) adding->Step();
        }
      }
      line = s;
      next = to;
    };
    // Whole 64 bytes at a time, with room made for a run of them at once;
    // then the last few bytes.
    constexpr std::size_t kRun = 1024;
    for (base += 64; end - base >= 64;) {
      const std::size_t run = std::min(static_cast<std::size_t>(end - base) & ~std::size_t{63}, kRun);
      const char* const run_end = base + run;
      next = Reserve(out, next, run);
      for (; base != run_end; base += 64) lines_of(base, Mask64(Load64(base), '\n'));
    }
    if (base < end) {
      next = Reserve(out, next, 64);
      lines_of(base, LineFeedMask(base, end));
    }
    next_out = next;
    return line;
  }
#else
  // The same without SIMD: each line's end found, then the line read.
  static const char* ReadWholeLines(const char* begin, const char* line, const char* end, char separator,
                                    Entry*& next, ReadBlock& out, Adding*) {
    const PlainReader reader(separator);
    const PlainReader* const plain = PlainShapeFits(separator) ? &reader : nullptr;
    for (;;) {
      const char* e = FindLineBreak(line, end);
      if (e == end) return line;
      const char* after = AfterBreak(e, end);
      if (after == nullptr) return line;
      next = Reserve(out, next, 1);
      next = ReadLine(begin, line, e, plain, next, out);
      line = after;
    }
  }
#endif

  BasicSummer<A> summer_;
  Adapter adapter_;
  LineSplitter<Adapter> splitter_;
  ReadBlock scratch_;
};

}  // namespace zoruka::listio
