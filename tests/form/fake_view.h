// A view with no toolkit: plain strings for the fields and the clipboard,
// answers prepared for the dialog, and a log of what the form asked for.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "form/view.h"

namespace zoruka::form::testing {

class FakeView : public FormView {
 public:
  // The list's text with the field's own CR LF breaks.
  std::string list;
  Caret caret = Caret::kAtStart;
  std::string total = "0.0";
  std::optional<std::string> clipboard;
  std::string caption = "ゾルカ";
  char separator = '.';
  // What the next dialogs answer, in turn; nothing for Cancel.
  std::vector<std::optional<std::string>> answers;
  // The dialog's remembered name, and what each dialog started from. The
  // dialog leaves remembering its choice to the form.
  std::string remembered;
  std::vector<std::string> dialog_starts;
  std::vector<std::string> boxes;
  int busy = 0;
  int list_sets = 0;
  int total_sets = 0;
  // Every call that shows or changes something, in order, with its argument.
  std::vector<std::string> log;

  std::string ListLines() const override {
    std::string lines;
    for (std::size_t i = 0; i < list.size(); ++i) {
      if (list[i] == '\r' && i + 1 < list.size() && list[i + 1] == '\n') continue;
      lines += list[i];
    }
    return lines;
  }
  std::string ListText() const override { return list; }
  void SetListText(std::string_view text, Caret where) override {
    list = text;
    caret = where;
    ++list_sets;
    log.push_back("list");
  }
  void SelectListLine(std::size_t line) override { log.push_back("select " + std::to_string(line)); }
  std::string FileText(std::string_view bytes) const override { return std::string(bytes); }

  std::string TotalText() const override { return total; }
  void SetTotalText(std::string_view text) override {
    total = text;
    ++total_sets;
    log.push_back("total " + total);
  }
  void SelectWholeTotal() override { log.push_back("select total"); }

  std::string ClipboardText() const override { return clipboard.value_or(""); }
  void SetClipboardText(std::string_view text) override {
    clipboard = text;
    log.push_back("clipboard " + *clipboard);
  }

  void RememberFileName(std::string_view path) override {
    remembered = path;
    log.push_back("remember " + remembered);
  }
  std::optional<std::string> AskFileToOpen() override {
    dialog_starts.push_back(remembered);
    log.push_back("dialog");
    if (answers.empty()) return std::nullopt;
    std::optional<std::string> answer = answers.front();
    answers.erase(answers.begin());
    return answer;
  }

  void SetCaption(std::string_view text) override {
    caption = text;
    log.push_back("caption " + caption);
  }
  void ShowErrorBox(std::string_view text) override {
    boxes.emplace_back(text);
    log.push_back("box " + boxes.back());
  }
  void SetBusy(bool on) override {
    busy += on ? 1 : -1;
    log.push_back(on ? "busy" : "idle");
  }
  char DecimalSeparator() const override { return separator; }
};

}  // namespace zoruka::form::testing
