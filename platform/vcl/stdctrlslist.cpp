// TCustomListBox: a scrolling list of items with single or multiple
// selection, the keyboard and the mouse, and owner drawing.
#include <algorithm>

#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/vcl/stdctrls.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

// The items of a list box with their selection marks, so that a selection
// stays with its item when others are inserted or deleted.
class TListBoxItems : public TStrings {
public:
  // The list box owns this object through items_, so the plain pointer back stays valid for as
  // long as the items live.
  explicit TListBoxItems(TCustomListBox* owner) : lb_(owner) {}

  // Selected counts only with multiple selection; otherwise itemIndex_ alone says which row is
  // selected. O is just stored and is not deleted along with the item.
  struct Item {
    std::string S;
    TObject* O = nullptr;
    bool Selected = false;
  };
  std::vector<Item> items;

  int32_t Add(const std::string& s) override { return AddObject(s, nullptr); }
  int32_t AddObject(const std::string& s, TObject* obj) override {
    int32_t at = int32_t(items.size());
    if (lb_->Sorted()) {
      // Finds the place behind equal strings: adding "b" to a, b, b, c gives index 3. This relies
      // on the items being in order already, which SetSorted sees to when sorting is turned on.
      auto it = std::upper_bound(items.begin(), items.end(), s,
                                 [this](const std::string& v, const Item& i) { return CompareStrings(v, i.S) < 0; });
      at = int32_t(it - items.begin());
    }
    InsertObject(at, s, obj);
    return at;
  }
  void Clear() override {
    items.clear();
    // The indexes are reset before Changed, which may lay out and repaint the list at once.
    lb_->itemIndex_ = -1;
    lb_->anchor_ = -1;
    lb_->topIndex_ = 0;
    Changed();
  }
  void Delete(int32_t index) override {
    Check(index, false);
    items.erase(items.begin() + index);
    // Keeps an index on its item: with row 4 focused, deleting row 2 makes it 3, and deleting row
    // 4 itself makes it -1. The top row is not shifted; ItemsChanged clamps it.
    auto shift = [index](int32_t& i) {
      if (i == index)
        i = -1;
      else if (i > index)
        --i;
    };
    shift(lb_->itemIndex_);
    shift(lb_->anchor_);
    Changed();
  }
  void Insert(int32_t index, const std::string& s) override { InsertObject(index, s, nullptr); }
  void InsertObject(int32_t index, const std::string& s, TObject* obj) override {
    Check(index, true);
    items.insert(items.begin() + index, Item{s, obj, false});
    // An index at or behind the new row moves down by one. The value -1 stays, since the checked
    // index is never negative.
    auto shift = [index](int32_t& i) {
      if (i >= index) ++i;
    };
    shift(lb_->itemIndex_);
    shift(lb_->anchor_);
    Changed();
  }
  void Exchange(int32_t a, int32_t b) override {
    Check(a, false);
    Check(b, false);
    std::swap(items[size_t(a)], items[size_t(b)]);
    Changed();
  }
  void SortItems() {
    // Whole items are moved, so objects and selection marks travel with their strings, and equal
    // strings keep their order.
    std::stable_sort(items.begin(), items.end(),
                     [this](const Item& a, const Item& b) { return CompareStrings(a.S, b.S) < 0; });
    Changed();
  }

protected:
  std::string Get(int32_t index) const override {
    Check(index, false);
    return items[size_t(index)].S;
  }
  int32_t GetCount() const override { return int32_t(items.size()); }
  TObject* GetObject(int32_t index) const override {
    Check(index, false);
    return items[size_t(index)].O;
  }
  void Put(int32_t index, const std::string& s) override {
    Check(index, false);
    // Only the string is replaced; the object and the selection mark stay with the row.
    items[size_t(index)].S = s;
    Changed();
  }
  // Does not call Changed, since the object plays no part in the layout or in the default drawing.
  void PutObject(int32_t index, TObject* obj) override {
    Check(index, false);
    items[size_t(index)].O = obj;
  }
  // The end of a batch: however many changes were made during the update, the list is laid out and
  // repainted once, and not at all if nothing changed.
  void SetUpdateState(bool updating) override {
    if (!updating && dirty_) {
      dirty_ = false;
      lb_->ItemsChanged();
    }
  }

private:
  void Check(int32_t index, bool allowEnd) const {
    // With 3 items the valid indexes are 0 to 2, and allowEnd adds 3, the place behind the last
    // item where an insert may go.
    if (index < 0 || index > int32_t(items.size()) - (allowEnd ? 0 : 1))
      Error(PlatformText(platformtext::SListIndexError), index);
  }
  void Changed() {
    // During an update the item and anchor indexes are already correct, but the scroll bars and
    // the top row lag behind until SetUpdateState catches up.
    if (UpdateCount() > 0)
      dirty_ = true;
    else
      lb_->ItemsChanged();
  }
  TCustomListBox* lb_;
  bool dirty_ = false;
};

