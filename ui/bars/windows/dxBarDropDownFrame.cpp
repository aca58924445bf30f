/*
 * Computes and paints the non-client area of a drop-down window. The metric functions turn three
 * system sizes into a panel height and a close button size. DrawDropDownWindowFrame then works in
 * window coordinates: it derives the border and panel from the gap between window and client area,
 * paints the grip and the button, and fills what remains of the panel. Each painted part is taken
 * out of the clip region first, so the closing fill cannot cover it. The grip and button boxes go
 * back to the caller in screen coordinates.
 */
#include "ui/bars/windows/dxBarDropDownFrame.h"

#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace {

bool GripLeft(TdxCorner c) { return c == coTopLeft || c == coBottomLeft; }
bool PanelAbove(TdxCorner c) { return c == coTopLeft || c == coTopRight; }

void FillFace(win::HDC dc, const TRect& r) {
  if (r.IsEmpty()) return;
  const win::RECT rc = r;
  win::FillRect(dc, &rc, win::GetSysColorBrush(win::COLOR_BTNFACE));
}

// The close button in the panel r; r comes back as the button's box.
void PaintCloseButton(TcxCanvas* c, TRect& r, TdxCorner corner, bool flat, bool highlighted, bool pushed,
                      const TdxDropDownMetrics& metrics) {
  // The size depends on the height of the whole panel passed in, so r must still be the full panel
  // here and is narrowed to the button's box afterwards.
  const int32_t size = DropDownCloseButtonSize(r.Height(), metrics);
  if (size <= 0) {
    r = TRect();
    return;
  }
  // The box sits at the end opposite the grip and is four pixels wider than the button, which
  // leaves two pixels on either side once the button is centred.
  if (GripLeft(corner)) r.Left = r.Right - size - 4;
  else r.Right = r.Left + size + 4;
  TRect button(r.Left + (r.Width() - size) / 2, r.Top + (r.Height() - size) / 2, 0, 0);
  // A panel below the client area has its separating line along the top, so the button moves one
  // pixel down, away from that line.
  if (!PanelAbove(corner)) ++button.Top;
  button.Right = button.Left + size;
  button.Bottom = button.Top + size;
  win::RECT rc = button;
  win::DrawFrameControl(c->Handle(), &rc, win::DFC_CAPTION,
                        win::DFCS_CAPTIONCLOSE | win::DFCS_FLAT | (pushed && !flat ? win::DFCS_PUSHED : 0));
  if (!highlighted || flat) c->FrameRect(button, clBtnFace);
  else c->DrawEdge(button, pushed, pushed);
  // A second ring one pixel further in is painted in the face colour, over what DrawFrameControl
  // drew there.
  button.Inflate(-1, -1);
  if (!button.IsEmpty()) c->FrameRect(button, clBtnFace);
}

// Begins painting on the window's whole DC and undoes it on every way out.
class TWindowPaint {
public:
  explicit TWindowPaint(win::HWND wnd) : wnd_(wnd), dc_(win::GetWindowDC(wnd)) {
    if (dc_ && PaintCanvas()) {
      PaintCanvas()->BeginPaint(dc_);
      began_ = true;
    }
  }
  ~TWindowPaint() {
    // The canvas has to let go of the DC before the DC is released, and EndPaint runs only if
    // BeginPaint did.
    if (began_) PaintCanvas()->EndPaint();
    if (dc_) win::ReleaseDC(wnd_, dc_);
  }
  TWindowPaint(const TWindowPaint&) = delete;
  TWindowPaint& operator=(const TWindowPaint&) = delete;
  // Null when there is nothing to paint on.
  win::HDC DC() const { return began_ ? dc_ : nullptr; }

private:
  win::HWND wnd_;
  win::HDC dc_;
  bool began_ = false;
};

}  // namespace

TdxDropDownMetrics SystemDropDownMetrics() {
  return {win::GetSystemMetrics(win::SM_CYHSCROLL), win::GetSystemMetrics(win::SM_CYSIZE),
          win::GetSystemMetrics(win::SM_CXSIZE)};
}

