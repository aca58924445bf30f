// The button-like item controls: view structures by paint style, parts, the
// click, the pressed look, drop-downs with the hover timers, large buttons
// and the application-menu button.
#include "ui/bars/windows/dxBarButtonControls.h"

#include <algorithm>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarApplicationMenu.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarPopupMenu.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxClasses.h"
#include "ui/lookandfeel/dxFading.h"
#include "ui/lookandfeel/dxOffice11.h"

namespace {

// ---------------------------------------------------------------- the open and close timers

TdxBarButtonLikeTimers g_timers;

// KillTimer gets the id that SetTimer returned, because these timers belong to no window. Id and
// control are cleared together, so a control is recorded only while a timer runs.
void StopOpenTimer() {
  if (g_timers.OpenTimer) win::KillTimer(nullptr, g_timers.OpenTimer);
  g_timers.OpenTimer = 0;
  g_timers.OpenControl = nullptr;
}

void StopCloseTimer() {
  if (g_timers.CloseTimer) win::KillTimer(nullptr, g_timers.CloseTimer);
  g_timers.CloseTimer = 0;
  g_timers.CloseControl = nullptr;
}

// Each timer is stopped only if it serves this control; a timer armed for another control keeps
// running.
void StopTimersOf(TdxBarButtonLikeControl* AControl) {
  if (g_timers.OpenControl == AControl) StopOpenTimer();
  if (g_timers.CloseControl == AControl) StopCloseTimer();
}

void ArmOpenTimer(TdxBarButtonLikeControl* AControl) {
  // There is one open timer for the whole process, so arming it drops an open pending for another
  // control and starts the 400 ms afresh.
  StopOpenTimer();
  // With no window, SetTimer ignores the id passed in and returns a new one, which is also the id
  // the procedure later receives.
  g_timers.OpenTimer = win::SetTimer(nullptr, 0, dxBarButtonLikeTimerInterval, &DxBarButtonLikeOpenTimerProc);
  // SetTimer returns 0 on failure. The control is then left null, so nothing is recorded as
  // waiting for a timer that will not come.
  g_timers.OpenControl = g_timers.OpenTimer ? AControl : nullptr;
  g_timers.Interval = dxBarButtonLikeTimerInterval;
}

void ArmCloseTimer(TdxBarButtonLikeControl* AControl) {
  StopCloseTimer();
  g_timers.CloseTimer = win::SetTimer(nullptr, 0, dxBarButtonLikeTimerInterval, &DxBarButtonLikeCloseTimerProc);
  g_timers.CloseControl = g_timers.CloseTimer ? AControl : nullptr;
  g_timers.Interval = dxBarButtonLikeTimerInterval;
}

// A close still pending for another control happens now, before this one opens.
void FirePendingClose() {
  TdxBarButtonLikeControl* control = g_timers.CloseControl;
  if (!control) return;
  // The control was copied first because this call clears it. Stopping before Deactivate also
  // keeps the same close from firing a second time.
  StopCloseTimer();
  control->Deactivate(true);
}

using TWeakLink = TcxScopedObjectLink;

void CloseBarWindow(TCustomdxBarControl* ABar) {
  // The liveness test comes before the dynamic_cast, which would otherwise read the object behind
  // a pointer to a bar already freed.
  if (!ABar || !IsLiveBarControl(ABar)) return;
  if (auto* menu = dynamic_cast<TdxBarSubMenuControl*>(ABar)) {
    // The link to the item that opened the menu is cut before Close, so the menu no longer points
    // to that item while it closes.
    menu->OpeningItemControl = nullptr;
    menu->Close();
  } else {
    ABar->Hide();
  }
}

bool ListHasImage(TCustomImageList* AList, int32_t AIndex) { return AList && AIndex >= 0 && AIndex < AList->Count(); }

TBitmap* NonEmpty(TBitmap* ABitmap) { return ABitmap && !ABitmap->Empty() ? ABitmap : nullptr; }

// DrawLoweredFrame takes one pixel off each side.
constexpr int32_t LoweredBorderWidth = 1;

}  // namespace

const TdxBarButtonLikeTimers& dxBarButtonLikeTimers() { return g_timers; }

