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
//
// TIFFLab loads CIE L*a*b* pages against the same pictures as RGB pages and
// against Pillow, libtiff's RGBA interface and tiff2rgba on the Lab file (see
// BM_TIFFLab); LabRows and LabPixels time the Lab conversion alone.
//
// TIFFJpegPage loads pages of JPEG tiles, tens of thousands of small ones
// among them, against libtiff's RGBA interface and tiff2rgba (see
// BM_TIFFJpegPage).
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

// After <cstdio>: it uses FILE without including it.
#include <jpeglib.h>

#include "bench/benchtime.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieblendvector.h"
#include "imaging/core/ieinit.h"
#include "imaging/core/ielab.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/iecodec.h"
#include "imaging/formats/ieformats.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"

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

// The bytes of a TIFF file that write(tif) makes through libtiff.
template <class Write>
std::vector<uint8_t> WrittenByLibtiff(Write write) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("duplexion-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + ".tif");
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) std::abort();
  write(tif);
  TIFFClose(tif);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(path);
  return bytes;
}

std::vector<uint8_t> MakeFile(TKind kind, TSize size, bool oneStrip) {
  return WrittenByLibtiff([&](TIFF* tif) {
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
  });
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

// A load given up, by the reader (refused) or by the caller's stop, with
// the reader's reason.
struct TLoaded {
  bool refused = false;
  std::string why;
};

// Loads the page from stream, which must give a picture of size unless the
// load is given up; stop is its abort flag, which another thread may raise.
TLoaded LoadPage(TStream& stream, TSize size, std::atomic<bool>& stop, bool native = false) {
  TIEBitmap bitmap;
  TIOParamsVals params;
  params.NativePixelFormat = native;
  TIECodecProgress progress;
  progress.Aborting = &stop;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(&bitmap, stream, pages, params, progress, false, mask, true, false, false, false);
  delete mask;
  if (stop) return {true, progress.AbortMessage()};
  if (bitmap.GetWidth() != int32_t(size.w) || bitmap.GetHeight() != int32_t(size.h)) std::abort();
  benchmark::DoNotOptimize(bitmap.GetScanline(0));
  return {};
}

// The same for a page that must load.
void LoadOurs(TStream& stream, TSize size) {
  std::atomic<bool> aborting{false};
  if (LoadPage(stream, size, aborting).refused) std::abort();
}

TTimes OursMs(const std::vector<uint8_t>& file, TSize size) {
  const double c0 = ThreadCpuMs();
  const auto t0 = std::chrono::steady_clock::now();
  {
    TIEMemStream stream(file.data(), int64_t(file.size()));
    LoadOurs(stream, size);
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

// ---- CIE L*a*b* pages

// The same picture as Lab and as RGB samples, 8 or 16 bits a sample, each
// channel a ramp (sawtooth) along its own direction and rate. The photographs
// change colour down the page only, each row one colour, which is what lets
// 25 MB of samples deflate to about 25 KB; the fuzzer's wide page changes
// along its rows; the varied pages change at almost every pixel, so that
// every pixel is converted. The cycling page has three colours in turn: no
// pixel repeats the one before it, yet the page deflates to almost nothing,
// the RGB load at its cheapest against a Lab load that converts every pixel.
// The raw pages are the varied ones uncompressed: their loads are the
// conversion's, with no inflate of twice the bytes for 16 bits.
enum TLabShape {
  kLabPhoto,
  kLabDeep,
  kLabWide,
  kLabVaried,
  kLabVariedDeep,
  kLabCycle,
  kLabVariedRaw,
  kLabVariedDeepRaw
};

struct TLabPage {
  uint32_t w, h, bits;
  uint64_t span;        // the length of a ramp
  uint32_t rate[3][2];  // L, a, b: steps along x and along y
  bool cycle = false;   // kCycleLab in turn instead of the ramps
  bool raw = false;     // uncompressed
};
constexpr uint8_t kCycleLab[3][3] = {{16, 48, 107}, {24, 30, 7}, {214, 77, 141}};
constexpr TLabPage kLabPages[8] = {
    {4096, 2048, 8, 2048, {{0, 1}, {0, 3}, {0, 2}}},                // kLabPhoto
    {4096, 2048, 16, 2048, {{0, 1}, {0, 3}, {0, 2}}},               // kLabDeep
    {1507329, 23, 8, 1507329, {{1, 0}, {3, 0}, {2, 0}}},            // kLabWide
    {4096, 2048, 8, 4096, {{7, 1}, {5, 3}, {3, 5}}},                // kLabVaried
    {4096, 2048, 16, 4096, {{7, 1}, {5, 3}, {3, 5}}},               // kLabVariedDeep
    {4096, 2048, 8, 1, {}, true},                                   // kLabCycle
    {4096, 2048, 8, 4096, {{7, 1}, {5, 3}, {3, 5}}, false, true},   // kLabVariedRaw
    {4096, 2048, 16, 4096, {{7, 1}, {5, 3}, {3, 5}}, false, true},  // kLabVariedDeepRaw
};

void LabRow(const TLabPage& page, uint32_t y, std::vector<uint8_t>& row) {
  const uint32_t bytes = page.bits / 8, top = 1u << (page.bits - 1);
  row.resize(size_t(page.w) * 3 * bytes);
  if (page.cycle) {
    for (uint32_t x = 0; x < page.w; ++x) std::memcpy(&row[3 * size_t(x)], kCycleLab[(x + y) % 3], 3);
    return;
  }
  for (uint32_t x = 0; x < page.w; ++x)
    for (int c = 0; c < 3; ++c) {
      const uint64_t at = (uint64_t(page.rate[c][0]) * x + uint64_t(page.rate[c][1]) * y) % page.span;
      // a and b are signed: their ramps run from the most negative value up.
      const auto v = uint32_t(at * (uint64_t(1) << page.bits) / page.span) ^ (c > 0 ? top : 0);
      if (bytes == 1) {
        row[3 * size_t(x) + size_t(c)] = uint8_t(v);
      } else {
        const uint16_t w16 = uint16_t(v);
        std::memcpy(&row[(3 * size_t(x) + size_t(c)) * 2], &w16, 2);
      }
    }
}

// The pages of 4096 x 2048 through libtiff, one Deflate strip each.
std::vector<uint8_t> LabPhotoFile(const TLabPage& page, bool lab) {
  return WrittenByLibtiff([&](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, page.w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, page.h);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, page.bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, lab ? PHOTOMETRIC_CIELAB : PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, page.raw ? COMPRESSION_NONE : COMPRESSION_ADOBE_DEFLATE);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, page.h);
    std::vector<uint8_t> row;
    for (uint32_t y = 0; y < page.h; ++y) {
      LabRow(page, y, row);
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) std::abort();
    }
  });
}

