// The item control base: the on-screen object of one item link in one bar
// window, its view levels, sizes, hot part, hint, click and painting frame.
#include <algorithm>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/actnlist.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/cxStyles.h"
#include "ui/lookandfeel/dxCore.h"

using namespace win;

namespace {

// A missing bitmap counts as empty, so glyph getters that may return null can be passed in
// directly.
bool IsBitmapEmpty(TBitmap* ABitmap) { return !ABitmap || ABitmap->Empty(); }

// Rejects the index -1, which the image index getters return for "no image", and an index past the
// end of the list, so a true result means the pair can be drawn.
bool ListHasImage(TCustomImageList* AList, int32_t AIndex) {
  return AList && AIndex >= 0 && AIndex < AList->Count();
}

// Scans from the numerically largest level down and returns the first one in the set. An empty set
// and a set holding just ivlLargeIconWithText give the same result, so callers that care must tell
// them apart themselves.
TdxBarItemViewLevel HighestLevelOf(TdxBarItemViewLevels ALevels) {
  for (int32_t l = ivlControlOnly; l >= ivlLargeIconWithText; --l)
    if (ALevels & ViewLevelBit(TdxBarItemViewLevel(l))) return TdxBarItemViewLevel(l);
  return ivlLargeIconWithText;
}

}  // namespace

// What the item control asks its link, its bar window and the painter.
namespace bridge {

bool IsSubMenu(TCustomdxBarControl* ABar) { return ABar && ABar->GetPaintType() == ptMenu; }

TcxCanvas* BarCanvas(TCustomdxBarControl* ABar) { return ABar ? ABar->GetCanvas() : nullptr; }
// The live check comes before the bar is dereferenced, because a view info can be freed after its
// bar window. A bar whose destruction has started is left alone as well, so its view info is not
// asked for at that stage.
void ForgetViewInfo(TCustomdxBarControl* ABar, TdxBarItemControlViewInfo* AInfo) {
  if (ABar && IsLiveBarControl(ABar) && !ABar->HasState(TCustomdxBarControl::bcsDestructionStarted))
    ABar->ViewInfo()->RemoveItemControlInfo(AInfo);
}
// The base bar window lets each control show its default level.
TdxBarItemViewLevel InitialViewLevel(TCustomdxBarControl*) { return ivlDefault; }
bool BarRotatesItems(TCustomdxBarControl* ABar) { return ABar && ABar->IsTextRotated(); }
TdxBarPaintType BarPaintType(TCustomdxBarControl* ABar) { return ABar ? TdxBarPaintType(ABar->GetPaintType()) : ptHorz; }
// Tests the bar's kind, unlike BarStretchesClientItems below, which tests its class. A bar can
// therefore pass here without handing client-aligned items the rest of the row.
bool BarIsToolbar(TCustomdxBarControl* ABar) { return ABar && ABar->GetBarKind() != 2; }
// Only a toolbar window aligns its last item and gives a client-aligned one the rest of the row.
bool BarStretchesClientItems(TCustomdxBarControl* ABar) { return dynamic_cast<TdxBarControl*>(ABar) != nullptr; }
bool BarAllowsAlignedItems(TCustomdxBarControl* ABar, TdxBarItemControl* AControl) {
  return ABar && ABar->CanAlignItem(AControl);
}
bool BarIsCustomizing(TCustomdxBarControl* ABar) { return ABar && ABar->IsCustomizing(); }
// Asks the bar's current link list, so a link that was removed while a press was handled no longer
// counts as shown; PressAndClick depends on that.
bool BarShowsLink(TCustomdxBarControl* ABar, TdxBarItemLink* ALink) {
  return ABar && ABar->ItemLinks() && ABar->ItemLinks()->IndexOf(ALink) >= 0;
}
// Takes the bar without a null check; the caller has to test it first, as SelectFromMouse does.
void ClearNavigationFlag(TCustomdxBarControl* ABar) { ABar->NavigationFlag = false; }
// Behaviour flag 0x200: the button keeps its pressed look while its click closes the bar.
bool BarKeepsPressedLook(TCustomdxBarControl* ABar) { return ABar && (ABar->GetBehaviorFlags() & 0x200) != 0; }
void BarHide(TCustomdxBarControl* ABar) {
  if (IsLiveBarControl(ABar)) ABar->Hide();
}
bool BarShowsItemHints(TCustomdxBarControl* ABar) { return ABar && ABar->ShowsItemHints() && !ABar->ItemHintsSuppressed; }
TdxBarItemControl* BarControlUnderMouse(TCustomdxBarControl* ABar) {
  return ABar && ABar->HandleAllocated() ? ABar->GetControlUnderMouse() : nullptr;
}
// Has no glyph to offer, so the last fallback in GetImage finds nothing and an item without a
// picture of its own reports that it has none.
TBitmap* BarDefaultGlyph(TCustomdxBarControl*) { return nullptr; }
int32_t BarFontPointSize(TCustomdxBarControl* ABar) { return ABar && ABar->GetFont() ? ABar->GetFont()->Size() : 0; }
int32_t CaptionHeightOf(TCustomdxBarControl* ABar) {
  TcxCanvas* canvas = BarCanvas(ABar);
  return canvas && ABar->Painter() ? ABar->Painter()->CaptionHeightOf(canvas) : 0;
}
int32_t BarTextHeight(TCustomdxBarControl* ABar) { return CaptionHeightOf(ABar); }
int32_t BarDefaultItemHeight(TCustomdxBarControl* ABar) { return ABar ? ABar->GetDefaultItemHeight() : 0; }
// The glyph column is as wide as a row is high, which makes the icon cell of a menu entry square.
int32_t BarGlyphColumnWidth(TCustomdxBarControl* ABar) { return ABar ? ABar->GetRowHeight() : 0; }
int32_t BarEntryHeight(TCustomdxBarControl* ABar, TdxBarItemControl* AControl) {
  return ABar ? ABar->GetEntryHeight(AControl) : 0;
}

// Without a link every level is permitted, so the mask in GetAllowedViewLevels then leaves the
// possible levels unchanged.
TdxBarItemViewLevels LinkViewLevels(TdxBarItemLink* ALink) { return ALink ? ALink->ViewLevels() : AllViewLevels; }
TdxBarButtonGroupPosition LinkButtonGroup(TdxBarItemLink* ALink) { return ALink ? ALink->ButtonGroup() : bgpNone; }
TRect LinkItemRect(TdxBarItemLink* ALink) { return ALink ? ALink->ItemRect() : TRect(); }
TdxBarMenuItemSize LinksItemSize(TdxBarItemLink* ALink) {
  return ALink && ALink->GetOwnerLinks() ? ALink->GetOwnerLinks()->GetItemSize() : misNormal;
}
bool LinksShowShortCuts(TdxBarItemLink* ALink) { return ALink && ALink->GetOwnerLinks() && ALink->GetOwnerLinks()->GetShowShortCuts(); }
bool LinksShowDescriptions(TdxBarItemLink* ALink) {
  return ALink && ALink->GetOwnerLinks() && ALink->GetOwnerLinks()->GetShowDescriptions();
}
std::string LinkCaption(TdxBarItemLink* ALink) { return ALink ? ALink->GetCaption() : std::string(); }
TBitmap* LinkGlyph(TdxBarItemLink* ALink) { return ALink ? ALink->GetGlyph() : nullptr; }
// Items take no font of their own from their style; its colour they take.
bool ItemHasOwnFont(TdxBarItemControl*) { return false; }
// clDefault stands for "no colour set"; CalcStyle then creates no background brush.
TColor ItemStyleColor(TdxBarItemControl* AControl) {
  TdxBarItem* item = AControl ? AControl->GetItem() : nullptr;
  return item ? item->GetStyleViewParams(0).Color : clDefault;
}

TdxBarPainter* PainterOf(TCustomdxBarControl* ABar) { return ABar ? ABar->Painter() : nullptr; }
bool PainterBarChildShadows(TCustomdxBarControl* ABar) {
  TdxBarPainter* p = PainterOf(ABar);
  return p && p->BarChildShadows();
}
bool PainterAllowsLargeIcons(TCustomdxBarControl* ABar) {
  TdxBarPainter* p = PainterOf(ABar);
  return p && p->AllowsLargeIcons();
}
TRect PainterItemTextMargins(TCustomdxBarControl* ABar) {
  TdxBarPainter* p = PainterOf(ABar);
  return p ? p->ItemTextMargins() : TRect();
}
TRect PainterItemCaptionMargins(TCustomdxBarControl* ABar) {
  TdxBarPainter* p = PainterOf(ABar);
  return p ? p->ItemCaptionMargins() : TRect();
}
int32_t PainterItemBandIndent(TCustomdxBarControl* ABar, TdxBarItemControl*) {
  TdxBarPainter* p = PainterOf(ABar);
  return p ? p->ItemBandIndent(IsSubMenu(ABar), BarDefaultItemHeight(ABar)) : 0;
}
int32_t PainterSeparatorBarMetric(TCustomdxBarControl* ABar) {
  TdxBarPainter* p = PainterOf(ABar);
  return p ? p->SeparatorBarMetric(ABar) : 0;
}
void PainterAdjustGlyphAreaWidth(TCustomdxBarControl* ABar, int32_t& AValue) {
  if (TdxBarPainter* p = PainterOf(ABar)) p->AdjustGlyphAreaWidth(ABar, AValue);
}
// The painter adjusts a point, so the value travels as its X and whatever the painter does to Y is
// dropped. GetMenuWidth passes the entry's whole width through here.
void PainterAdjustBackgroundOffset(TCustomdxBarControl* ABar, TdxBarItemControlDrawParams* AParams, int32_t& AValue) {
  TPoint offset(AValue, 0);
  if (TdxBarPainter* p = PainterOf(ABar)) p->AdjustBackgroundOffset(AParams, offset);
  AValue = offset.X;
}
TSize PainterButtonSizeWithBorders(TCustomdxBarControl* ABar, int32_t AGlyphSize) {
  TdxBarPainter* p = PainterOf(ABar);
  return p ? p->ButtonSizeWithBorders(TSize(AGlyphSize, AGlyphSize)) : TSize(AGlyphSize, AGlyphSize);
}
int32_t PainterCaptionHeightOf(TCustomdxBarControl* ABar, TcxCanvas* ACanvas) {
  TdxBarPainter* p = PainterOf(ABar);
  return p && ACanvas ? p->CaptionHeightOf(ACanvas) : 0;
}

}  // namespace bridge

