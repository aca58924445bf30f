// TIFF pages judged block by block as libtiff judges them: a directory that
// lists fewer strips or tiles than the page's grid needs, uncompressed
// blocks short of their rows where the next block starts within them, and
// JPEG blocks that decode only with the JPEG reader's warnings of damage,
// fail the load naming what is wrong; lists longer than the grid, and JPEG
// blocks with bytes the decoder skips, are read as libtiff reads them.
// The block-count pages are built byte by byte (tiffbuilder.h); the JPEG pages
// are a real photograph compressed by tiffcp and Pillow, then damaged here.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/core/iestreams.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegerr.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "platform/rtl/sysutils.h"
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

// ---- uncompressed blocks short of their rows -------------------------------------------------------

// An uncompressed page of g's layout whose blocks lie over one blob at the
// file's end, each at its offset in the blob with its byte count.
std::string PageOverBlob(const Grid& g, uint16_t photometric, const std::string& blob,
                         const std::vector<std::pair<uint32_t, uint32_t>>& blocks,
                         const std::vector<tiffbuild::Entry>& extra = {}) {
  // Built twice: the first time tells where the blob lands.
  auto build = [&](uint32_t blobAt, uint32_t& landed) {
    Builder b(false);
    std::vector<uint32_t> at, size;
    for (const auto& [offset, count] : blocks) {
      at.push_back(blobAt + offset);
      size.push_back(count);
    }
    std::vector<tiffbuild::Entry> e = {b.Long(256, {uint32_t(g.w)}), b.Long(257, {uint32_t(g.h)}),
                                       b.Short(258, std::vector<uint32_t>(size_t(g.spp), 8)), b.Short(259, {1}),
                                       b.Short(262, {photometric})};
    if (!g.tiled()) e.push_back(b.Long(273, at));
    e.push_back(b.Short(277, {uint32_t(g.spp)}));
    if (!g.tiled()) {
      e.push_back(b.Long(278, {uint32_t(g.rowsPerStrip)}));
      e.push_back(b.Long(279, size));
    }
    e.push_back(b.Short(284, {uint32_t(g.planar)}));
    if (g.tiled()) {
      e.push_back(b.Long(322, {uint32_t(g.tileW)}));
      e.push_back(b.Long(323, {uint32_t(g.tileL)}));
      e.push_back(b.Long(324, at));
      e.push_back(b.Long(325, size));
    }
    e.insert(e.end(), extra.begin(), extra.end());
    b.SetFirstIFD(b.AddIFD(e));
    landed = b.Append(blob);
    return b.Bytes();
  };
  uint32_t landed = 0;
  build(0, landed);
  return build(landed, landed);
}

