// The menu window: creation and closing, size and placement in the work
// area, the one-column layout from the scroll position, scrolling by timer,
// painting, and the keys and mouse buttons a menu treats on its own.
#include "ui/bars/windows/dxBarSubMenuControl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarAnimation.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

// Milliseconds between two scroll ticks. ScrollTimerTick moves by one entry per tick, so 80 gives
// about 12 entries a second and the reserved value of 200 gives 5. GetScrollInterval chooses
// between them.
constexpr uint32_t kScrollInterval = 80;
constexpr uint32_t kReservedScrollInterval = 200;
constexpr win::DWORD kFadeTime = 150;

// Owner-drawn menus: CS_VREDRAW, CS_HREDRAW, CS_DBLCLKS, CS_OWNDC, CS_SAVEBITS.
constexpr win::UINT kMenuClassStyle = 0x82B;

TdxBarItemControl* ControlOf(TdxBarItemLink* ALink) { return ALink ? ALink->Control() : nullptr; }

// The designer's owner strip: black at the top to blue at the bottom.
void FillDesignStrip(win::HDC DC, const TRect& R) {
  const int32_t h = std::max(R.Height(), 1);
  for (int32_t y = R.Top; y < R.Bottom; ++y) {
    // Scales the row number to 0..255 over h - 1 steps: in a strip 11 rows high, rows 0, 5 and 10
    // get 0, 127 and 255. The inner max keeps a strip of one row from dividing by zero. The shift
    // by 16 below puts the value into the blue byte of a COLORREF.
    const int32_t blue = (y - R.Top) * 255 / std::max(h - 1, 1);
    win::HBRUSH b = win::CreateSolidBrush(win::COLORREF(uint32_t(blue) << 16));
    const TRect row(R.Left, y, R.Right, y + 1);
    win::FillRect(DC, &row, b);
    win::DeleteObject(b);
  }
}

}  // namespace

// ---------------------------------------------------------------- view info

TObject* TdxBarSubMenuControlViewInfo::Make(TObject* AOwner) {
  auto* bar = dynamic_cast<TCustomdxBarControl*>(AOwner);
  return bar ? new TdxBarSubMenuControlViewInfo(bar) : nullptr;
}

// Lists the controls of the shown entries with their rectangles, and the separator lines between
// them. It reads the ItemRect values stored in the links, so the layout has to be done before;
// Recalculate keeps that order. Entries without a control or with an empty rectangle are left out.
void TdxBarSubMenuControlViewInfo::Calculate() {
  TCustomdxBarControlViewInfo::Calculate();
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(BarControl());
  TdxBarItemLinks* links = menu ? menu->ItemLinks() : nullptr;
  if (!links || links->GetVisibleItemCount() == 0) return;
  const int32_t top = menu->TopIndex();
  const int32_t first = menu->FirstShownIndex(), last = menu->LastShownIndex();
  const TRect layout = menu->LayoutBounds();
  const bool scrollsUp = menu->CanScrollUp();
  TdxBarPainter* painter = menu->Painter();
  for (int32_t i = std::max(first, 0); i <= last && i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* control = ControlOf(link);
    if (!control || link->ItemRect().IsEmpty()) continue;
    AppendItemControlInfo(control->ViewInfo());
    TRect r = link->ItemRect();
    // An entry cut off by the lower edge is recorded with its visible part: 90 to 112 in a layout
    // that ends at 100 becomes 90 to 100.
    r.Bottom = std::min(r.Bottom, layout.Bottom);
    control->ViewInfo()->SetBounds(r);
    // The same rule as in GetSeparatorSizeBefore: no line above the top entry, nor above the next
    // one while the menu can scroll up. The two tests have to agree, or a line would be drawn
    // where the layout left no room for it.
    if (link->GetBeginGroup() && i > top && !(scrollsUp && i == top + 1) && painter)
      AppendSeparator(painter->SubMenuSeparatorRect(link->ItemRect(), false, menu->GetSeparatorSize()), 0, control);
  }
}

// ---------------------------------------------------------------- life cycle

TdxBarSubMenuControl::TdxBarSubMenuControl(TComponent* ABarManager) : TCustomdxBarControl(ABarManager) {
  SetWidth(0);
}

TdxBarSubMenuControl::~TdxBarSubMenuControl() {
  // Marks the object as being destroyed before anything else, so that a FreeWindow or Paint
  // reached during the teardown returns at once. Derived classes destroy the window in their own
  // destructors, because from here on their overrides of DestroyWindowHandle are no longer called.
  Destroying();
  StopAnimation();
  StopScrollTimer();
  // IsPaintLocked may have stored this menu there; the pointer would outlive the object.
  if (TdxBarManager* m = GetBarManager(); m && m->SharedState.ChangedMenu == this) m->SharedState.ChangedMenu = nullptr;
  if (TdxBarManager* m = GetBarManager()) m->ForgetHintObject(this);
  // Child menus go before this window, and the window before the object.
  BeforeDestruction();
  if (HandleAllocated()) DestroyHandle();
  SetActive(false);
  HandSelectionBack();
  NotifyClosed();
}

// While customizing, makes the control that opened this menu the selected one of the manager
// again. The opener is found through the parent window, so the tests below make sure that the
// window is live, is not being destroyed and still lists that control before it is touched.
void TdxBarSubMenuControl::HandSelectionBack() {
  TdxBarManager* m = GetBarManager();
  if (!m || !m->IsCustomizing()) return;
  LastSelectedLink = nullptr;
  // The opener counts only while its window still shows it.
  TdxBarSubItemControl* opener = OwnerSubItemControl();
  TCustomdxBarControl* parent = GetParentBarControl();
  if (!opener || !parent || !IsLiveBarControl(parent) || parent->HasState(bcsDestructionStarted) ||
      !parent->ItemLinks() || !parent->ItemLinks()->HasControl(opener))
    return;
  m->StoreSelectedItemControl(opener);
  opener->Invalidate();
}

// Reports the closing once per object. DestroyWindowHandle normally gets here first; the call in
// the destructor serves a menu whose window was not made. The flag is set before the handler runs,
// so a handler that leads back here does not fire again, and the handler runs from a local
// variable, so it may assign OnCloseMenu without destroying the function being executed.
void TdxBarSubMenuControl::NotifyClosed() {
  if (closedNotified_) return;
  closedNotified_ = true;
  if (std::function<void()> closed = std::move(OnCloseMenu)) closed();
}

void TdxBarSubMenuControl::CreateParams(TCreateParams& Params) {
  TCustomdxBarControl::CreateParams(Params);
  Params.Style = win::WS_POPUP | win::WS_CLIPSIBLINGS | win::WS_CLIPCHILDREN;
  // The shadow parts of a bar window read this style from their owner's window and become topmost
  // with it.
  Params.ExStyle |= win::WS_EX_TOPMOST;
  Params.WindowClassStyle = kMenuClassStyle;
  // An explicit OwnerWindow wins. Otherwise the window of the manager's owner control is taken if
  // it exists already; it is not created for this purpose.
  Params.WndParent = OwnerWindow;
  if (!Params.WndParent)
    if (TdxBarManager* m = GetBarManager())
      if (TWinControl* owner = m->OwnerControl(); owner && owner->HandleAllocated()) Params.WndParent = owner->Handle();
}

void TdxBarSubMenuControl::CreateWnd() {
  // Made before the window and deleted after it in DestroyWindowHandle, so DrawItem can use the
  // brush for as long as the window exists.
  CreateRarelyUsedBrush();
  TCustomdxBarControl::CreateWnd();
  // The position asked for, before PlaceWindow moves or flips the window. Rebuild returns to it,
  // since placing from an already flipped position would take the wrong corner as the starting
  // point.
  originalLeft_ = Left();
  originalTop_ = Top();
  SetActive(true);
  SetRecentBoundary();
  // SetTopIndex returns early when the value does not change. Starting from -1 makes the 0 count
  // as a change, also when the window is made a second time.
  topIndex_ = -1;
  SetTopIndex(0);
}

