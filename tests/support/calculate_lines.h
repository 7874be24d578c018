// The Calculate computation over lines already cut, for tests, fuzz targets
// and benchmarks that state a list as its lines.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "summation/calculate.h"

namespace zoruka {

// The total's text for these lines, or the failure of the first line that
// is not a number or that makes the total overflow.
inline std::string Calculate(std::span<const std::string_view> lines, char separator) {
  Summer summer(separator);
  for (const std::string_view line : lines) summer.AddLine(line);
  return summer.TotalText();
}

}  // namespace zoruka
