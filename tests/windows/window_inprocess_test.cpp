// The Win32 window made in the test's own process, with its menu resources
// linked in: the start-up failure box, dropped files, the layout at another
// DPI and the decimal separator after a change of the user's settings. The
// boxes are found and dismissed by a thread of the test while the window's
// thread sits in the box's own message loop.
#include <gtest/gtest.h>
#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <iostream>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "listio/file_loading.h"
#include "listio/input_file.h"
#include "platform/windows/utf16.h"
#include "summation/failures.h"
#include "win32/application.h"
#include "win32/unit1.h"

namespace {

using zoruka::platform::Utf16OfText;
using zoruka::platform::Utf8OfUtf16;

std::wstring TextOf(HWND window) {
  const LRESULT length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const LRESULT got = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(got));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

// What a message box of this process showed, once a BoxWatcher saw it.
struct BoxSeen {
  bool found = false;
  std::string text;
  bool stop_icon = false;
};

// Waits on a thread of its own for a message box of this process (class
// #32770) with `caption`, reads it and presses its OK button. The window's
// thread meanwhile runs the box's loop, which takes the press.
class BoxWatcher {
 public:
  explicit BoxWatcher(std::wstring caption) : caption_(std::move(caption)), thread_([this] { Watch(); }) {}
  ~BoxWatcher() { Stop(); }
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;

  // Ends the watch (at once when no box came) and gives what was seen.
  BoxSeen Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return seen_;
  }

 private:
  static BOOL CALLBACK Candidate(HWND window, LPARAM self) {
    auto* watcher = reinterpret_cast<BoxWatcher*>(self);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != GetCurrentProcessId() || ClassOf(window) != L"#32770" || !IsWindowVisible(window)) return TRUE;
    if (TextOf(window) != watcher->caption_) return TRUE;
    watcher->box_ = window;
    return FALSE;
  }

  static BOOL CALLBACK Part(HWND child, LPARAM self) {
    auto* watcher = reinterpret_cast<BoxWatcher*>(self);
    if (_wcsicmp(ClassOf(child).c_str(), L"Static") != 0) return TRUE;
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE));
    if ((style & SS_TYPEMASK) == SS_ICON) {
      const auto icon = reinterpret_cast<HICON>(SendMessageW(child, STM_GETICON, 0, 0));
      watcher->seen_.stop_icon = icon != nullptr && icon == LoadIconW(nullptr, IDI_HAND);
    } else if (const std::wstring text = TextOf(child); !text.empty()) {
      watcher->seen_.text = Utf8OfUtf16(text);
    }
    return TRUE;
  }

  void Watch() {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!stop_ && std::chrono::steady_clock::now() < give_up) {
      box_ = nullptr;
      EnumWindows(&Candidate, reinterpret_cast<LPARAM>(this));
      if (box_ != nullptr) {
        seen_.found = true;
        EnumChildWindows(box_, &Part, reinterpret_cast<LPARAM>(this));
        // What the OK button itself sends its box when clicked.
        PostMessageW(box_, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box_, IDOK)));
        return;
      }
      Sleep(20);
    }
  }

  std::wstring caption_;
  std::atomic<bool> stop_{false};
  HWND box_ = nullptr;
  BoxSeen seen_;
  std::thread thread_;
};

// This program's file name, without its folder, in UTF-8.
std::string OwnFileName() {
  std::vector<wchar_t> path(32768);
  const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
  std::wstring name(path.data(), length);
  name.erase(0, name.find_last_of(L"\\/") + 1);
  return Utf8OfUtf16(name);
}

// ---- Start-up -------------------------------------------------------------

TEST(StartupFailure, ShowsItsBoxWithTheFailureAndEndsWithOne) {
  struct Case {
    const char* why;
    std::function<void()> fail;
    std::string class_name;
    std::string shown;
  };
  const Case cases[] = {
      {"ours: its class and message, a stop added",
       [] { throw zoruka::EInvalidOperation(std::string(zoruka::msg::kMemoTooLarge)); }, "EInvalidOperation",
       "文字列の大きさが ﾒﾓ の制限を越えました."},
      {"the library's: its type's name, no second stop", [] { throw std::runtime_error("no window."); },
       "std::runtime_error", "no window."},
  };
  for (const Case& c : cases) {
    BoxWatcher watcher(L"ｱﾌﾟﾘｹｰｼｮﾝ ｴﾗｰ");
    bool made = false;
    const int code = zoruka::win32::Start(GetModuleHandleW(nullptr), [&](HINSTANCE, HWND application) {
      // The application's window is there before the main window is made.
      EXPECT_TRUE(IsWindow(application)) << c.why;
      made = true;
      c.fail();
      return std::unique_ptr<TForm1>();
    });
    const BoxSeen seen = watcher.Stop();
    EXPECT_TRUE(made) << c.why;
    EXPECT_EQ(code, 1) << c.why;
    ASSERT_TRUE(seen.found) << c.why;
    EXPECT_TRUE(seen.stop_icon) << c.why;
    // The box's static text keeps the message's LF; the address varies.
    const std::regex shape(c.class_name + "がﾓｼﾞｭｰﾙ " + OwnFileName() + " の\n[0-9A-F]{16} で発生しました。\n" +
                           std::regex_replace(c.shown, std::regex(R"([.])"), R"(\.)") + "\n");
    EXPECT_TRUE(std::regex_match(seen.text, shape)) << c.why << ": " << seen.text;
  }
}

