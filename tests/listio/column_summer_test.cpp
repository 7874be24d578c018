// The column summer's shortcuts against the plain per-line computation, on
// texts whose lines take every shape, cut into blocks of every size.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "listio/column_summer.h"
#include "tests/support/line_break_cases.h"
#include "tests/support/line_splitting.h"

namespace zoruka::listio {
namespace {

struct Outcome {
  std::uint64_t bits = 0;
  std::string failure;
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << std::hex << o.bits << std::dec << " [" << o.failure << "]";
}

// Every line through the general reading alone, none through the plain
// shape's reader, which the column summer is built on.
Outcome Reference(std::string_view text, char separator) {
  Summer summer(separator);
  try {
    for (const auto line : SplitLines(text)) {
      NumberScanner<Arith> scanner(separator);
      scanner.Feed(line);
      Arith::Value v;
      if (!scanner.Finish(v)) ThrowNotANumber(line);
      summer.AddValue(v);
    }
  } catch (const Exception& e) {
    return {std::bit_cast<std::uint64_t>(summer.Total()), e.Message()};
  }
  return {std::bit_cast<std::uint64_t>(summer.Total()), ""};
}

Outcome InBlocks(std::string_view text, char separator, std::mt19937_64& rng, std::size_t max_block) {
  ColumnSummer<Arith> column(separator);
  try {
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t n = 1 + rng() % max_block;
      column.Feed(text.substr(at, n));
      at += n;
    }
    column.Finish();
  } catch (const Exception& e) {
    return {std::bit_cast<std::uint64_t>(column.Summer().Total()), e.Message()};
  }
  return {std::bit_cast<std::uint64_t>(column.Summer().Total()), ""};
}

std::string RandomDigits(std::mt19937_64& rng, std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + rng() % 10);
  return s;
}

// Mostly the shapes the shortcut takes, at every length around its limits,
// with some it must hand on: exponents, blanks, long digit runs, bad lines.
std::string RandomLine(std::mt19937_64& rng, char separator, bool allow_bad) {
  std::string line;
  const auto kind = rng() % 20;
  if (kind < 2) line += "+-"[rng() % 2];
  else if (kind < 5) line += '-';
  const std::size_t whole = rng() % 19;
  line += RandomDigits(rng, whole);
  if (rng() % 3 != 0) {
    line += separator;
    line += RandomDigits(rng, rng() % (whole > 16 ? 4 : 18 - whole));
  }
  switch (rng() % 40) {
    case 0: line.push_back('e'); line.append(std::to_string(rng() % 40)); break;
    case 1: line.insert(0, 1, ' '); line.push_back(' '); break;
    case 2: line += RandomDigits(rng, 30); break;
    case 3: if (allow_bad) line += "x"; break;
    case 4: if (allow_bad) line = ""; break;
    default: break;
  }
  if (line.empty() || line == "-" || line == "+") line += "0";
  return line;
}

const char* const kBreaks[] = {"\n", "\r\n", "\r"};

TEST(ColumnSummer, AgreesWithLineByLineSumming) {
  std::mt19937_64 rng(1215);
  for (int round = 0; round < 400; ++round) {
    // Mostly the usual separators; now and then one that the reading could
    // take for a sign, an exponent, a blank or a digit.
    const char unusual[] = {'-', 'e', ' ', '5'};
    const char separator = round % 5 == 4 ? ',' : round % 7 == 6 ? unusual[(round / 7) % 4] : '.';
    const bool allow_bad = round % 4 == 0;
    const int breaks = static_cast<int>(rng() % 4);  // 3: mixed
    std::string text;
    const int lines = 1 + static_cast<int>(rng() % 300);
    for (int i = 0; i < lines; ++i) {
      text += RandomLine(rng, separator, allow_bad);
      if (i + 1 < lines || rng() % 2 == 0) text += kBreaks[breaks == 3 ? rng() % 3 : static_cast<unsigned>(breaks)];
    }
    const Outcome expected = Reference(text, separator);
    for (const std::size_t max_block : {7u, 100u, 5000u}) {
      ASSERT_EQ(InBlocks(text, separator, rng, max_block), expected) << "round " << round << " blocks " << max_block;
    }
  }
}

