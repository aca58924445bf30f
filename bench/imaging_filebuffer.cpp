// Pictures in the temporary-file buffer (location ieFile) against the same
// pictures in memory, in the same run.
//
// The fixtures, made once with Pillow (python3-pil) in the temporary folder:
// an RGB page of 8000 x 8000 pixels, photograph-like (gradients under noise),
// in Deflate strips and in Deflate tiles of 512 x 512. Set
// DUPLEXION_FILEBUFFER_SIDE for another size.
//
//   BM_PageRead/0 strips, /1 tiles: each iteration loads the page once into
//     a bitmap in memory and once into one whose memory threshold is 0 (so
//     that its pixels go to the temporary file). Counters, medians of the
//     iterations: "memory ms", "file ms", "ratio" (file / memory, the
//     iteration's own), "written/buffer" (bytes written to the temporary
//     file over the bytes the buffer holds).
//   BM_FittedDrawing/0, /1: the page fitted into a 1920 x 1080 picture with
//     rfFastLinear (the viewer's antialias), from each bitmap: "memory ms",
//     "file ms", "ratio", "read MB" (bytes read from the temporary file),
//     "max diff" and "mean diff", the largest and the mean difference of a
//     byte of the two drawings (0 unless the page is reduced enough to be
//     drawn from its reduced copy, below an eighth: say
//     DUPLEXION_FILEBUFFER_SIDE=20000).
//
// BM_LargePage reads the file DUPLEXION_LARGE_PICTURE names into a bitmap of
// the library's own choice of location (run it under an address-space cap
// to force the temporary file), then draws it fitted; one iteration:
// "load ms", "draw ms", "file" (1 when the pixels went to the temporary
// file), "written/buffer", "read MB", "format" (the TIEPixelFormat) and, with
// DUPLEXION_LARGE_PICTURE_HASH set, a hash of every pixel ("pixels hash hi",
// "lo": the same with and without a cap when both read the same pixels).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iefilestorage.h"
#include "imaging/io/vovideriocomp.h"
#include "imaging/vector/iestartup.h"
#include "platform/rtl/system.h"
#include "platform/rtl/sysutils.h"
#include "tests/support/imaging/file_buffer_io.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kViewWidth = 1920, kViewHeight = 1080;

int32_t Side() {
  const char* v = std::getenv("DUPLEXION_FILEBUFFER_SIDE");
  return v && *v ? std::max(64, std::atoi(v)) : 8000;
}

// Pillow writes the strips; the tiles (which this Pillow does not write) are
// laid out here, each Deflate-compressed by zlib.
constexpr const char* kMakePicture = R"(
import sys, struct, zlib
from PIL import Image, ImageChops
Image.MAX_IMAGE_PIXELS = None
n = int(sys.argv[2])
m = max(n // 10, 8)
g = Image.linear_gradient('L').resize((m, m))
r = Image.radial_gradient('L').resize((m, m))
noise = Image.effect_noise((m, m), 40)
b = ImageChops.add(noise, g.transpose(Image.Transpose.ROTATE_90), 2.0)
im = Image.merge('RGB', (g, r, b)).resize((n, n), Image.Resampling.BILINEAR)
im.save(sys.argv[1] + '-strips.tif', compression='tiff_adobe_deflate')
T = 512
with open(sys.argv[1] + '-tiles.tif', 'wb') as f:
    f.write(b'II*\0\0\0\0\0')
    offsets, counts = [], []
    for ty in range(0, n, T):
        for tx in range(0, n, T):
            tile = Image.new('RGB', (T, T))
            tile.paste(im.crop((tx, ty, min(tx + T, n), min(ty + T, n))), (0, 0))
            data = zlib.compress(tile.tobytes(), 1)
            offsets.append(f.tell())
            counts.append(len(data))
            f.write(data + b'\0' * (len(data) & 1))
    arrays = f.tell()
    f.write(struct.pack('<%dI' % len(offsets), *offsets) + struct.pack('<%dI' % len(counts), *counts))
    f.write(struct.pack('<3H', 8, 8, 8))
    bps = f.tell() - 6
    tags = [(256, 4, 1, n), (257, 4, 1, n), (258, 3, 3, bps), (259, 3, 1, 8), (262, 3, 1, 2), (277, 3, 1, 3),
            (284, 3, 1, 1), (322, 3, 1, T), (323, 3, 1, T), (324, 4, len(offsets), arrays),
            (325, 4, len(counts), arrays + 4 * len(offsets))]
    ifd = f.tell()
    f.write(struct.pack('<H', len(tags)))
    for tag, kind, count, value in tags:
        f.write(struct.pack('<HHIHH' if kind == 3 and count == 1 else '<HHII', tag, kind, count, value, *(
            [0] if kind == 3 and count == 1 else [])))
    f.write(struct.pack('<I', 0))
    f.seek(4)
    f.write(struct.pack('<I', ifd))
)";

