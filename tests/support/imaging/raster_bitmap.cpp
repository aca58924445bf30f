/*
 * Copies pixels row by row between bitmaps and rasters, and fills bitmaps with noise. Both copies
 * swap the first and third byte of each pixel, since the two sides order channels oppositely. Rows
 * are reached through GetScanline, so nothing here depends on how they lie in memory.
 */
#include "tests/support/imaging/raster_bitmap.h"

#include <random>

namespace testsupport {

Raster RasterOfBitmap(TIEBitmap& bitmap) {
  Raster p{bitmap.GetWidth(), bitmap.GetHeight(), 3, {}};
  if (bitmap.GetPixelFormat() != ie24RGB) return p;
  p.pixels.reserve(size_t(p.width) * size_t(p.height) * 3);
  for (int32_t y = 0; y < p.height; ++y) {
    const auto* r = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int32_t x = 0; x < p.width; ++x) p.pixels.insert(p.pixels.end(), {r[3 * x + 2], r[3 * x + 1], r[3 * x]});
  }
  return p;
}

std::unique_ptr<TIEBitmap> BitmapOfRaster(const Raster& picture) {
  if (picture.channels != 3) return nullptr;
  auto b = TIEBitmap::CreateSized(picture.width, picture.height, ie24RGB);
  for (int32_t y = 0; y < picture.height; ++y) {
    auto* d = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < picture.width; ++x) {
      const uint8_t* s = picture.At(x, y);
      d[3 * x] = s[2];
      d[3 * x + 1] = s[1];
      d[3 * x + 2] = s[0];
    }
  }
  return b;
}

std::unique_ptr<TIEBitmap> Random24(int32_t w, int32_t h, uint32_t seed) {
  auto b = TIEBitmap::CreateSized(w, h, ie24RGB);
  // The C++ standard fixes the sequence of mt19937, so a seed gives the same samples on every
  // platform; each sample is the low 8 bits of one draw.
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b->GetScanline(y));
    for (int32_t x = 0; x < w * 3; ++x) row[x] = uint8_t(rng());
  }
  return b;
}

}  // namespace testsupport
