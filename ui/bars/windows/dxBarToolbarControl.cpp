// Sizing and item layout of the toolbar window, and its view info's
// separators. Every size is asked of the item controls and the painter.
#include "ui/bars/windows/dxBarToolbarControl.h"

#include <algorithm>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"

namespace {

// A floating bar is never narrower than this.
constexpr int32_t kMinFloatingWidth = 51;
// Behaviour flag: the window sizes itself as a floating bar whatever its side.
constexpr uint16_t kSizesAsFloating = 0x80;

// A floating bar, dsNone, is neither vertical nor horizontal by these two tests, so the negation
// of one does not imply the other.
bool IsVerticalSide(TdxBarDockingStyle ASide) { return ASide == dsLeft || ASide == dsRight; }
bool IsHorizontalSide(TdxBarDockingStyle ASide) { return ASide == dsTop || ASide == dsBottom; }

// Holds the links' fitting limit for a scope and puts the old one back.
class TFittingLimitScope {
public:
  // Null links are accepted: the saved limit is then -1 and the destructor does nothing.
  explicit TFittingLimitScope(TdxBarItemLinks* ALinks) : links_(ALinks), saved_(ALinks ? ALinks->RecentCount() : -1) {}
  ~TFittingLimitScope() {
    // The setter is skipped when the limit is back at its old value, so a scope that changed
    // nothing leaves the links untouched.
    if (links_ && links_->RecentCount() != saved_) links_->SetRecentCount(saved_);
  }
  TFittingLimitScope(const TFittingLimitScope&) = delete;
  TFittingLimitScope& operator=(const TFittingLimitScope&) = delete;
  int32_t Saved() const { return saved_; }

private:
  TdxBarItemLinks* links_;
  int32_t saved_;
};

}  // namespace

// ABar may be null; the window then gets no item links from here, which is why the measuring code
// below checks ItemLinks() before using it.
TdxBarControl* TdxBarControl::CreateForBar(TComponent* AOwner, TdxBar* ABar) {
  auto* window = new TdxBarControl(AOwner);
  window->SetBar(ABar);
  if (ABar) window->SetItemLinks(ABar->GetItemLinks());
  return window;
}

// ---------------------------------------------------------------- orientation

bool TdxBarControl::IsVertical() const { return IsVerticalSide(DockingStyle()); }
bool TdxBarControl::IsHorizontal() const { return IsHorizontalSide(DockingStyle()); }
bool TdxBarControl::IsRotated() const { return IsVertical() && Bar() && Bar()->RotateWhenVertical(); }
// A floating bar counts as multi-line whatever its bar says, and even with no bar, so it wraps its
// items instead of cutting them off.
bool TdxBarControl::IsMultiLine() const { return DockingStyle() == dsNone || (Bar() && Bar()->MultiLine()); }

void TdxBarControl::SetOrientation(uint8_t Value) {
  // The hidden-links flag belongs to the layout of the old orientation. It is dropped before the
  // base class takes the new value, while the two can still be compared.
  if (Value != Orientation()) HiddenLinks = false;
  TCustomdxBarControl::SetOrientation(Value);
}

// ---------------------------------------------------------------- metrics

int32_t TdxBarControl::GetSeparatorSize() { return Painter()->BarSeparatorSize(); }

void TdxBarControl::UpdateMetrics() {
  TCustomdxBarControl::CalcMetrics();
  SetMenuMetric(MenuMetric());
  mdiButtonWidth_ = win::GetSystemMetrics(win::SM_CXMENUSIZE) - 2;
  mdiButtonHeight_ = win::GetSystemMetrics(win::SM_CYMENUSIZE) - 4;
}

bool TdxBarControl::HasMark() {
  TdxBar* bar = Bar();
  if (!bar || !bar->ShowMark()) return false;
  // Hidden links bring the mark up by themselves, so that they stay reachable; with nothing
  // hidden, both the painter and the bar must agree to it.
  return HiddenLinks || (Painter()->BarShowsMark() && bar->AllowQuickCustomizing());
}

bool TdxBarControl::AreMDIButtonsVisible() {
  TdxBar* bar = Bar();
  if (!bar || !bar->IsMainMenu()) return false;
  const TdxBarManagerSlots& slots = dxBarManagerSlots();
  const win::HWND child = slots.ActiveMdiChildHandle ? slots.ActiveMdiChildHandle() : nullptr;
  return child && win::IsZoomed(child);
}

bool TdxBarControl::HasMDIButtons() {
  if (AreMDIButtonsVisible()) return true;
  TdxBarManager* m = GetBarManager();
  return Bar() && Bar()->IsMainMenu() && m && m->ShowCloseButton();
}