// One-shot: each stops itself before it acts, so the action may arm it again.
void DxBarButtonLikeOpenTimerProc(win::HWND, win::UINT, win::UINT_PTR AId, win::DWORD) {
  // KillTimer does not remove a timer message already in the queue, so a late call can still
  // arrive. Its id then matches neither the 0 of a stopped timer nor the id of a newer one.
  if (AId == 0 || AId != g_timers.OpenTimer) return;  // a timer stopped meanwhile
  TdxBarButtonLikeControl* control = g_timers.OpenControl;
  StopOpenTimer();
  // The immediate flag sends Activate down the branch that settles a pending close and drops down.
  // Without it a hovered menu entry would arm the open timer again and never open.
  if (control) control->Activate(true, true);
}

void DxBarButtonLikeCloseTimerProc(win::HWND, win::UINT, win::UINT_PTR AId, win::DWORD) {
  if (AId == 0 || AId != g_timers.CloseTimer) return;
  TdxBarButtonLikeControl* control = g_timers.CloseControl;
  StopCloseTimer();
  // Passing true makes Deactivate close at once; with false a control still dropped down in a menu
  // would only arm the close timer again.
  if (control) control->Deactivate(true);
}

// ---------------------------------------------------------------- TdxBarButtonLikeControl

TdxBarButtonLikeControl::~TdxBarButtonLikeControl() { StopTimersOf(this); }

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarButtonLikeControl::CreateDrawParams() {
  return std::make_unique<TdxBarButtonLikeControlDrawParams>(this);
}

TdxBarButtonLikeControlDrawParams* TdxBarButtonLikeControl::ButtonDrawParams() {
  // The cast is unchecked and relies on CreateDrawParams building this type or one derived from
  // it. An override that builds anything else breaks CalcDrawParams and Draw.
  return static_cast<TdxBarButtonLikeControlDrawParams*>(DrawParams());
}

// The answer is false without a parent bar, so code that runs after a true answer, as in
// GetArrowWidth, may use Parent() without a null test.
bool TdxBarButtonLikeControl::InSubMenu() const { return Parent() && Parent()->GetBarKind() == 2; }

bool TdxBarButtonLikeControl::CanFade() {
  TdxBarPainter* painter = GetPainter();
  // A control whose drop-down is showing does not fade, nor does one whose painter lacks the
  // extended interface.
  return dxFader() && painter && painter->HasExtendedInterface() && !IsDroppedDown();
}

// Opening:
//  - already dropped down: only the timers stop;
//  - a toolbar opens only while customizing or in navigation, and then at once;
//  - immediate or customizing: a pending close happens first, then DropDown;
//  - else (hover in a menu) the open timer is armed for this control.
void TdxBarButtonLikeControl::Activate(bool AImmediate, bool AByKey) {
  if (IsDroppedDown()) {
    // This also cancels a pending close, so moving the mouse back to the entry within the 400 ms
    // keeps its menu open.
    StopTimersOf(this);
    return;
  }
  // The base runs before the drop-down tests, so items without a list, or with one that may not
  // open now, are activated as well.
  TdxBarItemControl::Activate(AImmediate, AByKey);
  if (!IsDropDown() || !CanDropDown()) return;
  TCustomdxBarControl* bar = Parent();
  TdxBarManager* manager = GetBarManager();
  const bool customizing = manager && manager->IsCustomizing();
  if (!InSubMenu()) {
    if (!bar || !(bar->IsCustomizing() || bar->NavigationFlag)) return;
    AImmediate = true;
  }
  if (AImmediate || customizing) {
    // Closing another control's drop-down can lead to this control being freed, so it is checked
    // again before DropDown.
    TWeakLink self(this);
    FirePendingClose();
    if (self.Alive()) DropDown(AByKey);
    return;
  }
  // Only this control's own pending close is dropped here. Suppose entry A waits to close and the
  // mouse enters B: B's open timer is armed beside A's close timer. If the open fires first,
  // FirePendingClose closes A, and A's late timer call finds no matching id. Either way A closes
  // before B opens.
  if (g_timers.CloseControl == this) StopCloseTimer();
  ArmOpenTimer(this);
}

