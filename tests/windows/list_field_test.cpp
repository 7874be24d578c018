// The list field as a window, through its messages, in a hidden top-level
// window of this process: text in and out unit for unit, the selection, the
// limit, undo, the clipboard, keys, and what the parent hears. The line
// messages are checked against the system's own multi-line edit control
// given the same text, where no line is long enough to wrap.
#include "win32/list_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zoruka::win32 {
namespace {

std::vector<WORD> notifications;

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND && lparam != 0) notifications.push_back(HIWORD(wparam));
  return DefWindowProcW(window, message, wparam, lparam);
}

constexpr DWORD kFieldStyle =
    WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | ES_NOHIDESEL;

class ListFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    ASSERT_TRUE(RegisterListField(instance));
    WNDCLASSEXW parent_class{};
    parent_class.cbSize = sizeof parent_class;
    parent_class.lpfnWndProc = &ParentProc;
    parent_class.hInstance = instance;
    parent_class.lpszClassName = L"ListFieldTestParent";
    RegisterClassExW(&parent_class);
    parent_ = CreateWindowExW(0, L"ListFieldTestParent", L"", WS_OVERLAPPEDWINDOW, 0, 0, 400, 400, nullptr, nullptr,
                              instance, nullptr);
    ASSERT_NE(parent_, nullptr);
    field_ = Make(kListFieldClass);
    ASSERT_NE(field_, nullptr);
    notifications.clear();
  }
  void TearDown() override { DestroyWindow(parent_); }

  HWND Make(const wchar_t* window_class) {
    const HWND control = CreateWindowExW(WS_EX_CLIENTEDGE, window_class, L"", kFieldStyle, 8, 72, 121, 129, parent_,
                                         reinterpret_cast<HMENU>(302), GetModuleHandleW(nullptr), nullptr);
    if (control != nullptr) SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
    return control;
  }

  static std::wstring Text(HWND control) {
    const auto length = static_cast<std::size_t>(SendMessageW(control, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(length + 1, L'#');
    const LRESULT got = SendMessageW(control, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    EXPECT_EQ(static_cast<std::size_t>(got), length);
    EXPECT_EQ(text[length], L'\0');
    text.resize(length);
    return text;
  }
  std::wstring Text() const { return Text(field_); }
  void Set(const std::wstring& text) const { SendMessageW(field_, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }
  std::pair<DWORD, DWORD> Sel() const {
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(field_, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {start, end};
  }
  void Select(int start, int end) const { SendMessageW(field_, EM_SETSEL, static_cast<WPARAM>(start), end); }
  void Chars(const std::wstring& typed) const {
    for (wchar_t c : typed) SendMessageW(field_, WM_CHAR, c, 1);
  }
  // A key with Shift or Ctrl held or not, as the thread's key state says.
  void Key(WPARAM key, bool shift = false, bool control = false) const {
    BYTE state[256] = {};
    GetKeyboardState(state);
    state[VK_SHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(field_, WM_KEYDOWN, key, 1);
    state[VK_SHIFT] = 0;
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
  }

  HWND parent_ = nullptr;
  HWND field_ = nullptr;
};

TEST_F(ListFieldTest, TakesAndGivesItsTextUnitForUnit) {
  // Lone CR and LF stay as they are: the window's rule makes them CR LF
  // before the field is given them, not the field.
  const std::wstring texts[] = {L"", L"1\r\n2\r\n", L"1\n2\r3\r\r\n", L"\xD83D\xDE00\r\n\xFF12", std::wstring(70000, L'9')};
  for (const std::wstring& text : texts) {
    Set(text);
    EXPECT_EQ(Text(), text);
    EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0})) << "a new text puts the caret first";
  }
  // A short buffer takes what fits, ended by a zero.
  Set(L"12345");
  wchar_t buffer[4] = {L'#', L'#', L'#', L'#'};
  EXPECT_EQ(SendMessageW(field_, WM_GETTEXT, 3, reinterpret_cast<LPARAM>(buffer)), 2);
  EXPECT_EQ(std::wstring(buffer, 4), std::wstring(L"12\0#", 4));
  // A text given at creation.
  const HWND made = CreateWindowExW(0, kListFieldClass, L"7\r\n8", kFieldStyle, 0, 0, 100, 100, parent_, nullptr,
                                    GetModuleHandleW(nullptr), nullptr);
  EXPECT_EQ(Text(made), L"7\r\n8");
  // The class the window test finds it by.
  wchar_t name[16] = {};
  GetClassNameW(field_, name, 16);
  EXPECT_STREQ(name, L"TMemo");
}

TEST_F(ListFieldTest, SelectionAsTheEditControlReportsIt) {
  Set(L"abc\r\ndef");
  Select(1, 4);
  EXPECT_EQ(SendMessageW(field_, EM_GETSEL, 0, 0), MAKELONG(1, 4));
  Select(5, 2);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{2, 5}));
  Select(0, -1);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 8}));
  Select(-1, 0);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{8, 8}));
  // Past 65,535 the packed answer cannot hold it, the pointers can.
  Set(std::wstring(70000, L'1'));
  Select(0, 69999);
  EXPECT_EQ(SendMessageW(field_, EM_GETSEL, 0, 0), -1);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 69999}));
}

