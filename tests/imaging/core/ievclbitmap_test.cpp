/*
 * Tests how images move between TIEBitmap, the platform's TBitmap and TIEMask, and how they are
 * drawn on a canvas. Sources are mostly filled with a pattern that depends on position and
 * channel, so a shifted row or swapped channel shows up as a mismatch. A typical test runs one
 * conversion or drawing call and compares the pixels with values worked out in the test, or with a
 * second route such as Assign or _ResampleEx. Drawing tests read back from a white 24-bit surface,
 * where the pixels outside the target must still be 255.
 */
#include "imaging/core/ievclbitmap.h"

#include "imaging/core/ieresample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>

#include "imaging/core/ieconvert.h"
#include "imaging/core/iedebuglog.h"
#include "imaging/core/iedib.h"
#include "imaging/core/iemask.h"
#include "platform/rtl/exceptions.h"
#include "platform/vcl/graphics.h"
#include "tests/support/testsupport.h"

namespace {

// The sum wraps to a byte: x = 3, y = 2, c = 1 gives 111 + 22 + 71 + 1 = 205, while x = 7 with y =
// 0 and c = 0 gives 266, stored as 10.
uint8_t Pattern(int32_t x, int32_t y, int32_t c) { return uint8_t(x * 37 + y * 11 + c * 71 + (x ^ y)); }

// Counts the bytes that hold pixels, without the padding at the row's end, so that comparisons
// leave the padding out. 13 pixels take 2 bytes at 1 bit and 39 at 24 bits. For the formats not
// listed the result is 0, and then nothing is filled or compared.
int32_t PixelBytes(TIEPixelFormat f, int32_t width) {
  switch (f) {
    case ie1g: return (width + 7) / 8;
    case ie8p: case ie8g: return width;
    case ie24RGB: return width * 3;
    case ie32RGB: return width * 4;
    default: return 0;
  }
}

// Fills every pixel byte of the image with a pattern; 1-bit rows are masked to the width.
void FillPattern(TIEBitmap& b) {
  const int32_t n = PixelBytes(b.GetPixelFormat(), b.GetWidth());
  for (int32_t y = 0; y < b.GetHeight(); ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t i = 0; i < n; ++i) row[i] = Pattern(i, y, 0);
    // With a width of 13 the last byte holds 5 pixels: 0xFF shifted by 3 gives the mask 0xF8,
    // which clears the 3 unused low bits.
    if (b.GetPixelFormat() == ie1g && b.GetWidth() % 8)
      row[n - 1] &= uint8_t(0xFF << (8 - b.GetWidth() % 8));
  }
}

