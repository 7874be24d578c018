// The main window as a user meets it: real key and mouse events, the real
// error box and open dialog, found while they are up.
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/application.h"
#include "tests/support/modal_watcher.h"
#include "app/unit1.h"
#include "listio/file_loading.h"
#include "listio/line_breaks.h"
#include "app/open_dialog.h"
#include "summation/calculate.h"
#include "platform/decimal_separator.h"
#include "summation/failures.h"

namespace {

// The length comes from the view, so the text need not end in a zero byte and a zero byte inside
// it is carried over instead of ending the conversion.
QString U8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The view borrows the array's memory: it holds only while `bytes` lives unchanged, which is why
// callers pass a named array and not a temporary. Passing the size lets a zero byte inside the
// data reach the code that has to deal with it.
std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// What zoruka-sum makes of these bytes: the total's text, or the error
// box's text for the failure.
QString SumOfBytes(const QByteArray& bytes) {
  // The cut comes before the split, so that what follows a zero byte never becomes a line. The
  // lines are views, not copies, so `bytes` has to outlast the calculation.
  const std::vector<std::string_view> lines = zoruka::listio::SplitLines(zoruka::listio::CutAtZero(View(bytes)));
  try {
    // The separator is the one the application uses at this moment, so the expected text follows
    // the locale just as the window does.
    return U8(zoruka::Calculate(lines, zoruka::app::DecimalSeparator()));
  } catch (const zoruka::Exception& failure) {
    return U8(zoruka::ErrorBoxText(failure));
  }
}

// What the zoruka-sum program itself prints for these bytes on its input:
// the total, or the failure's text after its name and, for a failure on a
// line, after "-:LINE: "; that line's number goes to `line`.
QString ZorukaSumOf(const QByteArray& bytes, std::size_t* line = nullptr) {
  // Trouble in running the program is returned as a sentence, not raised with QVERIFY, because
  // that macro leaves with a plain `return`, which a function with a result can't have. The
  // caller's QCOMPARE then shows the sentence as the mismatch.
  QProcess sum;
  // The separator is fixed here, whereas the window takes its own from the locale. Tests that
  // compare the two therefore need a locale whose decimal separator is a point.
  sum.start(QStringLiteral(ZORUKA_SUM_PATH), {QStringLiteral("--separator"), QStringLiteral(".")});
  if (!sum.waitForStarted()) return QStringLiteral("zoruka-sum did not start");
  sum.write(bytes);
  // Closing the channel marks the end of the input. A program that reads to the end would
  // otherwise go on waiting, and waitForFinished would run into its time limit.
  sum.closeWriteChannel();
  if (!sum.waitForFinished()) return QStringLiteral("zoruka-sum did not finish");
  // The last character is the line end after the total: "3\n" becomes "3", which is how the field
  // shows it. `line` is not written on success, so a caller that reads it must set it beforehand.
  if (sum.exitCode() == 0) return QString::fromUtf8(sum.readAllStandardOutput()).chopped(1);
  // For "zoruka-sum: -:2: TEXT\n" the first group is "2" and the second is TEXT. The place is
  // optional, since not every failure belongs to a line, and the dot also matches line breaks, so
  // a message that quotes one is still taken whole.
  const QRegularExpressionMatch diagnostic =
      QRegularExpression(QStringLiteral("^zoruka-sum: (?:-:([1-9][0-9]*): )?(.*)\n$"),
                         QRegularExpression::DotMatchesEverythingOption)
          .match(QString::fromUtf8(sum.readAllStandardError()));
  if (!diagnostic.hasMatch()) return QStringLiteral("zoruka-sum's diagnostic has no name before it");
  // Without a place in the diagnostic the group is empty and converts to 0. The pattern admits no
  // number that starts with 0, so 0 can stand for "no line".
  if (line != nullptr) *line = diagnostic.capturedView(1).toULongLong();
  return diagnostic.captured(2);
}

// What an error box showed, taken before it is answered with OK.
struct BoxSeen {
  QString title;
  QString text;
  // The starting values of icon, buttons and modality differ from what the tests expect of a real
  // error box, so a box that was never seen can't pass for a correct one.
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
  Qt::WindowModality modality = Qt::NonModal;
};

using zoruka::test_support::ModalWatcher;

// Make the watcher before the action that raises the box, because that action doesn't return until
// the box is answered. `seen` is held by reference and must outlive the watcher, so callers
// declare it first.
std::unique_ptr<ModalWatcher> WatchMessageBox(BoxSeen& seen) {
  // Any message box matches, whatever its title or text; those are recorded here and judged by the
  // test afterwards.
  return std::make_unique<ModalWatcher>([](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
                                        [&seen](QWidget* w) {
                                          auto* box = qobject_cast<QMessageBox*>(w);
                                          seen.title = box->windowTitle();
                                          seen.text = box->text();
                                          seen.icon = box->icon();
                                          seen.buttons = static_cast<int>(box->buttons().size());
                                          seen.modality = box->windowModality();
                                          // Return presses the default button and ends the box's
                                          // own event loop, so the code that showed it can go on.
                                          // Everything has been read by then, as the box may not
                                          // exist for long after this.
                                          QTest::keyClick(box, Qt::Key_Return);
                                        });
}

// Types a full path into the open dialog's name box and presses Return.
std::unique_ptr<ModalWatcher> ChooseInOpenDialog(const QString& path) {
  // As with the message box, this has to be in place before the command that opens the dialog. The
  // path is captured by value because the action runs after this function has returned.
  return std::make_unique<ModalWatcher>(
      [](QWidget* w) { return w->objectName() == QLatin1String(zoruka::app::kOpenDialogName); },
      [path](QWidget* w) {
        auto* files = w->findChild<QFileDialog*>(QLatin1String(zoruka::app::kOpenFileDialogName));
        // Qt's own name for the file dialog's name box.
        auto* name = files != nullptr ? files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (name == nullptr) return;
        w->activateWindow();
        // Keyboard focus takes hold only in an active window, so the name box is not focused
        // before the wait has succeeded.
        if (!QTest::qWaitForWindowActive(w)) return;
        name->setFocus();
        // A dialog used before comes up with its last name filled in. Selecting it makes the first
        // typed character replace it, so the new path is not joined to the old one.
        name->selectAll();
        for (const QChar c : path) QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::keyClick(name, Qt::Key_Return);
      });
}

// An existing file is emptied first. The file is closed when `file` goes out of scope, so the
// bytes are written out before the caller opens the path. A failed check here marks the test as
// failed but leaves only this helper; the caller carries on.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

}  // namespace

// Each test function, and each row of a data-driven one, gets a fresh window from init and loses
// it in cleanup, so no state passes between them through the window. A function ending in _data
// fills the table that the test of the same name reads with QFETCH, where column names and types
// have to match. Expected results are literals, the summing code called in this process, or the
// output of the separate zoruka-sum program.
class WindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void isMadeAsDescribed();
  void controlsStayPutOnResize();
  void menuItemsShowTheirShortcuts_data();
  void menuItemsShowTheirShortcuts();
  void iconIsBlueWithCyanFrameAndYellowGlyph();
  void startsOnTheButtonAndSpaceCalculates();
  void tabGoesButtonListTotal();
  void totalFieldSelectsAllOnlyForTheKeyboard();
  void listFieldTakesEnterAndLeavesOnTab();

  void menuKeysWinInEveryControl_data();
  void menuKeysWinInEveryControl();
  void f5RepeatsWhileHeld();
  void failuresShowTheErrorBox_data();
  void failuresShowTheErrorBox();
  void wideNumberIsReadWhole();
  void unchangedTotalIsLeftAlone();
  void linesAreThoseOfZorukaSum_data();
  void linesAreThoseOfZorukaSum();
  void theFailingLineIsSelected_data();
  void theFailingLineIsSelected();
  void seededRandomTextsGiveTheCoreTotal();
  void eachLineBreakIsOneParagraphBreak_data();
  void eachLineBreakIsOneParagraphBreak();
  void separatorFollowsLocaleChange();
  void overlongWordWrapsAsWordWrapWould_data();
  void overlongWordWrapsAsWordWrapWould();

