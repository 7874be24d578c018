// The real open-file dialog, driven from a timer while Execute runs it.
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <functional>

#include "app/open_dialog.h"
#include "tests/support/modal_watcher.h"

namespace {

using zoruka::app::TOpenDialog;

struct DialogParts {
  QDialog* dialog = nullptr;
  QFileDialog* files = nullptr;
  QCheckBox* read_only = nullptr;
  QLineEdit* name = nullptr;
};

// Waits in the dialog's own event loop for it to come up, then runs `act`
// on it once. Should `act` leave it open (a failed check returns early), the
// dialog is cancelled so that Execute returns and the test can report.
class DialogDriver {
 public:
  explicit DialogDriver(std::function<void(const DialogParts&)> act)
      : watcher_([](QWidget* w) {
                   return qobject_cast<QDialog*>(w) != nullptr &&
                          w->objectName() == QLatin1String(zoruka::app::kOpenDialogName);
                 },
                 [this, act = std::move(act)](QWidget* w) { acted_ = Drive(static_cast<QDialog*>(w), act); }) {}

  // The dialog came up with every part the test drives, found by its object
  // name, and `act` ran on it. A part not found fails the test rather than
  // leaving the action out, which would let a test of Cancel pass unseen.
  bool ran() const { return watcher_.ran() && acted_; }

 private:
  static bool Drive(QDialog* dialog, const std::function<void(const DialogParts&)>& act) {
    DialogParts parts;
    parts.dialog = dialog;
    parts.files = dialog->findChild<QFileDialog*>(QLatin1String(zoruka::app::kOpenFileDialogName));
    parts.read_only = dialog->findChild<QCheckBox*>(QLatin1String(zoruka::app::kReadOnlyBoxName));
    // Qt's own name for the file dialog's name box.
    if (parts.files != nullptr) parts.name = parts.files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    // Typing behaves as for a user only in the active window: the file
    // dialog follows a typed path differently while its name box has no focus.
    dialog->activateWindow();
    if (!QTest::qWaitForWindowActive(dialog) || parts.files == nullptr || parts.read_only == nullptr ||
        parts.name == nullptr) {
      return false;
    }
    act(parts);
    return true;
  }

  bool acted_ = false;
  zoruka::test_support::ModalWatcher watcher_;
};

void TypeName(const DialogParts& parts, const QString& text) {
  parts.name->setFocus();
  parts.name->selectAll();
  // keyClicks takes Latin-1 only; a key event with text takes any name.
  for (const QChar c : text) QTest::sendKeyEvent(QTest::Click, parts.name, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

void PressOk(const DialogParts& parts) { QTest::keyClick(parts.name, Qt::Key_Return); }

}  // namespace

class OpenDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void cancelChangesNothing_data();
  void cancelChangesNothing();
  void acceptsTypedName_data();
  void acceptsTypedName();
  void remembersNameAndReadOnlyBetweenUses_data();
  void remembersNameAndReadOnlyBetweenUses();
  void appearsCentredAndModal();

 private:
  QTemporaryDir dir_;
};

void OpenDialogTest::cancelChangesNothing_data() {
  QTest::addColumn<int>("how");
  QTest::newRow("Escape key") << 0;
  QTest::newRow("Cancel button") << 1;
  QTest::newRow("window closed") << 2;
}

void OpenDialogTest::cancelChangesNothing() {
  QFETCH(int, how);
  const QString before = dir_.filePath(QStringLiteral("before.txt"));
  TOpenDialog dialog;
  dialog.FileName = before;
  dialog.ReadOnly = true;

  DialogDriver driver([&](const DialogParts& parts) {
    // Changes made before cancelling must not stick.
    parts.read_only->setChecked(false);
    TypeName(parts, dir_.filePath(QStringLiteral("other.txt")));
    if (how == 0) {
      QTest::keyClick(parts.name, Qt::Key_Escape);
    } else if (how == 1) {
      auto* buttons = parts.files->findChild<QDialogButtonBox*>();
      QVERIFY(buttons != nullptr);
      buttons->button(QDialogButtonBox::Cancel)->click();
    } else {
      parts.dialog->close();
    }
  });

  QVERIFY(!dialog.Execute());
  QVERIFY(driver.ran());
  QCOMPARE(dialog.FileName, before);
  QVERIFY(dialog.ReadOnly);
}

void OpenDialogTest::acceptsTypedName_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("create");

