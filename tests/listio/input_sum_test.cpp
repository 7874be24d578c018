// Whole inputs summed on one thread and on several, against the plain
// line-by-line computation; the inputs span many blocks so that lines cross
// the seams between them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "listio/input_file.h"
#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "summation/calculate.h"
#include "tests/support/line_splitting.h"

namespace zoruka::listio {
namespace {

namespace fs = std::filesystem;

class InputSumTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zoruka-input-sum-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }

  // What summing the inputs' lines one by one gives, or the first failure.
  static std::string Expected(const std::vector<std::string>& contents, char separator) {
    Summer summer(separator);
    try {
      for (const auto& c : contents) {
        for (const auto line : SplitLines(CutAtZero(c))) summer.AddLine(line);
      }
    } catch (const Exception& e) {
      return "failure: " + e.Message();
    }
    return summer.TotalText();
  }

  static std::string Sum(const std::vector<std::string>& paths, char separator, unsigned threads) {
    try {
      return SumInputs(paths, separator, threads);
    } catch (const Exception& e) {
      return "failure: " + e.Message();
    }
  }

  fs::path dir_;
};

std::string RandomColumn(std::mt19937_64& rng, std::size_t bytes, const char* line_break) {
  std::string text;
  while (text.size() < bytes) {
    switch (rng() % 6) {
      case 0: text += std::to_string(static_cast<long long>(rng() % 2000000) - 1000000); break;
      case 1: text += std::to_string(rng() % 100000) + "." + std::to_string(rng() % 100); break;
      case 2: text += "0." + std::to_string(rng() % 1000000000000000ull); break;
      case 3: text += "-" + std::to_string(rng() % 1000) + "e-" + std::to_string(rng() % 30); break;
      case 4: text += " " + std::to_string(rng() % 1000000000000000000ull) + "." + std::to_string(rng()); break;
      default: text += std::string(rng() % 3000, '0') + "1.5"; break;  // long lines cross seams
    }
    text += line_break;
  }
  return text;
}

TEST_F(InputSumTest, ThreadsGiveTheSameTotalAsLineByLine) {
  std::mt19937_64 rng(99);
  std::vector<std::string> contents = {
      RandomColumn(rng, 700000, "\n"),
      RandomColumn(rng, 300000, "\r\n"),
      RandomColumn(rng, 600000, "\r"),
      "1\n2",  // no final break: the line ends with its input
      // What follows the zero byte is a line of its own: only the cut drops
      // it, where the reading of 8 would stop at the zero byte anyway.
      std::string("7\n8\0" "\n9999\n", 10),
      "",
      RandomColumn(rng, 262144, "\r\n"),
  };
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < contents.size(); ++i) paths.push_back(Write("in" + std::to_string(i), contents[i]));
  const std::string expected = Expected(contents, '.');
  ASSERT_EQ(expected.rfind("failure", 0), std::string::npos) << expected;
  for (const unsigned threads : {1u, 2u, 3u}) EXPECT_EQ(Sum(paths, '.', threads), expected) << threads << " threads";
  // More threads than processors, over and over: the blocks' hand-over
  // between readers and whoever adds must neither reorder nor lose one,
  // whatever the timing.
  for (int round = 0; round < 10; ++round) {
    for (const unsigned threads : {2u, 8u}) {
      ASSERT_EQ(Sum(paths, '.', threads), expected) << threads << " threads, round " << round;
    }
  }
  // Each alone too: next to the large columns' total, a small input's lines
  // are below its last digit.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    for (const unsigned threads : {1u, 2u}) EXPECT_EQ(Sum({paths[i]}, '.', threads), Expected({contents[i]}, '.')) << i;
  }
}

// The seams list of the vectors (tests/vectors) puts a line across every
// multiple of 128 KiB, which must be a seam of the blocks.
static_assert((std::size_t{128} << 10) % kBlockBytes == 0);

// A thread that finds every slot taken waits for the next block to be
// added. When the last blocks are added meanwhile, and nothing is added after
// them, it must not wait for ever: a few blocks and many threads, many
// times, bring that moment about.
TEST_F(InputSumTest, NoThreadWaitsAfterTheLastBlock) {
  std::mt19937_64 rng(7);
  const std::string content = RandomColumn(rng, 3 * kBlockBytes + 100, "\n");
  const std::vector<std::string> paths = {Write("in", content)};
  const std::string expected = Expected({content}, '.');
  for (int round = 0; round < 2000; ++round) {
    ASSERT_EQ(Sum(paths, '.', 2 + static_cast<unsigned>(round % 7)), expected) << "round " << round;
  }
}