TEST_F(ListFieldTest, LineMessagesAnswerAsTheSystemsEditControl) {
  const HWND edit = Make(L"EDIT");
  ASSERT_NE(edit, nullptr);
  // CR LF breaks only: wine's edit control also breaks at a lone LF, which
  // Windows' does not, and the window gives the field CR LF only anyway.
  const std::wstring texts[] = {L"", L"1", L"12\r\n345\r\n", L"\r\n\r\nab\r\nc", L"1\r2 3\r\n4"};
  for (const std::wstring& text : texts) {
    for (HWND control : {edit, field_}) SendMessageW(control, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    const auto ask = [&](UINT message, WPARAM wparam) {
      return std::pair(SendMessageW(edit, message, wparam, 0), SendMessageW(field_, message, wparam, 0));
    };
    const auto count = static_cast<int>(text.size());
    {
      const auto [want, got] = ask(EM_GETLINECOUNT, 0);
      EXPECT_EQ(got, want) << "lines of " << count;
    }
    for (int line = -1; line <= 5; ++line) {
      const auto [want, got] = ask(EM_LINEINDEX, static_cast<WPARAM>(line));
      EXPECT_EQ(got, want) << "EM_LINEINDEX " << line << " of a text of " << count;
    }
    // Past the end EM_LINELENGTH answers 0 in Microsoft's reference and the
    // last line's length in wine: not compared.
    for (int offset = 0; offset <= count; ++offset) {
      for (UINT message : {UINT{EM_LINEFROMCHAR}, UINT{EM_LINELENGTH}}) {
        const auto [want, got] = ask(message, static_cast<WPARAM>(offset));
        EXPECT_EQ(got, want) << message << " at " << offset << " of a text of " << count;
      }
    }
    for (int start = 0; start <= count; ++start) {
      for (HWND control : {edit, field_}) SendMessageW(control, EM_SETSEL, static_cast<WPARAM>(start), count);
      for (UINT message : {UINT{EM_LINEFROMCHAR}, UINT{EM_LINELENGTH}, UINT{EM_LINEINDEX}}) {
        const auto [want, got] = ask(message, static_cast<WPARAM>(-1));
        EXPECT_EQ(got, want) << message << " (-1) with " << start << "," << count << " selected";
      }
    }
  }
  DestroyWindow(edit);
}

TEST_F(ListFieldTest, WrapsAtItsWidthAndGivesDisplayLines) {
  Set(std::wstring(1000, L'8') + L"\r\n1");
  const auto lines = SendMessageW(field_, EM_GETLINECOUNT, 0, 0);
  EXPECT_GT(lines, 10) << "a long line wraps";
  // Each display line's text, by EM_GETLINE, together make the long line.
  std::wstring joined;
  for (LRESULT line = 0; line + 1 < lines; ++line) {
    wchar_t buffer[512];
    buffer[0] = 512;
    const LRESULT got = SendMessageW(field_, EM_GETLINE, static_cast<WPARAM>(line), reinterpret_cast<LPARAM>(buffer));
    EXPECT_EQ(got, SendMessageW(field_, EM_LINELENGTH, static_cast<WPARAM>(SendMessageW(field_, EM_LINEINDEX, static_cast<WPARAM>(line), 0)), 0));
    joined.append(buffer, static_cast<std::size_t>(got));
  }
  EXPECT_EQ(joined, std::wstring(1000, L'8'));
  EXPECT_EQ(SendMessageW(field_, EM_LINEINDEX, static_cast<WPARAM>(lines - 1), 0), 1002);
  // Scrolling: the last line can come up to the top of a page, no further.
  SendMessageW(field_, EM_LINESCROLL, 0, 3);
  EXPECT_EQ(SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0), 3);
  Select(1003, 1003);
  SendMessageW(field_, EM_SCROLLCARET, 0, 0);
  const auto first = SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 3);
  EXPECT_LT(first, lines);
  // A narrower field wraps into more lines.
  SetWindowPos(field_, nullptr, 0, 0, 60, 129, SWP_NOZORDER | SWP_NOMOVE);
  EXPECT_GT(SendMessageW(field_, EM_GETLINECOUNT, 0, 0), lines);
}