struct RoundTripCase {
  TIEPixelFormat format;
  TPixelFormat platform;
  TIEPixelFormat back;  // pf8bit always comes back as ie8p
};

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Copies an image to a platform bitmap and back, then compares the rows. The width of 13 leaves
// unused bits in 1-bit rows and, in the 8-bit and 24-bit formats, rows that do not end on a 4-byte
// boundary.
TEST_P(RoundTrip, KeepsPixelsAndColours) {
  const RoundTripCase c = GetParam();
  auto src = TIEBitmap::CreateSized(13, 5, c.format);
  ASSERT_TRUE(src);
  FillPattern(*src);
  if (c.format == ie8p)
    for (int32_t i = 0; i < 256; ++i) src->SetPaletteColor(i, TRGB{uint8_t(i), uint8_t(255 - i), uint8_t(i * 3)});
  TBitmap bmp;
  IECopyToTBitmap(*src, bmp);
  EXPECT_EQ(bmp.PixelFormat(), c.platform);
  EXPECT_EQ(bmp.Width(), 13);
  EXPECT_EQ(bmp.Height(), 5);
  if (c.format == ie1g) {
    EXPECT_TRUE(bmp.Monochrome());
  }

  TIEBitmap back;
  // The flag is set beforehand so that the check below proves the copy clears it.
  back.SetFullyOpaque(true);
  IECopyFromTBitmap(back, bmp);
  ASSERT_EQ(back.GetPixelFormat(), c.back);
  EXPECT_FALSE(back.FullyOpaque());
  ASSERT_EQ(back.GetWidth(), 13);
  ASSERT_EQ(back.GetHeight(), 5);
  const int32_t n = PixelBytes(c.format, 13);
  for (int32_t y = 0; y < 5; ++y)
    EXPECT_EQ(std::memcmp(back.GetScanline(y), src->GetScanline(y), size_t(n)), 0) << "row " << y;
  // Steps of 17 check 16 entries and reach both ends, 0 and 255.
  if (c.back == ie8p)
    for (int32_t i = 0; i < 256; i += 17) {
      // A gray source has no palette to compare with; it must come back with a gray ramp, entry i
      // being (i, i, i).
      const TRGB want = c.format == ie8g ? TRGB{uint8_t(i), uint8_t(i), uint8_t(i)} : src->GetPaletteColor(i);
      const TRGB got = back.GetPaletteColor(i);
      EXPECT_EQ(got.r, want.r);
      EXPECT_EQ(got.g, want.g);
      EXPECT_EQ(got.b, want.b);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, RoundTrip,
                         ::testing::Values(RoundTripCase{ie1g, pf1bit, ie1g}, RoundTripCase{ie8p, pf8bit, ie8p},
                                           RoundTripCase{ie8g, pf8bit, ie8p},
                                           RoundTripCase{ie24RGB, pf24bit, ie24RGB},
                                           RoundTripCase{ie32RGB, pf32bit, ie32RGB}));

// Only the upper 8 bits are kept, without rounding: 0x00FF becomes 0, not 1. The identity gray
// ramp in the colour table then makes index 0x12 show as level 0x12.
TEST(CopyToTBitmap, SixteenBitGrayKeepsTheHighByte) {
  auto src = TIEBitmap::CreateSized(3, 2, ie16g);
  const uint16_t samples[3] = {0x1234, 0xFF01, 0x00FF};
  for (int32_t y = 0; y < 2; ++y) std::memcpy(src->GetScanline(y), samples, sizeof samples);
  TBitmap bmp;
  IECopyToTBitmap(*src, bmp);
  ASSERT_EQ(bmp.PixelFormat(), pf8bit);
  for (int32_t y = 0; y < 2; ++y) {
    const auto* row = static_cast<const uint8_t*>(bmp.ScanLine(y));
    EXPECT_EQ(row[0], 0x12);
    EXPECT_EQ(row[1], 0xFF);
    EXPECT_EQ(row[2], 0x00);
  }
  EXPECT_EQ(bmp.ColorTable()[0x12].rgbGreen, 0x12);
}

TEST(CopyToTBitmap, FloatGrayIsTruncatedAndClamped) {
  const float samples[5] = {0.5f, 1.0f, 0.999f, 2.0f, -1.0f};
  auto src = TIEBitmap::CreateSized(5, 1, ie32f);
  std::memcpy(src->GetScanline(0), samples, sizeof samples);
  TBitmap bmp;
  IECopyToTBitmap(*src, bmp);
  const auto* row = static_cast<const uint8_t*>(bmp.ScanLine(0));
  // 0.5 * 255 is 127.5 and must give 127; 0.999 * 255 is about 254.7 and must give 254.
  EXPECT_EQ(row[0], uint8_t(std::trunc(0.5 * 255)));
  EXPECT_EQ(row[1], 255);
  EXPECT_EQ(row[2], uint8_t(std::trunc(double(0.999f) * 255)));
  EXPECT_EQ(row[3], 255);  // out of range: clamped instead of wrapping
  EXPECT_EQ(row[4], 0);
}

TEST(CopyToTBitmap, FormatsWithoutPlatformCounterpartRaise) {
  const std::pair<TIEPixelFormat, std::string> cases[] = {{ieCMYK, "CMYK to TBitmap not supported"},
                                                          {ieRGB48, "RGB48 to TBitmap not supported"},
                                                          {ieCIELab, "CIELab to TBitmap not supported"}};
  for (const auto& [format, text] : cases) {
    auto src = TIEBitmap::CreateSized(2, 2, format);
    TBitmap bmp;
    try {
      IECopyToTBitmap(*src, bmp);
      // Reached only when the copy raises nothing; the failure then names the text that was
      // expected.
      ADD_FAILURE() << text;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), text);
    }
  }
}

// Checks how 5-bit and 6-bit channels widen to bytes. Both 0x8410 in 5-6-5 and 0x4210 in 5-5-5
// hold the middle value of each channel and must give 128 three times.
TEST(CopyFromTBitmap, SixteenAndFifteenBitWordsExpandToBytes) {
  struct Case {
    TPixelFormat pf;
    uint16_t word;
  };
  const Case cases[] = {{pf16bit, 0xFFFF}, {pf16bit, 0x8410}, {pf16bit, 0x07E0},
                        {pf15bit, 0x7FFF}, {pf15bit, 0x4210}, {pf15bit, 0x03E0}};
  for (const Case& c : cases) {
    TBitmap bmp(2, 1);
    bmp.SetPixelFormat(c.pf);
    auto* row = static_cast<uint8_t*>(bmp.ScanLine(0));
    // The word goes into the second pixel, low byte first, so the reader must also step 2 bytes
    // per pixel. The result is then read 3 bytes into the 24-bit row.
    row[2] = uint8_t(c.word);
    row[3] = uint8_t(c.word >> 8);
    TIEBitmap b;
    IECopyFromTBitmap(b, bmp);
    ASSERT_EQ(b.GetPixelFormat(), ie24RGB);
    const auto* px = static_cast<const uint8_t*>(b.GetScanline(0)) + 3;
    const uint32_t w = c.word;
    // Channels are scaled by a plain multiplication, with no low bits filled in: the largest 5-bit
    // value 31 gives 248, not 255, and the largest 6-bit value 63 gives 252.
    const int red = c.pf == pf16bit ? int(w >> 11) * 8 : int((w >> 10) & 31) * 8;
    const int green = c.pf == pf16bit ? int((w >> 5) & 63) * 4 : int((w >> 5) & 31) * 8;
    const int blue = int(w & 31) * 8;
    EXPECT_EQ(px[2], red) << std::hex << w;
    EXPECT_EQ(px[1], green) << std::hex << w;
    EXPECT_EQ(px[0], blue) << std::hex << w;
  }
  // The documented example.
  TBitmap bmp(1, 1);
  bmp.SetPixelFormat(pf16bit);
  std::memset(bmp.ScanLine(0), 0xFF, 2);
  TIEBitmap b;
  IECopyFromTBitmap(b, bmp);
  const auto* px = static_cast<const uint8_t*>(b.GetScanline(0));
  EXPECT_EQ(px[2], 248);
  EXPECT_EQ(px[1], 252);
  EXPECT_EQ(px[0], 248);
}

