/*
 * A multi-line text field that answers the edit control's messages but keeps its text, wrapping,
 * selection and undo in a ListFieldModel. ListFieldProc makes a ListField at WM_NCCREATE, passes
 * later messages to Receive and deletes it at WM_NCDESTROY. Receive runs Handle and compares the
 * model before and after, to tell screen readers what changed. Edits by the user go through
 * Edited, which notifies the parent; edits and caret moves end in Refresh, which sets the scroll
 * bar and asks for a repaint. FontWidths gives wrapping, caret and painting the same advances.
 */
#include "win32/list_field.h"

#include <imm.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cwchar>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "win32/clipboard.h"
#include "win32/list_field_accessible.h"
#include "win32/list_field_model.h"

namespace zoruka::win32 {
namespace {

// Space between the border and the text, left and right, in pixels.
constexpr int kMargin = 2;
// The most a multi-line edit control takes when its limit is set to 0.
constexpr std::size_t kLargestLimit = 0x7FFFFFFE;
constexpr UINT_PTR kDragTimer = 1;

// The ids start at 1, because TrackPopupMenu returns 0 when the menu is dismissed without a
// choice.
enum MenuItem : UINT { kUndo = 1, kCut, kCopy, kPaste, kDelete, kSelectAll };

// The advances of the font's characters, asked of the font 256 at a time
// as they are first met, so that measuring a text costs a table look-up a
// character. Painting gives ExtTextOutW these same advances, so the caret
// and the glyphs never disagree.
class FontWidths final : public CharWidths {
 public:
  FontWidths() : dc_(CreateCompatibleDC(nullptr)) {}
  ~FontWidths() override { DeleteDC(dc_); }
  FontWidths(const FontWidths&) = delete;
  FontWidths& operator=(const FontWidths&) = delete;

  void SetFont(HFONT font) {
    // Null stands for the system font here and in Paint alike; if the two chose differently, the
    // advances would belong to another font than the glyphs.
    SelectObject(dc_, font != nullptr ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
    // The cached widths belong to the old font. Lines already broken by them stay as they are
    // until the model wraps again, which is why WM_SETFONT calls Rewrap after this.
    for (auto& block : blocks_) block.reset();
    astral_.clear();
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc_, &metrics);
    // At least 1, because VisibleLines, LineAtY and PlaceCaret divide by the line height.
    line_height_ = std::max<int>(metrics.tmHeight, 1);
    // The edit control's tab stops are 32 dialog units apart, 8 average
    // characters; a tab here is that wide wherever it stands.
    tab_width_ = std::max<int>(metrics.tmAveCharWidth, 1) * 8;
  }
  int LineHeight() const { return line_height_; }

  int Width(char32_t c) override {
    // Tested before the control characters, since a tab is one of them and would get width 0.
    if (c == U'\t') return tab_width_;
    if (c < 0x20 || c == 0x7F) return 0;
    // Beyond 0xFFFF the character is measured as its surrogate pair. For U+1F600, 0x1F600 -
    // 0x10000 is 0xF600; its upper ten bits are 0x3D and its lower ten 0x200, so the pair is
    // 0xD83D, 0xDE00. A map holds these widths, as tables for the whole range would stay nearly
    // empty.
    if (c > 0xFFFF) {
      const auto found = astral_.find(c);
      if (found != astral_.end()) return found->second;
      const wchar_t pair[2] = {static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10)),
                               static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF))};
      SIZE size{};
      GetTextExtentPoint32W(dc_, pair, 2, &size);
      return astral_[c] = size.cx;
    }
    // The high byte picks the block and the low byte the entry: U+3042 is entry 0x42 of block
    // 0x30, and the first character met there fetches 0x3000 to 0x30FF.
    auto& block = blocks_[c >> 8];
    if (!block) {
      block = std::make_unique<std::array<int, 256>>();
      const UINT first = static_cast<UINT>(c & ~char32_t{0xFF});
      // When the font gives no widths, half a line height stands in for the whole block, so its
      // characters do not fall together at one point.
      if (!GetCharWidth32W(dc_, first, first + 255, block->data())) block->fill(line_height_ / 2);
    }
    return (*block)[c & 0xFF];
  }

 private:
  HDC dc_;
  std::array<std::unique_ptr<std::array<int, 256>>, 256> blocks_;
  std::unordered_map<char32_t, int> astral_;
  int line_height_ = 16;
  int tab_width_ = 64;
};

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

class ListField final : public ListFieldView {
 public:
  // model_ is built on widths_ and refers to it for measuring, so widths_ must stay declared
  // before model_. SetFont gives the widths a font until WM_SETFONT brings one.
  explicit ListField(HWND window) : window_(window), model_(widths_), accessible_(*this) { widths_.SetFont(nullptr); }

