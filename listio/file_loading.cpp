#include "listio/file_loading.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "listio/line_breaks.h"
#include "summation/failures.h"

namespace zoruka::listio {
namespace {

// Closes the descriptor on every way out of LoadListFile, the throws included.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  explicit operator bool() const noexcept { return fd_ >= 0; }

 private:
  int fd_;
};

// The adjustment proper, once the number of lone breaks is known: one pass,
// one copy, whole runs between breaks moved with memcpy.
void ExpandLoneBreaks(std::string& text, std::size_t lone) {
  std::string adjusted(text.size() + lone, '\0');
  const char* p = text.data();
  const char* const end = p + text.size();
  char* out = adjusted.data();
  while (p != end) {
    const char* q = FindLineBreak(p, end);
    const auto run = static_cast<std::size_t>(q - p);
    std::memcpy(out, p, run);
    out += run;
    if (q == end) break;
    *out++ = '\r';
    *out++ = '\n';
    // A CR LF pair is passed over whole; a lone CR or LF counts as one byte.
    p = (*q == '\r' && q + 1 != end && q[1] == '\n') ? q + 2 : q + 1;
  }
  text.swap(adjusted);
}

[[noreturn]] void ThrowOpenFailure(const std::string& path) {
  throw EFOpenError(FormatMessage(msg::kFileOpenError, {path}));
}

[[noreturn]] void ThrowTooLarge() { throw EInvalidOperation(std::string(msg::kMemoTooLarge)); }

}  // namespace

LineBreakCount CountLineBreaks(std::string_view text) noexcept {
  LineBreakCount count;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    p = FindLineBreak(p, end);
    if (p == end) return count;
    ++count.breaks;
    // An LF reached here never follows a CR: a CR stops the search first and
    // takes its LF along.
    if (*p == '\r' && p + 1 != end && p[1] == '\n') {
      p += 2;
    } else {
      ++count.lone;
      ++p;
    }
  }
}

std::size_t CountLoneBreaks(std::string_view text) noexcept { return CountLineBreaks(text).lone; }

bool AdjustLineBreaks(std::string& text) {
  const std::size_t lone = CountLoneBreaks(text);
  if (lone == 0) return false;
  ExpandLoneBreaks(text, lone);
  return true;
}

std::string LoadListFile(const std::string& path, std::size_t capacity_bytes, std::size_t capacity_lines) {
  // open() would stop at an embedded zero byte and read another file.
  if (path.find('\0') != std::string::npos) ThrowOpenFailure(path);

  // O_NONBLOCK keeps the open of a FIFO without a writer from waiting; O_NOCTTY
  // keeps a terminal from becoming ours. Both are harmless for a regular file,
  // and anything else is refused right after.
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!file) ThrowOpenFailure(path);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) ThrowOpenFailure(path);
  // Reads of a regular file should wait for their data; the few file systems
  // that honour O_NONBLOCK for one would otherwise cut the text short.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags != -1) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);

  // Linux files have no sharing modes, and nothing can keep other programs
  // from opening the file while it is read. What carries over is the
  // advisory lock: a program that holds the file under flock(LOCK_EX), the
  // way a cooperating writer announces itself, makes the open fail as an open
  // elsewhere would; our shared lock in turn keeps such a writer out until
  // the file is closed. Where the file system has no flock (EINVAL, ENOLCK)
  // the file is read unlocked.
  if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK) ThrowOpenFailure(path);

  // The adjustment only adds bytes and the zero-byte cut is not known before
  // reading, so a file above the capacity is refused from its size alone,
  // without reading it, even if a zero byte early in it would have left a
  // short text. That keeps the one buffer below the capacity too.
  const auto size = static_cast<std::uint64_t>(info.st_size);
  if (size > capacity_bytes) ThrowTooLarge();

  std::string text(static_cast<std::size_t>(size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::read(file.get(), text.data() + got, text.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end came early, or the read failed: take what is there
    }
  }
  text.resize(got);

  // Cutting before adjusting gives the same text as adjusting first: what a
  // byte before the zero byte turns into depends on the next byte only for a
  // CR, and a CR followed by the zero byte or by nothing is lone either way.
  // So the bytes after the zero byte need not be looked at.
  text.resize(CutAtZero(text).size());
  const LineBreakCount breaks = CountLineBreaks(text);
  if (text.size() + breaks.lone > capacity_bytes || breaks.breaks >= capacity_lines) ThrowTooLarge();
  if (breaks.lone != 0) ExpandLoneBreaks(text, breaks.lone);
  return text;
}

}  // namespace zoruka::listio
