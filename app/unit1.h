// Unit1: the main window `Form1`, made from its description TFORM1.
#pragma once

#include <QMainWindow>

#include <memory>

#include "app/forms.h"

namespace Ui {
class TFORM1;
}

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);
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
  enum class Busy { kNo, kYes };
  void Bind(QAction* item, void (TForm1::*handler)(TObject*), Busy busy = Busy::kNo);
  // Runs Calculate's handler as a command, with the busy cursor, whose
  // failure on a line, after its box, leaves that line selected in the list.
  void RunCalculate(void (TForm1::*handler)(TObject*), TObject* sender);

  // The Open command once it has a path, from the dialog or from a drop:
  // FileName becomes `path`, the list takes the file's text and the caption
  // shows the path. A failure leaves the list and the caption as they were.
  void OpenFile(const QString& path);

  std::unique_ptr<Ui::TFORM1> ui_;
  std::unique_ptr<TOpenDialog> open_dialog_;
};