TCustomListBox::TCustomListBox(TComponent* AOwner) : TCustomRowsControl(AOwner) {
  // Clicks come from selection changes, not from every mouse release.
  controlStyle_ = {csSetCaption, csDoubleClicks, csCaptureMouse};
  // Made before the bounds are set, because a resize leads to ItemsChanged, which counts the
  // items.
  items_ = std::make_unique<TListBoxItems>(this);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  vbar_.Vertical = true;
  vbar_.OnScroll = [this](TScrollCode code, int32_t pos) {
    if (code != scEndScroll) SetTopIndex(pos);
  };
  hbar_.Vertical = false;
  hbar_.OnScroll = [this](TScrollCode code, int32_t pos) {
    if (code != scEndScroll) SetScrollLeft(pos);
  };
}

// Defined here, where TListBoxItems is a complete type, as the owning pointer needs that to delete
// it.
TCustomListBox::~TCustomListBox() = default;

TStrings* TCustomListBox::Items() { return items_.get(); }
void TCustomListBox::SetItems(TStrings* v) { items_->Assign(v); }
int32_t TCustomListBox::Count() { return items_->Count(); }
void TCustomListBox::Clear() { items_->Clear(); }

void TCustomListBox::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  if (borderStyle_ == bsSingle) Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TCustomListBox::SetBorderStyle(TBorderStyle v) {
  if (borderStyle_ == v) return;
  borderStyle_ = v;
  RecreateWnd();
}

// Brings everything that depends on the number or size of rows back into range. Changes of items,
// style, font, row height, extent and control size all end here.
void TCustomListBox::ItemsChanged() {
  const int32_t n = Count();
  if (itemIndex_ >= n) itemIndex_ = -1;
  if (anchor_ >= n) anchor_ = -1;
  LayoutScrollBar();  // first: the bars decide how many rows fit
  topIndex_ = std::clamp(topIndex_, 0, std::max(0, n - VisibleCount()));
  // LayoutScrollBar has already copied the positions into the bars, but before the clamping, so
  // they are written once more.
  vbar_.Position = topIndex_;
  scrollLeft_ = std::clamp(scrollLeft_, 0, std::max(0, scrollWidth_ - ListRect().Width()));
  hbar_.Position = scrollLeft_;
  Invalidate();
}

void TCustomListBox::SetScrollWidth(int32_t v) {
  v = std::max(0, v);
  if (v == scrollWidth_) return;
  // The extent comes from the caller; the item texts are not measured for it.
  scrollWidth_ = v;
  ItemsChanged();
}

void TCustomListBox::SetScrollLeft(int32_t v) {
  // The width left for rows depends on which bars show, so they are laid out before the limit is
  // taken. An extent of 300 in a width of 100 allows offsets from 0 to 200.
  LayoutScrollBar();
  v = std::clamp(v, 0, std::max(0, scrollWidth_ - ListRect().Width()));
  if (v == scrollLeft_) return;
  scrollLeft_ = v;
  hbar_.Position = v;
  Invalidate();
}

// ---------------------------------------------------------------- selection
void TCustomListBox::SetItemIndex(int32_t v) {
  if (Loading()) {
    // The items may not have been read yet, and the index would be thrown away as out of range;
    // Loaded applies it later.
    pendingIndex_ = v;
    return;
  }
  // An index out of range clears the selection quietly, where Selected and SetSelected report an
  // error.
  if (v < -1 || v >= Count()) v = -1;
  if (multiSelect_) {
    // With multiple selection this moves only the focused row and leaves the marks alone. Neither
    // mode calls Click here; that is kept for what the user does.
    itemIndex_ = v;
  } else {
    if (v == itemIndex_) return;
    itemIndex_ = v;
  }
  if (v >= 0) MakeVisible(v);
  Invalidate();
}

