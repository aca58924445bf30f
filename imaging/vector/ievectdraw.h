// Drawing routines of the vector unit shared by its painters.
#pragma once

#include <cstdint>

#include "platform/gdi/gdi.h"
#include "platform/rtl/types.h"

class TIECanvas;
class TIEBitmap;
class TBitmap;
struct TIEVObjectRecord;

// Widens a drawn-bounds rectangle by a point.
void IEVWiden(TRect& bounds, int32_t x, int32_t y);
// The arrow of shape 1 or 2 at the end point E of a line whose other end is
// O, as a filled triangle with the canvas's pen and brush; the three points
// widen bounds. Shapes 0 and above 2, and a line without length, draw nothing.
void IEVDrawArrow(TIECanvas& canvas, int32_t shape, int32_t ex, int32_t ey, int32_t ox, int32_t oy, int32_t baseWidth,
                  int32_t length, TRect* bounds);
// The marker: over the inclusive box, a 24-bit bitmap's channels are ANDed
// with the colour's; an 8-bit bitmap's bytes become the colour's red byte.
void IEVHighlightRect(TBitmap& bitmap, const TRect& box, TColor color);
// Averages F x F blocks of the source (pixels and alpha) from (left, top) into
// dest, whose size gives the number of blocks.
void IEVReduceArea(TIEBitmap& source, int32_t left, int32_t top, int32_t F, TIEBitmap& dest);
// The object's font as a logical font: its LogFont with the quality byte of
// TextQuality, or a default face when the object has none.
win::LOGFONT IEVObjectLogFont(const TIEVObjectRecord& o);
// The system's language id (0 when unknown).
uint32_t IEVSystemLanguage();
