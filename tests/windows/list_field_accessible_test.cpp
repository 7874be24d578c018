// The list field as a screen reader reads it, in this process, through the
// COM interfaces a client gets: the IAccessible that WM_GETOBJECT hands
// out, and the UI Automation provider, patterns and text ranges behind it.
// Units are checked against what the field's own line messages say, on a
// text with wrapped lines, Japanese, a surrogate pair, CR LF and an empty
// last line. (Wine's UI Automation client cannot reach the patterns from
// another process; window_test.sh reads what does cross.)
#include <windows.h>
#include <oleacc.h>
#include <wrl/client.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32/clipboard.h"
#include "win32/list_field.h"
#include "win32/uia_core.h"

namespace zoruka::win32 {
namespace {

using Microsoft::WRL::ComPtr;

// Neither WS_HSCROLL nor ES_AUTOHSCROLL is among these, which for a multi-line edit means that
// long lines wrap; the line tests need that.
constexpr DWORD kFieldStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;

// Wraps (the first line is wider than the field), Japanese, a surrogate
// pair (U+1D7D8), CR LF, an empty last line.
const std::wstring kText = L"12 345 6789 12 345 6789 12 345\r\n日本語の数値\r\n\U0001D7D81 2\r\n";

// Frees the BSTR it is given, so each one may be passed only once. Null gives an empty text.
std::wstring FromBstr(BSTR text) {
  std::wstring out(text != nullptr ? text : L"", text != nullptr ? SysStringLen(text) : 0);
  SysFreeString(text);
  return out;
}

// The events a client of this process hears, out of context.
struct Heard {
  int values = 0;
  int selections = 0;
};
// Global, because a WinEvent callback gets no pointer of the caller's own: the test sets
// heard_from and clears the counts, and Hear adds to them while messages are dispatched.
Heard heard;
HWND heard_from = nullptr;
void CALLBACK Hear(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  // The hook covers the whole process, so events of other windows, and of other objects of this
  // one such as its caret or scroll bar, are left out.
  if (window != heard_from || object != OBJID_CLIENT || child != CHILDID_SELF) return;
  if (event == EVENT_OBJECT_VALUECHANGE) ++heard.values;
  if (event == EVENT_OBJECT_TEXTSELECTIONCHANGED) ++heard.selections;
}

// Each test gets a new field holding kText, with the interfaces taken in a chain: the IAccessible
// from the window, the provider from that object, the Text and Value patterns from the provider.
// The helpers ask the field by its edit messages on one side and the ranges on the other, so that
// a test can hold the two against each other.
class ListFieldAccessibleTest : public ::testing::Test {
 protected:
  // One apartment for the whole suite. Each test's ComPtr members go with its fixture, so they are
  // released before CoUninitialize.
  static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  static void TearDownTestSuite() { CoUninitialize(); }

  void SetUp() override {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    // Runs before every test, so it has to succeed as well when the class is already registered.
    ASSERT_TRUE(RegisterListField(instance));
    // Made without WS_VISIBLE, so nothing shows until a test calls ShowWindow.
    parent_ = CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr, instance,
                              nullptr);
    ASSERT_NE(parent_, nullptr);
    // The narrow width is what wraps the first line of kText. The menu argument is the child's id,
    // 302.
    field_ = CreateWindowExW(WS_EX_CLIENTEDGE, kListFieldClass, L"", kFieldStyle, 8, 72, 121, 129, parent_,
                             reinterpret_cast<HMENU>(302), instance, nullptr);
    ASSERT_NE(field_, nullptr);
    // Sent before the text is set: the font's widths decide where lines wrap, and its height how
    // many are visible.
    SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    Set(kText);
    ASSERT_EQ(AccessibleObjectFromWindow(field_, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                         reinterpret_cast<void**>(accessible_.GetAddressOf())),
              S_OK);
    ASSERT_EQ(accessible_->QueryInterface(kIidRawElementProviderSimple,
                                          reinterpret_cast<void**>(provider_.GetAddressOf())),
              S_OK);
    ComPtr<IUnknown> pattern;
    ASSERT_EQ(provider_->GetPatternProvider(kUiaTextPatternId, pattern.GetAddressOf()), S_OK);
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->QueryInterface(kIidTextProvider, reinterpret_cast<void**>(text_.GetAddressOf())), S_OK);
    // GetAddressOf does not release what the ComPtr already holds; without the Reset the Text
    // pattern's reference would leak.
    pattern.Reset();
    ASSERT_EQ(provider_->GetPatternProvider(kUiaValuePatternId, pattern.GetAddressOf()), S_OK);
    ASSERT_NE(pattern, nullptr);
    ASSERT_EQ(pattern->QueryInterface(kIidValueProvider, reinterpret_cast<void**>(value_.GetAddressOf())), S_OK);
  }
  // Runs even when SetUp stopped at a failed assertion, hence the check. Destroying the parent
  // destroys the field too, while the interfaces are released only later, with the fixture: they
  // have to outlive the window.
  void TearDown() override {
    if (parent_ != nullptr) DestroyWindow(parent_);
  }

