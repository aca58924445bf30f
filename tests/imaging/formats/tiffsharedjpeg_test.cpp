// TIFF pages whose JPEG strips or tiles (new- and old-style) name the same
// bytes: the charged scans of all of a page's blocks are paid from the
// page's bytes, each byte once. A page that asks each block to pay with
// bytes another already paid with is refused at that block, naming it, with
// the JPEG reader's reason; pages whose blocks bring bytes enough load; a
// page of one ordinary tile repeated loads as libtiff shows it. A block's
// bytes end where the next block's start, so blocks that overlap in part
// are cut there.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/core/iestreams.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ieprogress.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegwork.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/sharedjpeg.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/pil_oracle.h"
#include "tests/support/testsupport.h"

namespace fs = std::filesystem;

namespace {

using tiffpages::Block;
using tiffpages::kToTheEnd;

#define REQUIRE_JPEG_TOOLS() \
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "djpeg/cjpeg are not installed (scripts/setup installs them)"

// A colour page of JPEG blocks (compression 7, YCbCr) laid over blob: tiles
// of blockW x blockH, or strips of blockH rows when tiled is false; with
// JPEGTables where tables are given.
std::string Page(int32_t w, int32_t h, int32_t blockW, int32_t blockH, bool tiled, const std::string& blob,
                 const std::vector<Block>& blocks, const std::string& tables = {}) {
  tiffpages::Page p;
  p.w = w;
  p.h = h;
  p.spp = 3;
  p.photometric = 6;
  p.compression = 7;
  p.rowsPerStrip = tiled ? 0 : blockH;
  p.tileW = tiled ? blockW : 0;
  p.tileL = tiled ? blockH : 0;
  p.blob = blob;
  p.blocks = blocks;
  if (!tables.empty()) p.extra.push_back({347, 7, uint32_t(tables.size()), tables});
  return tiffpages::Build(p);
}

std::string Grouped(int64_t n) {
  std::string digits = std::to_string(n);
  for (int i = int(digits.size()) - 3; i > 0; i -= 3) digits.insert(size_t(i), ",");
  return digits;
}

// The charged work of a JPEG's scans, as the watch weighs it, in picoseconds.
int64_t ChargedWork(const std::string& jpeg) {
  TJpegPurse purse;
  purse.Credit(int64_t(1) << 50, int64_t(1) << 51);  // bytes enough for any work
  TJpegPlace place;
  place.Add(0, int64_t(jpeg.size()), 0);
  TIEMemStream stream(jpeg.data(), int64_t(jpeg.size()));
  std::string reason;
  EXPECT_TRUE(JpegWeighStream(stream, int64_t(jpeg.size()), reason, purse, place)) << reason;
  return purse.Spent();
}

// Every pixel of the page's blocks is the picture, repeated.
void ExpectBlocksArePicture(TIEBitmap& page, const testsupport::Raster& picture) {
  const testsupport::Raster got = testsupport::RasterOfBitmap(page);
  ASSERT_EQ(got.channels, 3);
  int wrong = 0;
  for (int32_t y = 0; y < got.height; ++y)
    for (int32_t x = 0; x < got.width; ++x)
      for (int32_t c = 0; c < 3; ++c)
        if (got.At(x, y)[c] != picture.At(x % picture.width, y % picture.height)[c] && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c;
}

// Pictures of the purse tests: large enough that a block may read another's
// bytes again (ten times its samples' bytes), so that what refuses it is
// what it pays.
constexpr int32_t kSide = 64;

// A 64 x 64 colour picture of 2,000 end-of-band scans past its own, behind
// comments that make its bytes pay for its charged work alone with a tenth
// to spare: two blocks over the same bytes cannot both be paid. Blocks are
// two of them, across a page or down it; the second is refused, or not,
// by what bytes it brings that the first did not read.
TEST(TiffSharedJpeg, BlocksPayForTheirScansWithBytesNoEarlierBlockRead) {
  REQUIRE_JPEG_TOOLS();
  const testsupport::ManyScansJpeg many = testsupport::MakeManyScansJpeg(kSide, kSide, 3, 2000);
  ASSERT_FALSE(many.bytes.empty());
  const int64_t work = ChargedWork(many.bytes);
  const int64_t pays = work / kJpegPicosecondsPerByte;  // the bytes that pay for it
  const int64_t padding = pays * 11 / 10 - int64_t(many.bytes.size());
  // The scans alone do not pay for themselves, so the second block's own
  // data do not either.
  ASSERT_GT(pays, 3 * int64_t(many.bytes.size()) / 2);
  const std::string jpeg = sharedjpeg::Padded(many.bytes, padding);
  const uint32_t size = uint32_t(jpeg.size());
  const testsupport::Raster picture = testsupport::DjpegBytes(many.bytes, {"-rgb"});
  ASSERT_FALSE(picture.Empty());
  // The second starts half way into the first's comments.
  const int64_t overlap = int64_t(many.bytes.size()) + padding / 2;
  const sharedjpeg::Overlapping small = sharedjpeg::Overlap(many.bytes, padding, overlap, 0);
  const sharedjpeg::Overlapping paid = sharedjpeg::Overlap(many.bytes, padding, overlap, pays * 11 / 10);
  ASSERT_FALSE(small.bytes.empty());
  ASSERT_FALSE(paid.bytes.empty());
  auto blocksOf = [](const sharedjpeg::Overlapping& o) {
    return std::vector<Block>{{0, uint32_t(o.firstSize)}, {uint32_t(o.second), uint32_t(o.secondSize)}};
  };
  constexpr uint32_t kPastTheFile = std::numeric_limits<uint32_t>::max() - 16;
  const struct {
    const char* name;
    bool tiled;
    std::string blob;
    std::vector<Block> blocks;
    // Where the second block is refused, the bytes it read that the first
    // had not; -1 where the page loads.
    int64_t refusedFresh;
    // Refused for this reason instead, as a damaged page.
    const char* damaged = nullptr;
  } cases[] = {
      {"tiles of their own bytes", true, jpeg + jpeg, {{0, size}, {size, size}}, -1},
      {"strips of their own bytes", false, jpeg + jpeg, {{0, size}, {size, size}}, -1},
      {"tiles of the same bytes", true, jpeg, {{0, size}, {0, size}}, 0},
      {"strips of the same bytes", false, jpeg, {{0, size}, {0, size}}, 0},
      {"byte counts past the file's end",
       true,
       jpeg,
       {{0, kPastTheFile}, {0, kPastTheFile}},
       0,
       "TIFF: the page's directory points outside the file or gives a layout this reader refuses"},
      {"byte counts of zero",
       false,
       jpeg,
       {{0, 0}, {0, 0}},
       0,
       "TIFF: the page's StripByteCounts gives strip 1 of 2 no bytes"},
      {"a byte count past the next tile's start", true, jpeg + jpeg, {{0, 2 * size}, {size, size}}, -1},
      // A block's data end where the next block starts: the first stream is
      // cut in its comments, where the second begins.
      {"partly overlapping tiles", true, small.bytes, blocksOf(small), 0,
       "TIFF: tile 1 of 2: the JPEG data do not decode (JPEG: JPEG datastream contains no image)"},
      {"partly overlapping strips, the second with bytes enough", false, paid.bytes, blocksOf(paid), 0,
       "TIFF: strip 1 of 2: the JPEG data do not decode (JPEG: JPEG datastream contains no image)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string page =
        Page(c.tiled ? 2 * kSide : kSide, c.tiled ? kSide : 2 * kSide, kSide, kSide, c.tiled, c.blob, c.blocks);
    const tiffpages::Loaded l = tiffpages::Load(page);
    if (c.refusedFresh == -1) {
      ASSERT_FALSE(l.aborted) << l.message;
      ExpectBlocksArePicture(*l.bitmap, picture);
      continue;
    }
    EXPECT_TRUE(l.aborted);
    if (c.damaged) {
      EXPECT_EQ(l.message, c.damaged);
      EXPECT_EQ(l.failure.Kind, iefDamaged);
      continue;
    }
    EXPECT_EQ(l.failure.Kind, iefWork);
    const std::string opening = "JPEG: " + Grouped(many.scans) + " scans over " + std::to_string(kSide) + " x " +
                                std::to_string(kSide) + " in " + Grouped(size) + " bytes (";
    const std::string closing = " of them read by no earlier block): more work than its bytes carry";
    EXPECT_NE(l.message.find(std::string(c.tiled ? "tile" : "strip") + " 2 of 2: "), std::string::npos) << l.message;
    EXPECT_NE(l.message.find(opening + Grouped(c.refusedFresh) + closing), std::string::npos) << l.message;
  }
}

// An old-style page (compression 6) whose JPEGInterchangeFormat data (the
// start of image, comments, tables and frame) go before every strip, and
// whose strips hold the scans: the interchange data pay for the scans once,
// however many strips they go before. Strips that bring bytes of their own
// enough (comments before their scans) load; strips that all name the same
// scans are refused at the second with the JPEG reader's reason.
TEST(TiffSharedJpeg, OldStyleStripsPayOnceForTheInterchangeData) {
  REQUIRE_JPEG_TOOLS();
  const testsupport::ManyScansJpeg many = testsupport::MakeManyScansJpeg(kSide, kSide, 3, 2000);
  ASSERT_FALSE(many.bytes.empty());
  const int64_t pays = ChargedWork(many.bytes) / kJpegPicosecondsPerByte;
  const std::string jpeg = sharedjpeg::Padded(many.bytes, pays * 11 / 10);
  const size_t sos = jpeg.find("\xFF\xDA");
  ASSERT_NE(sos, std::string::npos);
  const std::string interchange = jpeg.substr(0, sos), scans = jpeg.substr(sos);
  std::string ownScans;  // comments of the strip's own, then the scans
  sharedjpeg::AppendComments(ownScans, pays * 11 / 10);
  ownScans += scans;
  const testsupport::Raster picture = testsupport::DjpegBytes(many.bytes, {"-rgb"});
  ASSERT_FALSE(picture.Empty());
  const struct {
    const char* name;
    std::vector<std::string> strips;  // each its own bytes; empty: the first again
    bool refused;
  } cases[] = {
      {"strips of their own scans and comments", {ownScans, ownScans}, false},
      {"strips of the same scans", {scans, ""}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tiffbuild::Builder b(false);
    const uint32_t at = b.Append(interchange);
    std::vector<uint32_t> offsets, counts;
    for (const std::string& strip : c.strips) {
      offsets.push_back(strip.empty() ? offsets.front() : b.Append(strip));
      counts.push_back(strip.empty() ? counts.front() : uint32_t(strip.size()));
    }
    b.SetFirstIFD(b.AddIFD({
        b.Long(256, {uint32_t(kSide)}),
        b.Long(257, {uint32_t(kSide * c.strips.size())}),
        b.Short(258, {8, 8, 8}),
        b.Short(259, {6}),
        b.Short(262, {6}),
        b.Long(273, offsets),
        b.Short(277, {3}),
        b.Long(278, {uint32_t(kSide)}),
        b.Long(279, counts),
        b.Long(513, {at}),
        b.Long(514, {uint32_t(interchange.size())}),
    }));
    const tiffpages::Loaded l = tiffpages::Load(b.Bytes());
    if (!c.refused) {
      ASSERT_FALSE(l.aborted) << l.message;
      ExpectBlocksArePicture(*l.bitmap, picture);
      continue;
    }
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.failure.Kind, iefWork);
    // The second strip's stream: the interchange data, the first strip's
    // opening segment (its scan header) again, and the strip.
    const size_t lead = size_t(uint8_t(scans[2]) << 8 | uint8_t(scans[3])) + 2;
    const int64_t bytes = int64_t(interchange.size() + lead + scans.size());
    std::string reason = "JPEG: " + testsupport::ManyScansRefusal(many.scans + 1, kSide, kSide, bytes);
    reason.insert(reason.find(" bytes") + 6, " (0 of them read by no earlier block)");
    EXPECT_NE(l.message.find(reason), std::string::npos) << l.message;
  }
}

// Each page loads as libtiff's RGBA interface shows it (tiff2rgba, read by
// Pillow), pixel for pixel.
void ExpectPagesAsLibtiffShowsThem(const std::vector<std::pair<std::string, std::string>>& pages) {
  testsupport::TempDir dir;
  std::vector<fs::path> files;
  for (size_t i = 0; i < pages.size(); ++i) {
    const fs::path page = dir / ("page" + std::to_string(i) + ".tif");
    testsupport::WriteFileBytes(page, pages[i].second);
    files.push_back(dir / ("rgb" + std::to_string(i) + ".tif"));
    int status = 0;
    const std::string said = testsupport::RunCommand("tiff2rgba -n -c none " + testsupport::ShellQuote(page.string()) +
                                                         " " + testsupport::ShellQuote(files.back().string()) + " 2>&1",
                                                     &status);
    ASSERT_EQ(status, 0) << pages[i].first << ": " << said;
  }
  const auto pil = testsupport::PilDecodeFiles(files);
  ASSERT_EQ(pil.size(), pages.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    SCOPED_TRACE(pages[i].first);
    ASSERT_TRUE(pil[i].ok) << pil[i].error;
    const tiffpages::Loaded l = tiffpages::Load(pages[i].second);
    ASSERT_FALSE(l.aborted) << l.message;
    const testsupport::Raster got = testsupport::RasterOfBitmap(*l.bitmap);
    ASSERT_EQ(got.width, pil[i].width);
    ASSERT_EQ(got.height, pil[i].height);
    int wrong = 0;
    for (int32_t y = 0; y < got.height; ++y)
      for (int32_t x = 0; x < got.width; ++x)
        for (int32_t c = 0; c < 3; ++c)
          if (got.At(x, y)[c] != pil[i].Rgba(x, y)[c] && ++wrong <= 3)
            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << c << ": " << int(got.At(x, y)[c])
                          << " where libtiff shows " << int(pil[i].Rgba(x, y)[c]);
  }
}

#define REQUIRE_LIBTIFF_TOOLS() \
  if (!testsupport::HavePil() || !testsupport::HaveTool("tiff2rgba")) GTEST_SKIP() << "Pillow or tiff2rgba missing"

// One ordinary tile named by every tile (or strip) of a page: a blank one
// repeated, a photograph's corner, a progressive one, each of libjpeg's
// sequential one scan or its default progressive script, Huffman or
// arithmetic coded. Blocks over bytes an earlier block named keep that
// script's scans free whatever their coding, so the page loads, as
// libtiff's RGBA interface shows it (tiff2rgba, read by Pillow).
TEST(TiffSharedJpeg, OneOrdinaryTileRepeatedLoadsAsLibtiffShowsIt) {
  REQUIRE_JPEG_TOOLS();
  REQUIRE_LIBTIFF_TOOLS();
  testsupport::Raster blank{16, 16, 3, std::vector<uint8_t>(16 * 16 * 3, 200)};
  const testsupport::Raster textured = testsupport::TexturedRaster(16, 16, 3);
  const struct {
    const char* name;
    std::string jpeg;
  } cases[] = {
      {"blank, baseline", testsupport::Cjpeg(blank, {"-sample", "1x1"})},
      {"blank, progressive", testsupport::Cjpeg(blank, {"-progressive"})},
      {"blank, arithmetic sequential", testsupport::Cjpeg(blank, {"-arithmetic"})},
      {"blank, arithmetic progressive", testsupport::Cjpeg(blank, {"-arithmetic", "-progressive"})},
      {"textured, baseline 4:4:4", testsupport::Cjpeg(textured, {"-sample", "1x1"})},
      {"textured, progressive 4:4:4", testsupport::Cjpeg(textured, {"-progressive", "-sample", "1x1"})},
      {"textured, arithmetic progressive 4:4:4",
       testsupport::Cjpeg(textured, {"-arithmetic", "-progressive", "-sample", "1x1"})},
  };
  std::vector<std::pair<std::string, std::string>> pages;
  for (const auto& c : cases) {
    ASSERT_FALSE(c.jpeg.empty()) << c.name;
    const uint32_t size = uint32_t(c.jpeg.size());
    pages.emplace_back(std::string(c.name) + ", tiles",
                       Page(80, 48, 16, 16, true, c.jpeg, std::vector<Block>(15, Block{0, size})));
    pages.emplace_back(std::string(c.name) + ", strips",
                       Page(16, 240, 16, 16, false, c.jpeg, std::vector<Block>(15, Block{0, size})));
  }
  ExpectPagesAsLibtiffShowsThem(pages);
}

// The 64 tiles of a 128 x 128 page, each a JPEG of its own (of eight
// pictures cut from a textured one, a row of tiles each), as a writer stores
// them with JPEGTables: each tile's data without the tables, and the tables
// (quantization and Huffman) once for the page.
struct TablesPage {
  std::string tables;              // start of image, tables, end of image
  std::vector<std::string> tiles;  // each without the tables
};
TablesPage SplitTiles() {
  const testsupport::Raster picture = testsupport::TexturedRaster(128, 128, 3);
  TablesPage page;
  for (int32_t ty = 0; ty < 128; ty += 16) {
    testsupport::Raster tile{16, 16, 3, {}};
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        for (int32_t c = 0; c < 3; ++c) tile.pixels.push_back(picture.At(ty + x, ty + y)[c]);
    const std::string jpeg = testsupport::Cjpeg(tile, {"-sample", "1x1", "-quality", "90"});
    std::string tables = "\xFF\xD8", data = "\xFF\xD8";
    size_t at = 2;
    while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {
      const size_t length = size_t(uint8_t(jpeg[at + 2]) << 8 | uint8_t(jpeg[at + 3])) + 2;
      const uint8_t marker = uint8_t(jpeg[at + 1]);
      if (marker == 0xDB || marker == 0xC4)
        tables += jpeg.substr(at, length);
      else if (marker != 0xE0)
        data += jpeg.substr(at, length);
      at += length;
    }
    data += jpeg.substr(at);
    tables += "\xFF\xD9";
    // cjpeg codes every tile with the same tables.
    if (page.tables.empty()) page.tables = tables;
    if (tables != page.tables) return {};
    page.tiles.insert(page.tiles.end(), 8, data);
  }
  return page;
}

// Every tile reads the page's JPEGTables before its own data; they are read
// once for the page, so that tables stored behind megabytes of comments, or
// defined again and again before their last definitions, cost the page what
// ordinary tables cost, also behind stray bytes that the decoder skips with
// a warning. Such pages load as libtiff shows them.
TEST(TiffSharedJpeg, ThePagesTablesAreReadOnce) {
  REQUIRE_JPEG_TOOLS();
  REQUIRE_LIBTIFF_TOOLS();
  const TablesPage split = SplitTiles();
  ASSERT_FALSE(split.tables.empty()) << "cjpeg coded the tiles with different tables";
  ASSERT_EQ(split.tiles.size(), 64u);
  std::string blob;
  std::vector<Block> blocks;
  for (const std::string& tile : split.tiles) {
    blocks.push_back({uint32_t(blob.size()), uint32_t(tile.size())});
    blob += tile;
  }
  const std::string own = split.tables.substr(2, split.tables.size() - 4);  // between start and end of image
  std::string comments;
  sharedjpeg::AppendComments(comments, int64_t(2) << 20);
  // Every Huffman table defined first as one of 256 codes of 8 bits, the
  // quantization tables as all ones, forty times over, before the real ones.
  std::string wrong;
  for (int slot : {0x00, 0x01, 0x10, 0x11}) {
    std::string table(1, char(slot));
    table += std::string(16, '\0');
    table[8] = char(255);  // after the slot, the counts of codes of each length: 255 of 8 bits
    for (int v = 0; v < 255; ++v) table += char(v);
    wrong += "\xFF\xC4" + sharedjpeg::U16(uint32_t(table.size() + 2)) + table;
  }
  for (int slot : {0, 1}) wrong += "\xFF\xDB" + sharedjpeg::U16(67) + char(slot) + std::string(64, '\1');
  std::string defined;
  for (int i = 0; i < 40; ++i) defined += wrong;
  const std::string stray = "\x12\x34";
  const auto tables = [&](const std::string& before) { return "\xFF\xD8" + before + own + "\xFF\xD9"; };
  ExpectPagesAsLibtiffShowsThem({
      {"tables as they are", Page(128, 128, 16, 16, true, blob, blocks, split.tables)},
      {"tables behind 2 MB of comments", Page(128, 128, 16, 16, true, blob, blocks, tables(comments))},
      {"tables defined forty times before", Page(128, 128, 16, 16, true, blob, blocks, tables(defined))},
      {"tables behind stray bytes", Page(128, 128, 16, 16, true, blob, blocks, tables(stray))},
      {"tables behind stray bytes and 2 MB of comments",
       Page(128, 128, 16, 16, true, blob, blocks, tables(stray + comments))},
  });
}

// Byte counts that run on to the file's end, as some writers give them: each
// block's data end where the next block's start, so a page of 256 tiles of
// their own, or of strips, loads as libtiff shows it, as do counts that run
// past the next block's start. Counts of 0 are a damaged directory.
TEST(TiffSharedJpeg, CountsThatRunOnLoadAsLibtiffShowsThem) {
  REQUIRE_JPEG_TOOLS();
  REQUIRE_LIBTIFF_TOOLS();
  const testsupport::Raster picture = testsupport::TexturedRaster(256, 256, 3);
  std::string tiles, strips;
  std::vector<std::string> tileJpegs;
  std::vector<Block> tileBlocks, stripBlocks, tilesPastTheNext;
  for (int32_t ty = 0; ty < 256; ty += 16) {
    testsupport::Raster strip{256, 16, 3, {}};
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 256; ++x)
        for (int32_t c = 0; c < 3; ++c) strip.pixels.push_back(picture.At(x, ty + y)[c]);
    stripBlocks.push_back({uint32_t(strips.size()), kToTheEnd});
    strips += testsupport::Cjpeg(strip, {"-sample", "1x1"});
    // Sixteen pictures, each the tile of a row, make the 256 tiles: each tile
    // its own copy of its picture's bytes.
    testsupport::Raster tile{16, 16, 3, {}};
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        for (int32_t c = 0; c < 3; ++c) tile.pixels.push_back(picture.At(ty + x, ty + y)[c]);
    const std::string rowTile = testsupport::Cjpeg(tile, {"-sample", "1x1"});
    for (int32_t tx = 0; tx < 256; tx += 16) {
      tileJpegs.push_back(rowTile);
      tileBlocks.push_back({uint32_t(tiles.size()), kToTheEnd});
      tilesPastTheNext.push_back({uint32_t(tiles.size()), uint32_t(4 * tileJpegs.back().size())});
      tiles += tileJpegs.back();
    }
  }
  // The last tile's count may not run past the file.
  tilesPastTheNext.back().count = kToTheEnd;
  // The tiles stored last first: each count runs over the tiles of the page before it.
  std::string backwards;
  std::vector<Block> backwardBlocks(tileJpegs.size());
  for (size_t i = tileJpegs.size(); i-- > 0;) {
    backwardBlocks[i] = {uint32_t(backwards.size()), kToTheEnd};
    backwards += tileJpegs[i];
  }
  ExpectPagesAsLibtiffShowsThem({
      {"tiles, counts to the file's end", Page(256, 256, 16, 16, true, tiles, tileBlocks)},
      {"tiles stored last first, counts to the file's end", Page(256, 256, 16, 16, true, backwards, backwardBlocks)},
      {"tiles, counts past the next tile's start", Page(256, 256, 16, 16, true, tiles, tilesPastTheNext)},
      {"strips, counts to the file's end", Page(256, 256, 256, 16, false, strips, stripBlocks)},
  });
  std::vector<Block> zero = tileBlocks;
  zero[5].count = 0;
  const tiffpages::Loaded l = tiffpages::Load(Page(256, 256, 16, 16, true, tiles, zero));
  EXPECT_TRUE(l.aborted);
  EXPECT_EQ(l.failure.Kind, iefDamaged);
  EXPECT_EQ(l.message, "TIFF: the page's TileByteCounts gives tile 6 of 256 no bytes");
}

// Blocks over bytes an earlier block named have free only the scans of
// libjpeg's own progressive script, whatever their coding: 64 tiles (or
// strips) naming one block of 44 scans that keep the progression are
// refused at an early block with the purse's words (where its own bytes
// could not pay for it, as an arithmetic one's cannot, all of them new);
// the same blocks each of its own bytes load as libtiff shows them, and so
// does a page of one block of libjpeg's script repeated (above).
TEST(TiffSharedJpeg, TilesOverNamedBytesHaveOnlyTheScriptsFreeScans) {
  REQUIRE_JPEG_TOOLS();
  REQUIRE_LIBTIFF_TOOLS();
  const struct {
    const char* name;
    bool arithmetic, tiled;
  } cases[] = {
      {"Huffman, tiles", false, true},
      {"arithmetic, tiles", true, true},
      {"arithmetic, strips", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string jpeg = sharedjpeg::FortyFourScans(testsupport::TexturedRaster(16, 16, 3), c.arithmetic);
    ASSERT_FALSE(jpeg.empty());
    ASSERT_EQ(testsupport::DjpegScanCount(jpeg), 44);
    const uint32_t size = uint32_t(jpeg.size());
    const int32_t w = c.tiled ? 128 : 16, h = c.tiled ? 128 : 1024;
    std::string own;
    std::vector<Block> ownBlocks;
    for (int i = 0; i < 64; ++i) {
      ownBlocks.push_back({uint32_t(own.size()), size});
      own += jpeg;
    }
    ExpectPagesAsLibtiffShowsThem({{"blocks of their own bytes", Page(w, h, 16, 16, c.tiled, own, ownBlocks)}});
    const tiffpages::Loaded l = tiffpages::Load(Page(w, h, 16, 16, c.tiled, jpeg, std::vector<Block>(64, {0, size})));
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.failure.Kind, iefWork);
    const std::regex refusal(std::string("TIFF: ") + (c.tiled ? "tile" : "strip") +
                             " ([0-9]+) of 64: JPEG: 44 scans over 16 x 16 in " + Grouped(size) +
                             " bytes( \\(0 of them read by no earlier block\\))?: more work than its bytes carry");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l.message, m, refusal)) << l.message;
    EXPECT_LE(std::stoi(m[1].str()), 4);
  }
}

