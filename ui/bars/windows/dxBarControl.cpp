// The bar window base: life cycle, metrics, item layout, painting order,
// window messages, the parent/child chain and the process-wide active-bar
// stack.
#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarShadow.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxFading.h"

namespace {

using TWindowLink = TcxScopedObjectLink;

// The links the window shows now.
bool IsShowableLink(TdxBarItemLinks* ALinks, TdxBarItemLink* ALink) {
  return ALinks && ALink && ALinks->VisibleIndexOf(ALink) >= 0;
}

// An edit's change notice in WM_COMMAND.
constexpr uint32_t kEnChange = 0x0300;

// Where the active-bar stack began: whether customizing was on then.
bool activeStackBeganInCustomizing = false;


}  // namespace

// ---------------------------------------------------------------- life cycle

TCustomdxBarControl::TCustomdxBarControl(TComponent* AOwner)
    : TCustomControl(AOwner), canvasWrapper_(std::make_unique<TcxCanvas>(Canvas())) {
  RegisterBarControl(this);
  TControlStyle style = ControlStyle();
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
  UpdateControlStyle();
  SetColor(clBtnFace);
  // The pair -1, -1 stands for no known mouse position; MouseLeave puts the same value back.
  lastMousePos_ = {-1, -1};
  shadow_ = std::make_unique<TdxBarShadow>(this);
  SetVisible(false);
  SetBounds(100, 100, 50, 30);
  backgroundCache_ = std::make_unique<TBitmap>();
  mouseInside_ = false;
}

// A second run changes nothing: childBar_ has been exchanged for null, and the parent's link is
// cut only while it still points here. The destructor relies on this when it calls the method
// itself.
void TCustomdxBarControl::BeforeDestruction() {
  SetState(bcsDestructionStarted, true);
  // A child that is already going, or that is up this window's own parent
  // chain (a cycle), is not freed from here.
  if (TCustomdxBarControl* child = std::exchange(childBar_, nullptr)) {
    // The child's way back is cut before it is freed, so its own destruction does not reach into
    // this half-destroyed window.
    if (child->parentBar_ == this) child->parentBar_ = nullptr;
    if (!child->HasState(bcsDestructionStarted) && !child->IsAncestorOf(this) && IsLiveBarControl(child))
      child->FreeWindow();
  }
  if (parentBar_ && parentBar_->childBar_ == this) parentBar_->childBar_ = nullptr;
}

// The flag that blocks painting and rebuilding is set first, then the manager's references go,
// then the window with its item controls, then the bar and stack links, and last the drawing
// objects that earlier steps may still use. Virtual calls made from here run this class's
// versions, because the derived parts are already destroyed.
TCustomdxBarControl::~TCustomdxBarControl() {
  Destroying();
  BeforeDestruction();
  // The helper hears that its window goes; it never touches it again.
  accessibilityHelper_.Detach();
  TdxBarManager* m = GetBarManager();
  if (m) m->StopMouseTracking(this);
  // A manager that is already going cannot stop it: no timer may outlive the window.
  StopMouseLeaveTracking(this);
  DoDestroyEvent();
  if (m) {
    if (m->FocusedBarControl() == this) m->SetFocusedBarControl(nullptr);
    // Dropped before the item controls are destroyed below, so the manager is not left with a
    // pointer to a freed control.
    if (m->SelectedItemControl() && m->SelectedItemControl()->Parent() == this) m->StoreSelectedItemControl(nullptr);
    m->ForgetHintObject(this);
  }
  // With a window, DestroyHandle leads to DestroyWindowHandle, which takes leave of the items and
  // destroys their controls. Without one that path does not run, and the controls are destroyed
  // directly.
  if (HandleAllocated())
    DestroyHandle();
  else
    DestroyControls();
  DetachItemLinks();
  // Only while the bar still names this window; if it has been given another one, that one stays.
  if (bar_ && bar_->GetControl() == this) bar_->SetControl(nullptr);
  if (parentBar_ && parentBar_->childBar_ == this) parentBar_->childBar_ = nullptr;
  parentBar_ = nullptr;
  RemoveFromActiveStack();
  UnregisterBarControl(this);
  // From here on each TWindowLink to this window reports it as not alive. Methods still on the
  // call stack, such as RebuildItems or Hide, check that and return without touching members.
  ClearObjectLinks(this);
  shadow_.reset();
  backgroundCache_.reset();
  viewInfo_.reset();
  canvasWrapper_.reset();
  screenCanvas_.reset();
  SetState(bcsDestroyed, true);
}

void TCustomdxBarControl::SetItemLinks(TdxBarItemLinks* Value) {
  if (itemLinks_ == Value) return;
  // The old collection gives up its pointer to this window before the new one receives it, so two
  // collections do not both name this window.
  DetachItemLinks();
  itemLinks_ = Value;
  if (Value) Value->BarControl = this;
}

void TCustomdxBarControl::DetachItemLinks() {
  // Another window may have taken the collection over, so the back pointer is cleared only if it
  // still names this one. itemLinks_ itself is left as it is.
  if (itemLinks_ && itemLinks_->BarControl == this) itemLinks_->BarControl = nullptr;
}

void TCustomdxBarControl::FreeWindow() { delete this; }

void TCustomdxBarControl::CreateWnd() {
  TCustomControl::CreateWnd();
  // The font is brought up to date before CalcMetrics, which measures text with it.
  UpdateFont();
  CalcMetrics();
}

void TCustomdxBarControl::CreateHandle() {
  TCustomControl::CreateHandle();
  // The item controls come after the window, since they take it as their parent; AfterCreateHandle
  // then finds both in place.
  CreateControls();
  AfterCreateHandle();
}

void TCustomdxBarControl::DestroyWindowHandle() {
  // The items are told while the window and their controls still exist. The controls go next and
  // the handle last.
  if (HandleAllocated()) LeaveItems();
  DestroyControls();
  TCustomControl::DestroyWindowHandle();
}

void TCustomdxBarControl::LeaveItems() {
  // Skipped during destruction, because the destructor has already stopped the mouse tracking
  // itself.
  if (!HasState(bcsDestructionStarted)) MouseLeave();
  if (!itemLinks_) return;
  for (int32_t i = 0; i < itemLinks_->Count(); ++i) {
    TdxBarItemLink* link = itemLinks_->GetItem(i);
    if (link && MouseLink == link) MouseLink = nullptr;
    if (IsShowableLink(itemLinks_, link) && link->Control() && link->Control()->Parent() == this)
      link->Control()->BeforeParentHandleDestroyed();
  }
}

// ---------------------------------------------------------------- item controls

void TCustomdxBarControl::CreateControls() {
  // Creating and destroying exclude each other and themselves: a call that comes back in while an
  // item's control is being made or freed returns at once, so the loops below are not changed from
  // inside by the opposite pass.
  if (HasState(bcsCreatingControls | bcsDestroyingControls)) return;
  SetState(bcsCreatingControls, true);
  // Clears the flag on an exception as well; left set, it would block both CreateControls and
  // DestroyControls from then on.
  TScopeExit done([this] { SetState(bcsCreatingControls, false); });
  DoCreateControls();
}

void TCustomdxBarControl::DestroyControls() {
  if (HasState(bcsCreatingControls | bcsDestroyingControls)) return;
  SetState(bcsDestroyingControls, true);
  TScopeExit done([this] { SetState(bcsDestroyingControls, false); });
  DoDestroyControls();
}

void TCustomdxBarControl::DoCreateControls() {
  if (!itemLinks_) return;
  for (int32_t i = 0; i < itemLinks_->GetVisibleItemCount(); ++i) itemLinks_->VisibleItems(i)->CreateControl();
}

