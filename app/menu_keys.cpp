/*
 * Looks up each ShortcutOverride key among the window's actions as they are at that moment, so a
 * changed shortcut or enabled state counts from the next key press.
 */
#include "app/menu_keys.h"

#include <QAction>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>

namespace zoruka::app {

MenuKeysFirst::MenuKeysFirst(QWidget* window) : QObject(window), window_(window) {}

bool MenuKeysFirst::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::ShortcutOverride) return false;
  const auto* widget = qobject_cast<QWidget*>(watched);
  // An application-wide filter also sees objects that are not widgets, and other windows such as
  // dialogs, whose fields keep their keys.
  if (widget == nullptr || widget->window() != window_) return false;
  const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
  const auto actions = window_->findChildren<QAction*>();
  for (const QAction* action : actions) {
    if (action->isEnabled() && !action->shortcut().isEmpty() &&
        action->shortcut().matches(pressed) == QKeySequence::ExactMatch) {
      // Left unaccepted, the override lets the shortcut map run the item.
      event->ignore();
      return true;
    }
  }
  return false;
}

}  // namespace zoruka::app
