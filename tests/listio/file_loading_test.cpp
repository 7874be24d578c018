#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "listio/file_loading.h"
#include "summation/failures.h"
#include "tests/support/line_break_adjusting.h"
#include "tests/support/line_break_cases.h"

namespace zoruka::listio {
namespace {

using namespace std::string_literals;

// The adjustment as the Open command states it, one byte at a time, with no
// counting ahead: the reference for the fast one.
std::string SlowAdjust(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\r\n";
      ++i;
    } else if (c == '\r' || c == '\n') {
      out += "\r\n";
    } else {
      out += c;
    }
  }
  return out;
}

struct AdjustCase {
  const char* name;
  std::string text;
  std::size_t breaks;
  std::size_t lone;
  std::string adjusted;
};

std::vector<AdjustCase> AdjustCases() {
  return {
      {"Empty", "", 0, 0, ""},
      {"NoBreak", "12.5", 0, 0, "12.5"},
      {"CrLfStays", "1\r\n2\r\n3\r\n", 3, 0, "1\r\n2\r\n3\r\n"},
      {"LoneLf", "1\n2\n3\n", 3, 3, "1\r\n2\r\n3\r\n"},
      {"LoneCr", "1\r2", 1, 1, "1\r\n2"},
      // The first CR has no LF of its own: it is a line break by itself.
      {"CrCrLf", "1\r\r\n2", 2, 1, "1\r\n\r\n2"},
      // LF then CR is two lone breaks, not a reversed pair.
      {"LfCr", "\n\r", 2, 2, "\r\n\r\n"},
      {"CrAtEnd", "1\r", 1, 1, "1\r\n"},
      {"Mixed", "a\nb\r\nc\rd", 3, 2, "a\r\nb\r\nc\r\nd"},
      // Breaks on both sides of the eight-byte steps of the search.
      {"LongRuns", "0123456789\n0123456789abcdef\r0123456\r\n", 3, 2,
       "0123456789\r\n0123456789abcdef\r\n0123456\r\n"},
      // Bytes above 0x7F pass untouched: no multi-byte awareness.
      {"HighBytes", "\x82\xa0\n\xff\r", 2, 2, "\x82\xa0\r\n\xff\r\n"},
      // The adjustment alone keeps zero bytes; the cut is the loader's.
      {"ZeroKept", "1\n\0" "2"s, 1, 1, "1\r\n\0" "2"s},
  };
}

TEST(AdjustLineBreaks, Cases) {
  for (const AdjustCase& c : AdjustCases()) {
    SCOPED_TRACE(c.name);
    const LineBreakCount count = CountLineBreaks(c.text);
    EXPECT_EQ(count.breaks, c.breaks);
    EXPECT_EQ(count.lone, c.lone);
    EXPECT_EQ(CountLoneBreaks(c.text), c.lone);
    std::string text = c.text;
    EXPECT_EQ(AdjustLineBreaks(text), c.lone != 0);
    EXPECT_EQ(text, c.adjusted);
  }
}

// "Nothing changes" must come without a copy: the window compares the file's
// text with the field's, and a million-line text should not be copied twice.
TEST(AdjustLineBreaks, UnchangedTextIsNotCopied) {
  std::string text = "1\r\n2\r\n3";
  const char* const before = text.data();
  EXPECT_FALSE(AdjustLineBreaks(text));
  EXPECT_EQ(text.data(), before);
  EXPECT_EQ(text, "1\r\n2\r\n3");
}

TEST(AdjustLineBreaks, AgreesWithByteByByteReference) {
  std::mt19937 random(20261215);
  const char alphabet[] = {'a', '7', '\r', '\n', '\0', '\x8d'};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 1);
  std::uniform_int_distribution<std::size_t> length(0, 48);
  for (int round = 0; round < 20000; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = alphabet[pick(random)];
    const std::string expected = SlowAdjust(text);
    const LineBreakCount count = CountLineBreaks(text);
    EXPECT_EQ(count.lone, expected.size() - text.size()) << testing::PrintToString(text);
    // Every break of the adjusted text is CR LF, the only LFs in it.
    EXPECT_EQ(count.breaks, static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')))
        << testing::PrintToString(text);
    std::string adjusted = text;
    AdjustLineBreaks(adjusted);
    ASSERT_EQ(adjusted, expected) << testing::PrintToString(text);
  }
}

