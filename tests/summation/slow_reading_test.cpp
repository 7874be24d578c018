// The readers of every backend against the slow reading (slow_reading.h),
// bit for bit, on texts of every shape: chosen edges and seeded random ones.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "summation/arith.h"
#include "summation/failures.h"
#include "summation/number_reading.h"
#include "tests/summation/slow_reading.h"

namespace zoruka {
namespace {

std::string Show(const std::optional<Ext80>& v) {
  if (!v) return "not a number";
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016" PRIX64, static_cast<unsigned>(v->sign_exponent), v->significand);
  return text;
}

std::string Quote(std::string_view text) {
  std::string shown;
  for (const char c : text.substr(0, 80)) {
    if (c == '\0') {
      shown += "\\0";
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
      shown += hex;
    } else {
      shown += c;
    }
  }
  if (text.size() > 80) shown += "... (" + std::to_string(text.size()) + " bytes)";
  return "[" + shown + "]";
}

template <class A>
std::optional<Ext80> ReadWith(std::string_view text, char separator) {
  typename A::Value v{};
  if (!TryReadNumberWith<A>(text, separator, v)) return std::nullopt;
  return A::ToBits(v);
}

// The non-template entry points, with the build's own backend.
std::optional<Ext80> TryReadWithDefaults(std::string_view text, char separator) {
  Ext80 out;
  if (!TryReadNumber(text, separator, out)) return std::nullopt;
  return out;
}

std::optional<Ext80> ReadWithDefaults(std::string_view text, char separator) {
  try {
    return ReadNumber(text, separator);
  } catch (const EConvertError&) {
    return std::nullopt;
  }
}

// Compares every reader with the slow reading and reports the first few
// texts on which any of them differs.
class Comparison {
 public:
  void Check(std::string_view text, char separator) {
    const std::optional<Ext80> expected = slow::Read(text, separator);
    struct Reader {
      const char* name;
      std::optional<Ext80> got;
    };
    const Reader readers[] = {
#if ZORUKA_HAVE_X87
        {"x87", ReadWith<X87Arith>(text, separator)},
#endif
        {"soft", ReadWith<SoftArith>(text, separator)},
        {"soft on 64-bit halves", ReadWith<soft::BasicSoftArith<soft::Wide64>>(text, separator)},
        {"TryReadNumber", TryReadWithDefaults(text, separator)},
        {"ReadNumber", ReadWithDefaults(text, separator)},
    };
    for (const Reader& r : readers) {
      if (r.got == expected || ++differences_ > 10) continue;
      ADD_FAILURE() << Quote(text) << " with separator " << Quote(std::string_view(&separator, 1)) << ": "
                    << r.name << " gives " << Show(r.got) << ", the slow reading " << Show(expected);
    }
  }

