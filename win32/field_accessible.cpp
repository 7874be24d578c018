/*
 * Answers screen readers for one text field through two interfaces on the same object: IAccessible
 * for MSAA, and a provider with the Value pattern for UI Automation. WM_GETOBJECT reaches Answer,
 * which hands the object out; later calls read the live window and the virtual methods a derived
 * class fills in, such as ValueText and ReplaceText. Lifetime and connection are separate: a
 * client may hold the object after Destroyed, so calls that reach the text check connected_ first.
 * In the other direction, AnnounceChange tells clients of new text or a new selection.
 */
#include "win32/field_accessible.h"

#include <cwchar>

namespace zoruka::win32 {
namespace {

// The type is tested first, because lVal means nothing under another type; an empty VARIANT is
// therefore refused.
bool IsSelf(const VARIANT& child) { return child.vt == VT_I4 && child.lVal == CHILDID_SELF; }

}  // namespace

// Turns a null from MakeBstr into a failure code, so that a client cannot take a failed allocation
// for an empty text. On success the client owns the string and frees it.
HRESULT BstrOf(BSTR* out, const wchar_t* text, std::size_t count) {
  *out = MakeBstr(text, count);
  return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

bool FieldAccessible::Disabled() const {
  // The dialogs disable the top-level window, which disables its fields
  // without their own flag changing.
  return !IsWindowEnabled(window_) || !IsWindowEnabled(GetAncestor(window_, GA_ROOT));
}

// IUnknown.

HRESULT FieldAccessible::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  // The object has three COM bases, each with its own vtable pointer, so each interface needs its
  // own cast. IUnknown is answered from the IAccessible base every time, because COM compares
  // IUnknown pointers to tell whether two interfaces belong to one object.
  if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
    *object = static_cast<IAccessible*>(this);
  } else if (iid == kIidRawElementProviderSimple) {
    *object = static_cast<IRawElementProviderSimple*>(this);
  } else if (iid == kIidValueProvider) {
    *object = static_cast<IValueProvider*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // The pointer handed out carries a reference the client must release; the refusal above returns
  // before this and counts nothing.
  AddRef();
  return S_OK;
}

// The count starts at 1 for the creator, so the object stays until the creator too has released
// it. Interlocked, so that calls on two threads cannot lose a count.
ULONG FieldAccessible::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&references_)); }

ULONG FieldAccessible::Release() {
  const LONG left = InterlockedDecrement(&references_);
  // The result comes from the local copy, since references_ is gone after the delete.
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

// IDispatch.

HRESULT FieldAccessible::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}
HRESULT FieldAccessible::GetTypeInfo(UINT, LCID, ITypeInfo**) { return E_NOTIMPL; }
HRESULT FieldAccessible::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }
HRESULT FieldAccessible::Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) {
  return E_NOTIMPL;
}

// IAccessible. Only the field itself (CHILDID_SELF): it has no children.

HRESULT FieldAccessible::get_accParent(IDispatch** parent) {
  if (parent == nullptr) return E_POINTER;
  *parent = nullptr;
  if (!connected_) return E_FAIL;
  // The system's object for the field's window, whose parent is the form.
  return AccessibleObjectFromWindow(window_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                    reinterpret_cast<void**>(parent));
}

HRESULT FieldAccessible::get_accChildCount(long* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return connected_ ? S_OK : E_FAIL;
}

HRESULT FieldAccessible::get_accChild(VARIANT, IDispatch** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  return connected_ ? E_INVALIDARG : E_FAIL;
}

// The string getters check in this order: null pointer, result cleared, field gone, wrong child.
// Clearing comes before the failures so that a client finds null, not garbage, in the string it
// might free.
HRESULT FieldAccessible::get_accName(VARIANT child, BSTR* name) {
  if (name == nullptr) return E_POINTER;
  *name = nullptr;
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  return BstrOf(name, name_, std::wcslen(name_));
}

HRESULT FieldAccessible::get_accValue(VARIANT child, BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  return ValueText(value);
}

HRESULT FieldAccessible::get_accDescription(VARIANT child, BSTR* description) {
  if (description == nullptr) return E_POINTER;
  *description = nullptr;
  if (!connected_) return E_FAIL;
  // S_FALSE with a null string is MSAA's answer for a property that does not exist, which is no
  // error. Help, shortcut and default action come here for the same answer.
  return IsSelf(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT FieldAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (role == nullptr) return E_POINTER;
  VariantInit(role);
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_TEXT;
  return S_OK;
}

HRESULT FieldAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (state == nullptr) return E_POINTER;
  VariantInit(state);
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  long bits = STATE_SYSTEM_FOCUSABLE;
  // GetFocus knows only the calling thread's focus, so this test needs the call to run on the
  // window's thread.
  if (GetFocus() == window_) bits |= STATE_SYSTEM_FOCUSED;
  if (Disabled() || ReadOnly()) bits |= STATE_SYSTEM_READONLY;
  if (!IsWindowVisible(window_)) bits |= STATE_SYSTEM_INVISIBLE;
  state->vt = VT_I4;
  state->lVal = bits;
  return S_OK;
}

