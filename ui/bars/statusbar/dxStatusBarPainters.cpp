// The status bar painters: frame, bevels, separators, panel backgrounds and
// the size grip, per paint style.
#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/rtl/scopeexit.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/statusbar/dxStatusBar.h"
#include "ui/lookandfeel/cxGeometry.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

namespace {

// The brush keeps this colour after the call, so code that needs another brush colour has to set
// it again. The fills here go through this helper and set their own.
void FillWithColor(TcxCanvas* ACanvas, const TRect& R, TColor color) {
  ACanvas->Brush()->SetColor(color);
  ACanvas->Canvas()->FillRect(R);
}

}  // namespace

// ---- base

void TdxStatusBarPainter::PaintContainerBackground(TdxStatusBarContainerPanelStyle* AStyle) const {
  TdxStatusBarContainerControl* container = AStyle->Container();
  TdxCustomStatusBar* bar = AStyle->GetStatusBar();
  if (!container || !bar) return;
  // The container paints on its own canvas, whose origin is not the bar's. Shifting the bar's
  // bounds by the container's position lets PaintFrame draw the whole bar frame where it would lie
  // behind the container, so a gradient or themed background runs on without a seam.
  TRect R = RectOffset(bar->ClientBounds(), container->Left(), container->Top(), false);
  PaintFrame(bar, container->cxCanvas(), R);
  // This fills the container's own client rectangle, not R, which PaintFrame has already narrowed
  // to the inside of the bar's frame.
  PaintPanelBackground(bar, AStyle->Owner(), container->ClientRect(), container->cxCanvas());
}

// Must agree with what the PaintFrame below takes off R. With a border of 2 and a top band of 3
// the result is {2, 5, 2, 2}: only the top side carries the band.
TRect TdxStatusBarPainter::GetFrameWidths(TdxCustomStatusBar* AStatusBar) const {
  const int32_t bw = AStatusBar->BorderWidth();
  return {bw, bw + GetTopBandHeight(), bw, bw};
}

// R goes in as the whole bar and comes out as the area inside the frame. Each strip is cut off R
// before the next is painted, so the side strips fit between the top and bottom ones. With no
// band, a border of 2 and R {0, 0, 100, 20}, the sides run from 2 to 18 and R ends as {2, 2, 98,
// 18}.
void TdxStatusBarPainter::PaintFrame(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect& R) const {
  PaintTopBand(AStatusBar, ACanvas, {R.Left, R.Top, R.Right, R.Top + GetTopBandHeight()});
  R.Top += GetTopBandHeight();
  const int32_t bw = AStatusBar->BorderWidth();
  if (bw < 1) return;
  const TColor color = AStatusBar->Color();
  FillWithColor(ACanvas, {R.Left, R.Top, R.Right, R.Top + bw}, color);
  R.Top += bw;
  FillWithColor(ACanvas, {R.Left, R.Bottom - bw, R.Right, R.Bottom}, color);
  R.Bottom -= bw;
  FillWithColor(ACanvas, {R.Left, R.Top, R.Left + bw, R.Bottom}, color);
  R.Left += bw;
  FillWithColor(ACanvas, {R.Right - bw, R.Top, R.Right, R.Bottom}, color);
  R.Right -= bw;
}

void TdxStatusBarPainter::PaintTopBand(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, const TRect& R) const {
  FillWithColor(ACanvas, R, AStatusBar->Color());
}

// R is a copy, so the bevel's shrinking stays local and the background fills just the inside of
// the bevel.
void TdxStatusBarPainter::PaintNoPanels(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, TRect R) const {
  PaintBevel(AStatusBar, dxpbLowered, R, ACanvas);
  PaintPanelBackground(AStatusBar, nullptr, R, ACanvas);
}

void TdxStatusBarPainter::PaintPanel(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel, TRect R,
                                     TcxCanvas* ACanvas) const {
  if (!APanel) {
    PaintNoPanels(AStatusBar, ACanvas, R);
    return;
  }
  if (!APanel->Visible()) {
    PaintPanelBackground(AStatusBar, nullptr, R, ACanvas);
    return;
  }
  // Comes before the bevel, so that any shortening for the grip also moves the edge the bevel is
  // drawn along.
  if (!GripInsideLastPanel() && APanel->PanelStyle()) APanel->PanelStyle()->TrimForSizeGrip(R);
  // PaintBevel shrinks R to the area inside the edge. The event handler and the panel style
  // therefore get the inner rectangle and do not paint over the bevel.
  PaintBevel(AStatusBar, GetEffectiveBevel(APanel), R, ACanvas);
  if (APanel->OnDrawPanel) {
    // Starts as false, so a handler that leaves it alone still gets the default content, painted
    // after its own drawing.
    bool done = false;
    APanel->OnDrawPanel(APanel, ACanvas, R, done);
    if (done) return;
  }
  if (TdxStatusBarPanelStyle* style = APanel->PanelStyle())
    style->PaintContent(ACanvas, R, this);
  else
    PaintPanelBackground(AStatusBar, APanel, R, ACanvas);
}