// ---- The window in this process ---------------------------------------------

// A folder of its own under the user's temporary folder, removed afterwards.
class Folder {
 public:
  Folder() {
    wchar_t temp[MAX_PATH + 1] = {};
    GetTempPathW(MAX_PATH + 1, temp);
    path_ = std::wstring(temp) + L"zoruka-window-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~Folder() {
    for (const std::wstring& file : files_) DeleteFileW(file.c_str());
    for (auto folder = folders_.rbegin(); folder != folders_.rend(); ++folder) RemoveDirectoryW(folder->c_str());
    RemoveDirectoryW(path_.c_str());
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;

  std::wstring PathOf(const std::wstring& name) const { return path_ + L"\\" + name; }
  std::wstring Write(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = PathOf(name);
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    files_.push_back(path);
    return path;
  }
  std::wstring MakeFolder(const std::wstring& name) {
    const std::wstring path = PathOf(name);
    CreateDirectoryW(path.c_str(), nullptr);
    folders_.push_back(path);
    return path;
  }

 private:
  std::wstring path_;
  std::vector<std::wstring> files_;
  std::vector<std::wstring> folders_;
};

// A shell drop as Explorer hands it over: DROPFILES and the wide names, each
// ending in a zero and the list in another, in memory the receiver frees
// (DragFinish).
HDROP MakeDrop(const std::vector<std::wstring>& names) {
  std::size_t units = 1;
  for (const std::wstring& name : names) units += name.size() + 1;
  const HGLOBAL memory = GlobalAlloc(GHND, sizeof(DROPFILES) + units * sizeof(wchar_t));
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  auto* out = reinterpret_cast<wchar_t*>(drop + 1);
  for (const std::wstring& name : names) {
    std::memcpy(out, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
    out += name.size() + 1;
  }
  *out = L'\0';
  GlobalUnlock(memory);
  return static_cast<HDROP>(memory);
}

// The real TForm1 of this process, unowned.
class Window : public ::testing::Test {
 protected:
  void SetUp() override { form_ = std::make_unique<TForm1>(GetModuleHandleW(nullptr), nullptr); }
  void TearDown() override {
    form_.reset();
    // Its end posted the quit message, which would end the next test's
    // boxes at once: the loop that would take it is not running here.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  HWND Handle() const { return form_->Handle(); }
  std::wstring List() const { return TextOf(form_->Memo1); }
  std::wstring Total() const { return TextOf(form_->Edit1); }
  std::wstring Caption() const { return TextOf(Handle()); }
  // Clicks the button; a failure's box is read and dismissed.
  BoxSeen Calculate() {
    BoxWatcher watcher(L"ゾルカ");
    SendMessageW(Handle(), WM_COMMAND, MAKEWPARAM(IDC_BUTTON1, BN_CLICKED), reinterpret_cast<LPARAM>(form_->Button1));
    return watcher.Stop();
  }
  // Drops files on the window as the shell does; a failure's box is read
  // and dismissed.
  BoxSeen Drop(const std::vector<std::wstring>& names) {
    BoxWatcher watcher(L"ゾルカ");
    SendMessageW(Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop(names)), 0);
    return watcher.Stop();
  }

  std::unique_ptr<TForm1> form_;
};

TEST_F(Window, TakesDroppedFilesOnceCreated) {
  EXPECT_NE(GetWindowLongPtrW(Handle(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
}

TEST_F(Window, ADropOfOneFileOpensItAndAnythingElseChangesNothing) {
  Folder folder;
  const std::wstring numbers = folder.Write(L"numbers.txt", "1\n2\n");
  const std::wstring japanese = folder.Write(L"ゾルカの列.txt", "1.5\r2.25\r\n");
  const std::wstring missing = folder.PathOf(L"missing.txt");
  const std::wstring inner = folder.MakeFolder(L"inner");
  struct Case {
    const char* why;
    std::vector<std::wstring> dropped;
    std::wstring list;   // after the drop; empty: unchanged
    std::wstring box;    // the error box's text; empty: none
  };
  const auto cannot_open = [](const std::wstring& path) { return L"ﾌｧｲﾙ " + path + L" は開けません."; };
  const Case cases[] = {
      {"one file", {numbers}, L"1\r\n2\r\n", L""},
      {"a Japanese name", {japanese}, L"1.5\r\n2.25\r\n", L""},
      {"two files", {numbers, numbers}, L"", L""},
      {"a missing file: the box with its full path", {missing}, L"", cannot_open(missing)},
      {"a folder: it does not open, as a chosen one would not", {inner}, L"", cannot_open(inner)},
  };
  for (const Case& c : cases) {
    SetWindowTextW(form_->Memo1, L"5");
    SetWindowTextW(Handle(), L"ゾルカ");
    const BoxSeen seen = Drop(c.dropped);
    EXPECT_EQ(seen.found, !c.box.empty()) << c.why;
    if (!c.box.empty()) {
      EXPECT_EQ(seen.text, Utf8OfUtf16(c.box)) << c.why;
      EXPECT_TRUE(seen.stop_icon) << c.why;
    }
    if (c.list.empty()) {
      EXPECT_EQ(List(), L"5") << c.why;
      EXPECT_EQ(Caption(), L"ゾルカ") << c.why;
    } else {
      EXPECT_EQ(List(), c.list) << c.why;
      EXPECT_EQ(Caption(), c.dropped.front()) << c.why;
    }
    EXPECT_EQ(Total(), L"0.0") << c.why;
  }
  // What was opened sums as the list it shows.
  EXPECT_FALSE(Drop({japanese}).found);
  EXPECT_FALSE(Calculate().found);
  EXPECT_EQ(Total(), L"3.75");
}

// ---- DPI ----------------------------------------------------------------------

// A control's place in its parent's client area.
RECT PlaceInParent(HWND control) {
  RECT rect{};
  GetWindowRect(control, &rect);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

int FontHeight(HWND control) {
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  LOGFONTW logfont{};
  if (font == nullptr || GetObjectW(font, sizeof logfont, &logfont) == 0) return 0;
  return logfont.lfHeight;
}

// The window's places at one DPI: the window on the screen, its client
// area, the controls (left, top, width, height) and the font's height. A
// value from scaling a 96-DPI one by a non-integer factor may be either of
// the two integers around it.
struct Layout {
  UINT dpi;
  POINT position;
  SIZE client;
  RECT button, total, list;  // left, top, width, height
  int font_height;
};

constexpr Layout kLayouts[] = {
    {96, {200, 107}, {137, 209}, {8, 8, 121, 33}, {8, 48, 121, 20}, {8, 72, 121, 129}, -12},
    // 107 × 1.5 = 160.5, 137 × 1.5 = 205.5, 209 × 1.5 = 313.5, and so on.
    {144, {300, 160}, {205, 313}, {12, 12, 181, 49}, {12, 72, 181, 30}, {12, 108, 181, 193}, -18},
    {192, {400, 214}, {274, 418}, {16, 16, 242, 66}, {16, 96, 242, 40}, {16, 144, 242, 258}, -24},
};

const Layout& LayoutAt(UINT dpi) {
  for (const Layout& layout : kLayouts) {
    if (layout.dpi == dpi) return layout;
  }
  throw std::invalid_argument("no layout for that DPI");
}

// Within one pixel above a value that scaling may have rounded up.
#define EXPECT_SCALED(actual, expected, what) \
  EXPECT_TRUE((actual) == (expected) || (actual) == (expected) + 1) << (what) << ": " << (actual)

void ExpectControls(const TForm1& form, const Layout& layout) {
  const std::pair<HWND, RECT> controls[] = {
      {form.Button1, layout.button}, {form.Edit1, layout.total}, {form.Memo1, layout.list}};
  for (const auto& [control, expected] : controls) {
    const RECT place = PlaceInParent(control);
    const std::string what = "control " + std::to_string(GetDlgCtrlID(control)) + " at " + std::to_string(layout.dpi);
    EXPECT_SCALED(place.left, expected.left, what + " left");
    EXPECT_SCALED(place.top, expected.top, what + " top");
    EXPECT_SCALED(place.right - place.left, expected.right, what + " width");
    EXPECT_SCALED(place.bottom - place.top, expected.bottom, what + " height");
    EXPECT_EQ(FontHeight(control), layout.font_height) << what;
  }
}

// The system's DPI when the program starts: 96 unless the run says which
// (ZORUKA_EXPECTED_DPI, where the prefix was set to another).
TEST_F(Window, IsLaidOutForTheSystemDpiAtStart) {
  const char* expected = std::getenv("ZORUKA_EXPECTED_DPI");
  const UINT dpi = expected != nullptr ? static_cast<UINT>(std::atoi(expected)) : USER_DEFAULT_SCREEN_DPI;
  ASSERT_EQ(GetDpiForWindow(Handle()), dpi) << "the prefix's DPI is not the one this run was set up for";
  const Layout& layout = LayoutAt(dpi);
  RECT outer{};
  GetWindowRect(Handle(), &outer);
  EXPECT_SCALED(outer.left, layout.position.x, "left");
  EXPECT_SCALED(outer.top, layout.position.y, "top");
  RECT client{};
  GetClientRect(Handle(), &client);
  EXPECT_SCALED(client.right, layout.client.cx, "client width");
  EXPECT_SCALED(client.bottom, layout.client.cy, "client height");
  ExpectControls(*form_, layout);
}

// Moved to a monitor of another DPI: the window takes the place the system
// suggests, and the controls and the font follow the new DPI.
TEST_F(Window, FollowsAChangeOfDpi) {
  for (const UINT dpi : {192u, 144u, 96u}) {
    const RECT suggested{40 + static_cast<LONG>(dpi), 30, 40 + static_cast<LONG>(dpi) + 300, 30 + 500};
    SendMessageW(Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
    RECT outer{};
    GetWindowRect(Handle(), &outer);
    EXPECT_TRUE(EqualRect(&outer, &suggested)) << dpi << ": " << outer.left << "," << outer.top << " "
                                               << outer.right << "," << outer.bottom;
    ExpectControls(*form_, LayoutAt(dpi));
  }
}

// ---- The decimal separator after a change of the user's settings ----------------

std::wstring UsersSeparator() {
  wchar_t buffer[8] = {};
  GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, buffer, 8);
  return buffer;
}

// Changes the user's separator in the user's Region settings, and puts the
// one there was back afterwards.
class SettingChange : public Window {
 protected:
  void SetUp() override {
    before_ = UsersSeparator();
    Window::SetUp();
  }
  void TearDown() override {
    SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, before_.c_str());
    Window::TearDown();
  }
  // As the Region settings announce a change: to every top-level window,
  // this program's unowned one among them.
  static void Announce() {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                        5000, &result);
  }
  std::wstring before_;
};

TEST_F(SettingChange, TheNextCalculationUsesTheNewSeparator) {
  ASSERT_EQ(before_, L".") << "the prefix's user locale has another separator";
  for (const wchar_t* separator : {L",", L"."}) {
    ASSERT_TRUE(SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator));
    ASSERT_EQ(UsersSeparator(), separator);
    Announce();
    const std::wstring s = separator;
    SetWindowTextW(form_->Memo1, (L"1" + s + L"5\r\n2" + s + L"25").c_str());
    const BoxSeen seen = Calculate();
    EXPECT_FALSE(seen.found) << seen.text;
    EXPECT_EQ(Total(), L"3" + s + L"75") << Utf8OfUtf16(s);
  }
}

// Runs `command` and waits for its end, taking this thread's messages
// meanwhile: a program that broadcasts waits for every window's answer.
DWORD RunAndPump(std::wstring command) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return 0xFFFFFFFF;
  }
  const auto give_up = GetTickCount64() + 20000;
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, 100, QS_ALLINPUT) != WAIT_OBJECT_0 &&
         GetTickCount64() < give_up) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
  }
  DWORD code = 0xFFFFFFFF;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return code;
}

