// A picture with detail in every channel, different for each seed, so that a
// swapped, shifted or mixed-up picture shows.
#pragma once
#include <cstdint>
#include <vector>

#include "tests/support/jpeg_oracle.h"

namespace apptest {

inline testsupport::Raster Scene(int32_t w, int32_t h, int32_t seed) {
  testsupport::Raster r{w, h, 3, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r.At(x, y);
      p[0] = uint8_t(x * 7 + seed * 61);
      p[1] = uint8_t(y * 13 + x * 3 + seed * 17);
      p[2] = uint8_t(((x / 4) ^ (y / 4)) * 29 + seed * 5);
    }
  return r;
}

}  // namespace apptest
