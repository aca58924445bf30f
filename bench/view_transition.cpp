// The transition engine's frames on a 1920 x 1080 view (headless display):
// one PaintStep at Step 512 of the cross fade (1), the push (17) and the
// soft wipe (219), each against one BitBlt of the whole frame to the view,
// the copy PaintStep makes on every tick, measured in the same iteration.
// Counter `ratio` = frame / copy (target: at most 4 for each).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "imaging/vector/iestartup.h"
#include "imaging/view/ietransition.h"
#include "imaging/view/voviderview.h"
#include "platform/display/display.h"
#include "platform/gdi/gdi.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/graphics.h"

namespace {

constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;

std::unique_ptr<TBitmap> Picture(int32_t shift) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(kWidth, kHeight);
  for (int32_t y = 0; y < kHeight; ++y) {
    auto* row = static_cast<uint8_t*>(b->ScanLine(y));
    for (int32_t x = 0; x < kWidth; ++x) {
      row[3 * x] = uint8_t((x + shift) * 255 / kWidth);
      row[3 * x + 1] = uint8_t((x + y + shift) / 9);
      row[3 * x + 2] = uint8_t(y * 255 / kHeight);
    }
  }
  return b;
}

struct TTransitionView {
  std::unique_ptr<TForm> form;
  TVovidErView* view = nullptr;
  std::unique_ptr<TBitmap> start = Picture(0), end = Picture(500);

  TTransitionView() {
    display::UseHeadlessDisplay();
    display::InitDisplay();
    Application->Initialize();
    IEStartLibrary();
    form = std::make_unique<TForm>(nullptr);
    form->SetBorderStyle(bsNone);
    form->SetPosition(poDesigned);
    form->SetBoundsRect(Rect(0, 0, kWidth, kHeight));
    view = new TVovidErView(form.get());
    view->SetBorderStyle(bsNone);
    view->SetScrollBars(ssNone);
    view->SetBounds(0, 0, kWidth, kHeight);
    view->SetParent(form.get());
    form->Show();
    Application->ProcessMessages();
  }
};

TTransitionView& Shared() {
  static TTransitionView s;
  return s;
}

void BM_TransitionFrame(benchmark::State& state) {
  TTransitionView& s = Shared();
  TIETransitionEffects* t = s.view->GetTransitionEffects();
  TIETransitionRun run;
  run.Effect = int32_t(state.range(0));
  run.Duration = 1 << 30;  // never over while measured
  if (!t->Start(*s.start, *s.end, run)) {
    state.SkipWithError("the run did not start");
    return;
  }
  TCanvas& canvas = *s.view->GetCanvas();
  using Clock = std::chrono::steady_clock;
  double frame = 0, copy = 0;
  for (auto _ : state) {
    t->SetStep(512);
    const auto a = Clock::now();
    t->PaintStep(canvas);
    const auto b = Clock::now();
    win::BitBlt(canvas.Handle(), 0, 0, kWidth, kHeight, t->CurrentBitmap()->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    const auto c = Clock::now();
    frame += std::chrono::duration<double>(b - a).count();
    copy += std::chrono::duration<double>(c - b).count();
  }
  t->Stop();
  state.counters["frame ms"] = frame * 1000 / double(state.iterations());
  state.counters["copy ms"] = copy * 1000 / double(state.iterations());
  state.counters["ratio"] = copy > 0 ? frame / copy : 0;
}
BENCHMARK(BM_TransitionFrame)->Arg(1)->Arg(17)->Arg(219)->Unit(benchmark::kMillisecond);

}  // namespace