void TCustomdxBarControl::DoDestroyControls() {
  if (!itemLinks_) return;
  for (int32_t i = 0; i < itemLinks_->Count(); ++i) {
    TdxBarItemLink* link = itemLinks_->GetItem(i);
    // A link's control may belong to another window, so only those whose parent is this one are
    // destroyed here.
    if (!link || !link->Control() || link->Control()->Parent() != this) continue;
    TdxBarItemControl* control = link->Control();
    // selected_ and CapturedControl are bare pointers and must be cleared before DestroyControl
    // frees what they point to.
    if (selected_ == control) selected_ = nullptr;
    if (CapturedControl == control) CapturedControl = nullptr;
    link->DestroyControl();
  }
}

void TCustomdxBarControl::RecreateControls() {
  DestroyControls();
  CreateControls();
  // The new controls have not seen the mouse yet. Without this the item under a resting cursor
  // would stay unlit until the mouse moves.
  if (TdxBarManager* m = GetBarManager()) m->RefreshHotTrackAtCursor(this);
}

void TCustomdxBarControl::Rebuild(bool ARecreate) {
  if (ARecreate) RecreateControls();
}

void TCustomdxBarControl::RebuildItems(bool ARecreate) {
  // A refused call is dropped, not queued: nothing is noted here for a later rebuild, so whoever
  // holds the lock has to ask again.
  if (HasState(bcsDestructionStarted) || !HandleAllocated() ||
      HasState(bcsCreatingControls | bcsDestroyingControls | bcsRebuilding) || IsPaintLocked())
    return;
  SetState(bcsRebuilding, true);
  TWindowLink self(this);
  TdxBarItemLink* remembered = nullptr;
  TdxBarManager* m = GetBarManager();
  if (IsCustomizing() && m && m->SelectedItemControl() && m->SelectedItemControl()->Parent() == this) {
    // The link is remembered rather than the control, because the rebuild may free the control and
    // make a new one for the same link.
    remembered = m->SelectedItemControl()->ItemLink();
    m->StoreSelectedItemControl(nullptr);
  }
  selected_ = nullptr;
  Rebuild(ARecreate);
  // The rebuild can destroy this window. That is why bcsRebuilding is cleared by hand below: a
  // scope guard would write into the freed object.
  if (!self.Alive()) return;
  SetState(bcsRebuilding, false);
  // IndexOf compares addresses only, so a link removed during the rebuild is recognised before it
  // is dereferenced.
  if (remembered && itemLinks_ && itemLinks_->IndexOf(remembered) >= 0 && remembered->Control())
    SelectControl(remembered->Control());
}

void TCustomdxBarControl::ExpandContainerItems() {
  // Starting from the collapsed list lets this run any number of times without listing a
  // container's entries twice.
  CollapseContainerItems();
  if (!itemLinks_) return;
  std::vector<TCustomdxBarContainerItem*> met;
  for (int32_t i = 0; i < itemLinks_->Count(); ++i) {
    TdxBarItemLink* link = itemLinks_->GetItem(i);
    if (!IsShowableLink(itemLinks_, link)) continue;
    auto* item = dynamic_cast<TCustomdxBarContainerItem*>(link->GetItem());
    if (!item || item->InState(csDestroying)) continue;
    // OnGetData runs once per pass, however often the item is linked here.
    const bool first = std::find(met.begin(), met.end(), item) == met.end();
    if (first) met.push_back(item);
    // The index is the container's position at this moment, with the entries of earlier containers
    // already inserted. CollapseContainerItems depends on that when it undoes the list backwards.
    expandedContainerLinks_.push_back({link, AddObjectLink(item), i});
    link->ExpandedAway = true;
    const int32_t before = itemLinks_->Count();
    item->AddListedLinks(itemLinks_, i + 1, link, first);
    // Steps over the links just added, so they are not expanded in turn. A container at 1 that
    // raises the count from 5 to 8 moves i to 4, and the loop goes on at 5. The max keeps i from
    // moving back if links were removed instead.
    i += std::max(itemLinks_->Count() - before, 0);
  }
  itemLinks_->Refresh();
}

void TCustomdxBarControl::CollapseContainerItems() {
  // Emptied before the work starts, so a nested call finds nothing left to collapse.
  std::vector<TExpandedContainerLink> expanded = std::exchange(expandedContainerLinks_, {});
  // Runs backwards because each index counts the entries inserted before it. With containers at 1
  // (three entries) and 5, undoing 5 first leaves both indexes valid, while undoing 1 first would
  // move the second container to 2.
  for (auto it = expanded.rbegin(); it != expanded.rend(); ++it) {
    // Target has to be read before RemoveObjectLink drops the record that holds it.
    auto* item = dynamic_cast<TCustomdxBarContainerItem*>(it->Item->Target);
    RemoveObjectLink(it->Item);
    // A freed item took its entries along; its own link went with it.
    if (!item || item->InState(csDestroying) || !itemLinks_) continue;
    item->RemoveListedLinks(itemLinks_, it->Index + 1);
    // The link may have been removed since the expansion, so it is looked up by address before it
    // is written to.
    if (itemLinks_->IndexOf(it->Link) >= 0) it->Link->ExpandedAway = false;
  }
  if (itemLinks_ && !expanded.empty()) itemLinks_->Refresh();
}

// ---------------------------------------------------------------- canvas and metrics

TcxCanvas* TCustomdxBarControl::GetCanvas() {
  // Text can be measured before the window exists by way of a screen canvas. Once there is a
  // handle that canvas is dropped, and the window's own canvas gets the font it has missed so far.
  if (HandleAllocated()) {
    if (screenCanvas_) {
      screenCanvas_.reset();
      UpdateCanvasFont();
    }
    return canvasWrapper_.get();
  }
  if (!screenCanvas_) {
    screenCanvas_ = std::make_unique<TcxScreenCanvas>();
    UpdateCanvasFont();
  }
  return screenCanvas_.get();
}

void TCustomdxBarControl::UpdateCanvasFont() {
  // UpdateCanvasFont and GetCanvas call each other. If the GetCanvas call below has just created
  // or switched the canvas, its request for a font ends here, and the outer call goes on to set
  // that font.
  if (HasState(bcsUpdatingCanvasFont)) return;
  SetState(bcsUpdatingCanvasFont, true);
  TScopeExit done([this] { SetState(bcsUpdatingCanvasFont, false); });
  TcxCanvas* canvas = GetCanvas();
  TFont* font = GetFont();
  if (!canvas || !font) return;
  if (IsTextRotated()) {
    win::LOGFONT lf = font->LogFont();
    // Angles are in tenths of a degree, so -900 turns the text a quarter clockwise. The precision
    // value restricts the choice to TrueType fonts, which can be rotated where raster fonts
    // cannot.
    lf.lfEscapement = -900;
    lf.lfOrientation = -900;
    lf.lfOutPrecision = win::OUT_TT_ONLY_PRECIS;
    // The canvas font owns the created handle from now on.
    canvas->Font()->SetHandle(win::CreateFontIndirect(&lf));
    // A LOGFONT carries no colour, so it is copied separately.
    canvas->Font()->SetColor(font->Color());
  } else {
    canvas->SetFont(font);
  }
}

int32_t TCustomdxBarControl::GetDefaultItemHeight() { return Painter()->CaptionHeightOf(GetCanvas()); }
int32_t TCustomdxBarControl::GetMinItemHeight() { return Painter()->SubMenuItemMinHeight(); }
int32_t TCustomdxBarControl::GetRowHeight() {
  return Painter()->BarRowHeightByFont(itemLinks_ ? itemLinks_->GetItemSize() : 0, scaleFactor_, itemHeight_);
}
int32_t TCustomdxBarControl::GetItemBorderSize() { return Painter()->BarItemIndent(this); }

int32_t TCustomdxBarControl::GetMarkSize() { return HasMark() ? Painter()->BarMarkSize() : 0; }

