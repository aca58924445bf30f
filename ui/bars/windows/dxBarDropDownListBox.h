// The list that drops down below a combo item of a toolbar or menu: a
// borderless top-level tool window whose frame the bar painter draws, that
// tracks the mouse like a menu and hands the chosen entry back to the combo.
//
// The combo captures the mouse for the list when it drops it down while the
// button is still held on the combo ("waiting for capture"); moving into the
// list then starts the list's own drag selection, so press, drag and release
// choose an entry in one gesture.
#pragma once

#include <cstdint>

#include "platform/vcl/stdctrls.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarItems.h"

class TdxBarCustomCombo;

class TdxBarDropDownListBox : public TCustomListBox {
  DX_COMPONENT_CLASS(TdxBarDropDownListBox, TCustomListBox)
public:
  // Hidden, borderless, owner-drawn with entries of their own heights.
  explicit TdxBarDropDownListBox(TComponent* AOwner);

  // Not owned; set by the combo right after construction. Null: the list
  // chooses nothing.
  TdxBarCustomCombo* Combo() const { return combo_; }
  void SetCombo(TdxBarCustomCombo* Value) { combo_ = Value; }
  bool WaitingForCapture() const { return waitingForCapture_; }
  void SetWaitingForCapture(bool Value) { waitingForCapture_ = Value; }
  // The keyboard focus stays with the form.
  bool CanFocus() override { return false; }

protected:
  void CreateParams(TCreateParams& Params) override;
  // Makes the window top-level once it exists.
  void CreateWnd() override;
  void Click() override;
  void KeyDown(win::WORD& Key, TShiftState Shift) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void Dispatch(TMessage& message) override;
  // The painter of the Parent bar window; null without one (no frame then).
  TdxBarPainter* Painter() const;

private:
  void WMLButtonUpHandler(TMessage& m);
  void WMNCPaintHandler(TMessage& m);
  int32_t BorderSize() const;

  TdxBarCustomCombo* combo_ = nullptr;
  bool waitingForCapture_ = false;
};