void TdxBarButtonLikeControl::Deactivate(bool AImmediate) {
  TCustomdxBarControl* bar = Parent();
  TdxBarManager* manager = GetBarManager();
  // The order matters: null, then liveness, then the calls on the bar itself. A bar on its way out
  // cannot wait 400 ms for a timer, so it takes the immediate path below.
  const bool barGoing = !bar || !IsLiveBarControl(bar) || bar->IsDestroying() ||
                        bar->HasState(TCustomdxBarControl::bcsDestructionStarted);
  // Toolbars have no delayed close; the close timer is armed only for a live menu window outside
  // customizing, and only when the caller did not ask for an immediate close.
  if (!InSubMenu() || AImmediate || barGoing || (manager && manager->IsCustomizing())) {
    TdxBarItemControl::Deactivate(true);
    CloseUp(GetDropDownBarControl() != nullptr);
    return;
  }
  // The mouse left before the 400 ms were over, so the menu that was about to open stays closed.
  if (g_timers.OpenControl == this) StopOpenTimer();
  // While the drop-down shows, the base Deactivate is put off as well. It runs when the close
  // timer calls back with true, so the entry is not deactivated ahead of its menu.
  if (IsDroppedDown())
    ArmCloseTimer(this);
  else
    TdxBarItemControl::Deactivate(false);
}

void TdxBarButtonLikeControl::SelectFromMouse() {
  TCustomdxBarControl* bar = Parent();
  // A control that is not yet the selected one takes the base path; only a click on the control
  // already selected goes on to open the drop-down.
  if (!bar || bar->GetSelectedControl() != this) {
    TdxBarItemControl::SelectFromMouse();
    return;
  }
  TWeakLink barLink(bar);
  bar->NavigationFlag = true;
  TWeakLink self(this);
  DropDown(false);
  // DropDown runs code outside this class that may free the bar, hence the weak link taken
  // beforehand.
  if (barLink.Alive()) bar->DeactivateIfFocused();
}

bool TdxBarButtonLikeControl::WantsKey(uint16_t AKey) {
  if (TdxBarItemControl::WantsKey(AKey)) return true;
  if (!IsDropDown()) return false;
  // An entry drawn as a menu's opens its list with Right, as in a menu.
  if (InSubMenu() || (Parent() && Parent()->HasMenuStyleItems())) return AKey == win::VK_RIGHT;
  return AKey == win::VK_UP || AKey == win::VK_DOWN;
}

void TdxBarButtonLikeControl::KeyDown(uint16_t& AKey, TShiftState AShift) {
  TdxBarItemControl::KeyDown(AKey, AShift);
  // AKey is passed by reference, so this test sees whatever the base left in it. A key the base
  // changed to one that is not wanted opens nothing.
  if (WantsKey(AKey)) EnterMenuMode(true);
}

void TdxBarButtonLikeControl::CalcDrawParams(bool AFull) {
  TdxBarItemControl::CalcDrawParams(AFull);
  TdxBarButtonLikeControlDrawParams* params = ButtonDrawParams();
  // The group position and the frames are worked out only on a full pass. The arrow size below is
  // refreshed each time, because CalcParts asks for a partial pass just before it lays out the
  // parts.
  if (AFull) {
    params->RealPositionInButtonGroup = ViewInfo()->RealPositionInButtonGroup();
    params->PlainFrame = UsesPlainFrame();
    params->PressedFrame = UsesPressedFrame();
  }
  const int32_t itemHeight = Parent() ? Parent()->GetDefaultItemHeight() : 0;
  // The arrow height is a fifth of the item height but at least 4: a height of 30 gives 6, 22
  // gives 4, and 0, when there is no parent, also gives 4.
  params->DropDownArrowSize = TSize(GetArrowWidth(), std::max(itemHeight / 5, 4));
}

void TdxBarButtonLikeControl::Draw(const TRect& ARect, TdxBarPaintType) {
  if (TdxBarPainter* painter = GetPainter()) painter->ButtonDrawContent(ButtonDrawParams(), ARect);
}

int32_t TdxBarButtonLikeControl::GetArrowWidth() {
  TdxBarPainter* painter = GetPainter();
  if (!painter) return 0;
  if (InSubMenu()) return painter->SubMenuExpandButtonSize(Parent()->GetDefaultItemHeight());
  TdxBarManager* manager = GetBarManager();
  return manager ? painter->ButtonArrowWidthOf(manager) : 0;
}

bool TdxBarButtonLikeControl::CanDropDown() {
  TdxBarManager* manager = GetBarManager();
  // In the designer a disabled item still passes this test.
  return GetEnabled() || (manager && manager->InDesigner());
}

void TdxBarButtonLikeControl::EnterMenuMode(bool) {
  // Activate opens a drop-down on a toolbar only if this flag is set or the bar is customizing, so
  // the flag has to be set before Activate is called.
  if (Parent()) Parent()->NavigationFlag = true;
}