int32_t TdxBarControl::GetMDIButtonsWidth() {
  // A row of three buttons and 2 extra pixels is counted only along a bar that is not vertical:
  // with 16 px buttons that is 50. On a vertical bar, or when just the close button shows, the
  // width is that of one button. GetMDIButtonsHeight mirrors this.
  return AreMDIButtonsVisible() && !IsVertical() ? 3 * mdiButtonWidth_ + 2 : mdiButtonWidth_;
}

int32_t TdxBarControl::GetMDIButtonsHeight() {
  return AreMDIButtonsVisible() && IsVertical() ? 3 * mdiButtonHeight_ + 2 : mdiButtonHeight_;
}

bool TdxBarControl::HasCloseButton() { return DockingStyle() == dsNone && Bar() && Bar()->CanClose(); }

int32_t TdxBarControl::DefaultButtonWidth() {
  TdxBarManager* m = GetBarManager();
  return Painter()->ButtonWidthWithBorder(m ? m->GetGlyphSize() : 0);
}

int32_t TdxBarControl::DefaultButtonHeight() {
  TdxBarManager* m = GetBarManager();
  return Painter()->ButtonHeightWithBorder(m ? m->GetGlyphSize() : 0);
}

// ---------------------------------------------------------------- measuring controls

TdxBarItemControl* TdxBarControl::ControlOf(TdxBarItemLink* ALink) {
  if (!ALink) return nullptr;
  // Controls are made on first use, so measuring or laying out a bar can create them. The result
  // can still be null, and callers skip such links.
  if (!ALink->Control()) ALink->CreateControl();
  return ALink->Control();
}

int32_t TdxBarControl::LengthOf(TdxBarItemControl* AControl) const {
  return IsVertical() ? AControl->GetHeightInBar() : AControl->GetWidthInBar();
}

int32_t TdxBarControl::ThicknessOf(TdxBarItemControl* AControl) const {
  return IsVertical() ? AControl->GetWidthInBar() : AControl->GetHeightInBar();
}

// Returns -1, not 0, when no visible link has a control, so that callers can tell an empty bar
// from one with zero-sized items and choose their own fallback.
int32_t TdxBarControl::LargestControlSize(bool AHeights) {
  TdxBarItemLinks* links = ItemLinks();
  int32_t result = -1;
  for (int32_t i = 0; links && i < links->GetVisibleItemCount(); ++i)
    if (TdxBarItemControl* c = ControlOf(links->VisibleItems(i)))
      result = std::max(result, AHeights ? c->GetHeightInBar() : c->GetWidthInBar());
  return result;
}

int32_t TdxBarControl::SumOfControlSizes(bool AHeights) {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return 0;
  // The limit is lifted so that links held back by an earlier truncation are counted too, and
  // comes back on every return. Items of 20 and 30 with a 6 px separator before the second give
  // 56.
  TFittingLimitScope limit(links);
  links->SetRecentCount(-1);
  const int32_t s = GetSeparatorSize();
  int32_t sum = 0;
  for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* c = ControlOf(link);
    if (!c) continue;
    if (link->GetBeginGroup()) sum += s;
    sum += AHeights ? c->GetHeightInBar() : c->GetWidthInBar();
  }
  return sum;
}

int32_t TdxBarControl::FirstControlSize(bool AHeights) {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return -1;
  TFittingLimitScope limit(links);
  // With the limit at 1 the first visible link is the one that remains when a single-row bar is
  // cut to its shortest. The scope object was built first, so it holds the old limit and restores
  // it on the early returns as well.
  links->SetRecentCount(1);
  if (links->GetVisibleItemCount() == 0) return -1;
  TdxBarItemControl* c = ControlOf(links->VisibleItems(0));
  return c ? (AHeights ? c->GetHeightInBar() : c->GetWidthInBar()) : -1;
}

// ---------------------------------------------------------------- minimum and full sizes

