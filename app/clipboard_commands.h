// The Paste and Copy total commands, on the window's two fields.
#pragma once

class QLineEdit;
class QPlainTextEdit;
class QString;

namespace zoruka::app {

// Replaces the list field's whole text in one operation.
using ReplaceListText = void (*)(QPlainTextEdit* list, const QString& text);

// Replaces the list field's whole text with the clipboard's text as it
// stands: no line break is changed on the way. A clipboard without text
// leaves the field empty. Nothing is reported. The text goes in through
// `replace` when given (the window's own bulk set); else the field is
// cleared and the text inserted in one piece, the caret after it. The
// paste cannot be undone.
void PasteReplacing(QPlainTextEdit* list, ReplaceListText replace = nullptr);

// Selects the total field's whole text and puts it on the clipboard. The
// text stays selected and the focus stays where it was. An empty field
// leaves the clipboard as it was.
void CopyWholeText(QLineEdit* total);

}  // namespace zoruka::app
