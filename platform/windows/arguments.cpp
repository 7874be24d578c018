#include "platform/arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows/utf16.h"

namespace zoruka::platform {

std::vector<std::string> ProgramArguments(int argc, char** argv) {
  // main()'s argv holds the ANSI code page's bytes, where a Japanese name
  // under a Western code page arrives as "?": the command line's own
  // UTF-16 holds every name as typed.
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8OfUtf16(wide[i]));
    ::LocalFree(wide);
    return arguments;
  }
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace zoruka::platform