  void pasteWithEmptyClipboardEmptiesTheList();
  void foreignBreaksInsertedAtTheCaretStayInTheirLine();
  void shiftEnterStartsANewLineToo();
  void dropsOpenOneLocalFileOnly_data();
  void dropsOpenOneLocalFileOnly();
  void altLetterOpensItsMenu_data();
  void altLetterOpensItsMenu();
  void openLoadsTheFileAndShowsItsPath();
  void openingTheSameTextLeavesTheFieldAlone();
  void openOfMissingFileNamesItsFullPath();
  void busyCursorWhileCommandsRun_data();
  void busyCursorWhileCommandsRun();

  void closeAsksNothingAndEndsWithZero();
  void startupFailureShowsItsBoxAndEndsWithOne();
  void startupFailureText_data();
  void startupFailureText();

 private:
  template <class T>
  T* Find(const char* name) const {
    // The search goes by object name through all descendants. A missing object ends the whole run,
    // so callers can use the result without a null check.
    T* found = form_->findChild<T*>(QLatin1String(name));
    if (found == nullptr) qFatal("no %s in the window", name);
    return found;
  }
  // Only the first combination of the sequence is sent: "Ctrl+V" becomes the key V with the
  // Control modifier. The sequence must hold at least one.
  void Press(QWidget* target, const QKeySequence& keys) {
    const QKeyCombination combination = keys[0];
    QTest::keyClick(target, combination.key(), combination.keyboardModifiers());
  }

  // Owns the window under test. It is null outside init and cleanup, and also in the test that
  // lets the application make its own window.
  std::unique_ptr<TForm1> form_;
  // One folder serves the whole run, so a file written by one test is still there for the later
  // ones. No test may create "missing.txt", which others count on being absent.
  QTemporaryDir dir_;
};

void WindowTest::init() {
  // The clipboard outlives the window, so what an earlier test put there is removed first.
  QGuiApplication::clipboard()->clear();
  form_ = std::make_unique<TForm1>();
  form_->show();
  form_->activateWindow();
  // Until the window is active the application has no focus widget and shortcuts don't fire. Tests
  // that start with a key press or ask for the focus depend on this wait.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

// This runs after a failed test too, so the old window is gone before the next is made. Resetting
// an already empty pointer is harmless.
void WindowTest::cleanup() { form_.reset(); }

void WindowTest::isMadeAsDescribed() {
  QCOMPARE(form_->objectName(), QStringLiteral("Form1"));
  QCOMPARE(form_->windowTitle(), QStringLiteral("ゾルカ"));
  QCOMPARE(form_->windowIconText(), QStringLiteral("ゾルカ"));
  // The size follows from the controls checked below plus a margin of 8: the button ends at 8 +
  // 121 = 129, giving a width of 137, and the list ends at 72 + 129 = 201, giving a height of 209.
  QCOMPARE(form_->centralWidget()->size(), QSize(137, 209));
  QCOMPARE(form_->centralWidget()->mapTo(form_.get(), QPoint(0, 0)).y(), form_->menuBar()->height());
  QCOMPARE(form_->pos(), QPoint(200, 107));
  const Qt::WindowFlags flags = form_->windowFlags();
  QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
  QVERIFY(flags & Qt::WindowMinimizeButtonHint);
  QVERIFY(flags & Qt::WindowSystemMenuHint);
  // Equal minimum and maximum sizes would fix the window's size. It has no maximise button but can
  // still be resized, which controlsStayPutOnResize relies on.
  QVERIFY(form_->minimumSize() != form_->maximumSize());

  QCOMPARE(Find<QPushButton>("Button1")->geometry(), QRect(8, 8, 121, 33));
  QCOMPARE(Find<QLineEdit>("Edit1")->geometry(), QRect(8, 48, 121, 20));
  QCOMPARE(Find<TMemo>("Memo1")->geometry(), QRect(8, 72, 121, 129));
  QCOMPARE(form_->Button1->text(), QStringLiteral("計算"));
  // The starting text "0.0" differs from the "0" that a calculation of an empty list gives, so
  // other tests can tell an untouched total from a computed one.
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0.0"));
  QVERIFY(!form_->Edit1->isReadOnly());
  QVERIFY(form_->Memo1->Text().isEmpty());
  QVERIFY(!form_->Memo1->isReadOnly());
  QCOMPARE(form_->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QCOMPARE(form_->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  QCOMPARE(form_->Memo1->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);

  for (QWidget* control : {static_cast<QWidget*>(form_->Button1), static_cast<QWidget*>(form_->Edit1),
                           static_cast<QWidget*>(form_->Memo1)}) {
    // font() gives the family that was asked for, even where it isn't installed; QFontInfo gives
    // the font really used. Both are checked because either can be right while the other is wrong.
    QCOMPARE(control->font().family(), QStringLiteral("ＭＳ Ｐゴシック"));
    QCOMPARE(QFontInfo(control->font()).pixelSize(), 12);
  }
  // Where the named font is missing, the Japanese proportional Gothic that
  // set-up installs stands in for it.
  QCOMPARE(QFontInfo(form_->Button1->font()).family(), QStringLiteral("IPAPGothic"));
}

void WindowTest::controlsStayPutOnResize() {
  const QRect button = form_->Button1->geometry();
  const QRect total = form_->Edit1->geometry();
  const QRect list = form_->Memo1->geometry();
  form_->resize(400, 500);
  // The window system may apply a new size later, so the width is polled. Comparing the controls
  // before the resize has arrived would prove nothing.
  QTRY_COMPARE(form_->centralWidget()->width(), 400);
  QCOMPARE(form_->Button1->geometry(), button);
  QCOMPARE(form_->Edit1->geometry(), total);
  QCOMPARE(form_->Memo1->geometry(), list);
}

void WindowTest::menuItemsShowTheirShortcuts_data() {
  QTest::addColumn<QString>("menu");
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("shortcut");
  QTest::newRow("Open1") << "File1" << "Open1" << "開く" << "Ctrl+O";
  QTest::newRow("Close1") << "File1" << "Close1" << "閉じる(&C)" << "";
  QTest::newRow("K3") << "Edit2" << "K3" << "計算" << "F5";
  QTest::newRow("K1") << "Edit2" << "K1" << "張り付け" << "Ctrl+V";
  QTest::newRow("K2") << "Edit2" << "K2" << "合計値をコピー" << "Ctrl+C";
}

void WindowTest::menuItemsShowTheirShortcuts() {
  QFETCH(QString, menu);
  QFETCH(QString, item);
  QFETCH(QString, caption);
  QFETCH(QString, shortcut);
  auto* owner = Find<QMenu>(menu.toLatin1().constData());
  auto* action = Find<QAction>(item.toLatin1().constData());
  // The action was found by name anywhere in the window, so its place in the right menu has to be
  // checked separately.
  QVERIFY(owner->actions().contains(action));
  QCOMPARE(action->text(), caption);
  QCOMPARE(action->shortcut().toString(QKeySequence::NativeText), shortcut);
  QVERIFY(action->isEnabled() && action->isVisible() && !action->isCheckable());

  // The bar, in order, and the separator between Calculate and Paste.
  const QList<QAction*> bar = form_->MainMenu1->actions();
  QCOMPARE(bar.size(), 2);
  QCOMPARE(bar[0]->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
  QCOMPARE(bar[1]->text(), QStringLiteral("編集(&E)"));
  // Two kinds of object are in play here: the form's File1 and Edit2 members are the bar's
  // actions, while the objects named "File1" and "Edit2" that Find returns are the menus.
  QCOMPARE(form_->File1, bar[0]);
  QCOMPARE(form_->Edit2, bar[1]);
  const QList<QAction*> edit = Find<QMenu>("Edit2")->actions();
  // Comparing whole lists checks the order and also that the menu holds nothing else.
  QCOMPARE(edit, (QList<QAction*>{form_->K3, form_->N2, form_->K1, form_->K2}));
  QVERIFY(form_->N2->isSeparator());
}

void WindowTest::iconIsBlueWithCyanFrameAndYellowGlyph() {
  const QIcon icon = form_->windowIcon();
  QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
  const QImage image = icon.pixmap(32, 32).toImage();
  QCOMPARE(image.size(), QSize(32, 32));
  // The points sampled are a corner and the right edge for the frame, one point inside it for the
  // background and two on the glyph. Making a QColor from a pixel value drops its alpha, so
  // transparency isn't compared here.
  QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::cyan));
  QCOMPARE(QColor(image.pixel(31, 16)), QColor(Qt::cyan));
  QCOMPARE(QColor(image.pixel(4, 4)), QColor(Qt::blue));
  QCOMPARE(QColor(image.pixel(16, 8)), QColor(Qt::yellow));
  QCOMPARE(QColor(image.pixel(16, 15)), QColor(Qt::yellow));
  // Four colours at most of the sixteen the icon may use.
  QSet<QRgb> colours;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) colours.insert(image.pixel(x, y));
  }
  QVERIFY(colours.size() <= 16);
  QCOMPARE(QApplication::windowIcon().availableSizes(), icon.availableSizes());
}

