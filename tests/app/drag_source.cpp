// Not a test by itself: another program on the same X display that drags
// text or URLs, as a file manager or an editor does, for the desktop test to
// drive with the mouse. Usage:
//   drag_source [--text TEXT] [--url URL]...
// It prints "ready <window id>" once its window is on the screen,
// "dragging" when the pressed mouse has moved far enough to start the drag,
// and "done <drop action>" when the drag has ended. It stays until it is
// ended, since the target may ask for the dragged data after the drop, as it
// may of a file manager.
#include <QApplication>
#include <QDrag>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QTest>
#include <QUrl>
#include <QWidget>

#include <cstdio>
#include <utility>

namespace {

class Source : public QWidget {
 public:
  Source(QString text, QList<QUrl> urls) : text_(std::move(text)), urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("drag source"));
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override { pressed_at_ = event->position().toPoint(); }

  void mouseMoveEvent(QMouseEvent* event) override {
    if (started_ || !(event->buttons() & Qt::LeftButton)) return;
    if ((event->position().toPoint() - pressed_at_).manhattanLength() < QApplication::startDragDistance()) return;
    started_ = true;
    auto* carried = new QMimeData;
    if (!urls_.isEmpty()) carried->setUrls(urls_);
    if (!text_.isNull()) carried->setText(text_);
    auto* drag = new QDrag(this);
    drag->setMimeData(carried);
    std::printf("dragging\n");
    std::fflush(stdout);
    // What a file manager offers; the default is a copy.
    const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, Qt::CopyAction);
    std::printf("done %d\n", static_cast<int>(done));
    std::fflush(stdout);
  }

 private:
  QString text_;
  QList<QUrl> urls_;
  QPoint pressed_at_;
  bool started_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QString text;
  QList<QUrl> urls;
  const QStringList args = QApplication::arguments();
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QLatin1String("--text")) {
      text = args[i + 1];
    } else if (args[i] == QLatin1String("--url")) {
      urls.append(QUrl(args[i + 1]));
    } else {
      return 2;
    }
  }
  Source source(text, urls);
  source.setGeometry(600, 300, 120, 120);
  source.show();
  if (!QTest::qWaitForWindowExposed(&source)) return 1;
  std::printf("ready %llu\n", static_cast<unsigned long long>(source.winId()));
  std::fflush(stdout);
  return app.exec();
}