// Uncompressed strips and tiles whose byte counts fall short of their rows
// are read for their rows, as Pillow reads them, where those rows stay
// clear of the next block by offset (counts that undercount, a last strip
// short, running to the file's end); where the next block, another plane's
// or the next strip, starts within them, the rows would be that block's
// bytes, and the page is refused before its buffer is made, naming both
// blocks (libtiff reads none of a short block's rows either, and complains).
// Rows past the file's end fail the block as it is read.
TEST(TiffBlocks, UncompressedBlocksAreReadPastTheirCountsOnlyClearOfTheNextBlock) {
  if (!testsupport::HavePil() || !testsupport::HaveTool("tiff2rgba")) GTEST_SKIP() << "Pillow or libtiff-tools missing";
  std::string blob;
  for (int i = 0; i < 512; ++i) blob += char((i * 7 + 11) & 255);
  auto first = [&](size_t n) { return blob.substr(0, n); };
  // Neutral chroma: each pixel's luma, as grey.
  std::string ycc;
  for (int i = 0; i < 6; ++i) ycc += std::string{char(20 + 30 * i), char(35 + 30 * i), '\x80', '\x80'};
  const Builder b(false);
  const Grid planes{.w = 4, .h = 3, .spp = 3, .planar = 2, .rowsPerStrip = INT32_MAX};  // a plane of 12 bytes
  const Grid planeStrips{.w = 4, .h = 4, .spp = 3, .planar = 2, .rowsPerStrip = 2};     // strips of 8 bytes
  const Grid shortLast{.w = 4, .h = 3, .spp = 3, .planar = 2, .rowsPerStrip = 2};       // strips of 8 and 4
  const Grid rows{.w = 4, .h = 3, .rowsPerStrip = 1};                                   // grey rows of 4 bytes
  const Grid whole{.w = 4, .h = 3, .rowsPerStrip = 3};
  const Grid yccRows{.w = 4, .h = 3, .spp = 3, .rowsPerStrip = 1};
  const Grid tiles{.w = 32, .h = 16, .tileW = 16, .tileL = 16};  // tiles of 256 bytes
  // Refused at the gate, or as the block is read (Damaged); else loaded as
  // Pillow shows it, as tiff2rgba does (Libtiff), or both.
  enum class Truth { Refused, Damaged, Pillow, Libtiff, Both };
  const struct {
    const char* name;
    std::string page;
    Truth truth;
    const char* refusal;
  } cases[] = {
      {"planes closer than a plane's rows, RowsPerStrip past the page",
       PageOverBlob(planes, 2, first(20), {{0, 4}, {4, 4}, {8, 4}}), Truth::Refused,
       "TIFF: strip 1 of 3 holds 4 bytes; its rows need 12 and strip 2 starts within them"},
      {"the same planes listed last first", PageOverBlob(planes, 2, first(20), {{8, 4}, {4, 4}, {0, 4}}),
       Truth::Refused, "TIFF: strip 2 of 3 holds 4 bytes; its rows need 12 and strip 1 starts within them"},
      {"a plane's last strip reaching into the next plane",
       PageOverBlob(planeStrips, 2, first(44), {{0, 8}, {8, 4}, {12, 8}, {20, 8}, {28, 8}, {36, 8}}), Truth::Refused,
       "TIFF: strip 2 of 6 holds 4 bytes; its rows need 8 and strip 3 starts within them"},
      {"planes short of their rows, clear of each other",
       PageOverBlob(planes, 2, first(36), {{0, 4}, {12, 4}, {24, 4}}), Truth::Pillow, nullptr},
      {"the last plane short, its rows ending the file",
       PageOverBlob(planes, 2, first(36), {{0, 12}, {12, 12}, {24, 5}}), Truth::Pillow, nullptr},
      {"the last plane short, its rows past the file's end",
       PageOverBlob(planes, 2, first(30), {{0, 12}, {12, 12}, {24, 5}}), Truth::Damaged,
       "TIFF: strip 1 of 1: plane 3: the rows run past the end of the file"},
      {"each plane's last strip of fewer rows, the next plane right after",
       PageOverBlob(shortLast, 2, first(36), {{0, 8}, {8, 4}, {12, 8}, {20, 4}, {24, 8}, {32, 4}}), Truth::Both,
       nullptr},
      {"rows closer than a row", PageOverBlob(rows, 1, first(8), {{0, 2}, {2, 2}, {4, 2}}), Truth::Refused,
       "TIFF: strip 1 of 3 holds 2 bytes; its rows need 4 and strip 2 starts within them"},
      {"counts that undercount, rows clear of each other", PageOverBlob(rows, 1, first(12), {{0, 2}, {4, 2}, {8, 2}}),
       Truth::Pillow, nullptr},
      {"the last strip short, its row ending the file", PageOverBlob(rows, 1, first(12), {{0, 4}, {4, 4}, {8, 1}}),
       Truth::Pillow, nullptr},
      {"the last strip without bytes, its row ending the file",
       PageOverBlob(rows, 1, first(12), {{0, 4}, {4, 4}, {8, 0}}), Truth::Pillow, nullptr},
      {"one strip short", PageOverBlob(whole, 1, first(12), {{0, 5}}), Truth::Both, nullptr},
      // Two lumas, a Cb and a Cr for two pixels: 8 bytes a row, not 12.
      {"YCbCr subsampled 2 x 1, rows of their exact bytes",
       PageOverBlob(yccRows, 6, ycc, {{0, 8}, {8, 8}, {16, 8}}, {b.Short(530, {2, 1})}), Truth::Libtiff, nullptr},
      {"tiles closer than a tile's rows", PageOverBlob(tiles, 1, first(356), {{0, 100}, {100, 100}}), Truth::Refused,
       "TIFF: tile 1 of 2 holds 100 bytes; its rows need 256 and tile 2 starts within them"},
      {"tiles short of their rows, clear of each other", PageOverBlob(tiles, 1, first(512), {{0, 100}, {256, 100}}),
       Truth::Pillow, nullptr},
  };
  testsupport::TempDir dir;
  // Each page, then tiff2rgba's RGB copy of it.
  std::vector<fs::path> files;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const fs::path page = dir.Write("page" + std::to_string(i) + ".tif", c.page);
    const fs::path rgb = dir / ("rgb" + std::to_string(i) + ".tif");
    int status = 0;
    const std::string said = testsupport::RunCommand("tiff2rgba -n " + testsupport::ShellQuote(page.string()) + " " +
                                                         testsupport::ShellQuote(rgb.string()) + " 2>&1",
                                                     &status);
    files.push_back(page);
    // A copy libtiff gave up on is not decoded.
    files.push_back(ExitCodeOfStatus(status) == 0 ? rgb : page);
    const bool complains = ExitCodeOfStatus(status) != 0 || said.find("Not enough data") != std::string::npos;
    if (c.truth == Truth::Refused || c.truth == Truth::Damaged) EXPECT_TRUE(complains) << c.name << ": libtiff";
    if (c.truth == Truth::Libtiff || c.truth == Truth::Both) EXPECT_FALSE(complains) << c.name << ": " << said;
  }
  const auto pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), files.size());
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const Loaded r = Load(c.page);
    if (c.refusal) {
      EXPECT_TRUE(r.aborted);
      EXPECT_EQ(r.message, c.refusal);
      if (c.truth == Truth::Refused) EXPECT_EQ(r.bitmap->GetWidth(), 0) << "refused before the page is made";
      continue;
    }
    ASSERT_FALSE(r.aborted) << r.message;
    std::vector<const testsupport::PilPicture*> truths;
    if (c.truth != Truth::Libtiff) truths.push_back(&pil[2 * i]);
    if (c.truth != Truth::Pillow) truths.push_back(&pil[2 * i + 1]);
    for (const testsupport::PilPicture* t : truths) {
      ASSERT_TRUE(t->ok) << t->error;
      ASSERT_EQ(r.bitmap->GetWidth(), t->width);
      ASSERT_EQ(r.bitmap->GetHeight(), t->height);
      ASSERT_EQ(r.bitmap->GetPixelFormat(), ie24RGB);
      int wrong = 0;
      for (int32_t y = 0; y < t->height; ++y)
        for (int32_t x = 0; x < t->width; ++x) {
          const uint8_t* px = static_cast<const uint8_t*>(r.bitmap->GetScanline(y)) + 3 * x;  // B G R
          const uint8_t* want = t->Rgba(x, y);
          if ((px[2] != want[0] || px[1] != want[1] || px[0] != want[2]) && ++wrong <= 3)
            ADD_FAILURE() << (t == &pil[2 * i] ? "Pillow" : "tiff2rgba") << ", pixel " << x << "," << y << ": "
                          << int(px[2]) << " " << int(px[1]) << " " << int(px[0]) << " expected " << int(want[0]) << " "
                          << int(want[1]) << " " << int(want[2]);
        }
    }
  }
}