TEST_F(ListFieldTest, ReplacesTheSelectionWithinTheLimitAndTellsTheParent) {
  Set(L"12");
  EXPECT_TRUE(notifications.empty()) << "setting the text is no change the parent hears of";
  EXPECT_EQ(SendMessageW(field_, EM_GETLIMITTEXT, 0, 0), 32767);
  SendMessageW(field_, EM_SETLIMITTEXT, 4, 0);
  Select(2, 2);
  SendMessageW(field_, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L"345"));
  EXPECT_EQ(Text(), L"1234");
  EXPECT_EQ(notifications, (std::vector<WORD>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{4, 4}));
  // Typing is limited as well; a text given whole is not.
  Chars(L"5");
  EXPECT_EQ(Text(), L"1234");
  Set(L"123456");
  EXPECT_EQ(Text(), L"123456");
  SendMessageW(field_, EM_SETLIMITTEXT, 0, 0);
  EXPECT_EQ(SendMessageW(field_, EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
  EXPECT_FALSE(SendMessageW(field_, EM_GETMODIFY, 0, 0));
  Chars(L"7");
  EXPECT_TRUE(SendMessageW(field_, EM_GETMODIFY, 0, 0));
  SendMessageW(field_, EM_SETMODIFY, FALSE, 0);
  EXPECT_FALSE(SendMessageW(field_, EM_GETMODIFY, 0, 0));
}

TEST_F(ListFieldTest, UndoesOnceAndRedoes) {
  Set(L"1\r\n2");
  EXPECT_FALSE(SendMessageW(field_, EM_CANUNDO, 0, 0));
  Select(1, 1);
  Chars(L"05");
  EXPECT_EQ(Text(), L"105\r\n2");
  EXPECT_TRUE(SendMessageW(field_, EM_CANUNDO, 0, 0));
  notifications.clear();
  SendMessageW(field_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"1\r\n2");
  EXPECT_EQ(notifications, (std::vector<WORD>{EN_UPDATE, EN_CHANGE})) << "an undo is a change the parent hears of";
  SendMessageW(field_, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"105\r\n2");
  SendMessageW(field_, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessageW(field_, EM_CANUNDO, 0, 0));
  SendMessageW(field_, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"105\r\n2");
}

TEST_F(ListFieldTest, CopiesAndPastesThroughTheClipboard) {
  Set(L"12\r\n34\n");
  Select(1, 7);
  SendMessageW(field_, WM_COPY, 0, 0);
  ASSERT_TRUE(OpenClipboard(parent_));
  const auto* units = static_cast<const wchar_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(units, nullptr);
  EXPECT_STREQ(units, L"2\r\n34\n");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  CloseClipboard();
  // The paste goes in at the caret, as it is.
  Select(0, 0);
  SendMessageW(field_, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(), L"2\r\n34\n12\r\n34\n");
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{6, 6}));
  Select(0, 6);
  SendMessageW(field_, WM_CUT, 0, 0);
  EXPECT_EQ(Text(), L"12\r\n34\n");
  Select(0, 2);
  SendMessageW(field_, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(), L"\r\n34\n");
  SendMessageW(field_, WM_UNDO, 0, 0);
  EXPECT_EQ(Text(), L"12\r\n34\n");
}

