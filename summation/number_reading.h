// Reading a line's text as an 80-bit value.
//
// Accepted: blanks (space bytes only), one optional sign, digits with at most
// one decimal separator (at least one of the two), an optional exponent
// ("E" or "e", an optional sign, digits), blanks. The value is built by
// fixed rounded steps: every digit multiplies the accumulator by ten and adds
// itself, each step rounded to 64 bits; then one scaling by the power of ten
// that the separator and the exponent give; then the sign. A reading that
// rounds correctly would give other bits, and our totals show them.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

#include "summation/arith.h"
#include "summation/ext80.h"
#include "summation/scale.h"

namespace zoruka {

// Reads a text given in one or more pieces, so that a line need not be held
// whole. The text ends at the end of the last piece or at its first zero
// byte, whichever comes first.
template <class A>
class NumberScanner {
 public:
  using V = typename A::Value;

  explicit NumberScanner(char separator) : separator_(separator) {}

  void Feed(std::string_view piece) {
    if (ended_) return;
    for (const char c : piece) {
      if (c == '\0') {
        ended_ = true;
        return;
      }
      Step(c);
    }
  }

  // True with the value when the whole text is a number.
  bool Finish(V& out) {
    switch (state_) {
      case State::kLead:
      case State::kAfterSign:
      case State::kFail:
        return false;
      default:
        break;
    }
    V v = big_ ? acc_ : A::FromU64(small_);
    std::int64_t n = (exponent_negative_ ? -std::int64_t{exponent_} : std::int64_t{exponent_}) - fraction_digits_;
    // Counted in 64 bits, so that no number of fraction digits can wrap it;
    // from -kScaleLimit down the scaling gives zero anyway.
    if (n < -kScaleLimit) n = -kScaleLimit;
    v = ScaleByPowerOfTen<A>(v, static_cast<std::int32_t>(n), flags_);
    if (negative_) v = A::Neg(v);
    if ((flags_ & kFlagsThatFail) != 0) return false;
    out = v;
    return true;
  }

 private:
  enum class State : std::uint8_t {
    kLead,        // blanks before the number
    kAfterSign,   // a sign, no digit or separator yet
    kWhole,       // in the digits before the separator
    kFraction,    // after the separator
    kExpMark,     // just after "E" or "e"
    kExpDigits,   // after the exponent's sign or some of its digits
    kExpCapped,   // the exponent reached 500: no further digit is read
    kTrail,       // blanks after the number
    kFail,        // not a number, whatever follows
  };

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
  static unsigned DigitOf(char c) { return static_cast<unsigned>(c - '0'); }

  void Digit(unsigned d) {
    // While the accumulator stays below 2^64 both rounded steps are exact,
    // so an integer gives the same bits far more cheaply.
    if (!big_) {
      if (small_ <= (std::numeric_limits<std::uint64_t>::max() - d) / 10) {
        small_ = small_ * 10 + d;
        return;
      }
      acc_ = A::FromU64(small_);
      big_ = true;
    }
    acc_ = A::Add(A::Mul(acc_, A::FromU64(10), flags_), A::FromU64(d), flags_);
  }

  void ExponentDigit(unsigned d) {
    exponent_ = exponent_ * 10 + static_cast<std::int32_t>(d);
    state_ = exponent_ >= 500 ? State::kExpCapped : State::kExpDigits;
  }

  bool IsExponentMark(char c) const { return c == 'E' || c == 'e'; }

  void Step(char c) {
    switch (state_) {
      case State::kLead:
        if (c == ' ') return;
        if (c == '+' || c == '-') {
          negative_ = c == '-';
          state_ = State::kAfterSign;
          return;
        }
        [[fallthrough]];
      case State::kAfterSign:
        if (IsDigit(c)) {
          Digit(DigitOf(c));
          state_ = State::kWhole;
        } else if (c == separator_) {
          state_ = State::kFraction;
        } else {
          state_ = State::kFail;
        }
        return;
      case State::kWhole:
        if (IsDigit(c)) {
          Digit(DigitOf(c));
        } else if (c == separator_) {
          state_ = State::kFraction;
        } else {
          AfterMantissa(c);
        }
        return;
      case State::kFraction:
        if (IsDigit(c)) {
          Digit(DigitOf(c));
          ++fraction_digits_;
        } else {
          AfterMantissa(c);
        }
        return;
      case State::kExpMark:
        if (c == '+' || c == '-') {
          exponent_negative_ = c == '-';
          state_ = State::kExpDigits;
          return;
        }
        [[fallthrough]];
      case State::kExpDigits:
        if (IsDigit(c)) {
          ExponentDigit(DigitOf(c));
        } else {
          state_ = c == ' ' ? State::kTrail : State::kFail;
        }
        return;
      case State::kExpCapped:
      case State::kTrail:
        state_ = c == ' ' ? State::kTrail : State::kFail;
        return;
      case State::kFail:
        return;
    }
  }

