// The Standard and Enhanced painters: the classic three-dimensional look in
// system colours. A raised edge is BDR_RAISEDINNER, a sunken one
// BDR_SUNKENOUTER, both one pixel on the rectangle's edge. Every operation
// leaves the DC's objects, clip region and background mode as it found them.
#include <algorithm>
#include <initializer_list>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/painters/dxBarPainterHelpers.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

using namespace win;
using namespace dxbarpaint;

namespace {

// A 1-pixel edge on all four sides: raised, or sunken when ASunken.
void Edge(HDC DC, const TRect& R, bool ASunken) {
  if (R.IsEmpty()) return;
  TRect r = R;
  DrawEdge(DC, &r, ASunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
}

// One polyline in a 1-pixel pen; as LineTo does, the last point is left out.
void Stroke(HDC DC, COLORREF AColor, std::initializer_list<POINT> APoints) {
  HPEN pen = CreatePen(PS_SOLID, 1, AColor);
  HGDIOBJ previous = SelectObject(DC, pen);
  const POINT* p = APoints.begin();
  MoveToEx(DC, p->X, p->Y, nullptr);
  for (++p; p != APoints.end(); ++p) LineTo(DC, p->X, p->Y);
  SelectObject(DC, previous);
  DeleteObject(pen);
}

}  // namespace

// ---------------------------------------------------------------- items

// Menus frame the glyph of a selected entry only where there is one: an
// image, or the check mark of a down entry.
void TdxBarStandardPainter::ItemDrawGlyphFrame(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  if (!dc || !control || R.IsEmpty()) return;
  const bool menu = InMenu(ADrawParams), down = IsDown(ADrawParams), pressed = ADrawParams->IsPressed;
  const bool selected = ADrawParams->DrawSelected;
  const bool framedInMenu = down || control->HasImage(ADrawParams->ViewSize());
  if (pressed || (selected && (!menu || framedInMenu))) {
    Edge(dc, R, pressed || down || ADrawParams->DroppedDown);
    return;
  }
  // A menu entry's row belongs to ItemBeforePaint.
  if (menu) return;
  const bool active = selected || down || control->NonRecent || control->HasStyleBrush();
  ItemDrawBackgroundBrush(ADrawParams, R, active ? GlyphBackgroundBrush(ADrawParams) : nullptr);
}

// One stroke is (x + s, y + k + 2s) -> (x + 3s, y + k + 4s) -> (x + 8s, y + k - s);
// each stroke drawn moves the next one a row down. (x, y) = (left - s, top + s)
// puts the body in the rectangle's 7s columns and 9s rows.
void TdxBarStandardPainter::ItemDrawCheckAt(TdxBarItemControlDrawParams* ADrawParams, const TRect& ACheckRect,
                                            int32_t ASize) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || ACheckRect.IsEmpty()) return;
  const int32_t s = std::clamp(ASize, 1, 2), x = ACheckRect.Left - s, y = ACheckRect.Top + s;
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, ACheckRect.Left - s, ACheckRect.Top, ACheckRect.Right + s, ACheckRect.Bottom);
  int32_t k = 0;
  auto strokes = [&](int32_t ACount, COLORREF AColor) {
    for (int32_t i = 0; i < ACount; ++i, ++k)
      Stroke(dc, AColor, {{x + s, y + k + 2 * s}, {x + 3 * s, y + k + 4 * s}, {x + 8 * s, y + k - s}});
  };
  if (ADrawParams->Enabled) {
    // On a black face the body turns white and the light edge black.
    const bool blackFace = GetSysColor(COLOR_BTNFACE) == 0;
    const COLORREF body = blackFace ? RGB(255, 255, 255) : RGB(0, 0, 0);
    const COLORREF light = blackFace ? RGB(0, 0, 0) : RGB(255, 255, 255);
    strokes(s, RGB(192, 192, 192));
    strokes(2 * s, body);
    strokes(s, light);
    Stroke(dc, light, {{x + s - 1, y + 2 * s + 1}, {x + s - 1, y + 6 * s - 1}});
    Stroke(dc, light, {{x + 8 * s, y - s + 2}, {x + 8 * s, y + 3 * s}});
    return;
  }
  k = 1;
  strokes(2 * s, GetSysColor(COLOR_BTNSHADOW));
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  for (int32_t i = 0; i < s; ++i) {
    Stroke(dc, light, {{x + 3 * s + 1, y + 7 * s - i - 1}, {x + 9 * s, y + s - i}});
    Stroke(dc, light, {{x + 4 * s, y + 7 * s - i}, {x + 9 * s, y + 2 * s - i}});
  }
}

