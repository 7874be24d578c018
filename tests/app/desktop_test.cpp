// The window as a desktop user meets it: on an X server with a window
// manager (with_window_manager.sh), its captions read back from the X
// properties the window manager reads, and files and text dragged onto it by
// another program through the X server, with the pointer moved and pressed
// by xdotool.
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/application.h"
#include "app/unit1.h"
#include "platform/decimal_separator.h"
#include "tests/support/modal_watcher.h"

namespace {

using zoruka::test_support::ModalWatcher;

// An X property of a window as bytes, read by xprop as a list of 8-bit
// numbers, so that no character set stands between it and the test; nothing
// when the window has no such property. `format`: xprop's, for a property of
// 32-bit items "32c" (each item then gives its low byte).
std::optional<QByteArray> Property(WId window, const char* name, const char* format = "8c") {
  QProcess xprop;
  const QString property = QString::fromLatin1(name);
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("-notype"),
                                        QStringLiteral("-f"), property, QString::fromLatin1(format), property});
  if (!xprop.waitForFinished() || xprop.exitCode() != 0) return std::nullopt;
  const QByteArray out = xprop.readAllStandardOutput().trimmed();
  const QByteArray prefix = property.toLatin1() + " = ";
  if (!out.startsWith(prefix)) return std::nullopt;
  QByteArray bytes;
  for (const QByteArray& number : out.mid(prefix.size()).split(',')) {
    if (number.trimmed().isEmpty()) continue;
    bytes.append(static_cast<char>(number.trimmed().toInt()));
  }
  return bytes;
}

std::optional<QByteArray> Utf8(const QString& text) { return text.toUtf8(); }

// The window manager has taken the window on.
bool Managed(WId window) { return Property(window, "WM_STATE", "32c").has_value(); }

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  QCOMPARE(file.write(bytes), bytes.size());
}

// Types a full path into the open dialog's name box and presses Return.
std::unique_ptr<ModalWatcher> ChooseInOpenDialog(const QString& path) {
  return std::make_unique<ModalWatcher>(
      [](QWidget* w) { return w->findChild<QFileDialog*>() != nullptr; },
      [path](QWidget* w) {
        // Qt's own name for the file dialog's name box.
        auto* name = w->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (name == nullptr) return;
        name->setFocus();
        name->setText(path);
        QTest::keyClick(name, Qt::Key_Return);
      });
}

// Every drag event that reaches a widget, by receiver.
class DragEvents : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::DragLeave:
      case QEvent::Drop:
        seen_.push_back({watched, event->type()});
        break;
      default:
        break;
    }
    return false;
  }

  bool Saw(const QObject* receiver, std::initializer_list<QEvent::Type> types) const {
    for (const auto& [who, type] : seen_) {
      if (who != receiver) continue;
      for (const QEvent::Type wanted : types) {
        if (type == wanted) return true;
      }
    }
    return false;
  }
  bool SawAny() const { return !seen_.empty(); }
  bool SawEnd() const {
    for (const auto& [who, type] : seen_) {
      if (type == QEvent::Drop || type == QEvent::DragLeave) return true;
    }
    return false;
  }
  void Clear() { seen_.clear(); }

 private:
  std::vector<std::pair<const QObject*, QEvent::Type>> seen_;
};

// A point on the screen, given as a place in an X window.
struct Spot {
  WId window = 0;
  QPoint at;
};

// Drives one drag with the X server's pointer, a step from a timer at a
// time, so that it goes on inside the nested event loop of a drag that this
// process starts itself: press on `from`, move on it until `started`, move
// to `to` until `arrived`, release. Each step waits for its condition, not
// for a time; a drag that does not come about ends by itself after a while.
class PointerDrag {
 public:
  PointerDrag(Spot from, Spot to, std::function<bool()> started, std::function<bool()> arrived)
      : from_(from), to_(to), started_(std::move(started)), arrived_(std::move(arrived)) {
    timer_.setInterval(20);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
    timer_.start();
  }
  ~PointerDrag() {
    if (state_ != State::kReleased) Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
  }

  bool released() const { return state_ == State::kReleased; }
  bool arrived() const { return arrived_at_target_; }

 private:
  enum class State { kPress, kStart, kToTarget, kReleased };

  static void Xdotool(const QStringList& args) { QProcess::execute(QStringLiteral("xdotool"), args); }

