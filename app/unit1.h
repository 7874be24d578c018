// Unit1: the main window `Form1`, made from its description TFORM1.
#pragma once

#include <QMainWindow>

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/forms.h"
#include "form/form.h"
#include "form/view.h"

namespace Ui {
// A forward declaration is enough for the pointer in ui_, so users of this header need not include
// the full description.
class TFORM1;
}

// The form's first front end: its commands run on Qt's widgets, clipboard,
// dialog and box.
class TForm1 : public QMainWindow, private zoruka::form::FormView {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
  // Define this where Ui::TFORM1 is complete, since ui_ cannot delete an incomplete type.
  ~TForm1() override;

  TButton* Button1;
  TMemo* Memo1;
  TEdit* Edit1;
  TMainMenu* MainMenu1;
  TMenuItem* File1;
  TMenuItem* Edit2;
  TMenuItem* Open1;
  TMenuItem* Close1;
  TMenuItem* K1;
  TMenuItem* K2;
  TMenuItem* N2;
  TMenuItem* K3;
  TOpenDialog* OpenDialog1;

  void Button1Click(TObject* Sender);
  void K1Click(TObject* Sender);
  void K2Click(TObject* Sender);
  void K3Click(TObject* Sender);
  void Close1Click(TObject* Sender);
  void Open1Click(TObject* Sender);
  void FormCreate(TObject* Sender);

 private:
  // One member pointer type fits every Click handler, as each takes a TObject* and returns
  // nothing.
  void Bind(QAction* item, void (TForm1::*handler)(TObject*));

  // The form's view.
  std::string ListLines() const override;
  std::string ListText() const override;
  void SetListText(std::string_view text, zoruka::form::Caret caret) override;
  void SelectListLine(std::size_t line) override;
  std::string FileText(std::string_view bytes) const override;
  std::string TotalText() const override;
  void SetTotalText(std::string_view text) override;
  void SelectWholeTotal() override;
  std::string ClipboardText() const override;
  void SetClipboardText(std::string_view text) override;
  void RememberFileName(std::string_view path) override;
  // The optional keeps "no file" distinct from an empty path, so test it before using the string.
  std::optional<std::string> AskFileToOpen() override;
  void SetCaption(std::string_view caption) override;
  void ShowErrorBox(std::string_view text) override;
  void SetBusy(bool busy) override;
  char DecimalSeparator() const override;

  std::unique_ptr<Ui::TFORM1> ui_;
  std::unique_ptr<TOpenDialog> open_dialog_;
  // Declared last, so it is built after ui_ and open_dialog_ and destroyed before them. It
  // receives this window as its FormView before the constructor's body has run.
  zoruka::form::Form form_{*this};
};