// Pixels packed two or eight to a byte must each become one byte that holds the palette index,
// with the colour table carried over.
TEST(CopyFromTBitmap, FourBitNibblesAndColouredOneBitBecomePaletteIndices) {
  TBitmap four(5, 2);
  four.SetPixelFormat(pf4bit);
  std::vector<win::RGBQUAD> table(16);
  // RGBQUAD lists blue, green, red: entry 5 is 80, 5, 250, which the palette checks below expect.
  for (int i = 0; i < 16; ++i) table[size_t(i)] = win::RGBQUAD{uint8_t(i * 16), uint8_t(i), uint8_t(255 - i), 0};
  four.SetColorTable(table);
  for (int32_t y = 0; y < 2; ++y) {
    auto* row = static_cast<uint8_t*>(four.ScanLine(y));
    // The high nibble is the left pixel. Row 0 starts with 0x1F, giving 1 and 15, and row 1 with
    // 0x20, giving 2 and 0, so rows taken in the wrong order would show.
    row[0] = uint8_t(0x1F + y);
    row[1] = 0xA3;
    // The width is odd, so only the high nibble 7 of the third byte is a pixel.
    row[2] = 0x70;
  }
  TIEBitmap b;
  IECopyFromTBitmap(b, four);
  ASSERT_EQ(b.GetPixelFormat(), ie8p);
  for (int32_t y = 0; y < 2; ++y) {
    const auto* row = static_cast<const uint8_t*>(b.GetScanline(y));
    const uint8_t first = uint8_t(0x1F + y);
    const uint8_t want[5] = {uint8_t(first >> 4), uint8_t(first & 15), 0xA, 0x3, 0x7};
    for (int x = 0; x < 5; ++x) EXPECT_EQ(row[x], want[x]) << x << "," << y;
  }
  EXPECT_EQ(b.GetPaletteColor(5).b, 80);
  EXPECT_EQ(b.GetPaletteColor(5).g, 5);
  EXPECT_EQ(b.GetPaletteColor(5).r, 250);

  TBitmap one(10, 1);
  one.SetPixelFormat(pf1bit);
  one.SetColorTable({win::RGBQUAD{10, 20, 30, 0}, win::RGBQUAD{200, 100, 50, 0}});
  one.SetMonochrome(false);
  if (one.Monochrome()) GTEST_SKIP() << "the platform bitmap keeps a coloured 1-bit table monochrome";
  auto* row = static_cast<uint8_t*>(one.ScanLine(0));
  // The leftmost pixel is the highest bit: 0xA5 gives 1, 0, 1, 0, 0, 1, 0, 1, and the top two bits
  // of 0x40 give 0, 1 for pixels 8 and 9.
  row[0] = 0xA5;
  row[1] = 0x40;
  TIEBitmap c;
  IECopyFromTBitmap(c, one);
  ASSERT_EQ(c.GetPixelFormat(), ie8p);
  const auto* idx = static_cast<const uint8_t*>(c.GetScanline(0));
  for (int x = 0; x < 10; ++x) EXPECT_EQ(idx[x], (row[x / 8] >> (7 - x % 8)) & 1) << x;
  EXPECT_EQ(c.GetPaletteColor(1).r, 50);
  EXPECT_EQ(c.GetPaletteColor(0).b, 10);
}

// Assign must take a platform bitmap too. Four pixels of 3 bytes make rows of 12 bytes, so the
// whole row can be compared.
TEST(CopyFromTBitmap, AssignCopiesPlatformBitmaps) {
  TBitmap bmp(4, 3);
  bmp.SetPixelFormat(pf24bit);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t i = 0; i < 12; ++i) static_cast<uint8_t*>(bmp.ScanLine(y))[i] = Pattern(i, y, 2);
  TIEBitmap b;
  b.Assign(&bmp);
  ASSERT_EQ(b.GetPixelFormat(), ie24RGB);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(b.GetScanline(y), bmp.ScanLine(y), 12), 0);
}

// When the destination wraps a platform bitmap, an 8-bit source is itself switched to 24 bits by
// the copy, so a caller must expect its source to change. The wrapped 1 x 1 bitmap takes the
// source's size.
TEST(CopyFromTBitmap, IntoPlatformLocationSwitchesOtherFormatsTo24Bit) {
  TBitmap src(3, 2);
  src.SetPixelFormat(pf8bit);
  std::vector<win::RGBQUAD> table(256);
  for (int i = 0; i < 256; ++i) table[size_t(i)] = win::RGBQUAD{uint8_t(i), uint8_t(i / 2), uint8_t(255 - i), 0};
  src.SetColorTable(table);
  static_cast<uint8_t*>(src.ScanLine(1))[2] = 40;

  TBitmap target(1, 1);
  target.SetPixelFormat(pf24bit);
  TIEBitmap b;
  b.EncapsulateTBitmap(&target, true);
  ASSERT_EQ(b.Location(), ieTBitmap);
  IECopyFromTBitmap(b, src);
  EXPECT_EQ(src.PixelFormat(), pf24bit);
  EXPECT_EQ(b.GetPixelFormat(), ie24RGB);
  ASSERT_EQ(b.GetWidth(), 3);
  ASSERT_EQ(b.GetHeight(), 2);
  // Pixel 2 starts at byte 6. Its index 40 stands for blue 40, green 40 / 2 = 20 and red 255 - 40
  // = 215.
  const auto* px = static_cast<const uint8_t*>(b.GetScanline(1)) + 6;
  EXPECT_EQ(px[0], 40);
  EXPECT_EQ(px[1], 20);
  EXPECT_EQ(px[2], 215);
}

