// Blits: raster operations against their truth tables, stretching, blending,
// gradients and the monochrome colour rules.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/gdi/gdi.h"
#include "tests/support/surface_png.h"

using namespace win;
using testsupport::RawOf;
using testsupport::TestCanvas;

namespace {

// The documented meaning of a ternary code: bit (p<<2 | s<<1 | d) of the
// code's third byte is the result for those three input bits.
uint32_t TruthTable(DWORD rop, uint32_t p, uint32_t s, uint32_t d) {
  // The third byte of a code is its table: SRCCOPY is 0x00CC0020, so the byte is 0xCC, binary
  // 11001100. Its set bits are 2, 3, 6 and 7, exactly the indexes in which the source bit is one.
  uint8_t code = uint8_t(rop >> 16);
  uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) {
    // Pattern 1, source 0 and destination 1 give index 4 + 0 + 1 = 5, so bit 5 of the code becomes
    // this bit of the result.
    int idx = int(((p >> bit) & 1) << 2 | ((s >> bit) & 1) << 1 | ((d >> bit) & 1));
    r |= uint32_t((code >> idx) & 1) << bit;
  }
  return r;
}

}  // namespace

TEST(Blit, EveryTernaryRopFollowsItsTruthTable) {
  const DWORD rops[] = {SRCCOPY,  SRCPAINT,  SRCAND,    SRCINVERT, SRCERASE,  NOTSRCCOPY,
                        NOTSRCERASE, MERGECOPY, MERGEPAINT, PATCOPY, PATPAINT, PATINVERT,
                        DSTINVERT, BLACKNESS, WHITENESS, 0x00B8074A, 0x00E20746};
  // Source and destination values whose bits meet in every combination, alpha included.
  const uint32_t S[4] = {0xA5C30F5A, 0x00FF00FF, 0xFFFFFFFF, 0x12345678};
  // Byte 2 of the first pixel alone meets all eight input combinations: the pattern is 0xF0 there,
  // the source 0xC3 and the destination 0x96.
  const uint32_t D[4] = {0x3C96E1F0, 0xFF00FF00, 0x00000000, 0x87654321};
  const COLORREF brush = RGB(0xF0, 0x0F, 0xCC);  // stored as 0x00F00FCC
  // A COLORREF keeps red in its lowest byte and the surface keeps blue there. The truth table
  // works on stored bits, so it needs the surface's form of the brush colour.
  const uint32_t P = RawOf(brush);
  for (DWORD rop : rops) {
    // The destination is an operand as well as the result, so each code must start from fresh
    // values and not from what the code before it left.
    TestCanvas src(4, 1), dst(4, 1);
    for (int i = 0; i < 4; ++i) {
      src.At(i, 0) = S[i];
      dst.At(i, 0) = D[i];
    }
    HBRUSH b = CreateSolidBrush(brush);
    HGDIOBJ old = SelectObject(dst.Dc(), b);
    ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 4, 1, src.Dc(), 0, 0, rop)) << std::hex << rop;
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(dst.At(i, 0), TruthTable(rop, P, S[i], D[i])) << std::hex << "rop " << rop << " pixel " << i;
    // GDI does not allow a brush to be deleted while a DC has it selected, so the old one goes
    // back first.
    SelectObject(dst.Dc(), old);
    DeleteObject(b);
  }
}

