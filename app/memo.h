// The list field: a multi-line text field whose text is a column of numbers.
#pragma once

#include <QPlainTextEdit>
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <string_view>

class QKeyEvent;
class QMimeData;
class QTextBlock;

// Wraps at word boundaries (anywhere inside a word wider than the field),
// scrolls vertically only, takes Enter as a new line and lets Tab move on.
//
// Its text is a sequence of text lines, the way the file or the clipboard
// gave them: the wrapping is display only. Text() joins the lines with
// CR LF, the field's own line break.
class TMemo : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TMemo(QWidget* parent = nullptr);

  // The whole text, lines joined by CR LF. Costs no layout, so it stays fast
  // on a list of a million lines.
  QString Text() const;

  // The whole text as UTF-8, lines joined by LF: what the Calculate command
  // reads its lines from. No layout either.
  QByteArray LinesUtf8() const;

  // Selects the text line `line` (from 1) of LinesUtf8, the whole of it and
  // not its paragraph, and scrolls it into view; the focus stays where it
  // is. A number beyond the last line selects nothing.
  void SelectLine(std::size_t line);

  enum class Caret { kAtStart, kAtEnd };

  // Replaces the whole text in one operation: drawn once, afterwards, with no
  // undo record of the old text. The caret goes to the start, as when a file
  // is loaded, or to the end, as after pasting into the emptied field; the
  // view follows it.
  void SetText(const QString& text, Caret caret = Caret::kAtStart);

  // Text from UTF-8 bytes as they stand: a byte-order mark at the start is
  // kept as a character (QString::fromUtf8 would drop it), so that it stays
  // part of the first line.
  static QString FromUtf8(std::string_view bytes);

  // Line-separating characters other than CR and LF that the document cannot
  // keep inside a paragraph. Each becomes a paragraph break on the way in; a
  // block that begins after one keeps that character in its user state, so
  // that Text() gives the line back whole.
  static bool IsForeignBreak(char16_t c) noexcept;

  // What the document's paragraph break before `block` is in the text: a
  // line break, "\n", or the user's own line-separating character that
  // began the block.
  QChar BreakBefore(const QTextBlock& block) const;

  // Whether the document's U+2028 are line breaks, lines sharing
  // paragraphs, rather than characters of a line.
  bool SharesParagraphs() const noexcept { return packed_; }

  // Puts `text` in place of the selection as a paste does.
  void InsertAsPasted(const QString& text);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void insertFromMimeData(const QMimeData* source) override;

 private:
  QString Joined(QStringView line_break) const;

  // Puts `content` in place of the whole document, as one edit without
  // undo, drawn once afterwards. `packed`: its U+2028 are line breaks.
  void Replace(const QString& content, bool packed);

  // Makes every line a paragraph of its own again, leaving U+2028 free to be
  // a character of a line.
  void Unpack();

  // Marks the blocks after `first` that a foreign break in `inserted` began.
  void MarkForeignBreaks(int first_block, const QString& inserted);

  // U+2028 in the document stands for a line break (see SetText).
  bool packed_ = false;
  bool may_have_marks_ = false;
};
