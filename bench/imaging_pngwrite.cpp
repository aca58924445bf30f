// Writing a 4000 x 3000 RGB picture as PNG at compression level 6 with all
// five filters, through the library's writer and, as the reference, the same
// rows written straight through libpng with the same settings in the same
// run. Target: the writer within 1.2 times the reference.
#include <benchmark/benchmark.h>
#include <png.h>

#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/pngfilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

constexpr int32_t kW = 4000, kH = 3000;

// A picture with gradients and texture, so that the filters have work to choose.
TIEBitmap& Picture() {
  static TIEBitmap* b = [] {
    auto* p = new TIEBitmap;
    p->Allocate(kW, kH, ie24RGB);
    for (int32_t y = 0; y < kH; ++y) {
      auto* row = static_cast<TRGB*>(p->GetScanline(y));
      for (int32_t x = 0; x < kW; ++x)
        row[x] = TRGB{uint8_t(x / 16 + (x * y % 7)), uint8_t(y / 12 + (x ^ y) % 5), uint8_t((x + y) / 28)};
    }
    return p;
  }();
  return *b;
}

void BM_WritePNGStream(benchmark::State& state) {
  TIEBitmap& picture = Picture();
  for (auto _ : state) {
    TMemoryStream out;
    TIOParamsVals params;
    params.SamplesPerPixel = 3;
    params.PNGCompression = 6;
    params.PNGFilter = 5;
    TIECodecProgress progress;
    WritePNGStream(out, picture, params, nullptr, progress);
    benchmark::DoNotOptimize(out.Size());
  }
}
BENCHMARK(BM_WritePNGStream)->Unit(benchmark::kMillisecond);

void WriteToMemory(png_structp png, png_bytep data, size_t length) {
  static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))->insert(
      static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png))->end(), data, data + length);
}
void NoFlush(png_structp) {}

void BM_LibpngReference(benchmark::State& state) {
  TIEBitmap& picture = Picture();
  for (auto _ : state) {
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, WriteToMemory, NoFlush);
    png_set_IHDR(png, info, kW, kH, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_compression_level(png, 6);
    png_set_bgr(png);
    png_write_info(png, info);
    for (int32_t y = 0; y < kH; ++y) png_write_row(png, static_cast<png_bytep>(picture.GetScanline(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_LibpngReference)->Unit(benchmark::kMillisecond);

}  // namespace