// ---------------------------------------------------------------- draw params and view info

void TdxBarItemControlDrawParams::SetViewSize(TdxBarItemViewSize Value) {
  // CalcDrawParams calls this on every pass, so without the early return the cached images would
  // be thrown away each time the item is measured or painted.
  if (viewSize_ == Value) return;
  viewSize_ = Value;
  // Passing false keeps the cached widths. GetWidth of the view info measures one level after
  // another and changes the view size on the way; clearing the widths here would wipe the levels
  // measured before.
  if (itemControl_) itemControl_->ClearGlyphCache(false);
}

// Runs inside EnsureCreated, before the control has stored this object. The control methods called
// here must therefore manage without the view info: ViewInfo() would still return null at this
// point.
TdxBarItemControlViewInfo::TdxBarItemControlViewInfo(TdxBarItemControl* AControl) : control_(AControl) {
  if (!control_) return;
  allowedViewLevels_ = control_->GetAllowedViewLevels();
  minPossibleViewLevel_ = HighestLevelOf(control_->GetPossibleViewLevels());
  viewLevelForButtonGroup_ = HighestLevelOf(allowedViewLevels_);
  // When the large level is all the allowed set yields, a button group falls back on the possible
  // levels. With allowed {ivlLargeIconWithText} and possible {ivlLargeIconWithText, ivlSmallIcon},
  // the group level becomes ivlSmallIcon.
  if (viewLevelForButtonGroup_ == ivlLargeIconWithText) viewLevelForButtonGroup_ = minPossibleViewLevel_;
}

// Calls back into the control for its parent, so the control must still be intact here; its
// destructor frees the view info explicitly for that reason.
TdxBarItemControlViewInfo::~TdxBarItemControlViewInfo() {
  if (control_) bridge::ForgetViewInfo(control_->Parent(), this);
}

TdxBarItemAlign TdxBarItemControlViewInfo::Align() const {
  return control_ ? control_->GetAlign() : iaLeft;
}

TdxBarButtonGroupPosition TdxBarItemControlViewInfo::ButtonGroupPosition() const {
  if (!control_ || !control_->CanBeInButtonGroup()) return bgpNone;
  return bridge::LinkButtonGroup(control_->ItemLink());
}

// Measures the control as if it were shown at AViewLevel, without changing its real level, and
// remembers the result until ClearWidthCache. Asking for a level outside the allowed set is a
// caller's error and throws.
int32_t TdxBarItemControlViewInfo::GetWidth(TdxBarItemViewLevel AViewLevel) {
  // The range test comes first because the level is used below as an index into the width cache.
  if (AViewLevel > ivlControlOnly || !(allowedViewLevels_ & ViewLevelBit(AViewLevel)))
    throw EdxException("Testing! The level is not allowed");
  TWidthCacheEntry& entry = widthCache_[AViewLevel];
  if (!entry.Valid && control_) {
    const TdxBarItemViewLevel saved = viewLevel_;
    // Restores the level even if measuring throws. The entry then stays invalid, so the next call
    // measures again instead of returning a half-made width.
    TScopeExit restore([&] { viewLevel_ = saved; });
    viewLevel_ = AViewLevel;
    entry.Width = control_->GetWidthInBar();
    entry.Valid = true;
  }
  return entry.Width;
}

