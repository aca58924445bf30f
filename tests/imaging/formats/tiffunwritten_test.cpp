// A tiled page's buffer is written by its tiles and cleared only where none
// wrote, after the decode: a page refused at its first tile touches next to
// none of its buffer or mask, and what tiles leave of a page (a JPEG
// picture smaller than its tile or strip, the bits and bytes after a row's
// last pixel) reads as nothing, as libtiff shows it, whatever the buffer
// held before.
#include <gtest/gtest.h>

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
#include "imaging/core/iepixels.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/rtl/sysutils.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using tiffpages::ReadInto;
using tiffpages::SampleAt;
using tiffpages::Stale;

// Bytes no codec makes sense of, the same on every run.
std::string Noise(size_t size) {
  std::string s(size, '\0');
  uint32_t seed = 12345;
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = char(seed >> 24);
  }
  return s;
}


// The bits of each row after its last pixel are clear.
void ExpectClearTails(TIEBitmap& bitmap) {
  const int64_t bits = int64_t(bitmap.GetWidth()) * IEPixelFormatInfo(bitmap.GetPixelFormat()).BitsPerPixel;
  for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int64_t bit = bits; bit < int64_t(bitmap.GetRowLen()) * 8; ++bit)
      if (row[bit / 8] & (0x80 >> (bit % 8))) {
        ADD_FAILURE() << "row " << y << " keeps bit " << bit << " after its last pixel";
        return;
      }
  }
}

// A page of tiles of tw x tl (or strips of tl rows where tw is 0), tile i
// holding blocks[i].
tiffpages::Page Tiled(int w, int h, int tw, int tl, int spp, int photometric, int compression,
                      std::vector<std::string> blocks) {
  tiffpages::Page p;
  p.w = w;
  p.h = h;
  p.spp = spp;
  p.photometric = photometric;
  p.compression = compression;
  p.tileW = tw;
  p.tileL = tw ? tl : 0;
  p.rowsPerStrip = tw ? 0 : tl;
  p.strips = std::move(blocks);
  return p;
}

// The samples of tile (tx, ty) of tw x tl, SampleAt's of the page's pixels,
// past the page's edges too, as a writer pads them.
std::string TileSamples(int tx, int ty, int tw, int tl, int spp, int alphaFrom = -1) {
  std::string s;
  for (int y = ty * tl; y < (ty + 1) * tl; ++y)
    for (int x = tx * tw; x < (tx + 1) * tw; ++x)
      for (int c = 0; c < spp; ++c) s += char(c == alphaFrom ? ((x + 2 * y) % 5 == 0 ? 0 : 255) : SampleAt(x, y, c));
  return s;
}

// A bilevel pixel of the page, packed eight to a byte, rows to whole bytes.
bool Bit(int x, int y) { return (x * 3 + y * 5) % 7 < 3; }

std::string TileBits(int tx, int ty, int tw, int tl) {
  std::string s;
  for (int y = ty * tl; y < (ty + 1) * tl; ++y)
    for (int x = 0; x < tw; x += 8) {
      uint8_t b = 0;
      for (int k = 0; k < 8 && x + k < tw; ++k)
        if (Bit(tx * tw + x + k, y)) b = uint8_t(b | (0x80 >> k));
      s += char(b);
    }
  return s;
}

// A grey JPEG of w x h of one value.
std::string GreyJpeg(int w, int h, uint8_t value) {
  return testsupport::Cjpeg(testsupport::Raster{w, h, 1, std::vector<uint8_t>(size_t(w) * size_t(h), value)},
                            {"-grayscale", "-quality", "95"});
}