void TCustomdxBarControl::CalcMetrics() {
  // The sizes are those of the window font as it is now.
  UpdateCanvasFont();
  // GetRowHeight further down reads itemHeight_ and scaleFactor_, so these two have to be set
  // before it is called.
  itemHeight_ = GetDefaultItemHeight();
  const int32_t minHeight = GetMinItemHeight();
  // How far the items have outgrown the painter's minimum, never less than 1. A height of 30 over
  // a minimum of 22 gives about 1.36, and 20 over 22 gives 1.0. A minimum of 0 also gives 1.0
  // instead of a division by zero.
  scaleFactor_ = minHeight > 0 ? std::max(double(itemHeight_) / double(minHeight), 1.0) : 1.0;
  // A fifth of the item height but at least 4: a height of 30 gives 6, while 15 would give 3 and
  // is raised to 4.
  smallStep_ = std::max(itemHeight_ / 5, 4);
  fontRowHeight_ = GetRowHeight();
  TcxCanvas* canvas = GetCanvas();
  // The digit is measured with the upright window font, because on a rotated bar the canvas holds
  // the turned one. UpdateCanvasFont puts that back right after the measurement.
  canvas->SetFont(GetFont());
  const TSize zero = canvas->MeasureText("0");
  UpdateCanvasFont();
  rowHeight_ = Painter()->BarRowHeightFull(zero.cy);
  comboButtonWidth_ = Painter()->ComboDropDownButtonWidth(zero.cx);
}

void TCustomdxBarControl::SetOrientation(uint8_t Value) {
  if (orientation_ == Value) return;
  orientation_ = Value;
  UpdateCanvasFont();
  CalcMetrics();
}

// ---------------------------------------------------------------- layout

void TCustomdxBarControl::Recalculate() { CalcClientBounds(); }

void TCustomdxBarControl::CalcClientBounds() { layoutRect_ = ClientRect(); }

// Kind 1 stacks the items from AStartIndex downwards, and kinds 0 and 2 go through CalcItemRects,
// which takes no start index. With another kind the old rectangles are cleared and the two hooks
// run, but nothing is placed.
void TCustomdxBarControl::CalcLayout(int32_t AKind, int32_t AStartIndex) {
  // Reset before BeforeCalcLayout, so whatever that hook changes in layoutBounds_ counts for this
  // pass only.
  layoutBounds_ = layoutRect_;
  BeforeCalcLayout();
  if (itemLinks_) itemLinks_->ClearItemRects();
  if (AKind == 1) {
    int32_t bottom = 0;
    CalcItemRectsVertical(AStartIndex, bottom);
  } else if (AKind == 0 || AKind == 2) {
    CalcItemRects();
  }
  AfterCalcLayout();
}

void TCustomdxBarControl::CalcItemRectsVertical(int32_t AStartIndex, int32_t& ABottom) {
  ABottom = layoutBounds_.Top;
  if (!itemLinks_) return;
  TdxBarItemLink* lastPlaced = nullptr;
  TdxBarItemLink* stoppedAt = nullptr;
  TRect stoppedRect;
  int32_t firstTop = ABottom;
  bool first = true;
  for (int32_t i = std::max(AStartIndex, 0); i < itemLinks_->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = itemLinks_->VisibleItems(i);
    const int32_t top = ABottom + GetSeparatorSizeBefore(link);
    const int32_t next = top + GetItemHeight(link->Control());
    if (first) firstTop = top;
    first = false;
    const TRect r(layoutBounds_.Left, top, layoutBounds_.Right, next);
    // An item that ends exactly at the bottom still fits. With bounds from 0 to 100 and items 40
    // high, the first two end at 40 and 80; the third would end at 120 and stops the loop.
    if (next > layoutBounds_.Bottom) {
      stoppedAt = link;
      stoppedRect = r;
      break;
    }
    link->SetItemRect(r);
    ABottom = next;
    lastPlaced = link;
  }
  if (!stoppedAt) return;
  // In the example above ABottom becomes 100 if the third item may show cut off, otherwise it
  // stays 80, the end of the second. Items after the stopping one receive no rectangle in either
  // case.
  if (ShowsPartialItem(stoppedRect)) {
    stoppedAt->SetItemRect(stoppedRect);
    ABottom = layoutBounds_.Bottom;
  } else if (lastPlaced) {
    ABottom = lastPlaced->ItemRect().Bottom;
  } else {
    // Not even one item fitted. A scrolled list can start with an item that has a separator above
    // it, and ABottom then lies below that separator.
    ABottom = firstTop;
  }
}

int32_t TCustomdxBarControl::GetSeparatorSizeBefore(TdxBarItemLink* ALink) {
  if (!ALink || !ALink->GetBeginGroup() || !itemLinks_ || itemLinks_->GetVisibleItemCount() == 0) return 0;
  // The first visible item has no separator above it even if it begins a group, since there is
  // nothing to separate it from.
  return itemLinks_->VisibleItems(0) == ALink ? 0 : GetSeparatorSize();
}

int32_t TCustomdxBarControl::GetItemHeight(TdxBarItemControl* AControl) {
  const int32_t own = AControl ? AControl->GetHeight() : 0;
  // A missing control, or one that reports no height of its own, takes up a standard row as
  // measured by CalcMetrics.
  return own > 0 ? own : itemHeight_;
}

int32_t TCustomdxBarControl::GetEntryHeight(TdxBarItemControl* /*AControl*/) { return itemHeight_; }

TRect TCustomdxBarControl::GetItemRect(TdxBarItemControl* AControl) {
  if (!AControl) return {};
  // A control known to the view info answers with its own bounds; for the others the rectangle
  // that the layout stored in the link is used.
  if (TdxBarItemControlViewInfo* info = AControl->ViewInfo(); info && ViewInfo()->HasItemControl(AControl))
    return AControl->GetBounds();
  return AControl->ItemLink() ? AControl->ItemLink()->ItemRect() : TRect();
}

TRect TCustomdxBarControl::GetItemRectEx(TdxBarItemControl* AControl, bool AWithSeparator) {
  TRect r = GetItemRect(AControl);
  // The separator belongs to the item below it, so the rectangle grows upwards only. GetDropTarget
  // uses this to let a point on the separator count as a hit on that item.
  if (AWithSeparator && AControl) r.Top -= GetSeparatorSizeBefore(AControl->ItemLink());
  return r;
}

win::HRGN TCustomdxBarControl::CreateItemRegion(const TRect& R) {
  return win::CreateRectRgn(R.Left, R.Top, R.Right, R.Bottom);
}

TCustomdxBarControlViewInfo* TCustomdxBarControl::ViewInfo() {
  if (!viewInfo_) {
    // Created on first use, so a derived window's GetViewInfoClass is honoured as long as nothing
    // asks for the view info while the base constructor still runs.
    TClass cls = GetViewInfoClass();
    TObject* made = cls && cls->Create ? cls->Create(this) : nullptr;
    auto* info = dynamic_cast<TCustomdxBarControlViewInfo*>(made);
    // Covers both no object and one of the wrong kind; deleting null does nothing. The base view
    // info steps in, so callers can use the result without a null test.
    if (!info) {
      delete made;
      info = new TCustomdxBarControlViewInfo(this);
    }
    viewInfo_.reset(info);
  }
  return viewInfo_.get();
}

TClass TCustomdxBarControl::GetViewInfoClass() { return TCustomdxBarControlViewInfo::StaticClass(); }

void TCustomdxBarControl::CalcViewInfo() { ViewInfo()->Calculate(); }

bool TCustomdxBarControl::AcceptsDrops() { return !Bar() || Bar()->AllowCustomizing(); }

