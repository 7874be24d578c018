/*
 * Holds the reading of decimal text to exact 80-bit results, bit for bit. Tables of texts with
 * their expected bits go through ExpectReads, which calls the one-shot reader. Generated texts
 * have no expected bits, so the same text is read by several routes that must agree: the one-shot
 * reader with its shortcut, a scanner fed the whole text, a scanner fed pieces, and for long lines
 * a plain reference reader kept here. A scanner serves one text: it is built with the separator,
 * fed in order, then finished once for the verdict and the value.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "summation/calculate.h"
#include "summation/failures.h"
#include "summation/number_reading.h"

namespace zoruka {
namespace {

// The expected bits count only when is_number is true. The sign is the top bit of sign_exponent,
// so -12.5 has 0xC002 where 12.5 has 0x4002.
struct ReadCase {
  const char* why;
  std::string text;
  bool is_number;
  std::uint16_t sign_exponent = 0;
  std::uint64_t significand = 0;
};

ReadCase Num(const char* why, std::string text, std::uint16_t se, std::uint64_t sig) {
  return {why, std::move(text), true, se, sig};
}
ReadCase Bad(const char* why, std::string text) { return {why, std::move(text), false}; }

// The 80-bit format stores its leading one, so this significand stands for every normal power of
// two: 1 with exponent field 0x3FFF, 0.5 with 0x3FFE, 0.25 with 0x3FFD.
constexpr std::uint64_t kOne = 0x8000000000000000u;

// Compares bits rather than values, since -0 and 0 are equal as numbers. A wrong verdict leaves
// this function and skips the rest of its table; wrong bits are reported and the loop goes on.
void ExpectReads(const std::vector<ReadCase>& cases, char separator) {
  for (const ReadCase& c : cases) {
    Arith::Value v{};
    const bool ok = TryReadNumberWith<Arith>(c.text, separator, v);
    ASSERT_EQ(ok, c.is_number) << c.why << ": [" << c.text.substr(0, 60) << "]";
    if (!ok) continue;
    const Ext80 bits = Arith::ToBits(v);
    EXPECT_EQ(bits.sign_exponent, c.sign_exponent) << c.why << ": [" << c.text.substr(0, 60) << "]";
    EXPECT_EQ(bits.significand, c.significand) << c.why << ": [" << c.text.substr(0, 60) << "]";
  }
}

// Worked example: 12.5 is 1.5625 × 2^3, so the exponent field is 16383 + 3 = 0x4002 and the
// significand starts 1.1001b, which is 0xC8. Twenty nines need 67 bits, so they can't be held
// exactly and end up as 10^20.
TEST(Reading, Basic) {
  ExpectReads({
      Num("one", "1", 0x3FFF, kOne),
      Num("blanks around", " 12.5 ", 0x4002, 0xC800000000000000u),
      Num("sign and trailing zero", "-12.50", 0xC002, 0xC800000000000000u),
      Num("plus sign", "+7", 0x4001, 0xE000000000000000u),
      Num("leading zeros", "007", 0x4001, 0xE000000000000000u),
      Num("negative zero keeps its sign", "-0", 0x8000, 0),
      Num("0.1 is one rounded division", "0.1", 0x3FFB, 0xCCCCCCCCCCCCCCCDu),
      Num("0.3", "0.3", 0x3FFD, 0x999999999999999Au),
      Num("pi-ish", "3.14159", 0x4000, 0xC90FCF80DC33721Du),
      Num("twenty nines round to 10^20", std::string(20, '9'), 0x4041, 0xAD78EBC5AC620000u),
  }, '.');
}

// Where the fixed order of rounded steps gives other bits than a correctly
// rounded reading would: these are the cases that catch a "better" reader.
TEST(Reading, FixedStepsNotCorrectRounding) {
  // The power is split over tables, and each step rounds: 1e33 is 10^1 then 10^32, 1e300 is 10^12
  // then 10^288. The last bit depends on that split and its order, so changing either breaks these
  // rows.
  ExpectReads({
      Num("1e33: two rounded factors (correct: ...E305)", "1e33", 0x406C, 0xC5371912364CE306u),
      Num("1e-30: division by 10^30 (correct: ...FC32)", "1e-30", 0x3F9B, 0xA2425FF75E14FC31u),
      Num("1e300 (correct: ...DD2D)", "1e300", 0x43E3, 0xBF21E44003ACDD2Cu),
      Num("30 digits round digit by digit (correct: ...F077)", "123456789012345678901234567890", 0x405F,
          0xC77487FB61B9F076u),
  }, '.');
}

TEST(Reading, RangeEdges) {
  // 5119 zeros and a 1 make 5120 fraction digits, hence a decimal exponent of -5120.
  std::string tiny = "0.";
  tiny += std::string(5119, '0');
  tiny += "1";
  // Exponent digits are taken while the exponent is below 500. So 4999 is read whole (499 still
  // lets a digit in), while 5000 stops at 500 and the leftover 0 makes the text no number, even
  // for a tiny value. Leading zeros don't bring the cap nearer. In the underflow row, 1e-4950 is
  // about 2.74 times the smallest subnormal, 2^-16445, and rounds to 3 of them.
  ExpectReads({
      Num("1E400 fits 80 bits", "1E400", 0x452F, 0xDA763FC8CB9FF9E5u),
      Num("1e4932 is the largest power that fits", "1e4932", 0x7FFE, 0xD72CB2A95C7EF6CDu),
      Bad("overflow", "1.2e4932"),
      Bad("overflow", "1e4933"),
      Bad("overflow at the exponent cap", "1e4999"),
      Bad("exponent cap leaves a digit", "1e5000"),
      Bad("exponent cap leaves a digit", "1e-5000"),
      Bad("exponent cap leaves a digit", "1e49320"),
      Num("gradual underflow", "1e-4950", 0x0000, 3),
      Num("below the subnormals", "1e-4999", 0x0000, 0),
      Num("decimal exponent -5120 gives zero", tiny, 0x0000, 0),
      Bad("digits overflow before scaling", std::string(4933, '9')),
      Bad("zeros overflow the accumulator although the value is 1", "1." + std::string(4933, '0')),
      Num("leading zeros of an exponent are read on", "1e" + std::string(18, '0') + "5", 0x400F,
          0xC350000000000000u),
  }, '.');
}

// A separator counts as a mantissa even without digits, but a sign alone doesn't. The exponent and
// the count of fraction digits are added before scaling, so 0.1e1 is scaled by 10^0 and stays
// exactly one.
TEST(Reading, SeparatorAndExponentForms) {
  ExpectReads({
      Num("separator alone", ".", 0, 0),
      Num("plus and separator", "+.", 0, 0),
      Num("separator with blanks", " . ", 0, 0),
      Num("minus and separator", "-.", 0x8000, 0),
      Num("no fraction digits", "1.", 0x3FFF, kOne),
      Num("no whole digits", ".5", 0x3FFE, kOne),
      Num("negative exponent", "2.5e-1", 0x3FFD, kOne),
      Num("empty exponent", "1e", 0x3FFF, kOne),
      Num("empty exponent after plus", "1e+", 0x3FFF, kOne),
      Num("empty exponent after minus", "1e-", 0x3FFF, kOne),
      Num("upper case E and plus", "1E+05", 0x400F, 0xC350000000000000u),
      Num("exponent cancels the fraction", "100e-2", 0x3FFF, kOne),
      Num("fraction and exponent", "0.1e1", 0x3FFF, kOne),
  }, '.');
}

// Blanks may stand only before the sign and after the number, and only the space counts as a
// blank, not the tab.
TEST(Reading, NotNumbers) {
  ExpectReads({
      Bad("empty", ""), Bad("blanks only", "   "), Bad("sign only", "+"), Bad("sign only", "-"),
      Bad("no mantissa", "e5"), Bad("two signs", "--1"), Bad("two signs", "+-1"),
      Bad("blank after the sign", "- 1"), Bad("blank before the exponent", "1 e5"),
      Bad("blank inside the exponent", "1e 5"), Bad("two separators", "1.2.3"),
      Bad("fractional exponent", "1e5.5"), Bad("hex", "0x10"), Bad("d exponent", "1d5"),
      Bad("tab before", "\t1"), Bad("tab after", "1\t"), Bad("full-width digits", "１"),
      Bad("non-ASCII", "1€"), Bad("comma with dot separator", "1,5"),
      Bad("a range is not a number", "1-5"), Bad("a sum is not a number", "1+5"),
      Bad("trailing sign", "12-"),
  }, '.');
}

// With a comma as separator, 1,000 has three fraction digits: 1000 / 10^3 is one.
TEST(Reading, CommaSeparator) {
  ExpectReads({
      Num("comma", "1,5", 0x3FFF, 0xC000000000000000u),
      Bad("dot with comma separator", "1.5"),
      Num("no thousands separators", "1,000", 0x3FFF, kOne),
  }, ',');
}

TEST(Reading, TextEndsAtItsFirstZeroByte) {
  // The lengths are given because a plain literal would end at its zero byte. The second literal
  // is in two parts, since \012 in one would be a single octal escape.
  ExpectReads({
      Num("zero byte after a number", std::string("12\0abc", 6), 0x4002, 0xC000000000000000u),
      Bad("zero byte first", std::string("\0" "12", 3)),
  }, '.');
}

// The common shapes take a shortcut past the scanner; any text, in any
// pieces, must read the same either way.
TEST(Reading, ShortcutAndPiecesAgreeWithTheScanner) {
  // The generator's sequence is fixed by the standard and the draws use % instead of a library
  // distribution, so a failing text comes up again on any platform.
  std::mt19937_64 rng(20261215);
  const std::string alphabet = "0123456789.-+ eE,x";
  // The separator is usually "."; a few others could be taken for a blank,
  // a sign, an exponent or a digit.
  const char separators[] = {'.', '.', '.', ',', ' ', '-', 'e', '5'};
  for (int i = 0; i < 200000; ++i) {
    const char separator = separators[rng() % sizeof separators];
    std::string text;
    // Kinds 0 and 1 use digits and dots, up to 7 and up to 25 bytes; kind 2 draws up to 25 from
    // the whole alphabet and is mostly refused. Length 0 occurs too.
    const int kind = static_cast<int>(rng() % 3);
    const std::size_t len = rng() % (kind == 0 ? 8 : 26);
    for (std::size_t j = 0; j < len; ++j) {
      text += kind == 2 ? alphabet[rng() % alphabet.size()] : "0123456789."[rng() % 11];
    }
    if (rng() % 4 == 0) text.insert(0, 1, "+-"[rng() % 2]);

    Arith::Value whole{};
    NumberScanner<Arith> scanner(separator);
    scanner.Feed(text);
    const bool whole_ok = scanner.Finish(whole);

    Arith::Value fast{};
    const bool fast_ok = TryReadNumberWith<Arith>(text, separator, fast);
    // The verdicts must agree first; values are compared only for accepted texts.
    ASSERT_EQ(fast_ok, whole_ok) << "[" << text << "]";
    if (fast_ok) {
      ASSERT_EQ(Arith::ToBits(fast), Arith::ToBits(whole)) << "[" << text << "]";
    }

    NumberScanner<Arith> pieces(separator);
    std::size_t at = 0;
    while (at < text.size()) {
      // Cuts of 1 to 4 bytes can fall between a sign and its digit or between an e and its
      // exponent, so the scanner must carry its state across Feed calls. The last piece may be
      // shorter, as substr stops at the end.
      const std::size_t n = 1 + rng() % 4;
      pieces.Feed(std::string_view(text).substr(at, n));
      at += n;
    }
    Arith::Value piecewise{};
    ASSERT_EQ(pieces.Finish(piecewise), whole_ok) << "[" << text << "]";
    if (whole_ok) {
      ASSERT_EQ(Arith::ToBits(piecewise), Arith::ToBits(whole)) << "[" << text << "]";
    }
  }
}

// The message quotes the text as given, with its blanks. FAIL returns from the test, so a missing
// exception also skips the checks below it.
TEST(ReadNumber, FailsWithTheWholeTextInTheMessage) {
  try {
    ReadNumber(" abc ", '.');
    FAIL() << "no failure";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "' abc ' は浮動小数点数ではありません");
  }
  try {
    ReadNumber("", '.');
    FAIL() << "no failure";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "'' は浮動小数点数ではありません");
  }
  EXPECT_EQ(ReadNumber("0.1", '.'), (Ext80{0xCCCCCCCCCCCCCCCDu, 0x3FFB}));
}

TEST(ReadNumber, UsesTheSeparatorItIsGiven) {
  Ext80 v;
  EXPECT_TRUE(TryReadNumber("2,5", ',', v));
  EXPECT_FALSE(TryReadNumber("2.5", ',', v));
  EXPECT_TRUE(TryReadNumber("2.5", '.', v));
  EXPECT_FALSE(TryReadNumber("2,5", '.', v));
}

}  // namespace
}  // namespace zoruka

namespace zoruka {
namespace {

// The reading's rules one byte and one rounded step at a time, with nothing
// taken in bulk: no integer accumulator, no runs, no byte skipped. The
// scanner's shortcuts for long lines must give exactly what this gives.
bool StepByStep(std::string_view text, char separator, Arith::Value& out) {
  // At the end of the text, kLead, kSign and kFail mean no number; the other states accept. That
  // is why "." and "1e" are numbers: they end in kFraction and kMark.
  enum class S { kLead, kSign, kWhole, kFraction, kMark, kExpDigits, kCapped, kTrail, kFail } st = S::kLead;
  // Gathers the flags of every rounded step and is judged once, at the end.
  unsigned flags = 0;
  Arith::Value acc = Arith::Zero();
  bool negative = false, exponent_negative = false;
  std::int64_t fraction = 0;
  std::int32_t exponent = 0;
  // Two roundings for each digit, one after the multiplication and one after the addition; merging
  // them would change the bits of long numbers.
  auto step = [&](char c) {
    acc = Arith::Add(Arith::Mul(acc, Arith::FromU64(10), flags), Arith::FromU64(static_cast<unsigned>(c - '0')), flags);
  };
  for (const char c : text) {
    // Leaves the loop, not just a switch case: what follows a zero byte can't change the verdict.
    if (c == '\0') break;
    const bool digit = c >= '0' && c <= '9';
    const bool mark = c == 'e' || c == 'E';
    switch (st) {
      case S::kLead:
        if (c == ' ') break;
        if (c == '+' || c == '-') {
          negative = c == '-';
          st = S::kSign;
          break;
        }
        // Without a sign the same byte is judged as the number's first. After a sign, a blank
        // arrives here directly and fails, so "- 1" is refused.
        [[fallthrough]];
      case S::kSign:
        // The digit test comes before the separator test, so with '5' as separator a 5 is still a
        // digit.
        st = digit ? (step(c), S::kWhole) : c == separator ? S::kFraction : S::kFail;
        break;
      case S::kWhole:
        st = digit ? (step(c), S::kWhole) : c == separator ? S::kFraction : mark ? S::kMark : c == ' ' ? S::kTrail : S::kFail;
        break;
      case S::kFraction:
        // Zeros count as well: 12.50 becomes 1250 with a fraction of 2.
        st = digit ? (step(c), ++fraction, S::kFraction) : mark ? S::kMark : c == ' ' ? S::kTrail : S::kFail;
        break;
      case S::kMark:
        if (c == '+' || c == '-') {
          exponent_negative = c == '-';
          st = S::kExpDigits;
          break;
        }
        [[fallthrough]];
      case S::kExpDigits:
        if (digit) {
          exponent = exponent * 10 + (c - '0');
          // The exponent can't pass 499 × 10 + 9 = 4999, so it stays far inside 32 bits.
          st = exponent >= 500 ? S::kCapped : S::kExpDigits;
        } else {
          st = c == ' ' ? S::kTrail : S::kFail;
        }
        break;
      case S::kCapped:
      case S::kTrail:
        st = c == ' ' ? S::kTrail : S::kFail;
        break;
      case S::kFail:
        break;
    }
  }
  if (st == S::kLead || st == S::kSign || st == S::kFail) return false;
  std::int64_t n = (exponent_negative ? -exponent : exponent) - fraction;
  // Thousands of fraction digits can push the exponent far down, so it is limited before the cast
  // and the scaling. No upper limit is needed, since n is at most 4999.
  if (n < -kScaleLimit) n = -kScaleLimit;
  acc = ScaleByPowerOfTen<Arith>(acc, static_cast<std::int32_t>(n), flags);
  // The sign comes last, which turns a zero from "-0" into negative zero.
  if (negative) acc = Arith::Neg(acc);
  // An overflow among the digits is final even if scaling would bring the value back into range: 1
  // followed by a separator and 4933 zeros is refused.
  if ((flags & kFlagsThatFail) != 0) return false;
  out = acc;
  return true;
}

// Long lines, whose runs the scanner takes in bulk or not at all once the
// outcome is decided: around the accumulator's overflow (some 4933 digits),
// long zeros before and after the separator, long blanks, long exponents,
// and what follows a decided outcome (blanks, junk, a zero byte).
TEST(Reading, LongShapesAgreeWithTheStepByStepReading) {
  std::vector<std::string> texts;
  const std::string tails[] = {"", " ", "x", std::string("\0x", 2), "e5", ".5", "5", " 1"};
  // The largest finite value is about 1.19 × 10^4932, so the shapes cross it at different lengths:
  // 4932 sevens fit and 4933 don't, while 1 with 4932 zeros still fits.
  for (const std::size_t n : {4920u, 4931u, 4932u, 4933u, 4934u, 4950u, 12000u}) {
    for (const auto& tail : tails) {
      texts.push_back(std::string(n, '7') + tail);
      texts.push_back("1" + std::string(n, '0') + tail);
      texts.push_back("-9" + std::string(n, '9') + tail);
      texts.push_back("0." + std::string(n, '7') + tail);
      texts.push_back("0." + std::string(n, '0') + "7" + tail);
      texts.push_back(std::string(n, '0') + "12" + tail);
      texts.push_back("-" + std::string(n, '0') + tail);
      texts.push_back("." + std::string(n, '0') + tail);
      texts.push_back(std::string(n, ' ') + "1" + tail);
      texts.push_back("1" + std::string(n, ' ') + tail);
      texts.push_back("1e" + std::string(n, '0') + "5" + tail);
      texts.push_back("1e-" + std::string(n, '0') + "400" + tail);
      texts.push_back(std::string(n / 2, '7') + "." + std::string(n / 2, '0') + tail);
      texts.push_back(std::string(20, '9') + "." + std::string(n, '0') + "1" + tail);
      // The exponent undoes the zeros, but only if the digits got through: at n = 4920 this reads
      // as about 12, at n = 4931 the digits reach 1.2 × 10^4932 and overflow first.
      texts.push_back("12" + std::string(n, '0') + "e-" + std::to_string(n) + tail);
    }
  }
  std::mt19937_64 rng(4933);
  for (const auto& text : texts) {
    Arith::Value expected{};
    // The reference gives both verdict and bits, so a mistake shared by the whole and the
    // piecewise scan still shows.
    const bool ok = StepByStep(text, '.', expected);
    Arith::Value whole{};
    NumberScanner<Arith> scanner('.');
    scanner.Feed(text);
    ASSERT_EQ(scanner.Finish(whole), ok) << text.substr(0, 40) << "... (" << text.size() << " bytes)";
    if (ok) {
      ASSERT_EQ(Arith::ToBits(whole), Arith::ToBits(expected)) << text.substr(0, 40) << "...";
    }
    NumberScanner<Arith> pieces('.');
    for (std::size_t at = 0; at < text.size();) {
      // Pieces of up to 700 bytes are shorter than the long runs, so a run is cut several times
      // and must be resumed in the middle, also after the outcome is decided.
      const std::size_t n = 1 + rng() % 700;
      pieces.Feed(std::string_view(text).substr(at, n));
      at += n;
    }
    Arith::Value piecewise{};
    ASSERT_EQ(pieces.Finish(piecewise), ok) << text.substr(0, 40) << "...";
    if (ok) {
      ASSERT_EQ(Arith::ToBits(piecewise), Arith::ToBits(expected)) << text.substr(0, 40) << "...";
    }
  }
}

}  // namespace
}  // namespace zoruka
