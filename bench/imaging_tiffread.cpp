// TIFF decoding against libtiff on the same bytes in the same run: a Group 4
// fax page (bilevel, one strip), and an 8-bit RGB picture in Deflate and in
// LZW with the horizontal predictor (strips of about 64 KB, and one strip),
// each at about 4 and 16 megapixels (2448 x 1632 and 4896 x 3264). libtiff
// writes the files at start-up.
//
// One iteration decodes each size once with ReadTIFFStream into a fresh
// bitmap and once with libtiff (TIFFReadEncodedStrip of every strip into a
// fresh buffer of the whole page); both read from memory and both free what
// they made inside the timing. Counters, medians of the iterations: "4MP ms"
// and "16MP ms" (ours), "ref 4MP ms" and "ref 16MP ms" (libtiff), "ratio 4MP"
// and "ratio 16MP" (ours / libtiff; target at most 1.2) and "16/4" (ours at
// 16 MP / ours at 4 MP; target at most 4.5, 4 being linear). The same from
// the thread's processor time (page faults included), which other work on a
// shared machine sways far less: "cpu 4MP ms", "cpu 16MP ms", "cpu ratio
// 4MP", "cpu ratio 16MP" and "cpu 16/4".
//
// TIFFFile loads a 6000 x 4000 RGB page of noise in one Deflate strip (about
// 70 MB, written once to the temporary folder and kept there) from the file:
// "load ms" and "first row ms" (to the first progress report), medians.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieformats.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"

namespace {

struct TSize {
  uint32_t w, h;
};
constexpr TSize kSizes[2] = {{2448, 1632}, {4896, 3264}};

enum TKind { kG4, kDeflate, kLZW };

void StartLibrary() {
  static const bool started = [] {
    IEFormatsBindLibrary();
    IEInitialize();
    // The I/O unit, which installs the LZW decoder, is not linked here.
    IEDefTIFFLZWDecompress = &TIFFLZWDecode;
    return true;
  }();
  (void)started;
}

// Photograph-like: gradients with a little noise, so that the predictor and
// the coder work as on a photo.
void PhotoRow(uint32_t y, uint32_t w, uint32_t& noise, std::vector<uint8_t>& row) {
  row.resize(size_t(w) * 3);
  for (uint32_t x = 0; x < w; ++x) {
    noise = noise * 1664525u + 1013904223u;
    const int n = int(noise >> 30);
    row[3 * x] = uint8_t(x / 16 + n);
    row[3 * x + 1] = uint8_t(y / 12 + n);
    row[3 * x + 2] = uint8_t((x + y) / 28 + n);
  }
}

// A typed page: lines of 5 x 7 dot glyphs drawn 3 pixels to a dot, with
// margins and a rule every few lines; 1 is black (WhiteIsZero).
std::vector<uint8_t> DocumentPage(uint32_t w, uint32_t h) {
  const size_t rowBytes = (w + 7) / 8;
  std::vector<uint8_t> page(rowBytes * h, 0);
  auto set = [&](uint32_t x, uint32_t y) { page[y * rowBytes + x / 8] |= uint8_t(0x80 >> (x % 8)); };
  uint32_t seed = 7;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return seed >> 16;
  };
  const uint32_t margin = w / 12, lineHeight = 36, dot = 3;
  uint32_t line = 0;
  for (uint32_t top = h / 16; top + lineHeight < h - h / 16; top += lineHeight, ++line) {
    if (line % 9 == 8) {
      for (uint32_t y = top + 10; y < top + 13; ++y)
        for (uint32_t x = margin; x < w - margin; ++x) set(x, y);
      continue;
    }
    for (uint32_t x0 = margin; x0 + 6 * dot < w - margin; x0 += 6 * dot) {
      if (next() % 7 == 0) continue;  // a space between words
      const uint32_t glyph = next() | next() << 16;
      for (uint32_t gy = 0; gy < 7; ++gy)
        for (uint32_t gx = 0; gx < 5; ++gx)
          if ((glyph >> ((gy * 5 + gx) % 31)) & 1)
            for (uint32_t dy = 0; dy < dot; ++dy)
              for (uint32_t dx = 0; dx < dot; ++dx) set(x0 + gx * dot + dx, top + gy * dot + dy);
    }
  }
  return page;
}

