// Shared helpers of the transition tests: a view with an engine driven by a
// test clock, and small 24-bit pictures read and written through ScanLine.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/core/iebitmap.h"
#include "imaging/view/ietransition.h"
#include "platform/vcl/graphics.h"
#include "tests/imaging/view/viewtest.h"

namespace transitiontest {

// The engine's tick source during a test.
inline uint32_t clockNow = 0;
inline uint32_t TestClock() { return clockNow; }

// A w x h 24-bit picture with pixel (x, y) = f(x, y).
inline std::unique_ptr<TBitmap> Picture(int32_t w, int32_t h, const std::function<TRGB(int32_t, int32_t)>& f) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<TRGB*>(b->ScanLine(y));
    for (int32_t x = 0; x < w; ++x) row[x] = f(x, y);
  }
  return b;
}

inline TRGB PixelOf(TBitmap& b, int32_t x, int32_t y) { return static_cast<const TRGB*>(b.ScanLine(y))[x]; }

class TransitionTest : public viewtest::ViewTest {
protected:
  void SetUp() override {
    viewtest::ViewTest::SetUp();
    clockNow = 1000;
    SetTransitionClock(&TestClock);
  }
  void TearDown() override {
    SetTransitionClock(nullptr);
    viewtest::ViewTest::TearDown();
  }

  // A view with an engine; pictures of w x h, start and end from the given
  // functions.
  TIETransitionEffects* Engine(int32_t w, int32_t h) {
    view_ = MakeView(std::max(w, 8), std::max(h, 8));
    return view_->GetTransitionEffects();
  }
  bool StartRun(TIETransitionEffects* t, TBitmap& a, TBitmap& b, int32_t effect, int32_t duration = 1000,
                uint8_t timing = 0, bool updateOnStop = false) {
    TIETransitionRun run;
    run.Effect = effect;
    run.Duration = duration;
    run.Timing = timing;
    run.UpdateOnStop = updateOnStop;
    return t->Start(a, b, run);
  }

  TVovidErView* view_ = nullptr;
};

}  // namespace transitiontest
