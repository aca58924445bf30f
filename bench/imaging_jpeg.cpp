// JPEG decoding speed: ReadJpegStream against a plain libjpeg decode of the
// same bytes, for both pictures of a stereo camera file at full size and at
// 1/2, 1/4, 1/8, and for progressive pictures of 6000 x 4000 pixels (libjpeg's
// own progressive script, and a script of 100 scans) made at set-up. Each
// iteration runs both decoders back to back; the reported time is ours and
// the counter "vs_plain" is our time over the plain one.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "app/MPOFileFormat.h"
#include "bench/benchpicture.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/jpegfilt.h"
#include "imaging/vector/iestartup.h"
#include "platform/classes/streams.h"
#include "tests/support/jpeg_eob_scans.h"

namespace {

struct TPictures {
  std::vector<uint8_t> File;
  std::vector<std::pair<int64_t, int64_t>> Ranges;  // offset, size
};

const TPictures& Pictures() {
  static const TPictures pictures = [] {
    // The EXIF segment is read through the library's TIFF bridge: started as the program does.
    IEStartLibrary();
    TPictures p;
    // The shared sample folder the build was configured with, unless the environment names another.
    const char* env = std::getenv("DUPLEXION_SHARED_TESTDATA");
    const std::filesystem::path root = env && *env ? env : DUPLEXION_SHARED_TESTDATA_DEFAULT;
    const std::filesystem::path path = root / "real" / "Panasonic-DMC-GX8.mpo";
    std::ifstream in(path, std::ios::binary);
    p.File.assign(std::istreambuf_iterator<char>(in), {});
    if (p.File.empty()) return p;
    TIEMemStream stream(p.File.data(), int64_t(p.File.size()));
    TMPOInfo info;
    info.LoadFromStream(stream);
    for (int32_t i = 0; i < info.GetNumberOfImages(); ++i)
      p.Ranges.emplace_back(info.GetImageOffset(i), info.GetImageSize(i));
    return p;
  }();
  return pictures;
}

struct TPlainError {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void PlainErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<TPlainError*>(cinfo->err)->jump, 1); }

// The plain decode: memory source, the same scale and pixel order, rows into one buffer.
bool PlainDecode(const uint8_t* data, size_t size, unsigned denom, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct ci;
  TPlainError err;
  ci.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = PlainErrorExit;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&ci);
    return false;
  }
  jpeg_create_decompress(&ci);
  jpeg_mem_src(&ci, data, (unsigned long)size);
  jpeg_read_header(&ci, TRUE);
  ci.scale_num = 1;
  ci.scale_denom = denom;
  ci.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&ci);
  const size_t stride = size_t(ci.output_width) * 3;
  pixels.resize(stride * ci.output_height);
  while (ci.output_scanline < ci.output_height) {
    JSAMPROW row = pixels.data() + stride * ci.output_scanline;
    jpeg_read_scanlines(&ci, &row, 1);
  }
  jpeg_finish_decompress(&ci);
  jpeg_destroy_decompress(&ci);
  return true;
}

// Each iteration: our decode of the bytes at scale (1 full .. 4 eighth),
// timed as the iteration, then the plain one; our time over the plain one.
double RunOursAgainstPlain(benchmark::State& state, const uint8_t* data, size_t size, int32_t scale,
                           TIEBitmap& bitmap) {
  std::vector<uint8_t> plain;
  double ours = 0, reference = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    TIEMemStream stream(data, int64_t(size));
    TIOParamsVals params;
    params.JpegScale = uint8_t(scale);
    std::atomic<bool> aborting{false};
    TIEProgressRecord progress;
    progress.Aborting = &aborting;
    const int32_t rows = ReadJpegStream(stream, bitmap, params, progress);
    const auto t1 = std::chrono::steady_clock::now();
    const bool ok = PlainDecode(data, size, 1u << (scale - 1), plain);
    const auto t2 = std::chrono::steady_clock::now();
    if (aborting.load() || rows <= 0 || !ok) {
      state.SkipWithError("decode failed");
      return 0;
    }
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
    benchmark::DoNotOptimize(plain.data());
    const double a = std::chrono::duration<double>(t1 - t0).count();
    ours += a;
    reference += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(a);
  }
  return reference > 0 ? ours / reference : 0;
}

void BM_JpegDecode(benchmark::State& state) {
  const TPictures& p = Pictures();
  const auto picture = size_t(state.range(0));
  const auto scale = int32_t(state.range(1));  // 1 full .. 4 eighth
  if (picture >= p.Ranges.size()) {
    state.SkipWithError("stereo sample file not found");
    return;
  }
  const uint8_t* data = p.File.data() + p.Ranges[picture].first;
  const auto size = size_t(p.Ranges[picture].second);
  TIEBitmap bitmap;
  const double ratio = RunOursAgainstPlain(state, data, size, scale, bitmap);
  state.counters["vs_plain"] = ratio;
  state.counters["width"] = bitmap.GetWidth();
}

