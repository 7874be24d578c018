// The Calculate computation: line texts in, one at a time, the total's text out.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "summation/arith.h"
#include "summation/failures.h"
#include "summation/number_reading.h"
#include "summation/number_writing.h"

namespace zoruka {

// Adds lines one at a time into a 64-bit total. Each line is read as an
// 80-bit value and added unrounded to the widened total; the 80-bit sum is
// then rounded to a double. Both roundings decide the total's last bits: a
// total kept in doubles, or in 80 bits from line to line, differs for some
// lists, and the 15 digits written can show it.
//
// A line that is not a number throws EConvertError and a sum beyond the
// double range EOverflow; the summer then still holds the total it had
// before that line.
template <ArithBackend A>
class BasicSummer {
 public:
  using V = typename A::Value;

  explicit BasicSummer(char separator) : separator_(separator) {}

  void AddLine(std::string_view line) {
    V v;
    if (!TryReadNumberWith<A>(line, separator_, v)) ThrowNotANumber(line);
    AddValue(v);
  }

  // A line given in pieces, for inputs whose lines are too long to hold
  // whole: BeginLine, any number of FeedLine, then EndLine, which throws as
  // AddLine would for the whole line.
  void BeginLine() {
    scanner_.emplace(separator_);
    head_.clear();
  }
  void FeedLine(std::string_view piece) {
    scanner_->Feed(piece);
    // A failure message quotes the line, but one quoting more than this is
    // replaced anyway, so the head is all that needs keeping.
    if (head_.size() < kMessageBufferBytes) {
      head_.append(piece.substr(0, kMessageBufferBytes - head_.size()));
    }
  }
  void EndLine() {
    V v;
    const bool ok = scanner_->Finish(v);
    scanner_.reset();
    if (!ok) ThrowNotANumber(head_);
    AddValue(v);
  }

  double Total() const noexcept { return total_; }
  char Separator() const noexcept { return separator_; }
  std::size_t LinesAdded() const noexcept { return lines_; }
  // The total as WriteNumber writes it, with this summer's separator.
  std::string TotalText() const { return WriteNumberWith<A>(A::FromDouble(total_), separator_); }

  // Adds lines that are all whole numbers at once, from their sum and the
  // sum of their magnitudes, where that gives the total that adding them
  // one at a time gives; where it might not, returns false and adds
  // nothing. Cannot throw: no such sum overflows.
  //
  // Why it gives the same total: while the total is an integer of at most
  // 2^53 and the magnitudes add up to no more than 2^53 less it, every
  // partial sum is an integer of at most 2^53, so each 80-bit sum is exact
  // and so is its rounding to a double. A zero's sign is the one thing an
  // exact sum does not say: one at a time, a total stays -0 only while it
  // is -0 and every value added is -0, and becomes +0 otherwise; so a total
  // of -0 is left to the adding one at a time, and any other zero is +0.
  bool TryAddWholeNumbers(std::int64_t sum, std::uint64_t magnitudes, std::size_t lines) noexcept {
    constexpr std::uint64_t kExact = std::uint64_t{1} << 53;
    const double before = total_;
    // Not beyond 2^53 (nor NaN), not -0.
    if (!(std::fabs(before) <= static_cast<double>(kExact)) || (before == 0.0 && std::signbit(before))) return false;
    const auto whole = static_cast<std::int64_t>(before);
    if (static_cast<double>(whole) != before) return false;
    const std::uint64_t size = whole < 0 ? static_cast<std::uint64_t>(-whole) : static_cast<std::uint64_t>(whole);
    if (magnitudes > kExact - size) return false;
    total_ = static_cast<double>(whole + sum);
    lines_ += lines;
    return true;
  }

  // Adds value_of(0), ..., value_of(n - 1) in order, as AddValue would one
  // at a time, and throws as it does, with the values before the one that
  // overflowed added. Where the backend adds into the total's bits
  // (AddIntoBits) they stay in an integer register across the values.
  template <class ValueOf>
  void AddValues(std::size_t n, ValueOf value_of) {
    if constexpr (requires(std::uint64_t& bits, V v) { A::AddIntoBits(bits, v); }) {
      std::uint64_t bits = std::bit_cast<std::uint64_t>(total_);
      for (std::size_t k = 0; k < n; ++k) {
        const std::uint64_t before = bits;
        A::AddIntoBits(bits, value_of(k));
        // An infinity, of either sign: see AddValue.
        if ((bits << 1) == kInfinityBitsTwice) [[unlikely]] {
          total_ = std::bit_cast<double>(before);
          lines_ += k;
          throw EOverflow(std::string(msg::kFloatOverflow));
        }
      }
      total_ = std::bit_cast<double>(bits);
      lines_ += n;
    } else {
      for (std::size_t k = 0; k < n; ++k) AddValue(value_of(k));
    }
  }

  void AddValue(V v) {
    // The sum of a double and a finite 80-bit value cannot overflow 80 bits;
    // rounding it to a double overflows exactly when the result is infinite,
    // which spares reading the status word on every line.
    const double before = total_;
    A::AddInto(total_, v);
    if (std::isinf(total_)) [[unlikely]] {
      total_ = before;
      throw EOverflow(std::string(msg::kFloatOverflow));
    }
    ++lines_;
  }

 private:
  static constexpr std::uint64_t kInfinityBitsTwice = std::uint64_t{0x7FF} << 53;

  double total_ = 0.0;
  char separator_;
  std::size_t lines_ = 0;
  std::optional<NumberScanner<A>> scanner_;
  std::string head_;
};

using Summer = BasicSummer<Arith>;

}  // namespace zoruka
