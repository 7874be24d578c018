#include "win32/clipboard.h"

#include <cwchar>

namespace zoruka::win32 {
namespace {

// The clipboard may be held for a moment by another program.
bool OpenClipboardFor(HWND owner) {
  for (int attempt = 0; attempt < 20; ++attempt) {
    if (OpenClipboard(owner)) return true;
    Sleep(10);
  }
  return false;
}

}  // namespace

std::wstring ClipboardUnicodeText(HWND owner) {
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboardFor(owner)) return std::wstring();
  std::wstring text;
  if (const HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Up to its terminating zero, within the memory it was given.
      text.assign(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t)));
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

bool SetClipboardUnicodeText(HWND owner, std::wstring_view text) {
  const HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
  if (data == nullptr) return false;
  if (auto* out = static_cast<wchar_t*>(GlobalLock(data))) {
    std::wmemcpy(out, text.data(), text.size());
    out[text.size()] = L'\0';
    GlobalUnlock(data);
    if (OpenClipboardFor(owner)) {
      const bool given = EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, data) != nullptr;
      CloseClipboard();
      // Once given, the memory is the system's.
      if (given) return true;
    }
  }
  GlobalFree(data);
  return false;
}

}  // namespace zoruka::win32