int32_t TdxBarControl::GetMinWidth(TdxBarDockingStyle ASide) {
  int32_t result;
  if (IsVerticalSide(ASide) || IsMultiLineFor(ASide)) {
    result = LargestControlSize(false);
    // An empty floating bar may start from 0 because the caption and kMinFloatingWidth raise it
    // further down; a docked one falls back to the width of a button.
    if (result < 0) result = ASide != dsNone ? DefaultButtonWidth() : 0;
    if (HasMDIButtons()) result = std::max(result, GetMDIButtonsWidth());
    if (ASide == dsNone) {
      int32_t caption = GetMarkSpace() + (HasCloseButton() ? Painter()->CloseButtonSize().cx : 0);
      // Room for every caption button's square left of the close button's square and the mark.
      if (HasCaptionButtons()) {
        const int32_t side = Painter()->SmallCaptionHeight();
        // The end part is the space taken at the right of the caption. With a 16 px caption, a 14
        // px close button and a mark, it is max(16, 16 + 15) = 31; two caption buttons then need
        // 31 + 32 = 63.
        int32_t end = HasCloseButton() ? side : 0;
        if (HasMark()) end = std::max(end, side + (HasCloseButton() ? Painter()->CloseButtonSize().cx + 1 : 0));
        caption = std::max(caption, end + Bar()->CaptionButtons()->Count() * side);
      }
      // The whole caption text: a bar's client is narrower than its caption by the frame's extra width.
      if (TdxBar* bar = Bar())
        caption = std::max(caption, Painter()->FloatingCaptionWidth(this) + 2 * Painter()->FrameWidth() -
                                        bar->GetNonClientWidth(dsNone));
      result = std::max(result, std::max(caption, kMinFloatingWidth));
    }
  } else {
    // A single row can be cut down to its first control, so that one sets the minimum, and the MDI
    // buttons stand beside it and are added. In the branch above, rows stack, so the widest part
    // decides instead.
    result = FirstControlSize(false);
    if (result < 0) result = DefaultButtonWidth();
    if (HasMDIButtons()) result += GetMDIButtonsWidth();
  }
  // This asks for the side the window is docked at now, not for ASide. A floating window adds
  // nothing here, as its mark was counted with the caption.
  if (IsHorizontal()) result += GetMarkSpace();
  return result;
}

// The mirror of GetMinWidth without the caption part. An empty bar gets the height of a button on
// each side, floating included.
int32_t TdxBarControl::GetMinHeight(TdxBarDockingStyle ASide) {
  int32_t result;
  if (IsHorizontalSide(ASide) || IsMultiLineFor(ASide)) {
    result = LargestControlSize(true);
    if (result < 0) result = DefaultButtonHeight();
    if (HasMDIButtons()) result = std::max(result, GetMDIButtonsHeight());
  } else {
    result = FirstControlSize(true);
    if (result < 0) result = DefaultButtonHeight();
    if (HasMDIButtons()) result += GetMDIButtonsHeight();
  }
  if (IsVertical()) result += GetMarkSpace();
  return result;
}

// The width with the items in one row, or that of the widest item when they stack in a single
// column. It is never below GetMinWidth, so both functions must count the same parts.
int32_t TdxBarControl::GetFullWidth(TdxBarDockingStyle ASide) {
  int32_t full;
  if (IsHorizontalSide(ASide) || IsMultiLineFor(ASide)) {
    full = SumOfControlSizes(false);
    if (HasMDIButtons()) full += GetMDIButtonsWidth();
    if (IsHorizontal()) full += GetMarkSpace();
  } else {
    full = std::max(LargestControlSize(false), 0);
    if (HasMDIButtons()) full = std::max(full, GetMDIButtonsWidth());
  }
  return std::max(GetMinWidth(ASide), full);
}

int32_t TdxBarControl::GetFullHeight(TdxBarDockingStyle ASide) {
  int32_t full;
  if (IsVerticalSide(ASide) || IsMultiLineFor(ASide)) {
    full = SumOfControlSizes(true);
    if (HasMDIButtons()) full += GetMDIButtonsHeight();
    if (IsVertical()) full += GetMarkSpace();
  } else {
    full = std::max(LargestControlSize(true), 0);
    if (HasMDIButtons()) full = std::max(full, GetMDIButtonsHeight());
  }
  return std::max(GetMinHeight(ASide), full);
}

// ---------------------------------------------------------------- sizes for a length

bool TdxBarControl::MeasureRow(bool AVertical, int32_t AAvailable, int32_t& ALength, int32_t& AThickness) {
  ALength = 0;
  AThickness = 0;
  TdxBarItemLinks* links = ItemLinks();
  const int32_t s = GetSeparatorSize();
  for (int32_t i = 0; links && i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* c = ControlOf(link);
    if (!c) continue;
    const int32_t along = AVertical ? c->GetHeightInBar() : c->GetWidthInBar();
    const int32_t across = AVertical ? c->GetWidthInBar() : c->GetHeightInBar();
    const int32_t end = ALength + (link->GetBeginGroup() ? s : 0) + along;
    // The first link is accepted however long it is, so a row is not left empty. On False the two
    // results hold just the links before the failing one: with 100 available and lengths 60 and
    // 50, the call stops at 60.
    if (i > 0 && end > AAvailable) return false;
    ALength = end;
    AThickness = std::max(AThickness, across);
  }
  return true;
}

