/*
 * Lays a DecimalForm out as text and offers the default-arithmetic entry points, which first
 * convert the value to Arith's type.
 */
#include "summation/number_writing.h"


namespace zoruka {

std::string LayOutDecimalForm(const DecimalForm& form, char separator) {
  // Returning before the sign is looked at writes a negative infinity as INF too.
  if (form.exponent == DecimalForm::kInfinity) return "INF";
  if (form.exponent == DecimalForm::kNaN) return "NAN";
  char out[64];
  int len = 0;
  const int k = form.count;
  const int e = form.exponent;
  if (form.negative) out[len++] = '-';
  if (k == 0) {
    out[len++] = '0';  // zero: no sign either, since negative is clear for it
  } else if (e > 15 || e < -3) {
    // 0.d1d2… × 10^e equals d1.d2… × 10^(e-1): digits 15 with e 17 give 1.5E16.
    out[len++] = form.digits[0];
    if (k > 1) {
      out[len++] = separator;
      for (int i = 1; i < k; ++i) out[len++] = form.digits[i];
    }
    out[len++] = 'E';
    int x = e - 1;
    if (x < 0) {
      out[len++] = '-';
      x = -x;
    }
    char exp[8];
    int n = 0;
    do {
      exp[n++] = static_cast<char>('0' + x % 10);
      x /= 10;
    } while (x != 0);
    while (n > 0) out[len++] = exp[--n];
  } else if (e >= 1) {
    // Zeros fill up to the units place: digits 12 with e 4 give 1200, with e 1 they give 1.2.
    for (int i = 0; i < e; ++i) out[len++] = i < k ? form.digits[i] : '0';
    if (k > e) {
      out[len++] = separator;
      for (int i = e; i < k; ++i) out[len++] = form.digits[i];
    }
  } else {
    // Digit 5 with e -2 gives 0.005.
    out[len++] = '0';
    out[len++] = separator;
    for (int i = 0; i < -e; ++i) out[len++] = '0';
    for (int i = 0; i < k; ++i) out[len++] = form.digits[i];
  }
  return std::string(out, static_cast<std::size_t>(len));
}

std::string WriteNumber(Ext80 value, char separator) {
  return WriteNumberWith<Arith>(Arith::FromBits(value), separator);
}

std::string WriteNumber(double value, char separator) {
  return WriteNumberWith<Arith>(Arith::FromDouble(value), separator);
}

}  // namespace zoruka
