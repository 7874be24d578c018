// The clipboard's Unicode text, the one way the window and its list field
// take it and give it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace zoruka::win32 {

// The clipboard's text up to its terminating zero; empty when it holds no
// text or stays held by another program.
std::wstring ClipboardUnicodeText(HWND owner);

// Puts `text` on the clipboard as its only content, owned by `owner`.
// False when the clipboard stays held by another program or memory runs out.
bool SetClipboardUnicodeText(HWND owner, std::wstring_view text);

}  // namespace zoruka::win32
