// The list field's model without a window: wrapping at a width, the line
// arithmetic of the edit control's messages, caret moves, the selection's
// rules, edits within the limit, one level of undo, and edits in a large
// list wrapping only what they touch yet ending as a fresh wrap would.
#include "win32/list_field_model.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace zoruka::win32 {
namespace {

// Widths that make the arithmetic easy to follow: blanks 3, digits 6,
// characters outside the BMP 12, controls 0, anything else 5.
class FixedWidths final : public CharWidths {
 public:
  // The tab test has to come before the control test: a tab is below 0x20 and would otherwise
  // measure 0 instead of 3. CR and LF do fall through to 0, so they add nothing to a line's width.
  int Width(char32_t c) override {
    if (c == U' ') return 3;
    if (c == U'\t') return 3;
    if (c < 0x20) return 0;
    if (c >= U'0' && c <= U'9') return 6;
    if (c > 0xFFFF) return 12;
    return 5;
  }
};

// Comparing the whole vector checks the number of lines as well as where each begins, so a missing
// or extra line fails too.
std::vector<std::size_t> Starts(const ListFieldModel& model) {
  std::vector<std::size_t> starts;
  for (std::size_t line = 0; line < model.LineCount(); ++line) starts.push_back(model.LineStart(line));
  return starts;
}

// Members are initialised in the order they are declared, so the widths must stay above the model
// that is built from them.
struct Fixture {
  FixedWidths widths;
  ListFieldModel model{widths};
  Fixture(std::wstring text, int width) {
    model.SetWrapWidth(width);
    model.SetText(std::move(text));
    // Room for about a billion units, so no edit is cut short unless a test sets a smaller limit
    // of its own, as the limit test does.
    model.SetLimit(1 << 30);
  }
};

// A grinning face, outside the BMP: two UTF-16 units.
#define FACE L"\xD83D\xDE00"

// The starts are offsets in UTF-16 units, not characters, so a face counts as two. A width of 0
// turns wrapping off.
struct WrapCase {
  const wchar_t* text;
  int width;
  std::vector<std::size_t> starts;
  const char* why;
};

TEST(ListFieldModel, WrapsAtTheWidth) {
  // Worked through for "ab cd ef" at 20: "ab cd" would take 5+5+3+5+5 = 23, so "cd" goes down at
  // 3; "cd ef" is 23 again, so "ef" goes down at 6. With the two faces, 5+12 = 17 fits and 29 does
  // not, so the cut falls at 3, after the first pair.
  const WrapCase cases[] = {
      {L"", 20, {0}, "an empty text is one line"},
      {L"abcd", 20, {0}, "exactly the width fits"},
      {L"abcde", 20, {0, 4}, "one more character goes down"},
      {L"abcdefghi", 20, {0, 4, 8}, "a long word is cut where the width ends"},
      {L"abc def", 20, {0, 4}, "the word that does not fit goes down whole"},
      {L"ab cd ef", 20, {0, 3, 6}, "after each blank where the next word does not fit"},
      {L"abcd    e", 20, {0, 8}, "blanks hang past the edge"},
      {L"a" FACE FACE, 20, {0, 3}, "a surrogate pair is never cut"},
      {L"abc", 3, {0, 1, 2}, "narrower than a character: one a line"},
      {L"ab\r\ncd", 0, {0, 4}, "no width: text lines only"},
      {L"ab\r\n", 20, {0, 4}, "a final CR LF is followed by an empty line"},
      {L"\r\n\r\n", 20, {0, 2, 4}, "empty lines"},
      {L"a\rb\nc", 20, {0}, "a lone CR or LF breaks nothing and has no width"},
      {L"abcdefghi\r\nxy", 20, {0, 4, 8, 11}, "wrapped lines, then the next text line"},
  };
  for (const WrapCase& c : cases) {
    Fixture f(c.text, c.width);
    EXPECT_EQ(Starts(f.model), c.starts) << c.why;
  }
}

TEST(ListFieldModel, AMillionDigitLineWrapsIntoManyLines) {
  Fixture f(std::wstring(1000000, L'7'), 60);
  // Ten digits of 6 fill a width of 60, so a million digits make 100000 full lines, the last
  // starting at 999990.
  ASSERT_EQ(f.model.LineCount(), 100000u);
  EXPECT_EQ(f.model.LineStart(99999), 999990u);
  // Typing at its end wraps it again and stays at its end.
  f.model.MoveCaret(f.model.Length(), false);
  f.model.ReplaceSelection(L"8", true, true);
  EXPECT_EQ(f.model.LineCount(), 100001u);
  EXPECT_EQ(f.model.CaretLine(), 100000u);
}

TEST(ListFieldModel, LineArithmeticOfTheMessages) {
  // Display lines: "abcd" "efgh" "i" | "xy" | "".
  Fixture f(L"abcdefghi\r\nxy\r\n", 20);
  // The first CR LF sits at 9 and 10 and the second at 13 and 14, so text starts again at 11, and
  // the empty last line starts at 15, the text's length.
  ASSERT_EQ(Starts(f.model), (std::vector<std::size_t>{0, 4, 8, 11, 15}));
  // Where each line's text ends: at the next wrapped line, or before CR LF.
  const std::size_t ends[] = {4, 8, 9, 13, 15};
  for (std::size_t line = 0; line < 5; ++line) EXPECT_EQ(f.model.LineEnd(line), ends[line]) << line;
  // The line of a character: a wrap point starts the next line; the two
  // units of a CR LF belong to the line they end.
  const std::pair<std::size_t, std::size_t> from_char[] = {{0, 0}, {3, 0}, {4, 1}, {8, 2}, {9, 2},
                                                           {10, 2}, {11, 3}, {14, 3}, {15, 4}};
  // Offset 15 is past the last character and still has a line, the empty one at the end.
  for (const auto& [offset, line] : from_char) EXPECT_EQ(f.model.LineFromChar(offset), line) << offset;
}

// The moves are applied one after another to the same model, so a case can show what one move
// leaves for the next, such as the column kept by Down. The extend flag applies to all of them.
struct MoveCase {
  const wchar_t* text;
  int width;
  std::size_t anchor, caret;
  std::vector<ListFieldModel::Move> moves;
  bool extend;
  std::size_t want_anchor, want_caret;
  const char* why;
};

TEST(ListFieldModel, CaretMoves) {
  using M = ListFieldModel::Move;
  // In the Down cases the lines start at 0, 6 and 10. From 4 the caret first lands at 8, the end
  // of "ab"; the second Down gives 14 and not 12, because the column is the one it set out from.
  // In the page cases each line takes 3 units, so three lines down from 0 is 9 and three up from
  // 12 is 3.
  const MoveCase cases[] = {
      {L"a\r\nb", 0, 1, 1, {M::kRight}, false, 3, 3, "Right steps over CR LF whole"},
      {L"a\r\nb", 0, 3, 3, {M::kLeft}, false, 1, 1, "Left steps over CR LF whole"},
      {L"a" FACE L"b", 0, 3, 3, {M::kLeft}, false, 1, 1, "Left steps over a pair whole"},
      {L"a" FACE L"b", 0, 1, 1, {M::kRight}, false, 3, 3, "Right steps over a pair whole"},
      {L"abcd", 0, 1, 3, {M::kLeft}, false, 1, 1, "Left takes a selection away to its start"},
      {L"abcd", 0, 3, 1, {M::kRight}, false, 3, 3, "Right takes a selection away to its end"},
      {L"abcd", 0, 0, 0, {M::kRight, M::kRight}, true, 0, 2, "Shift+Right extends"},
      {L"abcd", 0, 4, 4, {M::kLeft, M::kLeft}, true, 4, 2, "Shift+Left extends backwards"},
      {L"abcd\r\nab\r\nabcd", 0, 4, 4, {M::kDown}, false, 8, 8, "Down to a shorter line ends there"},
      {L"abcd\r\nab\r\nabcd", 0, 4, 4, {M::kDown, M::kDown}, false, 14, 14, "Down keeps the column it began in"},
      {L"abcd\r\nab\r\nabcd", 0, 13, 13, {M::kUp, M::kUp}, false, 3, 3, "Up keeps the column"},
      {L"abcd", 0, 2, 2, {M::kUp}, false, 2, 2, "Up on the first line"},
      {L"abcdefgh", 20, 6, 6, {M::kHome}, false, 4, 4, "Home: the display line's start"},
      {L"abcdefgh", 20, 1, 1, {M::kEnd}, false, 4, 4, "End: the display line's end"},
      {L"ab\r\ncd", 0, 1, 1, {M::kEnd}, false, 2, 2, "End stops before CR LF"},
      {L"ab\r\ncd", 0, 1, 1, {M::kTextEnd}, true, 1, 6, "Ctrl+Shift+End"},
      {L"ab\r\ncd", 0, 5, 5, {M::kTextHome}, false, 0, 0, "Ctrl+Home"},
      {L"abc def", 0, 0, 0, {M::kWordRight}, false, 4, 4, "Ctrl+Right to the next word"},
      {L"abc def", 0, 7, 7, {M::kWordLeft}, false, 4, 4, "Ctrl+Left to this word's start"},
      {L"abc def", 0, 4, 4, {M::kWordLeft}, false, 0, 0, "Ctrl+Left over blanks to the word before"},
      {L"ab\r\ncd", 0, 4, 4, {M::kWordLeft}, false, 2, 2, "Ctrl+Left stops at a line break"},
      {L"1\r\n2\r\n3\r\n4\r\n5", 0, 0, 0, {M::kPageDown}, false, 9, 9, "Page Down: a page of lines (3)"},
      {L"1\r\n2\r\n3\r\n4\r\n5", 0, 12, 12, {M::kPageUp}, true, 12, 3, "Shift+Page Up"},
  };
  for (const MoveCase& c : cases) {
    Fixture f(c.text, c.width);
    // The first value becomes the anchor and the second the caret, so a case with 3 and 1 starts
    // with a backwards selection.
    f.model.SetSelection(static_cast<long long>(c.anchor), static_cast<long long>(c.caret));
    // The last argument is the number of lines in a page; only the Page Up and Page Down cases
    // depend on it.
    for (const auto move : c.moves) f.model.Apply(move, c.extend, 3);
    EXPECT_EQ(f.model.Anchor(), c.want_anchor) << c.why;
    EXPECT_EQ(f.model.Caret(), c.want_caret) << c.why;
  }
}

TEST(ListFieldModel, EndOfAWrappedLineShowsTheCaretOnThatLine) {
  Fixture f(L"abcdefgh", 20);
  f.model.MoveCaret(1, false);
  f.model.Apply(ListFieldModel::Move::kEnd, false);
  // The offset is also the next line's start; the caret stays on the first.
  EXPECT_EQ(f.model.CaretLine(), 0u);
  EXPECT_EQ(f.model.XOfOffset(0, f.model.Caret()), 20);
  // Left and then Right come back to offset 4, yet now the caret shows on the second line. The
  // offset alone does not settle the caret's line; the move that led there counts too.
  f.model.Apply(ListFieldModel::Move::kLeft, false);
  f.model.Apply(ListFieldModel::Move::kRight, false);
  EXPECT_EQ(f.model.CaretLine(), 1u);
}

TEST(ListFieldModel, ClicksFindTheNearestOffset) {
  Fixture f(L"abcdefgh", 20);  // a 5-pixel character each
  // A click goes to whichever edge of the character is nearer: the first spans 0 to 5, so 2 gives
  // offset 0 and 3 gives offset 1. Clicks left of the line or past its end give its first or last
  // offset.
  const std::pair<int, std::size_t> at_x[] = {{-4, 0}, {0, 0}, {2, 0}, {3, 1}, {7, 1}, {8, 2}, {19, 4}, {99, 4}};
  for (const auto& [x, offset] : at_x) EXPECT_EQ(f.model.OffsetAtX(0, x), offset) << x;
  EXPECT_EQ(f.model.OffsetAtX(1, 99), 8u);
  Fixture pair(L"a" FACE L"b", 0);
  // The face spans 5 to 17 with its middle at 11, so 12 belongs to its far edge, offset 3; offset
  // 2 would split the pair.
  EXPECT_EQ(pair.model.OffsetAtX(0, 12), 3u) << "never inside a pair";
  EXPECT_EQ(pair.model.XOfOffset(0, 3), 17);
}

TEST(ListFieldModel, SelectionFollowsTheSetSelRules) {
  // Start and end are signed because -1 has a meaning of its own in either place.
  struct {
    long long start, end;
    std::size_t anchor, caret;
    const char* why;
  } const cases[] = {
      {0, -1, 0, 6, "0 and -1 select all"},
      {2, 4, 2, 4, "a span"},
      {4, 2, 4, 2, "backwards: the caret at the end given"},
      {3, 99, 3, 6, "past the end: the end"},
      {99, 99, 6, 6, "both past the end"},
      {1, -1, 1, 6, "an end of -1 is the end of the text"},
  };
  for (const auto& c : cases) {
    Fixture f(L"abcdef", 0);
    f.model.SetSelection(c.start, c.end);
    EXPECT_EQ(f.model.Anchor(), c.anchor) << c.why;
    EXPECT_EQ(f.model.Caret(), c.caret) << c.why;
  }
  Fixture f(L"abcdef", 0);
  f.model.SetSelection(1, 4);
  // The end of 0 is ignored when the start is -1: the caret stays at 4, where the selection before
  // ended.
  f.model.SetSelection(-1, 0);
  EXPECT_FALSE(f.model.HasSelection()) << "a start of -1 takes the selection away";
  EXPECT_EQ(f.model.Caret(), 4u) << "and leaves the caret";
  f.model.SelectWordAt(1);
  f.model.SetText(L"one two  three");
  // Offset 5 is inside "two", which spans 4 to 7; the blanks after it are not taken along.
  f.model.SelectWordAt(5);
  EXPECT_EQ(f.model.SelectionStart(), 4u);
  EXPECT_EQ(f.model.SelectionEnd(), 7u);
}

TEST(ListFieldModel, EditsStayWithinTheLimit) {
  // The limit counts the units of the whole text after the edit. Replacing "ab" in "abc" by four
  // characters gives 3-2+4 = 5, which just fits. For "x" and a face there is room for two units;
  // "x" takes one, and the pair does not fit in the other.
  struct {
    const wchar_t* text;
    std::size_t limit;
    long long sel_start, sel_end;
    const wchar_t* typed;
    const wchar_t* result;
    bool cut;
    const char* why;
  } const cases[] = {
      {L"abc", 6, 3, 3, L"xyz", L"abcxyz", false, "up to the limit"},
      {L"abc", 5, 3, 3, L"xyz", L"abcxy", true, "cut at the limit"},
      {L"abc", 5, 0, 2, L"wxyz", L"wxyzc", false, "what is replaced makes room"},
      {L"abc", 3, 3, 3, L"x", L"abc", true, "full"},
      {L"abc", 5, 3, 3, L"x" FACE, L"abcx", true, "never half a pair"},
      {L"abc", 5, 3, 3, L"x\r\ny", L"abcx", true, "never half a CR LF"},
      {L"abcdef", 3, 1, 2, L"", L"acdef", false, "deleting over the limit is allowed"},
  };
  for (const auto& c : cases) {
    Fixture f(c.text, 0);
    // Set after the text, which lets the last case start with six characters under a limit of
    // three.
    f.model.SetLimit(c.limit);
    f.model.SetSelection(c.sel_start, c.sel_end);
    // The result tells whether some of the typed text was left out; what did fit is still
    // inserted.
    EXPECT_EQ(f.model.ReplaceSelection(c.typed), c.cut) << c.why;
    EXPECT_EQ(f.model.Text(), c.result) << c.why;
  }
}

TEST(ListFieldModel, OneLevelOfUndoThatRedoes) {
  Fixture f(L"12\r\n34", 0);
  EXPECT_FALSE(f.model.CanUndo()) << "a text just set has nothing to undo";
  // Typing in a row is one step.
  f.model.MoveCaret(2, false);
  for (const wchar_t* c : {L"5", L"6", L"7"}) f.model.ReplaceSelection(c, true, true);
  EXPECT_EQ(f.model.Text(), L"12567\r\n34");
  EXPECT_TRUE(f.model.Undo());
  EXPECT_EQ(f.model.Text(), L"12\r\n34");
  EXPECT_TRUE(f.model.Undo());
  EXPECT_EQ(f.model.Text(), L"12567\r\n34") << "undoing the undo redoes";
  // Backspaces in a row, over the line break, are one step.
  f.model.SetText(L"12\r\n34");
  f.model.MoveCaret(5, false);
  // The caret starts between 3 and 4. The three steps take the 3, then CR and LF together, then
  // the 2, which leaves "14".
  for (int i = 0; i < 3; ++i) f.model.DeleteBackward();
  EXPECT_EQ(f.model.Text(), L"14");
  f.model.Undo();
  EXPECT_EQ(f.model.Text(), L"12\r\n34");
  // Deletes in a row too, a pair as one character.
  f.model.SetText(L"a" FACE L"bc");
  f.model.MoveCaret(1, false);
  // The first call removes both units of the face, the second the "b".
  f.model.DeleteForward();
  f.model.DeleteForward();
  EXPECT_EQ(f.model.Text(), L"ac");
  f.model.Undo();
  EXPECT_EQ(f.model.Text(), L"a" FACE L"bc");
  // A replaced selection comes back whole, selected.
  f.model.SetText(L"hello world");
  f.model.SetSelection(0, 5);
  f.model.ReplaceSelection(L"bye", true, true);
  f.model.Undo();
  EXPECT_EQ(f.model.Text(), L"hello world");
  EXPECT_EQ(f.model.SelectionStart(), 0u);
  EXPECT_EQ(f.model.SelectionEnd(), 5u);
  // Typing back some of what was typed leaves the rest to undo.
  f.model.SetText(L"");
  f.model.ReplaceSelection(L"a", true, true);
  f.model.ReplaceSelection(L"b", true, true);
  // Had the Backspace begun a step of its own, the Undo below would bring back "ab"; it must
  // shorten the typing step instead, so that Undo removes all of it.
  f.model.DeleteBackward();
  f.model.Undo();
  EXPECT_EQ(f.model.Text(), L"");
  // An edit that may not be undone empties the undo.
  f.model.ReplaceSelection(L"x", false);
  EXPECT_FALSE(f.model.CanUndo());
  EXPECT_TRUE(f.model.Modified());
}

// Edits of every kind at random places of a wrapped text: the lines they
// leave are those a fresh wrap of the resulting text gives.
TEST(ListFieldModel, EditsWrapAsAFreshWrapWould) {
  // A fixed seed makes a failing step come up again on the next run with the same standard
  // library.
  std::mt19937 random(18);
  // Lone CR and LF are here because inserting one next to the other can form a line break, and
  // inserting between them can split one. Thirteen digits are 78 wide against 30, so they are cut
  // over several lines. The empty piece only deletes the selection.
  const std::wstring pieces[] = {L"", L"1", L"\r", L"\n", L"\r\n", L"12 34", L" ", L"abc def ghi\r\n12", FACE,
                                 L"1234567890123"};
  Fixture f(L"12 345\r\n6789 0\r\n\r\nabcdefghijklmnop\r\nq", 30);
  for (int step = 0; step < 3000; ++step) {
    const std::size_t length = f.model.Length();
    const auto a = static_cast<long long>(std::uniform_int_distribution<std::size_t>(0, length)(random));
    const auto b = static_cast<long long>(std::uniform_int_distribution<std::size_t>(0, length)(random));
    // About one step in three selects from a to b, possibly backwards; the others just place the
    // caret at a.
    f.model.SetSelection(a, std::uniform_int_distribution<int>(0, 2)(random) == 0 ? b : a);
    switch (std::uniform_int_distribution<int>(0, 3)(random)) {
      case 0: f.model.DeleteBackward(); break;
      case 1: f.model.DeleteForward(); break;
      case 2: f.model.Undo(); break;
      // The upper bound of 9 is the last index of the ten pieces and must change with them.
      default: f.model.ReplaceSelection(pieces[std::uniform_int_distribution<std::size_t>(0, 9)(random)]); break;
    }
    Fixture fresh(f.model.Text(), 30);
    // An assertion rather than an expectation, since each step builds on the model the one before
    // left, and a wrong line would make the later steps fail as well.
    ASSERT_EQ(Starts(f.model), Starts(fresh.model)) << "step " << step;
  }
}

TEST(ListFieldModel, TypingInTheMiddleOfTheLargestListMovesTheLinesAfter) {
  constexpr std::size_t kLines = 2097152;
  std::wstring text;
  text.reserve(kLines * 9);
  // Seven digits are 42 wide, or 48 with the one typed below, so at 100 no line wraps and each
  // starts at 9 times its index. The last CR LF adds the empty line at the end.
  for (std::size_t i = 0; i < kLines; ++i) text += L"1234567\r\n";
  Fixture f(std::move(text), 100);
  ASSERT_EQ(f.model.LineCount(), kLines + 1);
  const std::size_t middle = kLines / 2 * 9 + 3;
  f.model.MoveCaret(middle, false);
  f.model.ReplaceSelection(L"8", true, true);
  EXPECT_EQ(f.model.LineStart(kLines / 2), kLines / 2 * 9);
  // The edited line keeps its start, and the lines after it move on by the one unit typed.
  EXPECT_EQ(f.model.LineStart(kLines / 2 + 1), (kLines / 2 + 1) * 9 + 1);
  EXPECT_EQ(f.model.LineStart(kLines), kLines * 9 + 1);
  f.model.ReplaceSelection(L"\r\n", true, true);
  EXPECT_EQ(f.model.LineCount(), kLines + 2);
  // The caret was at middle + 1 after the digit, and CR LF takes two units more, so the rest of
  // the split line starts at middle + 3.
  EXPECT_EQ(f.model.LineStart(kLines / 2 + 1), middle + 3);
  EXPECT_EQ(f.model.LineStart(kLines + 1), kLines * 9 + 3);
  // The digit and the line break were both typed in a row, so one Undo takes back the two and the
  // starts return to multiples of 9.
  f.model.Undo();
  EXPECT_EQ(f.model.LineCount(), kLines + 1);
  EXPECT_EQ(f.model.LineStart(kLines), kLines * 9);
}

}  // namespace
}  // namespace zoruka::win32
