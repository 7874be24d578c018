// The list field as assistive technology (a screen reader) reads it.
#pragma once

#include <QAccessible>
#include <QString>
#include <QTextBlock>

#include <utility>

#include "app/text_field_accessible.h"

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
class MemoAccessible : public TextFieldAccessible {
 public:
  explicit MemoAccessible(TMemo* memo);

  QAccessible::State state() const override;

  void selection(int selection_index, int* start_offset, int* end_offset) const override;
  int selectionCount() const override;
  void addSelection(int start_offset, int end_offset) override;
  void removeSelection(int selection_index) override;
  void setSelection(int selection_index, int start_offset, int end_offset) override;
  int cursorPosition() const override;
  void setCursorPosition(int position) override;

  using TextFieldAccessible::text;
  QString text(int start_offset, int end_offset) const override;
  int characterCount() const override;

  QRect characterRect(int offset) const override;
  void scrollToSubstring(int start_index, int end_index) override;

  void deleteText(int start_offset, int end_offset) override;
  void insertText(int offset, const QString& text) override;
  void replaceText(int start_offset, int end_offset, const QString& text) override;

  // Where the text line holding `offset` starts, and where it ends: the
  // offset of its line break, or the character count for the last line.
  int LineStart(int offset) const;
  int LineEnd(int offset) const;

 protected:
  bool IsReadOnly() const override;
  int NearestPlace(const QPoint& point) const override;
  // The lines around `offset`: a query on a long list costs a few lines, not
  // the whole text.
  std::pair<int, int> Context(int offset) const override;

 private:
  TMemo* Memo() const;

  // Puts `text` in place of the range the way the field takes a paste.
  void Insert(int start_offset, int end_offset, const QString& text);
};

}  // namespace zoruka::app
