/*
 * Feeds decimal text lines to the summer and checks what comes out as text, as exact double bits
 * or as an exception. Calculate takes a whole list and gives the text of its total, while a Summer
 * carries its total from line to line. A line reaches it through AddLine, or in pieces as
 * BeginLine, FeedLine for each piece, then EndLine, which is where a bad line throws.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "summation/calculate.h"
#include "tests/support/calculate_lines.h"

namespace zoruka {
namespace {

// Zeros of either sign are equal as doubles, but their bits differ in the top one.
std::uint64_t Bits(double d) { return std::bit_cast<std::uint64_t>(d); }

double Sum(const std::vector<std::string_view>& lines) {
  Summer summer('.');
  for (const auto line : lines) summer.AddLine(line);
  return summer.Total();
}

TEST(Calculate, Totals) {
  struct Case {
    const char* why;
    std::vector<std::string_view> lines;
    const char* text;
  } cases[] = {
      {"no lines give zero, written 0", {}, "0"},
      {"plain integers", {"1", "2", "3"}, "6"},
      {"80-bit values added, then rounded to a double", {"0.1", "0.2"}, "0.3"},
      {"the double sum would end in 8", {"0.6080489892142097", "0.2195950607826878"}, "0.827644049996897"},
      {"underflow is quiet", {"1E-400"}, "0"},
      {"negative zero added to positive zero stays positive", {"-0"}, "0"},
      {"blanks and signs", {" 1.5 ", "-0.5", "+2"}, "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(Calculate(c.lines, '.'), c.text) << c.why;
}

TEST(Calculate, TheTwoRoundingsShowInTheBits) {
  EXPECT_EQ(Bits(Sum({"0.1", "0.2"})), 0x3FD3333333333333u);  // doubles would give ...334
  EXPECT_EQ(Bits(Sum({"0.6080489892142097", "0.2195950607826878"})), 0x3FEA7C0F5FEEE6B7u);
  EXPECT_EQ(Bits(Sum({"-0"})), 0u);
}

// Both 1E400 and the sum 2E308 fit an 80-bit value, so the limit tested here is the double's,
// about 1.8E308.
TEST(Calculate, FirstFailureEndsTheRun) {
  struct Case {
    const char* why;
    std::vector<std::string_view> lines;
    bool overflow;
    const char* message;
  } cases[] = {
      {"an empty line between numbers", {"1", "", "2"}, false, "'' は浮動小数点数ではありません"},
      {"a word", {"1", "abc"}, false, "'abc' は浮動小数点数ではありません"},
      {"the second 1E308 overflows", {"1E308", "1E308"}, true, "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ"},
      {"one line beyond the double range", {"1E400"}, true, "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ"},
      {"and below it", {"-1E400"}, true, "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ"},
      {"the bad line after an overflow is never read", {"1E308", "1E308", "abc"}, true, "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ"},
  };
  // The exception's type is checked as well as its text: each handler accepts only the cases whose
  // overflow field agrees with it.
  for (const auto& c : cases) {
    try {
      Calculate(c.lines, '.');
      ADD_FAILURE() << c.why << ": no failure";
    } catch (const EOverflow& e) {
      EXPECT_TRUE(c.overflow) << c.why;
      EXPECT_EQ(e.Message(), c.message) << c.why;
    } catch (const EConvertError& e) {
      EXPECT_FALSE(c.overflow) << c.why;
      EXPECT_EQ(e.Message(), c.message) << c.why;
    }
  }
}

TEST(Summer, KeepsItsTotalAcrossAFailureAndGoesOn) {
  Summer summer('.');
  summer.AddLine("1E308");
  EXPECT_THROW(summer.AddLine("1E308"), EOverflow);
  EXPECT_EQ(summer.Total(), 1e308);
  EXPECT_THROW(summer.AddLine("x"), EConvertError);
  summer.AddLine("-1");
  // At 1E308 the -1 is far below the last bit, so only the count of 2 shows that it was taken and
  // the two failed lines were not.
  EXPECT_EQ(summer.TotalText(), "1E308");
  EXPECT_EQ(summer.LinesAdded(), 2u);
}

TEST(Summer, LineInPiecesReadsAsTheWholeLine) {
  const std::string line = std::string(3000, '0') + "6080489892142097.25";
  Summer whole('.');
  whole.AddLine(line);
  Summer pieces('.');
  pieces.BeginLine();
  // The 3019 characters end in a piece of two, "25", parted from its point by the cut.
  for (std::size_t at = 0; at < line.size(); at += 7) pieces.FeedLine(std::string_view(line).substr(at, 7));
  pieces.EndLine();
  EXPECT_EQ(Bits(pieces.Total()), Bits(whole.Total()));
  // Without this, two totals that had both lost the digits after the zeros would pass as equal.
  EXPECT_NE(pieces.Total(), 0.0);
}

TEST(Summer, FailureOfALineInPiecesQuotesItOrSaysItIsTooLong) {
  Summer summer('.');
  summer.BeginLine();
  summer.FeedLine("12");
  summer.FeedLine("x");
  try {
    summer.EndLine();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'12x' は浮動小数点数ではありません");
  }
  // The same summer starts afresh after the failed line; 10000 characters then exceed the 4096
  // that the message names.
  summer.BeginLine();
  for (int i = 0; i < 100; ++i) summer.FeedLine(std::string(100, 'x'));
  try {
    summer.EndLine();
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "結果が 4096 文字以上あります");
  }
}

}  // namespace
}  // namespace zoruka
