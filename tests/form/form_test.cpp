// The window's commands over a view with no toolkit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "form/form.h"
#include "listio/file_loading.h"
#include "listio/input_file.h"
#include "listio/input_sum.h"
#include "summation/failures.h"
#include "tests/form/fake_view.h"

namespace zoruka::form {
namespace {

using testing::FakeView;
using Log = std::vector<std::string>;

// The error box's text for `text` summed directly, and the line it names.
struct SumFailure {
  std::string box;
  std::size_t line;
};

SumFailure FailureOf(std::string_view text, char separator) {
  try {
    listio::SumText(text, separator);
  } catch (const Exception& failure) {
    return {ErrorBoxText(failure), failure.Line()};
  }
  ADD_FAILURE() << "no failure for " << text;
  return {};
}

// A list's total is what zoruka-sum gives for the same lines, read with the
// view's separator as it stands when the command runs.
struct TotalCase {
  const char* name;
  std::string list;
  char separator;
};

class CalculateTotal : public ::testing::TestWithParam<TotalCase> {};

TEST_P(CalculateTotal, WritesWhatTheLinesSumTo) {
  FakeView view;
  view.list = GetParam().list;
  view.separator = GetParam().separator;
  Form form(view);

  form.Calculate();

  EXPECT_EQ(view.total, listio::SumText(view.ListLines(), GetParam().separator));
  EXPECT_NE(view.total, "0.0");
  EXPECT_EQ(view.total_sets, 1);
  EXPECT_TRUE(view.boxes.empty());
  EXPECT_EQ(view.log, (Log{"busy", "total " + view.total, "idle"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lists, CalculateTotal,
    ::testing::Values(TotalCase{"CrLfLines", "1\r\n2\r\n3", '.'}, TotalCase{"Fractions", "0.1\r\n0.2\r\n", '.'},
                      // With "." these lines would fail: the view's separator is the one read.
                      TotalCase{"CommaSeparator", "1,5\r\n2,25", ','},
                      TotalCase{"Exponent", "1e3\r\n-0.5", '.'}),
    [](const ::testing::TestParamInfo<TotalCase>& param_info) { return std::string(param_info.param.name); });

TEST(Calculate, TheSameTotalLeavesTheFieldAlone) {
  FakeView view;
  view.list = "1\r\n2\r\n3";
  Form form(view);
  form.Calculate();
  ASSERT_EQ(view.total_sets, 1);

  form.Calculate();
  EXPECT_EQ(view.total_sets, 1);

  view.list = "4";
  form.Calculate();
  EXPECT_EQ(view.total_sets, 2);
  EXPECT_EQ(view.total, listio::SumText("4", '.'));
}

// A failure on a line: the box first, and once it is gone the line it names
// is selected; the busy indicator ended before the box came up; the total
// stays as it was.
struct FailingLineCase {
  const char* name;
  std::string list;
  std::size_t line;
};

class CalculateFailing : public ::testing::TestWithParam<FailingLineCase> {};

TEST_P(CalculateFailing, SelectsTheLineAfterTheBox) {
  FakeView view;
  view.list = GetParam().list;
  view.total = "7";
  Form form(view);

  form.Calculate();

  const SumFailure expected = FailureOf(view.ListLines(), '.');
  ASSERT_EQ(expected.line, GetParam().line);
  EXPECT_EQ(view.log, (Log{"busy", "idle", "box " + expected.box, "select " + std::to_string(GetParam().line)}));
  EXPECT_EQ(view.total, "7");
  EXPECT_EQ(view.total_sets, 0);
  EXPECT_EQ(view.busy, 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, CalculateFailing,
                         ::testing::Values(FailingLineCase{"FirstLine", "abc", 1},
                                           FailingLineCase{"MiddleLine", "1\r\n2\r\nx3\r\n4", 3},
                                           FailingLineCase{"Overflow", "1\r\n2\r\n1e99999", 3},
                                           FailingLineCase{"FullWidthDigits", "1\r\n１２", 2},
                                           FailingLineCase{"OtherSeparator", "1\r\n1,5", 2}),
                         [](const ::testing::TestParamInfo<FailingLineCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A view that fails as the command reads the list: a failure on no line
// selects nothing.
class FailingListView : public FakeView {
 public:
  std::string ListLines() const override { throw EInvalidOperation(std::string(msg::kMemoTooLarge)); }
};

TEST(Calculate, FailureOnNoLineSelectsNothing) {
  FailingListView view;
  Form form(view);
  form.Calculate();
  EXPECT_EQ(view.log, (Log{"busy", "idle", "box " + std::string(msg::kMemoTooLarge) + "."}));
}

// A front end's handlers call the steps and leave the failure to whoever
// runs them: no box, and the busy indicator has ended.
TEST(Steps, LetTheFailureEscape) {
  FakeView view;
  view.list = "1\r\nabc";
  Form form(view);
  EXPECT_THROW(form.SumIntoTotal(), EConvertError);
  EXPECT_THROW(form.LoadFile("/nonexistent/list.txt"), EFOpenError);
  EXPECT_EQ(view.log, (Log{"busy", "idle", "busy", "remember /nonexistent/list.txt", "idle"}));
  EXPECT_EQ(view.remembered, "/nonexistent/list.txt");
}

// A handler run as Calculate runs its own step.
TEST(Calculate, RunsAFrontEndsHandlerTheSameWay) {
  FakeView view;
  view.list = "1\r\nabc";
  Form form(view);
  form.RunCalculation([&] { form.SumIntoTotal(); });
  EXPECT_EQ(view.log, (Log{"busy", "idle", "box " + FailureOf("1\nabc", '.').box, "select 2"}));
}

TEST(Paste, ReplacesTheListWithTheClipboardsText) {
  // No line break is changed on the way.
  for (const std::string text : {"1\r\n2", "1\n2\r3\r\n", "１２\nｶﾅ"}) {
    FakeView view;
    view.list = "5\r\n6";
    view.clipboard = text;
    Form form(view);

    form.Paste();

    EXPECT_EQ(view.list, text);
    EXPECT_EQ(view.caret, Caret::kAtEnd);
    EXPECT_EQ(view.log, (Log{"busy", "list", "idle"}));
    EXPECT_EQ(view.clipboard, text);
    EXPECT_EQ(view.total, "0.0");
  }
}

TEST(Paste, ClipboardWithoutTextEmptiesTheList) {
  FakeView view;
  view.list = "5\r\n6";
  Form form(view);
  form.Paste();
  EXPECT_EQ(view.list, "");
  EXPECT_EQ(view.list_sets, 1);
  EXPECT_FALSE(view.clipboard.has_value());
}

TEST(CopyTotal, SelectsTheWholeTotalAndCopiesIt) {
  FakeView view;
  view.total = "1.23456789012346E+20";
  view.clipboard = "stale";
  Form form(view);
  form.CopyTotal();
  EXPECT_EQ(view.log, (Log{"select total", "clipboard 1.23456789012346E+20"}));
}

TEST(CopyTotal, EmptyTotalLeavesTheClipboard) {
  FakeView view;
  view.total = "";
  view.clipboard = "kept";
  Form form(view);
  form.CopyTotal();
  EXPECT_EQ(view.clipboard, "kept");
  EXPECT_EQ(view.log, (Log{"select total"}));
}

class OpenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("form_test_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const char* name, std::string_view bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string Missing() const { return (dir_ / "missing.txt").string(); }

  std::filesystem::path dir_;
  FakeView view_;
  Form form_{view_};
};

TEST_F(OpenTest, LoadsTheChosenFileAndShowsItsPath) {
  const std::string path = Write("numbers.txt", "1\n2\r3\r\n");
  view_.answers = {path};
  form_.Open();
  EXPECT_EQ(view_.list, "1\r\n2\r\n3\r\n");
  EXPECT_EQ(view_.caret, Caret::kAtStart);
  EXPECT_EQ(view_.caption, path);
  EXPECT_EQ(view_.remembered, path);
  EXPECT_EQ(view_.log, (Log{"dialog", "busy", "remember " + path, "list", "caption " + path, "idle"}));
  EXPECT_EQ(view_.dialog_starts, (Log{""}));
}

TEST_F(OpenTest, CancelChangesNothing) {
  view_.list = "5";
  view_.answers = {std::nullopt};
  form_.Open();
  EXPECT_EQ(view_.log, (Log{"dialog"}));
  EXPECT_EQ(view_.remembered, "");
}

TEST_F(OpenTest, TheSameTextLeavesTheListAlone) {
  const std::string same = Write("same.txt", "1\n2\r3\r\n");
  view_.list = "1\r\n2\r\n3\r\n";
  view_.caret = Caret::kAtEnd;
  view_.answers = {same};
  form_.Open();
  EXPECT_EQ(view_.list_sets, 0);
  EXPECT_EQ(view_.caret, Caret::kAtEnd);
  // The caption shows the path all the same.
  EXPECT_EQ(view_.caption, same);
}

// The name is remembered before the file is opened: the next dialog starts
// from a path that failed, while the list and the caption stay as they were.
TEST_F(OpenTest, RemembersTheNameWhenTheOpenFails) {
  const std::string good = Write("good.txt", "8\n");
  view_.answers = {good, Missing(), std::nullopt};
  form_.Open();
  ASSERT_EQ(view_.list, "8\r\n");

  form_.Open();
  EXPECT_EQ(view_.boxes, (Log{FormatMessage(msg::kFileOpenError, {Missing()}) + "."}));
  EXPECT_EQ(view_.list, "8\r\n");
  EXPECT_EQ(view_.caption, good);
  EXPECT_EQ(view_.remembered, Missing());
  EXPECT_EQ(view_.busy, 0);

  form_.Open();
  EXPECT_EQ(view_.dialog_starts, (Log{"", good, Missing()}));
}

// A dropped file opens as a chosen one, and a failing one is remembered
// for the dialog too.
TEST_F(OpenTest, ADroppedFileOpensAsAChosenOne) {
  const std::string path = Write("dropped.txt", "4\r\n");
  form_.OpenFile(path);
  EXPECT_EQ(view_.list, "4\r\n");
  EXPECT_EQ(view_.caption, path);

  form_.OpenFile(Missing());
  EXPECT_EQ(view_.boxes.size(), 1u);
  EXPECT_EQ(view_.list, "4\r\n");
  view_.answers = {std::nullopt};
  form_.Open();
  EXPECT_EQ(view_.dialog_starts, (Log{Missing()}));
}

TEST(RunCommand, AFailureEndsInTheErrorBox) {
  FakeView view;
  bool after = false;
  RunCommand(view, [&] {
    throw EConvertError(FormatMessage(msg::kInvalidFloat, {"x"}));
    after = true;
  });
  EXPECT_FALSE(after);
  EXPECT_EQ(view.boxes, (Log{"'x' は浮動小数点数ではありません."}));
}

}  // namespace
}  // namespace zoruka::form
