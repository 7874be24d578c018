/*
 * Opens inputs and fills the caller's buffer up to the first zero byte; a failed open and a later
 * mismatch of the file's stamp end in the same exception.
 */
#include "listio/input_file.h"

#include <optional>
#include <string_view>

#include "listio/line_breaks.h"
#include "summation/failures.h"

namespace zoruka::listio {
namespace {

[[noreturn]] void ThrowOpenFailure(const std::string& path) {
  throw EFOpenError(FormatMessage(msg::kFileOpenError, {path}));
}

}  // namespace

InputFile OpenRegularFile(const std::string& path) {
  InputFile file;
  file.file_ = platform::File::OpenRegular(path);
  if (!file.file_) ThrowOpenFailure(path);
  file.path_ = path;
  file.watched_ = true;
  return file;
}

InputFile OpenInput(const std::string& path) {
  if (path != "-") return OpenRegularFile(path);
  // Whatever standard input is (a pipe, a terminal, a file) is read as it
  // comes.
  InputFile file;
  file.file_ = platform::File::OpenStandardInput();
  if (!file.file_) ThrowOpenFailure(path);
  // watched_ stays false here, so CheckUnchanged returns at once.
  file.path_ = path;
  return file;
}

InputFile::Block InputFile::Read(char* buf, std::size_t capacity) {
  Block block;
  if (stopped_) {
    block.ends_input = true;
    return block;
  }
  // One read may give less than asked. Input that exactly fills the buffer leaves ends_input
  // false; the next call returns size 0 with it true.
  while (block.size < capacity) {
    const std::optional<std::size_t> got = file_.Read(buf + block.size, capacity - block.size);
    if (!got || *got == 0) {
      stopped_ = block.ends_input = true;
      break;
    }
    const std::string_view data(buf + block.size, *got);
    const std::string_view kept = CutAtZero(data);
    block.size += kept.size();
    // With 10 bytes got and a zero at index 4, size grows by 4; stopped_ keeps later calls from
    // resuming past the zero.
    if (kept.size() != data.size()) {
      stopped_ = block.ends_input = true;
      break;
    }
  }
  return block;
}

void InputFile::CheckUnchanged() const {
  if (!watched_) return;
  const std::optional<platform::FileStamp> now = file_.Stamp();
  // A stamp that cannot be taken counts as a change.
  if (!now || *now != file_.StampAtOpen()) ThrowOpenFailure(path_);
}

}  // namespace zoruka::listio
