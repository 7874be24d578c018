/*
 * Runs the reading templates with the default arithmetic and hands the value out as Ext80 bits.
 */
#include "summation/number_reading.h"

#include <string>

#include "summation/failures.h"

namespace zoruka {

bool TryReadNumber(std::string_view text, char separator, Ext80& out) {
  Arith::Value v;
  if (!TryReadNumberWith<Arith>(text, separator, v)) return false;
  out = Arith::ToBits(v);
  return true;
}

// A text too long for the message buffer throws with msg::kResultTooLong instead.
void ThrowNotANumber(std::string_view text) { throw EConvertError(FormatMessage(msg::kInvalidFloat, {text})); }

Ext80 ReadNumber(std::string_view text, char separator) {
  Ext80 out;
  if (!TryReadNumber(text, separator, out)) ThrowNotANumber(text);
  return out;
}

}  // namespace zoruka