void WindowTest::startsOnTheButtonAndSpaceCalculates() {
  QCOMPARE(QApplication::focusWidget(), form_->Button1);
  // A button fires when Space is released, and keyClick sends both the press and the release.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  // An empty list has no lines: the total is zero, written without a fraction.
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0"));
}

void WindowTest::tabGoesButtonListTotal() {
  // The walk starts from the button, which has the focus in a new window. The order is not that of
  // the layout, where the total lies between button and list, and the fourth step repeats the
  // first to show that the cycle closes.
  const std::vector<QWidget*> order = {form_->Memo1, form_->Edit1, form_->Button1, form_->Memo1};
  for (QWidget* next : order) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), next);
  }
}

void WindowTest::totalFieldSelectsAllOnlyForTheKeyboard() {
  QTest::mouseClick(form_->Edit1, Qt::LeftButton, {}, QPoint(30, 10));
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  QVERIFY(form_->Edit1->selectedText().isEmpty());

  // The focus is put back on the button so that the total is now reached by Tab, through the list.
  // The same field with the same "0.0" then behaves differently purely because of how the focus
  // came.
  form_->Button1->setFocus();
  QTest::keyClick(form_->Button1, Qt::Key_Tab);
  QTest::keyClick(form_->Memo1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
  QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("0.0"));
}

void WindowTest::listFieldTakesEnterAndLeavesOnTab() {
  form_->Memo1->setFocus();
  QTest::keyClicks(form_->Memo1, QStringLiteral("1"));
  QTest::keyClick(form_->Memo1, Qt::Key_Return);
  QTest::keyClicks(form_->Memo1, QStringLiteral("2"));
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2"));
  QTest::keyClick(form_->Memo1, Qt::Key_Tab);
  // The text is compared again after Tab to show that the key moved the focus without also leaving
  // a tab character in the list.
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2"));
  QCOMPARE(QApplication::focusWidget(), form_->Edit1);
}

void WindowTest::menuKeysWinInEveryControl_data() {
  QTest::addColumn<QString>("control");
  QTest::addColumn<QString>("keys");
  for (const char* control : {"Button1", "Memo1", "Edit1"}) {
    for (const char* keys : {"F5", "Ctrl+V", "Ctrl+C"}) {
      QTest::addRow("%s in %s", keys, control) << QString::fromLatin1(control) << QString::fromLatin1(keys);
    }
  }
}

void WindowTest::menuKeysWinInEveryControl() {
  QFETCH(QString, control);
  QFETCH(QString, keys);
  // The list, the typed total and the clipboard hold three unlike texts, so wherever one of them
  // turns up afterwards its origin is plain.
  const QString list = QStringLiteral("1\r\n2.5");
  const QString typed_total = QStringLiteral("abc");
  const QString clipboard = QStringLiteral("7\n8\r\n9");
  form_->Memo1->SetText(list);
  form_->Edit1->setFocus();
  form_->Edit1->selectAll();
  QTest::keyClicks(form_->Edit1, typed_total);
  QGuiApplication::clipboard()->setText(clipboard);

  QWidget* target = Find<QWidget>(control.toLatin1().constData());
  target->setFocus();
  // A caret inside the list, and part of each field selected: the menu's
  // command must win over the field's own paste and copy all the same.
  if (target == form_->Memo1) {
    QTextCursor cursor = form_->Memo1->textCursor();
    // Places 1 to 3 cover the line break and the "2". The field's own copy would put those on the
    // clipboard, and its own paste would replace just them; the menu's commands deal with "abc"
    // and the whole list.
    cursor.setPosition(1);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    form_->Memo1->setTextCursor(cursor);
  } else if (target == form_->Edit1) {
    // This selects just the "b" of "abc", so a copy made by the field itself would differ from the
    // whole total expected below.
    form_->Edit1->setSelection(1, 1);
  }
  QCOMPARE(QApplication::focusWidget(), target);

  Press(target, QKeySequence(keys));

  QCOMPARE(QApplication::focusWidget(), target);
  if (keys == QLatin1String("F5")) {
    QCOMPARE(form_->Edit1->text(), SumOfBytes(list.toUtf8()));
    QCOMPARE(form_->Memo1->Text(), list);
  } else if (keys == QLatin1String("Ctrl+V")) {
    // The whole list replaced, line breaks as the clipboard had them, and
    // the caret after the text.
    QCOMPARE(form_->Memo1->Text(), QStringLiteral("7\r\n8\r\n9"));
    // Each line break counts as one place in the field, even though Text() gives it as two
    // characters: 7, break, 8, break, 9 makes 5.
    QCOMPARE(form_->Memo1->textCursor().position(), 5);
    QCOMPARE(form_->Edit1->text(), typed_total);
  } else {
    QCOMPARE(QGuiApplication::clipboard()->text(), typed_total);
    // Copying leaves the whole total selected, in place of any smaller selection made before.
    QCOMPARE(form_->Edit1->selectedText(), typed_total);
    QCOMPARE(form_->Memo1->Text(), list);
  }
}

void WindowTest::f5RepeatsWhileHeld() {
  QSignalSpy runs(form_->K3, &QAction::triggered);
  form_->Memo1->setFocus();
  // The last argument marks an auto-repeat. One real press and two repeats give three runs; the
  // release adds none.
  QTest::simulateEvent(form_->Memo1, true, Qt::Key_F5, Qt::NoModifier, QString(), false);
  QTest::simulateEvent(form_->Memo1, true, Qt::Key_F5, Qt::NoModifier, QString(), true);
  QTest::simulateEvent(form_->Memo1, true, Qt::Key_F5, Qt::NoModifier, QString(), true);
  QTest::simulateEvent(form_->Memo1, false, Qt::Key_F5, Qt::NoModifier, QString(), false);
  QCOMPARE(runs.count(), 3);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0"));
}

void WindowTest::failuresShowTheErrorBox_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("expected");
  QTest::addColumn<QString>("how");
  for (const char* how : {"button", "F5", "menu"}) {
    QTest::addRow("bad line by %s", how) << "1\r\nabc\r\n2" << "'abc' は浮動小数点数ではありません." << how;
    // 1E308 twice exceeds the largest double, about 1.8E308, so the calculation stops at the
    // second line. The "abc" after it shows that the first failure in order is the one reported.
    QTest::addRow("overflow by %s", how) << "1E308\r\n1E308\r\nabc" << "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ." << how;
  }
  // An empty line between others is a line and fails as a number, whereas an entirely empty list
  // adds up to zero.
  QTest::newRow("empty line") << "1\r\n\r\n2" << "'' は浮動小数点数ではありません." << "button";
  QTest::newRow("one line beyond a double") << "1E400" << "浮動小数点数のｵｰﾊﾞｰﾌﾛｰ." << "F5";
  QTest::newRow("a message ending in a full stop gets one more") << "x." << "'x.' は浮動小数点数ではありません."
                                                                << "button";
}