// Lines of one to seven bytes, so that 64 bytes hold anything from 8 to 32
// of them: the places kept for a block's lines must grow before every run
// of 64 bytes, however many lines it ends, in blocks of zoruka-sum's size.
TEST(ColumnSummer, ShortLinesInLargeBlocks) {
  std::mt19937_64 rng(64);
  std::string text;
  while (text.size() < 600000) {
    text += std::to_string(rng() % (std::uint64_t{1} << (rng() % 20)));
    text += '\n';
  }
  ASSERT_EQ(InBlocks(text, '.', rng, 131072), Reference(text, '.'));
}

TEST(ColumnSummer, EdgesOfTheShortcut) {
  std::mt19937_64 rng(3);
  const std::string padding(40, '0');  // lines away from the block's start
  const std::vector<std::string> texts = {
      padding + "\n-0\n-.\n.\n+.5\n1.\n",
      // A second separator, anywhere after the first, is not the shape.
      padding + "\n1\n1.2.3\n1\n..5\n1\n5..\n1\n.5.\n1\n-1.2345678.9\n1\n0.123456789012345.\n",
      padding + "\n-5e-3100\n-0\n-0.00\n",  // the total underflows to -0, and -0 keeps it there
      // The same with the -0 lines inside the block, where the fast reader
      // takes lines: read as integers they would be +0 and turn the total.
      padding + "\n-5e-3100\n-0\n-0.00\n-.0\n-000\n-0\n-0\n-0\n-0\n-0\n-0\n-0\n",
      padding + "\n1234567890123456\n-1234567890.123456\n0.1234567890123456\n12345678901234567\n",
      // 16 digits, 15 or 16 of them after the separator, which is as many
      // as a packed line's divisor can say.
      padding + "\n-.123456789012345\n.1234567890123456\n-.1234567890123456\n1234567890123456.\n9.999999999999999\n",
      padding + "\n" + std::string(31, '9') + "\n" + std::string(32, '1') + "\n",
      // Around every digit bound: 16 and 17 digits, where 2^63 and 2^64
      // fall, and 20 digits, which no 64-bit integer holds.
      padding + "\n99999999999999999\n-99999999999999999\n999999999999999999\n9999999999999999999\n" +
          "9223372036854775807\n-9223372036854775808\n18446744073709551615\n18446744073709551616\n" +
          "99999999999999999999\n1.8446744073709551615\n-0.9999999999999999999\n" + padding + "\n",
      padding + "\n1E308\n1E308\n",
      padding + "\n1\r\n2\r\r\n3\n\r4",
      padding + "\n1\n\n2\n",
      padding + "\n1\n2\n3\n" + std::string(100, '\n'),
  };
  for (const auto& text : texts) {
    const Outcome expected = Reference(text, '.');
    for (const std::size_t max_block : {1u, 64u, 65u, 1u << 20}) {
      EXPECT_EQ(InBlocks(text, '.', rng, max_block), expected) << text.substr(40, 60);
    }
  }
}

// Runs of whole numbers, which adding may take at once, around everything
// that decides whether it may: partial sums across 2^53 (from there on a 1
// added is rounded away), totals that are not whole, beyond 2^53 or -0, and
// lines of -0.
TEST(ColumnSummer, RunsOfWholeNumbers) {
  std::mt19937_64 rng(7);
  const auto times = [](std::string_view lines, int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += lines;
    return text;
  };
  const std::vector<std::string> texts = {
      "9007199254740980\n" + times("1\n", 40),
      "-9007199254740980\n" + times("-1\n", 40),
      "9007199254740992\n" + times("-1\n", 20) + times("3\n", 40),
      times("4503599627370497\n", 40),  // 2^52 + 1: odd sums beyond 2^53
      times("9999999999999999\n-9999999999999998\n", 40),
      "0.5\n" + times("1\n", 40),
      "1e300\n" + times("1\n", 40) + "-1e300\n" + times("3\n", 40),
      // The total underflows to -0, which -0 added keeps and 0 added ends.
      "-5e-3100\n" + times("-0\n", 40),
      "-5e-3100\n" + times("-0\n", 20) + "0\n" + times("-0\n", 40),
      times("-0\n", 40) + "-5\n" + times("5\n-5\n", 40) + "5\n",
  };
  for (const auto& text : texts) {
    const Outcome expected = Reference(text, '.');
    for (const std::size_t max_block : {7u, 64u, 1000u, 1u << 20}) {
      EXPECT_EQ(InBlocks(text, '.', rng, max_block), expected) << text.substr(0, 40);
    }
  }
}