void TCustomdxBarControl::GetDropTarget(TPoint APoint, TdxBarItemLink*& ALink, bool& AVertical, bool& ABefore,
                                        bool& AOnSeparator) {
  ALink = nullptr;
  AVertical = IsVerticalLayout();
  ABefore = false;
  AOnSeparator = false;
  if (!itemLinks_) return;
  TdxBarManager* m = GetBarManager();
  for (int32_t i = 0; i < itemLinks_->GetVisibleItemCount(); ++i) {
    TdxBarItemLink* link = itemLinks_->VisibleItems(i);
    TdxBarItemControl* control = link->Control();
    // Items whose control answers to another manager are no drop target here.
    if (!control || control->GetBarManager() != m) continue;
    TRect r = GetItemRectEx(control, true);
    win::HRGN region = CreateItemRegion(r);
    const bool hit = region && win::PtInRegion(region, APoint.X, APoint.Y);
    // The region is a GDI object made anew for each item, so it is deleted before the loop goes on
    // or returns.
    if (region) win::DeleteObject(region);
    if (!hit) continue;
    ALink = link;
    const TRect bare = GetItemRect(control);
    int32_t index = 0;
    if (!bare.Contains(APoint) && ViewInfo()->FindSeparatorOfControl(control, index)) {
      AOnSeparator = true;
      TdxBarSeparatorInfo info;
      ViewInfo()->SeparatorAt(index, info);
      // A separator above the item lies across, so it is split into an upper and a lower half even
      // in a horizontal layout.
      if (APoint.Y < bare.Top) AVertical = true;
      r = info.Bounds;
    } else {
      r = bare;
    }
    // The nearer edge decides. For an item from 10 to 50 across, a point at 25 is 15 from the left
    // and 25 from the right and lands before it; at 30 both distances are 20, and a tie counts as
    // after.
    ABefore = AVertical ? APoint.Y - r.Top < r.Bottom - APoint.Y : APoint.X - r.Left < r.Right - APoint.X;
    return;
  }
}

TdxBarItemControl* TCustomdxBarControl::ItemControlAtPos(TPoint AClientPoint) {
  const bool customizing = IsCustomizing();
  // While customizing, items can be hit only in a bar that allows it; elsewhere the point finds
  // nothing.
  if (customizing && !AllowsCustomizing()) return nullptr;
  TCustomdxBarControlViewInfo* info = ViewInfo();
  for (int32_t i = 0; i < info->ItemControlInfoCount(); ++i) {
    TdxBarItemControl* control = info->ItemControlInfoAt(i)->Control();
    if (!control || !control->GetBounds().Contains(AClientPoint)) continue;
    // An active control ends the search with null rather than being passed over, so the point does
    // not fall through to another item.
    if (customizing && control->IsActive()) return nullptr;
    return control;
  }
  return nullptr;
}

TdxBarItemControl* TCustomdxBarControl::GetControlUnderMouse() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return ItemControlAtPos(ScreenToClient(p));
}

// ---------------------------------------------------------------- painting

bool TCustomdxBarControl::CanPaintItemControl(TdxBarItemControl* AControl) {
  if (HasState(bcsDestructionStarted) || IsDestroying() || !AControl) return false;
  TdxBarItemLink* link = AControl->ItemLink();
  if (!link || !link->Control()) return false;
  if (TdxBarItem* item = AControl->GetItem(); item && item->InState(csDestroying)) return false;
  // PaintItemControl sets bcsPaintingItem, so an item that asks to be painted while another is
  // being drawn is refused here.
  if (HasState(bcsPaintingItem) || IsPaintLocked()) return false;
  return ViewInfo()->HasItemControl(AControl);
}

void TCustomdxBarControl::PaintItems() {
  TcxCanvas* canvas = GetCanvas();
  TCustomdxBarControlViewInfo* info = ViewInfo();
  for (int32_t i = 0; i < info->ItemControlInfoCount(); ++i) {
    TdxBarItemControl* control = info->ItemControlInfoAt(i)->Control();
    if (!control) continue;
    // An item that may not be painted now is still excluded from the clip below, so its area keeps
    // what it showed before.
    if (CanPaintItemControl(control)) PaintItemControl(canvas, control);
    // The background painted afterwards must not cover the item.
    canvas->ExcludeClipRect(control->GetBounds());
  }
}

void TCustomdxBarControl::PaintItemControl(TcxCanvas* ACanvas, TdxBarItemControl* AControl) {
  SetState(bcsPaintingItem, true);
  // Cleared even if the drawing throws; otherwise CanPaintItemControl would refuse each later
  // item.
  TScopeExit done([this] { SetState(bcsPaintingItem, false); });
  // Fetched again for each item, so a brush belonging to a former painter is not used.
  itemBrush_ = GetBackgroundBrush();
  DrawItem(AControl, ACanvas, AControl->GetBounds());
}

void TCustomdxBarControl::DrawItem(TdxBarItemControl* AControl, TcxCanvas* ACanvas, const TRect& R) {
  if (!AControl || !ACanvas) return;
  ACanvas->PushClipRegion();
  {
    // The block ends before the selection frame is drawn, which frees the frame from the item's
    // own clip, and the caller's clip region is restored on an exception too.
    TScopeExit restore([ACanvas] { ACanvas->PopClipRegion(); });
    ACanvas->IntersectClipRect(AControl->GetBounds());
    AControl->Paint(ACanvas, R, TdxBarPaintType(GetPaintType()));
  }
  if (GetDesignSelectedControl() != AControl) return;
  IdxBarItemDesigner* designer = dxBarItemDesigner();
  const win::HDC dc = ACanvas->Handle();
  TRect frame = R;
  // Two rectangles, the second one pixel further in, make a frame two pixels thick.
  for (int pass = 0; pass < 2; ++pass) {
    if (designer && designer->ShouldSelectByDefault(AControl->ItemLink()))
      win::FrameRect(dc, &frame, win::GetSysColorBrush(win::COLOR_WINDOWTEXT));
    else
      win::DrawFocusRect(dc, &frame);
    frame.Inflate(-1, -1);
  }
}

void TCustomdxBarControl::Paint() {
  // The client size may have changed since the last pass, so the layout rectangle is taken afresh
  // before the items are drawn.
  Recalculate();
  PaintItems();
}

void TCustomdxBarControl::DrawBackground(win::HDC DC, const TRect& R, bool AFlag, TColor AColor, win::HBRUSH ABrush) {
  // R is where to paint and source is which part of the background to show there. With AFlag only
  // source moves: a caption offset of 2, 20 paints at 0, 0 what belongs at 2, 20, so the pattern
  // runs on from the caption into the client area.
  TRect source = R;
  if (AFlag) {
    const TPoint offset = GetCaptionOffset();
    source.Offset(offset.X, offset.Y);
  }
  Painter()->BarDrawBackgroundBitmap(this, DC, R, source, ABrush, AColor);
}

void TCustomdxBarControl::DrawBackgroundClipped(win::HDC DC, win::HRGN ARegion, bool AFlag, win::HBRUSH ABrush) {
  // RGN_AND can only narrow the caller's clip region, and the saved state gives it back
  // afterwards, so the caller's DC leaves here as it came.
  const int saved = win::SaveDC(DC);
  win::ExtSelectClipRgn(DC, ARegion, win::RGN_AND);
  DrawBackground(DC, TRect(0, 0, Width(), Height()), AFlag, clNone, ABrush);
  win::RestoreDC(DC, saved);
}

void TCustomdxBarControl::ResetCachedBackground() {
  // An empty bitmap means there is no cached background. The pointer itself can be null, since the
  // constructor creates the cache after SetBounds and the destructor drops it before the object
  // ends.
  if (backgroundCache_) backgroundCache_->SetSize(0, 0);
}

win::HBRUSH TCustomdxBarControl::GetBackgroundBrush() { return Painter()->ToolbarBrush(); }
win::HBRUSH TCustomdxBarControl::GetDownItemBrush() { return Painter()->DownItemBrush(); }
win::HBRUSH TCustomdxBarControl::GetDownSelectedItemBrush() { return Painter()->DownSelectedItemBrush(); }
win::HBRUSH TCustomdxBarControl::GetSelectedItemBrush() { return Painter()->SelectedItemBrush(); }

// The frame only: what the frame painters fill (a docked bar's whole body
// takes its gradient first) must not wipe out the items the client shows.
win::HDC TCustomdxBarControl::GetNonClientDC() {
  const win::HDC dc = win::GetWindowDC(Handle());
  if (!dc) return dc;
  win::RECT window{};
  win::GetWindowRect(Handle(), &window);
  const TPoint origin = ClientOrigin();
  // A window DC counts from the window's corner, not from the client area. With the window at 100,
  // 100 and the client origin at 104, 126, the excluded rectangle starts at 4, 26.
  const int32_t left = origin.X - window.Left, top = origin.Y - window.Top;
  win::ExcludeClipRect(dc, left, top, left + ClientWidth(), top + ClientHeight());
  return dc;
}
void TCustomdxBarControl::ReleaseNonClientDC(win::HDC DC) { win::ReleaseDC(Handle(), DC); }

