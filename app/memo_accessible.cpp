#include "app/memo_accessible.h"

#include <QMimeData>
#include <QStringView>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <optional>
#include <utility>

#include "app/memo.h"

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

QAccessibleInterface* MakeAccessible(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String(TMemo::staticMetaObject.className())) return nullptr;
  if (auto* memo = qobject_cast<TMemo*>(object)) return new MemoAccessible(memo);
  return nullptr;
}

QAccessible::UpdateHandler next_handler = nullptr;

// The field's document tells of its edits with the characters it holds
// inside, U+2028 and U+2029 among them; the reader hears the inserted text
// as the text lines have it. Every other notice passes as it is.
void TellReader(QAccessibleEvent* event) {
  QAccessibleEvent* told = event;
  std::optional<QAccessibleTextInsertEvent> insert;
  std::optional<QAccessibleTextUpdateEvent> update;
  auto* memo = qobject_cast<TMemo*>(event->object());
  QAccessibleTextInterface* text = nullptr;
  if (memo != nullptr && (event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextUpdated)) {
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo)) {
      text = accessible->textInterface();
    }
  }
  if (text != nullptr && event->type() == QAccessible::TextInserted) {
    const auto* inserted = static_cast<const QAccessibleTextInsertEvent*>(event);
    const int from = inserted->changePosition();
    insert.emplace(memo, from, text->text(from, from + static_cast<int>(inserted->textInserted().size())));
    told = &*insert;
  } else if (text != nullptr && event->type() == QAccessible::TextUpdated) {
    const auto* updated = static_cast<const QAccessibleTextUpdateEvent*>(event);
    const int from = updated->changePosition();
    update.emplace(memo, from, updated->textRemoved(),
                   text->text(from, from + static_cast<int>(updated->textInserted().size())));
    told = &*update;
  }
  if (next_handler != nullptr) {
    next_handler(told);
    return;
  }
  // Without a handler Qt hands the notice to the platform's bridge.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(told);
  QAccessible::installUpdateHandler(&TellReader);
}

}  // namespace

void InstallMemoAccessible() {
  static const bool installed = [] {
    QAccessible::installFactory(&MakeAccessible);
    next_handler = QAccessible::installUpdateHandler(&TellReader);
    return true;
  }();
  (void)installed;
}

MemoAccessible::MemoAccessible(TMemo* memo) : QAccessibleWidget(memo, QAccessible::EditableText) {}

TMemo* MemoAccessible::Memo() const { return static_cast<TMemo*>(widget()); }

bool MemoAccessible::Packed() const { return Memo()->packed_; }

QChar MemoAccessible::CharacterBefore(const QTextBlock& block) const {
  if (Memo()->may_have_marks_) {
    const int mark = block.userState();
    if (mark >= 0 && mark <= 0xFFFF && TMemo::IsForeignBreak(static_cast<char16_t>(mark))) {
      return QChar(static_cast<char16_t>(mark));
    }
  }
  return QChar(u'\n');
}

void* MemoAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
  if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MemoAccessible::state() const {
  QAccessible::State state = QAccessibleWidget::state();
  state.multiLine = true;
  state.selectableText = true;
  if (Memo()->isReadOnly()) {
    state.readOnly = true;
  } else {
    state.editable = true;
  }
  return state;
}

QString MemoAccessible::text(QAccessible::Text type) const {
  if (type == QAccessible::Value) return text(0, characterCount());
  return QAccessibleWidget::text(type);
}

int MemoAccessible::characterCount() const { return Memo()->document()->characterCount() - 1; }

int MemoAccessible::Clamp(int offset) const { return qBound(0, offset, characterCount()); }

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
      text += CharacterBefore(block);
      ++at;
    }
  }
  if (Packed()) text.replace(QChar(QChar::LineSeparator), QChar(u'\n'));
  return text;
}

int MemoAccessible::LineStart(int offset) const {
  QTextBlock block = Memo()->document()->findBlock(Clamp(offset));
  int local = Clamp(offset) - block.position();
  const bool packed = Packed();
  for (;;) {
    if (packed && local > 0) {
      const qsizetype at = block.text().lastIndexOf(QChar(QChar::LineSeparator), local - 1);
      if (at >= 0) return block.position() + static_cast<int>(at) + 1;
    }
    const QTextBlock previous = block.previous();
    if (!previous.isValid() || CharacterBefore(block) == u'\n') return block.position();
    block = previous;
    local = block.length() - 1;
  }
}