void TCustomListBox::SetMultiSelect(bool v) {
  if (multiSelect_ == v) return;
  multiSelect_ = v;
  // Marks from before the switch would be stale. The focused row becomes the first marked one, so
  // the selection carries over into multiple mode.
  for (auto& it : items_->items) it.Selected = false;
  if (multiSelect_ && itemIndex_ >= 0) items_->items[size_t(itemIndex_)].Selected = true;
  Invalidate();
}

bool TCustomListBox::Selected(int32_t index) const {
  if (index < 0 || index >= int32_t(items_->items.size())) ListIndexError(index);
  return multiSelect_ ? items_->items[size_t(index)].Selected : index == itemIndex_;
}

void TCustomListBox::SetSelected(int32_t index, bool v) {
  if (index < 0 || index >= Count()) ListIndexError(index);
  if (multiSelect_)
    items_->items[size_t(index)].Selected = v;
  else if (v)
    itemIndex_ = index;
  else if (itemIndex_ == index)
    itemIndex_ = -1;
  Invalidate();
}

int32_t TCustomListBox::SelCount() const {
  // There is no count with single selection, and -1 says so; 0 means that multiple selection is on
  // and nothing is marked.
  if (!multiSelect_) return -1;
  return int32_t(std::count_if(items_->items.begin(), items_->items.end(), [](const auto& i) { return i.Selected; }));
}

void TCustomListBox::ClearSelection() {
  if (multiSelect_)
    for (auto& it : items_->items) it.Selected = false;
  else
    itemIndex_ = -1;
  Invalidate();
}

void TCustomListBox::SelectAll() {
  if (!multiSelect_) return;
  for (auto& it : items_->items) it.Selected = true;
  Invalidate();
}

void TCustomListBox::SelectRange(int32_t from, int32_t to, bool clearOthers) {
  // The anchor may lie below the target: from 5 to 2 marks rows 2 to 5. With clearOthers false the
  // range is added to what is marked already.
  if (from > to) std::swap(from, to);
  for (int32_t i = 0; i < Count(); ++i) {
    const bool in = i >= from && i <= to;
    if (in)
      items_->items[size_t(i)].Selected = true;
    else if (clearOthers)
      items_->items[size_t(i)].Selected = false;
  }
}

void TCustomListBox::SetSorted(bool v) {
  if (sorted_ == v) return;
  sorted_ = v;
  // Turning sorting off leaves the items in the order they have.
  if (v) items_->SortItems();
}

void TCustomListBox::SetStyle(TListBoxStyle v) {
  if (style_ == v) return;
  style_ = v;
  ItemsChanged();
}

// The standard style follows the font and ignores a height that was set; the other styles use that
// height, or 16 without one. The result is at least 1, which the divisions by it rely on.
int32_t TCustomListBox::ItemHeight() {
  if (itemHeight_ > 0 && style_ != lbStandard) return itemHeight_;
  if (style_ != lbStandard) return 16;
  if (fontHeight_ <= 0) {
    TMeasureDC m(Font());
    fontHeight_ = std::max(1, m.LineHeight());
  }
  return fontHeight_;
}

void TCustomListBox::SetItemHeight(int32_t v) {
  if (itemHeight_ == v) return;
  itemHeight_ = v;
  ItemsChanged();
}

// ---------------------------------------------------------------- geometry
TRect TCustomListBox::ListRect() {
  TRect r = ClientRect();
  // Empty bounds mean that the bar is not shown. The result is only as fresh as the last
  // LayoutScrollBar.
  if (!vbar_.Bounds.IsEmpty()) r.Right = vbar_.Bounds.Left;
  if (!hbar_.Bounds.IsEmpty()) r.Bottom = hbar_.Bounds.Top;
  return r;
}

