/*
 * Checks which decimal separator a named locale gives, with '.' for an unknown one, and which one
 * the environment's locale variables select.
 */
#include "platform/decimal_separator.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace zoruka {
namespace {

TEST(DecimalSeparatorOfLocale, OneByteOrDot) {
  EXPECT_EQ(SeparatorOfLocale("C"), '.');
  EXPECT_EQ(SeparatorOfLocale("no_SUCH.locale"), '.');
  // scripts/setup-debian.sh generates this locale.
  EXPECT_EQ(SeparatorOfLocale("de_DE.UTF-8"), ',');
}

TEST(DecimalSeparatorOfLocale, LoadFollowsTheEnvironment) {
  ::setenv("LC_ALL", "C", 1);
  EXPECT_EQ(LoadDecimalSeparator(), '.');
  ::setenv("LC_ALL", "de_DE.UTF-8", 1);
  EXPECT_EQ(LoadDecimalSeparator(), ',');
  ::unsetenv("LC_ALL");
  ::setenv("LC_NUMERIC", "de_DE.UTF-8", 1);
  // LC_ALL outranks LC_NUMERIC, so it is unset first for the second variable to count.
  EXPECT_EQ(LoadDecimalSeparator(), ',');
  ::unsetenv("LC_NUMERIC");
}

}  // namespace
}  // namespace zoruka