// Pages of 4096 x 8192 pixels in 512 tiles of 256 x 256 that all name one
// block that does not decode, in each compression that can fail: each is
// refused at tile 1 with its reason, and the page goes without its buffer
// (32 MiB of grey; 128 MiB of colour and mask for grey and alpha) being
// touched: the peak resident memory grows by far less than it, the
// sanitizer's shadow of a freed block (an eighth of it) included. Before,
// the whole buffer was cleared and the mask made opaque first.
TEST(TiffUnwritten, APageRefusedAtItsFirstTileTouchesNoPageBuffer) {
  constexpr int32_t kW = 4096, kH = 8192, kTile = 256;
  const tiffbuild::Builder b(false);
  const struct {
    const char* name;
    int compression, spp;
    std::string block;
    std::string message;
    int64_t pageBytes;
  } cases[] = {
      {"grey, Deflate", 8, 1, Noise(64),
       "TIFF: tile 1 of 512: the Deflate data do not inflate (incorrect header check)", int64_t(kW) * kH},
      {"grey, LZW", 5, 1, Noise(64), "TIFF: tile 1 of 512: the LZW data do not decode", int64_t(kW) * kH},
      {"grey, PackBits", 32773, 1, std::string("\x7f") + Noise(32),
       "TIFF: tile 1 of 512: the PackBits data end before the rows do", int64_t(kW) * kH},
      {"grey, JPEG", 7, 1, Noise(64), "TIFF: tile 1 of 512: the JPEG data do not decode", int64_t(kW) * kH},
      {"grey and alpha, Deflate", 8, 2, Noise(64),
       "TIFF: tile 1 of 512: the Deflate data do not inflate (incorrect header check)", int64_t(kW) * kH * 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiffpages::Page p = Tiled(kW, kH, kTile, kTile, c.spp, 1, c.compression, {});
    p.blob = c.block;
    p.blocks.assign(size_t(kW / kTile) * (kH / kTile), {0, uint32_t(c.block.size())});
    if (c.spp == 2) p.extra.push_back(b.Short(338, {2}));
    const std::string page = tiffpages::Build(p);
    // Right after the reset the peak is what is resident.
    ASSERT_TRUE(ResetPeakResidentMemory());
    const uint64_t before = PeakResidentMemory();
    const tiffpages::Loaded l = tiffpages::Load(page, [](TIOParamsVals& v) { v.NativePixelFormat = true; });
    const uint64_t grown = PeakResidentMemory() - before;
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.message.substr(0, c.message.size()), c.message);
    EXPECT_TRUE(l.bitmap->IsEmpty());
    EXPECT_LT(grown, uint64_t(c.pageBytes / 3));
  }
}

// Pages whose tiles (or JPEG strips) leave parts of the page to nothing:
// edge tiles that end past the page, rows whose last byte or padding no
// pixel fills, JPEG pictures smaller than their block. Each loads as
// libtiff's RGBA interface shows it (tiff2rgba, read by Pillow), alpha
// included, into a fresh bitmap and into one that held another picture of
// its size, with the bits after each row's last pixel clear. Where libtiff
// shows what the strip before left in its buffer, the page shows nothing.
TEST(TiffUnwritten, WhatNoTileWritesShowsAsLibtiffShowsIt) {
  if (!testsupport::HavePil() || !testsupport::HaveTool("tiff2rgba")) GTEST_SKIP() << "Pillow or tiff2rgba missing";
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed (scripts/setup installs them)";
  const tiffbuild::Builder b(false);
  struct TCase {
    std::string name;
    tiffpages::Page page;
    bool alpha = false;
    std::function<bool(int, int)> leftover = [](int, int) { return false; };
  };
  std::vector<TCase> cases;
  {
    std::vector<std::string> tiles;
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx) tiles.push_back(tiffpages::Deflate(TileSamples(tx, ty, 16, 16, 1)));
    cases.push_back({"grey, Deflate, 41 x 27 in tiles of 16 x 16", Tiled(41, 27, 16, 16, 1, 1, 8, tiles)});
  }
  {
    std::vector<std::string> tiles;
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx) tiles.push_back(tiffpages::Lzw(TileSamples(tx, ty, 16, 16, 4, 3)));
    tiffpages::Page p = Tiled(41, 27, 16, 16, 4, 2, 5, tiles);
    p.extra.push_back(b.Short(338, {2}));
    cases.push_back({"RGB and alpha, LZW, 41 x 27 in tiles of 16 x 16", p, true});
  }
  {
    std::vector<std::string> tiles;
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 2; ++tx) tiles.push_back(tiffpages::PackBits(TileBits(tx, ty, 16, 16), 2));
    tiffpages::Page p = Tiled(21, 19, 16, 16, 1, 1, 32773, tiles);
    p.bps = 1;
    cases.push_back({"bilevel, PackBits, 21 x 19 in tiles of 16 x 16", p});
  }
  {
    std::vector<std::string> tiles = {GreyJpeg(8, 8, 200),  GreyJpeg(16, 16, 100), GreyJpeg(16, 16, 150),
                                      GreyJpeg(16, 16, 50), GreyJpeg(16, 16, 90),  GreyJpeg(16, 16, 30)};
    cases.push_back(
        {"grey, JPEG, 40 x 32 in tiles of 16 x 16, the first an 8 x 8 picture", Tiled(40, 32, 16, 16, 1, 1, 7, tiles)});
  }
  {
    std::vector<std::string> strips = {GreyJpeg(40, 16, 120), GreyJpeg(24, 8, 200), GreyJpeg(40, 8, 60)};
    cases.push_back({"grey, JPEG, 40 x 40 in strips of 16 rows, the second a 24 x 8 picture",
                     Tiled(40, 40, 0, 16, 1, 1, 7, strips), false,
                     [](int x, int y) { return y >= 16 && y < 32 && (x >= 24 || y >= 24); }});
  }

  testsupport::TempDir dir;
  std::vector<fs::path> shown;
  for (size_t i = 0; i < cases.size(); ++i) {
    const fs::path page = dir / ("page" + std::to_string(i) + ".tif");
    testsupport::WriteFileBytes(page, tiffpages::Build(cases[i].page));
    shown.push_back(dir / ("rgba" + std::to_string(i) + ".tif"));
    int status = 0;
    const std::string said = testsupport::RunCommand("tiff2rgba -c none " + testsupport::ShellQuote(page.string()) +
                                                         " " + testsupport::ShellQuote(shown.back().string()) + " 2>&1",
                                                     &status);
    ASSERT_EQ(status, 0) << cases[i].name << ": " << said;
  }
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(shown);
  ASSERT_EQ(pil.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string bytes = tiffpages::Build(cases[i].page);
    ASSERT_TRUE(pil[i].ok) << pil[i].error;
    TIEBitmap bitmap;
    for (const bool stale : {false, true}) {
      SCOPED_TRACE(cases[i].name + (stale ? ", into a bitmap that held another picture" : ", into a fresh bitmap"));
      if (stale) Stale(bitmap, 0x5A);
      const tiffpages::Loaded r = ReadInto(bitmap, bytes);
      ASSERT_FALSE(r.aborted) << r.message;
      ASSERT_EQ(bitmap.GetWidth(), pil[i].width);
      ASSERT_EQ(bitmap.GetHeight(), pil[i].height);
      ASSERT_EQ(cases[i].alpha, r.mask != nullptr);
      int wrong = 0;
      for (int32_t y = 0; y < bitmap.GetHeight(); ++y)
        for (int32_t x = 0; x < bitmap.GetWidth(); ++x) {
          const uint8_t nothing[4] = {0, 0, 0, 255};
          const uint8_t* want = cases[i].leftover(x, y) ? nothing : pil[i].Rgba(x, y);
          const int alpha = r.mask ? int(r.mask->GetPixel(x, y)) : 255;
          // libtiff premultiplies the colour by alpha, which is 0 or 255 here.
          const TRGB c = IEGetPixelRGB(bitmap, x, y);
          const bool same = alpha == want[3] && (alpha == 0 || (c.r == want[0] && c.g == want[1] && c.b == want[2]));
          if (!same && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << ": " << tiffpages::Describe(c) << " alpha " << alpha
                          << " where libtiff shows (r " << int(want[0]) << ", g " << int(want[1]) << ", b "
                          << int(want[2]) << ") alpha " << int(want[3]);
        }
      ExpectClearTails(bitmap);
    }
  }
}

