#include "platform/program.h"

#include <windows.h>

#include <string>

#include "platform/windows/utf16.h"

namespace zoruka::platform {

std::string ProgramFileName(const char* argv0) {
  // GetModuleFileNameW cuts a path that does not fit and returns the whole
  // buffer's size: grow until it fits, as far as the longest path.
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) {
      path.clear();
      break;
    }
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    if (path.size() >= 32768) {
      path.clear();
      break;
    }
    path.resize(path.size() * 2);
  }
  std::string name = path.empty() ? std::string(argv0 != nullptr ? argv0 : "") : Utf8OfUtf16(path);
  const std::size_t slash = name.find_last_of("\\/");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void LoadLibrariesOnlyFromTheSystem() noexcept {
  // Libraries loaded on demand, by the program or by the system's own code
  // on its behalf (the open dialog, themes, input methods), come from
  // System32 alone: not the program's folder, not the current one, not the
  // Path. The exe imports only Windows' own libraries, each a known DLL or
  // one its manifest names, so none of them is searched for either.
  ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
  // The current folder out of what LoadLibrary searches, and SearchPath's
  // current folder last: what Microsoft advises beside the above, and all
  // that holds should the call above fail.
  ::SetDllDirectoryW(L"");
  ::SetSearchPathMode(BASE_SEARCH_PATH_ENABLE_SAFE_SEARCHMODE | BASE_SEARCH_PATH_PERMANENT);
}

}  // namespace zoruka::platform