// The item controls exist from here on: the size the window takes depends on them.
void TdxBarSubMenuControl::AfterCreateHandle() {
  TCustomdxBarControl::AfterCreateHandle();
  bool left = false, up = false;
  // An empty size tells PlaceWindow to measure the entries itself.
  PlaceWindow(TSize(), left, up);
  if (Animated && (animationKind_ == maUnfold || animationKind_ == maSlide)) StartAnimation(left, up);
  PlayMenuSound(dxMenuSoundPopup);
}

// Takes the window down in a fixed order: the thread that draws into it, the timers, the child
// menu, menu mode, and then the handle. The flag stops a second run when one of these steps leads
// back here, and the scope exit clears it because a rebuild can make and destroy further windows
// for the same object.
void TdxBarSubMenuControl::DestroyWindowHandle() {
  if (destroyingWindow_) return;
  destroyingWindow_ = true;
  TScopeExit done([this] { destroyingWindow_ = false; });
  StopAnimation();
  // A window made again later (a rebuild) must not wait for a thread that is gone.
  Animated = false;
  StopScrollTimer();
  StopDelayTimer();
  detachHot_ = false;
  if (TCustomdxBarControl* child = ChildBar(); child && IsLiveBarControl(child) && !child->IsAncestorOf(this))
    if (child->HandleAllocated()) child->DestroyHandle();
  // An expanding menu stays in menu mode and open for its opener: it comes back at once.
  if (!expanding_) SetActive(false);
  TCustomdxBarControl::DestroyWindowHandle();
  // Leaving the entries on the way out may have changed the selection.
  StopDelayTimer();
  if (!expanding_) NotifyClosed();
  DeleteRarelyUsedBrush();
}

// Deletes the object itself, not just its window, so a caller may not touch a member afterwards. A
// call that arrives while the destruction is already under way is ignored, which prevents a second
// delete.
void TdxBarSubMenuControl::FreeWindow() {
  if (HasState(bcsDestructionStarted) || InState(csDestroying)) return;
  delete this;
}

void TdxBarSubMenuControl::CloseMenu() {
  CloseThisLevelOnly = true;
  FreeWindow();
}

// ---------------------------------------------------------------- showing

void TdxBarSubMenuControl::ShowAnimated() {
  // Watches whether this object still exists. OnShowMenu runs outside code that may free the menu,
  // so Alive is asked before a member is used again. The same pattern guards the other calls in
  // the menu code that can end it.
  TWindowLink self(this);
  CloseThisLevelOnly = false;
  if (OnShowMenu) OnShowMenu();
  if (!self.Alive()) return;
  // A submenu takes the animation setting from the manager of the bar it finally came from, then
  // from its own manager, and without either it does not animate. A random choice is settled here
  // once, so that AfterCreateHandle, StartAnimation and ShowWindowNow all work with the same
  // concrete kind.
  TCustomdxBarControl* root = RootNonMenuBarControl(this);
  TdxBarManager* m = root && root->GetBarManager() ? root->GetBarManager() : GetBarManager();
  animationKind_ = m ? m->MenuAnimations() : maNone;
  if (animationKind_ == maRandom) animationKind_ = ChooseRandomAnimation();
  TdxBarItemLinks* links = ItemLinks();
  // Animated stands for the kinds run by the thread, unfold and slide. A fade goes on with
  // Animated false and is handled in ShowWindowNow. An empty menu and a menu being customized
  // appear at once.
  Animated = Animated && (animationKind_ == maUnfold || animationKind_ == maSlide) && links &&
             links->GetVisibleItemCount() > 0 && !IsCustomizing();
  ShowWindowNow();
}

void TdxBarSubMenuControl::ShowWindowNow() {
  TWindowLink self(this);
  // May create the window, and with it run AfterCreateHandle, which places the window and starts
  // the thread. That is why the thread is looked at after this call and not before.
  HandleNeeded();
  if (!self.Alive() || !HandleAllocated()) return;
  // Only a window made just now starts a thread: without one there is nothing to wait for.
  if (!animationThread_) Animated = false;
  if (animationKind_ == maFade && dxAnimateWindow) {
    // The window's contents have to be ready before the blend starts. AnimateWindow shows the
    // window itself, hence the return without SetWindowPos.
    DispatchPendingPaints();
    if (self.Alive() && HandleAllocated()) dxAnimateWindow(Handle(), kFadeTime, win::AW_BLEND);
    return;
  }
  // With the thread running, its first frame shows the window.
  win::SetWindowPos(Handle(), win::HWND_TOPMOST, 0, 0, 0, 0,
                    win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE | (Animated ? 0 : win::SWP_SHOWWINDOW));
  if (self.Alive()) DispatchPendingPaints();
}

void TdxBarSubMenuControl::StartAnimation(bool AFlippedLeft, bool AFlippedUp) {
  // The unique_ptr owns the thread until it runs, so an exception before that frees it. Once
  // started, the thread frees itself, and release gives up the ownership. OnTerminate is set
  // before Start so that even a very short run reports its end and animationThread_ is cleared.
  std::unique_ptr<TdxBarAnimationThread> unstarted(TThread::CreateFreeOnTerminate<TdxBarAnimationThread>(
      MakeAnimationInfo(this, animationKind_, AFlippedLeft, AFlippedUp)));
  unstarted->OnTerminate = [this](TObject* AThread) { AnimationThreadEnded(AThread); };
  unstarted->Start();
  animationThread_ = unstarted.release();
}

void TdxBarSubMenuControl::AnimationThreadEnded(TObject* AThread) {
  // The comparison matters when a late notice comes from a thread that was already stopped and
  // replaced: the pointer to the new thread stays.
  if (AThread == static_cast<TObject*>(animationThread_)) animationThread_ = nullptr;
}

void TdxBarSubMenuControl::StopAnimation() {
  TdxBarAnimationThread* thread = animationThread_;
  if (!thread) return;
  // Asked from inside one of its own frames, the thread cannot be waited for
  // (it waits for the frame): it ends after the frame, and its notice comes then.
  if (thread->InFrame()) {
    thread->Terminate();
    return;
  }
  // Cleared before the wait, so a Paint or a second StopAnimation that arrives meanwhile no longer
  // sees a thread.
  animationThread_ = nullptr;
  ::StopAnimation(thread);
}

// ---------------------------------------------------------------- font and metrics

TdxBarCustomPopupMenu* TdxBarSubMenuControl::PopupMenuOfLinks() const {
  return ItemLinks() ? dynamic_cast<TdxBarCustomPopupMenu*>(ItemLinks()->Owner()) : nullptr;
}

// Copies the font into the window's own Font object, whereas GetFont returns the font in use
// without copying. The order is parent, popup menu, manager. The test against Font() avoids
// assigning the font to itself.
void TdxBarSubMenuControl::UpdateFont() {
  TFont* source = nullptr;
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && parent != this)
    source = parent->GetFont();
  else if (TdxBarCustomPopupMenu* popup = PopupMenuOfLinks())
    source = popup->Font();
  else if (TdxBarManager* m = GetBarManager())
    source = m->Font();
  if (source && source != Font()) Font()->Assign(source);
}

TFont* TdxBarSubMenuControl::GetFont() {
  // Goes up the chain of parents by recursion, so a submenu uses the font of the bar it came from.
  // A parent that is its own ancestor belongs to a ring, where the recursion would not end; the
  // font then comes from the popup menu or the manager.
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && parent != this && !parent->IsAncestorOf(parent))
    return parent->GetFont();
  if (TdxBarCustomPopupMenu* popup = PopupMenuOfLinks(); popup && popup->UseOwnFont()) return popup->Font();
  if (TdxBarManager* m = GetBarManager()) return m->Font();
  return Font();
}

void TdxBarSubMenuControl::CalcMetrics() {
  TCustomdxBarControl::CalcMetrics();
  TcxCanvas* canvas = GetCanvas();
  // The height of a digit in the current canvas font, or 0 without a canvas. The canvas must
  // already have the right font, which is why CM_FONTCHANGED updates it before calling this
  // method. The painter fills in markSize_, which CalcSize later adds to the height.
  const int32_t zero = canvas ? canvas->MeasureText("0").cy : 0;
  int32_t arrowPart = 0;
  Painter()->SubMenuCalcItemMetrics(GetDefaultItemHeight(), zero, markSize_, arrowPart);
  SetMenuMetric(arrowPart);
}