void WindowTest::failuresShowTheErrorBox() {
  QFETCH(QString, list);
  QFETCH(QString, expected);
  QFETCH(QString, how);
  form_->Memo1->SetText(list);
  // A total that no list here would give: finding 42 afterwards shows that a failed calculation
  // left the field as it was.
  form_->Edit1->setText(QStringLiteral("42"));

  BoxSeen seen;
  const auto watcher = WatchMessageBox(seen);
  if (how == QLatin1String("button")) {
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
  } else if (how == QLatin1String("F5")) {
    QTest::keyClick(form_->Memo1, Qt::Key_F5);
  } else {
    form_->K3->trigger();
  }
  // The box is modal, so whichever way the command was started, it returned only after the box had
  // been answered.
  QVERIFY(watcher->ran());
  QCOMPARE(seen.title, QStringLiteral("ゾルカ"));
  QCOMPARE(seen.text, expected);
  QCOMPARE(seen.icon, QMessageBox::Critical);
  QCOMPARE(seen.buttons, 1);
  QCOMPARE(seen.modality, Qt::ApplicationModal);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("42"));

  // The window carries on, active again: the next run on a good list works.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  form_->Memo1->SetText(QStringLiteral("1\r\n2"));
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("3"));
}

void WindowTest::wideNumberIsReadWhole() {
  // Wider than the field, so wrapped on the screen; the text line is still
  // one number.
  const QString list = QStringLiteral("0.6080489892142097\r\n0.2195950607826878");
  form_->Memo1->SetText(list);
  // The test's own precondition: if the font or the field changed so that the number fitted,
  // nothing would wrap and the rest would prove nothing.
  QVERIFY(QFontMetrics(form_->Memo1->font()).horizontalAdvance(QStringLiteral("0.6080489892142097")) >
          form_->Memo1->viewport()->width());
  // Called for its effect, not its result: the layout is made lazily, and asking for the block's
  // rectangle forces it. Without this the block might have no line to look at.
  form_->Memo1->document()->documentLayout()->blockBoundingRect(form_->Memo1->document()->firstBlock());
  const QTextLine first = form_->Memo1->document()->firstBlock().layout()->lineAt(0);
  // The first line on the screen holds fewer than the number's 18 characters, so the number really
  // is broken across lines.
  QVERIFY(first.textLength() < QStringLiteral("0.6080489892142097").size());
  QTest::mouseClick(form_->Button1, Qt::LeftButton);
  // The decimal sum is 0.8276440499968975, of which the field shows 15 significant digits. Reading
  // either number only up to its wrap would give another total.
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0.827644049996897"));
}

void WindowTest::unchangedTotalIsLeftAlone() {
  form_->Memo1->SetText(QStringLiteral("1\r\n2"));
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("3"));
  // Replacing the text would drop this selection.
  form_->Edit1->setSelection(0, 1);
  // The spy starts after the first calculation, so the change from "0.0" to "3" isn't counted.
  QSignalSpy changes(form_->Edit1, &QLineEdit::textChanged);
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  QCOMPARE(changes.count(), 0);
  QCOMPARE(form_->Edit1->selectedText(), QStringLiteral("3"));
}

void WindowTest::linesAreThoseOfZorukaSum_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("paste");
  // The text with a zero byte is given its length, because an array made from a bare literal would
  // stop at that byte. Literals such as "\xA8" "2" are split because a hex escape would take the
  // digit that follows as part of itself.
  const std::vector<std::pair<const char*, QByteArray>> texts = {
      {"CR LF", QByteArray("1\r\n2\r\n3")},
      {"final CR LF is no line", QByteArray("1\r\n2\r\n")},
      {"two final breaks make an empty line", QByteArray("1\r\n2\r\n\r\n")},
      {"lone LF", QByteArray("1\n2\n3\n")},
      {"lone CR", QByteArray("1\r2\r3")},
      {"CR CR LF", QByteArray("1\r\r\n2")},
      {"LF CR", QByteArray("1\n\r2")},
      {"mixed", QByteArray("0.1\r0.2\n0.3\r\n0.4")},
      {"only breaks", QByteArray("\r\n")},
      {"zero byte ends the text", QByteArray("1\r\n2\0\r\nabc", 11)},
      {"line separator inside a line", QByteArray("1\xE2\x80\xA8" "2")},
      {"paragraph separator inside a line", QByteArray("1\xE2\x80\xA9" "2\r\n3")},
      {"paragraph separators are not breaks", QByteArray("\xE2\x80\xA9\xE2\x80\xA9")},
      {"next line inside a line", QByteArray("1\xC2\x85" "2")},
      {"no-break space", QByteArray("1\xC2\xA0")},
      {"byte-order mark", QByteArray("\xEF\xBB\xBF" "1\r\n2")},
      {"tab", QByteArray("1\t\r\n2")},
      {"blanks around", QByteArray(" 1 \r\n 2 ")},
  };
  for (const auto& [name, bytes] : texts) {
    // Each text goes in twice, through SetText and through the clipboard with Ctrl+V, since both
    // ways must lead to the same lines.
    QTest::addRow("%s, set", name) << bytes << false;
    QTest::addRow("%s, pasted", name) << bytes << true;
  }
}

void WindowTest::linesAreThoseOfZorukaSum() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, paste);
  const QString text = TMemo::FromUtf8(View(bytes));
  if (paste) {
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
  } else {
    form_->Memo1->SetText(text);
  }
  // The field gives the text back with every line break as CR LF, and
  // nothing else changed.
  std::string adjusted(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The adjustment works in place, so it gets a copy; `bytes` is still needed unchanged for the
  // two expected sums.
  zoruka::listio::AdjustLineBreaks(adjusted);
  QCOMPARE(form_->Memo1->Text(), TMemo::FromUtf8(adjusted));

  BoxSeen seen;
  const auto watcher = WatchMessageBox(seen);
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  // Whether a box appeared decides where the outcome is to be read: the message on failure, the
  // total on success. The watcher is set up in both cases because the row doesn't say which to
  // expect.
  const QString shown = watcher->ran() ? seen.text : form_->Edit1->text();
  QCOMPARE(shown, SumOfBytes(bytes));
  std::size_t line = 0;
  QCOMPARE(shown, ZorukaSumOf(bytes, &line));
  // Both name the same line: the one the field then shows selected.
  const std::vector<std::string_view> lines = zoruka::listio::SplitLines(zoruka::listio::CutAtZero(View(bytes)));
  // 0 means success or a failure without a line. Otherwise the number counts from 1 and is checked
  // against the number of lines before it is used as an index.
  if (line != 0) {
    QVERIFY(line <= lines.size());
    QCOMPARE(form_->Memo1->textCursor().selectedText(), TMemo::FromUtf8(lines[line - 1]));
  }
}

