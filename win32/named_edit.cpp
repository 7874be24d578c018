/*
 * Hooks a system edit control so that it answers WM_GETOBJECT with an accessible object that
 * carries a given name. NameEditControl ties a Named record to the control, and NamedEditProc
 * makes the object at the first request that needs it. The object is released at WM_DESTROY and
 * the record is freed at WM_NCDESTROY; other messages go on to the control unchanged.
 */
#include "win32/named_edit.h"

#include <commctrl.h>

#include <new>
#include <string>

#include "win32/field_accessible.h"

namespace zoruka::win32 {
namespace {

constexpr UINT_PTR kSubclassId = 0x4E41;  // "NA"

// The edit control as a named text: its value is its window text.
class NamedEditAccessible final : public FieldAccessible {
 public:
  using FieldAccessible::FieldAccessible;

 private:
  // Private, so that outside code cannot delete the object: references end through Release.
  ~NamedEditAccessible() override = default;

  HRESULT ValueText(BSTR* text) override {
    const auto length = static_cast<std::size_t>(GetWindowTextLengthW(Window()));
    // One unit more for the terminating null, cut off again by the count really copied: "0.0" has
    // length 3, a buffer of 4 and a value of 3.
    std::wstring value(length + 1, L'\0');
    value.resize(static_cast<std::size_t>(GetWindowTextW(Window(), value.data(), static_cast<int>(value.size()))));
    return BstrOf(text, value.data(), value.size());
  }
  // As a paste over the whole text would: the control's own undo keeps it.
  void ReplaceText(LPCWSTR text) override {
    SendMessageW(Window(), EM_SETSEL, 0, -1);
    SendMessageW(Window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
  }
  // Read from the style at each call, since EM_SETREADONLY can change it.
  bool ReadOnly() const override { return (GetWindowLongPtrW(Window(), GWL_STYLE) & ES_READONLY) != 0; }
};

struct Named {
  const wchar_t* name;
  NamedEditAccessible* object = nullptr;  // one reference, ours
};

LRESULT CALLBACK NamedEditProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR /*id*/,
                               DWORD_PTR data) {
  auto* named = reinterpret_cast<Named*>(data);
  switch (message) {
    case WM_GETOBJECT: {
      // Object ids are negative 32-bit numbers; the cast restores the sign if lparam arrives
      // zero-extended, as 0xFFFFFFFC for OBJID_CLIENT (-4).
      const auto id = static_cast<LONG>(lparam);
      if (id != OBJID_CLIENT && id != kUiaRootObjectId) break;
      if (named->object == nullptr) named->object = new (std::nothrow) NamedEditAccessible(window, named->name);
      LRESULT result = 0;
      if (named->object != nullptr && named->object->Answer(wparam, lparam, result)) return result;
      break;
    }
    case WM_DESTROY:
      if (named->object != nullptr) {
        // Clients may hold references past the window's end, so the object hears of it before ours
        // is given up.
        named->object->Destroyed();
        named->object->Release();
        named->object = nullptr;
      }
      break;
    case WM_NCDESTROY:
      RemoveWindowSubclass(window, &NamedEditProc, kSubclassId);
      // Freed only once the subclass is removed, as `data` points here until then.
      delete named;
      break;
    default: break;
  }
  return DefSubclassProc(window, message, wparam, lparam);
}

}  // namespace

bool NameEditControl(HWND edit, const wchar_t* name) {
  auto* named = new (std::nothrow) Named{name};
  if (named == nullptr) return false;
  // On success the record belongs to NamedEditProc; on failure it is still ours to delete.
  if (!SetWindowSubclass(edit, &NamedEditProc, kSubclassId, reinterpret_cast<DWORD_PTR>(named))) {
    delete named;
    return false;
  }
  return true;
}

}  // namespace zoruka::win32