int32_t TdxBarSubMenuControl::GetDefaultItemHeight() { return Painter()->SubMenuCaptionHeight(GetCanvas()); }
int32_t TdxBarSubMenuControl::GetItemBorderSize() { return Painter()->SubMenuItemHeightSum(); }
int32_t TdxBarSubMenuControl::GetSeparatorSize() { return Painter()->SubMenuSeparatorHeight(); }
int32_t TdxBarSubMenuControl::GetGlyphAreaWidth() { return Painter()->SubMenuFieldMetric(FontRowHeight()); }

// The controls ask the window for their entry height in a menu, so the only
// thing asked back is their menu item size, which comes from the link options
// and never from a height. A large entry holds its caption and two description
// lines: two and a half entries under large menu options, else two.
int32_t TdxBarSubMenuControl::GetEntryHeight(TdxBarItemControl* AControl) {
  const int32_t height = TCustomdxBarControl::GetEntryHeight(AControl);
  if (!AControl || AControl->GetMenuItemSize() != misLarge) return height;
  TdxBarItemLinks* links = ItemLinks();
  if (!links || links->GetItemSize() != misLarge) return 2 * height;
  // height x 2.5, a half rounded to even like the window's other scaled sizes.
  const int32_t five = 5 * height, half = five / 2;
  // Integer form of the rounding: a height of 19 gives 95 and half 47, both odd, so 47.5 becomes
  // 48. A height of 21 gives 105 and 52, and 52.5 stays at 52. A height of 20 gives exactly 50.
  return (five % 2 != 0 && half % 2 != 0) ? half + 1 : half;
}

uint32_t TdxBarSubMenuControl::GetScrollInterval() {
  return Painter()->SubMenuReservedQuery() != 0 ? kReservedScrollInterval : kScrollInterval;
}

// ---------------------------------------------------------------- size and placement

TRect TdxBarSubMenuControl::GetNonClientMargins(bool AWithCaption) {
  // CalcSize adds these margins to the window and WM_NCCALCSIZE takes them off again. Both pass
  // true, so a detachable menu gets room for its tear-off caption at the top; with different
  // answers the client area would not fit the entries.
  const int32_t s = Painter()->SubMenuItemSpacing();
  TRect r(s, s, s, s);
  if (AWithCaption && IsDetachable()) r.Top += Painter()->SubMenuDetachCaptionSize(GetDetachCaptionHeight());
  return r;
}

TRect TdxBarSubMenuControl::GetClientMargins() {
  TRect r = Painter()->SubMenuClientMargins(this);
  r.Left += GetOwnerBarSize();
  return r;
}

// Measures from the scroll position down, not the whole menu: the width is that of the widest
// remaining entry, the height the sum of entries and separators. With six entries of 20, no
// separators and topIndex_ at 2, the height is 80. A painter that reserves room for the scroll
// buttons gets the upper button's height added.
void TdxBarSubMenuControl::CalcItemsSize(TSize& ASize) {
  ASize = TSize();
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return;
  const bool reserved = Painter()->SubMenuReservedQuery() != 0;
  for (int32_t i = std::max(topIndex_, 0); i < links->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = links->VisibleItems(i);
    TdxBarItemControl* control = link->Control();
    if (control) ASize.cx = std::max(ASize.cx, control->GetWidth());
    ASize.cy += GetSeparatorSizeBefore(link) + GetItemHeight(control);
  }
  if (reserved && CanScrollUp()) ASize.cy += Painter()->SubMenuScrollButtonHeight(this);
}

// The recent flags are updated first, because they influence what is measured. A menu without
// content still gets a usable area: with an item height of 20 it starts as 100 by 20, and the
// expand mark and both sets of margins come on top.
void TdxBarSubMenuControl::CalcSize(TSize& ASize) {
  UpdateRecentFlags();
  CalcContentSize(ASize);
  if (ASize.cx == 0) ASize.cx = 100;
  if (ASize.cy <= 2) ASize.cy += ItemHeight();
  if (HasMark()) ASize.cy += markSize_;
  for (const TRect& m : {GetNonClientMargins(true), GetClientMargins()}) {
    ASize.cx += m.Left + m.Right;
    ASize.cy += m.Top + m.Bottom;
  }
}

// Starts from the current Left and Top and moves, flips or shortens the window to fit the work
// area at that point. A non-zero OwnerWidth means the window stands beside an item, a non-zero
// OwnerHeight that it hangs below one; with both at 0 it is a popup at a point. The two results
// tell the animation from which side the window opens. A parent that supplies its own placement
// rectangle overrides all of this.
void TdxBarSubMenuControl::PlaceWindow(TSize ASize, bool& AFlippedLeft, bool& AFlippedUp) {
  AFlippedLeft = AFlippedUp = false;
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && parent != this) {
    TRect r;
    if (parent->GetPopupPlacementRect(r)) {
      SetBounds(r.Left, r.Top, r.Width(), r.Height());
      return;
    }
  }
  TSize size = ASize;
  if (size.cx <= 0 || size.cy <= 0) CalcSize(size);
  int32_t left = Left(), top = Top(), w = size.cx, h = size.cy;
  TRect wa;
  WorkAreaAtPoint(TPoint(left, top), wa);
  const int32_t ow = OwnerWidth, oh = OwnerHeight;
  // Horizontally: beside an owner, flip to its left when there is more room there.
  if (left + w > wa.Right) {
    if (ow == 0 && oh != 0) {
      // Below an item the window slides left and is not flipped.
      left = wa.Right - w;
    } else if (ow == 0) {
      // At a point the window opens to the left if it fits there completely, else it slides back
      // from the right edge.
      if (left - w >= wa.Left) {
        left -= w;
        AFlippedLeft = true;
      } else {
        left = wa.Right - w;
      }
    } else if (left - ow - wa.Left > wa.Right - left) {
      // The owner's width is skipped too, so the window ends at the owner's left edge. With Left
      // at 900, an owner 150 wide, a window 200 wide and a work area of 0 to 1000, there is room
      // for 750 on the left against 100 on the right; the window goes to 550 and ends at 750.
      left = left - ow - w;
      AFlippedLeft = true;
    }
  }
  if (left < wa.Left) {
    if (ow == 0) {
      left = wa.Left;
    } else if (!RightwardPreferred && wa.Right - (left + w + ow) > left + w - wa.Left) {
      // The mirrored case, from the left side of the owner to its right. A window 200 wide at -50
      // beside an owner 150 wide, which spans 150 to 300, moves to 300.
      left = left + w + ow;
      AFlippedLeft = true;
    }
  }
  // The right edge is corrected first and the left edge last, so for a window wider than the work
  // area the left edge wins: 900 wide at 100 in an area of 0 to 800 goes to -100 and then to 0.
  // Only after that may the width be cut.
  if (left + w > wa.Right) left = wa.Right - w;
  if (left < wa.Left) left = wa.Left;
  if (WantsFitWidth() && left + w > wa.Right) w = wa.Right - left;
  // Vertically: below an owner, open above it when there is more room there, else cut.
  if (top + h > wa.Bottom) {
    if (oh != 0) {
      if (top - oh - wa.Top > wa.Bottom - top) {
        // Ends the window at the owner's top edge. With Top at 800, an owner 20 high, a window 400
        // high and a work area of 0 to 1000, there is room for 780 above against 200 below, so the
        // window goes to 380 and ends at 780. With more room below, the height would be cut to 200
        // instead.
        top = top - oh - h;
        AFlippedUp = true;
      } else {
        h = wa.Bottom - top;
      }
    } else if (ow != 0) {
      top = wa.Bottom - h;
    } else if (top - h < wa.Top) {
      top = wa.Bottom - h;
    } else {
      top -= h;
      AFlippedUp = true;
    }
  }
  if (top < wa.Top) {
    if (DownwardPreferred) {
      if (AFlippedUp && oh != 0) {
        // A window opened above its owner keeps its lower edge there and loses height at the top:
        // 500 high at -100 becomes 400 high at 0, with its bottom still at 400.
        h -= wa.Top - top;
        top = wa.Top;
      } else {
        top = wa.Top;
        h = std::min(h, wa.Bottom - top);
      }
    } else if (oh != 0 && top + h - wa.Top < wa.Bottom - (top + h + oh)) {
      top = top + h + oh;
      h = std::min(h, wa.Bottom - top);
      AFlippedUp = true;
    }
  }
  // A work area shorter than the window's frame still leaves a window to close.
  h = std::max(h, 1);
  w = std::max(w, 1);
  SetBounds(left, top, w, h);
  flippedLeft_ = AFlippedLeft;
  flippedUp_ = AFlippedUp;
  // The nested call below stops here, so the size is corrected at most once per placement.
  if (placing_) return;
  TSize resized = size;
  if (!GetPlacementResize(resized)) return;
  TValueScope guard(placing_, true);
  bool left2 = false, up2 = false;
  PlaceWindow(resized, left2, up2);
  // The second run starts from the bounds the first one set, so its flips are relative to them.
  // Two flips cancel out: true and true give false, the side the window had at first.
  AFlippedLeft = AFlippedLeft != left2;
  AFlippedUp = AFlippedUp != up2;
  flippedLeft_ = AFlippedLeft;
  flippedUp_ = AFlippedUp;
}

