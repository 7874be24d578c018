// The Windows side of the platform folder, run under wine: what Microsoft
// documents each call to do is what these check, so that they hold on
// Windows itself.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/decimal_separator.h"
#include "platform/file.h"
#include "platform/program.h"
#include "platform/windows/utf16.h"

namespace zoruka::platform {
namespace {

namespace fs = std::filesystem;

// Passed by the test's command line (tests/windows/CMakeLists.txt), to be
// read back through ProgramArguments.
constexpr char kJapaneseArgument[] = "ゾルカの列.txt";

class Folder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zoruka-platform-" + std::to_string(::GetCurrentProcessId()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A file of `bytes` in the folder, by its UTF-8 name.
  std::string Make(const std::string& utf8_name, const std::string& bytes) {
    const fs::path path = dir_ / fs::path(*Utf16OfUtf8(utf8_name));
    std::ofstream(path, std::ios::binary) << bytes;
    return Utf8OfUtf16(path.wstring());
  }

  static std::string ReadAll(File& file) {
    std::string got;
    char buf[7];  // small, so that reads end inside lines
    for (;;) {
      const std::optional<std::size_t> n = file.Read(buf, sizeof buf);
      if (!n || *n == 0) return got;
      got.append(buf, *n);
    }
  }

  fs::path dir_;
};

TEST(Utf16, ConvertsBothWaysAndRefusesWhatIsNotUtf8) {
  EXPECT_EQ(Utf16OfUtf8("ゾルカ 1,5 \xF0\x9F\x98\x80"), std::wstring(L"ゾルカ 1,5 \U0001F600"));
  EXPECT_EQ(Utf8OfUtf16(L"ゾルカ 1,5 \U0001F600"), "ゾルカ 1,5 \xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16OfUtf8(""), std::wstring());
  // A stray byte, a cut character, an overlong form: never some other name.
  for (const char* bad : {"a\xFF", "\xE3\x82", "\xC0\xAF"}) EXPECT_FALSE(Utf16OfUtf8(bad)) << bad;
  // Shown text keeps going with the replacement character.
  EXPECT_EQ(Utf16OfText("a\xFF" "b"), std::wstring(L"a\uFFFDb"));
  const wchar_t lone[] = {L'a', wchar_t(0xD800), L'b', 0};
  EXPECT_EQ(Utf8OfUtf16(lone), "a\xEF\xBF\xBD" "b");
}

TEST_F(Folder, ReadsEveryByteAsItIs) {
  // No text mode anywhere: CR LF, a lone CR, Ctrl-Z and bytes above 0x7F.
  const std::string bytes = "1\r\n2\n\x1a" "3\r4\r\n\xEF\xBB\xBF\xFF";
  File file = File::OpenRegular(Make("plain.txt", bytes));
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(file), bytes);
  EXPECT_EQ(file.StampAtOpen().size, bytes.size());
}

TEST_F(Folder, OpensAJapaneseName) {
  File file = File::OpenRegular(Make("ゾルカの列.txt", "12\n"));
  ASSERT_TRUE(file);
  EXPECT_EQ(ReadAll(file), "12\n");
}

TEST_F(Folder, OnlyADiskFileOpens) {
  const std::string dir = Utf8OfUtf16(dir_.wstring());
  const std::string plain = Make("x.txt", "1\n");
  for (const std::string& path : {dir, dir + "\\missing.txt", std::string("NUL"), std::string("CON"),
                                   std::string("x.txt\0y", 7), plain + "\xFF", std::string()}) {
    EXPECT_FALSE(File::OpenRegular(path)) << path;
  }
  // A pipe by name: refused, not waited on.
  const HANDLE server = ::CreateNamedPipeW(L"\\\\.\\pipe\\zoruka-platform-test", PIPE_ACCESS_DUPLEX,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 512, 512, 0, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(File::OpenRegular("\\\\.\\pipe\\zoruka-platform-test"));
  ::CloseHandle(server);
}

TEST_F(Folder, AFileOpenForWritingElsewhereDoesNotOpen) {
  const std::string path = Make("busy.txt", "1\n");
  const std::wstring wide = *Utf16OfUtf8(path);
  {
    // A writer that lets others read and write: still refused, since we
    // share reading only.
    const HANDLE writer = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(File::OpenRegular(path));
    ::CloseHandle(writer);
  }
  {
    // Another reader that shares reading does not stand in the way.
    const HANDLE reader = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(File::OpenRegular(path));
    ::CloseHandle(reader);
  }
  // While we read, nobody can open it to write.
  File file = File::OpenRegular(path);
  ASSERT_TRUE(file);
  const HANDLE late = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(late, INVALID_HANDLE_VALUE);
  if (late != INVALID_HANDLE_VALUE) ::CloseHandle(late);
}

TEST_F(Folder, StampsTheLastWriteTimeToTheTick) {
  const std::string path = Make("stamped.txt", "12345");
  const std::wstring wide = *Utf16OfUtf8(path);
  // 1601 + 12345678901.2345678 s, in 100 ns ticks.
  const std::uint64_t ticks = 123456789012345678;
  const HANDLE handle = ::CreateFileW(wide.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
  ::CloseHandle(handle);

  File file = File::OpenRegular(path);
  ASSERT_TRUE(file);
  EXPECT_EQ(file.StampAtOpen(), (FileStamp{5, 12345678901, 234567800}));
  EXPECT_EQ(file.Stamp(), file.StampAtOpen());
}

TEST_F(Folder, StandardInputIsReadFromWhereItStandsAndStaysOpen) {
  const std::wstring wide = *Utf16OfUtf8(Make("input.txt", "ab\r\ncd\x1a" "ef"));
  const HANDLE input = ::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  char first = 0;
  DWORD got = 0;
  ASSERT_TRUE(::ReadFile(input, &first, 1, &got, nullptr));
  const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, input);
  {
    File file = File::OpenStandardInput();
    ASSERT_TRUE(file);
    EXPECT_EQ(ReadAll(file), "b\r\ncd\x1a" "ef");
    EXPECT_EQ(file.StampAtOpen(), FileStamp{});
  }
  // Closing ours left standard input's handle open.
  EXPECT_EQ(::GetFileType(input), static_cast<DWORD>(FILE_TYPE_DISK));
  ::SetStdHandle(STD_INPUT_HANDLE, saved);
  ::CloseHandle(input);
}

// Standard input set to `handle` for the time of opening ours.
File StandardInputFrom(HANDLE handle) {
  const HANDLE saved = ::GetStdHandle(STD_INPUT_HANDLE);
  ::SetStdHandle(STD_INPUT_HANDLE, handle);
  File file = File::OpenStandardInput();
  ::SetStdHandle(STD_INPUT_HANDLE, saved);
  return file;
}

TEST(Pipe, EndsWhenItsWritersAreGone) {
  HANDLE reader = nullptr, writer = nullptr;
  ASSERT_TRUE(::CreatePipe(&reader, &writer, nullptr, 0));
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(writer, "12", 2, &written, nullptr));
  ::CloseHandle(writer);
  File file = StandardInputFrom(reader);
  ::CloseHandle(reader);
  ASSERT_TRUE(file);
  char buf[8];
  EXPECT_EQ(file.Read(buf, sizeof buf), std::optional<std::size_t>(2));
  EXPECT_EQ(std::string(buf, 2), "12");
  // The writer is gone: the end, not a failure, and again when asked again.
  EXPECT_EQ(file.Read(buf, sizeof buf), std::optional<std::size_t>(0));
  EXPECT_EQ(file.Read(buf, sizeof buf), std::optional<std::size_t>(0));
}

TEST(Nul, IsAnEmptyInput) {
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  File file = StandardInputFrom(nul);
  ::CloseHandle(nul);
  ASSERT_TRUE(file);
  char buf[8];
  EXPECT_EQ(file.Read(buf, sizeof buf), std::optional<std::size_t>(0));
}

TEST(DecimalSeparator, ComesFromTheNamedLocale) {
  struct Case {
    const char* locale;
    char separator;
  };
  for (const Case& c : {Case{"de-DE", ','}, Case{"fr-FR", ','}, Case{"ja-JP", '.'}, Case{"en-US", '.'},
                        Case{"no-such-locale", '.'}, Case{"\xFF", '.'}}) {
    EXPECT_EQ(SeparatorOfLocale(c.locale), c.separator) << c.locale;
  }
}

TEST(DecimalSeparator, TheUsersDefaultIsTheOneTheSystemGives) {
  wchar_t expected[8] = {};
  ASSERT_GT(::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, expected, 8), 1);
  ASSERT_EQ(expected[1], L'\0');
  EXPECT_EQ(LoadDecimalSeparator(), static_cast<char>(expected[0]));
  EXPECT_EQ(SeparatorOfLocale(""), LoadDecimalSeparator());
  // ctest runs this once under a locale whose separator is ",".
  if (const char* want = std::getenv("ZORUKA_EXPECTED_SEPARATOR")) {
    EXPECT_EQ(LoadDecimalSeparator(), want[0]);
  }
}