HRESULT FieldAccessible::get_accHelp(VARIANT child, BSTR* help) { return get_accDescription(child, help); }

HRESULT FieldAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (file == nullptr || topic == nullptr) return E_POINTER;
  *file = nullptr;
  *topic = 0;
  if (!connected_) return E_FAIL;
  return IsSelf(child) ? S_FALSE : E_INVALIDARG;
}

HRESULT FieldAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  return get_accDescription(child, shortcut);
}

HRESULT FieldAccessible::get_accFocus(VARIANT* child) {
  if (child == nullptr) return E_POINTER;
  VariantInit(child);
  if (!connected_) return E_FAIL;
  if (GetFocus() != window_) return S_FALSE;
  child->vt = VT_I4;
  child->lVal = CHILDID_SELF;
  return S_OK;
}

HRESULT FieldAccessible::get_accSelection(VARIANT* children) {
  if (children == nullptr) return E_POINTER;
  VariantInit(children);
  // MSAA asks here for selected children, not selected text, and the field has no children.
  return connected_ ? S_FALSE : E_FAIL;
}

HRESULT FieldAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  return get_accDescription(child, action);
}

HRESULT FieldAccessible::accSelect(long flags, VARIANT child) {
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  // Taking the focus is the one flag served; SELFLAG_ADDSELECTION alone, for one, gets S_FALSE.
  // Combined with SELFLAG_TAKEFOCUS, other flags are passed over.
  if ((flags & SELFLAG_TAKEFOCUS) == 0) return S_FALSE;
  SetFocus(window_);
  return S_OK;
}

HRESULT FieldAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (left == nullptr || top == nullptr || width == nullptr || height == nullptr) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (!connected_) return E_FAIL;
  if (!IsSelf(child)) return E_INVALIDARG;
  RECT box{};
  GetClientRect(window_, &box);
  // A RECT is laid out as two POINTs, hence the 2, and a null target means the screen. Corners at
  // (100, 40) and (300, 240) then give a size of 200 by 200.
  MapWindowPoints(window_, nullptr, reinterpret_cast<POINT*>(&box), 2);
  *left = box.left;
  *top = box.top;
  *width = box.right - box.left;
  *height = box.bottom - box.top;
  return S_OK;
}

HRESULT FieldAccessible::accNavigate(long, VARIANT, VARIANT* end) {
  if (end == nullptr) return E_POINTER;
  VariantInit(end);
  return connected_ ? S_FALSE : E_FAIL;
}

HRESULT FieldAccessible::accHitTest(long left, long top, VARIANT* child) {
  if (child == nullptr) return E_POINTER;
  VariantInit(child);
  if (!connected_) return E_FAIL;
  POINT at{left, top};
  ScreenToClient(window_, &at);
  RECT client{};
  GetClientRect(window_, &client);
  // The right and bottom edges are outside: in a client area 200 wide, x = 199 hits and x = 200
  // does not.
  if (!PtInRect(&client, at)) return S_FALSE;
  child->vt = VT_I4;
  child->lVal = CHILDID_SELF;
  return S_OK;
}

HRESULT FieldAccessible::accDoDefaultAction(VARIANT) {
  return connected_ ? DISP_E_MEMBERNOTFOUND : E_FAIL;
}
HRESULT FieldAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT FieldAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

// IRawElementProviderSimple.

HRESULT FieldAccessible::get_ProviderOptions(ProviderOptions* options) {
  if (options == nullptr) return E_POINTER;
  // Calls come on the window's thread, where the model may be read.
  *options = static_cast<ProviderOptions>(ProviderOptions_ServerSideProvider | ProviderOptions_UseComThreading);
  return S_OK;
}

HRESULT FieldAccessible::GetPatternProvider(PATTERNID pattern, IUnknown** provider) {
  if (provider == nullptr) return E_POINTER;
  *provider = nullptr;
  if (!connected_) return kUiaElementNotAvailable;
  // A missing pattern is S_OK with null, as UI Automation expects. OtherPattern's pointer already
  // carries its reference, so AddRef is called only for the Value pattern below.
  if (pattern != kUiaValuePatternId) {
    *provider = OtherPattern(pattern);
    return S_OK;
  }
  *provider = static_cast<IValueProvider*>(this);
  AddRef();
  return S_OK;
}