  static void MoveTo(const Spot& spot, QPoint offset) {
    const QPoint at = spot.at + offset;
    Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(spot.window),
             QString::number(at.x()), QString::number(at.y())});
  }

  void Step() {
    ++ticks_;
    // Each move differs from the last by a pixel, so that it is a motion.
    const int wiggle = ticks_ % 2;
    switch (state_) {
      case State::kPress:
        MoveTo(from_, {});
        Xdotool({QStringLiteral("mousedown"), QStringLiteral("1")});
        state_ = State::kStart;
        break;
      case State::kStart:
        if (started_()) {
          state_ = State::kToTarget;
        } else {
          MoveTo(from_, QPoint(20 + wiggle, 20));
        }
        break;
      case State::kToTarget:
        if (arrived_()) {
          arrived_at_target_ = true;
          Release();
        } else {
          MoveTo(to_, QPoint(wiggle, 0));
        }
        break;
      case State::kReleased:
        break;
    }
    if (state_ != State::kReleased && ticks_ > 1000) Release();
  }

  void Release() {
    Xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
    state_ = State::kReleased;
    timer_.stop();
  }

  Spot from_;
  Spot to_;
  std::function<bool()> started_;
  std::function<bool()> arrived_;
  QTimer timer_;
  State state_ = State::kPress;
  int ticks_ = 0;
  bool arrived_at_target_ = false;
};

// The other program's drag, read from what it prints.
class DragSource {
 public:
  DragSource(const QString& text, const QStringList& urls) {
    QStringList args;
    if (!text.isNull()) args << QStringLiteral("--text") << text;
    for (const QString& url : urls) args << QStringLiteral("--url") << url;
    QObject::connect(&process_, &QProcess::readyReadStandardOutput, [this] {
      while (process_.canReadLine()) {
        const QByteArray line = process_.readLine().trimmed();
        if (line.startsWith("ready ")) window_ = line.mid(6).toULongLong();
        if (line == "dragging") dragging_ = true;
        if (line.startsWith("done ")) done_ = static_cast<Qt::DropAction>(line.mid(5).toInt());
      }
    });
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(DRAG_SOURCE_PATH), args);
  }
  ~DragSource() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }

  WId window() const { return window_; }
  bool dragging() const { return dragging_; }
  std::optional<Qt::DropAction> done() const { return done_; }

 private:
  QProcess process_;
  WId window_ = 0;
  bool dragging_ = false;
  std::optional<Qt::DropAction> done_;
};

Spot CentreOf(QWidget* form, QWidget* widget) {
  return {form->winId(), widget->mapTo(form, widget->rect().center())};
}

}  // namespace

class DesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();

  void captionIsTheTitleAtStart();
  void captionIsThePathAfterOpen_data();
  void captionIsThePathAfterOpen();
  void errorBoxIsCaptionedWithTheTitle();
  void dropsFromAnotherProgram_data();
  void dropsFromAnotherProgram();
  void textDragsFromTheListToTheTotalField();

 private:
  std::unique_ptr<TForm1> form_;
  QTemporaryDir dir_;
  DragEvents drags_;
};

void DesktopTest::initTestCase() {
  for (const char* tool : {"xprop", "xdotool"}) {
    QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty(),
             qPrintable(QStringLiteral("%1 is not installed (scripts/setup-debian.sh)").arg(QLatin1String(tool))));
  }
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
  // The window manager announces itself on the root window.
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
  QVERIFY(xprop.waitForFinished());
  QVERIFY2(xprop.readAllStandardOutput().contains("window id"),
           "no window manager runs on this display (with_window_manager.sh starts one)");
  WriteFile(dir_.filePath(QStringLiteral("numbers.txt")), "1\n2\n3\n");
  WriteFile(dir_.filePath(QStringLiteral("other.txt")), "4\n");
  qApp->installEventFilter(&drags_);
}

void DesktopTest::init() {
  form_ = std::make_unique<TForm1>();
  form_->show();
  QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  QTRY_VERIFY(Managed(form_->winId()));
  drags_.Clear();
}

void DesktopTest::cleanup() { form_.reset(); }

void DesktopTest::captionIsTheTitleAtStart() {
  QTRY_COMPARE(Property(form_->winId(), "_NET_WM_NAME"), Utf8(QStringLiteral("ゾルカ")));
  QTRY_COMPARE(Property(form_->winId(), "_NET_WM_ICON_NAME"), Utf8(QStringLiteral("ゾルカ")));
}

