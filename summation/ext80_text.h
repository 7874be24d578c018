// The 80-bit value's text, "EEEE:MMMMMMMMMMMMMMMM": the sign and exponent,
// then the significand, in upper-case hexadecimal. zoruka-sum --read-bits
// prints it for each line and the test vectors are written in it, so it is
// written and read back here only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "summation/ext80.h"

namespace zoruka {

inline constexpr std::size_t kExt80TextLength = 4 + 1 + 16;

// Writes the kExt80TextLength characters of v's text at out.
constexpr void WriteExt80Text(Ext80 v, char* out) noexcept {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int i = 0; i < 4; ++i) out[i] = kDigits[(v.sign_exponent >> (12 - 4 * i)) & 0xF];
  out[4] = ':';
  for (int i = 0; i < 16; ++i) out[5 + i] = kDigits[(v.significand >> (60 - 4 * i)) & 0xF];
}

inline std::string Ext80Text(Ext80 v) {
  std::string text(kExt80TextLength, '\0');
  WriteExt80Text(v, text.data());
  return text;
}

// The value of a text that Ext80Text wrote (lower-case digits too); nothing
// for any other text.
constexpr std::optional<Ext80> ParseExt80Text(std::string_view text) noexcept {
  if (text.size() != kExt80TextLength || text[4] != ':') return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::uint64_t fields[2] = {0, 0};
  for (std::size_t i = 0; i < kExt80TextLength; ++i) {
    if (i == 4) continue;
    const int d = digit(text[i]);
    if (d < 0) return std::nullopt;
    std::uint64_t& field = fields[i < 4 ? 0 : 1];
    field = field << 4 | static_cast<unsigned>(d);
  }
  Ext80 v;
  v.sign_exponent = static_cast<std::uint16_t>(fields[0]);
  v.significand = fields[1];
  return v;
}

}  // namespace zoruka
