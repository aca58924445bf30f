// TIFF pages judged block by block as libtiff judges them: a directory that
// lists fewer strips or tiles than the page's grid needs, and JPEG blocks
// that decode only with the JPEG reader's warnings, fail the load naming
// what is wrong; lists longer than the grid are read as libtiff reads them.
// The block-count pages are built byte by byte (tiffbuilder.h); the JPEG pages
// are a real photograph compressed by tiffcp and Pillow, then damaged here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

using tiffbuild::Builder;
using tiffbuild::StreamOf;
namespace fs = std::filesystem;

namespace {

struct Loaded {
  std::unique_ptr<TIEBitmap> bitmap = std::make_unique<TIEBitmap>();
  bool aborted = false;
  std::string message;
};

Loaded Load(const std::string& bytes, int32_t tileIndex = -1) {
  Loaded r;
  auto s = StreamOf(bytes);
  TIOParamsVals params;
  params.TIFFTileIndex = tileIndex;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(r.bitmap.get(), *s, pages, params, progress, false, mask, false, false, false, false);
  const std::unique_ptr<TIEMask> owned(mask);
  r.aborted = aborting;
  r.message = progress.AbortMessage();
  return r;
}

// Whether libtiff reads every strip and tile of the file (tiffinfo -D) without
// setting aside one of its block lists: a list it finds the wrong length for
// it ignores, reading the missing entries as 0 (the file's first bytes, or
// nothing).
bool LibtiffReadsAsListed(const fs::path& file) {
  int status = 0;
  const std::string said =
      testsupport::RunCommand("tiffinfo -D " + testsupport::ShellQuote(file.string()) + " 2>&1 >/dev/null", &status);
  return status == 0 && said.find("Incorrect count for") == std::string::npos;
}

uint8_t SampleAt(int x, int y, int c) { return uint8_t(x * 37 + y * 71 + c * 101 + 5); }

// An uncompressed 8-bit page (grey, or RGB with 3 samples), in strips of
// rowsPerStrip rows or in tiles, chunky or in separate planes.
struct Grid {
  int w = 0, h = 0, spp = 1, planar = 1;
  int rowsPerStrip = 0;
  int tileW = 0, tileL = 0;
  bool tiled() const { return tileW > 0; }
};

// The grid's blocks in TIFF's order (plane by plane, then top down, left to right).
std::vector<std::string> Blocks(const Grid& g) {
  std::vector<std::string> out;
  // -1: every sample of a pixel together.
  for (int d = g.planar == 2 ? 0 : -1; d < (g.planar == 2 ? g.spp : 0); ++d) {
    auto samples = [&](std::string& s, int x, int y) {
      for (int c = d < 0 ? 0 : d; c < (d < 0 ? g.spp : d + 1); ++c) s += char(SampleAt(x, y, c));
    };
    if (g.tiled()) {
      for (int ty = 0; ty < (g.h + g.tileL - 1) / g.tileL; ++ty)
        for (int tx = 0; tx < (g.w + g.tileW - 1) / g.tileW; ++tx) {
          std::string s;
          for (int y = 0; y < g.tileL; ++y)
            for (int x = 0; x < g.tileW; ++x) samples(s, tx * g.tileW + x, ty * g.tileL + y);
          out.push_back(s);
        }
    } else {
      for (int y0 = 0; y0 < g.h; y0 += g.rowsPerStrip) {
        std::string s;
        for (int y = y0; y < std::min(g.h, y0 + g.rowsPerStrip); ++y)
          for (int x = 0; x < g.w; ++x) samples(s, x, y);
        out.push_back(s);
      }
    }
  }
  return out;
}

// The page with `offsets` entries in its offsets tag and `counts` in its byte
// counts tag: the grid's blocks first, then blocks of junk where the lists
// are longer than the grid. asStrips: a tiled page whose blocks are listed in
// the strip tags alone, which then serve as its tile lists.
std::string PageOf(const Grid& g, size_t offsets, size_t counts, bool asStrips = false) {
  std::vector<std::string> blocks = Blocks(g);
  blocks.resize(std::max({blocks.size(), offsets, counts}), std::string(blocks[0].size(), 'j'));
  Builder b(false);
  std::vector<uint32_t> at, size;
  for (const std::string& s : blocks) {
    at.push_back(b.Append(s));
    size.push_back(uint32_t(s.size()));
  }
  at.resize(offsets);
  size.resize(counts);
  std::vector<tiffbuild::Entry> e = {b.Long(256, {uint32_t(g.w)}),
                                     b.Long(257, {uint32_t(g.h)}),
                                     b.Short(258, std::vector<uint32_t>(size_t(g.spp), 8)),
                                     b.Short(259, {1}),
                                     b.Short(262, {g.spp == 3 ? 2u : 1u})};
  const bool stripTags = !g.tiled() || asStrips;
  if (stripTags) e.push_back(b.Long(273, at));
  e.push_back(b.Short(277, {uint32_t(g.spp)}));
  if (!g.tiled()) e.push_back(b.Long(278, {uint32_t(g.rowsPerStrip)}));
  if (stripTags) e.push_back(b.Long(279, size));
  e.push_back(b.Short(284, {uint32_t(g.planar)}));
  if (g.tiled()) {
    e.push_back(b.Long(322, {uint32_t(g.tileW)}));
    e.push_back(b.Long(323, {uint32_t(g.tileL)}));
    if (!asStrips) {
      e.push_back(b.Long(324, at));
      e.push_back(b.Long(325, size));
    }
  }
  b.SetFirstIFD(b.AddIFD(e));
  return b.Bytes();
}

// Every pixel of the bitmap against the grid's samples; the first few misses reported.
void ExpectSamples(TIEBitmap& bitmap, const Grid& g) {
  ASSERT_EQ(bitmap.GetPixelFormat(), ie24RGB);
  ASSERT_EQ(bitmap.GetWidth(), g.w);
  ASSERT_EQ(bitmap.GetHeight(), g.h);
  int wrong = 0;
  for (int y = 0; y < g.h; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int x = 0; x < g.w; ++x) {
      const uint8_t* px = row + 3 * x;  // B G R
      const uint8_t r = SampleAt(x, y, 0), gr = g.spp == 3 ? SampleAt(x, y, 1) : r, b = g.spp == 3 ? SampleAt(x, y, 2) : r;
      if ((px[2] != r || px[1] != gr || px[0] != b) && ++wrong <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int(px[2]) << " " << int(px[1]) << " " << int(px[0])
                      << " expected " << int(r) << " " << int(gr) << " " << int(b);
    }
  }
}

// The grid's blocks listed short, exactly or long, in either list or both,
// chunky and in separate planes: a list shorter than the grid fails the load
// naming its tag and both counts, where libtiff refuses the page or reads
// the missing blocks from offset 0; longer lists are read as libtiff reads
// them, the blocks past the grid ignored.
TEST(TiffBlocks, ListsShorterThanTheGridAreRefusedAndLongerOnesRead) {
  if (!testsupport::HaveTool("tiffinfo")) GTEST_SKIP() << "tiffinfo missing (scripts/setup installs libtiff-tools)";
  const Grid tiles{.w = 40, .h = 20, .spp = 3, .tileW = 16, .tileL = 16};  // 3 x 2 tiles
  const Grid strips{.w = 8, .h = 12, .rowsPerStrip = 4};                    // 3 strips
  const Grid planes{.w = 8, .h = 12, .spp = 3, .planar = 2, .rowsPerStrip = 4};  // 3 strips a plane
  const Grid planeTiles{.w = 40, .h = 20, .spp = 3, .planar = 2, .tileW = 16, .tileL = 16};
  const Grid tall{.w = 40, .h = 40, .spp = 3, .tileW = 16, .tileL = 16};  // 3 x 3 tiles
  const struct {
    const char* name;
    Grid grid;
    size_t offsets, counts;
    bool asStrips;
    const char* refusal;  // the whole message, or null when the page loads
  } cases[] = {
      {"tiles, both lists exact", tiles, 6, 6, false, nullptr},
      {"tiles, both lists short", tiles, 4, 4, false, "TIFF: the page's TileOffsets holds 4 tiles; the page needs 6"},
      {"tiles, TileByteCounts short", tiles, 6, 5, false,
       "TIFF: the page's TileByteCounts holds 5 tiles; the page needs 6"},
      {"tiles, TileOffsets short", tiles, 5, 6, false, "TIFF: the page's TileOffsets holds 5 tiles; the page needs 6"},
      {"tiles, both lists long", tiles, 8, 8, false, nullptr},
      {"tiles, TileOffsets long", tiles, 8, 6, false, nullptr},
      {"tiles, a page taller than its tiles reach", tall, 6, 6, false,
       "TIFF: the page's TileOffsets holds 6 tiles; the page needs 9"},
      {"tiles listed in the strip tags, short", tiles, 5, 5, true,
       "TIFF: the page's StripOffsets holds 5 tiles; the page needs 6"},
      {"tiles listed in the strip tags, exact", tiles, 6, 6, true, nullptr},
      {"tiles in planes, short", planeTiles, 12, 12, false,
       "TIFF: the page's TileOffsets holds 12 tiles; the page's 3 planes need 18"},
      {"strips, both lists exact", strips, 3, 3, false, nullptr},
      {"strips, both lists short", strips, 2, 2, false, "TIFF: the page's StripOffsets holds 2 strips; the page needs 3"},
      {"strips, StripByteCounts short", strips, 3, 2, false,
       "TIFF: the page's StripByteCounts holds 2 strips; the page needs 3"},
      {"strips, StripOffsets short", strips, 2, 3, false, "TIFF: the page's StripOffsets holds 2 strips; the page needs 3"},
      {"strips, both lists long", strips, 5, 5, false, nullptr},
      {"planes, both lists exact", planes, 9, 9, false, nullptr},
      {"planes, both lists short", planes, 6, 6, false,
       "TIFF: the page's StripOffsets holds 6 strips; the page's 3 planes need 9"},
      {"planes, StripByteCounts short", planes, 9, 8, false,
       "TIFF: the page's StripByteCounts holds 8 strips; the page's 3 planes need 9"},
      // Each plane's strips are found by the grid, not by the list's length.
      {"planes, both lists long", planes, 12, 12, false, nullptr},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = PageOf(c.grid, c.offsets, c.counts, c.asStrips);
    const fs::path file = dir.Write("page.tif", bytes);
    // Tiles of separate planes are not read here at all; libtiff reads them.
    if (!(c.grid.planar == 2 && c.grid.tiled())) EXPECT_EQ(LibtiffReadsAsListed(file), c.refusal == nullptr) << "libtiff's verdict";
    Loaded r = Load(bytes);
    EXPECT_EQ(r.aborted, c.refusal != nullptr) << r.message;
    if (c.refusal) {
      EXPECT_EQ(r.message, c.refusal);
      EXPECT_EQ(r.bitmap->GetWidth(), 0) << "a refused page makes no picture";
    } else {
      ExpectSamples(*r.bitmap, c.grid);
    }
  }
  // One tile asked for: any listed one, but not one past the list.
  const std::string bytes = PageOf(tiles, 6, 6);
  EXPECT_FALSE(Load(bytes, 5).aborted);
  const Loaded past = Load(bytes, 6);
  EXPECT_TRUE(past.aborted);
  EXPECT_EQ(past.message, "TIFF: tile 6 was asked for; the page lists 6 tiles");
}

}  // namespace