// The window sums its text as a file of the same bytes is summed.
TEST_F(InputSumTest, TextsSumAsFilesOfTheSameBytes) {
  std::mt19937_64 rng(17);
  const std::string texts[] = {
      RandomColumn(rng, 400000, "\r\n"),
      std::string("1\r2\n3\0\n4\n", 9),
      "1\n\n2",
      "1E308\n1E308\nabc\n",
      "",
  };
  for (std::size_t i = 0; i < std::size(texts); ++i) {
    const std::string path = Write("text" + std::to_string(i), texts[i]);
    std::string from_text;
    try {
      from_text = SumText(texts[i], '.');
    } catch (const Exception& e) {
      from_text = "failure: " + e.Message();
    }
    EXPECT_EQ(from_text, Sum({path}, '.', 2)) << i;
    EXPECT_EQ(from_text, Expected({texts[i]}, '.')) << i;
  }
}

TEST_F(InputSumTest, TheFirstFailureInInputOrderWins) {
  std::mt19937_64 rng(5);
  const std::string big = RandomColumn(rng, 900000, "\n");
  const std::string bad = Write("bad", big + "abc\n" + big);
  const std::string good = Write("good", big);
  const std::string overflow = Write("overflow", big + "1E308\n1E308\n");
  const std::string missing = (dir_ / "missing").string();
  const struct {
    std::vector<std::string> paths;
    std::string failure;
  } cases[] = {
      {{good, bad, missing}, "failure: 'abc' は浮動小数点数ではありません"},
      {{good, missing, bad}, "failure: ﾌｧｲﾙ " + missing + " は開けません"},
      {{overflow, bad}, "failure: 浮動小数点数のｵｰﾊﾞｰﾌﾛｰ"},
      {{good, dir_.string()}, "failure: ﾌｧｲﾙ " + dir_.string() + " は開けません"},
  };
  for (const auto& c : cases) {
    for (const unsigned threads : {1u, 2u}) EXPECT_EQ(Sum(c.paths, '.', threads), c.failure) << threads << " threads";
  }
}

// A failure on a line names its input and its line there, as counting the
// lines one by one finds them: with any number of threads, whatever the line
// breaks, with the line anywhere around a seam between blocks, after lines
// longer than a block, and for the line whose addition overflows.
TEST_F(InputSumTest, AFailureNamesItsInputAndLine) {
  struct Place {
    std::size_t input = 0, line = 0;
    std::string message;
    bool operator==(const Place&) const = default;
  };
  const auto expected = [](const std::vector<std::string>& contents) {
    Summer summer('.');
    for (std::size_t i = 0; i < contents.size(); ++i) {
      std::size_t n = 0;
      try {
        for (const auto line : SplitLines(CutAtZero(contents[i]))) {
          ++n;
          summer.AddLine(line);
        }
      } catch (const Exception& e) {
        return Place{i, n, e.Message()};
      }
    }
    return Place{};
  };
  const auto place_of = [](auto&& sum) {
    try {
      sum();
    } catch (const Exception& e) {
      return Place{e.Input(), e.Line(), e.Message()};
    }
    return Place{};
  };
  // Short lines up to exactly `bytes` bytes, the last one padded with zeros.
  const auto column_of = [](std::size_t bytes, const std::string& line_break) {
    std::string text;
    while (text.size() + 40 < bytes) text += "7" + line_break;
    text += std::string(bytes - text.size() - 1 - line_break.size(), '0') + "1" + line_break;
    return text;
  };
  std::mt19937_64 rng(11);
  std::vector<std::vector<std::string>> cases;
  for (const std::string line_break : {"\n", "\r\n", "\r"}) {
    const std::string random = RandomColumn(rng, 500000, line_break.c_str());
    // The bad line just before, across and just after the first seam; for a
    // CR LF, its CR last in a block too.
    for (std::size_t before = kBlockBytes - 5; before <= kBlockBytes + 1; ++before) {
      cases.push_back({column_of(before, line_break) + "abc" + line_break + "1" + line_break});
    }
    cases.push_back({random + "x" + line_break + "1" + line_break});
    cases.push_back({random, random + "1E308" + line_break + random + "1E308" + line_break + "x"});
    cases.push_back({random, "1" + line_break + "2" + line_break + "y"});  // the last line, with no break
    cases.push_back({random + std::string(300000, '0') + "1.5" + line_break + "2" + line_break + "z" + line_break});
    cases.push_back({random + std::string(300000, '9') + "z" + line_break});  // quoted in no message
    cases.push_back({"1" + line_break, "", random + line_break + line_break});  // an empty line after lines
  }
  for (std::size_t c = 0; c < cases.size(); ++c) {
    const Place want = expected(cases[c]);
    ASSERT_NE(want.line, 0u) << c;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < cases[c].size(); ++i) paths.push_back(Write("place" + std::to_string(i), cases[c][i]));
    for (const unsigned threads : {1u, 2u}) {
      const Place got = place_of([&] { SumInputs(paths, '.', threads); });
      EXPECT_TRUE(got == want) << "case " << c << ", " << threads << " threads: input " << got.input << " line "
                               << got.line << ", want input " << want.input << " line " << want.line;
    }
    if (cases[c].size() == 1) {
      const Place got = place_of([&] { SumText(cases[c][0], '.'); });
      EXPECT_TRUE(got == want) << "case " << c << " as a text: line " << got.line << ", want " << want.line;
    }
  }
}

}  // namespace
}  // namespace zoruka::listio
