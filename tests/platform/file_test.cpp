// The file as the system gives it. Which files refuse to open (folders,
// FIFOs, devices, a file under another's exclusive lock) and what a change
// while reading does to a command are the loader's tests, through this file;
// here is what only the system's side can get wrong.
#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "tests/platform/system_calls.h"

namespace zoruka::platform {
namespace {

namespace fs = std::filesystem;
using system_calls::Fault;

class FileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zoruka-platform-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    EXPECT_EQ(system_calls::ClearQueues(), 0u) << "a queued fault was never met";
    fs::remove_all(dir_);
  }

  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = (dir_ / name).string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_GE(fd, 0) << path;
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    return path;
  }

  // Everything the file gives, `piece` bytes at a time at most; "failed"
  // when a read fails.
  static std::string ReadAll(File& file, std::size_t piece) {
    std::string all;
    std::string buf(piece, '\0');
    for (;;) {
      const std::optional<std::size_t> got = file.Read(buf.data(), buf.size());
      if (!got) return all + "failed";
      if (*got == 0) return all;
      EXPECT_LE(*got, piece);
      all.append(buf, 0, *got);
    }
  }

  fs::path dir_;
};

// A file moved from one owner to another is read by the new one to its end,
// and the stamp taken at the open is still what the file is.
TEST_F(FileTest, ReadsToTheEndInPiecesAndMoves) {
  std::string bytes;
  for (int i = 0; i < 1000; ++i) bytes += std::to_string(i) + "\n";
  const std::string path = Write("list", bytes);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, bytes.size(), bytes.size() + 100}) {
    SCOPED_TRACE(piece);
    File opened = File::OpenRegular(path);
    ASSERT_TRUE(opened);
    File moved = std::move(opened);
    EXPECT_FALSE(opened);
    File file = File::OpenRegular(path);  // closed by the assignment
    file = std::move(moved);
    EXPECT_FALSE(moved);
    EXPECT_EQ(ReadAll(file, piece), bytes);
    EXPECT_EQ(file.StampAtOpen().size, bytes.size());
    EXPECT_EQ(file.Stamp(), file.StampAtOpen());
  }
}

// A path is handed to the system whole or not at all: cut at its zero byte
// it would name another file, here one that exists.
TEST_F(FileTest, PathWithZeroByteDoesNotOpen) {
  const std::string path = Write("list", "1\n");
  EXPECT_TRUE(File::OpenRegular(path));
  EXPECT_FALSE(File::OpenRegular(path + std::string("\0.other", 7)));
  EXPECT_FALSE(File::OpenRegular(std::string("\0", 1) + path));
}

// A signal arriving during a read interrupts it before any byte came; the
// read is made again. A read that fails for any other reason is reported,
// not taken for the end.
TEST_F(FileTest, InterruptedReadsAreRetriedAndFailedOnesReported) {
  const std::string path = Write("list", "12\n34\n");
  {
    File file = File::OpenRegular(path);
    ASSERT_TRUE(file);
    system_calls::QueueReads({Fault{EINTR}, Fault{EINTR}, Fault{0, 2}, Fault{EINTR}});
    EXPECT_EQ(ReadAll(file, 100), "12\n34\n");
  }
  {
    File file = File::OpenRegular(path);
    ASSERT_TRUE(file);
    system_calls::QueueReads({Fault{0, 3}, Fault{EIO}});
    EXPECT_EQ(ReadAll(file, 100), "12\nfailed");
  }
}

// Standard input made of a folder: every read of it fails, without a fault
// of the test's making.
TEST_F(FileTest, ReadOfAFolderFails) {
  const int folder = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(folder, 0);
  std::string got;
  {
    const system_calls::Redirect in(STDIN_FILENO, folder);
    File file = File::OpenStandardInput();
    got = file ? ReadAll(file, 10) : "not open";
  }
  ::close(folder);
  EXPECT_EQ(got, "failed");
}

// Standard input is read from where it stands and left where the reading
// stopped, and closing the File leaves it open for whoever reads it next.
TEST_F(FileTest, StandardInputIsSharedAndLeftOpen) {
  const std::string path = Write("input", "abcdef");
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::lseek(fd, 1, SEEK_SET), 1);
  std::string first, rest;
  bool still_open = false;
  FileStamp stamp;
  {
    const system_calls::Redirect in(STDIN_FILENO, fd);
    {
      File file = File::OpenStandardInput();
      if (file) {
        char buf[2];
        const std::optional<std::size_t> got = file.Read(buf, sizeof buf);
        if (got) first.assign(buf, *got);
        stamp = file.StampAtOpen();
      }
    }
    still_open = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
    char buf[16];
    const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
    if (n > 0) rest.assign(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  EXPECT_EQ(first, "bc");
  EXPECT_TRUE(still_open);
  EXPECT_EQ(rest, "def");
  EXPECT_EQ(stamp, FileStamp{});
}

// The stamp changes with every change of the size or of the modification
// time, down to its nanoseconds; reading the file, or setting the time it
// already has, is no change.
TEST_F(FileTest, StampSeesEveryChangeOfSizeOrTime) {
  const std::string path = (dir_ / "list").string();
  const auto set_time = [&](const timespec& when) {
    const timespec times[2] = {{0, UTIME_OMIT}, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  };
  const timespec base{1700000000, 500000000};
  const struct {
    const char* why;
    std::function<void()> change;
    bool seen;
  } cases[] = {
      {"read, nothing changed", [] {}, false},
      {"the same time set again", [&] { set_time(base); }, false},
      {"one nanosecond later", [&] { set_time({base.tv_sec, base.tv_nsec + 1}); }, true},
      {"one second later", [&] { set_time({base.tv_sec + 1, base.tv_nsec}); }, true},
      {"a second earlier, the nanoseconds kept", [&] { set_time({base.tv_sec - 1, base.tv_nsec}); }, true},
      {"grown, the time put back", [&] {
         Write("list", "1\n23\n4");
         set_time(base);
       }, true},
      {"shrunk, the time put back", [&] {
         Write("list", "1\n2");
         set_time(base);
       }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Write("list", "1\n23\n");
    set_time(base);
    File file = File::OpenRegular(path);
    ASSERT_TRUE(file);
    EXPECT_EQ(file.StampAtOpen().size, 5u);
    ReadAll(file, 100);
    c.change();
    const std::optional<FileStamp> now = file.Stamp();
    ASSERT_TRUE(now);
    EXPECT_EQ(*now != file.StampAtOpen(), c.seen);
  }
}

}  // namespace
}  // namespace zoruka::platform