void TdxStatusBarPainter::PaintSizeGrip(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas, bool AOverlapped,
                                        const TRect& R) const {
  // With R {0, 0, 100, 20} and a 10 by 10 grip, r is {1, 1, 99, 19} and the grip {89, 9, 99, 19}.
  // When overlapped, the filled area reaches one column further, to 100.
  const TRect r = RectInflate(R, -1, -1);
  const TSize size = GetGripSize();
  const TRect grip{r.Right - size.cx, r.Bottom - size.cy, r.Right, r.Bottom};
  TRect back = grip;
  if (AOverlapped) ++back.Right;
  const TColor color = AStatusBar->Color();
  FillWithColor(ACanvas, back, color);
  DrawGripTransparently(ACanvas->Handle(), grip);
  const TSize edge = GetGripEdgeSize();
  // Two one-pixel strips just outside r, below and to the right of the grip. The bottom strip also
  // takes the corner pixel, and the right one stops above it.
  const TRect bottom{r.Right - edge.cx, r.Bottom, r.Right + 1, r.Bottom + 1};
  const TRect right{r.Right, r.Bottom - edge.cy, r.Right + 1, r.Bottom};
  FillWithColor(ACanvas, bottom, color);
  FillWithColor(ACanvas, right, color);
  // Clipping comes last, since it would block the fills above as well. Whatever is painted later
  // on this canvas leaves the grip alone, so the grip must be painted before its surroundings.
  ACanvas->ExcludeClipRect(back);
  ACanvas->ExcludeClipRect(bottom);
  ACanvas->ExcludeClipRect(right);
}

TdxStatusBarPanelBevel TdxStatusBarPainter::GetEffectiveBevel(TdxStatusBarPanel* APanel) const {
  if (!APanel) return dxpbLowered;
  // A style that draws its own bevels gets none from the painter, whatever the panel's Bevel says;
  // otherwise there would be two edges.
  if (APanel->PanelStyle() && APanel->PanelStyle()->HasOwnBevels()) return dxpbNone;
  return APanel->Bevel();
}

TColor TdxStatusBarPainter::GetPanelBackColor(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel) const {
  return APanel && APanel->PanelStyle() ? APanel->PanelStyle()->Color() : AStatusBar->Color();
}

// ---- standard and flat

void TdxStatusBarStandardPainter::PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R,
                                             TcxCanvas* ACanvas) const {
  // Indexed by the bevel value, so the entries must stay in the order none, lowered, raised.
  // BF_ADJUST makes DrawEdge shrink R, which PaintPanel relies on.
  static constexpr win::UINT kEdge[] = {0, win::BDR_SUNKENOUTER, win::BDR_RAISEDINNER};
  win::DrawEdge(ACanvas->Handle(), &R, kEdge[ABevel], win::BF_RECT | win::BF_ADJUST);
}

void TdxStatusBarStandardPainter::PaintSeparator(TdxCustomStatusBar* AStatusBar, TcxCanvas* ACanvas,
                                                 const TRect& R) const {
  FillWithColor(ACanvas, R, AStatusBar->Color());
}

void TdxStatusBarStandardPainter::PaintPanelBackground(TdxCustomStatusBar* AStatusBar, TdxStatusBarPanel* APanel,
                                                       const TRect& R, TcxCanvas* ACanvas) const {
  FillWithColor(ACanvas, R, GetPanelBackColor(AStatusBar, APanel));
}

void TdxStatusBarFlatPainter::PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R,
                                         TcxCanvas* ACanvas) const {
  // Without a bevel R stays as it is. Lowered and raised look the same here: a one-pixel frame.
  if (ABevel == dxpbNone) return;
  FrameRectWithColor(ACanvas->Handle(), R, clBtnShadow);
  R = RectInflate(R, -1, -1);
}

// ---- Office 2003

void TdxStatusBarOffice11Painter::PaintFrame(TdxCustomStatusBar*, TcxCanvas* ACanvas, TRect& R) const {
  // The gradient covers all of R, and the inset is a fixed pixel on each side; neither BorderWidth
  // nor the top band height plays a part.
  FillTwoPhaseGradientRect(ACanvas->Handle(), R, Office11GradientStartColor, false, Office11GradientEndColor);
  R = RectInflate(R, -1, -1);
}