// Finds how many links fit in one row and returns the size for them. It leaves that number behind
// as the links' limit; CalcBarSize restores the old one, and another caller has to reckon with the
// change.
TSize TdxBarControl::CalcTruncatedSize(TdxBarDockingStyle ASide, bool AVertical, int32_t ALength) {
  const int32_t minWidth = GetMinWidth(ASide), minHeight = GetMinHeight(ASide);
  TSize size(minWidth, minHeight);
  const int32_t minAlong = AVertical ? minHeight : minWidth;
  const bool mdi = HasMDIButtons();
  const int32_t mdiAlong = AVertical ? GetMDIButtonsHeight() : GetMDIButtonsWidth();
  const int32_t mdiAcross = AVertical ? GetMDIButtonsWidth() : GetMDIButtonsHeight();
  // A length below the minimum is raised to it first. The MDI buttons and then the mark are taken
  // off, and what remains is for the items.
  int32_t available = std::max(ALength, minAlong) - (mdi ? mdiAlong : 0);
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return size;
  links->SetRecentCount(-1);
  const int32_t count = links->GetVisibleItemCount();
  if (count == 0) return size;
  const int32_t markSpace = GetMarkSpace();
  available -= markSpace;
  TdxBarManager* m = GetBarManager();
  int32_t length = 0, thickness = 0;
  // Without recent items, or in the designer, nothing is hidden: the whole row is measured against
  // no bound and the limit stays at -1.
  if (!links->UsesRecentItems() || (m && m->InDesigner())) {
    MeasureRow(AVertical, INT32_MAX, length, thickness);
  } else {
    // The first link always shows, so the limit never falls below 1.
    for (int32_t limit = 1;; ++limit) {
      // Tries one link more each time and keeps the last result that fitted. With three links of
      // 40 and 100 available, limits 1 and 2 measure 40 and 80, limit 3 would need 120, so the
      // limit goes back to 2 and the length stays 80.
      links->SetRecentCount(limit);
      int32_t l = 0, t = 0;
      if (!MeasureRow(AVertical, available, l, t)) {
        links->SetRecentCount(limit - 1);
        break;
      }
      length = l;
      thickness = t;
      if (limit >= count) {
        // Everything fits, so the limit is removed rather than left at the count.
        links->SetRecentCount(-1);
        break;
      }
    }
  }
  int32_t along = std::max(minAlong, length + markSpace);
  int32_t across = thickness;
  if (mdi) {
    along += mdiAlong;
    across = std::max(across, mdiAcross);
  }
  return AVertical ? TSize(across, along) : TSize(along, across);
}

// Shared by CalcSizeForWidth (AVertical False: ALength is a width) and
// CalcSizeForHeight (AVertical True).
TSize TdxBarControl::CalcSizeByLength(TdxBarDockingStyle ASide, bool AVertical, int32_t ALength) {
  const bool multi = IsMultiLineFor(ASide);
  // The wrap pass runs along the window's own direction. When the length asked for lies across it,
  // the answer has to be searched for by trying lengths along it.
  if (multi && IsVertical() != AVertical) {
    // Give the other length and shrink it until this one is reached; each
    // step shrinks the answer, so the loop ends.
    TSize size = AVertical ? CalcSizeForWidth(ASide, GetFullWidth(ASide))
                           : CalcSizeForHeight(ASide, GetFullHeight(ASide));
    for (;;) {
      const int32_t reached = AVertical ? size.cy : size.cx;
      const int32_t other = AVertical ? size.cx : size.cy;
      if (reached >= ALength || other <= 1) break;
      // One pixel less than the last answer is enough to force another wrap. If a full row answers
      // 300 x 20 and 60 px of height are wanted, 299 is tried next; an answer of 220 x 40 leads
      // straight to 219.
      const TSize next = AVertical ? CalcSizeForWidth(ASide, other - 1) : CalcSizeForHeight(ASide, other - 1);
      // The answer did not get shorter, for instance because the minimum size holds it up. Asking
      // again would give the same result without end.
      if ((AVertical ? next.cx : next.cy) == other) break;
      size = next;
    }
    return size;
  }
  if (multi) {
    // The minimum size goes in as a floor and the wrap pass enlarges it in place. That pass also
    // leaves its row starts and item positions behind for this length.
    TSize size(GetMinWidth(ASide), GetMinHeight(ASide));
    CalcWrappedSize(ASide, ALength, size);
    return size;
  }
  // The length asked for lies across a single row here, so it has no influence: the answer is the
  // full length of the row by its minimum thickness.
  if (AVertical ? IsHorizontalSide(ASide) : IsVerticalSide(ASide))
    return AVertical ? TSize(GetFullWidth(ASide), GetMinHeight(ASide)) : TSize(GetMinWidth(ASide), GetFullHeight(ASide));
  return CalcTruncatedSize(ASide, AVertical, ALength);
}

TSize TdxBarControl::CalcSizeForWidth(TdxBarDockingStyle ASide, int32_t AWidth) {
  if (TdxBarItemLinks* links = ItemLinks()) {
    const int32_t saved = links->RecentCount();
    // The item rectangles are laid out for all links, while the old limit is back before the
    // measuring starts. The rectangles may therefore cover more links than the limit allows until
    // the next layout.
    links->SetRecentCount(-1);
    CalcItemPositions();
    links->SetRecentCount(saved);
  }
  return CalcSizeByLength(ASide, false, AWidth);
}