void TdxBarItemControlViewInfo::ClearWidthCache() {
  for (TWidthCacheEntry& entry : widthCache_) entry = TWidthCacheEntry();
}

// ---------------------------------------------------------------- life

TdxBarItemControl::TdxBarItemControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink)
    : parent_(AParent), link_(ALink), cachedImageOptions_(std::make_unique<TdxCachedImageOptions>()) {}

// Cuts every tie that others hold to this control before its own data goes: object links, fader,
// link, selection, stored selection and hint. The view info and draw params go last, since the
// steps before may still lead back to the control.
TdxBarItemControl::~TdxBarItemControl() {
  // The helper hears first that its control goes; it never touches it again.
  accessibilityHelper_.Detach();
  // Clears the Target of links such as the one ControlClick holds, which is how a running click
  // learns that its control has been destroyed.
  ClearObjectLinks(this);
  // The link may be half destroyed itself: only the bar window is asked.
  TdxBarManager* manager = parent_ && IsLiveBarControl(parent_) ? parent_->GetBarManager() : nullptr;
  if (TdxFader* fader = dxFader()) fader->RemoveObject(this, true);
  // The link may already point to a newer control, for instance after a rebuild, and that
  // reference must survive.
  if (link_ && link_->Control() == this) link_->SetControl(nullptr);
  if (parent_ && IsLiveBarControl(parent_) && parent_->GetSelectedControl() == this) {
    // While the manager is being destroyed or the bars are being customized, the bar's selection
    // is not changed from here.
    const bool managerGoing = manager && manager->InDestruction();
    if (!managerGoing && !(manager && manager->IsCustomizing())) parent_->SetSelectedControl(nullptr);
  }
  if (manager && manager->SelectedItemControl() == this) manager->StoreSelectedItemControl(nullptr);
  if (manager) manager->ForgetHintObject(this);
  if (backgroundBrush_) DeleteObject(backgroundBrush_);
  // Freed here rather than with the members, because the view info's destructor asks this control
  // for its parent.
  viewInfo_.reset();
  drawParams_.reset();
}

// Builds the view info and draw params on first use; ViewInfo, DrawParams and CalcDrawParams all
// come through here. The creating_ flag stops a nested call made while CreateViewInfo is still
// running, which would otherwise start the creation again without end.
void TdxBarItemControl::EnsureCreated() {
  if (viewInfo_ || creating_) return;
  creating_ = true;
  TScopeExit done([&] { creating_ = false; });
  // The view info has to exist before the draw params are filled, because CalcDrawParams reads the
  // view level from it.
  viewInfo_ = CreateViewInfo();
  drawParams_ = CreateDrawParams();
  CalcStyleWithFont();
  hotPartIndex_ = dxBarNoHotPart;
  CalcDrawParams(true);
  viewInfo_->SetViewLevel(bridge::InitialViewLevel(parent_));
}

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarItemControl::CreateDrawParams() {
  return std::make_unique<TdxBarItemControlDrawParams>(this);
}

std::unique_ptr<TdxBarItemControlViewInfo> TdxBarItemControl::CreateViewInfo() {
  return std::make_unique<TdxBarItemControlViewInfo>(this);
}

TdxBarItemControlViewInfo* TdxBarItemControl::ViewInfo() {
  EnsureCreated();
  return viewInfo_.get();
}

TdxBarItemControlDrawParams* TdxBarItemControl::DrawParams() {
  EnsureCreated();
  return drawParams_.get();
}

// ---------------------------------------------------------------- related objects

TdxBarItem* TdxBarItemControl::GetItem() const { return link_ ? link_->GetItem() : nullptr; }

// The link's manager wins over the bar window's. Neither need be the manager that owns the item,
// which GetItemManager returns; BelongsToManager compares the two.
TdxBarManager* TdxBarItemControl::GetBarManager() const {
  if (link_ && link_->GetBarManager()) return link_->GetBarManager();
  return parent_ ? parent_->GetBarManager() : nullptr;
}

TdxBarManager* TdxBarItemControl::GetItemManager() const {
  TdxBarItem* item = GetItem();
  return item ? item->BarManager() : nullptr;
}

// While Paint runs, this is the canvas being painted on, which may differ from the bar's own;
// measuring during drawing then uses the same canvas and font as the output.
TcxCanvas* TdxBarItemControl::GetCanvas() const {
  if (activeCanvas_) return activeCanvas_;
  return bridge::BarCanvas(parent_);
}

TdxBarPainter* TdxBarItemControl::GetPainter() const { return parent_ ? parent_->Painter() : nullptr; }

TdxBarPaintStyle TdxBarItemControl::GetPaintStyle() const { return link_ ? link_->GetPaintStyle() : psStandard; }

TRect TdxBarItemControl::GetItemRect() const { return bridge::LinkItemRect(link_); }

TRect TdxBarItemControl::GetBounds() { return ViewInfo()->Bounds(); }

// True for a descendant window of the bar at any depth, but not for the bar window itself, as
// IsChild defines it.
bool TdxBarItemControl::ClaimsWindow(HWND AWnd) {
  return parent_ && parent_->HandleAllocated() && AWnd && IsChild(parent_->Handle(), AWnd);
}

bool TdxBarItemControl::BarHasChildShadows() const { return bridge::PainterBarChildShadows(parent_); }

bool TdxBarItemControl::IsMenu() const { return GetPaintType() == ptMenu; }

bool TdxBarItemControl::IsVertical() const { return bridge::BarRotatesItems(parent_); }

TdxBarPaintType TdxBarItemControl::GetPaintType() const { return bridge::BarPaintType(parent_); }

// Just buttons can opt out of being released after a click; items of other kinds, and a missing
// item, give true.
bool TdxBarItemControl::UnclickAfterDoing() const {
  TdxBarItem* item = GetItem();
  return !dynamic_cast<TdxBarButton*>(item) || item->UnclickAfterDoing();
}

// ---------------------------------------------------------------- notices

void TdxBarItemControl::Invalidate() {
  if (parent_ && parent_->HandleAllocated()) parent_->InvalidateItemControl(this);
}

void TdxBarItemControl::Rebuild() {
  if (parent_) parent_->RebuildBar();
}

void TdxBarItemControl::CaptionChanged() {
  TdxBarItem* item = GetItem();
  // A client-aligned item takes the rest of the row whatever its caption, so a repaint will do.
  // Elsewhere the caption decides the width and the bar must be laid out again.
  if (item && item->Align() == iaClient && bridge::BarStretchesClientItems(parent_))
    Invalidate();
  else
    Rebuild();
}

