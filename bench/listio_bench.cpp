// Times the Open and Paste paths on a column of a million lines (about 10 MB)
// and prints the figures. Each case runs in a child process of its own, so
// that the peak memory it prints is its own.
//
//   listio_bench [lines]        (QT_QPA_PLATFORM=offscreen without a display)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QString>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "listio/file_loading.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Processor time disturbs less than wall time on a busy machine.
double CpuMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Numbers as a column copied from a spreadsheet looks: 9 to 10 bytes a line.
std::string Column(std::size_t lines, const char* line_break) {
  std::string text;
  text.reserve(lines * 12);
  unsigned state = 12345;
  char buffer[32];
  for (std::size_t i = 0; i < lines; ++i) {
    state = state * 1103515245u + 12345u;
    const int n = std::snprintf(buffer, sizeof buffer, "%u.%02u%s", (state >> 8) % 100000u, state % 100u, line_break);
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

// Runs `run` in a child and waits for it; the child prints its own line.
void InChild(const std::function<void()>& run) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    run();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
}

void TimeLoad(const char* name, const std::string& path, bool to_qstring = false) {
  InChild([&] {
    std::vector<double> times;
    std::vector<double> cpu_times;
    std::size_t size = 0;
    for (int i = 0; i < 7; ++i) {
      const auto start = Clock::now();
      const double cpu_start = CpuMilliseconds();
      const std::string text = zoruka::listio::LoadListFile(path);
      size = text.size();
      // What the window does next to hand the text to the field.
      if (to_qstring) size = static_cast<std::size_t>(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).size());
      cpu_times.push_back(CpuMilliseconds() - cpu_start);
      times.push_back(Milliseconds(Clock::now() - start));
    }
    std::sort(times.begin(), times.end());
    std::sort(cpu_times.begin(), cpu_times.end());
    std::printf("%-34s %9.1f ms (processor %.1f ms; medians of 7)  %zu bytes or chars  peak %ld MiB\n", name, times[3],
                cpu_times[3], size, PeakKiB() / 1024);
  });
}

// From the clipboard into a list field of the window's size until it has
// been painted once: the point where the window can be used again.
void TimePaste(const char* name, const std::string& text, const std::function<void(QPlainTextEdit*)>& paste) {
  InChild([&] {
    int argc = 1;
    char arg0[] = "listio_bench";
    char* argv[] = {arg0, nullptr};
    QApplication app(argc, argv);
    QPlainTextEdit list;
    list.resize(121, 129);
    list.show();
    QApplication::processEvents();
    QApplication::clipboard()->setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    const long before = PeakKiB();

    const auto start = Clock::now();
    const double cpu_start = CpuMilliseconds();
    paste(&list);
    list.viewport()->repaint();
    QApplication::processEvents();
    const double ms = Milliseconds(Clock::now() - start);
    const double cpu_ms = CpuMilliseconds() - cpu_start;
    std::printf("%-34s %9.1f ms (processor %.1f ms)  %d blocks  peak +%ld MiB\n", name, ms, cpu_ms,
                list.document()->blockCount(), (PeakKiB() - before) / 1024);
  });
}

}  // namespace

int main(int argc, char** argv) {
  const std::size_t lines = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000000;
  const std::string lf = Column(lines, "\n");
  const std::string crlf = Column(lines, "\r\n");

  char dir_template[] = "/tmp/listio-bench-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  if (dir == nullptr) return 1;
  const std::string lf_path = std::string(dir) + "/lf.txt";
  const std::string crlf_path = std::string(dir) + "/crlf.txt";
  std::ofstream(lf_path, std::ios::binary) << lf;
  std::ofstream(crlf_path, std::ios::binary) << crlf;

  std::printf("%zu lines: %zu bytes with LF, %zu with CR LF\n", lines, lf.size(), crlf.size());
  TimeLoad("LoadListFile, LF (adjusted)", lf_path);
  TimeLoad("LoadListFile, CR LF (no copy)", crlf_path);
  TimeLoad("LoadListFile + QString::fromUtf8, LF", lf_path, true);
  // The bulk sets a plain field offers, for comparison with the window's
  // own (window_bench's Paste).
  TimePaste("setPlainText (CR LF)", crlf,
            [](QPlainTextEdit* list) { list->setPlainText(QApplication::clipboard()->text()); });
  TimePaste("clear + insertPlainText (CR LF)", crlf, [](QPlainTextEdit* list) {
    list->clear();
    list->insertPlainText(QApplication::clipboard()->text());
  });
  TimePaste("document()->setPlainText (CR LF)", crlf,
            [](QPlainTextEdit* list) { list->document()->setPlainText(QApplication::clipboard()->text()); });

  std::remove(lf_path.c_str());
  std::remove(crlf_path.c_str());
  rmdir(dir);
  return 0;
}
