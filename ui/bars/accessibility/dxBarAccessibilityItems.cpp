// The navigation helpers of item controls: the control's place in its bar
// window's tree, selection by keyboard, and what its key tip does.
#include <string>

#include "platform/rtl/scopeexit.h"
#include "platform/rtl/sysutils.h"
#include "platform/rtl/text.h"
#include "platform/vcl/controls.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/windows/dxBarButtonControls.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarViewInfo.h"
#include "ui/lookandfeel/cxClasses.h"

using namespace win;

namespace {

using TWeakLink = TcxScopedObjectLink;

// Ctrl+A to Ctrl+Z.
constexpr TShortCut kFirstCtrlLetter = 16449, kLastCtrlLetter = 16474;

// The last code point of AText.
std::string LastCharacter(const std::string& AText) {
  // `last` trails `pos` by one code point, so it ends on the start of the final one even when that
  // takes several bytes. "Ctrl+C" gives "C", and empty text gives empty text.
  size_t pos = 0, last = 0;
  while (pos < AText.size()) {
    last = pos;
    Utf8NextCodePoint(AText, pos);
  }
  return AText.substr(last);
}

// The code point at the 1-based character position APos of AText.
std::string CharacterAt(const std::string& AText, int32_t APos) {
  // Moves APos - 1 code points forward: for "Save" and position 3 it steps over "S" and "a" and
  // returns "v". A position past the end gives an empty string.
  size_t pos = 0;
  for (int32_t n = 1; n < APos && pos < AText.size(); ++n) Utf8NextCodePoint(AText, pos);
  if (pos >= AText.size()) return {};
  size_t end = pos;
  Utf8NextCodePoint(AText, end);
  return AText.substr(pos, end - pos);
}

}  // namespace

// ---------------------------------------------------------------- item controls

TdxBarItemControl* TdxBarItemControlAccessibilityHelper::ItemControl() const {
  return IsOwnerObjectAlive() ? dynamic_cast<TdxBarItemControl*>(OwnerObject()) : nullptr;
}

// The bar window is the control's parent. The window handle, the screen bounds and the parent
// helper are all reached through it, so they go missing together with the control.
TCustomdxBarControl* TdxBarItemControlAccessibilityHelper::GetBarControl() {
  TdxBarItemControl* control = ItemControl();
  return control ? control->Parent() : nullptr;
}

TdxBarManager* TdxBarItemControlAccessibilityHelper::GetOwnerBarManager() {
  TdxBarItemControl* control = ItemControl();
  return control ? control->GetBarManager() : nullptr;
}

TcxAccessibilityHelper* TdxBarItemControlAccessibilityHelper::ParentHelper() {
  return BarHelperOfObject(GetBarControl());
}

// The parent helper seen as a bar window's helper, or null if it is of another class. Visibility,
// neighbours, unhandled keys and key-tip positions are all asked of it.
TCustomdxBarControlAccessibilityHelper* TdxBarItemControlAccessibilityHelper::ParentBarHelper() {
  return dynamic_cast<TCustomdxBarControlAccessibilityHelper*>(GetParentHelper());
}

HWND TdxBarItemControlAccessibilityHelper::OwnerWindow() { return HandleOf(GetBarControl()); }

// The control's place comes from its view info, in the bar's client coordinates. An invisible
// control gives an empty rectangle, not its last position.
void TdxBarItemControlAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) {
  TdxBarItemControl* control = ItemControl();
  TCustomdxBarControl* bar = GetBarControl();
  if (!control || !bar || !IsVisible()) {
    ABounds = TRect();
    return;
  }
  ABounds = ClientRectOnScreen(bar, control->ViewInfo()->Bounds());
}

// Depends on the bar alone: the control is invisible when its bar is missing, invisible or hiding
// its children. Whether the control itself can be selected is a separate test in IsSelectable.
uint32_t TdxBarItemControlAccessibilityHelper::StateOf(int32_t) {
  TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper();
  return parent && parent->IsVisible() && !parent->HidesChildren() ? 0 : STATE_SYSTEM_INVISIBLE;
}

bool TdxBarItemControlAccessibilityHelper::IsSelectable() {
  TdxBarItemControl* control = ItemControl();
  return control && IsVisible() && control->CanSelect();
}

// The control does not know the layout around it, so the bar's helper finds the neighbour. The
// direction is the number the navigation controller makes from an arrow key: 0 left, 1 up, 2
// right, 3 down.
TdxBarAccessibilityHelper* TdxBarItemControlAccessibilityHelper::GetNeighbour(int32_t ADirection) {
  TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper();
  TdxBarItemControl* control = ItemControl();
  return parent && control ? parent->GetNeighbourOfControl(control, ADirection) : nullptr;
}

// A key the control leaves unhandled goes on to its bar. AKey is passed by reference, so the bar
// sees any change made by the first call. The parent is looked up only after that call, when the
// control may have gone.
bool TdxBarItemControlAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  TdxBarHelperKeeper keep(this);
  if (TdxBarAccessibilityHelper::ProcessNavKey(AKey)) return true;
  TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper();
  return parent && parent->ProcessNavKey(AKey);
}