void TdxBarItemControl::EnabledChanged() {
  // A control that has just been disabled gives up the bar's selection before it is repainted.
  if (!GetEnabled() && parent_ && parent_->GetSelectedControl() == this) parent_->SetSelectedControl(nullptr);
  Invalidate();
}

void TdxBarItemControl::ImageChanged() {
  TdxBarItemControlViewInfo* info = ViewInfo();
  // The stored structure is the one from the last calculation, while GetViewStructure works from
  // the current image, so comparing them shows whether the icon appeared or went.
  const TdxBarItemViewStructure oldStructure = DrawParams()->ViewStructure;
  // With a link that permits all levels and no glyphs, an image index going from -1 to a valid 3
  // makes ivlSmallIcon possible and forces a rebuild, while going from 3 to a valid 4 leaves the
  // layout alone and just repaints.
  if (info->AllowedViewLevels() != GetAllowedViewLevels() || (oldStructure & ivsIcon) != (GetViewStructure() & ivsIcon))
    Rebuild();
  else
    Invalidate();
}

void TdxBarItemControl::LargeImageChanged() {
  // An item shown at the small size does not lay itself out around the large image, so nothing
  // needs to change.
  if (GetViewSize() == ivsSmall) return;
  if (IsMenu())
    Invalidate();
  else
    Rebuild();
}

void TdxBarItemControl::PressedChanged() {
  // Repaints on release alone; setting the pressed state does not by itself invalidate the item.
  if (!pressed_) Invalidate();
}

void TdxBarItemControl::WidthChanged() {
  if (bridge::BarIsToolbar(parent_)) Rebuild();
}

// Brings geometry, parts and screen up to date. The partial calculation leaves caption, enabled
// and selected state as they were, and Paint reads those afresh with a full one.
void TdxBarItemControl::Refresh() {
  CalcDrawParams(false);
  CalcParts();
  Invalidate();
}

void TdxBarItemControl::ClearGlyphCache(bool AResetWidths) {
  cachedImageOptions_->Clear();
  // Looks at the field instead of calling ViewInfo(), so clearing a cache does not create the view
  // info as a side effect.
  if (AResetWidths && viewInfo_) viewInfo_->ClearWidthCache();
}

// ---------------------------------------------------------------- abilities

bool TdxBarItemControl::GetEnabled() const {
  TdxBarItem* item = GetItem();
  return item && item->Enabled();
}

bool TdxBarItemControl::BelongsToManager() const {
  TdxBarManager* linkManager = link_ ? link_->GetBarManager() : nullptr;
  TdxBarManager* itemManager = GetItemManager();
  // An item of another manager still counts as belonging when its manager is in the csInline
  // state.
  return linkManager == itemManager || (itemManager && itemManager->InState(csInline));
}

// Refuses selection in one case: the bars are being customized and the item belongs to a different
// manager.
bool TdxBarItemControl::CanSelect() { return !(bridge::BarIsCustomizing(parent_) && !BelongsToManager()); }

bool TdxBarItemControl::HasDoubleClickHandling() {
  TdxBarManager* m = GetBarManager();
  return (m && m->InDesigner()) || OpensSubMenu();
}

// ---------------------------------------------------------------- state

void TdxBarItemControl::SetPressed(bool Value) {
  if (pressed_ == Value) return;
  pressed_ = Value;
  PressedChanged();
}

void TdxBarItemControl::PressAndClick() {
  // A disabled item skips the press but still reaches ControlClick, which decides through CanClick
  // whether the item's own click runs.
  if (GetEnabled()) Press(false);
  TCustomdxBarControl* parent = parent_;
  TdxBarItemLink* link = link_;
  // Handling the press may close the bar or remove the link, so the click follows only if the bar
  // window is still live and still lists the link.
  if (IsLiveBarControl(parent) && bridge::BarShowsLink(parent, link)) ControlClick(false);
}

void TdxBarItemControl::SelectFromMouse() {
  if (!parent_) return;
  bridge::ClearNavigationFlag(parent_);
  // Set before the selection changes, so that anything reacting to the change already sees a mouse
  // selection. IsSelected and SelectedByKey both depend on this flag.
  selectedByMouse_ = true;
  parent_->SetSelectedControl(this);
}

bool TdxBarItemControl::IsSelected() {
  // A disabled item can look selected when reached by the keyboard, but not when the mouse
  // selected it.
  return parent_ && parent_->GetSelectedControl() == this && (GetEnabled() || !selectedByMouse_);
}

// Gives one of three answers: no hot part outside the item, the index of the first part containing
// the point, or dxBarNonePartInside when the point is in the item but in no part. Where parts
// overlap, the lowest index wins.
int32_t TdxBarItemControl::PartAtPos(TPoint APoint) {
  if (!GetItemRect().Contains(APoint)) return dxBarNoHotPart;
  for (size_t i = 0; i < parts_.size(); ++i)
    if (parts_[i].Contains(APoint)) return int32_t(i);
  return dxBarNonePartInside;
}

void TdxBarItemControl::UpdateHotPart(TPoint APoint) {
  // A disabled control has no hot part wherever the mouse is, so it does not light up.
  int32_t part = GetEnabled() ? PartAtPos(APoint) : dxBarNoHotPart;
  if (part == hotPartIndex_) return;
  const int32_t old = hotPartIndex_;
  hotPartIndex_ = part;
  // Fading applies when the mouse enters or leaves the whole item. A move from one part to
  // another, say from 0 to 1, changes the index and repaints without a fade.
  if (CanFade()) {
    if (TdxFader* fader = dxFader()) {
      if (old == dxBarNoHotPart)
        fader->FadeIn(this);
      else if (part == dxBarNoHotPart)
        fader->FadeOut(this);
    }
  }
  Invalidate();
}

void TdxBarItemControl::MouseDown(TMouseButton, TShiftState, int32_t, int32_t) {}
void TdxBarItemControl::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {}
void TdxBarItemControl::MouseEnter(TShiftState, int32_t X, int32_t Y) { UpdateHotPart(TPoint(X, Y)); }
void TdxBarItemControl::MouseMove(TShiftState, int32_t X, int32_t Y) { UpdateHotPart(TPoint(X, Y)); }
// Uses a point outside the bar's client area, which lies in no item, so the hot part is cleared
// along the same path as a mouse move.
void TdxBarItemControl::MouseLeave() { UpdateHotPart(TPoint(-1, -1)); }

bool TdxBarItemControl::IsMouseOverAndLeftDown() {
  // Without a window handle the cursor position could not be converted, so the answer is no.
  if (!GetEnabled() || !parent_ || !parent_->HandleAllocated()) return false;
  // Reads the cursor's present position instead of the last mouse message, and converts it because
  // item rectangles are in the bar window's client coordinates.
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(parent_->Handle(), &p);
  if (!GetItemRect().Contains(p)) return false;
  return IsPrimaryButtonDown();
}