TSize TdxBarControl::CalcSizeForHeight(TdxBarDockingStyle ASide, int32_t AHeight) {
  TdxBarItemLinks* links = ItemLinks();
  // Unlike CalcSizeForWidth, this skips the layout pass when no limit is in force.
  if (links && links->RecentCount() != -1) {
    const int32_t saved = links->RecentCount();
    links->SetRecentCount(-1);
    CalcItemPositions();
    links->SetRecentCount(saved);
  }
  return CalcSizeByLength(ASide, true, AHeight);
}

// ---------------------------------------------------------------- the wrap pass

void TdxBarControl::CalcWrappedSize(TdxBarDockingStyle ASide, int32_t ALength, TSize& ASize) {
  const bool vertical = IsVertical();
  // The references let one walk serve both directions: along is the running direction of a row,
  // across the direction in which rows stack. Both values come in as floors and can only grow.
  int32_t& sizeAlong = vertical ? ASize.cy : ASize.cx;
  int32_t& sizeAcross = vertical ? ASize.cx : ASize.cy;
  int32_t length = std::max(ALength, sizeAlong);
  // The docked mark takes its space from the rows; a floating bar has it in the caption, so its
  // rows keep the full length.
  if (ASide != dsNone) length -= GetMarkSpace();
  // The row starts found here are what CalcItemPositions breaks rows at, through StartsRow, so
  // those of an earlier length must go first.
  rowStarts_.clear();

  struct TEntry {
    TdxBarItemControl* Control;
    int32_t Along, Across;
    bool BeginGroup;
  };
  // Sizes are gathered up front because the walk can step back to a group's start and read the
  // same entries again.
  std::vector<TEntry> entries;
  if (TdxBarItemLinks* links = ItemLinks())
    for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i) {
      TdxBarItemLink* link = links->VisibleItems(i);
      if (TdxBarItemControl* c = ControlOf(link))
        entries.push_back({c, LengthOf(c), ThicknessOf(c), link->GetBeginGroup()});
    }

  const int32_t s = GetSeparatorSize();
  int32_t pos = 0, rowThickness = 0, finished = 0, longest = 0;
  int32_t groupStart = -1, groupPos = 0, groupThickness = 0;
  bool mayContinue = true, restarting = false;
  for (int32_t i = 0; i < int32_t(entries.size()); ++i) {
    const TEntry& e = entries[size_t(i)];
    int32_t separator = 0;
    bool isGroupStart = false;
    if (e.BeginGroup && pos > 0) {
      separator = s;
      isGroupStart = true;
      // Remembers the row as it was before this group, so that the walk can take the group out
      // again if a later member does not fit.
      groupStart = i;
      groupPos = pos;
      groupThickness = rowThickness;
    }
    const int32_t end = pos + separator + e.Along;
    // A row ends when the entry is too long for it, when a group is being moved, or when a group
    // follows one that had to be split. That last case keeps a new group from sharing a row with
    // the tail of a split one.
    const bool newRow = (pos > 0 && end > length) || restarting || (isGroupStart && !mayContinue);
    if (!newRow) {
      pos = end;
      rowThickness = std::max(rowThickness, e.Across);
      continue;
    }
    mayContinue = false;
    // With length 100 and separator 6, take A = 40, then a group of B = 30 and C = 40. B ends at
    // 76 and C would end at 116, so the walk returns to B with pos 40, and the next row holds B
    // and C, 70 long.
    if (groupStart >= 0 && !restarting) {
      // The whole group moves to the next row: walk again from its start.
      i = groupStart - 1;
      pos = groupPos;
      rowThickness = groupThickness;
      mayContinue = true;
      restarting = true;
      continue;
    }
    if (restarting) {
      mayContinue = true;
      restarting = false;
    }
    longest = std::max(longest, pos);
    // A separator between two rows lies in the gap between them and adds to the thickness, not to
    // the new row's length. CalcItemPositions leaves the same gap.
    finished += separator + rowThickness;
    rowStarts_.push_back(e.Control);
    // Clearing the start means that a group too long for its new row is split at the entry that
    // does not fit, instead of being moved again forever.
    groupStart = -1;
    pos = e.Along;
    rowThickness = e.Across;
  }
  if (HasMDIButtons()) {
    const int32_t mdiAlong = vertical ? GetMDIButtonsHeight() : GetMDIButtonsWidth();
    const int32_t mdiAcross = vertical ? GetMDIButtonsWidth() : GetMDIButtonsHeight();
    // The MDI buttons share the last row if they fit behind its items, otherwise they get a row of
    // their own. With length 100, a row of 70 and buttons of 50, they move down.
    if (pos + mdiAlong <= length) {
      pos += mdiAlong;
    } else {
      finished += rowThickness;
      rowThickness = mdiAcross;
    }
  }
  longest = std::max(longest, pos);
  sizeAcross = std::max(sizeAcross, finished + rowThickness);
  sizeAlong = std::max(sizeAlong, longest);
  CalcItemPositions();
}

