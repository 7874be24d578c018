#include "platform/file.h"

#include <windows.h>

#include "platform/windows/utf16.h"

namespace zoruka::platform {
namespace {

HANDLE Handle(std::intptr_t handle) noexcept { return reinterpret_cast<HANDLE>(handle); }

std::optional<FileStamp> StampOf(HANDLE handle) noexcept {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) return std::nullopt;
  FileStamp stamp;
  stamp.size = std::uint64_t{info.nFileSizeHigh} << 32 | info.nFileSizeLow;
  // A FILETIME counts 100-nanosecond intervals since 1601.
  const std::uint64_t ticks = std::uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32 | info.ftLastWriteTime.dwLowDateTime;
  stamp.modified_seconds = static_cast<std::int64_t>(ticks / 10'000'000);
  stamp.modified_nanoseconds = static_cast<std::uint32_t>(ticks % 10'000'000 * 100);
  return stamp;
}

}  // namespace

File File::OpenRegular(const std::string& path) noexcept {
  File file;
  // A zero byte would end the name early and open another file; a name
  // that is not UTF-8 names no file Windows could have.
  if (path.find('\0') != std::string::npos) return file;
  const std::optional<std::wstring> name = Utf16OfUtf8(path);
  if (!name || name->empty()) return file;

  // Sharing reads only: while another program has the file open for
  // writing, the open fails with a sharing violation, and while we hold it
  // nobody can open it to write. A directory does not open without
  // FILE_FLAG_BACKUP_SEMANTICS, which is left out on purpose.
  const HANDLE handle = ::CreateFileW(name->c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return file;
  file.handle_ = reinterpret_cast<std::intptr_t>(handle);
  // Only a file on a disk: a pipe, a console or a device such as NUL or
  // COM1 could hang the reader or never end.
  if (::GetFileType(handle) != FILE_TYPE_DISK) {
    file.Close();
    return file;
  }
  const std::optional<FileStamp> stamp = StampOf(handle);
  if (!stamp) {
    file.Close();
    return file;
  }
  file.stamp_at_open_ = *stamp;
  return file;
}

File File::OpenStandardInput() noexcept {
  // A handle of our own to the same open file shares its position, and
  // closing it leaves standard input open. Without a standard input (a
  // program started detached) there is nothing to read, as when POSIX's
  // descriptor 0 is closed.
  File file;
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return file;
  HANDLE own = nullptr;
  const HANDLE process = ::GetCurrentProcess();
  if (::DuplicateHandle(process, input, process, &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
    file.handle_ = reinterpret_cast<std::intptr_t>(own);
  }
  return file;
}

std::optional<std::size_t> File::Read(char* buf, std::size_t capacity) noexcept {
  // ReadFile counts in DWORD.
  const DWORD want = capacity < (DWORD{1} << 30) ? static_cast<DWORD>(capacity) : DWORD{1} << 30;
  DWORD got = 0;
  if (!::ReadFile(Handle(handle_), buf, want, &got, nullptr)) {
    // A pipe whose writers have all closed it ends there, as a POSIX pipe
    // reads 0.
    if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
    return std::nullopt;
  }
  // A successful read of 0 bytes is the end, whatever the handle: a file's
  // end, NUL, Ctrl+Z typed first on a console line, and a pipe, where
  // wine reports the end of a pipe from a Linux process that way on every
  // call and never as a broken pipe. On Windows a writer's empty write
  // reads the same, and ends the input as it does for the C runtime's
  // read(): telling the two apart would mean reading again, and on the
  // pipe that has ended, forever.
  return got;
}

std::optional<FileStamp> File::Stamp() const noexcept { return StampOf(Handle(handle_)); }

void File::Close() noexcept {
  if (handle_ != kNoHandle) ::CloseHandle(Handle(handle_));
  handle_ = kNoHandle;
}

}  // namespace zoruka::platform
