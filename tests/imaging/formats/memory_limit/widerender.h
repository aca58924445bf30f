// The picture wide_render draws, which its check computes the drawing of.
#pragma once

#include <cstdint>

// Channel c of pixel (x, y): a ramp across the whole width under a texture
// of 97 columns, so that every column of a reduction has a mean of its own.
inline uint8_t WideRenderSample(int64_t x, int64_t y, int32_t c) {
  return uint8_t((x >> 16) + x % 97 + 40 * y + 60 * c);
}