// Real files in a folder of their own, removed afterwards.
class LoadListFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zoruka-listio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(dir_, ignored);
  }

  std::string PathOf(const std::string& name) const { return (dir_ / name).string(); }

  std::string Write(const std::string& name, std::string_view bytes) const {
    const std::string path = PathOf(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
      EXPECT_GT(n, 0);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
  }

  // A file of `size` bytes that occupies no disk: reading it would take long
  // and, past the capacity, allocating for it is what the loader must avoid.
  std::string Sparse(const std::string& name, std::uint64_t size) const {
    const std::string path = PathOf(name);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0);
    const int status = ::ftruncate(fd, static_cast<off_t>(size));
    ::close(fd);
    return status == 0 ? path : std::string();
  }

  static std::string OpenFailureText(const std::string& path) { return "ﾌｧｲﾙ " + path + " は開けません"; }

  std::filesystem::path dir_;
};

// Every line break of the table becomes one CR LF, through the count and the
// copy LoadListFile makes, and through the file itself.
TEST_F(LoadListFileTest, LineBreakTable) {
  int n = 0;
  for (const auto& c : testing_support::LineBreakCases()) {
    SCOPED_TRACE(c.why);
    const std::string expected = testing_support::WithCrLf(c);
    const LineBreakCount count = CountLineBreaks(c.text);
    EXPECT_EQ(count.breaks, static_cast<std::size_t>(std::count(expected.begin(), expected.end(), '\n')));
    EXPECT_EQ(count.lone, expected.size() - c.text.size());
    std::string adjusted = c.text;
    if (count.lone != 0) ExpandLoneBreaks(adjusted, count.lone);
    EXPECT_EQ(adjusted, expected);
    EXPECT_EQ(LoadListFile(Write("case" + std::to_string(n++) + ".txt", c.text)), expected);
  }
}

TEST_F(LoadListFileTest, ContentCases) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  };
  const Case cases[] = {
      {"LfLines", "1\n2\n3\n", "1\r\n2\r\n3\r\n"},
      {"CrLines", "1\r2", "1\r\n2"},
      {"CrLfTakenAsIs", "1\r\n2\r\n3", "1\r\n2\r\n3"},
      {"CrCrLf", "1\r\r\n2", "1\r\n\r\n2"},
      {"LfCr", "\n\r", "\r\n\r\n"},
      {"Empty", "", ""},
      // The field takes a zero-terminated string: everything from the zero
      // byte on is gone.
      {"ZeroInside", "1\r\n2\0" "3"s, "1\r\n2"},
      {"ZeroAfterCr", "1\r\0\n3"s, "1\r\n"},
      {"ZeroFirst", "\0" "123"s, ""},
      // UTF-16 is not recognised: its bytes are text up to the first zero.
      {"Utf16LittleEndian", "\xff\xfe" "1\0\n\0" "2\0"s, "\xff\xfe" "1"},
      {"Utf16BigEndian", "\xfe\xff\0" "1\0\n"s, "\xfe\xff"},
      // A UTF-8 byte-order mark stays at the start of the first line.
      {"Utf8Mark", "\xef\xbb\xbf" "1\n2", "\xef\xbb\xbf" "1\r\n2"},
      {"ShiftJisBytes", "\x82\x50\x82\x4f\n", "\x82\x50\x82\x4f\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoadListFile(Write(c.name, c.bytes)), c.text);
  }
}

TEST_F(LoadListFileTest, MissingFileNamesItsFullPath) {
  const std::string path = PathOf("no such file.txt");
  try {
    LoadListFile(path);
    FAIL() << "a missing file was read";
  } catch (const EFOpenError& failure) {
    EXPECT_EQ(failure.Message(), OpenFailureText(path));
    EXPECT_STREQ(failure.ClassName(), "EFOpenError");
  }
  // Its folder need not exist either: the dialog accepts such a name.
  const std::string deeper = PathOf("missing/folder/x.txt");
  EXPECT_THROW(LoadListFile(deeper), EFOpenError);
}

// Only regular files are read. A FIFO without a writer would block a plain
// open or read for ever; a device could stream without end.
TEST_F(LoadListFileTest, WhatIsNotARegularFileFailsToOpen) {
  const std::string fifo = PathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {dir_.string(), fifo, std::string("/dev/null"), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    try {
      LoadListFile(path);
      ADD_FAILURE() << "read as a file";
    } catch (const EFOpenError& failure) {
      EXPECT_EQ(failure.Message(), OpenFailureText(path));
    }
  }
}

// Root reads any file, so as root the load runs in a child that has given
// up root for an ordinary user; its exit status carries the outcome.
TEST_F(LoadListFileTest, UnreadableFileFailsToOpen) {
  const std::string path = Write("locked-away", "1\n");
  ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0711), 0);  // the folder stays passable
  const auto outcome = [&]() -> int {
    try {
      LoadListFile(path);
      return 1;
    } catch (const EFOpenError& failure) {
      return failure.Message() == OpenFailureText(path) ? 0 : 2;
    } catch (...) {
      return 3;
    }
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(outcome(), 0);
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    constexpr uid_t kNobody = 65534;
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(4);
    ::_exit(outcome());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read; 2: other message; 3: other failure; 4: could not drop root";
}