// The bench picture coded progressively by libjpeg's encoder: with its own
// script (what cjpeg -progressive writes), or with one of 100 scans: the DC
// coefficients at once, 63 scans of one AC coefficient of luminance, its
// refinement in 28 bands and whole, chroma's AC and refinements, and the DC
// refinement of each component.
std::vector<uint8_t> ProgressiveFile(bool hundredScans, int32_t width = 6000, int32_t height = 4000,
                                     bool grey = false) {
  const auto picture = MakeBenchPicture(width, height);
  static std::vector<jpeg_scan_info> script;
  if (script.empty()) {
    auto add = [](std::initializer_list<int> comps, int ss, int se, int ah, int al) {
      jpeg_scan_info s{};
      s.comps_in_scan = int(comps.size());
      int i = 0;
      for (const int c : comps) s.component_index[i++] = c;
      s.Ss = ss, s.Se = se, s.Ah = ah, s.Al = al;
      script.push_back(s);
    };
    add({0, 1, 2}, 0, 0, 0, 1);
    for (int k = 1; k <= 63; ++k) add({0}, k, k, 0, 2);
    add({1}, 1, 63, 0, 1);
    add({2}, 1, 63, 0, 1);
    for (int band = 0, from = 1; band < 28; ++band) {
      const int to = band == 27 ? 63 : from + 1;
      add({0}, from, to, 2, 1);
      from = to + 1;
    }
    for (const int c : {0, 1, 2}) add({c}, 1, 63, 1, 0);
    for (const int c : {0, 1, 2}) add({c}, 0, 0, 1, 0);
  }
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = JDIMENSION(width);
  c.image_height = JDIMENSION(height);
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  if (grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, 90, TRUE);
  if (hundredScans) {
    c.scan_info = script.data();
    c.num_scans = int(script.size());
  } else {
    jpeg_simple_progression(&c);
  }
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = static_cast<JSAMPROW>(picture->GetScanline(int32_t(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> file(out, out + size);
  jpeg_destroy_compress(&c);
  std::free(out);
  return file;
}

void BM_JpegProgressive(benchmark::State& state) {
  static const std::vector<uint8_t> files[2] = {ProgressiveFile(false), ProgressiveFile(true)};
  const std::vector<uint8_t>& file = files[state.range(0)];
  TIEBitmap bitmap;
  state.counters["vs_plain"] = RunOursAgainstPlain(state, file.data(), file.size(), 1, bitmap);
  state.counters["MB"] = double(file.size()) / 1e6;
}

// The reviewer's pictures: 8192 x 8192 grey with 883 end-of-band scans more,
// 6000 x 4000 colour with 2,647, each loaded (and refused) against the load
// of the same picture without them, in the same iteration ("vs_ordinary").
void BM_JpegManyScans(benchmark::State& state) {
  const bool grey = state.range(0) == 0;
  static const std::vector<uint8_t> ordinary[2] = {ProgressiveFile(false, 8192, 8192, true), ProgressiveFile(false)};
  const std::vector<uint8_t>& plain = ordinary[grey ? 0 : 1];
  const std::string withScans =
      testsupport::WithEobScans(std::string(plain.begin(), plain.end()), grey ? 883 : 2647);
  const std::vector<uint8_t> many(withScans.begin(), withScans.end());
  double refusing = 0, loading = 0;
  for (auto _ : state) {
    double took[2] = {};
    for (const int k : {0, 1}) {
      const std::vector<uint8_t>& file = k == 0 ? many : plain;
      TIEBitmap bitmap;
      const auto t0 = std::chrono::steady_clock::now();
      TIEMemStream stream(file.data(), int64_t(file.size()));
      TIOParamsVals params;
      std::atomic<bool> aborting{false};
      TIEProgressRecord progress;
      progress.Aborting = &aborting;
      ReadJpegStream(stream, bitmap, params, progress);
      took[k] = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      if (aborting.load() != (k == 0)) state.SkipWithError(k == 0 ? "the many scans were not refused" : "load failed");
    }
    refusing += took[0];
    loading += took[1];
    state.SetIterationTime(took[0]);
  }
  state.counters["vs_ordinary"] = loading > 0 ? refusing / loading : 0;
  state.counters["ordinary ms"] = loading * 1000 / double(state.iterations());
  state.counters["KB"] = double(many.size()) / 1000;
}

}  // namespace

BENCHMARK(BM_JpegManyScans)
    ->ArgName("colour")
    ->DenseRange(0, 1)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JpegProgressive)
    ->ArgName("hundred_scans")
    ->DenseRange(0, 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_JpegDecode)
    ->ArgNames({"picture", "scale"})
    ->ArgsProduct({{0, 1}, {1, 2, 3, 4}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