  QTest::newRow("missing file") << "no such file.txt" << false;
  // The folder need not exist either; the open that follows reports it.
  QTest::newRow("missing folder") << "no such folder/list.txt" << false;
  QTest::newRow("existing file") << "list.txt" << true;
  QTest::newRow("japanese name") << "合計.txt" << false;
}

void OpenDialogTest::acceptsTypedName() {
  QFETCH(QString, name);
  QFETCH(bool, create);
  QVERIFY(dir_.isValid());
  const QString path = dir_.filePath(name);
  if (create) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1\n2\n");
  }

  TOpenDialog dialog;
  DialogDriver driver([&](const DialogParts& parts) {
    TypeName(parts, path);
    PressOk(parts);
  });

  QVERIFY(dialog.Execute());
  QVERIFY(driver.ran());
  QCOMPARE(dialog.FileName, path);
  QVERIFY(QDir::isAbsolutePath(dialog.FileName));
}

// The first use is empty; each OK is remembered, Cancel is not, and the box
// shows the state of the last OK.
void OpenDialogTest::remembersNameAndReadOnlyBetweenUses_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("missing file") << "missing-list.txt";
  QTest::newRow("missing folder") << "missing-folder/list.txt";
}

void OpenDialogTest::remembersNameAndReadOnlyBetweenUses() {
  QFETCH(QString, name);
  const QString path = dir_.filePath(name);
  TOpenDialog dialog;

  QString first_name = QStringLiteral("unset");
  bool first_box = true;
  {
    DialogDriver driver([&](const DialogParts& parts) {
      first_name = parts.name->text();
      first_box = parts.read_only->isChecked();
      parts.read_only->setChecked(true);
      TypeName(parts, path);
      PressOk(parts);
    });
    QVERIFY(dialog.Execute());
    QVERIFY(driver.ran());
  }
  QVERIFY(first_name.isEmpty());
  QVERIFY(!first_box);
  QCOMPARE(dialog.FileName, path);
  QVERIFY(dialog.ReadOnly);

  QStringList second_selection;
  bool second_box = false;
  {
    DialogDriver driver([&](const DialogParts& parts) {
      second_selection = parts.files->selectedFiles();
      second_box = parts.read_only->isChecked();
      parts.read_only->setChecked(false);
      QTest::keyClick(parts.name, Qt::Key_Escape);
    });
    QVERIFY(!dialog.Execute());
    QVERIFY(driver.ran());
  }
  QCOMPARE(second_selection, QStringList{path});
  QVERIFY(second_box);
  QVERIFY(dialog.ReadOnly);

  bool third_box = false;
  {
    // OK on the pre-filled name gives back the same full path.
    DialogDriver driver([&](const DialogParts& parts) {
      third_box = parts.read_only->isChecked();
      PressOk(parts);
    });
    QVERIFY(dialog.Execute());
    QVERIFY(driver.ran());
  }
  QVERIFY(third_box);
  QCOMPARE(dialog.FileName, path);
  QVERIFY(dialog.ReadOnly);
}

void OpenDialogTest::appearsCentredAndModal() {
  QWidget owner;
  owner.resize(145, 256);
  owner.move(200, 107);
  owner.show();
  QVERIFY(QTest::qWaitForWindowExposed(&owner));

  QRect frame;
  QRect free;
  bool modal = false;
  QString title = QStringLiteral("unset");
  QWidget* parent = nullptr;
  TOpenDialog dialog;
  DialogDriver driver([&](const DialogParts& parts) {
    frame = parts.dialog->frameGeometry();
    free = parts.dialog->screen()->availableGeometry();
    modal = parts.dialog->windowModality() == Qt::ApplicationModal &&
            QGuiApplication::modalWindow() == parts.dialog->windowHandle();
    title = parts.dialog->windowTitle();
    parent = parts.dialog->parentWidget();
    QTest::keyClick(parts.name, Qt::Key_Escape);
  });
  QVERIFY(!dialog.Execute(&owner));
  QVERIFY(driver.ran());

  QVERIFY(modal);
  QCOMPARE(title, QCoreApplication::translate("QFileDialog", "Open"));
  QCOMPARE(parent, &owner);
  QVERIFY(frame.width() > 0 && frame.height() > 0);
  QCOMPARE(frame.left(), free.left() + (free.width() - frame.width()) / 2);
  QCOMPARE(frame.top(), free.top() + (free.height() - frame.height()) / 3);
}

QTEST_MAIN(OpenDialogTest)
#include "open_dialog_test.moc"
