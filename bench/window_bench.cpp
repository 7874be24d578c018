// Not a test: prints how long the window takes with large lists, in wall and
// processor time, and the peak memory. Run it on the offscreen platform:
//   QT_QPA_PLATFORM=offscreen window_bench [lines]
#include <sys/resource.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "app/application.h"
#include "app/unit1.h"
#include "listio/file_loading.h"

namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

long PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Runs `step`, then lets the window draw, and prints the time it all took.
void Measure(const char* what, TForm1& form, const std::function<void()>& step) {
  const double wall = WallSeconds();
  const double cpu = CpuSeconds();
  step();
  QApplication::processEvents();
  form.grab();
  std::printf("%-52s wall %7.3f s  cpu %7.3f s  peak %5ld MB\n", what, WallSeconds() - wall, CpuSeconds() - cpu,
              PeakMegabytes());
  std::fflush(stdout);
}

// A column of typical amounts, about ten bytes a line with CR LF.
std::string Column(long lines) {
  std::string text;
  text.reserve(static_cast<std::size_t>(lines) * 12);
  char line[32];
  for (long i = 0; i < lines; ++i) {
    const int n = std::snprintf(line, sizeof line, "%ld.%02ld\r\n", (i * 7919) % 100000, i % 100);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  const long lines = argc > 1 ? std::atol(argv[1]) : 1000000;

  TForm1 form;
  form.show();
  QApplication::processEvents();

  double load[3] = {0, 0, 0};
  if (getloadavg(load, 3) > 0) std::printf("load average: %.2f\n", load[0]);
  const std::string column = Column(lines);
  std::printf("list: %ld lines, %zu bytes\n", lines, column.size());

  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("column.txt"));
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 1;
    file.write(column.data(), static_cast<qint64>(column.size()));
  }

  Measure("Open: load the file, set the list, draw", form, [&] {
    const std::string bytes = zoruka::listio::LoadListFile(path.toStdString());
    const QString text = TMemo::FromUtf8(bytes);
    if (text != form.Memo1->Text()) form.Memo1->SetText(text);
  });
  Measure("Open of the same file again (compare only)", form, [&] {
    const std::string bytes = zoruka::listio::LoadListFile(path.toStdString());
    const QString text = TMemo::FromUtf8(bytes);
    if (text != form.Memo1->Text()) form.Memo1->SetText(text);
  });
  Measure("  of which: the text as UTF-8 lines", form, [&] { form.Memo1->LinesUtf8(); });
  Measure("Calculate (button)", form, [&] { form.Button1Click(form.Button1); });
  std::printf("  total: %s\n", form.Edit1->text().toUtf8().constData());

  QScrollBar* bar = form.Memo1->verticalScrollBar();
  Measure("scroll: 100 jumps across the list, each drawn", form, [&] {
    for (int i = 1; i <= 100; ++i) {
      bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * i / 100));
      form.grab();
    }
  });
  form.Memo1->setFocus();
  Measure("scroll: 200 Page Down keys, each drawn", form, [&] {
    for (int i = 0; i < 200; ++i) {
      QTest::keyClick(form.Memo1, Qt::Key_PageDown);
      form.grab();
    }
  });
  Measure("Ctrl+End, type a digit, Ctrl+Home", form, [&] {
    QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(form.Memo1, Qt::Key_5);
    QTest::keyClick(form.Memo1, Qt::Key_Home, Qt::ControlModifier);
  });
  std::printf("  the list now ends in: %s\n", form.Memo1->Text().right(12).toUtf8().toPercentEncoding().constData());

  QGuiApplication::clipboard()->setText(QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size())));
  Measure("Paste (Ctrl+V) of the same list from the clipboard", form,
          [&] { QTest::keyClick(form.Memo1, Qt::Key_V, Qt::ControlModifier); });

  // For comparison: Qt's own setPlainText, into a plain field of the same
  // size whose scroll bar comes and goes as Qt's default has it.
  {
    QPlainTextEdit plain(form.centralWidget());
    plain.setGeometry(form.Memo1->geometry());
    plain.show();
    Measure("for comparison: QPlainTextEdit::setPlainText", form,
            [&] { plain.setPlainText(QString::fromUtf8(column.data(), static_cast<qsizetype>(column.size()))); });
  }

  // One line of a million digits: no place to break but anywhere.
  const QString long_line(1000000, QLatin1Char('7'));
  Measure("one 1,000,000-digit line: set and draw", form, [&] { form.Memo1->SetText(long_line); });
  Measure("  Ctrl+End to its end", form, [&] { QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier); });
  Measure("  type a digit there", form, [&] { QTest::keyClick(form.Memo1, Qt::Key_5); });
  Measure("  Backspace", form, [&] { QTest::keyClick(form.Memo1, Qt::Key_Backspace); });
  Measure("  scroll to the middle", form, [&] { bar->setValue(bar->maximum() / 2); });
  Measure("  Calculate (fails: one line far too long)", form, [&] {
    try {
      form.Button1Click(form.Button1);
    } catch (const zoruka::Exception&) {
    }
  });

  // A million characters in words of a thousand digits: word wrapping stays
  // on, and each line looks ahead at most one word.
  QString words;
  for (int i = 0; i < 1000; ++i) words += QString(999, QLatin1Char('7')) + QLatin1Char(' ');
  Measure("one line of 1,000 words of 999 digits: set and draw", form, [&] { form.Memo1->SetText(words); });
  Measure("  Ctrl+End to its end", form, [&] { QTest::keyClick(form.Memo1, Qt::Key_End, Qt::ControlModifier); });
  Measure("  type a digit there", form, [&] { QTest::keyClick(form.Memo1, Qt::Key_5); });
  return 0;
}
