// A layer drawn with the fast linear filter, resampled and combined in one
// pass: each band of destination rows resamples the source rows it needs
// into rows of its own and combines them by the layer operation straight
// into the destination, so that no resampled picture of the layer is made,
// written whole and read back before it is combined.
//
// The pixels are those of TIEBitmap::RenderToTIEBitmap with rfFastLinear
// and the same arguments: both clip the rectangles and resample just the
// painted part through imaging/core/iefastlinear.h, and combine by the same
// row kernel of the operation. Only the plain case is taken (ie24RGB source and
// destination in memory or platform bitmaps, source rectangle inside the
// source, sizes that differ, no alpha that is not opaque, no transparency,
// no display adjustment); any other case is left to the renderer.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/core/iebitmap.h"

// Draws src's rectangle (xSrc, ySrc, dxSrc, dySrc) onto dest's (xDst, yDst,
// dxDst, dyDst) within updateArea (inclusive, none: all). rowTable, when it
// holds a row address for every destination row, is used instead of asking
// the destination. False, with nothing drawn, when the case is not one taken
// here or memory for it cannot be had; true when it is done, whether
// anything was painted or not.
bool IEDrawFastLinearLayer(TIEBitmap& src, TIEBitmap& dest, const std::vector<uint8_t*>* rowTable,
                           const TRect* updateArea, int32_t xDst, int32_t yDst, int32_t dxDst, int32_t dyDst,
                           int32_t xSrc, int32_t ySrc, int32_t dxSrc, int32_t dySrc, bool enableAlpha,
                           int32_t transparency, uint8_t operation);