// Another program (the Region settings) changes the separator and
// broadcasts the change. Windows gives every program the new value from then
// on; wine 8 keeps the value each program read first until that program
// ends (the user's locale settings are cached per process and only the
// program that sets one updates its own copy), so there the window keeps the
// old one. Either way the window sums with the separator the system gives
// it after the broadcast.
TEST_F(SettingChange, AChangeByAnotherProgramIsTakenAsTheSystemGivesIt) {
  const char* helper = std::getenv("ZORUKA_SET_SEPARATOR");
  ASSERT_NE(helper, nullptr) << "ZORUKA_SET_SEPARATOR names set_separator.exe";
  ASSERT_EQ(before_, L".") << "the prefix's user locale has another separator";
  for (const wchar_t* separator : {L",", L"."}) {
    ASSERT_EQ(RunAndPump(L"\"" + Utf16OfText(helper) + L"\" " + separator), 0u);
    const std::wstring given = UsersSeparator();
    if (given != separator) {
      std::cout << "note: after another program set \"" << Utf8OfUtf16(separator)
                << "\" and broadcast the change, this program is still given \"" << Utf8OfUtf16(given) << "\"\n";
    }
    SetWindowTextW(form_->Memo1, (L"1" + given + L"5\r\n2" + given + L"25").c_str());
    const BoxSeen seen = Calculate();
    EXPECT_FALSE(seen.found) << seen.text;
    EXPECT_EQ(Total(), L"3" + given + L"75") << Utf8OfUtf16(given);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // As the program's manifest makes it: the window scales itself.
  SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
