// What the window's text fields have in common as a screen reader reads them.
#pragma once

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <utility>

namespace zoruka::app {

// A text field whose text, caret, selection and characters' places a reader
// asks for, and edits through its own calls.
//
// Both fields show their text in one font and one colour, so the text is
// one attribute run from its first offset to its last: a reader that builds
// a line from the runs it is told about (Orca does) gets the whole line, its
// last character included, wherever it asks.
class TextFieldAccessible : public QAccessibleWidget,
                            public QAccessibleTextInterface,
                            public QAccessibleEditableTextInterface {
 public:
  TextFieldAccessible(QWidget* field, QAccessible::Role role);

  void* interface_cast(QAccessible::InterfaceType type) override;
  QAccessible::State state() const override;

  // The value is the text itself, as the reader's text calls read it.
  QString text(QAccessible::Text type) const override;
  using QAccessibleTextInterface::text;

  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                           int* end_offset) const override;
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                          int* end_offset) const override;
  QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                       int* end_offset) const override;
  QString attributes(int offset, int* start_offset, int* end_offset) const override;
  int offsetAtPoint(const QPoint& point) const override;

 protected:
  int Clamp(int offset) const;

  virtual bool IsReadOnly() const = 0;

  // The place between two characters nearest to the screen point `point`,
  // or -1 when the point is outside the field's text area.
  virtual int NearestPlace(const QPoint& point) const = 0;

  // The piece of the text, [first, last), that holds every answer about
  // boundaries around `offset`: the whole text unless a field can say less.
  virtual std::pair<int, int> Context(int offset) const;

 private:
  enum class Side { kBefore, kAt, kAfter };
  QString AroundOffset(Side side, int offset, QAccessible::TextBoundaryType boundary, int* start_offset,
                       int* end_offset) const;
};

}  // namespace zoruka::app