  // A message from the system or a program: a screen reader hears of what
  // it changed once it is handled, however many edits it made.
  LRESULT Receive(UINT message, WPARAM wparam, LPARAM lparam);
  // Does the work without the announcement. Keys and menu call it directly to reuse another
  // message's case, as Shift+Delete does with WM_CUT, and creation calls it to set the first text.
  LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);

  // What the accessible object asks.
  HWND Window() const override { return window_; }
  const ListFieldModel& Model() const override { return model_; }
  std::size_t FirstVisibleLine() const override { return first_line_; }
  int LineHeight() const override { return widths_.LineHeight(); }
  // The character's upper left corner in client pixels; a line above the first visible one gives a
  // negative y. The product is formed in 64 bits and held to half the int range, since a long text
  // times the line height can pass an int.
  POINT PointOf(std::size_t line, std::size_t offset) const override {
    const long long row = static_cast<long long>(line) - static_cast<long long>(first_line_);
    const int y = static_cast<int>(std::clamp<long long>(row * widths_.LineHeight(), INT_MIN / 2, INT_MAX / 2));
    return POINT{kMargin + model_.XOfOffset(line, offset), y};
  }
  std::size_t OffsetAt(POINT client) const override { return model_.OffsetAtX(LineAtY(client.y), client.x - kMargin); }
  void Select(std::size_t anchor, std::size_t caret) override {
    model_.SetSelection(static_cast<long long>(anchor), static_cast<long long>(caret));
    ScrollCaretIntoView();
  }
  // 0 to -1 selects the whole text, as in EM_SETSEL, so the new text replaces it in one edit and
  // the parent is notified as after a paste.
  void ReplaceAll(std::wstring_view text) override {
    model_.SetSelection(0, -1);
    Edited([&] { return model_.ReplaceSelection(text); });
  }
  void ScrollToLine(std::size_t line, bool top) override {
    const std::size_t visible = VisibleLines();
    ScrollTo(top ? line : (line + 1 > visible ? line + 1 - visible : 0));
  }
  // Counts lines that fit whole: a height of 100 with lines of 16 gives 6, though Paint also draws
  // the part of a seventh. Never below 1, so that paging still moves in a very low window.
  std::size_t VisibleLines() const override {
    RECT client{};
    GetClientRect(window_, &client);
    return static_cast<std::size_t>(std::max<long>(client.bottom / widths_.LineHeight(), 1));
  }

 private:
  // SendMessageW returns only after the parent has handled the notification, and the parent may
  // send messages back to the field meanwhile. The state must be consistent before each call.
  void Notify(WORD code) {
    SendMessageW(GetParent(window_), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window_), code),
                 reinterpret_cast<LPARAM>(window_));
  }
  void ScrollTo(std::size_t first);
  void ScrollCaretIntoView();
  void Refresh();
  void PlaceCaret();
  void Paint(HDC target, const RECT& client);
  void DrawRun(HDC dc, int x, int y, std::size_t from, std::size_t to, bool selected);
  std::size_t LineAtY(int y) const;
  void ClickAt(int x, int y, bool extend);
  // An edit by the user or a program: the parent hears of it as of an edit
  // control's, and the caret stays in sight.
  template <typename Edit>
  void Edited(Edit edit);
  void Copy();
  void Paste();
  void ContextMenu(int x, int y);
  void KeyDown(WPARAM key);
  void Char(wchar_t c);

  HWND window_;
  FontWidths widths_;
  ListFieldModel model_;
  // Lent by the sender of WM_SETFONT and never deleted here; null means the system font.
  HFONT font_ = nullptr;
  // The line at the top. Paging may set it too high for a moment; Refresh brings it back into
  // range.
  std::size_t first_line_ = 0;
  bool focused_ = false;
  bool dragging_ = false;
  int drag_y_ = 0;
  int wheel_rest_ = 0;
  wchar_t pending_high_ = 0;  // the first half of a pair typed as two WM_CHARs
  std::vector<wchar_t> draw_text_;
  std::vector<INT> draw_dx_;
  ListFieldAccessible accessible_;
  int depth_ = 0;  // of Receive within Receive
};

LRESULT ListField::Receive(UINT message, WPARAM wparam, LPARAM lparam) {
  // A parent that answers a notification with a message to this field causes a Receive inside this
  // one. The inner call stays silent, and the outermost compares with the state taken here, so the
  // sum is announced once.
  const unsigned long long revision = model_.Revision();
  const std::size_t anchor = model_.Anchor();
  const std::size_t caret = model_.Caret();
  ++depth_;
  const LRESULT result = Handle(message, wparam, lparam);
  --depth_;
  if (depth_ == 0) {
    const bool text = model_.Revision() != revision;
    const bool selection = model_.Anchor() != anchor || model_.Caret() != caret;
    if (text || selection) accessible_.Changed(text, selection);
  }
  return result;
}

void ListField::ScrollTo(std::size_t first) {
  const std::size_t count = model_.LineCount();
  const std::size_t visible = VisibleLines();
  // Keeps the last page full: 100 lines with 10 visible start at 90 at most, and a text that fits
  // starts at 0.
  const std::size_t last_first = count > visible ? count - visible : 0;
  first = std::min(first, last_first);
  if (first == first_line_) return;
  first_line_ = first;
  Refresh();
}

void ListField::ScrollCaretIntoView() {
  const std::size_t line = model_.CaretLine();
  const std::size_t visible = VisibleLines();
  if (line < first_line_) {
    first_line_ = line;
  } else if (line >= first_line_ + visible) {
    first_line_ = line - visible + 1;
  }
  Refresh();
}

