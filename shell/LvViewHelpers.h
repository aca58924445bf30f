// Small geometry and text helpers shared by the list-view views.
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/rtl/types.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"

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
