// The JPEG strips and tiles of a TIFF page, decoded one after another on the
// decompressor the page keeps: blocks that differ in their tables, sampling
// and coding each give what djpeg makes of them alone, and a block's damage
// and warnings are judged as its own decode alone judges them.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/iemask.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/io/ioparams.h"
#include "imaging/io/jpegfilt.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

using testsupport::Raster;
using namespace tiffpages;

namespace {

Raster Picture(int w, int h, int seed) {
  Raster r{w, h, 3, {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      r.pixels.insert(r.pixels.end(), {uint8_t(x * (7 + seed) + y), uint8_t(y * 13 - seed * 40),
                                       uint8_t(200 - x * 3 + ((x ^ y) & 4) * seed)});
  return r;
}

// The tables (DQT, DHT) before the first scan as a tables-only stream, and
// the image without them.
void SplitTables(const std::string& jpeg, std::string& tables, std::string& image) {
  tables = image = "\xFF\xD8";
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {
    const uint8_t code = uint8_t(jpeg[at + 1]);
    const size_t end = at + 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    (code == 0xDB || code == 0xC4 ? tables : image) += jpeg.substr(at, end - at);
    at = end;
  }
  image += jpeg.substr(at);
  tables += "\xFF\xD9";
}

// The image without its Huffman tables, which libjpeg then takes from the
// standard's examples.
std::string WithoutHuffmanTables(const std::string& jpeg) {
  std::string out = "\xFF\xD8";
  size_t at = 2;
  while (at + 4 <= jpeg.size() && uint8_t(jpeg[at + 1]) != 0xDA) {
    const size_t end = at + 2 + (size_t(uint8_t(jpeg[at + 2])) << 8 | uint8_t(jpeg[at + 3]));
    if (uint8_t(jpeg[at + 1]) != 0xC4) out += jpeg.substr(at, end - at);
    at = end;
  }
  return out + jpeg.substr(at);
}

// A restart marker where none belongs, into the scan's data: the decoder
// makes up the rest of the segment, with a warning of damage.
std::string WithStrayMarker(const std::string& jpeg) {
  const size_t sos = jpeg.find("\xFF\xDA");
  const size_t data = sos + 2 + (size_t(uint8_t(jpeg[sos + 2])) << 8 | uint8_t(jpeg[sos + 3]));
  return jpeg.substr(0, data + 30) + "\xFF\xD3" + jpeg.substr(data + 30);
}

// Bytes skipped before the end-of-image marker: a warning that makes
// nothing up.
std::string WithBytesBeforeTheEnd(const std::string& jpeg) {
  return jpeg.substr(0, jpeg.size() - 2) + std::string(5, '\x01') + "\xFF\xD9";
}

constexpr int kBlock = 16;

Page JpegPage(int w, int h, bool tiles, const std::vector<std::string>& blocks, const std::string& tables = {}) {
  Page p;
  p.w = w;
  p.h = h;
  p.spp = 3;
  p.photometric = 6;
  p.compression = 7;
  if (tiles) {
    p.tileW = p.tileL = kBlock;
  } else {
    p.rowsPerStrip = kBlock;
  }
  p.strips = blocks;
  if (!tables.empty()) p.extra = {Builder(false).Bytes(347, 7, tables)};
  return p;
}

// A fresh decode of one JPEG stream alone, with the page's tables.
struct Alone {
  bool aborted = false;
  TIOParamsVals params;
};
void DecodeAlone(const std::string& jpeg, const std::string& tables, Alone& out) {
  TBytesStream data(std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  TBytesStream tableStream(std::vector<uint8_t>(tables.begin(), tables.end()));
  TIEBitmap picture;
  std::atomic<bool> aborting{false};
  TIEProgressRecord progress;
  progress.Aborting = &aborting;
  ReadJpegStream(data, picture, out.params, progress,
                 {.TablesStream = tables.empty() ? nullptr : &tableStream,
                  .LoadMetadata = false,
                  .ApplyICC = false,
                  .ReadICC = false});
  out.aborted = aborting.load();
}

TEST(TiffJpegBlocks, BlocksThatDifferEachDecodeAsAlone) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  // Six blocks of 16 x 16 whose tables, sampling, coding and progression
  // differ from the one before, each as a whole JPEG (djpeg decodes it), and
  // stored whole or, where the page's tables are those it was coded with,
  // without its tables. The last has no Huffman tables, where the one before
  // has optimised ones.
  const struct {
    const char* name;
    std::vector<std::string> cjpeg;
    bool pageTables;  // coded with the page's tables (quality 90, 4:2:0)
    bool standardHuffman = false;
  } kinds[] = {
      {"baseline", {"-quality", "90"}, true},
      {"progressive", {"-quality", "75", "-progressive"}, false},
      {"page's tables again", {"-quality", "90"}, true},
      {"arithmetic", {"-quality", "60", "-arithmetic"}, false},
      {"4:4:4 optimised", {"-quality", "30", "-sample", "1x1", "-optimize"}, false},
      {"restart every row, standard Huffman tables", {"-quality", "50", "-restart", "1"}, false, true},
  };
  std::vector<std::string> whole;
  std::vector<Raster> truth;
  std::string pageTables;
  for (size_t i = 0; i < std::size(kinds); ++i) {
    std::string jpeg = testsupport::Cjpeg(Picture(kBlock, kBlock, int(i)), kinds[i].cjpeg);
    if (kinds[i].standardHuffman) jpeg = WithoutHuffmanTables(jpeg);
    whole.push_back(jpeg);
    truth.push_back(testsupport::DjpegBytes(jpeg));
    ASSERT_FALSE(truth.back().Empty()) << kinds[i].name;
    std::string tables, image;
    SplitTables(jpeg, tables, image);
    if (kinds[i].pageTables && pageTables.empty()) pageTables = tables;
    if (kinds[i].pageTables) {
      ASSERT_EQ(tables, pageTables) << "cjpeg codes one quality with the same tables";
    }
  }
  const struct {
    const char* name;
    bool tiles, withPageTables;
    int w, h;
  } pages[] = {
      {"tiles", true, false, 3 * kBlock, 2 * kBlock},
      {"tiles, page's tables", true, true, 3 * kBlock, 2 * kBlock},
      {"strips, page's tables", false, true, kBlock, 6 * kBlock},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(page.name);
    std::vector<std::string> blocks;
    for (size_t i = 0; i < whole.size(); ++i) {
      std::string tables, image;
      SplitTables(whole[i], tables, image);
      blocks.push_back(page.withPageTables && kinds[i].pageTables ? image : whole[i]);
    }
    Loaded r = Load(Build(JpegPage(page.w, page.h, page.tiles, blocks, page.withPageTables ? pageTables : "")));
    ASSERT_FALSE(r.aborted) << r.message;
    const int across = page.w / kBlock;
    ExpectPixels(*r.bitmap, page.w, page.h, [&](int x, int y) {
      const uint8_t* px = truth[size_t(y / kBlock * across + x / kBlock)].At(x % kBlock, y % kBlock);
      return Rgb(px[0], px[1], px[2]);
    });
  }
}

// A block that decodes only with damage fails the page, naming it, in the
// words its decode alone gives, wherever it stands among good blocks; a
// block whose warnings make nothing up is kept, its warnings counted as
// alone.
TEST(TiffJpegBlocks, DamageAndWarningsAreEachBlocksOwn) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const std::string good = testsupport::Cjpeg(Picture(kBlock, kBlock, 1), {"-quality", "85"});
  const std::string other = testsupport::Cjpeg(Picture(kBlock, kBlock, 2), {"-quality", "40", "-progressive"});
  const std::string damaged = WithStrayMarker(testsupport::Cjpeg(Picture(kBlock, kBlock, 3), {"-quality", "95"}));
  const std::string skipped = WithBytesBeforeTheEnd(other);
  Alone damage, warned;
  DecodeAlone(damaged, {}, damage);
  DecodeAlone(skipped, {}, warned);
  ASSERT_GT(damage.params.JpegDamageWarningCount, 0);
  ASSERT_GT(warned.params.JpegWarningCount, 0);
  ASSERT_EQ(warned.params.JpegDamageWarningCount, 0);

  for (int at = 0; at < 4; ++at) {
    SCOPED_TRACE("damaged tile " + std::to_string(at + 1));
    std::vector<std::string> tiles = {good, other, good, other};
    tiles[size_t(at)] = damaged;
    Loaded r = Load(Build(JpegPage(2 * kBlock, 2 * kBlock, true, tiles)));
    EXPECT_TRUE(r.aborted);
    EXPECT_NE(r.message.find("tile " + std::to_string(at + 1) + " of 4: "), std::string::npos) << r.message;
    EXPECT_NE(r.message.find(damage.params.JpegFirstDamageText), std::string::npos) << r.message;
  }

  // Kept blocks' warnings add up in the page's parameters.
  const std::string bytes = Build(JpegPage(2 * kBlock, 2 * kBlock, true, {good, skipped, other, skipped}));
  const std::unique_ptr<TStream> stream = StreamOf(bytes);
  TIEBitmap bitmap;
  TIOParamsVals params;
  std::atomic<bool> aborting{false};
  TIECodecProgress progress;
  progress.Aborting = &aborting;
  int32_t pages = 0;
  TIEMask* mask = nullptr;
  ReadTIFFStream(&bitmap, *stream, pages, params, progress, false, mask, false, false, false, false);
  delete mask;
  ASSERT_FALSE(aborting.load()) << progress.AbortMessage();
  EXPECT_EQ(params.JpegWarningCount, 2 * warned.params.JpegWarningCount);
  EXPECT_EQ(params.JpegFirstWarningText, warned.params.JpegFirstWarningText);
  EXPECT_EQ(params.JpegDamageWarningCount, 0);
}

// From a file a block is read with the bytes after it, which later blocks
// are taken from where they lie inside: pages of blocks that fall inside,
// straddle and pass that read, and of tiles that all name the same bytes,
// load from their file as from memory.
TEST(TiffJpegBlocks, AFileLoadsAsMemoryWhereverItsBlocksLie) {
  if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg/djpeg are not installed";
  const std::string tile = testsupport::Cjpeg(Picture(kBlock, kBlock, 4), {"-quality", "80"});
  Page strips;  // 12 strips of 5,100 bytes
  strips.w = 100;
  strips.h = 204;
  strips.spp = 3;
  strips.photometric = 2;
  strips.rowsPerStrip = 17;
  for (int y = 0; y < strips.h; y += strips.rowsPerStrip)
    strips.strips.push_back(Samples8(strips.w, y + strips.rowsPerStrip, 3, y));
  Page whole;  // one strip of 180,000 bytes, read a row at a time
  whole.w = 300;
  whole.h = 200;
  whole.spp = 3;
  whole.photometric = 2;
  whole.strips = {Samples8(whole.w, whole.h, 3)};
  const struct {
    const char* name;
    Page page;
  } cases[] = {
      {"strips", strips},
      {"one strip", whole},
      {"one tile named 64 times", JpegPage(8 * kBlock, 8 * kBlock, true, std::vector<std::string>(64, tile))},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = Build(c.page);
    Loaded memory = Load(bytes);
    Loaded file = Load(bytes, {}, false, dir / "page.tif");
    ASSERT_FALSE(memory.aborted) << memory.message;
    ASSERT_FALSE(file.aborted) << file.message;
    ExpectPixels(*file.bitmap, c.page.w, c.page.h, [&](int x, int y) { return Pixel(*memory.bitmap, x, y); });
  }
}

}  // namespace