struct TFixture {
  fs::path dir;
  fs::path files[2];
  std::string error;

  TFixture() {
    IEStartLibrary();
    dir =
        fs::temp_directory_path() / ("duplexion-filebuffer-" + std::to_string(Clock::now().time_since_epoch().count()));
    fs::create_directories(dir);
    const std::string stem = (dir / "page").string();
    if (RunProgramAndWait({"/usr/bin/python3", "-c", kMakePicture, stem, std::to_string(Side())}, ProcessEnvironment(),
                          600000) != 0)
      error = "Pillow (python3-pil, installed by scripts/setup) could not make the pages";
    files[0] = stem + "-strips.tif";
    files[1] = stem + "-tiles.tif";
  }
  ~TFixture() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

TFixture& Fixture() {
  static TFixture f;
  return f;
}

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : (v[h - 1] + v[h]) / 2;
}

// Loads the file into the bitmap; false when the load failed, with why.
bool Load(const fs::path& file, TIEBitmap& bitmap, std::string* why = nullptr) {
  std::unique_ptr<TVovidErIO> io = TVovidErIO::CreateFromBitmap(&bitmap);
  io->LoadFromFile(file.string());
  if (why) *why = io->AbortMessage();
  return !io->Aborting() && !bitmap.IsEmpty();
}

int64_t BufferBytes(TIEBitmap& b) { return int64_t(b.GetRowLen()) * b.GetHeight(); }

// The picture fitted into a fresh view-sized drawing, as the view places it.
void DrawFitted(TIEBitmap& source, TIEBitmap& dest) {
  dest.Allocate(kViewWidth, kViewHeight, ie24RGB);
  dest.Fill(0);
  const double scale = std::min(double(kViewWidth) / source.GetWidth(), double(kViewHeight) / source.GetHeight());
  const int32_t w = std::max(1, int32_t(source.GetWidth() * scale)),
                h = std::max(1, int32_t(source.GetHeight() * scale));
  source.RenderToTIEBitmap(dest, nullptr, nullptr, nullptr, nullptr, (kViewWidth - w) / 2, (kViewHeight - h) / 2, w, h,
                           0, 0, source.GetWidth(), source.GetHeight(), true, false, 255, rfFastLinear, true, 0);
}

// The largest and the mean difference of a byte of two drawings.
std::pair<int32_t, double> Differences(TIEBitmap& a, TIEBitmap& b) {
  int32_t most = 0;
  double sum = 0;
  for (int32_t y = 0; y < a.GetHeight(); ++y) {
    const auto* p = static_cast<const uint8_t*>(a.GetScanline(y));
    const auto* q = static_cast<const uint8_t*>(b.GetScanline(y));
    for (int32_t x = 0; x < a.GetWidth() * 3; ++x) {
      const int32_t d = std::abs(int32_t(p[x]) - int32_t(q[x]));
      most = std::max(most, d);
      sum += d;
    }
  }
  return {most, sum / (double(a.GetWidth()) * 3 * a.GetHeight())};
}