// Brings the window in line with the model. Whatever changes text, wrapping or selection has to
// end here, or the scroll bar, the caret and the picture keep the old state.
void ListField::Refresh() {
  const std::size_t count = model_.LineCount();
  const std::size_t visible = VisibleLines();
  first_line_ = std::min(first_line_, count > visible ? count - visible : 0);
  // 32-bit positions: the scroll bar's range is an int.
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  // nMax is the last line, and the thumb stops at nMax - nPage + 1: for 100 lines with 10 visible,
  // 99 - 10 + 1 = 90, the same limit as in ScrollTo. The model must count one line even for an
  // empty text, or count - 1 would wrap.
  info.nMax = static_cast<int>(std::min<std::size_t>(count - 1, INT_MAX));
  info.nPage = static_cast<UINT>(std::min<std::size_t>(visible, INT_MAX));
  info.nPos = static_cast<int>(std::min<std::size_t>(first_line_, INT_MAX));
  SetScrollInfo(window_, SB_VERT, &info, TRUE);
  InvalidateRect(window_, nullptr, FALSE);
  PlaceCaret();
}

void ListField::PlaceCaret() {
  // A message queue has a single caret, so without the focus it may belong to another window.
  if (!focused_) return;
  const std::size_t line = model_.CaretLine();
  const int height = widths_.LineHeight();
  // Lines above the first visible one put it above the field, out of sight.
  const long long row = static_cast<long long>(line) - static_cast<long long>(first_line_);
  // Clamped before the multiplication, so that the product fits an int; row -1 is enough to hide
  // the caret.
  const int y = static_cast<int>(std::clamp<long long>(row, -1, INT_MAX / height - 1)) * height;
  const int x = kMargin + model_.XOfOffset(line, model_.Caret());
  SetCaretPos(x, y);
  // The input method's window follows the caret, in the field's font.
  if (const HIMC context = ImmGetContext(window_)) {
    COMPOSITIONFORM form{};
    form.dwStyle = CFS_POINT;
    form.ptCurrentPos = POINT{x, y};
    ImmSetCompositionWindow(context, &form);
    LOGFONTW font{};
    if (font_ != nullptr && GetObjectW(font_, sizeof font, &font) != 0) ImmSetCompositionFontW(context, &font);
    ImmReleaseContext(window_, context);
  }
}

// Draws the units from `from` up to, but not including, `to`. A selected run leaves its colours in
// the context, and Paint sets them back.
void ListField::DrawRun(HDC dc, int x, int y, std::size_t from, std::size_t to, bool selected) {
  if (from >= to) return;
  const std::wstring& text = model_.Text();
  draw_text_.clear();
  draw_dx_.clear();
  int width = 0;
  for (std::size_t p = from; p < to; ++p) {
    const wchar_t c = text[p];
    // Breaks, controls and tabs show as blank room of their width.
    const bool blank = c < 0x20 || c == 0x7F;
    draw_text_.push_back(blank ? L' ' : c);
    // A pair's advance goes on its first half.
    const bool second_half = p > from && IsHighSurrogate(text[p - 1]) && !IsHighSurrogate(c) && c >= 0xDC00 && c <= 0xDFFF;
    // ExtTextOutW needs one advance for each UTF-16 unit, so a pair 20 pixels wide goes in as 20
    // and 0 and is not counted twice.
    const int dx = second_half ? 0 : model_.WidthAt(p);
    draw_dx_.push_back(dx);
    width += dx;
  }
  if (selected) {
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
  }
  const RECT box{x, y, x + width, y + widths_.LineHeight()};
  // ETO_OPAQUE fills the box, so that selected tabs and blanks show the highlight too. Unselected
  // runs leave the background brush in sight.
  ExtTextOutW(dc, x, y, selected ? ETO_OPAQUE : 0, &box, draw_text_.data(), static_cast<UINT>(draw_text_.size()),
              draw_dx_.data());
}