// No painter of this system draws a plain or a pressed frame of its own.
bool TdxBarButtonLikeControl::UsesPlainFrame() { return false; }
bool TdxBarButtonLikeControl::UsesPressedFrame() { return false; }

void TdxBarButtonLikeControl::CloseUp(bool ACloseBar) {
  // The timers stop first, so none is left to call this control while or after its window closes.
  StopTimersOf(this);
  TWeakLink self(this);
  if (ACloseBar) CloseBarWindow(GetDropDownBarControl());
  // Closing the window may have freed this control or its bar, so both are checked before the
  // repaint.
  if (self.Alive() && Parent() && IsLiveBarControl(Parent())) Invalidate();
}

// ---------------------------------------------------------------- TdxBarButtonControl

TdxBarButtonControl::~TdxBarButtonControl() {
  // The drop-down has to be closed in this destructor. Once the base destructor runs,
  // GetDropDownBarControl resolves to the base version, which returns null.
  StopTimersOf(this);
  // Only the flag is left to clear: the bar window may be going too.
  if (droppedDown_) CloseBarWindow(GetDropDownBarControl());
  droppedDown_ = false;
}

TdxBarButton* TdxBarButtonControl::Button() const { return dynamic_cast<TdxBarButton*>(GetItem()); }

bool TdxBarButtonControl::IsCheckedStyle() const {
  TdxBarButton* button = Button();
  return button && (button->ButtonStyle() == bsChecked || button->ButtonStyle() == bsCheckedDropDown);
}

TdxBarPaintType TdxBarButtonControl::GetPaintType() const {
  TCustomdxBarControl* bar = Parent();
  TdxBarButton* button = Button();
  const bool dropDown =
      button && (button->ButtonStyle() == bsDropDown || button->ButtonStyle() == bsCheckedDropDown);
  return bar && dropDown && bar->HasMenuStyleItems() ? ptMenu : TdxBarButtonLikeControl::GetPaintType();
}

bool TdxBarButtonControl::IsDropDown() {
  TdxBarButton* button = Button();
  return button && (button->ButtonStyle() == bsDropDown || button->ButtonStyle() == bsCheckedDropDown);
}

// Both tests are needed: DropDown raises the flag before the window exists, and a menu window can
// be there without this control having opened it.
bool TdxBarButtonControl::IsDroppedDown() { return droppedDown_ && GetDropDownBarControl(); }

// The window is found through the button's menu and its item links, and a null at any step gives
// null. Nothing is stored here, so a pointer to a closed window is not kept in this control.
TCustomdxBarControl* TdxBarButtonControl::GetDropDownBarControl() {
  TdxBarButton* button = Button();
  TdxBarPopupMenu* menu = button ? button->DropDownMenu() : nullptr;
  return menu && menu->ItemLinks() ? menu->ItemLinks()->BarControl : nullptr;
}

// Toolbars without navigation leave a press to the mouse-up; a press on the
// arrow of a drop-down opens its menu at once.
void TdxBarButtonControl::Press(bool AByMouse) {
  if (IsDropDown() && HotPartIndex() == dxBarArrowHotPart && IsMouseOverAndLeftDown()) {
    // For a mouse press this passes AByKey as false, and the value travels through Activate to
    // DropDown, which hands the button its negation, true.
    EnterMenuMode(!AByMouse);
    return;
  }
  // A plain entry in a menu is not repainted for a press.
  if (!InSubMenu() || IsDropDown()) Invalidate();
}

// The arrow part only opens the menu; the main part of a check button
// toggles Down before the item's click runs.
void TdxBarButtonControl::ControlClick(bool AByMouse) {
  // A click by keyboard skips this test, so it runs the item whatever part the mouse happens to be
  // over.
  if (AByMouse && HotPartIndex() != dxBarMainHotPart) return;
  TWeakLink self(this);
  if (TdxBarButton* button = Button(); button && IsCheckedStyle()) button->SetDown(!button->Down());
  // SetDown may run code that frees this control, and so may Deactivate below; each is followed by
  // a check before a member is touched again.
  if (!self.Alive()) return;
  // The drop-down closes and the timers stop before the item's click runs, so the click does not
  // start with this button's menu still up.
  Deactivate(true);
  if (!self.Alive()) return;
  TdxBarItemControl::ControlClick(AByMouse);
}

