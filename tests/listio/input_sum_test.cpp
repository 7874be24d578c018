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

#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "summation/calculate.h"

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
  // Each alone too: next to the large columns' total, a small input's lines
  // are below its last digit.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    for (const unsigned threads : {1u, 2u}) EXPECT_EQ(Sum({paths[i]}, '.', threads), Expected({contents[i]}, '.')) << i;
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

}  // namespace
}  // namespace zoruka::listio
