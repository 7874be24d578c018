// Not a test: draws the window with a small list summed and saves it, for
// the documentation. Run under a real X server, e.g.
//   xvfb-run -a window_screenshot docs/screenshot.png
#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>

#include "app/application.h"
#include "app/unit1.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  TForm1 form;
  form.show();
  if (!QTest::qWaitForWindowExposed(&form)) return 1;
  form.Memo1->SetText(QStringLiteral("0.6080489892142097\r\n0.2195950607826878\r\n12.5\r\n-3"));
  form.Memo1->setFocus();
  form.K3->trigger();
  QTest::qWait(300);
  // The screen around the window: what the X server shows, menu bar included.
  const QRect frame = form.frameGeometry();
  const QPixmap shot = form.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
  return shot.save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