// ---------------------------------------------------------------- layout

void TdxBarSubMenuControl::Recalculate() {
  // The order is fixed: the layout needs the client bounds, and the view info needs the rectangles
  // the layout gave to the links. Code that changes topIndex_ and then asks CanScrollDown or
  // LastShownIndex has to call this in between, as MakeItemVisible and Rebuild do, because those
  // answers come from the last layout.
  CalcClientBounds();
  CalcLayout(1, topIndex_);
  CalcViewInfo();
}

void TdxBarSubMenuControl::CalcClientBounds() {
  TRect r = ClientRect();
  const TRect m = GetClientMargins();
  r = TRect(r.Left + m.Left, r.Top + m.Top, r.Right - m.Right, r.Bottom - m.Bottom);
  // The expand mark takes its strip from the bottom. The two tests that follow turn a window too
  // small for its margins into an empty rectangle instead of one with negative size.
  r.Bottom -= GetMarkSize();
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  if (r.Right < r.Left) r.Right = r.Left;
  SetLayoutRect(r);
  clientBounds_ = r;
}

// Takes the upper button's room off before the entries are laid out. The lower button has to wait
// for AfterCalcLayout, because whether the menu can scroll down depends on which entries received
// a rectangle. LayoutBounds shrinks this way, while LayoutRect keeps the full area for repainting.
void TdxBarSubMenuControl::BeforeCalcLayout() {
  if (Painter()->SubMenuReservedQuery() != 0 && CanScrollUp()) {
    TRect r = LayoutBounds();
    r.Top += Painter()->SubMenuScrollButtonHeight(this);
    SetLayoutBounds(r);
  }
}

void TdxBarSubMenuControl::AfterCalcLayout() {
  if (Painter()->SubMenuReservedQuery() != 0 && CanScrollDown()) {
    TRect r = LayoutBounds();
    r.Bottom -= Painter()->SubMenuScrollButtonHeight(this);
    SetLayoutBounds(r);
  }
}

bool TdxBarSubMenuControl::ShowsPartialItem(const TRect& AItemRect) {
  // A cut-off entry is worth showing while its top still lies above the lower scroll button; below
  // that line the button would hide it.
  return AItemRect.Top < Painter()->SubMenuScrollButtonRect(this, false).Top;
}

int32_t TdxBarSubMenuControl::GetSeparatorSizeBefore(TdxBarItemLink* ALink) {
  TdxBarItemLinks* links = ItemLinks();
  if (!ALink || !links || !ALink->GetBeginGroup()) return 0;
  const int32_t index = links->VisibleIndexOf(ALink);
  // With topIndex_ at 3 and scrolling up possible, entries 3 and 4 get no separator even if they
  // begin a group; entry 5 does. A link that is not visible has no index and takes no room either.
  if (index < 0 || index == topIndex_ || (CanScrollUp() && index == topIndex_ + 1)) return 0;
  return GetSeparatorSize();
}

// Counts the entries from the scroll position on that the last layout gave a rectangle. An empty
// rectangle stands for an entry that found no room, which is how CanScrollDown notices that more
// follows.
int32_t TdxBarSubMenuControl::LaidOutCount() const {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return 0;
  int32_t n = 0;
  for (int32_t i = std::max(topIndex_, 0); i < links->GetVisibleItemCount(); ++i)
    if (!links->VisibleItems(i)->ItemRect().IsEmpty()) ++n;
  return n;
}

int32_t TdxBarSubMenuControl::FirstShownIndex() {
  // Unless the painter reserves room for the scroll buttons, each visible button takes the place
  // of an entry. With topIndex_ at 2, six entries laid out and both directions open, 3 is the
  // first shown index and 6 the last, as entries 2 and 7 lie under the buttons. With reserved room
  // the answers are 2 and 7.
  const bool reserved = Painter()->SubMenuReservedQuery() != 0;
  return topIndex_ + (CanScrollUp() && !reserved ? 1 : 0);
}

int32_t TdxBarSubMenuControl::LastShownIndex() {
  const bool reserved = Painter()->SubMenuReservedQuery() != 0;
  return topIndex_ + std::max(LaidOutCount(), 1) - 1 - (!reserved && CanScrollDown() ? 1 : 0);
}

TdxBarItemControl* TdxBarSubMenuControl::GetFirstVisibleItemControl() {
  TdxBarItemLinks* links = ItemLinks();
  return links ? ControlOf(links->VisibleItems(FirstShownIndex())) : nullptr;
}

TdxBarItemControl* TdxBarSubMenuControl::GetLastVisibleItemControl() {
  TdxBarItemLinks* links = ItemLinks();
  return links ? ControlOf(links->VisibleItems(LastShownIndex())) : nullptr;
}

// ---------------------------------------------------------------- scrolling

void TdxBarSubMenuControl::SetTopIndex(int32_t Value) {
  // There is no upper limit here; the callers test CanScrollDown before they go further down. The
  // layout is not redone either: the window is invalidated and PaintContents recalculates, so code
  // that needs the new rectangles earlier calls Recalculate itself.
  Value = std::max(Value, 0);
  if (Value == topIndex_) return;
  topIndex_ = Value;
  if (HandleAllocated()) {
    const TRect r = LayoutRect();
    win::InvalidateRect(Handle(), &r, win::FALSE);
  }
}

bool TdxBarSubMenuControl::CanScrollDown() {
  TdxBarItemLinks* links = ItemLinks();
  if (!links) return false;
  const int32_t count = links->GetVisibleItemCount();
  // With ten visible entries and topIndex_ at 4, six should have a rectangle; five mean that one
  // is still out of sight. If each has one, the last may still be cut off at the bottom. The test
  // against count - 1 ends the scrolling once the last entry is on top, however tall it is.
  const int32_t fromTop = count - std::max(topIndex_, 0);
  if (LaidOutCount() < fromTop) return true;
  TdxBarItemLink* last = links->VisibleItems(count - 1);
  return topIndex_ < count - 1 && last && last->ItemRect().Bottom > LayoutRect().Bottom;
}

bool TdxBarSubMenuControl::IsMouseOverScrollButton(bool ADown) {
  if (!HandleAllocated()) return false;
  win::POINT p{};
  win::GetCursorPos(&p);
  // The painter's flag asks for the upper button, the opposite of ADown.
  return Painter()->SubMenuScrollButtonRect(this, !ADown).Contains(ScreenToClient(p));
}

void TdxBarSubMenuControl::StopScrollTimer() {
  if (!scrollTimerId_) return;
  if (HandleAllocated()) win::KillTimer(Handle(), scrollTimerId_);
  // The id also serves as the sign that scrolling is under way, for DoMouseMove, the WM_TIMER case
  // and the mouse buttons. It is cleared even without a window, since a destroyed window takes its
  // timers along.
  scrollTimerId_ = 0;
}