TEST(Blit, PatBltRefusesRopsThatNeedASource) {
  TestCanvas c(2, 2);
  // PatBlt has no source DC to read from, so a code whose result depends on the source has to be
  // refused.
  EXPECT_FALSE(PatBlt(c.Dc(), 0, 0, 2, 2, SRCCOPY));
  EXPECT_TRUE(PatBlt(c.Dc(), 0, 0, 2, 2, BLACKNESS));
  EXPECT_EQ(c.At(1, 1), 0u);
  // Negative extents count from the other corner.
  EXPECT_TRUE(PatBlt(c.Dc(), 2, 2, -1, -1, WHITENESS));
  // From corner (2, 2), extents of -1 cover pixel (1, 1) alone. WHITENESS sets the top byte too,
  // while (0, 0) keeps the zero that BLACKNESS wrote.
  EXPECT_EQ(c.At(1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(c.At(0, 0), 0u);
}

TEST(Blit, StretchBltColorOnColorPicksTheNearestSourcePixel) {
  // Column and row go into different channels, so all fifteen source pixels differ and a wrong
  // pick cannot pass as the right one.
  TestCanvas src(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) src.At(x, y) = uint32_t(0x010000 * (x + 1) + 0x000100 * (y + 1));
  struct Case {
    int w, h;
  } cases[] = {{13, 7}, {2, 2}, {5, 3}, {3, 9}, {-7, 4}, {6, -5}};
  for (const Case& k : cases) {
    int aw = std::abs(k.w), ah = std::abs(k.h);
    TestCanvas dst(aw, ah);
    // The stretching mode belongs to the destination DC; the source DC's mode has no part in the
    // call.
    SetStretchBltMode(dst.Dc(), COLORONCOLOR);
    // A negative extent runs back from its origin, so the origin is the far edge: width -7 from x
    // 7 covers columns 6 down to 0.
    int x0 = k.w < 0 ? aw : 0, y0 = k.h < 0 ? ah : 0;
    ASSERT_TRUE(StretchBlt(dst.Dc(), x0, y0, k.w, k.h, src.Dc(), 0, 0, 5, 3, SRCCOPY));
    for (int y = 0; y < ah; ++y)
      for (int x = 0; x < aw; ++x) {
        // Source pixel under the destination pixel's centre, measured in the mirrored direction when flipped.
        int fx = k.w < 0 ? aw - 1 - x : x, fy = k.h < 0 ? ah - 1 - y : y;
        // With 5 columns shrunk to 2, the centres fall at 1.25 and 3.75, which picks columns 1 and
        // 3. At width -7, column 0 counts as 6, falls at 4.64 and takes the last source column.
        int sx = int(std::floor((fx + 0.5) * 5 / aw)), sy = int(std::floor((fy + 0.5) * 3 / ah));
        ASSERT_EQ(dst.At(x, y), src.At(sx, sy)) << k.w << "x" << k.h << " at " << x << "," << y;
      }
  }
}

TEST(Blit, HalftoneAveragesTheSourceFootprint) {
  TestCanvas src(4, 2), dst(2, 1);
  const uint8_t v[2][4] = {{0, 100, 40, 41}, {200, 60, 255, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = uint32_t(v[y][x]) << 8;
  SetStretchBltMode(dst.Dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.Dc(), 0, 0, 2, 1, src.Dc(), 0, 0, 4, 2, SRCCOPY));
  for (int i = 0; i < 2; ++i) {
    // Each destination pixel covers a 2 x 2 block: (0 + 100 + 200 + 60) / 4 = 90 on the left and
    // (40 + 41 + 255 + 0) / 4 = 84 on the right. Both are whole, so the tolerance of 0.51 admits
    // no other integer.
    double mean = (v[0][2 * i] + v[0][2 * i + 1] + v[1][2 * i] + v[1][2 * i + 1]) / 4.0;
    EXPECT_NEAR(double((dst.At(i, 0) >> 8) & 0xFF), mean, 0.51) << i;
  }
}

TEST(Blit, HalftoneWithNegativeExtentsMirrorsTheAverages) {
  TestCanvas src(4, 2);
  const uint8_t v[2][4] = {{0, 100, 40, 41}, {200, 60, 255, 0}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) src.At(x, y) = uint32_t(v[y][x]) << 8;
  // Same size, mirrored both ways: an exact mirror image.
  TestCanvas same(4, 2);
  SetStretchBltMode(same.Dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(same.Dc(), 4, 2, -4, -2, src.Dc(), 0, 0, 4, 2, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(same.At(x, y), src.At(3 - x, 1 - y)) << x << "," << y;
  // Halved and mirrored across: the left pixel averages the right half.
  TestCanvas half(2, 1);
  SetStretchBltMode(half.Dc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(half.Dc(), 2, 0, -2, 1, src.Dc(), 0, 0, 4, 2, SRCCOPY));
  for (int i = 0; i < 2; ++i) {
    // Mirrored, pixel 0 takes source columns 2 and 3 with mean 84, and pixel 1 takes columns 0 and
    // 1 with mean 90.
    const int k = 1 - i;
    double mean = (v[0][2 * k] + v[0][2 * k + 1] + v[1][2 * k] + v[1][2 * k + 1]) / 4.0;
    EXPECT_NEAR(double((half.At(i, 0) >> 8) & 0xFF), mean, 0.51) << i;
  }
}

TEST(Blit, PlgBltMapsTheSourceOntoTheParallelogram) {
  TestCanvas src(3, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) src.At(x, y) = uint32_t(0x100 * (x + 1) + (y + 1));
  // Identity: top-left (1, 1), top-right (4, 1), bottom-left (1, 3).
  TestCanvas ident(6, 5, 0x777777);
  // The fourth corner follows from the three given, here (4, 3). The right and bottom edges are
  // exclusive, so columns 1 to 3 and rows 1 to 2 are written.
  const POINT same[3] = {{1, 1}, {4, 1}, {1, 3}};
  ASSERT_TRUE(PlgBlt(ident.Dc(), same, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 1 && x < 4 && y >= 1 && y < 3;
      EXPECT_EQ(ident.At(x, y), in ? src.At(x - 1, y - 1) : 0x777777u) << x << "," << y;
    }
  // A quarter turn clockwise: the top edge runs down the right side.
  TestCanvas turned(2, 3, 0x777777);
  // The points stand for the source's top-left, top-right and bottom-left corners, in that order.
  // Source pixel (0, 0) therefore lands at (1, 0), and (0, 1) lands at (0, 0).
  const POINT quarter[3] = {{2, 0}, {2, 3}, {0, 0}};
  ASSERT_TRUE(PlgBlt(turned.Dc(), quarter, src.Dc(), 0, 0, 3, 2, nullptr, 0, 0));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(turned.At(x, y), src.At(y, 1 - x)) << x << "," << y;
}

TEST(Blit, PlgBltRefusesMasksAndFlatParallelograms) {
  TestCanvas src(2, 2), dst(4, 4, 0x777777);
  // All three points lie on the line y = 0, so the parallelogram has no area and no mapping back
  // to the source exists.
  const POINT flat[3] = {{0, 0}, {4, 0}, {2, 0}};
  EXPECT_FALSE(PlgBlt(dst.Dc(), flat, src.Dc(), 0, 0, 2, 2, nullptr, 0, 0));
  HBITMAP mask = CreateBitmap(2, 2, 1, 1, nullptr);
  // This parallelogram is valid, so the two refusals below can only come from the mask and from
  // the source width of zero.
  const POINT ok[3] = {{0, 0}, {2, 0}, {0, 2}};
  EXPECT_FALSE(PlgBlt(dst.Dc(), ok, src.Dc(), 0, 0, 2, 2, mask, 0, 0));
  EXPECT_FALSE(PlgBlt(dst.Dc(), ok, src.Dc(), 0, 0, 0, 2, nullptr, 0, 0));
  DeleteObject(mask);
  // A refused call must also leave the destination untouched; this checks all the refusals at
  // once.
  EXPECT_EQ(dst.Pixels(), std::vector<uint32_t>(16, 0x777777u));
}

TEST(Blit, BitBltWithinOneSurfaceCopiesAsIfThroughATemporary) {
  TestCanvas c(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) c.At(x, y) = uint32_t(y * 8 + x);
  const auto before = c.Pixels();
  // Source and destination overlap. Pixel (4, 2) must get the old value of (2, 1), which is 10; a
  // plain copy from the top left would already have overwritten (2, 1) with 0.
  ASSERT_TRUE(BitBlt(c.Dc(), 2, 1, 6, 7, c.Dc(), 0, 0, SRCCOPY));
  for (int y = 1; y < 8; ++y)
    for (int x = 2; x < 8; ++x) EXPECT_EQ(c.At(x, y), before[size_t((y - 1) * 8 + x - 2)]) << x << "," << y;
  EXPECT_EQ(c.At(0, 0), before[0]);
}

TEST(Blit, SourceOutsideItsSurfaceLeavesTheDestination) {
  TestCanvas src(4, 4, 0x112233), dst(8, 8);
  // Destination column x reads source column x - 2 and row y reads y - 1. The 4 x 4 source thus
  // reaches columns 2 to 5 and rows 1 to 4, and the call still succeeds although the rest has no
  // source.
  ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 8, 8, src.Dc(), -2, -1, SRCCOPY));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      bool covered = x >= 2 && x < 6 && y >= 1 && y < 5;
      EXPECT_EQ(dst.At(x, y), covered ? 0x112233u : 0xFFFFFFu) << x << "," << y;
    }
}

namespace {

// The reference result in floating point, for the top byte as for the colours. With perPixel the
// source is already multiplied by its alpha, so only sca scales it, and the destination keeps 1 -
// sa * sca / 255². For 0x80404000 over 0x000000FF with sca 255, blue is 255 * (1 - 128 / 255) =
// 127 and the result 0x8040407F.
uint32_t Blend(uint32_t s, uint32_t d, uint32_t sca, bool perPixel) {
  uint32_t sa = s >> 24, out = 0;
  for (int ch = 0; ch < 32; ch += 8) {
    double sc = (s >> ch) & 0xFF, dc = (d >> ch) & 0xFF;
    double v = perPixel ? sc * sca / 255.0 + dc * (1.0 - sa * sca / 255.0 / 255.0) : sc * sca / 255.0 + dc * (1.0 - sca / 255.0);
    out |= uint32_t(std::min(255.0, std::floor(v + 0.5))) << ch;
  }
  return out;
}

// Integer blending may round differently from the formula, so each channel may be off by one.
// Comparing byte by byte keeps a difference in one channel from counting in its neighbour.
void ExpectNear(uint32_t got, uint32_t want, const char* what) {
  for (int ch = 0; ch < 32; ch += 8)
    EXPECT_LE(std::abs(int((got >> ch) & 0xFF) - int((want >> ch) & 0xFF)), 1)
        << what << std::hex << " got " << got << " want " << want;
}

}  // namespace

TEST(Blit, AlphaBlendWithConstantAlphaFollowsTheFormula) {
  const uint32_t S[3] = {0x00FF0000, 0x00204080, 0x80FFFFFF};
  const uint32_t D[3] = {0x000000FF, 0x00C0C0C0, 0x00000000};
  TestCanvas src(3, 1), dst(3, 1);
  for (int i = 0; i < 3; ++i) {
    src.At(i, 0) = S[i];
    dst.At(i, 0) = D[i];
  }
  // Without AC_SRC_ALPHA the source's top byte is no weight but is blended like a colour:
  // 0x80FFFFFF over zero at 128 gives 0x40808080.
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 128, 0};
  ASSERT_TRUE(AlphaBlend(dst.Dc(), 0, 0, 3, 1, src.Dc(), 0, 0, 3, 1, bf));
  for (int i = 0; i < 3; ++i) ExpectNear(dst.At(i, 0), Blend(S[i], D[i], 128, false), "constant");
}

TEST(Blit, AlphaBlendWithPerPixelAlphaTreatsTheSourceAsPremultiplied) {
  // Premultiplied: no channel exceeds alpha.
  const uint32_t S[4] = {0xFF102030, 0x80404000, 0x00000000, 0x40202020};
  const uint32_t D[4] = {0x00FFFFFF, 0x000000FF, 0x00ABCDEF, 0xFF808080};
  // At 255 only the pixel's own alpha counts; 128 checks that the constant alpha scales both the
  // source and its alpha.
  for (uint32_t sca : {255u, 128u}) {
    TestCanvas src(4, 1), dst(4, 1);
    for (int i = 0; i < 4; ++i) {
      src.At(i, 0) = S[i];
      dst.At(i, 0) = D[i];
    }
    BLENDFUNCTION bf{AC_SRC_OVER, 0, BYTE(sca), AC_SRC_ALPHA};
    ASSERT_TRUE(AlphaBlend(dst.Dc(), 0, 0, 4, 1, src.Dc(), 0, 0, 4, 1, bf));
    for (int i = 0; i < 4; ++i) ExpectNear(dst.At(i, 0), Blend(S[i], D[i], sca, true), "per-pixel");
  }
  TestCanvas src(2, 2), dst(2, 2);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(AlphaBlend(dst.Dc(), 0, 0, 2, 2, src.Dc(), 1, 0, 2, 2, bf));  // source rectangle leaves the source
  // Unlike StretchBlt, AlphaBlend does not mirror: a negative width is refused.
  EXPECT_FALSE(AlphaBlend(dst.Dc(), 0, 0, -2, 2, src.Dc(), 0, 0, 2, 2, bf));
}

TEST(Blit, GradientFillRectRunsFromFirstToLastColour) {
  TRIVERTEX v[2];
  v[0].x = 0;
  v[0].y = 0;
  // Vertex channels have 16 bits and the surface keeps their high byte, so 0xFF00 is full
  // intensity.
  v[0].Red = 0xFF00;
  v[0].Green = 0x1000;
  v[0].Blue = 0x0000;
  v[1].x = 10;
  v[1].y = 6;
  v[1].Red = 0x0000;
  v[1].Green = 0x8000;
  v[1].Blue = 0xFF00;
  GRADIENT_RECT gr{0, 1};
  for (ULONG mode : {GRADIENT_FILL_RECT_H, GRADIENT_FILL_RECT_V}) {
    TestCanvas c(12, 8);
    ASSERT_TRUE(GradientFill(c.Dc(), v, 2, &gr, 1, mode));
    const bool h = mode == GRADIENT_FILL_RECT_H;
    const int n = h ? 10 : 6;
    auto at = [&](int i) {  // channel values expected at step i of n
      // Across ten columns red falls from 65280: step 5 gives 32640 >> 8 = 127 and step 9 gives
      // 6528 >> 8 = 25. The end colour belongs to step n, just outside the rectangle, so it is
      // never reached.
      auto ch = [&](int a, int b) { return uint32_t((a + (b - a) * i / n) >> 8); };
      return (ch(v[0].Red, v[1].Red) << 16) | (ch(v[0].Green, v[1].Green) << 8) | ch(v[0].Blue, v[1].Blue);
    };
    for (int y = 0; y < 6; ++y) {
      EXPECT_EQ(c.Rgb(0, y), at(h ? 0 : y));
      EXPECT_EQ(c.Rgb(9, y), at(h ? 9 : y));
    }
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(c.Rgb(x, 0), at(h ? x : 0));
      EXPECT_EQ(c.Rgb(x, 5), at(h ? x : 5));
    }
    // The second vertex is exclusive: column 10 and row 6 keep the canvas's white.
    EXPECT_EQ(c.Rgb(10, 0), 0xFFFFFFu);
    EXPECT_EQ(c.Rgb(0, 6), 0xFFFFFFu);
  }
  TestCanvas c(2, 2);
  // Index 5 points past the two vertices passed, which must fail rather than read beyond the
  // array.
  GRADIENT_RECT bad{0, 5};
  EXPECT_FALSE(GradientFill(c.Dc(), v, 2, &bad, 1, GRADIENT_FILL_RECT_H));
}

TEST(Blit, MonochromeBitmapsMapThroughTextAndBackgroundColours) {
  // CreateBitmap takes rows padded to 16 bits, so each 4-pixel row uses two bytes, with the
  // leftmost pixel in the highest bit.
  const uint8_t rows[4] = {0xA0, 0, 0x50, 0};  // 4 x 2: 1010 / 0101
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  TestCanvas dst(4, 2);
  SetTextColor(dst.Dc(), RGB(255, 0, 0));
  SetBkColor(dst.Dc(), RGB(0, 0, 255));
  // Zero bits take the destination DC's text colour, one bits its background colour. Both are set
  // on dst, as the colours of mdc play no part in this direction.
  ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 4, 2, mdc, 0, 0, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      bool one = (rows[y * 2] >> (7 - x)) & 1;
      EXPECT_EQ(dst.Rgb(x, y), one ? 0x0000FFu : 0xFF0000u) << x << "," << y;
    }
  // Back to monochrome: pixels equal to the source DC's background colour become 1.
  TestCanvas colour(4, 2, 0x00FF00);
  colour.At(1, 0) = 0x123456;
  colour.At(3, 1) = 0x123456;
  SetBkColor(colour.Dc(), RGB(0x12, 0x34, 0x56));
  ASSERT_TRUE(BitBlt(mdc, 0, 0, 4, 2, colour.Dc(), 0, 0, SRCCOPY));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) {
      bool want = (x == 1 && y == 0) || (x == 3 && y == 1);
      EXPECT_EQ(GetPixel(mdc, x, y), want ? RGB(255, 255, 255) : RGB(0, 0, 0)) << x << "," << y;
    }
  // The bitmap has to leave the DC before it can be deleted.
  SelectObject(mdc, old);
  DeleteObject(mono);
  DeleteDC(mdc);
}

