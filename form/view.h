// What the form needs from a front end: its fields, clipboard, dialogs and
// box, each done with that front end's toolkit. Text crosses as UTF-8.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zoruka::form {

// Where the list's caret goes when its text is replaced: to the start, as
// when a file is loaded, or to the end, as after pasting into the emptied
// field. The view follows the caret.
enum class Caret { kAtStart, kAtEnd };

class FormView {
 public:
  virtual ~FormView() = default;

  // The list's text lines, whole and never its wrapped display lines, joined
  // by LF: what Calculate sums.
  virtual std::string ListLines() const = 0;
  // The list's whole text, lines joined by CR LF, the field's own break: what
  // a file's text is compared with.
  virtual std::string ListText() const = 0;
  // Replaces the list's whole text in one operation, with nothing to undo.
  virtual void SetListText(std::string_view text, Caret caret) = 0;
  // Selects text line `line` (from 1) of ListLines, the whole of it, and
  // scrolls it into view; the focus stays where it is. A number beyond the
  // last line selects nothing.
  virtual void SelectListLine(std::size_t line) = 0;
  // The text a file's bytes show as in the list: how this front end reads
  // the bytes of a file as characters.
  virtual std::string FileText(std::string_view bytes) const = 0;

  virtual std::string TotalText() const = 0;
  virtual void SetTotalText(std::string_view text) = 0;
  // Selects the total's whole text; the focus stays where it is.
  virtual void SelectWholeTotal() = 0;

  // The clipboard's text; empty when it holds none.
  virtual std::string ClipboardText() const = 0;
  virtual void SetClipboardText(std::string_view text) = 0;

  // The open dialog's file name: it starts from the last one remembered
  // (none at first).
  virtual void RememberFileName(std::string_view path) = 0;
  // Asks for a file to open. The chosen full path, which the dialog then
  // remembers, or nothing when the user cancelled.
  virtual std::optional<std::string> AskFileToOpen() = 0;

  // The window's caption: a file's full path, shown exactly.
  virtual void SetCaption(std::string_view caption) = 0;

  // The error box, modal, with `text` as it stands; returns once the user
  // has closed it.
  virtual void ShowErrorBox(std::string_view text) = 0;

  // Shows that a command runs, or that it no longer does; calls come in
  // pairs and may nest.
  virtual void SetBusy(bool busy) = 0;

  // The decimal separator numbers are read and written with: the system's,
  // as it stands when the command runs.
  virtual char DecimalSeparator() const = 0;

 protected:
  FormView() = default;
  FormView(const FormView&) = default;
  FormView& operator=(const FormView&) = default;
};

}  // namespace zoruka::form