int32_t DropDownPanelHeight(const TdxDropDownMetrics& metrics) {
  const int32_t h = metrics.CYHScroll;
  // This equals the larger of h + 2 and CYSize, plus one. With h = 17, a CYSize of 18 gives 20 and
  // a CYSize of 22 gives 23.
  return h + 2 < metrics.CYSize ? metrics.CYSize + 1 : h + 3;
}

int32_t DropDownPanelHeight() { return DropDownPanelHeight(SystemDropDownMetrics()); }

int32_t DropDownCloseButtonSize(int32_t panelHeight, const TdxDropDownMetrics& metrics) {
  // Two pixels stay free above and below. A panel of 20 with CXSize 36 gives 16, made odd as 15; a
  // panel of 4 or less ends at 0.
  int32_t size = std::min(metrics.CXSize, panelHeight - 4);
  if (size % 2 == 0) --size;
  return std::max(size, 0);
}

TdxCorner DropDownGripCorner(const TRect& ControlRect, const TRect& WindowRect) {
  const bool below = ControlRect.Bottom < WindowRect.Bottom, right = ControlRect.Left < WindowRect.Right;
  if (below) return right ? coBottomRight : coBottomLeft;
  return right ? coTopRight : coTopLeft;
}

void PaintSizeGrip(win::HDC DC, TRect& Rect, TdxCorner Corner) {
  // The incoming rectangle is kept because Rect is first cut to the full grip size, which can
  // reach past a small panel, and is then clamped back to it.
  const TRect given = Rect;
  const int32_t w = win::GetSystemMetrics(win::SM_CXVSCROLL), h = win::GetSystemMetrics(win::SM_CYHSCROLL);
  if (GripLeft(Corner)) Rect.Right = Rect.Left + w;
  else Rect.Left = Rect.Right - w;
  if (PanelAbove(Corner)) Rect.Bottom = Rect.Top + h;
  else Rect.Top = Rect.Bottom - h;
  // A panel smaller than the grip keeps it inside.
  Rect = TRect(std::max(Rect.Left, given.Left), std::max(Rect.Top, given.Top), std::min(Rect.Right, given.Right),
               std::min(Rect.Bottom, given.Bottom));
  if (Rect.IsEmpty()) {
    Rect = TRect();
    return;
  }
  // Two strips, each two pixels wide, along the grip's outer edges are filled with the face
  // colour. The system grip goes into the rest, so it stands slightly off the window's corner.
  TRect inner = Rect;
  if (GripLeft(Corner)) {
    FillFace(DC, TRect(Rect.Left, Rect.Top, std::min(Rect.Left + 2, Rect.Right), Rect.Bottom));
    inner.Left += 2;
  } else {
    FillFace(DC, TRect(std::max(Rect.Right - 2, Rect.Left), Rect.Top, Rect.Right, Rect.Bottom));
    inner.Right -= 2;
  }
  if (PanelAbove(Corner)) {
    // Spans inner rather than Rect, since the vertical strip has already covered the corner.
    FillFace(DC, TRect(inner.Left, Rect.Top, inner.Right, std::min(Rect.Top + 2, Rect.Bottom)));
    inner.Top += 2;
  } else {
    FillFace(DC, TRect(inner.Left, std::max(Rect.Bottom - 2, Rect.Top), inner.Right, Rect.Bottom));
    inner.Bottom -= 2;
  }
  if (inner.IsEmpty()) return;
  // The system draws its grip for the bottom-right corner only: the other
  // corners get it mirrored by negative source extents.
  const int32_t iw = inner.Width(), ih = inner.Height();
  // The grip is drawn unmirrored into a bitmap of the inner size first, because the mirroring
  // happens in the copy to DC.
  const win::HDC mem = win::CreateCompatibleDC(DC);
  const win::HBITMAP bmp = win::CreateCompatibleBitmap(DC, iw, ih);
  const win::HGDIOBJ old = win::SelectObject(mem, bmp);
  win::RECT r{0, 0, iw, ih};
  win::DrawFrameControl(mem, &r, win::DFC_SCROLL, win::DFCS_SCROLLSIZEGRIP);
  const bool mirrorX = GripLeft(Corner), mirrorY = PanelAbove(Corner);
  win::StretchBlt(DC, inner.Left, inner.Top, iw, ih, mem, mirrorX ? iw : 0, mirrorY ? ih : 0, mirrorX ? -iw : iw,
                  mirrorY ? -ih : ih, win::SRCCOPY);
  // The bitmap must be out of the memory DC before it can be deleted.
  win::SelectObject(mem, old);
  win::DeleteObject(bmp);
  win::DeleteDC(mem);
}

