// The Open command's line-break adjustment on a text in memory, for tests,
// fuzz targets and benchmarks that compare a text with what the list field
// or a loaded file gives for it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "listio/file_loading.h"

namespace zoruka::listio {

// How many LF bytes not preceded by CR, and CR bytes not followed by LF, the
// text holds: each one grows the adjusted text by one byte.
inline std::size_t CountLoneBreaks(std::string_view text) noexcept { return CountLineBreaks(text).lone; }

// Turns every lone LF and lone CR of `text` into CR LF. Returns false, and
// leaves `text` as it was without copying it, when there was none.
inline bool AdjustLineBreaks(std::string& text) {
  const std::size_t lone = CountLoneBreaks(text);
  if (lone == 0) return false;
  ExpandLoneBreaks(text, lone);
  return true;
}

}  // namespace zoruka::listio
