// Unit1 on Win32: the main window `Form1`, the form's Windows front end.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <shellapi.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "form/form.h"
#include "form/view.h"
#include "win32/resource.h"

// Windows' names for what the handlers are given: the control or menu item
// that fired them.
using TObject = void;
using TButton = HWND__;
using TEdit = HWND__;
using TMemo = HWND__;
using TMainMenu = HMENU__;
// A menu item is known by its command.
using TMenuItem = UINT;

class TForm1 : private zoruka::form::FormView {
 public:
  // Makes the window, hidden, owned by `application` (the window that holds
  // the taskbar button), and runs FormCreate.
  TForm1(HINSTANCE instance, HWND application);
  ~TForm1() override;
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND Handle() const { return handle_; }
  HACCEL Accelerators() const { return accelerators_; }
  // Shows the window at its place, the focus on the first control.
  void Show();

  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  TEdit* Edit1 = nullptr;
  TMainMenu* MainMenu1 = nullptr;
  TMainMenu* File1 = nullptr;
  TMainMenu* Edit2 = nullptr;
  TMenuItem Open1 = IDM_OPEN1;
  TMenuItem Close1 = IDM_CLOSE1;
  TMenuItem K1 = IDM_K1;
  TMenuItem K2 = IDM_K2;
  // The separator has no command: its place in Edit2.
  TMenuItem N2 = 1;
  TMenuItem K3 = IDM_K3;

  void Button1Click(TObject* Sender);
  void K1Click(TObject* Sender);
  void K2Click(TObject* Sender);
  void K3Click(TObject* Sender);
  void Close1Click(TObject* Sender);
  void Open1Click(TObject* Sender);
  void FormCreate(TObject* Sender);

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Dispatch(UINT message, WPARAM wparam, LPARAM lparam);
  void Command(UINT id, HWND control);
  // Places the window and its controls for `dpi` dots per inch, and sets
  // the font made for it.
  void Layout(UINT dpi, const RECT* suggested);
  void MoveFocus(HWND next);
  void Dropped(HDROP drop);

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
  std::optional<std::string> AskFileToOpen() override;
  void SetCaption(std::string_view caption) override;
  void ShowErrorBox(std::string_view text) override;
  void SetBusy(bool busy) override;
  char DecimalSeparator() const override;

  HINSTANCE instance_;
  HWND handle_ = nullptr;
  HACCEL accelerators_ = nullptr;
  HFONT font_ = nullptr;
  // The control that had the focus when the window was last deactivated.
  HWND focus_ = nullptr;
  int busy_ = 0;
  char decimal_separator_;
  // The open dialog's state between uses: the last chosen name and its
  // read-only box.
  std::wstring file_name_;
  bool read_only_ = false;
  zoruka::form::Form form_{*this};
};