// Moves by one entry for as long as the pointer rests on a button that still has something to
// scroll. When that ends, a mouse move is made up for the current pointer position, because the
// entries have moved under a pointer that stood still. Resetting the last position first keeps
// that move from looking like a repetition.
void TdxBarSubMenuControl::ScrollTimerTick() {
  if (CanScrollUp() && IsMouseOverScrollButton(false)) {
    SetTopIndex(topIndex_ - 1);
    return;
  }
  if (CanScrollDown() && IsMouseOverScrollButton(true)) {
    SetTopIndex(topIndex_ + 1);
    return;
  }
  StopScrollTimer();
  SetLastMousePos({-1, -1});
  win::POINT p{};
  win::GetCursorPos(&p);
  const TPoint c = ScreenToClient(p);
  // Packs the point as a mouse message carries it, x in the low word and y in the high one: (10,
  // 20) becomes 0x0014000A. The casts to 16 bits keep a negative x from spilling into the y half.
  const win::LPARAM at = win::LPARAM((uint32_t(uint16_t(c.Y)) << 16) | uint16_t(c.X));
  TdxBarManager* m = GetBarManager();
  IdxBarControlDesigner* designer = dxBarControlDesigner();
  TWinControl* owner = m ? m->OwnerControl() : nullptr;
  if (m && (m->IsDragging() || (designer && designer->IsDragging(m))) && owner && owner->HandleAllocated())
    win::PostMessage(owner->Handle(), win::WM_MOUSEMOVE, 0, at);
  else
    win::SendMessage(Handle(), win::WM_MOUSEMOVE, 0, at);
}

void TdxBarSubMenuControl::MakeItemVisible(TdxBarItemControl* AControl) {
  TdxBarItemLinks* links = ItemLinks();
  if (!AControl || !links || !HandleAllocated()) return;
  const int32_t index = links->VisibleIndexOf(AControl->ItemLink());
  if (index < 0) return;
  // Both tests read the rectangles of the last layout, hence the Recalculate before the loops and
  // after each step. An entry without a rectangle counts as below. CanScrollUp and CanScrollDown
  // end the loops when there is nowhere left to go, even if the entry does not fit completely.
  auto above = [&] {
    return index < FirstShownIndex() || AControl->ItemLink()->ItemRect().Top < LayoutBounds().Top;
  };
  auto below = [&] {
    const TRect r = AControl->ItemLink()->ItemRect();
    return index > LastShownIndex() || r.IsEmpty() || r.Bottom > LayoutBounds().Bottom;
  };
  Recalculate();
  // Bounded by the link count: each step moves the scroll position by one.
  for (int32_t steps = 0; steps <= links->GetVisibleItemCount() && above() && CanScrollUp(); ++steps) {
    SetTopIndex(topIndex_ - 1);
    Recalculate();
  }
  for (int32_t steps = 0; steps <= links->GetVisibleItemCount() && below() && CanScrollDown(); ++steps) {
    SetTopIndex(topIndex_ + 1);
    Recalculate();
  }
  const TRect r = LayoutRect();
  win::InvalidateRect(Handle(), &r, win::FALSE);
}

void TdxBarSubMenuControl::Rebuild(bool ARecreate) {
  // The thread would put the window back at the bounds it had before the rebuild.
  StopAnimation();
  // Noted before the base class rebuilds, since the window may be a new and hidden one afterwards.
  const bool wasVisible = HandleAllocated() && win::IsWindowVisible(Handle());
  // Before the entries' controls are made anew: the boundary decides which entries show.
  SetRecentBoundary();
  TCustomdxBarControl::Rebuild(ARecreate);
  bool changed = false;
  // Placement has to start from the position asked for, so an earlier shift or flip is undone
  // first. The window is hidden meanwhile so that it does not show up at the intermediate place.
  if (Left() != originalLeft_ || Top() != originalTop_) {
    if (HandleAllocated()) win::ShowWindow(Handle(), win::SW_HIDE);
    SetBounds(originalLeft_, originalTop_, Width(), Height());
    changed = true;
  }
  bool left = false, up = false;
  PlaceWindow(TSize(), left, up);
  Recalculate();
  TdxBarItemLinks* links = ItemLinks();
  const int32_t limit = links ? links->GetVisibleItemCount() + 1 : 0;
  // Fills the room left at the bottom when the menu now needs less scrolling. If six of ten
  // entries fit and topIndex_ is 7, the loop goes to 6, 5, 4 and 3; at 3 the last entry no longer
  // fits, and the step after the loop returns to 4. The limit bounds the loop by the number of
  // entries.
  for (int32_t steps = 0; steps < limit && CanScrollUp() && !CanScrollDown(); ++steps) {
    SetTopIndex(topIndex_ - 1);
    Recalculate();
  }
  if (CanScrollDown() && topIndex_ > 0 && links && topIndex_ < links->GetVisibleItemCount() - 1) {
    SetTopIndex(topIndex_ + 1);
    Recalculate();
  }
  if (wasVisible) ShowAnimated();
  if (changed) {
    Recalculate();
    Invalidate();
  }
}

// ---------------------------------------------------------------- painting

void TdxBarSubMenuControl::Paint() {
  if (animationThread_ || HasState(bcsDestructionStarted) || InState(csDestroying)) return;
  TcxCanvas* canvas = GetCanvas();
  const win::HDC dc = canvas->Handle();
  // The clip region is removed so that the whole client area can be drawn, and the scope exit
  // gives the canvas its old region back however the method ends.
  canvas->PushClipRegion();
  TScopeExit restore([canvas] { canvas->PopClipRegion(); });
  win::SelectClipRgn(dc, nullptr);
  TRect r = ClientRect();
  Painter()->SubMenuDrawClientEdge(this, dc, r, GetBackgroundBrush());
  PaintContents();
  // Asked for after PaintContents, which recalculates the layout rectangle that the strip is
  // attached to.
  const TRect strip = GetOwnerBarRect();
  if (!strip.IsEmpty()) {
    if (TdxBarManager* m = GetBarManager(); m && m->InDesigner()) {
      FillDesignStrip(dc, strip);
    } else if (auto* owner = ItemLinks() ? dynamic_cast<IdxBarSubMenuOwner*>(ItemLinks()->Owner()) : nullptr) {
      owner->PaintSubMenuBar(Canvas(), strip);
    }
  }
}

void TdxBarSubMenuControl::PaintContents() {
  // SetTopIndex just invalidates the window, so the new scroll position takes effect here, before
  // anything is drawn from the rectangles.
  Recalculate();
  TdxBarItemLinks* links = ItemLinks();
  if ((links && links->GetVisibleItemCount() > 0) || ViewInfo()->ItemControlInfoCount() > 0) {
    PaintFrameParts();
    PaintItems();
  } else {
    DrawBackground(GetCanvas()->Handle(), LayoutRect(), false, clNone, GetBackgroundBrush());
  }
}

void TdxBarSubMenuControl::PaintItems() {
  TdxBarItemLinks* links = ItemLinks();
  TCustomdxBarControlViewInfo* info = ViewInfo();
  TdxBarItemControl* lastLaidOut = nullptr;
  if (links)
    for (int32_t i = 0; i < links->GetVisibleItemCount(); ++i)
      if (TdxBarItemControl* c = ControlOf(links->VisibleItems(i))) {
        const bool laidOut = info->HasItemControl(c);
        if (laidOut) {
          // Cleared for every laid-out control, so that a mark from an earlier scroll position
          // does not remain on an entry that is no longer the last.
          c->LastInRow = false;
          lastLaidOut = c;
        }
      }
  TCustomdxBarControl::PaintItems();
  // The flag serves the customizing drop target, not the painting.
  if (lastLaidOut) lastLaidOut->LastInRow = true;
}

