// TIFF pages decoded through ReadTIFFStream: fixtures are built here byte by
// byte (tiffbuilder.h) from known samples, compressed by independent or
// separately tested encoders, and the pixels are checked against the samples.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieblendvector.h"
#include "imaging/core/iemask.h"
#include "imaging/core/ierowconv.h"
#include "imaging/core/iezlib.h"
#include "imaging/formats/tifccitt.h"
#include "imaging/formats/tiffilt.h"
#include "imaging/formats/tiflzw.h"
#include "imaging/io/ioparams.h"
#include "imaging/metadata/ieexif.h"
#include "platform/classes/streams.h"
#include "tests/imaging/formats/codectest.h"
#include "tests/imaging/formats/tiffbuilder.h"
#include "tests/imaging/formats/tiffpages.h"
#include "tests/support/imaging/lab_formula.h"
#include "tests/support/imaging/raster_bitmap.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"

using namespace tiffpages;

namespace {

// ---- compressions ------------------------------------------------------------------------------

TEST(TiffDecode, EveryByteCompressionGivesBackTheSamples) {
  const int w = 9, h = 5;
  const std::string raw = Samples8(w, h, 3);
  // Rows with repeats, so that PackBits writes both kinds of run.
  std::string runs = raw;
  for (int y = 0; y < h; ++y) runs.replace(size_t(y * w * 3), 12, std::string(12, char(0x40 + y)));
  const struct {
    const char* name;
    int compression;
    std::string data;
    std::string truth;
    std::vector<Entry> extra;
  } cases[] = {
      {"none", 1, raw, raw, {}},
      {"deflate", 8, Deflate(raw), raw, {}},
      {"deflate, old code", 32946, Deflate(raw), raw, {}},
      {"LZW", 5, Lzw(raw), raw, {}},
      {"PackBits", 32773, PackBits(runs, w * 3), runs, {}},
      {"PackBits, FillOrder 2", 32773, Reversed(PackBits(runs, w * 3)), runs, {Builder(false).Short(266, {2})}},
      {"LZW, FillOrder 2", 5, Reversed(Lzw(raw)), raw, {Builder(false).Short(266, {2})}},
      {"LZW with the predictor", 5, Lzw(Differenced(raw, w * 3, 3)), raw, {Builder(false).Short(317, {2})}},
      {"deflate with the predictor", 8, Deflate(Differenced(raw, w * 3, 3)), raw, {Builder(false).Short(317, {2})}},
      // The predictor belongs to LZW and deflate: differenced PackBits data stays differenced.
      {"PackBits ignores the predictor",
       32773,
       PackBits(Differenced(raw, w * 3, 3), w * 3),
       Differenced(raw, w * 3, 3),
       {Builder(false).Short(317, {2})}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    p.w = w;
    p.h = h;
    p.spp = 3;
    p.photometric = 2;
    p.compression = c.compression;
    p.strips = {c.data};
    p.extra = c.extra;
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [&](int x, int y) {
      const size_t i = size_t((y * w + x) * 3);
      return Rgb(uint8_t(c.truth[i]), uint8_t(c.truth[i + 1]), uint8_t(c.truth[i + 2]));
    });
  }
}

TEST(TiffDecode, StripsOfSeveralRowsAndAShortLastStrip) {
  const int w = 5, h = 7;
  for (int compression : {1, 5, 8, 32773}) {
    SCOPED_TRACE(compression);
    Page p;
    p.w = w;
    p.h = h;
    p.rowsPerStrip = 3;
    p.compression = compression;
    for (int y = 0; y < h; y += 3) {
      std::string rows;
      for (int r = y; r < std::min(h, y + 3); ++r)
        for (int x = 0; x < w; ++x) rows += char(SampleAt(x, r, 0));
      p.strips.push_back(compression == 5       ? Lzw(rows)
                         : compression == 8     ? Deflate(rows)
                         : compression == 32773 ? PackBits(rows, w)
                                                : rows);
    }
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [](int x, int y) { return Grey(SampleAt(x, y, 0)); });
    // Progress counts rows: it ends at 100 and never repeats a value.
    ASSERT_FALSE(r.percents.empty());
    EXPECT_EQ(r.percents.back(), 100);
    for (size_t i = 1; i < r.percents.size(); ++i) EXPECT_NE(r.percents[i], r.percents[i - 1]);
  }
}

// Differenced gradients make long LZW strings, copied from rows well back in
// the strip (the noisy band fills the table and forces Clears); the last rows
// repeat the first ones.
TEST(TiffDecode, LongLzwStripsWithThePredictor) {
  const int w = 1200, h = 40;
  auto sample = [](int x, int y, int c) {
    if (y >= 30) y -= 30;
    if (y >= 10 && y < 14) return uint8_t((x * 2654435761u + uint32_t(y * 40503 + c * 977)) >> 24);
    return uint8_t(x / 7 + y * 3 + c * 40);
  };
  const struct {
    const char* name;
    int spp;
    int rowsPerStrip;
  } cases[] = {{"RGB, one strip", 3, 0}, {"RGB, strips of 7 rows", 3, 7}, {"grey, one strip", 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    p.w = w;
    p.h = h;
    p.spp = c.spp;
    p.photometric = c.spp == 3 ? 2 : 1;
    p.compression = 5;
    p.rowsPerStrip = c.rowsPerStrip;
    p.extra = {Builder(false).Short(317, {2})};
    const int stripRows = c.rowsPerStrip ? c.rowsPerStrip : h;
    for (int y0 = 0; y0 < h; y0 += stripRows) {
      std::string raw;
      for (int y = y0; y < std::min(h, y0 + stripRows); ++y)
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < c.spp; ++k) raw += char(sample(x, y, k));
      p.strips.push_back(Lzw(Differenced(raw, w * c.spp, c.spp)));
    }
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [&](int x, int y) {
      return c.spp == 3 ? Rgb(sample(x, y, 0), sample(x, y, 1), sample(x, y, 2)) : Grey(sample(x, y, 0));
    });
  }
}

TEST(TiffDecode, PackBitsRunsThatOverflowTheRowKeepExactlyTheRow) {
  // Rows of 4 bytes. Row 0: a repeat of 6 (two too many); row 1 follows from the next header.
  const std::string data = std::string("\xFB\x11", 2) + std::string("\x03\x01\x02\x03\x04", 5);
  Page p;
  p.w = 4;
  p.h = 2;
  p.compression = 32773;
  p.strips = {data};
  Loaded r = Load(Build(p));
  const uint8_t want[2][4] = {{0x11, 0x11, 0x11, 0x11}, {1, 2, 3, 4}};
  ExpectPixels(*r.bitmap, 4, 2, [&](int x, int y) { return Grey(want[y][x]); });
}

TEST(TiffDecode, BigEndianSixteenBitSamples) {
  const int w = 3, h = 2;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    Builder order(big);
    std::string raw;
    for (int i = 0; i < w * h * 3; ++i) raw += order.U16(uint32_t(i * 2741 + 300) & 0xFFFF);
    Page p;
    p.big = big;
    p.w = w;
    p.h = h;
    p.spp = 3;
    p.bps = 16;
    p.photometric = 2;
    p.strips = {raw};
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [&](int x, int y) {
      auto hi = [&](int c) { return uint8_t(((((y * w + x) * 3 + c) * 2741 + 300) & 0xFFFF) >> 8); };
      return Rgb(hi(0), hi(1), hi(2));
    });
    // Kept as it is with NativePixelFormat: 16-bit words red, green, blue.
    Loaded n = Load(Build(p), [](TIOParamsVals& v) { v.NativePixelFormat = true; });
    ASSERT_EQ(n.bitmap->GetPixelFormat(), ieRGB48);
    const auto* row = static_cast<const uint16_t*>(n.bitmap->GetScanline(1));
    EXPECT_EQ(row[4], uint16_t(((3 + 1) * 3 + 1) * 2741 + 300)) << "green of pixel 1 of row 1";
  }
}

