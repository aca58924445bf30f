// The transition effects that reveal the end picture through a clip region:
// bars, shreds, speckles, blinds and boxes; centre, in-and-out, expanding and
// random shapes; curves, triangles, sweeps, rotating polygons, zigzags and
// diamonds. The effect table calls them by row number.
#pragma once

#include <cstdint>

#include "platform/rtl/types.h"

class TBitmap;
class TCanvas;

// Draws one frame of table row `row` with the effect procedure's arguments.
// An empty frame, or a row that is not a region effect, draws nothing.
void DrawRegionEffect(int32_t row, TCanvas& canvas, TBitmap& startBitmap, TBitmap& endBitmap, const TRect& r,
                      int32_t step, int32_t percent);
// True for the rows DrawRegionEffect draws.
bool IsRegionEffect(int32_t row);

// Regions merged into others by these effects since start-up: the work a
// frame costs grows with it, so it is what a caller watches for frames that
// would combine without limit.
int64_t RegionEffectCombines();

// The triangular wipe's grid is at most this many bands per side, whatever
// Step and the frame's size ask for.
inline constexpr int32_t kTriangularWipeMaxBands = 64;