void ListField::Paint(HDC target, const RECT& client) {
  const int width = client.right - client.left;
  const int height = client.bottom - client.top;
  if (width <= 0 || height <= 0) return;
  // Drawn whole into memory, then copied: no flicker.
  const HDC dc = CreateCompatibleDC(target);
  const HBITMAP bitmap = CreateCompatibleBitmap(target, width, height);
  const HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  const HGDIOBJ old_font = SelectObject(dc, font_ != nullptr ? font_ : GetStockObject(SYSTEM_FONT));
  // The parent chooses the colours, as for an edit control (a disabled one
  // asks as static text does); the system's colours otherwise.
  const bool enabled = IsWindowEnabled(window_) != 0;
  // Set before the parent is asked, so that a parent that returns just a brush still leaves usable
  // colours.
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(GetParent(window_), enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC,
                                                     reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(window_)));
  if (brush == nullptr) brush = GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE);
  // Set again after the parent's answer, so a disabled field is grey whatever colour the parent
  // chose.
  if (!enabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  FillRect(dc, &client, brush);
  SetBkMode(dc, TRANSPARENT);
  const COLORREF text_colour = GetTextColor(dc);
  const COLORREF back_colour = GetBkColor(dc);
  const int line_height = widths_.LineHeight();
  const std::size_t sel_start = model_.SelectionStart();
  const std::size_t sel_end = model_.SelectionEnd();
  const std::size_t count = model_.LineCount();
  // Stops at the bottom edge, so the cost follows the height of the field and not the length of
  // the text.
  for (std::size_t line = first_line_, row = 0; line < count && static_cast<int>(row) * line_height < height;
       ++line, ++row) {
    const int y = static_cast<int>(row) * line_height;
    const std::size_t begin = model_.LineStart(line);
    const std::size_t end = model_.LineEnd(line);
    // Splits the line into the parts before, in and after the selection. For a line from 10 to 20
    // and a selection from 15 to 40, a is 15 and b is 20, so the last part is empty. Outside the
    // selection a equals b, and DrawRun skips the middle part.
    const std::size_t a = std::clamp(sel_start, begin, end);
    const std::size_t b = std::clamp(sel_end, begin, end);
    int x = kMargin;
    DrawRun(dc, x, y, begin, a, false);
    x += model_.XOfOffset(line, a);
    SetBkMode(dc, OPAQUE);
    DrawRun(dc, x, y, a, b, true);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, text_colour);
    SetBkColor(dc, back_colour);
    x = kMargin + model_.XOfOffset(line, b);
    DrawRun(dc, x, y, b, end, false);
  }
  BitBlt(target, 0, 0, width, height, dc, 0, 0, SRCCOPY);
  // The old objects go back first, because a bitmap still selected into a context cannot be
  // deleted.
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

std::size_t ListField::LineAtY(int y) const {
  const int height = widths_.LineHeight();
  // Rounds down for negative y as well, where plain division would give row 0. With lines of 16, y
  // = -1 gives (-1 - 15) / 16 = -1 and y = -17 gives -2, so a drag above the field reaches the
  // lines above the first visible one.
  const long long row = y >= 0 ? y / height : (y - height + 1) / height;
  const long long line = static_cast<long long>(first_line_) + row;
  return static_cast<std::size_t>(std::clamp<long long>(line, 0, static_cast<long long>(model_.LineCount()) - 1));
}

void ListField::ClickAt(int x, int y, bool extend) {
  const std::size_t line = LineAtY(y);
  const std::size_t offset = model_.OffsetAtX(line, x - kMargin);
  // Where a line wraps, one offset is both its end and the start of the next line. at_end keeps
  // the caret on the line that was clicked instead of letting it jump down.
  const bool at_end = line + 1 < model_.LineCount() && model_.LineStart(line + 1) == offset;
  model_.MoveCaret(offset, extend, at_end);
  ScrollCaretIntoView();
}

template <typename Edit>
void ListField::Edited(Edit edit) {
  // The order follows the edit control: EN_UPDATE before the field is redrawn, EN_CHANGE after the
  // edit. A true result from `edit` adds EN_MAXTEXT.
  const bool cut = edit();
  Notify(EN_UPDATE);
  ScrollCaretIntoView();
  Notify(EN_CHANGE);
  if (cut) Notify(EN_MAXTEXT);
}

void ListField::Copy() {
  if (!model_.HasSelection()) return;
  const std::size_t start = model_.SelectionStart();
  SetClipboardUnicodeText(window_, std::wstring_view(model_.Text()).substr(start, model_.SelectionEnd() - start));
}

void ListField::Paste() {
  // The clipboard is closed again before Edited runs, so the parent's handlers can open it.
  // Without text there is no edit, and the selection stays.
  const std::wstring text = ClipboardUnicodeText(window_);
  if (!text.empty()) Edited([&] { return model_.ReplaceSelection(text); });
}

void ListField::ContextMenu(int x, int y) {
  // The edit control's menu, in the words a Japanese Windows gives it.
  const HMENU menu = CreatePopupMenu();
  if (menu == nullptr) return;
  const bool selected = model_.HasSelection();
  const auto item = [&](UINT id, const wchar_t* text, bool enabled) {
    AppendMenuW(menu, enabled ? MF_STRING : static_cast<UINT>(MF_STRING | MF_GRAYED), id, text);
  };
  item(kUndo, L"元に戻す(&U)", model_.CanUndo());
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  item(kCut, L"切り取り(&T)", selected);
  item(kCopy, L"コピー(&C)", selected);
  item(kPaste, L"貼り付け(&P)", IsClipboardFormatAvailable(CF_UNICODETEXT) != 0);
  item(kDelete, L"削除(&D)", selected);
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  // Greyed when the whole text is selected already, and so in an empty field too, where start, end
  // and length are all 0.
  item(kSelectAll, L"すべて選択(&A)", !(model_.SelectionStart() == 0 && model_.SelectionEnd() == model_.Length()));
  if (x == -1 && y == -1) {
    // From the keyboard: at the caret.
    POINT caret{};
    GetCaretPos(&caret);
    caret.y += widths_.LineHeight();
    ClientToScreen(window_, &caret);
    x = caret.x;
    y = caret.y;
  }
  const auto chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, window_, nullptr));
  DestroyMenu(menu);
  // A choice runs as the message a program would send, so the menu shares that message's checks. A
  // dismissed menu gives 0 and falls to the default.
  switch (chosen) {
    case kUndo: Handle(EM_UNDO, 0, 0); break;
    case kCut: Handle(WM_CUT, 0, 0); break;
    case kCopy: Handle(WM_COPY, 0, 0); break;
    case kPaste: Handle(WM_PASTE, 0, 0); break;
    case kDelete: Handle(WM_CLEAR, 0, 0); break;
    case kSelectAll: Handle(EM_SETSEL, 0, -1); break;
    default: break;
  }
}

