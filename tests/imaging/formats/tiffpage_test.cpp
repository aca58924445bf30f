// The gate before a TIFF page's buffer: strips and tiles inside the stream,
// and past the pixel limit, data that could fill the page.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffpage.h"
#include "platform/gdi/imagegate.h"

namespace {

bool Passes(const TTIFFVars& v, int64_t base, int64_t streamSize) {
  tiffpage::TPageBlocks blocks;
  return TIFFCheckPageData(v, base, streamSize, blocks).empty();
}

// 100 x 50 RGB, 8 bits a sample: 300-byte rows, one uncompressed strip of
// 15,000 bytes at offset 100 of a 15,100-byte file.
TTIFFVars OneStrip() {
  TTIFFVars v;
  v.ImageWidth = 100;
  v.ImageLength = 50;
  v.SamplesPerPixel = 3;
  v.BitsPerSample = 8;
  v.RowsPerStrip = 50;
  v.Compression = 1;
  v.StripOffsets = {100};
  v.StripByteCounts = {15000};
  return v;
}

TEST(TiffPageGate, StripsAndTilesMustLieInsideTheStream) {
  const struct {
    const char* name;
    std::function<void(TTIFFVars&)> change;
    int64_t base, streamSize;
    bool ok;
  } cases[] = {
      {"the strip fills the file", [](TTIFFVars&) {}, 0, 15100, true},
      {"byte count runs past the end", [](TTIFFVars& v) { v.StripByteCounts = {15001}; }, 0, 15100, false},
      {"offset past the end", [](TTIFFVars& v) { v.StripOffsets = {20000}; }, 0, 15100, false},
      {"offset past 2 GB", [](TTIFFVars& v) { v.StripOffsets = {-8}; }, 0, 15100, false},
      {"the base moves the strip past the end", [](TTIFFVars&) {}, 1, 15100, false},
      {"the base counted in", [](TTIFFVars&) {}, 40, 15140, true},
      {"no strips", [](TTIFFVars& v) { v.StripOffsets.clear(); }, 0, 15100, false},
      {"fewer byte counts than strips",
       [](TTIFFVars& v) {
         v.RowsPerStrip = 25;
         v.StripOffsets = {100, 7600};
         v.StripByteCounts = {7500};
       },
       0, 15100, false},
      // Entries past the page's one strip are not its own: neither checked nor read.
      {"more strips listed than the rows need, one past the end",
       [](TTIFFVars& v) {
         v.StripOffsets = {100, 20000};
         v.StripByteCounts = {15000};
       },
       0, 15100, true},
      {"no byte counts: uncompressed rows measured", [](TTIFFVars& v) { v.StripByteCounts.clear(); }, 0, 15099,
       false},
      {"no byte counts: the rows fit", [](TTIFFVars& v) { v.StripByteCounts.clear(); }, 0, 15100, true},
      {"tiles inside",
       [](TTIFFVars& v) {
         v.TileWidth = v.TileLength = 64;
         v.TileOffsets = {100, 12388};
         v.TileByteCounts = {12288, 2712};
       },
       0, 15100, true},
      {"a tile runs past the end",
       [](TTIFFVars& v) {
         v.TileWidth = v.TileLength = 64;
         v.TileOffsets = {100, 12388};
         v.TileByteCounts = {12288, 2713};
       },
       0, 15100, false},
      {"absurd page size",
       [](TTIFFVars& v) {
         v.ImageWidth = 1 << 30;
         v.ImageLength = 1 << 30;
       },
       0, 15100, false},
      {"no width", [](TTIFFVars& v) { v.ImageWidth = 0; }, 0, 15100, false},
      {"a compression the reader does not decode", [](TTIFFVars& v) { v.Compression = 34925; }, 0, 15100, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTIFFVars v = OneStrip();
    c.change(v);
    EXPECT_EQ(Passes(v, c.base, c.streamSize), c.ok);
  }
}

// Past the limit the data must fill the page at its compression's best ratio:
// uncompressed exactly, deflate and LZW 4,096 bytes per byte (3 bytes make 40
// of the 50 rows, 4 bytes 54), a fax code a row per bit, an unknown scheme nothing;
// a fax bit no more than 8,192 pixels of its row, and decoded samples past
// the limit's worth only what the data can give.
TEST(TiffPageGate, PastThePixelLimitTheDataMustFillThePage) {
  win::ScopedImagePixelLimit limit(1000);
  const struct {
    const char* name;
    uint16_t compression;
    int32_t count;
    bool ok;
  } cases[] = {
      {"uncompressed, whole", 1, 15000, true},
      {"uncompressed, one row short", 1, 14700, false},
      {"deflate, 3 bytes", 8, 3, false},
      {"deflate, 4 bytes", 8, 4, true},
      {"LZW, 3 bytes", 5, 3, false},
      {"PackBits, 234 bytes", 32773, 234, false},
      {"PackBits, 235 bytes", 32773, 235, true},
      {"JPEG, 9 bytes", 7, 9, false},
      {"JPEG, 10 bytes", 7, 10, true},
      {"G4 fax, 7 bytes (56 rows)", 4, 7, true},
      {"G4 fax, 6 bytes (48 rows)", 4, 6, false},
      {"unknown scheme", 34712, 15000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TTIFFVars v = OneStrip();
    v.Compression = c.compression;
    v.StripByteCounts = {c.count};
    EXPECT_EQ(Passes(v, 0, 15100), c.ok);
  }
  // A strip without a count is read to the file's end, but past the limit
  // only uncompressed rows (which the strip is) vouch for the page:
  // compressed data without a count vouch for none of the bytes after them.
  const struct {
    const char* name;
    uint16_t compression;
    std::vector<int32_t> counts;
    bool ok;
  } uncounted[] = {
      {"uncompressed, no counts", 1, {}, true},
      {"deflate, no counts", 8, {}, false},
      {"deflate, a count of 0", 8, {0}, false},
      {"G3 fax, no counts", 3, {}, false},
  };
  for (const auto& c : uncounted) {
    SCOPED_TRACE(c.name);
    TTIFFVars v = OneStrip();
    v.Compression = c.compression;
    v.StripByteCounts = c.counts;
    EXPECT_EQ(Passes(v, 0, 15100), c.ok);
  }
  // A fax bit stands for a row of at most 8,192 pixels: a page 20,000 wide
  // and 50 high (a million pixels, past the limit) needs 16 bytes (1,048,576
  // pixels). Decoded samples past eight bytes a pixel of the limit must come
  // from the data too: 100 x 50 pixels of 24 samples are 120,000 bytes, past
  // the 40,000 of a 5,000-pixel limit, and LZW needs 30 bytes for them.
  const struct {
    const char* name;
    int64_t limit;
    std::function<void(TTIFFVars&)> change;
    int32_t count;
    bool ok;
  } wide[] = {
      {"G4, 20,000 wide, 16 bytes", 999'999, [](TTIFFVars& v) { v.ImageWidth = 20000; v.Compression = 4; }, 16, true},
      {"G4, 20,000 wide, 15 bytes", 999'999, [](TTIFFVars& v) { v.ImageWidth = 20000; v.Compression = 4; }, 15, false},
      {"LZW, 24 samples, 30 bytes", 5000, [](TTIFFVars& v) { v.SamplesPerPixel = 24; v.Compression = 5; }, 30, true},
      {"LZW, 24 samples, 29 bytes", 5000, [](TTIFFVars& v) { v.SamplesPerPixel = 24; v.Compression = 5; }, 29, false},
  };
  for (const auto& c : wide) {
    SCOPED_TRACE(c.name);
    win::ScopedImagePixelLimit scoped(c.limit);
    TTIFFVars v = OneStrip();
    c.change(v);
    v.StripByteCounts = {c.count};
    EXPECT_EQ(Passes(v, 0, 15100), c.ok);
  }
  // Within the limit the same short data is believed.
  win::ScopedImagePixelLimit within(5000);
  TTIFFVars v = OneStrip();
  v.Compression = 8;
  v.StripByteCounts = {3};
  EXPECT_TRUE(Passes(v, 0, 15100));
}

}  // namespace
