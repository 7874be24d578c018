// Reads the window from outside, as another program on the desktop can:
// every visible top-level window of the program's classes (the main window,
// the application's window, the boxes and dialogs) with each control's
// class, id, text, place on the screen and, for edit fields (the list
// field's own class among them), selection.
// One line each, in UTF-8; CR and LF in texts written as \r and \n. Each
// window's client area follows it on a line of its own. Places are the
// screen's pixels: the spy is DPI-aware, so the system does not scale what
// it reads for it.
//   window_spy.exe
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/windows/utf16.h"
#include "tests/windows/shown_text.h"

namespace {

std::string out;
// The focus within the window being read: another program's focus is known
// through its thread.
HWND focus = nullptr;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// WM_GETTEXT, which Windows carries across processes for the system's
// controls, where GetWindowText would not ask another program's control.
std::string TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return zoruka::tests::Shown(text);
}

std::string Place(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  char text[96];
  std::snprintf(text, sizeof text, "at=%ld,%ld size=%ldx%ld", r.left, r.top, r.right - r.left, r.bottom - r.top);
  return text;
}

BOOL CALLBACK Child(HWND child, LPARAM /*unused*/) {
  const std::wstring cls = ClassOf(child);
  out += "  child " + zoruka::platform::Utf8OfUtf16(cls) + " id=" + std::to_string(GetDlgCtrlID(child)) + " " +
         Place(child);
  if (focus == child) out += " focus";
  if (_wcsicmp(cls.c_str(), L"Edit") == 0 || cls == L"TMemo") {
    // The packed answer, enough for the short texts of the tests.
    const auto sel = static_cast<DWORD>(SendMessageW(child, EM_GETSEL, 0, 0));
    out += " sel=" + std::to_string(LOWORD(sel)) + "," + std::to_string(HIWORD(sel));
  }
  out += " text=" + TextOf(child) + "\n";
  return TRUE;
}

BOOL CALLBACK TopLevel(HWND window, LPARAM /*unused*/) {
  const std::wstring cls = ClassOf(window);
  if (cls != L"TForm1" && cls != L"TApplication" && cls != L"#32770") return TRUE;
  if (!IsWindowVisible(window)) return TRUE;
  const auto style = static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE));
  out += "window " + zoruka::platform::Utf8OfUtf16(cls) + " " + Place(window);
  if (style & WS_MAXIMIZEBOX) out += " maximizebox";
  if (!IsWindowEnabled(window)) out += " disabled";
  if (GetForegroundWindow() == window) out += " foreground";
  out += " text=" + TextOf(window) + "\n";
  RECT client{};
  POINT origin{0, 0};
  GetClientRect(window, &client);
  ClientToScreen(window, &origin);
  char place[96];
  std::snprintf(place, sizeof place, "  client at=%ld,%ld size=%ldx%ld\n", origin.x, origin.y, client.right,
                client.bottom);
  out += place;
  GUITHREADINFO thread{};
  thread.cbSize = sizeof thread;
  focus = GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &thread) ? thread.hwndFocus : nullptr;
  EnumChildWindows(window, &Child, 0);
  return TRUE;
}

}  // namespace

int main() {
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  EnumWindows(&TopLevel, 0);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  return 0;
}
