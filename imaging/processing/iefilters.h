// Neighbourhood filters on single-channel 8-bit images and the soft drop
// shadow that vector objects cast through an image's alpha channel.
#pragma once

#include <cstdint>

#include "imaging/core/iebitmap.h"
#include "imaging/processing/ieprocstartup.h"  // TIEFilterPreset

// Filters columns x1 .. x2 - 1 of rows y1 .. y2 - 1 of an ie8g bitmap (the
// rectangle clamped to it; other formats: nothing) with a 3 x 3 kernel:
// clamp(abs(sum) div divisor, 0, 255), a divisor of 0 counting as 1. Pixels
// past the image's edge repeat the edge. (The argument order is the
// library's own.)
void Convolve3x3Gray(TIEBitmap& bitmap, const TIEFilterPreset& preset, int32_t x1, int32_t y2, int32_t x2, int32_t y1);

// Casts the soft shadow of the object in the inclusive rectangle (x1, y1)-
// (x2, y2) through the bitmap's alpha channel: the alpha around the object is
// blurred (Gaussian of the radius, or the "Blur" preset for radius 0), moved
// by the offset and, where the object leaves it visible, painted in the
// shadow colour (packed RGB) at the intensity (0 .. 100; 100 keeps the
// blurred alpha, 0 divides it by 3). 1-bit images get black shadow pixels. A
// radius that is not finite counts as 0.
// Returns the margin around the rectangle that the shadow may reach.
int32_t ApplySoftShadow(TIEBitmap& bitmap, int32_t offsetX, int32_t offsetY, int32_t y2, int32_t x2, int32_t y1,
                        int32_t x1, uint32_t shadowColor, int32_t intensity, double radius);
