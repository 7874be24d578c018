#include "win32/unit1.h"

#include <commdlg.h>
#include <shellapi.h>

#include <algorithm>
#include <stdexcept>
#include <utility>
#include <vector>

#include "form/drop.h"
#include "listio/file_loading.h"
#include "platform/decimal_separator.h"
#include "platform/windows/utf16.h"
#include "win32/clipboard.h"
#include "win32/list_field.h"
#include "win32/list_text.h"
#include "win32/named_edit.h"

namespace {

using zoruka::platform::Utf16OfText;
using zoruka::platform::Utf8OfUtf16;

constexpr wchar_t kClassName[] = L"TForm1";
constexpr wchar_t kTitle[] = L"ゾルカ";
constexpr DWORD kStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_CLIPCHILDREN;
constexpr DWORD kExStyle = 0;

// Places at 96 dots per inch: the window on the screen, the size of its
// client area below the menu bar, and the controls in it.
constexpr POINT kPosition{200, 107};
constexpr SIZE kClientSize{137, 209};
constexpr RECT kButton1{8, 8, 8 + 121, 8 + 33};
constexpr RECT kEdit1{8, 48, 8 + 121, 48 + 20};
constexpr RECT kMemo1{8, 72, 8 + 121, 72 + 129};
constexpr int kFontHeight = 12;
constexpr wchar_t kFontName[] = L"ＭＳ Ｐゴシック";

// What the list field takes: the capacity of a loaded list, in UTF-16 units
// (never more than its UTF-8 bytes), and one more unit for each line whose
// lone break the field shows as CR LF.
constexpr std::size_t kMemoLimit = zoruka::listio::kListCapacityBytes + zoruka::listio::kListCapacityLines;

int Scale(int value, UINT dpi) { return MulDiv(value, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI); }

std::wstring FieldText(HWND field) {
  const int length = GetWindowTextLengthW(field);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = GetWindowTextW(field, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got < 0 ? 0 : got));
  return text;
}

// Puts the Explorer-style open dialog, once set up, across the middle of the
// screen with its top a third of the way down the free height.
UINT_PTR CALLBACK CentreOpenDialog(HWND hook, UINT message, WPARAM /*wparam*/, LPARAM lparam) {
  if (message == WM_NOTIFY && reinterpret_cast<const OFNOTIFYW*>(lparam)->hdr.code == CDN_INITDONE) {
    const HWND dialog = GetParent(hook);
    RECT rect;
    if (GetWindowRect(dialog, &rect)) {
      const int left = (GetSystemMetrics(SM_CXSCREEN) - (rect.right - rect.left)) / 2;
      const int top = (GetSystemMetrics(SM_CYSCREEN) - (rect.bottom - rect.top)) / 3;
      SetWindowPos(dialog, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
  }
  return 0;
}

}  // namespace

TForm1::TForm1(HINSTANCE instance, HWND application)
    : instance_(instance), decimal_separator_(zoruka::LoadDecimalSeparator()) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &TForm1::WindowProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, L"MAINICON");
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  window_class.lpszClassName = kClassName;
  // A class registers once a process: a second window finds it there.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("RegisterClassExW failed");
  }

  MainMenu1 = LoadMenuW(instance, MAKEINTRESOURCEW(IDM_MAINMENU1));
  accelerators_ = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(IDA_MAINMENU1));
  if (MainMenu1 == nullptr || accelerators_ == nullptr) throw std::runtime_error("the menu resources are missing");
  File1 = GetSubMenu(MainMenu1, 0);
  Edit2 = GetSubMenu(MainMenu1, 1);

  // Owned by the application's window, the window has no taskbar button of
  // its own: the owner's keeps the title while the caption shows a path.
  if (CreateWindowExW(kExStyle, kClassName, kTitle, kStyle, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                      CW_USEDEFAULT, application, MainMenu1, instance, this) == nullptr) {
    DestroyMenu(MainMenu1);
    throw std::runtime_error("CreateWindowExW failed");
  }

  // Made in tab order: the button, the list, the total. Each starts a group
  // of its own, so that the arrow keys never move the focus.
  const auto make = [&](DWORD ex_style, const wchar_t* window_class_name, const wchar_t* text, DWORD style, int id) {
    const HWND control =
        CreateWindowExW(ex_style, window_class_name, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_GROUP | style, 0,
                        0, 0, 0, handle_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
    if (control == nullptr) throw std::runtime_error("CreateWindowExW failed for a control");
    return control;
  };
  Button1 = make(0, L"BUTTON", L"計算", BS_PUSHBUTTON, IDC_BUTTON1);
  // Word wrap on (no horizontal scrolling), Enter starts a new line, the
  // failing line stays visibly selected while the focus is elsewhere.
  // The field is our own: the system's edit control takes over a minute to
  // show the largest list.
  if (!zoruka::win32::RegisterListField(instance)) throw std::runtime_error("the list field's class failed");
  Memo1 = make(WS_EX_CLIENTEDGE, zoruka::win32::kListFieldClass, L"",
               WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL, IDC_MEMO1);
  Edit1 = make(WS_EX_CLIENTEDGE, L"EDIT", L"0.0", ES_AUTOHSCROLL, IDC_EDIT1);
  // Named for screen readers only: the window shows no label for it.
  zoruka::win32::NameEditControl(Edit1, zoruka::win32::kTotalFieldName);
  SendMessageW(Memo1, EM_SETLIMITTEXT, kMemoLimit, 0);
  Layout(GetDpiForWindow(handle_), nullptr);

  zoruka::form::RunCommand(*this, [this] { FormCreate(this); });
}