// ---------------------------------------------------------------- click

void TdxBarItemControl::ControlClick(bool AByMouse) {
  (void)AByMouse;
  if (!link_) return;
  if (IsMenu() && dynamic_cast<TdxBarButton*>(GetItem())) PlayMenuSound(1);
  TdxBarItemLink* shownLink = link_;
  // Two links are in play: the one shown in this bar and its source link. If the click closes the
  // bar, the item is told of the source link, since the shown one may go with the menu; otherwise
  // it is told of the shown link.
  TdxBarItemLink* reportLink = link_->GetSourceLink();
  TdxBarItem* item = shownLink->GetItem();
  if (!item) return;
  // Both answers are taken before the bar is hidden, because hiding may destroy this control and
  // its members could not be asked afterwards.
  const bool canClick = CanClick();
  const bool closes = ClickFromSubMenuCloses();
  if (closes) {
    try {
      // A use is counted just for clicks that close the menu, once on the source link and once on
      // the shown link if that is a different object.
      reportLink->MarkUsed();
      if (shownLink != reportLink) shownLink->MarkUsed();
    } catch (const Exception&) {
      // A recent-items list that cannot count a use does not stop the click.
    }
  }
  // The links' Target becomes null when the control or the item is destroyed. Hiding the bar or
  // running the click handler can do either, so later steps test Target before they touch the
  // object.
  TcxObjectLink* self = AddObjectLink(this);
  TcxObjectLink* itemLink = AddObjectLink(item);
  // Runs on every way out from here on, including an exception from the click. The pressed state
  // is reset only if the control survived, and both links are given back in any case.
  TScopeExit release([&] {
    if (self->Target) SetPressed(false);
    RemoveObjectLink(self);
    RemoveObjectLink(itemLink);
  });
  TCustomdxBarControl* parent = parent_;
  // The item looks pressed while its click runs if it is released afterwards and the bar either
  // stays open or keeps the pressed look while closing.
  if (UnclickAfterDoing() && (!closes || bridge::BarKeepsPressedLook(parent))) SetPressed(true);
  if (closes)
    bridge::BarHide(parent);
  else
    reportLink = shownLink;
  // By now the bar may be hidden and this control gone, so the test uses locals only. The item can
  // have been destroyed as well, in which case there is nothing left to click.
  if (!canClick || !itemLink->Target) return;
  item->ClickItemLink = reportLink;
  // Declared after the release guard and so run before it: itemLink is still valid when its Target
  // is tested here. ClickItemLink is thus set for the length of the click only, even if the
  // handler throws.
  TScopeExit clearLink([&] {
    if (itemLink->Target) item->ClickItemLink = nullptr;
  });
  item->Click();
}

// ---------------------------------------------------------------- hint

bool TdxBarItemControl::HasHint() { return !GetHint().empty() && bridge::BarIsToolbar(parent_); }

// Returns the hint and shortcut texts if this control may show a hint now. ACancel tells a refusal
// by the item's action apart from the other reasons for False. After a refusal AHint and AShortCut
// can still hold text, so callers must go by the result.
bool TdxBarItemControl::GetHintTexts(bool& ACancel, std::string& AHint, std::string& AShortCut) {
  ACancel = false;
  AHint.clear();
  AShortCut.clear();
  // The mouse may have moved on while the show delay ran, so the control under it is checked again
  // here.
  if (!parent_ || !bridge::BarShowsItemHints(parent_) || bridge::BarControlUnderMouse(parent_) != this) return false;
  const std::string hint = GetHint();
  // Takes the short part before the bar character: "Open|Opens a file" gives "Open". Without a bar
  // character find returns npos and substr keeps the whole text.
  AHint = hint.substr(0, hint.find('|'));
  AShortCut = ShortCutHintSuffix(GetShortCut());
  TdxBarItem* item = GetItem();
  if (auto* action = item ? dynamic_cast<TCustomAction*>(item->Action()) : nullptr) {
    // The action gets the text by reference, so its hint handler may replace the text as well as
    // refuse the hint.
    if (!action->DoHint(AHint)) {
      ACancel = true;
      return false;
    }
  }
  return true;
}

bool TdxBarItemControl::GetHintText(std::string& AHint, std::string& AShortCut) {
  bool cancel = false;
  // Drops the cancel flag, so a refusal looks the same as having no hint.
  return GetHintTexts(cancel, AHint, AShortCut);
}

TdxBarCustomHintViewInfo* TdxBarItemControl::CreateHintViewInfo(const std::string& AText, const std::string& AShortCut) {
  if (!parent_) return nullptr;
  TdxBarItem* item = GetItem();
  return parent_->CreateHintViewInfo(AText, AShortCut, item ? item->ScreenTip() : nullptr);
}

TPoint TdxBarItemControl::GetHintPosition(TPoint ACursorPos, int32_t AHeight) {
  return parent_ ? parent_->CalcHintPosition(ACursorPos, AHeight, parent_->GetItemRect(this)) : ACursorPos;
}

// ---------------------------------------------------------------- view levels

TdxBarItemViewLevels TdxBarItemControl::GetPossibleViewLevels() {
  // Text with a small icon is possible even without an image, so this set is not empty and
  // GetAllowedViewLevels does not throw for it. The icon-only level needs an image to show.
  TdxBarItemViewLevels levels = ViewLevelBit(ivlSmallIconWithText);
  if (HasImage(ivsSmall)) levels |= ViewLevelBit(ivlSmallIcon);
  return levels;
}

TdxBarItemViewLevels TdxBarItemControl::GetAllowedViewLevels() {
  const TdxBarItemViewLevels possible = GetPossibleViewLevels();
  if (possible == 0) throw EdxException(ClassName() + ".GetPossibleViewLevels = []");
  const TdxBarItemViewLevels allowed = possible & bridge::LinkViewLevels(link_);
  // The link's wish is ignored when it leaves nothing. With possible {ivlSmallIconWithText} and a
  // link asking for {ivlSmallIcon} the intersection is empty, so the item keeps its text level.
  return allowed ? allowed : possible;
}

TdxBarItemViewSize TdxBarItemControl::GetViewSize() {
  // The level alone decides where it names a size; ivlDefault and the other levels leave the
  // choice to the menu size and the manager's large icon setting.
  switch (ViewInfo()->ViewLevel()) {
    case ivlLargeIconWithText: return ivsLarge;
    case ivlSmallIconWithText:
    case ivlSmallIcon: return ivsSmall;
    default: return GetDefaultViewSize();
  }
}