void TdxBarItemControlAccessibilityHelper::MakeSelected(bool ASetFocus) {
  TdxBarItemControl* control = ItemControl();
  TCustomdxBarControl* bar = GetBarControl();
  if (!control || !bar) return;
  // Selecting can run code that destroys the control or its window, so both are watched and tested
  // again before the control is pressed.
  TWeakLink controlAlive(control);
  TWeakLink barAlive(bar);
  // A bar that is already active only moves its selection. An inactive one has to enter keyboard
  // mode, and starts there with this control.
  if (bar->IsActive())
    bar->SelectControl(control);
  else
    bar->ActivateKeyboardMode(control);
  if (!controlAlive.Alive() || !barAlive.Alive()) return;
  // Bit 2 of the behaviour flags: only Tab presses such a control, arrows merely select it.
  if (control->ActivatesOnKeyboardSelect() && (ASetFocus || !(bar->GetBehaviorFlags() & 0x4))) control->PressAndClick();
}

// ANext decides how much is undone. If it is a control in the same window, the bar keeps its
// selection for the next control to take over. If it is null, or lies elsewhere, the bar is told
// to release its selection.
void TdxBarItemControlAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper* ANext) {
  TdxBarItemControl* control = ItemControl();
  TdxBarAccessibilityHelper::ClearSelected(ANext);
  if (!control) return;
  // Within one window the next selection replaces this one there.
  if (auto* next = dynamic_cast<TdxBarItemControlAccessibilityHelper*>(ANext))
    if (next->ItemControl() && next->ItemControl()->Parent() == control->Parent()) return;
  if (TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper()) parent->ReleaseSelection();
}

std::string TdxBarItemControlAccessibilityHelper::GetAssignedKeyTip() {
  TdxBarItemControl* control = ItemControl();
  TdxBarItem* item = control ? control->GetItem() : nullptr;
  return item ? item->KeyTip() : std::string();
}

// Tries three sources in turn: the letter of a Ctrl shortcut, the caption's accelerator, and last
// the fixed "Y". A control with Ctrl+C gets "C" even if its caption marks another letter.
std::string TdxBarItemControlAccessibilityHelper::GetDefaultKeyTip() {
  TdxBarItemControl* control = ItemControl();
  if (!control) return {};
  const TShortCut shortCut = control->GetShortCut();
  if (shortCut >= kFirstCtrlLetter && shortCut <= kLastCtrlLetter) return LastCharacter(ShortCutToText(shortCut));
  std::string caption = control->GetCaption();
  // The position is 1-based, so zero or less means that the caption has no accelerator.
  if (const int32_t pos = FindAcceleratorPos(caption, false); pos > 0) {
    const std::string accelerator = CharacterAt(caption, pos);
    if (!accelerator.empty()) return AnsiUpperCase(accelerator);
  }
  return "Y";
}

// A tip with a label needs only its position, which the bar works out. A tip without one gets a
// different handler, which may pass the key on to the matching control of a linked bar.
void TdxBarItemControlAccessibilityHelper::GetKeyTipInfo(TdxBarKeyTipInfo& AInfo) {
  TdxBarAccessibilityHelper::GetKeyTipInfo(AInfo);
  TdxBarItemControl* control = ItemControl();
  if (!control) return;
  if (AInfo.Visible) {
    if (TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper())
      parent->GetKeyTipPosition(control, AInfo.BasePoint, AInfo.VertAlign, AInfo.HorzAlign);
  } else {
    AInfo.ExecuteProc = KeyTipHandler([](TdxBarAccessibilityHelper* AHelper) {
      static_cast<TdxBarItemControlAccessibilityHelper*>(AHelper)->ExecuteLinkedKeyTip();
    });
  }
  AInfo.Enabled = control->GetEnabled();
}

// Runs the key tip of the control at the same index in the linked bar: index 3 here runs index 3
// there. This relies on both bars listing their controls in the same order. Without a linked
// control the helper runs its own tip.
void TdxBarItemControlAccessibilityHelper::ExecuteLinkedKeyTip() {
  TdxBarItemControl* control = ItemControl();
  TCustomdxBarControlAccessibilityHelper* parent = ParentBarHelper();
  if (control && parent && UsesLinkedControl()) {
    auto* linked = dynamic_cast<TCustomdxBarControlAccessibilityHelper*>(parent->GetLinkedBarHelper());
    TCustomdxBarControl* linkedBar = linked ? linked->GetBarWindow() : nullptr;
    const int32_t index = control->Parent()->ViewInfo()->IndexOfItemControl(control);
    // With no counterpart in the linked bar the key does nothing; it does not fall back to this
    // control.
    if (!linkedBar || index < 0 || index >= linkedBar->ViewInfo()->ItemControlInfoCount()) return;
    if (TdxBarAccessibilityHelper* other =
            HelperOfItemControl(linkedBar->ViewInfo()->ItemControlInfoAt(index)->Control()))
      other->ExecuteKeyTip();
    return;
  }
  ExecuteKeyTip();
}

