// The decimal separator a locale gives. The core keeps none of its own:
// reading and writing take the separator as an argument, and the program
// holds the current one (the window re-reads it when the locale changes).
#pragma once

namespace zoruka {

// The separator of the user's default locale, read without touching the
// process's own locale (on POSIX systems the one the environment names:
// LC_ALL, then LC_NUMERIC, then LANG). "." whenever that locale is unknown
// or its separator is not exactly one non-zero byte. Never fails.
char LoadDecimalSeparator() noexcept;

// The separator that the named locale gives, by the same rule; for tests and
// for callers that know the locale name, in the system's own naming. An
// empty name means the user's default.
char SeparatorOfLocale(const char* locale_name) noexcept;

}  // namespace zoruka
