#include "listio/input_sum.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "listio/column_summer.h"
#include "summation/failures.h"

namespace zoruka::listio {
namespace {

using Column = ColumnSummer<Arith>;

// Small enough that a few blocks and their values stay well inside a few
// MiB, large enough that a thread's turn to add is rare next to its reading.
constexpr std::size_t kBlockBytes = std::size_t{128} << 10;

struct Chunk {
  std::size_t size = 0;      // bytes of data in the block
  bool ends_input = false;   // the input ends after this data
  bool ends_all = false;     // no more inputs
  std::exception_ptr failure;  // an input that could not be opened
};

// The inputs as a sequence of blocks. Not thread-safe: the pipeline calls it
// under its lock, so blocks come out in input order.
class InputBlocks {
 public:
  explicit InputBlocks(const std::vector<std::string>& paths) : paths_(paths) {}
  ~InputBlocks() { Close(); }
  InputBlocks(const InputBlocks&) = delete;
  InputBlocks& operator=(const InputBlocks&) = delete;

  Chunk Next(char* buf) {
    Chunk chunk;
    if (fd_ < 0) {
      if (next_ == paths_.size()) {
        chunk.ends_all = true;
        return chunk;
      }
      try {
        fd_ = OpenInput(paths_[next_]);
      } catch (...) {
        next_ = paths_.size();  // nothing after a failure is ever added
        chunk.failure = std::current_exception();
        chunk.ends_all = true;
        return chunk;
      }
    }
    // Fill the block: fewer, fuller blocks mean fewer lines across seams.
    while (chunk.size < kBlockBytes) {
      const ssize_t got = ::read(fd_, buf + chunk.size, kBlockBytes - chunk.size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        // The end, or a read error after the open, which ends the input too.
        chunk.ends_input = true;
        break;
      }
      const std::string_view data(buf + chunk.size, static_cast<std::size_t>(got));
      const std::string_view kept = CutAtZero(data);
      chunk.size += kept.size();
      if (kept.size() != data.size()) {
        chunk.ends_input = true;
        break;
      }
    }
    if (chunk.ends_input) {
      Close();
      ++next_;
    }
    return chunk;
  }

 private:
  void Close() {
    if (fd_ > STDIN_FILENO) ::close(fd_);
    fd_ = -1;
  }

  const std::vector<std::string>& paths_;
  std::size_t next_ = 0;
  int fd_ = -1;
};

// Adds one chunk in order; the chunk's failure is thrown here, in its turn.
void AddChunk(Column& column, const Chunk& chunk, const Column::ReadBlock& read) {
  if (chunk.failure) std::rethrow_exception(chunk.failure);
  if (chunk.size != 0) column.Add(read);
  if (chunk.ends_input) column.Finish();
}

std::string SumOnOneThread(const std::vector<std::string>& paths, char separator) {
  InputBlocks inputs(paths);
  const std::unique_ptr<char[]> buf(new char[kBlockBytes]);
  Column column(separator);
  Column::ReadBlock read;
  for (;;) {
    const Chunk chunk = inputs.Next(buf.get());
    if (chunk.size != 0) Column::Read(std::string_view(buf.get(), chunk.size), separator, read);
    AddChunk(column, chunk, read);
    if (chunk.ends_all) break;
  }
  return column.Summer().TotalText();
}

// Every thread takes the next block, reads it, waits for its turn and adds
// it, then takes the next: the reading, which is most of the work, runs in
// parallel, and the adding stays in input order.
class Pipeline {
 public:
  Pipeline(const std::vector<std::string>& paths, char separator, unsigned threads)
      : inputs_(paths), separator_(separator), column_(separator), slots_(threads) {
    for (auto& slot : slots_) slot.buf.reset(new char[kBlockBytes]);
  }

  std::string Run() {
    std::vector<std::thread> workers;
    for (std::size_t i = 1; i < slots_.size(); ++i) workers.emplace_back([this, i] { Work(slots_[i]); });
    Work(slots_[0]);
    for (auto& w : workers) w.join();
    if (error_) std::rethrow_exception(error_);
    return column_.Summer().TotalText();
  }

 private:
  struct Slot {
    std::unique_ptr<char[]> buf;
    Chunk chunk;
    Column::ReadBlock read;
  };

  void Work(Slot& slot) {
    for (;;) {
      std::uint64_t turn;
      {
        const std::lock_guard lock(mutex_);
        if (stop_ || all_taken_) return;
        slot.chunk = inputs_.Next(slot.buf.get());
        turn = next_taken_++;
        all_taken_ = slot.chunk.ends_all;
      }
      if (slot.chunk.size != 0) Column::Read(std::string_view(slot.buf.get(), slot.chunk.size), separator_, slot.read);
      {
        std::unique_lock lock(mutex_);
        turn_changed_.wait(lock, [&] { return stop_ || next_added_ == turn; });
        if (stop_) return;
      }
      // Only the thread whose turn it is gets here, and the lock handed the
      // column over from the previous one.
      try {
        AddChunk(column_, slot.chunk, slot.read);
      } catch (...) {
        const std::lock_guard lock(mutex_);
        error_ = std::current_exception();
        stop_ = true;
        turn_changed_.notify_all();
        return;
      }
      {
        const std::lock_guard lock(mutex_);
        ++next_added_;
      }
      turn_changed_.notify_all();
    }
  }

  InputBlocks inputs_;
  const char separator_;
  Column column_;
  std::vector<Slot> slots_;
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::uint64_t next_taken_ = 0;
  std::uint64_t next_added_ = 0;
  bool all_taken_ = false;
  bool stop_ = false;
  std::exception_ptr error_;
};

}  // namespace

int OpenInput(const std::string& path) {
  if (path == "-") return STDIN_FILENO;
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; it is
  // cleared once the file is known to be regular.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    if (fd >= 0) ::close(fd);
    throw EFOpenError(FormatMessage(msg::kFileOpenError, {path}));
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

std::string SumInputs(const std::vector<std::string>& paths, char separator, unsigned threads) {
  if (threads <= 1) return SumOnOneThread(paths, separator);
  Pipeline pipeline(paths, separator, threads);
  return pipeline.Run();
}

}  // namespace zoruka::listio
