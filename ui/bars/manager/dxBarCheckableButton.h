// The Customize dialog's "Modify" buttons in the form designer: a flat button
// that stays pressed while its popup menu is open below it. The press that
// closes the menu is consumed, so it does not open the menu again.
#pragma once

#include <cstdint>

#include "platform/vcl/controls.h"

class TdxBarPopupMenu;

class TCheckableButton : public TGraphicControl {
  DX_COMPONENT_CLASS(TCheckableButton, TGraphicControl)
public:
  explicit TCheckableButton(TComponent* AOwner);
  ~TCheckableButton() override;

  bool Pressed() const { return pressed_; }
  // Pressing opens the menu with its top-left corner at the button's bottom left.
  void ChangePressed(bool Value);
  void AttachPopupMenu(TdxBarPopupMenu* AMenu);
  TdxBarPopupMenu* PopupMenu() const { return popupMenu_; }
  // The menu's close-up: a press on the button that closed it is consumed.
  void MenuClosedUp(TObject* Sender);

protected:
  void Dispatch(TMessage& message) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  void Paint() override;

private:
  bool CursorInside();

  TdxBarPopupMenu* popupMenu_ = nullptr;
  bool pressed_ = false;
  bool clickConsumed_ = false;
};