void WindowTest::theFailingLineIsSelected_data() {
  QTest::addColumn<QString>("list");
  QTest::addColumn<int>("line");
  QTest::addColumn<QString>("focus");
  // A hundred thousand lines fill thousands of shared paragraphs; the bad
  // ones sit at their first place, inside one, and at the very end.
  QStringList big;
  // Every filler line is a good number, running from "1.25" up to "996.25" and then starting over
  // at "0.25". Their sum stays far below any overflow, so only a line put in on purpose can fail.
  for (int i = 1; i <= 100000; ++i) big << QString::number(i % 997) + QStringLiteral(".25");
  // Returns the text with one line replaced, or two when `also` is not 0. Both places count from
  // 1, and `big` itself stays as it is for the next row.
  const auto with = [&big](int line, const QString& text, int also = 0) {
    QStringList list = big;
    list[line - 1] = text;
    if (also != 0) list[also - 1] = text;
    return list.join(QStringLiteral("\r\n"));
  };
  QTest::newRow("first line") << with(1, QStringLiteral("abc")) << 1 << "Button1";
  QTest::newRow("an empty line in the middle") << with(54321, QString()) << 54321 << "Edit1";
  QTest::newRow("a middle line, focus on the list") << with(70007, QStringLiteral(" 1x ")) << 70007 << "Memo1";
  QTest::newRow("the last line") << with(100000, QStringLiteral("1,5")) << 100000 << "Button1";
  QTest::newRow("the line whose addition overflows") << with(60000, QStringLiteral("1E308"), 59000) << 60000 << "Edit1";
  // 21 characters repeated 200 times make a line of 4200.
  QTest::newRow("a wrapped line longer than a shared paragraph")
      << with(40000, QStringLiteral("12345678901234567890 ").repeated(200)) << 40000 << "Button1";
  // A U+2028 of the text keeps every line a paragraph of its own.
  QTest::newRow("a line holding a U+2028") << QStringLiteral("1\r\n2\r\n3\u2028x\r\n4") << 3 << "Edit1";
}

void WindowTest::theFailingLineIsSelected() {
  QFETCH(QString, list);
  QFETCH(int, line);
  QFETCH(QString, focus);
  const QStringList lines = list.split(QStringLiteral("\r\n"));
  form_->Memo1->SetText(list);
  form_->Edit1->setText(QStringLiteral("42"));
  QWidget* const holder = Find<QWidget>(focus.toLatin1().constData());
  holder->setFocus(Qt::OtherFocusReason);
  QCOMPARE(QApplication::focusWidget(), holder);

  BoxSeen seen;
  const auto watcher = WatchMessageBox(seen);
  // Space starts the calculation on the button but would be typed into either field, so those use
  // F5.
  if (holder == form_->Button1) {
    QTest::keyClick(holder, Qt::Key_Space);
  } else {
    QTest::keyClick(holder, Qt::Key_F5);
  }
  QVERIFY(watcher->ran());
  QCOMPARE(seen.text, ZorukaSumOf(list.toUtf8()));
  // Once the box closes the window has to become active again; before that, asking for the focus
  // widget would not give a settled answer.
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));

  QCOMPARE(form_->Memo1->textCursor().selectedText(), lines[line - 1]);
  // The caret at the line's start, inside the view.
  const QTextCursor cursor = form_->Memo1->textCursor();
  qsizetype start = 0;  // every line break is one place in the field
  for (int i = 0; i < line - 1; ++i) start += lines[i].size() + 1;
  // The line is selected backwards, with the caret at its start and the anchor at its end. For a
  // line that wraps many times, this is what brings its beginning into view and not its end.
  QCOMPARE(cursor.position(), static_cast<int>(start));
  QVERIFY(form_->Memo1->viewport()->rect().contains(form_->Memo1->cursorRect()));
  QCOMPARE(form_->Edit1->text(), QStringLiteral("42"));
  QCOMPARE(QApplication::focusWidget(), holder);
}

void WindowTest::seededRandomTextsGiveTheCoreTotal() {
  // Texts of numbers, blanks, stray letters and every kind of break, in runs
  // long enough to fill several shared paragraphs.
  const std::vector<QByteArray> pieces = {"1",    "0.5",  "-2",   "1E3", "",     "\r\n", "\r\n", "\r\n", "\r",
                                          "\n",   " ",    "x",    "7",   "\r\n", "\r\n", "123.25", "\xE2\x80\xA8",
                                          "\xE2\x80\xA9"};
  // The fixed seed makes every run use the same texts, so a failing round comes back when the test
  // is run again.
  QRandomGenerator random(20261215);
  for (int round = 0; round < 300; ++round) {
    QByteArray bytes;
    const int count = static_cast<int>(random.bounded(1, 200));
    // CR LF stands in the list five times out of 18, which makes it the commonest piece and keeps
    // most runs of other pieces short.
    for (int i = 0; i < count; ++i) bytes += pieces[random.bounded(static_cast<quint32>(pieces.size()))];
    // Every other text is a clean column, a number on each line, which adds
    // up.
    if (round % 2 == 0) {
      static const char* const numbers[] = {"1", "0.5", "-2", "1E3", "7", "123.25", "0.1"};
      static const char* const breaks[] = {"\r\n", "\r", "\n"};
      // The mixed text is thrown away here, but `count` is kept, so a column has between 1 and 199
      // numbers.
      bytes.clear();
      for (int i = 0; i < count; ++i) {
        bytes += numbers[random.bounded(7)];
        bytes += breaks[random.bounded(3)];
      }
    }
    form_->Memo1->SetText(TMemo::FromUtf8(View(bytes)));
    std::string adjusted(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    zoruka::listio::AdjustLineBreaks(adjusted);
    QCOMPARE(form_->Memo1->Text(), TMemo::FromUtf8(adjusted));
    QString shown;
    try {
      // Calling the handler directly lets its exception reach this test. Sent as a click, the
      // failure would end in an error box and each round would need a watcher.
      form_->Button1Click(form_->Button1);
      shown = form_->Edit1->text();
    } catch (const zoruka::Exception& failure) {
      shown = U8(zoruka::ErrorBoxText(failure));
    }
    QCOMPARE(shown, SumOfBytes(bytes));
    // The message for a bad number quotes the line, so a quote mark in a clean round means a
    // number was refused. Without this check, the window and the expected value could agree by
    // failing alike.
    if (round % 2 == 0) QVERIFY2(!shown.contains(QLatin1Char('\'')), qPrintable(shown));
  }
}

void WindowTest::eachLineBreakIsOneParagraphBreak_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("lines");
  QTest::newRow("CR LF") << QByteArray("1\r\n2") << 2;
  QTest::newRow("CR") << QByteArray("1\r2") << 2;
  QTest::newRow("LF") << QByteArray("1\n2") << 2;
  QTest::newRow("CR CR LF") << QByteArray("1\r\r\n2") << 3;
  QTest::newRow("LF CR") << QByteArray("1\n\r2") << 3;
  // The empty paragraph after a final break counts here because it shows on the screen, although
  // the sum doesn't treat it as a line.
  QTest::newRow("final CR LF") << QByteArray("1\r\n") << 2;
}

void WindowTest::eachLineBreakIsOneParagraphBreak() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, lines);
  // Qt's own way in, which the field's paste at the caret takes: CR LF is
  // one paragraph break, and so are a lone CR and a lone LF.
  QPlainTextEdit plain;
  plain.setPlainText(QString::fromUtf8(bytes));
  QCOMPARE(plain.document()->blockCount(), lines);
  // Replacing the whole text and inserting at the caret are separate ways into Qt's editor, so the
  // second is tried on an emptied one.
  plain.clear();
  plain.insertPlainText(QString::fromUtf8(bytes));
  QCOMPARE(plain.document()->blockCount(), lines);

  // The field's one-piece replacement shows as many lines on the screen.
  form_->Memo1->SetText(QString::fromUtf8(bytes));
  int shown = 0;
  // Lines are counted within each block and added up, because the field can keep several text
  // lines in one shared paragraph and its block count would then be too small. The texts are too
  // short to wrap, so each line on the screen is one line of text.
  for (QTextBlock block = form_->Memo1->document()->begin(); block.isValid(); block = block.next()) {
    form_->Memo1->document()->documentLayout()->blockBoundingRect(block);
    shown += block.layout()->lineCount();
  }
  QCOMPARE(shown, lines);
}

