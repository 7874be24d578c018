#include "app/memo.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QScrollBar>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QtMath>

#include <algorithm>
#include <climits>

#include "listio/line_breaks.h"

namespace {

// With word wrapping, laying out a line looks ahead to the next place where
// it may break; inside a run of text with no such place every line scans to
// the end of the run, so a paragraph of one long word lays out in time that
// grows with the square of its length (minutes for a million digits). A run
// that long has nowhere to break but anywhere, so such a paragraph is laid
// out breaking anywhere: the same lines for the long run, in linear time;
// shorter words in the same paragraph may then be cut at the edge as well.
constexpr int kLongestWordWrapped = 1024;

bool HasOverlongWord(const QTextBlock& block) {
  if (block.length() <= kLongestWordWrapped) return false;
  const QString text = block.text();
  int run = 0;
  for (const QChar c : text) {
    run = c.isSpace() ? 0 : run + 1;
    if (run > kLongestWordWrapped) return true;
  }
  return false;
}

// The plain-text layout, except that a paragraph holding an overlong word is
// laid out breaking anywhere. Qt's layout reads the wrap mode from the
// document for every paragraph and lays a paragraph out again after each
// edit of it, so both places are taken over for such paragraphs: the
// bounding rectangle (which every view asks for before it draws or scrolls)
// and the change notice.
class ListLayout : public QPlainTextDocumentLayout {
 public:
  explicit ListLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {}

  QRectF blockBoundingRect(const QTextBlock& block) const override {
    if (block.isValid() && block.layout()->lineCount() == 0 && HasOverlongWord(block)) {
      const_cast<ListLayout*>(this)->LayOutAnywhere(block);
    }
    return QPlainTextDocumentLayout::blockBoundingRect(block);
  }

  void documentChanged(int from, int removed, int added) override {
    QTextDocument* doc = document();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + removed + added - 1));
    // The base lays out an edited paragraph at once only when the edit stayed
    // inside it; every other change only clears layouts, which the bounding
    // rectangle above then makes again.
    if (first == last && doc->blockCount() == block_count_ && first.isValid() && first.length() > 0 &&
        HasOverlongWord(first)) {
      const qreal old_height = QPlainTextDocumentLayout::blockBoundingRect(first).height();
      LayOutAnywhere(first);
      if (QPlainTextDocumentLayout::blockBoundingRect(first).height() == old_height) {
        emit updateBlock(first);
      } else {
        emit update(QRectF(0., -doc->documentMargin(), 1000000000., 1000000000.));
      }
      return;
    }
    QPlainTextDocumentLayout::documentChanged(from, removed, added);
    block_count_ = doc->blockCount();
  }

 private:
  // The base's paragraph layout with one change, the wrap mode.
  void LayOutAnywhere(const QTextBlock& block) {
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    QTextOption option = doc->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout->setTextOption(option);
    // The layout's width is private to the base; the frame is as wide as it
    // for a wrapping field.
    qreal width = frameBoundingRect(nullptr).width();
    if (width <= 0) width = qreal(INT_MAX);
    width -= 2 * margin;
    qreal height = 0;
    layout->beginLayout();
    for (;;) {
      QTextLine line = layout->createLine();
      if (!line.isValid()) break;
      line.setLeadingIncluded(true);
      line.setLineWidth(width);
      line.setPosition(QPointF(margin, height));
      height += line.height();
      if (line.leading() < 0) height += qCeil(line.leading());
    }
    layout->endLayout();
    const int lines_before = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != lines_before) emit documentSizeChanged(documentSize());
  }

  int block_count_ = 1;
};

constexpr int kNoMark = -1;

}  // namespace

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent) {
  auto* doc = new QTextDocument(this);
  doc->setDocumentLayout(new ListLayout(doc));
  setDocument(doc);
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Always there, so that the text width never changes with the length of
  // the list: a change of width lays out every paragraph again, which costs
  // seconds and hundreds of megabytes on a million lines.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  setTabChangesFocus(true);
}

