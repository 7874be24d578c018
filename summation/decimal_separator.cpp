#include "summation/decimal_separator.h"

#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstring>

namespace zoruka {
namespace {

// Written at start-up and on a settings change, read by every command; both
// happen on the one thread of the window, the atomic only keeps tools quiet
// when a test reads it from elsewhere.
std::atomic<char> g_separator{'.'};

}  // namespace

char DecimalSeparator() noexcept { return g_separator.load(std::memory_order_relaxed); }

void SetDecimalSeparator(char separator) noexcept {
  g_separator.store(separator == '\0' ? '.' : separator, std::memory_order_relaxed);
}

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

void LoadDecimalSeparator() noexcept { SetDecimalSeparator(SeparatorOfLocale("")); }

}  // namespace zoruka
