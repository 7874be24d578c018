#include "platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zoruka::platform {
namespace {

// 0 when every byte went, otherwise the error number of the failure.
int WriteAll(int fd, std::string_view bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;  // a device that takes nothing
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

bool StandardErrorIsTerminal() noexcept { return ::isatty(STDERR_FILENO) == 1; }

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
  const int error = WriteAll(STDOUT_FILENO, bytes);
  if (error == 0) return std::nullopt;
  return std::string(std::strerror(error));
}

void WriteStandardError(std::string_view bytes) noexcept { WriteAll(STDERR_FILENO, bytes); }

}  // namespace zoruka::platform