void TCustomdxBarControl::UpdateDoubleBuffered() {
  TdxBarManager* m = GetBarManager();
  SetDoubleBuffered(NeedsDoubleBuffer() || (m && m->IsAnotherManagerActive()) || Painter()->NeedsDoubleBuffer());
}

void TCustomdxBarControl::SetDockControl(TdxDockControl* Value) {
  dockControl_ = Value;
  // The painter may come from the dock control's manager, so the need for double buffering is
  // judged again with each change.
  UpdateDoubleBuffered();
}

TdxBarPainter* TCustomdxBarControl::GetPainter() {
  // A painter set on the window wins, then the parent bar's, so a submenu looks like the bar it
  // opened from. After that come the dock control's manager and the window's own; without any of
  // them the result is null.
  if (painter_) return painter_;
  if (parentBar_ && parentBar_ != this) return parentBar_->GetPainter();
  if (dockControl_)
    if (TdxBarManager* m = dockControl_->BarManager()) return m->DefaultPainter();
  TdxBarManager* m = GetBarManager();
  return m ? m->DefaultPainter() : nullptr;
}

void TCustomdxBarControl::SetPainter(TdxBarPainter* Value) {
  if (painter_ == Value) return;
  painter_ = Value;
  PainterChanged();
}

// Brushes and sizes of the old painter are dropped with it.
void TCustomdxBarControl::PainterChanged() {
  itemBrush_ = nullptr;
  ResetCachedBackground();
  // Without a window the new sizes can wait, because CreateWnd runs CalcMetrics anyway.
  if (HandleAllocated()) {
    CalcMetrics();
    Invalidate();
  }
}

// ---------------------------------------------------------------- joining the owner item

bool TCustomdxBarControl::IsOwnerRectAdjacent() { return dxBarRectsAdjacent(ownerRect_, GetScreenBounds()); }

// Gives the strip, one pixel thick, where the window touches its owner item, as a line in the
// window's edge or, with AScreen, as the row just outside it in screen coordinates. It is empty
// when the two do not touch.
TRect TCustomdxBarControl::GetOwnerJoinRect(bool AScreen) {
  if (ownerRect_.IsEmpty() || !IsOwnerRectAdjacent()) return {};
  TRect o = ownerRect_;
  TRect w = GetScreenBounds();
  // The owner lies above or below the window unless their vertical ranges meet.
  const bool beside = o.Top < w.Bottom && w.Top < o.Bottom;
  auto swap = [](TRect& r) { r = TRect(r.Top, r.Left, r.Bottom, r.Right); };
  // A window beside its owner is handled as one above or below it with the axes exchanged; the
  // result is turned back at the end.
  if (beside) {
    swap(o);
    swap(w);
  }
  TRect r;
  // Owner 100, 0 to 150, 20 over a window whose corner is 100, 20 gives 1, 0 to 49, 1 in window
  // coordinates, one pixel short of the owner at each end. With AScreen it becomes 101, 19 to 149,
  // 20, the owner's last row.
  if (w.Top == o.Bottom) {
    r.Top = 0;
    if (AScreen) --r.Top;
  } else {
    r.Top = w.Height() - 1;
    if (AScreen) ++r.Top;
  }
  r.Bottom = r.Top + 1;
  r.Left = std::max(o.Left, w.Left) + 1 - w.Left;
  r.Right = std::min(o.Right, w.Right) - 1 - w.Left;
  if (beside) {
    swap(r);
    // Turned back as well, because the offset below needs the window's real left and top.
    swap(w);
  }
  if (AScreen) r.Offset(w.Left, w.Top);
  return r;
}

win::HBRUSH TCustomdxBarControl::GetOwnerBrush() { return Painter()->BarOwnerBrush(GetBarManager()); }

void TCustomdxBarControl::UpdateShadow() {
  if (!shadow_) return;
  // Stays empty unless the window touches its owner and the painter joins the two; the shadow is
  // then laid out for the window alone.
  TRect ownerPart;
  if (IsOwnerRectAdjacent() && Painter()->BarShadowJoinsOwner(this))
    ownerPart = ownerRect_;
  shadow_->SetOwnerBounds(ownerPart, GetScreenBounds());
}

void TCustomdxBarControl::WindowPosChanged(const win::WINDOWPOS& AWindowPos) {
  // Also on showing: a window made at its final place has not laid out its shadow yet.
  if ((AWindowPos.flags & win::SWP_NOMOVE) == 0 || (AWindowPos.flags & win::SWP_NOSIZE) == 0 ||
      (AWindowPos.flags & win::SWP_SHOWWINDOW) != 0)
    UpdateShadow();
  // Set after the bounds, so the shadow does not appear at its former place. As HasShadow asks for
  // a visible window, hiding the window hides the shadow too.
  if (shadow_) shadow_->SetVisible(HasShadow());
  ResetCachedBackground();
}

// HandleAllocated is asked before Handle(), which would otherwise create the window just to answer
// the question.
bool TCustomdxBarControl::HasShadow() { return PainterGivesShadow() && HandleAllocated() && win::IsWindowVisible(Handle()); }
bool TCustomdxBarControl::PainterGivesShadow() { return Painter()->BarHasShadow(this); }
bool TCustomdxBarControl::ChildrenHaveShadows() { return Painter()->BarChildShadows(); }

void TCustomdxBarControl::Resize() {
  TCustomControl::Resize();
  if (IsPopupWindow() && HandleAllocated()) Painter()->BarResizeHook(this);
}

TRect TCustomdxBarControl::GetScreenBounds() {
  if (HandleAllocated()) {
    win::RECT r{};
    win::GetWindowRect(Handle(), &r);
    return r;
  }
  return BoundsRect();
}

TWinControl* TCustomdxBarControl::GetOwnerControl() { return ownerRect_.IsEmpty() ? nullptr : ownerControl_; }

TCustomForm* TCustomdxBarControl::GetBarForm() {
  // The form of the dock site comes first; a bar that is not docked falls back to the form of the
  // manager's owner.
  if (dockControl_)
    if (TCustomForm* form = ::GetParentForm(dockControl_)) return form;
  TdxBarManager* m = GetBarManager();
  return m && m->OwnerControl() ? ::GetParentForm(m->OwnerControl()) : nullptr;
}

// ---------------------------------------------------------------- messages

