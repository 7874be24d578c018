// zoruka-sum: sums files or standard input with the window's arithmetic.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "listio/input_file.h"
#include "listio/input_sum.h"
#include "listio/line_breaks.h"
#include "listio/read_bits.h"
#include "platform/arguments.h"
#include "platform/console.h"
#include "platform/decimal_separator.h"
#include "platform/program.h"
#include "summation/arith.h"
#include "summation/failures.h"

#ifndef ZORUKA_VERSION
#define ZORUKA_VERSION "0"
#endif

namespace {

using zoruka::Arith;

constexpr std::string_view kUsage =
    "Usage: zoruka-sum [--separator C] [--threads=N] [FILE...]\n"
    "       zoruka-sum --read-bits [--separator C] [FILE...]\n"
    "Adds up the numbers of the files, one number per line, or of standard input\n"
    "when no file is named (\"-\" names it too), exactly as the window does, and\n"
    "prints the total with 15 significant digits.\n"
    "\n"
    "  --separator C  the decimal separator, one byte (default: the locale's)\n"
    "  --threads=N    read with N threads, 1 to 8 (default: 2 where there are\n"
    "                 two processors); the total is the same with any number\n"
    "  --read-bits    print each line's 80-bit value as EEEE:MMMMMMMMMMMMMMMM\n"
    "                 (sign and exponent, significand, in hex), or - when the\n"
    "                 line is not a number\n"
    "  --help         show this text\n"
    "  --version      show the version\n"
    "\n"
    "Exit status: 0 on success, 1 when a line is not a number, the total\n"
    "overflows, a file cannot be opened or the output cannot be written,\n"
    "2 for a wrong command line. Messages go to standard error, a failing\n"
    "line's as \"zoruka-sum: FILE:LINE: MESSAGE.\" (FILE as given, - for standard\n"
    "input, LINE counted from 1 in it); on a terminal, control bytes of a\n"
    "message are written as \\xHH.\n";

struct Options {
  bool read_bits = false;
  unsigned threads = std::thread::hardware_concurrency() >= 2 ? 2 : 1;
  bool have_separator = false;
  char separator = '.';
  std::vector<std::string> files;
};

[[noreturn]] void UsageError(std::string_view what) {
  zoruka::platform::WriteStandardError("zoruka-sum: " + std::string(what) + "\n" + std::string(kUsage));
  std::exit(2);
}

void SetSeparator(Options& options, std::string_view value) {
  if (value.size() != 1 || value[0] == '\0') UsageError("--separator takes exactly one byte");
  options.separator = value[0];
  options.have_separator = true;
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  bool only_files = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (only_files || arg == "-" || !arg.starts_with("-")) {
      options.files.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "--help" || arg == "-h") {
      // Asked for and not delivered, the text fails nothing: nor does the
      // version below.
      zoruka::platform::WriteStandardOutput(kUsage);
      std::exit(0);
    } else if (arg == "--version") {
      zoruka::platform::WriteStandardOutput("zoruka-sum " ZORUKA_VERSION " (" + std::string(Arith::kName) +
                                            " arithmetic)\n");
      std::exit(0);
    } else if (arg.starts_with("--threads=")) {
      const std::string_view n = arg.substr(10);
      if (n.size() != 1 || n[0] < '1' || n[0] > '8') UsageError("--threads takes a number from 1 to 8");
      options.threads = static_cast<unsigned>(n[0] - '0');
    } else if (arg == "--read-bits") {
      options.read_bits = true;
    } else if (arg == "--separator") {
      if (i + 1 >= argc) UsageError("--separator needs a value");
      SetSeparator(options, argv[++i]);
    } else if (arg.starts_with("--separator=")) {
      SetSeparator(options, arg.substr(12));
    } else {
      UsageError("unknown option " + std::string(arg));
    }
  }
  if (options.files.empty()) options.files.emplace_back("-");
  return options;
}

// A diagnostic on standard error: the program's name, then the text. The
// text may quote a line of the input; written to a terminal, its control
// bytes would be the terminal's commands (a new title, a cleared screen), so
// there each one is written as \xHH, the C1 controls in their UTF-8 form
// too. To a file or a pipe the bytes go as they are, as the window's box
// shows them.
void Diagnose(std::string_view text) {
  static const bool terminal = zoruka::platform::StandardErrorIsTerminal();
  std::string line = "zoruka-sum: ";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (terminal && (c < 0x20 || c == 0x7F || c1)) {
      char escaped[9];
      if (c1) {
        std::snprintf(escaped, sizeof escaped, "\\xC2\\x%02X", static_cast<unsigned char>(text[++i]));
      } else {
        std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      }
      line += escaped;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '\n';
  zoruka::platform::WriteStandardError(line);
}

class Output {
 public:
  ~Output() { Flush(); }
  void Append(std::string_view text) {
    buffer_.append(text);
    if (buffer_.size() >= (std::size_t{1} << 16)) Flush();
  }
  // Nobody can read a result that cannot be written: that fails the command.
  void Flush() {
    const std::optional<std::string> failure = zoruka::platform::WriteStandardOutput(buffer_);
    buffer_.clear();
    if (failure) {
      Diagnose("write error: " + *failure);
      std::exit(1);
    }
  }

 private:
  std::string buffer_;
};

int Run(const Options& options) {
  if (options.read_bits) {
    const std::unique_ptr<char[]> block(new char[zoruka::listio::kBlockBytes]);
    Output out;
    zoruka::listio::BitsHandler<Output> handler(options.separator, out);
    zoruka::listio::LineSplitter<decltype(handler)> splitter(handler);
    for (const std::string& path : options.files) zoruka::listio::SplitInput(path, splitter, block.get());
    out.Flush();
    return 0;
  }
  const std::string total = zoruka::listio::SumInputs(options.files, options.separator, options.threads);
  Output out;
  out.Append(total);
  out.Append("\n");
  out.Flush();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  zoruka::platform::LoadLibrariesOnlyFromTheSystem();
  // File names as the user typed them, whatever the system's code page.
  std::vector<std::string> arguments = zoruka::platform::ProgramArguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  Options options = ParseArguments(static_cast<int>(arguments.size()), pointers.data());
  if (!options.have_separator) options.separator = zoruka::LoadDecimalSeparator();
  try {
    return Run(options);
  } catch (const zoruka::Exception& failure) {
    // A failure on a line names it as FILE:LINE, the file as given.
    std::string where;
    if (failure.Line() != 0 && failure.Input() < options.files.size()) {
      where = options.files[failure.Input()] + ":" + std::to_string(failure.Line()) + ": ";
    }
    Diagnose(where + zoruka::ErrorBoxText(failure));
    return 1;
  }
}