TEST(Blit, TransparentBltSkipsTheTransparentColour) {
  TestCanvas src(3, 1), dst(6, 2, 0x000000);
  src.At(0, 0) = 0xFF00FF;
  src.At(1, 0) = 0x102030;
  src.At(2, 0) = 0xFF00FF;
  ASSERT_TRUE(TransparentBlt(dst.Dc(), 0, 0, 6, 2, src.Dc(), 0, 0, 3, 1, RGB(255, 0, 255)));
  // Each source pixel spreads over two columns and both rows, so only columns 2 and 3 get the
  // middle pixel; the others keep the black they had.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(dst.Rgb(x, y), (x / 2 == 1) ? 0x102030u : 0u) << x;
}

TEST(Blit, MaskBltChoosesForegroundWhereTheMaskIsSet) {
  const uint8_t rows[2] = {0xC0, 0};  // 4 x 1: 1100
  HBITMAP mask = CreateBitmap(4, 1, 1, 1, rows);
  TestCanvas src(4, 1, 0x0000AA), dst(4, 1, 0x00BB00);
  // MAKEROP4 takes the foreground code first: mask bits of one copy the source, bits of zero
  // invert the destination.
  ASSERT_TRUE(MaskBlt(dst.Dc(), 0, 0, 4, 1, src.Dc(), 0, 0, mask, 0, 0, MAKEROP4(SRCCOPY, DSTINVERT)));
  EXPECT_EQ(dst.At(0, 0), 0x0000AAu);
  EXPECT_EQ(dst.At(1, 0), 0x0000AAu);
  // The inversion covers all 32 bits, so the top byte turns from 0x00 to 0xFF as well.
  EXPECT_EQ(dst.At(2, 0), ~0x00BB00u);
  EXPECT_EQ(dst.At(3, 0), ~0x00BB00u);
  HBITMAP notMono = CreateBitmap(4, 1, 1, 32, nullptr);
  EXPECT_FALSE(MaskBlt(dst.Dc(), 0, 0, 4, 1, src.Dc(), 0, 0, notMono, 0, 0, MAKEROP4(SRCCOPY, DSTINVERT)));
  DeleteObject(mask);
  DeleteObject(notMono);
}

