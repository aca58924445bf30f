// The navigation helpers of a toolbar's caption buttons: the buttons as one
// child of the toolbar window, each button below it, and their keys and key
// tips. A button's rectangle is in the toolbar window's client coordinates.
#include <string>

#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/accessibility/dxBarAccessibility.h"
#include "ui/bars/windows/dxBarCaptionButtons.h"
#include "ui/bars/accessibility/dxBarNavigation.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxClasses.h"

using namespace win;

// ---------------------------------------------------------------- the buttons together

TdxBarCaptionButtons* TdxBarCaptionButtonsAccessibilityHelper::CaptionButtons() const {
  return IsOwnerObjectAlive() ? dynamic_cast<TdxBarCaptionButtons*>(OwnerObject()) : nullptr;
}

// Goes from the buttons object to its bar and on to the bar's control. A gap at any step gives
// null, which the methods below must expect.
TdxBarControl* TdxBarCaptionButtonsAccessibilityHelper::Toolbar() const {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  TdxBar* bar = buttons ? buttons->GetBar() : nullptr;
  return bar ? dynamic_cast<TdxBarControl*>(bar->GetControl()) : nullptr;
}

TCustomdxBarControl* TdxBarCaptionButtonsAccessibilityHelper::GetBarControl() { return Toolbar(); }

TdxBarManager* TdxBarCaptionButtonsAccessibilityHelper::GetOwnerBarManager() {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  TdxBar* bar = buttons ? buttons->GetBar() : nullptr;
  return bar ? bar->GetBarManager() : nullptr;
}

// Children run in the reverse of the buttons' own order: with three buttons, child 0 is item 2 and
// child 2 is item 0. An index outside 0 to Count() - 1 gives null.
TcxAccessibilityHelper* TdxBarCaptionButtonsAccessibilityHelper::ChildAt(int32_t AIndex) {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  if (!buttons || AIndex < 0 || AIndex >= buttons->Count()) return nullptr;
  return BarHelperOfObject(buttons->GetItem(buttons->Count() - 1 - AIndex));
}

int32_t TdxBarCaptionButtonsAccessibilityHelper::ChildTotal() {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  return buttons ? buttons->Count() : 0;
}

// Compares helpers through ChildAt, so the result is in the same reversed order and can be passed
// back to ChildAt. A null child skips the loop and gives -1.
int32_t TdxBarCaptionButtonsAccessibilityHelper::IndexOfChild(TcxAccessibilityHelper* AChild) {
  for (int32_t i = 0; AChild && i < ChildTotal(); ++i)
    if (ChildAt(i) == AChild) return i;
  return -1;
}

TcxAccessibilityHelper* TdxBarCaptionButtonsAccessibilityHelper::ParentHelper() { return BarHelperOfObject(Toolbar()); }

HWND TdxBarCaptionButtonsAccessibilityHelper::OwnerWindow() { return HandleOf(Toolbar()); }

// The buttons' rectangle is in the toolbar's client coordinates, so the toolbar control is needed
// to turn it into screen coordinates. With either object gone, or the helper not visible, the
// result is an empty rectangle.
void TdxBarCaptionButtonsAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  TdxBarControl* bar = Toolbar();
  ABounds = buttons && bar && IsVisible() ? ClientRectOnScreen(bar, buttons->GetBoundsRect()) : TRect();
}

// The group is hidden whenever the toolbar's helper is missing, is itself invisible or hides its
// children, and also when the buttons take up no area.
uint32_t TdxBarCaptionButtonsAccessibilityHelper::StateOf(int32_t) {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  auto* parent = dynamic_cast<TCustomdxBarControlAccessibilityHelper*>(GetParentHelper());
  if (!buttons || !parent || !parent->IsVisible() || parent->HidesChildren() || buttons->GetBoundsRect().IsEmpty())
    return STATE_SYSTEM_INVISIBLE;
  return 0;
}

// Recomputes the buttons' states from where the mouse is now. The cursor comes in screen
// coordinates and is converted first, because the button rectangles are in the toolbar's client
// coordinates.
void TdxBarCaptionButtonsAccessibilityHelper::UpdateButtonStates() {
  TdxBarCaptionButtons* buttons = CaptionButtons();
  TdxBarControl* bar = Toolbar();
  if (!buttons || !bar) return;
  POINT cursor{};
  GetCursorPos(&cursor);
  buttons->UpdateStates(bar->ScreenToClient(TPoint(cursor.X, cursor.Y)), false);
}

// The base call comes first, so that the states are worked out after the selection has been
// cleared.
void TdxBarCaptionButtonsAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper* ANext) {
  TdxBarAccessibilityHelper::ClearSelected(ANext);
  UpdateButtonStates();
}

// ---------------------------------------------------------------- one button

TdxBarCaptionButton* TdxBarCaptionButtonAccessibilityHelper::Button() const {
  return IsOwnerObjectAlive() ? dynamic_cast<TdxBarCaptionButton*>(OwnerObject()) : nullptr;
}

// Null when the parent helper is missing or of another class; the callers below then skip the
// refresh, report no manager or count the button as invisible.
TdxBarCaptionButtonsAccessibilityHelper* TdxBarCaptionButtonAccessibilityHelper::ButtonsHelper() {
  return dynamic_cast<TdxBarCaptionButtonsAccessibilityHelper*>(GetParentHelper());
}

TcxAccessibilityHelper* TdxBarCaptionButtonAccessibilityHelper::ParentHelper() {
  TdxBarCaptionButton* button = Button();
  return button ? BarHelperOfObject(button->GetCaptionButtons()) : nullptr;
}

