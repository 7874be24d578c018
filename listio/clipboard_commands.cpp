#include "listio/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

namespace zoruka::listio {

void PasteReplacing(QPlainTextEdit* list, ReplaceListText replace) {
  // text() is empty when the clipboard holds no text, which is how such a
  // clipboard leaves the list empty.
  const QString text = QGuiApplication::clipboard()->text();
  if (replace != nullptr) {
    replace(list, text);
    return;
  }
  // Clear, then insert at the caret, the way a paste into an emptied field
  // goes: the clear drops the old undo history, the insert is one undo step
  // back to the empty field, and the caret ends after the text. Measured
  // against setPlainText on a million lines it costs about the same time
  // and some 60 MiB more for the undo record.
  list->clear();
  list->insertPlainText(text);
}

void CopyWholeText(QLineEdit* total) {
  total->selectAll();
  // A copy of an empty selection is no copy, as with the field's own Copy;
  // setText("") would instead take away whatever the clipboard held.
  const QString text = total->text();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

}  // namespace zoruka::listio