// A page refused at a later tile keeps, where clearing the rest takes a
// moment, the tiles decoded before it, and nothing of what its buffer held:
// the tile that failed, the tile after it in its row and the rows below
// read as nothing, and the bits after each row's last pixel are clear.
TEST(TiffUnwritten, APageRefusedAtALaterTileKeepsOnlyTheTilesBeforeIt) {
  constexpr int kW = 43, kH = 40, kTile = 16;
  std::vector<std::string> tiles;
  for (int ty = 0; ty < 3; ++ty)
    for (int tx = 0; tx < 3; ++tx)
      tiles.push_back(ty * 3 + tx == 4 ? Noise(64) : tiffpages::Deflate(TileSamples(tx, ty, kTile, kTile, 3)));
  const std::string page = tiffpages::Build(Tiled(kW, kH, kTile, kTile, 3, 2, 8, tiles));
  TIEBitmap bitmap;
  ASSERT_TRUE(bitmap.Allocate(kW, kH, ie24RGB));
  Stale(bitmap, 0x5A);
  const tiffpages::Loaded r = ReadInto(bitmap, page);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.message, "TIFF: tile 5 of 9: the Deflate data do not inflate (incorrect header check)");
  ASSERT_EQ(bitmap.GetWidth(), kW);
  ASSERT_EQ(bitmap.GetHeight(), kH);
  tiffpages::ExpectPixels(bitmap, kW, kH, [&](int x, int y) {
    const bool before = y < kTile || (y < 2 * kTile && x < kTile);
    return before ? tiffpages::Rgb(SampleAt(x, y, 0), SampleAt(x, y, 1), SampleAt(x, y, 2)) : tiffpages::Grey(0);
  });
  ExpectClearTails(bitmap);
}

}  // namespace