TdxBarItemViewStructure TdxBarItemControl::GetViewStructure() {
  const TdxBarItemViewLevel level = ViewInfo()->ViewLevel();
  // The image is looked up for the size in use, since an item may have a large picture and no
  // small one. An icon-only level without an image yields 0, neither icon nor text.
  const bool image = HasImage(GetViewSize());
  switch (level) {
    case ivlSmallIcon: return image ? ivsIcon : 0;
    case ivlDefault: return GetDefaultViewStructure();
    case ivlLargeIconWithText:
    case ivlSmallIconWithText: return TdxBarItemViewStructure(ivsText | (image ? ivsIcon : 0));
    default: return 0;
  }
}

TdxBarItemViewSize TdxBarItemControl::GetDefaultViewSize() {
  // Large menu entries come first. Otherwise ivsLargeIcon needs three things together: the
  // manager's setting, a bar that is no menu, and a painter that supports it.
  if (GetMenuItemSize() == misLarge) return ivsLarge;
  TdxBarManager* m = GetBarManager();
  if (m && m->LargeIcons() && !IsMenu() && bridge::PainterAllowsLargeIcons(parent_)) return ivsLargeIcon;
  return ivsSmall;
}

TdxBarMenuItemSize TdxBarItemControl::GetMenuItemSize() const { return bridge::LinksItemSize(link_); }

// ---------------------------------------------------------------- texts and images

std::string TdxBarItemControl::GetCaption() const { return link_ ? bridge::LinkCaption(link_) : std::string(); }

std::string TdxBarItemControl::GetHint() const {
  TdxBarItem* item = GetItem();
  return item ? item->Hint() : std::string();
}

TShortCut TdxBarItemControl::GetShortCut() const {
  TdxBarItem* item = GetItem();
  return item ? item->ShortCut() : scNone;
}

TBitmap* TdxBarItemControl::GetGlyph() const { return bridge::LinkGlyph(link_); }

TBitmap* TdxBarItemControl::GetLargeGlyph() const {
  TdxBarItem* item = GetItem();
  return item ? item->LargeGlyph() : nullptr;
}

int32_t TdxBarItemControl::GetImageIndex() const {
  TdxBarItem* item = GetItem();
  return item ? item->ImageIndex() : -1;
}

int32_t TdxBarItemControl::GetLargeImageIndex() const {
  TdxBarItem* item = GetItem();
  return item ? item->LargeImageIndex() : -1;
}

TCustomImageList* TdxBarItemControl::GetSmallImages() const {
  TdxBarManager* m = GetBarManager();
  if (!m) return nullptr;
  // Without a list for disabled items the normal one is used, and DrawsDisabledImageAsIs then
  // returns false for its images.
  if (!GetEnabled() && m->DisabledImages()) return m->DisabledImages();
  return m->Images();
}

TCustomImageList* TdxBarItemControl::GetLargeImages() const {
  TdxBarManager* m = GetBarManager();
  if (!m) return nullptr;
  if (!GetEnabled() && m->DisabledLargeImages()) return m->DisabledLargeImages();
  return m->LargeImages();
}

TCustomImageList* TdxBarItemControl::GetHotImages() const {
  TdxBarManager* m = GetBarManager();
  return m ? m->HotImages() : nullptr;
}

// The ivsLarge size wants the large image unconditionally. The other sizes want it outside menus,
// when the manager shows large icons, the painter allows them and the manager takes them from the
// large images.
bool TdxBarItemControl::IsLargeImageWanted(TdxBarItemViewSize AViewSize) const {
  if (AViewSize == ivsLarge) return true;
  TdxBarManager* m = GetBarManager();
  return m && GetPaintType() != ptMenu && m->LargeIcons() && bridge::PainterAllowsLargeIcons(parent_) &&
         m->UseLargeImagesForLargeIcons();
}

int32_t TdxBarItemControl::GetRealImageIndex(TdxBarItemViewSize AViewSize) const {
  if (IsLargeImageWanted(AViewSize) && GetLargeImages() && GetLargeImageIndex() != -1) return GetLargeImageIndex();
  return GetImageIndex();
}

TCustomImageList* TdxBarItemControl::GetImageListFor(TdxBarItemViewSize AViewSize) const {
  // An unset large index falls back to the small one within the large list: with LargeImageIndex
  // -1, ImageIndex 3 and ten large images, picture 3 of the large list is used. If the large list
  // lacks the index, the small list is returned.
  if (IsLargeImageWanted(AViewSize) && ListHasImage(GetLargeImages(), GetRealImageIndex(AViewSize)))
    return GetLargeImages();
  return GetSmallImages();
}

// Finds the picture for a view size and returns it as a glyph or as a list with an index. A glyph,
// when set, takes precedence over the list. On False the glyph is null, but the index and list are
// filled in all the same and need not form a valid pair.
bool TdxBarItemControl::GetImage(TdxBarItemViewSize AViewSize, int32_t& AImageIndex, TCustomImageList*& AImageList,
                                 TBitmap*& AGlyph) const {
  const bool large = IsLargeImageWanted(AViewSize);
  AImageIndex = GetRealImageIndex(AViewSize);
  // Once the large list supplies the image, the small glyph below is passed over, so a large
  // picture is not replaced by a small one. A large glyph still comes before the list.
  const bool largeListInUse = large && ListHasImage(GetLargeImages(), AImageIndex);
  AImageList = largeListInUse ? GetLargeImages() : GetSmallImages();
  TBitmap* largeGlyph = GetLargeGlyph();
  if (large && !IsBitmapEmpty(largeGlyph))
    AGlyph = largeGlyph;
  else
    AGlyph = largeListInUse ? nullptr : GetGlyph();
  // Empty bitmaps become null, so callers can test the pointer alone.
  if (IsBitmapEmpty(AGlyph)) AGlyph = nullptr;
  if (AGlyph || ListHasImage(AImageList, AImageIndex)) return true;
  AGlyph = bridge::BarDefaultGlyph(parent_);
  if (IsBitmapEmpty(AGlyph)) AGlyph = nullptr;
  return AGlyph != nullptr;
}

bool TdxBarItemControl::HasImage(TdxBarItemViewSize AViewSize) const {
  int32_t index;
  TCustomImageList* list;
  TBitmap* glyph;
  return GetImage(AViewSize, index, list, glyph);
}

TSize TdxBarItemControl::GetGlyphSize(TdxBarItemViewSize AViewSize) const {
  int32_t index;
  TCustomImageList* list;
  TBitmap* glyph;
  // The real picture gives the size. An item without one still gets a nominal size, 20 by 20 for
  // ivsLarge and otherwise the manager's glyph size, or 16 without a manager.
  if (GetImage(AViewSize, index, list, glyph)) {
    if (glyph) return TSize{glyph->Width(), glyph->Height()};
    if (list) return TSize{list->Width(), list->Height()};
  }
  if (AViewSize == ivsLarge) return TSize{20, 20};
  TdxBarManager* m = GetBarManager();
  const int32_t size = m ? m->GetGlyphSize() : 16;
  return TSize{size, size};
}

