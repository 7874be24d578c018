// The start-up failure box's text.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "form/startup.h"
#include "listio/input_file.h"
#include "summation/failures.h"

namespace zoruka::form {
namespace {

std::string Where(const void* address) {
  char text[32];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(address)));
  return text;
}

TEST(StartupFailureText, OursShowTheirClassNameAndMessage) {
  const EFOpenError failure(FormatMessage(msg::kFileOpenError, {"/tmp/x"}));
  EXPECT_EQ(StartupFailureText(failure, "zoruka"),
            "EFOpenErrorがﾓｼﾞｭｰﾙ zoruka の\n" + Where(&failure) + " で発生しました。\nﾌｧｲﾙ /tmp/x は開けません.\n");
}

// Any other failure shows its type's name as the source spells it.
TEST(StartupFailureText, OthersShowTheirTypesName) {
  const std::runtime_error failure("broken.");
  EXPECT_EQ(StartupFailureText(failure, "zoruka"),
            "std::runtime_errorがﾓｼﾞｭｰﾙ zoruka の\n" + Where(&failure) + " で発生しました。\nbroken.\n");
}

TEST(StartupFailureText, TheMessageEndsWithOneStop) {
  int here = 0;
  const std::string head = "EConvertErrorがﾓｼﾞｭｰﾙ m の\n" + Where(&here) + " で発生しました。\n";
  EXPECT_EQ(StartupFailureText("EConvertError", "m", &here, "abc"), head + "abc.\n");
  EXPECT_EQ(StartupFailureText("EConvertError", "m", &here, "abc."), head + "abc.\n");
  EXPECT_EQ(StartupFailureText("EConvertError", "m", &here, ""), head + "\n");
}

// A text that would not fit the message buffer gives way to the failure
// that says so.
TEST(StartupFailureText, TooLongGivesWayToItsOwnFailure) {
  int here = 0;
  const std::string text = StartupFailureText("EConvertError", "m", &here, std::string(kMessageBufferBytes, 'x'));
  EXPECT_EQ(text, "EConvertErrorがﾓｼﾞｭｰﾙ m の\n" + Where(&here) + " で発生しました。\n" +
                      std::string(msg::kResultTooLong) + ".\n");
}

}  // namespace
}  // namespace zoruka::form