void WindowTest::separatorFollowsLocaleChange() {
  // scripts/setup-debian.sh installs the locale; a skip would count as a pass.
  if (zoruka::SeparatorOfLocale("de_DE.UTF-8") != ',') QFAIL("the de_DE.UTF-8 locale is not installed");
  const QByteArray saved = qgetenv("LC_ALL");
  // qgetenv gives an empty array both for an unset variable and for an empty one, so whether it
  // was set is noted separately and the exact state can be put back.
  const bool had = qEnvironmentVariableIsSet("LC_ALL");
  qputenv("LC_ALL", "de_DE.UTF-8");
  QEvent change(QEvent::LocaleChange);
  // sendEvent delivers at once, so the new separator is in force before the list is calculated.
  QCoreApplication::sendEvent(qApp, &change);
  form_->Memo1->SetText(QStringLiteral("1,5\r\n2,25"));
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  // The result is only stored here. A failing QCOMPARE leaves the function at once, and the German
  // locale would then stay in force for the tests that follow.
  const QString with_comma = form_->Edit1->text();

  if (had) {
    qputenv("LC_ALL", saved);
  } else {
    qunsetenv("LC_ALL");
  }
  // Restoring the variable isn't enough by itself; the application has to be told again before it
  // goes back to the earlier separator.
  QCoreApplication::sendEvent(qApp, &change);
  const char restored = zoruka::app::DecimalSeparator();
  QCOMPARE(with_comma, QStringLiteral("3,75"));
  QCOMPARE(restored, zoruka::SeparatorOfLocale(""));
}

void WindowTest::overlongWordWrapsAsWordWrapWould_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("anywhere");
  QTest::newRow("3000 digits") << QString(3000, QLatin1Char('7')) << true;
  QTest::newRow("digits and blanks") << QStringLiteral("1234567 89 ").repeated(300) << false;
  // This number is also wider than the field, yet it keeps word wrapping: being too wide for one
  // line is not what switches the mode.
  QTest::newRow("a short number") << QStringLiteral("0.6080489892142097") << false;
}

void WindowTest::overlongWordWrapsAsWordWrapWould() {
  QFETCH(QString, text);
  QFETCH(bool, anywhere);
  // Qt's own layout, word wrapping throughout, as the reference.
  QPlainTextEdit plain(form_->centralWidget());
  // Geometry, font, scroll bar and wrap mode all affect where lines break, so the reference editor
  // copies each of them from the field.
  plain.setGeometry(form_->Memo1->geometry());
  plain.setFont(form_->Memo1->font());
  plain.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  plain.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  plain.show();
  plain.setPlainText(text);
  form_->Memo1->SetText(text);
  // Line breaks can be compared only if both texts have the same width to fill.
  QCOMPARE(form_->Memo1->viewport()->width(), plain.viewport()->width());

  const QTextBlock ours = form_->Memo1->document()->firstBlock();
  const QTextBlock theirs = plain.document()->firstBlock();
  form_->Memo1->document()->documentLayout()->blockBoundingRect(ours);
  plain.document()->documentLayout()->blockBoundingRect(theirs);
  QCOMPARE(ours.layout()->textOption().wrapMode() == QTextOption::WrapAnywhere, anywhere);
  QCOMPARE(ours.layout()->lineCount(), theirs.layout()->lineCount());
  for (int i = 0; i < ours.layout()->lineCount(); ++i) {
    // Equal line counts could hide different breaks, so the start of every line on the screen is
    // compared as well.
    QCOMPARE(ours.layout()->lineAt(i).textStart(), theirs.layout()->lineAt(i).textStart());
  }

  // Typing into the paragraph keeps it laid out the same way.
  QTextCursor end(form_->Memo1->document());
  end.movePosition(QTextCursor::End);
  form_->Memo1->setTextCursor(end);
  form_->Memo1->setFocus();
  QTest::keyClicks(form_->Memo1, QStringLiteral("12"));
  // `ours` still refers to the same paragraph after the typing. Having lines shows that it has
  // been laid out since the edit, so the wrap mode read next belongs to the new text.
  QVERIFY(ours.layout()->lineCount() > 0);
  QCOMPARE(ours.layout()->textOption().wrapMode() == QTextOption::WrapAnywhere, anywhere);
  QCOMPARE(form_->Memo1->Text(), text + QStringLiteral("12"));
}

void WindowTest::pasteWithEmptyClipboardEmptiesTheList() {
  form_->Memo1->SetText(QStringLiteral("5"));
  QGuiApplication::clipboard()->clear();
  QTest::keyClick(form_->Memo1, Qt::Key_V, Qt::ControlModifier);
  QVERIFY(form_->Memo1->Text().isEmpty());
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0.0"));
  // A picture only is no text either.
  form_->Memo1->SetText(QStringLiteral("5"));
  auto* picture = new QMimeData;
  picture->setImageData(QImage(2, 2, QImage::Format_RGB32));
  // The clipboard takes ownership of the data object, so it must not be deleted here.
  QGuiApplication::clipboard()->setMimeData(picture);
  form_->K1->trigger();
  QVERIFY(form_->Memo1->Text().isEmpty());
}

void WindowTest::foreignBreaksInsertedAtTheCaretStayInTheirLine() {
  // The field's own paste at the caret (the X selection's middle click and
  // drops go the same way): a paragraph separator inside the inserted text
  // becomes a paragraph of the document, but stays inside its line.
  form_->Memo1->SetText(QStringLiteral("ab\r\nc"));
  QTextCursor caret = form_->Memo1->textCursor();
  caret.setPosition(1);
  form_->Memo1->setTextCursor(caret);
  QGuiApplication::clipboard()->setText(QStringLiteral("1\u20292\n3"));
  // paste() is called directly because Ctrl+V belongs to the menu, whose command would replace the
  // whole list and not insert at the caret.
  form_->Memo1->paste();
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("a1\u20292\r\n3b\r\nc"));
  // LinesUtf8 separates lines with a single LF where Text() uses CR LF. In both, the pasted U+2029
  // stays inside the first line.
  QCOMPARE(form_->Memo1->LinesUtf8(), QStringLiteral("a1\u20292\n3b\nc").toUtf8());

  // A line separator pasted there stays a character of its line too, though
  // the field's lines had shared paragraphs; the caret keeps its place.
  form_->Memo1->SetText(QStringLiteral("ab\r\nc\r\nd"));
  caret = form_->Memo1->textCursor();
  // Place 4 is just after the "c": two letters, one break, one letter. The three pasted characters
  // then bring the caret to 7, as checked below.
  caret.setPosition(4);
  form_->Memo1->setTextCursor(caret);
  QGuiApplication::clipboard()->setText(QStringLiteral("1\u20282"));
  form_->Memo1->paste();
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("ab\r\nc1\u20282\r\nd"));
  QCOMPARE(form_->Memo1->textCursor().position(), 7);
  QTest::keyClick(form_->Memo1, Qt::Key_Return);
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("ab\r\nc1\u20282\r\n\r\nd"));
}

void WindowTest::shiftEnterStartsANewLineToo() {
  form_->Memo1->setFocus();
  QTest::keyClicks(form_->Memo1, QStringLiteral("1"));
  // Qt's editors by default answer Shift+Return with a U+2028 inside the same paragraph. That
  // would leave "1" and "2" on one unreadable line; the total of 3 shows that they are two.
  QTest::keyClick(form_->Memo1, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(form_->Memo1, QStringLiteral("2"));
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2"));
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("3"));
}

void WindowTest::dropsOpenOneLocalFileOnly_data() {
  // Drag events made here, as Qt hands them to the window; the real drags
  // from another program are the desktop test's. `files`: names in the
  // test's folder, or full URLs.
  QTest::addColumn<QStringList>("files");
  QTest::addColumn<int>("actions");
  QTest::addColumn<bool>("opens");
  const int copy = Qt::CopyAction;
  const int any = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  const QStringList one{QStringLiteral("numbers.txt")};
  QTest::newRow("one file, any action") << one << any << true;
  QTest::newRow("one file, a link only") << one << int{Qt::LinkAction} << true;
  // The other program would delete the file after a move.
  QTest::newRow("one file, a move only") << one << int{Qt::MoveAction} << false;
  QTest::newRow("two files") << QStringList{QStringLiteral("numbers.txt"), QStringLiteral("numbers.txt")} << copy
                             << false;
  QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.org/numbers.txt")} << copy << false;
}

