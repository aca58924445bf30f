// Resampling a 4000 x 3000 picture to 2000 x 1500 through the processing
// component (AutoUndo off), against _ResampleEx with the same filter into a
// bitmap of that size in the same run. The component adds only the hand-over
// of the result to its working bitmap: target at most 1.15 times the reference.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchpicture.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieresample.h"
#include "imaging/processing/voviderproccomp.h"

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;
constexpr TResampleFilter kFilter = rfTriangle;

TIEBitmap& Source() {
  static const std::unique_ptr<TIEBitmap> b = MakeBenchPicture(kWidth, kHeight);
  return *b;
}

void BM_ResampleExReference(benchmark::State& state) {
  auto dest = TIEBitmap::CreateSized(kWidth / 2, kHeight / 2, ie24RGB);
  for (auto _ : state) {
    _ResampleEx(Source(), *dest, nullptr, {}, kFilter);
    benchmark::DoNotOptimize(dest->GetScanline(0));
  }
}

void BM_ProcResample(benchmark::State& state) {
  TIEBitmap work;
  TVovidErProc proc(nullptr);
  proc.AttachBitmap(&work);
  proc.AutoUndo = false;
  for (auto _ : state) {
    state.PauseTiming();
    work.Assign(&Source());
    state.ResumeTiming();
    proc.Resample(kWidth / 2, kHeight / 2, kFilter);
    benchmark::DoNotOptimize(work.GetScanline(0));
  }
}

}  // namespace

BENCHMARK(BM_ResampleExReference)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ProcResample)->Unit(benchmark::kMillisecond)->UseRealTime();
