// A one-line field, the total among them, as a screen reader reads it.
#pragma once

#include <QAccessible>
#include <QString>

#include "app/text_field_accessible.h"

class QLineEdit;

namespace zoruka::app {

// Answers as Qt's own interface for the field does (its role, name, value,
// caret, selection and edits), with the text told as one attribute run: Qt's
// tells of an empty run at each offset, from which a reader that builds the
// line from runs reads all but its last character.
//
// The text is the one the field shows: a field that hides what is typed
// gives its mask characters, or nothing.
class LineEditAccessible : public TextFieldAccessible {
 public:
  explicit LineEditAccessible(QLineEdit* edit);

  QAccessible::State state() const override;
  // With no description of its own, a field is described by its
  // placeholder text.
  QString text(QAccessible::Text type) const override;
  void setText(QAccessible::Text type, const QString& text) override;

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

 protected:
  bool IsReadOnly() const override;
  int NearestPlace(const QPoint& point) const override;

 private:
  QLineEdit* Edit() const;

  // Puts `text` in place of the range, as Qt's interface does: the field's
  // text set anew.
  void Replace(int start_offset, int end_offset, const QString& text);
};

}  // namespace zoruka::app
