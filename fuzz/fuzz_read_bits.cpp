// Any bytes, read two ways that must agree line for line: what zoruka-sum
// --read-bits prints for each line, and what the summing path adds for it.
// Every line the sum takes must add exactly the bits --read-bits printed for
// it, or be a whole number in a run of eight that the summer adds at once
// (which no add step sees); the first line --read-bits prints "-" for must stop the sum with the
// message reading that line fails with; and the sum of the printed values,
// added in order, must be the total zoruka-sum's summing gives.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listio/column_summer.h"
#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "listio/read_bits.h"
#include "summation/calculate.h"
#include "summation/failures.h"
#include "summation/number_reading.h"

namespace {

using namespace zoruka;

std::string BitsText(Ext80 bits) {
  char text[32];
  std::snprintf(text, sizeof text, "%04X:%016llX", static_cast<unsigned>(bits.sign_exponent),
                static_cast<unsigned long long>(bits.significand));
  return text;
}

// What BitsText printed, read back.
Ext80 BitsOf(const std::string& printed) {
  Ext80 bits{};
  bits.sign_exponent = static_cast<std::uint16_t>(std::stoul(printed.substr(0, 4), nullptr, 16));
  bits.significand = std::stoull(printed.substr(5), nullptr, 16);
  return bits;
}

// Whether bits are a whole number (zeros included).
bool IsWholeNumber(Ext80 bits) {
  const unsigned exponent = bits.sign_exponent & 0x7FFFu;
  if (bits.significand == 0) return exponent == 0;
  if (exponent == 0x7FFF || exponent < 16383) return false;
  const unsigned fraction_bits = exponent - 16383 >= 63 ? 0 : 63 - (exponent - 16383);
  return fraction_bits == 0 || (bits.significand & ((std::uint64_t{1} << fraction_bits) - 1)) == 0;
}

// A value added one at a time, and the line it was for.
struct Added {
  std::size_t line;
  std::string bits;
};

// The program's arithmetic, noting the bits of every value added to a total
// one at a time, and which line it was: the lines the summer has counted.
// Runs of whole numbers added at once are not seen here.
struct Recording : Arith {
  static inline std::vector<Added>* added = nullptr;
  static inline const BasicSummer<Recording>* summer = nullptr;
  static void AddInto(double& total, Value v) {
    added->push_back({summer->LinesAdded(), BitsText(ToBits(v))});
    if constexpr (requires(double& t) { Arith::AddInto(t, v); }) {
      Arith::AddInto(total, v);
    } else {
      total = ToDouble(Add(FromDouble(total), v));
    }
  }
};

struct Printed {
  std::string text;
  void Append(std::string_view s) { text.append(s); }
};

// A total's text, or the failure's message and the line it stopped at.
std::string Outcome(const std::string& total) { return "= " + total; }
std::string Outcome(const Exception& e, std::size_t line) {
  return std::string(e.ClassName()) + " at " + std::to_string(line) + ": " + e.Message();
}
std::string Outcome(const Exception& e) { return std::string(e.ClassName()) + ": " + e.Message(); }

// What the printed lines say the sum must come to: each value added in
// order by the summer's own add step, the first "-" failing as reading it does.
std::string Expected(const std::vector<std::string_view>& lines, const std::vector<std::string>& printed,
                     char separator, std::size_t& adds) {
  BasicSummer<Arith> summer(separator);
  adds = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (printed[i] == "-") {
      try {
        ReadNumber(lines[i], separator);
      } catch (const Exception& e) {
        return Outcome(e, i);
      }
      std::abort();  // --read-bits printed "-" for a line ReadNumber reads
    }
    ++adds;
    try {
      summer.AddValue(Arith::FromBits(BitsOf(printed[i])));
    } catch (const Exception& e) {
      return Outcome(e, i);
    }
  }
  return Outcome(summer.TotalText());
}