void ListField::KeyDown(WPARAM key) {
  using Move = ListFieldModel::Move;
  // A key that is down sets the top bit, which makes the SHORT negative. GetKeyState tells the
  // state as of the message being handled, not of this instant.
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool control = GetKeyState(VK_CONTROL) < 0;
  const auto move = [&](Move how) {
    model_.Apply(how, shift, VisibleLines());
    ScrollCaretIntoView();
  };
  switch (key) {
    case VK_LEFT: move(control ? Move::kWordLeft : Move::kLeft); break;
    case VK_RIGHT: move(control ? Move::kWordRight : Move::kRight); break;
    case VK_UP: move(Move::kUp); break;
    case VK_DOWN: move(Move::kDown); break;
    case VK_HOME: move(control ? Move::kTextHome : Move::kHome); break;
    case VK_END: move(control ? Move::kTextEnd : Move::kEnd); break;
    // A page of lines: the text moves with the caret, as far as it can.
    case VK_PRIOR:
      first_line_ = first_line_ > VisibleLines() ? first_line_ - VisibleLines() : 0;
      move(Move::kPageUp);
      break;
    case VK_NEXT:
      // The view moves before the caret. Take 100 lines, 10 visible, the first at 85 and a caret
      // going from 87 to 97: the first line becomes 95, and Refresh holds it to 90. Moving the
      // caret alone would stop the view at 88.
      first_line_ += VisibleLines();
      move(Move::kPageDown);
      break;
    case VK_DELETE:
      if (shift) {
        Handle(WM_CUT, 0, 0);
      } else {
        Edited([&] {
          model_.DeleteForward();
          return false;
        });
      }
      break;
    case VK_INSERT:
      // With Ctrl and Shift both held, Insert copies and does not paste.
      if (control) Handle(WM_COPY, 0, 0);
      if (shift && !control) Handle(WM_PASTE, 0, 0);
      break;
    default: break;
  }
}

void ListField::Char(wchar_t c) {
  // Ctrl with a letter arrives as the letter's place in the alphabet: A is 0x01, V is 0x16, Z is
  // 0x1A.
  switch (c) {
    case 0x01: Handle(EM_SETSEL, 0, -1); return;  // Ctrl+A
    case 0x03: Handle(WM_COPY, 0, 0); return;     // Ctrl+C
    case 0x16: Handle(WM_PASTE, 0, 0); return;    // Ctrl+V
    case 0x18: Handle(WM_CUT, 0, 0); return;      // Ctrl+X
    case 0x1A: Handle(EM_UNDO, 0, 0); return;     // Ctrl+Z
    case 0x08:
      Edited([&] {
        model_.DeleteBackward();
        return false;
      });
      return;
    case L'\r':
    case L'\n':
      // A typed break goes in as the pair, whichever of the two codes came.
      Edited([&] { return model_.ReplaceSelection(L"\r\n", true, true); });
      return;
    default: break;
  }
  if ((c < 0x20 && c != L'\t') || c == 0x7F) return;
  // The first half waits for its second, so that the pair goes in as one edit and the parent is
  // not notified of half a character.
  if (IsHighSurrogate(c)) {
    pending_high_ = c;
    return;
  }
  wchar_t typed[2] = {c, 0};
  std::size_t length = 1;
  // A waiting half is joined only to a second half. Another character that gets this far goes in
  // alone, and the waiting half is dropped below.
  if (pending_high_ != 0 && c >= 0xDC00 && c <= 0xDFFF) {
    typed[0] = pending_high_;
    typed[1] = c;
    length = 2;
  }
  pending_high_ = 0;
  Edited([&] { return model_.ReplaceSelection(std::wstring_view(typed, length), true, true); });
}