  void Set(const std::wstring& text) const {
    SendMessageW(field_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  }
  std::wstring Text() const {
    // Room for the terminator, which WM_GETTEXT writes but leaves out of the count it returns.
    std::wstring text(static_cast<std::size_t>(SendMessageW(field_, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        SendMessageW(field_, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()))));
    return text;
  }
  std::size_t Ask(UINT message, WPARAM wparam = 0) const {
    // The cast is unsigned, so an answer of -1, as EM_LINEINDEX gives for a line that does not
    // exist, becomes a huge number here.
    return static_cast<std::size_t>(SendMessageW(field_, message, wparam, 0));
  }
  // The display line's text as EM_GETLINE gives it.
  std::wstring Line(std::size_t line) const {
    std::wstring buffer(200, L'\0');
    // EM_GETLINE takes the buffer's capacity from its first unit and writes no terminator, so the
    // returned count sets the size. The line break is not part of the text.
    buffer[0] = static_cast<wchar_t>(buffer.size());
    buffer.resize(static_cast<std::size_t>(SendMessageW(field_, EM_GETLINE, line, reinterpret_cast<LPARAM>(buffer.data()))));
    return buffer;
  }
  std::pair<DWORD, DWORD> Sel() const {
    DWORD start = 0;
    DWORD end = 0;
    // The positions come through the pointers because the packed result has only 16 bits for each.
    SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }

  ComPtr<ITextRangeProvider> Document() const {
    ComPtr<ITextRangeProvider> range;
    // EXPECT and not ASSERT, here and in the other helpers that return a value: ASSERT returns
    // without one, so it compiles only in void functions.
    EXPECT_EQ(text_->get_DocumentRange(range.GetAddressOf()), S_OK);
    return range;
  }
  // The one range of an array the Text pattern hands out, which goes.
  static ComPtr<ITextRangeProvider> Only(SAFEARRAY* ranges) {
    // The array and the element are counted apart: SafeArrayGetElement adds a reference of its
    // own, so the element is still good after SafeArrayDestroy and has to be released here once
    // the range interface is taken.
    ComPtr<ITextRangeProvider> range;
    LONG index = 0;
    IUnknown* first = nullptr;
    EXPECT_EQ(ranges->rgsabound[0].cElements, 1u);
    EXPECT_EQ(SafeArrayGetElement(ranges, &index, &first), S_OK);
    SafeArrayDestroy(ranges);
    if (first == nullptr) return range;
    first->QueryInterface(kIidTextRangeProvider, reinterpret_cast<void**>(range.GetAddressOf()));
    first->Release();
    return range;
  }
  ComPtr<ITextRangeProvider> Selected() const {
    SAFEARRAY* selection = nullptr;
    EXPECT_EQ(text_->GetSelection(&selection), S_OK);
    return Only(selection);
  }
  // The range of the field's selection, after EM_SETSEL(start, end).
  ComPtr<ITextRangeProvider> At(std::size_t start, std::size_t end) const {
    // This moves the field's real selection, so a test that looks at the caret or counts events
    // must allow for it. EM_SETSEL by itself does not scroll, and the tests of visible lines rely
    // on that.
    SendMessageW(field_, EM_SETSEL, start, static_cast<LPARAM>(end));
    return Selected();
  }
  ComPtr<ITextRangeProvider> At(std::size_t offset) const { return At(offset, offset); }
  // A range's offsets, found by the text before it and its own.
  std::pair<std::size_t, std::size_t> Offsets(ITextRangeProvider* range) const {
    // Ranges tell no numbers, so the document's range is cut off where this one starts and the
    // length of what remains is the offset. For the first "345" of kText the text before is "12 ",
    // 3 units, which gives 3 and 6. All the text before the range is copied for it, which is
    // costly on a long list.
    ComPtr<ITextRangeProvider> before = Document();
    before->MoveEndpointByRange(TextPatternRangeEndpoint_End, range, TextPatternRangeEndpoint_Start);
    const std::size_t start = GetText(before.Get()).size();
    return {start, start + GetText(range).size()};
  }
  // A max of -1 asks for the text without a limit.
  static std::wstring GetText(ITextRangeProvider* range, int max = -1) {
    BSTR text = nullptr;
    EXPECT_EQ(range->GetText(max, &text), S_OK);
    return FromBstr(text);
  }

  HWND parent_ = nullptr;
  HWND field_ = nullptr;
  ComPtr<IAccessible> accessible_;
  ComPtr<IRawElementProviderSimple> provider_;
  ComPtr<ITextProvider> text_;
  ComPtr<IValueProvider> value_;
};

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

// Takes the IAccessible through name, value, role, state, place, hit test and parent, checking
// places against the window itself.
TEST_F(ListFieldAccessibleTest, MsaaSaysAnEditableTextNamedAfterTheList) {
  BSTR name = nullptr;
  ASSERT_EQ(accessible_->get_accName(Self(), &name), S_OK);
  EXPECT_EQ(FromBstr(name), L"数値の一覧");
  BSTR value = nullptr;
  ASSERT_EQ(accessible_->get_accValue(Self(), &value), S_OK);
  EXPECT_EQ(FromBstr(value), kText);
  VARIANT role;
  ASSERT_EQ(accessible_->get_accRole(Self(), &role), S_OK);
  EXPECT_EQ(role.vt, VT_I4);
  EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);

