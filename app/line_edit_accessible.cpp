/*
 * Answers a screen reader from the live widget, keeping no copy of its text, caret or selection.
 * Offsets count UTF-16 units of the displayed text; those the reader passes go through Clamp,
 * except in characterRect, which gives an empty rectangle when out of range. Deleting, inserting
 * and replacing all end in Replace, which, like setting the value, leaves a read-only field
 * unchanged.
 */
#include "app/line_edit_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QRect>
#include <QVariant>

namespace zoruka::app {

LineEditAccessible::LineEditAccessible(QLineEdit* edit) : TextFieldAccessible(edit, QAccessible::EditableText) {}

QLineEdit* LineEditAccessible::Edit() const { return static_cast<QLineEdit*>(widget()); }

QAccessible::State LineEditAccessible::state() const {
  QAccessible::State state = TextFieldAccessible::state();
  // Every echo mode but Normal counts as a password, the one that shows nothing included.
  if (Edit()->echoMode() != QLineEdit::Normal) state.passwordEdit = true;
  return state;
}

bool LineEditAccessible::IsReadOnly() const { return Edit()->isReadOnly(); }

QString LineEditAccessible::text(QAccessible::Text type) const {
  QString text = TextFieldAccessible::text(type);
  if (type == QAccessible::Description && text.isEmpty()) text = Edit()->placeholderText();
  return text;
}

void LineEditAccessible::setText(QAccessible::Text type, const QString& text) {
  if (type != QAccessible::Value) {
    TextFieldAccessible::setText(type, text);
    return;
  }
  if (!IsReadOnly()) Edit()->setText(text);
}

int LineEditAccessible::characterCount() const { return static_cast<int>(Edit()->displayText().size()); }

QString LineEditAccessible::text(int start_offset, int end_offset) const {
  const int start = Clamp(start_offset);
  const int end = Clamp(end_offset);
  if (end <= start) return {};
  return Edit()->displayText().mid(start, end - start);
}

void LineEditAccessible::selection(int selection_index, int* start_offset, int* end_offset) const {
  *start_offset = *end_offset = 0;
  // A field has at most one selection, index 0; any other index, or no selection, gives 0 and 0.
  if (selection_index != 0 || !Edit()->hasSelectedText()) return;
  *start_offset = Edit()->selectionStart();
  *end_offset = Edit()->selectionEnd();
}

int LineEditAccessible::selectionCount() const { return Edit()->hasSelectedText() ? 1 : 0; }

void LineEditAccessible::addSelection(int start_offset, int end_offset) { setSelection(0, start_offset, end_offset); }

void LineEditAccessible::removeSelection(int selection_index) {
  if (selection_index == 0) Edit()->deselect();
}

void LineEditAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
  if (selection_index != 0) return;
  const int start = Clamp(start_offset);
  // The field takes a start and a length, and a negative length selects backwards: offsets 5 and 2
  // give length -3, with the caret left at 2.
  Edit()->setSelection(start, Clamp(end_offset) - start);
}

int LineEditAccessible::cursorPosition() const { return Edit()->cursorPosition(); }

void LineEditAccessible::setCursorPosition(int position) { Edit()->setCursorPosition(Clamp(position)); }

QRect LineEditAccessible::characterRect(int offset) const {
  const QLineEdit* edit = Edit();
  const QString shown = edit->displayText();
  if (offset < 0 || offset >= shown.size()) return {};
  // Only the caret's place is public, in the middle of the rectangle the
  // field gives for it: the field's margins, alignment and scrolling are in
  // it. Every other place is measured from there.
  const QRect caret = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  const QFontMetrics metrics(edit->font());
  const int caret_x = caret.x() + caret.width() / 2;
  // With the caret after 3 characters at x = 40 and each character 8 wide, offset 1 gives left 40
  // + 8 - 24 = 24 and right 40 + 16 - 24 = 32.
  const int left = caret_x + metrics.horizontalAdvance(shown.left(offset)) -
                   metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
  const int right = caret_x + metrics.horizontalAdvance(shown.left(offset + 1)) -
                    metrics.horizontalAdvance(shown.left(edit->cursorPosition()));
  if (right <= left) return {};
  const QRect rect(left, caret.top(), right - left, caret.height());
  return QRect(edit->mapToGlobal(rect.topLeft()), rect.size());
}

int LineEditAccessible::NearestPlace(const QPoint& point) const {
  QLineEdit* edit = Edit();
  const QPoint inside = edit->mapFromGlobal(point);
  // The point is in screen coordinates, and -1 means outside the field. Inside, the result is a
  // caret place between characters, so it can equal the text's length.
  if (!edit->rect().contains(inside)) return -1;
  return edit->cursorPositionAt(inside);
}

// This really moves the caret: it stays at the start of the range, and any selection is lost.
void LineEditAccessible::scrollToSubstring(int start_index, int end_index) {
  // The field shows the caret: put it at the far end, then at the start.
  Edit()->setCursorPosition(Clamp(end_index));
  Edit()->setCursorPosition(Clamp(start_index));
}

void LineEditAccessible::Replace(int start_offset, int end_offset, const QString& text) {
  if (IsReadOnly()) return;
  const int start = Clamp(start_offset);
  // A reversed range is treated as empty: offsets 5 and 2 remove nothing and insert at 5.
  const int end = qMax(start, Clamp(end_offset));
  // Setting the whole text also clears the undo history and the selection and moves the caret to
  // the end.
  Edit()->setText(Edit()->text().replace(start, end - start, text));
}

void LineEditAccessible::deleteText(int start_offset, int end_offset) { Replace(start_offset, end_offset, {}); }

void LineEditAccessible::insertText(int offset, const QString& text) { Replace(offset, offset, text); }

void LineEditAccessible::replaceText(int start_offset, int end_offset, const QString& text) {
  Replace(start_offset, end_offset, text);
}

}  // namespace zoruka::app