void TdxBarButtonControl::SelectFromMouse() {
  TCustomdxBarControl* bar = Parent();
  // This is a click on the main part while the button's own menu is open. The base path would end
  // in DropDown, which returns at once when already dropped down, so keyboard mode is entered on
  // this control instead.
  if (bar && bar->GetSelectedControl() == this && bar->NavigationFlag && IsDroppedDown() &&
      HotPartIndex() == dxBarMainHotPart) {
    TWeakLink barLink(bar);
    if (bar->GetBehaviorFlags() & 0x200) bar->DeactivateIfFocused();
    if (barLink.Alive()) bar->ActivateKeyboardMode(this);
    return;
  }
  TdxBarButtonLikeControl::SelectFromMouse();
}

bool TdxBarButtonControl::IsSelected() {
  // While customizing, the pressed state stands in for selection. That reaches every caller of
  // IsSelected, such as ShowsPressed, UsesPressedFrame and the large button's choice of image.
  if (Parent() && Parent()->IsCustomizing()) return Pressed();
  return TdxBarButtonLikeControl::IsSelected();
}

TdxBarItemViewStructure TdxBarButtonControl::GetViewStructure() {
  // At the small icon level the text is dropped whatever the paint style asks for.
  if (ViewInfo()->ViewLevel() == ivlSmallIcon) return ivsIcon;
  return TdxBarButtonLikeControl::GetViewStructure();
}

TdxBarItemViewStructure TdxBarButtonControl::GetDefaultViewStructure() {
  constexpr TdxBarItemViewStructure both = ivsIcon | ivsText;
  const bool menu = IsMenu();
  switch (GetPaintStyle()) {
    case psStandard:
      if (menu) return both;
      // On a toolbar the standard style shows the icon alone, and falls back to the text when
      // there is no image, so the button is not left blank.
      return HasImage(GetViewSize()) ? ivsIcon : ivsText;
    case psCaption: return ivsText;
    case psCaptionInMenu: return menu ? ivsText : ivsIcon;
    case psCaptionGlyph: return both;
  }
  return both;
}

TdxBarPaintStyle TdxBarButtonControl::GetPaintStyle() const {
  TdxBarPaintStyle style = TdxBarButtonLikeControl::GetPaintStyle();
  // A standard button on a toolbar without an image takes the adjusted style, here the caption. In
  // a menu the standard style stays, since it shows the text anyway.
  if (style == psStandard && !InSubMenu()) {
    // The view size is worked out by the view info, which GetViewSize may make.
    auto* self = const_cast<TdxBarButtonControl*>(this);
    if (!HasImage(self->GetViewSize())) style = AdjustPaintStyle(style);
  }
  return style;
}

TdxBarPaintStyle TdxBarButtonControl::AdjustPaintStyle(TdxBarPaintStyle AStyle) const {
  return AStyle == psStandard ? psCaption : AStyle;
}

bool TdxBarButtonControl::ShowsPressed() {
  TCustomdxBarControl* bar = Parent();
  const bool held = IsSelected() && bar && bar->IsActive() && HotPartIndex() == dxBarMainHotPart &&
                    IsMouseOverAndLeftDown();
  // A check button that is merely Pressed does not look pressed; its lasting state is drawn
  // through Down instead. It still looks pressed while the mouse holds it.
  return held || (Pressed() && !IsCheckedStyle());
}

bool TdxBarButtonControl::IsChecked() {
  TdxBarButton* button = Button();
  return button && button->Down();
}

void TdxBarButtonControl::CalcDrawParams(bool AFull) {
  TdxBarButtonLikeControl::CalcDrawParams(AFull);
  // What follows affects only the drawing; the partial pass made by CalcParts needs just the sizes
  // set by the base.
  if (!AFull) return;
  TdxBarButtonLikeControlDrawParams* params = ButtonDrawParams();
  TdxBarButton* button = Button();
  const TShortCut shortCut = GetShortCut();
  params->ShortCut = shortCut ? ShortCutToText(shortCut) : std::string();
  params->IsPressed = ShowsPressed();
  params->Down = IsChecked();
  params->IsPressedCopy = params->IsPressed;
  params->DroppedDown = IsDroppedDown();
  TdxBarPainter* painter = GetPainter();
  params->FlatAndDroppedDown = painter && painter->IsFlatStyle() && params->DroppedDown;
  params->IsButton = true;
  // An item that is not a button counts as enabled here, so its arrow is not marked as disabled.
  params->DropDownEnabled = !button || button->DropDownEnabled();
  params->GrayScaleGlyph = DrawsGrayScaleGlyph();
  params->Lowered = button && button->Lowered();
}

