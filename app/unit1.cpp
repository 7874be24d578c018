#include "app/unit1.h"

#include <QByteArray>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <utility>

#include "app/application.h"
#include "app/clipboard_commands.h"
#include "app/menu_keys.h"
#include "app/ui_unit1.h"
#include "form/drop.h"

namespace {

// The size of the client area below the menu bar, at 96 dots per inch.
constexpr int kClientWidth = 137;
constexpr int kClientHeight = 209;
constexpr QPoint kPosition(200, 107);

QString FromUtf8(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string ToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// Drags that carry files or URLs are answered as the form's rule says
// (zoruka::form::TakeDrop), anywhere on the window, the fields included,
// which would otherwise take the names as text; dragged text still goes into
// the fields.
class OpenDroppedFile : public QObject {
 public:
  OpenDroppedFile(QObject* parent, std::function<void(const std::string&)> open)
      : QObject(parent), open_(std::move(open)) {}

  bool eventFilter(QObject* /*watched*/, QEvent* event) override {
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) return false;
    auto* drop = static_cast<QDropEvent*>(event);
    if (drop->mimeData() == nullptr || !drop->mimeData()->hasUrls()) return false;
    // The names come from the other program, a round trip each time: asked
    // for when the drag enters and when it is dropped, not at every move.
    if (type != QEvent::DragMove) file_ = Answer(*drop);
    if (!file_) {
      drop->ignore();
      return true;
    }
    drop->setDropAction(file_->action == zoruka::form::DropAction::kCopy ? Qt::CopyAction : Qt::LinkAction);
    drop->accept();
    if (type == QEvent::Drop) {
      // After the drop has ended: the other program waits for its answer,
      // and a long load or an error box must not hold it.
      QTimer::singleShot(0, this, [this, path = file_->path] { open_(path); });
    }
    return true;
  }

 private:
  static std::optional<zoruka::form::DropTaken> Answer(const QDropEvent& drop) {
    zoruka::form::DropOffer offer;
    const Qt::DropActions actions = drop.possibleActions();
    offer.copy = actions.testFlag(Qt::CopyAction);
    offer.link = actions.testFlag(Qt::LinkAction);
    offer.move = actions.testFlag(Qt::MoveAction);
    for (const QUrl& url : drop.mimeData()->urls()) {
      offer.items.push_back({url.isLocalFile(), url.isLocalFile() ? ToUtf8(url.toLocalFile()) : std::string()});
    }
    return zoruka::form::TakeDrop(offer);
  }

  std::function<void(const std::string&)> open_;
  std::optional<zoruka::form::DropTaken> file_;
};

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

  // The handlers are the form's steps; run as commands, they end in the
  // error box when they fail.
  connect(Button1, &QPushButton::clicked, this, [this] { form_.RunCalculation([this] { Button1Click(Button1); }); });
  connect(K3, &QAction::triggered, this, [this] { form_.RunCalculation([this] { K3Click(K3); }); });
  Bind(K1, &TForm1::K1Click);
  Bind(K2, &TForm1::K2Click);
  Bind(Close1, &TForm1::Close1Click);
  Bind(Open1, &TForm1::Open1Click);
  qApp->installEventFilter(new zoruka::app::MenuKeysFirst(this));

  Button1->setFocus(Qt::OtherFocusReason);
  zoruka::form::RunCommand(*this, [this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

void TForm1::Bind(QAction* item, void (TForm1::*handler)(TObject*)) {
  connect(item, &QAction::triggered, this, [this, item, handler] {
    zoruka::form::RunCommand(*this, [this, item, handler] { (this->*handler)(item); });
  });
}

void TForm1::Button1Click(TObject* /*Sender*/) { form_.SumIntoTotal(); }

void TForm1::K1Click(TObject* /*Sender*/) { form_.PasteClipboard(); }

void TForm1::K2Click(TObject* /*Sender*/) { form_.CopyWholeTotal(); }

void TForm1::K3Click(TObject* Sender) { Button1Click(Sender); }

void TForm1::Close1Click(TObject* /*Sender*/) { close(); }

void TForm1::Open1Click(TObject* /*Sender*/) { form_.OpenChosenFile(); }

void TForm1::FormCreate(TObject* /*Sender*/) {
  auto* drops = new OpenDroppedFile(this, [this](const std::string& path) { form_.OpenFile(path); });
  setAcceptDrops(true);
  installEventFilter(drops);
  Memo1->viewport()->installEventFilter(drops);
  Edit1->installEventFilter(drops);
}

std::string TForm1::ListLines() const {
  // The field's text lines, not its wrapped display lines.
  const QByteArray lines = Memo1->LinesUtf8();
  return std::string(lines.constData(), static_cast<std::size_t>(lines.size()));
}

std::string TForm1::ListText() const { return ToUtf8(Memo1->Text()); }

void TForm1::SetListText(std::string_view text, zoruka::form::Caret caret) {
  Memo1->SetText(TMemo::FromUtf8(text),
                 caret == zoruka::form::Caret::kAtEnd ? TMemo::Caret::kAtEnd : TMemo::Caret::kAtStart);
}

void TForm1::SelectListLine(std::size_t line) { Memo1->SelectLine(line); }

std::string TForm1::FileText(std::string_view bytes) const {
  // What the field makes of the bytes: bytes that are not UTF-8 show as
  // U+FFFD, and a byte-order mark stays a character of the first line.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                     QStringConverter::Flag::ConvertInitialBom);
  const QString text = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  return decoder.hasError() ? ToUtf8(text) : std::string(bytes);
}

std::string TForm1::TotalText() const { return ToUtf8(Edit1->text()); }

void TForm1::SetTotalText(std::string_view text) { Edit1->setText(FromUtf8(text)); }

void TForm1::SelectWholeTotal() { Edit1->selectAll(); }

std::string TForm1::ClipboardText() const { return zoruka::app::ClipboardText(); }

void TForm1::SetClipboardText(std::string_view text) { zoruka::app::SetClipboardText(text); }

void TForm1::RememberFileName(std::string_view path) { OpenDialog1->FileName = FromUtf8(path); }

std::optional<std::string> TForm1::AskFileToOpen() {
  const zoruka::app::KeepActiveWindow keep;
  if (!OpenDialog1->Execute()) return std::nullopt;
  return ToUtf8(OpenDialog1->FileName);
}

void TForm1::SetCaption(std::string_view caption) {
  // Qt takes "[*]" in a title for the place of a modified mark; doubled, it
  // stands for itself, and the caption is the path exactly.
  setWindowTitle(FromUtf8(caption).replace(QLatin1String("[*]"), QLatin1String("[*][*]")));
}

void TForm1::ShowErrorBox(std::string_view text) { zoruka::app::ShowErrorBox(text); }

void TForm1::SetBusy(bool busy) { zoruka::app::SetBusyCursor(busy); }

char TForm1::DecimalSeparator() const { return zoruka::app::DecimalSeparator(); }
