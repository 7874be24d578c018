// ゾルカ on Windows: adds up a column of numbers.
#include "platform/program.h"
#include "win32/application.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE /*previous*/, PWSTR /*command_line*/, int /*show*/) {
  zoruka::platform::LoadLibrariesOnlyFromTheSystem();
  return zoruka::win32::Start(instance, [](HINSTANCE module, HWND application) {
    return std::make_unique<TForm1>(module, application);
  });
}