// The wrapper uses the caller's bitmap but does not own it: once the wrapper is gone, the bitmap
// must still have its size.
TEST(EncapsulateTBitmap, TwentyFourBitBitmapIsUsedInPlace) {
  TBitmap bmp(4, 4);
  bmp.SetPixelFormat(pf24bit);
  {
    TIEBitmap b;
    b.EncapsulateTBitmap(&bmp, true);
    EXPECT_EQ(b.GetPixelFormat(), ie24RGB);
    EXPECT_EQ(b.Location(), ieTBitmap);
  }
  EXPECT_EQ(bmp.Width(), 4);
}

// ---- handing an image over ----

struct TakeImageCase {
  const char* name;
  TIELocation sourceLocation;
  TIEPixelFormat format;
  bool sourceAlpha;
  bool handedOver;  // the destination's wrapped platform bitmap ends up with the source's image
};

class TakeImage : public ::testing::TestWithParam<TakeImageCase> {};

// The destination wraps a platform bitmap it does not own (as the view's
// layer 0 does) and holds an older image of another size; the result must
// be what Assign gives, with the source left empty either way.
TEST_P(TakeImage, GivesTheAssignResultAndEmptiesTheSource) {
  const TakeImageCase& c = GetParam();
  const int32_t w = 7, h = 5;
  // Runs twice to make two equal images, because one is emptied by TakeImageFrom and the other is
  // needed for Assign, which gives the expected result.
  auto makeSource = [&](TIEBitmap& b) {
    b.SetLocation(c.sourceLocation);
    ASSERT_TRUE(b.Allocate(w, h, c.format));
    FillPattern(b);
    if (c.sourceAlpha) {
      TIEBitmap* a = b.GetAlphaChannel();
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) static_cast<uint8_t*>(a->GetScanline(y))[x] = uint8_t(x * 30 + y);
    }
  };
  TIEBitmap source, twin;
  makeSource(source);
  makeSource(twin);
  ASSERT_EQ(source.Location(), c.sourceLocation);

  TBitmap wrapped(3, 9);
  wrapped.SetPixelFormat(pf24bit);
  TIEBitmap dest;
  dest.EncapsulateTBitmap(&wrapped, true);
  dest.GetAlphaChannel();  // an alpha channel of its own must not survive
  TIEBitmap expected;
  expected.EncapsulateTBitmap(new TBitmap(3, 9), true);
  expected.Assign(&twin);

  // Taken before the call, since the source is empty afterwards. Comparing this address with the
  // platform bitmap's first row tells a handover from a copy.
  const void* sourceRow0 = source.GetScanline(0);
  dest.TakeImageFrom(source);

  EXPECT_TRUE(source.IsEmpty());
  // The destination must go on wrapping the same bitmap object, because its owner holds a pointer
  // to that object.
  EXPECT_EQ(dest.VclBitmap(), &wrapped);
  ASSERT_EQ(dest.GetWidth(), w);
  ASSERT_EQ(dest.GetHeight(), h);
  EXPECT_EQ(dest.GetPixelFormat(), expected.GetPixelFormat());
  EXPECT_EQ(dest.HasAlphaChannel(), c.sourceAlpha);
  const int32_t n = PixelBytes(expected.GetPixelFormat(), w);
  for (int32_t y = 0; y < h; ++y) {
    EXPECT_EQ(std::memcmp(dest.GetScanline(y), expected.GetScanline(y), size_t(n)), 0) << "row " << y;
    // Reads through the platform bitmap itself, so the result must have reached the wrapped object
    // and not just the destination.
    EXPECT_EQ(std::memcmp(wrapped.ScanLine(y), expected.GetScanline(y), size_t(n)), 0) << "platform row " << y;
    if (c.sourceAlpha)
      EXPECT_EQ(std::memcmp(dest.GetAlphaChannel()->GetScanline(y), expected.GetAlphaChannel()->GetScanline(y),
                            size_t(w)),
                0);
  }
  // Handed over: the very pixels the source held, not a copy of them.
  EXPECT_EQ(wrapped.ScanLine(0) == sourceRow0, c.handedOver);
  // The pointer is fetched before FreeImage. The test made this bitmap with new and wrapped it
  // without giving up ownership, so it also deletes it.
  TBitmap* expectedPlatform = expected.VclBitmap();
  expected.FreeImage(true);
  delete expectedPlatform;
}

// A handover is expected only for a 24-bit platform image without alpha. An alpha channel, memory
// storage or gray pixels must each lead to different pixel storage with equal content. The last
// argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, TakeImage,
    ::testing::Values(TakeImageCase{"PlatformColour", ieTBitmap, ie24RGB, false, true},
                      TakeImageCase{"PlatformColourWithAlpha", ieTBitmap, ie24RGB, true, false},
                      TakeImageCase{"MemoryColour", ieMemory, ie24RGB, false, false},
                      TakeImageCase{"MemoryGray", ieMemory, ie8g, false, false}),
    [](const ::testing::TestParamInfo<TakeImageCase>& info) { return std::string(info.param.name); });

