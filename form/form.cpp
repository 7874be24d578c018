#include "form/form.h"

#include <optional>

#include "listio/file_loading.h"
#include "listio/input_sum.h"
#include "summation/failures.h"

namespace zoruka::form {

namespace {

// The busy indicator for as long as it lives. It ends before the error box
// comes up, since a failure leaves the command through it.
class Busy {
 public:
  explicit Busy(FormView& view) : view_(view) { view_.SetBusy(true); }
  ~Busy() { view_.SetBusy(false); }
  Busy(const Busy&) = delete;
  Busy& operator=(const Busy&) = delete;

 private:
  FormView& view_;
};

}  // namespace

void RunCommand(FormView& view, const std::function<void()>& command) {
  try {
    command();
  } catch (const Exception& failure) {
    view.ShowErrorBox(ErrorBoxText(failure));
  }
}

void Form::SumIntoTotal() {
  const Busy busy(view_);
  // The text lines, summed as zoruka-sum sums a file, so that both give one
  // total for one text.
  const std::string total = listio::SumText(view_.ListLines(), view_.DecimalSeparator());
  if (view_.TotalText() != total) view_.SetTotalText(total);
}

void Form::PasteClipboard() {
  const Busy busy(view_);
  view_.SetListText(view_.ClipboardText(), Caret::kAtEnd);
}

void Form::CopyWholeTotal() {
  view_.SelectWholeTotal();
  // A copy of an empty selection is no copy, as with a field's own Copy;
  // an empty text would instead take away whatever the clipboard held.
  const std::string text = view_.TotalText();
  if (!text.empty()) view_.SetClipboardText(text);
}

void Form::OpenChosenFile() {
  const std::optional<std::string> chosen = view_.AskFileToOpen();
  if (chosen) LoadFile(*chosen);
}

void Form::LoadFile(std::string_view path) {
  const Busy busy(view_);
  view_.RememberFileName(path);
  const std::string text = view_.FileText(listio::LoadListFile(std::string(path)));
  // The same text again leaves the field alone, caret and scroll position
  // included.
  if (text != view_.ListText()) view_.SetListText(text, Caret::kAtStart);
  view_.SetCaption(path);
}

void Form::RunCalculation(const std::function<void()>& step) {
  try {
    step();
  } catch (const Exception& failure) {
    // The box as for any command; once it is gone, the line it speaks of is
    // shown selected, and the focus is left where the user had it. The busy
    // indicator ended with the step.
    view_.ShowErrorBox(ErrorBoxText(failure));
    if (failure.Line() != 0) view_.SelectListLine(failure.Line());
  }
}

}  // namespace zoruka::form