std::vector<uint8_t> MakeFile(TKind kind, TSize size, bool oneStrip) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("duplexion-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, size.w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, size.h);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  if (kind == kG4) {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, size.h);
    const std::vector<uint8_t> page = DocumentPage(size.w, size.h);
    const size_t rowBytes = (size.w + 7) / 8;
    for (uint32_t y = 0; y < size.h; ++y)
      if (TIFFWriteScanline(tif, const_cast<uint8_t*>(&page[y * rowBytes]), y, 0) < 0) std::abort();
  } else {
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, kind == kDeflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    const uint32_t rows = oneStrip ? size.h : std::max<uint32_t>(1, 65536 / (size.w * 3));
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, rows);
    std::vector<uint8_t> row;
    uint32_t noise = 1;
    for (uint32_t y = 0; y < size.h; ++y) {
      PhotoRow(y, size.w, noise, row);
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) std::abort();
    }
  }
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

// ---- libtiff reading from memory, mapped as it maps a file

struct TMemFile {
  const std::vector<uint8_t>* bytes;
  toff_t at;
};

tsize_t MemRead(thandle_t h, tdata_t buf, tsize_t size) {
  auto* f = static_cast<TMemFile*>(h);
  const toff_t n = std::min<toff_t>(toff_t(size), f->at < f->bytes->size() ? f->bytes->size() - f->at : 0);
  std::memcpy(buf, f->bytes->data() + f->at, size_t(n));
  f->at += n;
  return tsize_t(n);
}
tsize_t MemWrite(thandle_t, tdata_t, tsize_t) { return 0; }
toff_t MemSeek(thandle_t h, toff_t off, int whence) {
  auto* f = static_cast<TMemFile*>(h);
  f->at = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->at + off : f->bytes->size() + off;
  return f->at;
}
int MemClose(thandle_t) { return 0; }
toff_t MemSize(thandle_t h) { return static_cast<TMemFile*>(h)->bytes->size(); }
int MemMap(thandle_t h, tdata_t* base, toff_t* size) {
  auto* f = static_cast<TMemFile*>(h);
  *base = const_cast<uint8_t*>(f->bytes->data());
  *size = f->bytes->size();
  return 1;
}
void MemUnmap(thandle_t, tdata_t, toff_t) {}

TTimes LibtiffMs(const std::vector<uint8_t>& file) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  TMemFile f{&file, 0};
  TIFF* tif = TIFFClientOpen("bench", "rm", &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  if (!tif) std::abort();
  const tstrip_t strips = TIFFNumberOfStrips(tif);
  const tmsize_t stripSize = TIFFStripSize(tif);
  auto* page = static_cast<uint8_t*>(std::malloc(size_t(stripSize) * strips));
  for (tstrip_t s = 0; s < strips; ++s)
    if (TIFFReadEncodedStrip(tif, s, page + size_t(s) * size_t(stripSize), -1) < 0) std::abort();
  benchmark::DoNotOptimize(page[0]);
  std::free(page);
  TIFFClose(tif);
  return {Ms(std::chrono::steady_clock::now() - t0), ThreadCpuMs() - c0};
}

TTimes OursMs(const std::vector<uint8_t>& file, TSize size) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  {
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    int32_t pages = 0;
    TIEMask* mask = nullptr;
    ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, true, false, false, false);
    delete mask;
    if (aborting || bitmap.GetWidth() != int32_t(size.w) || bitmap.GetHeight() != int32_t(size.h)) std::abort();
    benchmark::DoNotOptimize(bitmap.GetScanline(0));
  }
  return {Ms(std::chrono::steady_clock::now() - t0), ThreadCpuMs() - c0};
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void BM_TIFFRead(benchmark::State& state, TKind kind, bool oneStrip) {
  StartLibrary();
  const std::vector<uint8_t> files[2] = {MakeFile(kind, kSizes[0], oneStrip), MakeFile(kind, kSizes[1], oneStrip)};
  std::vector<double> ours[2], theirs[2], oursCpu[2], theirsCpu[2];
  for (auto _ : state) {
    for (int s = 0; s < 2; ++s) {
      const TTimes o = OursMs(files[s], kSizes[s]), r = LibtiffMs(files[s]);
      ours[s].push_back(o.wall);
      oursCpu[s].push_back(o.cpu);
      theirs[s].push_back(r.wall);
      theirsCpu[s].push_back(r.cpu);
    }
  }
  const double o4 = Median(ours[0]), o16 = Median(ours[1]), r4 = Median(theirs[0]), r16 = Median(theirs[1]);
  const double co4 = Median(oursCpu[0]), co16 = Median(oursCpu[1]);
  state.counters["cpu 4MP ms"] = co4;
  state.counters["cpu 16MP ms"] = co16;
  state.counters["cpu ratio 4MP"] = co4 / Median(theirsCpu[0]);
  state.counters["cpu ratio 16MP"] = co16 / Median(theirsCpu[1]);
  state.counters["cpu 16/4"] = co16 / co4;
  state.counters["4MP ms"] = o4;
  state.counters["16MP ms"] = o16;
  state.counters["ref 4MP ms"] = r4;
  state.counters["ref 16MP ms"] = r16;
  state.counters["ratio 4MP"] = o4 / r4;
  state.counters["ratio 16MP"] = o16 / r16;
  state.counters["16/4"] = o16 / o4;
  state.counters["file 16MP KB"] = double(files[1].size()) / 1024;
}

