/*
 * Sums a whole list in order; a line that throws leaves no total.
 */
#include "summation/calculate.h"

namespace zoruka {

std::string Calculate(std::span<const std::string_view> lines, char separator) {
  Summer summer(separator);
  for (const std::string_view line : lines) summer.AddLine(line);
  return summer.TotalText();
}

}  // namespace zoruka