// ---- JPEG blocks ---------------------------------------------------------------------------------

// djpeg's verdict on a JPEG stream: its exit status (0 sound, 2 warnings, 1
// refused) and its first line on standard error: libjpeg's text of its first
// message, numbers and all (djpeg shows no later warning).
struct DjpegVerdict {
  int status = -1;
  std::string first;
  // Whether that first warning is one of damage, not a note of bytes skipped before a marker.
  bool FirstIsDamage() const {
    static const std::regex skipped("Corrupt JPEG data: [0-9]+ extraneous bytes before marker 0x[0-9a-f]{2}");
    return status == 2 && !std::regex_match(first, skipped);
  }
};

DjpegVerdict Djpeg(const testsupport::TempDir& dir, const std::string& jpeg) {
  const fs::path file = dir.Write("block.jpg", jpeg);
  int status = 0;
  const std::string said =
      testsupport::RunCommand("djpeg -outfile /dev/null " + testsupport::ShellQuote(file.string()) + " 2>&1", &status);
  DjpegVerdict v;
  v.status = ExitCodeOfStatus(status);
  v.first = said.substr(0, said.find('\n'));
  return v;
}

// Pillow makes the pages from the photograph (plain, its own JPEG page, and
// one strip holding a whole JPEG stream) and, asked about a page, prints its
// block offsets, their byte counts and its JPEGTables in hex, a line each.
constexpr const char* kPillowScript = R"(import io, struct, sys
from PIL import Image
if sys.argv[1] == "blocks":
    tags = Image.open(sys.argv[2]).tag_v2
    print(*(tags.get(324) or tags.get(273)))
    print(*(tags.get(325) or tags.get(279)))
    print(bytes(tags.get(347, b"")).hex())
    sys.exit(0)
