// A deflate TIFF page of a 4000 x 3000 RGB picture through the writer, against
// zlib's compress2 of the same row bytes at the same level in the same run.
// Counters: "write ms", "compress2 ms" and "ratio" (write / compress2); the
// target is a ratio of 1.2 at most.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// Photograph-like: gradients with a little texture, so that deflate works as on a photo.
TIEBitmap& Picture() {
  static TIEBitmap& b = *[] {
    auto* m = new TIEBitmap;  // lives as long as the program
    m->Allocate(kW, kH, ie24RGB);
    uint32_t noise = 1;
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<uint8_t*>(m->GetScanline(y));
      for (int32_t x = 0; x < kW; ++x) {
        noise = noise * 1664525u + 1013904223u;
        const int n = int(noise >> 30);
        row[3 * x] = uint8_t(x / 16 + n);
        row[3 * x + 1] = uint8_t(y / 12 + n);
        row[3 * x + 2] = uint8_t((x + y) / 28 + n);
      }
    }
    return m;
  }();
  return b;
}

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_TIFFDeflatePage(benchmark::State& state) {
  TIEBitmap& picture = Picture();
  // The rows as the writer lays them out: red, green, blue.
  std::vector<uint8_t> rows(size_t(kW) * kH * 3);
  for (int32_t y = 0; y < kH; ++y) {
    const auto* src = static_cast<const uint8_t*>(picture.GetScanline(y));
    uint8_t* dst = &rows[size_t(y) * kW * 3];
    for (int32_t x = 0; x < kW; ++x) dst[3 * x] = src[3 * x + 2], dst[3 * x + 1] = src[3 * x + 1], dst[3 * x + 2] = src[3 * x];
  }
  double writeMs = 0, referenceMs = 0;
  for (auto _ : state) {
    TIOParamsVals params;
    params.TIFFCompression = itcZIP;  // TIFFZIPCompression 1: zlib's default level
    TMemoryStream out;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    auto t0 = std::chrono::steady_clock::now();
    WriteTIFFStream(out, false, &picture, params, progress);
    auto t1 = std::chrono::steady_clock::now();
    std::vector<uint8_t> packed(compressBound(uLong(rows.size())));
    uLongf packedSize = uLongf(packed.size());
    compress2(packed.data(), &packedSize, rows.data(), uLong(rows.size()), Z_DEFAULT_COMPRESSION);
    auto t2 = std::chrono::steady_clock::now();
    writeMs += Ms(t1 - t0);
    referenceMs += Ms(t2 - t1);
    if (aborting) state.SkipWithError("the writer aborted");
    benchmark::DoNotOptimize(out.Memory());
  }
  const double n = double(state.iterations());
  state.counters["write ms"] = writeMs / n;
  state.counters["compress2 ms"] = referenceMs / n;
  state.counters["ratio"] = writeMs / referenceMs;
}
BENCHMARK(BM_TIFFDeflatePage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