  const auto state = [&] {
    VARIANT bits;
    EXPECT_EQ(accessible_->get_accState(Self(), &bits), S_OK);
    return bits.lVal;
  };
  // The states below are compared whole, so one bit too many, such as that of an invisible object,
  // would fail them; the parent was made hidden and is shown first.
  ShowWindow(parent_, SW_SHOWNOACTIVATE);
  SetFocus(nullptr);
  EXPECT_EQ(state(), STATE_SYSTEM_FOCUSABLE);
  SetFocus(field_);
  // SetFocus may not take effect on every desktop, so the focused state is asked for only when the
  // field really has the focus.
  if (GetFocus() == field_) {
    EXPECT_EQ(state(), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
    VARIANT focus;
    EXPECT_EQ(accessible_->get_accFocus(&focus), S_OK);
    EXPECT_EQ(focus.lVal, CHILDID_SELF);
  }
  SetFocus(nullptr);
  // A dialog disables the window, and with it the field.
  EnableWindow(parent_, FALSE);
  // EnableWindow on the parent leaves the field's own enabled style as it was, so the object has
  // to look at its parent to report this. The state is read-only and still focusable, with no
  // other bit set.
  EXPECT_EQ(state(), STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_READONLY);
  EnableWindow(parent_, TRUE);

  RECT client{};
  GetClientRect(field_, &client);
  MapWindowPoints(field_, nullptr, reinterpret_cast<POINT*>(&client), 2);
  long left = 0, top = 0, width = 0, height = 0;
  ASSERT_EQ(accessible_->accLocation(&left, &top, &width, &height, Self()), S_OK);
  EXPECT_EQ(left, client.left);
  EXPECT_EQ(top, client.top);
  EXPECT_EQ(width, client.right - client.left);
  EXPECT_EQ(height, client.bottom - client.top);
  VARIANT hit;
  // Three pixels inside the client's corner is the object itself; thirty outside it is no hit,
  // which is S_FALSE and not an error.
  EXPECT_EQ(accessible_->accHitTest(client.left + 3, client.top + 3, &hit), S_OK);
  EXPECT_EQ(hit.lVal, CHILDID_SELF);
  EXPECT_EQ(accessible_->accHitTest(client.left - 30, client.top - 30, &hit), S_FALSE);
  ComPtr<IDispatch> parent;
  EXPECT_EQ(accessible_->get_accParent(parent.GetAddressOf()), S_OK);
  EXPECT_NE(parent, nullptr);

  // The same object again, not a new one a query.
  ComPtr<IAccessible> again;
  ASSERT_EQ(AccessibleObjectFromWindow(field_, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                       reinterpret_cast<void**>(again.GetAddressOf())),
            S_OK);
  // Comparing pointers works because client and field share a thread, so COM puts no proxy between
  // them.
  EXPECT_EQ(again.Get(), accessible_.Get());
}

// The same facts as the MSAA test, from the UI Automation side, and what the Value and Text
// patterns say of themselves.
TEST_F(ListFieldAccessibleTest, UiaSaysAnEditNamedAfterTheList) {
  const auto property = [&](PROPERTYID id) {
    VARIANT value;
    EXPECT_EQ(provider_->GetPropertyValue(id, &value), S_OK);
    return value;
  };
  EXPECT_EQ(property(kUiaControlTypePropertyId).lVal, kUiaEditControlTypeId);
  // Kept in a variable because its BSTR has to be freed, which FromBstr does; the other properties
  // read here hold plain numbers and need no clearing.
  VARIANT name = property(kUiaNamePropertyId);
  ASSERT_EQ(name.vt, VT_BSTR);
  EXPECT_EQ(FromBstr(name.bstrVal), L"数値の一覧");
  EXPECT_EQ(property(kUiaIsKeyboardFocusablePropertyId).boolVal, VARIANT_TRUE);
  EXPECT_EQ(property(kUiaIsPasswordPropertyId).boolVal, VARIANT_FALSE);
  EXPECT_EQ(property(kUiaIsEnabledPropertyId).boolVal, VARIANT_TRUE);
  // The test does not set the focus, so the expected answer is whatever GetFocus says.
  EXPECT_EQ(property(kUiaHasKeyboardFocusPropertyId).boolVal, GetFocus() == field_ ? VARIANT_TRUE : VARIANT_FALSE);
  // Starts as the wrong answer, so a call that succeeds without writing is caught.
  BOOL read_only = TRUE;
  EXPECT_EQ(value_->get_IsReadOnly(&read_only), S_OK);
  EXPECT_FALSE(read_only);
  SupportedTextSelection selection{};
  EXPECT_EQ(text_->get_SupportedTextSelection(&selection), S_OK);
  EXPECT_EQ(selection, SupportedTextSelection_Single);
}

// Every display line by Line moves from the start and by expanding at each
// of its offsets, against EM_GETLINECOUNT, EM_LINEINDEX, EM_LINEFROMCHAR
// and EM_GETLINE.
TEST_F(ListFieldAccessibleTest, LinesAreTheDisplayLinesTheFieldReports) {
  const std::size_t count = Ask(EM_GETLINECOUNT);
  // Three CR LFs make four lines without any wrapping, so a fifth proves that the first one
  // wrapped.
  ASSERT_GT(count, 4u) << "the first line must wrap";
  const std::wstring text = Text();
  for (std::size_t line = 0; line < count; ++line) {
    const std::size_t start = Ask(EM_LINEINDEX, line);
    // The last line has no next one to ask EM_LINEINDEX for, so it ends where the text does.
    const std::size_t end = line + 1 < count ? Ask(EM_LINEINDEX, line + 1) : text.size();
    // Back to the first line each time, so that one Move has to cross exactly `line` lines.
    ComPtr<ITextRangeProvider> range = At(0);
    range->ExpandToEnclosingUnit(TextUnit_Line);
    int moved = 0;
    ASSERT_EQ(range->Move(TextUnit_Line, static_cast<int>(line), &moved), S_OK);
    EXPECT_EQ(moved, static_cast<int>(line));
    const std::wstring said = GetText(range.Get());
    EXPECT_EQ(said, text.substr(start, end - start)) << "line " << line;
    // The range holds the line break and EM_GETLINE's text does not, so only the beginnings are
    // compared.
    EXPECT_EQ(said.substr(0, Line(line).size()), Line(line)) << "line " << line;
    for (std::size_t offset = start; offset < end; ++offset) {
      ComPtr<ITextRangeProvider> at = At(offset);
      // The caret may land elsewhere than asked, for example when the offset falls inside a
      // surrogate pair, so the expected line is that of the place it reached.
      const std::size_t landed = Offsets(at.Get()).first;
      at->ExpandToEnclosingUnit(TextUnit_Line);
      EXPECT_EQ(Offsets(at.Get()).first, Ask(EM_LINEINDEX, Ask(EM_LINEFROMCHAR, landed))) << "offset " << offset;
    }
  }
  // No line past the last; the empty last line is one.
  ComPtr<ITextRangeProvider> range = At(0);
  range->ExpandToEnclosingUnit(TextUnit_Character);
  int moved = 0;
  range->Move(TextUnit_Line, 1000, &moved);
  // The move starts on the first of `count` lines, so only count - 1 are left to cross, however
  // many are asked for.
  EXPECT_EQ(moved, static_cast<int>(count) - 1);
  EXPECT_EQ(Offsets(range.Get()), (std::pair<std::size_t, std::size_t>{text.size(), text.size()}));
}

// Each unit stepped through the whole text: what each step covers.
TEST_F(ListFieldAccessibleTest, UnitsStepThroughTheText) {
  struct Case {
    TextUnit unit;
    std::vector<std::wstring> pieces;
  };
  // What counts as a unit: a paragraph keeps its CR LF, and the empty one after the last break
  // counts too. A word takes the blank after it, a CR LF is a word of its own, and a run of
  // Japanese is one word. Words have no empty piece at the end.
  const Case cases[] = {
      {TextUnit_Paragraph, {L"12 345 6789 12 345 6789 12 345\r\n", L"日本語の数値\r\n", L"\U0001D7D81 2\r\n", L""}},
      {TextUnit_Word,
       {L"12 ", L"345 ", L"6789 ", L"12 ", L"345 ", L"6789 ", L"12 ", L"345", L"\r\n", L"日本語の数値", L"\r\n",
        L"\U0001D7D81 ", L"2", L"\r\n"}},
      {TextUnit_Document, {kText}},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> pieces;
    ComPtr<ITextRangeProvider> range = At(0);
    range->ExpandToEnclosingUnit(c.unit);
    // Each piece is stored before the step, so the last one is in the list when Move reports 0.
    // The limit only ends a Move that would never stop; the longest case has 14 pieces.
    for (int step = 0; step < 50; ++step) {
      pieces.push_back(GetText(range.Get()));
      int moved = 0;
      ASSERT_EQ(range->Move(c.unit, 1, &moved), S_OK);
      if (moved == 0) break;
      EXPECT_EQ(moved, 1);
    }
    EXPECT_EQ(pieces, c.pieces) << "unit " << c.unit;
    // And back, to the first.
    int moved = 0;
    range->Move(c.unit, -100, &moved);
    // Move reports the steps it made, not those asked for: -3 for the four paragraphs, -13 for the
    // fourteen words, 0 for the one document.
    EXPECT_EQ(moved, -static_cast<int>(c.pieces.size() - 1)) << "unit " << c.unit;
    EXPECT_EQ(Offsets(range.Get()).first, 0u) << "unit " << c.unit;
  }
  // Characters: a surrogate pair and CR LF are one each.
  std::vector<std::wstring> characters;
  ComPtr<ITextRangeProvider> range = At(0);
  range->ExpandToEnclosingUnit(TextUnit_Character);
  int moved = 1;
  // The size check ends the loop if Move should go on reporting 1 past the end; no text has more
  // characters than UTF-16 units.
  while (moved == 1 && characters.size() <= kText.size()) {
    characters.push_back(GetText(range.Get()));
    range->Move(TextUnit_Character, 1, &moved);
  }
  std::wstring joined;
  for (const std::wstring& c : characters) {
    joined += c;
    EXPECT_TRUE(c.size() == 1 || c == L"\r\n" || c == L"\U0001D7D8") << "a character of " << c.size();
  }
  EXPECT_EQ(joined, kText);
  // kText is 47 units long: 32 with the first break, 8 for the Japanese line, 7 for the last. The
  // pair and the three breaks each join two units into one character, which leaves 43.
  EXPECT_EQ(characters.size(), kText.size() - 1 - 3);  // one pair, three CR LFs
}

// One range is carried through the first steps, each starting from where the last left it, so
// their order matters.
TEST_F(ListFieldAccessibleTest, EndpointsAndEmptyRanges) {
  ComPtr<ITextRangeProvider> range = Document();
  int moved = 0;
  // The empty range at the end: no character to expand to, a line to
  // expand to only if there is one (the empty last line: empty).
  range->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Document, 1, &moved);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(GetText(range.Get()), L"");
  range->ExpandToEnclosingUnit(TextUnit_Character);
  EXPECT_EQ(GetText(range.Get()), L"");
  range->ExpandToEnclosingUnit(TextUnit_Line);
  EXPECT_EQ(GetText(range.Get()), L"");
  range->ExpandToEnclosingUnit(TextUnit_Paragraph);
  EXPECT_EQ(GetText(range.Get()), L"");
  // Back one character from the end: the last CR LF.
  range->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Character, -1, &moved);
  EXPECT_EQ(moved, -1);
  EXPECT_EQ(GetText(range.Get()), L"\r\n");
  // An endpoint moved past the other takes it along.
  range->MoveEndpointByUnit(TextPatternRangeEndpoint_End, TextUnit_Word, -3, &moved);
  // The end goes back from 47 over the last break, "2" and the pair's word to 40. The start was at
  // 45, which would now lie after it, so it is taken along to 40 and the range is empty.
  EXPECT_EQ(moved, -3);
  EXPECT_EQ(GetText(range.Get()), L"");
  ComPtr<ITextRangeProvider> document = Document();
  int order = 0;
  // Below zero when the first endpoint comes earlier: the document starts at 0 and the range at
  // 40. For the ends it is 47 against 40, so above zero.
  document->CompareEndpoints(TextPatternRangeEndpoint_Start, range.Get(), TextPatternRangeEndpoint_Start, &order);
  EXPECT_LT(order, 0);
  document->CompareEndpoints(TextPatternRangeEndpoint_End, range.Get(), TextPatternRangeEndpoint_End, &order);
  EXPECT_GT(order, 0);
  // Clone and Compare.
  ComPtr<ITextRangeProvider> clone;
  ASSERT_EQ(range->Clone(clone.GetAddressOf()), S_OK);
  BOOL same = FALSE;
  range->Compare(clone.Get(), &same);
  EXPECT_TRUE(same);
  range->Compare(document.Get(), &same);
  EXPECT_FALSE(same);
  // A range of whole units stays as it is; one of parts becomes the unit
  // its start is in.
  ComPtr<ITextRangeProvider> whole = Document();
  whole->ExpandToEnclosingUnit(TextUnit_Character);
  EXPECT_EQ(GetText(whole.Get()), kText);
  // Offsets 1 to 4 cover "2 3", parts of two words. The start lies in the word from 0 to 3, so
  // that is the one taken.
  whole = At(1, 4);
  whole->ExpandToEnclosingUnit(TextUnit_Word);
  EXPECT_EQ(GetText(whole.Get()), L"12 ");
  // GetText's limit counts UTF-16 units.
  EXPECT_EQ(GetText(document.Get(), 4), L"12 3");
  EXPECT_EQ(GetText(document.Get(), 0), L"");
  // A range from inside a pair or a CR LF: the character whole.
  const std::size_t inside = kText.find(L"1 2\r\n") - 1;
  // `inside` is 41, between the two halves of the pair at 40.
  ComPtr<ITextRangeProvider> at = At(inside);
  at->ExpandToEnclosingUnit(TextUnit_Character);
  EXPECT_EQ(GetText(at.Get()), L"\U0001D7D8");
  at = At(kText.find(L"\r\n") + 1);
  // The caret stands between the CR at 30 and the LF at 31: empty until it is expanded, and then
  // both of them, not the LF alone.
  EXPECT_EQ(GetText(at.Get()), L"");
  at->ExpandToEnclosingUnit(TextUnit_Character);
  EXPECT_EQ(GetText(at.Get()), L"\r\n");
  // FindText: forward, backward, either case, nothing.
  ComPtr<ITextRangeProvider> found;
  BSTR wanted = SysAllocString(L"345");
  // The second argument asks for a backward search and the third to ignore case. "345" stands at
  // 3, 15 and 27, so backward finds 27 and forward 3.
  ASSERT_EQ(document->FindText(wanted, TRUE, FALSE, found.GetAddressOf()), S_OK);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(Offsets(found.Get()).first, kText.rfind(L"345"));
  found.Reset();
  ASSERT_EQ(document->FindText(wanted, FALSE, TRUE, found.GetAddressOf()), S_OK);
  EXPECT_EQ(Offsets(found.Get()).first, kText.find(L"345"));
  SysFreeString(wanted);
  found.Reset();
  wanted = SysAllocString(L"xyz");
  EXPECT_EQ(document->FindText(wanted, FALSE, FALSE, found.GetAddressOf()), S_OK);
  // Nothing found is a success with a null range, so a caller has to test the pointer and not only
  // the result.
  EXPECT_EQ(found, nullptr);
  SysFreeString(wanted);
  // Attributes: read-only is known, others are "not supported".
  VARIANT attribute;
  EXPECT_EQ(document->GetAttributeValue(kUiaIsReadOnlyAttributeId, &attribute), S_OK);
  EXPECT_EQ(attribute.vt, VT_BOOL);
  EXPECT_EQ(attribute.boolVal, VARIANT_FALSE);
  EXPECT_EQ(document->GetAttributeValue(40005, &attribute), S_OK);  // the font's name
  // Either form of "no such value" passes. VT_UNKNOWN carries a reference, which the VariantClear
  // releases.
  EXPECT_TRUE(attribute.vt == VT_UNKNOWN || attribute.vt == VT_EMPTY);
  VariantClear(&attribute);
}

