/*
 * Passes text between the system clipboard and UTF-8 strings, converting through QString each way,
 * so malformed UTF-8 put on the clipboard becomes replacement characters.
 */
#include "app/clipboard_commands.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QString>

namespace zoruka::app {

std::string ClipboardText() {
  const QByteArray text = QGuiApplication::clipboard()->text().toUtf8();
  return std::string(text.constData(), static_cast<std::size_t>(text.size()));
}

void SetClipboardText(std::string_view text) {
  QGuiApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace zoruka::app