// ---- canvas output ----

// A white 24-bit canvas to draw on.
struct Surface {
  TBitmap bmp;
  explicit Surface(int32_t w, int32_t h) : bmp(w, h) {
    bmp.SetPixelFormat(pf24bit);
    for (int32_t y = 0; y < h; ++y) std::memset(bmp.ScanLine(y), 0xFF, size_t(w) * 3);
  }
  // The bytes lie in memory as blue, green, red, and TRGB lists its members in the same order, so
  // channels 0, 1 and 2 of Pattern match b, g and r.
  TRGB At(int32_t x, int32_t y) {
    const auto* p = static_cast<const uint8_t*>(bmp.ScanLine(y)) + 3 * x;
    return TRGB{p[0], p[1], p[2]};
  }
};

std::unique_ptr<TIEBitmap> ColourImage(int32_t w, int32_t h) {
  auto b = TIEBitmap::CreateSized(w, h, ie24RGB);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      for (int32_t c = 0; c < 3; ++c) static_cast<uint8_t*>(b->GetScanline(y))[3 * x + c] = Pattern(x, y, c);
  return b;
}

struct StretchCase {
  int32_t x, y, w, h;  // destination; a whole multiple of the 3 x 2 image, so every nearest-pixel rule agrees
};

class RenderToCanvas : public ::testing::TestWithParam<StretchCase> {};

// Compares the whole surface, so the target's offset and its right and bottom edges are checked
// along with the stretch.
TEST_P(RenderToCanvas, NearestPixelStretchAtOffset) {
  const StretchCase c = GetParam();
  auto img = ColourImage(3, 2);
  Surface s(20, 16);
  IERenderToCanvas(*img, *s.bmp.Canvas(), c.x, c.y, c.w, c.h, rfNone, 1.0);
  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      const TRGB got = s.At(x, y);
      const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
      TRGB want{255, 255, 255};
      if (inside) {
        // Each source pixel covers an equal block. With the target at 2, 3 and sized 9 x 8, the
        // pixel at 7, 8 maps to column 5 * 3 / 9 = 1 and row 5 * 2 / 8 = 1.
        const int32_t sx = (x - c.x) * 3 / c.w, sy = (y - c.y) * 2 / c.h;
        want = TRGB{Pattern(sx, sy, 0), Pattern(sx, sy, 1), Pattern(sx, sy, 2)};
      }
      ASSERT_EQ(got.b, want.b) << x << "," << y;
      ASSERT_EQ(got.g, want.g) << x << "," << y;
      ASSERT_EQ(got.r, want.r) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Placements, RenderToCanvas,
                         ::testing::Values(StretchCase{0, 0, 3, 2}, StretchCase{5, 4, 3, 2}, StretchCase{2, 3, 9, 8},
                                           StretchCase{1, 1, 6, 2}, StretchCase{4, 0, 15, 14}));

TEST(RenderToCanvasGray, PaletteFormatsDrawTheirColours) {
  auto gray = TIEBitmap::CreateSized(4, 1, ie8g);
  const uint8_t g[4] = {0, 77, 200, 255};
  std::memcpy(gray->GetScanline(0), g, 4);
  auto mono = TIEBitmap::CreateSized(4, 1, ie1g);
  static_cast<uint8_t*>(mono->GetScanline(0))[0] = 0x50;  // pixels 1 and 3 white
  Surface s(4, 2);
  // The gray image goes to row 0 and the 1-bit image to row 1, so one surface serves both.
  IERenderToCanvas(*gray, *s.bmp.Canvas(), 0, 0, 4, 1, rfNone, 1.0);
  IERenderToCanvas(*mono, *s.bmp.Canvas(), 0, 1, 4, 1, rfNone, 1.0);
  for (int32_t x = 0; x < 4; ++x) {
    EXPECT_EQ(s.At(x, 0).r, g[x]);
    EXPECT_EQ(s.At(x, 0).b, g[x]);
    EXPECT_EQ(s.At(x, 1).g, (x % 2) ? 255 : 0);
  }
}

TEST(RenderToCanvasGamma, EveryChannelGoesThroughTheTable) {
  auto img = ColourImage(4, 3);
  Surface s(4, 3);
  const double gamma = 2.2;
  IERenderToCanvas(*img, *s.bmp.Canvas(), 0, 0, 4, 3, rfNone, gamma);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 4; ++x) {
      const TRGB got = s.At(x, y);
      const uint8_t ch[3] = {got.b, got.g, got.r};
      for (int32_t c = 0; c < 3; ++c) {
        // A byte of 128 gives about 186.4. The tolerance of 0.5 lets the table's rounded 186 pass,
        // but not the next value.
        const double v = std::pow(Pattern(x, y, c) / 255.0, 1 / gamma) * 255;
        EXPECT_NEAR(ch[c], v, 0.5) << x << "," << y << "," << c;
      }
    }
  // Halves round to even.
  const std::vector<uint8_t> t = IEGammaTable(1.0);
  // Gamma 1 leaves the exponent at 1, so the table must map each value to itself.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(t[size_t(i)], i);
}