bool TdxBarControl::StartsRow(TdxBarItemControl* AControl) const {
  return AControl && std::find(rowStarts_.begin(), rowStarts_.end(), AControl) != rowStarts_.end();
}

void TdxBarControl::DoDestroyControls() {
  // The list holds plain pointers to the controls. It is emptied before the base class destroys
  // them, so StartsRow cannot match a new control that happens to get an old address.
  rowStarts_.clear();
  TCustomdxBarControl::DoDestroyControls();
}

// ---------------------------------------------------------------- the window size

TSize TdxBarControl::CalcBarSize(TdxBarDockingStyle ASide) {
  TdxBar* bar = Bar();
  if (!bar) return {};
  TdxBarItemLinks* links = ItemLinks();
  // Measuring may change the links' limit, so it is noted here and put back at the end; asking for
  // a size must not alter what the bar shows.
  const int32_t saved = links ? links->RecentCount() : -1;
  if ((GetBehaviorFlags() & kSizesAsFloating) != 0) ASide = dsNone;
  const int32_t frameWidth = bar->GetNonClientWidth(ASide), frameHeight = bar->GetNonClientHeight(ASide);
  TdxDockControl* dock = DockControl() ? DockControl() : bar->GetRealDockControl();
  // A whole-row bar takes its length from the dock, so it needs one. Its frame comes off before
  // the items are measured, and the result uses the dock's full length again.
  const bool wholeRow = bar->WholeRow() && dock;
  TSize result;
  if (ASide == dsNone) {
    const TSize client = CalcSizeForWidth(dsNone, bar->FloatClientWidth());
    result = TSize(client.cx + frameWidth, client.cy + frameHeight);
  } else if (IsVerticalSide(ASide)) {
    const int32_t height = wholeRow ? dock->ClientHeight() - frameHeight : GetFullHeight(ASide);
    const TSize client = CalcSizeForHeight(ASide, height);
    result = TSize(client.cx + frameWidth, wholeRow ? dock->ClientHeight() : client.cy + frameHeight);
  } else {
    const int32_t width = wholeRow ? dock->ClientWidth() - frameWidth : GetFullWidth(ASide);
    const TSize client = CalcSizeForWidth(ASide, width);
    result = TSize(wholeRow ? dock->ClientWidth() : client.cx + frameWidth, client.cy + frameHeight);
  }
  if (links && links->RecentCount() != saved) {
    links->SetRecentCount(saved);
    // The rectangles still belong to the limit used for measuring and have to be laid out again
    // for the restored one.
    CalcItemPositions();
  }
  return result;
}

// ---------------------------------------------------------------- item positions

bool TdxBarControl::CanAlignItem(TdxBarItemControl* AControl) {
  TdxBarItemLinks* links = ItemLinks();
  if (!Bar() || !Bar()->UseRestSpace() || !AControl || !links) return false;
  const int32_t count = links->GetVisibleItemCount();
  // The last visible link alone can be aligned, since the rest of the row is given to it and
  // nothing could follow.
  return count > 0 && links->VisibleItems(count - 1) == AControl->ItemLink();
}

void TdxBarControl::FinishRow(const std::vector<TdxBarItemControl*>& ARow, int32_t AThickness) {
  const bool vertical = IsVertical();
  for (TdxBarItemControl* c : ARow) {
    TdxBarItemLink* link = c->ItemLink();
    TRect r = link->ItemRect();
    // Items were placed at the row's leading edge and are centred once its thickness is known: a
    // 16 px item in a 24 px row moves by 4. Vertical rows stack from the right, so there the move
    // goes left.
    const int32_t shift = (AThickness - (vertical ? r.Width() : r.Height())) / 2;
    if (vertical)
      r.Offset(-shift, 0);
    else
      r.Offset(0, shift);
    link->SetItemRect(r);
    link->RowSize = AThickness;
  }
}

