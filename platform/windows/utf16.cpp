/*
 * Each conversion calls the system twice, first for the length, then to fill a string of that
 * size. Those towards UTF-16 share one helper and differ in code page, flags and what a failure
 * becomes: nullopt or an empty string.
 */
#include "platform/windows/utf16.h"

#include <windows.h>

#include <climits>

namespace zoruka::platform {
namespace {

std::optional<std::wstring> ToUtf16(std::string_view utf8, DWORD flags, UINT code_page = CP_UTF8) {
  // The system call fails on a length of zero, so empty input is answered here and stays distinct
  // from a failure.
  if (utf8.empty()) return std::wstring();
  // The calls count in int; nothing the program converts comes near that.
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int in_size = static_cast<int>(utf8.size());
  // With the input's length given, no terminating zero is counted.
  const int size = ::MultiByteToWideChar(code_page, flags, utf8.data(), in_size, nullptr, 0);
  if (size <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  if (::MultiByteToWideChar(code_page, flags, utf8.data(), in_size, out.data(), size) != size) return std::nullopt;
  return out;
}

}  // namespace

std::optional<std::wstring> Utf16OfUtf8(std::string_view utf8) { return ToUtf16(utf8, MB_ERR_INVALID_CHARS); }

std::wstring Utf16OfText(std::string_view utf8) { return ToUtf16(utf8, 0).value_or(std::wstring()); }

std::wstring Utf16OfAnsi(std::string_view bytes) { return ToUtf16(bytes, 0, CP_ACP).value_or(std::wstring()); }

std::string Utf8OfUtf16(std::wstring_view utf16) {
  // Empty input and a failure look the same to the caller.
  if (utf16.empty() || utf16.size() > INT_MAX) return std::string();
  const int in_size = static_cast<int>(utf16.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_size, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), in_size, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace zoruka::platform