void DesktopTest::captionIsThePathAfterOpen_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("plain") << "list.txt";
  // Qt takes [*] in a title for the place of a modified mark.
  QTest::newRow("a modified mark's placeholder") << "a[*]b.txt";
  // Qt leaves a title alone that ends in the application's name.
  QTest::newRow("ends in the title") << "合計 ゾルカ";
}

void DesktopTest::captionIsThePathAfterOpen() {
  QFETCH(QString, name);
  const QString path = dir_.filePath(name);
  WriteFile(path, "1\n2\n");
  const auto chooser = ChooseInOpenDialog(path);
  form_->Open1->trigger();
  QVERIFY(chooser->ran());
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("1\r\n2\r\n"));
  QTRY_COMPARE(Property(form_->winId(), "_NET_WM_NAME"), Utf8(path));
  // The taskbar and the minimised window keep the application's title.
  QCOMPARE(Property(form_->winId(), "_NET_WM_ICON_NAME"), Utf8(QStringLiteral("ゾルカ")));
}

void DesktopTest::errorBoxIsCaptionedWithTheTitle() {
  const QString missing = dir_.filePath(QStringLiteral("missing.txt"));
  std::optional<QByteArray> box_caption;
  QString box_text;
  const auto box = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
      [&box_caption, &box_text](QWidget* w) {
        box_text = static_cast<QMessageBox*>(w)->text();
        static_cast<void>(QTest::qWaitFor([&] {
          box_caption = Property(w->winId(), "_NET_WM_NAME");
          return box_caption.has_value() && Managed(w->winId());
        }));
        QTest::keyClick(w, Qt::Key_Return);
      });
  const auto chooser = ChooseInOpenDialog(missing);
  form_->Open1->trigger();
  QVERIFY(chooser->ran());
  QVERIFY(box->ran());
  QCOMPARE(box_text, QStringLiteral("ﾌｧｲﾙ %1 は開けません.").arg(missing));
  QCOMPARE(box_caption, Utf8(QStringLiteral("ゾルカ")));
  // A failed Open leaves the caption as it was.
  QCOMPARE(Property(form_->winId(), "_NET_WM_NAME"), Utf8(QStringLiteral("ゾルカ")));
}

void DesktopTest::dropsFromAnotherProgram_data() {
  // urls: file names in the test's folder, or full URLs; text: what the drag
  // carries as plain text besides ("%1" is the folder). The list starts as
  // "5", the total as "0.0"; `box` is the error box's text, if one shows.
  QTest::addColumn<QStringList>("urls");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("target");
  QTest::addColumn<QString>("list");
  QTest::addColumn<QString>("total");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("box");
  const QString opened = QStringLiteral("1\r\n2\r\n3\r\n");
  const QString path = QStringLiteral("%1/numbers.txt");
  for (const char* target : {"Memo1", "Edit1", "Button1"}) {
    QTest::addRow("one file on %s", target)
        << QStringList{QStringLiteral("numbers.txt")} << path << target << opened << "0.0" << path << "";
  }
  QTest::newRow("two files") << QStringList{QStringLiteral("numbers.txt"), QStringLiteral("other.txt")}
                             << QString() << "Memo1" << "5" << "0.0" << "ゾルカ" << "";
  QTest::newRow("two files on the total field")
      << QStringList{QStringLiteral("numbers.txt"), QStringLiteral("other.txt")} << QString() << "Edit1" << "5"
      << "0.0" << "ゾルカ" << "";
  QTest::newRow("a web address") << QStringList{QStringLiteral("https://example.org/numbers.txt")}
                                 << "https://example.org/numbers.txt" << "Memo1" << "5" << "0.0" << "ゾルカ" << "";
  QTest::newRow("a missing file") << QStringList{QStringLiteral("missing.txt")} << QString() << "Memo1" << "5"
                                  << "0.0" << "ゾルカ" << "ﾌｧｲﾙ %1/missing.txt は開けません.";
  QTest::newRow("text on the list") << QStringList() << "12" << "Memo1" << "512" << "0.0" << "ゾルカ" << "";
  QTest::newRow("text on the total field") << QStringList() << "12" << "Edit1" << "5" << "0.012" << "ゾルカ" << "";
}

