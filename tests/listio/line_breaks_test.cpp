#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listio/line_break_masks.h"
#include "listio/line_breaks.h"
#include "tests/support/line_break_cases.h"
#include "tests/support/line_splitting.h"

namespace zoruka::listio {
namespace {

using Lines = std::vector<std::string>;

Lines Split(std::string_view text) {
  Lines out;
  for (const auto line : SplitLines(text)) out.emplace_back(line);
  return out;
}

struct Collector {
  Lines lines;
  std::string long_line;
  bool in_long = false;
  void Line(std::string_view line) { lines.emplace_back(line); }
  void LongLineBegin() {
    in_long = true;
    long_line.clear();
  }
  void LongLinePiece(std::string_view piece) { long_line.append(piece); }
  void LongLineEnd() {
    in_long = false;
    lines.push_back(long_line);
  }
};

Lines SplitInBlocks(std::string_view text, std::size_t block, std::size_t max_held) {
  Collector c;
  LineSplitter<Collector> splitter(c, max_held);
  for (std::size_t at = 0; at < text.size(); at += block) splitter.Feed(text.substr(at, block));
  splitter.Finish();
  return c.lines;
}

using testing_support::LineBreakCase;
using testing_support::LineBreakCases;

// The lines by the rule's plain form alone, for text of any character type.
template <class Char>
std::vector<std::basic_string<Char>> PlainLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string<Char>> lines;
  const Char* p = text.data();
  const Char* const end = p + text.size();
  while (p != end) {
    const Char* q = FindLineBreakPlain(p, end);
    lines.emplace_back(p, q);
    if (q == end) break;
    p = q + LineBreakLength(q, end);
  }
  return lines;
}

// The case's text and lines with `prefix` before the first line: the same
// breaks at another place.
LineBreakCase Shifted(const LineBreakCase& c, const std::string& prefix) {
  LineBreakCase shifted{c.why, prefix + c.text, c.lines};
  if (shifted.lines.empty()) {
    if (!prefix.empty()) shifted.lines.push_back(prefix);
  } else {
    shifted.lines.front() = prefix + shifted.lines.front();
  }
  return shifted;
}

TEST(LineBreaks, PlainRuleOnEveryCase) {
  for (const LineBreakCase& c : LineBreakCases()) {
    EXPECT_EQ(PlainLines<char>(c.text), c.lines) << c.why;
    // The same rule on UTF-16, as the window's field holds its text.
    const std::u16string wide(c.text.begin(), c.text.end());
    std::vector<std::u16string> wide_lines;
    for (const std::string& line : c.lines) wide_lines.emplace_back(line.begin(), line.end());
    EXPECT_EQ(PlainLines<char16_t>(wide), wide_lines) << c.why;
  }
}

// The eight-byte search, with each case's breaks at every place of a step.
TEST(LineBreaks, EightByteSearchOnEveryCase) {
  for (const LineBreakCase& c : LineBreakCases()) {
    for (std::size_t shift = 0; shift <= 17; ++shift) {
      const LineBreakCase s = Shifted(c, std::string(shift, 'x'));
      EXPECT_EQ(Split(s.text), s.lines) << c.why << ", " << shift << " bytes on";
    }
  }
}

#if ZORUKA_PLAIN_SIMD
// The lines cut where the 64-byte masks say lines end, each next line
// starting past its break as the column summer starts it.
Lines LinesByMasks(std::string_view text) {
  Lines lines;
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  const char* line = begin;
  LineEndMasks masks;
  for (const char* base = begin; base < end; base += 64) {
    for (std::uint64_t ends = masks.Next(base, end); ends != 0; ends &= ends - 1) {
      const char* e = base + LowestBit(ends);
      lines.emplace_back(line, e);
      line = e + LineBreakLength(e, end);
    }
  }
  if (line != end) lines.emplace_back(line, end);
  return lines;
}

// The masks, with each case's breaks at every place of a 64-byte step and
// across two.
TEST(LineBreaks, LineEndMasksOnEveryCase) {
  for (const LineBreakCase& c : LineBreakCases()) {
    for (std::size_t shift = 0; shift <= 130; ++shift) {
      const LineBreakCase s = Shifted(c, std::string(shift, 'x'));
      EXPECT_EQ(LinesByMasks(s.text), s.lines) << c.why << ", " << shift << " bytes on";
    }
  }
}
#endif

TEST(LineBreaks, WhereLinesEnd) {
  for (const auto& c : LineBreakCases()) {
    EXPECT_EQ(Split(c.text), c.lines) << c.why;
    // However the text is cut into blocks, the lines are the same.
    for (const std::size_t block : {1u, 2u, 3u, 64u}) {
      EXPECT_EQ(SplitInBlocks(c.text, block, 1 << 20), c.lines) << c.why << ", blocks of " << block;
    }
  }
}

TEST(LineBreaks, StreamingMatchesWholeTextForRandomTexts) {
  std::mt19937 rng(7);
  const char alphabet[] = {'1', '2', '\r', '\n', '.', ' '};
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    const std::size_t n = rng() % 40;
    for (std::size_t j = 0; j < n; ++j) text += alphabet[rng() % sizeof alphabet];
    const Lines expected = Split(text);
    EXPECT_EQ(SplitInBlocks(text, 1 + rng() % 9, 1 + rng() % 6), expected) << "[" << text << "]";
  }
}

TEST(LineBreaks, LongLinesComeInPiecesAndWhole) {
  const std::string long_line(5000, '7');
  const std::string text = "1\n" + long_line + "\r\n2";
  EXPECT_EQ(SplitInBlocks(text, 333, 100), (Lines{"1", long_line, "2"}));
}

TEST(LineBreaks, FindLineBreakAtEveryOffsetOfAWord) {
  for (std::size_t at = 0; at < 20; ++at) {
    for (const char brk : {'\r', '\n'}) {
      std::string text(20, 'x');
      text[at] = brk;
      EXPECT_EQ(FindLineBreak(text.data(), text.data() + text.size()) - text.data(), static_cast<long>(at));
    }
  }
  const std::string none(37, '9');
  EXPECT_EQ(FindLineBreak(none.data(), none.data() + none.size()), none.data() + none.size());
}

TEST(LineBreaks, CutAtZero) {
  EXPECT_EQ(CutAtZero(std::string_view("1\r\n2\0" "3", 6)), "1\r\n2");
  EXPECT_EQ(CutAtZero("abc"), "abc");
}

}  // namespace
}  // namespace zoruka::listio