// The second page's 300,000 bytes of rows are more than a band of the
// Deflate reader's.
TEST(TiffDecode, SixteenBitPredictorOnGrey) {
  const struct { int compression, w, h; } cases[] = {{5, 4, 2}, {8, 300, 500}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.compression);
    auto value = [&](int x, int y) { return uint16_t((y * c.w + x) * 9000 + 77); };
    std::string diff;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint16_t d = uint16_t(value(x, y) - (x ? value(x - 1, y) : 0));
        diff += char(d & 0xFF);
        diff += char(d >> 8);
      }
    Page p;
    p.w = c.w;
    p.h = c.h;
    p.bps = 16;
    p.compression = c.compression;
    p.strips = {c.compression == 5 ? Lzw(diff) : Deflate(diff)};
    p.extra = {Builder(false).Short(317, {2})};
    Loaded r = Load(Build(p), [](TIOParamsVals& v) { v.NativePixelFormat = true; });
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(r.bitmap->GetPixelFormat(), ie16g);
    int wrong = 0;
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x) {
        const uint16_t got = static_cast<const uint16_t*>(r.bitmap->GetScanline(y))[x];
        if (got != value(x, y) && ++wrong <= 3) ADD_FAILURE() << x << "," << y << ": " << got << " for " << value(x, y);
      }
  }
}

// ---- bilevel ------------------------------------------------------------------------------------

// A 1-bit picture: black (bit 1 in the fax coders' sense) where the pattern says.
bool Black(int x, int y) { return ((x / 3 + y) % 4 == 0) || (x == y); }