void DrawDropDownWindowFrame(win::HWND Window, bool HasPanel, bool Flat, TdxCorner Corner, TRect& GripRect,
                             TRect& CloseRect, bool CloseHot, bool ClosePressed, const TdxDropDownMetrics& metrics) {
  GripRect = CloseRect = TRect();
  win::RECT wr{}, cr{};
  if (!win::GetWindowRect(Window, &wr) || !win::GetClientRect(Window, &cr)) return;
  win::POINT origin{0, 0};
  win::ClientToScreen(Window, &origin);
  const TRect w(0, 0, wr.Right - wr.Left, wr.Bottom - wr.Top);
  // The client area relative to the window's top-left corner, as a window DC counts from there. A
  // window at (100, 50) whose client origin is at screen (101, 51) gets a client area starting at
  // (1, 1).
  const TRect client(origin.X - wr.Left, origin.Y - wr.Top, origin.X - wr.Left + cr.Right,
                     origin.Y - wr.Top + cr.Bottom);
  // The left gap stands for the border on all sides; the panel is what the top or bottom gap holds
  // beyond it.
  const int32_t border = std::max(client.Left, 0);
  TRect panel = w;
  panel.Inflate(-border, -border);
  if (PanelAbove(Corner)) panel.Bottom = client.Top;
  else panel.Top = client.Bottom;

  TWindowPaint paint(Window);
  if (!paint.DC()) return;
  TcxPaintCanvas* c = PaintCanvas();
  const TColor borderColor = Flat ? clBtnShadow : clWindowFrame;
  if (border > 0) c->FrameRect(w, borderColor, border, cxBordersAll);
  if (!HasPanel || panel.IsEmpty()) return;

  c->PushClipRegion();
  // Limits painting to the panel. PushClipRegion above and PopClipRegion at the end put the
  // previous clipping back.
  c->SetClipRegion(TcxRegion::CreateFromRect(panel), rcmCopy);
  if (border > 0) {
    const TRect line = PanelAbove(Corner) ? TRect(panel.Left, panel.Bottom - border, panel.Right, panel.Bottom)
                                          : TRect(panel.Left, panel.Top, panel.Right, panel.Top + border);
    c->FillRect(line, borderColor);
    c->ExcludeClipRect(line);
  }
  const TPoint screen(wr.Left, wr.Top);
  GripRect = panel;
  PaintSizeGrip(paint.DC(), GripRect, Corner);
  if (!GripRect.IsEmpty()) {
    // Clipping needs window coordinates, so the box is excluded before it is moved to the screen
    // position.
    c->ExcludeClipRect(GripRect);
    GripRect.Offset(screen.X, screen.Y);
  }
  CloseRect = panel;
  // The button looks pushed only while it is both pressed and under the mouse; either state alone
  // just highlights it.
  PaintCloseButton(c, CloseRect, Corner, Flat, CloseHot || ClosePressed, CloseHot && ClosePressed, metrics);
  if (!CloseRect.IsEmpty()) {
    c->ExcludeClipRect(CloseRect);
    CloseRect.Offset(screen.X, screen.Y);
  }
  c->FillRect(panel, clBtnFace);
  c->PopClipRegion();
}