// Embossed: the light fill a pixel right and down, the shadow fill in place.
void TdxBarStandardPainter::ItemDrawDisabledShadow(HDC DC, const TRect& R) {
  if (!DC || R.IsEmpty()) return;
  TRect light = R;
  light.Offset(1, 1);
  Fill(DC, light, SysColorBrushValue(COLOR_BTNHIGHLIGHT));
  TdxBarPainter::ItemDrawDisabledShadow(DC, R);
}

// The menu entry's row around its icon: above and below the icon, a 1-pixel
// column after it and the text part, all in one brush.
//
//   +-----------+-+--------------------+
//   |  (above)  | |                    |
//   |   icon    |c|  text              |
//   |  (below)  | |                    |
//   +-----------+-+--------------------+
void TdxBarStandardPainter::ItemBeforePaint(TdxBarItemControlDrawParams* ADrawParams) {
  HDC dc = DCOf(ADrawParams);
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!dc || !bar || !InMenu(ADrawParams)) return;
  const TMenuEntryRow row = MenuEntryRowOf(this, bar, ADrawParams->BarItemControl());
  if (row.Entry.IsEmpty()) return;
  HBRUSH brush = ADrawParams->DrawSelected && !ADrawParams->DroppedDown ? bar->GetSelectedItemBrush()
                                                                        : ItemBrushFor(ADrawParams);
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, row.Entry.Left, row.Entry.Top, row.Entry.Right, row.Entry.Bottom);
  for (const TRect& part : {row.Column, row.Above, row.Below, row.Text})
    if (!part.IsEmpty()) ItemFillOrParentBackground(ADrawParams, part, brush);
}

// AState as the spin buttons give it: 2 hot and 3 pressed show the edge.
void TdxBarStandardPainter::DrawButtonFace(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t AState) {
  HDC dc = DCOf(ADrawParams);
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!dc || !bar || R.IsEmpty()) return;
  HBRUSH parent = ToolbarBrushFor(bar);
  if (ADrawParams->DrawSelected || AState == 2 || AState == 3)
    Edge(dc, R, AState == 3);
  else
    Frame(dc, R, parent);
  Fill(dc, Shrunk(R, 1), parent);
}

HBRUSH TdxBarStandardPainter::GlyphBackgroundBrush(TdxBarItemControlDrawParams* ADrawParams) {
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!bar) return TdxBarPainter::GlyphBackgroundBrush(ADrawParams);
  const bool selected = ADrawParams->DrawSelected, dropped = ADrawParams->DroppedDown;
  if (selected && ADrawParams->Enabled) return dropped ? bar->GetDownSelectedItemBrush() : bar->GetDownItemBrush();
  if (selected && IsDown(ADrawParams) && InMenu(ADrawParams) && !dropped) return bar->GetSelectedItemBrush();
  return ItemBrushFor(ADrawParams);
}

// The arrow part of a split button: its face, then an edge while selected;
// an idle menu entry separates the part with an etched line.
void TdxBarStandardPainter::ButtonDrawDropDownFace(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarPainter::ButtonDrawDropDownFace(ADrawParams, R);
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  if (ADrawParams->DrawSelected) {
    Edge(dc, R, ADrawParams->DroppedDown);
  } else if (InMenu(ADrawParams)) {
    TRect line(R.Left - 1, R.Top, R.Left + 1, R.Bottom);
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT | BF_RIGHT);
  }
}