int32_t TCustomListBox::VisibleCount() {
  const int32_t height = ClientRect().Height() - (hbar_.Bounds.IsEmpty() ? 0 : hbar_.Bounds.Height());
  // Counts whole rows only: a height of 97 with rows of 13 gives 7. At least 1 is returned, so
  // scrolling still works in a list lower than one row.
  return std::max(1, height / ItemHeight());
}

// Each bar takes room from the other's direction: a horizontal bar shortens
// the rows that fit, a vertical one narrows the width the extent must fill,
// so the two are decided together.
void TCustomListBox::LayoutScrollBar() {
  const TRect client = ClientRect();
  const int32_t bw = GetSystemMetrics(SM_CXVSCROLL), bh = GetSystemMetrics(SM_CYHSCROLL);
  const int32_t h = ItemHeight();
  bool horz = false, vert = false;
  // The second pass lets the horizontal bar act on the vertical one. In a client area of 100 by
  // 100 with bars of 16, 10 rows of 10 and an extent of 110, the first pass finds only the
  // horizontal bar; then just 8 rows fit and the vertical one is needed too.
  for (int pass = 0; pass < 2; ++pass) {
    vert = Count() > std::max(1, (client.Height() - (horz ? bh : 0)) / h);
    horz = scrollWidth_ > client.Width() - (vert ? bw : 0);
  }
  vbar_.Bounds = vert ? TRect{client.Right - bw, 0, client.Right, client.Bottom - (horz ? bh : 0)} : TRect{};
  hbar_.Bounds = horz ? TRect{0, client.Bottom - bh, client.Right - (vert ? bw : 0), client.Bottom} : TRect{};
  if (vert) {
    // Must follow the assignment of the bounds, since VisibleCount takes off the height of the
    // horizontal bar.
    const int32_t visible = VisibleCount();
    vbar_.Min = 0;
    vbar_.Max = Count() - 1;
    vbar_.PageSize = visible;
    // One row less than a page, so the last row seen stays in view as the first.
    vbar_.LargeChange = std::max(1, visible - 1);
    vbar_.Position = topIndex_;
  }
  if (horz) {
    const int32_t page = std::max(1, ListRect().Width());
    hbar_.Min = 0;
    hbar_.Max = scrollWidth_ - 1;
    hbar_.PageSize = page;
    hbar_.SmallChange = std::max(1, h);
    hbar_.LargeChange = page;
    hbar_.Position = scrollLeft_;
  } else {
    // Without the bar the user could not scroll back, so the rows must not stay shifted.
    scrollLeft_ = 0;
  }
}

void TCustomListBox::SetTopIndex(int32_t v) {
  // The last page is kept full: with 20 items and 5 visible, the top row is at most 15. Callers
  // may therefore pass values beyond either end.
  v = std::clamp(v, 0, std::max(0, Count() - VisibleCount()));
  if (v == topIndex_) return;
  topIndex_ = v;
  LayoutScrollBar();
  Invalidate();
}

// Scrolls as little as possible. With 5 rows visible from 0, row 7 makes the top row 3, so it
// becomes the last one shown; a row above the view becomes the first.
void TCustomListBox::MakeVisible(int32_t index) {
  if (index < 0) return;
  const int32_t visible = VisibleCount();
  if (index < topIndex_)
    SetTopIndex(index);
  else if (index >= topIndex_ + visible)
    SetTopIndex(index - visible + 1);
}

// A row spans the horizontal extent, moved left by the scrolled amount.
TRect TCustomListBox::ItemRect(int32_t index) {
  const int32_t h = ItemHeight();
  const TRect list = ListRect();
  const int32_t right = std::max(list.Right, list.Left + scrollWidth_);
  return {list.Left - scrollLeft_, (index - topIndex_) * h, right - scrollLeft_, (index - topIndex_ + 1) * h};
}

int32_t TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  const TRect list = ListRect();
  // Points on a scroll bar lie outside ListRect and give -1 as well.
  if (!list.Contains(pos)) return -1;
  const int32_t i = topIndex_ + pos.Y / ItemHeight();
  if (i < Count()) return i;
  // Below the last row the answer is either no row or the position behind the last item, depending
  // on what the caller asked for.
  return existing ? -1 : Count();
}