TEST(RenderToCanvasEdge, AnyZeroSizeDrawsNothing) {
  auto img = ColourImage(3, 2);
  TIEBitmap empty;
  const StretchCase cases[] = {{0, 0, 0, 4}, {0, 0, 4, 0}};
  for (const StretchCase& c : cases) {
    Surface s(6, 6);
    IERenderToCanvas(*img, *s.bmp.Canvas(), c.x, c.y, c.w, c.h, rfNone, 1.0);
    for (int32_t y = 0; y < 6; ++y)
      for (int32_t x = 0; x < 6; ++x) ASSERT_EQ(s.At(x, y).g, 255);
  }
  Surface s(6, 6);
  // An image without pixels must leave the canvas alone, even with a target of normal size.
  IERenderToCanvas(empty, *s.bmp.Canvas(), 0, 0, 6, 6, rfNone, 1.0);
  EXPECT_EQ(s.At(0, 0).r, 255);
}

TEST(FilteredRender, ResampledOnceAndSentInStripsThatCoverEveryRow) {
  struct Case {
    int64_t threshold;  // 5-pixel rows are 16 bytes: threshold / 64 rows per strip
    int32_t h;
    double gamma;
  };
  // In order these give strips of 2 + 2 + 1 rows, 2 + 2 + 2 + 1, single rows, one strip for the
  // whole image, and 3 + 3 + 1 with gamma. The short last strips check that the end is neither
  // dropped nor drawn too far.
  const Case cases[] = {{128, 5, 1.0}, {128, 7, 1.0}, {64, 3, 1.0}, {1 << 20, 6, 1.0}, {192, 7, 0.5}};
  for (const Case& c : cases) {
    auto img = ColourImage(3, 2);
    img->SetMemoryThreshold(c.threshold);
    // What the strips must show, whatever their height: one resampling of the whole image.
    auto whole = TIEBitmap::CreateSized(5, c.h, ie24RGB);
    // The reference is resampled in one go, so a seam where two strips meet would show as a
    // difference.
    _ResampleEx(*img, *whole, nullptr, {}, rfTriangle);
    Surface s(12, 12);
    IERenderToCanvas(*img, *s.bmp.Canvas(), 2, 3, 5, c.h, rfTriangle, c.gamma);
    for (int32_t y = 0; y < 12; ++y)
      for (int32_t x = 0; x < 12; ++x) {
        const bool inside = x >= 2 && x < 7 && y >= 3 && y < 3 + c.h;
        uint8_t want[3] = {255, 255, 255};
        for (int32_t ch = 0; ch < 3 && inside; ++ch) {
          const double v = static_cast<const uint8_t*>(whole->GetScanline(y - 3))[3 * (x - 2) + ch];
          // Gamma 0.5 means an exponent of 2: a value of 128 becomes 64.25, rounded to 64. With
          // gamma 1 the resampled byte must arrive unchanged.
          want[ch] = c.gamma == 1.0 ? uint8_t(v) : uint8_t(std::nearbyint(std::pow(v / 255, 1 / c.gamma) * 255));
        }
        const TRGB got = s.At(x, y);
        ASSERT_EQ(got.b, want[0]) << x << "," << y << " h=" << c.h;
        ASSERT_EQ(got.g, want[1]) << x << "," << y << " h=" << c.h;
        ASSERT_EQ(got.r, want[2]) << x << "," << y << " h=" << c.h;
      }
  }
}

// Draws the 3 x 4 part of the image that starts at 2, 1 to the canvas at 4, 3. Canvas pixel x, y
// therefore shows image pixel x - 2, y - 2, and the last one, 6, 6, shows 4, 4.
TEST(PrintPict, CopiesTheRectangleOneToOne) {
  auto img = ColourImage(6, 5);
  Surface s(10, 10);
  IEPrintPict(*s.bmp.Canvas(), 4, 3, *img, 2, 1, 3, 4);
  for (int32_t y = 0; y < 10; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      const bool inside = x >= 4 && x < 7 && y >= 3 && y < 7;
      const TRGB want = inside ? TRGB{Pattern(x - 2, y - 2, 0), Pattern(x - 2, y - 2, 1), Pattern(x - 2, y - 2, 2)}
                               : TRGB{255, 255, 255};
      ASSERT_EQ(s.At(x, y).r, want.r) << x << "," << y;
      ASSERT_EQ(s.At(x, y).b, want.b) << x << "," << y;
    }
}

namespace {

// The texts of the debug log's lines, without their date and time.
std::vector<std::string> LogTexts(const std::string& file) {
  std::vector<std::string> texts;
  std::istringstream in(testsupport::ReadFileBytes(file));
  for (std::string line; std::getline(in, line);) {
    // Cuts at the first " : " and keeps all that follows. A line without that separator stays
    // whole, so an unexpected line still shows up in the comparison.
    const size_t at = line.find(" : ");
    texts.push_back(at == std::string::npos ? line : line.substr(at + 3));
  }
  return texts;
}

}  // namespace