std::string SumFile(std::string_view text, char separator, unsigned threads) {
  static const int fd = memfd_create("lines", MFD_CLOEXEC);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0) std::abort();
  if (pwrite(fd, text.data(), text.size(), 0) != static_cast<ssize_t>(text.size())) std::abort();
  try {
    return Outcome(listio::SumInputs({"/proc/self/fd/" + std::to_string(fd)}, separator, threads));
  } catch (const Exception& e) {
    return Outcome(e);
  }
}

// The message part of an outcome, as zoruka-sum reports it (no line number).
std::string WithoutLine(const std::string& outcome) {
  const std::size_t at = outcome.find(" at ");
  const std::size_t colon = outcome.find(": ");
  if (at == std::string::npos || colon == std::string::npos || at > colon) return outcome;
  return outcome.substr(0, at) + outcome.substr(colon);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const char separator = ".,.,.,- e5"[data[0] % 10];
  const std::size_t held = std::size_t{1} + data[1] % 64;
  const std::size_t block = std::size_t{1} + data[2];
  const std::string_view bytes(reinterpret_cast<const char*>(data + 3), size - 3);
  const std::string_view text = listio::CutAtZero(bytes);

  // --read-bits, with lines held only up to `held` bytes, so that longer ones
  // go through the scanner in pieces.
  Printed out;
  {
    listio::BitsHandler<Printed> handler(separator, out);
    listio::LineSplitter<decltype(handler)> splitter(handler, held);
    for (std::size_t at = 0; at < text.size(); at += held + 3) splitter.Feed(text.substr(at, held + 3));
    splitter.Finish();
  }
  std::vector<std::string> printed;
  listio::ForEachLine(out.text, [&](std::string_view line) { printed.emplace_back(line); });
  const std::vector<std::string_view> lines = listio::SplitLines(text);
  if (printed.size() != lines.size()) std::abort();

  std::size_t adds = 0;
  const std::string expected = Expected(lines, printed, separator, adds);

  // The column summer in blocks of `block` bytes, every add one at a time noted.
  std::vector<Added> added;
  Recording::added = &added;
  std::string got;
  std::size_t lines_added = 0;
  {
    listio::ColumnSummer<Recording> column(separator);
    Recording::summer = &column.Summer();
    std::size_t line = 0;
    try {
      for (std::size_t at = 0; at < text.size(); at += block) column.Feed(text.substr(at, block));
      column.Finish();
      got = Outcome(column.Summer().TotalText());
    } catch (const Exception& e) {
      line = column.Summer().LinesAdded();
      got = Outcome(e, line);
    }
    lines_added = column.Summer().LinesAdded();
  }
  if (got != expected) std::abort();
  // Every line added either one at a time, with the bits printed for it, or
  // in a run of eight whole numbers added at once: lines [from, to) must be
  // such runs.
  const auto whole_runs = [&](std::size_t from, std::size_t to) {
    if ((to - from) % 8 != 0) std::abort();
    for (std::size_t i = from; i < to; ++i) {
      if (printed[i] == "-" || !IsWholeNumber(BitsOf(printed[i]))) std::abort();
    }
  };
  std::size_t next = 0;
  for (const Added& a : added) {
    if (a.line < next) std::abort();
    whole_runs(next, a.line);
    if (a.bits != printed[a.line]) std::abort();
    next = a.line + 1;
  }
  // The lines after the last one noted: runs of whole numbers, unless an
  // overflow stopped the sum at a line noted but not counted.
  if (next < lines_added) {
    whole_runs(next, lines_added);
    next = lines_added;
  }
  if (next != adds) std::abort();

  // zoruka-sum's own path: the file, zero bytes and all, read in blocks on
  // one thread, or now and then two (a thread costs more than a small input).
  const std::string whole = SumFile(bytes, separator, data[2] % 16 == 0 ? 2 : 1);
  if (whole != WithoutLine(expected)) std::abort();
  return 0;
}