TCustomdxBarControl* TdxBarCaptionButtonAccessibilityHelper::GetBarControl() {
  TdxBarCaptionButton* button = Button();
  return button ? button->GetBarControl() : nullptr;
}

// A button asks the group's helper for the manager, so it has none once that helper is gone.
TdxBarManager* TdxBarCaptionButtonAccessibilityHelper::GetOwnerBarManager() {
  TdxBarCaptionButtonsAccessibilityHelper* parent = ButtonsHelper();
  return parent ? parent->GetOwnerBarManager() : nullptr;
}

HWND TdxBarCaptionButtonAccessibilityHelper::OwnerWindow() { return HandleOf(GetBarControl()); }

void TdxBarCaptionButtonAccessibilityHelper::ScreenBoundsOf(int32_t, TRect& ABounds) {
  TdxBarCaptionButton* button = Button();
  TCustomdxBarControl* bar = GetBarControl();
  ABounds = button && bar && IsVisible() ? ClientRectOnScreen(bar, button->Rect()) : TRect();
}

// The toolbar's visibility is not tested here: it arrives through the group helper, whose own
// state depends on it. The button adds only the test that its rectangle is not empty.
uint32_t TdxBarCaptionButtonAccessibilityHelper::StateOf(int32_t) {
  TdxBarCaptionButton* button = Button();
  TdxBarCaptionButtonsAccessibilityHelper* parent = ButtonsHelper();
  if (!button || !parent || !parent->IsVisible() || button->Rect().IsEmpty()) return STATE_SYSTEM_INVISIBLE;
  return 0;
}

// Looks the button up at the moment of the click, so a call after the button has gone does
// nothing.
void TdxBarCaptionButtonAccessibilityHelper::Click() {
  if (TdxBarCaptionButton* button = Button()) button->Click();
}

// Returns true once the key is accepted, even if the bar has gone by then and nothing more is
// done. Escape closes the bar's level, and every other accepted key clicks the button.
bool TdxBarCaptionButtonAccessibilityHelper::ProcessNavKey(uint16_t& AKey) {
  if (!Button() || !AcceptsNavKey(AKey)) return false;
  TdxBarHelperKeeper keep(this);
  // Fetched before the selection is cleared, since the button may no longer lead to its bar
  // afterwards. The pointer may be stale by then, hence the IsLiveBarControl test before it is
  // used.
  TCustomdxBarControl* bar = GetBarControl();
  ClearSelected(nullptr);
  if (AKey == VK_ESCAPE) {
    if (bar && IsLiveBarControl(bar)) bar->CloseThisLevel();
  } else {
    Click();
  }
  return true;
}

bool TdxBarCaptionButtonAccessibilityHelper::AcceptsNavKey(uint16_t AKey) { return IsButtonKey(AKey); }

// The group redraws its states after the base call, so that they take the new selection into
// account.
void TdxBarCaptionButtonAccessibilityHelper::MakeSelected(bool ASetFocus) {
  TdxBarAccessibilityHelper::MakeSelected(ASetFocus);
  if (TdxBarCaptionButtonsAccessibilityHelper* parent = ButtonsHelper()) parent->UpdateButtonStates();
}

void TdxBarCaptionButtonAccessibilityHelper::ClearSelected(IdxBarAccessibilityHelper* ANext) {
  TdxBarAccessibilityHelper::ClearSelected(ANext);
  if (TdxBarCaptionButtonsAccessibilityHelper* parent = ButtonsHelper()) parent->UpdateButtonStates();
}

std::string TdxBarCaptionButtonAccessibilityHelper::GetAssignedKeyTip() {
  TdxBarCaptionButton* button = Button();
  return button ? button->KeyTip() : std::string();
}

// The tip is centred on the button, while its height comes from the toolbar's key-tip row, so that
// it lines up with the toolbar's other tips. A button from 100 to 120 on screen gives a base X of
// 110.
void TdxBarCaptionButtonAccessibilityHelper::GetKeyTipInfo(TdxBarKeyTipInfo& AInfo) {
  TdxBarAccessibilityHelper::GetKeyTipInfo(AInfo);
  TdxBarCaptionButton* button = Button();
  if (!button) return;
  if (AInfo.Visible) {
    const TRect r = BoundsOnScreen();
    AInfo.BasePoint.X = r.Left + r.Width() / 2;
    if (auto* toolbar = dynamic_cast<TdxBarControlAccessibilityHelper*>(BarHelperOfObject(GetBarControl())))
      toolbar->GetKeyTipRowPosition(AInfo.BasePoint.Y, AInfo.VertAlign);
    AInfo.HorzAlign = 2;
  }
  // Set for tips without a label too, because key matching runs a tip's handler only when the tip
  // is enabled.
  AInfo.Enabled = button->Enabled();
}

// Keyboard mode ends before the click, so the button's action starts with the key tips and the
// selection already gone.
void TdxBarCaptionButtonAccessibilityHelper::ExecuteKeyTip() {
  TdxBarHelperKeeper keep(this);
  if (TdxBarNavigationController* nav = Navigation()) nav->EndKeyboardMode();
  Click();
}

// ---------------------------------------------------------------- the owners name their helpers

TClass TdxBarCaptionButton::GetAccessibilityHelperClass() {
  return TdxBarCaptionButtonAccessibilityHelper::StaticClass();
}

TClass TdxBarCaptionButtons::GetAccessibilityHelperClass() {
  return TdxBarCaptionButtonsAccessibilityHelper::StaticClass();
}
