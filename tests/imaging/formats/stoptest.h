// What the caller-stop tests share: a picture no compressor makes small, and
// a memory stream that counts what moves once the abort flag is up.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>

#include "imaging/core/iebitmap.h"
#include "platform/classes/streams.h"

namespace stoptest {

// Noise in 256 colours, so that every format keeps it as it is (GIF without
// a quantizer) and no compressor makes it small.
inline void Noise(TIEBitmap& b, int32_t side) {
  b.Allocate(side, side, ie24RGB);
  TRGB palette[256];
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return uint8_t(seed >> 24);
  };
  for (TRGB& c : palette) c = TRGB{next(), next(), next()};
  for (int32_t y = 0; y < side; ++y) {
    auto* row = static_cast<TRGB*>(b.GetScanline(y));
    for (int32_t x = 0; x < side; ++x) row[x] = palette[next()];
  }
}

// A memory stream that counts what is read or written once it has seen the
// flag up (also when something clears it again), and everything read; and
// raises the flag (through Raise) once a read has brought in data past Mark.
class TWatchedStream : public TMemoryStream {
public:
  std::atomic<bool>* Flag = nullptr;
  int64_t Mark = -1;
  std::function<void()> Raise;
  int64_t After = 0;
  int64_t Taken = 0;

  int32_t Read(void* buffer, int32_t count) override {
    const bool stopped = Stopped();
    const int32_t n = TMemoryStream::Read(buffer, count);
    if (stopped) After += n;
    Taken += std::max(n, 0);
    if (!stopped && Mark >= 0 && n > 0 && Position() > Mark) {
      Mark = -1;
      Raise();
    }
    return n;
  }
  int32_t Write(const void* buffer, int32_t count) override {
    const bool stopped = Stopped();
    const int32_t n = TMemoryStream::Write(buffer, count);
    if (stopped) After += n;
    return n;
  }

private:
  bool seen_ = false;
  bool Stopped() {
    seen_ = seen_ || (Flag && Flag->load());
    return seen_;
  }
};

}  // namespace stoptest
