// Any bytes, summed five ways that must agree to the bit: line by line with
// the general reading alone, line by line as the window adds, through the
// column summer in blocks of sizes the input chooses, the same with each
// block read while the one before is added, and (where the machine has an
// x87) with the other backend.
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "listio/column_summer.h"
#include "listio/line_breaks.h"
#include "summation/calculate.h"
#include "tests/support/line_splitting.h"

namespace {

using namespace zoruka;

// With the general reading alone: the plain shape's reader, which both the
// column summer and AddLine try first, must give what it gives.
template <class A>
std::string LineByLine(std::string_view text, char separator) {
  BasicSummer<A> summer(separator);
  try {
    for (const auto line : listio::SplitLines(text)) {
      NumberScanner<A> scanner(separator);
      scanner.Feed(line);
      typename A::Value v;
      if (!scanner.Finish(v)) ThrowNotANumber(line);
      summer.AddValue(v);
    }
  } catch (const Exception& e) {
    return e.Message() + "@" + std::to_string(std::bit_cast<std::uint64_t>(summer.Total()));
  }
  return summer.TotalText();
}

std::string AddingLines(std::string_view text, char separator) {
  Summer summer(separator);
  try {
    for (const auto line : listio::SplitLines(text)) summer.AddLine(line);
  } catch (const Exception& e) {
    return e.Message() + "@" + std::to_string(std::bit_cast<std::uint64_t>(summer.Total()));
  }
  return summer.TotalText();
}

std::string InBlocks(std::string_view text, char separator, std::uint8_t block) {
  listio::ColumnSummer<Arith> column(separator);
  try {
    const std::size_t size = 1 + block;
    for (std::size_t at = 0; at < text.size(); at += size) column.Feed(text.substr(at, size));
    column.Finish();
  } catch (const Exception& e) {
    return e.Message() + "@" + std::to_string(std::bit_cast<std::uint64_t>(column.Summer().Total()));
  }
  return column.Summer().TotalText();
}

// Each block read while the one before it is added, as zoruka-sum on one
// thread does, in blocks four times as large, so that the adding reaches
// well into a block's lines.
std::string InBlocksWoven(std::string_view text, char separator, std::uint8_t block) {
  using Column = listio::ColumnSummer<Arith>;
  Column column(separator);
  Column::ReadBlock reads[2];
  try {
    const std::size_t size = 4 * (1 + std::size_t{block});
    if (!text.empty()) {
      column.Read(text.substr(0, size), reads[0]);
      int now = 0;
      for (std::size_t at = size; at < text.size(); at += size) {
        column.AddWhileReading(reads[now], text.substr(at, size), reads[1 - now]);
        now = 1 - now;
      }
      column.Add(reads[now]);
    }
    column.Finish();
  } catch (const Exception& e) {
    return e.Message() + "@" + std::to_string(std::bit_cast<std::uint64_t>(column.Summer().Total()));
  }
  return column.Summer().TotalText();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // Mostly "." and ","; also separators the reading could take for a sign,
  // an exponent, a blank or a digit.
  const char separator = ".,.,.,- e5"[data[0] % 10];
  const std::uint8_t block = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string_view cut = listio::CutAtZero(text);
  const std::string expected = LineByLine<Arith>(cut, separator);
  if (InBlocks(cut, separator, block) != expected) std::abort();
  if (InBlocksWoven(cut, separator, block) != expected) std::abort();
  // Line by line as the window adds, through the plain reader's portable path.
  if (AddingLines(cut, separator) != expected) std::abort();
#if ZORUKA_HAVE_X87
  if (LineByLine<SoftArith>(cut, separator) != LineByLine<X87Arith>(cut, separator)) std::abort();
#endif
  return 0;
}
