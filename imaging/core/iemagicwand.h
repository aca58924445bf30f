// The magic wand: the pixels whose colour lies within a tolerance of the
// colour at a seed point. A pixel matches when none of its red, green and blue
// values (read as IEGetPixelRGB reads them, whatever the pixel format) differs
// from the seed's by more than the tolerance (0..255; 0: the exact colour).
//
// The connected modes fill 4-connected from the seed with a scan-line seed
// fill (Heckbert) over an explicit segment stack and one visited bit a pixel,
// so that regions of any size fill without deep call chains.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "platform/rtl/types.h"

class TIEMask;

// The outline of the connected region around (x, y) as a closed polygon along
// the pixel edges: its left side at the region's smallest x, its right side at
// the largest x + 1. Traced on a grid of 4 x 4 cells a pixel, so each convex
// corner appears twice and each concave one once. With grow, every pixel of
// the region also takes its 3 x 3 neighbourhood within the region's box.
// Empty when (x, y) lies outside the bitmap, or when the grid of the region's
// box would pass 2^31 cells (a box of about 11,500 x 11,500 pixels).
std::vector<TPoint> MagicWandOutline(TIEBitmap& bitmap, int32_t x, int32_t y, bool grow, int32_t tolerance);

// Sets the connected region's pixels in the mask to value; with grow, the
// 3 x 3 neighbourhood of each, within the bitmap. Nothing when (x, y) lies
// outside the bitmap.
void MagicWandFloodFill(TIEBitmap& bitmap, int32_t x, int32_t y, bool grow, int32_t tolerance, TIEMask& mask,
                        int32_t value);

// Sets every matching pixel of the bitmap in the mask, connected or not.
// Nothing when (x, y) lies outside the bitmap.
void MagicWandGlobal(TIEBitmap& bitmap, int32_t x, int32_t y, int32_t tolerance, TIEMask& mask, int32_t value);