void TdxBarButtonControl::CalcParts() {
  TdxBarButtonLikeControl::CalcParts();
  TdxBarPainter* painter = GetPainter();
  // Only a drop-down has two parts, the main one and the arrow. With a single part the base layout
  // stands.
  if (parts_.size() != 2 || !painter) return;
  // The arrow size must be current before the painter divides the item rectangle between the two
  // parts.
  CalcDrawParams(false);
  painter->ButtonCalcParts(this, GetItemRect(), parts_[0], parts_[1]);
}

int32_t TdxBarButtonControl::GetHeight() {
  int32_t height = TdxBarButtonLikeControl::GetHeight();
  // The frame takes a pixel from both the top and the bottom, so a height of 22 becomes 24 and the
  // content keeps its room. GetWidth does the same for the sides.
  if (TdxBarButton* button = Button(); button && button->Lowered()) height += 2 * LoweredBorderWidth;
  return height;
}

int32_t TdxBarButtonControl::GetWidth() {
  int32_t width = TdxBarButtonLikeControl::GetWidth();
  if (TdxBarPainter* painter = GetPainter()) painter->SubItemAdjustWidth(this, width);
  if (TdxBarButton* button = Button(); button && button->Lowered()) width += 2 * LoweredBorderWidth;
  return width;
}

int32_t TdxBarButtonControl::GetSmallHeight() {
  int32_t height = TdxBarButtonLikeControl::GetSmallHeight();
  TdxBarItemControlDrawParams* params = DrawParams();
  // With text shown, the height is at least that of the glyph area: a base height of 15 beside a
  // glyph area of 22 gives 22.
  if (params->ShowsText()) height = std::max(height, params->GlyphAreaSize.cy);
  return height;
}

bool TdxBarButtonControl::ClickFromSubMenuCloses() {
  if (!InSubMenu()) return true;
  TdxBarButton* button = Button();
  // In a menu the button item decides; an item that is not a button leaves the menu open.
  return button && button->CloseSubMenuOnClick();
}

// No bar window of this system reports the capturing kind.
bool TdxBarButtonControl::CapturesMouse() { return false; }

bool TdxBarButtonControl::UsesPlainFrame() {
  // The base answers false, so this is the exact opposite of UsesPressedFrame, and a button has
  // one of the two frames at any time.
  return !UsesPressedFrame() || TdxBarButtonLikeControl::UsesPlainFrame();
}

bool TdxBarButtonControl::UsesPressedFrame() {
  TdxBarPainter* painter = GetPainter();
  if (!painter || !painter->IsFlatStyle()) return false;
  TdxBarButton* button = Button();
  const bool down = button && button->Down();
  const bool selected = IsSelected();
  // No painter of this system has the pressed-frame option.
  constexpr bool pressedFrameOption = false;
  if ((ShowsPressed() || (down && selected)) && pressedFrameOption) return true;
  // The base answers false here too, so a pressed frame needs a flat painter, white high contrast,
  // no open drop-down, and a button that is pressed, down or selected.
  return (Pressed() || down || selected) &&
         ((IsHighContrastWhite() && !IsDroppedDown()) || TdxBarButtonLikeControl::UsesPressedFrame());
}

void TdxBarButtonControl::EnterMenuMode(bool AByKey) {
  // The base sets the navigation flag first; without it Activate would return early on a toolbar
  // and open nothing.
  TdxBarButtonLikeControl::EnterMenuMode(AByKey);
  Activate(true, AByKey);
}