src, out = sys.argv[2], sys.argv[3]
im = Image.open(src).convert("RGB")
im.save(out + "/plain.tif")
im.save(out + "/pillow.tif", compression="jpeg", quality=90)
buf = io.BytesIO()
im.save(buf, "JPEG", quality=90)
jpeg = buf.getvalue()
w, h = im.size
pad = len(jpeg) % 2
ifd_at = 8 + len(jpeg) + pad
bits_at = ifd_at + 2 + 9 * 12 + 4
entries = [(256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, bits_at), (259, 3, 1, 7), (262, 3, 1, 6),
           (273, 4, 1, 8), (277, 3, 1, 3), (278, 4, 1, h), (279, 4, 1, len(jpeg))]
ifd = struct.pack("<H", len(entries))
for tag, kind, count, value in entries:
    field = struct.pack("<HH", value, 0) if kind == 3 and count == 1 else struct.pack("<I", value)
    ifd += struct.pack("<HHI", tag, kind, count) + field
ifd += struct.pack("<I", 0)
with open(out + "/whole.tif", "wb") as f:
    f.write(b"II*\0" + struct.pack("<I", ifd_at) + jpeg + b"\0" * pad + ifd + struct.pack("<HHH", 8, 8, 8))
)";

// The JPEG reader's warnings on a whole JPEG stream: the text of its first,
// and of its first that stands for damage; empty where there is none.
struct JpegWarnings {
  std::string first, firstDamage;
};

JpegWarnings JpegReaderWarnings(const std::string& jpeg) {
  TIEMemStream source(jpeg.data(), int64_t(jpeg.size()));
  TIEBitmap picture;
  TIOParamsVals params;
  std::atomic<bool> failed{false};
  TIEProgressRecord progress;
  progress.Aborting = &failed;
  ReadJpegStream(source, picture, params, progress, {.LoadMetadata = false});
  return {params.JpegFirstWarningText, params.JpegFirstDamageText};
}

struct JpegBlocks {
  std::vector<size_t> offsets, counts;
  std::string tables;
};

// The script above in dir, having made its pages there from the sample
// photograph; empty where that failed.
fs::path PillowPages(const testsupport::TempDir& dir) {
  const fs::path script = dir.Write("pages.py", kPillowScript);
  const std::string photo = (testsupport::SharedDataDir() / "real" / "testorig.jpg").string();
  const bool made = testsupport::RunSucceeds("/usr/bin/python3 " + testsupport::ShellQuote(script.string()) + " make " +
                                             testsupport::ShellQuote(photo) + " " +
                                             testsupport::ShellQuote(dir.Path().string()));
  return made ? script : fs::path();
}

JpegBlocks BlocksOf(const fs::path& script, const fs::path& file) {
  JpegBlocks b;
  const std::string out = testsupport::RunCommand("/usr/bin/python3 " + testsupport::ShellQuote(script.string()) +
                                                  " blocks " + testsupport::ShellQuote(file.string()));
  std::vector<std::string> lines;
  for (size_t pos = 0; pos < out.size();) {
    const size_t eol = std::min(out.find('\n', pos), out.size());
    lines.push_back(out.substr(pos, eol - pos));
    pos = eol + 1;
  }
  if (lines.size() < 2) return b;
  for (auto [line, list] : {std::pair{0, &b.offsets}, std::pair{1, &b.counts}}) {
    size_t pos = 0;
    const std::string& text = lines[size_t(line)];
    while (pos < text.size()) {
      size_t used = 0;
      list->push_back(std::stoul(text.substr(pos), &used));
      pos += used;
    }
  }
  const std::string hex = lines.size() > 2 ? lines[2] : "";
  for (size_t i = 0; i + 1 < hex.size(); i += 2) b.tables += char(std::stoi(hex.substr(i, 2), nullptr, 16));
  return b;
}

// The load against Pillow's decode of the same page, within the rounding of
// two JPEG decoders.
void ExpectAsPillowDecodes(TIEBitmap& bitmap, const testsupport::PilPicture& pil) {
  ASSERT_TRUE(pil.ok) << pil.error;
  ASSERT_EQ(bitmap.GetPixelFormat(), ie24RGB);
  ASSERT_EQ(bitmap.GetWidth(), pil.width);
  ASSERT_EQ(bitmap.GetHeight(), pil.height);
  int worst = 0;
  double total = 0;
  for (int y = 0; y < pil.height; ++y) {
    const auto* row = static_cast<const uint8_t*>(bitmap.GetScanline(y));
    for (int x = 0; x < pil.width; ++x)
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(int(row[3 * x + 2 - c]) - int(pil.Rgba(x, y)[c]));
        worst = std::max(worst, d);
        total += d;
      }
  }
  EXPECT_LE(worst, 2);
  EXPECT_LT(total / (3.0 * pil.width * pil.height), 0.5);
}

