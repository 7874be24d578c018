// Where the program takes a library loaded on demand from, once main() has
// restricted it: a library beside the program or in the current folder,
// under a name the system does not have, loads before and not after, and
// the system's own still load by name. Alone in its process: the
// restriction lasts for the process's life.
//   dll_search_test PLANTED_DLL
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdio>
#include <string>
#include <utility>

#include "platform/program.h"

namespace {

std::wstring planted_source;

std::wstring ProgramFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

// The planted library copied to `folder` as `name`; the mark it leaves
// when loaded is removed first.
void Plant(const std::wstring& folder, const std::wstring& name) {
  ASSERT_TRUE(::CopyFileW(planted_source.c_str(), (folder + name).c_str(), FALSE)) << ::GetLastError();
  ::DeleteFileW((folder + name + L".loaded").c_str());
}

bool Marked(const std::wstring& folder, const std::wstring& name) {
  return ::GetFileAttributesW((folder + name + L".loaded").c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(LibrarySearch, LeavesOutTheProgramsAndTheCurrentFolder) {
  const std::wstring beside = ProgramFolder();
  wchar_t temp[MAX_PATH];
  ASSERT_NE(::GetTempPathW(MAX_PATH, temp), 0u);
  const std::wstring current = std::wstring(temp) + L"zoruka-dll-search\\";
  ::CreateDirectoryW(current.c_str(), nullptr);
  ASSERT_TRUE(::SetCurrentDirectoryW(current.c_str()));
  for (const wchar_t* name : {L"zoruka_before.dll", L"zoruka_after.dll"}) Plant(beside, name);
  Plant(current, L"zoruka_current.dll");

  // Without the restriction, the program's folder is searched: the plant
  // would work, and this test could tell.
  const HMODULE before = ::LoadLibraryW(L"zoruka_before.dll");
  ASSERT_NE(before, nullptr) << ::GetLastError();
  EXPECT_TRUE(Marked(beside, L"zoruka_before.dll"));
  ::FreeLibrary(before);

  zoruka::platform::LoadLibrariesOnlyFromTheSystem();
  for (const auto& [folder, name] : {std::pair{beside, L"zoruka_after.dll"}, std::pair{current, L"zoruka_current.dll"}}) {
    const HMODULE after = ::LoadLibraryW(name);
    EXPECT_EQ(after, nullptr) << "loaded from the folder of the program or the current one";
    if (after != nullptr) ::FreeLibrary(after);
    EXPECT_FALSE(Marked(folder, name));
  }
  // The system's own still load by name, through both ways of asking.
  for (const wchar_t* system : {L"winmm.dll", L"dwmapi.dll"}) {
    const HMODULE module = ::LoadLibraryW(system);
    EXPECT_NE(module, nullptr) << ::GetLastError();
    if (module != nullptr) ::FreeLibrary(module);
  }
  const HMODULE by_ex = ::LoadLibraryExW(L"version.dll", nullptr, 0);
  EXPECT_NE(by_ex, nullptr) << ::GetLastError();
  if (by_ex != nullptr) ::FreeLibrary(by_ex);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fputs("usage: dll_search_test PLANTED_DLL\n", stderr);
    return 2;
  }
  // A Linux path reaches the program through drive Z:, slashes and all.
  const std::string path = argv[1];
  planted_source = L"Z:" + std::wstring(path.begin(), path.end());
  return RUN_ALL_TESTS();
}