void TdxBarSubMenuControl::PaintFrameParts() {
  TcxCanvas* canvas = GetCanvas();
  const win::HDC dc = canvas->Handle();
  canvas->PushClipRegion();
  TScopeExit restore([canvas] { canvas->PopClipRegion(); });
  Painter()->SubMenuDrawScrollButtons(this, dc);
  // The buttons stay as drawn: the background below the entries goes round them.
  for (bool up : {true, false})
    if (IsScrollButtonVisible(up)) canvas->ExcludeClipRect(Painter()->SubMenuScrollButtonRect(this, up));
  if (HasMark()) Painter()->SubMenuDrawExpandButton(this, GetMarkRect(), GetMarkState() == 1);
  TdxBarItemLinks* links = ItemLinks();
  if (!links || links->GetVisibleItemCount() == 0) return;
  // Below the last shown entry down to the layout bottom.
  TdxBarItemLink* last = links->VisibleItems(LastShownIndex());
  const TRect layout = LayoutBounds();
  // If the last shown entry has no rectangle, the whole layout area counts as empty and is filled.
  const int32_t from = last && !last->ItemRect().IsEmpty() ? last->ItemRect().Bottom : layout.Top;
  if (from < layout.Bottom)
    DrawBackground(dc, TRect(layout.Left, from, layout.Right, layout.Bottom), false, clNone,
                   Painter()->SubMenuItemBrush());
}

void TdxBarSubMenuControl::DrawItem(TdxBarItemControl* AControl, TcxCanvas* ACanvas, const TRect& R) {
  if (!AControl || !ACanvas || R.IsEmpty()) return;
  TdxBarPainter* painter = Painter();
  // Rarely used entries stand on the lighter brush, unless the painter draws them itself.
  const win::HDC dc = ACanvas->Handle();
  win::HPALETTE oldPalette = nullptr;
  if (!painter->SubMenuPlainSeparators() && AControl->NonRecent && rarelyUsedBrush_) {
    if (rarelyUsedPalette_ && dc) {
      oldPalette = win::SelectPalette(dc, rarelyUsedPalette_, win::FALSE);
      win::RealizePalette(dc);
    }
    SetItemBrush(rarelyUsedBrush_);
  } else {
    win::HBRUSH brush = nullptr;
    painter->SubMenuItemBrushQuery(this, brush);
    SetItemBrush(brush);
  }
  // Runs when the method ends, after the base class has drawn the entry, so the palette stays in
  // place for the entire drawing. If no palette was exchanged, there is nothing to undo.
  TScopeExit defaultPalette([dc, oldPalette] {
    if (!oldPalette) return;
    win::SelectPalette(dc, static_cast<win::HPALETTE>(win::GetStockObject(win::DEFAULT_PALETTE)), win::FALSE);
  });
  int32_t index = 0;
  TdxBarItemControlDrawParams* params = AControl->DrawParams();
  // The separator and the selection are drawn through the params, so these must point at the
  // canvas passed in. The inner scope puts the old canvas back before the base class draws the
  // entry, also when a painter call throws.
  TcxCanvas* savedCanvas = params->Canvas;
  params->Canvas = ACanvas;
  {
    TScopeExit back([&] { params->Canvas = savedCanvas; });
    if (ViewInfo()->FindSeparatorOfControl(AControl, index)) {
      TdxBarSeparatorInfo separator;
      ViewInfo()->SeparatorAt(index, separator);
      painter->SubMenuDrawSeparatorItem(params, separator.Bounds);
    }
    painter->SubMenuDrawItemSelection(params, R);
  }
  TCustomdxBarControl::DrawItem(AControl, ACanvas, R);
}

void TdxBarSubMenuControl::RepaintItemControl(TdxBarItemControl* AControl) {
  if (!AControl || !HandleAllocated() || !CanPaintItemControl(AControl)) return;
  TRect r = GetItemRectEx(AControl, true);
  win::InvalidateRect(Handle(), &r, win::FALSE);
}

void TdxBarSubMenuControl::DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) {
  if (!DC || R.IsEmpty()) return;
  // Confines the painter to R, whatever area it fills, and then restores the DC with its previous
  // clipping. Both early returns come before the save, so the saves and restores stay balanced.
  const int saved = win::SaveDC(DC);
  TScopeExit restore([DC, saved] { win::RestoreDC(DC, saved); });
  win::IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  FillBackground(DC, R, AFlag, AColor, ABrush);
}

void TdxBarSubMenuControl::FillBackground(win::HDC DC, const TRect& R, bool, TColor, win::HBRUSH ABrush) {
  Painter()->SubMenuFillBackground(this, DC, R, ABrush);
}

void TdxBarSubMenuControl::DrawBorder(win::HDC DC, const TRect& R) { Painter()->SubMenuDrawBorder(this, DC, R); }

void TdxBarSubMenuControl::DrawNonClient(win::HDC DC) {
  if (!DC) return;
  DrawBorder(DC, TRect(0, 0, Width(), Height()));
}

int32_t TdxBarSubMenuControl::GetOwnerBarSize() {
  auto* owner = ItemLinks() ? dynamic_cast<IdxBarSubMenuOwner*>(ItemLinks()->Owner()) : nullptr;
  return owner ? std::max(owner->GetSubMenuBarSize(), 0) : 0;
}

// The strip lies outside the layout rectangle, in the room GetClientMargins adds on the left. With
// a size of 20 and a layout that starts at 23, it runs from 3 to 23.
TRect TdxBarSubMenuControl::GetOwnerBarRect() {
  const int32_t size = GetOwnerBarSize();
  if (size <= 0) return {};
  const TRect l = LayoutRect();
  return TRect(l.Left - size, l.Top, l.Left, l.Bottom);
}

TBitmap* TdxBarSubMenuControl::GetBackgroundBitmap() {
  if (TdxBarCustomPopupMenu* popup = PopupMenuOfLinks())
    if (TBitmap* b = popup->BackgroundBitmap(); b && !b->Empty()) return b;
  return nullptr;
}

bool TdxBarSubMenuControl::HasShadow() { return !Animated && TCustomdxBarControl::HasShadow(); }

// Asking has a side effect: a locked menu is remembered in the shared state as the changed one.
// The destructor removes that entry again.
bool TdxBarSubMenuControl::IsPaintLocked() {
  const bool locked = TCustomdxBarControl::IsPaintLocked();
  if (locked)
    if (TdxBarManager* m = GetBarManager()) m->SharedState.ChangedMenu = this;
  return locked;
}

// ---------------------------------------------------------------- answers

bool TdxBarSubMenuControl::AllowsCustomizing() {
  if (TCustomdxBarControl::AllowsCustomizing()) return true;
  if (PopupMenuOfLinks()) return true;
  auto* sub = ItemLinks() ? dynamic_cast<TdxBarSubItem*>(ItemLinks()->Owner()) : nullptr;
  return sub && sub->AllowCustomizing();
}

bool TdxBarSubMenuControl::VetoesDropAt(TPoint /*AClientPoint*/) {
  TdxBarManager* m = GetBarManager();
  auto* sub = m ? dynamic_cast<TCustomdxBarSubItem*>(m->GetDraggedItem()) : nullptr;
  std::string message;
  // Concerns dragged submenu items; another kind of item is not vetoed here. CanAccept also
  // supplies a message, which is dropped because this is a mere question.
  return sub && ItemLinks() && !sub->CanAccept(ItemLinks(), message);
}

bool TdxBarSubMenuControl::IsInternal() {
  TCustomdxBarControl* parent = GetParentBarControl();
  // Passes the question up the parents until one answers for itself. The ancestor test keeps a
  // ring of parents from recursing without end.
  return parent && parent != this && !IsAncestorOf(this) && parent->IsInternal();
}

bool TdxBarSubMenuControl::RightButtonActsAsLeft() {
  // Both sizes are 0 for a popup opened at a point. Its submenus do have an owner size, so they
  // ask their parent and follow the menu at the root. Dispatch uses the answer to send a right
  // click again as a left one.
  if (OwnerWidth == 0 && OwnerHeight == 0) return true;
  auto* parent = dynamic_cast<TdxBarSubMenuControl*>(GetParentBarControl());
  return parent && parent != this && parent->RightButtonActsAsLeft();
}