void TdxBarStandardPainter::ComboDrawPlainButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!dc || !bar || R.IsEmpty()) return;
  HBRUSH edge;
  if (ADrawParams->DrawSelected && ADrawParams->Enabled) {
    Edge(dc, R, ADrawParams->DroppedDown);
    edge = WindowBrush(this, bar);
  } else {
    edge = ADrawParams->Enabled ? ItemBrushFor(ADrawParams) : WindowBrush(this, bar);
    Frame(dc, R, edge);
  }
  Fill(dc, TRect(R.Left - 1, R.Top, R.Left, R.Bottom), edge);
  Fill(dc, Shrunk(R, 1), ButtonBrushFor(ADrawParams));
}

void TdxBarStandardPainter::DropDownDrawBorder(HDC DC, TColor, const TRect& R) {
  if (!DC || R.IsEmpty()) return;
  TRect r = R;
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
}

// ---------------------------------------------------------------- metrics

int32_t TdxBarStandardPainter::BarGripAreaSize(TdxBarControl* ABarControl) {
  return 2 * BarGripWidth() + BarGripIndent(ABarControl) + 1;
}

void TdxBarStandardPainter::BarBorderSizes(TdxBar*, TdxBarDockingStyle, int32_t& AWidth, int32_t& AHeight) {
  AWidth = 0;
  AHeight = 2;
}

// ---------------------------------------------------------------- marks

//   horizontal bar, chevron at x:          h: COLOR_BTNHIGHLIGHT
//        x-1 x  x+1 x+2 x+3                s: COLOR_BTNSHADOW
//   1     h  s
//   2        h  s
//   3           h   s
//   4               s   h
//   5           s   h
//   6       s   h
//   7       h
void TdxBarStandardPainter::BarDrawMarkChevron(HDC DC, int32_t X, bool AVertical, bool, int32_t AClientWidth) {
  if (!DC) return;
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), dark = GetSysColor(COLOR_BTNSHADOW);
  const int32_t x = X, w = AClientWidth;
  if (AVertical) {
    Stroke(DC, dark, {{w - 8, x}, {w - 4, x + 4}});
    Stroke(DC, dark, {{w - 4, x + 1}, {w - 2, x - 1}});
    Stroke(DC, light, {{w - 7, x}, {w - 5, x + 2}, {w - 4, x + 2}, {w - 1, x - 1}});
  } else {
    Stroke(DC, light, {{x - 1, 1}, {x + 2, 4}});
    Stroke(DC, light, {{x + 3, 4}, {x - 1, 8}});
    Stroke(DC, dark, {{x, 1}, {x + 2, 3}, {x + 2, 4}, {x - 1, 7}});
  }
}

void TdxBarStandardPainter::BarDrawMarkBackground(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t) {
  if (!ABarControl || !DC) return;
  WindowBackground(ABarControl, DC, R);
}

// Docked bars as the base; floating ones in the caption, 13 pixels wide.
TRect TdxBarStandardPainter::BarMarkRect(TdxBarControl* ABarControl) {
  if (!ABarControl || ABarControl->DockingStyle() != dsNone) return TdxBarPainter::BarMarkRect(ABarControl);
  const TRect caption = FloatingBarClientRect(TRect(0, 0, ABarControl->Width(), ABarControl->Height()));
  TRect r = caption;
  r.Left = r.Right - 13;
  if (ABarControl->HasCloseButton()) r.Offset(-(CloseButtonSize().cx + 1), 0);
  if (r.Left < caption.Left) r.Offset(caption.Left - r.Left, 0);
  return r;
}

// ---------------------------------------------------------------- toolbar frames

void TdxBarStandardPainter::BarDrawCaptionCloseButton(TdxBarControl* ABarControl, HDC DC, const TRect& R,
                                                      int32_t AState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  TdxBarManager* m = ABarControl->GetBarManager();
  HBRUSH caption = CreateSolidBrush(COLORREF(ColorToRGB(BarCaptionBackColor(m && m->IsActive()))));
  Frame(DC, R, caption);
  DeleteObject(caption);
  TRect button = Shrunk(R, 1);
  if (button.IsEmpty()) return;
  const int saved = SaveDC(DC);
  IntersectClipRect(DC, button.Left, button.Top, button.Right, button.Bottom);
  DrawFrameControl(DC, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE | (AState == 2 ? DFCS_PUSHED : 0));
  RestoreDC(DC, saved);
}

