#include "app/clipboard_commands.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>
#include <QTextCursor>
#include <QTextDocument>

namespace zoruka::app {

void PasteReplacing(QPlainTextEdit* list, ReplaceListText replace) {
  // text() is empty when the clipboard holds no text, which is how such a
  // clipboard leaves the list empty.
  const QString text = QGuiApplication::clipboard()->text();
  if (replace != nullptr) {
    replace(list, text);
    return;
  }
  // Clear, then insert at the caret, the way a paste into an emptied field
  // goes: the view and the caret start afresh and the caret ends after the
  // text. The insert goes to the document with its undo record off: that
  // record would cost a step per line, on a million lines some 60 MiB and
  // a fifth more time, to take the field back to empty.
  list->clear();
  QTextDocument* const document = list->document();
  const bool undo = document->isUndoRedoEnabled();
  document->setUndoRedoEnabled(false);
  QTextCursor cursor(document);
  cursor.insertText(text);
  document->setUndoRedoEnabled(undo);
  list->moveCursor(QTextCursor::End);
}

void CopyWholeText(QLineEdit* total) {
  total->selectAll();
  // A copy of an empty selection is no copy, as with the field's own Copy;
  // setText("") would instead take away whatever the clipboard held.
  const QString text = total->text();
  if (!text.isEmpty()) QGuiApplication::clipboard()->setText(text);
}

}  // namespace zoruka::app