// Pages and places on the screen, against EM_GETFIRSTVISIBLELINE,
// EM_POSFROMCHAR and the client area.
TEST_F(ListFieldAccessibleTest, PagesAndPlacesAreWhatTheFieldShows) {
  std::wstring lines;
  for (int i = 0; i < 40; ++i) lines += std::to_wstring(i) + L"\r\n";
  Set(lines);
  // Five lines down, so that the first visible line differs from the first line of the text and a
  // mix-up of the two would show.
  SendMessageW(field_, EM_LINESCROLL, 0, 5);
  const std::size_t first = Ask(EM_GETFIRSTVISIBLELINE);
  ASSERT_EQ(first, 5u);
  RECT client{};
  GetClientRect(field_, &client);
  const auto height = static_cast<std::size_t>(HIWORD(SendMessageW(field_, EM_POSFROMCHAR, Ask(EM_LINEINDEX, 6), 0)));
  ASSERT_GT(height, 0u);
  const std::size_t visible = static_cast<std::size_t>(client.bottom) / height;

  SAFEARRAY* ranges = nullptr;
  ASSERT_EQ(text_->GetVisibleRanges(&ranges), S_OK);
  ComPtr<ITextRangeProvider> shown = Only(ranges);
  // The end is the start of the first line no longer wholly shown, so the last visible line's
  // break belongs to the range.
  EXPECT_EQ(Offsets(shown.Get()),
            (std::pair<std::size_t, std::size_t>(Ask(EM_LINEINDEX, first), Ask(EM_LINEINDEX, first + visible))));
  // The visible page is a page.
  ComPtr<ITextRangeProvider> page = At(Ask(EM_LINEINDEX, first + 1));
  // The caret is on the second visible line, so the page has to reach back to the first one to
  // equal the visible range.
  page->ExpandToEnclosingUnit(TextUnit_Page);
  BOOL same = FALSE;
  page->Compare(shown.Get(), &same);
  EXPECT_TRUE(same);
  int moved = 0;
  page->Move(TextUnit_Page, 1, &moved);
  EXPECT_EQ(moved, 1);
  EXPECT_EQ(Offsets(page.Get()).first, Ask(EM_LINEINDEX, first + visible));

  // The caret's rectangle is where EM_POSFROMCHAR puts it, of no width;
  // a line's starts there and spans its text; lines out of sight have none.
  const std::size_t offset = Ask(EM_LINEINDEX, first + 2) + 1;
  const auto place = static_cast<DWORD>(SendMessageW(field_, EM_POSFROMCHAR, offset, 0));
  // The field answers in client coordinates and UI Automation uses the screen's, hence
  // ClientToScreen. The halves are read as signed, since positions out of sight can be negative.
  POINT at{static_cast<short>(LOWORD(place)), static_cast<short>(HIWORD(place))};
  ClientToScreen(field_, &at);
  // Rectangles come as one flat array of doubles, four for each: left, top, width, height. An
  // empty array means that nothing of the range is in sight.
  const auto boxes = [](ITextRangeProvider* range) {
    SAFEARRAY* array = nullptr;
    EXPECT_EQ(range->GetBoundingRectangles(&array), S_OK);
    std::vector<double> out(array->rgsabound[0].cElements);
    for (LONG i = 0; i < static_cast<LONG>(out.size()); ++i) SafeArrayGetElement(array, &i, &out[static_cast<std::size_t>(i)]);
    SafeArrayDestroy(array);
    return out;
  };
  ComPtr<ITextRangeProvider> caret = At(offset);
  EXPECT_EQ(boxes(caret.Get()), (std::vector<double>{static_cast<double>(at.x), static_cast<double>(at.y), 0.0,
                                                     static_cast<double>(height)}));
  caret->ExpandToEnclosingUnit(TextUnit_Line);
  const std::vector<double> line = boxes(caret.Get());
  // A display line is a single rectangle, however many characters it has.
  ASSERT_EQ(line.size(), 4u);
  EXPECT_EQ(line[1], at.y);
  EXPECT_GT(line[2], 0.0);
  EXPECT_TRUE(boxes(At(0).Get()).empty()) << "the first line is scrolled away";
  // The range at a point is where a click there puts the caret.
  ComPtr<ITextRangeProvider> clicked;
  // One pixel down puts the point inside the line and not on its upper edge; x is the left edge of
  // the character at `offset`, so the caret goes before it.
  ASSERT_EQ(text_->RangeFromPoint(UiaPoint{static_cast<double>(at.x), static_cast<double>(at.y + 1)},
                                  clicked.GetAddressOf()),
            S_OK);
  EXPECT_EQ(Offsets(clicked.Get()), (std::pair<std::size_t, std::size_t>(offset, offset)));
  // Scrolled into view at the top.
  At(0)->ScrollIntoView(TRUE);
  EXPECT_EQ(Ask(EM_GETFIRSTVISIBLELINE), 0u);
  Document()->ScrollIntoView(FALSE);
  EXPECT_EQ(Ask(EM_GETFIRSTVISIBLELINE), Ask(EM_GETLINECOUNT) - visible);
}