// Standard output and standard error redirected to a file, a device and a
// console of the test's own.
class StandardHandles : public Folder {
 protected:
  void SetUp() override {
    Folder::SetUp();
    out_ = ::GetStdHandle(STD_OUTPUT_HANDLE);
    err_ = ::GetStdHandle(STD_ERROR_HANDLE);
  }
  void TearDown() override {
    ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
    ::SetStdHandle(STD_ERROR_HANDLE, err_);
    Folder::TearDown();
  }
  HANDLE out_ = nullptr, err_ = nullptr;
};

TEST_F(StandardHandles, AFileGetsTheBytesUnchanged) {
  const std::wstring wide = (dir_ / "out.txt").wstring();
  const HANDLE file = ::CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_OUTPUT_HANDLE, file);
  ::SetStdHandle(STD_ERROR_HANDLE, file);
  EXPECT_FALSE(StandardErrorIsTerminal());
  // Even a UTF-8 character cut between two writes goes out as bytes.
  EXPECT_EQ(WriteStandardOutput("1\n2\r\n\x1a\xE3\x82"), std::nullopt);
  WriteStandardError("\xBE\n");
  ::SetStdHandle(STD_OUTPUT_HANDLE, out_);
  ::SetStdHandle(STD_ERROR_HANDLE, err_);
  ::CloseHandle(file);
  std::ifstream in(dir_ / "out.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "1\n2\r\n\x1a\xE3\x82\xBE\n");
}

