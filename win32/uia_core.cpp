#include "win32/uia_core.h"

#include <climits>

namespace zoruka::win32 {
namespace {

template <typename Function>
void Find(HMODULE module, const char* name, Function& function) {
  // GetProcAddress gives a generic function pointer; the declared type is
  // Microsoft's for that name.
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

UiaCore Load() {
  UiaCore core;
  const HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return core;
  // Kept for the life of the process: providers handed out hold its code.
  Find(module, "UiaReturnRawElementProvider", core.ReturnRawElementProvider);
  Find(module, "UiaHostProviderFromHwnd", core.HostProviderFromHwnd);
  Find(module, "UiaClientsAreListening", core.ClientsAreListening);
  Find(module, "UiaRaiseAutomationEvent", core.RaiseAutomationEvent);
  Find(module, "UiaRaiseAutomationPropertyChangedEvent", core.RaiseAutomationPropertyChangedEvent);
  Find(module, "UiaGetReservedNotSupportedValue", core.GetReservedNotSupportedValue);
  Find(module, "UiaDisconnectProvider", core.DisconnectProvider);
  return core;
}

}  // namespace

const UiaCore& Uia() {
  static const UiaCore core = Load();
  return core;
}

BSTR MakeBstr(const wchar_t* text, std::size_t count) {
  if (count > UINT_MAX / 2 - 2) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(count));
}

}  // namespace zoruka::win32