TForm1::~TForm1() {
  if (handle_ != nullptr) DestroyWindow(handle_);
  if (font_ != nullptr) DeleteObject(font_);
  if (accelerators_ != nullptr) DestroyAcceleratorTable(accelerators_);
}

void TForm1::Show() {
  ShowWindow(handle_, SW_SHOWNORMAL);
  MoveFocus(Button1);
}

void TForm1::Layout(UINT dpi, const RECT* suggested) {
  const HFONT font = CreateFontW(-Scale(kFontHeight, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                 OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                 DEFAULT_PITCH | FF_DONTCARE, kFontName);
  const std::pair<HWND, RECT> controls[] = {{Button1, kButton1}, {Edit1, kEdit1}, {Memo1, kMemo1}};
  for (const auto& [control, rect] : controls) {
    SetWindowPos(control, nullptr, Scale(rect.left, dpi), Scale(rect.top, dpi), Scale(rect.right - rect.left, dpi),
                 Scale(rect.bottom - rect.top, dpi), SWP_NOZORDER | SWP_NOACTIVATE);
    if (font != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
  if (font != nullptr) {
    if (font_ != nullptr) DeleteObject(font_);
    font_ = font;
  }
  if (suggested != nullptr) {
    SetWindowPos(handle_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                 suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    return;
  }
  RECT outer{0, 0, Scale(kClientSize.cx, dpi), Scale(kClientSize.cy, dpi)};
  AdjustWindowRectExForDpi(&outer, kStyle, TRUE, kExStyle, dpi);
  SetWindowPos(handle_, nullptr, Scale(kPosition.x, dpi), Scale(kPosition.y, dpi), outer.right - outer.left,
               outer.bottom - outer.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK TForm1::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* form = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    form->handle_ = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
  }
  auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (form == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return form->Dispatch(message, wparam, lparam);
}

LRESULT TForm1::Dispatch(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      Command(LOWORD(wparam), reinterpret_cast<HWND>(lparam));
      if (lparam == 0 || LOWORD(wparam) == IDC_BUTTON1) return 0;
      break;
    case WM_NEXTDLGCTL:
      // Tab and Shift+Tab, from the dialog keys and from the list field.
      MoveFocus(lparam != 0 ? reinterpret_cast<HWND>(wparam) : GetNextDlgTabItem(handle_, GetFocus(), wparam != 0));
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = GetFocus();
        if (focus != nullptr && IsChild(handle_, focus)) focus_ = focus;
      } else if (focus_ != nullptr && HIWORD(wparam) == 0) {
        SetFocus(focus_);
        return 0;
      }
      break;
    case WM_DPICHANGED:
      Layout(HIWORD(wparam), reinterpret_cast<const RECT*>(lparam));
      return 0;
    case WM_SETTINGCHANGE:
      decimal_separator_ = zoruka::LoadDecimalSeparator();
      break;
    case WM_DROPFILES:
      Dropped(reinterpret_cast<HDROP>(wparam));
      return 0;
    case WM_SETCURSOR:
      if (busy_ > 0) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        return TRUE;
      }
      break;
    case WM_SYSCOMMAND:
      // The application minimises as a whole, to its taskbar button; the
      // window, owned, goes with its owner.
      if ((wparam & 0xFFF0) == SC_MINIMIZE && GetWindow(handle_, GW_OWNER) != nullptr) {
        ShowWindow(GetWindow(handle_, GW_OWNER), SW_MINIMIZE);
        return 0;
      }
      break;
    case WM_DESTROY:
      DragAcceptFiles(handle_, FALSE);
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(handle_, GWLP_USERDATA, 0);
      handle_ = nullptr;
      break;
    default:
      break;
  }
  return DefWindowProcW(handle_, message, wparam, lparam);
}

void TForm1::Command(UINT id, HWND control) {
  using zoruka::form::RunCommand;
  if (control != nullptr) {
    if (id == IDC_BUTTON1) form_.RunCalculation([this] { Button1Click(Button1); });
    return;
  }
  switch (id) {
    case IDM_K3:
      form_.RunCalculation([this] { K3Click(&K3); });
      break;
    case IDM_K1:
      RunCommand(*this, [this] { K1Click(&K1); });
      break;
    case IDM_K2:
      RunCommand(*this, [this] { K2Click(&K2); });
      break;
    case IDM_OPEN1:
      RunCommand(*this, [this] { Open1Click(&Open1); });
      break;
    case IDM_CLOSE1:
      RunCommand(*this, [this] { Close1Click(&Close1); });
      break;
    default:
      break;
  }
}

void TForm1::MoveFocus(HWND next) {
  if (next == nullptr) return;
  SetFocus(next);
  // The total's whole text when the keyboard brings the focus to it.
  if (next == Edit1) SendMessageW(Edit1, EM_SETSEL, 0, -1);
}

void TForm1::Dropped(HDROP drop) {
  zoruka::form::DropOffer offer;
  // The shell's drop of files is a copy of their names.
  offer.copy = true;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    DragQueryFileW(drop, i, name.data(), length + 1);
    name.resize(length);
    offer.items.push_back({true, Utf8OfUtf16(name)});
  }
  DragFinish(drop);
  if (const auto taken = zoruka::form::TakeDrop(offer)) form_.OpenFile(taken->path);
}

void TForm1::Button1Click(TObject* /*Sender*/) { form_.SumIntoTotal(); }

void TForm1::K1Click(TObject* /*Sender*/) { form_.PasteClipboard(); }

void TForm1::K2Click(TObject* /*Sender*/) { form_.CopyWholeTotal(); }

void TForm1::K3Click(TObject* Sender) { Button1Click(Sender); }

void TForm1::Close1Click(TObject* /*Sender*/) { PostMessageW(handle_, WM_CLOSE, 0, 0); }

void TForm1::Open1Click(TObject* /*Sender*/) { form_.OpenChosenFile(); }

void TForm1::FormCreate(TObject* /*Sender*/) { DragAcceptFiles(handle_, TRUE); }

std::string TForm1::ListLines() const { return zoruka::win32::LinesJoinedByLf(Utf8OfUtf16(FieldText(Memo1))); }

std::string TForm1::ListText() const { return Utf8OfUtf16(FieldText(Memo1)); }

void TForm1::SetListText(std::string_view text, zoruka::form::Caret caret) {
  const std::wstring shown = zoruka::win32::WithFieldLineBreaks(Utf16OfText(text));
  SetWindowTextW(Memo1, shown.c_str());
  SendMessageW(Memo1, EM_EMPTYUNDOBUFFER, 0, 0);
  const WPARAM at = caret == zoruka::form::Caret::kAtEnd ? shown.size() : 0;
  SendMessageW(Memo1, EM_SETSEL, at, static_cast<LPARAM>(at));
  SendMessageW(Memo1, EM_SCROLLCARET, 0, 0);
}

void TForm1::SelectListLine(std::size_t line) {
  const auto span = zoruka::win32::LineSpan(FieldText(Memo1), line);
  if (!span) return;
  SendMessageW(Memo1, EM_SETSEL, span->first, static_cast<LPARAM>(span->second));
  SendMessageW(Memo1, EM_SCROLLCARET, 0, 0);
}

std::string TForm1::FileText(std::string_view bytes) const { return zoruka::win32::FileBytesAsText(bytes); }

std::string TForm1::TotalText() const { return Utf8OfUtf16(FieldText(Edit1)); }

void TForm1::SetTotalText(std::string_view text) { SetWindowTextW(Edit1, Utf16OfText(text).c_str()); }

void TForm1::SelectWholeTotal() { SendMessageW(Edit1, EM_SETSEL, 0, -1); }

std::string TForm1::ClipboardText() const { return Utf8OfUtf16(zoruka::win32::ClipboardUnicodeText(handle_)); }

void TForm1::SetClipboardText(std::string_view text) {
  zoruka::win32::SetClipboardUnicodeText(handle_, Utf16OfText(text));
}

void TForm1::RememberFileName(std::string_view path) { file_name_ = Utf16OfText(path); }

std::optional<std::string> TForm1::AskFileToOpen() {
  // Room for the longest path Windows takes.
  std::vector<wchar_t> name(32768, L'\0');
  file_name_.copy(name.data(), std::min(file_name_.size(), name.size() - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = handle_;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  // No OFN_FILEMUSTEXIST: a typed name of a missing file is taken, and the
  // open that follows fails with its full path.
  dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLESIZING | (read_only_ ? OFN_READONLY : 0);
  dialog.lpfnHook = &CentreOpenDialog;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  read_only_ = (dialog.Flags & OFN_READONLY) != 0;
  file_name_ = name.data();
  return Utf8OfUtf16(file_name_);
}

void TForm1::SetCaption(std::string_view caption) {
  const std::wstring text = Utf16OfText(caption);
  if (FieldText(handle_) != text) SetWindowTextW(handle_, text.c_str());
}

void TForm1::ShowErrorBox(std::string_view text) {
  MessageBoxW(handle_, Utf16OfText(text).c_str(), kTitle, MB_OK | MB_ICONSTOP);
}

void TForm1::SetBusy(bool busy) {
  busy_ += busy ? 1 : -1;
  SetCursor(LoadCursorW(nullptr, busy_ > 0 ? IDC_WAIT : IDC_ARROW));
}

char TForm1::DecimalSeparator() const { return decimal_separator_; }
