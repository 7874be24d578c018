// A file open for reading, as the system gives it: the list's file by name,
// or standard input. What a failure means to the user is the caller's
// business; here it is only a return value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zoruka::platform {

// What a file looked like at one moment. Two stamps of one open file differ
// when it grew, shrank or was written between them: the modification time
// alone would miss a change within its coarse tick, the size alone a
// rewrite that keeps it.
struct FileStamp {
  std::uint64_t size = 0;
  // The last modification, as finely as the system keeps it: whole seconds
  // from the system's own epoch, and the nanoseconds within that second.
  std::int64_t modified_seconds = 0;
  std::uint32_t modified_nanoseconds = 0;

  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// An open file, closed on every way out, throws included.
class File {
 public:
  File() noexcept = default;  // no file
  File(File&& other) noexcept : handle_(other.handle_), stamp_at_open_(other.stamp_at_open_) {
    other.handle_ = kNoHandle;
  }
  File& operator=(File&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      stamp_at_open_ = other.stamp_at_open_;
      other.handle_ = kNoHandle;
    }
    return *this;
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { Close(); }

  // The file at `path`, as given, open for reading (where the system names
  // files in UTF-16, `path` is the name's UTF-8). Only a regular file on a
  // disk opens, so that a directory fails and a FIFO or a device cannot hang
  // the caller; nor does a file that another program holds without sharing
  // it with readers, nor a path with a zero byte, which no system call could
  // be given whole. A failure gives a File that is not open.
  static File OpenRegular(const std::string& path) noexcept;

  // Standard input, whatever it is (a pipe, a terminal, a file), read from
  // where it stands. Closing this File leaves standard input open.
  static File OpenStandardInput() noexcept;

  explicit operator bool() const noexcept { return handle_ != kNoHandle; }

  // Reads what comes next into [buf, buf + capacity), `capacity` being at
  // least 1: between 1 and `capacity` bytes, or 0 at the end. A read the
  // system interrupts is retried; one that fails gives nothing.
  std::optional<std::size_t> Read(char* buf, std::size_t capacity) noexcept;

  // The file as it is now; nothing when the system cannot say.
  std::optional<FileStamp> Stamp() const noexcept;

  // The file as OpenRegular found it; all zero for standard input.
  const FileStamp& StampAtOpen() const noexcept { return stamp_at_open_; }

  void Close() noexcept;

 private:
  // The system's own handle for the open file, whatever its type there,
  // held in an integer as wide as a pointer.
  static constexpr std::intptr_t kNoHandle = -1;

  std::intptr_t handle_ = kNoHandle;
  FileStamp stamp_at_open_;
};

}  // namespace zoruka::platform