// True when the image needs no greying: the item is enabled, or its picture comes from one of the
// manager's lists for disabled items. For a disabled item, a glyph or a picture from a normal list
// gives false.
bool TdxBarItemControl::DrawsDisabledImageAsIs() const {
  if (GetEnabled()) return true;
  // Reads the field directly, since this const method cannot create the draw params; before they
  // exist the small size is assumed.
  const TdxBarItemViewSize size = drawParams_ ? drawParams_->ViewSize() : ivsSmall;
  int32_t index;
  TCustomImageList* list;
  TBitmap* glyph;
  if (!GetImage(size, index, list, glyph) || glyph || !list) return false;
  TdxBarManager* m = GetBarManager();
  if (!m) return false;
  return (list == m->DisabledImages() && m->DisabledImages()) ||
         (list == m->DisabledLargeImages() && m->DisabledLargeImages());
}

// ---------------------------------------------------------------- sizes

int32_t TdxBarItemControl::GetCaptionWidth() {
  TcxCanvas* canvas = GetCanvas();
  if (!canvas) return 0;
  // The painter measures on the draw params' canvas: the one the item font goes into.
  DrawParams()->Canvas = canvas;
  BeginItemFont();
  TScopeExit end([&] { EndItemFont(); });
  TdxBarPainter* painter = GetPainter();
  return painter ? painter->ItemCalcTextRect(DrawParams(), GetCaption()).Width() : 0;
}

TRect TdxBarItemControl::GetTextMargins() { return bridge::PainterItemTextMargins(parent_); }

// Half the font's point size, rounded down: 9 points give 4, so a caption without an icon is
// widened by 8 in all.
int32_t TdxBarItemControl::GetTextIndentByFont() { return bridge::BarFontPointSize(parent_) / 2; }

int32_t TdxBarItemControl::GetItemIndent() { return bridge::PainterItemBandIndent(parent_, this); }

int32_t TdxBarItemControl::GetTextHeight() { return bridge::ItemHasOwnFont(this) ? textSize_ : bridge::BarTextHeight(parent_); }

int32_t TdxBarItemControl::GetGlyphPartWidth() {
  // In a menu the glyph column is reserved even for entries without an icon, so that the captions
  // line up.
  if (IsMenu()) return bridge::BarGlyphColumnWidth(parent_);
  if (DrawParams()->ShowsIcon()) return DrawParams()->GlyphAreaSize.cx;
  return 0;
}

// Outside menus this is the caption plus the margin next to the icon, or plus an indent on both
// sides if there is no icon. In menus the shortcut, description, text margins and separator metric
// are added as needed.
int32_t TdxBarItemControl::GetTextPartWidth() {
  TdxBarItemControlDrawParams* params = DrawParams();
  if (!params->ShowsText()) return 0;
  const int32_t caption = GetCaptionWidth();
  if (!IsMenu()) {
    if (params->ShowsIcon()) return caption + bridge::PainterItemCaptionMargins(parent_).Left;
    return caption + 2 * GetTextIndentByFont();
  }
  int32_t text = caption;
  TcxCanvas* canvas = GetCanvas();
  // The shortcut stands on the caption's line, so its width is added along with a gap. Caption 60,
  // shortcut 45 and text height 16 give 60 + 45 + 16 - 6 = 115.
  if (canvas && bridge::LinksShowShortCuts(link_) && GetShortCut() != scNone)
    text += canvas->MeasureTextWidth(ShortCutToText(GetShortCut())) + bridge::BarTextHeight(parent_) - 6;
  if (canvas && GetMenuItemSize() == misLarge && bridge::LinksShowDescriptions(link_)) {
    TdxBarItem* item = GetItem();
    const int32_t description = item ? canvas->MeasureTextWidth(item->Description()) : 0;
    // The description does not share the caption's line, so the wider of the two counts instead of
    // their sum.
    text = std::max(text, description);
  }
  const TRect margins = GetTextMargins();
  return text + margins.Left + margins.Right + bridge::PainterSeparatorBarMetric(parent_);
}

int32_t TdxBarItemControl::GetSmallWidth() { return GetGlyphPartWidth() + GetTextPartWidth() + GetExtraWidth(); }

// Icon and text sit side by side, so the taller one decides: text 16 and glyph area 22 give 22.
// With neither shown the height is 0.
int32_t TdxBarItemControl::GetSmallHeight() {
  TdxBarItemControlDrawParams* params = DrawParams();
  int32_t height = 0;
  if (params->ShowsText()) height = std::max(height, GetTextHeight());
  if (params->ShowsIcon()) height = std::max(height, params->GlyphAreaSize.cy);
  return height;
}

// The large glyph's extent along the layout direction (AAlong: width) or
// across it, with rotated bars turning the glyph.
int32_t TdxBarItemControl::LargeGlyphExtent(bool AAlong) {
  const TSize glyph = GetGlyphSize(ivsLarge);
  // Width is used when exactly one of the two conditions holds. For a glyph of 32 by 24 the extent
  // along the layout is 32 on an upright bar and 24 on a rotated one.
  const bool width = AAlong != IsVertical();
  return width ? glyph.cx : glyph.cy;
}

// Thickness of a large button, across the layout direction. With a glyph extent of 32 and text
// height 13, a glyph above or below the text gives 32 + 13 + 7 = 52, and one beside it max(32, 13)
// + 6 = 38.
int32_t TdxBarItemControl::GetLargeHeight() {
  const int32_t a = LargeGlyphExtent(false);
  if (!DrawParams()->ShowsText()) return a + 6;
  int32_t h = 0;
  if (TcxCanvas* canvas = GetCanvas()) {
    BeginItemFont();
    TScopeExit end([&] { EndItemFont(); });
    h = canvas->MeasureTextHeight("Qq");
  }
  TdxBarItem* item = GetItem();
  const TdxBarGlyphLayout layout = item ? item->GlyphLayout() : glTop;
  if (layout == glLeft || layout == glRight) return std::max(a, h) + 6;
  return a + h + 7;
}

// Length of a large button along the layout direction. With a glyph extent of 32 and a caption of
// 50, a glyph above or below gives max(32, 56) + 10 = 66, and one beside the text 32 + 50 + 16 =
// 98.
int32_t TdxBarItemControl::GetLargeWidth() {
  const int32_t a = LargeGlyphExtent(true);
  if (!DrawParams()->ShowsText()) return a + 10;
  const int32_t w = GetCaptionWidth();
  TdxBarItem* item = GetItem();
  const TdxBarGlyphLayout layout = item ? item->GlyphLayout() : glTop;
  if (layout == glTop || layout == glBottom) return std::max(a, w + 6) + 10;
  return a + w + 16;
}

