// The main window's commands, written once for every front end.
#pragma once

#include <functional>
#include <string_view>

#include "form/view.h"

namespace zoruka::form {

// Runs a command; a failure it lets escape ends it and is shown in the
// error box.
void RunCommand(FormView& view, const std::function<void()>& command);

// Each command comes twice: as a step, which shows the busy indicator while
// it works and lets a failure escape (what a front end's handler for it
// calls), and as the command the user runs, which ends in the error box when
// its step fails.
class Form {
 public:
  explicit Form(FormView& view) : view_(view) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Sums the list's text lines into the total; the same total again leaves
  // the field alone.
  void SumIntoTotal();
  // Replaces the list's text with the clipboard's as it stands, the caret
  // after it; a clipboard without text empties the list.
  void PasteClipboard();
  // Selects the total's whole text and puts it on the clipboard; an empty
  // total leaves the clipboard as it was.
  void CopyWholeTotal();
  // Asks for a file and loads the one chosen.
  void OpenChosenFile();
  // Loads `path` into the list, unless its text is the list's already, and
  // shows the path in the caption. The dialog remembers `path` first, so
  // that a path that fails is still the one it starts from next time; a
  // failure leaves the list and the caption as they were.
  void LoadFile(std::string_view path);

  // Runs a step of Calculate as a command: a failure on a line leaves that
  // line selected once the error box is gone.
  void RunCalculation(const std::function<void()>& step);

  void Calculate() { RunCalculation([this] { SumIntoTotal(); }); }
  void Paste() { RunCommand(view_, [this] { PasteClipboard(); }); }
  void CopyTotal() { RunCommand(view_, [this] { CopyWholeTotal(); }); }
  void Open() { RunCommand(view_, [this] { OpenChosenFile(); }); }
  // A file dropped on the window opens as a chosen one does.
  void OpenFile(std::string_view path) { RunCommand(view_, [this, path] { LoadFile(path); }); }

 private:
  FormView& view_;
};

}  // namespace zoruka::form
