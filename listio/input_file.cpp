#include "listio/input_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "listio/line_breaks.h"
#include "summation/failures.h"

namespace zoruka::listio {
namespace {

[[noreturn]] void ThrowOpenFailure(const std::string& path) {
  throw EFOpenError(FormatMessage(msg::kFileOpenError, {path}));
}

bool SameTime(const timespec& a, const timespec& b) noexcept { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

}  // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void FileDescriptor::Close() noexcept {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

InputFile OpenRegularFile(const std::string& path) {
  // open() would stop at an embedded zero byte and open another file.
  if (path.find('\0') != std::string::npos) ThrowOpenFailure(path);

  InputFile file;
  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting;
  // O_NOCTTY keeps a terminal from becoming ours. Both are harmless for a
  // regular file, and anything else is refused right after.
  file.fd_ = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file.fd_) ThrowOpenFailure(path);
  struct stat info {};
  if (::fstat(file.fd_.get(), &info) != 0 || !S_ISREG(info.st_mode)) ThrowOpenFailure(path);
  // Reads of a regular file should wait for their data; the few file systems
  // that honour O_NONBLOCK for one would otherwise cut the text short.
  const int flags = ::fcntl(file.fd_.get(), F_GETFL);
  if (flags != -1) ::fcntl(file.fd_.get(), F_SETFL, flags & ~O_NONBLOCK);

  // Linux files have no sharing modes, and nothing can keep other programs
  // from opening the file while it is read. What carries over is the
  // advisory lock: a program that holds the file under flock(LOCK_EX), the
  // way a cooperating writer announces itself, makes the open fail as an
  // open elsewhere would; our shared lock in turn keeps such a writer out
  // until the file is closed. Where the file system has no flock (EINVAL,
  // ENOLCK) the file is read unlocked. A writer that takes no lock is
  // caught afterwards, by CheckUnchanged.
  if (::flock(file.fd_.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) ThrowOpenFailure(path);

  file.path_ = path;
  file.watched_ = true;
  file.size_ = static_cast<std::uint64_t>(info.st_size);
  file.modified_ = info.st_mtim;
  return file;
}

InputFile OpenInput(const std::string& path) {
  if (path != "-") return OpenRegularFile(path);
  // A descriptor of our own shares standard input's offset, and closing it
  // leaves standard input open. Whatever standard input is (a pipe, a
  // terminal, a file) is read as it comes.
  InputFile file;
  file.fd_ = FileDescriptor(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0));
  if (!file.fd_) ThrowOpenFailure(path);
  file.path_ = path;
  return file;
}

InputFile::Block InputFile::Read(char* buf, std::size_t capacity) {
  Block block;
  if (stopped_) {
    block.ends_input = true;
    return block;
  }
  while (block.size < capacity) {
    const ssize_t got = ::read(fd_.get(), buf + block.size, capacity - block.size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      stopped_ = block.ends_input = true;
      break;
    }
    const std::string_view data(buf + block.size, static_cast<std::size_t>(got));
    const std::string_view kept = CutAtZero(data);
    block.size += kept.size();
    if (kept.size() != data.size()) {
      stopped_ = block.ends_input = true;
      break;
    }
  }
  return block;
}

void InputFile::CheckUnchanged() const {
  if (!watched_) return;
  struct stat now {};
  // The modification time alone would miss a change within its coarse tick,
  // the size alone a rewrite that keeps it.
  const bool changed = ::fstat(fd_.get(), &now) != 0 || static_cast<std::uint64_t>(now.st_size) != size_ ||
                       !SameTime(now.st_mtim, modified_);
  if (changed) ThrowOpenFailure(path_);
}

}  // namespace zoruka::listio