void DesktopTest::dropsFromAnotherProgram() {
  QFETCH(QStringList, urls);
  QFETCH(QString, text);
  QFETCH(QString, target);
  QFETCH(QString, list);
  QFETCH(QString, total);
  QFETCH(QString, caption);
  QFETCH(QString, box);
  const QString folder = dir_.path();
  for (QString& url : urls) {
    if (!url.contains(QLatin1Char(':'))) url = QUrl::fromLocalFile(dir_.filePath(url)).toString();
  }
  const auto in_folder = [&folder](const QString& s) { return s.contains(QLatin1String("%1")) ? s.arg(folder) : s; };
  text = in_folder(text);
  form_->Memo1->SetText(QStringLiteral("5"));

  QString box_seen;
  const auto box_watcher = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
      [&box_seen](QWidget* w) {
        box_seen = static_cast<QMessageBox*>(w)->text();
        QTest::keyClick(w, Qt::Key_Return);
      });

  auto* widget = form_->findChild<QWidget*>(target);
  QVERIFY(widget != nullptr);
  // Where Qt delivers the drag: the list's viewport, the total field, and
  // for the button, which takes no drops, the window.
  const QObject* receiver = widget == form_->Memo1   ? static_cast<QObject*>(form_->Memo1->viewport())
                            : widget == form_->Edit1 ? static_cast<QObject*>(form_->Edit1)
                                                     : static_cast<QObject*>(form_.get());
  DragSource source(text, urls);
  QTRY_VERIFY(source.window() != 0);
  {
    const PointerDrag drag(
        {source.window(), QPoint(40, 40)}, CentreOf(form_.get(), widget), [&source] { return source.dragging(); },
        [this, receiver] { return drags_.Saw(receiver, {QEvent::DragEnter, QEvent::DragMove}); });
    QTRY_VERIFY(drag.released());
    QVERIFY(drag.arrived());
    QTRY_VERIFY(source.done().has_value());
  }
  // The drop or the leave has reached the window, and whatever it set going
  // has run.
  QTRY_VERIFY(drags_.SawEnd());
  if (!box.isEmpty()) QTRY_VERIFY(box_watcher->ran());
  QTRY_COMPARE(form_->Memo1->Text(), list);
  QCoreApplication::processEvents();

  QCOMPARE(form_->Memo1->Text(), list);
  QCOMPARE(form_->Edit1->text(), total);
  QCOMPARE(form_->windowTitle(), in_folder(caption));
  QTRY_COMPARE(Property(form_->winId(), "_NET_WM_NAME"), Utf8(in_folder(caption)));
  QCOMPARE(box_seen, in_folder(box));
  QVERIFY(!box_watcher->ran() || !box.isEmpty());
  if (urls.size() == 1 && urls.front().startsWith(QLatin1String("file:"))) {
    // Opened as the Open command would: the dialog starts from it next time,
    // and the other program was told of a copy, never of a move.
    QCOMPARE(form_->OpenDialog1->FileName, QUrl(urls.front()).toLocalFile());
    QCOMPARE(*source.done(), Qt::CopyAction);
  } else if (!urls.isEmpty()) {
    QCOMPARE(form_->OpenDialog1->FileName, QString());
    QCOMPARE(*source.done(), Qt::IgnoreAction);
  }
}

void DesktopTest::textDragsFromTheListToTheTotalField() {
  form_->Memo1->SetText(QStringLiteral("12\r\n34"));
  QTextCursor selection = form_->Memo1->textCursor();
  selection.setPosition(0);
  selection.setPosition(2, QTextCursor::KeepAnchor);
  form_->Memo1->setTextCursor(selection);
  QTextCursor inside = selection;
  inside.setPosition(1);
  const QRect caret = form_->Memo1->cursorRect(inside);
  const Spot from{form_->winId(), form_->Memo1->viewport()->mapTo(form_.get(), caret.center())};
  const PointerDrag drag(from, CentreOf(form_.get(), form_->Edit1), [this] { return drags_.SawAny(); },
                         [this] { return drags_.Saw(form_->Edit1, {QEvent::DragEnter, QEvent::DragMove}); });
  QTRY_VERIFY(drag.released());
  QVERIFY(drag.arrived());
  QTRY_COMPARE(form_->Edit1->text(), QStringLiteral("0.012"));
  QCOMPARE(form_->Memo1->Text(), QStringLiteral("\r\n34"));
}

int main(int argc, char** argv) {
  zoruka::LoadDecimalSeparator();
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  DesktopTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
