// Any text set into the list field, the ways Open and Paste set it and the
// way the field's own paste inserts it, must come back exactly: through
// Text() with every line break as CR LF, through the UTF-8 lines Calculate
// reads with every line break as LF, and as those lines themselves. Other
// line-separating characters (U+2028, U+2029, U+0085, the document's frame
// marks), lone surrogates and a byte-order mark are characters of a line.
#include <QApplication>
#include <QByteArray>
#include <QClipboard>
#include <QString>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/memo.h"
#include "listio/line_breaks.h"
#include "listio/file_loading.h"
#include "tests/support/line_break_adjusting.h"
#include "tests/support/line_splitting.h"

namespace {

using zoruka::listio::CutAtZero;
using zoruka::listio::SplitLines;

// Every CR LF, lone CR and lone LF of `text` as `line_break`, unit by unit.
QString Normalised(const QString& text, QStringView line_break) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c != u'\r' && c != u'\n') {
      out += c;
      continue;
    }
    if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    out += line_break;
  }
  return out;
}

// The units as they stand, lone surrogates included, as a clipboard can hold them.
QString FromUtf16(std::string_view bytes) {
  QString text(static_cast<qsizetype>(bytes.size() / 2), Qt::Uninitialized);
  for (qsizetype i = 0; i < text.size(); ++i) {
    const auto lo = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i)]);
    const auto hi = static_cast<unsigned char>(bytes[static_cast<std::size_t>(2 * i + 1)]);
    text[i] = QChar(static_cast<char16_t>(lo | hi << 8));
  }
  return text;
}

std::string_view View(const QByteArray& bytes) {
  return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  for (const std::string_view line : SplitLines(CutAtZero(text))) lines.emplace_back(line);
  return lines;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "fuzz_memo";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned mode = data[0] % 4;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  // One field for every input, emptied the way a paste of nothing empties
  // it: making a field costs far more than a small text set into it.
  static TMemo* const field = new TMemo;
  TMemo& memo = *field;
  memo.SetText(QString());
  memo.document()->clearUndoRedoStacks();
  QString expected_crlf, expected_lf;
  // The lines as bytes straight from the input, where they are known
  // without the field's conversions: valid UTF-8 set by Open or Paste.
  std::vector<std::string> byte_lines;
  bool have_byte_lines = false;

  switch (mode) {
    case 0: {  // Open: the loaded bytes, cut and adjusted, as they stand
      std::string loaded(CutAtZero(bytes));
      zoruka::listio::AdjustLineBreaks(loaded);
      const QString text = TMemo::FromUtf8(loaded);
      memo.SetText(text);
      expected_crlf = Normalised(text, u"\r\n");
      expected_lf = Normalised(text, u"\n");
      have_byte_lines = View(text.toUtf8()) == loaded;
      if (have_byte_lines) byte_lines = Lines(loaded);
      break;
    }
    case 1: {  // Paste of a text that came as UTF-8
      const QString text = TMemo::FromUtf8(bytes);
      memo.SetText(text, TMemo::Caret::kAtEnd);
      expected_crlf = Normalised(text, u"\r\n");
      expected_lf = Normalised(text, u"\n");
      have_byte_lines = View(text.toUtf8()) == bytes;
      if (have_byte_lines) byte_lines = Lines(bytes);
      break;
    }
    case 2: {  // Paste of any UTF-16 units
      const QString text = FromUtf16(bytes);
      memo.SetText(text, TMemo::Caret::kAtEnd);
      expected_crlf = Normalised(text, u"\r\n");
      expected_lf = Normalised(text, u"\n");
      break;
    }
    case 3: {  // a text set, then another pasted by the field itself at its end
      const std::size_t cut = bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]) % bytes.size();
      const QString first = FromUtf16(bytes.substr(1, cut));
      const QString second = FromUtf16(bytes.substr(1 + cut));
      memo.SetText(first, TMemo::Caret::kAtEnd);
      QGuiApplication::clipboard()->setText(second);
      memo.paste();
      expected_crlf = Normalised(first, u"\r\n") + Normalised(second, u"\r\n");
      expected_lf = Normalised(first, u"\n") + Normalised(second, u"\n");
      break;
    }
  }

  Check(memo.Text() == expected_crlf);
  const QByteArray lines_utf8 = memo.LinesUtf8();
  Check(lines_utf8 == expected_lf.toUtf8());
  const std::vector<std::string> read = Lines(View(lines_utf8));
  Check(read == Lines(View(expected_lf.toUtf8())));
  if (have_byte_lines) Check(read == byte_lines);
  return 0;
}