void TCustomListBox::Loaded() {
  TCustomControl::Loaded();
  // Runs after the inherited call, as SetItemIndex would only store the index again while
  // Loading() still holds.
  if (pendingIndex_ >= 0) SetItemIndex(pendingIndex_);
  pendingIndex_ = -1;
}

void TCustomListBox::Resize() {
  TCustomControl::Resize();
  ItemsChanged();
}

void TCustomListBox::CMFontChanged(TMessage& m) {
  fontHeight_ = 0;
  TCustomControl::CMFontChanged(m);
  ItemsChanged();
}

// ---------------------------------------------------------------- painting
void TCustomListBox::DrawItem(int32_t index, TRect rect, TOwnerDrawState state) {
  // The standard style never calls the handler, even when one is assigned.
  if (OnDrawItem && style_ != lbStandard) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  TCanvas* c = Canvas();
  // Uses the brush and the font that Paint has set for this row, which is where the highlight
  // comes from.
  c->FillRect(rect);
  if (index < Count()) c->TextOut(rect.Left + 2, rect.Top, items_->items[size_t(index)].S);
}

void TCustomListBox::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  HDC dc = c->Handle();
  LayoutScrollBar();
  const TRect list = ListRect();
  FillColorRect(dc, list, Enabled() ? Color() : clBtnFace);
  const int32_t h = ItemHeight();
  const bool focused = Focused();
  // Stops at the first row that starts at or below the bottom edge, so a row that is only partly
  // visible is still painted.
  for (int32_t i = topIndex_; i < Count() && (i - topIndex_) * h < list.Bottom; ++i) {
    const TRect r = ItemRect(i);
    TOwnerDrawState state;
    const bool sel = multiSelect_ ? items_->items[size_t(i)].Selected : i == itemIndex_;
    if (sel) state.Include(odSelected);
    if (!Enabled()) state.Include(odDisabled);
    if (focused && i == itemIndex_) state.Include(odFocused);
    c->Brush()->SetStyle(bsSolid);
    c->Brush()->SetColor(sel ? clHighlight : Color());
    // Set again for each row, since a drawing handler may have changed the canvas font for the row
    // before.
    c->Font()->Assign(Font());
    c->Font()->SetColor(sel ? clHighlightText : (Enabled() ? Font()->Color() : clGrayText));
    const int saved = SaveDC(c->Handle());
    // Keeps a row's drawing, a handler's included, off the scroll bars and the neighbouring rows
    // until RestoreDC lifts the clip.
    IntersectClipRect(c->Handle(), std::max(r.Left, list.Left), r.Top, std::min(r.Right, list.Right), r.Bottom);
    DrawItem(i, r, state);
    if (state.Contains(odFocused)) DrawFocusRectangle(c->Handle(), r);
    RestoreDC(c->Handle(), saved);
  }
  // An empty focused list still shows where the focus is.
  if (focused && Count() == 0) DrawFocusRectangle(c->Handle(), TRect{list.Left, 0, list.Right, h});
  vbar_.Paint(c->Handle());
  hbar_.Paint(c->Handle());
  // The corner where the bars meet belongs to neither of them and would otherwise not be painted.
  if (!vbar_.Bounds.IsEmpty() && !hbar_.Bounds.IsEmpty())
    FillColorRect(dc, TRect{vbar_.Bounds.Left, hbar_.Bounds.Top, vbar_.Bounds.Right, hbar_.Bounds.Bottom}, clBtnFace);
}