HRESULT FieldAccessible::GetPropertyValue(PROPERTYID property, VARIANT* value) {
  if (value == nullptr) return E_POINTER;
  VariantInit(value);
  if (!connected_) return kUiaElementNotAvailable;
  const auto boolean = [value](bool on) {
    value->vt = VT_BOOL;
    // VARIANT_TRUE is -1, so a C++ true, which is 1, cannot be stored as it is.
    value->boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  };
  switch (property) {
    case kUiaControlTypePropertyId:
      value->vt = VT_I4;
      value->lVal = kUiaEditControlTypeId;
      return S_OK;
    case kUiaNamePropertyId:
      value->vt = VT_BSTR;
      return BstrOf(&value->bstrVal, name_, std::wcslen(name_));
    case kUiaValueValuePropertyId:
      value->vt = VT_BSTR;
      return ValueText(&value->bstrVal);
    case kUiaIsKeyboardFocusablePropertyId:
    case kUiaIsValuePatternAvailablePropertyId:
      return boolean(true);
    case kUiaIsTextPatternAvailablePropertyId: {
      // Asks for the pattern itself, so that this answer cannot disagree with GetPatternProvider.
      // The reference must be given back, or each query would leak one.
      IUnknown* text = OtherPattern(kUiaTextPatternId);
      if (text != nullptr) text->Release();
      return boolean(text != nullptr);
    }
    case kUiaHasKeyboardFocusPropertyId: return boolean(GetFocus() == window_);
    case kUiaIsEnabledPropertyId: return boolean(!Disabled());
    case kUiaIsPasswordPropertyId: return boolean(false);
    case kUiaValueIsReadOnlyPropertyId: return boolean(ReadOnly());
    default: return S_OK;  // VT_EMPTY: the host's answer, or none
  }
}

HRESULT FieldAccessible::get_HostRawElementProvider(IRawElementProviderSimple** host) {
  if (host == nullptr) return E_POINTER;
  *host = nullptr;
  if (!connected_) return kUiaElementNotAvailable;
  if (Uia().HostProviderFromHwnd == nullptr) return S_OK;
  return Uia().HostProviderFromHwnd(window_, host);
}

// IValueProvider.

HRESULT FieldAccessible::SetValue(LPCWSTR value) {
  if (!connected_) return kUiaElementNotAvailable;
  if (value == nullptr) return E_INVALIDARG;
  // A client's write does not come as window input, so a disabled window would not stop it by
  // itself.
  if (Disabled() || ReadOnly()) return kUiaElementNotEnabled;
  ReplaceText(value);
  return S_OK;
}

HRESULT FieldAccessible::get_Value(BSTR* value) {
  if (value == nullptr) return E_POINTER;
  *value = nullptr;
  if (!connected_) return kUiaElementNotAvailable;
  return ValueText(value);
}

HRESULT FieldAccessible::get_IsReadOnly(BOOL* read_only) {
  if (read_only == nullptr) return E_POINTER;
  *read_only = ReadOnly() ? TRUE : FALSE;
  return connected_ ? S_OK : kUiaElementNotAvailable;
}

// The field's side.

bool FieldAccessible::Answer(WPARAM flags, LPARAM object_id, LRESULT& result) {
  if (!connected_) return false;
  // The id is 32 bits wide: OBJID_CLIENT is -4, but a 64-bit lParam may hold it as 0xFFFFFFFC.
  // After the cast both compare equal.
  const auto id = static_cast<LONG>(object_id);
  if (id == OBJID_CLIENT) {
    result = LresultFromObject(IID_IAccessible, flags, static_cast<IAccessible*>(this));
    return true;
  }
  if (id == kUiaRootObjectId && Uia().ReturnRawElementProvider != nullptr) {
    result = Uia().ReturnRawElementProvider(window_, flags, object_id, static_cast<IRawElementProviderSimple*>(this));
    return true;
  }
  return false;
}

void FieldAccessible::Destroyed() {
  // Microsoft's rule for a window going away: tell UI Automation, which
  // lets its clients go.
  if (Uia().ReturnRawElementProvider != nullptr) Uia().ReturnRawElementProvider(window_, 0, 0, nullptr);
  // Set before DisconnectProvider, so that a call arriving while clients let go already finds the
  // field gone.
  connected_ = false;
  if (Uia().DisconnectProvider != nullptr) Uia().DisconnectProvider(static_cast<IRawElementProviderSimple*>(this));
}

void AnnounceChange(HWND window, FieldAccessible* object, bool text, bool selection) {
  // MSAA's events cost little when nobody listens; the system drops them.
  if (text) NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, window, OBJID_CLIENT, CHILDID_SELF);
  if (selection) NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, window, OBJID_CLIENT, CHILDID_SELF);
  // The null test must come first. The listening test spares the copy of the whole text that
  // ValueText makes below.
  if (object == nullptr || !object->Connected() || !Uia().Listening()) return;
  auto* provider = static_cast<IRawElementProviderSimple*>(object);
  if (text) {
    if (Uia().RaiseAutomationEvent != nullptr) Uia().RaiseAutomationEvent(provider, kUiaTextChangedEventId);
    if (Uia().RaiseAutomationPropertyChangedEvent != nullptr) {
      VARIANT before;
      VariantInit(&before);  // not kept: the list may be two million lines
      VARIANT after;
      VariantInit(&after);
      after.vt = VT_BSTR;
      // vt is set beforehand so that VariantClear frees the string. If ValueText fails, the value
      // event is left out and the selection event below still goes.
      if (SUCCEEDED(object->ValueText(&after.bstrVal))) {
        Uia().RaiseAutomationPropertyChangedEvent(provider, kUiaValueValuePropertyId, before, after);
      }
      VariantClear(&after);
    }
  }
  if (selection && Uia().RaiseAutomationEvent != nullptr) {
    Uia().RaiseAutomationEvent(provider, kUiaTextSelectionChangedEventId);
  }
}

}  // namespace zoruka::win32
