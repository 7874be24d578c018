#include "win32/application.h"

#include <commctrl.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "form/startup.h"
#include "platform/program.h"
#include "platform/windows/utf16.h"

namespace zoruka::win32 {

namespace {

constexpr wchar_t kApplicationClass[] = L"TApplication";
constexpr wchar_t kTitle[] = L"ゾルカ";

// The main window, once there is one.
HWND main_window = nullptr;

// The application's window: never seen itself, it holds the taskbar button
// with the title and icon, and owns the main window, whose caption may then
// show a path. It hands the activation it gets to the main window, and
// closing it from the taskbar closes the main window.
LRESULT CALLBACK ApplicationProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_SETFOCUS:
      if (main_window != nullptr && IsWindowVisible(main_window) && IsWindowEnabled(main_window)) {
        SetActiveWindow(main_window);
      }
      return 0;
    case WM_CLOSE:
      if (main_window != nullptr) PostMessageW(main_window, WM_CLOSE, 0, 0);
      return 0;
    default:
      return DefWindowProcW(window, message, wparam, lparam);
  }
}

HWND CreateApplicationWindow(HINSTANCE instance) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = &ApplicationProc;
  window_class.hInstance = instance;
  window_class.hIcon = LoadIconW(instance, L"MAINICON");
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.lpszClassName = kApplicationClass;
  // A class registers once a process: a second start in the same process
  // finds it there.
  if (RegisterClassExW(&window_class) == 0 && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    throw std::runtime_error("RegisterClassExW failed");
  }
  // No size, in the middle of the screen: only its taskbar button shows.
  const HWND window = CreateWindowExW(0, kApplicationClass, kTitle,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) throw std::runtime_error("CreateWindowExW failed for the application");
  return window;
}

// The application's window goes on every path, a failed start-up included.
struct ApplicationWindow {
  HWND handle;
  ~ApplicationWindow() { DestroyWindow(handle); }
};

int RunMessageLoop(TForm1& form1) {
  // Shortcut keys first, wherever the focus is, then the keys that move
  // between the controls, then the control's own keys.
  MSG message;
  BOOL got;
  while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
    if (got == -1) return 0;
    const HWND main = form1.Handle();
    // Tab and Shift+Tab only move the focus, as the form's own rule does
    // it: the system's dialog keys would also select the whole list.
    if (main != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
        GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && IsChild(main, message.hwnd)) {
      SendMessageW(main, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
      continue;
    }
    if (main != nullptr &&
        (TranslateAcceleratorW(main, form1.Accelerators(), &message) || IsDialogMessageW(main, &message))) {
      continue;
    }
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

int Run(HINSTANCE instance, const FormFactory& make_main_window) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const ApplicationWindow application{CreateApplicationWindow(instance)};
  const std::unique_ptr<TForm1> form1 = make_main_window(instance, application.handle);
  if (form1 == nullptr) throw std::runtime_error("no main window");
  main_window = form1->Handle();
  struct Forget {
    ~Forget() { main_window = nullptr; }
  } const forget;
  ShowWindow(application.handle, SW_SHOWNOACTIVATE);
  form1->Show();
  return RunMessageLoop(*form1);
}

}  // namespace

int Start(HINSTANCE instance, const FormFactory& make_main_window) {
  try {
    return Run(instance, make_main_window);
  } catch (const std::exception& failure) {
    using platform::Utf16OfText;
    const std::string text = form::StartupFailureText(failure, platform::ProgramFileName(nullptr));
    MessageBoxW(nullptr, Utf16OfText(text).c_str(), Utf16OfText(msg::kStartupFailureCaption).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
  }
}

}  // namespace zoruka::win32