 private:
  int differences_ = 0;
};

// The slow reading itself against values worked out independently of it:
// three table entries and readings whose bits are known from elsewhere.
TEST(SlowReading, GivesKnownValues) {
  const slow::PowersOfTen& p = slow::Powers();
  EXPECT_EQ(Show(slow::ToExt80(p.low[28], false)), "405C:813F3978F8940984");
  EXPECT_EQ(Show(slow::ToExt80(p.middle[1], false)), "4069:9DC5ADA82B70B59E");
  EXPECT_EQ(Show(slow::ToExt80(p.high[9], false)), "7BCA:AE3511626ED559F0");
  const struct {
    const char* text;
    const char* bits;
  } cases[] = {
      {"1", "3FFF:8000000000000000"},
      {"-0", "8000:0000000000000000"},
      {"0.1", "3FFB:CCCCCCCCCCCCCCCD"},
      {"3.14159", "4000:C90FCF80DC33721D"},
      {"1e33", "406C:C5371912364CE306"},
      {"1e-30", "3F9B:A2425FF75E14FC31"},
      {"1e300", "43E3:BF21E44003ACDD2C"},
      {"123456789012345678901234567890", "405F:C77487FB61B9F076"},
      {"99999999999999999999", "4041:AD78EBC5AC620000"},
      {"1E400", "452F:DA763FC8CB9FF9E5"},
      {"1e4932", "7FFE:D72CB2A95C7EF6CD"},
      {"1e-4950", "0000:0000000000000003"},
      {"1e-4999", "0000:0000000000000000"},
      {"1e4933", "not a number"},
      {"1e5000", "not a number"},
  };
  for (const auto& c : cases) EXPECT_EQ(Show(slow::Read(c.text, '.')), c.bits) << c.text;
}

// Texts chosen for what they exercise, each with both common separators.
TEST(ReadingAgainstSlowReading, EdgeTexts) {
  std::vector<std::string> texts = {
      // Signs, zeros, the separator alone, blanks.
      "0", "-0", "+0", "-0.0", "-.0", "-0e5", "-0e-5000", ".", "-.", "+.", " . ", ",", "-,", " 1 ", "  -2.5  ",
      "\t1", "1\t", "", "   ", "+", "-", "--1", "+-1", "- 1", "1 e5", "1e 5", "1.2.3", "1e5.5", "0x10", "1d5",
      "1,5", "1,000", "1.5,", "e5", "1e", "1e+", "1e-", "1E+05", "100e-2", "0.1e1", "5.", ".5", "2.5e-1",
      std::string("1\0" "5", 3), std::string("1.5\0junk", 8), std::string("\0", 1),
      // 17 to 20 digits, around the exact range of the accumulator (2^64).
      "99999999999999999", "12345678901234567", "123456789012345678", "1234567890123456789",
      "9999999999999999999", "12345678901234567890", "18446744073709551615", "18446744073709551616",
      "18446744073709551617", "18446744073709551625", "18446744073709551635", "1844674407370955161.5",
      "1.8446744073709551615", "-18446744073709551615", "0.00000000000000000001", "0.12345678901234567890",
      "99999999999999999999", "36893488147419103231", "36893488147419103232", "36893488147419103233",
      "9223372036854775807", "9223372036854775808", "9223372036854775809", "1.0000000000000000001",
      // Exponents at and past the reading's cap.
      "1e4932", "1.1897314953572317650e4932", "1.18973149535723176503e4932", "1.2e4932", "1e4933", "1e4999",
      "1e5000", "1e-5000", "1e49320", "1e-4931", "1e-4932", "3.3621031431120935063e-4932",
      "3.3621031431120935062e-4932", "1e-4950", "1e-4951", "3.6e-4951", "3.7e-4951", "1.8e-4951", "1.9e-4951",
      "1e-4999", "123456789e-4960", "1e+000000000000000005", "1e0000000000000000000000500",
      "0.000000001e-4940", "9e-4951", "5e-4951", "1e33", "1e-30", "1e300", "1E400", "1e31", "1e32", "1e-31",
      "1e-32", "1e511", "1e512", "1e513", "1e-511", "1e-512", "1e-513", "1e4607", "1e4608", "1e-4607",
      "1e-4608",
  };
  // Long digit strings: many rounded steps past 2^64, and the overflow of
  // the digits themselves before any scaling.
  for (const std::size_t n : std::initializer_list<std::size_t>{21, 25, 40, 64, 100, 400}) {
    texts.push_back(std::string(n, '9'));
    texts.push_back("1" + std::string(n - 1, '0'));
    texts.push_back("0." + std::string(n, '3'));
    texts.push_back("1." + std::string(n, '0') + "1");
    std::string mixed;
    for (std::size_t i = 0; i < n; ++i) mixed += static_cast<char>('0' + (i * 7 + 3) % 10);
    texts.push_back(mixed);
    texts.push_back(mixed + "e-" + std::to_string(n + 4900));
    texts.push_back(mixed + "e" + std::to_string(4932 - n));
  }
  texts.push_back(std::string(4932, '9'));
  texts.push_back(std::string(4933, '9'));
  texts.push_back("1." + std::string(4933, '0'));
  texts.push_back("0." + std::string(5119, '0') + "1");
  texts.push_back("-0." + std::string(5119, '0') + "1");
  texts.push_back("0." + std::string(4949, '0') + "1");
  texts.push_back("1" + std::string(4000, '0') + "e-4950");
  texts.push_back("0." + std::string(600, '0') + "123456789012345678901234567890e-4300");

  Comparison compare;
  for (const std::string& text : texts) {
    for (const char separator : {'.', ','}) compare.Check(text, separator);
  }
}

// Random texts, mostly numbers, with lengths and exponents drawn toward the
// places where readings go wrong: 15 to 20 digits, runs of nines and zeros,
// values near 2^64, results near the largest and the subnormal values, and
// separators that the reading can take for something else.
class TextMaker {
 public:
  explicit TextMaker(std::uint64_t seed) : rng_(seed) {}

  std::uint64_t Below(std::uint64_t n) { return rng_() % n; }
  std::int64_t Between(std::int64_t lo, std::int64_t hi) {
    return lo + static_cast<std::int64_t>(Below(static_cast<std::uint64_t>(hi - lo + 1)));
  }

  char Separator() {
    static constexpr char kOdd[] = {' ', 'e', 'E', '5', '0', '-', '+', '\xA5', 'x', '\t'};
    const std::uint64_t pick = Below(16);
    if (pick < 12) return '.';
    if (pick < 14) return ',';
    return kOdd[Below(sizeof kOdd)];
  }

