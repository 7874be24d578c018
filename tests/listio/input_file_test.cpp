/*
 * Checks the wording and class names of failures, then what happens when standard input cannot be
 * read. For the second check a folder's descriptor takes the place of standard input, and both the
 * line splitter and the summing call read from it under the name "-".
 */
#include "listio/input_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "summation/failures.h"

namespace zoruka {
namespace {

TEST(Failures, MessagesAndClasses) {
  const EFOpenError open(FormatMessage(msg::kFileOpenError, {"/tmp/x y.txt"}));
  EXPECT_EQ(open.Message(), "ﾌｧｲﾙ /tmp/x y.txt は開けません");
  EXPECT_STREQ(open.ClassName(), "EFOpenError");
  EXPECT_STREQ(EOverflow("").ClassName(), "EOverflow");
  EXPECT_STREQ(EInvalidOperation("").ClassName(), "EInvalidOperation");
  EXPECT_STREQ(EConvertError("").ClassName(), "EConvertError");
}

}  // namespace
}  // namespace zoruka

namespace zoruka::listio {
namespace {

// A read that fails ends the input as its end would, without failing the
// command. Standard input made of a folder fails at its first read.
TEST(InputFile, FailedReadEndsTheInput) {
  std::string folder = (std::filesystem::temp_directory_path() / "zoruka-input-XXXXXX").string();
  ASSERT_NE(::mkdtemp(folder.data()), nullptr);
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // Each line reported leaves a "|" in text, an empty one too, so an empty text at the end proves
  // that no line came at all.
  struct Lines {
    std::string text;
    void Line(std::string_view line) { text.append(line).append("|"); }
    void LongLineBegin() {}
    void LongLinePiece(std::string_view piece) { text.append(piece); }
    void LongLineEnd() { text.append("|"); }
  } lines;
  std::string total, failure;
  {
    // The copy keeps the real standard input open while the folder replaces it. It is put back
    // after the catch, so a thrown Exception does not leave later tests reading the folder.
    const int saved = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);
    try {
      LineSplitter<Lines> splitter(lines);
      std::vector<char> block(kBlockBytes);
      SplitInput("-", splitter, block.data());
      total = SumInputs({"-"}, '.', 2);
    } catch (const Exception& e) {
      failure = e.Message();
    }
    ::dup2(saved, STDIN_FILENO);
    ::close(saved);
  }
  ::close(fd);
  std::filesystem::remove(folder);
  EXPECT_EQ(failure, "");
  EXPECT_EQ(lines.text, "");
  EXPECT_EQ(total, "0");
}

}  // namespace
}  // namespace zoruka::listio