  void AfterMantissa(char c) {
    if (IsExponentMark(c)) {
      state_ = State::kExpMark;
    } else {
      state_ = c == ' ' ? State::kTrail : State::kFail;
    }
  }

  char separator_;
  State state_ = State::kLead;
  bool ended_ = false;
  bool negative_ = false;
  bool exponent_negative_ = false;
  bool big_ = false;
  std::uint64_t small_ = 0;
  V acc_{};
  unsigned flags_ = 0;
  std::int64_t fraction_digits_ = 0;
  std::int32_t exponent_ = 0;
};

// The value of a text whose digits, at most 19 of them, make `digits`, with
// `fraction` of them after the separator and no exponent: what the scanner
// computes, since such an accumulator is exact and the scaling is then one
// division by an exact power of ten.
template <class A>
inline typename A::Value PlainNumberValue(std::uint64_t digits, unsigned fraction, bool negative) {
  // Below 2^63 a signed conversion is exact too, and cheaper on the x87.
  typename A::Value v = digits >> 63 == 0 ? A::FromI64(static_cast<std::int64_t>(digits)) : A::FromU64(digits);
  if (fraction != 0) v = A::Div(v, Pow10Values<A>::Get().low[fraction]);
  return negative ? A::Neg(v) : v;
}

// The common shapes, [-+]digits[.digits] with at most 19 digits in all:
// their digits as an integer, how many of them follow the separator, and the
// sign. False means "not this shape", never "not a number".
inline bool ScanPlainNumber(std::string_view text, char separator, std::uint64_t& digits_out, unsigned& fraction_out,
                            bool& negative_out) {
  // A blank separator would be taken here for one that the general reading
  // skips as a blank first.
  if (separator == ' ') return false;
  const char* p = text.data();
  const char* const end = p + text.size();
  if (p == end) return false;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  std::uint64_t acc = 0;
  unsigned digits = 0;
  unsigned fraction = 0;
  const char* const mantissa = p;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
    acc = acc * 10 + static_cast<unsigned>(*p - '0');
    ++p;
    ++digits;
  }
  if (p != end) {
    if (*p != separator) return false;
    ++p;
    const char* const fraction_start = p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) {
      acc = acc * 10 + static_cast<unsigned>(*p - '0');
      ++p;
    }
    fraction = static_cast<unsigned>(p - fraction_start);
    digits += fraction;
    if (p != end) return false;
  }
  if (digits > 19 || (digits == 0 && p == mantissa)) return false;
  digits_out = acc;
  fraction_out = fraction;
  negative_out = negative;
  return true;
}

// The common shapes read without the scanner, to the same bits. False means
// "not handled here", never "not a number".
template <class A>
inline bool TryReadPlainNumber(std::string_view text, char separator, typename A::Value& out) {
  std::uint64_t digits;
  unsigned fraction;
  bool negative;
  if (!ScanPlainNumber(text, separator, digits, fraction, negative)) return false;
  out = PlainNumberValue<A>(digits, fraction, negative);
  return true;
}

template <class A>
bool TryReadNumberWith(std::string_view text, char separator, typename A::Value& out) {
  if (TryReadPlainNumber<A>(text, separator, out)) return true;
  NumberScanner<A> scanner(separator);
  scanner.Feed(text);
  return scanner.Finish(out);
}

// With the default arithmetic.
bool TryReadNumber(std::string_view text, char separator, Ext80& out);
// The same, failing with EConvertError "'<text>' は浮動小数点数ではありません".
Ext80 ReadNumber(std::string_view text, char separator);
// The failure for a text that is not a number.
[[noreturn]] void ThrowNotANumber(std::string_view text);

}  // namespace zoruka
