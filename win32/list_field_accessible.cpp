/*
 * Exposes the list field's text to UI Automation clients through the Text pattern, and ties the
 * life of the COM object to that of the window. WM_GETOBJECT reaches
 * ListFieldAccessible::GetObject, which makes the object when first needed and lets it answer.
 * Later calls arrive at the object itself, whose range methods check Connected() before touching
 * view_, read offsets from the model and wrap them in a text range. Destroyed() must run before
 * the view goes, and the destructor sees to it if nothing else has.
 */
#include "win32/list_field_accessible.h"

#include <algorithm>
#include <new>
#include <string>

#include "win32/list_field_accessible_object.h"

namespace zoruka::win32 {
namespace {

// One range in a new SAFEARRAY of IUnknown, as the Text pattern hands
// ranges out; the array holds the reference.
HRESULT RangeArray(ITextRangeProvider* range, SAFEARRAY** out) {
  *out = nullptr;
  // Callers pass the result of MakeTextRange straight in, so null here means that allocation
  // failed. A range that is not null is consumed on every path, success or failure.
  if (range == nullptr) return E_OUTOFMEMORY;
  SAFEARRAY* array = SafeArrayCreateVector(VT_UNKNOWN, 0, 1);
  if (array == nullptr) {
    range->Release();
    return E_OUTOFMEMORY;
  }
  LONG index = 0;
  // For VT_UNKNOWN the element argument is the interface pointer itself, not the address of a
  // variable holding it.
  const HRESULT put = SafeArrayPutElement(array, &index, static_cast<IUnknown*>(range));
  range->Release();  // the array took its own reference
  if (FAILED(put)) {
    SafeArrayDestroy(array);
    return put;
  }
  *out = array;
  return S_OK;
}

}  // namespace

// ITextProvider is a second base with its own vtable pointer, so the cast must name it; the
// remaining interfaces are left to FieldAccessible.
HRESULT ListFieldAccessibleObject::QueryInterface(REFIID iid, void** object) {
  if (object != nullptr && iid == kIidTextProvider) {
    *object = static_cast<ITextProvider*>(this);
    AddRef();
    return S_OK;
  }
  return FieldAccessible::QueryInterface(iid, object);
}

HRESULT ListFieldAccessibleObject::ValueText(BSTR* text) {
  const std::wstring& value = view_.Model().Text();
  return BstrOf(text, value.data(), value.size());
}

// The pointer returned carries a reference that the caller has to release.
IUnknown* ListFieldAccessibleObject::OtherPattern(PATTERNID pattern) {
  if (pattern != kUiaTextPatternId) return nullptr;
  AddRef();
  return static_cast<ITextProvider*>(this);
}

// ITextProvider.

HRESULT ListFieldAccessibleObject::GetSelection(SAFEARRAY** ranges) {
  if (ranges == nullptr) return E_POINTER;
  *ranges = nullptr;
  if (!Connected()) return kUiaElementNotAvailable;
  // With nothing selected, the caret: an empty range where it is.
  const ListFieldModel& model = view_.Model();
  return RangeArray(MakeTextRange(this, model.SelectionStart(), model.SelectionEnd()), ranges);
}

HRESULT ListFieldAccessibleObject::GetVisibleRanges(SAFEARRAY** ranges) {
  if (ranges == nullptr) return E_POINTER;
  *ranges = nullptr;
  if (!Connected()) return kUiaElementNotAvailable;
  const ListFieldModel& model = view_.Model();
  const std::size_t count = model.LineCount();
  // The subtraction needs at least one display line, which wrapping yields even for empty text.
  const std::size_t first = std::min(view_.FirstVisibleLine(), count - 1);
  const std::size_t last = std::min(first + view_.VisibleLines(), count);
  // Ending at the start of the line below takes in the last visible line's CR LF. With 100 lines,
  // the first visible 98 and room for 5, last is min(103, 100) = 100, so the range runs to the end
  // of the text.
  const std::size_t end = last < count ? model.LineStart(last) : model.Length();
  return RangeArray(MakeTextRange(this, model.LineStart(first), end), ranges);
}

HRESULT ListFieldAccessibleObject::RangeFromChild(IRawElementProviderSimple*, ITextRangeProvider** range) {
  if (range == nullptr) return E_POINTER;
  *range = nullptr;
  // The text has no embedded objects.
  return Connected() ? E_INVALIDARG : kUiaElementNotAvailable;
}

HRESULT ListFieldAccessibleObject::RangeFromPoint(UiaPoint point, ITextRangeProvider** range) {
  if (range == nullptr) return E_POINTER;
  *range = nullptr;
  if (!Connected()) return kUiaElementNotAvailable;
  // The nearest offset, as a click there would put the caret.
  POINT at{static_cast<LONG>(point.x), static_cast<LONG>(point.y)};
  // UI Automation gives points in screen coordinates, while OffsetAt expects client ones.
  ScreenToClient(Window(), &at);
  const std::size_t offset = view_.OffsetAt(at);
  *range = MakeTextRange(this, offset, offset);
  return *range != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ListFieldAccessibleObject::get_DocumentRange(ITextRangeProvider** range) {
  if (range == nullptr) return E_POINTER;
  *range = nullptr;
  if (!Connected()) return kUiaElementNotAvailable;
  *range = MakeTextRange(this, 0, view_.Model().Length());
  return *range != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT ListFieldAccessibleObject::get_SupportedTextSelection(SupportedTextSelection* selection) {
  if (selection == nullptr) return E_POINTER;
  *selection = SupportedTextSelection_Single;
  return Connected() ? S_OK : kUiaElementNotAvailable;
}

// The field's side.

ListFieldAccessible::~ListFieldAccessible() { Destroyed(); }

bool ListFieldAccessible::GetObject(WPARAM flags, LPARAM object_id, LRESULT& result) {
  if (object_ == nullptr) {
    // OBJID_CLIENT is a negative 32-bit number, so narrowing to LONG makes the comparison hold
    // whether or not the upper half of the LPARAM was sign-extended.
    const auto id = static_cast<LONG>(object_id);
    if (id != OBJID_CLIENT && id != kUiaRootObjectId) return false;
    object_ = new (std::nothrow) ListFieldAccessibleObject(view_);
    if (object_ == nullptr) return false;
  }
  return object_->Answer(flags, object_id, result);
}

void ListFieldAccessible::Changed(bool text, bool selection) {
  AnnounceChange(view_.Window(), object_, text, selection);
}

void ListFieldAccessible::Destroyed() {
  if (object_ == nullptr) return;
  // The object is cut off from the field while our reference still keeps it alive, since Release
  // may delete it. Clearing the pointer makes a second call, such as the destructor's after
  // WM_DESTROY, do nothing.
  object_->Destroyed();
  object_->Release();
  object_ = nullptr;
}

}  // namespace zoruka::win32
