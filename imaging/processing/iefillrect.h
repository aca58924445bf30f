// Pixel routines of the processing component's geometry operations: filling
// a rectangle with a packed colour, comparing two images byte for byte, and
// the size check every operation makes before it allocates a new image.
#pragma once

#include <cstdint>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"  // TIEProcProgress

// Fills columns x1 .. min(x2, width) - 1 of rows y1 .. min(y2, height) - 1
// (negative starts taken as 0) with a packed colour (red shl 16 or green shl 8
// or blue): ie1g white when its red part is not 0, ie8g its gray level,
// ie24RGB the colour, other formats TIEBitmap::FillRect with the colour in
// TColor order. The first three report the row convention after every row.
void FillRectColor(TIEBitmap& bitmap, int32_t x1, int32_t y1, const TIEProcProgress& progress, uint32_t color,
                   int32_t y2, int32_t x2);

// Same size, same pixel format, both with or both without an alpha channel,
// and equal pixels (and alpha values). Row padding is not compared.
bool SameBitmapContent(TIEBitmap& a, TIEBitmap& b);

// Whether an image of width x height in the format (with an alpha channel
// when asked) may be allocated: both sides positive, the bytes within the
// image gate's limit and the pixels within its pixel limit.
bool IEProcSizeAllowed(int64_t width, int64_t height, TIEPixelFormat format, bool withAlpha);
