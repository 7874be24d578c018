// The list field: a window class of our own that behaves, for the user and
// for a program reading it through its messages, like a word-wrapping
// multi-line edit control (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN |
// ES_NOHIDESEL, a vertical scroll bar). It exists because the system's edit
// control measures every line of its text whenever it is given one, which
// makes a list of two million lines take more than a minute to show; this
// one measures characters from a table and wraps only the lines an edit
// touches. What it holds and does is ListFieldModel's.
#pragma once

#include <windows.h>

namespace zoruka::win32 {

inline constexpr wchar_t kListFieldClass[] = L"TMemo";

// Registers the class in this process (once; again is harmless). False
// when the system refuses it.
bool RegisterListField(HINSTANCE instance);

}  // namespace zoruka::win32