// The Text pattern, the Value pattern and the edit messages all have to see the same text and
// selection after each kind of change.
TEST_F(ListFieldAccessibleTest, SelectionValueAndTypingAgree) {
  ComPtr<ITextRangeProvider> range = At(0);
  range->ExpandToEnclosingUnit(TextUnit_Character);
  int moved = 0;
  // Moving by another unit also changes what the range covers: it was one character and becomes
  // the whole second paragraph, 32 to 40, with its CR LF.
  range->Move(TextUnit_Paragraph, 1, &moved);
  ASSERT_EQ(range->Select(), S_OK);
  const std::size_t second = kText.find(L"日");
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>(second, kText.find(L"\U0001D7D8"))));
  ComPtr<ITextRangeProvider> selected = Selected();
  BOOL same = FALSE;
  selected->Compare(range.Get(), &same);
  EXPECT_TRUE(same);

  // Typing replaces the selection; the caret is an empty range after it.
  SendMessageW(field_, WM_CHAR, L'7', 1);
  selected = Selected();
  EXPECT_EQ(Offsets(selected.Get()), (std::pair<std::size_t, std::size_t>(second + 1, second + 1)));
  BSTR value = nullptr;
  value_->get_Value(&value);
  const std::wstring typed = FromBstr(value);
  // The selected CR LF went with the paragraph, so the 7 now stands directly before the pair that
  // began the next line.
  EXPECT_EQ(typed, kText.substr(0, second) + L"7" + kText.substr(kText.find(L"\U0001D7D8")));

  // SetValue replaces the whole text as a paste: undo brings it back.
  ASSERT_EQ(value_->SetValue(L"1\r\n2"), S_OK);
  EXPECT_EQ(Text(), L"1\r\n2");
  EXPECT_EQ(Ask(EM_CANUNDO), 1u);
  SendMessageW(field_, EM_UNDO, 0, 0);
  // A single undo is enough, so SetValue has to be one step and not a deletion followed by an
  // insertion.
  EXPECT_EQ(Text(), typed);
  // Not while a dialog has the window disabled.
  EnableWindow(parent_, FALSE);
  EXPECT_EQ(value_->SetValue(L"9"), kUiaElementNotEnabled);
  EnableWindow(parent_, TRUE);
  // The refused SetValue must leave the text untouched, not just return the error.
  EXPECT_EQ(Text(), typed);
}