LRESULT ListField::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  // A case that returns has answered the message; one that breaks lets DefWindowProcW act as well.
  switch (message) {
    // The text.
    case WM_SETTEXT:
      // Does not go through Edited, so the parent gets no EN_CHANGE for a text set this way. A
      // null lParam sets an empty text, which also serves a window created without a name.
      model_.SetText(lparam != 0 ? std::wstring(reinterpret_cast<const wchar_t*>(lparam)) : std::wstring());
      first_line_ = 0;
      Refresh();
      return TRUE;
    case WM_GETTEXT: {
      if (wparam == 0 || lparam == 0) return 0;
      // wParam counts the terminating zero: a buffer of 5 takes at most 4 characters. A size of 0
      // was turned away above, since 0 - 1 would wrap to a huge count.
      const std::size_t count = std::min<std::size_t>(model_.Length(), wparam - 1);
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      std::wmemcpy(out, model_.Text().data(), count);
      out[count] = L'\0';
      return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(model_.Length());

    // The selection.
    case EM_GETSEL: {
      const std::size_t start = model_.SelectionStart();
      const std::size_t end = model_.SelectionEnd();
      if (wparam != 0) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(start);
      if (lparam != 0) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(end);
      // The return value has 16 bits for each end. Past 65535 it is -1, and the caller has to read
      // the ends through the pointers.
      if (start > 0xFFFF || end > 0xFFFF) return -1;
      return static_cast<LRESULT>(MAKELONG(start, end));
    }
    case EM_SETSEL:
      // Cast to int so that -1 keeps its meaning of the text's end in 64 bits too. The view does
      // not follow the caret; EM_SCROLLCARET is there for that.
      model_.SetSelection(static_cast<int>(wparam), static_cast<int>(lparam));
      Refresh();
      return 0;
    case EM_SCROLLCARET:
      ScrollCaretIntoView();
      return TRUE;
    case EM_REPLACESEL: {
      const std::wstring_view text = lparam != 0 ? reinterpret_cast<const wchar_t*>(lparam) : L"";
      Edited([&] { return model_.ReplaceSelection(text, wparam != 0); });
      return 0;
    }

    // Lines, as displayed.
    case EM_GETLINECOUNT:
      return static_cast<LRESULT>(model_.LineCount());
    case EM_LINEINDEX: {
      const auto line = static_cast<int>(wparam);
      const std::size_t index = line < 0 ? model_.CaretLine() : static_cast<std::size_t>(line);
      if (index >= model_.LineCount()) return -1;
      return static_cast<LRESULT>(model_.LineStart(index));
    }
    case EM_LINEFROMCHAR: {
      const auto offset = static_cast<int>(wparam);
      if (offset < 0) {
        // At a wrap one offset belongs to two lines. CaretLine knows which of them the caret is
        // on, and the offset alone does not tell.
        return static_cast<LRESULT>(model_.HasSelection() ? model_.LineFromChar(model_.SelectionStart())
                                                          : model_.CaretLine());
      }
      return static_cast<LRESULT>(model_.LineFromChar(std::min<std::size_t>(static_cast<std::size_t>(offset), model_.Length())));
    }
    case EM_LINELENGTH: {
      const auto offset = static_cast<int>(wparam);
      if (offset < 0) {
        // What is left unselected on the lines the selection touches.
        const std::size_t start = model_.SelectionStart();
        const std::size_t end = model_.SelectionEnd();
        const std::size_t first = model_.LineFromChar(start);
        const std::size_t last = model_.LineFromChar(end);
        // For a first line from 0 to 6, a last line from 8 to 12 and a selection from 2 to 10,
        // this is 2 + 2 = 4. The max keeps the unsigned difference from wrapping when the
        // selection ends beyond the line's end.
        return static_cast<LRESULT>((start - model_.LineStart(first)) + (std::max(model_.LineEnd(last), end) - end));
      }
      if (static_cast<std::size_t>(offset) > model_.Length()) return 0;
      const std::size_t line = model_.LineFromChar(static_cast<std::size_t>(offset));
      return static_cast<LRESULT>(model_.LineEnd(line) - model_.LineStart(line));
    }
    case EM_GETLINE: {
      if (wparam >= model_.LineCount() || lparam == 0) return 0;
      auto* out = reinterpret_cast<wchar_t*>(lparam);
      // The buffer's size is in its first word.
      const std::size_t room = *reinterpret_cast<const WORD*>(out);
      const std::size_t begin = model_.LineStart(wparam);
      const std::size_t count = std::min(model_.LineEnd(wparam) - begin, room);
      std::wmemcpy(out, model_.Text().data() + begin, count);
      // No terminating zero is written, as the message defines it; the caller goes by the count.
      return static_cast<LRESULT>(count);
    }
    case EM_GETFIRSTVISIBLELINE:
      return static_cast<LRESULT>(first_line_);
    case EM_GETRECT: {
      // Where the text goes: the client area within the margins.
      if (lparam == 0) return 0;
      RECT client{};
      GetClientRect(window_, &client);
      *reinterpret_cast<RECT*>(lparam) = RECT{kMargin, 0, std::max<LONG>(client.right - kMargin, kMargin), client.bottom};
      return 0;
    }
    case EM_LINESCROLL: {
      // lParam is signed, and a negative value scrolls up. The sum is held at 0 before the cast,
      // because as an unsigned number a negative one would be huge and land at the bottom.
      const long long to = static_cast<long long>(first_line_) + static_cast<int>(lparam);
      ScrollTo(static_cast<std::size_t>(std::max<long long>(to, 0)));
      return TRUE;
    }
    case EM_POSFROMCHAR: {
      const std::size_t offset = std::min<std::size_t>(wparam, model_.Length());
      const std::size_t line = model_.LineFromChar(offset);
      const long long row = static_cast<long long>(line) - static_cast<long long>(first_line_);
      const int y = static_cast<int>(std::clamp<long long>(row * widths_.LineHeight(), -32768, 32767));
      return MAKELRESULT(kMargin + model_.XOfOffset(line, offset), y);
    }
    case EM_CHARFROMPOS: {
      const std::size_t line = LineAtY(static_cast<short>(HIWORD(lparam)));
      const std::size_t offset = model_.OffsetAtX(line, static_cast<short>(LOWORD(lparam)) - kMargin);
      // The message has 16 bits for each value, so offset 70000 comes back as 4464.
      return MAKELRESULT(offset, line);
    }

    // Undo, the limit, the modified flag.
    case EM_CANUNDO:
      return model_.CanUndo();
    case EM_UNDO:
    case WM_UNDO:
      if (model_.CanUndo()) Edited([&] { return !model_.Undo(); });
      return TRUE;
    case EM_EMPTYUNDOBUFFER:
      model_.EmptyUndo();
      return 0;
    case EM_SETLIMITTEXT:
      model_.SetLimit(wparam == 0 ? kLargestLimit : std::min<std::size_t>(wparam, kLargestLimit));
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(model_.Limit());
    case EM_GETMODIFY:
      return model_.Modified();
    case EM_SETMODIFY:
      model_.SetModified(wparam != 0);
      return 0;

    // The clipboard.
    case WM_COPY:
      Copy();
      return 0;
    case WM_CUT:
      if (model_.HasSelection()) {
        Copy();
        Edited([&] { return model_.ReplaceSelection(std::wstring_view()); });
      }
      return 0;
    case WM_CLEAR:
      // Without a selection nothing happens; removing the next character belongs to the Delete key
      // in KeyDown.
      if (model_.HasSelection()) Edited([&] { return model_.ReplaceSelection(std::wstring_view()); });
      return 0;
    case WM_PASTE:
      Paste();
      return 0;

    // The font and the size.
    case WM_SETFONT: {
      // Remembers the offset at the top and not the line number, because wrapping anew renumbers
      // the lines. The line that holds this offset afterwards goes to the top, so the reader keeps
      // the place.
      const std::size_t first_offset = model_.LineStart(std::min(first_line_, model_.LineCount() - 1));
      font_ = reinterpret_cast<HFONT>(wparam);
      widths_.SetFont(font_);
      model_.Rewrap();
      first_line_ = model_.LineFromChar(first_offset);
      if (focused_) {
        // A caret's height is fixed when it is created, so a new font needs a new caret, which
        // stays hidden until ShowCaret.
        DestroyCaret();
        CreateCaret(window_, nullptr, 1, widths_.LineHeight());
        ShowCaret(window_);
      }
      Refresh();
      if (LOWORD(lparam) != 0) UpdateWindow(window_);
      return 0;
    }
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE: {
      const std::size_t first_offset = model_.LineStart(std::min(first_line_, model_.LineCount() - 1));
      // The margin comes off both sides: 200 pixels leave 196 for the text.
      model_.SetWrapWidth(static_cast<int>(LOWORD(lparam)) - 2 * kMargin);
      first_line_ = model_.LineFromChar(first_offset);
      Refresh();
      return 0;
    }

    // Focus.
    case WM_SETFOCUS:
      // Set before PlaceCaret, which does nothing without the focus. The caret must exist by then
      // as well, for PlaceCaret moves it.
      focused_ = true;
      CreateCaret(window_, nullptr, 1, widths_.LineHeight());
      PlaceCaret();
      ShowCaret(window_);
      Notify(EN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      focused_ = false;
      DestroyCaret();
      Notify(EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      // Characters, arrows and Enter; not Tab or Escape, which move the
      // focus or belong to the window.
      LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
      // lParam is null when the question is not about one message. Claiming Enter keeps a dialog
      // from giving it to its default button.
      const auto* pending = reinterpret_cast<const MSG*>(lparam);
      if (pending != nullptr && pending->message == WM_KEYDOWN && pending->wParam == VK_RETURN) code |= DLGC_WANTMESSAGE;
      return code;
    }

    // Keys.
    case WM_KEYDOWN:
      KeyDown(wparam);
      return 0;
    case WM_CHAR:
      Char(static_cast<wchar_t>(wparam));
      return 0;

    // The mouse.
    case WM_LBUTTONDOWN:
      SetFocus(window_);
      ClickAt(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)), (wparam & MK_SHIFT) != 0);
      // Keeps the mouse messages coming while the pointer is outside the field, so that the drag
      // goes on and its end is seen.
      SetCapture(window_);
      dragging_ = true;
      return 0;
    // Comes in place of the second WM_LBUTTONDOWN, because the class has CS_DBLCLKS. It takes no
    // capture and starts no drag.
    case WM_LBUTTONDBLCLK:
      model_.SelectWordAt(model_.OffsetAtX(LineAtY(static_cast<short>(HIWORD(lparam))),
                                           static_cast<short>(LOWORD(lparam)) - kMargin));
      ScrollCaretIntoView();
      return 0;
    case WM_MOUSEMOVE:
      if (dragging_) {
        drag_y_ = static_cast<short>(HIWORD(lparam));
        ClickAt(static_cast<short>(LOWORD(lparam)), drag_y_, true);
        RECT client{};
        GetClientRect(window_, &client);
        // Past the top or bottom edge the text keeps scrolling while held.
        if (drag_y_ < 0 || drag_y_ >= client.bottom) {
          // A pointer held still sends no moves, so the timer keeps the scrolling going. Setting
          // the same id again restarts that timer and adds no second one.
          SetTimer(window_, kDragTimer, 50, nullptr);
        } else {
          KillTimer(window_, kDragTimer);
        }
      }
      return 0;
    case WM_TIMER:
      if (wparam == kDragTimer && dragging_) {
        POINT at{};
        GetCursorPos(&at);
        ScreenToClient(window_, &at);
        ClickAt(at.x, at.y, true);
      }
      return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (dragging_) {
        // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED at once; that nested
        // message then finds nothing to do. If the capture was lost to another window, there is
        // none to release.
        dragging_ = false;
        KillTimer(window_, kDragTimer);
        if (message == WM_LBUTTONUP) ReleaseCapture();
      }
      return 0;
    case WM_MOUSEWHEEL: {
      UINT lines = 3;
      SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
      if (lines == WHEEL_PAGESCROLL) lines = static_cast<UINT>(VisibleLines());
      // Fine wheels send less than WHEEL_DELTA, 120, at a time, so the rest is kept. At 3 lines a
      // notch, 30 gives 90 / 120 = 0 steps; 30 more gives 180 / 120 = 1 step, which uses up 40 and
      // leaves 20.
      wheel_rest_ += GET_WHEEL_DELTA_WPARAM(wparam);
      const int steps = wheel_rest_ * static_cast<int>(lines) / WHEEL_DELTA;
      if (steps != 0) {
        Notify(EN_VSCROLL);
        wheel_rest_ -= steps * WHEEL_DELTA / static_cast<int>(std::max<UINT>(lines, 1));
        const long long to = static_cast<long long>(first_line_) - steps;
        ScrollTo(static_cast<std::size_t>(std::max<long long>(to, 0)));
      }
      return 0;
    }
    case WM_VSCROLL: {
      Notify(EN_VSCROLL);
      SCROLLINFO info{};
      info.cbSize = sizeof info;
      info.fMask = SIF_ALL;
      GetScrollInfo(window_, SB_VERT, &info);
      const std::size_t page = VisibleLines();
      std::size_t to = first_line_;
      switch (LOWORD(wparam)) {
        case SB_LINEUP: to = to > 0 ? to - 1 : 0; break;
        case SB_LINEDOWN: ++to; break;
        case SB_PAGEUP: to = to > page ? to - page : 0; break;
        case SB_PAGEDOWN: to += page; break;
        case SB_TOP: to = 0; break;
        // Past the last possible start, as line and page down may be too; ScrollTo holds it in
        // range.
        case SB_BOTTOM: to = model_.LineCount(); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: to = static_cast<std::size_t>(std::max(info.nTrackPos, 0)); break;
        default: break;
      }
      ScrollTo(to);
      return 0;
    }
    case WM_CONTEXTMENU:
      SetFocus(window_);
      ContextMenu(static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam)));
      return 0;

    // Painting.
    case WM_ERASEBKGND:
      // Claims the background as erased, because Paint fills it in memory; erasing it here would
      // flicker.
      return 1;
    case WM_ENABLE:
      InvalidateRect(window_, nullptr, FALSE);
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      const HDC dc = BeginPaint(window_, &paint);
      RECT client{};
      GetClientRect(window_, &client);
      Paint(dc, client);
      EndPaint(window_, &paint);
      return 0;
    }
    case WM_IME_STARTCOMPOSITION:
      PlaceCaret();
      break;

    // Screen readers.
    case WM_GETOBJECT: {
      LRESULT result = 0;
      if (accessible_.GetObject(wparam, lparam, result)) return result;
      break;
    }
    case WM_DESTROY:
      accessible_.Destroyed();
      break;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wparam, lparam);
}

