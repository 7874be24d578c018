// The list field's accessible COM object and its text ranges: the parts
// that list_field_accessible.cpp and list_field_text_range.cpp share.
#pragma once

#include <cstddef>

#include "win32/field_accessible.h"
#include "win32/list_field_accessible.h"

namespace zoruka::win32 {

class ListFieldAccessibleObject final : public FieldAccessible, public ITextProvider {
 public:
  explicit ListFieldAccessibleObject(ListFieldView& view) : FieldAccessible(view.Window(), kListFieldName), view_(view) {}

  // The field, or null once it is gone.
  ListFieldView* View() const { return Connected() ? &view_ : nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return FieldAccessible::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return FieldAccessible::Release(); }

  // ITextProvider.
  HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) override;
  HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) override;
  HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child, ITextRangeProvider** range) override;
  HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** range) override;
  HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** range) override;
  HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* selection) override;

 private:
  ~ListFieldAccessibleObject() override = default;

  HRESULT ValueText(BSTR* text) override;
  void ReplaceText(LPCWSTR text) override { view_.ReplaceAll(text); }
  IUnknown* OtherPattern(PATTERNID pattern) override;

  ListFieldView& view_;
};

// A range of the field's text from `start` to `end` (offsets), holding a
// reference to `owner`; null when out of memory.
ITextRangeProvider* MakeTextRange(ListFieldAccessibleObject* owner, std::size_t start, std::size_t end);

}  // namespace zoruka::win32