// Counts what one action raises. A screen reader speaks on these events, so a paste of several
// lines must not raise one for each.
TEST_F(ListFieldAccessibleTest, OneEventAChangeOfTextOrSelection) {
  heard = Heard{};
  heard_from = field_;
  // The range of ids takes in others between the two, which Hear ignores. Being out of context,
  // the events arrive only while this thread pumps messages.
  const HWINEVENTHOOK hook =
      SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_TEXTSELECTIONCHANGED, nullptr, &Hear,
                      GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
  ASSERT_NE(hook, nullptr);
  // What earlier actions left in the queue is delivered first and then forgotten by clearing the
  // counts, so only `act` is counted. Five rounds of pumping with 10 ms between them give late
  // events time to arrive.
  const auto after = [&](auto act) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    heard = Heard{};
    act();
    for (int i = 0; i < 5; ++i) {
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(10);
    }
    return std::pair<int, int>{heard.values, heard.selections};
  };
  using Counts = std::pair<int, int>;
  EXPECT_EQ(after([&] { SendMessageW(field_, WM_CHAR, L'5', 1); }), (Counts{1, 1})) << "a typed key";
  // Filled outside `after`, so that only the paste itself is measured.
  SetClipboardUnicodeText(field_, L"12\r\n3\r\n45\r\n0.5");
  EXPECT_EQ(after([&] { SendMessageW(field_, WM_PASTE, 0, 0); }), (Counts{1, 1})) << "a paste of four lines";
  EXPECT_EQ(after([&] { SendMessageW(field_, WM_CHAR, 0x1A, 1); }), (Counts{1, 1})) << "Ctrl+Z";
  EXPECT_EQ(after([&] { SendMessageW(field_, EM_UNDO, 0, 0); }), (Counts{1, 1})) << "EM_UNDO (redo)";
  EXPECT_EQ(after([&] { Set(L"1\r\n2"); }).first, 1) << "WM_SETTEXT";
  EXPECT_EQ(after([&] { Set(L"3\r\n4"); }), (Counts{1, 0})) << "WM_SETTEXT with the caret at 0 already";
  EXPECT_EQ(after([&] { SendMessageW(field_, EM_SETSEL, 0, 1); }), (Counts{0, 1})) << "a selection";
  EXPECT_EQ(after([&] { SendMessageW(field_, EM_SETSEL, 0, 1); }), (Counts{0, 0})) << "the same selection";
  // The selection from the step before, 0 to 1, is what gets cut; it closes to a caret at 0, so
  // text and selection both change.
  EXPECT_EQ(after([&] { SendMessageW(field_, WM_CUT, 0, 0); }), (Counts{1, 1})) << "a cut";
  // The cut left the caret at 0, where there is nothing to delete: a key that changes nothing
  // raises nothing.
  EXPECT_EQ(after([&] { SendMessageW(field_, WM_CHAR, 0x08, 1); }), (Counts{0, 0})) << "Backspace at the start";
  UnhookWinEvent(hook);
}

