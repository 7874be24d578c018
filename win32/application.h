// The application on Windows: its window with the taskbar button, the main
// window, the message loop, and the box a failure of start-up shows.
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <functional>
#include <memory>

#include "win32/unit1.h"

namespace zoruka::win32 {

// Makes the main window, hidden, owned by `application`: the window that
// holds the taskbar button.
using FormFactory = std::function<std::unique_ptr<TForm1>(HINSTANCE instance, HWND application)>;

// Start-up and the message loop: makes the application's window and the main
// window, shows it and runs the loop until the main window is closed.
// Returns the exit code: 0 after a normal close; 1 when start-up itself
// failed, after its box ("ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ", the stop icon) was dismissed.
int Start(HINSTANCE instance, const FormFactory& make_main_window);

}  // namespace zoruka::win32