void TCustomdxBarControl::WndProc(TMessage& m) {
  // While a menu chain is open, bars outside it get no mouse messages.
  if (((m.Msg >= win::WM_NCMOUSEMOVE && m.Msg <= win::WM_NCMBUTTONDBLCLK) ||
       (m.Msg >= win::WM_MOUSEMOVE && m.Msg <= win::WM_MOUSEWHEEL)) &&
      !IsInActiveChain())
    return;
  switch (m.Msg) {
    case win::WM_SETFOCUS:
      // While an item is being edited the focus message takes its normal course. Otherwise the bar
      // does not keep the focus but hands it straight on through RestoreFocus.
      if (selected_ && selected_->IsEditWindowActive()) break;
      RestoreFocus();
      return;
    case win::WM_KILLFOCUS: {
      TCustomControl::WndProc(m);
      // A WParam of 0 means that no window of this program receives the focus, so an open menu
      // chain is closed.
      if (m.WParam == 0) Hide();
      return;
    }
    case win::WM_GETDLGCODE:
      // The keys of an item's edit window (Tab, Enter, Esc, arrows) are the
      // edit's, not the form's dialog navigation.
      if (selected_ && selected_->IsEditWindowActive()) {
        m.Result = win::DLGC_WANTALLKEYS | win::DLGC_WANTARROWS | win::DLGC_WANTTAB | win::DLGC_WANTCHARS;
        return;
      }
      break;
    case win::WM_WINDOWPOSCHANGED: {
      // A bar window that hides (FreeWindow and every other way) takes the
      // focus of its selected control's edit window with it.
      const auto* pos = reinterpret_cast<const win::WINDOWPOS*>(m.LParam);
      TCustomControl::WndProc(m);
      if (pos && (pos->flags & win::SWP_HIDEWINDOW) && selected_) selected_->ParentShownChanged(false);
      return;
    }
    case win::WM_NCACTIVATE:
      // The owner form keeps its active caption; the bar always draws as active.
      if (m.WParam != 0 && !IsCustomizing() && HandleAllocated())
        if (win::HWND parent = win::GetParent(Handle())) win::SendMessage(parent, win::WM_NCACTIVATE, 1, 0);
      m.WParam = 1;
      break;
    case win::WM_CTLCOLOREDIT:
    case win::WM_CTLCOLORSTATIC:
      // False means that the window is not the edit of one of this bar's items, and the message
      // takes the inherited way.
      if (AnswerEditColors(reinterpret_cast<win::HDC>(m.WParam), reinterpret_cast<win::HWND>(m.LParam), m.Result))
        return;
      break;
    case win::WM_COMMAND: {
      TCustomControl::WndProc(m);
      const win::HWND source = reinterpret_cast<win::HWND>(m.LParam);
      // An item edit's change notice goes back to the edit itself.
      if (m.Result == 0 && ((m.WParam >> 16) & 0xFFFF) == kEnChange && source && source != Handle())
        m.Result = win::SendMessage(source, win::WM_COMMAND, m.WParam, m.LParam);
      return;
    }
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

bool TCustomdxBarControl::AnswerEditColors(win::HDC DC, win::HWND AEditWnd, win::LRESULT& AResult) {
  TdxBarPainter* painter = Painter();
  if (!AEditWnd || !itemLinks_ || !painter) return false;
  for (int32_t i = 0; i < itemLinks_->Count(); ++i) {
    TdxBarItemControl* control = itemLinks_->GetItem(i)->Control();
    // The edit is searched among the controls that sit in this window; a link whose control lives
    // in another window is passed over.
    auto* edit = control && control->Parent() == this ? dynamic_cast<IdxBarEditWindowControl*>(control) : nullptr;
    if (!edit || edit->GetEditWindow() != AEditWnd) continue;
    bool enabled = true;
    TColor styleText = clDefault, styleColor = clDefault, barColor = clBtnFace;
    edit->GetEditColorInputs(enabled, styleText, styleColor, barColor);
    TColor text = clDefault, back = clDefault;
    painter->EditColors(enabled, styleText, styleColor, barColor, text, back);
    win::SetBkColor(DC, win::COLORREF(ColorToRGB(back)));
    win::SetTextColor(DC, win::COLORREF(ColorToRGB(text)));
    // Windows does not free the brush returned for this message, so it remains the edit's and must
    // outlive the painting.
    AResult = reinterpret_cast<win::LRESULT>(edit->GetEditBackgroundBrush());
    // Repainting an edit brings this message again, so without the flag each repaint would post
    // the next one. While it is set, no second message goes out.
    if (IsOnGlass() && !edit->GlassRepaintPosted) {
      edit->GlassRepaintPosted = true;
      win::PostMessage(AEditWnd, EditGlassRepaintMessage, 0, 0);
    }
    return true;
  }
  return false;
}

void TCustomdxBarControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case win::WM_DESTROY:
      // Covers a window that Windows destroys by itself, for example along with its parent. After
      // DestroyWindowHandle the controls are as a rule already gone, and LeaveItems finds none to
      // tell.
      if (!HasState(bcsDestructionStarted)) {
        SetMarkState(0);
        LeaveItems();
      }
      break;
    case win::WM_ERASEBKGND:
      // Reports the background as erased, so Windows does not fill it first and the items do not
      // flicker; the painting covers the whole client area itself.
      m.Result = 1;
      return;
    case win::WM_LBUTTONDOWN:
    case win::WM_LBUTTONDBLCLK:
      if (IgnoreNextButton) return;
      CurrentMessage = m;
      break;
    case win::WM_LBUTTONUP:
      // The press was dropped above, and its release is dropped here and clears the flag. One
      // complete click is swallowed and the next one counts again.
      if (IgnoreNextButton) {
        IgnoreNextButton = false;
        return;
      }
      break;
    case win::WM_RBUTTONDOWN:
    case win::WM_RBUTTONDBLCLK:
    case win::WM_MBUTTONDOWN:
    case win::WM_MBUTTONDBLCLK:
      CurrentMessage = m;
      break;
    case win::WM_MOUSEACTIVATE:
      TCustomControl::Dispatch(m);
      // Set after the inherited handling so that it prevails: a click on the bar leaves the active
      // window active, yet the click itself is still delivered.
      m.Result = win::MA_NOACTIVATE;
      return;
    case win::WM_MOUSEMOVE: {
      // A handler for the move may destroy this window, so the bar's own part runs only if it is
      // still alive.
      TWindowLink self(this);
      TCustomControl::Dispatch(m);
      if (self.Alive()) {
        // The casts keep the sign: with the mouse captured, a point left of or above the client
        // area arrives as 0xFFFF, for example, and must be read as -1, not 65535.
        const TPoint p{int16_t(m.LParam & 0xFFFF), int16_t((m.LParam >> 16) & 0xFFFF)};
        HandleMouseMove(KeysToShiftState(uint16_t(m.WParam)), p);
      }
      return;
    }
    case win::WM_NCPAINT:
      if (PaintsNonClient() && HandleAllocated()) {
        const win::HDC dc = GetNonClientDC();
        TScopeExit release([this, dc] { ReleaseNonClientDC(dc); });
        // The inherited frame comes first and DrawNonClient goes over it; the other way round it
        // would be painted out.
        TCustomControl::Dispatch(m);
        DrawNonClient(dc);
        return;
      }
      break;
    case win::WM_PAINT:
      if (HasState(bcsDestructionStarted)) {
        // Marks the area as painted without drawing. Otherwise Windows would keep sending WM_PAINT
        // for as long as the window exists.
        win::ValidateRect(Handle(), nullptr);
        return;
      }
      break;
    case win::WM_PRINT:
      TCustomControl::Dispatch(m);
      // WParam carries the DC to print into, so the frame goes there and not to the window's own
      // DC.
      DrawNonClient(reinterpret_cast<win::HDC>(m.WParam));
      return;
    case BarRebuildMessage:
      RebuildNow();
      return;
    case win::WM_SETCURSOR:
      // The low word of LParam is the hit-test code and WParam the window under the mouse. Child
      // windows such as an item's edit thus keep their own cursor, and so do the borders.
      if ((m.LParam & 0xFFFF) == win::HTCLIENT && reinterpret_cast<win::HWND>(m.WParam) == Handle()) {
        win::SetCursor(Screen->Cursors(Cursor()));
        m.Result = 1;
        return;
      }
      break;
    case win::WM_WINDOWPOSCHANGED:
      TCustomControl::Dispatch(m);
      if (!HasState(bcsDestructionStarted) && m.LParam)
        WindowPosChanged(*reinterpret_cast<const win::WINDOWPOS*>(m.LParam));
      return;
    case win::WM_CAPTURECHANGED:
      TCustomControl::Dispatch(m);
      // Losing the capture calls off a drag that was only about to begin, so the manager must
      // forget the item and link it had noted for it.
      if (DragPending)
        if (TdxBarManager* manager = GetBarManager()) {
          manager->SetDraggedItem(nullptr);
          manager->SetDraggedItemLink(nullptr);
        }
      DragPending = false;
      CapturedControl = nullptr;
      return;
    default:
      break;
  }
  TCustomControl::Dispatch(m);
}

void TCustomdxBarControl::MouseLeave() {
  lastMousePos_ = {-1, -1};
  SetMouseInside(false);
  TdxBarManager* m = GetBarManager();
  // Only the bar that the manager is tracking gets DoMouseLeave. Tracking stops first, so a second
  // call made from inside that handler finds nothing more to do.
  if (m && m->IsTrackedBarControl(this) && !IgnoresMouseLeave()) {
    m->StopMouseTracking(this);
    DoMouseLeave();
  }
}