std::vector<uint8_t> InkRow(int w, int y) {
  std::vector<uint8_t> row(size_t((w + 7) / 8), 0);
  for (int x = 0; x < w; ++x)
    if (Black(x, y)) row[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  return row;
}

std::string FaxStrip(int compression, int t4Options, int w, int h) {
  TMemoryStream out;
  bool abort = false;
  std::vector<uint8_t> reference;
  int32_t bits = 0;
  uint8_t pending = 0;
  for (int y = 0; y < h; ++y) {
    const std::vector<uint8_t> row = InkRow(w, y);
    if (compression == 2)
      CCITTEncodeMH(row.data(), w, out, 1, abort);
    else if (compression == 4)
      CCITTEncodeG4(row.data(), w, out, 1, abort, reference, bits, pending);
    else if (t4Options & 1)
      CCITTEncodeG3_2D(row.data(), w, out, 1, abort, reference, bits, pending);
    else
      CCITTEncodeG3_1D(row.data(), w, out, 1, abort, bits, pending);
  }
  if (compression == 4)
    CCITTEncodeG4(nullptr, 0, out, 1, abort, reference, bits, pending);
  else if (compression == 3 && (t4Options & 1))
    CCITTEncodeG3_2D(nullptr, 0, out, 1, abort, reference, bits, pending);
  else if (compression == 3)
    CCITTEncodeG3_1D(nullptr, 0, out, 1, abort, bits, pending);
  return tiffbuild::BytesOf(out);
}

bool BitOf(TIEBitmap& b, int x, int y) {
  return (static_cast<const uint8_t*>(b.GetScanline(y))[x / 8] >> (7 - x % 8)) & 1;
}

TEST(TiffDecode, BilevelPagesOfEveryCoding) {
  const int w = 37, h = 6;
  std::string packed;
  for (int y = 0; y < h; ++y) {
    const std::vector<uint8_t> ink = InkRow(w, y);
    for (uint8_t b : ink) packed += char(~b);  // WhiteIsZero inverted: 1 = white
  }
  const struct {
    const char* name;
    int compression, t4, photometric, fillOrder;
    std::string data;
    bool blackIsOne;  // the stored bit 1 means black
  } cases[] = {
      {"uncompressed BlackIsZero", 1, 0, 1, 1, packed, false},
      {"uncompressed WhiteIsZero", 1, 0, 0, 1, Reversed(Reversed(packed)), true},
      {"uncompressed FillOrder 2", 1, 0, 1, 2, Reversed(packed), false},
      {"modified Huffman", 2, 0, 0, 1, FaxStrip(2, 0, w, h), true},
      {"Group 3, 1D", 3, 0, 0, 1, FaxStrip(3, 0, w, h), true},
      {"Group 3, 2D", 3, 1, 0, 1, FaxStrip(3, 1, w, h), true},
      {"Group 4", 4, 0, 0, 1, FaxStrip(4, 0, w, h), true},
      {"Group 4, FillOrder 2", 4, 0, 0, 2, Reversed(FaxStrip(4, 0, w, h)), true},
      // The same fax data marked BlackIsZero is the complement.
      {"Group 4 BlackIsZero", 4, 0, 1, 1, FaxStrip(4, 0, w, h), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p;
    p.w = w;
    p.h = h;
    p.bps = 1;
    p.compression = c.compression;
    p.photometric = c.photometric;
    p.strips = {c.data};
    p.extra = {Builder(false).Long(292, {uint32_t(c.t4)}), Builder(false).Short(266, {uint32_t(c.fillOrder)})};
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ASSERT_EQ(r.bitmap->GetPixelFormat(), ie1g);
    ASSERT_EQ(r.bitmap->GetWidth(), w);
    int wrong = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // ie1g: 1 is white. Uncompressed BlackIsZero data stores 1 for white already.
        const bool fax = c.compression != 1;
        bool white = !Black(x, y);
        if (!fax && c.photometric == 0) white = Black(x, y);  // the inverted bytes read as WhiteIsZero
        if (fax && c.photometric == 1) white = !white;
        if (BitOf(*r.bitmap, x, y) != white && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
      }
  }
}

// ---- sub-byte samples and layouts --------------------------------------------------------------

std::string Pack(const std::vector<int>& samples, int bits, int perRow) {
  std::string out;
  for (size_t start = 0; start < samples.size(); start += size_t(perRow)) {
    uint32_t acc = 0;
    int n = 0;
    for (int i = 0; i < perRow; ++i) {
      acc = (acc << bits) | uint32_t(samples[start + size_t(i)]);
      n += bits;
      while (n >= 8) {
        out += char((acc >> (n - 8)) & 0xFF);
        n -= 8;
      }
    }
    if (n) out += char((acc << (8 - n)) & 0xFF);
  }
  return out;
}

TEST(TiffDecode, GreyDepthsAreScaledOrKept) {
  const int w = 5, h = 2;
  const struct {
    int bits;
    int photometric;
    std::function<uint8_t(int)> shown;  // sample -> grey
  } cases[] = {
      {4, 1, [](int v) { return uint8_t(v * 17); }},
      {4, 0, [](int v) { return uint8_t(255 - v * 17); }},
      {2, 1, [](int v) { return uint8_t(v * 85); }},
      {7, 1, [](int v) { return uint8_t(v * 2); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("bits " + std::to_string(c.bits) + " photometric " + std::to_string(c.photometric));
    std::vector<int> samples;
    for (int i = 0; i < w * h; ++i) samples.push_back((i * 7 + 3) % (1 << c.bits));
    samples[0] = (1 << c.bits) - 1;
    samples[1] = 1;
    Page p;
    p.w = w;
    p.h = h;
    p.bps = c.bits;
    p.photometric = c.photometric;
    p.strips = {Pack(samples, c.bits, w)};
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [&](int x, int y) { return Grey(c.shown(samples[size_t(y * w + x)])); });
  }
  // 4-bit: 15 is white, 1 is 17.
  Page p;
  p.w = 2;
  p.h = 1;
  p.bps = 4;
  p.strips = {"\xF1"};
  Loaded r = Load(Build(p));
  EXPECT_EQ(Pixel(*r.bitmap, 0, 0), Grey(255));
  EXPECT_EQ(Pixel(*r.bitmap, 1, 0), Grey(17));
}

TEST(TiffDecode, PalettePages) {
  // A 4-bit palette of 16 entries: red i * 16, green 255 - i, blue i (16-bit values).
  Builder b(false);
  std::vector<uint32_t> map;
  for (int i = 0; i < 16; ++i) map.push_back(uint32_t(i * 16) << 8);
  for (int i = 0; i < 16; ++i) map.push_back(uint32_t(255 - i) << 8);
  for (int i = 0; i < 16; ++i) map.push_back(uint32_t(i) << 8);
  const std::vector<int> idx = {0, 1, 15, 7, 3, 9};
  Page p;
  p.w = 3;
  p.h = 2;
  p.bps = 4;
  p.photometric = 3;
  p.strips = {Pack(idx, 4, 3)};
  p.extra = {b.Short(320, map)};
  Loaded r = Load(Build(p));
  EXPECT_FALSE(r.aborted);
  ExpectPixels(*r.bitmap, 3, 2, [&](int x, int y) {
    const int i = idx[size_t(y * 3 + x)];
    return Rgb(uint8_t(i * 16), uint8_t(255 - i), uint8_t(i));
  });

  // 8 bits with NativePixelFormat: indices and the palette.
  std::vector<uint32_t> map8(768);
  for (int i = 0; i < 256; ++i) map8[size_t(i)] = map8[size_t(256 + i)] = map8[size_t(512 + i)] = uint32_t(i) << 8;
  map8[5] = 0xFF00;
  Page q;
  q.w = 2;
  q.h = 1;
  q.photometric = 3;
  q.strips = {std::string("\x05\x09", 2)};
  q.extra = {b.Short(320, map8)};
  Loaded n = Load(Build(q), [](TIOParamsVals& v) { v.NativePixelFormat = true; });
  ASSERT_EQ(n.bitmap->GetPixelFormat(), ie8p);
  EXPECT_EQ(static_cast<const uint8_t*>(n.bitmap->GetScanline(0))[1], 9);
  EXPECT_EQ(n.bitmap->GetPaletteColor(5), Rgb(255, 5, 5));

  // A colour map too short for the depth is not taken: the page still loads, without colours.
  Page s = p;
  s.extra = {b.Short(320, std::vector<uint32_t>(map.begin(), map.begin() + 30))};
  Loaded t = Load(Build(s));
  EXPECT_FALSE(t.aborted);
  EXPECT_EQ(Pixel(*t.bitmap, 2, 0), Rgb(0, 0, 0));
}

TEST(TiffDecode, AlphaAndExtraSamples) {
  Builder b(false);
  // RGBA, unassociated alpha.
  Page p;
  p.w = 2;
  p.h = 1;
  p.spp = 4;
  p.photometric = 2;
  p.strips = {std::string("\x10\x20\x30\x80\x40\x50\x60\xFF", 8)};
  p.extra = {b.Short(338, {2})};
  Loaded r = Load(Build(p));
  ASSERT_TRUE(r.mask);
  EXPECT_EQ(Pixel(*r.bitmap, 0, 0), Rgb(0x10, 0x20, 0x30));
  EXPECT_EQ(r.mask->GetPixel(0, 0), 0x80u);
  EXPECT_EQ(r.mask->GetPixel(1, 0), 0xFFu);
  EXPECT_FALSE(r.mask->Full());
  Loaded ignored = Load(Build(p), {}, true);
  EXPECT_FALSE(ignored.mask);
  EXPECT_EQ(Pixel(*ignored.bitmap, 0, 0), Rgb(0x10, 0x20, 0x30));

  // Five samples with associated alpha: colour 64 under alpha 128 is 127.
  Page q;
  q.w = 1;
  q.h = 1;
  q.spp = 5;
  q.photometric = 2;
  q.strips = {std::string("\x40\x40\x20\x80\x00", 5)};
  q.extra = {b.Short(338, {1, 0})};
  Loaded a = Load(Build(q));
  ASSERT_TRUE(a.mask);
  EXPECT_EQ(Pixel(*a.bitmap, 0, 0), Rgb(127, 127, 63));
  EXPECT_EQ(a.mask->GetPixel(0, 0), 0x80u);

  // Grey and alpha.
  Page g;
  g.w = 2;
  g.h = 1;
  g.spp = 2;
  g.strips = {std::string("\x30\x11\xF0\x22", 4)};
  Loaded ga = Load(Build(g));
  ASSERT_TRUE(ga.mask);
  EXPECT_EQ(Pixel(*ga.bitmap, 1, 0), Grey(0xF0));
  EXPECT_EQ(ga.mask->GetPixel(1, 0), 0x22u);

  // Plain RGB makes no mask.
  Page rgb;
  rgb.w = 1;
  rgb.h = 1;
  rgb.spp = 3;
  rgb.photometric = 2;
  rgb.strips = {"abc"};
  EXPECT_FALSE(Load(Build(rgb)).mask);
}

TEST(TiffDecode, ColourModels) {
  Builder b(false);
  // CMYK: no ink is white, full black ink is black.
  Page c;
  c.w = 2;
  c.h = 1;
  c.spp = 4;
  c.photometric = 5;
  c.strips = {std::string("\0\0\0\0\0\0\0\xFF", 8)};
  Loaded cmyk = Load(Build(c));
  EXPECT_FALSE(cmyk.aborted);
  EXPECT_EQ(Pixel(*cmyk.bitmap, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Pixel(*cmyk.bitmap, 1, 0), Rgb(0, 0, 0));
  Loaded native = Load(Build(c), [](TIOParamsVals& v) { v.NativePixelFormat = true; });
  ASSERT_EQ(native.bitmap->GetPixelFormat(), ieCMYK);
  const auto* row = static_cast<const uint8_t*>(native.bitmap->GetScanline(0));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 8), std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x00", 8));

  // YCbCr 2 x 1: neutral chroma gives the luma as grey; an odd last pixel uses Y0 of its group.
  Page y;
  y.w = 3;
  y.h = 1;
  y.spp = 3;
  y.photometric = 6;
  y.strips = {std::string("\x10\x80\x80\x80\xC0\x33\x80\x80", 8)};
  y.extra = {b.Short(530, {2, 1})};
  Loaded ycc = Load(Build(y));
  EXPECT_FALSE(ycc.aborted);
  EXPECT_EQ(Pixel(*ycc.bitmap, 0, 0), Grey(0x10));
  EXPECT_EQ(Pixel(*ycc.bitmap, 1, 0), Grey(0x80));
  EXPECT_EQ(Pixel(*ycc.bitmap, 2, 0), Grey(0xC0));

  // 16-bit grey: the high byte; with the Look@Molli writer's tag, bits 4 to 11.
  Page g;
  g.w = 2;
  g.h = 1;
  g.bps = 16;
  g.strips = {std::string("\xFF\x0F\xFF\xFF", 4)};
  Loaded plain = Load(Build(g));
  EXPECT_EQ(Pixel(*plain.bitmap, 0, 0), Grey(15));
  EXPECT_EQ(Pixel(*plain.bitmap, 1, 0), Grey(255));
  g.extra = {b.Ascii(305, "Look@Molli v1.1 beta")};
  Loaded molli = Load(Build(g));
  EXPECT_EQ(Pixel(*molli.bitmap, 0, 0), Grey(255));

  // 12-bit grey: pairs in three bytes.
  Page t;
  t.w = 2;
  t.h = 1;
  t.bps = 12;
  t.strips = {std::string("\xAB\xC1\x23", 3)};
  Loaded twelve = Load(Build(t));
  EXPECT_EQ(Pixel(*twelve.bitmap, 0, 0), Grey(0xAB));
  EXPECT_EQ(Pixel(*twelve.bitmap, 1, 0), Grey(0x12));

  // 5-5-5 RGB in 16 bits.
  Page f;
  f.w = 1;
  f.h = 1;
  f.bps = 16;
  f.photometric = 2;
  f.strips = {b.U16((31u << 10) | (1u << 5) | 2u)};
  EXPECT_EQ(Pixel(*Load(Build(f)).bitmap, 0, 0), Rgb(248, 8, 16));

  // WhiteIsZero 8-bit gives the same picture with and without NativePixelFormat.
  Page w;
  w.w = 2;
  w.h = 1;
  w.photometric = 0;
  w.strips = {std::string("\x00\x40", 2)};
  EXPECT_EQ(Pixel(*Load(Build(w)).bitmap, 1, 0), Grey(0xBF));
  Loaded wn = Load(Build(w), [](TIOParamsVals& v) { v.NativePixelFormat = true; });
  ASSERT_EQ(wn.bitmap->GetPixelFormat(), ie8g);
  EXPECT_EQ(static_cast<const uint8_t*>(wn.bitmap->GetScanline(0))[1], 0xBF);
}

// ImageMagick's decoding of a file as red, green, blue bytes; empty when it cannot.
std::string MagickRgb(const std::string& file) {
  testsupport::TempDir dir;
  testsupport::WriteFileBytes(dir / "page.tif", file);
  return testsupport::RunCommand("/usr/bin/convert " + testsupport::ShellQuote((dir / "page.tif").string()) +
                                 " -depth 8 rgb:- 2>/dev/null");
}

// CIE L*a*b* pages of 8 and of 16 bits a sample give the formula's colours of
// their samples, of their full values for 16 bits (low bytes that a high
// byte alone would lose). ImageMagick converts Lab by formulas of its own
// that agree to a few units: enough to catch samples read with the wrong
// sign, order or byte. (Pillow and tiff2rgba differ by tens: Pillow by an
// approximation of its own, libtiff by another white.)
TEST(TiffDecode, LabPagesGiveTheFormulasColours) {
  struct Px {
    uint8_t l;
    int8_t a, b;
  };
  const Px px[4] = {{255, 0, 0}, {128, -128, -128}, {180, -60, 70}, {90, 40, -90}};
  const struct {
    int bits;
    bool big;
  } cases[] = {{8, false}, {16, false}, {16, true}};
  const bool magick = testsupport::HaveTool("/usr/bin/convert");
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bits) + (c.big ? " bits, MM" : " bits, II"));
    Builder order(c.big);
    std::string raw;
    for (const Px& p : px) {
      if (c.bits == 8) {
        raw += {char(p.l), char(p.a), char(p.b)};
      } else {
        // Low bytes that count: a* and b* 0.78 and 0.39 above the high bytes.
        raw += order.U16(p.l * 257u) + order.U16(uint16_t(p.a * 256 + 200)) + order.U16(uint16_t(p.b * 256 + 99));
      }
    }
    Page page;
    page.big = c.big;
    page.w = 2;
    page.h = 2;
    page.spp = 3;
    page.bps = c.bits;
    page.photometric = 8;
    page.strips = {raw};
    const std::string file = Build(page);
    Loaded r = Load(file);
    EXPECT_FALSE(r.aborted) << r.message;
    ExpectPixels(*r.bitmap, 2, 2, [&](int x, int y) {
      const Px& p = px[y * 2 + x];
      uint8_t rgb[3];
      if (c.bits == 8)
        labformula::Rgb(p.l, p.a, p.b, rgb);
      else
        labformula::Rgb16(uint16_t(p.l * 257u), int16_t(p.a * 256 + 200), int16_t(p.b * 256 + 99), rgb);
      return Rgb(rgb[0], rgb[1], rgb[2]);
    });
    if (!magick || r.aborted) continue;
    const std::string m = MagickRgb(file);
    ASSERT_EQ(m.size(), 12u) << "ImageMagick did not decode the page";
    for (int i = 0; i < 4; ++i) {
      const TRGB got = Pixel(*r.bitmap, i % 2, i / 2);
      EXPECT_NEAR(uint8_t(m[size_t(3 * i)]), got.r, 5) << "pixel " << i;
      EXPECT_NEAR(uint8_t(m[size_t(3 * i + 1)]), got.g, 5) << "pixel " << i;
      EXPECT_NEAR(uint8_t(m[size_t(3 * i + 2)]), got.b, 5) << "pixel " << i;
    }
  }
}