// Another holder of an exclusive advisory lock stands for a program that has
// the file open without sharing; shared holders are other readers.
TEST_F(LoadListFileTest, ExclusiveLockElsewhereFailsToOpen) {
  const std::string path = Write("held", "1\n2\n");
  // flock belongs to the open file description, so a second open in this
  // process conflicts with it as another process would.
  const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);

  ASSERT_EQ(::flock(holder, LOCK_SH | LOCK_NB), 0);
  EXPECT_EQ(LoadListFile(path), "1\r\n2\r\n");

  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  try {
    LoadListFile(path);
    ADD_FAILURE() << "read under another's exclusive lock";
  } catch (const EFOpenError& failure) {
    EXPECT_EQ(failure.Message(), OpenFailureText(path));
  }

  ASSERT_EQ(::flock(holder, LOCK_UN), 0);
  EXPECT_EQ(LoadListFile(path), "1\r\n2\r\n");
  // Our own shared lock went with the close: a writer may lock it again.
  EXPECT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  ::close(holder);
}

// A file above the capacity fails from its size alone. Were it read, the
// all-zero content would be cut to an empty text and load without failure;
// at a tebibyte the buffer alone could not be had.
TEST_F(LoadListFileTest, FileAboveCapacityFailsWithoutReading) {
  for (const std::uint64_t size : {std::uint64_t{kListCapacityBytes} + 1, std::uint64_t{1} << 40}) {
    SCOPED_TRACE(size);
    const std::string path = Sparse("sparse-" + std::to_string(size), size);
    if (path.empty()) {
      ADD_FAILURE() << "the file system refused a sparse file of this size";
      continue;
    }
    try {
      LoadListFile(path);
      ADD_FAILURE() << "loaded";
    } catch (const EInvalidOperation& failure) {
      EXPECT_EQ(failure.Message(), "文字列の大きさが ﾒﾓ の制限を越えました");
      EXPECT_STREQ(failure.ClassName(), "EInvalidOperation");
    }
  }
}

// The bounds are on the text the field would get, cut and adjusted: a file
// within them can still grow past them, and one at them exactly is taken.
TEST_F(LoadListFileTest, CapacityCountsTheAdjustedText) {
  constexpr std::size_t kBytes = 64;
  constexpr std::size_t kLines = 4;
  struct Case {
    const char* name;
    std::string bytes;
    bool fits;
  };
  const Case cases[] = {
      {"BytesFull", std::string(kBytes, '7'), true},
      {"BytesOneOver", std::string(kBytes + 1, '7'), false},
      {"GrowsToFull", std::string(kBytes - 1, '7').replace(5, 1, "\n"), true},
      {"GrowsPast", std::string(kBytes, '7').replace(5, 1, "\r"), false},
      {"CrLfDoesNotGrow", std::string(kBytes, '7').replace(5, 2, "\r\n"), true},
      // The size check comes before the cut, which would have left "7".
      {"OverButZeroEarly", "7\0"s + std::string(kBytes, '7'), false},
      // n breaks make n + 1 lines to the field, the last one empty or not.
      {"LinesFull", "1\n2\r3\r\n4", true},
      {"LinesFullEmptyLast", "1\n2\n3\n", true},
      {"LinesOneOver", "1\n2\n3\n4\n", false},
      {"EmptyLinesCount", "\r\n\n\r\r", false},
      // Lines after the zero byte are not the field's.
      {"LinesCutAway", "1\n2\n3\0\n\n\n"s, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write(c.name, c.bytes);
    if (c.fits) {
      std::string expected(c.bytes.c_str());
      AdjustLineBreaks(expected);
      EXPECT_EQ(LoadListFile(path, kBytes, kLines), expected);
    } else {
      EXPECT_THROW(LoadListFile(path, kBytes, kLines), EInvalidOperation);
    }
  }
}

// Each load closes its file: many in a row do not run out of descriptors,
// whether they succeed or fail.
TEST_F(LoadListFileTest, ClosesTheFileOnEveryPath) {
  const std::string good = Write("good", "1\n");
  const std::string large = Sparse("large", std::uint64_t{kListCapacityBytes} + 1);
  ASSERT_FALSE(large.empty());
  const int probe_before = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(probe_before, 0);
  ::close(probe_before);
  for (int i = 0; i < 3000; ++i) {
    EXPECT_EQ(LoadListFile(good), "1\r\n");
    EXPECT_THROW(LoadListFile(large), EInvalidOperation);
    EXPECT_THROW(LoadListFile(dir_.string()), EFOpenError);
  }
  // The lowest free descriptor is the same as before: none was left open.
  const int probe_after = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  EXPECT_EQ(probe_after, probe_before);
  ::close(probe_after);
}

}  // namespace
}  // namespace zoruka::listio