// A real photograph stored as tiffcp and Pillow store JPEG strips and tiles
// (YCbCr and RGB, with shared JPEGTables), and as one strip holding a whole
// JPEG stream with its own tables: each loads as Pillow decodes it, within
// the rounding of two JPEG decoders, without a warning taken for damage. Then
// one block of each is damaged where the JPEG reader decodes on with
// warnings of damage (its second half zeroed; 8 bytes of it inverted where
// djpeg warns of damage: inverted bytes may also only throw the decoder off
// so that it ends early, leaving bytes before the end marker, which no
// decoder tells from bytes a writer left there): the page fails naming the
// block and the JPEG reader's first warning of damage on the block, in
// libjpeg's words with its numbers, rather than showing the rows it made up.
// djpeg warns first of the same damage, except at the end of the data: its
// file reader warns that the file ends, which a block in memory does not.
TEST(TiffBlocks, JpegBlocksDecodedOnlyWithWarningsFailThePage) {
  REQUIRE_SHARED_TESTDATA();
  if (!testsupport::HavePil()) GTEST_SKIP() << "python3-pil is not installed";
  for (const char* tool : {"tiffcp", "djpeg"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/setup installs it)";
  testsupport::TempDir dir;
  const fs::path script = PillowPages(dir);
  ASSERT_FALSE(script.empty()) << "Pillow made no pages";
  const struct {
    const char* file;
    const char* tiffcp;  // the tiffcp options that make it from the plain page, or null
    const char* block;   // what the load's failure calls a block
    bool tables;         // shared JPEGTables
  } pages[] = {
      {"ycbcr_strips.tif", "-c jpeg -r 16", "strip", true},
      {"rgb_strips.tif", "-c jpeg:r -r 16", "strip", true},
      {"ycbcr_tiles.tif", "-c jpeg -t -w 64 -l 64", "tile", true},
      {"pillow.tif", nullptr, "strip", true},
      {"whole.tif", nullptr, "strip", false},
  };
  std::vector<fs::path> files;
  for (const auto& page : pages) {
    if (page.tiffcp)
      ASSERT_TRUE(testsupport::RunSucceeds("tiffcp " + std::string(page.tiffcp) + " " +
                                           testsupport::ShellQuote((dir / "plain.tif").string()) + " " +
                                           testsupport::ShellQuote((dir / page.file).string())));
    files.push_back(dir / page.file);
  }
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), files.size());

  for (size_t i = 0; i < std::size(pages); ++i) {
    const auto& page = pages[i];
    SCOPED_TRACE(page.file);
    const std::string bytes = testsupport::ReadFileBytes(files[i]);
    const JpegBlocks blocks = BlocksOf(script, files[i]);
    ASSERT_FALSE(blocks.offsets.empty());
    ASSERT_EQ(blocks.offsets.size(), blocks.counts.size());
    ASSERT_EQ(!blocks.tables.empty(), page.tables);

    // Sound: as Pillow has it, give or take the two decoders' rounding.
    Loaded sound = Load(bytes);
    ASSERT_FALSE(sound.aborted) << sound.message;
    ExpectAsPillowDecodes(*sound.bitmap, pil[i]);
    if (HasFatalFailure()) return;

    // A block in the middle of the page, and what djpeg reads of it: the
    // shared tables (without their end), then the block (without its start).
    const size_t k = blocks.offsets.size() / 2;
    const std::string block = bytes.substr(blocks.offsets[k], blocks.counts[k]);
    auto standalone = [&](const std::string& b) {
      return page.tables ? blocks.tables.substr(0, blocks.tables.size() - 2) + b.substr(2) : b;
    };
    ASSERT_EQ(Djpeg(dir, standalone(block)).status, 0) << "the block is sound as it is";
    const std::string name = std::string(page.block) + " " + std::to_string(k + 1) + " of " +
                             std::to_string(blocks.offsets.size());
    auto zeroed = [](std::string b) {
      std::fill(b.begin() + std::ptrdiff_t(b.size() / 2), b.end(), '\0');
      return b;
    };
    // 8 inverted bytes from the middle on, moved along until djpeg warns of damage.
    std::string inverted;
    for (size_t at = block.size() / 2; inverted.empty() && at + 8 < block.size() - 2; at += 7) {
      std::string b = block;
      for (size_t j = at; j < at + 8; ++j) b[j] = char(~b[j]);
      if (Djpeg(dir, standalone(b)).FirstIsDamage()) inverted = b;
    }
    ASSERT_FALSE(inverted.empty()) << "no 8 inverted bytes that djpeg warns of damage";
    for (const auto& [how, damaged] : {std::pair{"second half zeroed", zeroed(block)}, std::pair{"8 bytes inverted", inverted}}) {
      SCOPED_TRACE(how);
      const DjpegVerdict djpeg = Djpeg(dir, standalone(damaged));
      ASSERT_TRUE(djpeg.FirstIsDamage()) << "djpeg decodes it, with warnings of damage: " << djpeg.first;
      const std::string first = JpegReaderWarnings(standalone(damaged)).firstDamage;
      ASSERT_FALSE(first.empty()) << "the JPEG reader warns of it too";
      if (djpeg.first != "Premature end of JPEG file") EXPECT_EQ(first, djpeg.first);
      std::string file = bytes;
      file.replace(blocks.offsets[k], damaged.size(), damaged);
      Loaded r = Load(file);
      EXPECT_TRUE(r.aborted);
      EXPECT_EQ(r.message,
                "TIFF: " + name + ": the JPEG data decode only with warnings of damage, the first: " + first);
    }
  }
}