void TdxStatusBarOffice11Painter::PaintBevel(TdxCustomStatusBar*, TdxStatusBarPanelBevel ABevel, TRect& R,
                                             TcxCanvas* ACanvas) const {
  if (ABevel == dxpbNone) return;
  FrameRectWithColor(ACanvas->Handle(), R, MixColors(Office11GradientEndColor, clBlack, 90));
  R = RectInflate(R, -1, -1);
}

void TdxStatusBarOffice11Painter::PaintSizeGrip(TdxCustomStatusBar*, TcxCanvas* ACanvas, bool AOverlapped,
                                                const TRect& R) const {
  // Inset only vertically, so the grip touches the right edge of R. Nothing is filled beneath the
  // dots, and what is already on the canvas shows between them. Unless overlapped, the last column
  // is left out of the excluded area and can still be painted.
  const TRect r = RectInflate(R, 0, -1);
  const TSize size = GetGripSize();
  const TRect grip{r.Right - size.cx, r.Bottom - size.cy, r.Right, r.Bottom};
  TRect back = grip;
  if (!AOverlapped) --back.Right;
  DrawSizeGripDots(ACanvas->Handle(), grip, clDefault, clDefault);
  ACanvas->ExcludeClipRect(back);
}

// ---- XP (the "Status" visual style)

namespace {

// Part numbers of the Windows STATUS theme class; 0 stands for the background as a whole.
enum : int32_t { kStatusBackground = 0, kStatusPane = 1, kStatusGripper = 3 };

// The part's true size on the screen DC; fallback when the style cannot tell.
TSize StatusPartSize(int32_t part, TSize fallback) {
  const HTHEME theme = OpenThemeOfType(totStatus);
  if (!theme) return fallback;
  win::HDC screen = win::GetDC(nullptr);
  TSize size;
  const win::HRESULT result = GetThemePartSize(theme, screen, part, 0, TS_TRUE, size);
  // Released before the result is looked at, so the screen DC goes back on success and failure
  // alike.
  win::ReleaseDC(nullptr, screen);
  return result == win::S_OK ? size : fallback;
}

// Draws nothing when no theme can be opened, leaving the canvas as it was.
void DrawStatusPart(TcxCanvas* ACanvas, int32_t part, const TRect& R) {
  if (const HTHEME theme = OpenThemeOfType(totStatus)) DrawThemeBackground(theme, ACanvas->Handle(), part, 0, R);
}

}  // namespace

TSize TdxStatusBarXPPainter::GetGripSize() const {
  return StatusPartSize(kStatusGripper, TdxStatusBarPainter::GetGripSize());
}

int32_t TdxStatusBarXPPainter::SeparatorThickness() const {
  // Only the width is used, so the zero height in the fallback never matters.
  return StatusPartSize(kStatusPane, {TdxStatusBarPainter::SeparatorThickness(), 0}).cx;
}

void TdxStatusBarXPPainter::PaintFrame(TdxCustomStatusBar*, TcxCanvas* ACanvas, TRect& R) const {
  // The background part is drawn over the whole of R, top band included, and only then is the band
  // taken off. BorderWidth is not used.
  DrawStatusPart(ACanvas, kStatusBackground, R);
  R.Top += GetTopBandHeight();
}

void TdxStatusBarXPPainter::PaintSeparator(TdxCustomStatusBar*, TcxCanvas* ACanvas, const TRect& R) const {
  DrawStatusPart(ACanvas, kStatusPane, R);
}

void TdxStatusBarXPPainter::PaintSizeGrip(TdxCustomStatusBar*, TcxCanvas* ACanvas, bool AOverlapped,
                                          const TRect& R) const {
  // Inset only horizontally, unlike the base painter, so the grip sits on the bottom edge of R.
  const TRect r = RectInflate(R, -1, 0);
  const TSize size = GetGripSize();
  const TRect grip{r.Right - size.cx, r.Bottom - size.cy, r.Right, r.Bottom};
  TRect back = grip;
  if (AOverlapped) ++back.Right;
  DrawStatusPart(ACanvas, kStatusGripper, grip);
  ACanvas->ExcludeClipRect(back);
}

// Built on the first call and shared by all callers until the program ends, so nobody may delete
// it. Being const and shared, a painter must take everything about a bar from its arguments. The
// three functions below work the same way.
TdxStatusBarPainterClass dxStatusBarStandardPainter() {
  static const TdxStatusBarStandardPainter painter;
  return &painter;
}

TdxStatusBarPainterClass dxStatusBarFlatPainter() {
  static const TdxStatusBarFlatPainter painter;
  return &painter;
}

TdxStatusBarPainterClass dxStatusBarOffice11Painter() {
  static const TdxStatusBarOffice11Painter painter;
  return &painter;
}

TdxStatusBarPainterClass dxStatusBarXPPainter() {
  static const TdxStatusBarXPPainter painter;
  return &painter;
}