// Fixes the exact order of the logged steps for three calls: a filtered draw with gamma, a plain
// stretch and a draw of width 0.
TEST(CanvasOutputLog, RenderToCanvasAndPrintPictWriteTheirStepsInOrder) {
  testsupport::TempDir dir;
  const std::string log = (dir / "log.txt").string();
  auto img = ColourImage(6, 5);
  // 6 pixels at 24 bits are 20-byte rows: a threshold of 160 bytes gives strips of 2 rows.
  img->SetMemoryThreshold(160);
  Surface s(8, 8);
  IESetDebugLogFileName(log);
  IERenderToCanvas(*img, *s.bmp.Canvas(), 1, 1, 6, 5, rfTriangle, 2.0);
  IERenderToCanvas(*img, *s.bmp.Canvas(), 0, 0, 3, 3, rfNone, 1.0);
  IERenderToCanvas(*img, *s.bmp.Canvas(), 0, 0, 0, 3, rfNone, 1.0);
  IESetDebugLogFileName("");
  // The steps logged for one strip. The 84 bytes are 2 rows of 20 plus 44, the same extra as in
  // the other two sizes expected below.
  const std::vector<std::string> printPict = {
      "PrintPict: calling _CopyBitmaptoDIBEx", "_CopyBitmaptoDIBEx: begin",  "_CopyBitmaptoDIBEx: allocate 84 bytes",
      "_CopyBitmaptoDIBEx: ie24RGB",           "PrintPict: calling _DIBDrawTo", "PrintPict: calling GlobalFree"};
  std::vector<std::string> expected = {"TIEBitmap.RenderToCanvas: begin", "TIEBitmap.RenderToCanvas: stripHeight=2",
                                       "TIEBitmap.RenderToCanvas: allocating 6x5", "TIEBitmap.RenderToCanvas: _ResampleEx",
                                       "TIEBitmap.RenderToCanvas: gamma"};
  // Five rows in strips of 2 start at 0, 2 and 4. The logged y counts from the top of the image
  // and leaves out the target's own offset of 1.
  for (const char* top : {"0", "2", "4"}) {
    expected.push_back(std::string("TIEBitmap.RenderToCanvas: PrintPict y=") + top);
    // The allocation is the third of these six lines, which makes it the fourth from the end once
    // they are appended.
    expected.insert(expected.end(), printPict.begin(), printPict.end());
    // The last strip is one row: 20 bytes of rows, not 40.
    if (std::string(top) == "4") expected.end()[-4] = "_CopyBitmaptoDIBEx: allocate 64 bytes";
  }
  // Without a filter the source is sent whole and not in strips: 5 rows of 20 bytes plus 44 make
  // 144, although the target is only 3 x 3. The call with width 0 logs just its begin and end.
  expected.insert(expected.end(), {"TIEBitmap.RenderToCanvas: end", "TIEBitmap.RenderToCanvas: begin",
                                   "TIEBitmap.RenderToCanvas: filter=none, gamma=1, gamma=0",
                                   "_CopyBitmaptoDIBEx: begin", "_CopyBitmaptoDIBEx: allocate 144 bytes",
                                   "_CopyBitmaptoDIBEx: ie24RGB", "TIEBitmap.RenderToCanvas: calling _DIBDrawTo",
                                   "TIEBitmap.RenderToCanvas: end", "TIEBitmap.RenderToCanvas: begin",
                                   "TIEBitmap.RenderToCanvas: end"});
  EXPECT_EQ(LogTexts(log), expected);
}

// Asking for a canvas moves a memory image into a platform bitmap. The pixels must survive the
// move, and the canvas must be the one of that bitmap.
TEST(ImageCanvas, PixelsMoveToAPlatformBitmapWithAPlainTransform) {
  auto img = ColourImage(4, 3);
  ASSERT_EQ(img->Location(), ieMemory);
  TCanvas* canvas = img->GetCanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(img->Location(), ieTBitmap);
  ASSERT_NE(img->VclBitmap(), nullptr);
  EXPECT_EQ(canvas, img->VclBitmap()->Canvas());
  EXPECT_EQ(img->GetPixel24(3, 2), (TRGB{Pattern(3, 2, 0), Pattern(3, 2, 1), Pattern(3, 2, 2)}));

  // A transform left behind in the advanced mode is undone by each access.
  for (int pass = 0; pass < 2; ++pass) {
    const win::HDC dc = img->VclBitmap()->Canvas()->Handle();
    // SetWorldTransform works only in the advanced graphics mode, so the mode has to be set first.
    ASSERT_NE(win::SetGraphicsMode(dc, win::GM_ADVANCED), 0);
    win::XFORM shift;
    shift.eDx = 2;
    ASSERT_TRUE(win::SetWorldTransform(dc, &shift));
    // The first pass goes through GetCanvas and the second through GetVclBitmap; either one must
    // reset the transform before it hands the canvas out.
    TCanvas* c = pass == 0 ? img->GetCanvas() : img->GetVclBitmap()->Canvas();
    win::XFORM now;
    ASSERT_TRUE(win::GetWorldTransform(c->Handle(), &now));
    EXPECT_EQ(now.eDx, 0) << pass;
    c->Brush()->SetColor(TColor(0x000000FF));
    c->FillRect(TRect{0, 0, 1, 1});
    EXPECT_EQ(img->GetPixel24(0, 0), (TRGB{0, 0, 255})) << pass;
    // Overwrites the red pixel, so the second pass cannot succeed on what the first one drew.
    img->SetPixel24(0, 0, TRGB{1, 1, 1});
  }
  // A shift still in force would have sent the fill to x = 2, so this pixel must be untouched.
  EXPECT_EQ(img->GetPixel24(2, 0), (TRGB{Pattern(2, 0, 0), Pattern(2, 0, 1), Pattern(2, 0, 2)}));
}

