// A whole text's lines at once, for tests, fuzz targets and benchmarks: the
// program itself cuts its lines from a stream of blocks (LineSplitter, the
// column summer), and these are what those are compared with.
#pragma once

#include <string_view>
#include <vector>

#include "listio/line_breaks.h"

namespace zoruka::listio {

// Calls line(std::string_view) for every line of the text, in order.
template <class F>
void ForEachLine(std::string_view text, F&& line) {
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* q = FindLineBreak(p, end);
    line(std::string_view(p, static_cast<std::size_t>(q - p)));
    if (q == end) return;
    p = q + LineBreakLength(q, end);
  }
}

inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

}  // namespace zoruka::listio