// Below the control on a horizontal toolbar, beside it in a menu or a
// vertical bar; what is asked of the button item is the whole request.
void TdxBarButtonControl::DropDown(bool AByKey) {
  TdxBarButton* button = Button();
  // The flag test also stops a second DropDown that comes in while the first is still opening the
  // menu.
  if (droppedDown_ || !GetEnabled() || !button || !button->DropDownEnabled() || !button->DropDownMenu()) return;
  TCustomdxBarControl* bar = Parent();
  if (!bar) return;
  droppedDown_ = true;
  Invalidate();
  // For an item rectangle from (10, 2) to (60, 24), a horizontal toolbar opens the menu at (10,
  // 24), while a menu or a vertical bar opens it at (60, 2).
  const TRect r = GetItemRect();
  // The menu window keeps no item offset yet, so the top stays where it is.
  const TPoint client = InSubMenu() || bar->IsVertical() ? TPoint(r.Right, r.Top) : TPoint(r.Left, r.Bottom);
  // Without a window handle there is nothing to convert with, so the client point is passed on as
  // it is.
  const TPoint screen = bar->HandleAllocated() ? bar->ClientToScreen(client) : client;
  TWeakLink self(this);
  button->DropDown(this, screen.X, screen.Y, !AByKey);
  // Opening the menu runs the button item's code, which may free this control; no member may be
  // read before this check.
  if (!self.Alive()) return;
  if (TCustomdxBarControl* menu = GetDropDownBarControl()) {
    // This link marks the menu as opened by this control, and CloseUp clears it only when it still
    // points here.
    menu->OpeningItemControl = this;
  } else {
    // Nothing showed (the menu refused, or closed at once): no arrow stays down.
    droppedDown_ = false;
  }
  TdxBarPainter* painter = GetPainter();
  if (painter && painter->ButtonArrowFlat()) Invalidate();
}

void TdxBarButtonControl::CloseUp(bool ACloseBar) {
  if (ACloseBar)
    if (TCustomdxBarControl* menu = GetDropDownBarControl(); menu && menu->OpeningItemControl == this)
      menu->OpeningItemControl = nullptr;
  // The flag falls before the base closes the window and repaints, so whatever asks IsDroppedDown
  // on the way already gets false.
  droppedDown_ = false;
  TdxBarButtonLikeControl::CloseUp(ACloseBar);
}

// ---------------------------------------------------------------- TdxBarLargeButtonControl

void TdxBarLargeButtonControl::LargeImageChanged() {
  if (GetViewSize() != ivsLarge) return;
  auto* item = dynamic_cast<TdxBarLargeButton*>(GetItem());
  // With both width and height fixed, a new image cannot change the size, so a repaint is enough;
  // a menu entry is only repainted too. A width of 100 with a height of 0 still needs the rebuild.
  if ((item && item->Width() != 0 && item->Height() != 0) || IsMenu())
    Invalidate();
  else
    Rebuild();
}

TdxBarItemViewLevels TdxBarLargeButtonControl::GetPossibleViewLevels() {
  return TdxBarButtonControl::GetPossibleViewLevels() | ViewLevelBit(ivlLargeIconWithText);
}

TdxBarItemViewStructure TdxBarLargeButtonControl::GetDefaultViewStructure() {
  if (IsMenu()) return TdxBarButtonControl::GetDefaultViewStructure();
  TdxBarItem* item = GetItem();
  return item && item->ShowCaption() ? TdxBarItemViewStructure(ivsIcon | ivsText) : ivsIcon;
}

TdxBarItemViewSize TdxBarLargeButtonControl::GetDefaultViewSize() {
  return IsMenu() ? TdxBarButtonControl::GetDefaultViewSize() : ivsLarge;
}

bool TdxBarLargeButtonControl::DrawsGrayScaleGlyph() const {
  auto* self = const_cast<TdxBarLargeButtonControl*>(this);
  auto* item = dynamic_cast<TdxBarLargeButton*>(GetItem());
  // The glyph turns gray only while the button is enabled and not selected, so its colors come
  // back on selection.
  return !self->IsSelected() && GetEnabled() && item && item->AutoGrayScale();
}