LRESULT CALLBACK ListFieldProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The object's pointer is kept in the window's extra bytes. It is null before WM_NCCREATE and
  // after WM_NCDESTROY, and messages that come then, such as WM_GETMINMAXINFO during creation, go
  // to the system.
  auto* field = reinterpret_cast<ListField*>(GetWindowLongPtrW(window, 0));
  if (message == WM_NCCREATE) {
    field = new ListField(window);
    SetWindowLongPtrW(window, 0, reinterpret_cast<LONG_PTR>(field));
    if (!DefWindowProcW(window, message, wparam, lparam)) return FALSE;
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    // Handle and not Receive, since the first text of a new field is no change to announce.
    field->Handle(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(create->lpszName));
    return TRUE;
  }
  if (field == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    // Cleared before the delete, so that a later message cannot reach the deleted object.
    SetWindowLongPtrW(window, 0, 0);
    delete field;
    return DefWindowProcW(window, message, wparam, lparam);
  }
  return field->Receive(message, wparam, lparam);
}

}  // namespace

bool RegisterListField(HINSTANCE instance) {
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // Registering a class name twice fails, so a class that is already there counts as success and
  // this can be called again.
  if (GetClassInfoExW(instance, kListFieldClass, &existing)) return true;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_DBLCLKS;
  window_class.lpfnWndProc = &ListFieldProc;
  window_class.cbWndExtra = sizeof(ListField*);
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorW(nullptr, IDC_IBEAM);
  window_class.lpszClassName = kListFieldClass;
  return RegisterClassExW(&window_class) != 0;
}

}  // namespace zoruka::win32
