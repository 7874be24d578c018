// Lines of a text: where they end.
//
// A line ends at CR LF, at a lone LF or at a lone CR. The empty line after a
// final line break is not a line; every other empty line is one, and an
// empty text has no lines.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/find_byte.h"

namespace zoruka::listio {

// The text up to its first zero byte.
inline std::string_view CutAtZero(std::string_view text) {
  const char* zero = platform::FindByte(text.data(), text.size(), '\0');
  return zero == nullptr ? text : text.substr(0, static_cast<std::size_t>(zero - text.data()));
}

// The rule, for a text of any character type (bytes here, UTF-16 in the
// window's field): a line break is a CR or an LF, and a CR with an LF right
// after it makes one break of both. Every other reader of line breaks
// (FindLineBreak, LineSplitter, the column's masks in line_break_masks.h,
// the Open command's adjustment) is a faster form of these two and is
// checked against them on one table of cases.
template <class Char>
constexpr bool IsLineBreak(Char c) noexcept {
  return c == static_cast<Char>('\n') || c == static_cast<Char>('\r');
}

// The length of the line break at q (IsLineBreak(*q)), before end: 2 for
// CR LF, 1 for a lone LF or CR. A CR that is the last character before end
// counts as lone: a caller whose text goes on past end must hold that CR
// back itself.
template <class Char>
constexpr std::size_t LineBreakLength(const Char* q, const Char* end) noexcept {
  return *q == static_cast<Char>('\r') && q + 1 != end && q[1] == static_cast<Char>('\n') ? 2 : 1;
}

// The first line break in [p, end), or end, one character at a time.
template <class Char>
constexpr const Char* FindLineBreakPlain(const Char* p, const Char* end) noexcept {
  while (p != end && !IsLineBreak(*p)) ++p;
  return p;
}

// The same for bytes, eight at a time.
const char* FindLineBreak(const char* p, const char* end) noexcept;

// Cuts a stream of blocks into lines without holding the stream. A line that
// crosses blocks is gathered up to `max_held` bytes; a longer one is handed
// over in pieces. The handler has Line(std::string_view) for a whole line,
// and LongLineBegin(), LongLinePiece(std::string_view), LongLineEnd() for a
// line in pieces. The zero-byte cut is the caller's: it knows where an input
// begins.
template <class Handler>
class LineSplitter {
 public:
  explicit LineSplitter(Handler& handler, std::size_t max_held = std::size_t{1} << 20)
      : handler_(handler), max_held_(max_held) {}

  void Feed(std::string_view block) {
    const char* p = block.data();
    const char* const end = p + block.size();
    if (p == end) return;
    if (cr_pending_) {
      cr_pending_ = false;
      if (*p == '\n') ++p;  // the CR that ended the last block was half of CR LF
    }
    while (p != end) {
      const char* q = FindLineBreak(p, end);
      const std::string_view piece(p, static_cast<std::size_t>(q - p));
      if (q == end) {
        Hold(piece);
        return;
      }
      if (!partial_) {
        handler_.Line(piece);
      } else {
        Hold(piece);
        EmitHeld();
      }
      if (*q == '\r' && q + 1 == end) {
        cr_pending_ = true;
        return;
      }
      p = q + LineBreakLength(q, end);
    }
  }

  // The byte after the last piece is known not to be an LF, so a CR that
  // ended that piece was a whole line break.
  void NextIsNotLineFeed() noexcept { cr_pending_ = false; }

  // The end of the input: a last line without a line break is a line too.
  void Finish() {
    if (partial_) EmitHeld();
    cr_pending_ = false;
  }

 private:
  void Hold(std::string_view piece) {
    if (piece.empty() && partial_) return;
    if (piece.empty()) {
      partial_ = true;
      return;
    }
    partial_ = true;
    if (long_) {
      handler_.LongLinePiece(piece);
    } else if (held_.size() + piece.size() > max_held_) {
      long_ = true;
      handler_.LongLineBegin();
      handler_.LongLinePiece(held_);
      handler_.LongLinePiece(piece);
      held_.clear();
    } else {
      held_.append(piece);
    }
  }

  void EmitHeld() {
    if (long_) {
      long_ = false;
      handler_.LongLineEnd();
    } else {
      handler_.Line(held_);
      held_.clear();
    }
    partial_ = false;
  }

  Handler& handler_;
  std::size_t max_held_;
  std::string held_;
  bool partial_ = false;  // bytes of the current line were seen
  bool long_ = false;     // the current line is being handed over in pieces
  bool cr_pending_ = false;
};

}  // namespace zoruka::listio
