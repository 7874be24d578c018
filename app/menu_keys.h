// Menu shortcuts before the focused control's own keys.
#pragma once

#include <QObject>

class QWidget;

namespace zoruka::app {

// Qt offers a key to the focused widget first (ShortcutOverride), and its
// text fields claim Ctrl+C and Ctrl+V there, so a menu item with one of those
// keys would never fire while a field has the focus. Installed on the
// application, this filter declines that claim for every key that an item
// of `window` carries, inside that window only: the item runs its command
// and the field never sees the key.
class MenuKeysFirst : public QObject {
  Q_OBJECT

 public:
  explicit MenuKeysFirst(QWidget* window);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace zoruka::app
