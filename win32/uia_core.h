// What the window's fields need of UI Automation, declared here: mingw-w64
// has no import library for uiautomationcore.dll, its uiautomationcoreapi.h
// does not compile as C++, and its uiautomationcore.h stops before the
// pattern interfaces. The declarations follow Microsoft's
// UIAutomationCore.idl; the DLL's functions are looked up at run time, so
// that a system without one (or without one of them) still runs the
// window, and only the fields' UI Automation is missing.
#pragma once

#include <windows.h>
#include <oleacc.h>
#include <ole2.h>
#include <uiautomationcore.h>

#include <cstddef>

namespace zoruka::win32 {

// These literals are too large for a 32-bit LONG and so are unsigned; the cast gives the negative
// value by which FAILED recognises an error.
inline constexpr HRESULT kUiaElementNotAvailable = static_cast<HRESULT>(0x80040201L);
inline constexpr HRESULT kUiaElementNotEnabled = static_cast<HRESULT>(0x80040200L);
inline constexpr HRESULT kUiaInvalidOperation = static_cast<HRESULT>(0x80131509L);
// Comes in the lparam of WM_GETOBJECT, as OBJID_CLIENT does, and is compared after a cast to LONG.
inline constexpr LONG kUiaRootObjectId = -25;

// The ids from here down are numbers agreed with UI Automation and its clients. A wrong one still
// compiles, but asks for or announces something else.
inline constexpr PATTERNID kUiaValuePatternId = 10002;
inline constexpr PATTERNID kUiaTextPatternId = 10014;
inline constexpr EVENTID kUiaTextSelectionChangedEventId = 20014;
inline constexpr EVENTID kUiaTextChangedEventId = 20015;
inline constexpr PROPERTYID kUiaControlTypePropertyId = 30003;
inline constexpr PROPERTYID kUiaNamePropertyId = 30005;
inline constexpr PROPERTYID kUiaHasKeyboardFocusPropertyId = 30008;
inline constexpr PROPERTYID kUiaIsKeyboardFocusablePropertyId = 30009;
inline constexpr PROPERTYID kUiaIsEnabledPropertyId = 30010;
inline constexpr PROPERTYID kUiaIsPasswordPropertyId = 30019;
inline constexpr PROPERTYID kUiaIsTextPatternAvailablePropertyId = 30040;
inline constexpr PROPERTYID kUiaIsValuePatternAvailablePropertyId = 30043;
inline constexpr PROPERTYID kUiaValueValuePropertyId = 30045;
inline constexpr PROPERTYID kUiaValueIsReadOnlyPropertyId = 30046;
inline constexpr CONTROLTYPEID kUiaEditControlTypeId = 50004;
inline constexpr TEXTATTRIBUTEID kUiaIsReadOnlyAttributeId = 40015;

// The enumerators cross the COM boundary as plain integers counted from 0, so their order is
// fixed: TextUnit_Line must stay 3. The units run from the smallest to the largest, except that
// Format is set by attributes rather than by size.
enum TextUnit { TextUnit_Character, TextUnit_Format, TextUnit_Word, TextUnit_Line, TextUnit_Paragraph, TextUnit_Page, TextUnit_Document };
enum TextPatternRangeEndpoint { TextPatternRangeEndpoint_Start, TextPatternRangeEndpoint_End };
enum SupportedTextSelection { SupportedTextSelection_None, SupportedTextSelection_Single, SupportedTextSelection_Multiple };
// Passed by value to RangeFromPoint, so its layout, two doubles in 16 bytes, is part of the binary
// call.
struct UiaPoint {
  double x;
  double y;
};

// COM calls go by place in the vtable, not by name. After IUnknown's three slots (0 to 2),
// SetValue is slot 3, get_Value 4 and get_IsReadOnly 5. Reordering the methods or adding one
// between them would still compile, yet clients would call the wrong one.
MIDL_INTERFACE("c7935180-6fb3-4201-b174-7df73adbf64a")
IValueProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE SetValue(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Value(BSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsReadOnly(BOOL* read_only) = 0;
};

// The methods fill slots 3 to 20 in this order, Clone first and GetChildren last. An
// implementation has to define them all, even those it can only refuse, or its class stays
// abstract and cannot be created.
MIDL_INTERFACE("5347ad7b-c355-46f8-aff5-909033582f63")
ITextRangeProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** range) = 0;
  virtual HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) = 0;
  virtual HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                                     TextPatternRangeEndpoint target_endpoint, int* order) = 0;
  virtual HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID attribute, VARIANT value, BOOL backward,
                                                  ITextRangeProvider** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case,
                                             ITextRangeProvider** found) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute, VARIANT* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) = 0;
  virtual HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                                       int* moved) = 0;
  virtual HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                                        TextPatternRangeEndpoint target_endpoint) = 0;
  virtual HRESULT STDMETHODCALLTYPE Select() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddToSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE RemoveFromSelection() = 0;
  virtual HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) = 0;
};

