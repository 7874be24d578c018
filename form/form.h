// The main window's commands, written once for every front end.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "form/view.h"

namespace zoruka::form {

// Runs a command; a failure it lets escape ends it and is shown in the
// error box.
void RunCommand(FormView& view, const std::function<void()>& command);

class Form {
 public:
  explicit Form(FormView& view) : view_(view) {}
  Form(const Form&) = delete;
  Form& operator=(const Form&) = delete;

  // Sums the list's text lines into the total. A failure on a line leaves
  // that line selected once the error box is gone.
  void Calculate();
  // Replaces the list's text with the clipboard's as it stands, the caret
  // after it; a clipboard without text empties the list.
  void Paste();
  // Selects the total's whole text and puts it on the clipboard; an empty
  // total leaves the clipboard as it was.
  void CopyTotal();
  // Asks for a file and opens it; see OpenFile.
  void Open();
  // Opens `path` as Open opens a chosen file: the list takes the file's
  // text and the caption shows the path. A failure leaves both as they were.
  void OpenFile(std::string_view path);

  // The name the open dialog starts from: the last file opened or tried.
  const std::string& FileName() const noexcept { return file_name_; }

 private:
  void Load(std::string_view path);

  FormView& view_;
  std::string file_name_;
};

}  // namespace zoruka::form
