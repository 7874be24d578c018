// ゾルカ on Windows: adds up a column of numbers.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <commctrl.h>

#include <exception>
#include <stdexcept>

#include "form/startup.h"
#include "platform/program.h"
#include "platform/windows/utf16.h"
#include "win32/unit1.h"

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
  if (RegisterClassExW(&window_class) == 0) throw std::runtime_error("RegisterClassExW failed");
  // No size, in the middle of the screen: only its taskbar button shows.
  const HWND window = CreateWindowExW(0, kApplicationClass, kTitle,
                                      WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_CLIPSIBLINGS,
                                      GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 0, 0,
                                      nullptr, nullptr, instance, nullptr);
  if (window == nullptr) throw std::runtime_error("CreateWindowExW failed for the application");
  return window;
}

int Run(HINSTANCE instance) {
  const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  const HWND application = CreateApplicationWindow(instance);
  int exit_code = 0;
  {
    TForm1 form1(instance, application);
    main_window = form1.Handle();
    ShowWindow(application, SW_SHOWNOACTIVATE);
    form1.Show();
    // Shortcut keys first, wherever the focus is, then the keys that move
    // between the controls, then the control's own keys.
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
      if (got == -1) break;
      const HWND main = form1.Handle();
      // Tab and Shift+Tab only move the focus, as the form's own rule does
      // it: the system's dialog keys would also select the whole list.
      if (main != nullptr && message.message == WM_KEYDOWN && message.wParam == VK_TAB &&
          GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0 && IsChild(main, message.hwnd)) {
        SendMessageW(main, WM_NEXTDLGCTL, GetKeyState(VK_SHIFT) < 0, 0);
        continue;
      }
      if (main != nullptr && (TranslateAcceleratorW(main, form1.Accelerators(), &message) ||
                              IsDialogMessageW(main, &message))) {
        continue;
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (got != -1) exit_code = static_cast<int>(message.wParam);
    main_window = nullptr;
  }
  DestroyWindow(application);
  return exit_code;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int /*show*/) {
  try {
    return Run(instance);
  } catch (const std::exception& failure) {
    using zoruka::platform::Utf16OfText;
    const std::string text =
        zoruka::form::StartupFailureText(failure, zoruka::platform::ProgramFileName(nullptr));
    MessageBoxW(nullptr, Utf16OfText(text).c_str(), Utf16OfText(zoruka::msg::kStartupFailureCaption).c_str(),
                MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return 1;
  }
}