TEST(StripHeight, BoundedByQuarterThresholdAnd40MiB) {
  // w = 1000: 3000-byte rows; 100 MiB / 4 / 3000 = 8738.
  EXPECT_EQ(IECanvasStripHeight(1000, 20000, 100LL << 20), 8738);
  // The strip is never higher than the image: 500 rows are fewer than the 8738 that would fit.
  EXPECT_EQ(IECanvasStripHeight(1000, 500, 100LL << 20), 500);
  // A huge threshold: 40 MiB / 3000 = 13981 rows.
  EXPECT_EQ(IECanvasStripHeight(1000, 100000, 1LL << 40), 41943040 / 3000);
  // 16 / 4 / 3000 is 0 rows, raised to 1 so that drawing in strips can still move forward.
  EXPECT_EQ(IECanvasStripHeight(1000, 100000, 16), 1);
}


TEST(MaskExchange, NullMaskGivesAnOpaqueAll255Image) {
  auto b = TIEBitmap::CreateSized(5, 3, ie8g);
  // Cleared first, so the true value checked below must come from the copy.
  b->SetFullyOpaque(false);
  IECopyFromTIEMask(*b, nullptr);
  EXPECT_TRUE(b->FullyOpaque());
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x) ASSERT_EQ(static_cast<const uint8_t*>(b->GetScanline(y))[x], 255);
}

TEST(MaskExchange, GrayAndBilevelRoundTripWithTheFullFlag) {
  struct Case {
    TIEPixelFormat format;
    int32_t bpp;
    bool opaque;
  };
  for (const Case& c : {Case{ie1g, 1, true}, Case{ie8g, 8, false}, Case{ie8g, 8, true}}) {
    auto src = TIEBitmap::CreateSized(11, 4, c.format);
    FillPattern(*src);
    if (c.format == ie8g)
      for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 11; ++x) static_cast<uint8_t*>(src->GetScanline(y))[x] = Pattern(x, y, 4);
    src->SetFullyOpaque(c.opaque);
    TIEMask mask;
    IECopyBitmapToMask(*src, mask);
    ASSERT_EQ(mask.BitsPerPixel(), c.bpp);
    ASSERT_EQ(mask.Width(), 11);
    // The flag is carried over, not worked out from the pixels: the opaque gray case holds
    // patterned values and must still report a full mask.
    EXPECT_EQ(mask.Full(), c.opaque);
    TIEBitmap back;
    IECopyFromTIEMask(back, &mask);
    ASSERT_EQ(back.GetPixelFormat(), c.format);
    EXPECT_EQ(back.FullyOpaque(), c.opaque);
    const int32_t n = PixelBytes(c.format, 11);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(std::memcmp(back.GetScanline(y), src->GetScanline(y), size_t(n)), 0);
  }
}

TEST(MaskExchange, ColourImageBecomesQuarterGray) {
  auto src = TIEBitmap::CreateSized(4, 2, ie24RGB);
  const uint8_t px[4][3] = {{255, 255, 255}, {0, 0, 0}, {10, 200, 30}, {255, 0, 0}};  // b, g, r
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) std::memcpy(static_cast<uint8_t*>(src->GetScanline(y)) + 3 * x, px[x], 3);
  TIEMask mask;
  IECopyBitmapToMask(*src, mask);
  ASSERT_EQ(mask.BitsPerPixel(), 8);
  for (int32_t x = 0; x < 4; ++x) {
    // The weights add up to 100. The third pixel has red 30, green 200 and blue 10, so (630 +
    // 14200 + 80) / 100 = 149, and 149 >> 2 = 37. White gives 255 >> 2 = 63, the highest value a
    // colour image can reach in the mask.
    const int gray = (px[x][2] * 21 + px[x][1] * 71 + px[x][0] * 8) / 100;
    EXPECT_EQ(mask.GetScanline(1)[x], gray >> 2) << x;
  }
  EXPECT_EQ(mask.GetScanline(0)[0], 63);
}

TEST(IEVclPixelFormat, BitsAndImageFormats) {
  struct Case {
    TPixelFormat pf;
    int32_t bits;
    TIEPixelFormat format;
  };
  // pfDevice and pfCustom have no fixed depth, hence 0 bits. This mapping turns pf32bit into
  // ie24RGB, whereas IECopyFromTBitmap keeps 32-bit pixels as ie32RGB.
  const Case cases[] = {
      {pfDevice, 0, ie24RGB}, {pf1bit, 1, ie1g},     {pf4bit, 4, ie8p},     {pf8bit, 8, ie8p},
      {pf15bit, 15, ie24RGB}, {pf16bit, 16, ie24RGB}, {pf24bit, 24, ie24RGB}, {pf32bit, 32, ie24RGB},
      {pfCustom, 0, ie24RGB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IEVclPixelFormatBitCount(c.pf), c.bits) << int(c.pf);
    EXPECT_EQ(IEVclPixelFormatToIE(c.pf), c.format) << int(c.pf);
  }
  // Rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes go from 9 to 12, and 5 pixels of
  // 4 bits need 3 bytes and take 4.
  EXPECT_EQ(IEVclRowLen(3, pf24bit), 12);
  EXPECT_EQ(IEVclRowLen(5, pf4bit), 4);
}

}  // namespace
