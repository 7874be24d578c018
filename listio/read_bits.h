// What zoruka-sum --read-bits prints: each line's 80-bit value, line by line.
#pragma once

#include <optional>
#include <string_view>

#include "summation/arith.h"
#include "summation/ext80_text.h"
#include "summation/number_reading.h"

namespace zoruka::listio {

// A handler for LineSplitter: appends to `out` (anything with
// Append(std::string_view)) one line per line read, its value's Ext80Text
// or "-" when the line is not a number. A line too long to hold is read in pieces by the same scanner
// the summer uses for it.
template <class Out, class A = Arith>
class BitsHandler {
 public:
  // Lines are read under the guard the handler holds: make and drop a
  // handler on one thread, around the whole command.
  BitsHandler(char separator, Out& out) : separator_(separator), out_(out) {}

  void Line(std::string_view line) {
    typename A::Value v{};
    const bool ok = TryReadNumberWith<A>(line, separator_, v);
    Print(ok, v);
  }
  void LongLineBegin() { scanner_.emplace(separator_); }
  void LongLinePiece(std::string_view piece) { scanner_->Feed(piece); }
  void LongLineEnd() {
    typename A::Value v{};
    const bool ok = scanner_->Finish(v);
    scanner_.reset();
    Print(ok, v);
  }

 private:
  void Print(bool ok, typename A::Value v) {
    if (!ok) {
      out_.Append("-\n");
      return;
    }
    char text[kExt80TextLength + 1];
    WriteExt80Text(A::ToBits(v), text);
    text[kExt80TextLength] = '\n';
    out_.Append(std::string_view(text, sizeof text));
  }

  const typename A::Guard guard_;
  char separator_;
  Out& out_;
  std::optional<NumberScanner<A>> scanner_;
};

}  // namespace zoruka::listio
