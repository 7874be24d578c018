// Files that change under the reader: between the size check and the read,
// and between the choice of a path and the read. Another thread makes the
// change at the one moment that matters, just before the loader's first
// read: this program is linked with --wrap=read, and the wrapper hands over
// to that thread and waits for it, so every run takes the same course.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "listio/file_loading.h"
#include "listio/input_file.h"
#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "summation/failures.h"

extern "C" ssize_t __real_read(int fd, void* buf, size_t count);

namespace {

std::atomic<bool> g_armed{false};
std::function<void()> g_before_read;

}  // namespace

extern "C" ssize_t __wrap_read(int fd, void* buf, size_t count) {
  if (g_armed.exchange(false)) g_before_read();
  return __real_read(fd, buf, count);
}

namespace zoruka::listio {
namespace {

namespace fs = std::filesystem;

// Runs `change` on a thread of its own just before the next read, while the
// reader waits for it to finish.
class ChangeBeforeNextRead {
 public:
  explicit ChangeBeforeNextRead(std::function<void()> change)
      : writer_([this, change = std::move(change)] {
          go_.get_future().wait();
          change();
          done_.set_value();
        }) {
    g_before_read = [this] {
      go_.set_value();
      done_future_.wait();
      ran_ = true;
    };
    g_armed = true;
  }
  ~ChangeBeforeNextRead() {
    if (g_armed.exchange(false)) go_.set_value();  // no read came: let the thread end
    writer_.join();
    g_before_read = nullptr;
  }
  bool Ran() const { return ran_; }