// The page with its blocks replaced: the new blocks go after the file's end,
// and the page's offset and byte-count lists (of strips or tiles, LONG or
// SHORT) point at them. A little-endian classic TIFF, as tiffcp writes it.
std::string WithBlocks(std::string tiff, const std::vector<std::string>& blocks) {
  auto u16 = [&](size_t at) { return uint32_t(uint8_t(tiff[at])) | uint32_t(uint8_t(tiff[at + 1])) << 8; };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  EXPECT_EQ(tiff.substr(0, 4), std::string("II*\0", 4));
  const size_t ifd = u32(4);
  std::vector<uint32_t> at;
  for (const std::string& b : blocks) {
    tiff.resize(tiff.size() + tiff.size() % 2, '\0');
    at.push_back(uint32_t(tiff.size()));
    tiff += b;
  }
  int lists = 0;
  for (uint32_t i = 0, n = u16(ifd); i < n; ++i) {
    const size_t e = ifd + 2 + 12 * size_t(i);
    const uint32_t tag = u16(e), type = u16(e + 2), count = u32(e + 4);
    const bool offsets = tag == 273 || tag == 324, counts = tag == 279 || tag == 325;
    if (!offsets && !counts) continue;
    ++lists;
    EXPECT_EQ(count, blocks.size()) << "tag " << tag;
    EXPECT_TRUE(type == 3 || type == 4) << "tag " << tag;
    const size_t width = type == 3 ? 2 : 4;
    const size_t values = count * width <= 4 ? e + 8 : u32(e + 8);
    for (size_t k = 0; k < blocks.size() && k < count; ++k) {
      const uint32_t v = offsets ? at[k] : uint32_t(blocks[k].size());
      for (size_t b = 0; b < width; ++b) tiff[values + k * width + b] = char(v >> (8 * b));
    }
  }
  EXPECT_EQ(lists, 2);
  return tiff;
}