// ---------------------------------------------------------------- chains and the active-bar stack

void TCustomdxBarControl::SetParentBarControl(TCustomdxBarControl* Value) {
  if (parentBar_ == Value) return;
  if (parentBar_ && parentBar_->childBar_ == this) parentBar_->childBar_ = nullptr;
  parentBar_ = Value;
  // The two setters keep both ends of the link in step. Each stores its own side first and calls
  // the other only if that side disagrees, so the exchange ends after one round.
  if (Value && Value->childBar_ != this) Value->SetChildBar(this);
}

void TCustomdxBarControl::SetChildBar(TCustomdxBarControl* Value) {
  if (childBar_ == Value) return;
  // A former child loses its parent, which keeps each bar down to one open child.
  if (childBar_ && childBar_->parentBar_ == this) childBar_->parentBar_ = nullptr;
  childBar_ = Value;
  if (Value && Value->parentBar_ != this) Value->SetParentBarControl(this);
}

TCustomdxBarControl* TCustomdxBarControl::NextInActiveChain() {
  // An internal bar's chain ends at the first parent that is not internal, so the outer bar does
  // not count as part of it.
  if (!parentBar_ || (IsInternal() && !parentBar_->IsInternal())) return nullptr;
  return parentBar_;
}

bool TCustomdxBarControl::IsAncestorOf(TCustomdxBarControl* ABar) {
  // Bounded, so that a parent cycle cannot hang the walk.
  for (int32_t steps = 0; ABar && steps < 1000; ++steps) {
    // The walk starts at the parent, so a bar counts as its own ancestor only when the chain runs
    // in a circle. GetBehaviorFlags uses this as its test for a cycle.
    ABar = ABar->parentBar_;
    if (ABar == this) return true;
  }
  return false;
}

bool TCustomdxBarControl::IsInActiveChain() {
  TCustomdxBarControl* bar = CurrentBarControl();
  // With no active bar each one counts as in the chain, which is how WndProc lets all mouse
  // messages through outside menu mode.
  if (!bar) return true;
  for (int32_t steps = 0; bar && steps < 1000; ++steps) {
    if (bar == this) return true;
    bar = bar->NextInActiveChain();
  }
  return false;
}

bool TCustomdxBarControl::ActiveStackBeganInCustomizing() { return activeStackBeganInCustomizing; }

void TCustomdxBarControl::PushActive() {
  TCustomdxBarControl* top = CurrentBarControl();
  // Pushing the top again would make prevActiveBar_ point to the window itself and turn the stack
  // into a loop.
  if (top == this) return;
  if (!top) {
    activeStackBeganInCustomizing = IsCustomizing();
    // Menu mode begins: menus hide their rarely used entries again, except while customizing.
    TdxBarSubMenuControl::SetShowAllItems(IsCustomizing());
  }
  prevActiveBar_ = top;
  SetCurrentBarControl(this);
}

void TCustomdxBarControl::PopActive() {
  // Only the top may leave this way; a window further down is taken out by RemoveFromActiveStack.
  if (CurrentBarControl() != this) return;
  TCustomdxBarControl* next = std::exchange(prevActiveBar_, nullptr);
  SetCurrentBarControl(next);
  // The liveness test must come before IsActive, because next is a bare pointer and may name a
  // window that is already freed.
  if (next && !(IsLiveBarControl(next) && next->IsActive())) {
    // The rest of the stack is stale: drop it whole.
    for (TCustomdxBarControl* bar = next; bar && IsLiveBarControl(bar);)
      bar = std::exchange(bar->prevActiveBar_, nullptr);
    SetCurrentBarControl(nullptr);
  }
}

// A window destroyed on the stack leaves it; the windows above it skip it.
void TCustomdxBarControl::RemoveFromActiveStack() {
  if (CurrentBarControl() == this) {
    // Written directly, because SetActive could start work that a window in its destructor can no
    // longer do.
    active_ = false;
    PopActive();
    return;
  }
  for (TCustomdxBarControl* bar = CurrentBarControl(); bar && IsLiveBarControl(bar); bar = bar->prevActiveBar_)
    if (bar->prevActiveBar_ == this) {
      // Closes the gap: with C on B on A and B destroyed, C now points to A, and A becomes current
      // once C is popped.
      bar->prevActiveBar_ = prevActiveBar_;
      break;
    }
  prevActiveBar_ = nullptr;
}

uint16_t TCustomdxBarControl::GetBehaviorFlags() {
  // The topmost bar of a chain decides for all below it. A bar that is its own ancestor is part of
  // a loop, so the question is not passed on to it and the recursion ends.
  if (parentBar_ && parentBar_ != this && !parentBar_->IsAncestorOf(parentBar_)) return parentBar_->GetBehaviorFlags();
  // Contains bit 0x2, on which SelectOrCloseLevel selects rather than closes, and lacks 0x100, so
  // CustomizingPopupOnButton does not wait for the button's release.
  return 0x13;
}

// ---------------------------------------------------------------- hiding and focus

void TCustomdxBarControl::Hide() {
  // Deactivating can move the focus, and WM_KILLFOCUS may then call Hide again; the nested call
  // ends here.
  if (HasState(bcsHiding)) return;
  SetState(bcsHiding, true);
  TWindowLink self(this);
  DoHide();
  if (self.Alive()) SetState(bcsHiding, false);
}

// Hiding ends menu mode; the window itself stays (a toolbar after a click).
void TCustomdxBarControl::DoHide() {
  TWindowLink self(this);
  SetActive(false);
  if (!self.Alive()) return;
  // Through this call the whole chain closes upwards, one parent after another, unless
  // CloseThisLevel has asked to stop at this window.
  if (!CloseThisLevelOnly && parentBar_) parentBar_->Hide();
}

void TCustomdxBarControl::CloseThisLevel() {
  TWindowLink self(this);
  // The former value is put back rather than false, so one such call inside another does not end
  // the outer one's restriction. If hiding destroyed the window, nothing is restored.
  const bool saved = CloseThisLevelOnly;
  CloseThisLevelOnly = true;
  Hide();
  if (self.Alive()) CloseThisLevelOnly = saved;
}

void TCustomdxBarControl::SelectOrCloseLevel(TdxBarItemControl* AControl) {
  if (GetBehaviorFlags() & 0x2)
    SelectControl(AControl);
  else
    CloseThisLevel();
}

