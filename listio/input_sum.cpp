#include "listio/input_sum.h"

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "listio/column_summer.h"
#include "listio/input_file.h"
#include "summation/failures.h"

namespace zoruka::listio {
namespace {

using Column = ColumnSummer<Arith>;

struct Chunk {
  std::size_t size = 0;      // bytes of data in the block
  bool ends_input = false;   // the input ends after this data
  bool ends_all = false;     // no more inputs
  std::exception_ptr failure;  // an input that could not be opened or changed while read
};

// The inputs as a sequence of blocks. Not thread-safe: the pipeline calls it
// under its lock, so blocks come out in input order.
class InputBlocks {
 public:
  explicit InputBlocks(const std::vector<std::string>& paths) : paths_(paths) {}
  InputBlocks(const InputBlocks&) = delete;
  InputBlocks& operator=(const InputBlocks&) = delete;

  Chunk Next(char* buf) {
    Chunk chunk;
    try {
      if (!file_) {
        if (next_ == paths_.size()) {
          chunk.ends_all = true;
          return chunk;
        }
        file_.emplace(OpenInput(paths_[next_]));
      }
      // Fill the block: fewer, fuller blocks mean fewer lines across seams.
      const InputFile::Block block = file_->Read(buf, kBlockBytes);
      chunk.size = block.size;
      if (block.ends_input) {
        chunk.ends_input = true;
        file_->CheckUnchanged();
        file_.reset();
        ++next_;
      }
    } catch (...) {
      file_.reset();
      next_ = paths_.size();  // nothing after a failure is ever added
      chunk.failure = std::current_exception();
      chunk.ends_all = true;
    }
    return chunk;
  }

 private:
  const std::vector<std::string>& paths_;
  std::size_t next_ = 0;
  std::optional<InputFile> file_;
};

// The column, fed in input order, and where its failures happen. The summer
// counts the lines it has added and a line fails before it is counted, so a
// failing line's number costs nothing until it fails.
class OrderedColumn {
 public:
  explicit OrderedColumn(char separator) : column_(separator) {}

  // Adds one chunk; the chunk's failure is thrown here, in its turn.
  void Add(const Chunk& chunk, const Column::ReadBlock& read) {
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    try {
      if (chunk.size != 0) column_.Add(read);
      if (chunk.ends_input) column_.Finish();
    } catch (Exception& failure) {
      failure.SetPlace(input_, column_.Summer().LinesAdded() - lines_before_input_ + 1);
      throw;
    }
    if (chunk.ends_input) {
      ++input_;
      lines_before_input_ = column_.Summer().LinesAdded();
    }
  }

  std::string TotalText() const { return column_.Summer().TotalText(); }

 private:
  Column column_;
  std::size_t input_ = 0;
  std::size_t lines_before_input_ = 0;
};

std::string SumOnOneThread(const std::vector<std::string>& paths, char separator) {
  InputBlocks inputs(paths);
  const std::unique_ptr<char[]> buf(new char[kBlockBytes]);
  OrderedColumn column(separator);
  Column::ReadBlock read;
  for (;;) {
    const Chunk chunk = inputs.Next(buf.get());
    if (chunk.size != 0) Column::Read(std::string_view(buf.get(), chunk.size), separator, read);
    column.Add(chunk, read);
    if (chunk.ends_all) break;
  }
  return column.TotalText();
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
    return column_.TotalText();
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
        column_.Add(slot.chunk, slot.read);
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
  OrderedColumn column_;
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

std::string SumText(std::string_view text, char separator) {
  Column column(separator);
  try {
    column.Feed(CutAtZero(text));
    column.Finish();
  } catch (Exception& failure) {
    failure.SetPlace(0, column.Summer().LinesAdded() + 1);
    throw;
  }
  return column.Summer().TotalText();
}

std::string SumInputs(const std::vector<std::string>& paths, char separator, unsigned threads) {
  if (threads <= 1) return SumOnOneThread(paths, separator);
  Pipeline pipeline(paths, separator, threads);
  return pipeline.Run();
}

}  // namespace zoruka::listio
