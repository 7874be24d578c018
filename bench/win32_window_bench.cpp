// Not a test: prints how long the Windows window takes with the largest list
// and with one line of a million digits, each step in wall time, through
// the window's own paths (a dropped file opens as Open does, Calculate is
// the menu's command), then what a screen reader's queries of the list cost.
// With "listening", an MSAA client of this process holds the list's object
// and hears its events from the start. Run it under wine on an X server:
//   xvfb-run -a wine win32_window_bench.exe [lines [listening]]
#include <windows.h>

#include <oleacc.h>
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>

#include "bench/column_mix.h"
#include "listio/file_loading.h"
#include "win32/resource.h"
#include "win32/uia_core.h"
#include "win32/unit1.h"

namespace {

// The steady clock never jumps with the system's time. Callers that want a mean loop inside the
// step and divide the result themselves.
double Seconds(const std::function<void()>& step) {
  const auto start = std::chrono::steady_clock::now();
  step();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Everything the step left queued, painting included, as a user would wait
// for it.
void Settle() {
  MSG message;
  // PeekMessageW returns at once when nothing waits, where GetMessageW would block. WM_PAINT comes
  // only after the other posted messages, so an empty queue means the drawing is done too.
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

bool WriteFile(const std::wstring& path, const std::string& bytes) {
  std::FILE* out = _wfopen(path.c_str(), L"wb");
  if (out == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  // fclose comes first so that the file is closed even after a short write; it also flushes, so a
  // full disk may show only here.
  return std::fclose(out) == 0 && ok;
}

// The column's lines, as bench/gen_column writes them, the last without a
// break: the largest list the window takes has one break fewer than lines.
std::string Column(std::size_t lines) {
  std::string text;
  text.reserve(lines * 24);
  // A fixed seed gives the same list on each run with the same count, so figures can be compared.
  zoruka::bench::SplitMix64 rng(zoruka::bench::kColumnSeed);
  char line[64];
  for (std::size_t i = 0; i < lines; ++i) {
    char* end = zoruka::bench::WriteColumnLine(rng, line);
    if (i + 1 < lines) *end++ = '\n';
    text.append(line, end);
  }
  return text;
}

// A file dropped on the window, as the shell hands it over.
void Drop(HWND window, const std::wstring& path) {
  // Two characters beyond the path: its terminating zero and the empty name that ends the list.
  // GMEM_ZEROINIT supplies both, so only the path is copied. A path of 10 characters takes 24
  // bytes after the header.
  const std::size_t bytes = sizeof(DROPFILES) + (path.size() + 2) * sizeof(wchar_t);
  const HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  // The offset from the structure's start to the names, which follow it directly.
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  std::wmemcpy(reinterpret_cast<wchar_t*>(drop + 1), path.c_str(), path.size());
  GlobalUnlock(memory);
  // Sent, not posted: the call returns once the window has handled the drop. The memory goes with
  // the message, whose receiver frees it by DragFinish, so it is not freed here.
  SendMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0);
}

std::wstring Text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  // One more character for the terminating zero. GetWindowTextW returns the count without it, and
  // the resize cuts the string to that.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), length + 1)));
  return text;
}

void Report(const char* what, double seconds) { std::printf("%-52s %8.3f s\n", what, seconds); }
void ReportMicro(const char* what, double seconds) { std::printf("%-52s %8.3f us\n", what, seconds * 1e6); }

// A plain counter will do: an out-of-context hook calls back on the thread that set it, while that
// thread fetches messages.
long events_heard = 0;
void CALLBACK Hear(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) { ++events_heard; }

// The caller owns the returned reference. A failed call leaves null, which callers check for.
IAccessible* ListObject(HWND memo) {
  IAccessible* object = nullptr;
  AccessibleObjectFromWindow(memo, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible, reinterpret_cast<void**>(&object));
  return object;
}

// A screen reader's queries of the list, each the mean of `rounds`.
void Queries(HWND memo) {
  constexpr int kRounds = 1000;
  IAccessible* held = nullptr;
  ReportMicro("WM_GETOBJECT: the list's IAccessible (mean)", Seconds([&] {
                for (int i = 0; i < kRounds; ++i) {
                  IAccessible* object = ListObject(memo);
                  // The first round's object is kept for the queries below and released at the
                  // end; the others are released at once, within the time measured.
                  if (held == nullptr) {
                    held = object;
                  } else if (object != nullptr) {
                    object->Release();
                  }
                }
              }) / kRounds);
  using namespace zoruka::win32;
  ITextProvider* text = nullptr;
  if (held == nullptr || FAILED(held->QueryInterface(kIidTextProvider, reinterpret_cast<void**>(&text)))) {
    std::printf("no text pattern\n");
    if (held != nullptr) held->Release();
    return;
  }
  // Each round releases the range before it, so the last round's range survives the loop and
  // serves the two measurements below.
  ITextRangeProvider* line = nullptr;
  ReportMicro("DocumentRange, to its last line (mean)", Seconds([&] {
                for (int i = 0; i < kRounds; ++i) {
                  if (line != nullptr) line->Release();
                  text->get_DocumentRange(&line);
                  int moved = 0;
                  // Moving the start by a whole document leaves an empty range at the end of the
                  // text; the step back and the expansion then make it cover one line.
                  line->MoveEndpointByUnit(TextPatternRangeEndpoint_Start, TextUnit_Document, 1, &moved);
                  line->Move(TextUnit_Line, -1, &moved);
                  line->ExpandToEnclosingUnit(TextUnit_Line);
                }
              }) / kRounds);
  std::size_t got = 0;
  ReportMicro("GetText of that line (mean)", Seconds([&] {
                for (int i = 0; i < kRounds; ++i) {
                  BSTR said = nullptr;
                  // A limit of -1 asks for the whole text. The string is the caller's to free, and
                  // a null one counts as length 0.
                  line->GetText(-1, &said);
                  got = SysStringLen(said);
                  SysFreeString(said);
                }
              }) / kRounds);
  std::printf("%-52s %zu\n", "  its length", got);
  // The mean is of the pair of moves, not of one. Going back and then forward keeps the rounds
  // near the end of the text.
  ReportMicro("a Line move back and forth at the end (mean)", Seconds([&] {
                for (int i = 0; i < kRounds; ++i) {
                  int moved = 0;
                  line->Move(TextUnit_Line, -1, &moved);
                  line->Move(TextUnit_Line, 1, &moved);
                }
              }) / kRounds);
  line->Release();
  text->Release();
  held->Release();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  // An argument that does not start with a number reads as 0 and gives an empty list.
  const std::size_t lines = argc > 1 ? std::wcstoull(argv[1], nullptr, 10) : zoruka::listio::kListCapacityLines;
  const bool listening = argc > 2 && std::wstring(argv[2]) == L"listening";
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  wchar_t temp[MAX_PATH + 1];
  GetTempPathW(MAX_PATH + 1, temp);
  const std::wstring list = std::wstring(temp) + L"zoruka-bench-list.txt";
  const std::wstring digits = std::wstring(temp) + L"zoruka-bench-digits.txt";
  // Both files are written before the window exists, so no figure includes making them. The second
  // is a single line without a break.
  if (!WriteFile(list, Column(lines)) || !WriteFile(digits, std::string(1000000, '7'))) {
    std::fprintf(stderr, "cannot write the lists in the temporary folder\n");
    return 1;
  }
  // Each figure as soon as it is known, even into a pipe.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  std::printf("the window under this system, %zu lines, %s\n", lines,
              listening ? "an MSAA client listening" : "no client listening");

  const HINSTANCE instance = GetModuleHandleW(nullptr);
  auto form = std::make_unique<TForm1>(instance, nullptr);
  const HWND window = form->Handle();
  const HWND memo = form->Memo1;
  form->Show();
  Settle();
  HWINEVENTHOOK hook = nullptr;
  IAccessible* client = nullptr;
  if (listening) {
    // All events of this process, from any of its threads. They are delivered while Settle fetches
    // messages, so the timed steps bear their cost.
    hook = SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &Hear, GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    client = ListObject(memo);
  }
  std::printf("%-52s %s\n", "UI Automation clients listening",
              zoruka::win32::Uia().Listening() ? "yes (as the system says)" : "no");

  Report("open the list (drop, as Open)", Seconds([&] {
           Drop(window, list);
           Settle();
         }));
  Report("Calculate", Seconds([&] {
           // A high word of 0 marks the command as a menu's.
           SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDM_K3, 0), 0);
           Settle();
         }));
  std::printf("%-52s %ls\n", "total", Text(form->Edit1).c_str());
  std::printf("%-52s %lld\n", "display lines", static_cast<long long>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0)));
  Queries(memo);

  SetFocus(memo);
  // Taken before the edits and still right for the scroll to the end below, since the Backspace
  // removes the one character typed.
  const auto length = static_cast<WPARAM>(GetWindowTextLengthW(memo));
  // Equal ends select nothing and only place the caret. This and the scroll there stay outside the
  // timing.
  SendMessageW(memo, EM_SETSEL, length / 2, static_cast<LPARAM>(length / 2));
  SendMessageW(memo, EM_SCROLLCARET, 0, 0);
  Settle();
  Report("type a character in the middle", Seconds([&] {
           SendMessageW(memo, WM_CHAR, L'7', 1);
           Settle();
         }));
  Report("Backspace it", Seconds([&] {
           SendMessageW(memo, WM_CHAR, 0x08, 1);
           Settle();
         }));
  Report("scroll to the end (Ctrl+End's path)", Seconds([&] {
           SendMessageW(memo, EM_SETSEL, length, static_cast<LPARAM>(length));
           SendMessageW(memo, EM_SCROLLCARET, 0, 0);
           Settle();
         }));
  // Back to the top, untimed, so that the pages below start from the first line.
  SendMessageW(memo, WM_VSCROLL, SB_TOP, 0);
  Settle();
  constexpr int kPages = 200;
  Report("scroll a page down, each of 200 (mean)", Seconds([&] {
           for (int i = 0; i < kPages; ++i) {
             SendMessageW(memo, WM_VSCROLL, SB_PAGEDOWN, 0);
             // Paints each page at once. Without it the invalid areas would merge and most pages
             // would never be drawn.
             UpdateWindow(memo);
           }
           Settle();
         }) / kPages);
  Report("Calculate again after the edits", Seconds([&] {
           SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDM_K3, 0), 0);
           Settle();
         }));

  Report("open a line of 1,000,000 digits", Seconds([&] {
           Drop(window, digits);
           Settle();
         }));
  // The file has no line break, so a count above 1 comes from wrapping alone.
  std::printf("%-52s %lld\n", "its display lines", static_cast<long long>(SendMessageW(memo, EM_GETLINECOUNT, 0, 0)));
  Report("type a character at its end", Seconds([&] {
           // The caret goes behind the last of the 1,000,000 digits; unlike in the middle of the
           // list, placing it is part of the time.
           SendMessageW(memo, EM_SETSEL, 1000000, 1000000);
           SendMessageW(memo, EM_SCROLLCARET, 0, 0);
           SendMessageW(memo, WM_CHAR, L'8', 1);
           Settle();
         }));
  Report("and Backspace it", Seconds([&] {
           SendMessageW(memo, WM_CHAR, 0x08, 1);
           Settle();
         }));

  if (listening) std::printf("%-52s %ld\n", "events heard", events_heard);
  if (client != nullptr) client->Release();
  if (hook != nullptr) UnhookWinEvent(hook);
  // Destroyed here, not at the end of the scope, so that the window goes while COM is still
  // initialised.
  form.reset();
  CoUninitialize();
  DeleteFileW(list.c_str());
  DeleteFileW(digits.c_str());
  return 0;
}