// Separators that the general reading could take for a blank, a digit, a
// sign or an exponent, each in one small line with room around it, so that
// any line read differently shows in the total's bits.
TEST(ColumnSummer, UnusualSeparators) {
  std::mt19937_64 rng(5);
  std::string padding;
  for (int i = 0; i < 12; ++i) padding += "0\n";
  const char* const lines[] = {"15", "51", "5", "-5", "+5", "555", "1 5", " 5", "5 ", " 5 ", "e5", "1e5", "5e1",
                               "-e1", "--5", "1-5", "0.5", "1+5", "+-5", "10", "01", "0 0", "-0", "e", "1e"};
  for (const char separator : {' ', '0', '1', '5', '9', '-', '+', 'e', 'E', '.'}) {
    for (const char* line : lines) {
      const std::string text = padding + line + "\n" + padding;
      const Outcome expected = Reference(text, separator);
      for (const std::size_t max_block : {1u, 40u, 1u << 20}) {
        EXPECT_EQ(InBlocks(text, separator, rng, max_block), expected)
            << "[" << line << "] with separator [" << separator << "]";
      }
    }
  }
}

// Every way of cutting short texts full of lone CRs and empty lines, where a
// block that begins with a lone CR once made the next block's LF vanish.
TEST(ColumnSummer, EveryCutOfShortTexts) {
  const std::string texts[] = {".\r\n1\n.12e54\n1\n1\n14\r1\n\n.1", "\r\r\n\n1\r", "2\r\n\r3\r\r\n", "1\r\n2\r\n", "\n\n"};
  for (const auto& text : texts) {
    const Outcome expected = Reference(text, '.');
    for (std::size_t size = 1; size <= text.size(); ++size) {
      ColumnSummer<Arith> column('.');
      Outcome got;
      try {
        for (std::size_t at = 0; at < text.size(); at += size) column.Feed(std::string_view(text).substr(at, size));
        column.Finish();
      } catch (const Exception& e) {
        got.failure = e.Message();
      }
      got.bits = std::bit_cast<std::uint64_t>(column.Summer().Total());
      EXPECT_EQ(got, expected) << "blocks of " << size << " in " << ::testing::PrintToString(text);
    }
  }
}

// The lines as the table of line breaks states them, after the padding
// lines, added one at a time: the total, or the failure and the lines added
// before it.
struct Counted {
  Outcome outcome;
  std::size_t lines = 0;
  bool operator==(const Counted&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Counted& c) { return os << c.outcome << " after " << c.lines; }

Counted ByTheTable(const std::vector<std::string>& padding, const std::vector<std::string>& lines) {
  Summer summer('.');
  Counted counted;
  try {
    for (const auto& line : padding) summer.AddLine(line);
    for (const auto& line : lines) summer.AddLine(line);
  } catch (const Exception& e) {
    counted.outcome.failure = e.Message();
  }
  counted.outcome.bits = std::bit_cast<std::uint64_t>(summer.Total());
  counted.lines = summer.LinesAdded();
  return counted;
}

// The column's lines are the table's, wherever a case's breaks fall: on
// every place of the masks' 64-byte steps (padding lines of one digit move
// them there), in a block with CRs elsewhere or none, and with the text cut
// into two blocks at every byte of the case.
TEST(ColumnSummer, LinesOfTheLineBreakTable) {
  for (const auto& c : testing_support::LineBreakCases()) {
    for (const char* padding_break : {"\n", "\r\n"}) {
      for (std::size_t pad = 0; pad <= 40; ++pad) {
        std::string text;
        const std::vector<std::string> padding(pad, "7");
        for (const auto& line : padding) text += line + padding_break;
        const std::size_t case_start = text.size();
        text += c.text;
        const Counted expected = ByTheTable(padding, c.lines);
        for (std::size_t cut = case_start; cut <= text.size(); ++cut) {
          ColumnSummer<Arith> column('.');
          Counted got;
          try {
            column.Feed(std::string_view(text).substr(0, cut));
            column.Feed(std::string_view(text).substr(cut));
            column.Finish();
          } catch (const Exception& e) {
            got.outcome.failure = e.Message();
          }
          got.outcome.bits = std::bit_cast<std::uint64_t>(column.Summer().Total());
          got.lines = column.Summer().LinesAdded();
          ASSERT_EQ(got, expected) << c.why << ", after " << pad << " lines ending "
                                   << ::testing::PrintToString(padding_break) << ", cut at " << cut;
        }
      }
    }
  }
}

}  // namespace
}  // namespace zoruka::listio