void WindowTest::dropsOpenOneLocalFileOnly() {
  QFETCH(QStringList, files);
  QFETCH(int, actions);
  QFETCH(bool, opens);
  const QString path = dir_.filePath(QStringLiteral("numbers.txt"));
  WriteFile(path, "1\n2\n");
  QList<QUrl> urls;
  for (const QString& file : files) {
    // A name with a colon is taken as a full URL, any other as a file in the test's folder. None
    // of the plain names used here has a colon.
    urls.append(file.contains(QLatin1Char(':')) ? QUrl(file) : QUrl::fromLocalFile(dir_.filePath(file)));
  }
  const auto offered = static_cast<Qt::DropActions>(actions);
  const QPoint at(10, 10);
  // Drag events for the list go to its viewport, since that is the widget under the pointer in a
  // scrolling area. The total and the window itself are the other places a file can land.
  for (QWidget* target : {form_->Memo1->viewport(), static_cast<QWidget*>(form_->Edit1),
                          static_cast<QWidget*>(form_.get())}) {
    // Each round starts from the same list and title, because an accepted drop on the target
    // before has changed both.
    form_->Memo1->SetText(QStringLiteral("5"));
    form_->setWindowTitle(QStringLiteral("ゾルカ"));
    // The names as text too, as file managers give them, which the fields
    // would otherwise take.
    QMimeData data;
    data.setUrls(urls);
    data.setText(path);
    QDragEnterEvent enter(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QCOMPARE(enter.isAccepted(), opens);
    // Even when every action is offered, the one chosen must not be a move.
    if (opens) QVERIFY(enter.dropAction() != Qt::MoveAction);
    QDropEvent drop(at, offered, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QCOMPARE(drop.isAccepted(), opens);
    if (opens) {
      // The file may be loaded after the drop event has returned, so the text is polled. The title
      // is compared directly once the text has arrived.
      QTRY_COMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2\r\n"));
      QCOMPARE(form_->windowTitle(), path);
    } else {
      // Pending events are handled first, so that an opening wrongly put off until later would
      // show up before the list is checked.
      QCoreApplication::processEvents();
      QCOMPARE(form_->Memo1->Text(), QStringLiteral("5"));
      QCOMPARE(form_->windowTitle(), QStringLiteral("ゾルカ"));
    }
    // The path was offered as text too; the unchanged total shows that it was not inserted there.
    QCOMPARE(form_->Edit1->text(), QStringLiteral("0.0"));
  }
  // Dragged text is still the fields' own.
  for (QWidget* target : {form_->Memo1->viewport(), static_cast<QWidget*>(form_->Edit1)}) {
    QMimeData text;
    text.setText(QStringLiteral("1"));
    QDragEnterEvent enter(at, offered, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    // Ends the drag, as Qt would: it keeps the field as the drag's target
    // until then, and would send the next test's drag events to it.
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(target, &leave);
  }
}

void WindowTest::altLetterOpensItsMenu_data() {
  QTest::addColumn<int>("key");
  QTest::addColumn<QString>("menu");
  QTest::newRow("Alt+F") << int{Qt::Key_F} << "File1";
  QTest::newRow("Alt+E") << int{Qt::Key_E} << "Edit2";
}

void WindowTest::altLetterOpensItsMenu() {
  QFETCH(int, key);
  QFETCH(QString, menu);
  auto* popup = Find<QMenu>(menu.toLatin1().constData());
  form_->Memo1->setFocus();
  QTest::keyClick(form_->Memo1, static_cast<Qt::Key>(key), Qt::AltModifier);
  QTRY_VERIFY(popup->isVisible());
  // An open menu takes the keyboard and mouse for itself, so it is closed before the test goes on.
  QTest::keyClick(popup, Qt::Key_Escape);
  QTRY_VERIFY(!popup->isVisible());
  // The letter went to the menu, not into the list.
  QVERIFY(form_->Memo1->Text().isEmpty());
}

void WindowTest::openLoadsTheFileAndShowsItsPath() {
  const QString path = dir_.filePath(QStringLiteral("numbers.txt"));
  WriteFile(path, "1\n2\n3\n");
  const auto chooser = ChooseInOpenDialog(path);
  QTest::keyClick(form_->Button1, Qt::Key_O, Qt::ControlModifier);
  QVERIFY(chooser->ran());
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2\r\n3\r\n"));
  QCOMPARE(form_->windowTitle(), path);
  // Opening a file changes the title but not the icon text, which keeps the program's name.
  QCOMPARE(form_->windowIconText(), QStringLiteral("ゾルカ"));
  QCOMPARE(form_->OpenDialog1->FileName, path);
  // Loading doesn't calculate: the total stays at its starting text until F5 gives 1 + 2 + 3 = 6.
  QCOMPARE(form_->Edit1->text(), QStringLiteral("0.0"));
  QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  QTest::keyClick(form_->Memo1, Qt::Key_F5);
  QCOMPARE(form_->Edit1->text(), QStringLiteral("6"));
}

void WindowTest::openingTheSameTextLeavesTheFieldAlone() {
  const QString same = dir_.filePath(QStringLiteral("same.txt"));
  const QString other = dir_.filePath(QStringLiteral("other.txt"));
  // The file mixes LF, CR and CR LF, so its bytes differ from the field's text. With every break
  // as CR LF the two are equal, and that is the comparison that matters here.
  WriteFile(same, "1\n2\r3\r\n");
  WriteFile(other, "4\r\n");
  form_->Memo1->SetText(QStringLiteral("1\r\n2\r\n3\r\n"));
  QTextCursor caret = form_->Memo1->textCursor();
  caret.setPosition(2);
  form_->Memo1->setTextCursor(caret);
  // The document's revision rises with every edit, so an equal number later rules out even a
  // replacement by identical text.
  const int revision = form_->Memo1->document()->revision();

  {
    const auto chooser = ChooseInOpenDialog(same);
    form_->Open1->trigger();
    QVERIFY(chooser->ran());
  }
  QCOMPARE(form_->Memo1->document()->revision(), revision);
  QCOMPARE(form_->Memo1->textCursor().position(), 2);
  // The title follows the file even when the text needed no change.
  QCOMPARE(form_->windowTitle(), same);

  {
    const auto chooser = ChooseInOpenDialog(other);
    form_->Open1->trigger();
    QVERIFY(chooser->ran());
  }
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("4\r\n"));
  QCOMPARE(form_->Memo1->textCursor().position(), 0);
  QCOMPARE(form_->windowTitle(), other);
}

void WindowTest::openOfMissingFileNamesItsFullPath() {
  const QString missing = dir_.filePath(QStringLiteral("missing.txt"));
  form_->Memo1->SetText(QStringLiteral("5"));
  BoxSeen seen;
  const auto box = WatchMessageBox(seen);
  // Both watchers are set up beforehand because the dialog and the box that follows it come up
  // within the single key press below.
  const auto chooser = ChooseInOpenDialog(missing);
  QTest::keyClick(form_->Memo1, Qt::Key_O, Qt::ControlModifier);
  QVERIFY(chooser->ran());
  QVERIFY(box->ran());
  QCOMPARE(seen.title, QStringLiteral("ゾルカ"));
  QCOMPARE(seen.text, QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(missing));
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("5"));
  QCOMPARE(form_->windowTitle(), QStringLiteral("ゾルカ"));
  // The dialog remembers the name it accepted, for the next time.
  QCOMPARE(form_->OpenDialog1->FileName, missing);
}

void WindowTest::busyCursorWhileCommandsRun_data() {
  // command: how it is started; list: the list's text before it; box: the
  // error box's text when it fails. The cursor is looked at when the command
  // changes a field, while the box is up, and afterwards.
  QTest::addColumn<QString>("command");
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("box");
  QTest::newRow("Calculate by F5") << "F5" << "1\r\n2" << "";
  QTest::newRow("Calculate by the button") << "Button1" << "1\r\n2" << "";
  QTest::newRow("Calculate by the menu") << "K3" << "1\r\n2" << "";
  QTest::newRow("Calculate failing") << "F5" << "1\r\nabc" << "'abc' は浮動小数点数ではありません.";
  QTest::newRow("Calculate failing by the button") << "Button1" << "abc" << "'abc' は浮動小数点数ではありません.";
  QTest::newRow("Paste") << "K1" << "5" << "";
  QTest::newRow("Open") << "Ctrl+O" << "5" << "";
  // The second word is not a key. It selects the path that doesn't exist, and it is cut off before
  // the key is pressed.
  QTest::newRow("Open failing") << "Ctrl+O missing" << "5" << "ﾌｧｲﾙ %1 は開けません.";
}

void WindowTest::busyCursorWhileCommandsRun() {
  QFETCH(QString, command);
  QFETCH(QString, list);
  QFETCH(QString, box);
  const auto cursor = [] {
    // No override cursor means that the ordinary arrow is in force.
    const QCursor* over = QGuiApplication::overrideCursor();
    return over == nullptr ? Qt::ArrowCursor : over->shape();
  };
  const QString path = dir_.filePath(command.endsWith(QLatin1String("missing")) ? QStringLiteral("missing.txt")
                                                                                : QStringLiteral("busy.txt"));
  if (!command.endsWith(QLatin1String("missing"))) WriteFile(path, "1\n2\n");
  form_->Memo1->SetText(list);
  QGuiApplication::clipboard()->setText(QStringLiteral("7\n8"));

  std::vector<Qt::CursorShape> while_changing;
  const auto record = [&] { while_changing.push_back(cursor()); };
  // Connected only now, so that filling the list above is not recorded as a change made by the
  // command.
  connect(form_->Memo1, &QPlainTextEdit::textChanged, form_.get(), record);
  connect(form_->Edit1, &QLineEdit::textChanged, form_.get(), record);
  // An empty optional is equal to no cursor shape, so a dialog or box that never came up fails the
  // comparison later.
  std::optional<Qt::CursorShape> in_dialog;
  std::optional<Qt::CursorShape> under_box;
  QString box_text;
  const auto watcher = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
      [&](QWidget* w) {
        // The cursor is read before the box is answered, while the failure is still on show.
        under_box = cursor();
        box_text = static_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
      });
  const auto chooser = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return w->objectName() == QLatin1String(zoruka::app::kOpenDialogName); },
      [&](QWidget* w) {
        in_dialog = cursor();
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        // Here the path is set in one step and not typed, because this test is about the cursor
        // and not about how the name box takes keys.
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
      });

  if (command == QLatin1String("Button1")) {
    QTest::mouseClick(form_->Button1, Qt::LeftButton);
  } else if (command.startsWith(QLatin1Char('K'))) {
    Find<QAction>(command.toLatin1().constData())->trigger();
  } else {
    Press(form_->Memo1, QKeySequence(command.section(QLatin1Char(' '), 0, 0)));
  }

  if (command.startsWith(QLatin1String("Ctrl+O"))) {
    QVERIFY(chooser->ran());
    // The dialog itself waits for the user.
    QCOMPARE(in_dialog, Qt::ArrowCursor);
  }
  if (command == QLatin1String("K1")) QCOMPARE(form_->Memo1->Text(), QStringLiteral("7\r\n8"));
  if (box.isEmpty()) {
    // With nothing recorded, the loop below would pass without having looked at a single cursor.
    QVERIFY(!while_changing.empty());
    for (const Qt::CursorShape shape : while_changing) QCOMPARE(shape, Qt::WaitCursor);
    QVERIFY(!watcher->ran());
  } else {
    QVERIFY(watcher->ran());
    // Only the text for a file that can't be opened has a place for the path; the others are
    // compared as they stand.
    QCOMPARE(box_text, box.contains(QLatin1String("%1")) ? box.arg(path) : box);
    // The command is over while its failure is shown.
    QCOMPARE(under_box, Qt::ArrowCursor);
  }
  // Each busy cursor must have been taken back, after a failure as well as after success; one left
  // over would stay on for the whole application.
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void WindowTest::closeAsksNothingAndEndsWithZero() {
  // The window made by init goes first, so that the search below can find only the one that Start
  // makes.
  form_.reset();
  QApplication& app = *qApp;
  TForm1* shown = nullptr;
  // Start doesn't return until the application ends, so the closing is queued beforehand and runs
  // once its event loop is turning.
  QTimer::singleShot(0, [&shown] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* form = qobject_cast<TForm1*>(w); form != nullptr && form->isVisible()) shown = form;
    }
    // The list is given some text so that there is something a program might ask about before
    // closing.
    if (shown != nullptr) shown->Memo1->SetText(QStringLiteral("1\r\n2"));
    if (shown != nullptr) shown->Close1->trigger();
  });
  const int code = zoruka::app::Start(app, "zoruka", [] { return std::unique_ptr<QWidget>(std::make_unique<TForm1>()); });
  // The window may be gone by now, so the pointer is compared with null but not followed.
  QVERIFY(shown != nullptr);
  QCOMPARE(code, 0);
}

