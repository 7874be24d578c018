// The box that a failure escaping start-up gives, before any window exists.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace zoruka {

namespace msg {
inline constexpr std::string_view kStartupFailure = "%sがﾓｼﾞｭｰﾙ %s の\n%s で発生しました。\n%s%s\n";
inline constexpr std::string_view kStartupFailureCaption = "ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ";
}  // namespace msg

namespace form {

// The box's text: the failure's class name, the program file's name, the
// failure's address and its message with one full stop.
std::string StartupFailureText(std::string_view class_name, std::string_view module_name, const void* address,
                               std::string_view message);

// The same for a failure as it was caught: ours carry their class name and
// message; any other shows the name of its type.
std::string StartupFailureText(const std::exception& failure, std::string_view module_name);

}  // namespace form
}  // namespace zoruka
