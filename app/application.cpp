#include "app/application.h"

#include <QCursor>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QPixmap>
#include <QString>
#include <QTranslator>

#include "app/accessibility.h"
#include "form/startup.h"
#include "platform/decimal_separator.h"
#include "platform/program.h"

namespace zoruka::app {

namespace {

#include "app/mainicon.xpm"

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The program file's name, as the system started it.
std::string ModuleName(const char* program_path) { return platform::ProgramFileName(program_path); }

void ShowStartupFailure(const std::exception& failure, const char* program_path) {
  const std::string text = form::StartupFailureText(failure, ModuleName(program_path));
  QMessageBox box(QMessageBox::Critical, FromUtf8(msg::kStartupFailureCaption), FromUtf8(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

// Qt's own texts, those of the open dialog, the box's buttons and the fields'
// context menus, in the language of the system's locale. Key names are left
// out: the menu shows its shortcuts as Ctrl+O, F5, Ctrl+V and Ctrl+C in every
// language, as the window's own captions stay as they are.
class StandardTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* source_text, const char* disambiguation,
                    int n) const override {
    if (qstrcmp(context, "QShortcut") == 0) return QString();
    return QTranslator::translate(context, source_text, disambiguation, n);
  }
};

// A locale without Qt's translation keeps the English texts.
void LoadStandardTexts(QApplication& app) {
  auto* texts = new StandardTexts(&app);
  if (texts->load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                  QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    QCoreApplication::installTranslator(texts);
  } else {
    delete texts;
  }
}

}  // namespace

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), decimal_separator_(LoadDecimalSeparator()) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (const Exception& failure) {
    ShowException(failure);
    return false;
  }
}

bool TApplication::event(QEvent* event) {
  if (event->type() == QEvent::LocaleChange) decimal_separator_ = LoadDecimalSeparator();
  return QApplication::event(event);
}

char DecimalSeparator() {
  if (const auto* app = qobject_cast<const TApplication*>(QCoreApplication::instance())) return app->DecimalSeparator();
  return LoadDecimalSeparator();
}

QIcon MainIcon() { return QIcon::fromTheme(QString::fromLatin1(kApplicationId), QIcon(QPixmap(kMainIconXpm))); }

void SetUpApplication(QApplication& app) {
  // No application display name: Qt on X11 and Wayland appends it to every
  // window's title, and the main window's caption is the file's path alone.
  // The application title is what the main window gives the taskbar and
  // what every error box is captioned.
  QGuiApplication::setDesktopFileName(QString::fromLatin1(kApplicationId));
  QApplication::setWindowIcon(MainIcon());
  QFont::insertSubstitution(QString::fromUtf8(kWindowFontFamily), QString::fromUtf8(kWindowFontFallback));
  // Closing the main window ends the program, with no question asked.
  app.setQuitOnLastWindowClosed(true);
  LoadStandardTexts(app);
  InstallAccessibility();
}

void SetBusyCursor(bool busy) {
  if (busy) {
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  } else {
    QGuiApplication::restoreOverrideCursor();
  }
}

KeepActiveWindow::KeepActiveWindow() : window_(QApplication::activeWindow()) {}

KeepActiveWindow::~KeepActiveWindow() {
  if (window_ != nullptr && window_->isVisible()) window_->activateWindow();
}

void ShowException(const Exception& failure) { ShowErrorBox(ErrorBoxText(failure)); }

void ShowErrorBox(std::string_view text) {
  QMessageBox box(QMessageBox::Critical, QString::fromUtf8(kApplicationTitle), FromUtf8(text), QMessageBox::Ok);
  // The message quotes the user's text, which must not be taken for markup.
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  const KeepActiveWindow keep;
  box.exec();
}

int Start(QApplication& app, const char* program_path, const FormFactory& make_main_window) {
  try {
    SetUpApplication(app);
    const std::unique_ptr<QWidget> main_window = make_main_window();
    main_window->show();
    return app.exec();
  } catch (const std::exception& failure) {
    ShowStartupFailure(failure, program_path);
    return 1;
  }
}

}  // namespace zoruka::app
