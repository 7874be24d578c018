// The one way bytes come from a file: the Open command's loading, summing
// inputs and zoruka-sum's --read-bits all open and read through here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace zoruka {

namespace msg {
// A file named for reading that cannot be, or that changed while it was read.
inline constexpr std::string_view kFileOpenError = "ﾌｧｲﾙ %s は開けません";
}  // namespace msg

namespace listio {

// What summing and --read-bits read at a time. Small enough that a block
// and its lines stay in a processor's own cache while they go from reading
// to adding (64 KiB measured 2% faster than 128 KiB on the column), large
// enough that a block's system call and hand-over are rare next to its
// reading.
inline constexpr std::size_t kBlockBytes = std::size_t{64} << 10;

// An input open for reading, which remembers what its file looked like when
// it was opened, so that a file changed while it is read is noticed.
class InputFile {
 public:
  struct Block {
    std::size_t size = 0;     // bytes kept: those before the input's first zero byte
    bool ends_input = false;  // the end, a read error or a zero byte came
  };

  // Reads into [buf, buf + capacity) until it is full, the input ends or a
  // read fails (a failed read ends the input: what came before it counts),
  // and stops at the first zero byte, which ends the input too.
  Block Read(char* buf, std::size_t capacity);

  // Throws EFOpenError when the file changed while it was open: its size or
  // modification time differs from the open's. A file that grows or shrinks
  // under the reader may have given a line cut by the change; with the open
  // failure instead, nothing cut is ever taken for whole. Standard input is
  // taken as it comes.
  void CheckUnchanged() const;

  // The file's size when it was opened; 0 for standard input.
  std::uint64_t SizeAtOpen() const noexcept { return file_.StampAtOpen().size; }

 private:
  friend InputFile OpenRegularFile(const std::string& path);
  friend InputFile OpenInput(const std::string& path);

  platform::File file_;
  std::string path_;
  bool watched_ = false;  // a regular file opened by name
  bool stopped_ = false;  // the input ended: nothing more is read
};

// Opens the file at `path`, as given, for reading. Only a regular file
// opens, so that a directory fails and a FIFO or a device cannot hang the
// caller; a file that another program holds without sharing it does not
// open either (platform::File::OpenRegular says what that is on each
// system). Throws EFOpenError (msg::kFileOpenError with `path`).
InputFile OpenRegularFile(const std::string& path);

// The same, with "-" for standard input.
InputFile OpenInput(const std::string& path);

// Feeds one input to a LineSplitter (line_breaks.h) block by block, up to
// its first zero byte, through `block` of kBlockBytes. The input's last
// line is ended only once the file is known not to have changed: a line cut
// by a change is never handed over as whole.
template <class Splitter>
void SplitInput(const std::string& path, Splitter& splitter, char* block) {
  InputFile file = OpenInput(path);
  for (;;) {
    const InputFile::Block got = file.Read(block, kBlockBytes);
    splitter.Feed(std::string_view(block, got.size));
    if (got.ends_input) break;
  }
  file.CheckUnchanged();
  splitter.Finish();
}

}  // namespace listio
}  // namespace zoruka
