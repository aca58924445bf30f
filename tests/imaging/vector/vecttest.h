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

namespace vecttest {

class VectTest : public viewtest::ViewTest {
protected:
  static std::unique_ptr<TVovidErVect> NewView() {
    auto v = std::make_unique<TVovidErVect>(nullptr);
    v->SetLegacyBitmap(false);
    return v;
  }
};

struct Bytes {
  std::string s;
  Bytes& U8(int v) {
    s += char(uint8_t(v));
    return *this;
  }
  Bytes& I32(int64_t v) {
    for (int i = 0; i < 4; ++i) s += char(uint8_t(uint64_t(v) >> (8 * i)));
    return *this;
  }
  Bytes& F64(double d) {
    uint64_t v;
    std::memcpy(&v, &d, 8);
    for (int i = 0; i < 8; ++i) s += char(uint8_t(v >> (8 * i)));
    return *this;
  }
  Bytes& Str(const std::string& t) {
    I32(int64_t(t.size()));
    s += t;
    return *this;
  }
  Bytes& Raw(const std::string& t) {
    s += t;
    return *this;
  }
};

inline int32_t I32At(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | uint8_t(s[at + size_t(i)]);
  return int32_t(v);
}

inline std::string StreamBytes(TMemoryStream& m) {
  return {static_cast<const char*>(m.Memory()), size_t(m.Size())};
}

inline void Load(TMemoryStream& m, const std::string& bytes) {
  m.SetSize(0);
  if (!bytes.empty()) m.WriteBuffer(bytes.data(), int64_t(bytes.size()));
  m.SetPosition(0);
}

// A w x h 24-bit picture; (x, y) = (x * 10 + seed, y * 10, seed).
inline std::unique_ptr<TIEBitmap> Picture(int32_t w, int32_t h, uint8_t seed) {
  auto b = std::make_unique<TIEBitmap>();
  b->Allocate(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b->SetPixel24(x, y, TRGB{uint8_t(x * 10 + seed), uint8_t(y * 10), seed});
  return b;
}

}  // namespace vecttest