// The fuzzer's kind of page: one row a strip, every strip the same few KB of
// Deflate data, so that a small file holds tens of millions of pixels.
std::vector<uint8_t> LabWideFile(const TLabPage& page, bool lab) {
  std::vector<uint8_t> row;
  LabRow(page, 0, row);
  uLongf packedSize = compressBound(uLong(row.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, row.data(), uLong(row.size()), 9) != Z_OK) std::abort();
  packed.resize(packedSize);
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  auto u16 = [&f](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&f](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
  struct TEntry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint32_t entries = 10, ifdEnd = 8 + 2 + entries * 12 + 4;
  const uint32_t bitsAt = ifdEnd, offsetsAt = bitsAt + 6, countsAt = offsetsAt + 4 * page.h,
                 dataAt = countsAt + 4 * page.h;
  const TEntry ifd[entries] = {{256, 4, 1, page.w},
                               {257, 4, 1, page.h},
                               {258, 3, 3, bitsAt},
                               {259, 3, 1, 8},
                               {262, 3, 1, lab ? 8u : 2u},
                               {273, 4, page.h, offsetsAt},
                               {277, 3, 1, 3},
                               {278, 4, 1, 1},
                               {279, 4, page.h, countsAt},
                               {284, 3, 1, 1}};
  u16(entries);
  for (const TEntry& e : ifd) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    if (e.type == 3 && e.count == 1)
      u32(e.value & 0xFFFF);
    else
      u32(e.value);
  }
  u32(0);
  for (int i = 0; i < 3; ++i) u16(page.bits);
  for (uint32_t y = 0; y < page.h; ++y) u32(dataAt);
  for (uint32_t y = 0; y < page.h; ++y) u32(uint32_t(packed.size()));
  f.insert(f.end(), packed.begin(), packed.end());
  return f;
}

std::vector<uint8_t> LabFile(TLabShape shape, bool lab) {
  return shape == kLabWide ? LabWideFile(kLabPages[shape], lab) : LabPhotoFile(kLabPages[shape], lab);
}

std::string SaveTemp(const std::vector<uint8_t>& bytes, const std::string& name) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / ("duplexion-bench-" + name + ".tif");
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path.string();
}

// Pillow's times in ms for the file, as the Python process measures them
// around its own work: (open + convert('RGB'), open + load) per run; empty
// without Pillow or when Pillow refuses the page.
std::vector<std::pair<double, double>> PillowLabMs(const std::string& path, int runs) {
  const std::string script =
      "import io, sys, time\n"
      "from PIL import Image\n"
      "data = open(sys.argv[1], 'rb').read()\n"
      "for i in range(int(sys.argv[2])):\n"
      "    t = time.perf_counter()\n"
      "    Image.open(io.BytesIO(data)).convert('RGB')\n"
      "    c = time.perf_counter() - t\n"
      "    t = time.perf_counter()\n"
      "    Image.open(io.BytesIO(data)).load()\n"
      "    print(c * 1e3, (time.perf_counter() - t) * 1e3)\n";
  const std::string command =
      "/usr/bin/python3 -c \"" + script + "\" '" + path + "' " + std::to_string(runs) + " 2>/dev/null";
  std::vector<std::pair<double, double>> out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  double convert = 0, load = 0;
  while (std::fscanf(pipe, "%lf %lf", &convert, &load) == 2) out.emplace_back(convert, load);
  pclose(pipe);
  return out;
}

