#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "listio/line_breaks.h"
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

TEST(LineBreaks, WhereLinesEnd) {
  const struct {
    const char* why;
    std::string text;
    Lines lines;
  } cases[] = {
      {"empty text has no lines", "", {}},
      {"one line without a break", "1", {"1"}},
      {"the empty line after a final break is not a line", "1\r\n2\r\n3\r\n", {"1", "2", "3"}},
      {"lone LF", "1\n2\n", {"1", "2"}},
      {"lone CR", "1\r2", {"1", "2"}},
      {"CR CR LF is a lone CR, then CR LF", "1\r\r\n2", {"1", "", "2"}},
      {"LF CR is two breaks", "\n\r", {"", ""}},
      {"two final breaks leave an empty line", "1\n\n", {"1", ""}},
      {"a lone break is one empty line", "\r\n", {""}},
      {"bytes other than CR and LF are kept", "\t1 \x01\xE3\x81\x82", {"\t1 \x01\xE3\x81\x82"}},
  };
  for (const auto& c : cases) {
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
