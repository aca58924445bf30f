// TPageControl and TTabSheet: one row of tabs above a raised frame; the
// active page fills the frame.
//
//    _____ ______
//   / One \ Two  \__________
//   |                       |   tabs: the active one is 2 pixels larger
//   |   active page         |   and joins the frame below it
//   |_______________________|
#include "platform/vcl/comctrls.h"

#include <algorithm>
#include <mutex>

#include "platform/classes/typinfo.h"

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/platformtexts.h"
#include "platform/rtl/sysutils.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrlspaint.h"

using namespace win;

namespace {
// Keeps an ordered list of pages, shows one of them at a time and draws and operates the row of
// tabs above it. A page joins or leaves through its SetParent, which calls InsertPage or
// RemovePage; these keep pages_ and the page's back pointer in agreement. Mouse and keyboard go
// through ChangeActivePage, which asks OnChanging and reports OnChange, while SetActivePage
// switches without either event. Painting, hit testing and page placement share RowHeight and
// TabRect. Page indexes count all pages, tab indexes only those with a visible tab, so the two
// must not be mixed.
constexpr int32_t kTabPad = 6;     // left and right of a caption
constexpr int32_t kPageInset = 4;  // from the frame to the page
}  // namespace

// ---------------------------------------------------------------- TTabSheet
TTabSheet::TTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = {csAcceptsControls, csNoDesignVisible, csParentBackground};
  // A page starts hidden and is shown by UpdateActivePage when it becomes active; alClient then
  // makes it fill the area that AdjustClientRect leaves.
  SetVisible(false);
  SetAlign(alClient);
}

TTabSheet::~TTabSheet() {
  // Leaves the list so that the control keeps no pointer to a dead page. The back pointer is
  // already null if the control went first.
  if (pageControl_) pageControl_->RemovePage(this);
}

// Changing the parent does all the work; pageControl_ itself is set by InsertPage and cleared by
// RemovePage.
void TTabSheet::SetPageControl(TPageControl* v) {
  if (pageControl_ == v) return;
  SetParent(v);
}

void TTabSheet::SetParent(TWinControl* AParent) {
  TPageControl* old = pageControl_;
  auto* pc = dynamic_cast<TPageControl*>(AParent);
  // The old control lets go before the parent changes and the new one takes the page afterwards.
  // Setting the same control again skips both steps, so the page keeps its place. Null or a parent
  // of another kind just removes it from the list.
  if (old && old != pc) old->RemovePage(this);
  TCustomControl::SetParent(AParent);
  if (pc && pageControl_ != pc) pc->InsertPage(this);
}

int32_t TTabSheet::PageIndex() const {
  if (!pageControl_) return -1;
  const auto& p = pageControl_->pages_;
  return int32_t(std::find(p.begin(), p.end(), this) - p.begin());
}

void TTabSheet::SetPageIndex(int32_t v) {
  if (pageControl_) pageControl_->MovePage(this, v);
}

// Counts the visible tabs ahead of this page: with pages A, B and C and the tab of B hidden, C has
// PageIndex 2 but TabIndex 1. Without a visible tab of its own the page has none, hence -1.
int32_t TTabSheet::TabIndex() const {
  if (!pageControl_ || !tabVisible_) return -1;
  int32_t n = 0;
  for (TTabSheet* p : pageControl_->pages_) {
    if (p == this) return n;
    if (p->tabVisible_) ++n;
  }
  return -1;
}

void TTabSheet::SetTabVisible(bool v) {
  if (tabVisible_ == v) return;
  tabVisible_ = v;
  // Hiding the tab of the active page makes the control choose another page, so a repaint alone is
  // not enough.
  if (pageControl_) pageControl_->PageTabChanged();
}

void TTabSheet::SetImageIndex(int32_t v) {
  if (imageIndex_ == v) return;
  imageIndex_ = v;
  // The tab is drawn by the page control, not by the page, so it is the control that must repaint.
  if (pageControl_) pageControl_->Invalidate();
}

void TTabSheet::SetHighlighted(bool v) {
  if (highlighted_ == v) return;
  highlighted_ = v;
  if (pageControl_) pageControl_->Invalidate();
}

void TTabSheet::Paint() { FillColorRect(Canvas()->Handle(), ClientRect(), Color()); }

void TTabSheet::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  // The caption is drawn on the tab, and with automatic widths it also moves the tabs after it.
  if (pageControl_) pageControl_->Invalidate();
}