  std::string Number(char separator) {
    std::string t;
    if (Below(8) == 0) t.append(Below(3), ' ');
    if (Below(3) == 0) t += Below(2) == 0 ? '-' : '+';
    if (Below(16) == 0) {
      t += NearTwoTo64(separator);
    } else {
      Digits(t, DigitCount());
      if (Below(2) == 0) {
        t += separator;
        Digits(t, DigitCount());
      }
    }
    if (Below(2) == 0) Exponent(t);
    if (Below(8) == 0) t.append(Below(3), ' ');
    if (Below(24) == 0) {
      static constexpr char kJunk[] = {'x', '.', ',', '-', '+', 'e', ' ', '0', '\t', '\0'};
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(Below(t.size() + 1)), kJunk[Below(sizeof kJunk)]);
    }
    return t;
  }

 private:
  std::uint64_t DigitCount() {
    switch (Below(8)) {
      case 0:
        return Below(4);
      case 1:
      case 2:
        return 15 + Below(6);
      case 3:
        return 20 + Below(30);
      case 4:
        return Below(64) == 0 ? 100 + Below(500) : Below(30);
      default:
        return Below(20);
    }
  }

  void Digits(std::string& t, std::uint64_t n) {
    // Runs of nines and of zeros carry and cancel; random digits do not.
    const std::uint64_t style = Below(6);
    for (std::uint64_t i = 0; i < n; ++i) {
      char d = static_cast<char>('0' + Below(10));
      if (style == 0) d = '9';
      if (style == 1 && i > 0) d = '0';
      if (style == 2 && i < n / 2) d = '0';
      t += d;
    }
  }

  // The digits of 2^64 − 40 to 2^64 + 40, the separator anywhere in them.
  std::string NearTwoTo64(char separator) {
    static constexpr std::uint64_t kTop = 18446744073709551615u;  // 2^64 − 1
    const std::int64_t offset = Between(-40, 40);
    std::string digits;
    if (offset <= 0) {
      digits = std::to_string(kTop - static_cast<std::uint64_t>(-offset));
    } else {
      // 2^64 + offset − 1, by hand in decimal: the last digits grow.
      digits = "18446744073709551615";
      std::uint64_t carry = static_cast<std::uint64_t>(offset);
      for (std::size_t i = digits.size(); i-- > 0 && carry != 0;) {
        const std::uint64_t d = static_cast<std::uint64_t>(digits[i] - '0') + carry;
        digits[i] = static_cast<char>('0' + d % 10);
        carry = d / 10;
      }
    }
    if (Below(2) == 0) digits.insert(Below(digits.size() + 1), 1, separator);
    return digits;
  }

  void Exponent(std::string& t) {
    t += Below(2) == 0 ? 'e' : 'E';
    const std::uint64_t sign = Below(3);
    if (sign != 0) t += sign == 1 ? '-' : '+';
    if (Below(8) == 0) t.append(Below(4), '0');
    if (Below(32) == 0) return;  // no digits
    std::int64_t magnitude = 0;
    switch (Below(6)) {
      case 0:
        magnitude = Between(4890, 4960);  // the top of the range, or the subnormals
        break;
      case 1:
        magnitude = Between(4960, 5130);  // the cap, and below the smallest subnormal
        break;
      case 2:
        magnitude = Between(0, 600);
        break;
      default:
        magnitude = Between(0, 40);
        break;
    }
    t += std::to_string(magnitude);
  }

  std::mt19937_64 rng_;
};

// The readings recorded in the vectors, which other machines are held to,
// were made by the x87 build: the slow reading checks that they are right.
TEST(ReadingAgainstSlowReading, RecordedVectors) {
  std::ifstream in(ZORUKA_VECTORS_TSV);
  ASSERT_TRUE(in) << "cannot open " << ZORUKA_VECTORS_TSV;
  int reads = 0, differences = 0;
  for (std::string line; std::getline(in, line);) {
    // read <TAB> separator <TAB> the text in hex <TAB> bits, or "-"
    if (line.rfind("read\t", 0) != 0) continue;
    const std::size_t text_at = line.find('\t', 5) + 1;
    const std::size_t bits_at = line.find('\t', text_at) + 1;
    ASSERT_TRUE(text_at == 7 && bits_at > text_at) << line;
    const std::string hex = line.substr(text_at, bits_at - 1 - text_at);
    std::string text;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
      text += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    const std::string recorded = line.substr(bits_at);
    const std::optional<Ext80> expected = slow::Read(text, line[5]);
    ++reads;
    if ((expected ? Show(expected) : "-") == recorded || ++differences > 10) continue;
    ADD_FAILURE() << Quote(text) << " with separator " << line[5] << ": recorded " << recorded
                  << ", the slow reading " << Show(expected);
  }
  EXPECT_GT(reads, 0) << "no readings in " << ZORUKA_VECTORS_TSV;
}

TEST(ReadingAgainstSlowReading, RandomTexts) {
  TextMaker maker(20261216);
  Comparison compare;
  for (int i = 0; i < 100000; ++i) {
    const char separator = maker.Separator();
    compare.Check(maker.Number(separator), separator);
  }
}

}  // namespace
}  // namespace zoruka
