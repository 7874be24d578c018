// Summing and reading give the same bits whatever x87 control word the
// calling thread left: the entry points hold the backend's guard. This
// program is built at -O0, -O2 and -O3 (with the entry points' sources),
// because the guard is only as good as the order the compiler keeps around it.
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "listio/input_file.h"
#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "listio/read_bits.h"
#include "summation/arith.h"
#include "summation/calculate.h"

#if ZORUKA_HAVE_X87
#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <pthread.h>
#include <unistd.h>
#endif
#endif

namespace zoruka {
namespace {

#if ZORUKA_HAVE_X87

namespace fs = std::filesystem;

// Where Linux and mingw start their threads: a 64-bit significand, rounding
// to nearest, every exception masked.
constexpr std::uint16_t kDefaultWord = 0x037F;
// A caller's word that changes the arithmetic both ways: 53-bit precision
// (the precision field 10b, where Windows' own thread call starts) and
// rounding up (the rounding field 10b), every exception masked.
constexpr std::uint16_t kCallersWord = 0x0A7F;
// A flag the caller raised before the work, which summing never raises:
// division by zero.
constexpr unsigned kCallersFlag = 0x04;

std::uint16_t ControlWord() {
  std::uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word) : : "memory");
  return word;
}
void SetControlWord(std::uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }
unsigned ExceptionFlags() {
  std::uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status) : : "memory");
  return status & 0x3Fu;
}
// Clears the flags and raises the caller's one, by dividing one by zero.
void SetCallersFlags() {
  asm volatile("fnclex\n\tfld1\n\tfldz\n\tfdivrp\n\tfstp %%st(0)" : : : "memory", "st", "st(1)");
}

// Fractions that round when read and when added, with signs, and lines of
// the shapes that the general reading takes rather than the plain one.
// Enough of them for many blocks, so that both threads of a pipeline add.
std::string MakeList() {
  std::string list;
  std::uint32_t x = 12345;
  for (int i = 0; i < 200000; ++i) {
    x = x * 1103515245u + 12345u;
    const std::uint32_t v = (x >> 8) % 10000000u;
    std::string fraction = std::to_string(v % 1000u);
    fraction.insert(0, 3 - fraction.size(), '0');
    list += (i % 3 == 0 ? "-" : "") + std::to_string(v / 1000u) + "." + fraction + "\n";
    if (i % 5000 == 0) list += "1e-3\n  2.7 \n0.12345678901234567890123\n.3\n";
  }
  return list;
}

// Where two outputs part, as a line's number and both texts; empty when
// they are the same. (Whole outputs of a few MiB are too big for a diff.)
std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return {};
  std::size_t at = 0, line = 1;
  while (at < got.size() && at < expected.size() && got[at] == expected[at]) line += got[at++] == '\n';
  const auto line_at = [at](const std::string& text) {
    const std::size_t begin = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t from = begin == std::string::npos || at == 0 ? 0 : begin + 1;
    return text.substr(from, text.find('\n', from) - from);
  };
  return "line " + std::to_string(line) + ": got \"" + line_at(got) + "\", expected \"" + line_at(expected) + "\"";
}

struct TextOut {
  std::string text;
  void Append(std::string_view s) { text += s; }
};

// What the caller sees after one piece of work under a word.
struct Outcome {
  std::string result;
  std::uint16_t word_after = 0;
  unsigned flags_after = 0;
};

Outcome RunUnder(std::uint16_t word, const std::function<std::string()>& work) {
  const std::uint16_t before = ControlWord();
  SetControlWord(word);
  SetCallersFlags();
  Outcome outcome;
  outcome.result = work();
  outcome.word_after = ControlWord();
  outcome.flags_after = ExceptionFlags();
  asm volatile("fnclex" : : : "memory");
  SetControlWord(before);
  return outcome;
}

// The same on a thread made with the platform's own thread call, which
// starts with whatever word that platform gives its threads.
struct ThreadJob {
  std::uint16_t word;
  const std::function<std::string()>* work;
  Outcome outcome;
  std::exception_ptr failure;

