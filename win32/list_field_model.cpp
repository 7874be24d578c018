/*
 * Holds the text as one UTF-16 string together with starts_, the ascending offsets where display
 * lines begin, and keeps the two in step through each edit. ReplaceSelection, DeleteBackward and
 * DeleteForward record the old text for undo and only then call Replace, which changes the text
 * and wraps again just the lines touched. The selection is anchor_ and caret_; caret_at_line_end_
 * picks the line when the caret sits at a wrap, and goal_x_ keeps the column over vertical moves.
 * Measuring and caret movement rely on starts_, so a change of text must be followed by wrapping.
 */
#include "win32/list_field_model.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <utility>

namespace zoruka::win32 {
namespace {

bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
// Where a display line may break after: the edit control's own word break
// rule takes spaces and tabs as what separates words.
bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

// The undo record is dropped because its offsets refer to the old text. The caret goes to the
// start, and limit_ is not consulted here.
void ListFieldModel::SetText(std::wstring text) {
  text_ = std::move(text);
  ++revision_;
  Rewrap();
  anchor_ = caret_ = 0;
  caret_at_line_end_ = false;
  goal_x_ = -1;
  undo_ = UndoRecord{};
  modified_ = false;
}

// A new width means wrapping the whole text, hence the early return. Caret, anchor and undo
// offsets stay valid, since only starts_ changes. A width of zero or less turns wrapping off.
void ListFieldModel::SetWrapWidth(int width) {
  if (width == wrap_width_) return;
  wrap_width_ = width;
  Rewrap();
}

void ListFieldModel::Rewrap() {
  starts_.clear();
  Wrap(0, text_.size(), starts_);
}

std::size_t ListFieldModel::LineEnd(std::size_t line) const {
  if (line + 1 >= starts_.size()) return text_.size();
  const std::size_t next = starts_[line + 1];
  // Every CR LF ends a text line, so the next line starting right after one
  // means this line ends at it.
  if (next >= 2 && text_[next - 2] == L'\r' && text_[next - 1] == L'\n') return next - 2;
  return next;
}

std::size_t ListFieldModel::LineFromChar(std::size_t offset) const {
  const auto after = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<std::size_t>(std::distance(starts_.begin(), after)) - 1;
}

std::size_t ListFieldModel::CaretLine() const {
  const std::size_t line = LineFromChar(caret_);
  if (caret_at_line_end_ && line > 0 && starts_[line] == caret_ && LineEnd(line - 1) == caret_) return line - 1;
  return line;
}

int ListFieldModel::WidthAt(std::size_t offset) const {
  const wchar_t c = text_[offset];
  if (c == L'\r' || c == L'\n') return 0;
  if (IsHigh(c) && offset + 1 < text_.size() && IsLow(text_[offset + 1])) {
    // Joins a surrogate pair into its code point, as the width belongs to the whole character:
    // D83D DE00 gives 10000 + F400 + 200 = 1F600, in hexadecimal. An unpaired surrogate is
    // measured by itself below.
    const char32_t code = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) +
                          (static_cast<char32_t>(text_[offset + 1]) - 0xDC00);
    return widths_.Width(code);
  }
  return widths_.Width(c);
}

// One caret step: CR LF and a surrogate pair each count as one. At the end the offset comes back
// unchanged, which DeleteForward takes as nothing to delete.
std::size_t ListFieldModel::Next(std::size_t offset) const {
  if (offset >= text_.size()) return text_.size();
  if (offset + 1 < text_.size()) {
    const wchar_t c = text_[offset];
    const wchar_t d = text_[offset + 1];
    if ((c == L'\r' && d == L'\n') || (IsHigh(c) && IsLow(d))) return offset + 2;
  }
  return offset + 1;
}

std::size_t ListFieldModel::Previous(std::size_t offset) const {
  if (offset == 0) return 0;
  offset = std::min(offset, text_.size());
  if (offset >= 2) {
    const wchar_t c = text_[offset - 2];
    const wchar_t d = text_[offset - 1];
    if ((c == L'\r' && d == L'\n') || (IsHigh(c) && IsLow(d))) return offset - 2;
  }
  return offset - 1;
}

int ListFieldModel::XOfOffset(std::size_t line, std::size_t offset) const {
  // An offset past the line's end is measured as the end, so the result never includes the next
  // line's characters.
  const std::size_t end = std::min(offset, LineEnd(line));
  int x = 0;
  for (std::size_t p = starts_[line]; p < end; p = Next(p)) x += WidthAt(p);
  return x;
}

std::size_t ListFieldModel::OffsetAtX(std::size_t line, int x) const {
  const std::size_t end = LineEnd(line);
  int left = 0;
  for (std::size_t p = starts_[line]; p < end; p = Next(p)) {
    // A character 7 wide that starts at 20 gives its own offset for x below 24 and passes larger
    // values on. An x left of the line yields its start, one beyond its text yields LineEnd.
    const int width = WidthAt(p);
    // Nearer the character's left edge than its right one.
    if (x < left + (width + 1) / 2) return p;
    left += width;
  }
  return end;
}

// A negative start only collapses the selection onto the caret, and a negative end means the end
// of the text, so 0 and -1 select everything. Start may exceed end: 5 and 2 put the anchor at 5
// and the caret at 2.
void ListFieldModel::SetSelection(long long start, long long end) {
  const std::size_t length = text_.size();
  caret_at_line_end_ = false;
  goal_x_ = -1;
  if (start < 0) {
    anchor_ = caret_;
    return;
  }
  anchor_ = std::min(static_cast<std::size_t>(start), length);
  caret_ = end < 0 ? length : std::min(static_cast<std::size_t>(end), length);
}

void ListFieldModel::MoveCaret(std::size_t offset, bool extend, bool at_line_end) {
  caret_ = std::min(offset, text_.size());
  if (!extend) anchor_ = caret_;
  caret_at_line_end_ = at_line_end;
  goal_x_ = -1;
}

bool ListFieldModel::IsWordChar(std::size_t offset) const {
  const wchar_t c = text_[offset];
  return !IsBlank(c) && c != L'\r' && c != L'\n';
}

void ListFieldModel::Apply(Move move, bool extend, std::size_t page_lines) {
  const std::size_t length = text_.size();
  std::size_t to = caret_;
  bool at_line_end = false;
  switch (move) {
    case Move::kLeft:
      // Without extend, a selection collapses to its near edge and the caret does not step any
      // further.
      to = HasSelection() && !extend ? SelectionStart() : Previous(caret_);
      break;
    case Move::kRight:
      to = HasSelection() && !extend ? SelectionEnd() : Next(caret_);
      break;
    case Move::kUp:
    case Move::kDown:
    case Move::kPageUp:
    case Move::kPageDown: {
      const std::size_t line = CaretLine();
      // The first vertical move fixes the goal from the caret's position and later ones reuse it,
      // so passing a short line does not lose the column.
      const int goal = goal_x_ >= 0 ? goal_x_ : XOfOffset(line, caret_);
      const std::size_t step = (move == Move::kUp || move == Move::kDown) ? 1 : std::max<std::size_t>(page_lines, 1);
      const bool up = move == Move::kUp || move == Move::kPageUp;
      const std::size_t target = up ? (line > step ? line - step : 0) : std::min(line + step, starts_.size() - 1);
      to = OffsetAtX(target, goal);
      // If the target offset is also the next line's start, the flag keeps the caret on the target
      // line; without it, CaretLine would report the line below.
      at_line_end = to == LineEnd(target) && target + 1 < starts_.size() && starts_[target + 1] == to;
      MoveCaret(to, extend, at_line_end);
      // MoveCaret has just reset goal_x_, so it is put back after the call, not before.
      goal_x_ = goal;
      return;
    }
    case Move::kHome:
      to = starts_[CaretLine()];
      break;
    case Move::kEnd: {
      const std::size_t line = CaretLine();
      to = LineEnd(line);
      at_line_end = line + 1 < starts_.size() && starts_[line + 1] == to;
      break;
    }
    case Move::kTextHome:
      to = 0;
      break;
    case Move::kTextEnd:
      to = length;
      break;
    case Move::kWordLeft:
      to = WordLeftOf(caret_);
      break;
    case Move::kWordRight:
      to = WordRightOf(caret_);
      break;
  }
  MoveCaret(to, extend, at_line_end);
}

// Blanks before the offset are skipped first, then the word: in "ab  cd", offset 4 goes to 0. A
// line break reached after the blanks is a stop of its own and is crossed as one step.
std::size_t ListFieldModel::WordLeftOf(std::size_t offset) const {
  std::size_t to = std::min(offset, text_.size());
  while (to > 0 && IsBlank(text_[to - 1])) to = Previous(to);
  if (to > 0 && (text_[to - 1] == L'\r' || text_[to - 1] == L'\n')) return Previous(to);
  while (to > 0 && IsWordChar(Previous(to))) to = Previous(to);
  return to;
}

// Moves past the word and the blanks after it, so in "ab  cd" offset 0 goes to 4. A word that ends
// at a line break stops there; the next call crosses the break and any blanks that follow.
std::size_t ListFieldModel::WordRightOf(std::size_t offset) const {
  const std::size_t length = text_.size();
  std::size_t to = std::min(offset, length);
  if (to < length && (text_[to] == L'\r' || text_[to] == L'\n')) {
    to = Next(to);
  } else {
    while (to < length && IsWordChar(to)) to = Next(to);
  }
  while (to < length && IsBlank(text_[to])) to = Next(to);
  return to;
}

// Selects the run of word characters or of blanks around the offset. On a line break or at the end
// of the text the selection is empty.
void ListFieldModel::SelectWordAt(std::size_t offset) {
  const std::size_t length = text_.size();
  offset = std::min(offset, length);
  std::size_t begin = offset;
  std::size_t end = offset;
  if (offset < length && IsWordChar(offset)) {
    while (begin > 0 && IsWordChar(Previous(begin))) begin = Previous(begin);
    while (end < length && IsWordChar(end)) end = Next(end);
  } else if (offset < length && IsBlank(text_[offset])) {
    while (begin > 0 && IsBlank(text_[begin - 1])) --begin;
    while (end < length && IsBlank(text_[end])) ++end;
  }
  anchor_ = begin;
  MoveCaret(end, true);
}

bool ListFieldModel::ReplaceSelection(std::wstring_view text, bool can_undo, bool typed) {
  const std::size_t start = SelectionStart();
  const std::size_t count = SelectionEnd() - start;
  const std::size_t kept = text_.size() - count;
  // The selection counts as already gone, so its length is available to the new text. If what is
  // kept already reaches the limit, room is 0 and the subtraction is avoided.
  const std::size_t room = limit_ > kept ? limit_ - kept : 0;
  bool cut = false;
  if (text.size() > room) {
    // Here n is below text.size(), so text[n] can be read. With room for 2, "a\r\n" is cut to "a",
    // because keeping the CR would split the break.
    std::size_t n = room;
    // Never half a character or half a line break.
    if (n > 0 && (IsHigh(text[n - 1]) || (text[n - 1] == L'\r' && text[n] == L'\n'))) --n;
    text = text.substr(0, n);
    cut = true;
  }
  if (count == 0 && text.empty()) return cut;
  // An edit that cannot be undone also clears the earlier record, whose offsets might no longer
  // fit the text. Typing that continues exactly where the record ends only lengthens it, so a run
  // of typing is undone in one go.
  if (!can_undo) {
    undo_ = UndoRecord{};
  } else if (typed && count == 0 && undo_.valid && undo_.typing && start == undo_.start + undo_.inserted) {
    undo_.inserted += text.size();
  } else {
    // The removed text has to be copied before Replace discards it. Typing over a selection starts
    // a record that later typing can join, so one undo also brings the selection back.
    undo_ = UndoRecord{true, typed, start, text.size(), text_.substr(start, count)};
  }
  Replace(start, count, text);
  MoveCaret(start + text.size(), false);
  modified_ = true;
  return cut;
}

void ListFieldModel::DeleteBackward() {
  if (HasSelection()) {
    ReplaceSelection(std::wstring_view(), true, true);
    return;
  }
  const std::size_t from = Previous(caret_);
  if (from == caret_) return;
  const std::size_t count = caret_ - from;
  // After typing "abc", one backspace lowers inserted to 2, and undo then takes out only "ab".
  if (undo_.valid && undo_.typing && undo_.inserted >= count && caret_ == undo_.start + undo_.inserted) {
    // Taking back what was just typed.
    undo_.inserted -= count;
  } else if (undo_.valid && undo_.typing && undo_.inserted == 0 && caret_ == undo_.start) {
    // With nothing typed left in the record, each further backspace puts its character in front of
    // removed and moves the start left, so a run of them is undone together.
    undo_.removed.insert(0, text_, from, count);
    undo_.start = from;
  } else {
    undo_ = UndoRecord{true, true, from, 0, text_.substr(from, count)};
  }
  Replace(from, count, std::wstring_view());
  MoveCaret(from, false);
  modified_ = true;
}

void ListFieldModel::DeleteForward() {
  if (HasSelection()) {
    ReplaceSelection(std::wstring_view(), true, true);
    return;
  }
  const std::size_t to = Next(caret_);
  if (to == caret_) return;
  const std::size_t count = to - caret_;
  // Repeated forward deletes leave the caret at the record's start, so the characters gather at
  // the end of removed. After typing, inserted is not 0 and a new record begins.
  if (undo_.valid && undo_.typing && caret_ == undo_.start + undo_.inserted && undo_.inserted == 0) {
    undo_.removed.append(text_, caret_, count);
  } else {
    undo_ = UndoRecord{true, true, caret_, 0, text_.substr(caret_, count)};
  }
  Replace(caret_, count, std::wstring_view());
  MoveCaret(caret_, false);
  modified_ = true;
}

bool ListFieldModel::Undo() {
  if (!undo_.valid) return false;
  const UndoRecord record = std::move(undo_);
  std::wstring now = text_.substr(record.start, record.inserted);
  Replace(record.start, record.inserted, record.removed);
  // The record is turned round, so a second undo redoes the edit. If "ab" replaced "X" at 3, undo
  // puts "X" back and stores start 3, inserted 1, removed "ab". It is not marked as typing, so
  // later typing starts a record of its own.
  undo_ = UndoRecord{true, false, record.start, record.removed.size(), std::move(now)};
  anchor_ = record.start;
  MoveCaret(record.start + record.removed.size(), true);
  modified_ = true;
  return true;
}

// Goes back over wrapped display lines until one begins the text or follows a CR LF.
std::size_t ListFieldModel::TextLineStart(std::size_t offset) const {
  std::size_t line = LineFromChar(offset);
  while (line > 0) {
    const std::size_t start = starts_[line];
    if (start >= 2 && text_[start - 2] == L'\r' && text_[start - 1] == L'\n') break;
    --line;
  }
  return starts_[line];
}

// Returns the offset of the CR of the next CR LF, or the text's length if there is none. A lone CR
// or LF does not end a text line, so the search goes on past it.
std::size_t ListFieldModel::BreakAtOrAfter(std::size_t offset) const {
  const std::size_t length = text_.size();
  while (offset < length) {
    const wchar_t* found = std::wmemchr(text_.data() + offset, L'\r', length - offset);
    if (found == nullptr) return length;
    offset = static_cast<std::size_t>(found - text_.data());
    if (offset + 1 < length && text_[offset + 1] == L'\n') return offset;
    ++offset;
  }
  return length;
}

void ListFieldModel::Replace(std::size_t start, std::size_t count, std::wstring_view text) {
  // Only the text lines the edit touches are wrapped again: from the start
  // of the line holding `start` to the end of the line holding the end of
  // what goes (with the break that ends it, which a joined or split CR LF
  // may move). The lines after keep their wrapping, moved by the change in
  // length.
  const std::size_t old_length = text_.size();
  // These bounds and iterators must be taken while text_ and starts_ still describe the old text.
  // Both from and old_to, unless it is the end, are display line starts, so lower_bound lands on
  // them exactly.
  const std::size_t from = TextLineStart(start);
  const std::size_t line_break = BreakAtOrAfter(start + count);
  // A final CR LF's empty line is the text's last line: wrapping up to it
  // wraps to the end.
  const bool to_end = line_break == old_length || line_break + 2 == old_length;
  const std::size_t old_to = to_end ? old_length : line_break + 2;
  const auto first = std::lower_bound(starts_.begin(), starts_.end(), from);
  const auto last = to_end ? starts_.end() : std::lower_bound(first, starts_.end(), old_to);

  text_.replace(start, count, text);
  if (count != 0 || !text.empty()) ++revision_;

  // Inserting 2 characters at offset 5 of "ab\r\ncd\r\nef" gives from 4, old_to 8 and new_to 10.
  // Only the line at 4 is wrapped again, and the start at 8 moves to 10.
  const std::size_t new_to = to_end ? text_.size() : old_to - count + text.size();
  std::vector<std::size_t> wrapped;
  Wrap(from, new_to, wrapped);
  // Offsets are unsigned, so growth and shrinkage are handled apart to keep the difference from
  // going negative.
  if (text.size() >= count) {
    const std::size_t grown = text.size() - count;
    for (auto it = last; it != starts_.end(); ++it) *it += grown;
  } else {
    const std::size_t shrunk = count - text.size();
    for (auto it = last; it != starts_.end(); ++it) *it -= shrunk;
  }
  // Most edits leave the number of display lines as it was.
  const auto old_count = static_cast<std::size_t>(std::distance(first, last));
  const auto index = static_cast<std::size_t>(std::distance(starts_.begin(), first));
  // With equal counts the new starts overwrite the old ones in place, and the rest of the vector
  // need not be shifted. In the other case erase invalidates first, which is why its index was
  // saved.
  if (old_count == wrapped.size()) {
    std::copy(wrapped.begin(), wrapped.end(), first);
  } else {
    starts_.erase(first, last);
    starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(index), wrapped.begin(), wrapped.end());
  }
}

