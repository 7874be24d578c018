/*
 * Answers a screen reader straight from the field's document and text cursor, keeping no copy of
 * text or caret. Offsets passed in to read, select or edit are clamped to the range from 0 to
 * characterCount() and then serve as document positions. Context() builds on LineStart() and
 * LineEnd() to bound the piece that the base class searches for words, sentences and lines. Edits
 * first make the range the field's selection and then act on it, so they move the user's caret
 * too.
 */
#include "app/memo_accessible.h"

#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include "app/memo.h"

namespace zoruka::app {

MemoAccessible::MemoAccessible(TMemo* memo) : TextFieldAccessible(memo, QAccessible::EditableText) {}

// The cast holds because the constructor accepts nothing but a TMemo.
TMemo* MemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

QAccessible::State MemoAccessible::state() const {
  QAccessible::State state = TextFieldAccessible::state();
  state.multiLine = true;
  return state;
}

bool MemoAccessible::IsReadOnly() const { return Memo()->isReadOnly(); }

// QTextDocument counts the separator that ends its last block as a character, so an empty field
// has a count of 1 there and 0 here.
int MemoAccessible::characterCount() const { return Memo()->document()->characterCount() - 1; }

QString MemoAccessible::text(int start_offset, int end_offset) const {
  const int start = Clamp(start_offset);
  const int end = Clamp(end_offset);
  if (end <= start) return {};
  // Block by block, not through a text cursor: a cursor lays out the
  // paragraph it is put in, and a reader's queries over a long list would
  // lay out every paragraph they touch.
  QString text;
  text.reserve(end - start);
  QTextBlock block = Memo()->document()->findBlock(start);
  int at = start;
  // With blocks "12" and "345", text(1, 4) takes "2", then the break at 2, then "3". The clamped
  // end is at most the last block's own break, so next() is not asked for a block past the last.
  while (at < end) {
    const int block_start = block.position();
    const int block_break = block_start + block.length() - 1;
    if (at < block_break) {
      const int stop = qMin(end, block_break);
      text += QStringView(block.text()).mid(at - block_start, stop - at);
      at = stop;
    }
    if (at < end) {
      block = block.next();
      text += Memo()->BreakBefore(block);
      ++at;
    }
  }
  if (Memo()->SharesParagraphs()) text.replace(QChar(QChar::LineSeparator), QChar(u'\n'));
  return text;
}

int MemoAccessible::LineStart(int offset) const {
  QTextBlock block = Memo()->document()->findBlock(Clamp(offset));
  int local = Clamp(offset) - block.position();
  const bool packed = Memo()->SharesParagraphs();
  for (;;) {
    // A break at the offset itself ends this line, so the search begins one before it: in "12",
    // U+2028, "345", offset 2 gives 0 and offset 5 gives 3. At local 0 the search would start from
    // -1, which Qt counts from the end of the string.
    if (packed && local > 0) {
      const qsizetype at = block.text().lastIndexOf(QChar(QChar::LineSeparator), local - 1);
      if (at >= 0) return block.position() + static_cast<int>(at) + 1;
    }
    const QTextBlock previous = block.previous();
    // A block begun by the user's own separator continues the same text line, so the walk goes on
    // into the block before.
    if (!previous.isValid() || Memo()->BreakBefore(block) == u'\n') return block.position();
    block = previous;
    local = block.length() - 1;
  }
}

int MemoAccessible::LineEnd(int offset) const {
  QTextBlock block = Memo()->document()->findBlock(Clamp(offset));
  int local = Clamp(offset) - block.position();
  const bool packed = Memo()->SharesParagraphs();
  for (;;) {
    if (packed) {
      // Unlike LineStart(), this search includes the offset itself: on a break, the answer is that
      // break.
      const qsizetype at = block.text().indexOf(QChar(QChar::LineSeparator), local);
      if (at >= 0) return block.position() + static_cast<int>(at);
    }
    const QTextBlock next = block.next();
    if (!next.isValid() || Memo()->BreakBefore(next) == u'\n') return block.position() + block.length() - 1;
    block = next;
    local = 0;
  }
}

std::pair<int, int> MemoAccessible::Context(int offset) const {
  // No boundary Qt knows crosses a line break but the line's own, so the
  // line before and the line after, each with its break, are all the context
  // any answer needs.
  int first = LineStart(offset);
  // One before the line's start is the previous line's break, which belongs to that line.
  if (first > 0) first = LineStart(first - 1);
  int last = LineEnd(offset);
  if (last < characterCount()) last = LineEnd(last + 1);
  // Takes in the following line's break as well. For "1\n22\n333\n4" and offset 3 the result is
  // {0, 9}.
  if (last < characterCount()) ++last;
  return {first, last};
}

void MemoAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
  *start_offset = *end_offset = 0;
  const QTextCursor cursor = Memo()->textCursor();
  if (selection_index != 0 || !cursor.hasSelection()) return;
  *start_offset = cursor.selectionStart();
  *end_offset = cursor.selectionEnd();
}

