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
#include "summation/plain_number.h"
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
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (!ended_) {
      p = TakeRun(p, end);
      if (p == end) return;
      const char c = *p++;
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
    kExpCapped,   // the exponent reached 500: a further digit fails the line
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
    // From a finite accumulator of at least 2^64, times ten plus a digit
    // can raise no invalid operation and no underflow, and it overflows
    // exactly when the result is infinite (rounding to nearest answers an
    // overflow with an infinity); inexact is quiet. So the flags that decide
    // the outcome come from one test, without reading the status word after
    // every step.
    if (big_digits_ < kDigitsUntilTheyVanish) {
      ++big_digits_;
      acc_ = A::Add(A::Mul(acc_, A::FromU64(10)), A::FromU64(d));
    } else {
      // The accumulator left 2^64 from at least 2^60.6, and each step since
      // has multiplied it by ten: it is now above 2^70, so the product is
      // above 2^73 and its unit in the last place at least 2^10. A digit,
      // at most 9, is less than half of that and vanishes in the rounding:
      // the step is the product alone, and one rounded operation, not two,
      // stands in the chain that every further digit waits on.
      acc_ = A::Mul(acc_, A::FromU64(10));
    }
    if (A::IsInf(acc_)) [[unlikely]] flags_ |= kFlagOverflow;
  }

  static constexpr unsigned kDigitsUntilTheyVanish = 3;

  // The bytes from p that Step would take one at a time without leaving the
  // state, taken here in a tight loop, so that no shape of a long line is
  // slow: the same steps, or none where they cannot change the outcome.
  // Returns where the state may change: at the first other byte (a zero
  // byte among them), or at the end.
  const char* TakeRun(const char* p, const char* end) {
    switch (state_) {
      case State::kFail:
        // Nothing undoes a failure, and after one not even the text's end
        // matters.
        return end;
      case State::kLead:
      case State::kTrail:
        while (p != end && *p == ' ') ++p;
        return p;
      case State::kWhole:
      case State::kFraction:
        return TakeDigits(p, end);
      case State::kExpDigits:
        while (p != end && IsDigit(*p) && state_ == State::kExpDigits) ExponentDigit(DigitOf(*p++));
        return p;
      default:
        return p;
    }
  }

  const char* TakeDigits(const char* p, const char* end) {
    const char* const start = p;
    // Zeros before the first other digit: 0 × 10 + 0 is 0, so they leave
    // the accumulator as it is and only count as fraction digits.
    if (!big_ && small_ == 0) {
      while (p != end && *p == '0') ++p;
    }
    for (; p != end && IsDigit(*p); ++p) {
      Digit(DigitOf(*p));
      // The flags only gather, and Finish fails while a failing one is set
      // (the accumulator overflowed, some 4933 digits in): every later byte
      // would leave the outcome as it is, so none is looked at.
      if ((flags_ & kFlagsThatFail) != 0) [[unlikely]] {
        state_ = State::kFail;
        return end;
      }
    }
    if (state_ == State::kFraction) fraction_digits_ += p - start;
    return p;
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
  unsigned big_digits_ = 0;  // digits taken since big_, up to kDigitsUntilTheyVanish
  std::uint64_t small_ = 0;
  V acc_{};
  unsigned flags_ = 0;
  std::int64_t fraction_digits_ = 0;
  std::int32_t exponent_ = 0;
};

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
