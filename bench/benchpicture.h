// The synthetic picture the imaging benchmarks work on: smooth gradients with
// some texture, far more than 256 colours, like a photo.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/core/iebitmap.h"

inline std::unique_ptr<TIEBitmap> MakeBenchPicture(int32_t width, int32_t height) {
  auto b = TIEBitmap::CreateSized(width, height, ie24RGB);
  for (int32_t y = 0; y < height; ++y) {
    auto* row = static_cast<TRGB*>(b->GetScanline(y));
    for (int32_t x = 0; x < width; ++x)
      row[x] = TRGB{uint8_t(x * 255 / width), uint8_t((x + y) / 28 + (x * y) % 7), uint8_t(y * 255 / height)};
  }
  return b;
}
