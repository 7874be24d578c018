// Not a test: draws the window with a small list summed and saves it, for
// the documentation. Run under a real X server, e.g.
//   xvfb-run -a window_screenshot docs/screenshot.png
// With --open-dialog PATH it saves the open dialog instead, pre-filled with
// PATH, as the locale shows it; with the window manager's frame when run by
// tests/app/with_window_manager.sh, e.g.
//   LC_ALL=ja_JP.UTF-8 tests/app/with_window_manager.sh build/bench/window_screenshot
//     docs/open-dialog-ja.png --open-dialog /tmp/lists/売上.txt
#include <QApplication>
#include <QFileDialog>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "app/application.h"
#include "app/unit1.h"

namespace {

// The screen around a window: what the X server shows, frame included.
bool Save(QWidget* window, const char* path) {
  const QRect frame = window->frameGeometry();
  const QPixmap shot = window->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return shot.save(QString::fromLocal8Bit(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && QByteArray(argv[2]) == "--open-dialog")) return 2;
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  // The dialog has no title of its own; the platform shows the program's
  // name there, which is to be the program's, not this tool's.
  QCoreApplication::setApplicationName(QStringLiteral("zoruka"));
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Memo1->SetText(QStringLiteral("0.6080489892142097\r\n0.2195950607826878\r\n12.5\r\n-3"));
  form.Memo1->setFocus();
  form.K3->trigger();
  QTest::qWait(300);
  if (argc == 2) return Save(&form, argv[1]) ? 0 : 1;

  bool saved = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    QWidget* dialog = QApplication::activeModalWidget();
    if (dialog == nullptr || dialog->findChild<QFileDialog*>() == nullptr) return;
    poll.stop();
    // Time for the folder's list and the window manager's frame.
    QTest::qWait(1000);
    saved = Save(dialog, argv[1]);
    dialog->close();
  });
  poll.start(50);
  form.OpenDialog1->FileName = QString::fromLocal8Bit(argv[3]);
  form.Open1->trigger();
  return saved ? 0 : 1;
}