// A 16-bit CIE L*a*b* page gives the formula's colours of its samples' full
// values: saturated hues, near-greys whose a* or b* lie a hundredth from 0
// (which a sample's high byte alone turns faintly blue or green), and the ends
// of every channel; in both byte orders, at every vector level.
TEST(TiffDecode, SixteenBitLabPagesGiveTheFormulaOfTheFullValues) {
  struct Lab {
    double l, a, b;  // L* 0..100, a* and b* as they are
  };
  const Lab colours[] = {
      {53.24, 80.09, 67.20},
      {87.73, -86.18, 83.18},
      {32.30, 79.19, -107.86},
      {97.14, -21.55, 94.48},
      {91.11, -48.09, -14.13},
      {60.32, 98.23, -60.82},
      {53.59, 0, -0.01},
      {53.59, 0.01, 0},
      {20, -0.02, 0.02},
      {99.99, 0.004, -0.004},
      {0.5, 0, 0},
      {75, 0.3, -0.3},
      {0, -128, -128},
      {0, 127.996, 127.996},
      {100, -128, 127.996},
      {100, 127.996, -128},
      {100, 0, 0},
      {0, 0, 0},
  };
  struct Samples {
    uint16_t l;
    int16_t a, b;
  };
  std::vector<Samples> px;
  for (const Lab& c : colours)
    px.push_back(
        {uint16_t(std::lround(c.l * 65535 / 100)), int16_t(std::lround(c.a * 256)), int16_t(std::lround(c.b * 256))});
  // The second row in reverse and each colour twice: runs too.
  const int w = int(px.size());
  for (int i = w - 1; i >= 0; --i) px.insert(px.end(), 2, px[size_t(i)]);
  const int h = 3;
  struct Restore {
    ~Restore() { IESetBlendVectorLevel(IEBlendVectorSupported()); }
  } restore;
  for (TIEBlendVectorLevel level : {IEBlendVectorSupported(), ievlPlain})
    for (bool big : {false, true}) {
      SCOPED_TRACE(std::string(big ? "MM" : "II") + ", vector level " + std::to_string(int(level)));
      IESetBlendVectorLevel(level);
      const Builder order(big);
      std::string raw;
      for (const Samples& s : px) raw += order.U16(s.l) + order.U16(uint16_t(s.a)) + order.U16(uint16_t(s.b));
      Page page;
      page.big = big;
      page.w = w;
      page.h = h;
      page.spp = 3;
      page.bps = 16;
      page.photometric = 8;
      page.strips = {raw};
      Loaded r = Load(Build(page));
      EXPECT_FALSE(r.aborted) << r.message;
      ExpectPixels(*r.bitmap, w, h, [&](int x, int y) {
        const Samples& s = px[size_t(y * w + x)];
        uint8_t rgb[3];
        labformula::Rgb16(s.l, s.a, s.b, rgb);
        return Rgb(rgb[0], rgb[1], rgb[2]);
      });
    }
}