  void Run() {
    try {
      outcome = RunUnder(word, *work);
    } catch (...) {
      failure = std::current_exception();
    }
  }
};

#if defined(_WIN32)
DWORD WINAPI RawThreadMain(LPVOID job) {
  static_cast<ThreadJob*>(job)->Run();
  return 0;
}
Outcome RunOnRawThread(std::uint16_t word, const std::function<std::string()>& work) {
  ThreadJob job{word, &work, {}, nullptr};
  const HANDLE thread = CreateThread(nullptr, 0, RawThreadMain, &job, 0, nullptr);
  if (thread == nullptr) throw std::runtime_error("CreateThread failed");
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  if (job.failure) std::rethrow_exception(job.failure);
  return job.outcome;
}
#else
void* RawThreadMain(void* job) {
  static_cast<ThreadJob*>(job)->Run();
  return nullptr;
}
Outcome RunOnRawThread(std::uint16_t word, const std::function<std::string()>& work) {
  ThreadJob job{word, &work, {}, nullptr};
  pthread_t thread;
  if (pthread_create(&thread, nullptr, RawThreadMain, &job) != 0) throw std::runtime_error("pthread_create failed");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return job.outcome;
}
#endif

class ControlWordTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    const auto id = ::GetCurrentProcessId();
#else
    const auto id = ::getpid();
#endif
    path_ = fs::temp_directory_path() / ("zoruka-control-word-" + std::to_string(id) + ".txt");
    std::ofstream(path_, std::ios::binary) << list_;
  }
  void TearDown() override { fs::remove(path_); }

  const std::string list_ = MakeList();
  fs::path path_;
};

TEST_F(ControlWordTest, TheListIsOneTheCallersWordChanges) {
  // Summed without a guard, under each word: had the list summed to the
  // same bits under the caller's word, the test below would prove nothing.
  const auto unguarded = [this] {
    BasicSummer<X87Arith> summer('.');
    const std::string_view text = list_;
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = text.find('\n', at);
      summer.AddLine(text.substr(at, end - at));
      at = end + 1;
    }
    return summer.TotalText();
  };
  EXPECT_NE(RunUnder(kCallersWord, unguarded).result, RunUnder(kDefaultWord, unguarded).result);
}

TEST_F(ControlWordTest, EntryPointsGiveTheDefaultWordsBitsAndRestoreTheCallersState) {
  const std::string file = path_.string();
  const struct {
    const char* name;
    std::function<std::string()> work;
  } kEntries[] = {
      {"SumText", [&] { return listio::SumText(list_, '.'); }},
      {"SumInputs on one thread", [&] { return listio::SumInputs({file}, '.', 1); }},
      {"SumInputs on two threads", [&] { return listio::SumInputs({file}, '.', 2); }},
      {"--read-bits",
       [&] {
         TextOut out;
         listio::BitsHandler<TextOut> handler('.', out);
         listio::LineSplitter<decltype(handler)> splitter(handler);
         const std::unique_ptr<char[]> block(new char[listio::kBlockBytes]);
         listio::SplitInput(file, splitter, block.get());
         return out.text;
       }},
  };
  for (const auto& entry : kEntries) {
    SCOPED_TRACE(entry.name);
    const Outcome expected = RunUnder(kDefaultWord, entry.work);
    ASSERT_FALSE(expected.result.empty());
    const struct {
      const char* where;
      Outcome got;
    } kRuns[] = {
        {"on the main thread", RunUnder(kCallersWord, entry.work)},
        {"on a raw thread", RunOnRawThread(kCallersWord, entry.work)},
    };
    for (const auto& run : kRuns) {
      SCOPED_TRACE(run.where);
      EXPECT_EQ(Difference(run.got.result, expected.result), "");
      EXPECT_EQ(run.got.word_after, kCallersWord);
      // The caller's flag kept, none of the work's left behind.
      EXPECT_EQ(run.got.flags_after, kCallersFlag);
    }
  }
}

#else

TEST(ControlWordTest, NeedsTheX87) { GTEST_SKIP() << "no x87 on this machine"; }

#endif

}  // namespace
}  // namespace zoruka