// Blocks read to their end whatever their pixels take: a block that names
// bytes an earlier one named reads them again, which the page allows up to
// ten times each block's samples' bytes and 4,096 more. A 16 x 16 tile
// (768 bytes of samples) may read 11,776 bytes again, so tiles that name one
// ordinary picture behind comments load while the comments stay within that,
// and past it the page is refused at the block that goes over, for the
// bytes its blocks read again.
TEST(TiffSharedJpeg, BlocksReadNamedBytesAgainAsTheirPixelsAllow) {
  REQUIRE_JPEG_TOOLS();
  const testsupport::Raster textured = testsupport::TexturedRaster(16, 16, 3);
  const std::string jpeg = testsupport::Cjpeg(textured, {"-sample", "1x1"});
  ASSERT_FALSE(jpeg.empty());
  const testsupport::Raster picture = testsupport::DjpegBytes(jpeg, {"-rgb"});
  ASSERT_FALSE(picture.Empty());
  const int64_t allowed = 10 * 16 * 16 * 3 + 4096;
  const struct {
    const char* name;
    bool tiled;
    int64_t padding;  // comments before the picture
    int32_t blocks;
    int32_t refusedAt;  // the block refused, 1 for the first; 0 where the page loads
  } cases[] = {
      {"tiles within what their pixels allow", true, allowed / 2, 16, 0},
      {"strips within what their pixels allow", false, allowed / 2, 16, 0},
      // The second reads the first's bytes again: twice as many as it may.
      {"tiles past it", true, 2 * allowed, 16, 2},
      {"strips past it", false, 2 * allowed, 16, 2},
      // Each reads some 1.4 times a block's allowance again: the page's
      // allowance runs out at the fourth (4.2 against 4 times a block's).
      {"tiles drawing on the allowance of the blocks before", true, allowed * 7 / 5 - int64_t(jpeg.size()), 16, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string padded = sharedjpeg::Padded(jpeg, c.padding);
    const std::vector<Block> blocks(size_t(c.blocks), Block{0, uint32_t(padded.size())});
    const std::string page = c.tiled ? Page(64, 16 * c.blocks / 4, 16, 16, true, padded, blocks)
                                     : Page(16, 16 * c.blocks, 16, 16, false, padded, blocks);
    const tiffpages::Loaded l = tiffpages::Load(page);
    if (c.refusedAt == 0) {
      ASSERT_FALSE(l.aborted) << l.message;
      ExpectBlocksArePicture(*l.bitmap, picture);
      continue;
    }
    EXPECT_TRUE(l.aborted);
    EXPECT_EQ(l.failure.Kind, iefRereads);
    EXPECT_EQ(l.message, std::string("TIFF: ") + (c.tiled ? "tile " : "strip ") + std::to_string(c.refusedAt) + " of " +
                             std::to_string(c.blocks) +
                             ": the page's JPEG blocks read the same bytes again more often than their pixels allow");
  }
}

}  // namespace
