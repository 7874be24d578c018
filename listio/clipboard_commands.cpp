#include "listio/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace zoruka::listio {

void PasteReplacing(QPlainTextEdit* list) {
  // One bulk replacement instead of clearing and inserting at the caret:
  // the result is the same text, but an insert records an undo step per
  // line, which for a million-line column costs seconds and a great deal of
  // memory. text() is empty when the clipboard holds no text, which is how
  // a clipboard without text empties the list.
  list->setPlainText(QGuiApplication::clipboard()->text());
}

void CopyWholeText(QLineEdit* total) {
  total->selectAll();
  // A copy of an empty selection is no copy, as with the field's own Copy;
  // setText("") would instead take away whatever the clipboard held.
  const QString text = total->text();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

}  // namespace zoruka::listio
