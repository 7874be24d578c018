#include "app/text_field_accessible.h"

#include <QRect>

namespace zoruka::app {

namespace {

// A piece of the text on its own, so that Qt's own rules for characters,
// words, sentences and lines can be asked about it.
class TextPiece : public QAccessibleTextInterface {
 public:
  explicit TextPiece(QString text) : text_(std::move(text)) {}

  QString text(int start_offset, int end_offset) const override {
    return text_.mid(start_offset, end_offset - start_offset);
  }
  int characterCount() const override { return static_cast<int>(text_.size()); }

  void selection(int /*selection_index*/, int* start_offset, int* end_offset) const override {
    *start_offset = *end_offset = 0;
  }
  int selectionCount() const override { return 0; }
  void addSelection(int /*start_offset*/, int /*end_offset*/) override {}
  void removeSelection(int /*selection_index*/) override {}
  void setSelection(int /*selection_index*/, int /*start_offset*/, int /*end_offset*/) override {}
  int cursorPosition() const override { return 0; }
  void setCursorPosition(int /*position*/) override {}
  QRect characterRect(int /*offset*/) const override { return {}; }
  int offsetAtPoint(const QPoint& /*point*/) const override { return -1; }
  void scrollToSubstring(int /*start_index*/, int /*end_index*/) override {}
  QString attributes(int /*offset*/, int* start_offset, int* end_offset) const override {
    *start_offset = *end_offset = -1;
    return {};
  }

 private:
  QString text_;
};

}  // namespace

TextFieldAccessible::TextFieldAccessible(QWidget* field, QAccessible::Role role) : QAccessibleWidget(field, role) {}

void* TextFieldAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State TextFieldAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.selectableText = true;
  if (IsReadOnly()) {
    state.readOnly = true;
  } else {
    state.editable = true;
  }
  return state;
}

QString TextFieldAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return text(0, characterCount());
  return QAccessibleWidget::text(type);
}

int TextFieldAccessible::Clamp(int offset) const { return qBound(0, offset, characterCount()); }

std::pair<int, int> TextFieldAccessible::Context(int /*offset*/) const { return {0, characterCount()}; }

QString TextFieldAccessible::AroundOffset(Side side, int offset, QAccessible::TextBoundaryType boundary,
                                          int* start_offset, int* end_offset) const {
  *start_offset = *end_offset = -1;
  // Qt's conventions for offsets that stand for a place.
  if (offset == -2) offset = cursorPosition();
  if (offset == -1) offset = characterCount();
  if (offset < 0 || offset > characterCount()) return {};
  // At the very end Qt's rules for words and sentences look for the item's
  // end forever, the program hung with them; the item there is the last one,
  // as the line there is the last line.
  if (side == Side::kAt && offset == characterCount() && offset > 0 &&
      (boundary == QAccessible::WordBoundary || boundary == QAccessible::SentenceBoundary)) {
    --offset;
  }
  const auto [first, last] = boundary == QAccessible::NoBoundary ? std::pair(0, characterCount()) : Context(offset);
  const TextPiece piece(text(first, last));
  int start = -1;
  int end = -1;
  QString found;
  switch (side) {
    case Side::kBefore:
      found = piece.textBeforeOffset(offset - first, boundary, &start, &end);
      break;
    case Side::kAt:
      found = piece.textAtOffset(offset - first, boundary, &start, &end);
      break;
    case Side::kAfter:
      found = piece.textAfterOffset(offset - first, boundary, &start, &end);
      break;
  }
  // Qt's rules give one end alone when nothing comes before; no answer has
  // one end.
  if (start < 0 || end < 0) return {};
  *start_offset = start + first;
  *end_offset = end + first;
  return found;
}

QString TextFieldAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                              int* end_offset) const {
  return AroundOffset(Side::kBefore, offset, boundary, start_offset, end_offset);
}

QString TextFieldAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                          int* end_offset) const {
  return AroundOffset(Side::kAt, offset, boundary, start_offset, end_offset);
}

QString TextFieldAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                             int* end_offset) const {
  return AroundOffset(Side::kAfter, offset, boundary, start_offset, end_offset);
}

QString TextFieldAccessible::attributes(int /*offset*/, int* start_offset, int* end_offset) const {
  *start_offset = 0;
  *end_offset = characterCount();
  return {};
}

int TextFieldAccessible::offsetAtPoint(const QPoint& point) const {
  // The field finds the nearest place between two characters; the character
  // under the point is the one after it or the one before.
  const int place = NearestPlace(point);
  if (place < 0) return -1;
  for (const int offset : {place, place - 1}) {
    if (characterRect(offset).contains(point)) return offset;
  }
  return -1;
}

}  // namespace zoruka::app
