#include "app/unit1.h"

#include <QByteArray>
#include <QDropEvent>
#include <QFile>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/application.h"
#include "app/menu_keys.h"
#include "app/ui_unit1.h"
#include "app/clipboard_commands.h"
#include "listio/file_loading.h"
#include "listio/input_sum.h"

namespace {

// The size of the client area below the menu bar, at 96 dots per inch.
constexpr int kClientWidth = 137;
constexpr int kClientHeight = 209;
constexpr QPoint kPosition(200, 107);

// The paste's way into the field: one replacement, the caret after the text.
void ReplaceListText(QPlainTextEdit* list, const QString& text) {
  static_cast<TMemo*>(list)->SetText(text, TMemo::Caret::kAtEnd);
}

// One local file dropped anywhere on the window is opened as the Open
// command opens a chosen one. Drops of several files, or of a URL that is not
// a local file, are refused everywhere, the fields included, which would
// otherwise take the names as text; dragged text still goes into the fields.
class OpenDroppedFile : public QObject {
 public:
  OpenDroppedFile(QObject* parent, std::function<void(const QString&)> open)
      : QObject(parent), open_(std::move(open)) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) return false;
    // The names come from the other program, a round trip each time: asked
    // for when the drag enters and when it is dropped, not at every move.
    if (type != QEvent::DragMove) file_ = OneLocalFile(*drop);
    if (!file_) {
      drop->ignore();
      return true;
    }
    drop->setDropAction(drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    if (type == QEvent::Drop) {
      // After the drop has ended: the other program waits for its answer,
      // and a long load or an error box must not hold it.
      QTimer::singleShot(0, this, [this, path = *file_] { open_(path); });
    }
    return true;
  }

 private:
  // The path of the one local file the drag carries, or nothing. Only a
  // copy or a link is taken: a move would let the other program delete it.
  static std::optional<QString> OneLocalFile(const QDropEvent& drop) {
    if (!(drop.possibleActions() & (Qt::CopyAction | Qt::LinkAction))) return std::nullopt;
    const QList<QUrl> urls = drop.mimeData()->urls();
    if (urls.size() != 1 || !urls.front().isLocalFile()) return std::nullopt;
    return urls.front().toLocalFile();
  }

  std::function<void(const QString&)> open_;
  std::optional<QString> file_;
};

std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      ui_(std::make_unique<Ui::TFORM1>()),
      open_dialog_(std::make_unique<TOpenDialog>()) {
  ui_->setupUi(this);
  Button1 = ui_->Button1;
  Memo1 = ui_->Memo1;
  Edit1 = ui_->Edit1;
  MainMenu1 = ui_->MainMenu1;
  File1 = ui_->File1->menuAction();
  Edit2 = ui_->Edit2->menuAction();
  Open1 = ui_->Open1;
  Close1 = ui_->Close1;
  K1 = ui_->K1;
  K2 = ui_->K2;
  N2 = nullptr;
  for (QAction* item : ui_->Edit2->actions()) {
    if (item->isSeparator()) {
      N2 = item;
      N2->setObjectName(QStringLiteral("N2"));
    }
  }
  K3 = ui_->K3;
  OpenDialog1 = open_dialog_.get();

  // System menu and minimise button, no maximise button; the frame stays
  // resizable and the controls keep their places.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  setWindowIcon(zoruka::app::MainIcon());
  // What the taskbar and the minimised window show, whatever the caption.
  setWindowIconText(QString::fromUtf8(zoruka::app::kApplicationTitle));
  resize(kClientWidth, kClientHeight + MainMenu1->heightForWidth(kClientWidth));
  move(kPosition);

  // Calculate and Paste take seconds on a long list; Open shows its busy
  // cursor itself, once the dialog has closed.
  connect(Button1, &QPushButton::clicked, this, [this] { RunCalculate(&TForm1::Button1Click, Button1); });
  connect(K3, &QAction::triggered, this, [this] { RunCalculate(&TForm1::K3Click, K3); });
  Bind(K1, &TForm1::K1Click, Busy::kYes);
  Bind(K2, &TForm1::K2Click);
  Bind(Close1, &TForm1::Close1Click);
  Bind(Open1, &TForm1::Open1Click);
  qApp->installEventFilter(new zoruka::app::MenuKeysFirst(this));

  Button1->setFocus(Qt::OtherFocusReason);
  zoruka::app::RunCommand([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::Bind(QAction* item, void (TForm1::*handler)(TObject*), Busy busy) {
  connect(item, &QAction::triggered, this, [this, item, handler, busy] {
    zoruka::app::RunCommand([this, item, handler, busy] {
      std::optional<zoruka::app::BusyCursor> cursor;
      if (busy == Busy::kYes) cursor.emplace();
      (this->*handler)(item);
    });
  });
}

void TForm1::RunCalculate(void (TForm1::*handler)(TObject*), TObject* sender) {
  try {
    const zoruka::app::BusyCursor busy;
    (this->*handler)(sender);
  } catch (const zoruka::Exception& failure) {
    // The box as for any command; once it is gone, the line it speaks of is
    // shown selected, and the focus is left where the user had it.
    zoruka::app::ShowException(failure);
    if (failure.Line() != 0) Memo1->SelectLine(failure.Line());
  }
}

void TForm1::Button1Click(TObject* /*Sender*/) {
  // The field's text lines, not its wrapped display lines, summed as
  // zoruka-sum sums a file, so that both give one total for one text.
  const QByteArray text = Memo1->LinesUtf8();
  const std::string total = zoruka::listio::SumText(View(text), zoruka::app::DecimalSeparator());
  if (View(Edit1->text().toUtf8()) != total) {
    Edit1->setText(QString::fromUtf8(total.data(), static_cast<qsizetype>(total.size())));
  }
}

void TForm1::K1Click(TObject* /*Sender*/) { zoruka::app::PasteReplacing(Memo1, &ReplaceListText); }

void TForm1::K2Click(TObject* /*Sender*/) { zoruka::app::CopyWholeText(Edit1); }

void TForm1::K3Click(TObject* Sender) { Button1Click(Sender); }

void TForm1::Close1Click(TObject* /*Sender*/) { close(); }

void TForm1::Open1Click(TObject* /*Sender*/) {
  const zoruka::app::KeepActiveWindow keep;
  if (!OpenDialog1->Execute()) return;
  OpenFile(OpenDialog1->FileName);
}

void TForm1::OpenFile(const QString& path) {
  const zoruka::app::BusyCursor busy;
  // Remembered before the file is opened: a path that fails is still the one
  // the dialog is given next time.
  OpenDialog1->FileName = path;
  const std::string bytes = zoruka::listio::LoadListFile(QFile::encodeName(path).toStdString());
  const QString text = TMemo::FromUtf8(bytes);
  // The same text again leaves the field alone, caret and scroll position
  // included.
  if (text != Memo1->Text()) Memo1->SetText(text);
  // Qt takes "[*]" in a title for the place of a modified mark; doubled, it
  // stands for itself, and the caption is the path exactly.
  setWindowTitle(QString(path).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void TForm1::FormCreate(TObject* /*Sender*/) {
  auto* drops = new OpenDroppedFile(this, [this](const QString& path) {
    zoruka::app::RunCommand([this, &path] { OpenFile(path); });
  });
  setAcceptDrops(true);
  installEventFilter(drops);
  Memo1->viewport()->installEventFilter(drops);
  Edit1->installEventFilter(drops);
}