void TdxBarSubMenuControl::GetDropTarget(TPoint APoint, TdxBarItemLink*& ALink, bool& AVertical, bool& ABefore,
                                         bool& AOnSeparator) {
  TdxBarPainter* painter = Painter();
  const bool overScroll = (CanScrollUp() && painter->SubMenuScrollButtonRect(this, true).Contains(APoint)) ||
                          (CanScrollDown() && painter->SubMenuScrollButtonRect(this, false).Contains(APoint));
  if (overScroll || (HasMark() && GetMarkRect().Contains(APoint))) {
    ALink = nullptr;
    AVertical = true;
    ABefore = AOnSeparator = false;
    return;
  }
  TCustomdxBarControl::GetDropTarget(APoint, ALink, AVertical, ABefore, AOnSeparator);
}

void TdxBarSubMenuControl::SetSelectedControl(TdxBarItemControl* AControl) {
  const bool changed = AControl != GetSelectedControl();
  TWindowLink self(this);
  TCustomdxBarControl::SetSelectedControl(AControl);
  if (!self.Alive()) return;
  // Moving through the entries highlights the expand button after a while.
  if (changed && GetMarkState() == 0) RestartSelectionDelay();
  // Scrolls just for selections not made with the mouse; otherwise the entries would move away
  // under the pointer. The selection is read again because the base class may have settled on a
  // different control.
  if (AControl && !AControl->SelectedByMouse() && GetSelectedControl() == AControl) MakeItemVisible(AControl);
}

void TdxBarSubMenuControl::ItemClicked(TdxBarItemControl* AControl) {
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && parent != this) parent->ItemClicked(AControl);
}

void TdxBarSubMenuControl::RestoreFocus() {
  if (OwnerWindow && win::IsWindow(OwnerWindow))
    win::SetFocus(OwnerWindow);
  else
    TCustomdxBarControl::RestoreFocus();
}

// ---------------------------------------------------------------- item controls

void TdxBarSubMenuControl::DoCreateControls() {
  // Containers are expanded before the base class makes the controls, so the listed entries get
  // theirs. DoDestroyControls mirrors the order and collapses after the controls are gone. While
  // customizing, both steps are left out.
  if (!IsCustomizing()) ExpandContainerItems();
  TCustomdxBarControl::DoCreateControls();
}

void TdxBarSubMenuControl::DoDestroyControls() {
  TCustomdxBarControl::DoDestroyControls();
  if (!IsCustomizing()) CollapseContainerItems();
}

// ---------------------------------------------------------------- input

void TdxBarSubMenuControl::DoMouseMove(TShiftState AShift, TPoint AClientPoint, TdxBarItemControl* AControl) {
  // Handles the cases a menu treats on its own and leaves the rest to the base class: a running
  // animation is finished, the opening item is kept hot, the expand mark is highlighted and the
  // scroll buttons start their timer. Several of these steps can free the menu, so its existence
  // is tested in between.
  TWindowLink self(this);
  StopAnimation();
  if (!self.Alive() || IgnoresMouse(true)) return;
  // While this window is under the mouse, the parent keeps the item that opened it hot.
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && OpeningItemControl &&
                                                            parent->OwnsItemControl(OpeningItemControl) &&
                                                            parent->GetSelectedControl() != OpeningItemControl)
    parent->HotTrackControl(OpeningItemControl);
  if (!self.Alive()) return;
  if (HasMark()) {
    SetMarkState(IsPointInMark(AClientPoint) ? 1 : 0);
    if (!self.Alive()) return;
  }
  const bool overUp = CanScrollUp() && IsMouseOverScrollButton(false);
  const bool overDown = CanScrollDown() && IsMouseOverScrollButton(true);
  if (overUp || overDown) {
    if (!scrollTimerId_) {
      TdxBarManager* m = GetBarManager();
      // Found out before the selection is cleared, as clearing can change what the manager
      // reports. Only a selection that belonged to this menu may be removed from the manager.
      const bool mine = m && m->SelectedItemControl() && m->SelectedItemControl()->Parent() == this;
      SetSelectedControl(nullptr);
      if (!self.Alive()) return;
      if (mine && m->SelectedItemControl()) m->StoreSelectedItemControl(nullptr);
      scrollTimerId_ = win::SetTimer(Handle(), ScrollTimer, GetScrollInterval(), nullptr);
    }
    // Over a scroll button the base class is not called, so the entry lying under the button is
    // not selected.
    return;
  }
  if (scrollTimerId_) {
    StopScrollTimer();
    SetLastMousePos({-1, -1});
    Invalidate();
  }
  TCustomdxBarControl::DoMouseMove(AShift, AClientPoint, AControl);
}

void TdxBarSubMenuControl::DoMouseLeave() {
  TWindowLink self(this);
  SetTearOffHot(false);
  if (!self.Alive()) return;
  TCustomdxBarControl::DoMouseLeave();
  if (!self.Alive()) return;
  if (scrollTimerId_) StopScrollTimer();
  if (CanScrollUp() || CanScrollDown()) Invalidate();
}

// Closes the menu by deactivating the parent's selected control, normally the one that opened it,
// so that the parent takes part in the closing. If there is no such control, or the menu survives
// the call, it closes itself. The object may be gone when this returns.
void TdxBarSubMenuControl::CloseThroughParentSelection() {
  TCustomdxBarControl* parent = GetParentBarControl();
  TdxBarItemControl* control = parent ? parent->GetSelectedControl() : nullptr;
  if (!control) {
    CloseMenu();
    return;
  }
  CloseThisLevelOnly = true;
  TWindowLink self(this);
  control->Deactivate(true);
  // A control that had nothing open to close leaves the window: it closes itself.
  if (self.Alive() && IsLiveBarControl(this)) CloseMenu();
}

bool TdxBarSubMenuControl::DoKeyDown(win::WORD& AKey, TShiftState AShift) {
  TCustomdxBarControl* parent = GetParentBarControl();
  if (parent == this) parent = nullptr;
  switch (AKey) {
    case win::VK_RETURN:
      // With no entry highlighted Return closes the menu, as Escape does.
      if (GetSelectedControl()) return TCustomdxBarControl::DoKeyDown(AKey, AShift);
      [[fallthrough]];
    case win::VK_ESCAPE: {
      if (parent && parent->GetSelectedControl()) {
        // Closing the menu can take the parent along, so the parent is asked for before its flag
        // is written.
        TWindowLink parentLink(parent);
        CloseThroughParentSelection();
        if (parentLink.Alive()) parent->NavigationFlag = false;
      } else {
        CloseMenu();
      }
      return true;
    }
    case win::VK_LEFT: {
      // Without a parent that has a selection there is no level to go back to. The key still
      // counts as handled.
      if (!parent || !parent->GetSelectedControl()) return true;
      // From a menu inside a menu, Left closes just this level. Under a horizontal bar the key
      // goes to the bar itself, so that it can act there; under a vertical bar it works like
      // Escape.
      if (parent->GetBarKind() == 2 || parent->HasMenuStyleItems()) {
        CloseThroughParentSelection();
        return true;
      }
      TCustomdxBarControl* root = RootNonMenuBarControl(this);
      if (root && root->HandleAllocated() && !root->IsVertical())
        win::SendMessage(root->Handle(), win::WM_KEYDOWN, win::VK_LEFT, 0);
      else if (HandleAllocated())
        win::SendMessage(Handle(), win::WM_KEYDOWN, win::VK_ESCAPE, 0);
      return true;
    }
    case win::VK_RIGHT: {
      TCustomdxBarControl* root = RootNonMenuBarControl(this);
      if (root && root->HandleAllocated()) win::SendMessage(root->Handle(), win::WM_KEYDOWN, win::VK_RIGHT, 0);
      return true;
    }
    default:
      return TCustomdxBarControl::DoKeyDown(AKey, AShift);
  }
}