// Slots 3 to 8, in this order. The ranges it hands out are ITextRangeProvider objects, singly
// through an out pointer or several in a SAFEARRAY.
MIDL_INTERFACE("3589c92c-63f3-4367-99bb-ada653b77cf2")
ITextProvider : public IUnknown {
 public:
  virtual HRESULT STDMETHODCALLTYPE GetSelection(SAFEARRAY** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetVisibleRanges(SAFEARRAY** ranges) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromChild(IRawElementProviderSimple* child, ITextRangeProvider** range) = 0;
  virtual HRESULT STDMETHODCALLTYPE RangeFromPoint(UiaPoint point, ITextRangeProvider** range) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_DocumentRange(ITextRangeProvider** range) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_SupportedTextSelection(SupportedTextSelection* selection) = 0;
};

// The interface ids as values, for QueryInterface to compare with without __uuidof. This interface
// itself is declared by uiautomationcore.h.
inline constexpr IID kIidRawElementProviderSimple = {0xd6dd68d1, 0x86fd, 0x4332, {0x86, 0x66, 0x9a, 0xbe, 0xde, 0xa2, 0xd2, 0x4c}};
// The same id as in the MIDL_INTERFACE string above, and the two must agree. The string's last two
// groups become the eight single bytes: b174-7df73adbf64a is written 0xb1, 0x74, 0x7d and so on.
inline constexpr IID kIidValueProvider = {0xc7935180, 0x6fb3, 0x4201, {0xb1, 0x74, 0x7d, 0xf7, 0x3a, 0xdb, 0xf6, 0x4a}};
inline constexpr IID kIidTextProvider = {0x3589c92c, 0x63f3, 0x4367, {0x99, 0xbb, 0xad, 0xa6, 0x53, 0xb7, 0x7c, 0xf2}};
inline constexpr IID kIidTextRangeProvider = {0x5347ad7b, 0xc355, 0x46f8, {0xaf, 0xf5, 0x90, 0x90, 0x33, 0x58, 0x2f, 0x63}};

// uiautomationcore.dll's functions, each null where the system has none.
// Loaded once a process, on first use, from the system directory only.
struct UiaCore {
  // The pointers are filled by name through an untyped cast, so the compiler cannot check these
  // signatures against the DLL. A wrong parameter or a lost WINAPI would show only when the call
  // is made. Each is looked up by itself, so one being there says nothing of the next: test the
  // very pointer about to be called.
  LRESULT(WINAPI* ReturnRawElementProvider)(HWND, WPARAM, LPARAM, IRawElementProviderSimple*) = nullptr;
  HRESULT(WINAPI* HostProviderFromHwnd)(HWND, IRawElementProviderSimple**) = nullptr;
  BOOL(WINAPI* ClientsAreListening)() = nullptr;
  HRESULT(WINAPI* RaiseAutomationEvent)(IRawElementProviderSimple*, EVENTID) = nullptr;
  // Both VARIANTs, the old value and then the new, are passed by value.
  HRESULT(WINAPI* RaiseAutomationPropertyChangedEvent)(IRawElementProviderSimple*, PROPERTYID, VARIANT, VARIANT) = nullptr;
  HRESULT(WINAPI* GetReservedNotSupportedValue)(IUnknown**) = nullptr;
  HRESULT(WINAPI* DisconnectProvider)(IRawElementProviderSimple*) = nullptr;

  // Whether some client listens for UI Automation events: false without
  // the DLL.
  bool Listening() const { return ClientsAreListening != nullptr && ClientsAreListening() != FALSE; }
};
// The first call loads the DLL and later calls return the same object; C++ makes this
// initialisation happen once even when threads race. A failed load is kept too: the pointers then
// stay null until the process ends, with no second try.
const UiaCore& Uia();

// BSTR of `count` UTF-16 units, or of none.
BSTR MakeBstr(const wchar_t* text, std::size_t count);

}  // namespace zoruka::win32