QString TMemo::FromUtf8(std::string_view bytes) {
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

bool TMemo::IsForeignBreak(char16_t c) noexcept {
  return c == u'\u2029' || c == u'\uFDD0' || c == u'\uFDD1';
}

QChar TMemo::BreakBefore(const QTextBlock& block) const {
  if (may_have_marks_) {
    const int mark = block.userState();
    if (mark >= 0 && mark <= 0xFFFF && IsForeignBreak(static_cast<char16_t>(mark))) {
      return QChar(static_cast<char16_t>(mark));
    }
  }
  return QChar(u'\n');
}

QString TMemo::Text() const { return Joined(u"\r\n"); }

QByteArray TMemo::LinesUtf8() const { return Joined(u"\n").toUtf8(); }

namespace {

void ReplaceAll(QString& text, QChar what, QStringView by) {
  if (by.size() == 1) {
    text.replace(what, by.front());
  } else {
    text.replace(what, by.toString());
  }
}

bool HasLineSeparator(const QString& text) { return text.contains(QChar(QChar::LineSeparator)); }

// A paragraph of the document costs some microseconds and a few hundred
// bytes whatever its length, so a million one-number paragraphs take seconds
// to make. Lines set in one piece therefore share paragraphs, up to this
// many lines or characters in each, separated inside one by U+2028, which
// the layout breaks at as it breaks between paragraphs; a line break at the
// very end stays a paragraph break, so that the caret has its empty line.
constexpr int kLinesPerParagraph = 32;
constexpr qsizetype kCharsPerParagraph = 2048;

QString Packed(const QString& text) {
  QString packed(text.size(), Qt::Uninitialized);
  const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = p + text.size();
  QChar* out = packed.data();
  int lines = 0;
  qsizetype chars = 0;
  while (p != end) {
    if (!zoruka::listio::IsLineBreak(*p)) {
      *out++ = QChar(*p++);
      ++chars;
      continue;
    }
    p += zoruka::listio::LineBreakLength(p, end);
    if (p == end || lines + 1 >= kLinesPerParagraph || chars >= kCharsPerParagraph) {
      *out++ = QChar(u'\n');
      lines = 0;
      chars = 0;
    } else {
      *out++ = QChar(QChar::LineSeparator);
      ++lines;
    }
  }
  packed.truncate(out - packed.constData());
  return packed;
}

}  // namespace

QString TMemo::Joined(QStringView line_break) const {
  const QTextDocument* doc = document();
  QString text;
  if (!may_have_marks_) {
    // The raw text separates paragraphs by U+2029 and holds no CR or LF.
    text = doc->toRawText();
    ReplaceAll(text, QChar(QChar::ParagraphSeparator), line_break);
    if (packed_) ReplaceAll(text, QChar(QChar::LineSeparator), line_break);
    return text;
  }
  for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
    if (block != doc->begin()) {
      const QChar brk = BreakBefore(block);
      if (brk == u'\n') {
        text += line_break;
      } else {
        text += brk;
      }
    }
    QString piece = block.text();
    if (packed_) ReplaceAll(piece, QChar(QChar::LineSeparator), line_break);
    text += piece;
  }
  return text;
}

void TMemo::SelectLine(std::size_t line) {
  // Each line break of the joined text, and each character, is one position
  // of the document (a paragraph break, a U+2028 of shared paragraphs or a
  // foreign break alike), so the text's offsets are the cursor's.
  const QString text = Joined(u"\n");
  const char16_t* const begin = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = begin + text.size();
  const char16_t* start = begin;
  // The line breaks Calculate splits at.
  for (std::size_t n = 1; n < line; ++n) {
    start = zoruka::listio::FindLineBreakPlain(start, end);
    if (start == end) return;
    start += zoruka::listio::LineBreakLength(start, end);
  }
  const char16_t* const stop = zoruka::listio::FindLineBreakPlain(start, end);
  // The caret at the line's start, so that a line wider than the field shows
  // from its beginning.
  QTextCursor selection(document());
  selection.setPosition(static_cast<int>(stop - begin));
  selection.setPosition(static_cast<int>(start - begin), QTextCursor::KeepAnchor);
  setTextCursor(selection);
  ensureCursorVisible();
}