int MemoAccessible::LineEnd(int offset) const {
  QTextBlock block = Memo()->document()->findBlock(Clamp(offset));
  int local = Clamp(offset) - block.position();
  const bool packed = Packed();
  for (;;) {
    if (packed) {
      const qsizetype at = block.text().indexOf(QChar(QChar::LineSeparator), local);
      if (at >= 0) return block.position() + static_cast<int>(at);
    }
    const QTextBlock next = block.next();
    if (!next.isValid() || CharacterBefore(next) == u'\n') return block.position() + block.length() - 1;
    block = next;
    local = 0;
  }
}

QString MemoAccessible::AroundOffset(Side side, int offset, QAccessible::TextBoundaryType boundary,
                                     int* start_offset, int* end_offset) const {
  *start_offset = *end_offset = -1;
  // Qt's conventions for offsets that stand for a place.
  if (offset == -2) offset = cursorPosition();
  if (offset == -1) offset = characterCount();
  if (offset < 0 || offset > characterCount()) return {};
  // No boundary Qt knows crosses a line break but the line's own, so the
  // line before and the line after, each with its break, are all the context
  // any answer needs.
  int first = 0;
  int last = characterCount();
  if (boundary != QAccessible::NoBoundary) {
    first = LineStart(offset);
    if (first > 0) first = LineStart(first - 1);
    last = LineEnd(offset);
    if (last < characterCount()) last = LineEnd(last + 1);
    if (last < characterCount()) ++last;
  }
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
  if (start >= 0) *start_offset = start + first;
  if (end >= 0) *end_offset = end + first;
  return found;
}

QString MemoAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                         int* end_offset) const {
  return AroundOffset(Side::kBefore, offset, boundary, start_offset, end_offset);
}

QString MemoAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                     int* end_offset) const {
  return AroundOffset(Side::kAt, offset, boundary, start_offset, end_offset);
}

QString MemoAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                                        int* end_offset) const {
  return AroundOffset(Side::kAfter, offset, boundary, start_offset, end_offset);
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
  cursor.clearSelection();
  Memo()->setTextCursor(cursor);
}

void MemoAccessible::setSelection(int selection_index, int start_offset, int end_offset) {
  if (selection_index != 0) return;
  QTextCursor cursor = Memo()->textCursor();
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
  if (offset < 0 || offset >= characterCount()) return {};
  QTextCursor place(memo->document());
  place.setPosition(offset);
  QRect rect = memo->cursorRect(place);
  // As wide as the step to the next place, when that is on the same display line.
  place.setPosition(offset + 1);
  const QRect next = memo->cursorRect(place);
  if (next.top() == rect.top() && next.left() > rect.left()) rect.setRight(next.left() - 1);
  return QRect(memo->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int MemoAccessible::offsetAtPoint(const QPoint& point) const {
  const TMemo* memo = Memo();
  const QPoint inside = memo->viewport()->mapFromGlobal(point);
  if (!memo->viewport()->rect().contains(inside)) return -1;
  // The field finds the nearest place between two characters; the character
  // under the point is the one after it or the one before.
  const int place = memo->cursorForPosition(inside).position();
  for (const int offset : {place, place - 1}) {
    if (characterRect(offset).contains(point)) return offset;
  }
  return -1;
}

void MemoAccessible::scrollToSubstring(int /*start_index*/, int /*end_index*/) {
  // The plain-text field offers no way to show a range without moving the
  // caret there; the reader's own caret commands do that.
}

QString MemoAccessible::attributes(int /*offset*/, int* start_offset, int* end_offset) const {
  // One font and one colour throughout.
  *start_offset = 0;
  *end_offset = characterCount();
  return {};
}

void MemoAccessible::Insert(int start_offset, int end_offset, const QString& text) {
  TMemo* memo = Memo();
  if (memo->isReadOnly()) return;
  setSelection(0, start_offset, end_offset);
  QMimeData data;
  data.setText(text);
  memo->insertFromMimeData(&data);
}

void MemoAccessible::deleteText(int start_offset, int end_offset) {
  TMemo* memo = Memo();
  if (memo->isReadOnly()) return;
  setSelection(0, start_offset, end_offset);
  memo->textCursor().removeSelectedText();
}

void MemoAccessible::insertText(int offset, const QString& text) { Insert(offset, offset, text); }

void MemoAccessible::replaceText(int start_offset, int end_offset, const QString& text) {
  Insert(start_offset, end_offset, text);
}

}  // namespace zoruka::app