// tiffcp's JPEG pages of the photograph (YCbCr strips, RGB strips, YCbCr
// tiles) with bytes in their blocks that the decoder skips or never reads:
// a byte before the scan's marker, one or two between the end of the coded
// data and the end-of-image marker, bytes after that marker (the byte count
// covers more than the data). libtiff and Pillow show such pages pixel for
// pixel as the unedited page, and so does the load; the JPEG reader's note
// on a block, where djpeg makes one, is libjpeg's own words with its
// numbers. Blocks whose data are made up fail the page, naming the block and
// the first warning of damage in libjpeg's words, also where a note of bytes
// skipped came first.
TEST(TiffBlocks, JpegBlocksWhoseBytesAreOnlySkippedShowThePage) {
  REQUIRE_SHARED_TESTDATA();
  if (!testsupport::HavePil()) GTEST_SKIP() << "python3-pil is not installed";
  for (const char* tool : {"tiffcp", "djpeg"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/setup installs it)";
  testsupport::TempDir dir;
  const fs::path script = PillowPages(dir);
  ASSERT_FALSE(script.empty()) << "Pillow made no pages";
  const struct {
    const char* file;
    const char* tiffcp;
    const char* block;
  } pages[] = {
      {"ycbcr_strips.tif", "-c jpeg -r 16", "strip"},
      {"rgb_strips.tif", "-c jpeg:r -r 16", "strip"},
      {"ycbcr_tiles.tif", "-c jpeg -t -w 64 -l 64", "tile"},
  };
  auto beforeScan = [](std::string b, const std::string& bytes) {
    b.insert(b.find("\xFF\xDA"), bytes);
    return b;
  };
  auto beforeEnd = [](std::string b, const std::string& bytes) {
    b.insert(b.size() - 2, bytes);
    return b;
  };
  // On how many blocks libjpeg notes the bytes it skips: bytes after the end
  // of the coded data that its reading ahead took in are not noted.
  enum class Noted { Every, Some, Any, None };
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> edit;  // of every block of the page
    Noted noted;
  } skipped[] = {
      {"a byte before the scan", [&](const std::string& b) { return beforeScan(b, std::string(1, '\0')); },
       Noted::Every},
      {"a byte before the end", [&](const std::string& b) { return beforeEnd(b, "\x5A"); }, Noted::Any},
      {"two bytes before the end", [&](const std::string& b) { return beforeEnd(b, "\x5A\xA5"); }, Noted::Any},
      {"eight bytes before the end", [&](const std::string& b) { return beforeEnd(b, "\x5A\xA5\x01\x02 ok\x7F"); },
       Noted::Some},
      {"bytes after the end", [](const std::string& b) { return b + "sixteen bytes.."; }, Noted::None},
  };
  // The middle of the block's coded data.
  auto middle = [](const std::string& b) { return b.find("\xFF\xDA") + (b.size() - b.find("\xFF\xDA")) / 2; };
  const std::string hitMarker = "Corrupt JPEG data: premature end of data segment";
  const struct {
    const char* name;
    std::function<std::string(const std::string&)> edit;  // of the middle block
    // libjpeg's text of the first warning, as djpeg shows it, and of the first warning of damage.
    std::string first, damage;
  } madeUp[] = {
      {"a marker inside the coded data", [&](std::string b) { return b.replace(middle(b), 2, "\xFF\xD3"); }, hitMarker,
       hitMarker},
      {"the data end early", [&](const std::string& b) { return b.substr(0, middle(b)); }, hitMarker, hitMarker},
      // All-ones bits: no JPEG Huffman table has such a code.
      {"a corrupt code",
       [&](std::string b) { return b.replace(middle(b), 8, std::string("\xFF\0\xFF\0\xFF\0\xFF\0", 8)); },
       "Corrupt JPEG data: bad Huffman code", "Corrupt JPEG data: bad Huffman code"},
      {"a byte before the scan, then the data end early",
       [&](const std::string& b) { return beforeScan(b.substr(0, middle(b)), std::string(1, '\0')); },
       "Corrupt JPEG data: 1 extraneous bytes before marker 0xda", hitMarker},
  };

  // Every page, and every page edited: Pillow decodes them all in one run.
  std::vector<fs::path> files;
  std::vector<std::vector<std::string>> edited(std::size(pages));
  std::vector<JpegBlocks> listed;
  for (size_t i = 0; i < std::size(pages); ++i) {
    const fs::path page = dir / pages[i].file;
    ASSERT_TRUE(testsupport::RunSucceeds("tiffcp " + std::string(pages[i].tiffcp) + " " +
                                         testsupport::ShellQuote((dir / "plain.tif").string()) + " " +
                                         testsupport::ShellQuote(page.string())));
    files.push_back(page);
    const std::string bytes = testsupport::ReadFileBytes(page);
    listed.push_back(BlocksOf(script, page));
    const JpegBlocks& blocks = listed.back();
    ASSERT_GT(blocks.offsets.size(), 2u);
    ASSERT_EQ(blocks.offsets.size(), blocks.counts.size());
    ASSERT_FALSE(blocks.tables.empty());
    for (size_t e = 0; e < std::size(skipped); ++e) {
      std::vector<std::string> changed;
      for (size_t k = 0; k < blocks.offsets.size(); ++k)
        changed.push_back(skipped[e].edit(bytes.substr(blocks.offsets[k], blocks.counts[k])));
      edited[i].push_back(WithBlocks(bytes, changed));
      files.push_back(dir.Write(std::to_string(i) + "_" + std::to_string(e) + "_" + pages[i].file, edited[i].back()));
    }
  }
  const std::vector<testsupport::PilPicture> pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), files.size());

  const size_t perPage = 1 + std::size(skipped);
  for (size_t i = 0; i < std::size(pages); ++i) {
    SCOPED_TRACE(pages[i].file);
    const std::string bytes = testsupport::ReadFileBytes(files[i * perPage]);
    const JpegBlocks& blocks = listed[i];
    const testsupport::PilPicture& pilPage = pil[i * perPage];
    Loaded page = Load(bytes);
    ASSERT_FALSE(page.aborted) << page.message;
    ExpectAsPillowDecodes(*page.bitmap, pilPage);
    if (HasFatalFailure()) return;
    const size_t n = blocks.offsets.size(), k = n / 2;
    const std::string block = bytes.substr(blocks.offsets[k], blocks.counts[k]);
    // What djpeg reads of a block: the shared tables (without their end), then the block (without its start).
    auto standalone = [&](const std::string& b) {
      return blocks.tables.substr(0, blocks.tables.size() - 2) + b.substr(2);
    };

    for (size_t e = 0; e < std::size(skipped); ++e) {
      SCOPED_TRACE(skipped[e].name);
      const testsupport::PilPicture& pilEdited = pil[i * perPage + 1 + e];
      ASSERT_TRUE(pilEdited.ok) << pilEdited.error;
      EXPECT_TRUE(pilEdited.rgba == pilPage.rgba) << "Pillow (libtiff) shows the page as it was";
      Loaded r = Load(edited[i][e]);
      ASSERT_FALSE(r.aborted) << r.message;
      ASSERT_EQ(r.bitmap->GetWidth(), page.bitmap->GetWidth());
      ASSERT_EQ(r.bitmap->GetHeight(), page.bitmap->GetHeight());
      int rowsDiffering = 0;
      for (int y = 0; y < r.bitmap->GetHeight(); ++y)
        rowsDiffering +=
            std::memcmp(r.bitmap->GetScanline(y), page.bitmap->GetScanline(y), size_t(r.bitmap->GetWidth()) * 3) != 0;
      EXPECT_EQ(rowsDiffering, 0) << "the page as it was, pixel for pixel";
      // The JPEG reader's note on each block, as djpeg words it ("Corrupt
      // JPEG data: 3 extraneous bytes before marker 0xd9").
      size_t noted = 0;
      for (size_t j = 0; j < n; ++j) {
        const std::string changed = standalone(skipped[e].edit(bytes.substr(blocks.offsets[j], blocks.counts[j])));
        const DjpegVerdict djpeg = Djpeg(dir, changed);
        const JpegWarnings warned = JpegReaderWarnings(changed);
        EXPECT_NE(djpeg.status, 1) << djpeg.first;
        EXPECT_FALSE(djpeg.FirstIsDamage()) << djpeg.first;
        EXPECT_TRUE(warned.firstDamage.empty()) << warned.firstDamage;
        EXPECT_EQ(warned.first, djpeg.status == 2 ? djpeg.first : "") << "block " << j + 1;
        noted += djpeg.status == 2;
      }
      switch (skipped[e].noted) {
        case Noted::Every: EXPECT_EQ(noted, n); break;
        case Noted::Some: EXPECT_GT(noted, 0u); break;
        case Noted::None: EXPECT_EQ(noted, 0u); break;
        case Noted::Any: break;
      }
    }

    for (const auto& m : madeUp) {
      SCOPED_TRACE(m.name);
      const std::string damaged = m.edit(block);
      // djpeg sees what the JPEG reader sees of a block that ends early: an end-of-image marker after it.
      const std::string seen = damaged.size() < block.size() ? damaged + "\xFF\xD9" : damaged;
      const DjpegVerdict djpeg = Djpeg(dir, standalone(seen));
      ASSERT_EQ(djpeg.status, 2) << djpeg.first;
      EXPECT_EQ(djpeg.first, m.first);
      const JpegWarnings warned = JpegReaderWarnings(standalone(seen));
      EXPECT_EQ(warned.first, m.first);
      EXPECT_EQ(warned.firstDamage, m.damage);
      std::vector<std::string> changed;
      for (size_t j = 0; j < blocks.offsets.size(); ++j)
        changed.push_back(j == k ? damaged : bytes.substr(blocks.offsets[j], blocks.counts[j]));
      Loaded r = Load(WithBlocks(bytes, changed));
      EXPECT_TRUE(r.aborted);
      EXPECT_EQ(r.message, "TIFF: " + std::string(pages[i].block) + " " + std::to_string(k + 1) + " of " +
                               std::to_string(blocks.offsets.size()) +
                               ": the JPEG data decode only with warnings of damage, the first: " + m.damage);
    }
  }
}

}  // namespace
