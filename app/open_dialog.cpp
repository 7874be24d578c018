#include "app/open_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

namespace zoruka::app {
namespace {

// Qt's own file dialog has no read-only box, so it is taken as a widget into
// a dialog of ours beside one. Only the non-native dialog can be embedded.
class OpenDialogWindow : public QDialog {
 public:
  explicit OpenDialogWindow(QWidget* owner) : QDialog(owner) {
    setObjectName(QString::fromLatin1(kOpenDialogName));
    setWindowModality(Qt::ApplicationModal);
    // The program gives the dialog no title; an open-file dialog without
    // one is called "Open" in the user's language, as the desktop's own are.
    setWindowTitle(QFileDialog::tr("Open"));

    files_ = new QFileDialog(this);
    files_->setObjectName(QString::fromLatin1(kOpenFileDialogName));
    files_->setWindowFlags(Qt::Widget);
    files_->setOption(QFileDialog::DontUseNativeDialog);
    files_->setAcceptMode(QFileDialog::AcceptOpen);
    // AnyFile, unlike ExistingFile, returns a typed name whether or not the
    // file or its folder exists; the open that follows reports it.
    files_->setFileMode(QFileDialog::AnyFile);
    files_->setSizeGripEnabled(false);

    read_only_ = new QCheckBox(QStringLiteral("読み取り専用"), this);
    read_only_->setObjectName(QString::fromLatin1(kReadOnlyBoxName));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files_);
    layout->addWidget(read_only_);

    // The embedded dialog's OK and Cancel only close the embedded widget;
    // they have to end ours.
    connect(files_, &QDialog::finished, this, &QDialog::done);
  }

  QFileDialog* files() const { return files_; }
  QCheckBox* read_only() const { return read_only_; }

 protected:
  // Runs when the dialog is laid out and about to appear, so its size is
  // known; it overrides the centring over the owner that QDialog does.
  void showEvent(QShowEvent* event) override {
    QDialog::showEvent(event);
    if (event->spontaneous()) return;
    const QScreen* screen = this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect free = screen->availableGeometry();
    const QSize size = frameGeometry().size();
    // Integer division truncates toward zero, also when the dialog is larger
    // than the screen and the offset is negative.
    move(free.x() + (free.width() - size.width()) / 2, free.y() + (free.height() - size.height()) / 3);
  }

 private:
  QFileDialog* files_;
  QCheckBox* read_only_;
};

}  // namespace

bool TOpenDialog::Execute(QWidget* owner) {
  OpenDialogWindow dialog(owner);
  if (!FileName.isEmpty()) dialog.files()->selectFile(FileName);
  dialog.read_only()->setChecked(ReadOnly);
  if (dialog.exec() != QDialog::Accepted) return false;
  const QStringList chosen = dialog.files()->selectedFiles();
  if (chosen.isEmpty() || chosen.front().isEmpty()) return false;
  FileName = chosen.front();
  ReadOnly = dialog.read_only()->isChecked();
  return true;
}

}  // namespace zoruka::app
