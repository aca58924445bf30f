// The gate before a TIFF page's buffer: strips and tiles inside the stream,
// and past the pixel limit, data that could fill the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiffpage.h"
#include "platform/gdi/imagegate.h"
#include "tests/imaging/formats/stoptest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/support/jpeg_many_scans.h"
#include "tests/support/jpeg_scan_scripts.h"

namespace {

bool Passes(const TTIFFVars& v, int64_t base, int64_t streamSize) {
  tiffpage::TPageBlocks blocks;
  return TIFFCheckPageData(v, base, streamSize, blocks).empty();
}

// An old-style page of 100,000 x 100,000 pixels (past any pixel limit) over
// the blob, which follows the file's 8-byte header: strips (offset in the
// blob, byte count) and its JPEGInterchangeFormat data.
struct OldStyle {
  std::string blob;
  std::vector<std::pair<int32_t, int32_t>> strips;
  std::pair<int32_t, int32_t> interchange{0, 0};

  TTIFFVars Vars() const {
    TTIFFVars v;
    v.ImageWidth = v.ImageLength = 100000;
    v.SamplesPerPixel = 3;
    v.BitsPerSample = 8;
    v.Compression = 6;
    v.RowsPerStrip = int32_t((v.ImageLength + int64_t(strips.size()) - 1) / int64_t(strips.size()));
    for (const auto& [at, count] : strips) {
      v.StripOffsets.push_back(kHeader + at);
      v.StripByteCounts.push_back(count);
    }
    v.JPEGInterchangeFormat = kHeader + interchange.first;
    v.JPEGInterchangeFormatLength = interchange.second;
    return v;
  }
  std::string File() const { return std::string(kHeader, 'I') + blob; }
  static constexpr int32_t kHeader = 8;
};

// What the gate says of the page, read through stream.
std::string OldStyleGate(const OldStyle& page, TStream& stream, const std::atomic<bool>& stop) {
  return TIFFCheckOldJpegPage(page.Vars(), 0, stream, stop);
}

std::string OldStyleRefusal(int64_t bytes) {
  return "TIFF: the page claims 100000 x 100000 pixels, more than its " + std::to_string(bytes) +
         " bytes of data can fill";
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

// The bytes an old-style page's data vouch for are those its strips'
// decodes read up to the end of their last scan's data, each byte of the
// file once: nothing after a picture's end of image (padding, strips behind
// interchange data that hold a whole picture), nothing of a second scan
// after the one scan of a picture whose first scan holds all its
// components, nothing of a stream that reaches no scan. A picture's bytes
// read by its strips and by the interchange data count once. Strips of
// 16 x 16 grey pictures, baseline and progressive.
TEST(TiffPageGate, AnOldStylePageCountsWhatItsDecodesRead) {
  const testsupport::Raster grey = testsupport::TexturedRaster(16, 16, 1);
  const std::string j = testsupport::EncodeScripted(testsupport::PictureOf(grey), {});
  testsupport::ScriptedCoding progressive;
  progressive.script = testsupport::SimpleProgression(1);
  const std::string pj = testsupport::EncodeScripted(testsupport::PictureOf(grey), progressive);
  ASSERT_FALSE(j.empty());
  ASSERT_FALSE(pj.empty());
  const int32_t size = int32_t(j.size()), scan = int32_t(testsupport::ScanPlaces(j).front().start);
  const int32_t data = scan + 2 + (uint8_t(j[size_t(scan) + 2]) << 8 | uint8_t(j[size_t(scan) + 3]));
  const std::string zeros(1100, '\0');
  const auto repeated = [](const std::string& piece, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += piece;
    return out;
  };
  const auto every = [](int32_t step, int32_t count, int n, int32_t from = 0) {
    std::vector<std::pair<int32_t, int32_t>> strips;
    for (int i = 0; i < n; ++i) strips.emplace_back(from + i * step, count);
    return strips;
  };
  const std::string twice = testsupport::WithScanRepeated(j, 0, 1);
  std::vector<std::pair<int32_t, int32_t>> backwards = every(size + 100, size + 100, 4);
  std::vector<std::pair<int32_t, int32_t>> overlapping;
  for (int32_t i = 0; i < 1000; ++i) overlapping.emplace_back(data + i, 30000 - i);
  std::reverse(backwards.begin(), backwards.end());
  const struct {
    const char* name;
    OldStyle page;
    int64_t counted;
  } cases[] = {
      {"strips of whole pictures padded with zeros",
       {repeated(j + std::string(100, '\0'), 4), every(size + 100, size + 100, 4)},
       4 * (size - 2)},
      {"the same, listed out of file order", {repeated(j + std::string(100, '\0'), 4), backwards}, 4 * (size - 2)},
      {"strips of progressive pictures padded with zeros",
       {repeated(pj + std::string(50, '\0'), 2), every(int32_t(pj.size()) + 50, int32_t(pj.size()) + 50, 2)},
       2 * (int32_t(pj.size()) - 2)},
      {"strips of a picture with a second scan after its one scan",
       {repeated(twice, 3), every(int32_t(twice.size()), int32_t(twice.size()), 3)},
       3 * (size - 2)},
      {"interchange data of a whole picture, strips of zeros",
       {j + repeated(zeros, 4), every(1100, 1100, 4, size), {0, size}},
       size - 2},
      {"the same, the interchange data naming the strips too",
       {j + repeated(zeros, 4), every(1100, 1100, 4, size), {0, size + 4 * 1100}},
       size - 2},
      {"interchange data of a whole picture, the one strip its scan", {j, {{scan, size - scan}}, {0, size}}, size - 2},
      {"interchange data of the headers, strip 0 the scan, strip 1 more data behind its scan header",
       {j + j.substr(size_t(data)), {{scan, size - scan}, {size, size - data}}, {0, scan}},
       (size - 2) + (size - 2 - data)},
      {"interchange data of the headers, strips of zeros",
       {j.substr(0, size_t(scan)) + repeated(zeros, 4), every(1100, 1100, 4, scan), {0, scan}},
       0},
      {"strips naming the start of one picture", {j, every(0, data + 20, 4)}, data + 20},
      // Their byte counts name some 30 MB together, enough for the page; each
      // ends where the next starts, so between them they hold 30,000.
      {"1,000 strips a byte apart over one run of scan data behind interchange headers",
       {j.substr(0, size_t(data)) + std::string(30000, 'U'), overlapping, {0, data}},
       data + 30000},
  };
  std::atomic<bool> stop{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<TMemoryStream> stream = tiffbuild::StreamOf(c.page.File());
    EXPECT_EQ(OldStyleGate(c.page, *stream, stop), OldStyleRefusal(c.counted));
  }
}

// The gate reads the page's interchange data once, each strip's bytes once,
// and no byte that no strip or interchange data name, counted through the
// stream: 2,048 strips of their own zeros behind interchange data of 100
// comments of 8,000 bytes (before, every strip read the comments again:
// some 800 MB); 64 strips of 8 bytes, each followed by 100 KB no strip names.
TEST(TiffPageGate, AnOldStylePageIsWalkedOnce) {
  std::string comments = "\xFF\xD8";
  for (int i = 0; i < 100; ++i) comments += std::string("\xFF\xFE\x1F\x40", 4) + std::string(7998, 'c');
  OldStyle behind{comments + std::string(2048 * 2, '\0'), {}, {0, int32_t(comments.size())}};
  for (int32_t i = 0; i < 2048; ++i) behind.strips.emplace_back(int32_t(comments.size()) + 2 * i, 2);
  OldStyle apart;
  for (int32_t i = 0; i < 64; ++i) {
    apart.strips.emplace_back(int32_t(apart.blob.size()), 8);
    apart.blob += std::string(8, '\0') + std::string(100 << 10, 'u');
  }
  const struct {
    const char* name;
    const OldStyle& page;
    int64_t named;  // bytes the strips and interchange data name
  } cases[] = {
      {"strips behind 100 comments", behind, int64_t(behind.blob.size())},
      {"strips 100 KB apart", apart, 64 * 8},
  };
  std::atomic<bool> stop{false};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    stoptest::TWatchedStream stream;
    const std::string file = c.page.File();
    stream.WriteBuffer(file.data(), int64_t(file.size()));
    EXPECT_EQ(OldStyleGate(c.page, stream, stop), OldStyleRefusal(0));
    // The strip 0 segment the others follow is looked at apart.
    EXPECT_LE(stream.Taken, c.named + 4);
  }
}

}  // namespace