// ---------------------------------------------------------------- button-like controls

void TdxBarButtonLikeControlAccessibilityHelper::ClickControl() {
  TdxBarHelperKeeper keep(this);
  // Keyboard mode ends before the item is looked up, because clearing the selection may destroy
  // the control. ItemControl() then gives null and the click is dropped.
  if (TdxBarNavigationController* nav = Navigation()) nav->EndKeyboardMode();
  TdxBarItemControl* control = ItemControl();
  TdxBarItem* item = control ? control->GetItem() : nullptr;
  if (!item) return;
  // A click from a key tip must not leave a check button held down.
  TWeakLink itemAlive(item);
  // The setting is changed on the item just for this click. It is put back on every way out, an
  // exception included, but only if the item has survived its own click.
  const bool unclick = item->UnclickAfterDoing();
  item->SetUnclickAfterDoing(false);
  TScopeExit restore([&] {
    if (itemAlive.Alive()) item->SetUnclickAfterDoing(unclick);
  });
  control->ControlClick(false);
}

// A plain button is clicked. One with a drop-down is selected and opened, and the key tips then
// move to the window that opened, so the user can go on typing there.
void TdxBarButtonLikeControlAccessibilityHelper::ExecuteKeyTip() {
  TdxBarNavigationController* nav = Navigation();
  if (!nav) return;
  TdxBarHelperKeeper keep(this);
  if (!OpensDropDown()) {
    ClickControl();
    return;
  }
  nav->MoveSelection(false, this, nullptr);
  // Selecting may have destroyed the control, so that is tested before opening. If nothing dropped
  // down, the key-tip scope stays as it was.
  if (!IsOwnerObjectAlive() || !OpenDropDown()) return;
  // The drop-down's own key tips take over.
  if (TCustomdxBarControl* bar = CurrentBarControl()) nav->SetKeyTipScope(bar->GetIAccessibilityHelper(), {});
}

// Only the two drop-down styles open something; a button of any other style is clicked by
// ExecuteKeyTip.
bool TdxBarButtonControlAccessibilityHelper::OpensDropDown() {
  auto* control = dynamic_cast<TdxBarButtonControl*>(ItemControl());
  TdxBarButton* button = control ? control->Button() : nullptr;
  return button && (button->ButtonStyle() == bsDropDown || button->ButtonStyle() == bsCheckedDropDown);
}

// Reports whether the drop-down is open afterwards. Entering menu mode can destroy the control, so
// the link has to be tested before IsDroppedDown is called.
bool TdxBarButtonLikeControlAccessibilityHelper::DropDownInMenuMode(bool AByKey) {
  auto* control = dynamic_cast<TdxBarButtonLikeControl*>(ItemControl());
  if (!control) return false;
  TWeakLink alive(control);
  control->EnterMenuMode(AByKey);
  return alive.Alive() && control->IsDroppedDown();
}

bool TdxBarButtonControlAccessibilityHelper::OpenDropDown() { return DropDownInMenuMode(true); }

bool TdxBarSubItemControlAccessibilityHelper::OpenDropDown() { return DropDownInMenuMode(true); }

// ---------------------------------------------------------------- window-hosting controls

void TdxBarWinControlAccessibilityHelper::ExecuteKeyTip() {
  TdxBarNavigationController* nav = Navigation();
  if (!nav) return;
  TdxBarHelperKeeper keep(this);
  // Must come before the selection: EndKeyboardMode unselects whatever is selected, and would undo
  // the move if it ran after it.
  nav->EndKeyboardMode();
  // Selecting the control enters its edit window.
  if (IsOwnerObjectAlive()) nav->MoveSelection(false, this, nullptr);
}

// ---------------------------------------------------------------- the controls name their helpers

IdxBarAccessibilityHelper* TdxBarItemControl::GetIAccessibilityHelper() {
  // The class comes from a virtual call, so each kind of control gets its own helper through this
  // one method. A new control class only has to override GetAccessibilityHelperClass.
  return accessibilityHelper_.Acquire(GetAccessibilityHelperClass(), this);
}

TClass TdxBarItemControl::GetAccessibilityHelperClass() { return TdxBarItemControlAccessibilityHelper::StaticClass(); }

TClass TdxBarButtonLikeControl::GetAccessibilityHelperClass() {
  return TdxBarButtonLikeControlAccessibilityHelper::StaticClass();
}

TClass TdxBarButtonControl::GetAccessibilityHelperClass() {
  return TdxBarButtonControlAccessibilityHelper::StaticClass();
}

TClass TdxBarSubItemControl::GetAccessibilityHelperClass() {
  return TdxBarSubItemControlAccessibilityHelper::StaticClass();
}
