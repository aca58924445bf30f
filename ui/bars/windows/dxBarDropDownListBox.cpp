/*
 * Runs the drop-down list of a string combo, from its window setup to handing over the choice.
 * While the list is open, Click passes the current entry to the combo's control as a local index,
 * and the combo item itself stays unchanged. Releasing the button on the list closes the bar
 * window and sets the item's index. A release that comes while the list still waits for capture
 * belongs to the press on the combo and chooses nothing. The frame needs two handlers to agree:
 * WM_NCCALCSIZE reserves the border that WM_NCPAINT draws.
 */
#include "ui/bars/windows/dxBarDropDownListBox.h"

#include "platform/gdi/gdi.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxControls.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace win;

// ---------------------------------------------------------------- list box

TdxBarDropDownListBox::TdxBarDropDownListBox(TComponent* AOwner) : TCustomListBox(AOwner) {
  SetBorderStyle(bsNone);
  SetStyle(lbOwnerDrawVariable);
  SetVisible(false);
}

void TdxBarDropDownListBox::CreateParams(TCreateParams& Params) {
  TCustomListBox::CreateParams(Params);
  Params.ExStyle = WS_EX_TOPMOST | WS_EX_TOOLWINDOW;
  Params.WindowClassStyle |= CS_SAVEBITS;
}

void TdxBarDropDownListBox::CreateWnd() {
  TCustomListBox::CreateWnd();
  // Top-level, so the bar window that holds the combo does not clip it.
  win::SetParent(Handle(), nullptr);
  // The message goes straight to the default handler, so the native list box behaves as if focused
  // while the real keyboard focus stays where it is.
  TMessage m{WM_SETFOCUS, 0, 0};
  DefaultHandler(m);
}

TdxBarPainter* TdxBarDropDownListBox::Painter() const {
  auto* bar = dynamic_cast<TCustomdxBarControl*>(Parent());
  return bar ? bar->Painter() : nullptr;
}

int32_t TdxBarDropDownListBox::BorderSize() const {
  TdxBarPainter* p = Painter();
  return p ? p->DropDownBorderSize() : 0;
}

void TdxBarDropDownListBox::Click() {
  // Without a selected entry or a combo there is nothing to pass on.
  if (ItemIndex() < 0 || !combo_) return;
  if (TdxBarItemLink* link = combo_->GetActiveLink())
    if (auto* control = dynamic_cast<TdxBarComboControl*>(link->Control())) control->SetLocalItemIndex(ItemIndex());
}

void TdxBarDropDownListBox::KeyDown(WORD& Key, TShiftState Shift) {
  // The first arrow key moves on from the first visible entry.
  if (ItemIndex() == -1 && Items()->Count() > 0) SetItemIndex(TopIndex());
  TCustomListBox::KeyDown(Key, Shift);
}

void TdxBarDropDownListBox::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  // The wait ends here only when the list really holds the capture and the mouse has entered its
  // client area; until then the list starts no drag selection.
  if (waitingForCapture_ && HandleAllocated() && GetCapture() == Handle() && ClientRect().Contains({X, Y})) {
    waitingForCapture_ = false;
    // The list's own button-down handling starts its drag selection as if
    // the button had gone down here.
    TMessage down{WM_LBUTTONDOWN, 0, MAKELPARAM(WORD(X), WORD(Y))};
    // Handling the simulated press can free the list, so the token is checked before any member is
    // touched again.
    auto alive = AliveToken();
    TCustomListBox::Dispatch(down);
    if (alive.expired()) return;
  }
  TCustomListBox::MouseMove(Shift, X, Y);
  // The selection follows the mouse without a button press. A point below the last entry yields no
  // valid index and leaves the selection as it was.
  const int32_t i = ItemAtPos({X, Y}, true);
  if (i >= 0 && i < Items()->Count()) SetItemIndex(i);
}

void TdxBarDropDownListBox::WMLButtonUpHandler(TMessage& m) {
  // The inherited handling gives the capture up, which ends the wait; what
  // counts is whether the button went down on the combo.
  const bool waiting = waitingForCapture_;
  auto alive = AliveToken();
  TCustomListBox::Dispatch(m);
  if (alive.expired()) return;
  // The button came up before the mouse reached the list, as in a plain click on the combo: the
  // capture is dropped and the list stays open for a later choice.
  if (waiting) {
    waitingForCapture_ = false;
    ReleaseCapture();
    return;
  }
  if (!combo_) return;
  // The index is read before the bar window closes and handed to the combo last. With no entry
  // selected the window still closes, but the combo keeps its index.
  const int32_t i = ItemIndex();
  if (TdxBarItemLink* link = combo_->GetActiveLink()) {
    TdxBarItemLink* source = link->GetSourceLink();
    source->MarkUsed();
    if (TdxBarManager* manager = source->GetBarManager()) manager->CloseActiveBarWindow();
  }
  if (i >= 0) combo_->SetItemIndex(i);
}

void TdxBarDropDownListBox::WMNCPaintHandler(TMessage& m) {
  TCustomListBox::Dispatch(m);
  TdxBarPainter* painter = Painter();
  if (!painter || !HandleAllocated()) return;
  TRect r = GetControlWindowRect(this);
  // A window DC has its origin at the window's corner, so the rectangle is moved to (0, 0).
  r = {0, 0, r.Width(), r.Height()};
  const int32_t b = painter->DropDownBorderSize();
  HDC dc = GetWindowDC(Handle());
  TcxPaintCanvas* canvas = PaintCanvas();
  canvas->BeginPaint(dc);
  try {
    // Keeps the border painter off the client area, which the entries paint themselves.
    canvas->ExcludeClipRect({r.Left + b, r.Top + b, r.Right - b, r.Bottom - b});
    painter->DropDownDrawBorder(dc, Color(), r);
  } catch (...) {
    canvas->EndPaint();
    ReleaseDC(Handle(), dc);
    throw;
  }
  canvas->EndPaint();
  ReleaseDC(Handle(), dc);
}

void TdxBarDropDownListBox::Dispatch(TMessage& message) {
  switch (message.Msg) {
    case WM_CAPTURECHANGED:
      TCustomListBox::Dispatch(message);
      // Whoever takes the capture ends the gesture begun on the combo, so a later release counts
      // as a choice.
      waitingForCapture_ = false;
      return;
    case WM_ERASEBKGND:
      // The owner-drawn entries cover the client area.
      message.Result = 1;
      return;
    case WM_LBUTTONUP: WMLButtonUpHandler(message); return;
    case WM_NCCALCSIZE: {
      TCustomListBox::Dispatch(message);
      // With a nonzero WParam, LParam points to NCCALCSIZE_PARAMS, whose first rectangle is the
      // one to shrink; otherwise it points to a single RECT.
      RECT* r = message.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(message.LParam)->rgrc[0]
                               : reinterpret_cast<RECT*>(message.LParam);
      if (r) {
        // With a border of 1, a proposed (0, 0, 100, 80) becomes the client area (1, 1, 99, 79).
        // Without a painter the border is 0 and nothing changes.
        const int32_t b = BorderSize();
        *r = {r->Left + b, r->Top + b, r->Right - b, r->Bottom - b};
      }
      return;
    }
    case WM_NCPAINT: WMNCPaintHandler(message); return;
  }
  TCustomListBox::Dispatch(message);
}