// The rows the reader hands the row procedure are its own: a replaced
// procedure may write over its source (it is given a writable one) without
// changing the file's bytes or any row after it.
TEST(TiffDecode, ARowProcedureThatWritesItsSourceChangesNeitherTheFileNorOtherRows) {
  struct Restore {
    TIEConvertColorRowProc was = IEConvertColorRowProc;
    ~Restore() { IEConvertColorRowProc = was; }
  } restore;
  IEConvertColorRowProc = [](void* source, int32_t sourceLayout, void* dest, int32_t destLayout, int32_t count,
                             TIOParamsVals* params) {
    IEConvertColorRow(source, sourceLayout, dest, destLayout, count, params);
    if (sourceLayout == iecrCIELab) std::memset(source, 0xA5, size_t(count) * 3);
  };
  constexpr int w = 5, h = 4;
  const struct {
    const char* name;
    int bits, compression, rowsPerStrip;
  } cases[] = {{"8 bits, one strip", 8, 1, 0}, {"8 bits, a row a strip", 8, 1, 1}, {"8 bits, Deflate", 8, 8, 2},
               {"8 bits, LZW", 8, 5, 0},       {"16 bits, one strip", 16, 1, 0},   {"16 bits, Deflate", 16, 8, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Builder order(false);
    const int perStrip = c.rowsPerStrip ? c.rowsPerStrip : h;
    Page page;
    page.w = w;
    page.h = h;
    page.spp = 3;
    page.bps = c.bits;
    page.photometric = 8;
    page.compression = c.compression;
    page.rowsPerStrip = c.rowsPerStrip;
    for (int y0 = 0; y0 < h; y0 += perStrip) {
      std::string raw;
      for (int y = y0; y < std::min(h, y0 + perStrip); ++y)
        for (int x = 0; x < w; ++x)
          for (int k = 0; k < 3; ++k)
            raw += c.bits == 8 ? std::string(1, char(SampleAt(x, y, k)))
                               : order.U16(uint16_t(SampleAt(x, y, k) << 8 | 0x5A));
      page.strips.push_back(c.compression == 8 ? Deflate(raw) : c.compression == 5 ? Lzw(raw) : raw);
    }
    const std::string file = Build(page);
    const std::unique_ptr<TMemoryStream> stream = StreamOf(file);
    TIEBitmap bitmap;
    TIOParamsVals params;
    std::atomic<bool> aborting{false};
    TIECodecProgress progress;
    progress.Aborting = &aborting;
    int32_t pages = 0;
    TIEMask* mask = nullptr;
    ReadTIFFStream(&bitmap, *stream, pages, params, progress, false, mask, false, false, false, false);
    delete mask;
    EXPECT_FALSE(aborting) << progress.AbortMessage();
    EXPECT_TRUE(tiffbuild::BytesOf(*stream) == file) << "the file's bytes changed";
    ExpectPixels(bitmap, w, h, [&](int x, int y) {
      uint8_t rgb[3];
      if (c.bits == 8)
        labformula::Rgb(SampleAt(x, y, 0), int8_t(SampleAt(x, y, 1)), int8_t(SampleAt(x, y, 2)), rgb);
      else
        labformula::Rgb16(uint16_t(SampleAt(x, y, 0) << 8 | 0x5A), int16_t(SampleAt(x, y, 1) << 8 | 0x5A),
                          int16_t(SampleAt(x, y, 2) << 8 | 0x5A), rgb);
      return Rgb(rgb[0], rgb[1], rgb[2]);
    });
  }
}

// ---- tiles and planes ----------------------------------------------------------------------------

std::string TileData(int tx, int ty, int tw, int tl, int spp) {
  std::string s;
  for (int y = 0; y < tl; ++y)
    for (int x = 0; x < tw; ++x)
      for (int c = 0; c < spp; ++c) s += char(SampleAt(tx * tw + x, ty * tl + y, c));
  return s;
}

TEST(TiffDecode, TilesWithEdgeTilesAndASingleTile) {
  const int w = 40, h = 20, tw = 16, tl = 16;
  for (int compression : {1, 8, 32773}) {
    SCOPED_TRACE(compression);
    Page p;
    p.w = w;
    p.h = h;
    p.spp = 3;
    p.photometric = 2;
    p.compression = compression;
    p.tileW = tw;
    p.tileL = tl;
    for (int ty = 0; ty < 2; ++ty)
      for (int tx = 0; tx < 3; ++tx) {
        const std::string raw = TileData(tx, ty, tw, tl, 3);
        p.strips.push_back(compression == 8 ? Deflate(raw) : compression == 32773 ? PackBits(raw, tw * 3) : raw);
      }
    Loaded r = Load(Build(p));
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h,
                 [](int x, int y) { return Rgb(SampleAt(x, y, 0), SampleAt(x, y, 1), SampleAt(x, y, 2)); });

    // Tile 4 alone (second row, middle) is a 16 x 16 picture of that tile.
    Loaded one = Load(Build(p), [](TIOParamsVals& v) { v.TIFFTileIndex = 4; });
    EXPECT_FALSE(one.aborted);
    ExpectPixels(*one.bitmap, tw, tl, [&](int x, int y) {
      return Rgb(SampleAt(tw + x, tl + y, 0), SampleAt(tw + x, tl + y, 1), SampleAt(tw + x, tl + y, 2));
    });
  }
}

// A Deflate strip or tile of more than a few hundred kilobytes of rows is
// inflated a band of rows at a time: the rows come back whole across the
// bands' seams, with the predictor and without, in a tile wider than the page
// (16 bits in SixteenBitPredictorOnGrey), read from memory and from a file.
// Progress counts each row once.
TEST(TiffDecode, DeflateBlocksOfManyBands) {
  const int w = 300, h = 400;  // 360,000 bytes of rows
  const std::string raw = Samples8(w, h, 3);
  const std::string deflated = Deflate(raw);
  const int tw = 320, tl = 416;  // one tile over the page
  const std::string tile = TileData(0, 0, tw, tl, 3);
  const Entry predictor = Builder(false).Short(317, {2});
  const struct {
    const char* name;
    std::string data;
    std::vector<Entry> extra;
    std::string truth;
    bool tiled;
  } cases[] = {
      {"RGB", deflated, {}, raw, false},
      {"RGB with the predictor", Deflate(Differenced(raw, w * 3, 3)), {predictor}, raw, false},
      {"RGB tile with the predictor", Deflate(Differenced(tile, tw * 3, 3)), {predictor}, raw, true},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases)
    for (bool fromFile : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (fromFile ? ", from a file" : ""));
      Page p;
      p.w = w;
      p.h = h;
      p.spp = 3;
      p.photometric = 2;
      p.compression = 8;
      p.strips = {c.data};
      p.extra = c.extra;
      if (c.tiled) {
        p.tileW = tw;
        p.tileL = tl;
      }
      Loaded r = Load(Build(p), {}, false, fromFile ? dir / "page.tif" : std::filesystem::path());
      EXPECT_FALSE(r.aborted) << r.message;
      ExpectPixels(*r.bitmap, w, h, [&](int x, int y) {
        const size_t i = size_t((y * w + x) * 3);
        return Rgb(uint8_t(c.truth[i]), uint8_t(c.truth[i + 1]), uint8_t(c.truth[i + 2]));
      });
      ASSERT_FALSE(r.percents.empty());
      EXPECT_EQ(r.percents.back(), 100);
      for (size_t i = 1; i < r.percents.size(); ++i) EXPECT_GT(r.percents[i], r.percents[i - 1]);
    }
}

TEST(TiffDecode, BilevelTilesLandOnTheirBits) {
  // Tiles 12 pixels wide do not start on a byte of the row.
  const int w = 30, h = 4, tw = 12, tl = 4;
  Page p;
  p.w = w;
  p.h = h;
  p.bps = 1;
  p.tileW = tw;
  p.tileL = tl;
  for (int tx = 0; tx < 3; ++tx) {
    std::vector<int> bits;
    for (int y = 0; y < tl; ++y)
      for (int x = 0; x < tw; ++x) bits.push_back(Black(tx * tw + x, y) ? 0 : 1);
    p.strips.push_back(Pack(bits, 1, tw));
  }
  Loaded r = Load(Build(p));
  EXPECT_FALSE(r.aborted);
  ASSERT_EQ(r.bitmap->GetWidth(), w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) EXPECT_EQ(BitOf(*r.bitmap, x, y), !Black(x, y)) << x << "," << y;
}

