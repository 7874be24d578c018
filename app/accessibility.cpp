#include "app/accessibility.h"

#include <QAccessible>
#include <QLineEdit>
#include <QObject>
#include <QString>

#include <optional>

#include "app/line_edit_accessible.h"
#include "app/memo.h"
#include "app/memo_accessible.h"

namespace zoruka::app {

namespace {

// Qt asks with the class name of each class of the object in turn, from the
// most derived, until a factory answers.
QAccessibleInterface* MakeAccessible(const QString& class_name, QObject* object) {
  if (class_name == QLatin1String(TMemo::staticMetaObject.className())) {
    if (auto* memo = qobject_cast<TMemo*>(object)) return new MemoAccessible(memo);
  } else if (class_name == QLatin1String(QLineEdit::staticMetaObject.className())) {
    // A spin box's own field is read through the spin box, as Qt has it.
    auto* edit = qobject_cast<QLineEdit*>(object);
    if (edit != nullptr && edit->objectName() != QLatin1String("qt_spinbox_lineedit")) {
      return new LineEditAccessible(edit);
    }
  }
  return nullptr;
}

QAccessible::UpdateHandler next_handler = nullptr;

// The list's document tells of its edits with the characters it holds
// inside, U+2028 and U+2029 among them; the reader hears the inserted text
// as the text lines have it. Every other notice passes as it is.
void TellReader(QAccessibleEvent* event) {
  QAccessibleEvent* told = event;
  std::optional<QAccessibleTextInsertEvent> insert;
  std::optional<QAccessibleTextUpdateEvent> update;
  auto* memo = qobject_cast<TMemo*>(event->object());
  QAccessibleTextInterface* text = nullptr;
  if (memo != nullptr && (event->type() == QAccessible::TextInserted || event->type() == QAccessible::TextUpdated)) {
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(memo)) {
      text = accessible->textInterface();
    }
  }
  if (text != nullptr && event->type() == QAccessible::TextInserted) {
    const auto* inserted = static_cast<const QAccessibleTextInsertEvent*>(event);
    const int from = inserted->changePosition();
    insert.emplace(memo, from, text->text(from, from + static_cast<int>(inserted->textInserted().size())));
    told = &*insert;
  } else if (text != nullptr && event->type() == QAccessible::TextUpdated) {
    const auto* updated = static_cast<const QAccessibleTextUpdateEvent*>(event);
    const int from = updated->changePosition();
    update.emplace(memo, from, updated->textRemoved(),
                   text->text(from, from + static_cast<int>(updated->textInserted().size())));
    told = &*update;
  }
  if (next_handler != nullptr) {
    next_handler(told);
    return;
  }
  // Without a handler Qt hands the notice to the platform's bridge.
  QAccessible::installUpdateHandler(nullptr);
  QAccessible::updateAccessibility(told);
  QAccessible::installUpdateHandler(&TellReader);
}

}  // namespace

void InstallAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&MakeAccessible);
    next_handler = QAccessible::installUpdateHandler(&TellReader);
    return true;
  }();
  (void)installed;
}

}  // namespace zoruka::app
