// The Paste and Copy total commands on the window's fields and the real
// clipboard (the offscreen platform keeps one inside the process).
#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>
#include <QWidget>
#include <QtTest>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/clipboard_commands.h"
#include "app/unit1.h"
#include "form/form.h"
#include "form/view.h"

namespace {

// The list's text lines: the field keeps several in one paragraph.
QStringList BlockTexts(const QPlainTextEdit* list) {
  return static_cast<const TMemo*>(list)->Text().split(QStringLiteral("\r\n"));
}

}  // namespace

class ClipboardTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();

  void pasteReplacesWholeText_data();
  void pasteReplacesWholeText();
  void pasteLeavesNothingToUndo();
  void pasteGoesThroughTheWindowsBulkSet();
  void pasteWithoutTextEmptiesList_data();
  void pasteWithoutTextEmptiesList();
  void copyTakesWholeTotal_data();
  void copyTakesWholeTotal();
  void copyOfEmptyTotalKeepsClipboard();

 private:
  std::unique_ptr<TForm1> window_;
  QPushButton* button_ = nullptr;
  QLineEdit* total_ = nullptr;
  QPlainTextEdit* list_ = nullptr;
};

void ClipboardTest::init() {
  window_ = std::make_unique<TForm1>();
  button_ = window_->Button1;
  total_ = window_->Edit1;
  list_ = window_->Memo1;
  window_->show();
  QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void ClipboardTest::cleanup() {
  window_.reset();
  QGuiApplication::clipboard()->clear();
}

void ClipboardTest::pasteReplacesWholeText_data() {
  QTest::addColumn<QString>("before");
  QTest::addColumn<int>("caret");
  QTest::addColumn<QString>("clipboard");
  QTest::addColumn<QStringList>("lines");

  // Nothing of the old "5" may survive, wherever the caret stood.
  QTest::newRow("crlf over one number") << "5" << 1 << "1\r\n2\r\n3" << QStringList{"1", "2", "3"};
  QTest::newRow("caret mid-list") << "12\n34\n56" << 4 << "7\r\n8" << QStringList{"7", "8"};
  QTest::newRow("lone lf") << "" << 0 << "1\n2\n3" << QStringList{"1", "2", "3"};
  QTest::newRow("lone cr") << "9" << 0 << "1\r2" << QStringList{"1", "2"};
  QTest::newRow("final break") << "9" << 1 << "1\n2\n" << QStringList{"1", "2", ""};
  QTest::newRow("cr cr lf") << "" << 0 << "1\r\r\n2" << QStringList{"1", "", "2"};
  QTest::newRow("no break") << "1\n2" << 3 << "42" << QStringList{"42"};
  QTest::newRow("japanese") << "" << 0 << "１２\nｶﾅ\n計算" << QStringList{"１２", "ｶﾅ", "計算"};
}

void ClipboardTest::pasteReplacesWholeText() {
  QFETCH(QString, before);
  QFETCH(int, caret);
  QFETCH(QString, clipboard);
  QFETCH(QStringList, lines);

  list_->setPlainText(before);
  QTextCursor cursor = list_->textCursor();
  cursor.setPosition(caret);
  list_->setTextCursor(cursor);
  list_->setFocus();
  QGuiApplication::clipboard()->setText(clipboard);

  window_->K1Click(window_->K1);

  QCOMPARE(BlockTexts(list_), lines);
  QVERIFY(list_->textCursor().atEnd());
  // Where the clipboard's breaks are lone LFs, the field's text is the
  // clipboard's byte for byte: nothing was turned into CR LF.
  if (!clipboard.contains(QLatin1Char('\r'))) QCOMPARE(list_->toPlainText(), clipboard);
  QCOMPARE(total_->text(), QStringLiteral("0.0"));
  QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
}

// The paste starts the field afresh: Undo neither takes it back nor brings
// back what was typed before it.
void ClipboardTest::pasteLeavesNothingToUndo() {
  list_->setFocus();
  QTest::keyClicks(list_, QStringLiteral("5"));
  QCOMPARE(list_->toPlainText(), QStringLiteral("5"));
  QVERIFY(list_->document()->isUndoAvailable());
  QGuiApplication::clipboard()->setText(QStringLiteral("1\n2"));

  window_->K1Click(window_->K1);

  QVERIFY(!list_->document()->isUndoAvailable());
  list_->undo();
  QCOMPARE(list_->toPlainText(), QStringLiteral("1\n2"));
  // Typing goes on being recorded afterwards.
  QTest::keyClicks(list_, QStringLiteral("9"));
  QCOMPARE(list_->toPlainText(), QStringLiteral("1\n29"));
  list_->undo();
  QCOMPARE(list_->toPlainText(), QStringLiteral("1\n2"));
}

namespace {
QPlainTextEdit* g_replaced_list = nullptr;
QString g_replaced_text;
int g_replace_calls = 0;

// A front end whose bulk set of the list only records what it was given.
class RecordingView : public zoruka::form::FormView {
 public:
  explicit RecordingView(QPlainTextEdit* list) : list_(list) {}

  std::string ListLines() const override { return {}; }
  std::string ListText() const override { return {}; }
  void SetListText(std::string_view text, zoruka::form::Caret /*caret*/) override {
    ++g_replace_calls;
    g_replaced_list = list_;
    g_replaced_text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  }
  void SelectListLine(std::size_t /*line*/) override {}
  std::string FileText(std::string_view bytes) const override { return std::string(bytes); }
  std::string TotalText() const override { return {}; }
  void SetTotalText(std::string_view /*text*/) override {}
  void SelectWholeTotal() override {}
  std::string ClipboardText() const override { return zoruka::app::ClipboardText(); }
  void SetClipboardText(std::string_view text) override { zoruka::app::SetClipboardText(text); }
  void RememberFileName(std::string_view /*path*/) override {}
  std::optional<std::string> AskFileToOpen() override { return std::nullopt; }
  void SetCaption(std::string_view /*caption*/) override {}
  void ShowErrorBox(std::string_view /*text*/) override {}
  void SetBusy(bool /*busy*/) override {}
  char DecimalSeparator() const override { return '.'; }

 private:
  QPlainTextEdit* list_;
};
}  // namespace

void ClipboardTest::pasteGoesThroughTheWindowsBulkSet() {
  list_->setPlainText(QStringLiteral("5"));
  QGuiApplication::clipboard()->setText(QStringLiteral("1\n2\r\n3"));
  g_replace_calls = 0;

  RecordingView view(list_);
  zoruka::form::Form(view).Paste();

  QCOMPARE(g_replace_calls, 1);
  QCOMPARE(g_replaced_list, list_);
  QCOMPARE(g_replaced_text, QStringLiteral("1\n2\r\n3"));
  // The field is the bulk set's to change: the paste itself left it alone.
  QCOMPARE(list_->toPlainText(), QStringLiteral("5"));
}

void ClipboardTest::pasteWithoutTextEmptiesList_data() {
  QTest::addColumn<int>("kind");
  QTest::newRow("empty clipboard") << 0;
  QTest::newRow("picture only") << 1;
  QTest::newRow("other data only") << 2;
}

void ClipboardTest::pasteWithoutTextEmptiesList() {
  QFETCH(int, kind);
  QClipboard* clipboard = QGuiApplication::clipboard();
  clipboard->setText(QStringLiteral("stale"));
  if (kind == 0) {
    clipboard->clear();
  } else if (kind == 1) {
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    clipboard->setImage(picture);
  } else {
    auto* data = new QMimeData;
    data->setData(QStringLiteral("application/octet-stream"), QByteArray("1\n2\n"));
    clipboard->setMimeData(data);
  }
  list_->setPlainText(QStringLiteral("5\n6"));

  window_->K1Click(window_->K1);

  QVERIFY(list_->toPlainText().isEmpty());
  QCOMPARE(list_->document()->blockCount(), 1);
}

void ClipboardTest::copyTakesWholeTotal_data() {
  QTest::addColumn<QString>("total");
  QTest::addColumn<bool>("typed");

  QTest::newRow("initial text") << "0.0" << false;
  QTest::newRow("typed by the user") << "abc" << true;
  QTest::newRow("a total") << "1.23456789012346E+20" << false;
  QTest::newRow("half-width kana") << "ｺﾞｳｹｲ" << false;
}

void ClipboardTest::copyTakesWholeTotal() {
  QFETCH(QString, total);
  QFETCH(bool, typed);

  if (typed) {
    total_->clear();
    total_->setFocus();
    QTest::keyClicks(total_, total);
  } else {
    total_->setText(total);
  }
  // The focus and a selection sit in the list: neither must matter.
  list_->setPlainText(QStringLiteral("1\n2\n3"));
  list_->setFocus();
  list_->selectAll();
  QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list_));
  QGuiApplication::clipboard()->setText(QStringLiteral("stale"));

  window_->K2Click(window_->K2);

  QCOMPARE(QGuiApplication::clipboard()->text(), total);
  QCOMPARE(total_->selectedText(), total);
  QCOMPARE(total_->text(), total);
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list_));
}

// The implementer's choice for an empty field: like a copy of an empty
// selection, it leaves the clipboard as it was.
void ClipboardTest::copyOfEmptyTotalKeepsClipboard() {
  total_->clear();
  QGuiApplication::clipboard()->setText(QStringLiteral("kept"));

  window_->K2Click(window_->K2);

  QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
  QVERIFY(!total_->hasSelectedText());
}

QTEST_MAIN(ClipboardTest)
#include "clipboard_test.moc"