void TdxBarSubMenuControl::DoHide() {
  if (TCustomdxBarControl* parent = GetParentBarControl(); parent && parent != this) {
    TCustomdxBarControl::DoHide();
    return;
  }
  // A menu without a parent has nobody to close it, so it frees itself here. Leaving menu mode may
  // already have freed it, hence the test in between.
  TWindowLink self(this);
  SetActive(false);
  if (!self.Alive()) return;
  FreeWindow();
  // What lay below the menu repaints at once.
  DispatchPendingPaints();
}

void TdxBarSubMenuControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_GETDLGCODE:
      // Claims arrows, Tab and the other keys, which a dialog would otherwise use for its own
      // navigation before the menu sees them.
      m.Result = win::DLGC_WANTARROWS | win::DLGC_WANTTAB | win::DLGC_WANTALLKEYS;
      return;
    case win::WM_NCCALCSIZE: {
      // The message comes in two forms: with a non-zero WParam it carries a structure whose first
      // rectangle is the proposed window, otherwise a plain rectangle. Either is shrunk in place
      // to the client area, and the max calls keep a very small window from getting a negative
      // size.
      win::RECT* r = m.WParam ? &reinterpret_cast<win::NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0]
                              : reinterpret_cast<win::RECT*>(m.LParam);
      if (r) {
        const TRect nc = GetNonClientMargins(true);
        r->Left += nc.Left;
        r->Top += nc.Top;
        r->Right = std::max(r->Left, r->Right - nc.Right);
        r->Bottom = std::max(r->Top, r->Bottom - nc.Bottom);
      }
      m.Result = 0;
      return;
    }
    case win::WM_TIMER:
      if (m.WParam == ScrollTimer) {
        // A tick queued before the timer stopped does nothing.
        if (scrollTimerId_) ScrollTimerTick();
        return;
      }
      break;
    case win::WM_KEYDOWN:
    case win::WM_SYSKEYDOWN:
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK: {
      // Input shows the finished menu at once before it is handled.
      TWindowLink self(this);
      StopAnimation();
      if (!self.Alive() || !HandleAllocated()) return;
      // The expand mark sees a plain key before the entries do. A system key merely ends the
      // animation here and then goes on to the base class.
      if (m.Msg == win::WM_KEYDOWN) {
        const bool taken = MarkKeyDown(win::WORD(m.WParam));
        if (!self.Alive()) return;
        if (taken) {
          m.Result = 0;
          return;
        }
      } else if (m.Msg != win::WM_SYSKEYDOWN) {
        // While the scroll timer runs the pointer is on a scroll button, so the press is swallowed
        // and cannot reach the entry beneath.
        if (scrollTimerId_) return;
        // The tear-off may free this window: nothing of it is touched afterwards.
        if (MarkButtonDown(TPoint(int16_t(m.LParam & 0xFFFF), int16_t((m.LParam >> 16) & 0xFFFF)))) return;
      }
      break;
    }
    case win::WM_PAINT:
      // The thread draws the client area while it runs; only the frame is painted here.
      if (animationThread_) {
        // The pair validates the update region; without it Windows would keep sending WM_PAINT for
        // as long as the animation runs.
        win::PAINTSTRUCT ps;
        if (win::BeginPaint(Handle(), &ps)) win::EndPaint(Handle(), &ps);
        return;
      }
      break;
    case win::WM_MOUSEMOVE: {
      TWindowLink self(this);
      TrackTearOffCaption(TPoint(int16_t(m.LParam & 0xFFFF), int16_t((m.LParam >> 16) & 0xFFFF)));
      if (!self.Alive()) return;
      break;
    }
    case win::WM_NCHITTEST:
      if (HasTearOffCaption() &&
          GetTearOffCaptionRect().Contains(
              ScreenToWindowPoint(TPoint(int16_t(m.LParam & 0xFFFF), int16_t((m.LParam >> 16) & 0xFFFF))))) {
        // The caption lies in the non-client margin. Reporting it as client area makes the mouse
        // arrive as ordinary client messages, which is how TrackTearOffCaption and MarkButtonDown
        // get to see it. The point in this message is in screen coordinates and may be negative on
        // a second monitor, hence the signed casts.
        m.Result = win::HTCLIENT;
        return;
      }
      break;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONUP: {
      TWindowLink self(this);
      // The right button gets its normal handling first, which may close the menu. Only if the
      // window is still there is the same message sent again as its left counterpart.
      TCustomdxBarControl::Dispatch(m);
      if (!self.Alive() || !HandleAllocated() || !RightButtonActsAsLeft()) return;
      const win::UINT left = m.Msg == win::WM_RBUTTONDOWN ? win::WM_LBUTTONDOWN : win::WM_LBUTTONUP;
      win::SendMessage(Handle(), left, m.WParam, m.LParam);
      return;
    }
    case CM_FONTCHANGED:
      TCustomdxBarControl::Dispatch(m);
      UpdateCanvasFont();
      if (HandleAllocated()) CalcMetrics();
      return;
    case win::WM_PRINTCLIENT:
      if (const auto dc = reinterpret_cast<win::HDC>(m.WParam)) {
        // The frame is drawn along with the contents, so the receiver of the DC gets a picture of
        // the menu with its border.
        DrawNonClient(dc);
        TCustomdxBarControl::Dispatch(m);
        return;
      }
      break;
    default:
      break;
  }
  TCustomdxBarControl::Dispatch(m);
}

// ---------------------------------------------------------------- variants

TdxBarInternalSubMenuControl::TdxBarInternalSubMenuControl(TComponent* ABarManager)
    : TdxBarSubMenuControl(ABarManager) {
  // This variant brings its own links instead of showing those of an item. ownLinks_ keeps the
  // pointer for the destructor, which has to delete them.
  auto* links = new TdxBarSubMenuControlItemLinks(dynamic_cast<TdxBarManager*>(ABarManager), this);
  links->Internal = true;
  ownLinks_ = links;
  SetItemLinks(links);
}

TdxBarInternalSubMenuControl::~TdxBarInternalSubMenuControl() {
  Destroying();
  // The window goes before its links; the links must not free the window again.
  if (HandleAllocated()) DestroyHandle();
  // Both references are cleared before the delete: the menu's, because the base destructor still
  // runs and would find freed links, and the links' BarControl, so that they do not reach back to
  // the menu.
  TdxBarItemLinks* links = std::exchange(ownLinks_, nullptr);
  SetItemLinks(nullptr);
  if (links) links->BarControl = nullptr;
  delete links;
}

TdxBarCustomizingPopup::TdxBarCustomizingPopup(TComponent* ABarManager) : TdxBarInternalSubMenuControl(ABarManager) {
  Animated = false;
}

void TdxBarCustomizingPopup::ShowItemsForCustomizing() {
  if (FillItems && OwnLinks()) FillItems(OwnLinks());
}

TContainerItemSubMenuControl::TContainerItemSubMenuControl(TComponent* ABarManager, TCustomdxBarContainerItem* AItem)
    : TdxBarSubMenuControl(ABarManager), item_(AItem) {}

TContainerItemSubMenuControl::~TContainerItemSubMenuControl() {
  Destroying();
  // Comes first because it needs item_, which is cleared on the next line. DestroyHandle then
  // finds the links already released, and the item learns last, through the local pointer, that
  // its menu is gone.
  ReleaseListedLinks();
  TCustomdxBarContainerItem* item = std::exchange(item_, nullptr);
  if (HandleAllocated()) DestroyHandle();
  if (item) item->SubMenuGone(this);
}

void TContainerItemSubMenuControl::ReleaseListedLinks() {
  // Both the destructor and DestroyWindowHandle come here; the flag lets the links be removed
  // once.
  if (released_) return;
  released_ = true;
  if (item_ && ItemLinks()) item_->RemoveListedLinks(ItemLinks(), 0);
}

// Gives the listed links back before the base class takes the window down. A nested call during
// the destruction leaves them alone, as the outer call has dealt with them.
void TContainerItemSubMenuControl::DestroyWindowHandle() {
  // An expanding menu comes back at once with the same entries.
  if (!IsDestroyingWindow() && !IsExpanding()) ReleaseListedLinks();
  TdxBarSubMenuControl::DestroyWindowHandle();
}