// ---------------------------------------------------------------- keyboard and mouse
void TCustomListBox::MoveTo(int32_t index, TShiftState shift, bool fromMouse) {
  // The one path for rows chosen by key, mouse or type-ahead: it moves the focus, updates the
  // marks by mode and modifiers, and reports a change through Click.
  if (Count() == 0) return;
  index = std::clamp(index, 0, Count() - 1);
  const int32_t before = itemIndex_;
  std::vector<bool> selBefore;
  // The old marks are kept for comparison, because in multiple mode the selection can change while
  // the focused row stays the same.
  for (const auto& it : items_->items) selBefore.push_back(it.Selected);
  if (!multiSelect_) {
    itemIndex_ = index;
  } else if (extendedSelect_) {
    const bool ctrl = shift.Contains(ssCtrl), shf = shift.Contains(ssShift);
    if (shf && anchor_ >= 0) {
      // The anchor stays put, so further Shift moves grow or shrink the same range. Ctrl held as
      // well keeps the marks outside it.
      SelectRange(anchor_, index, !ctrl);
    } else if (ctrl) {
      // The mouse toggles with Ctrl; the keys only move the focus.
      if (fromMouse) items_->items[size_t(index)].Selected = !items_->items[size_t(index)].Selected;
      anchor_ = index;
    } else {
      SelectRange(index, index, true);
      anchor_ = index;
    }
    itemIndex_ = index;
  } else {
    // In this mode each click toggles its row without touching the others, while the keys move
    // only the focus.
    if (fromMouse) items_->items[size_t(index)].Selected = !items_->items[size_t(index)].Selected;
    itemIndex_ = index;
  }
  MakeVisible(index);
  Invalidate();
  bool changed = itemIndex_ != before;
  for (size_t i = 0; i < selBefore.size() && !changed; ++i) changed = selBefore[i] != items_->items[i].Selected;
  // Comes last because the handler may free the list; nothing here touches a member afterwards.
  // Choosing the row that is already selected does not get this far.
  if (changed) Click();
}

void TCustomListBox::KeyDown(WORD& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  if (Key == 0 || Count() == 0) return;
  const int32_t cur = itemIndex_ < 0 ? -1 : itemIndex_;
  int32_t target;
  switch (Key) {
    case VK_UP: target = cur - 1; break;
    case VK_DOWN: target = cur + 1; break;
    // A page is one row less than what is visible: with 7 rows showing, the focus moves by 6. A
    // target beyond the ends is clamped in MoveTo.
    case VK_PRIOR: target = cur - (VisibleCount() - 1); break;
    case VK_NEXT: target = cur + (VisibleCount() - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count() - 1; break;
    case VK_LEFT:
    case VK_RIGHT:
      // Sideways only where there is something to scroll to.
      if (hbar_.Bounds.IsEmpty()) return;
      SetScrollLeft(scrollLeft_ + (Key == VK_LEFT ? -1 : 1) * hbar_.SmallChange);
      Key = 0;
      return;
    case VK_SPACE:
      // Space toggles the focused row only with multiple selection; otherwise Key is left as it
      // is.
      if (multiSelect_ && itemIndex_ >= 0) {
        auto& it = items_->items[size_t(itemIndex_)];
        it.Selected = !it.Selected;
        anchor_ = itemIndex_;
        Invalidate();
        Click();
        Key = 0;
      }
      return;
    default: return;
  }
  if (cur < 0 && (Key == VK_UP || Key == VK_DOWN)) target = 0;
  MoveTo(target, Shift, false);
  Key = 0;
}

void TCustomListBox::KeyPress(char16_t& Key) {
  TCustomControl::KeyPress(Key);
  if (Key < 32 || Count() == 0) return;
  // Type-ahead: the next item starting with the character.
  const char32_t want = CpUpperChar(char32_t(Key));
  const int32_t n = Count();
  for (int32_t step = 1; step <= n; ++step) {
    // Starts behind the current row and wraps around, reaching the row itself last: from row 3 of
    // 5 the order is 4, 0, 1, 2, 3. With no row selected it starts at 0.
    const int32_t i = (std::max(itemIndex_, -1) + step + n) % n;
    if (CpUpperChar(CpAt(items_->items[size_t(i)].S, 1)) == want) {
      MoveTo(i, {}, false);
      break;
    }
  }
  // The character counts as used even when no item matches.
  Key = 0;
}

void TCustomListBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS | DLGC_WANTCHARS; return;
    case WM_VSCROLL:
      // Scrolling asked for by message, as the scroll bar's arrows and track do it.
      switch (LOWORD(message.WParam)) {
        case SB_LINEUP: SetTopIndex(topIndex_ - 1); break;
        case SB_LINEDOWN: SetTopIndex(topIndex_ + 1); break;
        case SB_PAGEUP: SetTopIndex(topIndex_ - VisibleCount()); break;
        case SB_PAGEDOWN: SetTopIndex(topIndex_ + VisibleCount()); break;
        case SB_TOP: SetTopIndex(0); break;
        // Deliberately too large; SetTopIndex clamps it to the last full page.
        case SB_BOTTOM: SetTopIndex(Count()); break;
        default: break;
      }
      message.Result = 0;
      return;
    case WM_HSCROLL:
      // Brings the step size and the list width used below up to date with the current size and
      // items.
      LayoutScrollBar();
      switch (LOWORD(message.WParam)) {
        case SB_LINELEFT: SetScrollLeft(scrollLeft_ - hbar_.SmallChange); break;
        case SB_LINERIGHT: SetScrollLeft(scrollLeft_ + hbar_.SmallChange); break;
        case SB_PAGELEFT: SetScrollLeft(scrollLeft_ - ListRect().Width()); break;
        case SB_PAGERIGHT: SetScrollLeft(scrollLeft_ + ListRect().Width()); break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK: SetScrollLeft(int16_t(HIWORD(message.WParam))); break;
        case SB_LEFT: SetScrollLeft(0); break;
        case SB_RIGHT: SetScrollLeft(scrollWidth_); break;
        default: break;
      }
      message.Result = 0;
      return;
    case LB_SETHORIZONTALEXTENT:
      SetScrollWidth(int32_t(message.WParam));
      message.Result = 0;
      return;
    case LB_GETHORIZONTALEXTENT: message.Result = scrollWidth_; return;
    case LB_SETSEL: {
      const int32_t row = int32_t(message.LParam);
      // Row -1 stands for all rows, which makes sense only with multiple selection. A row that
      // does not exist answers -1 instead of raising the index error of SetSelected.
      if (row == -1 && multiSelect_) {
        message.WParam ? SelectAll() : ClearSelection();
        message.Result = 0;
      } else if (row >= 0 && row < Count()) {
        SetSelected(row, message.WParam != 0);
        message.Result = 0;
      } else {
        message.Result = -1;
      }
      return;
    }
    case WM_TIMER:
      // Timers that the scroll bar helper claims end here; others go on to the inherited handling.
      if (barMouse_.Timer(*this, message.WParam)) return;
      break;
  }
  TCustomControl::Dispatch(message);
}

