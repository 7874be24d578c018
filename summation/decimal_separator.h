// The process-wide decimal separator that reading and writing share.
#pragma once

namespace zoruka {

// The current separator: one byte, never the zero byte; "." until loaded.
char DecimalSeparator() noexcept;

// Sets the separator; the zero byte falls back to ".".
void SetDecimalSeparator(char separator) noexcept;

// Reads the separator from the system's default locale, as the environment
// names it (LC_ALL, then LC_NUMERIC, then LANG), without touching the
// process's own locale. "." whenever that locale is unknown or its separator
// is not exactly one non-zero byte. Never fails.
void LoadDecimalSeparator() noexcept;

// The separator that the named locale gives, by the same rule; for tests and
// for callers that know the locale name. An empty name means the environment.
char SeparatorOfLocale(const char* locale_name) noexcept;

}  // namespace zoruka