TEST(TiffDecode, PlanarStrips) {
  const int w = 6, h = 4, rps = 3;
  const struct {
    const char* name;
    int photometric, spp;
    std::function<TRGB(int, int)> expected;
  } cases[] = {
      {"RGB", 2, 3, [](int x, int y) { return Rgb(SampleAt(x, y, 0), SampleAt(x, y, 1), SampleAt(x, y, 2)); }},
  };
  for (const auto& c : cases) {
    for (int compression : {1, 5}) {
      SCOPED_TRACE(std::string(c.name) + " compression " + std::to_string(compression));
      Page p;
      p.w = w;
      p.h = h;
      p.spp = c.spp;
      p.photometric = c.photometric;
      p.planar = 2;
      p.rowsPerStrip = rps;
      p.compression = compression;
      for (int plane = 0; plane < c.spp; ++plane)
        for (int y0 = 0; y0 < h; y0 += rps) {
          std::string raw;
          for (int y = y0; y < std::min(h, y0 + rps); ++y)
            for (int x = 0; x < w; ++x) raw += char(SampleAt(x, y, plane));
          p.strips.push_back(compression == 5 ? Lzw(raw) : raw);
        }
      Loaded r = Load(Build(p));
      EXPECT_FALSE(r.aborted);
      ExpectPixels(*r.bitmap, w, h, c.expected);
    }
  }
  // Planar CMYK: no ink is white.
  Page k;
  k.w = 2;
  k.h = 1;
  k.spp = 4;
  k.photometric = 5;
  k.planar = 2;
  k.strips = {std::string(2, '\0'), std::string(2, '\0'), std::string(2, '\0'), std::string("\0\xFF", 2)};
  Loaded r = Load(Build(k));
  EXPECT_FALSE(r.aborted);
  EXPECT_EQ(Pixel(*r.bitmap, 0, 0), Rgb(255, 255, 255));
  EXPECT_EQ(Pixel(*r.bitmap, 1, 0), Rgb(0, 0, 0));
}

// ---- decided and sound behaviours ----------------------------------------------------------------

// A page of one 8-bit grey sample, or of 8-bit RGB (big), strips to be set.
Page GreyOrRgbPage(bool big, int w, int h) {
  Page p;
  p.w = w;
  p.h = h;
  p.spp = big ? 3 : 1;
  p.photometric = big ? 2 : 1;
  return p;
}

// Loads the page's bytes from memory and from file: refused or not as said,
// a refusal's message as refusal checks it, else the pixels those of truth
// (the page's samples, RGB when it has 3 samples).
void ExpectLoadsFromMemoryAndFile(const Page& p, const std::string& bytes, const std::string& truth, bool refused,
                                  const std::filesystem::path& file,
                                  const std::function<void(const std::string& message)>& refusal) {
  for (bool fromFile : {false, true}) {
    SCOPED_TRACE(fromFile ? "from a file" : "from memory");
    Loaded r = Load(bytes, {}, false, fromFile ? file : std::filesystem::path());
    EXPECT_EQ(r.aborted, refused) << r.message;
    if (r.aborted) {
      refusal(r.message);
      continue;
    }
    ExpectPixels(*r.bitmap, p.w, p.h, [&](int x, int y) {
      const size_t i = size_t((y * p.w + x) * p.spp);
      return p.spp == 3 ? Rgb(uint8_t(truth[i]), uint8_t(truth[i + 1]), uint8_t(truth[i + 2]))
                        : Grey(uint8_t(truth[i]));
    });
  }
}

// Strips and tiles whose data do not decode whole, and near misses that do,
// each judged as libtiff judges the same bytes (tiffinfo -D reads every
// strip): what libtiff refuses fails the load with a reason naming the block,
// from memory and from a file alike; what it reads gives the samples.
TEST(TiffDecode, DamagedBlocksAreRefusedAsLibtiffRefusesThem) {
  if (!testsupport::HaveTool("tiffinfo")) GTEST_SKIP() << "tiffinfo missing (scripts/setup installs libtiff-tools)";
  const int w = 16, h = 32;  // small: inflated whole
  const std::string raw = Samples8(w, h, 1);
  const int bw = 300, bh = 400;  // 360,000 bytes of rows: inflated a band at a time
  const std::string bigRaw = Samples8(bw, bh, 3);
  const std::string z = Deflate(raw), bigZ = Deflate(bigRaw);
  auto flipLast = [](std::string d) {
    d.back() = char(d.back() ^ 1);
    return d;
  };
  auto flipMiddle = [](std::string d) {
    for (size_t i = d.size() / 2; i < d.size() / 2 + 4; ++i) d[i] = char(d[i] ^ 0x5A);
    return d;
  };
  auto cut = [](const std::string& d, size_t keep) { return d.substr(0, keep); };
  auto strips = [&](const std::string& from, int rows, const std::function<std::string(const std::string&)>& code) {
    std::vector<std::string> out;
    for (size_t at = 0; at < from.size(); at += size_t(w * rows))
      out.push_back(code(from.substr(at, size_t(w * rows))));
    return out;
  };
  const auto deflate16 = strips(raw, 16, Deflate), lzw16 = strips(raw, 16, Lzw);
  const auto packBits8 = strips(raw, 8, [&](const std::string& r) { return PackBits(r, size_t(w)); });
  // LZW: Clear, a byte, then a code the table does not hold yet.
  const std::vector<uint8_t> codes = codectest::Bits(codectest::Code(256, 9) + codectest::Code('A', 9) +
                                                     codectest::Code(300, 9) + codectest::Code(257, 9));
  const std::string notInTable(codes.begin(), codes.end());
  auto with = [](std::vector<std::string> v, size_t i, std::string s) {
    v[i] = std::move(s);
    return v;
  };
  const struct {
    const char* name;
    int compression;
    std::vector<std::string> strips;
    int rowsPerStrip;  // 0: one strip
    bool big;          // the 300 x 400 RGB page
    bool damaged;      // what libtiff says; checked against it
    const char* why;   // in our reason, after the block's name
  } cases[] = {
      {"Deflate, sound", 8, {z}, 0, false, false, ""},
      {"Deflate, bytes after the stream's end", 8, {z + "trailing"}, 0, false, false, ""},
      {"Deflate, more data than the rows", 8, {Deflate(raw + std::string(500, 'x'))}, 0, false, false, ""},
      {"Deflate, failed data check", 8, {flipLast(z)}, 0, false, true, "strip 1 of 1: the Deflate data"},
      {"Deflate, no data check", 8, {cut(z, z.size() - 4)}, 0, false, true, "strip 1 of 1: the Deflate data are cut"},
      {"Deflate, fewer bytes than the rows",
       8,
       {Deflate(raw.substr(0, raw.size() - 40))},
       0,
       false,
       true,
       "strip 1 of 1: the Deflate data end before the rows"},
      {"Deflate, cut short", 8, {cut(z, z.size() / 2)}, 0, false, true, "strip 1 of 1: the Deflate data"},
      {"Deflate, 16-row strips, the second broken", 8, with(deflate16, 1, flipMiddle(deflate16[1])), 16, false, true,
       "strip 2 of 2: the Deflate data"},
      {"Deflate, 16-row strips, the first cut", 8, with(deflate16, 0, cut(deflate16[0], 20)), 16, false, true,
       "strip 1 of 2: the Deflate data"},
      {"Deflate banded, sound", 8, {bigZ}, 0, true, false, ""},
      {"Deflate banded, failed data check",
       8,
       {flipLast(bigZ)},
       0,
       true,
       true,
       "strip 1 of 1: the Deflate data fail their data check"},
      {"Deflate banded, no data check",
       8,
       {cut(bigZ, bigZ.size() - 4)},
       0,
       true,
       true,
       "strip 1 of 1: the Deflate data are cut short after the rows"},
      {"Deflate banded, fewer bytes than the rows",
       8,
       {Deflate(bigRaw.substr(0, bigRaw.size() * 3 / 4))},
       0,
       true,
       true,
       "strip 1 of 1: the Deflate data end before the rows"},
      {"Deflate banded, cut short",
       8,
       {cut(bigZ, bigZ.size() * 9 / 10)},
       0,
       true,
       true,
       "strip 1 of 1: the Deflate data are cut short"},
      {"Deflate banded, broken", 8, {flipMiddle(bigZ)}, 0, true, true, "strip 1 of 1: the Deflate data"},
      {"LZW, 16-row strips, sound", 5, lzw16, 16, false, false, ""},
      {"LZW, 16-row strips, a code not in the table", 5, with(lzw16, 1, notInTable), 16, false, true,
       "strip 2 of 2: the LZW data do not decode: a code that is not in the table"},
      {"LZW, one strip cut short",
       5,
       {cut(Lzw(raw), Lzw(raw).size() / 2)},
       0,
       false,
       true,
       "strip 1 of 1: the LZW data do not decode: the data end before the rows do"},
      {"LZW, fewer rows",
       5,
       {Lzw(raw.substr(0, raw.size() - 40))},
       0,
       false,
       true,
       "strip 1 of 1: the LZW data do not decode: the data end before the rows do"},
      {"PackBits, 8-row strips, sound", 32773, packBits8, 8, false, false, ""},
      {"PackBits, 8-row strips, the third cut short", 32773, with(packBits8, 2, cut(packBits8[2], 30)), 8, false, true,
       "strip 3 of 4: the PackBits data end before the rows do"},
      {"PackBits, one strip cut inside a run",
       32773,
       {cut(PackBits(raw, size_t(w)), size_t(w) * 5 + 9)},
       0,
       false,
       true,
       "strip 1 of 1: the PackBits data end before the rows do"},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = GreyOrRgbPage(c.big, c.big ? bw : w, c.big ? bh : h);
    p.compression = c.compression;
    p.rowsPerStrip = c.rowsPerStrip;
    p.strips = c.strips;
    const std::string bytes = Build(p);
    const std::filesystem::path file = dir / "page.tif";
    testsupport::WriteFileBytes(file, bytes);
    const bool libtiffRefuses =
        !testsupport::RunSucceeds("tiffinfo -D " + testsupport::ShellQuote(file.string()) + " >/dev/null 2>&1");
    EXPECT_EQ(libtiffRefuses, c.damaged) << "libtiff's verdict";
    ExpectLoadsFromMemoryAndFile(p, bytes, c.big ? bigRaw : raw, libtiffRefuses, dir / "again.tif",
                                 [&](const std::string& message) {
                                   EXPECT_NE(message.find(std::string("TIFF: ") + c.why), std::string::npos) << message;
                                 });
  }
}