void BM_PageRead(benchmark::State& state) {
  TFixture& fx = Fixture();
  if (!fx.error.empty()) return state.SkipWithError(fx.error.c_str());
  const fs::path& file = fx.files[state.range(0)];
  testsupport::FileBufferTraffic traffic;
  std::vector<double> memoryMs, fileMs, ratios, written;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    {
      TIEBitmap inMemory;
      if (!Load(file, inMemory) || inMemory.Location() != ieMemory) return state.SkipWithError("no load in memory");
    }
    memoryMs.push_back(MsSince(t));
    traffic.Reset();
    t = Clock::now();
    {
      TIEBitmap inFile;
      inFile.SetMemoryThreshold(0);
      if (!Load(file, inFile) || inFile.Location() != ieFile) return state.SkipWithError("no load into the file");
      fileMs.push_back(MsSince(t));
      written.push_back(double(traffic.Written()) / double(BufferBytes(inFile)));
    }
    ratios.push_back(fileMs.back() / memoryMs.back());
  }
  state.counters["memory ms"] = Median(memoryMs);
  state.counters["file ms"] = Median(fileMs);
  state.counters["ratio"] = Median(ratios);
  state.counters["written/buffer"] = Median(written);
}

void BM_FittedDrawing(benchmark::State& state) {
  TFixture& fx = Fixture();
  if (!fx.error.empty()) return state.SkipWithError(fx.error.c_str());
  const fs::path& file = fx.files[state.range(0)];
  testsupport::FileBufferTraffic traffic;
  TIEBitmap inMemory, inFile;
  inFile.SetMemoryThreshold(0);
  if (!Load(file, inMemory) || !Load(file, inFile) || inFile.Location() != ieFile)
    return state.SkipWithError("the page did not load");
  std::vector<double> memoryMs, fileMs, ratios, readMB;
  TIEBitmap a, b;
  for (auto _ : state) {
    Clock::time_point t = Clock::now();
    DrawFitted(inMemory, a);
    memoryMs.push_back(MsSince(t));
    traffic.Reset();
    t = Clock::now();
    DrawFitted(inFile, b);
    fileMs.push_back(MsSince(t));
    readMB.push_back(double(traffic.Read()) / 1e6);
    ratios.push_back(fileMs.back() / memoryMs.back());
  }
  state.counters["memory ms"] = Median(memoryMs);
  state.counters["file ms"] = Median(fileMs);
  state.counters["ratio"] = Median(ratios);
  state.counters["read MB"] = Median(readMB);
  const auto [most, mean] = Differences(a, b);
  state.counters["max diff"] = most;
  state.counters["mean diff"] = mean;
}

void BM_LargePage(benchmark::State& state) {
  const char* given = std::getenv("DUPLEXION_LARGE_PICTURE");
  if (!given || !*given) return state.SkipWithError("DUPLEXION_LARGE_PICTURE names no file");
  IEStartLibrary();
  testsupport::FileBufferTraffic traffic;
  for (auto _ : state) {
    traffic.Reset();
    Clock::time_point t = Clock::now();
    TIEBitmap bitmap;
    std::string why;
    if (!Load(given, bitmap, &why)) return state.SkipWithError(("the picture did not load: " + why).c_str());
    state.counters["load ms"] = MsSince(t);
    state.counters["file"] = bitmap.Location() == ieFile;
    state.counters["written/buffer"] = double(traffic.Written()) / double(BufferBytes(bitmap));
    TIEBitmap drawn;
    traffic.Reset();
    t = Clock::now();
    DrawFitted(bitmap, drawn);
    state.counters["draw ms"] = MsSince(t);
    state.counters["read MB"] = double(traffic.Read()) / 1e6;
    state.counters["format"] = bitmap.GetPixelFormat();
    if (!std::getenv("DUPLEXION_LARGE_PICTURE_HASH")) continue;
    // What was read, to compare with a run whose pixels stayed in memory.
    TIEAccessScope readOnly(bitmap, iedRead);
    uint64_t hash = 14695981039346656037u;
    const auto bytes = size_t((int64_t(bitmap.GetWidth()) * bitmap.GetBitCount() + 7) / 8);
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
      for (size_t x = 0; x < bytes; ++x) hash = (hash ^ row[x]) * 1099511628211u;
    }
    state.counters["pixels hash hi"] = double(hash >> 32);
    state.counters["pixels hash lo"] = double(hash & 0xFFFFFFFF);
  }
}

}  // namespace

BENCHMARK(BM_PageRead)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FittedDrawing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LargePage)->Unit(benchmark::kMillisecond)->Iterations(1);
