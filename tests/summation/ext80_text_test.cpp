// The 80-bit value's text, as --read-bits prints it and the vectors keep it.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>

#include "summation/ext80_text.h"

namespace zoruka {
namespace {

TEST(Ext80Text, Cases) {
  const struct {
    const char* why;
    // The braces give the significand first and the sign and exponent second, the reverse of the
    // text: {0x8000000000000000, 0x3FFF} is 3FFF:8000000000000000.
    Ext80 value;
    const char* text;
  } cases[] = {
      {"zero", {0, 0}, "0000:0000000000000000"},
      {"one: every field's top digit", {0x8000000000000000u, 0x3FFF}, "3FFF:8000000000000000"},
      {"negative, every digit different", {0x0123456789ABCDEFu, 0xFEDC}, "FEDC:0123456789ABCDEF"},
      {"all ones", {~std::uint64_t{0}, 0xFFFF}, "FFFF:FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Ext80Text(c.value), c.text) << c.why;
    EXPECT_EQ(ParseExt80Text(c.text), c.value) << c.why;
  }
  // Parsing takes lower case but printing writes capitals, so this text can't join the table,
  // whose rows must hold in both directions.
  EXPECT_EQ(ParseExt80Text("fedc:0123456789abcdef"), (Ext80{0x0123456789ABCDEFu, 0xFEDC})) << "lower case";
}

TEST(Ext80Text, OtherTextsAreNotValues) {
  // The last four have the right length of 21, so a length check alone would pass them; strtoull
  // would even accept the blank and the plus.
  for (const char* text : {"", "-", "3FFF:800000000000000", "3FFF:80000000000000000", "3FFF-8000000000000000",
                           "03FFF:800000000000000", "3FFF:8000000000000G00", " 3FF:8000000000000000",
                           "3FFF:+800000000000000"}) {
    EXPECT_EQ(ParseExt80Text(text), std::nullopt) << text;
  }
}

TEST(Ext80Text, RoundTripsRandomValues) {
  std::mt19937_64 random(20261216);
  for (int i = 0; i < 10000; ++i) {
    // Random fields are mostly not normalized numbers; the text must keep their bits all the same.
    const Ext80 v{random(), static_cast<std::uint16_t>(random())};
    const std::string text = Ext80Text(v);
    ASSERT_EQ(text.size(), kExt80TextLength);
    ASSERT_EQ(ParseExt80Text(text), v) << text;
  }
}

}  // namespace
}  // namespace zoruka
