// Small pieces the Standard and XP painters share: the draw params' DC and
// bar window, fills and frames that skip an empty rectangle or brush, and the
// window's own background.
#pragma once

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "ui/bars/dxBarDrawParams.h"
#include "ui/bars/dxBarElements.h"
#include "ui/bars/dxBarPainters.h"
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

}  // namespace dxbarpaint