void TMemo::SetText(const QString& text, Caret caret) {
  // A text that holds U+2028 itself, or a break the document turns into a
  // paragraph, goes in one line a paragraph, where such characters keep
  // their meaning.
  const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
  const char16_t* const end = p + text.size();
  const bool pack =
      std::find_if(p, end, [](char16_t c) { return c == QChar::LineSeparator || IsForeignBreak(c); }) == end;
  Replace(pack ? Packed(text) : text, pack);
  if (!pack) MarkForeignBreaks(0, text);
  QTextCursor place(document());
  if (caret == Caret::kAtEnd) place.movePosition(QTextCursor::End);
  setTextCursor(place);
}

void TMemo::Replace(const QString& content, bool packed) {
  QTextDocument* doc = document();
  const bool updates = updatesEnabled();
  setUpdatesEnabled(false);
  doc->setUndoRedoEnabled(false);
  // Before the edit: a screen reader is told the new text while it goes in.
  packed_ = packed;
  may_have_marks_ = false;
  {
    QTextCursor all(doc);
    all.select(QTextCursor::Document);
    all.insertText(content);
  }
  doc->setUndoRedoEnabled(true);
  setUpdatesEnabled(updates);
}

void TMemo::Unpack() {
  if (!packed_ || !document()->toRawText().contains(QChar(QChar::LineSeparator))) {
    packed_ = false;
    return;
  }
  // Every line break, U+2028 or paragraph break, is one character, so the
  // caret and the selection keep their positions.
  const QTextCursor before = textCursor();
  const int anchor = before.anchor();
  const int position = before.position();
  const int scroll = verticalScrollBar()->value();
  const QString text = Text();
  Replace(text, false);
  MarkForeignBreaks(0, text);
  QTextCursor after(document());
  after.setPosition(anchor);
  after.setPosition(position, QTextCursor::KeepAnchor);
  setTextCursor(after);
  verticalScrollBar()->setValue(scroll);
}

void TMemo::keyPressEvent(QKeyEvent* event) {
  // Shift+Enter would put U+2028 into the text: a line break on the screen
  // but none in the text. It starts a new line like Enter.
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
      (event->modifiers() & Qt::ShiftModifier)) {
    QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                    event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QPlainTextEdit::keyPressEvent(&plain);
    event->setAccepted(plain.isAccepted());
    return;
  }
  QPlainTextEdit::keyPressEvent(event);
}

void TMemo::insertFromMimeData(const QMimeData* source) {
  const QString text = source != nullptr ? source->text() : QString();
  // A U+2028 of the inserted text is a character of its line, which shared
  // paragraphs could not tell from their line breaks.
  if (HasLineSeparator(text)) Unpack();
  const QTextCursor cursor = textCursor();
  const int first = document()->findBlock(qMin(cursor.anchor(), cursor.position())).blockNumber();
  QPlainTextEdit::insertFromMimeData(source);
  MarkForeignBreaks(first, text);
}

void TMemo::InsertAsPasted(const QString& text) {
  QMimeData pasted;
  pasted.setText(text);
  insertFromMimeData(&pasted);
}

void TMemo::MarkForeignBreaks(int first_block, const QString& inserted) {
  const char16_t* p = reinterpret_cast<const char16_t*>(inserted.constData());
  const char16_t* const end = p + inserted.size();
  if (std::find_if(p, end, IsForeignBreak) == end) return;
  // Every break of the inserted text began one block, in order: CR LF, CR,
  // LF and the foreign breaks alike.
  QTextBlock block = document()->findBlockByNumber(first_block);
  while (p != end && block.isValid()) {
    const char16_t c = *p;
    const bool line_break = zoruka::listio::IsLineBreak(c);
    p += line_break ? zoruka::listio::LineBreakLength(p, end) : 1;
    if (!line_break && !IsForeignBreak(c)) continue;
    block = block.next();
    block.setUserState(IsForeignBreak(c) ? int{c} : kNoMark);
  }
  may_have_marks_ = true;
}