void TCustomdxBarControl::RestoreFocus() {
  TdxBarManager* m = GetBarManager();
  if (m && m->IsCustomizing())
    if (TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm(); dialog && dialog->HandleAllocated()) {
      // Topmost for the moment of the hand-over, so the dialog cannot come up over this window.
      const bool own = HandleAllocated();
      if (own) win::SetWindowPos(Handle(), win::HWND_TOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
      win::SetFocus(dialog->Handle());
      if (own) win::SetWindowPos(Handle(), win::HWND_NOTOPMOST, 0, 0, 0, 0, win::SWP_NOMOVE | win::SWP_NOSIZE | win::SWP_NOACTIVATE);
      return;
    }
  // The manager's owner need not be a window, in which case the cast gives null and the focus goes
  // to the next window in the Z order.
  auto* owner = m ? dynamic_cast<TWinControl*>(m->Owner()) : nullptr;
  if (owner && owner->Showing() && owner->HandleAllocated())
    win::SetFocus(owner->Handle());
  else if (HandleAllocated())
    win::SetFocus(win::GetWindow(Handle(), win::GW_HWNDNEXT));
}

bool TCustomdxBarControl::CanActivate() {
  return dxBarAppActivation().Active || IsEnabledWindow() || IsCustomizing();
}

bool TCustomdxBarControl::IsEnabledWindow() {
  if (!HandleAllocated()) return false;
  // A modal dialog disables the form and not the bar, so the whole way up is checked. For a popup
  // GetParent returns the owner window, which brings a floating menu to its form as well.
  for (win::HWND w = Handle(); w; w = win::GetParent(w))
    if (!win::IsWindowEnabled(w)) return false;
  return true;
}

// The Customize dialog, whose own bars stay active while the focus moves
// inside it, does not exist in this program.
bool TCustomdxBarControl::CanKeepActive(TdxBarManager* AManager, win::HWND AFocusWnd) {
  // The dialog's own bars stay active while the focus moves around the dialog.
  if (AManager && AManager->IsCustomizing()) {
    TdxBarManager* own = GetBarManager();
    TdxBarCustomCustomizationForm* dialog = ActiveCustomizationForm();
    if (own && dialog && own->Owner() == dialog && (!HandleAllocated() || AFocusWnd != Handle())) return true;
  }
  // Without a selected item there is nothing to object, and the bar may stay active.
  return !selected_ || selected_->CanVisit(AManager);
}

bool TCustomdxBarControl::CanKeepActiveChain() {
  // Bounded, so that a child cycle cannot hang the walk.
  TCustomdxBarControl* bar = this;
  // Walks down from this window through the open children; one selected item that refuses is
  // enough to answer no for the whole chain.
  for (int32_t steps = 0; bar && steps < 1000; ++steps, bar = bar->childBar_)
    if (bar->selected_ && !bar->selected_->CanVisitDefault()) return false;
  return true;
}

// ---------------------------------------------------------------- other answers

bool TCustomdxBarControl::IsCustomizing() {
  TdxBarManager* m = GetBarManager();
  return m && m->IsCustomizingOrDesigning();
}

bool TCustomdxBarControl::AllowsCustomizing() {
  TdxBarManager* m = GetBarManager();
  // Narrower than IsCustomizing: only the designer counts here, not customizing at run time.
  return m && m->InDesigner();
}

bool TCustomdxBarControl::CustomizingPopupOnButton(bool ADown) {
  // While customizing, the popup opens on the press whatever the flag says. Otherwise the flag
  // moves it to the release, and an internal bar without the flag opens it on neither.
  const bool upFlag = (GetBehaviorFlags() & 0x100) != 0;
  if (ADown) return (!upFlag && !IsInternal()) || IsCustomizing();
  return upFlag && !IsCustomizing();
}

bool TCustomdxBarControl::IsPaintLocked() {
  TdxBarManager* m = GetBarManager();
  return m && m->IsBarsUpdateLocked();
}

TdxFader* TCustomdxBarControl::GetFader() { return dxFader(); }

bool TCustomdxBarControl::OwnsItemControl(TdxBarItemControl* AControl) {
  if (!AControl || !itemLinks_) return false;
  for (int32_t i = 0; i < itemLinks_->Count(); ++i)
    if (itemLinks_->GetItem(i)->Control() == AControl) return true;
  return false;
}

void TCustomdxBarControl::DoDestroyEvent() {
  if (OnDestroy) OnDestroy(this);
}

TPoint TCustomdxBarControl::CalcHintWindowPosition(TPoint APoint, int32_t AHintHeight) {
  TPoint p = APoint;
  // Twenty pixels at 96 dpi, scaled with the screen: 30 at 144 dpi.
  p.Y += int32_t(std::lround(20.0 * Screen->PixelsPerInch() / 96.0));
  TRect work;
  WorkAreaAtPoint(APoint, work);
  // A hint that would leave the work area goes above the bar rather than just above the cursor.
  // With a bottom of 1040, the cursor at 1030, a hint height of 40 and 96 dpi, 1050 + 40 is too
  // low; a client top of 1010 then puts it at 970.
  if (p.Y + AHintHeight > work.Bottom) p.Y = ClientOrigin().Y - AHintHeight;
  return p;
}

void TCustomdxBarControl::UpdateControlStyle() {
  TdxBarManager* m = GetBarManager();
  TControlStyle style = ControlStyle();
  // Without csDoubleClicks the second of two quick presses arrives as an ordinary press, so fast
  // clicking on a button in the standard style counts each time.
  if ((m && m->GetEffectiveStyle() != bmsStandard) || IsCustomizing())
    style.Include(csDoubleClicks);
  else
    style.Exclude(csDoubleClicks);
  SetControlStyle(style);
}

void TCustomdxBarControl::ShowNoActivate() {
  if (HandleAllocated()) win::ShowWindow(Handle(), win::SW_SHOWNOACTIVATE);
}

void TCustomdxBarControl::RefreshFrame() {
  // A WParam of 1 stands for the whole frame. The frame is drawn within this call, while
  // Invalidate only marks the client area; RefreshAll adds Update to have that painted at once
  // too.
  if (HandleAllocated()) win::SendMessage(Handle(), win::WM_NCPAINT, 1, 0);
  Invalidate();
}

void TCustomdxBarControl::RefreshAll() {
  RefreshFrame();
  Update();
}

bool TCustomdxBarControl::ContainsWindow(win::HWND AWnd) {
  if (!AWnd) return false;
  if (HandleAllocated() && (AWnd == Handle() || win::IsChild(Handle(), AWnd))) return true;
  // The selected item may also claim windows outside this window's own tree.
  return selected_ && selected_->ClaimsWindow(AWnd);
}

bool TCustomdxBarControl::IsUnderMouse() {
  if (!HandleAllocated()) return false;
  win::POINT p{};
  win::GetCursorPos(&p);
  // Finds the topmost window at the cursor, so the answer is no when another window covers the bar
  // or when the cursor is over a child such as an item's edit.
  win::HWND w = win::WindowFromPoint(p);
  return w == Handle();
}

bool TCustomdxBarControl::IsFocusedBar() {
  TdxBarManager* m = GetBarManager();
  return m && m->FocusedBarControl() == this;
}

void TCustomdxBarControl::DeactivateIfFocused() {
  if (IsFocusedBar()) Deactivate();
}

bool TCustomdxBarControl::IsMouseInMark() {
  win::POINT p{};
  win::GetCursorPos(&p);
  return IsPointInMark(ScreenToClient(p));
}

void TCustomdxBarControl::SetHintState(bool AShow, const std::string& AText, TObject* AObject) {
  if (TdxBarManager* m = GetBarManager()) m->SetHintState(AShow, AText, AObject);
}

TdxBarItemControl* TCustomdxBarControl::GetDesignSelectedControl() {
  IdxBarItemDesigner* designer = dxBarItemDesigner();
  if (!designer || !itemLinks_) return nullptr;
  auto* link = dynamic_cast<TdxBarItemLink*>(designer->LastSelectedElement());
  // The designer's selection is global, so the link must belong to this window's collection and to
  // the same manager before its control is taken as selected here.
  if (!link || link->GetOwnerLinks() != itemLinks_ || link->GetBarManager() != GetBarManager()) return nullptr;
  TdxBarItemControl* control = link->Control();
  return control && control->Parent() == this ? control : nullptr;
}

IdxBarAccessibilityHelper* TCustomdxBarControl::GetIAccessibilityHelper() {
  // During destruction only a helper that already exists is returned. Acquire would make a new one
  // for a window that is about to go.
  if (HasState(bcsDestructionStarted)) return accessibilityHelper_.Get();
  return accessibilityHelper_.Acquire(GetAccessibilityHelperClass(), this);
}

// Null when the owner is not a bar manager, which is why callers test the result before using it.
TdxBarManager* TCustomdxBarControl::GetBarManager() const { return dynamic_cast<TdxBarManager*>(Owner()); }

void TCustomdxBarControl::EndUpdate() {
  // Only the last of nested calls repaints, and a surplus call is ignored, so the count does not
  // fall below zero.
  if (updateCount_ > 0 && --updateCount_ == 0) RepaintBar();
}

void TCustomdxBarControl::RecalcSize() {
  TdxBarManager* m = GetBarManager();
  // While updates are locked the bar is only marked for a later recalculation; without the lock
  // this base version does nothing.
  if (m && m->IsBarsUpdateLocked() && bar_) bar_->DeferredRecalc = true;
}