// Deflate data that go on past a strip's rows are still inflated to their
// end and checked there: damage inside a Deflate block often makes it
// inflate to more bytes than it held, which libtiff, stopping at the rows,
// does not see. Only data going on for more than a megabyte past the rows
// are taken unchecked, as libtiff takes them.
TEST(TiffDecode, DeflateDataPastTheRowsAreCheckedToTheirEnd) {
  const int w = 16, h = 32, bw = 300, bh = 400;
  const std::string raw = Samples8(w, h, 1), bigRaw = Samples8(bw, bh, 3);
  auto flipCheck = [](std::string d) {
    d.back() = char(d.back() ^ 1);
    return d;
  };
  const std::string more(500, 'x'), farMore(size_t(3) << 20, 'x');
  const struct {
    const char* name;
    bool big;
    std::string strip;
    bool refused;
  } cases[] = {
      {"past the rows, sound", false, Deflate(raw + more), false},
      {"past the rows, failed data check", false, flipCheck(Deflate(raw + more)), true},
      {"far past the rows, failed data check", false, flipCheck(Deflate(raw + farMore)), false},
      {"banded, past the rows, sound", true, Deflate(bigRaw + more), false},
      {"banded, past the rows, failed data check", true, flipCheck(Deflate(bigRaw + more)), true},
      {"banded, far past the rows, failed data check", true, flipCheck(Deflate(bigRaw + farMore)), false},
  };
  testsupport::TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = GreyOrRgbPage(c.big, c.big ? bw : w, c.big ? bh : h);
    p.compression = 8;
    p.strips = {c.strip};
    const std::string bytes = Build(p);
    ExpectLoadsFromMemoryAndFile(p, bytes, c.big ? bigRaw : raw, c.refused, dir / "page.tif",
                                 [](const std::string& message) {
                                   EXPECT_EQ(message.rfind("TIFF: strip 1 of 1: the Deflate data", 0), 0u) << message;
                                 });
  }
}

// A JPEG strip of a page with shared tables whose data the JPEG reader
// refuses fails the page, as libtiff refuses it, rather than leaving the
// strip blank in a picture that looks sound.
TEST(TiffDecode, AJpegStripThatDoesNotDecodeFailsThePage) {
  for (const char* tool : {"tiffcp", "tiffdump", "tiffinfo"})
    if (!testsupport::HaveTool(tool)) GTEST_SKIP() << tool << " missing (scripts/setup installs libtiff-tools)";
  Page p;
  p.w = 64;
  p.h = 32;
  p.spp = 3;
  p.photometric = 2;
  p.strips = {Samples8(p.w, p.h, 3)};
  testsupport::TempDir dir;
  const std::string plain = testsupport::ShellQuote(dir.Write("plain.tif", Build(p)).string());
  const std::string jpeg = testsupport::ShellQuote((dir / "jpeg.tif").string());
  ASSERT_TRUE(testsupport::RunSucceeds("tiffcp -c jpeg -r 16 " + plain + " " + jpeg));
  std::string bytes = testsupport::ReadFileBytes(dir / "jpeg.tif");
  const std::string dump = testsupport::RunCommand("tiffdump " + jpeg);
  ASSERT_NE(dump.find("JPEGTables (347)"), std::string::npos) << dump;
  // "StripOffsets (273) LONG (4) 2<8 140>"
  const size_t tag = dump.find("StripOffsets (273)");
  ASSERT_NE(tag, std::string::npos) << dump;
  const size_t second = dump.find(' ', dump.find('<', tag));
  ASSERT_NE(second, std::string::npos) << dump;
  const size_t at = std::stoul(dump.substr(second + 1));
  ASSERT_LT(at + 1, bytes.size());
  Loaded sound = Load(bytes);
  ASSERT_FALSE(sound.aborted) << sound.message;
  EXPECT_EQ(sound.bitmap->GetHeight(), p.h);
  // The second strip no longer starts as JPEG data do.
  bytes[at] = bytes[at + 1] = 0;
  testsupport::WriteFileBytes(dir / "broken.tif", bytes);
  EXPECT_FALSE(testsupport::RunSucceeds("tiffinfo -D " + testsupport::ShellQuote((dir / "broken.tif").string()) +
                                        " >/dev/null 2>&1"))
      << "libtiff's verdict";
  Loaded r = Load(bytes);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.message.rfind("TIFF: strip 2 of 2: the JPEG data do not decode", 0), 0u) << r.message;
}

// An uncompressed strip whose rows run past the end of the file is refused,
// as libtiff refuses it; one whose byte count is too small while the file
// holds its rows is read whole (UncompressedStripsWithOddByteCounts).
TEST(TiffDecode, UncompressedRowsPastTheFileAreRefused) {
  const int w = 4, h = 4;
  Page p;
  p.w = w;
  p.h = h;
  p.strips = {Samples8(w, h, 1).substr(0, 10)};
  p.stripLast = true;
  const std::string bytes = Build(p);
  if (testsupport::HaveTool("tiffinfo")) {
    testsupport::TempDir dir;
    testsupport::WriteFileBytes(dir / "cut.tif", bytes);
    EXPECT_FALSE(testsupport::RunSucceeds("tiffinfo -D " + testsupport::ShellQuote((dir / "cut.tif").string()) +
                                          " >/dev/null 2>&1"));
  }
  Loaded r = Load(bytes);
  EXPECT_TRUE(r.aborted);
  EXPECT_EQ(r.message, "TIFF: strip 1 of 1: the rows run past the end of the file");
}

