// The failures a command can end with, and the message table they draw on.
#pragma once

#include <cstddef>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace zoruka {

// The message table. Texts are UTF-8, the code page of this system.
namespace msg {
inline constexpr std::string_view kInvalidFloat = "'%s' は浮動小数点数ではありません";
inline constexpr std::string_view kFloatOverflow = "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ";
inline constexpr std::string_view kResultTooLong = "結果が 4096 文字以上あります";
inline constexpr std::string_view kStartupFailure = "%sがﾓｼﾞｭｰﾙ %s の\n%s で発生しました。\n%s%s\n";
inline constexpr std::string_view kStartupFailureCaption = "ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ";
}  // namespace msg

// Messages are formatted into a buffer of this many bytes, terminator
// included; a message that would not fit is replaced (see FormatMessage).
inline constexpr std::size_t kMessageBufferBytes = 4097;

class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const std::string& Message() const noexcept { return message_; }
  // Where a failure on a line happened, once the reader of the inputs has
  // said so: the input's index among the command's inputs and the line's
  // number in that input, from 1. Line() is 0 for a failure on no line.
  std::size_t Input() const noexcept { return input_; }
  std::size_t Line() const noexcept { return line_; }
  void SetPlace(std::size_t input, std::size_t line) noexcept {
    input_ = input;
    line_ = line;
  }
  const char* what() const noexcept override { return message_.c_str(); }
  // The class name the user sees in the start-up failure box.
  virtual const char* ClassName() const noexcept { return "Exception"; }

 private:
  std::string message_;
  std::size_t input_ = 0;
  std::size_t line_ = 0;
};

#define ZORUKA_FAILURE_CLASS(Name)                                          \
  class Name : public Exception {                                           \
   public:                                                                  \
    using Exception::Exception;                                             \
    const char* ClassName() const noexcept override { return #Name; }       \
  }

ZORUKA_FAILURE_CLASS(EConvertError);
ZORUKA_FAILURE_CLASS(EOverflow);
ZORUKA_FAILURE_CLASS(EFOpenError);
ZORUKA_FAILURE_CLASS(EInvalidOperation);

#undef ZORUKA_FAILURE_CLASS

// Puts the arguments in place of the `%s` marks of `format`, in order. A
// result of kMessageBufferBytes bytes or more throws EConvertError with
// msg::kResultTooLong instead, as a fixed buffer of that size would.
std::string FormatMessage(std::string_view format, std::initializer_list<std::string_view> args);

// The text the error box shows for a failure: its message and one full stop,
// whatever the message ends with.
std::string ErrorBoxText(const Exception& failure);

}  // namespace zoruka