// OnShow and OnHide follow the actual showing state, so they also fire when a parent is shown or
// hidden, not just on a page change.
void TTabSheet::CMShowingChanged(TMessage& m) {
  TCustomControl::CMShowingChanged(m);
  if (Showing()) {
    if (OnShow) OnShow(this);
  } else if (OnHide) {
    OnHide(this);
  }
}

// ---------------------------------------------------------------- TPageControl
TPageControl::TPageControl(TComponent* AOwner) : TCustomControl(AOwner) {
  controlStyle_ = {csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks};
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
}

TPageControl::~TPageControl() {
  // Cutting the back pointers first keeps the pages' own destructors from calling RemovePage on a
  // control that is already being torn down.
  for (TTabSheet* p : pages_) p->pageControl_ = nullptr;
  pages_.clear();
  activePage_ = nullptr;
}

TTabSheet* TPageControl::Pages(int32_t index) const {
  if (index < 0 || index >= PageCount()) ListIndexError(index);
  return pages_[size_t(index)];
}

// Appends at the end and ignores a page already listed. The active page does not change, so a new
// page stays hidden until it is selected.
void TPageControl::InsertPage(TTabSheet* page) {
  if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) return;
  pages_.push_back(page);
  page->pageControl_ = this;
  Invalidate();
}

void TPageControl::RemovePage(TTabSheet* page) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  TTabSheet* next = nullptr;
  if (page == activePage_) {
    // The successor is looked up while the page is still in the list, because the search starts
    // from its position. It wraps round: removing the active C from A, B, C selects A. At design
    // time pages without a visible tab count too.
    next = FindNextPage(page, true, !Designing());
    // The search comes back to the page itself when no other one qualifies.
    if (next == page) next = nullptr;
  }
  pages_.erase(std::find(pages_.begin(), pages_.end(), page));
  page->pageControl_ = nullptr;
  if (page == activePage_) {
    // Cleared first so that SetActivePage does not look at the page that has just left. A control
    // being destroyed shows no further page.
    activePage_ = nullptr;
    if (!InState(csDestroying)) SetActivePage(next);
  }
  Invalidate();
}

void TPageControl::MovePage(TTabSheet* page, int32_t index) {
  auto it = std::find(pages_.begin(), pages_.end(), page);
  if (it == pages_.end()) return;
  pages_.erase(it);
  // Clamped after the erase, when the list is one shorter, so the page ends up at the requested
  // index: moving A in A, B, C to 2 gives B, C, A, and 5 gives the same result.
  index = std::clamp(index, 0, int32_t(pages_.size()));
  pages_.insert(pages_.begin() + index, page);
  Invalidate();
}

// The position in this list is the tab index that TabRect and IndexOfTabAt work with.
std::vector<TTabSheet*> TPageControl::VisibleTabs() const {
  std::vector<TTabSheet*> v;
  for (TTabSheet* p : pages_)
    if (p->TabVisible()) v.push_back(p);
  return v;
}

void TPageControl::PageTabChanged() {
  if (activePage_ && !activePage_->TabVisible()) {
    // The active page has no visible tab here, so the search cannot return it; null means no tab
    // is left, and then no page is shown.
    TTabSheet* next = FindNextPage(activePage_, true, true);
    SetActivePage(next != activePage_ ? next : nullptr);
  }
  // The page area moves when the first tab appears or the last one goes, since DisplayRect then
  // drops or adds the row.
  Realign();
  Invalidate();
}

int32_t TPageControl::ActivePageIndex() const {
  if (!activePage_) return -1;
  return activePage_->PageIndex();
}

void TPageControl::SetActivePageIndex(int32_t v) {
  // An index out of range, such as -1, leaves no active page instead of raising an error as Pages
  // does.
  SetActivePage(v >= 0 && v < PageCount() ? pages_[size_t(v)] : nullptr);
}

void TPageControl::SetActivePage(TTabSheet* page) {
  // A page of another control is ignored; null is allowed and shows no page.
  if (page && page->PageControl() != this) return;
  if (page == activePage_) {
    // Even without a change the visibility is applied again, which puts right a page that was
    // shown or hidden separately.
    UpdateActivePage();
    return;
  }
  TCustomForm* form = GetParentForm();
  // Has to be found out before the old page is hidden, since the active control may change with
  // it.
  const bool hadFocus = form && activePage_ && form->ActiveControl() && activePage_->ContainsControl(form->ActiveControl());
  activePage_ = page;
  UpdateActivePage();
  // The focus must not stay on a page that went away.
  if (hadFocus && form) {
    // The focus goes to the page control itself, not to a control on the new page, so the arrow
    // keys keep working on the tabs.
    if (CanFocus()) SetFocus();
  }
  Invalidate();
}

