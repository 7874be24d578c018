// Qt's own texts, those of the open dialog and of the error box's button,
// follow the system's locale, which each CTest run sets (LC_ALL); the run
// names the translation it expects in ZORUKA_EXPECTED_TRANSLATION ("qtbase_ja",
// or empty where Qt has none and its texts stay English). The expected texts
// are read from that file here, apart from the program's own loading. The
// window's own captions and messages are the same in every locale.
#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "app/application.h"
#include "app/unit1.h"
#include "platform/decimal_separator.h"
#include "tests/support/modal_watcher.h"

namespace {

using zoruka::test_support::ModalWatcher;

// Qt's text for `source` in the expected translation.
class Expected {
 public:
  Expected() : name_(qEnvironmentVariable("ZORUKA_EXPECTED_TRANSLATION")) {
    if (!name_.isEmpty()) loaded_ = file_.load(name_, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  }

  bool set() const { return qEnvironmentVariableIsSet("ZORUKA_EXPECTED_TRANSLATION"); }
  bool usable() const { return name_.isEmpty() || loaded_; }
  const QString& name() const { return name_; }

  QString operator()(const char* context, const char* source) const {
    const QString translated = name_.isEmpty() ? QString() : file_.translate(context, source);
    return translated.isNull() ? QString::fromUtf8(source) : translated;
  }

 private:
  QString name_;
  QTranslator file_;
  bool loaded_ = false;
};

}  // namespace

class DialogLanguageTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void openDialogSpeaksTheLocale();
  void errorBoxButtonSpeaksTheLocaleAndItsTextDoesNot();
  void windowTextsAreTheSameInEveryLocale();

 private:
  Expected expected_;
};

void DialogLanguageTest::initTestCase() {
  QVERIFY2(expected_.set(), "ZORUKA_EXPECTED_TRANSLATION is not set: run through CTest, which sets it with the locale");
  QVERIFY2(expected_.usable(),
           qPrintable(expected_.name() + QStringLiteral(".qm is not installed (qt6-translations-l10n)")));
  // Where a translation is expected, it has to differ from the English, or
  // this test would see nothing.
  if (!expected_.name().isEmpty()) QVERIFY(expected_("QFileDialog", "Look in:") != QLatin1String("Look in:"));
}

void DialogLanguageTest::openDialogSpeaksTheLocale() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QString look_in;
  QString file_name;
  QString cancel;
  QString open;
  QString read_only;
  QString title;
  const auto watcher = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return w->findChild<QFileDialog*>() != nullptr; },
      [&](QWidget* w) {
        // Qt's own names for the parts of its file dialog.
        title = w->windowTitle();
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("lookInLabel"))) look_in = label->text();
        if (auto* label = w->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) file_name = label->text();
        if (auto* box = w->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
          if (QPushButton* button = box->button(QDialogButtonBox::Cancel)) cancel = button->text();
          if (QPushButton* button = box->button(QDialogButtonBox::Open)) open = button->text();
        }
        if (auto* box = w->findChild<QAbstractButton*>(QStringLiteral("OpenDialog1ReadOnly"))) read_only = box->text();
      });
  form.Open1->trigger();
  QVERIFY(watcher->ran());
  QCOMPARE(look_in, expected_("QFileDialog", "Look in:"));
  QCOMPARE(file_name, expected_("QFileDialog", "File &name:"));
  QCOMPARE(cancel, expected_("QPlatformTheme", "Cancel"));
  QCOMPARE(open, expected_("QFileDialog", "&Open"));
  QCOMPARE(title, expected_("QFileDialog", "Open"));
  // The program's own box beside Qt's dialog.
  QCOMPARE(read_only, QStringLiteral("読み取り専用"));
}

void DialogLanguageTest::errorBoxButtonSpeaksTheLocaleAndItsTextDoesNot() {
  TForm1 form;
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QString title;
  QString text;
  QString ok;
  const auto watcher = std::make_unique<ModalWatcher>(
      [](QWidget* w) { return qobject_cast<QMessageBox*>(w) != nullptr; },
      [&](QWidget* w) {
        auto* box = static_cast<QMessageBox*>(w);
        title = box->windowTitle();
        text = box->text();
        if (QAbstractButton* button = box->button(QMessageBox::Ok)) ok = button->text();
        QTest::keyClick(box, Qt::Key_Return);
      });
  form.Memo1->SetText(QStringLiteral("1\r\nabc"));
  form.K3->trigger();
  QVERIFY(watcher->ran());
  QCOMPARE(ok, expected_("QPlatformTheme", "OK"));
  QCOMPARE(title, QStringLiteral("ゾルカ"));
  QCOMPARE(text, QStringLiteral("'abc' は浮動小数点数ではありません."));
}

void DialogLanguageTest::windowTextsAreTheSameInEveryLocale() {
  TForm1 form;
  QCOMPARE(form.windowTitle(), QStringLiteral("ゾルカ"));
  QCOMPARE(form.Button1->text(), QStringLiteral("計算"));
  QCOMPARE(form.Edit1->text(), QStringLiteral("0.0"));
  QCOMPARE(form.File1->text(), QStringLiteral("ﾌｧｲﾙ(&F)"));
  QCOMPARE(form.Edit2->text(), QStringLiteral("編集(&E)"));
  // Caption and shortcut as the menu shows them: the key names are not
  // translated ("Strg+O" in German otherwise).
  const std::pair<QAction*, QString> items[] = {
      {form.Open1, QStringLiteral("開く\tCtrl+O")},           {form.Close1, QStringLiteral("閉じる(&C)\t")},
      {form.K3, QStringLiteral("計算\tF5")},                   {form.K1, QStringLiteral("張り付け\tCtrl+V")},
      {form.K2, QStringLiteral("合計値をコピー\tCtrl+C")},
  };
  for (const auto& [item, shown] : items) {
    QCOMPARE(item->text() + QLatin1Char('\t') + item->shortcut().toString(QKeySequence::NativeText), shown);
  }
}

int main(int argc, char** argv) {
  zoruka::LoadDecimalSeparator();
  zoruka::app::TApplication app(argc, argv);
  zoruka::app::SetUpApplication(app);
  DialogLanguageTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "dialog_language_test.moc"
