#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zoruka::platform {
namespace {

int Descriptor(std::intptr_t handle) noexcept { return static_cast<int>(handle); }

FileStamp StampOf(const struct stat& info) noexcept {
  FileStamp stamp;
  stamp.size = static_cast<std::uint64_t>(info.st_size);
  stamp.modified_seconds = static_cast<std::int64_t>(info.st_mtim.tv_sec);
  stamp.modified_nanoseconds = static_cast<std::uint32_t>(info.st_mtim.tv_nsec);
  return stamp;
}

}  // namespace

File File::OpenRegular(const std::string& path) noexcept {
  File file;
  // open() would stop at an embedded zero byte and open another file.
  if (path.find('\0') != std::string::npos) return file;

  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting;
  // O_NOCTTY keeps a terminal from becoming ours. Both are harmless for a
  // regular file, and anything else is refused right after.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return file;
  file.handle_ = fd;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    file.Close();
    return file;
  }
  // Reads of a regular file should wait for their data; the few file systems
  // that honour O_NONBLOCK for one would otherwise cut the text short.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags != -1) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  // Linux files have no sharing modes, and nothing can keep other programs
  // from opening the file while it is read. What carries over is the
  // advisory lock: a program that holds the file under flock(LOCK_EX), the
  // way a cooperating writer announces itself, makes the open fail as an
  // open without sharing elsewhere would; our shared lock in turn keeps such
  // a writer out until the file is closed. Where the file system has no
  // flock (EINVAL, ENOLCK) the file is read unlocked. A writer that takes no
  // lock is caught afterwards, by comparing the stamps.
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
    file.Close();
    return file;
  }
  file.stamp_at_open_ = StampOf(info);
  return file;
}

File File::OpenStandardInput() noexcept {
  // A descriptor of our own shares standard input's offset, and closing it
  // leaves standard input open.
  File file;
  const int fd = ::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  if (fd >= 0) file.handle_ = fd;
  return file;
}

std::optional<std::size_t> File::Read(char* buf, std::size_t capacity) noexcept {
  for (;;) {
    const ssize_t got = ::read(Descriptor(handle_), buf, capacity);
    if (got >= 0) return static_cast<std::size_t>(got);
    if (errno != EINTR) return std::nullopt;
  }
}

std::optional<FileStamp> File::Stamp() const noexcept {
  struct stat info {};
  if (::fstat(Descriptor(handle_), &info) != 0) return std::nullopt;
  return StampOf(info);
}

void File::Close() noexcept {
  if (handle_ != kNoHandle) ::close(Descriptor(handle_));
  handle_ = kNoHandle;
}

}  // namespace zoruka::platform
