// Pixel-format conversion of a 4000 x 3000 photo-sized image: to 8-bit gray
// (one row loop) and to a 256-colour palette (quantizer over the image, then
// one index lookup per pixel).
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/benchpicture.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieconvert.h"

namespace {

constexpr int32_t kWidth = 4000;
constexpr int32_t kHeight = 3000;

const TIEBitmap& Source() {
  static const std::unique_ptr<TIEBitmap> image = MakeBenchPicture(kWidth, kHeight);
  return *image;
}

void Convert(benchmark::State& state, TIEPixelFormat format) {
  TIEBitmap& source = const_cast<TIEBitmap&>(Source());
  for (auto _ : state) {
    state.PauseTiming();
    auto b = TIEBitmap::CreateCopy(&source);
    state.ResumeTiming();
    b->ConvertToFormat(format);
    benchmark::DoNotOptimize(b->GetScanline(0));
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_ConvertRGBToGray8(benchmark::State& state) { Convert(state, ie8g); }
void BM_ConvertRGBToPalette256(benchmark::State& state) { Convert(state, ie8p); }

}  // namespace

BENCHMARK(BM_ConvertRGBToGray8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ConvertRGBToPalette256)->Unit(benchmark::kMillisecond);
