// Small geometry and text helpers shared by the list-view views.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"

#include "platform/vcl/graphics.h"

class TCustomImageList;
struct TLvRectArrayObject;

// To the nearest integer, halves to even.
inline int32_t LvRoundHalfEven(double v) { return int32_t(std::nearbyint(v)); }

inline TRect LvGrown(TRect r, int32_t by) {
  r.Inflate(by, by);
  return r;
}

inline TRect LvJoined(const TRect& a, const TRect& b) {
  TRect r;
  UnionRect(r, a, b);
  return r;
}

// The check box's bounds from the check-bound cache; empty without a cache.
inline TSize LvCheckBoxSize(int32_t checkSize) {
  if (!CheckBoundManager) return TSize{0, 0};
  const TRect r = CheckBoundManager->Bound(checkSize);
  return TSize{r.Width(), r.Height()};
}

// The text flags of an alignment (0 left, 1 right, 2 centre) and a vertical
// alignment (0 top, 1 bottom, 2 centre).
inline uint32_t LvAlignFlags(int32_t alignment, int32_t vAlignment) {
  uint32_t flags = 0;
  if (alignment == 1) flags |= dtRight;
  if (alignment == 2) flags |= dtCenter;
  if (vAlignment == 1) flags |= dtBottom;
  if (vAlignment == 2) flags |= dtVCenter;
  return flags;
}

// Draws image index of list into dest (scaled when it is not the image's
// size), optionally blended 50 % with a colour first. An index outside the
// list or an empty dest draws nothing.
void LvDrawListImage(TCustomImageList* list, int32_t index, TCanvas* canvas, const TRect& dest, bool blend,
                     TColor blendColor);

// The DC's clip region, put back when the scope ends.
class TLvClipKeeper {
public:
  explicit TLvClipKeeper(win::HDC dc) : dc_(dc), saved_(win::CreateRectRgn(0, 0, 0, 0)) {
    had_ = win::GetClipRgn(dc_, saved_) == 1;
  }
  ~TLvClipKeeper() {
    win::SelectClipRgn(dc_, had_ ? saved_ : nullptr);
    win::DeleteObject(saved_);
  }
  TLvClipKeeper(const TLvClipKeeper&) = delete;
  TLvClipKeeper& operator=(const TLvClipKeeper&) = delete;

private:
  win::HDC dc_;
  win::HRGN saved_;
  bool had_ = false;
};

// A canvas over the screen's device context, released with it; Canvas() is
// null when the screen gives no DC.
class TLvScreenCanvas {
public:
  TLvScreenCanvas() : dc_(win::GetDC(nullptr)) { canvas_.SetHandle(dc_); }
  ~TLvScreenCanvas() {
    canvas_.SetHandle(nullptr);
    if (dc_) win::ReleaseDC(nullptr, dc_);
  }
  TLvScreenCanvas(const TLvScreenCanvas&) = delete;
  TLvScreenCanvas& operator=(const TLvScreenCanvas&) = delete;
  TCanvas* Canvas() { return dc_ ? &canvas_ : nullptr; }

private:
  win::HDC dc_;
  TCanvas canvas_;
};

// One area of a record by AreaOf's numbering (0 cell, 1 image, 2 label,
// 3 click, 4 drag-select, 5 caption, 6 full caption); empty for any other.
TRect LvAreaByKind(const TLvRectArrayObject& areas, int32_t which);
