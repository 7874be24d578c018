// The list field as assistive technology (a screen reader) reads it.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QTextBlock>

class TMemo;

namespace zoruka::app {

// The field's text for a screen reader is its text lines joined by "\n",
// whatever the document does inside: shared paragraphs separated by U+2028,
// paragraph breaks, and a break from the user's text that a block's user
// state keeps. Every line break and every character is one position of the
// document, so the reader's offsets, caret and selection are the cursor's
// positions; only the characters at the breaks are told apart.
//
// Lines are the text lines, not the wrapped display lines: a number wider
// than the field is read whole.
class MemoAccessible : public QAccessibleWidget,
                       public QAccessibleTextInterface,
                       public QAccessibleEditableTextInterface {
 public:
  explicit MemoAccessible(TMemo* memo);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;
  QString text(QAccessible::Text type) const override;

  void selection(int selection_index, int* start_offset, int* end_offset) const override;
  int selectionCount() const override;
  void addSelection(int start_offset, int end_offset) override;
  void removeSelection(int selection_index) override;
  void setSelection(int selection_index, int start_offset, int end_offset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;

  QString text(int start_offset, int end_offset) const override;
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                           int* end_offset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                          int* end_offset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                       int* end_offset) const override;
  int characterCount() const override;

  QRect characterRect(int offset) const override;
  int offsetAtPoint(const QPoint& point) const override;
  void scrollToSubstring(int start_index, int end_index) override;
  QString attributes(int offset, int* start_offset, int* end_offset) const override;

  void deleteText(int start_offset, int end_offset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start_offset, int end_offset, const QString& text) override;

  // Where the text line holding `offset` starts, and where it ends: the
  // offset of its line break, or the character count for the last line.
  int LineStart(int offset) const;
  int LineEnd(int offset) const;

 private:
  TMemo* Memo() const;
  int Clamp(int offset) const;

  // The field's U+2028 are line breaks (it shares paragraphs).
  bool Packed() const;
  // What the paragraph break before `block` is in the text: "\n", or the
  // user's own line-separating character that began the block.
  QChar CharacterBefore(const QTextBlock& block) const;

  // Asks Qt's own boundary rules, run on the lines around `offset` only, so
  // that a query on a long list costs a few lines, not the whole text.
  enum class Side { kBefore, kAt, kAfter };
  QString AroundOffset(Side side, int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                       int* end_offset) const;

  // Puts `text` in place of the range the way the field takes a paste.
  void Insert(int start_offset, int end_offset, const QString& text);
};

// Makes every TMemo answer with MemoAccessible. Once is enough; later calls
// do nothing.
void InstallMemoAccessible();

}  // namespace zoruka::app