// Makes visibility follow activePage_: the others are hidden before the active page is shown, so
// two pages are not on view together.
void TPageControl::UpdateActivePage() {
  for (TTabSheet* p : pages_)
    if (p != activePage_) p->SetVisible(false);
  if (activePage_) {
    activePage_->BringToFront();
    activePage_->SetVisible(true);
  }
  Realign();
}

TTabSheet* TPageControl::FindNextPage(TTabSheet* current, bool goForward, bool checkTabVisible) const {
  const int32_t n = PageCount();
  if (n == 0) return nullptr;
  auto it = std::find(pages_.begin(), pages_.end(), current);
  // For a page not in the list, null included, the start is chosen so that the first step lands on
  // an end: going forward n - 1 wraps to 0, going back 0 wraps to n - 1.
  int32_t start = it == pages_.end() ? (goForward ? n - 1 : 0) : int32_t(it - pages_.begin());
  int32_t i = start;
  // The start is tested last. With 3 pages and start 2, going forward tries 0, 1, 2, so the
  // current page itself comes back when it is the only match; callers have to compare.
  do {
    if (goForward) {
      if (++i == n) i = 0;
    } else {
      if (i == 0) i = n;
      --i;
    }
    TTabSheet* p = pages_[size_t(i)];
    if (!checkTabVisible || p->TabVisible()) return p;
  } while (i != start);
  return nullptr;
}

bool TPageControl::CanChange() {
  // Without a handler, or if the handler leaves the flag alone, the change is allowed.
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TPageControl::Change() {
  if (OnChange) OnChange(this);
}

// The way for user input, with both events. It returns false for null, for the page already active
// and when OnChanging refuses.
bool TPageControl::ChangeActivePage(TTabSheet* page) {
  if (!page || page == activePage_) return false;
  auto alive = AliveToken();
  // The OnChanging handler may destroy this control, so the token is checked before any member is
  // used again.
  if (!CanChange() || alive.expired()) return false;
  SetActivePage(page);
  Change();
  return true;
}

void TPageControl::SelectNextPage(bool goForward, bool checkTabVisible) {
  TTabSheet* page = FindNextPage(activePage_, goForward, checkTabVisible);
  // With a single visible tab the search returns the active page, and no event is raised.
  if (page && page != activePage_) ChangeActivePage(page);
}

void TPageControl::SetImages(TCustomImageList* v) {
  if (images_ == v) return;
  SetComponentReference(images_, v);
  Invalidate();
}

void TPageControl::Notification(TComponent* AComponent, TOperation operation) {
  TCustomControl::Notification(AComponent, operation);
  // Drops the pointer when the image list goes away; RowHeight and Paint would otherwise use a
  // dead list.
  if (operation == opRemove && AComponent == images_) images_ = nullptr;
}

void TPageControl::SetTabPosition(TTabPosition v) {
  // Tabs are drawn on top only; the setting is kept for descriptions.
  tabPosition_ = v;
}

void TPageControl::SetTabHeight(int32_t v) {
  // 0 means a height taken from the font and the images, and negative values become 0. The page
  // has to be realigned because it starts below the row.
  tabHeight_ = std::max(v, 0);
  Realign();
  Invalidate();
}

void TPageControl::SetTabWidth(int32_t v) {
  // 0 means each tab is as wide as its content. The width does not move the page area, so a
  // repaint will do.
  tabWidth_ = std::max(v, 0);
  Invalidate();
}

void TPageControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  // Walks pages_ and not the child controls, whose order changes with each BringToFront, so pages
  // are reported in tab order. Only those owned by root are passed on.
  for (TTabSheet* p : pages_)
    if (p->Owner() == root) proc(p);
}

void TPageControl::Loaded() {
  TCustomControl::Loaded();
  // A description without ActivePage shows the first page.
  if (!activePage_) SetActivePage(FindNextPage(nullptr, true, true));
  else UpdateActivePage();
}

void TPageControl::CMFontChanged(TMessage& m) {
  TCustomControl::CMFontChanged(m);
  // The automatic row height depends on the font, and the page starts below the row.
  Realign();
}

