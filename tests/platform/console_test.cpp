/*
 * Runs the console functions against real descriptors put in place of standard output and standard
 * error. Faults queued beforehand make chosen writes come up short or fail, and each test then
 * compares what arrived, or the reason returned, with what it expects. Results are taken inside
 * the scope of the redirection and checked after it, so that the test's own reports do not go to
 * the replaced stream.
 */
#include "platform/console.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/system_calls.h"

namespace zoruka::platform {
namespace {

namespace fs = std::filesystem;
using system_calls::Fault;
using system_calls::Redirect;

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zoruka-console-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    // A fault left in the queue means the code made fewer writes than the test planned for, so the
    // case was not really exercised; emptying the queue also keeps it from reaching the next test.
    EXPECT_EQ(system_calls::ClearQueues(), 0u) << "a queued fault was never met";
    fs::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  static std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  fs::path dir_;
};

// Standard error on a terminal is the one place control bytes must not
// reach as they are; everything else, a null device included, takes bytes.
TEST_F(ConsoleTest, StandardErrorIsATerminalOnlyOnATerminal) {
  // This is the controlling side of a terminal pair. grantpt and unlockpt must come before the
  // other side is opened by its ptsname, and O_NOCTTY keeps either from becoming the process's
  // controlling terminal.
  const int pty = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(pty, 0);
  ASSERT_EQ(::grantpt(pty), 0);
  ASSERT_EQ(::unlockpt(pty), 0);
  const struct {
    const char* what;
    std::function<int()> open;
    bool terminal;
  } cases[] = {
      {"a terminal", [&] { return ::open(::ptsname(pty), O_RDWR | O_NOCTTY | O_CLOEXEC); }, true},
      {"a file", [&] { return ::open(PathOf("err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644); }, false},
      {"the null device", [] { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }, false},
      {"a pipe",
       [] {
         int ends[2];
         if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
         ::close(ends[0]);
         return ends[1];
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = c.open();
    ASSERT_GE(fd, 0);
    bool terminal = false;
    {
      const Redirect err(STDERR_FILENO, fd);
      terminal = StandardErrorIsTerminal();
    }
    ::close(fd);
    EXPECT_EQ(terminal, c.terminal);
  }
  ::close(pty);
}

// Every byte arrives, in order, whether the system takes the bytes a few at
// a time or interrupts a write before it took any.
TEST_F(ConsoleTest, EveryByteArrivesThroughShortAndInterruptedWrites) {
  std::string bytes;
  // The pattern repeats every 251 bytes, which does not divide 4096, so a lost or repeated piece
  // shows: byte 4096 is 80 where byte 0 is 0.
  for (int i = 0; i < 100000; ++i) bytes += static_cast<char>(i % 251);
  const struct {
    const char* stream;
    int fd;
    // True means no failure was reported. Standard error gives no result to test here, so only the
    // file's contents judge it.
    std::function<bool(std::string_view)> write;
  } streams[] = {
      {"standard output", STDOUT_FILENO, [](std::string_view b) { return !WriteStandardOutput(b); }},
      {"standard error", STDERR_FILENO,
       [](std::string_view b) {
         WriteStandardError(b);
         return true;
       }},
  };
  for (const auto& s : streams) {
    SCOPED_TRACE(s.stream);
    const std::string path = PathOf("out");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    bool written = false;
    {
      const Redirect out(s.fd, fd);
      // The short writes take 3, 1 and 4096 bytes, 4100 in all, with interruptions between them;
      // the remaining 95900 bytes go through after the queue has run out.
      system_calls::QueueWrites({Fault{0, 3}, Fault{EINTR}, Fault{0, 1}, Fault{EINTR}, Fault{EINTR}, Fault{0, 4096}});
      written = s.write(bytes);
    }
    ::close(fd);
    EXPECT_TRUE(written);
    EXPECT_TRUE(Contents(path) == bytes);
  }
}

// A write that cannot be done gives the system's own words for why; one
// that the system answers by taking nothing is an I/O error.
TEST_F(ConsoleTest, FailedWriteGivesTheSystemsReason) {
  const struct {
    const char* what;
    const char* device;
    // Met in order, one for each write: {0, 2} takes two of the 11 bytes, and the next fault then
    // meets the attempt to write the other nine.
    std::vector<Fault> faults;
    const char* reason;
  } cases[] = {
      {"a full device", "/dev/full", {}, "No space left on device"},
      {"a device that takes nothing", "/dev/null", {Fault{0, 2}, Fault{0, 0}}, "Input/output error"},
      {"a failure after part was taken", "/dev/null", {Fault{0, 2}, Fault{EPIPE}}, "Broken pipe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int fd = ::open(c.device, O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::optional<std::string> failure;
    {
      const Redirect out(STDOUT_FILENO, fd);
      system_calls::QueueWrites(c.faults);
      failure = WriteStandardOutput("1234567890\n");
    }
    ::close(fd);
    EXPECT_EQ(failure.value_or("written"), c.reason);
  }
}

}  // namespace
}  // namespace zoruka::platform
