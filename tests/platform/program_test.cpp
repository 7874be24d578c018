#include "platform/program.h"

#include <gtest/gtest.h>

namespace zoruka::platform {
namespace {

// The name is the file's that runs, not what the program was called by.
TEST(ProgramFileName, IsTheRunningFilesOwn) {
  EXPECT_EQ(ProgramFileName("elsewhere/another-name"), ZORUKA_TEST_PROGRAM);
  EXPECT_EQ(ProgramFileName("another-name"), ZORUKA_TEST_PROGRAM);
  EXPECT_EQ(ProgramFileName(nullptr), ZORUKA_TEST_PROGRAM);
}

}  // namespace
}  // namespace zoruka::platform