int32_t TdxBarItemControl::GetMenuHeight() {
  int32_t height = bridge::BarEntryHeight(parent_, this);
  bridge::PainterAdjustGlyphAreaWidth(parent_, height);
  return height;
}

int32_t TdxBarItemControl::GetMenuWidth() {
  int32_t width = GetSmallWidth();
  bridge::PainterAdjustBackgroundOffset(parent_, DrawParams(), width);
  return width;
}

// Thickness runs across the text and length along it. Just ivsLarge takes the large layout;
// ivsLargeIcon uses the small one, with its icon and text side by side.
int32_t TdxBarItemControl::GetThickness() { return GetViewSize() == ivsLarge ? GetLargeHeight() : GetSmallHeight(); }

int32_t TdxBarItemControl::GetLength() { return GetViewSize() == ivsLarge ? GetLargeWidth() : GetSmallWidth(); }

int32_t TdxBarItemControl::GetHeight() {
  // The size methods read the view structure and glyph area from the draw params, and the view
  // level may have changed since the last pass, so these are refreshed first.
  CalcDrawParams(false);
  if (IsMenu()) return GetMenuHeight();
  return IsVertical() ? GetLength() : GetThickness();
}

int32_t TdxBarItemControl::GetWidth() {
  CalcDrawParams(false);
  if (IsMenu()) return GetMenuWidth();
  // Rotated items lie on their side, so their width on screen is the thickness and their height
  // the length.
  return IsVertical() ? GetThickness() : GetLength();
}

TdxBarItemAlign TdxBarItemControl::GetAlign() {
  TdxBarItem* item = GetItem();
  // The bar has the last word: where it does not let this control be aligned, the item's own
  // setting is ignored.
  if (!item || !bridge::BarAllowsAlignedItems(parent_, this)) return iaLeft;
  return item->Align();
}

int32_t TdxBarItemControl::GetHeightInBar() {
  // A client-aligned item in a vertical bar asks for its minimum alone. The bar's direction and
  // the rotation of the items are separate questions: when rotated, the item's length runs
  // downwards, so the minimum width serves as the height.
  if (GetAlign() == iaClient && parent_ && parent_->IsVertical()) return IsVertical() ? GetMinWidth() : GetMinHeight();
  BeginItemFont();
  TScopeExit end([&] { EndItemFont(); });
  return GetHeight();
}

int32_t TdxBarItemControl::GetWidthInBar() {
  const bool stretched =
      GetAlign() == iaClient && bridge::BarStretchesClientItems(parent_) && !(parent_ && parent_->IsVertical());
  // The row's free space is handed to this item later, so it reports its minimum here; its full
  // width would use up space that the other items need.
  if (stretched) return GetMinWidth();
  BeginItemFont();
  TScopeExit end([&] { EndItemFont(); });
  return std::max(GetWidth(), GetMinWidth());
}

// ---------------------------------------------------------------- drawing

void TdxBarItemControl::CalcDrawParams(bool AFull) {
  EnsureCreated();
  TdxBarItemControlDrawParams* params = drawParams_.get();
  if (!params) return;
  if (AFull) {
    params->Caption = GetCaption();
    TdxBarItem* item = GetItem();
    params->Description = item ? item->Description() : std::string();
    params->ShortCut.clear();
    params->PaintType = GetPaintType();
    params->Enabled = GetEnabled();
    params->CanSelect = CanFocus();
    params->DrawSelected = IsSelected();
    params->IsDropDown = IsDropDown();
    params->HotPartIndex = hotPartIndex_;
    params->IsCustomizing = bridge::BarIsCustomizing(parent_);
    // Depends on DrawSelected, so it has to follow it. A selection that did not come from the
    // mouse counts as made by key.
    params->SelectedByKey = params->DrawSelected && !selectedByMouse_;
  }
  params->Canvas = GetCanvas();
  params->SetViewSize(GetViewSize());
  params->ViewStructure = GetViewStructure();
  TdxBarManager* m = GetBarManager();
  params->GlyphAreaSize = bridge::PainterButtonSizeWithBorders(parent_, m ? m->GetGlyphSize() : 16);
}

void TdxBarItemControl::CalcParts() {
  // By default every part covers the whole item, so PartAtPos returns 0 for any point inside as
  // long as there is a part. A negative count is taken as zero.
  parts_.assign(size_t(std::max(GetPartCount(), 0)), GetItemRect());
}

void TdxBarItemControl::CalcStyle() {
  // The control owns the brush, so the old one is deleted before a new one is made, and the
  // destructor deletes the last. Without this each style change would leak a GDI object.
  if (backgroundBrush_) {
    DeleteObject(backgroundBrush_);
    backgroundBrush_ = nullptr;
  }
  const TColor color = bridge::ItemStyleColor(this);
  // CreateSolidBrush needs a plain RGB value, while a style colour may be a system colour code,
  // hence the conversion.
  if (color != clDefault) backgroundBrush_ = CreateSolidBrush(ColorToRGB(color));
  if (TcxCanvas* canvas = GetCanvas()) textSize_ = bridge::PainterCaptionHeightOf(parent_, canvas);
}

void TdxBarItemControl::CalcStyleWithFont() {
  BeginItemFont();
  TScopeExit end([&] { EndItemFont(); });
  CalcStyle();
}

// Items carry no style of their own here, so the item font is the bar window's.
void TdxBarItemControl::BeginItemFont() {}
void TdxBarItemControl::EndItemFont() {}

// Draws the item on any canvas, not just the bar's own. GetCanvas returns ACanvas for the
// duration, so everything measured while drawing fits the target.
void TdxBarItemControl::Paint(TcxCanvas* ACanvas, const TRect& ARect, TdxBarPaintType AFlag) {
  if (!ACanvas || ARect.IsEmpty()) return;
  ACanvas->PushState();
  TcxCanvas* own = bridge::BarCanvas(parent_);
  TcxCanvas* savedActive = activeCanvas_;
  // Runs after the item font has ended, because its guard was declared first. The previous canvas
  // is put back before the recalculation, so the draw params do not keep a pointer to ACanvas,
  // which may be gone soon after. Saving the previous value also lets paint calls nest.
  TScopeExit restore([&] {
    activeCanvas_ = savedActive;
    CalcDrawParams(false);
    ACanvas->PopState();
  });
  // A foreign canvas has a font of its own; the bar's is copied so that text comes out as it was
  // measured. PopState undoes this at the end.
  if (own && own != ACanvas) ACanvas->Font()->Assign(own->Font());
  activeCanvas_ = ACanvas;
  BeginItemFont();
  TScopeExit end([&] { EndItemFont(); });
  // The full pass is needed here because caption, selection and hot part may have changed since
  // the last one, and those changes mostly just invalidate the item.
  CalcDrawParams(true);
  Draw(ARect, AFlag);
}