// A client may hold its references longer than the window lives, so every object has to notice
// that the field is gone and answer with an error: E_FAIL from the MSAA side,
// kUiaElementNotAvailable from UI Automation.
TEST_F(ListFieldAccessibleTest, AfterTheFieldIsGoneEveryCallFails) {
  ComPtr<ITextRangeProvider> range = Document();
  DestroyWindow(parent_);
  // Keeps TearDown from destroying the window a second time.
  parent_ = nullptr;
  BSTR text = nullptr;
  EXPECT_EQ(accessible_->get_accName(Self(), &text), E_FAIL);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(range->GetText(-1, &text), kUiaElementNotAvailable);
  int moved = 0;
  EXPECT_EQ(range->Move(TextUnit_Line, 1, &moved), kUiaElementNotAvailable);
  EXPECT_EQ(value_->get_Value(&text), kUiaElementNotAvailable);
  VARIANT value;
  EXPECT_EQ(provider_->GetPropertyValue(kUiaNamePropertyId, &value), kUiaElementNotAvailable);
  ComPtr<ITextRangeProvider> document;
  EXPECT_EQ(text_->get_DocumentRange(document.GetAddressOf()), kUiaElementNotAvailable);
}

// The largest list: a line near its end read without the rest.
TEST_F(ListFieldAccessibleTest, ReadsALineOfTheLargestList) {
  // A limit of 0 stands for the largest one the field allows; the text below would not be sure to
  // fit otherwise.
  SendMessageW(field_, EM_SETLIMITTEXT, 0, 0);
  std::wstring big;
  constexpr std::size_t kLines = 2097152;
  // Every number has seven digits, from 1000000 to 3097151, so with CR LF each line takes 9 units,
  // 18874368 in all.
  big.reserve(kLines * 9);
  for (std::size_t i = 0; i < kLines; ++i) big += std::to_wstring(1000000 + i) + L"\r\n";
  Set(big);
  ComPtr<ITextRangeProvider> range = Document();
  int moved = 0;
  range->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Document, 1, &moved);
  // The range is empty on the empty last line, so one line back is the last number. Offsets is not
  // used here, as it would copy nearly the whole text.
  range->Move(TextUnit_Line, -1, &moved);
  EXPECT_EQ(moved, -1);
  range->ExpandToEnclosingUnit(TextUnit_Line);
  EXPECT_EQ(GetText(range.Get()), std::to_wstring(1000000 + kLines - 1) + L"\r\n");
}

}  // namespace
}  // namespace zoruka::win32
