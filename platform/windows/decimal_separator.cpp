#include "platform/decimal_separator.h"

#include <windows.h>

#include <optional>
#include <string>

#include "platform/windows/utf16.h"

namespace zoruka {

char SeparatorOfLocale(const char* locale_name) noexcept {
  // The user's default locale with the user's own changes to it (Region
  // settings can set any separator), or a locale by its name ("de-DE").
  std::wstring name;
  if (locale_name != nullptr && locale_name[0] != '\0') {
    const std::optional<std::wstring> wide = platform::Utf16OfUtf8(locale_name);
    if (!wide) return '.';
    name = *wide;
  }
  // LOCALE_SDECIMAL holds at most four characters with the terminating one.
  wchar_t buffer[8] = {};
  const int n = ::GetLocaleInfoEx(name.empty() ? LOCALE_NAME_USER_DEFAULT : name.c_str(), LOCALE_SDECIMAL, buffer,
                                  static_cast<int>(sizeof buffer / sizeof buffer[0]));
  if (n <= 1) return '.';
  // The rule the POSIX side keeps: the separator is exactly one non-zero
  // byte, here of its UTF-8.
  const std::string utf8 = platform::Utf8OfUtf16(std::wstring_view(buffer, static_cast<std::size_t>(n - 1)));
  return utf8.size() == 1 && utf8[0] != '\0' ? utf8[0] : '.';
}

char LoadDecimalSeparator() noexcept { return SeparatorOfLocale(""); }

}  // namespace zoruka
