// A range of the list field's text for UI Automation's TextRange pattern:
// two offsets into the field's model, moved by asking the model where units
// start. It holds no text; GetText copies what it returns and no more.
// Microsoft's "Text and TextRange control patterns" guide and the
// ITextRangeProvider reference give the rules followed at the edges.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/list_field_accessible_object.h"

namespace zoruka::win32 {
namespace {

// Asked for by QueryInterface to tell a range of ours from another's.
constexpr IID kIidListFieldTextRange = {0x6b1e0f52, 0x3c4d, 0x4a8e, {0x9f, 0x21, 0x57, 0x0d, 0xa3, 0x6c, 0x84, 0x19}};

// Where units of each kind start. A unit runs from its start to the next
// one's, or to the end of the text; the end of the text is the start of a
// unit only where a line starts there (an empty last line).
class Units {
 public:
  Units(const ListFieldView& view, TextUnit unit) : view_(view), model_(view.Model()), unit_(Supported(unit)) {}

  // The start of the unit holding `offset`.
  std::size_t StartOf(std::size_t offset) const {
    const std::size_t length = model_.Length();
    switch (unit_) {
      case TextUnit_Character: return offset < length ? model_.Previous(model_.Next(offset)) : length;
      case TextUnit_Word: return IsWordStart(offset) ? offset : model_.WordLeftOf(offset);
      case TextUnit_Line: return model_.LineStart(model_.LineFromChar(offset));
      case TextUnit_Paragraph: return model_.TextLineStart(offset);
      case TextUnit_Page: return model_.LineStart(PageStartLine(model_.LineFromChar(offset)));
      default: return 0;
    }
  }

  // The first unit start after `offset`, if there is one.
  std::optional<std::size_t> NextStart(std::size_t offset) const {
    const std::size_t length = model_.Length();
    std::size_t next = length;
    switch (unit_) {
      case TextUnit_Character: next = model_.Next(offset); break;
      case TextUnit_Word: next = model_.WordRightOf(offset); break;
      case TextUnit_Line: {
        const std::size_t line = model_.LineFromChar(offset) + 1;
        if (line < model_.LineCount()) return model_.LineStart(line);
        return std::nullopt;
      }
      case TextUnit_Paragraph: {
        const std::size_t found = model_.BreakAtOrAfter(offset);
        if (found < length) return found + 2;  // a final CR LF starts an empty line
        return std::nullopt;
      }
      case TextUnit_Page: {
        const std::size_t line = PageStartLine(model_.LineFromChar(offset)) + Page();
        if (line < model_.LineCount()) return model_.LineStart(line);
        return std::nullopt;
      }
      default: return std::nullopt;
    }
    if (next > offset && next < length) return next;
    return std::nullopt;
  }

  // The end of the unit that starts at `start`.
  std::size_t EndOf(std::size_t start) const { return NextStart(start).value_or(model_.Length()); }

  // One step forward for an endpoint: the next unit start, else the end.
  std::optional<std::size_t> StepForward(std::size_t offset) const {
    if (const auto next = NextStart(offset)) return next;
    if (offset < model_.Length()) return model_.Length();
    return std::nullopt;
  }
  // One step back: to the start of the unit it is inside, else the start
  // of the unit before.
  std::optional<std::size_t> StepBack(std::size_t offset) const {
    const std::size_t start = StartOf(offset);
    if (start < offset) return start;
    if (offset == 0) return std::nullopt;
    return StartOf(model_.Previous(offset));
  }

 private:
  // A unit we have no boundaries of stands for the next larger one.
  static TextUnit Supported(TextUnit unit) { return unit == TextUnit_Format ? TextUnit_Word : unit; }

  bool IsWordStart(std::size_t offset) const {
    return offset == 0 || offset >= model_.Length() || model_.WordRightOf(model_.WordLeftOf(offset)) == offset;
  }

  // Pages are as many display lines as the field shows, counted from its
  // first visible line both ways, so that the visible page is one.
  std::size_t Page() const { return std::max<std::size_t>(view_.VisibleLines(), 1); }
  std::size_t PageStartLine(std::size_t line) const {
    const std::size_t first = view_.FirstVisibleLine() % Page();
    if (line < first) return 0;
    return line - (line - first) % Page();
  }

