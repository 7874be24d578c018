// Windows speaks UTF-16 at its API, the program UTF-8 inside: every
// conversion between the two goes through here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zoruka::platform {

// The UTF-16 of `utf8`; nothing when it is not valid UTF-8, so that a name
// with a stray byte is never opened as some other name.
std::optional<std::wstring> Utf16OfUtf8(std::string_view utf8);

// The same for text that is shown rather than used as a name: a byte that
// is not UTF-8 becomes U+FFFD.
std::wstring Utf16OfText(std::string_view utf8);

// The UTF-16 of bytes in the system's ANSI code page (Shift-JIS on a
// Japanese Windows), as a file written by an older program holds them.
std::wstring Utf16OfAnsi(std::string_view bytes);

// The UTF-8 of `utf16`; a lone surrogate becomes U+FFFD.
std::string Utf8OfUtf16(std::wstring_view utf16);

}  // namespace zoruka::platform
