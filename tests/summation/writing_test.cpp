/*
 * Checks the text that WriteNumberWith gives for a number, with doubles as the inputs. The fixed
 * cases are tables passed through ExpectWrites, which converts each value with Arith::FromDouble
 * and compares the whole text exactly, while the last test sweeps the exponents and checks only
 * length and closeness. Together they pin down 15 significant digits, no trailing zeros, and the
 * points where positional notation gives way to scientific.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "summation/number_writing.h"

namespace zoruka {
namespace {

struct WriteCase {
  const char* why;
  // Decimal literals are already rounded to the nearest double here, so the expected text follows
  // from that double and not from the literal.
  double value;
  const char* text;
};

void ExpectWrites(const std::vector<WriteCase>& cases, char separator) {
  for (const WriteCase& c : cases) {
    // A mismatch doesn't stop the loop, so one run shows every failing case in the table.
    EXPECT_EQ(WriteNumberWith<Arith>(Arith::FromDouble(c.value), separator), c.text)
        << c.why << " (" << c.value << ")";
  }
}

// Runtime sums, so that the compiler cannot fold them in another precision.
volatile double g_point_one = 0.1, g_point_two = 0.2, g_point_seven = 0.7, g_one = 1.0, g_three = 3.0;

TEST(Writing, Basic) {
  ExpectWrites({
      {"zero", 0.0, "0"},
      {"negative zero has no sign", -0.0, "0"},
      {"one", 1.0, "1"},
      {"minus one", -1.0, "-1"},
      {"half", 0.5, "0.5"},
      {"negative fraction", -2.5, "-2.5"},
      {"0.1 + 0.2 in doubles", g_point_one + g_point_two, "0.3"},
      {"0.7 + 0.1 in doubles", g_point_seven + g_point_one, "0.8"},
      {"a third", g_one / g_three, "0.333333333333333"},
      {"plain", 123.456, "123.456"},
      {"15 digits", 123456789012345.0, "123456789012345"},
      {"10^14", 1e14, "100000000000000"},
      {"largest positional", 999999999999999.0, "999999999999999"},
  }, '.');
}

// The notation is chosen after rounding to 15 digits: 999999999999999.5 becomes 10^15 and so turns
// scientific, while 0.00009999999999999999 becomes 0.0001 and stays positional.
TEST(Writing, SwitchPointsAndRounding) {
  ExpectWrites({
      {"rounds across to scientific", 999999999999999.5, "1E15"},
      {"16 digits", 1234567890123456.0, "1.23456789012346E15"},
      {"a 16th digit of 5 rounds up with nothing after it", 1000000000000005.0, "1.00000000000001E15"},
      {"the same further up", 12345678901234450.0, "1.23456789012345E16"},
      {"2^53", 9007199254740992.0, "9.00719925474099E15"},
      {"10^15", 1e15, "1E15"},
      {"10^16", 1e16, "1E16"},
      {"10^21", 1e21, "1E21"},
      {"10^100", 1e100, "1E100"},
      {"0.0001 is positional", 0.0001, "0.0001"},
      {"just below 0.0001 rounds up to it", 0.00009999999999999999, "0.0001"},
      {"small positional", 0.000123456789012345678, "0.000123456789012346"},
      {"below 0.0001", 9.9999999999999e-5, "9.9999999999999E-5"},
      {"10^-5", 0.00001, "1E-5"},
      {"small scientific", 0.000012345, "1.2345E-5"},
      {"10^-10", 1e-10, "1E-10"},
      {"negative tiny", -1e-100, "-1E-100"},
      {"no leading zero digit", 9.97e-206, "9.97E-206"},
      {"18 digits first, then 15 (exact would end in 7)", 2.940064111925075, "2.94006411192508"},
  }, '.');
}

// The smallest normal starts 2.22507385850720|14, so its 15th digit is a zero and is dropped,
// leaving 14 digits.
TEST(Writing, DoubleRangeEdges) {
  ExpectWrites({
      {"smallest normal", std::numeric_limits<double>::min(), "2.2250738585072E-308"},
      {"largest", std::numeric_limits<double>::max(), "1.79769313486232E308"},
      {"smallest subnormal", std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
      {"the longest text", -std::numeric_limits<double>::denorm_min(), "-4.94065645841247E-324"},
  }, '.');
}

TEST(Writing, CommaSeparatorInBothNotations) {
  ExpectWrites({
      {"positional", 2.5, "2,5"},
      {"scientific", 0.000015, "1,5E-5"},
      {"scientific above", 1234567890123456.0, "1,23456789012346E15"},
  }, ',');
}

// Infinity loses its sign, so both infinities give the same text.
TEST(Writing, InfinityAndNaN) {
  EXPECT_EQ(WriteNumberWith<Arith>(Arith::FromDouble(HUGE_VAL), '.'), "INF");
  EXPECT_EQ(WriteNumberWith<Arith>(Arith::FromDouble(-HUGE_VAL), '.'), "INF");
  EXPECT_EQ(WriteNumberWith<Arith>(Arith::FromDouble(std::numeric_limits<double>::quiet_NaN()), '.'), "NAN");
}

// Across every binary exponent, a text must fit 22 bytes and read back to
// within the reach of its 15 digits.
TEST(Writing, EveryBinaryExponentStaysInShape) {
  for (int e = -1074; e <= 1023; ++e) {
    // 1.9999999999999998 is the last double below 2, so with exponent 1023 it gives the largest
    // double.
    for (const double m : {1.0, 1.1, 1.5, 1.9999999999999998}) {
      const double v = std::ldexp(m, e);
      if (v == 0 || std::isinf(v)) continue;
      const std::string text = WriteNumberWith<Arith>(Arith::FromDouble(v), '.');
      // The limit counts a sign: 1 for it, 16 for the digits and separator, 5 for an exponent such
      // as E-324.
      ASSERT_LE(text.size(), 22u) << text;
      // Read back wider than a double: the largest double's text lies above it.
      const long double back = std::strtold(text.c_str(), nullptr);
      // Rounding to 15 digits moves a value by at most about 5e-15 of itself, worst just above a
      // power of ten; 6e-15 leaves a little room. The floor of 2^-1074 keeps the bound from
      // falling below the spacing of subnormal doubles.
      ASSERT_LE(std::fabs(back - v), std::max(6e-15L * std::fabs(v), 0x1p-1074L))
          << text << " for " << v;
    }
  }
}

}  // namespace
}  // namespace zoruka
