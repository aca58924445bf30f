// Small pieces the Standard and XP painters share: the draw params' DC and
// bar window, fills and frames that skip an empty rectangle or brush, the
// window's own background and the pieces of a menu entry's row.
#pragma once

#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxGraphics.h"

namespace dxbarpaint {

inline win::HDC DCOf(TdxBarItemControlDrawParams* AParams) {
  return AParams && AParams->Canvas ? AParams->Canvas->Handle() : nullptr;
}

inline TCustomdxBarControl* BarOf(TdxBarItemControlDrawParams* AParams) {
  TdxBarItemControl* control = AParams ? AParams->BarItemControl() : nullptr;
  return control ? control->Parent() : nullptr;
}

inline bool IsDown(TdxBarItemControlDrawParams* AParams) {
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(AParams);
  return button && button->Down;
}

inline bool InMenu(TdxBarItemControlDrawParams* AParams) { return AParams->PaintType == ptMenu; }

inline void Fill(win::HDC DC, const TRect& R, win::HBRUSH ABrush) {
  if (DC && !R.IsEmpty() && ABrush) win::FillRect(DC, &R, ABrush);
}

inline void Frame(win::HDC DC, const TRect& R, win::HBRUSH ABrush) {
  if (DC && !R.IsEmpty() && ABrush) win::FrameRect(DC, &R, ABrush);
}

inline TRect Shrunk(const TRect& R, int32_t ABy) {
  TRect r = R;
  r.Inflate(-ABy, -ABy);
  return r;
}

// The window's background brush, else the painter's toolbar brush for it.
inline win::HBRUSH WindowBrush(TdxBarPainter* APainter, TCustomdxBarControl* ABarControl) {
  win::HBRUSH brush = ABarControl->GetBackgroundBrush();
  return brush ? brush : APainter->ToolbarBrushFor(ABarControl);
}

// The window's own background, with its brush, in R.
inline void WindowBackground(TCustomdxBarControl* ABarControl, win::HDC DC, const TRect& R) {
  if (ABarControl && !R.IsEmpty())
    ABarControl->DrawBackground(DC, R, false, clNone, ABarControl->GetBackgroundBrush());
}

// A menu entry's row round its icon rectangle (the painter's, over the menu's
// icon column): the 1-pixel column after the icon, the icon column above and
// below it, and the text part.
struct TMenuEntryRow {
  TRect Entry, Column, Above, Below, Text;
};

inline TMenuEntryRow MenuEntryRowOf(TdxBarPainter* APainter, TCustomdxBarControl* ABarControl,
                                    TdxBarItemControl* AControl) {
  TMenuEntryRow row;
  row.Entry = ABarControl->GetItemRect(AControl);
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(ABarControl);
  const TRect icon =
      APainter->SubMenuIconRect(row.Entry, menu ? menu->GetGlyphAreaWidth() : ABarControl->GetRowHeight());
  const TRect& e = row.Entry;
  const int32_t split = std::min(e.Right, icon.Right + 1);
  row.Column = TRect(icon.Right, e.Top, split, e.Bottom);
  row.Above = TRect(icon.Left, e.Top, icon.Right, icon.Top);
  row.Below = TRect(icon.Left, icon.Bottom, icon.Right, e.Bottom);
  row.Text = TRect(split, e.Top, e.Right, e.Bottom);
  return row;
}

}  // namespace dxbarpaint
