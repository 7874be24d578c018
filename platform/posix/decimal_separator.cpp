#include "platform/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

namespace zoruka {

char SeparatorOfLocale(const char* locale_name) noexcept {
  // newlocale with "" resolves LC_ALL, LC_NUMERIC and LANG the way
  // setlocale would, but leaves the process's locale alone.
  locale_t loc = newlocale(LC_NUMERIC_MASK, locale_name, static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) return '.';
  const char* radix = nl_langinfo_l(RADIXCHAR, loc);
  char separator = '.';
  if (radix != nullptr && radix[0] != '\0' && radix[1] == '\0') separator = radix[0];
  freelocale(loc);
  return separator;
}

char LoadDecimalSeparator() noexcept { return SeparatorOfLocale(""); }

}  // namespace zoruka