void ListFieldModel::Wrap(std::size_t from, std::size_t to, std::vector<std::size_t>& out) const {
  // `to` is a text line's start or the end of the text; at the end, the
  // text's last line is wrapped too, empty after a final CR LF.
  const std::size_t length = text_.size();
  std::size_t begin = from;
  for (;;) {
    const std::size_t end = BreakAtOrAfter(begin);
    WrapLine(begin, end, out);
    if (end == length) return;
    begin = end + 2;
    // At the end of the text the loop goes on even when begin equals to, which gives the empty
    // line after a final CR LF its start.
    if (begin >= to && to < length) return;
  }
}

void ListFieldModel::WrapLine(std::size_t begin, std::size_t end, std::vector<std::size_t>& out) const {
  out.push_back(begin);
  if (wrap_width_ <= 0) return;
  std::size_t line_start = begin;
  std::size_t after_blank = begin;  // where the line may break, past blanks
  int x = 0;
  int x_after_blank = 0;
  std::size_t p = begin;
  while (p < end) {
    const int width = WidthAt(p);
    if (IsBlank(text_[p])) {
      // Blanks hang past the edge rather than start a line.
      x += width;
      ++p;
      after_blank = p;
      x_after_blank = x;
      continue;
    }
    // Requiring p to be past line_start lets a character wider than the line stand alone;
    // otherwise the loop would never advance.
    if (x + width > wrap_width_ && p > line_start) {
      if (after_blank > line_start) {
        // The word that does not fit goes whole onto the next line.
        line_start = after_blank;
        // x keeps the width of the part of the word already passed. With 10 per character and a
        // width of 50, "aaa bbb" overflows at offset 5: the new line starts at 4 and x becomes 50
        // - 40 = 10.
        x -= x_after_blank;
      } else {
        // A word longer than the line is cut where the width ends.
        line_start = p;
        x = 0;
      }
      after_blank = line_start;
      x_after_blank = 0;
      out.push_back(line_start);
      // p has not moved, so the same character is tested again against the new line.
      continue;
    }
    x += width;
    p = Next(p);
  }
}

}  // namespace zoruka::win32
