/*
 * Ties a button's pressed state to an attached popup menu. A left press goes through MouseDown to
 * ChangePressed, which repaints and opens the menu; the menu's OnCloseUp comes back through
 * MenuClosedUp and releases the button. pressed_ guards both directions, so a repeated press or a
 * late close-up does nothing. clickConsumed_ carries one fact from the close-up to the next
 * MouseDown, so the close-up has to run first for that press to be swallowed. The menu is not
 * owned: free notification and the destructor cut the tie whichever side goes first.
 */
#include "ui/bars/manager/dxBarCheckableButton.h"

#include "platform/gdi/edge.h"
#include "platform/gdi/text.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/windows/dxBarPopupMenu.h"

TCheckableButton::TCheckableButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  TControlStyle style = ControlStyle();
  style.Exclude(csCaptureMouse);
  SetControlStyle(style);
}

TCheckableButton::~TCheckableButton() {
  if (popupMenu_) {
    popupMenu_->OnCloseUp = nullptr;
    popupMenu_->RemoveFreeNotification(this);
  }
}

void TCheckableButton::AttachPopupMenu(TdxBarPopupMenu* AMenu) {
  if (popupMenu_) {
    popupMenu_->OnCloseUp = nullptr;
    popupMenu_->RemoveFreeNotification(this);
  }
  popupMenu_ = AMenu;
  if (!popupMenu_) return;
  popupMenu_->FreeNotification(this);
  popupMenu_->OnCloseUp = [this](TObject* Sender) { MenuClosedUp(Sender); };
}

void TCheckableButton::Notification(TComponent* AComponent, TOperation Operation) {
  TGraphicControl::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == popupMenu_) popupMenu_ = nullptr;
}

void TCheckableButton::ChangePressed(bool Value) {
  if (pressed_ == Value) return;
  pressed_ = Value;
  Repaint();
  if (!pressed_ || !popupMenu_) return;
  // pressed_ is set and painted before the menu opens, so a close-up that arrives while PopupEx is
  // still running finds the button pressed and can release it.
  const TPoint corner = ClientToScreen(TPoint(0, Height()));
  popupMenu_->PopupEx(corner.X, corner.Y, 0, Height(), true, nullptr, true, nullptr);
}

bool TCheckableButton::CursorInside() {
  win::POINT p{};
  win::GetCursorPos(&p);
  const TPoint local = ScreenToClient(TPoint(p.X, p.Y));
  return local.X >= 0 && local.Y >= 0 && local.X < Width() && local.Y < Height();
}

void TCheckableButton::MenuClosedUp(TObject*) {
  if (!pressed_) return;
  // The high bit means the left mouse button is down at this moment. Closing by keyboard, or by a
  // press elsewhere, leaves the mark off, and the next press opens the menu.
  clickConsumed_ = (win::GetAsyncKeyState(win::VK_LBUTTON) & 0x8000) != 0 && CursorInside();
  ChangePressed(false);
}

void TCheckableButton::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  if (clickConsumed_) {
    clickConsumed_ = false;
    return;
  }
  if (Button == mbLeft) ChangePressed(true);
}

void TCheckableButton::Dispatch(TMessage& m) {
  TGraphicControl::Dispatch(m);
  if (m.Msg == CM_MOUSEENTER || m.Msg == CM_MOUSELEAVE) Repaint();
}

void TCheckableButton::Paint() {
  TCanvas* c = Canvas();
  TRect r = ClientRect();
  TCustomForm* form = GetParentForm();
  if ((CursorInside() && form && form->Active()) || pressed_) {
    win::RECT edge = r;
    win::DrawEdge(c->Handle(), &edge, pressed_ ? win::BDR_SUNKENOUTER : win::BDR_RAISEDINNER, win::BF_RECT);
  }
  r.Inflate(-1, -1);
  if (pressed_) r.Offset(1, 1);
  c->Font()->Assign(Font());
  c->Font()->SetColor(clBtnText);
  c->Brush()->SetStyle(bsClear);
  win::RECT text = r;
  win::DrawText(c->Handle(), Caption(), -1, &text,
                win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE | win::DT_NOCLIP);
  c->Brush()->SetStyle(bsSolid);
}