// Gives each link that has room its rectangle in client coordinates and its RowSize. It depends on
// the client size, the links' limit and rowStarts_, and must run again after one of them changes.
void TdxBarControl::CalcItemPositions() {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return;
  links->ClearItemRects();
  const bool multi = IsMultiLine();
  const bool vertical = IsVertical();
  const TRect client = ClientRect();
  const int32_t clientWidth = client.Width();
  const int32_t clientLength = vertical ? client.Height() : client.Width();
  const int32_t clientThickness = vertical ? client.Width() : client.Height();
  const bool mdi = HasMDIButtons();
  const int32_t mdiAlong = mdi ? (vertical ? GetMDIButtonsHeight() : GetMDIButtonsWidth()) : 0;
  int32_t available = clientLength - (DockingStyle() != dsNone ? GetMarkSpace() : 0);
  int32_t rowThickness = multi ? 0 : clientThickness;
  // A single row keeps space for the MDI buttons from the start. A multi-line bar gives it up
  // later, and only in the row of an aligned item.
  if (!multi) available -= mdiAlong;
  const int32_t s = GetSeparatorSize();

  int32_t pos = 0, rowPos = 0;
  std::vector<TdxBarItemControl*> row;
  TdxBarItemControl* last = nullptr;
  const int32_t count = links->GetVisibleItemCount();
  for (int32_t i = 0; i < count; ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* c = ControlOf(link);
    if (!c) continue;
    c->LastInRow = false;
    int32_t length = LengthOf(c);
    const int32_t thickness = ThicknessOf(c);
    int32_t separator = link->GetBeginGroup() && pos > 0 ? s : 0;
    // Rows break where the length runs out or where the wrap pass recorded a start. A single-line
    // bar stops instead, and the links not reached keep the state ClearItemRects gave them.
    if (((pos > 0 || WrapsAtRowStart()) && pos + separator + length > available) || (multi && StartsRow(c))) {
      if (!multi) break;
      if (last) last->LastInRow = true;
      FinishRow(row, rowThickness);
      row.clear();
      rowPos += rowThickness + separator;
      pos = 0;
      separator = 0;
      rowThickness = 0;
    }
    int32_t offset = 0;
    const TdxBarItemAlign align = CanAlignItem(c) ? c->GetAlign() : iaLeft;
    if (align != iaLeft) {
      if (multi && mdi && pos + separator + length <= available - mdiAlong) available -= mdiAlong;
      // With 200 available, pos 50, separator 6 and length 40, 104 px are free. Centred, the item
      // starts at 108, right-aligned at 160; with iaClient it starts at 56 and grows to 144, but
      // not below its own minimum.
      const int32_t space = std::max(available - (pos + separator + length), 0);
      if (align == iaCenter) offset = space / 2;
      if (align == iaRight) offset = space;
      if (align == iaClient) {
        const int32_t minLength = vertical ? c->GetMinHeight() : c->GetMinWidth();
        length = std::max(available - (pos + separator), minLength);
      }
    }
    const int32_t start = pos + separator + offset;
    TRect r;
    if (multi && !vertical) {
      r = TRect(start, rowPos, start + length, rowPos + thickness);
    } else if (multi) {
      // Rows of a vertical bar run from right to left: in a client 60 wide, a first row item 20
      // thick has its left edge at 40.
      const int32_t left = clientWidth - rowPos - thickness;
      r = TRect(left, start, left + thickness, start + length);
    } else {
      const int32_t across = (clientThickness - thickness) / 2;
      r = vertical ? TRect(across, start, across + thickness, start + length)
                   : TRect(start, across, start + length, across + thickness);
    }
    if (align != iaLeft) {
      pos = available;
      if (i < count - 1) HiddenLinks = true;
    } else {
      pos += separator + length;
    }
    rowThickness = std::max(rowThickness, thickness);
    link->SetItemRect(r);
    link->RowSize = rowThickness;
    row.push_back(c);
    last = c;
  }
  if (last) last->LastInRow = true;
  if (multi) FinishRow(row, rowThickness);
}

// ---------------------------------------------------------------- paint rectangle and region

TRect TdxBarControl::GetItemPaintRect(TdxBarItemControl* AControl) {
  if (!AControl || !AControl->ItemLink()) return {};
  TdxBarItemLink* link = AControl->ItemLink();
  TRect r = link->ItemRect();
  if (r.IsEmpty()) return r;
  const int32_t rowThickness = link->RowSize;
  // The rectangle is widened to the full thickness of its row, undoing the centring: an item 16
  // high at top 4 in a 24 px row paints from 0 to 24. The far edge is derived from the near one,
  // so an odd difference loses no pixel.
  if (IsVertical()) {
    if (rowThickness <= r.Width()) return r;
    r.Left -= (rowThickness - r.Width()) / 2;
    r.Right = r.Left + rowThickness;
  } else {
    if (rowThickness <= r.Height()) return r;
    r.Top -= (rowThickness - r.Height()) / 2;
    r.Bottom = r.Top + rowThickness;
  }
  return r;
}

// The caller owns the returned region and has to delete it. The item's separator is cut out, so
// painting through the region leaves it alone.
win::HRGN TdxBarControl::GetItemRegion(TdxBarItemControl* AControl) {
  const TRect r = GetItemPaintRect(AControl);
  win::HRGN region = win::CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
  int32_t index = 0;
  if (region && ViewInfo()->FindSeparatorOfControl(AControl, index)) {
    TdxBarSeparatorInfo info;
    ViewInfo()->SeparatorAt(index, info);
    win::HRGN separator = win::CreateRectRgn(info.Bounds.Left, info.Bounds.Top, info.Bounds.Right, info.Bounds.Bottom);
    win::CombineRgn(region, region, separator, win::RGN_DIFF);
    // CombineRgn has written its result into region, so the separator's own region is no longer
    // needed.
    win::DeleteObject(separator);
  }
  return region;
}