// ---------------------------------------------------------------- geometry
int32_t TPageControl::RowHeight() {
  // A set height wins over the font and the images. Otherwise a line height of 13 gives 19, and
  // images 16 high raise that to 20.
  if (tabHeight_ > 0) return tabHeight_;
  TMeasureDC m(Font());
  int32_t h = m.LineHeight() + kTabPad;
  if (images_) h = std::max(h, images_->Height() + 4);
  return h;
}

TRect TPageControl::TabRect(int32_t tabIndex) {
  const std::vector<TTabSheet*> tabs = VisibleTabs();
  if (tabIndex < 0 || tabIndex >= int32_t(tabs.size())) return {};
  TMeasureDC m(Font());
  const int32_t h = RowHeight();
  // Starting at 2 on both axes leaves room for the active tab, which grows by 2 pixels on each
  // side.
  int32_t x = 2;
  for (int32_t i = 0; i <= tabIndex; ++i) {
    int32_t w = tabWidth_;
    // Automatic width is the caption plus padding on both sides, plus the image and a gap of 3 if
    // the page has one. Paint shifts the caption by the same amount, so the two must agree.
    if (w <= 0) {
      TRect calc{0, 0, 0, 0};
      DrawText(m.Handle(), tabs[size_t(i)]->Caption(), -1, &calc, DT_CALCRECT | DT_SINGLELINE);
      w = calc.Width() + 2 * kTabPad;
      if (images_ && tabs[size_t(i)]->ImageIndex() >= 0) w += images_->Width() + 3;
    }
    // The widths of the tabs before it add up to the left edge: with a width of 50 and a row
    // height of 20, tab 1 is (52, 2) to (102, 22).
    if (i == tabIndex) return {x, 2, x + w, 2 + h};
    x += w;
  }
  return {};
}

int32_t TPageControl::IndexOfTabAt(int32_t X, int32_t Y) {
  const int32_t n = int32_t(VisibleTabs().size());
  // The active tab stands out over its neighbours: test it first.
  const int32_t active = TabIndex();
  if (active >= 0) {
    TRect r = TabRect(active);
    // Matches the enlarged tab that Paint draws, but ends at the bottom of the row so that clicks
    // on the frame do not count. With tabs 50 wide and tab 0 active, x 53 still hits tab 0,
    // although tab 1 begins at 52.
    r.Inflate(2, 2);
    r.Bottom -= 2;
    if (r.Contains({X, Y})) return active;
  }
  for (int32_t i = 0; i < n; ++i)
    if (TabRect(i).Contains({X, Y})) return i;
  return -1;
}

TRect TPageControl::DisplayRect() {
  TRect r = ClientRect();
  // The frame begins where TabRect ends, at 2 plus the row height; with no visible tab it takes
  // the whole client area.
  r.Top = VisibleTabs().empty() ? 0 : RowHeight() + 2;
  return r;
}

void TPageControl::AdjustClientRect(TRect& Rect) {
  // The incoming rectangle is replaced, not narrowed.
  Rect = DisplayRect();
  Rect.Inflate(-kPageInset, -kPageInset);
  // A control too small for its row would give a reversed rectangle: height 20 with a row of 20
  // leads to top 26 and bottom 16, and the bottom is then raised to 26.
  if (Rect.Right < Rect.Left) Rect.Right = Rect.Left;
  if (Rect.Bottom < Rect.Top) Rect.Bottom = Rect.Top;
}