// libtiff's RGBA interface, which tiff2rgba runs, on the bytes in memory:
// the page decoded and converted to 8-bit RGBA.
double LibtiffRgbaMs(const std::vector<uint8_t>& file) {
  const auto t0 = std::chrono::steady_clock::now();
  TMemFile f{&file, 0};
  TIFF* tif = TIFFClientOpen("bench", "rm", &f, MemRead, MemWrite, MemSeek, MemClose, MemSize, MemMap, MemUnmap);
  if (!tif) std::abort();
  uint32_t w = 0, h = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h);
  // Not cleared: libtiff writes every pixel, as it does for tiff2rgba.
  const std::unique_ptr<uint32_t[]> raster(new uint32_t[size_t(w) * h]);
  const int ok = TIFFReadRGBAImageOriented(tif, w, h, raster.get(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  if (!ok) return -1;
  benchmark::DoNotOptimize(raster[0]);
  return Ms(std::chrono::steady_clock::now() - t0);
}

// The tiff2rgba program on the file, start to end (its output written
// uncompressed); -1 where it fails, unless its refusal is what is timed.
double Tiff2RgbaMs(const std::string& path, bool refusal = false) {
  const std::string out = path + ".rgba.tif";
  const std::string command = "tiff2rgba -c none '" + path + "' '" + out + "' 2>/dev/null";
  const auto t0 = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const double ms = Ms(std::chrono::steady_clock::now() - t0);
  std::filesystem::remove(out);
  return status == 0 || refusal ? ms : -1;
}

// Our load of the Lab page against our load of the same picture as RGB, in
// the same iteration; the peers on the Lab file in the same run. Counters:
// "lab ms", "rgb ms", "lab/rgb" (target at most 3); "cpu lab/rgb" in the
// thread's processor time; "lab ns/px"; "pillow convert ms" (open and
// convert('RGB')), "pillow load ms", "libtiff rgba ms" (TIFFReadRGBAImage in
// this process), "tiff2rgba ms" (the program, start to end), and our Lab load
// over each ("lab/pillow", "lab/libtiff", "lab/tiff2rgba"; targets below 1).
// A peer that refuses the page gives no counter of its own. The rows that
// end in "Plain" convert without the processor's vector units, as on a
// processor without AVX-512.
void BM_TIFFLab(benchmark::State& state, TLabShape shape, TIEBlendVectorLevel level) {
  StartLibrary();
  struct TLevel {
    explicit TLevel(TIEBlendVectorLevel l) { IESetBlendVectorLevel(std::min(l, IEBlendVectorSupported())); }
    ~TLevel() { IESetBlendVectorLevel(IEBlendVectorSupported()); }
  } vectors(level);
  const TLabPage page = kLabPages[shape];
  const TSize size{page.w, page.h};
  const std::vector<uint8_t> lab = LabFile(shape, true), rgb = LabFile(shape, false);
  const std::string path = SaveTemp(lab, "lab-" + std::to_string(shape));
  std::vector<double> labMs, rgbMs, labCpu, rgbCpu, libtiffMs, tiff2rgbaMs;
  for (auto _ : state) {
    const TTimes l = OursMs(lab, size), r = OursMs(rgb, size);
    labMs.push_back(l.wall);
    labCpu.push_back(l.cpu);
    rgbMs.push_back(r.wall);
    rgbCpu.push_back(r.cpu);
    libtiffMs.push_back(LibtiffRgbaMs(lab));
  }
  // The processes after our loads: a fork write-protects this process's
  // pages, and the next load would pay for the copies.
  for (size_t i = 0; i < labMs.size(); ++i) tiff2rgbaMs.push_back(Tiff2RgbaMs(path));
  std::vector<double> pillowConvert, pillowLoad;
  for (const auto& [c, l] : PillowLabMs(path, int(labMs.size()))) {
    pillowConvert.push_back(c);
    pillowLoad.push_back(l);
  }
  std::filesystem::remove(path);
  const double ours = Median(labMs);
  state.counters["file KB"] = double(lab.size()) / 1024;
  state.counters["lab ms"] = ours;
  state.counters["rgb ms"] = Median(rgbMs);
  state.counters["lab/rgb"] = ours / Median(rgbMs);
  state.counters["cpu lab/rgb"] = Median(labCpu) / Median(rgbCpu);
  state.counters["lab ns/px"] = ours * 1e6 / (double(page.w) * page.h);
  auto peer = [&](const char* name, const char* ratio, const std::vector<double>& ms) {
    const double m = Median(ms);
    if (ms.empty() || m <= 0) return;
    state.counters[name] = m;
    state.counters[ratio] = ours / m;
  };
  peer("pillow convert ms", "lab/pillow", pillowConvert);
  peer("pillow load ms", "lab/pillow load", pillowLoad);
  peer("libtiff rgba ms", "lab/libtiff", libtiffMs);
  peer("tiff2rgba ms", "lab/tiff2rgba", tiff2rgbaMs);
}

// The 16-bit page against the 8-bit page of the same picture, both loaded in
// each iteration, so that a busy machine slows both alike. Counters: "16-bit
// ms", "8-bit ms", "16/8" (target at most 1.5) and "cpu 16/8" in the
// thread's processor time.
void BM_TIFFLabDepth(benchmark::State& state, TLabShape deep, TLabShape shallow, TIEBlendVectorLevel level) {
  StartLibrary();
  struct TLevel {
    explicit TLevel(TIEBlendVectorLevel l) { IESetBlendVectorLevel(std::min(l, IEBlendVectorSupported())); }
    ~TLevel() { IESetBlendVectorLevel(IEBlendVectorSupported()); }
  } vectors(level);
  const TSize size{kLabPages[deep].w, kLabPages[deep].h};
  const std::vector<uint8_t> sixteen = LabFile(deep, true), eight = LabFile(shallow, true);
  std::vector<double> wall16, wall8, cpu16, cpu8;
  for (auto _ : state) {
    const TTimes d = OursMs(sixteen, size), s = OursMs(eight, size);
    wall16.push_back(d.wall);
    cpu16.push_back(d.cpu);
    wall8.push_back(s.wall);
    cpu8.push_back(s.cpu);
  }
  state.counters["16-bit ms"] = Median(wall16);
  state.counters["8-bit ms"] = Median(wall8);
  state.counters["16/8"] = Median(wall16) / Median(wall8);
  state.counters["cpu 16/8"] = Median(cpu16) / Median(cpu8);
}

// The conversion alone: rows of Lab pixels to blue-green-red through the row
// conversion, and pixel by pixel through IECIELabToRGB; "ns/px", over a
// megapixel of every L with a and b scattered.
std::vector<uint8_t> ScatteredLab(size_t pixels) {
  std::vector<uint8_t> lab(pixels * 3);
  uint32_t seed = 12345;
  for (size_t i = 0; i < pixels; ++i) {
    seed = seed * 1664525u + 1013904223u;
    lab[3 * i] = uint8_t(i);
    lab[3 * i + 1] = uint8_t(seed >> 24);
    lab[3 * i + 2] = uint8_t(seed >> 16);
  }
  return lab;
}

constexpr size_t kLabPixels = 1 << 20;

void BM_LabRows(benchmark::State& state) {
  const std::vector<uint8_t> lab = ScatteredLab(kLabPixels);
  std::vector<uint8_t> work(lab.size());
  std::vector<TRGB> out(kLabPixels);
  constexpr int32_t kRow = 4096;
  for (auto _ : state) {
    for (size_t at = 0; at < kLabPixels; at += kRow) {
      std::memcpy(work.data(), &lab[at * 3], size_t(kRow) * 3);
      IEConvertColorRow(work.data(), iecrCIELab, &out[at], iecrBGR, kRow, nullptr);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns/px"] = benchmark::Counter(
      double(kLabPixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The same megapixel as 16-bit samples (each byte times 257, a and b as
// signed 16-bit values), through the row conversion of full values.
void BM_Lab16Rows(benchmark::State& state) {
  const std::vector<uint8_t> lab = ScatteredLab(kLabPixels);
  std::vector<uint16_t> deep(lab.size());
  for (size_t i = 0; i < lab.size(); ++i)
    deep[i] = i % 3 == 0 ? uint16_t(lab[i] * 257) : uint16_t(int16_t(int8_t(lab[i]) * 256 + (lab[i] & 0xFF)));
  std::vector<TRGB> out(kLabPixels);
  constexpr int32_t kRow = 4096;
  for (auto _ : state) {
    for (size_t at = 0; at < kLabPixels; at += kRow)
      IECIELab16RowToRGB(reinterpret_cast<const uint8_t*>(&deep[at * 3]), &out[at], kRow);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns/px"] = benchmark::Counter(
      double(kLabPixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LabPixels(benchmark::State& state) {
  const std::vector<uint8_t> lab = ScatteredLab(kLabPixels);
  std::vector<TRGB> out(kLabPixels);
  for (auto _ : state) {
    for (size_t i = 0; i < kLabPixels; ++i)
      IECIELabToRGB(out[i], TCIELab{lab[3 * i], int8_t(lab[3 * i + 1]), int8_t(lab[3 * i + 2])});
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["ns/px"] = benchmark::Counter(
      double(kLabPixels), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// ---- JPEG strips and tiles

// How a JPEG of the pages is coded, past libjpeg's defaults (YCbCr, 2 x 2
// chroma subsampling, baseline) at quality 90.
struct TJpegCoding {
  bool grey = false;
  bool progressive = false;  // libjpeg's own script
  bool arithmetic = false;
  // A script of one's own, in place of libjpeg's.
  std::vector<jpeg_scan_info> script;
  // Where given, the tables go here and the picture goes without them (an
  // abbreviated datastream), as a TIFF page's JPEGTables and its blocks.
  std::vector<uint8_t>* tables = nullptr;
};

// A JPEG of w x h of photo() rows (RGB; made grey by libjpeg for a grey picture).
template <class Rows>
std::vector<uint8_t> EncodedJpeg(uint32_t w, uint32_t h, Rows photo, const TJpegCoding& coding = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  c.image_width = w;
  c.image_height = h;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  if (coding.grey) jpeg_set_colorspace(&c, JCS_GRAYSCALE);
  jpeg_set_quality(&c, 90, TRUE);
  if (coding.progressive) jpeg_simple_progression(&c);
  c.arith_code = coding.arithmetic ? TRUE : FALSE;
  if (!coding.script.empty()) {
    c.scan_info = coding.script.data();
    c.num_scans = int(coding.script.size());
  }
  if (coding.tables) {
    unsigned char* tables = nullptr;
    unsigned long tablesSize = 0;
    jpeg_mem_dest(&c, &tables, &tablesSize);
    // Marks every table sent, so that the picture below goes without them.
    jpeg_write_tables(&c);
    coding.tables->assign(tables, tables + tablesSize);
    std::free(tables);
  }
  jpeg_mem_dest(&c, &out, &size);
  jpeg_start_compress(&c, coding.tables ? FALSE : TRUE);
  std::vector<uint8_t> row;
  for (uint32_t y = 0; y < h; ++y) {
    photo(y, row);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&c, rows, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// Where a block's bytes lie in a page's data: from `at`, `count` of them,
// or to the file's end (kToTheEnd), as some writers give every block.
struct TBlock {
  uint32_t at, count;
};
constexpr uint32_t kToTheEnd = UINT32_MAX;

// What a page of SharedJpegPage holds besides its size and blocks.
struct TPageLayout {
  bool grey = false;            // one sample (photometric 1), else YCbCr 2 x 2
  uint16_t compression = 7;     // JPEG, or another scheme's number (8 Deflate)
  std::vector<uint8_t> tables;  // JPEGTables
  // Each block's bytes in the data; none: every block names all of them.
  std::vector<TBlock> blocks;
};

// A page of w x h whose every strip (blockW 0) or blockW x blockH tile names
// the same data, as tiffcp or a scanner never writes but a small file may:
// the many-small-tiles page costs its blocks, not its bytes. With blocks of
// their own (layout.blocks) it is an ordinary page, or one whose counts run on.
std::vector<uint8_t> SharedJpegPage(uint32_t w, uint32_t h, uint32_t blockW, uint32_t blockH,
                                    const std::vector<uint8_t>& data, const TPageLayout& layout = {}) {
  const bool tiled = blockW > 0;
  const uint64_t blocks =
      tiled ? uint64_t((w + blockW - 1) / blockW) * ((h + blockH - 1) / blockH) : uint64_t((h + blockH - 1) / blockH);
  if (!layout.blocks.empty() && layout.blocks.size() != blocks) std::abort();
  const uint32_t samples = layout.grey ? 1 : 3;
  std::vector<uint8_t> f = {'I', 'I', 42, 0, 8, 0, 0, 0};
  f.reserve(size_t(blocks) * 8 + layout.tables.size() + data.size() + 512);
  auto u16 = [&f](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8)}); };
  auto u32 = [&f](uint32_t v) { f.insert(f.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}); };
  struct TEntry {
    uint16_t tag, type;
    uint32_t count, value;
  };
  const uint16_t offsetsTag = tiled ? 324 : 273, countsTag = tiled ? 325 : 279;
  const uint16_t photometric = layout.grey ? 1 : layout.compression == 7 ? 6 : 2;
  std::vector<TEntry> ifd = {{256, 4, 1, w},
                             {257, 4, 1, h},
                             {258, 3, samples, 8},
                             {259, 3, 1, layout.compression},
                             {262, 3, 1, photometric},
                             {277, 3, 1, samples},
                             {284, 3, 1, 1},
                             {offsetsTag, 4, uint32_t(blocks), 0},
                             {countsTag, 4, uint32_t(blocks), 0}};
  if (photometric == 6) ifd.push_back({530, 3, 2, 2 | 2 << 16});
  if (!layout.tables.empty()) ifd.push_back({347, 7, uint32_t(layout.tables.size()), 0});
  if (tiled) {
    ifd.push_back({322, 4, 1, blockW});
    ifd.push_back({323, 4, 1, blockH});
  } else {
    ifd.push_back({278, 4, 1, blockH});
  }
  const uint32_t bitsAt = 8 + 2 + uint32_t(ifd.size()) * 12 + 4, offsetsAt = bitsAt + (samples > 1 ? 2 * samples : 0),
                 countsAt = offsetsAt + 4 * uint32_t(blocks), tablesAt = countsAt + 4 * uint32_t(blocks),
                 dataAt = tablesAt + uint32_t(layout.tables.size()), fileSize = dataAt + uint32_t(data.size());
  for (TEntry& e : ifd) {
    if (e.tag == 258 && samples > 1) e.value = bitsAt;
    if (e.tag == offsetsTag) e.value = offsetsAt;
    if (e.tag == countsTag) e.value = countsAt;
    if (e.tag == 347) e.value = tablesAt;
  }
  std::sort(ifd.begin(), ifd.end(), [](const TEntry& a, const TEntry& b) { return a.tag < b.tag; });
  u16(uint16_t(ifd.size()));
  for (const TEntry& e : ifd) {
    u16(e.tag);
    u16(e.type);
    u32(e.count);
    u32(e.type == 3 && e.count == 1 ? e.value & 0xFFFF : e.value);
  }
  u32(0);
  if (samples > 1)
    for (uint32_t i = 0; i < samples; ++i) u16(8);
  auto block = [&](uint64_t i) {
    return layout.blocks.empty() ? TBlock{0, uint32_t(data.size())} : layout.blocks[size_t(i)];
  };
  for (uint64_t i = 0; i < blocks; ++i) u32(dataAt + block(i).at);
  for (uint64_t i = 0; i < blocks; ++i) {
    const TBlock b = block(i);
    u32(b.count == kToTheEnd ? fileSize - (dataAt + b.at) : b.count);
  }
  f.insert(f.end(), layout.tables.begin(), layout.tables.end());
  f.insert(f.end(), data.begin(), data.end());
  return f;
}

// The colours of the shared pages: row y of a 16 x 16 pattern, repeated across.
void PatternRow(uint32_t y, uint32_t w, std::vector<uint8_t>& row) {
  row.resize(size_t(w) * 3);
  for (uint32_t x = 0; x < w; ++x) {
    const uint32_t px = x % 16, py = y % 16;
    row[3 * x] = uint8_t(40 + 12 * px);
    row[3 * x + 1] = uint8_t(200 - 9 * py);
    row[3 * x + 2] = uint8_t(60 + 5 * (px + py) + (px * py) % 7);
  }
}

// A photograph in ordinary 256 x 256 JPEG tiles as libtiff writes them
// (shared tables, YCbCr 2 x 2, quality 90).
std::vector<uint8_t> OrdinaryJpegTiles(uint32_t w, uint32_t h) {
  return WrittenByLibtiff([&](TIFF* tif) {
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, 256);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, 256);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 90);
    TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    const uint32_t across = (w + 255) / 256, down = (h + 255) / 256;
    std::vector<uint8_t> tile(size_t(256) * 256 * 3), row;
    uint32_t noise = 1;
    for (uint32_t ty = 0; ty < down; ++ty)
      for (uint32_t tx = 0; tx < across; ++tx) {
        for (uint32_t y = 0; y < 256; ++y) {
          PhotoRow(ty * 256 + y, w, noise, row);
          for (uint32_t x = 0; x < 256; ++x) {
            const uint32_t at = std::min(tx * 256 + x, w - 1);
            std::memcpy(&tile[(size_t(y) * 256 + x) * 3], &row[size_t(at) * 3], 3);
          }
        }
        if (TIFFWriteEncodedTile(tif, ty * across + tx, tile.data(), tmsize_t(tile.size())) < 0) std::abort();
      }
  });
}

enum TJpegPage { kSmallTiles, kSmallTilesAtLimit, kOrdinaryTiles };

// Our load of the page from its file, as the viewer opens it.
double OursFileMs(const std::string& path, TSize size) {
  const auto t0 = std::chrono::steady_clock::now();
  {
    TFileStream stream(path, fmOpenRead);
    LoadOurs(stream, size);
  }
  return Ms(std::chrono::steady_clock::now() - t0);
}

// The JPEG pages, our loads from memory and from their file, against
// libtiff's RGBA interface (TIFFReadRGBAImage, which tiff2rgba runs) on the
// same bytes in the same iteration and, after our loads, the tiff2rgba
// program on the file.
//  - SmallTiles: 4096 x 4096 in 65,536 tiles of 16 x 16 that all name one
//    baseline JPEG of 16 x 16, against the same page as 256 JPEG strips of
//    16 rows that all name one JPEG of 4096 x 16. Target: the tiles from
//    their file in at most the strips from theirs plus tiff2rgba on the
//    tiles ("tiles/target" at most 1).
//  - SmallTilesAtLimit: the most such tiles a page takes, the pixel limit's
//    16384 x 8192 (524,288 tiles; a page past the limit needs data that
//    could fill it).
//  - OrdinaryTiles: a 6000 x 4000 photograph in 256 x 256 JPEG tiles of
//    their own as libtiff writes them (shared tables), the page such tiles
//    usually make.
// Counters, medians: "tiles ms" (ours from memory), "cpu tiles ms",
// "us/tile", "file ms" (ours from the file), "libtiff rgba ms",
// "tiles/libtiff", "tiff2rgba ms", and for SmallTiles "strips ms", "strips
// file ms" and "tiles/target"; "file KB".
void BM_TIFFJpegPage(benchmark::State& state, TJpegPage shape) {
  StartLibrary();
  const TSize size = shape == kSmallTiles          ? TSize{4096, 4096}
                     : shape == kSmallTilesAtLimit ? TSize{16384, 8192}
                                                   : TSize{6000, 4000};
  std::vector<uint8_t> tiles, strips;
  uint64_t count = 0;
  if (shape == kOrdinaryTiles) {
    tiles = OrdinaryJpegTiles(size.w, size.h);
    count = uint64_t((size.w + 255) / 256) * ((size.h + 255) / 256);
  } else {
    tiles = SharedJpegPage(size.w, size.h, 16, 16,
                           EncodedJpeg(16, 16, [](uint32_t y, std::vector<uint8_t>& row) { PatternRow(y, 16, row); }));
    count = uint64_t(size.w / 16) * (size.h / 16);
    if (shape == kSmallTiles)
      strips = SharedJpegPage(
          size.w, size.h, 0, 16,
          EncodedJpeg(size.w, 16, [&](uint32_t y, std::vector<uint8_t>& row) { PatternRow(y, size.w, row); }));
  }
  const std::string path = SaveTemp(tiles, "jpeg-page-" + std::to_string(shape));
  const std::string stripsPath = strips.empty() ? "" : SaveTemp(strips, "jpeg-strips-" + std::to_string(shape));
  std::vector<double> tilesMs, tilesCpu, fileMs, stripsMs, stripsFileMs, libtiffMs, tiff2rgbaMs;
  for (auto _ : state) {
    const TTimes t = OursMs(tiles, size);
    tilesMs.push_back(t.wall);
    tilesCpu.push_back(t.cpu);
    fileMs.push_back(OursFileMs(path, size));
    if (!strips.empty()) {
      stripsMs.push_back(OursMs(strips, size).wall);
      stripsFileMs.push_back(OursFileMs(stripsPath, size));
    }
    libtiffMs.push_back(LibtiffRgbaMs(tiles));
  }
  // The processes after our loads: a fork write-protects this process's pages.
  for (size_t i = 0; i < tilesMs.size(); ++i) tiff2rgbaMs.push_back(Tiff2RgbaMs(path));
  std::filesystem::remove(path);
  if (!stripsPath.empty()) std::filesystem::remove(stripsPath);
  const double ours = Median(tilesMs);
  state.counters["file KB"] = double(tiles.size()) / 1024;
  state.counters["tiles ms"] = ours;
  state.counters["cpu tiles ms"] = Median(tilesCpu);
  state.counters["us/tile"] = ours * 1e3 / double(count);
  state.counters["file ms"] = Median(fileMs);
  const double libtiff = Median(libtiffMs), tiff2rgba = Median(tiff2rgbaMs);
  if (libtiff > 0) {
    state.counters["libtiff rgba ms"] = libtiff;
    state.counters["tiles/libtiff"] = ours / libtiff;
  }
  if (tiff2rgba > 0) state.counters["tiff2rgba ms"] = tiff2rgba;
  if (!stripsMs.empty()) {
    state.counters["strips ms"] = Median(stripsMs);
    state.counters["strips file ms"] = Median(stripsFileMs);
    if (tiff2rgba > 0) state.counters["tiles/target"] = Median(fileMs) / (Median(stripsFileMs) + tiff2rgba);
  }
}

// ---- Pages whose blocks share bytes

enum TSharedBytes {
  kClaimDeflate,
  kClaimJpeg,
  kClaimColour,
  kTablesComments,
  kTablesDht,
  kTablesComments16k,
  kSharedScans,
  kSharedScans4096,
  kOwnProgressive4096,
  kSharedProgressive4096,
  kSharedProgressiveAtLimit,
  kSharedArithmetic4096,
  kSharedArithmeticProgressive4096,
  kRunOnCounts,
  kRunOnCountsStrips,
  kStopWhileCleared,
  kNoiseDeflateTiles,
  kNoiseLzwTiles,
  kNoiseJpegStrips,
  kOwnDeflateTiles,
  kOwnDeflateSmallTiles
};

struct TSharedBytesPage {
  std::vector<uint8_t> file;
  TSize size;
  bool againstTiff2rgba = false;  // a page libtiff shows
  bool tiff2rgbaRefuses = false;  // a page libtiff refuses, timed all the same
  bool native = false;            // loaded in its own pixel format (grey as grey)
};

// The rows of the 16 x 16 pattern across w pixels.
auto PatternRows(uint32_t w) {
  return [w](uint32_t y, std::vector<uint8_t>& row) { PatternRow(y, w, row); };
}

// 98 scans that keep the progression: the DC of the three components in
// one, every AC coefficient of the first component in one of its own, and
// those of the other two in 17 bands each.
std::vector<jpeg_scan_info> NinetyEightScans() {
  std::vector<jpeg_scan_info> script = {{3, {0, 1, 2, 0}, 0, 0, 0, 0}};
  for (int k = 1; k <= 63; ++k) script.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
  for (int c = 1; c <= 2; ++c)
    for (int band = 0, k = 1; band < 17; ++band) {
      const int width = band < 12 ? 4 : 3;  // 12 x 4 + 5 x 3 = 63
      script.push_back({1, {c, 0, 0, 0}, k, k + width - 1, 0, 0});
      k += width;
    }
  return script;
}

// The tables-only datastream with 80 segments of about 64 KB after its
// start-of-image marker: empty comments, or Huffman tables that its own
// tables, after them, define again (each segment as many definitions of 255
// codes of 8 bits as it holds).
std::vector<uint8_t> PaddedTables(const std::vector<uint8_t>& tables, bool dht) {
  std::vector<uint8_t> out(tables.begin(), tables.begin() + 2), payload;
  if (dht) {
    for (int table = 0; payload.size() + 272 <= 65533; ++table) {
      const bool ac = table % 2 != 0;
      payload.push_back(uint8_t((ac ? 0x10 : 0) | (table / 2) % 2));
      for (int length = 1; length <= 16; ++length) payload.push_back(length == 8 ? 255 : 0);
      for (int symbol = 0; symbol < 255; ++symbol) payload.push_back(uint8_t(ac ? symbol : symbol % 12));
    }
  } else {
    payload.assign(65533, 0);
  }
  for (int segment = 0; segment < 80; ++segment) {
    const size_t length = payload.size() + 2;
    out.insert(out.end(), {0xFF, uint8_t(dht ? 0xC4 : 0xFE), uint8_t(length >> 8), uint8_t(length)});
    out.insert(out.end(), payload.begin(), payload.end());
  }
  out.insert(out.end(), tables.begin() + 2, tables.end());
  return out;
}

// The data of count blocks each of its own bytes, block i a copy of
// pieces[i % pieces.size()], and where each lies.
std::vector<uint8_t> OwnBlocks(uint64_t count, const std::vector<std::vector<uint8_t>>& pieces,
                               std::vector<TBlock>& blocks, bool toTheEnd = false) {
  std::vector<uint8_t> data;
  blocks.clear();
  for (uint64_t i = 0; i < count; ++i) {
    const std::vector<uint8_t>& bytes = pieces[i % pieces.size()];
    blocks.push_back({uint32_t(data.size()), toTheEnd ? kToTheEnd : uint32_t(bytes.size())});
    data.insert(data.end(), bytes.begin(), bytes.end());
  }
  return data;
}

std::vector<uint8_t> Deflated(const std::vector<uint8_t>& bytes) {
  uLongf size = compressBound(uLong(bytes.size()));
  std::vector<uint8_t> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), uLong(bytes.size()), 9) != Z_OK) std::abort();
  packed.resize(size);
  return packed;
}

TSharedBytesPage SharedBytesPage(TSharedBytes row) {
  TSharedBytesPage page;
  TPageLayout layout;
  std::vector<uint8_t> jpeg;
  switch (row) {
    case kClaimDeflate:
      page.size = {32768, 32768};
      page.file = SharedJpegPage(32768, 32768, 0, 64, Deflated(std::vector<uint8_t>(size_t(32768) * 64, 0)),
                                 {.grey = true, .compression = 8});
      break;
    case kClaimJpeg:
      page.size = {65488, 65500};
      page.file = SharedJpegPage(65488, 65500, 0, 16, EncodedJpeg(65488, 16, PatternRows(65488), {.grey = true}),
                                 {.grey = true});
      break;
    case kClaimColour:
      page.size = {32768, 43690};
      page.file = SharedJpegPage(32768, 43690, 0, 16, EncodedJpeg(32768, 16, PatternRows(32768)));
      break;
    case kTablesComments:
    case kTablesDht:
    case kTablesComments16k: {
      const uint32_t side = row == kTablesComments16k ? 2048 : 512;
      std::vector<uint8_t> tables;
      jpeg = EncodedJpeg(16, 16, PatternRows(16), {.tables = &tables});
      layout.tables = PaddedTables(tables, row == kTablesDht);
      const std::vector<uint8_t> data = OwnBlocks(uint64_t(side / 16) * (side / 16), {jpeg}, layout.blocks);
      page.size = {side, side};
      page.file = SharedJpegPage(side, side, 16, 16, data, layout);
      page.againstTiff2rgba = true;
      break;
    }
    case kSharedScans:
    case kSharedScans4096:
      page.size = row == kSharedScans ? TSize{16384, 8192} : TSize{4096, 4096};
      page.file = SharedJpegPage(page.size.w, page.size.h, 16, 16,
                                 EncodedJpeg(16, 16, PatternRows(16), {.script = NinetyEightScans()}));
      break;
    case kOwnProgressive4096:
    case kSharedProgressive4096:
    case kSharedProgressiveAtLimit: {
      page.size = row == kSharedProgressiveAtLimit ? TSize{16384, 8192} : TSize{4096, 4096};
      jpeg = EncodedJpeg(16, 16, PatternRows(16), {.progressive = true});
      const std::vector<uint8_t> data =
          row == kOwnProgressive4096 ? OwnBlocks(uint64_t(4096 / 16) * (4096 / 16), {jpeg}, layout.blocks) : jpeg;
      page.file = SharedJpegPage(page.size.w, page.size.h, 16, 16, data, layout);
      page.againstTiff2rgba = true;
      break;
    }
    case kSharedArithmetic4096:
    case kSharedArithmeticProgressive4096: {
      page.size = {4096, 4096};
      const auto blank = [](uint32_t, std::vector<uint8_t>& row) { row.assign(16 * 3, 200); };
      jpeg = EncodedJpeg(16, 16, blank, {.progressive = row == kSharedArithmeticProgressive4096, .arithmetic = true});
      page.file = SharedJpegPage(page.size.w, page.size.h, 16, 16, jpeg);
      page.againstTiff2rgba = true;
      break;
    }
    case kRunOnCounts:
    case kRunOnCountsStrips: {
      const bool strips = row == kRunOnCountsStrips;
      page.size = strips ? TSize{2048, 2048} : TSize{256, 256};
      jpeg = EncodedJpeg(strips ? 2048 : 16, 16, PatternRows(strips ? 2048 : 16));
      const uint64_t blocks = strips ? 2048 / 16 : (256 / 16) * (256 / 16);
      const std::vector<uint8_t> data = OwnBlocks(blocks, {jpeg}, layout.blocks, true);
      page.file = SharedJpegPage(page.size.w, page.size.h, strips ? 0 : 16, 16, data, layout);
      page.againstTiff2rgba = true;
      break;
    }
    case kNoiseDeflateTiles:
    case kNoiseLzwTiles:
    case kNoiseJpegStrips: {
      // Blocks of noise, each its own bytes, as many as the gate asks of the page's size.
      const bool strips = row == kNoiseJpegStrips;
      const uint32_t w = 32768, h = 65536, blockH = strips ? 16 : 256, blockBytes = strips ? 1040 : 64;
      const uint64_t count = strips ? h / blockH : uint64_t(w / 256) * (h / 256);
      std::vector<uint8_t> data(size_t(count) * blockBytes);
      uint32_t seed = 1;
      for (uint8_t& b : data) {
        seed = seed * 1664525u + 1013904223u;
        b = uint8_t(seed >> 24);
      }
      for (uint64_t i = 0; i < count; ++i) layout.blocks.push_back({uint32_t(i * blockBytes), blockBytes});
      layout.grey = true;
      layout.compression = row == kNoiseDeflateTiles ? 8 : row == kNoiseLzwTiles ? 5 : 7;
      page.size = {w, h};
      page.file = SharedJpegPage(w, h, strips ? 0 : 256, blockH, data, layout);
      page.tiff2rgbaRefuses = true;
      break;
    }
    case kOwnDeflateTiles:
    case kOwnDeflateSmallTiles:
    case kStopWhileCleared: {
      // Tiles of seven shades in turn, each its own copy; the stop's page 64
      // to a row, of about 1 KB of Deflate data a tile.
      const bool small = row == kOwnDeflateSmallTiles, stop = row == kStopWhileCleared;
      const uint32_t w = stop ? 65536 : 16384, h = stop ? 32768 : small ? 8192 : 16384;
      const uint32_t side = stop ? 1024 : small ? 16 : 256;
      std::vector<std::vector<uint8_t>> shades;
      for (int s = 0; s < 7; ++s)
        shades.push_back(Deflated(std::vector<uint8_t>(size_t(side) * side, uint8_t(40 * s))));
      layout.grey = true;
      layout.compression = 8;
      page.size = {w, h};
      page.native = true;
      page.file =
          SharedJpegPage(w, h, side, side, OwnBlocks(uint64_t(w / side) * (h / side), shades, layout.blocks), layout);
      break;
    }
  }
  return page;
}

// Pages whose blocks name bytes that other blocks name, or that a page's
// tables or counts repeat, loaded from memory with ReadTIFFStream whether the
// reader takes or refuses them; the tiff2rgba program on the file, after our
// loads, where the page is one libtiff shows.
//  - ClaimDeflate, ClaimJpeg, ClaimColour: pages far past the pixel limit
//    whose strips all name one small block (2 KB of Deflate data of 64 blank
//    rows; a JPEG of 16 rows, grey and YCbCr): refused before any buffer.
//  - TablesComments, TablesDht: 512 x 512 in 1,024 tiles of 16 x 16, each
//    its own abbreviated JPEG, behind JPEGTables of 5.2 MB: empty comment
//    segments, or Huffman tables defined again and again, before the real
//    tables; TablesComments16k the comments at 2048 x 2048 (16,384 tiles).
//  - SharedScans, SharedScans4096: 16384 x 8192 and 4096 x 4096 in tiles of
//    16 x 16 that all name one JPEG of 98 scans that keep the progression:
//    refused early, at the tile in "refused at".
//  - OwnProgressive4096: 65,536 tiles each its own copy of a JPEG of
//    libjpeg's own progressive script, the yardstick of the SharedScans rows
//    (at most 1.5 times its time where they are not refused early);
//    SharedProgressive4096 and SharedProgressiveAtLimit one such JPEG named
//    by 65,536 and 524,288 tiles.
//  - SharedArithmetic4096, SharedArithmeticProgressive4096: 4096 x 4096 in
//    65,536 tiles of 16 x 16 that all name one blank arithmetic-coded JPEG,
//    sequential or of libjpeg's own progressive script: loaded.
//  - RunOnCounts: 256 x 256 in 256 JPEG tiles of 16 x 16, every byte count
//    running to the file's end; RunOnCountsStrips the same at 2048 x 2048 in
//    strips of 16 rows.
//  - StopWhileCleared: 65536 x 32768 grey in Deflate tiles of 1024 x 1024 of
//    their own (2 GiB in its own format), loaded on a thread and stopped 20 ms
//    in by another, while its tiles are read.
//  - NoiseDeflateTiles, NoiseLzwTiles: 32768 x 65536 grey (2 GiB) in 32,768
//    tiles of 256 x 256, each 64 bytes of noise of its own (2.36 MB, as much
//    as the gate asks of the page): refused at the first tile, with next to
//    none of the page's buffer touched; NoiseJpegStrips the same in 4,096 JPEG
//    strips of 16 rows, 1,040 bytes each. tiff2rgba refuses them too: its
//    time to do so.
//  - OwnDeflateTiles: 16384 x 16384 grey in 4,096 Deflate tiles of 256 x 256,
//    each its own copy of one of seven shades, an honest page of the size,
//    loaded in its own format; OwnDeflateSmallTiles the pixel limit's 16384 x
//    8192 in 524,288 tiles of 16 x 16. (tiff2rgba holds no raster of their
//    size.)
// Counters, medians: "ms" (our load), "cpu ms" (the thread's processor time
// over it, page faults included), "refused" (1/0), "refused at" (the block
// the refusal names), "file KB", "peak MB" (the growth of the process's peak
// resident memory over the load), "tiff2rgba ms" and "ours/tiff2rgba"; for
// StopWhileCleared "stop ms", from the stop to the load's return. The label is
// the reader's reason for the last refusal, and says where tiff2rgba could not
// read the page.
void BM_TIFFSharedBytes(benchmark::State& state, TSharedBytes row) {
  StartLibrary();
  const TSharedBytesPage page = SharedBytesPage(row);
  const std::string path =
      page.againstTiff2rgba || page.tiff2rgbaRefuses ? SaveTemp(page.file, "shared-bytes-" + std::to_string(row)) : "";
  std::vector<double> ms, cpuMs, refused, refusedAt, peak, stopMs, tiff2rgbaMs;
  std::string why;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    TLoaded loaded;
    // Right after the reset the peak is what is resident.
    ResetPeakResidentMemory();
    const double before = double(PeakResidentMemory()) / (1 << 20);
    const auto t0 = std::chrono::steady_clock::now();
    auto load = [&] {
      TIEMemStream stream(page.file.data(), int64_t(page.file.size()));
      loaded = LoadPage(stream, page.size, stop, page.native);
      return std::chrono::steady_clock::now();
    };
    if (row == kStopWhileCleared) {
      std::chrono::steady_clock::time_point end;
      std::thread loader([&] { end = load(); });
      std::this_thread::sleep_until(t0 + std::chrono::milliseconds(20));
      const auto raised = std::chrono::steady_clock::now();
      stop = true;
      loader.join();
      stopMs.push_back(std::max(0.0, Ms(end - raised)));
      ms.push_back(Ms(end - t0));
    } else {
      const double c0 = ThreadCpuMs();
      ms.push_back(Ms(load() - t0));
      cpuMs.push_back(ThreadCpuMs() - c0);
    }
    peak.push_back(double(PeakResidentMemory()) / (1 << 20) - before);
    refused.push_back(loaded.refused ? 1 : 0);
    if (!loaded.refused || row == kStopWhileCleared) continue;
    why = loaded.why;
    int at = 0;
    if (std::sscanf(why.c_str(), "TIFF: tile %d of", &at) == 1 ||
        std::sscanf(why.c_str(), "TIFF: strip %d of", &at) == 1)
      refusedAt.push_back(at);
  }
  // The processes after our loads: a fork write-protects this process's pages.
  if (!path.empty()) {
    for (size_t i = 0; i < ms.size(); ++i) tiff2rgbaMs.push_back(Tiff2RgbaMs(path, page.tiff2rgbaRefuses));
    std::filesystem::remove(path);
  }
  const double ours = Median(ms);
  state.counters["ms"] = ours;
  if (!cpuMs.empty()) state.counters["cpu ms"] = Median(cpuMs);
  state.counters["refused"] = Median(refused);
  if (!refusedAt.empty()) state.counters["refused at"] = Median(refusedAt);
  state.counters["file KB"] = double(page.file.size()) / 1024;
  state.counters["peak MB"] = Median(peak);
  if (!stopMs.empty()) state.counters["stop ms"] = Median(stopMs);
  const double tiff2rgba = Median(tiff2rgbaMs);
  if (tiff2rgba > 0) {
    state.counters["tiff2rgba ms"] = tiff2rgba;
    state.counters["ours/tiff2rgba"] = ours / tiff2rgba;
  } else if (!path.empty()) {
    why += (why.empty() ? "" : "; ") + std::string("tiff2rgba could not read the page");
  }
  state.SetLabel(why);
}

BENCHMARK_CAPTURE(BM_TIFFRead, G4, kG4, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, DeflatePredictor, kDeflate, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, DeflatePredictorOneStrip, kDeflate, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, LZWPredictor, kLZW, false)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFRead, LZWPredictorOneStrip, kLZW, true)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_TIFFStop)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_TIFFFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFLab, Photo8, kLabPhoto, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Photo16, kLabDeep, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Wide, kLabWide, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFLab, WidePlain, kLabWide, ievlPlain)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFLab, Varied8, kLabVaried, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Varied8Plain, kLabVaried, ievlPlain)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Varied16, kLabVariedDeep, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Varied16Plain, kLabVariedDeep, ievlPlain)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Cycle8, kLabCycle, ievlAvx512)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLab, Cycle8Plain, kLabCycle, ievlPlain)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, Photo, kLabDeep, kLabPhoto, ievlAvx512)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, PhotoPlain, kLabDeep, kLabPhoto, ievlPlain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, Varied, kLabVariedDeep, kLabVaried, ievlAvx512)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, VariedPlain, kLabVariedDeep, kLabVaried, ievlPlain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, VariedRaw, kLabVariedDeepRaw, kLabVariedRaw, ievlAvx512)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFLabDepth, VariedRawPlain, kLabVariedDeepRaw, kLabVariedRaw, ievlPlain)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFJpegPage, SmallTiles, kSmallTiles)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFJpegPage, SmallTilesAtLimit, kSmallTilesAtLimit)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFJpegPage, OrdinaryTiles, kOrdinaryTiles)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, ClaimDeflate, kClaimDeflate)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, ClaimJpeg, kClaimJpeg)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, ClaimColour, kClaimColour)->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, TablesComments, kTablesComments)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, TablesDht, kTablesDht)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, TablesComments16k, kTablesComments16k)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedScans, kSharedScans)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedScans4096, kSharedScans4096)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, OwnProgressive4096, kOwnProgressive4096)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedProgressive4096, kSharedProgressive4096)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedProgressiveAtLimit, kSharedProgressiveAtLimit)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedArithmetic4096, kSharedArithmetic4096)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, SharedArithmeticProgressive4096, kSharedArithmeticProgressive4096)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, RunOnCounts, kRunOnCounts)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, RunOnCountsStrips, kRunOnCountsStrips)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, NoiseDeflateTiles, kNoiseDeflateTiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, NoiseLzwTiles, kNoiseLzwTiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, NoiseJpegStrips, kNoiseJpegStrips)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, OwnDeflateTiles, kOwnDeflateTiles)->Unit(benchmark::kMillisecond)->Iterations(7);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, OwnDeflateSmallTiles, kOwnDeflateSmallTiles)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_TIFFSharedBytes, StopWhileCleared, kStopWhileCleared)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK(BM_LabRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lab16Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LabPixels)->Unit(benchmark::kMillisecond);

}  // namespace
