// The list field as a screen reader sees it: an editable text named
// "数値の一覧", to MSAA (IAccessible) and to UI Automation (a provider with
// the Value and Text patterns). One COM object a field, made on the first
// WM_GETOBJECT and alive as long as a client holds it; every answer comes
// from the field's model when asked, a text range being two offsets into
// it. Once the field is gone the object answers E_FAIL (MSAA) or
// UIA_E_ELEMENTNOTAVAILABLE (UI Automation).
#pragma once

#include <windows.h>

#include <cstddef>
#include <string_view>

#include "win32/list_field_model.h"

namespace zoruka::win32 {

inline constexpr wchar_t kListFieldName[] = L"数値の一覧";

// What the accessible object asks of the field beyond its model.
class ListFieldView {
 public:
  virtual ~ListFieldView() = default;
  virtual HWND Window() const = 0;
  virtual const ListFieldModel& Model() const = 0;
  virtual std::size_t FirstVisibleLine() const = 0;
  virtual std::size_t VisibleLines() const = 0;
  virtual int LineHeight() const = 0;
  // Client coordinates: where `offset` is drawn on display line `line` (its
  // top left), and the offset nearest a point.
  virtual POINT PointOf(std::size_t line, std::size_t offset) const = 0;
  virtual std::size_t OffsetAt(POINT client) const = 0;
  // As EM_SETSEL and EM_SCROLLCARET: the caret at `caret`, in sight.
  virtual void Select(std::size_t anchor, std::size_t caret) = 0;
  // The whole text replaced as a paste replaces a selection: one undo.
  virtual void ReplaceAll(std::wstring_view text) = 0;
  // Scrolls so that display line `line` is the first visible one, or the
  // last when not `top`.
  virtual void ScrollToLine(std::size_t line, bool top) = 0;
};

class ListFieldAccessibleObject;

// The field's side of its accessible object.
class ListFieldAccessible {
 public:
  explicit ListFieldAccessible(ListFieldView& view) : view_(view) {}
  ~ListFieldAccessible();
  ListFieldAccessible(const ListFieldAccessible&) = delete;
  ListFieldAccessible& operator=(const ListFieldAccessible&) = delete;

  // WM_GETOBJECT: the answer, or false to leave the message to the system.
  bool GetObject(WPARAM flags, LPARAM object_id, LRESULT& result);
  // After a message that changed the text, the selection or both.
  void Changed(bool text, bool selection);
  // WM_DESTROY: clients still holding the object are told it is gone.
  void Destroyed();

 private:
  ListFieldView& view_;
  ListFieldAccessibleObject* object_ = nullptr;  // one reference, ours
};

}  // namespace zoruka::win32