TClass TdxBarControl::GetViewInfoClass() { return TdxBarControlViewInfo::StaticClass(); }

// ---------------------------------------------------------------- re-layout

void TdxBarControl::Resize() {
  TCustomdxBarControl::Resize();
  // A window being destroyed must not be laid out: CalcItemPositions goes through ControlOf, which
  // would create controls again.
  if (HasState(bcsDestructionStarted) || IsDestroying()) return;
  CalcItemPositions();
  CalcViewInfo();
  if (HasCaptionButtons()) CaptionButtonsChanged();
}

void TdxBarControl::Rebuild(bool ARecreate) {
  TCustomdxBarControl::Rebuild(ARecreate);
  if (DockingStyle() != dsNone) {
    if (TdxDockControl* dock = DockControl()) dock->UpdateDock();
  } else if (HandleAllocated()) {
    // A floating bar keeps its present client width where the items allow it and takes the height
    // they need at that width.
    const TSize size = CalcSizeForWidth(dsNone, ClientWidth());
    SetClientSize(size.cx, size.cy);
  }
  // Comes after the resizing because positions are worked out from the client rectangle, and
  // before the view info, which reads them.
  CalcItemPositions();
  CalcViewInfo();
  if (!Visible()) return;
  Invalidate();
  RepaintFrameAfterRebuild();
}

// ---------------------------------------------------------------- view info

TObject* TdxBarControlViewInfo::Make(TObject* ABarControl) {
  return new TdxBarControlViewInfo(dynamic_cast<TCustomdxBarControl*>(ABarControl));
}

void TdxBarControlViewInfo::Calculate() {
  TCustomdxBarControl* window = BarControl();
  if (!window) return;
  window->Recalculate();
  TCustomdxBarControlViewInfo::Calculate();
  TdxBarItemLinks* links = window->ItemLinks();
  for (int32_t i = 0; links && i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    // Takes the control as it is instead of calling ControlOf, so building the view info creates
    // none.
    TdxBarItemControl* c = link->Control();
    if (!c) continue;
    TdxBarItemControlViewInfo* info = c->ViewInfo();
    AppendItemControlInfo(info);
    info->SetBounds(link->ItemRect());
    AddSeparatorForLink(link);
  }
}

void TdxBarControlViewInfo::AddSeparatorForLink(TdxBarItemLink* ALink) {
  // A link without a rectangle is not on the bar, so it gets no separator even if it begins a
  // group.
  if (CanShowSeparators() && ALink->GetBeginGroup() && !ALink->ItemRect().IsEmpty()) CalcSeparator(ALink);
}

void TdxBarControlViewInfo::CalcSeparator(TdxBarItemLink* ALink) {
  auto* window = dynamic_cast<TdxBarControl*>(BarControl());
  if (!window) return;
  const TRect r = ALink->ItemRect();
  const int32_t s = window->GetSeparatorSize();
  const int32_t m = window->DockingStyle() != dsNone ? window->GetMarkSpace() : 0;
  const int32_t rowThickness = ALink->RowSize, w = r.Width(), h = r.Height();
  const TRect client = window->ClientRect();
  const bool vertical = window->IsVertical();
  TRect bounds;
  uint8_t kind;
  if (!vertical && window->IsMultiLine() && r.Left == 0 && r.Top > 0) {
    kind = 0;
    // The separator fills the gap above the row. The row's top is found by undoing the centring:
    // an item at 30, 16 high in a 24 px row, gives 26, so a 6 px separator covers 20 to 26.
    const int32_t top = r.Top - (rowThickness - h) / 2 - s;
    bounds = TRect(0, top, client.Width() - m, top + s);
  } else if (vertical && r.Top > 0) {
    kind = 0;
    const int32_t left = r.Left - (rowThickness - w) / 2;
    bounds = TRect(left, r.Top - s, left + rowThickness, r.Top);
  } else if (vertical) {
    kind = 1;
    // At the top of a vertical row the separator stands to the right of it, because the previous
    // row lies on that side. It runs the height of the client less the mark.
    const int32_t left = r.Right + (rowThickness - w) / 2;
    bounds = TRect(left, 0, left + s, client.Height() - m);
  } else {
    kind = 1;
    const int32_t top = r.Top - (rowThickness - h) / 2;
    bounds = TRect(r.Left - s, top, r.Left, top + rowThickness);
  }
  AppendSeparator(bounds, kind, ALink->Control());
}
