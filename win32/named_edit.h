// A name for one of the system's edit controls, said to screen readers by
// MSAA and UI Automation and shown nowhere: the window has no label beside
// the total. The field stays the system's in every other way.
#pragma once

#include <windows.h>

namespace zoruka::win32 {

inline constexpr wchar_t kTotalFieldName[] = L"合計";

// From now until the control is destroyed; `name` must outlive it. False
// when the control could not be subclassed.
bool NameEditControl(HWND edit, const wchar_t* name);

}  // namespace zoruka::win32