void TCustomListBox::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  if (Button == mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    // The bars must be where they will be drawn before the press is tested against them.
    LayoutScrollBar();
    // A press taken by a bar ends here, so it neither selects a row nor reaches the inherited
    // handling.
    if (barMouse_.Down(*this, {&vbar_, &hbar_}, {X, Y})) return;
    if (Shift.Contains(ssDouble)) {
      DblClick();
      if (alive.expired()) return;
    } else {
      const int32_t i = ItemAtPos({X, Y}, true);
      if (i >= 0) {
        MoveTo(i, Shift, true);
        // Click may have run a handler that freed the list, so the token is checked before
        // tracking_ is written.
        if (alive.expired()) return;
        tracking_ = true;
      }
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TCustomListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (barMouse_.Move(*this, {X, Y})) return;
  if (tracking_ && MouseCapture() && !multiSelect_) {
    // Dragging moves the selection, scrolling when the mouse leaves the list.
    int32_t i;
    // Above or below the list the target is the row just outside the view, so each mouse move
    // there scrolls by one row through MakeVisible.
    if (Y < 0)
      i = topIndex_ - 1;
    else if (Y >= ClientRect().Height())
      i = topIndex_ + VisibleCount();
    else
      i = topIndex_ + Y / ItemHeight();
    if (i != itemIndex_ && Count() > 0) MoveTo(std::clamp(i, 0, Count() - 1), {}, true);
  }
  TCustomControl::MouseMove(Shift, X, Y);
}

void TCustomListBox::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The release that ends a scroll bar action is taken by the bar, to match the press it took in
  // MouseDown.
  if (Button == mbLeft && barMouse_.Up(*this, {X, Y})) return;
  if (Button == mbLeft) tracking_ = false;
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

// A press on a scroll bar scrolls; it never picks the list up.
bool TCustomListBox::CanAutoDrag(TPoint P) {
  return barMouse_.Captured() == nullptr && !vbar_.Bounds.Contains(P) && !hbar_.Bounds.Contains(P);
}