int MemoAccessible::selectionCount() const { return Memo()->textCursor().hasSelection() ? 1 : 0; }

void MemoAccessible::addSelection(int start_offset, int end_offset) { setSelection(0, start_offset, end_offset); }

void MemoAccessible::removeSelection(int selection_index) {
  if (selection_index != 0) return;
  QTextCursor cursor = Memo()->textCursor();
  // textCursor() returns a copy, so the field changes only once the cursor is set back; the caret
  // stays where it was.
  cursor.clearSelection();
  Memo()->setTextCursor(cursor);
}

void MemoAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
  if (selection_index != 0) return;
  QTextCursor cursor = Memo()->textCursor();
  // The anchor goes to the start offset and the caret to the end offset, so a reversed range
  // leaves the caret in front.
  cursor.setPosition(Clamp(start_offset));
  cursor.setPosition(Clamp(end_offset), QTextCursor::KeepAnchor);
  Memo()->setTextCursor(cursor);
}

int MemoAccessible::cursorPosition() const { return Memo()->textCursor().position(); }

void MemoAccessible::setCursorPosition(int position) {
  QTextCursor cursor = Memo()->textCursor();
  cursor.setPosition(Clamp(position));
  Memo()->setTextCursor(cursor);
}

QRect MemoAccessible::characterRect(int offset) const {
  const TMemo* memo = Memo();
  // offsetAtPoint() may ask about -1 or the end of the text; the empty rectangle contains no
  // point.
  if (offset < 0 || offset >= characterCount()) return {};
  QTextCursor place(memo->document());
  place.setPosition(offset);
  QRect rect = memo->cursorRect(place);
  // As wide as the step to the next place, when that is on the same display line.
  place.setPosition(offset + 1);
  const QRect next = memo->cursorRect(place);
  // QRect's right edge is inclusive: left 10 and next left 17 give a width of 7. Before a wrap or
  // break the caret's own width remains.
  if (next.top() == rect.top() && next.left() > rect.left()) rect.setRight(next.left() - 1);
  return QRect(memo->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int MemoAccessible::NearestPlace(const QPoint& point) const {
  const TMemo* memo = Memo();
  const QPoint inside = memo->viewport()->mapFromGlobal(point);
  if (!memo->viewport()->rect().contains(inside)) return -1;
  return memo->cursorForPosition(inside).position();
}

void MemoAccessible::scrollToSubstring(int /*start_index*/, int /*end_index*/) {
  // The plain-text field offers no way to show a range without moving the
  // caret there; the reader's own caret commands do that.
}

void MemoAccessible::Insert(int start_offset, int end_offset, const QString& text) {
  TMemo* memo = Memo();
  if (memo->isReadOnly()) return;
  setSelection(0, start_offset, end_offset);
  memo->InsertAsPasted(text);
}

void MemoAccessible::deleteText(int start_offset, int end_offset) {
  TMemo* memo = Memo();
  // Edits through a QTextCursor ignore the widget's read-only flag, so it has to be checked here,
  // before the selection moves.
  if (memo->isReadOnly()) return;
  setSelection(0, start_offset, end_offset);
  memo->textCursor().removeSelectedText();
}

void MemoAccessible::insertText(int offset, const QString& text) { Insert(offset, offset, text); }

void MemoAccessible::replaceText(int start_offset, int end_offset, const QString& text) {
  Insert(start_offset, end_offset, text);
}

}  // namespace zoruka::app