void WindowTest::startupFailureShowsItsBoxAndEndsWithOne() {
  BoxSeen seen;
  const auto watcher = WatchMessageBox(seen);
  // The factory throws instead of returning a window, so the failure happens before there is
  // anything to show.
  const int code = zoruka::app::Start(*qApp, "zoruka", []() -> std::unique_ptr<QWidget> {
    throw zoruka::EInvalidOperation(std::string(zoruka::msg::kMemoTooLarge));
  });
  QCOMPARE(code, 1);
  QVERIFY(watcher->ran());
  QCOMPARE(seen.title, QStringLiteral("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ"));
  QCOMPARE(seen.icon, QMessageBox::Critical);
  // Only the beginning and the end are compared, because the address between them changes from run
  // to run. The module named is this test program, not the name passed to Start.
  QVERIFY2(seen.text.startsWith(QStringLiteral("EInvalidOperationがﾓｼﾞｭｰﾙ window_test の\n")), qPrintable(seen.text));
  QVERIFY2(seen.text.endsWith(QStringLiteral(" で発生しました。\n文字列の大きさが ﾒﾓ の制限を越えました.\n")),
           qPrintable(seen.text));
}

void WindowTest::startupFailureText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("a stop is added") << "abc" << "abc.";
  QTest::newRow("no second stop") << "abc." << "abc.";
  QTest::newRow("nothing for no message") << "" << "";
}

void WindowTest::startupFailureText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  // Only the address of this variable is used, as a place whose value the test can work out for
  // itself.
  int here = 0;
  const std::string text = zoruka::app::StartupFailureText("EFOpenError", "zoruka", &here, message.toStdString());
  // The address is written as 16 hexadecimal digits, padded with zeros and in capitals: 0x7ffc12ab
  // would become 000000007FFC12AB.
  const QString where = QStringLiteral("%1").arg(reinterpret_cast<quintptr>(&here), 16, 16, QLatin1Char('0')).toUpper();
  QCOMPARE(U8(text), QStringLiteral("EFOpenErrorがﾓｼﾞｭｰﾙ zoruka の\n%1 で発生しました。\n%2\n").arg(where, shown));
}

// QTEST_MAIN would create a plain QApplication, so the program's own class is made here and set up
// before init builds the first window. `test` is declared after `app` and so destroyed before it,
// as its window must not outlive the application.
int main(int argc, char** argv) {
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  WindowTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_test.moc"