TEST_F(ListFieldTest, KeysEditAndMoveAsInAnEditControl) {
  Set(L"");
  Chars(L"12\r34\x08" L"5");
  EXPECT_EQ(Text(), L"12\r\n35") << "Enter makes CR LF, Backspace takes one back";
  Key(VK_HOME);
  Key(VK_RIGHT, true);
  Key(VK_RIGHT, true);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{4, 6}));
  Chars(L"\x18");  // Ctrl+X
  EXPECT_EQ(Text(), L"12\r\n");
  Chars(L"\x1A");  // Ctrl+Z
  EXPECT_EQ(Text(), L"12\r\n35");
  Key(VK_UP);
  Key(VK_END);
  Key(VK_DELETE);
  EXPECT_EQ(Text(), L"1235") << "Delete takes CR LF whole";
  Chars(L"\x1B\t");  // Escape does nothing; a Tab that reaches the field is text
  EXPECT_EQ(Text(), L"12\t35");
  Chars(L"\x01");  // Ctrl+A
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 5}));
  Chars(L"\xD83D\xDE00");
  EXPECT_EQ(Text(), L"\xD83D\xDE00");
  Key(VK_LEFT);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0})) << "a pair is one character";
  // The other clipboard keys: Ctrl+Insert copies, Shift+Delete cuts,
  // Shift+Insert pastes.
  Set(L"ab\r\ncd");
  Key(VK_END, true, true);
  Key(VK_INSERT, false, true);
  Key(VK_DELETE, true);
  EXPECT_EQ(Text(), L"");
  Key(VK_INSERT, true);
  Key(VK_INSERT, true);
  EXPECT_EQ(Text(), L"ab\r\ncdab\r\ncd");
  // The dialog keys: Enter, arrows and characters are the field's; Tab is not.
  MSG tab{field_, WM_KEYDOWN, VK_TAB, 0, 0, {}};
  MSG enter{field_, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  const auto tab_code = SendMessageW(field_, WM_GETDLGCODE, VK_TAB, reinterpret_cast<LPARAM>(&tab));
  const auto enter_code = SendMessageW(field_, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter));
  EXPECT_EQ(tab_code & (DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTMESSAGE), 0);
  EXPECT_NE(enter_code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE), 0);
  EXPECT_NE(enter_code & DLGC_WANTCHARS, 0);
  EXPECT_NE(enter_code & DLGC_WANTARROWS, 0);
}

TEST_F(ListFieldTest, APlaceAndTheCharacterThereAgree) {
  // The caret's place for each offset of wrapped lines is where a click
  // finds that offset again: painting, caret and mouse use the same widths.
  const std::wstring text = L"12345 67890 abcdefghijklmnopqrstuvwxyz\r\n\xFF11\xFF12\xFF13 1.5\r\n";
  Set(text);
  ASSERT_GT(SendMessageW(field_, EM_GETLINECOUNT, 0, 0), 4) << "the first line wraps";
  for (WPARAM offset = 0; offset <= text.size(); ++offset) {
    // Between CR and LF is no place of its own.
    if (offset > 0 && text[offset - 1] == L'\r') continue;
    const auto place = static_cast<DWORD>(SendMessageW(field_, EM_POSFROMCHAR, offset, 0));
    const auto found = static_cast<DWORD>(SendMessageW(field_, EM_CHARFROMPOS, 0, static_cast<LPARAM>(place)));
    const auto line = static_cast<WPARAM>(SendMessageW(field_, EM_LINEFROMCHAR, offset, 0));
    EXPECT_EQ(LOWORD(found), offset) << "at " << LOWORD(place) << "," << HIWORD(place);
    EXPECT_EQ(HIWORD(found), line) << offset;
  }
}

TEST_F(ListFieldTest, PageKeysMoveTheTextWithTheCaret) {
  std::wstring text;
  for (int i = 0; i < 100; ++i) text += L"1\r\n";
  Set(text);
  Key(VK_NEXT);
  const LRESULT first = SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0);
  EXPECT_GT(first, 0);
  EXPECT_EQ(SendMessageW(field_, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), first)
      << "a page down: the caret on the line that was below the page";
  Key(VK_NEXT, true);
  EXPECT_EQ(SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0), 2 * first);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{static_cast<DWORD>(3 * first), static_cast<DWORD>(6 * first)}));
  Key(VK_PRIOR);
  Key(VK_PRIOR);
  EXPECT_EQ(SendMessageW(field_, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  EXPECT_EQ(Sel(), (std::pair<DWORD, DWORD>{0, 0}));
}

TEST_F(ListFieldTest, KeepsTheFontItIsGiven) {
  const auto font = reinterpret_cast<HFONT>(GetStockObject(ANSI_FIXED_FONT));
  SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(field_, WM_GETFONT, 0, 0)), font);
}

}  // namespace
}  // namespace zoruka::win32