TEST(TiffDecode, UncompressedStripsWithOddByteCounts) {
  const int w = 4, h = 3;
  const std::string raw = Samples8(w, h, 1);
  // A byte count of 0 reads to the end of the stream; one too small still reads the whole rows.
  for (uint32_t count : {0u, 5u}) {
    SCOPED_TRACE(count);
    Builder b(false);
    const uint32_t at = b.Append(raw);
    b.SetFirstIFD(b.AddIFD({b.Long(256, {uint32_t(w)}), b.Long(257, {uint32_t(h)}), b.Short(258, {8}),
                            b.Short(262, {1}), b.Long(273, {at}), b.Long(279, {count})}));
    Loaded r = Load(b.Bytes());
    EXPECT_FALSE(r.aborted);
    ExpectPixels(*r.bitmap, w, h, [](int x, int y) { return Grey(SampleAt(x, y, 0)); });
  }
}

TEST(TiffDecode, BadInputEndsInTheAbortFlagOrPartialRows) {
  // An 8 x 8 RGB page, changed by each case.
  auto base = [] {
    Page p;
    p.w = 8;
    p.h = 8;
    p.spp = 3;
    p.photometric = 2;
    p.strips = {Samples8(8, 8, 3)};
    return p;
  };
  // The same page with its one strip's offset and byte count given outright.
  auto stripAt = [](uint32_t offset, uint32_t count) {
    Builder t(false);
    const uint32_t at = t.Append(Samples8(8, 8, 3));
    t.SetFirstIFD(t.AddIFD({t.Long(256, {8}), t.Long(257, {8}), t.Short(258, {8, 8, 8}), t.Short(262, {2}),
                            t.Short(277, {3}), t.Long(273, {offset ? offset : at}), t.Long(279, {count})}));
    return t.Bytes();
  };
  const struct {
    const char* name;
    std::function<std::string(Page&)> make;
    bool mustAbort;
  } cases[] = {
      {"truncated LZW strip",
       [](Page& p) {
         p.compression = 5;
         p.strips = {Lzw(Samples8(8, 8, 3)).substr(0, 20)};
         return Build(p);
       },
       true},
      {"truncated PackBits strip",
       [](Page& p) {
         p.compression = 32773;
         p.strips = {"\x7F\x01\x02"};
         return Build(p);
       },
       true},
      {"truncated G4 strip",
       [](Page& p) {
         p.bps = 1;
         p.spp = 1;
         p.compression = 4;
         p.strips = {FaxStrip(4, 0, 8, 8).substr(0, 2)};
         return Build(p);
       },
       false},
      {"truncated JPEG strip",
       [](Page& p) {
         p.compression = 7;
         p.strips = {"\xFF\xD8\xFF\xDB\x00\x43"};
         return Build(p);
       },
       true},
      {"truncated tile",
       [](Page& p) {
         p.tileW = 16;
         p.tileL = 16;
         p.compression = 8;
         p.strips = {Deflate(std::string(768, 'x')).substr(0, 9)};
         return Build(p);
       },
       true},
      {"offset past the end", [&](Page&) { return stripAt(100000, 192); }, true},
      {"byte count past the end", [&](Page&) { return stripAt(0, 100000); }, true},
      {"fewer byte counts than offsets",
       [](Page& p) {
         p.rowsPerStrip = 4;
         p.strips = {Samples8(8, 4, 3), Samples8(8, 4, 3)};
         p.noByteCounts = true;
         p.extra = {Builder(false).Long(279, {96})};
         return Build(p);
       },
       true},
      {"tile width 0",
       [](Page& p) {
         p.extra = {Builder(false).Long(322, {0}), Builder(false).Long(323, {16})};
         return Build(p);
       },
       true},
      {"tiles not a multiple of 16",
       [](Page& p) {
         p.tileW = 5;
         p.tileL = 3;
         p.strips = std::vector<std::string>(6, std::string(45, 'x'));
         return Build(p);
       },
       false},
      {"enormous tiles",
       [](Page& p) {
         p.tileW = 1 << 20;
         p.tileL = 1 << 20;
         p.strips = {std::string(64, 'x')};
         return Build(p);
       },
       true},
      {"bits per sample 0",
       [](Page& p) {
         p.bps = 0;
         return Build(p);
       },
       true},
      {"bits per sample 33",
       [](Page& p) {
         p.bps = 33;
         return Build(p);
       },
       true},
      {"samples per pixel 0",
       [](Page& p) {
         p.spp = 0;
         return Build(p);
       },
       true},
      {"samples per pixel 100",
       [](Page& p) {
         p.spp = 100;
         return Build(p);
       },
       false},
      {"samples per pixel 100, planar",
       [](Page& p) {
         p.spp = 100;
         p.planar = 2;
         return Build(p);
       },
       true},
      {"eleven planes",
       [](Page& p) {
         p.spp = 11;
         p.planar = 2;
         p.strips = std::vector<std::string>(11, std::string(64, 'x'));
         return Build(p);
       },
       true},
      {"planar page with fewer strips than planes",
       [](Page& p) {
         p.planar = 2;
         p.strips = {std::string(64, 'x'), std::string(64, 'y')};
         return Build(p);
       },
       true},
      {"a page larger than memory allows",
       [](Page& p) {
         p.w = 1 << 20;
         p.h = 1 << 20;
         p.compression = 8;
         p.strips = {Deflate(std::string(4096, 'x'))};
         return Build(p);
       },
       true},
      {"rows too long to hold",
       [](Page& p) {
         p.w = 1 << 30;
         p.h = 1;
         p.strips = {std::string(64, 'x')};
         return Build(p);
       },
       true},
      {"YCbCr subsampling 0",
       [](Page& p) {
         p.photometric = 6;
         p.extra = {Builder(false).Short(530, {0, 0})};
         return Build(p);
       },
       false},
      {"unknown compression",
       [](Page& p) {
         p.compression = 34712;
         return Build(p);
       },
       true},
      {"LZMA compression",
       [](Page& p) {
         p.compression = 34925;
         return Build(p);
       },
       true},
      {"WebP compression",
       [](Page& p) {
         p.compression = 50001;
         return Build(p);
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page p = base();
    Loaded r = Load(c.make(p));
    if (c.mustAbort) EXPECT_TRUE(r.aborted);
  }
}

TEST(TiffDecode, AutoOrientationTurnsThePageUpright) {
  // 3 x 2, orientation 6 (the stored rows are the picture turned left): upright it is 2 x 3.
  Page p;
  p.w = 3;
  p.h = 2;
  p.strips = {Samples8(3, 2, 1)};
  p.extra = {Builder(false).Short(274, {6})};
  Loaded kept = Load(Build(p));
  EXPECT_EQ(kept.bitmap->GetWidth(), 3);
  Loaded r = Load(Build(p), [](TIOParamsVals& v) { v.AutoOrientation = true; });
  ASSERT_EQ(r.bitmap->GetWidth(), 2);
  ASSERT_EQ(r.bitmap->GetHeight(), 3);
  // Orientation 6: stored row 0 becomes the right-hand column, top to bottom.
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*r.bitmap, 1, x), Grey(SampleAt(x, 0, 0)));
  for (int x = 0; x < 3; ++x) EXPECT_EQ(Pixel(*r.bitmap, 0, x), Grey(SampleAt(x, 1, 0)));
}

}  // namespace