//   horizontal bar:  F = a finger, BarGripWidth wide, its raised edge and a
//   |e|<indent>|F|F|  light pixel at the lower-left corner; Enhanced: one
//                     finger a pixel shorter at both ends.
void TdxBarStandardPainter::DrawGripFinger(HDC DC, const TRect& F, bool AVertical) {
  if (F.IsEmpty()) return;
  Edge(DC, F, false);
  const TPoint corner = AVertical ? TPoint(F.Right - 1, F.Top) : TPoint(F.Left, F.Bottom - 1);
  Fill(DC, TRect(corner.X, corner.Y, corner.X + 1, corner.Y + 1), SysColorBrushValue(COLOR_BTNHIGHLIGHT));
  Fill(DC, Shrunk(F, 1), SysColorBrushValue(COLOR_BTNFACE));
}

// The window's frame code paints the background before the border, so the
// fingers need not be kept out of the clip region.
void TdxBarStandardPainter::BarDrawDockedBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  Edge(DC, R, false);
  const TRect r = Shrunk(R, 2);
  if (r.IsEmpty() || !ABarControl->CanMove()) return;
  const bool vertical = ABarControl->IsVertical();
  const int32_t indent = BarGripIndent(ABarControl), w = BarGripWidth();
  for (int32_t i = 0; i < 2; ++i) {
    const int32_t from = indent + i * w;
    TRect finger = vertical ? TRect(r.Left, r.Top + from, r.Right, r.Top + from + w)
                            : TRect(r.Left + from, r.Top, r.Left + from + w, r.Bottom);
    IntersectRect(finger, finger, r);
    DrawGripFinger(DC, finger, vertical);
  }
}

void TdxBarStandardPainter::BarDrawFloatingBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  TRect r = R;
  DrawEdge(DC, &r, EDGE_RAISED, BF_RECT);
  Frame(DC, Shrunk(R, 2), SysColorBrushValue(COLOR_BTNFACE));
  Frame(DC, Shrunk(R, 3), SysColorBrushValue(COLOR_BTNFACE));
}

// The system caption buttons; the main menu's lone close button (there by
// the manager's ShowCloseButton) may be flat, with an edge of its own.
void TdxBarStandardPainter::BarPaintMDIButton(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AButton,
                                              int32_t AState) {
  static constexpr UINT kKinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  if (!ABarControl || !DC || R.IsEmpty() || AButton < 0 || AButton > 2) return;
  UINT state = kKinds[AButton] | (AState == 1 ? DFCS_INACTIVE : 0) | (AState == 4 ? DFCS_PUSHED : 0);
  TdxBarManager* m = ABarControl->GetBarManager();
  const bool flat = AButton == 2 && m && m->FlatCloseButton() && m->ShowCloseButton() &&
                    !ABarControl->AreMDIButtonsVisible();
  TRect button = R;
  if (!flat) {
    // The frame control's glyph would reach past a rectangle too small for it.
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    DrawFrameControl(DC, &button, DFC_CAPTION, state);
    RestoreDC(DC, saved);
    return;
  }
  const TRect inside = Shrunk(R, 1);
  if (!inside.IsEmpty()) {
    const int saved = SaveDC(DC);
    IntersectClipRect(DC, inside.Left, inside.Top, inside.Right, inside.Bottom);
    DrawFrameControl(DC, &button, DFC_CAPTION, state | DFCS_FLAT);
    RestoreDC(DC, saved);
  }
  Edge(DC, R, AState == 4);
}

// ---------------------------------------------------------------- sub-menus

