#include "listio/input_sum.h"

#include <atomic>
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

  // Adds one chunk; the chunk's failure is thrown here, in its turn. With
  // `next_read`, reads `next_block` into it meanwhile (see
  // ColumnSummer::AddWhileReading).
  void Add(const Chunk& chunk, const Column::ReadBlock& read, std::string_view next_block = {},
           Column::ReadBlock* next_read = nullptr) {
    if (chunk.failure) std::rethrow_exception(chunk.failure);
    try {
      if (next_read != nullptr && !next_block.empty()) {
        if (chunk.size != 0) {
          column_.AddWhileReading(read, next_block, *next_read);
        } else {
          column_.Read(next_block, *next_read);
        }
      } else if (chunk.size != 0) {
        column_.Add(read);
      }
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

  // Stage one for a block, on any thread (see ColumnSummer::Read).
  void Read(std::string_view block, Column::ReadBlock& out) const { column_.Read(block, out); }

  std::string TotalText() const { return column_.Summer().TotalText(); }

 private:
  Column column_;
  std::size_t input_ = 0;
  std::size_t lines_before_input_ = 0;
};

// Each block is read while the one before it is added: the adding waits
// on its chain of roundings, and the reading fills those waits.
std::string SumOnOneThread(const std::vector<std::string>& paths, char separator) {
  const Arith::Guard guard;
  InputBlocks inputs(paths);
  OrderedColumn column(separator);
  struct Slot {
    std::unique_ptr<char[]> buf{new char[kBlockBytes]};
    Chunk chunk;
    Column::ReadBlock read;
    std::string_view Block() const { return {buf.get(), chunk.size}; }
  } slots[2];
  Slot* now = &slots[0];
  Slot* after = &slots[1];
  now->chunk = inputs.Next(now->buf.get());
  if (now->chunk.size != 0) column.Read(now->Block(), now->read);
  while (!now->chunk.ends_all) {
    after->chunk = inputs.Next(after->buf.get());
    column.Add(now->chunk, now->read, after->Block(), &after->read);
    std::swap(now, after);
  }
  column.Add(now->chunk, now->read);
  return column.TotalText();
}

// Every thread takes the next block and reads it; whichever thread finds the
// next block in input order read adds it, and every block after it that is
// read too. Reading, which is most of the work, runs in parallel, the adding
// stays in input order, and no thread waits for its turn while there is a
// block it could read: only when every slot is full does it wait.
class Pipeline {
 public:
  Pipeline(const std::vector<std::string>& paths, char separator, unsigned threads)
      : inputs_(paths), column_(separator), threads_(threads),
        // One block a thread and one more, read, waiting to be added; more
        // were no faster, and a block of very short lines keeps half a MiB
        // of them.
        slot_count_(std::size_t{threads} + 1), slots_(new Slot[slot_count_]) {
    for (std::size_t i = 0; i < slot_count_; ++i) slots_[i].buf.reset(new char[kBlockBytes]);
  }

  std::string Run() {
    std::vector<std::thread> workers;
    for (unsigned i = 1; i < threads_; ++i) workers.emplace_back([this] { Work(); });
    Work();
    for (auto& w : workers) w.join();
    if (error_) std::rethrow_exception(error_);
    const Arith::Guard guard;  // for the total's text; each thread's work holds its own
    return column_.TotalText();
  }

 private:
  enum : int { kFree, kReading, kRead };

  struct Slot {
    std::unique_ptr<char[]> buf;
    Chunk chunk;
    Column::ReadBlock read;
    std::atomic<int> state{kFree};
  };

  // How many blocks have been added, or kStopped after a failure.
  static constexpr std::uint64_t kStopped = UINT64_MAX;

  void Work() {
    // A thread starts with whatever control word its platform gives it.
    const Arith::Guard guard;
    for (;;) {
      // Before the slot is looked at: a block added after this moment, the
      // last one perhaps, ends the wait below, which must not wait for an
      // adding that is already over.
      const std::uint64_t added_before = added_.load();
      Slot* slot = nullptr;
      {
        const std::lock_guard lock(inputs_mutex_);
        if (all_taken_ || added_.load() == kStopped) break;
        // Block n goes to slot n mod count, which is free once block
        // n - count has been added.
        Slot& next = slots_[next_taken_ % slot_count_];
        if (next.state.load() == kFree) {
          next.chunk = inputs_.Next(next.buf.get());
          next.state.store(kReading);
          ++next_taken_;
          all_taken_ = next.chunk.ends_all;
          slot = &next;
        }
      }
      if (slot == nullptr) {
        // Every slot is taken: add what is read, or wait for whoever adds.
        AddWhatIsRead();
        WaitForAdding(added_before);
        continue;
      }
      if (slot->chunk.size != 0) column_.Read(std::string_view(slot->buf.get(), slot->chunk.size), slot->read);
      slot->state.store(kRead);
      AddWhatIsRead();
    }
    // All is taken: wait until the last block is added, by whichever thread.
    for (;;) {
      AddWhatIsRead();
      const std::uint64_t added = added_.load();
      if (added == kStopped || added == TakenCount()) return;
      WaitForAdding(added);
    }
  }

  // Adds the blocks that are read, in order, unless another thread is
  // adding already. A block marked read just before that thread stopped
  // looking is not lost: every step here is sequentially consistent, so
  // either it sees the mark or the thread that made it gets the turn.
  void AddWhatIsRead() {
    for (;;) {
      if (adding_.exchange(true)) return;
      for (;;) {
        const std::uint64_t added = added_.load();
        if (added == kStopped) break;
        Slot& slot = slots_[added % slot_count_];
        if (slot.state.load() != kRead) break;
        try {
          column_.Add(slot.chunk, slot.read);
        } catch (...) {
          error_ = std::current_exception();
          added_.store(kStopped);
          NotifyAdding();
          break;
        }
        slot.state.store(kFree);
        added_.store(added + 1);
        NotifyAdding();
      }
      adding_.store(false);
      const std::uint64_t added = added_.load();
      if (added == kStopped || slots_[added % slot_count_].state.load() != kRead) return;
    }
  }

  // Until the count of added blocks is no longer `seen`. A condition
  // variable rather than the atomic's own wait, which spins first: a thread
  // that waits here may wait for the whole input (one long line is added by
  // one thread alone), and spinning slowed that adding by a fifth.
  void WaitForAdding(std::uint64_t seen) {
    std::unique_lock lock(wait_mutex_);
    adding_done_.wait(lock, [&] { return added_.load() != seen; });
  }

  // After added_ changes. Taking the mutex orders the change before any
  // waiter's test or after its sleep, so no wake-up is lost.
  void NotifyAdding() {
    { const std::lock_guard lock(wait_mutex_); }
    adding_done_.notify_all();
  }

  std::uint64_t TakenCount() {
    const std::lock_guard lock(inputs_mutex_);
    return next_taken_;
  }

  InputBlocks inputs_;
  OrderedColumn column_;
  const unsigned threads_;
  const std::size_t slot_count_;
  const std::unique_ptr<Slot[]> slots_;
  std::mutex inputs_mutex_;  // inputs_, next_taken_, all_taken_
  std::uint64_t next_taken_ = 0;
  bool all_taken_ = false;
  std::atomic<std::uint64_t> added_{0};
  std::atomic<bool> adding_{false};  // one thread adds at a time
  std::mutex wait_mutex_;            // with adding_done_, for WaitForAdding
  std::condition_variable adding_done_;
  std::exception_ptr error_;
};

}  // namespace

std::string SumText(std::string_view text, char separator) {
  const Arith::Guard guard;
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
