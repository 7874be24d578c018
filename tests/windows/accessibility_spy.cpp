// Reads the window as a screen reader does, from another process: the
// fields' MSAA objects (role, name, value, state, place), their UI
// Automation names and control types (all that wine's UI Automation
// client carries across processes), and the list field through the edit
// messages a screen reader's edit support sends, with buffers in this
// process. One fact a line, in UTF-8; CR and LF written as \r and \n.
//   accessibility_spy.exe             the facts, once
//   accessibility_spy.exe listen S    the value-change events of the
//                                     window's process for S seconds
#include <windows.h>
#include <oleacc.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

#include "tests/windows/shown_text.h"

namespace {


// Each fact goes out in one WriteFile call with no stdio buffer in between, so a script reading
// through a pipe sees "listening" as soon as it is said and not when the process ends.
void Emit(const std::string& line) {
  const std::string text = line + "\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

using zoruka::tests::Shown;

// Takes over the BSTR and frees it, so the caller must not use it again. The length comes from
// SysStringLen, which keeps embedded zeros; a null BSTR becomes an empty text.
std::wstring Take(BSTR text) {
  std::wstring taken(text != nullptr ? text : L"", text != nullptr ? SysStringLen(text) : 0);
  SysFreeString(text);
  return taken;
}

std::string Number(long long n) { return std::to_string(n); }

// The child id that asks an object about itself and not about one of its children.
VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// role, name, value, state and place of an MSAA object.
std::string Msaa(IAccessible* object, const VARIANT& child) {
  // Failures are not reported apart: a role that does not come back as VT_I4 shows as -1, a state
  // as 0x0, a name or value left null as an empty text, and a place nobody filled in as 0,0,0x0.
  std::string line;
  VARIANT role;
  VariantInit(&role);
  object->get_accRole(child, &role);
  line += " role=" + Number(role.vt == VT_I4 ? role.lVal : -1);
  BSTR text = nullptr;
  object->get_accName(child, &text);
  line += " name=" + Shown(Take(text));
  VARIANT state;
  VariantInit(&state);
  object->get_accState(child, &state);
  char bits[16];
  std::snprintf(bits, sizeof bits, "0x%lx", state.vt == VT_I4 ? static_cast<unsigned long>(state.lVal) : 0UL);
  line += std::string(" state=") + bits;
  long left = 0, top = 0, width = 0, height = 0;
  object->accLocation(&left, &top, &width, &height, child);
  line += " location=" + Number(left) + "," + Number(top) + "," + Number(width) + "x" + Number(height);
  // Take has freed the name, so the pointer is cleared: a get_accValue that fails without writing
  // to it would otherwise have the name freed a second time.
  text = nullptr;
  object->get_accValue(child, &text);
  line += " value=" + Shown(Take(text));
  return line;
}

// The client area in screen coordinates, in the same form as the location Msaa prints, so the two
// can be compared as text. MapWindowPoints treats the RECT as two points: a client of 117x125
// whose corner is at 10,74 becomes 10,74,127,199, and the differences give back 10,74,117x125.
std::string ClientPlace(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  return Number(client.left) + "," + Number(client.top) + "," + Number(client.right - client.left) + "x" +
         Number(client.bottom - client.top);
}

// UI Automation's client side, loaded as the window loads its server side.
using Node = void*;
// Each pointer stays null when the library or that entry is missing, so test it before a call.
struct UiaClient {
  HRESULT(WINAPI* NodeFromHandle)(HWND, Node*) = nullptr;
  HRESULT(WINAPI* GetPropertyValue)(Node, int, VARIANT*) = nullptr;
  BOOL(WINAPI* NodeRelease)(Node) = nullptr;
};

// The module is not freed here, since the pointers handed back are good only while it stays
// loaded. LOAD_LIBRARY_SEARCH_SYSTEM32 keeps the search to the system folder.
UiaClient LoadUia() {
  UiaClient uia;
  const HMODULE module = LoadLibraryExW(L"uiautomationcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr) return uia;
  uia.NodeFromHandle = reinterpret_cast<decltype(uia.NodeFromHandle)>(
      reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeFromHandle")));
  uia.GetPropertyValue = reinterpret_cast<decltype(uia.GetPropertyValue)>(
      reinterpret_cast<void*>(GetProcAddress(module, "UiaGetPropertyValue")));
  uia.NodeRelease =
      reinterpret_cast<decltype(uia.NodeRelease)>(reinterpret_cast<void*>(GetProcAddress(module, "UiaNodeRelease")));
  return uia;
}

// One VARIANT serves all three properties, so it is cleared after each: that frees the name's BSTR
// and keeps an old type from being taken for the next answer. Unexpected types show as -1, "?" or
// 0.
std::string Uia(const UiaClient& uia, HWND window) {
  if (uia.NodeFromHandle == nullptr || uia.GetPropertyValue == nullptr) return " no-uiautomationcore";
  Node node = nullptr;
  if (FAILED(uia.NodeFromHandle(window, &node)) || node == nullptr) return " no-node";
  std::string line;
  VARIANT value;
  VariantInit(&value);
  uia.GetPropertyValue(node, 30003, &value);  // ControlType
  line += " type=" + Number(value.vt == VT_I4 ? value.lVal : -1);
  VariantClear(&value);
  uia.GetPropertyValue(node, 30005, &value);  // Name
  line += " name=" + (value.vt == VT_BSTR ? Shown(std::wstring(value.bstrVal, SysStringLen(value.bstrVal))) : "?");
  VariantClear(&value);
  uia.GetPropertyValue(node, 30009, &value);  // IsKeyboardFocusable
  line += " focusable=" + Number(value.vt == VT_BOOL && value.boolVal != VARIANT_FALSE);
  VariantClear(&value);
  // Only the release depends on this entry; without it the facts are still given.
  if (uia.NodeRelease != nullptr) uia.NodeRelease(node);
  return line;
}

// The list field through the edit messages, each with its buffer here.
void EditMessages(HWND field) {
  const auto send = [field](UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageW(field, message, wparam, lparam);
  };
  // One unit more than the length, for the terminator WM_GETTEXT writes; the count it returns
  // leaves that out, and the resize drops it.
  const auto length = static_cast<std::size_t>(send(WM_GETTEXTLENGTH));
  std::wstring text(length + 1, L'\0');
  text.resize(static_cast<std::size_t>(send(WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
  Emit("edit text=" + Shown(text));
  DWORD start = 0, end = 0;
  // The positions are asked for both ways: through the two pointers in full, and packed in the
  // result, where each has only 16 bits. A selection from 3 to 7 reads sel=3,7 packed=3,7; past
  // 65535 the packed pair can no longer agree.
  const LRESULT packed = send(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  Emit("edit sel=" + Number(start) + "," + Number(end) + " packed=" + Number(LOWORD(packed)) + "," +
       Number(HIWORD(packed)));
  const LRESULT lines = send(EM_GETLINECOUNT);
  // With -1, EM_LINEFROMCHAR answers for the line of the caret, or of the selection's start.
  Emit("edit lines=" + Number(lines) + " first=" + Number(send(EM_GETFIRSTVISIBLELINE)) +
       " caretline=" + Number(send(EM_LINEFROMCHAR, static_cast<WPARAM>(-1))));
  // Starts as -1 on all sides, so that a field which ignores EM_GETRECT can be told from one that
  // answers with zeros.
  RECT rect{-1, -1, -1, -1};
  send(EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
  RECT client{};
  GetClientRect(field, &client);
  Emit("edit rect=" + Number(rect.left) + "," + Number(rect.top) + "," + Number(rect.right) + "," +
       Number(rect.bottom) + " client=" + Number(client.right) + "x" + Number(client.bottom));
  // At most 50 lines are listed, which bounds the messages sent for a long list; the count above
  // still gives them all.
  for (LRESULT line = 0; line < lines && line < 50; ++line) {
    const LRESULT index = send(EM_LINEINDEX, static_cast<WPARAM>(line));
    const LRESULT line_length = send(EM_LINELENGTH, static_cast<WPARAM>(index));
    wchar_t buffer[64] = {};
    // EM_GETLINE reads the buffer's capacity from its first unit. It adds no terminator, so the
    // text below is built from the returned count; longer lines are cut at 63.
    buffer[0] = 63;
    const LRESULT got = send(EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
    const auto place = static_cast<DWORD>(send(EM_POSFROMCHAR, static_cast<WPARAM>(index)));
    // Read as signed, because a line scrolled out above the field has a negative y.
    const auto x = static_cast<short>(LOWORD(place));
    const auto y = static_cast<short>(HIWORD(place));
    // A point within the line's first character gives it back.
    const auto back = static_cast<DWORD>(send(EM_CHARFROMPOS, 0, MAKELPARAM(x + 1, y + 1)));
    Emit("edit line=" + Number(line) + " index=" + Number(index) + " length=" + Number(line_length) +
         " fromchar=" + Number(send(EM_LINEFROMCHAR, static_cast<WPARAM>(index))) + " getline=" +
         Shown(std::wstring(buffer, static_cast<std::size_t>(got))) + " pos=" + Number(x) + "," + Number(y) +
         " charfrompos=" + Number(LOWORD(back)) + "," + Number(HIWORD(back)));
  }
}

HWND FindForm() { return FindWindowW(L"TForm1", nullptr); }

// Returns 1 only when the form is not there. A control that cannot be read gets a "none" line with
// its HRESULT and the loop goes on, so the caller has to look at the lines and not just at the
// status.
int Facts() {
  const HWND form = FindForm();
  if (form == nullptr) {
    Emit("no window");
    return 1;
  }
  Emit(std::string("window foreground=") + (GetForegroundWindow() == form ? "1" : "0"));
  const UiaClient uia = LoadUia();
  for (const auto& [label, window_class, id] :
       {std::tuple<const char*, const wchar_t*, int>{"list", L"TMemo", 302}, {"total", L"Edit", 301},
        {"button", L"Button", 300}}) {
    const HWND control = GetDlgItem(form, id);
    IAccessible* object = nullptr;
    const HRESULT got = control == nullptr ? E_HANDLE
                                           : AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                                                        IID_IAccessible, reinterpret_cast<void**>(&object));
    if (FAILED(got)) {
      char code[16];
      std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(got));
      Emit(std::string("msaa ") + label + " none " + code);
      continue;
    }
    Emit(std::string("msaa ") + label + Msaa(object, Self()) + " client=" + ClientPlace(control));
    object->Release();
    if (std::string(label) != "button") Emit(std::string("uia ") + label + Uia(uia, control));
  }
  EditMessages(GetDlgItem(form, 302));
  return 0;
}

// Runs inside Listen's message loop, some time after the change. The value is read now and not
// when the event was raised, so two quick changes may both report the later text.
void CALLBACK Heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object_id, LONG child_id, DWORD, DWORD) {
  if (event != EVENT_OBJECT_VALUECHANGE) return;
  IAccessible* object = nullptr;
  VARIANT child;
  VariantInit(&child);
  if (FAILED(AccessibleObjectFromEvent(window, static_cast<DWORD>(object_id), static_cast<DWORD>(child_id), &object,
                                       &child))) {
    Emit("event valuechange unreadable");
    return;
  }
  // Both questions go to the child that AccessibleObjectFromEvent gave back, which belongs with
  // this object, and not to the event's raw id.
  BSTR name = nullptr;
  object->get_accName(child, &name);
  BSTR value = nullptr;
  object->get_accValue(child, &value);
  Emit("event valuechange name=" + Shown(Take(name)) + " value=" + Shown(Take(value)));
  object->Release();
  VariantClear(&child);
}

int Listen(int seconds) {
  const HWND form = FindForm();
  DWORD process = 0;
  if (form == nullptr || GetWindowThreadProcessId(form, &process) == 0) {
    Emit("no window");
    return 1;
  }
  // The process's id, without WINEVENT_SKIPOWNPROCESS: with both, wine 8
  // delivers nothing.
  const HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, &Heard,
                                             process, 0, WINEVENT_OUTOFCONTEXT);
  if (hook == nullptr) {
    Emit("no hook");
    return 1;
  }
  // Said only once the hook is in place, so whoever waits for this line can start making changes
  // without losing the first event.
  Emit("listening");
  const ULONGLONG until = GetTickCount64() + static_cast<ULONGLONG>(seconds) * 1000;
  // Out-of-context events reach this thread through its message queue, so it has to keep pumping.
  // The time left is worked out anew on each pass, and the loop's condition keeps until - now
  // above zero, so the unsigned difference cannot wrap. With 0 seconds the loop is skipped.
  for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  UnhookWinEvent(hook);
  Emit("done");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // Needed before any MSAA call and undone after both modes, by which time each has released its
  // objects. "listen" without a number of seconds falls through to Facts.
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const int result = argc >= 3 && std::wstring(argv[1]) == L"listen" ? Listen(_wtoi(argv[2])) : Facts();
  CoUninitialize();
  return result;
}
