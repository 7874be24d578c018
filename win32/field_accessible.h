// A text field as a screen reader sees it: an editable text with a name
// and a value, to MSAA (IAccessible) and to UI Automation (a provider with
// the Value pattern). What the list field and the total field share; each
// gives its value, and the list its Text pattern besides. One object a
// field, alive as long as a client holds it; once the field is gone it
// answers E_FAIL (MSAA) or UIA_E_ELEMENTNOTAVAILABLE (UI Automation).
#pragma once

#include <windows.h>
#include <oleacc.h>

#include "win32/uia_core.h"

namespace zoruka::win32 {

class FieldAccessible : public IAccessible, public IRawElementProviderSimple, public IValueProvider {
 public:
  FieldAccessible(HWND window, const wchar_t* name) : window_(window), name_(name) {}
  FieldAccessible(const FieldAccessible&) = delete;
  FieldAccessible& operator=(const FieldAccessible&) = delete;

  HWND Window() const { return window_; }
  bool Connected() const { return connected_; }
  // The field is gone: every call fails from now on.
  void Disconnect() { connected_ = false; }

  // WM_GETOBJECT for the field: the answer to OBJID_CLIENT and to UI
  // Automation, or false to leave the message to the system.
  bool Answer(WPARAM flags, LPARAM object_id, LRESULT& result);
  // WM_DESTROY: UI Automation and the object's clients let go.
  void Destroyed();

  // IUnknown.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;

  // IDispatch: not offered; clients call IAccessible's methods directly.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

  // IAccessible.
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override;

  // IRawElementProviderSimple.
  HRESULT STDMETHODCALLTYPE get_ProviderOptions(ProviderOptions* options) override;
  HRESULT STDMETHODCALLTYPE GetPatternProvider(PATTERNID pattern, IUnknown** provider) override;
  HRESULT STDMETHODCALLTYPE GetPropertyValue(PROPERTYID property, VARIANT* value) override;
  HRESULT STDMETHODCALLTYPE get_HostRawElementProvider(IRawElementProviderSimple** host) override;

  // IValueProvider.
  HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) override;

 protected:
  virtual ~FieldAccessible() = default;

  // The field's text, whole; and the text replaced as a paste replaces the
  // whole of it (undoable). Called only while connected.
  virtual HRESULT ValueText(BSTR* text) = 0;
  friend void AnnounceChange(HWND, FieldAccessible*, bool, bool);
  virtual void ReplaceText(LPCWSTR text) = 0;
  virtual bool ReadOnly() const { return false; }
  // A pattern besides Value, with a reference; null when there is none.
  virtual IUnknown* OtherPattern(PATTERNID /*pattern*/) { return nullptr; }

  // Whether the field takes no input now: disabled, or in a disabled window.
  bool Disabled() const;

 private:
  LONG references_ = 1;
  HWND window_;
  const wchar_t* name_;
  bool connected_ = true;
};

// Tells MSAA's clients of a change of a field's text or selection, and UI
// Automation's when they listen and have the field's `object` (or null).
void AnnounceChange(HWND window, FieldAccessible* object, bool text, bool selection);

// A BSTR result: S_OK, or E_OUTOFMEMORY with null.
HRESULT BstrOf(BSTR* out, const wchar_t* text, std::size_t count);

}  // namespace zoruka::win32
