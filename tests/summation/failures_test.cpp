#include <gtest/gtest.h>

#include <string>

#include "summation/failures.h"
#include "summation/number_reading.h"

namespace zoruka {
namespace {

std::string MessageFor(const std::string& text) {
  try {
    ThrowNotANumber(text);
  } catch (const EConvertError& e) {
    return e.Message();
  }
  return "no failure";
}

// The message around the text takes 45 UTF-8 bytes, and the buffer holds
// 4096 bytes and a terminator: 4051 bytes of text still fit, 4052 do not.
TEST(Failures, LongMessagesAreReplacedAtTheBufferSize) {
  EXPECT_EQ(FormatMessage(msg::kInvalidFloat, {""}).size(), 45u);
  EXPECT_EQ(MessageFor(std::string(4051, 'x')).size(), 4096u);
  EXPECT_EQ(MessageFor(std::string(4052, 'x')), "結果が 4096 文字以上あります");
  EXPECT_EQ(MessageFor(std::string(100000, 'x')), "結果が 4096 文字以上あります");
  // Multi-byte text counts in bytes: 1351 three-byte characters are 4053 bytes.
  std::string kana;
  for (int i = 0; i < 1351; ++i) kana += "あ";
  EXPECT_EQ(MessageFor(kana), "結果が 4096 文字以上あります");
}

TEST(Failures, ErrorBoxAddsExactlyOneFullStop) {
  EXPECT_EQ(ErrorBoxText(EOverflow(std::string(msg::kFloatOverflow))), "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ.");
  EXPECT_EQ(ErrorBoxText(EConvertError("ends with a stop.")), "ends with a stop..");
  EXPECT_EQ(ErrorBoxText(EConvertError("")), ".");
}

}  // namespace
}  // namespace zoruka