TEST_F(StandardHandles, NulIsNotAConsole) {
  // The C runtime's isatty() says yes for NUL; GetConsoleMode says no.
  const HANDLE nul = ::CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  ::SetStdHandle(STD_ERROR_HANDLE, nul);
  EXPECT_FALSE(StandardErrorIsTerminal());
  ::SetStdHandle(STD_ERROR_HANDLE, err_);
  ::CloseHandle(nul);
}

// Run on a console of its own (ctest starts it under script(1), where wine
// gives the program a console on the pseudo-terminal); fails elsewhere.
TEST(OnAConsole, ShowsTheCharactersNotTheirBytes) {
  const HANDLE console = ::GetStdHandle(STD_ERROR_HANDLE);
  ASSERT_TRUE(StandardErrorIsTerminal()) << "run on a console";
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(console, &info));
  const COORD start{0, info.dwCursorPosition.Y};
  // The console's code page is not UTF-8: bytes would show as other
  // characters. A character cut between two writes still shows whole.
  WriteStandardError("ゾルカ 1,5 \xE5\x90");
  WriteStandardError("\x88 ");  // 合, its last byte
  // A wide character may take two cells, as Microsoft's console gives it
  // with a CJK font: what is read back is looked through, not counted.
  wchar_t shown[32] = {};
  DWORD read = 0;
  ASSERT_TRUE(::ReadConsoleOutputCharacterW(console, shown, 32, start, &read));
  const std::wstring text(shown, read);
  for (const wchar_t* piece : {L"ゾ", L"ル", L"カ", L"1,5", L"合"}) EXPECT_NE(text.find(piece), std::wstring::npos) << piece;
  EXPECT_EQ(text.find(L'\uFFFD'), std::wstring::npos);
}

TEST(Program, NamesItsOwnFileAndItsArgumentsInUtf8) {
  EXPECT_EQ(ProgramFileName(nullptr), "platform_windows_test.exe");
  const std::vector<std::string> arguments = ProgramArguments(__argc, __argv);
  ASSERT_FALSE(arguments.empty());
  EXPECT_EQ(std::count(arguments.begin(), arguments.end(), kJapaneseArgument), 1) << "run with " << kJapaneseArgument;
}

}  // namespace
}  // namespace zoruka::platform