// ---------------------------------------------------------------- painting
void TPageControl::Paint() {
  TCanvas* c = Canvas();
  c->Font()->Assign(Font());
  HDC dc = c->Handle();
  c->RequiredState({csHandleValid, csFontValid});
  const TRect client = ClientRect();
  FillColorRect(dc, client, Color());
  TRect frame = DisplayRect();
  // The frame is drawn before the tabs because the active tab has to paint over part of its top
  // edge.
  DrawEdge(dc, &frame, EDGE_RAISED, BF_RECT | BF_SOFT);
  const std::vector<TTabSheet*> tabs = VisibleTabs();
  const int32_t active = TabIndex();
  auto drawTab = [&](int32_t i) {
    TRect r = TabRect(i);
    const bool isActive = i == active;
    if (isActive) {
      r.Inflate(2, 2);
      r.Bottom += 1;  // joins the frame below
    }
    // For the active tab this fill reaches 3 pixels below the row and wipes out the frame's edge
    // there, so tab and page look joined. The sides and the top are left for the edge drawn next,
    // which has no bottom line.
    FillColorRect(dc, {r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom}, Color());
    TRect edge = r;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT | BF_SOFT);
    TTabSheet* page = tabs[size_t(i)];
    TRect text = r;
    if (images_ && page->ImageIndex() >= 0) {
      images_->Draw(c, text.Left + kTabPad, text.Top + (text.Height() - images_->Height()) / 2, page->ImageIndex(),
                    page->Enabled());
      text.Left += images_->Width() + 3;
    }
    DrawControlText(dc, page->Caption(), text, DT_CENTER | DT_VCENTER | DT_SINGLELINE,
                    page->Highlighted() ? clHighlight : Font()->Color(), Enabled() && page->Enabled());
    if (isActive && Focused()) {
      // Taken from the normal rectangle, not the enlarged one, so the focus mark keeps clear of
      // the tab's border.
      TRect fr = TabRect(i);
      fr.Inflate(-2, -2);
      DrawFocusRectangle(dc, fr);
    }
  };
  // The active tab comes last because it overlaps its neighbours by 2 pixels, which would
  // otherwise cover its sides.
  for (int32_t i = 0; i < int32_t(tabs.size()); ++i)
    if (i != active) drawTab(i);
  if (active >= 0) drawTab(active);
}

// ---------------------------------------------------------------- input
void TPageControl::Dispatch(TMessage& message) {
  switch (message.Msg) {
    // Without this answer, dialog navigation would take the arrow keys and KeyDown would not see
    // them.
    case WM_GETDLGCODE: message.Result = DLGC_WANTARROWS; return;
    case WM_SETFOCUS: case WM_KILLFOCUS:
      TCustomControl::Dispatch(message);
      // The focus rectangle on the active tab is drawn only while the control has the focus.
      Invalidate();
      return;
  }
  TCustomControl::Dispatch(message);
}

