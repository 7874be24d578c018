// What the list field holds and does, apart from any window: its UTF-16
// text as given (CR LF is its only line break; a lone CR or LF is a
// character), the display lines the text wraps into at a width, the caret
// and the selection, edits within a limit, and one level of undo. Offsets
// count UTF-16 units, as the edit control's messages do; the line messages
// count display lines, as a word-wrapping edit control's do.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zoruka::win32 {

// The advance of one character in pixels, given by the font in use.
class CharWidths {
 public:
  virtual ~CharWidths() = default;
  virtual int Width(char32_t c) = 0;
};

class ListFieldModel {
 public:
  explicit ListFieldModel(CharWidths& widths) : widths_(widths) { starts_.push_back(0); }

  // The whole text, replaced: caret at 0, no undo, not modified. Not limited.
  void SetText(std::wstring text);
  const std::wstring& Text() const { return text_; }
  std::size_t Length() const { return text_.size(); }

  // Re-wraps at `width` pixels; 0 or less wraps nothing (a field not yet
  // sized would otherwise cut every character onto a line of its own).
  void SetWrapWidth(int width);
  void Rewrap();
  int WrapWidth() const { return wrap_width_; }

  // Display lines.
  std::size_t LineCount() const { return starts_.size(); }
  std::size_t LineStart(std::size_t line) const { return starts_[line]; }
  // Where the line's text ends: before its CR LF, or at the next line's start.
  std::size_t LineEnd(std::size_t line) const;
  std::size_t LineFromChar(std::size_t offset) const;
  // The line the caret shows on: at the end of a wrapped line after End or
  // a click past its text, else the line its offset starts.
  std::size_t CaretLine() const;

  // x in pixels of `offset` within its display line `line`, and the offset
  // nearest to x on it (never inside a surrogate pair or CR LF).
  int XOfOffset(std::size_t line, std::size_t offset) const;
  std::size_t OffsetAtX(std::size_t line, int x) const;

  // Selection: the anchor stays, the caret moves; the selected span is
  // between them in either order.
  std::size_t Anchor() const { return anchor_; }
  std::size_t Caret() const { return caret_; }
  std::size_t SelectionStart() const { return anchor_ < caret_ ? anchor_ : caret_; }
  std::size_t SelectionEnd() const { return anchor_ < caret_ ? caret_ : anchor_; }
  bool HasSelection() const { return anchor_ != caret_; }
  // EM_SETSEL's rules: a start of -1 takes the selection away, an end of -1
  // (or any negative) is the end of the text; the caret goes to `end`.
  void SetSelection(long long start, long long end);
  // The caret to `offset`; the anchor with it unless `extend`.
  void MoveCaret(std::size_t offset, bool extend, bool at_line_end = false);

  enum class Move { kLeft, kRight, kUp, kDown, kHome, kEnd, kTextHome, kTextEnd, kWordLeft, kWordRight, kPageUp, kPageDown };
  void Apply(Move move, bool extend, std::size_t page_lines = 1);

  // Where Ctrl+Left and Ctrl+Right go from `offset`: the start of a word
  // (with the blanks after it) or of a line break.
  std::size_t WordLeftOf(std::size_t offset) const;
  std::size_t WordRightOf(std::size_t offset) const;

  // The text line (between CR LFs) holding `offset`: where it starts, and
  // where its CR LF is (the text's length when it has none).
  std::size_t TextLineStart(std::size_t offset) const;
  std::size_t BreakAtOrAfter(std::size_t offset) const;

  // Counts the changes of the text, so that a change can be told from none.
  unsigned long long Revision() const { return revision_; }

  // The word around `offset`, for a double click.
  void SelectWordAt(std::size_t offset);

  // Replaces the selection with `text`, cut to the limit (true when cut).
  // `typed` joins it to the undo of the typing just before it.
  bool ReplaceSelection(std::wstring_view text, bool can_undo = true, bool typed = false);
  // Backspace and Delete: the selection, else one character (a surrogate
  // pair or a CR LF being one).
  void DeleteBackward();
  void DeleteForward();

  bool CanUndo() const { return undo_.valid; }
  // Undoes the last edit; the next undo redoes it.
  bool Undo();
  void EmptyUndo() { undo_ = UndoRecord{}; }

  void SetLimit(std::size_t limit) { limit_ = limit; }
  std::size_t Limit() const { return limit_; }
  bool Modified() const { return modified_; }
  void SetModified(bool modified) { modified_ = modified; }

  // The step over one character from `offset`: surrogate pairs and CR LF whole.
  std::size_t Next(std::size_t offset) const;
  std::size_t Previous(std::size_t offset) const;
  // The character at `offset` and its width (0 for a break or control).
  int WidthAt(std::size_t offset) const;

  // The default limit of a multi-line edit control.
  static constexpr std::size_t kDefaultLimit = 32767;

 private:
  struct UndoRecord {
    bool valid = false;
    bool typing = false;  // more typing may join it
    std::size_t start = 0;
    std::size_t inserted = 0;  // units now at start
    std::wstring removed;      // what they replaced
  };

  void Replace(std::size_t start, std::size_t count, std::wstring_view text);
  void Wrap(std::size_t from, std::size_t to, std::vector<std::size_t>& out) const;
  void WrapLine(std::size_t begin, std::size_t end, std::vector<std::size_t>& out) const;
  bool IsWordChar(std::size_t offset) const;

  CharWidths& widths_;
  std::wstring text_;
  // The first offset of each display line, ascending; never empty.
  std::vector<std::size_t> starts_;
  int wrap_width_ = 0;
  std::size_t anchor_ = 0;
  std::size_t caret_ = 0;
  bool caret_at_line_end_ = false;
  int goal_x_ = -1;  // kept over Up and Down
  std::size_t limit_ = kDefaultLimit;
  bool modified_ = false;
  UndoRecord undo_;
  unsigned long long revision_ = 0;
};

}  // namespace zoruka::win32