// At the large size the hot image stands in for a missing large one and the
// other way round; the control shows the hot one while it is selected.
bool TdxBarLargeButtonControl::GetImage(TdxBarItemViewSize AViewSize, int32_t& AImageIndex,
                                        TCustomImageList*& AImageList, TBitmap*& AGlyph) const {
  if (AViewSize != ivsLarge) return TdxBarButtonControl::GetImage(AViewSize, AImageIndex, AImageList, AGlyph);
  auto* item = dynamic_cast<TdxBarLargeButton*>(GetItem());
  struct Image {
    bool Exists = false;
    int32_t Index = -1;
    TCustomImageList* List = nullptr;
    TBitmap* Glyph = nullptr;
  };
  Image hot, large;
  // A glyph of the item's own wins over an image list entry, for the hot image and the large one
  // alike. An empty bitmap or an index outside the list counts as missing.
  if (TBitmap* glyph = item ? NonEmpty(item->HotGlyph()) : nullptr) {
    hot = {true, -1, nullptr, glyph};
  } else if (item && ListHasImage(GetHotImages(), item->HotImageIndex())) {
    hot = {true, item->HotImageIndex(), GetHotImages(), nullptr};
  }
  if (TBitmap* glyph = NonEmpty(GetLargeGlyph())) {
    large = {true, -1, nullptr, glyph};
  } else if (ListHasImage(GetLargeImages(), GetLargeImageIndex())) {
    large = {true, GetLargeImageIndex(), GetLargeImages(), nullptr};
  }
  const bool wantsHot = const_cast<TdxBarLargeButtonControl*>(this)->IsSelected();
  const Image& chosen = wantsHot ? (hot.Exists ? hot : large) : (large.Exists ? large : hot);
  if (!chosen.Exists) {
    AImageIndex = -1;
    AGlyph = nullptr;
    // A list is handed back even though no image was found, the large one before the hot one.
    // Callers must go by the result or the index of -1, not by the list.
    AImageList = GetLargeImages() ? GetLargeImages() : GetHotImages();
    return false;
  }
  AImageIndex = chosen.Index;
  AImageList = chosen.List;
  AGlyph = chosen.Glyph;
  return true;
}

int32_t TdxBarLargeButtonControl::GetThickness() {
  auto* item = dynamic_cast<TdxBarLargeButton*>(GetItem());
  // A height of 0 means none was set, and the thickness is then worked out by the base. GetLength
  // treats the width the same way.
  return item && item->Height() != 0 ? item->Height() : TdxBarButtonControl::GetThickness();
}

int32_t TdxBarLargeButtonControl::GetLength() {
  TdxBarItem* item = GetItem();
  return item && item->Width() != 0 ? item->Width() : TdxBarButtonControl::GetLength();
}

bool TdxBarLargeButtonControl::IsVertical() const {
  TdxBarItem* item = GetItem();
  // Without a caption the button is laid out as horizontal even on a vertical bar.
  return TdxBarButtonControl::IsVertical() && item && item->ShowCaption();
}

int32_t TdxBarLargeButtonControl::GetArrowWidth() {
  TdxBarPainter* painter = GetPainter();
  TdxBarManager* manager = GetBarManager();
  if (!InSubMenu() && painter && manager) return painter->LargeButtonArrowWidthOf(manager);
  return TdxBarButtonControl::GetArrowWidth();
}

// ---------------------------------------------------------------- TdxBarApplicationMenuButtonControl

std::unique_ptr<TdxBarItemControlDrawParams> TdxBarApplicationMenuButtonControl::CreateDrawParams() {
  // CalcDrawParams below casts to this type without a check, so the two must change together.
  return std::make_unique<TdxBarApplicationMenuButtonControlDrawParams>(this);
}

void TdxBarApplicationMenuButtonControl::RepaintBar() {
  // The whole bar is repainted rather than this item alone; before the bar has a window handle the
  // call does nothing.
  if (Parent() && Parent()->HandleAllocated()) Parent()->Invalidate();
}

TdxBarItemViewStructure TdxBarApplicationMenuButtonControl::GetDefaultViewStructure() {
  return HasImage(GetViewSize()) ? TdxBarItemViewStructure(ivsIcon | ivsText) : ivsText;
}

void TdxBarApplicationMenuButtonControl::CalcDrawParams(bool AFull) {
  TdxBarButtonLikeControl::CalcDrawParams(AFull);
  // The painter gets the final width here: the item's own if it is not 0, else the one the base
  // works out.
  if (AFull) static_cast<TdxBarApplicationMenuButtonControlDrawParams*>(DrawParams())->ButtonWidth = GetLength();
}

// Outside an application menu window the painter draws the button without one.
void TdxBarApplicationMenuButtonControl::Draw(const TRect& ARect, TdxBarPaintType) {
  TdxBarPainter* painter = GetPainter();
  TcxCanvas* canvas = GetCanvas();
  if (painter && canvas)
    painter->AppMenuButtonDraw(dynamic_cast<TdxBarApplicationMenuControl*>(Parent()), canvas->Handle(), ARect);
}

int32_t TdxBarApplicationMenuButtonControl::GetLength() {
  TdxBarItem* item = GetItem();
  return item && item->Width() != 0 ? item->Width() : TdxBarButtonLikeControl::GetLength();
}
