#include "platform/program.h"

#include <unistd.h>

#include <cstddef>

namespace zoruka::platform {

std::string ProgramFileName(const char* argv0) {
  // Linux keeps the started file's path in /proc; elsewhere the readlink
  // fails and argv0 is what there is.
  char buffer[4096];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  const std::string path =
      n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string(argv0 != nullptr ? argv0 : "");
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The dynamic linker searches only the paths the program was built with and
// the system's own, never the program's folder or the current one.
void LoadLibrariesOnlyFromTheSystem() noexcept {}

}  // namespace zoruka::platform