// The strip that sets the rarely used entries off, w = 1 without a side bar:
//
//   ............................   recent entries
//   ----------------------------   highlight (recent) / shadow (non-recent)
//   w|  non-recent entry     |2    columns in the menu's background brush
//   w|  ...                  |2
//    (down to the menu's bottom)
void TdxBarStandardPainter::SubMenuDrawItemSelection(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(BarOf(ADrawParams));
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  if (!dc || !menu || !control || R.IsEmpty() || !menu->ShowsNonRecentItems()) return;
  const int32_t w = menu->GetSideBarWidth() == 0 ? 1 : 0;
  const bool nonRecent = menu->IsNonRecentItemControl(control);
  HBRUSH light = SysColorBrushValue(COLOR_BTNHIGHLIGHT);
  if (control->ChangeRecentGroup) {
    int32_t top = R.Top;
    if (!nonRecent && control->ItemLink()) top -= menu->GetSeparatorSizeBefore(control->ItemLink());
    Fill(dc, TRect(R.Left - w, top - 1, R.Right + 1, top), nonRecent ? SysColorBrushValue(COLOR_BTNSHADOW) : light);
  }
  if (!nonRecent) return;
  HBRUSH brush = WindowBrush(this, menu);
  if (control == menu->GetFirstVisibleItemControl() && !menu->IsDetachable()) {
    Fill(dc, TRect(R.Left - w, R.Top - 1, R.Right + 2, R.Top), brush);
    Fill(dc, TRect(R.Right + 1, R.Top - 2, R.Right + 2, R.Top - 1), light);
  }
  Fill(dc, TRect(R.Left - w, R.Top, R.Left, R.Bottom), brush);
  Fill(dc, TRect(R.Right, R.Top, R.Right + 2, R.Bottom), brush);
  if (control == menu->GetLastVisibleItemControl()) {
    const int32_t bottom = menu->ClientHeight();
    Fill(dc, TRect(R.Left - w, R.Bottom, R.Right + 2, bottom), brush);
    if (w == 1) Fill(dc, TRect(R.Left - 2, bottom - 1, R.Left - 1, bottom), light);
  }
}

TRect TdxBarStandardPainter::SubMenuClientMargins(TdxBarSubMenuControl* ASubMenu) {
  TRect r = TdxBarPainter::SubMenuClientMargins(ASubMenu);
  if (ASubMenu && ASubMenu->IsDetachable()) r.Top = 0;
  return r;
}

// ---------------------------------------------------------------- the Enhanced painter

void TdxBarEnhancedPainter::BarDrawMarkChevron(HDC DC, int32_t X, bool AVertical, bool ANarrow,
                                               int32_t AClientWidth) {
  TdxBarPainter::BarDrawMarkChevron(DC, X, AVertical, ANarrow, AClientWidth);
}

// Hot: raised; pressed: sunken; normal: a frame in the bar brush; inside,
// the window's background.
void TdxBarEnhancedPainter::BarDrawMarkBackground(TdxBarControl* ABarControl, HDC DC, const TRect& R,
                                                  int32_t AMarkState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  if (AMarkState == 1 || AMarkState == 2)
    Edge(DC, R, AMarkState == 2);
  else
    Frame(DC, R, ToolbarBrushFor(ABarControl));
  WindowBackground(ABarControl, DC, Shrunk(R, 1));
}

int32_t TdxBarEnhancedPainter::BarGripAreaSize(TdxBarControl* ABarControl) {
  return BarGripWidth() + BarGripIndent(ABarControl) + 2;
}

void TdxBarEnhancedPainter::BarDrawDockedBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  Edge(DC, R, false);
  const TRect r = Shrunk(R, 2);
  if (r.IsEmpty() || !ABarControl->CanMove()) return;
  const bool vertical = ABarControl->IsVertical();
  const int32_t from = BarGripIndent(ABarControl), w = BarGripWidth();
  TRect finger = vertical ? TRect(r.Left + 1, r.Top + from, r.Right - 1, r.Top + from + w)
                          : TRect(r.Left + from, r.Top + 1, r.Left + from + w, r.Bottom - 1);
  IntersectRect(finger, finger, r);
  DrawGripFinger(DC, finger, vertical);
}