void TPageControl::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  auto alive = AliveToken();
  if (Button == mbLeft) {
    const int32_t i = IndexOfTabAt(X, Y);
    if (i >= 0) {
      if (CanFocus() && !Focused()) SetFocus();
      // Taking the focus and changing the page both run handlers that may destroy the control, so
      // the token is checked after each.
      if (alive.expired()) return;
      const std::vector<TTabSheet*> tabs = VisibleTabs();
      ChangeActivePage(tabs[size_t(i)]);
      if (alive.expired()) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TPageControl::KeyDown(WORD& Key, TShiftState Shift) {
  // The inherited call comes first so that a handler can use up the key; a Key set to 0 matches
  // nothing below.
  TCustomControl::KeyDown(Key, Shift);
  if (Key == VK_LEFT || Key == VK_UP) SelectNextPage(false);
  else if (Key == VK_RIGHT || Key == VK_DOWN) SelectNextPage(true);
  else if (Key == VK_HOME && !VisibleTabs().empty()) ChangeActivePage(VisibleTabs().front());
  else if (Key == VK_END && !VisibleTabs().empty()) ChangeActivePage(VisibleTabs().back());
  else return;
  // Marks the key as used, even when the selection could not move any further.
  Key = 0;
}

void TPageControl::CMDialogKey(TMessage& m) {
  // Ctrl+Tab also works while the focus is in a control on a page, not just on the tabs.
  const bool inside = Focused() || (HandleAllocated() && IsChild(Handle(), GetFocus()));
  if (inside && m.WParam == VK_TAB && GetKeyState(VK_CONTROL) < 0) {
    // GetKeyState is negative while a key is held, so without Shift this goes forward and with
    // Shift back.
    SelectNextPage(GetKeyState(VK_SHIFT) >= 0);
    // Reports the key as handled even if there was no other page to go to.
    m.Result = 1;
    return;
  }
  TCustomControl::CMDialogKey(m);
}

// ---------------------------------------------------------------- registration
void RegisterComCtrlsClasses() {
  static std::once_flag once;
  // Repeated calls do nothing, so other units may call this without regard to order.
  std::call_once(once, [] {
    RegisterStdCtrlsClasses();
    // Each list of names must stand in the order of its enum's values.
    DefineEnumType<TTabPosition>("TTabPosition", {"tpTop", "tpBottom", "tpLeft", "tpRight"});
    DefineEnumType<TTabStyle>("TTabStyle", {"tsTabs", "tsButtons", "tsFlatButtons"});
    DefineEnumType<TTrackBarOrientation>("TTrackBarOrientation", {"trHorizontal", "trVertical"});
    DefineEnumType<TTickMark>("TTickMark", {"tmBottomRight", "tmTopLeft", "tmBoth"});
    DefineEnumType<TTickStyle>("TTickStyle", {"tsNone", "tsAuto", "tsManual"});
    DefineEnumType<TUDAlignButton>("TUDAlignButton", {"udLeft", "udRight"});
    DefineEnumType<TUDOrientation>("TUDOrientation", {"udHorizontal", "udVertical"});
    DefineEnumType<TUDBtnType>("TUDBtnType", {"btNext", "btPrev"});
    DefineEnumType<TProgressBarOrientation>("TProgressBarOrientation", {"pbHorizontal", "pbVertical"});

    // PageIndex is not stored, since the order in which GetChildren passes the pages already gives
    // their positions.
    Published<TTabSheet>()
        .Bool("Highlighted", &TTabSheet::Highlighted, &TTabSheet::SetHighlighted, false)
        .Int("ImageIndex", &TTabSheet::ImageIndex, &TTabSheet::SetImageIndex, -1)
        .Int("PageIndex", &TTabSheet::PageIndex, &TTabSheet::SetPageIndex)
        .Stored(false)
        .Bool("TabVisible", &TTabSheet::TabVisible, &TTabSheet::SetTabVisible, true)
        .Event("OnShow", &TTabSheet::OnShow)
        .Event("OnHide", &TTabSheet::OnHide);
    // ActivePage may be absent from a description; Loaded then picks the first page with a visible
    // tab. OnChanging names its handler type because the handler gets a flag besides the sender,
    // which CanChange reads back.
    Published<TPageControl>()
        .Obj("ActivePage", &TPageControl::ActivePage, &TPageControl::SetActivePage)
        .Bool("HotTrack", &TPageControl::HotTrack, &TPageControl::SetHotTrack, false)
        .Obj("Images", &TPageControl::Images, &TPageControl::SetImages)
        .Bool("MultiLine", &TPageControl::MultiLine, &TPageControl::SetMultiLine, false)
        .Enum("Style", &TPageControl::Style, &TPageControl::SetStyle, tsTabs)
        .Int("TabHeight", &TPageControl::TabHeight, &TPageControl::SetTabHeight, 0)
        .Enum("TabPosition", &TPageControl::TabPosition, &TPageControl::SetTabPosition, tpTop)
        .Int("TabWidth", &TPageControl::TabWidth, &TPageControl::SetTabWidth, 0)
        .Event("OnChange", &TPageControl::OnChange)
        .Event("OnChanging", &TPageControl::OnChanging, "TTabChangingEvent");
    Published<TTrackBar>()
        .Int("LineSize", &TTrackBar::LineSize, &TTrackBar::SetLineSize, 1)
        .Int("Max", &TTrackBar::Max, &TTrackBar::SetMax, 10)
        .Int("Min", &TTrackBar::Min, &TTrackBar::SetMin, 0)
        .Enum("Orientation", &TTrackBar::Orientation, &TTrackBar::SetOrientation, trHorizontal)
        .Int("PageSize", &TTrackBar::PageSize, &TTrackBar::SetPageSize, 2)
        .Int("Frequency", &TTrackBar::Frequency, &TTrackBar::SetFrequency, 1)
        .Int("Position", &TTrackBar::Position, &TTrackBar::SetPosition, 0)
        .Bool("SliderVisible", &TTrackBar::SliderVisible, &TTrackBar::SetSliderVisible, true)
        .Int("ThumbLength", &TTrackBar::ThumbLength, &TTrackBar::SetThumbLength, 20)
        .Enum("TickMarks", &TTrackBar::TickMarks, &TTrackBar::SetTickMarks, tmBottomRight)
        .Enum("TickStyle", &TTrackBar::TickStyle, &TTrackBar::SetTickStyle, tsAuto)
        .Event("OnChange", &TTrackBar::OnChange);
    Published<TUpDown>()
        .Enum("AlignButton", &TUpDown::AlignButton, &TUpDown::SetAlignButton, udRight)
        .Obj("Associate", &TUpDown::Associate, &TUpDown::SetAssociate)
        .Bool("ArrowKeys", &TUpDown::ArrowKeys, &TUpDown::SetArrowKeys, true)
        .Int("Increment", &TUpDown::Increment, &TUpDown::SetIncrement, 1)
        .Int("Max", &TUpDown::Max, &TUpDown::SetMax, 100)
        .Int("Min", &TUpDown::Min, &TUpDown::SetMin, 0)
        .Enum("Orientation", &TUpDown::Orientation, &TUpDown::SetOrientation, udVertical)
        .Int("Position", &TUpDown::Position, &TUpDown::SetPosition, 0)
        .Bool("Thousands", &TUpDown::Thousands, &TUpDown::SetThousands, true)
        .Bool("Wrap", &TUpDown::Wrap, &TUpDown::SetWrap, false)
        .Event("OnChanging", &TUpDown::OnChanging, "TUDChangingEvent")
        .Event("OnChangingEx", &TUpDown::OnChangingEx, "TUDChangingEventEx")
        .Event("OnClick", &TUpDown::OnClick, "TUDClickEvent");
    Published<TProgressBar>()
        .Int("Max", &TProgressBar::Max, &TProgressBar::SetMax, 100)
        .Int("Min", &TProgressBar::Min, &TProgressBar::SetMin, 0)
        .Enum("Orientation", &TProgressBar::Orientation, &TProgressBar::SetOrientation, pbHorizontal)
        .Int("Position", &TProgressBar::Position, &TProgressBar::SetPosition, 0)
        .Bool("Smooth", &TProgressBar::Smooth, &TProgressBar::SetSmooth, false)
        .Int("Step", &TProgressBar::Step, &TProgressBar::SetStep, 10);
    // Defined ahead of the TToolButton table, whose Style property uses it.
    DefineEnumType<TToolButtonStyle>("TToolButtonStyle", {"tbsButton", "tbsCheck", "tbsSeparator"});
    Published<TToolButton>()
        .Enum("Style", &TToolButton::Style, &TToolButton::SetStyle, tbsButton)
        .Int("ImageIndex", &TToolButton::ImageIndex, &TToolButton::SetImageIndex, -1)
        .Bool("Down", &TToolButton::Down, &TToolButton::SetDown, false);
    Published<TToolBar>()
        .Int("ButtonHeight", &TToolBar::ButtonHeight, &TToolBar::SetButtonHeight, 22)
        .Int("ButtonWidth", &TToolBar::ButtonWidth, &TToolBar::SetButtonWidth, 23)
        .Bool("Flat", &TToolBar::Flat, &TToolBar::SetFlat, false)
        .Obj("Images", &TToolBar::Images, &TToolBar::SetImages)
        .Int("Indent", &TToolBar::Indent, &TToolBar::SetIndent, 0)
        .Bool("ShowCaptions", &TToolBar::ShowCaptions, &TToolBar::SetShowCaptions, false);
    Published<TTreeView>()
        .Enum("BorderStyle", &TTreeView::BorderStyle, &TTreeView::SetBorderStyle, bsSingle)
        .Bool("HideSelection", &TTreeView::HideSelection, &TTreeView::SetHideSelection, true)
        .Int("Indent", &TTreeView::Indent, &TTreeView::SetIndent, 19)
        .Bool("ShowButtons", &TTreeView::ShowButtons, &TTreeView::SetShowButtons, true)
        .Bool("ShowLines", &TTreeView::ShowLines, &TTreeView::SetShowLines, true)
        .Bool("ShowRoot", &TTreeView::ShowRoot, &TTreeView::SetShowRoot, true)
        .Event("OnChange", &TTreeView::OnChange, "TTVChangedEvent")
        .Event("OnChanging", &TTreeView::OnChanging, "TTVChangingEvent")
        .Event("OnCollapsed", &TTreeView::OnCollapsed, "TTVExpandedEvent")
        .Event("OnCollapsing", &TTreeView::OnCollapsing, "TTVCollapsingEvent")
        .Event("OnExpanded", &TTreeView::OnExpanded, "TTVExpandedEvent")
        .Event("OnExpanding", &TTreeView::OnExpanding, "TTVExpandingEvent");
    for (TClass c : {TTabSheet::StaticClass(), TPageControl::StaticClass(), TTrackBar::StaticClass(),
                     TUpDown::StaticClass(), TProgressBar::StaticClass(), TToolBar::StaticClass(),
                     TToolButton::StaticClass(), TTreeView::StaticClass()})
      RegisterClass(c);
  });
}
