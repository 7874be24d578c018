#include "platform/console.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "platform/windows/utf16.h"

namespace zoruka::platform {
namespace {

// The C runtime opens its streams in text mode: every "\n" written becomes
// "\r\n", and a read drops CR and stops at Ctrl-Z. Our own output and input
// go past the runtime (WriteFile, ReadFile), but whatever still uses stdio
// must not change a byte either, so the three streams are binary before
// main runs.
const bool kBinaryStreams = [] {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();

// A console is what GetConsoleMode answers for; the runtime's isatty() is
// also true for NUL and other character devices.
bool IsConsole(HANDLE handle) noexcept {
  DWORD mode = 0;
  return ::GetConsoleMode(handle, &mode) != 0;
}

// How many bytes at the end of `text` begin a UTF-8 character that the next
// write completes.
std::size_t IncompleteTail(std::string_view text) noexcept {
  for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
    const auto c = static_cast<unsigned char>(text[text.size() - back]);
    if ((c & 0xC0) == 0x80) continue;  // a continuation byte: look further back
    const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return length > back ? back : 0;
  }
  return 0;
}

// The UTF-16 of the text, through WriteConsoleW: the console then shows
// Japanese whatever its code page, where bytes would be read in that code
// page. A character cut between two writes is held back for the next.
DWORD WriteConsole(HANDLE handle, std::string& held, std::string_view bytes) noexcept {
  std::string text = held;
  text.append(bytes);
  const std::size_t tail = IncompleteTail(text);
  held.assign(text, text.size() - tail, tail);
  text.resize(text.size() - tail);
  const std::wstring wide = Utf16OfText(text);
  std::size_t done = 0;
  while (done < wide.size()) {
    // Small pieces, which every console takes, never splitting a pair.
    std::size_t n = wide.size() - done < 8192 ? wide.size() - done : 8192;
    if (done + n < wide.size() && wide[done + n - 1] >= 0xD800 && wide[done + n - 1] <= 0xDBFF) --n;
    DWORD written = 0;
    if (!::WriteConsoleW(handle, wide.data() + done, static_cast<DWORD>(n), &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    done += written;
  }
  return ERROR_SUCCESS;
}

DWORD WriteBytes(HANDLE handle, std::string_view bytes) noexcept {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const std::size_t left = bytes.size() - done;
    const DWORD n = left < (DWORD{1} << 30) ? static_cast<DWORD>(left) : DWORD{1} << 30;
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.data() + done, n, &written, nullptr)) return ::GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;  // a device that takes nothing
    done += written;
  }
  return ERROR_SUCCESS;
}

// ERROR_SUCCESS when every byte went, otherwise the system's error code.
DWORD WriteAll(DWORD which, std::string& held, std::string_view bytes) noexcept {
  const HANDLE handle = ::GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  try {
    return IsConsole(handle) ? WriteConsole(handle, held, bytes) : WriteBytes(handle, bytes);
  } catch (...) {  // no memory for the conversion
    return ERROR_NOT_ENOUGH_MEMORY;
  }
}

std::string SystemText(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD n = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
      reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string utf8 = n > 0 ? Utf8OfUtf16(std::wstring_view(text, n)) : "error " + std::to_string(error);
  if (text != nullptr) ::LocalFree(text);
  while (!utf8.empty() && (utf8.back() == '\n' || utf8.back() == '\r' || utf8.back() == ' ')) utf8.pop_back();
  return utf8;
}

std::string held_output;
std::string held_error;

}  // namespace

bool StandardErrorIsTerminal() noexcept { return IsConsole(::GetStdHandle(STD_ERROR_HANDLE)); }

std::optional<std::string> WriteStandardOutput(std::string_view bytes) {
  const DWORD error = WriteAll(STD_OUTPUT_HANDLE, held_output, bytes);
  if (error == ERROR_SUCCESS) return std::nullopt;
  return SystemText(error);
}

void WriteStandardError(std::string_view bytes) noexcept { WriteAll(STD_ERROR_HANDLE, held_error, bytes); }

}  // namespace zoruka::platform
