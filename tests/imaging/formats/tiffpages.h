// TIFF pages made in the tests from known samples, and the checks of what
// ReadTIFFStream makes of them: the test's own encoders, a page's layout and
// its bytes (through tiffbuilder.h), a load and its outcome, pixels.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iezlib.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/codectest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/testsupport.h"

namespace tiffpages {

using tiffbuild::Builder;
using tiffbuild::Entry;
using tiffbuild::StreamOf;

// ---- encoders of the test's own -----------------------------------------------------------------

// PackBits row by row, as TIFF wants it: no run crosses a row.
inline std::string PackBits(const std::string& raw, size_t rowBytes) {
  std::string out;
  for (size_t row = 0; row < raw.size(); row += rowBytes) {
    const std::string r = raw.substr(row, rowBytes);
    // Runs of three or more equal bytes become repeats, the rest literals (at most 128 each).
    size_t i = 0;
    while (i < r.size()) {
      size_t run = 1;
      while (i + run < r.size() && r[i + run] == r[i] && run < 128) ++run;
      if (run >= 3) {
        out += char(int8_t(1 - int(run)));
        out += r[i];
        i += run;
        continue;
      }
      size_t lit = 0;
      while (i + lit < r.size() && lit < 128) {
        if (i + lit + 2 < r.size() && r[i + lit] == r[i + lit + 1] && r[i + lit] == r[i + lit + 2]) break;
        ++lit;
      }
      out += char(lit - 1);
      out += r.substr(i, lit);
      i += lit;
    }
  }
  return out;
}

inline std::string Deflate(const std::string& raw) {
  TMemoryStream out;
  {
    TZCompressionStream z(out, 2);
    z.WriteBuffer(raw.data(), int64_t(raw.size()));
  }
  return tiffbuild::BytesOf(out);
}

inline std::string Lzw(const std::string& raw) {
  TMemoryStream out;
  void* state = nullptr;
  TIFFLZWEncode(reinterpret_cast<const uint8_t*>(raw.data()), int32_t(raw.size()), out, state);
  TIFFLZWEncode(nullptr, 0, out, state);
  return tiffbuild::BytesOf(out);
}

inline std::string Reversed(std::string s) {
  for (char& c : s) {
    uint8_t b = uint8_t(c), r = 0;
    for (int k = 0; k < 8; ++k) r = uint8_t(r | (((b >> k) & 1) << (7 - k)));
    c = char(r);
  }
  return s;
}

// Horizontal differencing of 8-bit rows of `channels` interleaved samples.
inline std::string Differenced(const std::string& raw, int rowBytes, int channels) {
  std::string out = raw;
  for (size_t row = 0; row < raw.size(); row += size_t(rowBytes))
    for (int i = rowBytes - 1; i >= channels; --i)
      out[row + size_t(i)] = char(uint8_t(raw[row + size_t(i)]) - uint8_t(raw[row + size_t(i - channels)]));
  return out;
}

// ---- pages ----------------------------------------------------------------------------------------

// A block laid over a page's blob: its offset there and its byte count.
struct Block {
  uint32_t at, count;
};
// A byte count that runs to the file's end.
constexpr uint32_t kToTheEnd = UINT32_MAX;

struct Page {
  int w = 4, h = 3, spp = 1, bps = 8, photometric = 1, compression = 1;
  int rowsPerStrip = 0;             // 0: one strip
  std::vector<std::string> strips;  // stored data, one per strip (or per tile)
  // Instead of strips of their own, blocks that lie over one blob, where
  // they may name the same bytes.
  std::string blob;
  std::vector<Block> blocks;
  int tileW = 0, tileL = 0;         // tiled when set
  int planar = 1;
  bool big = false;
  bool noByteCounts = false;
  bool stripLast = false;  // the one strip ends the file, after the IFD
  std::vector<Entry> extra;
};

// The file's size, where counts run to its end (it does not hang on their values).
inline std::string Build(const Page& p, uint32_t fileSize = 0) {
  Builder b(p.big);
  std::vector<uint32_t> offsets, counts;
  for (const std::string& s : p.strips) {
    offsets.push_back(b.Append(s));
    counts.push_back(uint32_t(s.size()));
  }
  if (!p.blocks.empty()) {
    const uint32_t at = b.Append(p.blob);
    for (const Block& k : p.blocks) {
      offsets.push_back(at + k.at);
      counts.push_back(k.count == kToTheEnd ? fileSize - (at + k.at) : k.count);
    }
  }
  std::vector<Entry> e = {
      b.Long(256, {uint32_t(p.w)}),
      b.Long(257, {uint32_t(p.h)}),
      b.Short(258, std::vector<uint32_t>(size_t(p.spp), uint32_t(p.bps))),
      b.Short(259, {uint32_t(p.compression)}),
      b.Short(262, {uint32_t(p.photometric)}),
      b.Short(277, {uint32_t(p.spp)}),
      b.Short(284, {uint32_t(p.planar)}),
  };
  if (p.tileW) {
    e.push_back(b.Long(322, {uint32_t(p.tileW)}));
    e.push_back(b.Long(323, {uint32_t(p.tileL)}));
    e.push_back(b.Long(324, offsets));
    if (!p.noByteCounts) e.push_back(b.Long(325, counts));
  } else {
    e.push_back(b.Long(273, offsets));
    e.push_back(b.Long(278, {uint32_t(p.rowsPerStrip ? p.rowsPerStrip : p.h)}));
    if (!p.noByteCounts) e.push_back(b.Long(279, counts));
  }
  e.insert(e.end(), p.extra.begin(), p.extra.end());
  const uint32_t ifd = b.AddIFD(e);
  b.SetFirstIFD(ifd);
  if (p.stripLast) {
    // Entry 7 is StripOffsets: its value moves to a copy of the strip at the end.
    const uint32_t at = b.Append(p.strips.at(0));
    b.Patch(ifd + 2 + 12 * 7 + 8, b.U32(at));
  }
  const bool runOn = std::any_of(p.blocks.begin(), p.blocks.end(), [](const Block& k) { return k.count == kToTheEnd; });
  if (runOn && fileSize == 0) return Build(p, uint32_t(b.Bytes().size()));
  return b.Bytes();
}

struct Loaded {
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
  std::unique_ptr<TIEMask> mask;
  bool aborted = false;
  std::string message;
  TIEFailure failure;
  std::vector<int> percents;
};

// Loads from stream, with aborting as the load's flag (another thread, or
// the stream, may raise it); into `into` (which may hold an earlier picture)
// instead of r.bitmap when given.
inline Loaded LoadFrom(TStream& stream, std::atomic<bool>& aborting,
                       const std::function<void(TIOParamsVals&)>& setup = {}, bool ignoreAlpha = false,
                       TIEBitmap* into = nullptr) {
  Loaded r;
  TIOParamsVals params;
  if (setup) setup(params);
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  progress.OnProgress = [&](TObject*, int32_t percent) { r.percents.push_back(percent); };
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(into ? into : r.bitmap.get(), stream, pages, params, progress, false, mask, false, ignoreAlpha, false,
                 false);
  r.mask.reset(mask);
  r.aborted = aborting;
  r.message = progress.AbortMessage();
  r.failure = progress.Failure();
  return r;
}

// Loads from memory, or from the file the bytes are written to when path is given.
inline Loaded Load(const std::string& bytes, const std::function<void(TIOParamsVals&)>& setup = {},
                   bool ignoreAlpha = false, const std::filesystem::path& path = {}) {
  std::unique_ptr<TStream> s;
  if (path.empty()) {
    s = StreamOf(bytes);
  } else {
    testsupport::WriteFileBytes(path, bytes);
    s = std::make_unique<TFileStream>(path.string(), fmOpenRead);
  }
  std::atomic<bool> aborting{false};
  return LoadFrom(*s, aborting, setup, ignoreAlpha);
}

// Reads the page into bitmap, which may hold an earlier picture.
inline Loaded ReadInto(TIEBitmap& bitmap, const std::string& bytes) {
  const std::unique_ptr<TMemoryStream> stream = StreamOf(bytes);
  std::atomic<bool> aborting{false};
  return LoadFrom(*stream, aborting, {}, false, &bitmap);
}

// Every byte of the bitmap's rows, padding included, set to value: what a
// bitmap that held another picture of the page's size and format keeps.
inline void Stale(TIEBitmap& bitmap, uint8_t value) {
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
    std::memset(bitmap.GetScanline(y), value, size_t(bitmap.GetRowLen()));
}

// An old-style YCbCr page of width x height in strips of `rows` rows over
// `blob`, its JPEGInterchangeFormat data where `interchange` says (none
// when its count is 0); its directory after the blob, or before it.
inline std::string OldStylePage(int32_t width, int32_t height, int32_t rows, const std::string& blob,
                         const std::vector<Block>& strips, Block interchange = {0, 0}, bool directoryFirst = false) {
  // Built twice where the directory goes first: the first time tells where the blob lands.
  const auto build = [&](uint32_t blobAt, uint32_t& landed) {
    Builder b(false);
    if (!directoryFirst) blobAt = landed = b.Append(blob);
    std::vector<uint32_t> offsets, counts;
    for (const Block& s : strips) {
      offsets.push_back(blobAt + s.at);
      counts.push_back(s.count);
    }
    std::vector<Entry> e = {
        b.Long(256, {uint32_t(width)}),
        b.Long(257, {uint32_t(height)}),
        b.Short(258, {8, 8, 8}),
        b.Short(259, {6}),
        b.Short(262, {6}),
        b.Long(273, offsets),
        b.Short(277, {3}),
        b.Long(278, {uint32_t(rows)}),
        b.Long(279, counts),
    };
    if (interchange.count > 0) {
      e.push_back(b.Long(513, {blobAt + interchange.at}));
      e.push_back(b.Long(514, {interchange.count}));
    }
    b.SetFirstIFD(b.AddIFD(e));
    if (directoryFirst) landed = b.Append(blob);
    return b.Bytes();
  };
  uint32_t landed = 0;
  build(0, landed);
  return build(landed, landed);
}

inline TRGB Pixel(TIEBitmap& b, int x, int y) {
  const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
  return TRGB{row[3 * x], row[3 * x + 1], row[3 * x + 2]};
}

inline TRGB Grey(uint8_t v) { return TRGB{v, v, v}; }
inline TRGB Rgb(uint8_t r, uint8_t g, uint8_t b) { return TRGB{b, g, r}; }

inline std::string Describe(const TRGB& c) {
  return "(r " + std::to_string(c.r) + ", g " + std::to_string(c.g) + ", b " + std::to_string(c.b) + ")";
}

// Every pixel of an ie24RGB bitmap against the expected colours, row by row.
inline void ExpectPixels(TIEBitmap& b, int w, int h, const std::function<TRGB(int, int)>& expected) {
  ASSERT_EQ(b.GetPixelFormat(), ie24RGB);
  ASSERT_EQ(b.GetWidth(), w);
  ASSERT_EQ(b.GetHeight(), h);
  int wrong = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const TRGB got = Pixel(b, x, y), want = expected(x, y);
      if (got != want && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << Describe(got) << " expected " << Describe(want);
    }
}

// An 8-bit sample that differs at every position of a w x h x spp picture.
inline uint8_t SampleAt(int x, int y, int c) { return uint8_t(x * 37 + y * 71 + c * 101 + 5); }

inline std::string Samples8(int w, int h, int spp, int y0 = 0) {
  std::string s;
  for (int y = y0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < spp; ++c) s += char(SampleAt(x, y, c));
  return s;
}

}  // namespace tiffpages
