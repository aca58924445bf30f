// Shared helpers of the vector view's tests: a view without a window, the
// little-endian byte builder the stream tests lay records out with, and
// small pictures.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/core/iebitmap.h"
#include "imaging/vector/ievect.h"
#include "platform/classes/streams.h"
#include "tests/imaging/view/viewtest.h"
#include "tests/support/streamtestutil.h"

namespace vecttest {

class VectTest : public viewtest::ViewTest {
protected:
  static std::unique_ptr<TVovidErVect> NewView() {
    auto v = std::make_unique<TVovidErVect>(nullptr);
    v->SetLegacyBitmap(false);
    return v;
  }
};

using imgtest::Bytes;
using imgtest::I32At;
using imgtest::Load;
using imgtest::StreamBytes;

// A w x h 24-bit picture; (x, y) = (x * 10 + seed, y * 10, seed).
inline std::unique_ptr<TIEBitmap> Picture(int32_t w, int32_t h, uint8_t seed) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixel24(x, y, TRGB{uint8_t(x * 10 + seed), uint8_t(y * 10), seed});
  return b;
}

}  // namespace vecttest
