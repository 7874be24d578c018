// Sets the user's decimal separator as the Region settings do, and tells
// every top-level window: the change of settings another program makes.
//   set_separator.exe SEPARATOR
#include <windows.h>

#include <cwchar>

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) return 2;
  if (!SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, argv[1])) return 1;
  // Microsoft's word for a change of the locale's settings: the broadcast
  // with "intl".
  DWORD_PTR result = 0;
  SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                      5000, &result);
  return 0;
}