// A stop that another thread raises 10 ms into the load of the larger page
// in one Deflate strip: "stop ms" is how long the load goes on after it
// (median of the iterations).
void BM_TIFFStop(benchmark::State& state) {
  StartLibrary();
  const std::vector<uint8_t> file = MakeFile(kDeflate, kSizes[1], true);
  std::vector<double> after;
  for (auto _ : state) {
    TIEMemStream stream(file.data(), int64_t(file.size()));
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    int32_t pages = 0;
    TIEMask* mask = nullptr;
    std::chrono::steady_clock::time_point raised;
    std::thread raiser([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      raised = std::chrono::steady_clock::now();
      aborting = true;
    });
    ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, true, false, false, false);
    const auto end = std::chrono::steady_clock::now();
    raiser.join();
    delete mask;
    after.push_back(std::max(0.0, Ms(end - raised)));
  }
  state.counters["stop ms"] = Median(after);
}

// The page of TIFFFile, made on first use and kept for later runs.
std::string NoisePageFile() {
  constexpr uint32_t w = 6000, h = 4000;
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "duplexion-bench-6000x4000-deflate.tif";
  if (std::filesystem::exists(path)) return path.string();
  const std::filesystem::path part = path.string() + ".part";
  TIFF* tif = TIFFOpen(part.c_str(), "w");
  if (!tif) std::abort();
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  TIFFSetField(tif, TIFFTAG_ZIPQUALITY, 1);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
  std::vector<uint8_t> row(size_t(w) * 3);
  uint32_t seed = 1;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint8_t& b : row) {
      seed = seed * 1664525u + 1013904223u;
      b = uint8_t(seed >> 24);
    }
    if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) std::abort();
  }
  TIFFClose(tif);
  std::filesystem::rename(part, path);
  return path.string();
}

void BM_TIFFFile(benchmark::State& state) {
  StartLibrary();
  const std::string path = NoisePageFile();
  std::vector<double> load, first;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    double firstMs = -1;
    {
      TFileStream stream(path, fmOpenRead);
      TIEBitmap bitmap;
      TIOParamsVals params;
      std::atomic<bool> aborting{false};
      TIECodecProgress progress;
      progress.Aborting = &aborting;
      progress.OnProgress = [&](TObject*, int32_t) {
        if (firstMs < 0) firstMs = Ms(std::chrono::steady_clock::now() - t0);
      };
      int32_t pages = 0;
      TIEMask* mask = nullptr;
      ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, true, false, false, false);
      delete mask;
      if (aborting || bitmap.GetWidth() != 6000 || bitmap.GetHeight() != 4000) std::abort();
      benchmark::DoNotOptimize(bitmap.GetScanline(0));
    }
    load.push_back(Ms(std::chrono::steady_clock::now() - t0));
    first.push_back(firstMs);
  }
  state.counters["load ms"] = Median(load);
  state.counters["first row ms"] = Median(first);
}

BENCHMARK_CAPTURE(BM_TIFFRead, G4, kG4, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, DeflatePredictor, kDeflate, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, DeflatePredictorOneStrip, kDeflate, true)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, LZWPredictor, kLZW, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, LZWPredictorOneStrip, kLZW, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_TIFFStop)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_TIFFFile)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