TEST(Blit, StretchDIBitsReadsBottomUpRowsFromTheBottom) {
  // 3 x 2 24-bit bottom-up: first stored row is the bottom one; rows padded to 12 bytes.
  uint8_t bits[24] = {};
  auto put = [&](int row, int x, uint8_t b, uint8_t g, uint8_t r) {
    bits[row * 12 + x * 3] = b;
    bits[row * 12 + x * 3 + 1] = g;
    bits[row * 12 + x * 3 + 2] = r;
  };
  put(0, 0, 1, 2, 3);  // bottom-left
  put(1, 2, 4, 5, 6);  // top-right
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = 3;
  // A positive height marks the rows as stored bottom-up; a negative one would mark them top-down.
  bi.bmiHeader.biHeight = 2;
  bi.bmiHeader.biBitCount = 24;
  TestCanvas c(3, 2);
  SetStretchBltMode(c.Dc(), COLORONCOLOR);
  EXPECT_EQ(StretchDIBits(c.Dc(), 0, 0, 3, 2, 0, 0, 3, 2, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 2);
  // The bytes 1, 2, 3 are blue, green and red, which makes the stored pixel 0x030201.
  EXPECT_EQ(c.At(0, 1), 0x030201u);
  EXPECT_EQ(c.At(2, 0), 0x060504u);
  // Source y counts from the bottom: row 0 from the bottom is the image's last row.
  TestCanvas one(3, 1);
  StretchDIBits(one.Dc(), 0, 0, 3, 1, 0, 0, 3, 1, bits, &bi, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(one.At(0, 0), 0x030201u);
  TestCanvas viaDevice(3, 2);
  EXPECT_EQ(SetDIBitsToDevice(viaDevice.Dc(), 0, 0, 3, 2, 0, 0, 0, 2, bits, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(viaDevice.Pixels(), c.Pixels());
}

// A 24-bit picture copied into a 32-bit surface, as the image view's back
// buffer is on every paint: each pixel's three bytes with a zero top byte,
// whatever the width and the first column, and nothing past the copy.
TEST(Blit, BitBltFrom24BitsCopiesEveryPixelOfEveryWidth) {
  constexpr int kHeight = 2, kSourceWidth = 80;
  BITMAPINFO bi{};
  bi.bmiHeader.biWidth = kSourceWidth;
  // The negative height puts the top row first in memory, so row y starts at p + y * stride below.
  bi.bmiHeader.biHeight = -kHeight;
  bi.bmiHeader.biBitCount = 24;
  void* bits = nullptr;
  HDC sdc = CreateCompatibleDC(nullptr);
  HBITMAP sbmp = CreateDIBSection(sdc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(sbmp, nullptr);
  HGDIOBJ old = SelectObject(sdc, sbmp);
  const int stride = (kSourceWidth * 3 + 3) & ~3;
  auto* p = static_cast<uint8_t*>(bits);
  // The step 37 is odd, so the byte values repeat only after 256 bytes and a copy shifted by a few
  // bytes shows.
  for (int i = 0; i < stride * kHeight; ++i) p[i] = uint8_t(i * 37 + 11);
  // Widths run from 1 to 18 one by one, then 31, 44, 57 and 70. The furthest column read is 5 + 70
  // - 1 = 74, inside the 80 of the source.
  for (int width = 1; width <= 70; width += width < 18 ? 1 : 13)
    for (int sx : {0, 1, 5}) {
      SCOPED_TRACE("width " + std::to_string(width) + " from column " + std::to_string(sx));
      // One column to the left and two to the right stay outside the copy as guards. The fill's
      // top byte of 0xFF shows whether the copy really writes zero there.
      TestCanvas c(width + 3, kHeight, 0xFF123456);
      ASSERT_TRUE(BitBlt(c.Dc(), 1, 0, width, kHeight, sdc, sx, 0, SRCCOPY));
      for (int y = 0; y < kHeight; ++y) {
        EXPECT_EQ(c.At(0, y), 0xFF123456u);
        for (int x = 0; x < width; ++x) {
          const uint8_t* q = p + y * stride + (sx + x) * 3;
          ASSERT_EQ(c.At(1 + x, y), uint32_t(q[0]) | uint32_t(q[1]) << 8 | uint32_t(q[2]) << 16) << x << "," << y;
        }
        EXPECT_EQ(c.At(width + 1, y), 0xFF123456u);
        EXPECT_EQ(c.At(width + 2, y), 0xFF123456u);
      }
    }
  SelectObject(sdc, old);
  DeleteObject(sbmp);
  DeleteDC(sdc);
}
