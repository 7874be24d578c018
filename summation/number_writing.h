// Writing a value in the general format with 15 significant digits.
#pragma once

#include <cstdint>
#include <string>

#include "summation/arith.h"
#include "summation/ext80.h"
#include "summation/scale.h"

namespace zoruka {

// A value as a sign, a decimal exponent and at most 15 significant digits:
// the value rounded to its digits is 0.d1d2…dk × 10^exponent.
struct DecimalForm {
  static constexpr std::int16_t kInfinity = 32767;
  static constexpr std::int16_t kNaN = -32768;

  std::int16_t exponent = 0;
  bool negative = false;
  char digits[16] = {};  // d1…dk and a zero byte; k is 0 for zero, INF, NAN
  int count = 0;
};

// Stage one. The digits are not those of the exact value: the value is first
// scaled to an 18-digit integer by rounded 80-bit steps, and those 18 digits
// are then cut to 15 by the 16th digit alone (half up), so a value can be
// rounded twice. That is the format's own rule, and totals must match it.
template <class A>
DecimalForm ToDecimalForm(typename A::Value value) {
  DecimalForm form;
  const Ext80 bits = A::ToBits(value);
  const int field = bits.sign_exponent & 0x7FFF;
  const bool sign = (bits.sign_exponent & 0x8000) != 0;
  if (field == 0) return form;  // zero of either sign: a widened double has no other
  if (field == 0x7FFF) {
    if ((bits.significand << 1) == 0) {
      form.exponent = DecimalForm::kInfinity;
      form.negative = sign;
    } else {
      form.exponent = DecimalForm::kNaN;
    }
    return form;
  }
  const typename A::Value a = sign ? A::Neg(value) : value;
  const int e2 = field - kExt80Bias;
  // 19728 / 65536 is log10(2) from below, so E is the number of decimal
  // digits before the point, or one too many; step 7 mends the second case.
  int e = ((e2 * 19728) >> 16) + 1;

  const typename A::Value kE17 = A::FromU64(100000000000000000ull);
  const typename A::Value kE18 = A::FromU64(1000000000000000000ull);
  unsigned flags = 0;  // a finite value raises nothing that matters here
  typename A::Value n{};
  for (int pass = 0; pass < 2; ++pass) {
    n = A::RoundToInt(ScaleByPowerOfTen<A>(a, 18 - e, flags), flags);
    if (!A::Less(n, kE18)) {
      n = A::RoundToInt(A::Div(n, A::FromU64(10), flags), flags);
      ++e;
    }
    if (!A::Less(n, kE17)) break;
    --e;
  }

  char s[18];
  std::uint64_t x = A::ToU64(n);
  for (int i = 17; i >= 0; --i) {
    s[i] = static_cast<char>('0' + x % 10);
    x /= 10;
  }
  int k = 15;
  if (s[15] >= '5') {
    int i = 14;
    while (i >= 0 && s[i] == '9') --i;
    if (i < 0) {
      s[0] = '1';
      k = 1;
      ++e;
    } else {
      ++s[i];
      k = i + 1;
    }
  } else {
    while (k > 0 && s[k - 1] == '0') --k;
  }
  for (int i = 0; i < k; ++i) form.digits[i] = s[i];
  form.digits[k] = '\0';
  form.count = k;
  form.exponent = static_cast<std::int16_t>(e);
  form.negative = sign;
  return form;
}

// Stage two: positional for exponents 1 to 15 and -3 to 0, scientific
// otherwise, with the separator in both and never a thousands separator, a
// "+", a trailing zero of a fraction or a blank.
std::string LayOutDecimalForm(const DecimalForm& form, char separator);

template <class A>
std::string WriteNumberWith(typename A::Value value, char separator) {
  return LayOutDecimalForm(ToDecimalForm<A>(value), separator);
}

// With the default arithmetic.
std::string WriteNumber(Ext80 value, char separator);
std::string WriteNumber(double value, char separator);

}  // namespace zoruka
