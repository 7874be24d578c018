// The application object: start-up, the error box, and the settings that
// the system may change under the running program.
#pragma once

#include <QApplication>
#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "summation/failures.h"

namespace zoruka::app {

// The application title: the taskbar's caption and every error box's.
inline constexpr char kApplicationTitle[] = "ゾルカ";
// The name the desktop knows the program by: its desktop entry, metainfo and
// theme icon are installed under it.
inline constexpr char kApplicationId[] = "org.zoruka.Zoruka";
// The window's font, and what stands in for it where it is not installed.
inline constexpr char kWindowFontFamily[] = "ＭＳ Ｐゴシック";
inline constexpr char kWindowFontFallback[] = "IPAPGothic";

class TApplication : public QApplication {
  Q_OBJECT

 public:
  TApplication(int& argc, char** argv);

  // A failure that escapes an event handler by another way than a command
  // is shown in the error box as well, and the event loop carries on.
  bool notify(QObject* receiver, QEvent* event) override;

  // The decimal separator the commands read and write numbers with: the
  // system locale's, read when the application starts.
  char DecimalSeparator() const noexcept { return decimal_separator_; }

 protected:
  // A change of the system's locale re-reads the decimal separator; the
  // next command uses the new one.
  bool event(QEvent* event) override;

 private:
  char decimal_separator_;
};

// The running application's decimal separator; the system locale's when the
// application object is not a TApplication.
char DecimalSeparator();

// The icon MAINICON: 32 × 32 in 16 colours; the installed theme's copy of
// it, drawn at every size, where there is one.
QIcon MainIcon();

// Icon, font fallback, Qt's own texts in the user's language and the
// fields' interfaces for a screen reader; what start-up does before the
// window.
void SetUpApplication(QApplication& app);

// Shows the busy cursor over the program's windows, or takes it away, so
// that a command that takes seconds on a long list shows that it runs. Calls
// come in pairs and may nest.
void SetBusyCursor(bool busy);

// Gives the activation back, when it ends, to the window that was active
// when it began, as a modal box or dialog ends: the platform leaves that to
// the window manager, and not every one does it.
class KeepActiveWindow {
 public:
  KeepActiveWindow();
  ~KeepActiveWindow();
  KeepActiveWindow(const KeepActiveWindow&) = delete;
  KeepActiveWindow& operator=(const KeepActiveWindow&) = delete;

 private:
  QPointer<QWidget> window_;
};

// The error box: `text` as it stands, under the application title, with the
// stop icon and an OK button, modal to the whole application.
void ShowErrorBox(std::string_view text);

// The error box for a failure: its message and one full stop.
void ShowException(const Exception& failure);

using FormFactory = std::function<std::unique_ptr<QWidget>()>;

// Start-up once the application object exists: sets it up, makes the main
// window, shows it and runs the event loop. Returns the exit code: 0 after
// the main window was closed; 1 when start-up itself failed, after the
// failure box was shown.
int Start(QApplication& app, const char* program_path, const FormFactory& make_main_window);

}  // namespace zoruka::app