 private:
  std::promise<void> go_;
  std::promise<void> done_;
  std::future<void> done_future_ = done_.get_future();
  bool ran_ = false;
  std::thread writer_;
};

void WriteFile(const std::string& path, const std::string& bytes, int flags = O_TRUNC) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

// A new file moved over the old one's name, the way editors save.
void Replace(const std::string& path, const std::string& bytes) {
  WriteFile(path + ".new", bytes);
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

class ChangingFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "zoruka-changing-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    path_ = (dir_ / "list").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string OpenFailure() const { return "failure: ﾌｧｲﾙ " + path_ + " は開けません"; }

  static std::string Load(const std::string& path) {
    try {
      return LoadListFile(path);
    } catch (const Exception& e) {
      return "failure: " + e.Message();
    }
  }
  static std::string Sum(const std::string& path, unsigned threads) {
    try {
      return SumInputs({path}, '.', threads);
    } catch (const Exception& e) {
      return "failure: " + e.Message();
    }
  }
  // The lines zoruka-sum --read-bits reads, each ended by "|", or the failure
  // after the lines handed over before it.
  static std::string Split(const std::string& path) {
    struct Lines {
      std::string text;
      void Line(std::string_view line) { text.append(line).append("|"); }
      void LongLineBegin() {}
      void LongLinePiece(std::string_view piece) { text.append(piece); }
      void LongLineEnd() { text.append("|"); }
    } lines;
    LineSplitter<Lines> splitter(lines);
    std::vector<char> block(kBlockBytes);
    try {
      SplitInput(path, splitter, block.data());
    } catch (const Exception& e) {
      return lines.text + "failure: " + e.Message();
    }
    return lines.text;
  }

  fs::path dir_;
  std::string path_;
};

// Moves the file's modification time to `when` after `change`: a change
// within one tick of the clock leaves the time as it was, and a rewrite of
// the same size shows only in the time.
void Changed(const std::string& path, const std::function<void()>& change, const timespec& when) {
  change();
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

timespec ModifiedAt(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mtim;
}

// The file holds "1\n2" and then "1\n23\n": a line still being written. Read
// up to the first size it gives "1\n2" with the line 2 cut from 23; read to
// its new end it gives a size that was never checked. Either way the reader
// has seen a change, and the open fails. A file cut short while it is read
// is the same in reverse: the line 23 would be read as 2.
TEST_F(ChangingFileTest, GrowingOrShrinkingBetweenSizeAndReadFailsToOpen) {
  using Change = std::function<void(const std::string&)>;
  const Change grow = [](const std::string& p) { WriteFile(p, "3\n", O_APPEND); };
  const Change shrink = [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 3), 0); };
  const Change empty = [](const std::string& p) { ASSERT_EQ(::truncate(p.c_str(), 0), 0); };
  const Change rewrite = [](const std::string& p) {
    const int fd = ::open(p.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_EQ(::pwrite(fd, "45", 2, 2), 2);
    ::close(fd);
  };
  const struct {
    const char* why;
    std::string before;
    Change change;
    int seconds_later;  // where the change leaves the modification time
    // What --read-bits reads as it streams: the lines that ended in the
    // bytes read, before the failure; never the last line, which the
    // change may have cut.
    std::string streamed;
  } cases[] = {
      {"grows within a tick", "1\n2", grow, 0, "1|23|"},
      {"shrinks within a tick", "1\n23\n", shrink, 0, "1|"},
      {"emptied", "1\n23\n", empty, 1, ""},
      {"rewritten to the same size", "1\n23\n", rewrite, 1, "1|45|"},
  };
  const auto change_of = [&](const auto& c) {
    const timespec before = ModifiedAt(path_);
    return [&, before] { Changed(path_, [&] { c.change(path_); }, {before.tv_sec + c.seconds_later, before.tv_nsec}); };
  };
  for (const auto& c : cases) {
    WriteFile(path_, c.before);
    {
      ChangeBeforeNextRead change(change_of(c));
      EXPECT_EQ(Load(path_), OpenFailure()) << c.why;
      EXPECT_TRUE(change.Ran()) << c.why;
    }
    for (const unsigned threads : {1u, 2u}) {
      WriteFile(path_, c.before);
      ChangeBeforeNextRead change(change_of(c));
      EXPECT_EQ(Sum(path_, threads), OpenFailure()) << c.why << ", " << threads << " threads";
      EXPECT_TRUE(change.Ran()) << c.why;
    }
    {
      WriteFile(path_, c.before);
      ChangeBeforeNextRead change(change_of(c));
      EXPECT_EQ(Split(path_), c.streamed + OpenFailure()) << c.why;
      EXPECT_TRUE(change.Ran()) << c.why;
    }
  }
}

// The path was chosen, then another file took its name. Before the open the
// new file is read whole; after it the open file is the old one, still read
// whole, whatever the name now stands for. Something that is not a regular
// file in its place fails to open, and a FIFO does not make the open wait.
TEST_F(ChangingFileTest, ReplacedFileIsReadWholeOrFailsToOpen) {
  const std::string old_text = "1\n2\n";
  const std::string new_text = "30\n40\n50\n";

  WriteFile(path_, old_text);
  Replace(path_, new_text);
  EXPECT_EQ(Load(path_), "30\r\n40\r\n50\r\n");
  EXPECT_EQ(Sum(path_, 2), "120");
  EXPECT_EQ(Split(path_), "30|40|50|");

  WriteFile(path_, old_text);
  {
    ChangeBeforeNextRead change([&] { Replace(path_, new_text); });
    EXPECT_EQ(Load(path_), "1\r\n2\r\n");
    EXPECT_TRUE(change.Ran());
  }
  {
    WriteFile(path_, old_text);
    ChangeBeforeNextRead change([&] { Replace(path_, new_text); });
    EXPECT_EQ(Split(path_), "1|2|");
    EXPECT_TRUE(change.Ran());
  }
  for (const unsigned threads : {1u, 2u}) {
    WriteFile(path_, old_text);
    ChangeBeforeNextRead change([&] { Replace(path_, new_text); });
    EXPECT_EQ(Sum(path_, threads), "3") << threads << " threads";
    EXPECT_TRUE(change.Ran());
  }

  fs::remove(path_);
  ASSERT_EQ(::mkfifo(path_.c_str(), 0644), 0);
  EXPECT_EQ(Load(path_), OpenFailure());
  EXPECT_EQ(Sum(path_, 2), OpenFailure());
  EXPECT_EQ(Split(path_), OpenFailure());
  fs::remove(path_);
  fs::create_directory(path_);
  EXPECT_EQ(Load(path_), OpenFailure());
  EXPECT_EQ(Sum(path_, 1), OpenFailure());
}

// A file that stays as it was reads as before: the change check does not
// fail a file that only looks different, such as one read to a zero byte
// or one spread over many blocks.
TEST_F(ChangingFileTest, UnchangedFilesStillRead) {
  std::string many, many_loaded;
  for (int i = 0; i < 100000; ++i) {
    many += "7\n";
    many_loaded += "7\r\n";
  }
  const struct {
    std::string bytes;
    std::string text;
    std::string total;
  } cases[] = {
      {"", "", "0"},
      {std::string("5\n6\0junk\n", 9), "5\r\n6", "11"},
      {many, many_loaded, "700000"},
  };
  for (const auto& c : cases) {
    WriteFile(path_, c.bytes);
    EXPECT_EQ(Load(path_), c.text);
    for (const unsigned threads : {1u, 2u}) EXPECT_EQ(Sum(path_, threads), c.total);
  }
}

}  // namespace
}  // namespace zoruka::listio