  const ListFieldView& view_;
  const ListFieldModel& model_;
  TextUnit unit_;
};

class TextRange final : public ITextRangeProvider {
 public:
  TextRange(ListFieldAccessibleObject* owner, std::size_t start, std::size_t end)
      : owner_(owner), start_(start), end_(end) {
    owner_->AddRef();
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == kIidTextRangeProvider || iid == kIidListFieldTextRange) {
      *object = this;
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
  ULONG STDMETHODCALLTYPE Release() override {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }

  HRESULT STDMETHODCALLTYPE Clone(ITextRangeProvider** range) override {
    if (range == nullptr) return E_POINTER;
    *range = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    *range = MakeTextRange(owner_, start_, end_);
    return *range != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE Compare(ITextRangeProvider* range, BOOL* same) override {
    if (same == nullptr) return E_POINTER;
    *same = FALSE;
    if (!Live()) return kUiaElementNotAvailable;
    TextRange* other = Ours(range);
    if (other == nullptr) return E_INVALIDARG;
    *same = other->start_ == start_ && other->end_ == end_;
    other->Release();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CompareEndpoints(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                             TextPatternRangeEndpoint target_endpoint, int* order) override {
    if (order == nullptr) return E_POINTER;
    *order = 0;
    if (!Live()) return kUiaElementNotAvailable;
    TextRange* other = Ours(target);
    if (other == nullptr) return E_INVALIDARG;
    const std::size_t mine = Endpoint(endpoint);
    const std::size_t theirs = other->Endpoint(target_endpoint);
    other->Release();
    *order = mine < theirs ? -1 : (mine > theirs ? 1 : 0);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE ExpandToEnclosingUnit(TextUnit unit) override {
    if (!Live()) return kUiaElementNotAvailable;
    const Units units(*owner_->View(), unit);
    const std::size_t start = units.StartOf(start_);
    // A range that is already whole units stays as it is.
    if (start == start_ && end_ > start_ && (end_ == Length() || units.StartOf(end_) == end_)) return S_OK;
    start_ = start;
    end_ = units.EndOf(start);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE FindAttribute(TEXTATTRIBUTEID, VARIANT, BOOL, ITextRangeProvider** found) override {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;  // one plain run: no attribute has a range of its own
    return Live() ? S_OK : kUiaElementNotAvailable;
  }

  HRESULT STDMETHODCALLTYPE FindText(BSTR text, BOOL backward, BOOL ignore_case, ITextRangeProvider** found) override {
    if (found == nullptr) return E_POINTER;
    *found = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    const std::wstring_view wanted(text != nullptr ? text : L"", text != nullptr ? SysStringLen(text) : 0);
    if (wanted.empty()) return E_INVALIDARG;
    const std::wstring_view within = std::wstring_view(Model().Text()).substr(start_, end_ - start_);
    if (wanted.size() > within.size()) return S_OK;
    const auto matches = [&](std::size_t at) {
      if (!ignore_case) return within.compare(at, wanted.size(), wanted) == 0;
      return CompareStringOrdinal(within.data() + at, static_cast<int>(wanted.size()), wanted.data(),
                                  static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
    };
    const std::size_t last = within.size() - wanted.size();
    std::optional<std::size_t> at;
    if (!ignore_case) {
      const std::size_t hit = backward ? within.rfind(wanted) : within.find(wanted);
      if (hit != std::wstring_view::npos) at = hit;
    } else if (backward) {
      for (std::size_t i = last + 1; i-- > 0;) {
        if (matches(i)) {
          at = i;
          break;
        }
      }
    } else {
      for (std::size_t i = 0; i <= last; ++i) {
        if (matches(i)) {
          at = i;
          break;
        }
      }
    }
    if (!at) return S_OK;
    *found = MakeTextRange(owner_, start_ + *at, start_ + *at + wanted.size());
    return *found != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetAttributeValue(TEXTATTRIBUTEID attribute, VARIANT* value) override {
    if (value == nullptr) return E_POINTER;
    VariantInit(value);
    if (!Live()) return kUiaElementNotAvailable;
    if (attribute == kUiaIsReadOnlyAttributeId) {
      value->vt = VT_BOOL;
      value->boolVal = VARIANT_FALSE;
      return S_OK;
    }
    // Every other attribute: UI Automation's "not supported" value.
    if (Uia().GetReservedNotSupportedValue == nullptr) return S_OK;
    IUnknown* not_supported = nullptr;
    const HRESULT got = Uia().GetReservedNotSupportedValue(&not_supported);
    if (FAILED(got)) return got;
    value->vt = VT_UNKNOWN;
    value->punkVal = not_supported;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetBoundingRectangles(SAFEARRAY** rectangles) override {
    if (rectangles == nullptr) return E_POINTER;
    *rectangles = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    const ListFieldView& view = *owner_->View();
    const ListFieldModel& model = Model();
    // One rectangle a visible display line that the range touches; an empty
    // range gives the caret's, of no width.
    const std::size_t first_visible = view.FirstVisibleLine();
    const std::size_t last_visible = std::min(first_visible + view.VisibleLines(), model.LineCount()) - 1;
    const std::size_t first = std::max(model.LineFromChar(start_), first_visible);
    std::size_t last = std::min(model.LineFromChar(end_), last_visible);
    // A range ending where a line starts does not touch that line.
    if (end_ > start_ && last > first && model.LineStart(last) == end_) --last;
    std::vector<double> boxes;
    for (std::size_t line = first; line <= last && first <= last; ++line) {
      const std::size_t from = std::max(start_, model.LineStart(line));
      const std::size_t to = std::min(end_, model.LineEnd(line));
      if (to < from) continue;
      POINT left = view.PointOf(line, from);
      POINT right = view.PointOf(line, to);
      ClientToScreen(owner_->Window(), &left);
      ClientToScreen(owner_->Window(), &right);
      boxes.insert(boxes.end(), {static_cast<double>(left.x), static_cast<double>(left.y),
                                 static_cast<double>(right.x - left.x), static_cast<double>(view.LineHeight())});
    }
    SAFEARRAY* array = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(boxes.size()));
    if (array == nullptr) return E_OUTOFMEMORY;
    for (LONG i = 0; i < static_cast<LONG>(boxes.size()); ++i) {
      SafeArrayPutElement(array, &i, &boxes[static_cast<std::size_t>(i)]);
    }
    *rectangles = array;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetEnclosingElement(IRawElementProviderSimple** element) override {
    if (element == nullptr) return E_POINTER;
    *element = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    *element = static_cast<IRawElementProviderSimple*>(owner_);
    (*element)->AddRef();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetText(int max_length, BSTR* text) override {
    if (text == nullptr) return E_POINTER;
    *text = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    if (max_length < -1) return E_INVALIDARG;
    std::size_t count = end_ - start_;
    if (max_length >= 0) count = std::min(count, static_cast<std::size_t>(max_length));
    *text = MakeBstr(Model().Text().data() + start_, count);
    return *text != nullptr ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE Move(TextUnit unit, int count, int* moved) override {
    if (moved == nullptr) return E_POINTER;
    *moved = 0;
    if (!Live()) return kUiaElementNotAvailable;
    if (count == 0) return S_OK;
    const Units units(*owner_->View(), unit);
    if (start_ == end_) {
      // An empty range is an insertion point, moved unit by unit.
      std::size_t at = start_;
      *moved = Steps(units, at, count);
      start_ = end_ = at;
      return S_OK;
    }
    // Otherwise: to the start of its first unit, moved from unit start to
    // unit start, then one unit long.
    std::size_t at = units.StartOf(start_);
    int done = 0;
    while (done != count) {
      const std::optional<std::size_t> to = count > 0 ? units.NextStart(at) : Before(units, at);
      if (!to) break;
      at = *to;
      done += count > 0 ? 1 : -1;
    }
    if (done == 0) return S_OK;  // as it was: it could not move
    *moved = done;
    start_ = at;
    end_ = units.EndOf(at);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveEndpointByUnit(TextPatternRangeEndpoint endpoint, TextUnit unit, int count,
                                               int* moved) override {
    if (moved == nullptr) return E_POINTER;
    *moved = 0;
    if (!Live()) return kUiaElementNotAvailable;
    const Units units(*owner_->View(), unit);
    std::size_t at = Endpoint(endpoint);
    *moved = Steps(units, at, count);
    SetEndpoint(endpoint, at);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE MoveEndpointByRange(TextPatternRangeEndpoint endpoint, ITextRangeProvider* target,
                                                TextPatternRangeEndpoint target_endpoint) override {
    if (!Live()) return kUiaElementNotAvailable;
    TextRange* other = Ours(target);
    if (other == nullptr) return E_INVALIDARG;
    const std::size_t to = other->Endpoint(target_endpoint);
    other->Release();
    SetEndpoint(endpoint, to);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Select() override {
    if (!Live()) return kUiaElementNotAvailable;
    owner_->View()->Select(start_, end_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddToSelection() override {
    return Live() ? kUiaInvalidOperation : kUiaElementNotAvailable;  // one selection only
  }
  HRESULT STDMETHODCALLTYPE RemoveFromSelection() override {
    return Live() ? kUiaInvalidOperation : kUiaElementNotAvailable;
  }

  HRESULT STDMETHODCALLTYPE ScrollIntoView(BOOL align_to_top) override {
    if (!Live()) return kUiaElementNotAvailable;
    const ListFieldModel& model = Model();
    if (align_to_top) {
      owner_->View()->ScrollToLine(model.LineFromChar(start_), true);
    } else {
      owner_->View()->ScrollToLine(model.LineFromChar(end_), false);
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetChildren(SAFEARRAY** children) override {
    if (children == nullptr) return E_POINTER;
    *children = nullptr;
    if (!Live()) return kUiaElementNotAvailable;
    *children = SafeArrayCreateVector(VT_UNKNOWN, 0, 0);
    return *children != nullptr ? S_OK : E_OUTOFMEMORY;
  }

 private:
  ~TextRange() { owner_->Release(); }

  const ListFieldModel& Model() const { return owner_->View()->Model(); }
  std::size_t Length() const { return Model().Length(); }

  // Whether the field is still there; its text may have changed since the
  // range was made, so its offsets are brought back within the text and
  // onto character starts.
  bool Live() {
    if (owner_->View() == nullptr) return false;
    const ListFieldModel& model = Model();
    const auto snap = [&](std::size_t offset) {
      return offset >= model.Length() ? model.Length() : model.Previous(model.Next(offset));
    };
    start_ = snap(start_);
    end_ = std::max(start_, snap(end_));
    return true;
  }

  std::size_t Endpoint(TextPatternRangeEndpoint endpoint) const {
    return endpoint == TextPatternRangeEndpoint_Start ? start_ : end_;
  }
  // Moving one endpoint past the other takes the other with it.
  void SetEndpoint(TextPatternRangeEndpoint endpoint, std::size_t to) {
    to = std::min(to, Length());
    if (endpoint == TextPatternRangeEndpoint_Start) {
      start_ = to;
      end_ = std::max(end_, to);
    } else {
      end_ = to;
      start_ = std::min(start_, to);
    }
  }

  // The unit start before `at`, itself a unit start.
  static std::optional<std::size_t> Before(const Units& units, std::size_t at) {
    if (at == 0) return std::nullopt;
    return units.StepBack(at);
  }
  // Moves an endpoint `count` units; how many it moved.
  static int Steps(const Units& units, std::size_t& at, int count) {
    int done = 0;
    while (done != count) {
      const std::optional<std::size_t> to = count > 0 ? units.StepForward(at) : units.StepBack(at);
      if (!to) break;
      at = *to;
      done += count > 0 ? 1 : -1;
    }
    return done;
  }

  // `range` as one of ours (with a reference), or null.
  static TextRange* Ours(ITextRangeProvider* range) {
    if (range == nullptr) return nullptr;
    void* ours = nullptr;
    if (FAILED(range->QueryInterface(kIidListFieldTextRange, &ours))) return nullptr;
    return static_cast<TextRange*>(ours);
  }

  LONG references_ = 1;
  ListFieldAccessibleObject* owner_;
  std::size_t start_;
  std::size_t end_;
};

}  // namespace

ITextRangeProvider* MakeTextRange(ListFieldAccessibleObject* owner, std::size_t start, std::size_t end) {
  return new (std::nothrow) TextRange(owner, start, end);
}

}  // namespace zoruka::win32
