// The 3 x 3 filters with the library's presets, the soft shadow and the
// channel reordering, on small hand-made images; expected values are worked
// out here from the kernels and the shadow's steps.
#include "imaging/processing/iefilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "imaging/core/ieprocutils.h"

namespace {

using Plane = std::vector<std::vector<int32_t>>;  // [y][x]

// Builds an 8-bit gray bitmap from a plane. The width comes from the first row, so the plane needs
// at least one row and rows of equal length, with values that fit a byte.
std::unique_ptr<TIEBitmap> Gray(const Plane& p) {
  auto b = TIEBitmap::CreateSized(int32_t(p[0].size()), int32_t(p.size()), ie8g);
  for (size_t y = 0; y < p.size(); ++y)
    for (size_t x = 0; x < p[0].size(); ++x) b->SetPixelByte(int32_t(x), int32_t(y), uint8_t(p[y][x]));
  return b;
}

// The inverse of Gray: it reads the pixels back into a plane, so a whole image can be compared
// with one EXPECT_EQ.
Plane Read(TIEBitmap& b) {
  Plane p(size_t(b.GetHeight()), std::vector<int32_t>(size_t(b.GetWidth())));
  for (int32_t y = 0; y < b.GetHeight(); ++y)
    for (int32_t x = 0; x < b.GetWidth(); ++x) p[size_t(y)][size_t(x)] = b.GetPixelByte(x, y);
  return p;
}

Plane Flat(int32_t w, int32_t h, int32_t v) { return Plane(size_t(h), std::vector<int32_t>(size_t(w), v)); }

// The filter applied to columns x1 .. x2 - 1 of rows y1 .. y2 - 1, worked out pixel by pixel.
Plane Filtered(const Plane& in, const TIEFilterPreset& f, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int32_t h = int32_t(in.size()), w = int32_t(in[0].size());
  // The result starts as a copy, so pixels outside the rectangle keep their value. Sums read only
  // the untouched input; reading from the result would mix filtered neighbours into later pixels.
  Plane out = in;
  for (int32_t y = std::max(y1, 0); y < std::min(y2, h); ++y)
    for (int32_t x = std::max(x1, 0); x < std::min(x2, w); ++x) {
      int32_t sum = 0;
      for (int32_t dy = -1; dy <= 1; ++dy)
        for (int32_t dx = -1; dx <= 1; ++dx) {
          // A neighbour beyond the border is replaced by the nearest pixel inside, so at (0, 0)
          // the offsets of -1 read row 0 and column 0 again.
          const int32_t sy = std::clamp(y + dy, 0, h - 1), sx = std::clamp(x + dx, 0, w - 1);
          // The kernel is stored row by row: offset (-1, -1) is element 0, the pixel itself
          // element 4 and (1, 1) element 8.
          sum += f.Kernel[size_t((dy + 1) * 3 + dx + 1)] * in[size_t(sy)][size_t(sx)];
        }
      // The sign is dropped before the division, so a negative sum becomes a bright pixel and not
      // 0. The integer division cuts the fraction off, a divisor of 0 counts as 1, and the
      // quotient is then limited to 0..255.
      out[size_t(y)][size_t(x)] = std::clamp(std::abs(sum) / (f.Divisor == 0 ? 1 : f.Divisor), 0, 255);
    }
  return out;
}

TEST(Convolve3x3, EveryPresetOnFlatSpotAndEdgeImages) {
  // Asserted because the loop below indexes the presets 0 to 8.
  ASSERT_EQ(IEFilterPresets().size(), 9u);
  Plane spot = Flat(6, 5, 50);
  spot[2][3] = 60;
  Plane edge = Flat(6, 5, 20);
  for (auto& row : edge)
    for (size_t x = 3; x < 6; ++x) row[x] = 210;
  const Plane images[] = {Flat(6, 5, 100), spot, edge};
  struct Rect {
    int32_t x1, y1, x2, y2;
  };
  // In turn: the whole image, an inner part, one that hangs over the top, left and right, one that
  // starts at the last pixel, and one that lies right of the 6 columns and must change nothing.
  const Rect rects[] = {{0, 0, 6, 5}, {2, 1, 4, 4}, {-3, -2, 100, 3}, {5, 4, 9, 9}, {7, 0, 9, 5}};
  for (size_t p = 0; p < 9; ++p)
    for (size_t i = 0; i < std::size(images); ++i)
      for (const Rect& r : rects) {
        SCOPED_TRACE("preset " + std::to_string(p) + " image " + std::to_string(i) + " rect " +
                     std::to_string(r.x1) + "," + std::to_string(r.y1));
        // The filter works in place, so each combination gets a fresh bitmap.
        auto b = Gray(images[i]);
        // The bottom edge is passed before the right one and the top edge comes last: x1, y2, x2,
        // y1. Right and bottom are exclusive, as in Filtered.
        Convolve3x3Gray(*b, IEFilterPresets()[p], r.x1, r.y2, r.x2, r.y1);
        EXPECT_EQ(Read(*b), Filtered(images[i], IEFilterPresets()[p], r.x1, r.y1, r.x2, r.y2));
      }
}

TEST(Convolve3x3, EdgesAndEmbossValues) {
  Plane spot = Flat(5, 5, 50);
  spot[2][2] = 60;
  auto b = Gray(spot);
  Convolve3x3Gray(*b, IEFilterPresets()[2], 0, 5, 5, 0);  // Edges
  // Eight neighbours of 50 less 8 x 60 give -80, and the sign is dropped.
  EXPECT_EQ(b->GetPixelByte(2, 2), 80) << "8 x the difference";
  // The spot is one of the eight neighbours here: 7 x 50 + 60 - 8 x 50 = 10.
  EXPECT_EQ(b->GetPixelByte(1, 2), 10);
  EXPECT_EQ(b->GetPixelByte(0, 0), 0) << "flat areas give 0";

  // Emboss: a step down and a step up both come out positive.
  Plane steps = Flat(6, 3, 20);
  // Columns 0 to 3 stay at 20 and columns 4 and 5 drop to 10, so column 3 is the last one before
  // the step.
  for (auto& row : steps) row[5] = row[4] = 10;
  auto e = Gray(steps);
  Convolve3x3Gray(*e, IEFilterPresets()[3], 0, 3, 6, 0);
  EXPECT_EQ(e->GetPixelByte(3, 1), 10) << "abs(-60 + 30 + 20)";
  // In a flat area the left and right columns cancel out and the centre's own 20 is left.
  EXPECT_EQ(e->GetPixelByte(0, 1), 20);

  // Other formats: nothing.
  auto rgb = TIEBitmap::CreateSized(3, 3, ie24RGB);
  rgb->Fill(0x102030);
  Convolve3x3Gray(*rgb, IEFilterPresets()[2], 0, 3, 3, 0);
  EXPECT_EQ(rgb->GetPixel24(1, 1), (TRGB{0x10, 0x20, 0x30}));
}

// ---------------------------------------------------------------- soft shadow

TEST(SoftShadow, Margins) {
  // The expected margins are twice the larger absolute offset plus 10 when the radius is 0 or NaN,
  // and otherwise plus five times the radius, cut to a whole number and at least 1. So (3, -7)
  // with 1.5 gives 14 + 7.5, cut to 21, and radius 0.1 without an offset gives 0.5, raised to 1.
  struct Case {
    int32_t ox, oy;
    double radius;
    int32_t margin;
  };
  for (const Case& c : {Case{5, 5, 0, 20}, Case{0, 0, 0, 10}, Case{3, -7, 1.5, 21}, Case{0, 0, 0.1, 1},
                        Case{-2, 1, 3.99, 23}, Case{1, 0, std::nan(""), 12}}) {
    auto b = TIEBitmap::CreateSized(30, 30, ie24RGB);
    b->Fill(0xFFFFFF);
    EXPECT_EQ(ApplySoftShadow(*b, c.ox, c.oy, 12, 12, 8, 8, 0, 100, c.radius), c.margin);
  }
}

// The shadow's steps for radius 0 (the "Blur" preset), worked out on planes.
struct ShadowTruth {
  Plane alpha;
  Plane shadowed;  // 1 where the pixel became a pure shadow pixel
  // Colours by [y][x][channel], with the channels in the reverse order of the members of TRGB.
  std::vector<std::vector<std::array<int32_t, 3>>> rgb;
};

// A reference model of ApplySoftShadow for radius 0. It blurs the alpha around the object, moves
// the blurred part by the offset, and then decides pixel by pixel whether the object, a blend or
// the bare shadow shows. The rectangle x1, y1, x2, y2 is inclusive, and the intensity must already
// lie in 0..100.
ShadowTruth Expected(const Plane& a, const std::vector<std::vector<std::array<int32_t, 3>>>& rgb, int32_t ox,
                     int32_t oy, int32_t x1, int32_t y1, int32_t x2, int32_t y2, std::array<int32_t, 3> colour,
                     int32_t intensity) {
  const int32_t h = int32_t(a.size()), w = int32_t(a[0].size());
  // For the offset (2, 3) the margin is 2 x 3 + 10 = 16 and the half is 8. The blur covers the
  // object grown by the half, while the final mixing covers it grown by the whole margin.
  const int32_t margin = std::max(2 * std::max(std::abs(ox), std::abs(oy)) + 10, 1), half = margin / 2;
  const int32_t bx1 = std::max(x1 - half, 0), by1 = std::max(y1 - half, 0);
  const int32_t bx2 = std::min(x2 + half, w - 1), by2 = std::min(y2 + half, h - 1);
  TIEFilterPreset blur{{1, 1, 1, 1, 1, 1, 1, 1, 1}, 9};
  // Filtered takes exclusive ends and this box is inclusive, hence the + 1 on both.
  const Plane blurred = Filtered(a, blur, bx1, by1, bx2 + 1, by2 + 1);
  // Outside the box the shadow plane keeps the original alpha. Inside, it is cleared before the
  // moved copy goes in, so the strip the shadow moves away from becomes 0.
  Plane s = blurred;
  for (int32_t y = by1; y <= by2; ++y)
    for (int32_t x = bx1; x <= bx2; ++x) s[size_t(y)][size_t(x)] = 0;
  // Source and target overlap, so the values are read from the blurred plane and written to
  // another. Targets outside the image are dropped.
  for (int32_t y = by1; y <= by2; ++y)
    for (int32_t x = bx1; x <= bx2; ++x)
      if (x + ox >= 0 && x + ox < w && y + oy >= 0 && y + oy < h)
        s[size_t(y + oy)][size_t(x + ox)] = blurred[size_t(y)][size_t(x)];
  ShadowTruth t{a, Flat(w, h, 0), rgb};
  // The divisor for the alpha of bare shadow: intensity 100 gives 1, 50 gives 2 and 0 gives 3, so
  // a shadow value of 255 becomes 255, 127 or 85.
  const double d = 3 - intensity / 100.0 * 2;
  for (int32_t y = std::max(y1 - margin, 0); y <= std::min(y2 + margin, h - 1); ++y)
    for (int32_t x = std::max(x1 - margin, 0); x <= std::min(x2 + margin, w - 1); ++x) {
      const int32_t o = a[size_t(y)][size_t(x)], sv = s[size_t(y)][size_t(x)];
      auto& px = t.rgb[size_t(y)][size_t(x)];
      // Taken where the object has some alpha, or where both object and shadow are 0. The other
      // branch therefore only sees transparent pixels with shadow on them.
      if (o != 0 || o == sv) {
        t.alpha[size_t(y)][size_t(x)] = o;
        // Empty pixels and fully opaque ones let no shadow through, so their colour and alpha
        // stay.
        if (o == 0 || o == 255) continue;
        // A partly transparent pixel is laid over the shadow: the shadow colour is first mixed in
        // by the shadow's share, then the object's own colour goes on top by its alpha. Each step
        // is cut to a whole number on its own, so merging the two would change some results by
        // one.
        const double l = sv / 255.0, p = o / 255.0;
        for (size_t c = 0; c < 3; ++c) {
          const double m = std::trunc(l * colour[c] + (1 - l) * px[c]);
          px[c] = int32_t(std::trunc(p * px[c] + (1 - p) * m));
        }
        // The two coverages combine: object 128 over shadow 128 gives about 0.502 + 0.502 x 0.498
        // = 0.752, which is stored as 191.
        t.alpha[size_t(y)][size_t(x)] = int32_t(std::trunc((p + l * (1 - p)) * 255));
      } else {
        px = colour;
        t.shadowed[size_t(y)][size_t(x)] = 1;
        t.alpha[size_t(y)][size_t(x)] = d != 1 ? int32_t(std::trunc(sv / d)) : sv;
      }
    }
  return t;
}

TEST(SoftShadow, AlphaAndColoursFollowTheSteps) {
  const int32_t w = 26, h = 24;
  // The value 140 checks that an intensity above 100 acts like 100.
  for (int32_t intensity : {100, 50, 0, 140}) {
    for (const std::array<int32_t, 2>& off : {std::array<int32_t, 2>{2, 3}, {-4, 0}, {0, 0}}) {
      SCOPED_TRACE("intensity " + std::to_string(intensity) + " offset " + std::to_string(off[0]) + "," +
                   std::to_string(off[1]));
      Plane a = Flat(w, h, 0);
      std::vector<std::vector<std::array<int32_t, 3>>> rgb{size_t(h), std::vector<std::array<int32_t, 3>>(size_t(w))};
      auto b = TIEBitmap::CreateSized(w, h, ie24RGB);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          const bool object = x >= 9 && x <= 14 && y >= 8 && y <= 12;
          // The object's last column has alpha 128, so that the blending branch is reached as well
          // as the opaque and the bare shadow ones.
          a[size_t(y)][size_t(x)] = object ? (x == 14 ? 128 : 255) : 0;
          rgb[size_t(y)][size_t(x)] = {200, uint8_t(x * 9), uint8_t(y * 10)};
          b->SetPixel24(x, y, TRGB{uint8_t(y * 10), uint8_t(x * 9), 200});
          b->SetAlphaValue(x, y, uint8_t(a[size_t(y)][size_t(x)]));
        }
      // Only the model gets the limited intensity; ApplySoftShadow receives the raw one and has to
      // limit it itself.
      const int32_t clamped = std::clamp(intensity, 0, 100);
      const ShadowTruth t = Expected(a, rgb, off[0], off[1], 9, 8, 14, 12, {0x10, 0x20, 0x30}, clamped);
      // The rectangle is passed as bottom, right, top, left: 12, 14, 8, 9 is the same object that
      // Expected gets as 9, 8, 14, 12.
      ApplySoftShadow(*b, off[0], off[1], 12, 14, 8, 9, 0x102030, intensity, 0);
      EXPECT_FALSE(b->GetAlphaChannel()->FullyOpaque());
      int32_t shadowPixels = 0;
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
          ASSERT_EQ(b->GetAlpha(x, y), t.alpha[size_t(y)][size_t(x)]);
          const auto& e = t.rgb[size_t(y)][size_t(x)];
          ASSERT_EQ(b->GetPixel24(x, y), (TRGB{uint8_t(e[2]), uint8_t(e[1]), uint8_t(e[0])}));
          shadowPixels += t.shadowed[size_t(y)][size_t(x)];
        }
      // Makes sure the comparison covered real shadow. Even with the offset (0, 0) the blur
      // spreads one pixel around the 6 x 5 object, which gives a ring of 26 pixels.
      EXPECT_GT(shadowPixels, 10);
    }
  }
}

TEST(SoftShadow, OneBitImagesGetBlackShadowPixels) {
  auto b = TIEBitmap::CreateSized(20, 20, ie1g);
  b->Fill(1);
  b->GetAlphaChannel()->Fill(0);
  for (int32_t y = 8; y <= 11; ++y)
    for (int32_t x = 8; x <= 11; ++x) b->SetAlphaValue(x, y, 255);
  // The white shadow colour and intensity 0 are chosen to show that neither has an effect on a
  // 1-bit image.
  ApplySoftShadow(*b, 3, 3, 11, 11, 8, 8, 0xFFFFFF, 0, 0);
  const auto bit = [&](int32_t x, int32_t y) { return GetBit(static_cast<uint8_t*>(b->GetScanline(y)), x); };
  EXPECT_FALSE(bit(13, 13)) << "a pure shadow pixel is black";
  EXPECT_GT(b->GetAlpha(13, 13), 0) << "and keeps the shadow's alpha";
  // This pixel's shadow comes from (10, 10), whose 3 x 3 neighbourhood lies wholly inside the
  // opaque block, so the blur leaves 255. On a 24-bit image intensity 0 would divide it by 3 to
  // 85.
  EXPECT_EQ(b->GetAlpha(13, 13), 255) << "blurred 255 moved by (3, 3), kept whole whatever the intensity";
  EXPECT_TRUE(bit(9, 9));
  EXPECT_EQ(b->GetAlpha(9, 9), 255);
  EXPECT_TRUE(bit(0, 0));
  EXPECT_EQ(b->GetAlpha(0, 0), 0);
}

TEST(SoftShadow, GaussianRadiusAndRectanglesOutsideTheImage) {
  auto b = TIEBitmap::CreateSized(30, 30, ie24RGB);
  b->Fill(0xFFFFFF);
  b->GetAlphaChannel()->Fill(0);
  for (int32_t y = 10; y <= 15; ++y)
    for (int32_t x = 10; x <= 15; ++x) b->SetAlphaValue(x, y, 255);
  // Twice the offset of 4 plus 5 x 1.5 makes 15.5, returned as 15.
  EXPECT_EQ(ApplySoftShadow(*b, 4, 4, 15, 15, 10, 10, 0x000000, 100, 1.5), 15);
  EXPECT_EQ(b->GetAlpha(12, 12), 255) << "the object stays";
  EXPECT_GT(b->GetAlpha(18, 18), 0) << "its shadow lies below and to the right";
  EXPECT_EQ(b->GetPixel24(18, 18), (TRGB{0, 0, 0}));
  EXPECT_EQ(b->GetAlpha(6, 6), 0);
  // Rectangles partly and wholly outside, and inverted: clamped, nothing written outside.
  ApplySoftShadow(*b, 50, -50, 5, 5, -40, -40, 0x102030, 50, 0);
  // This rectangle starts at 900, far beyond the 30 x 30 image, and uses a radius other than 0.
  // The next call has its bottom right corner above and left of its top left one.
  ApplySoftShadow(*b, 1, 1, 1000, 1000, 900, 900, 0x102030, 50, 2);
  ApplySoftShadow(*b, 0, 0, 2, 2, 20, 20, 0x102030, 50, 0);
  // Twice either offset does not fit an int32_t, and INT32_MIN has no positive counterpart, so the
  // margin calculation meets its extremes here.
  ApplySoftShadow(*b, INT32_MAX, INT32_MIN, 5, 5, 0, 0, 0x102030, 50, 0);
  auto empty = std::make_unique<TIEBitmap>();
  // The margin is still returned for an empty bitmap: 2 x 1 + 10 = 12.
  EXPECT_EQ(ApplySoftShadow(*empty, 1, 1, 5, 5, 0, 0, 0, 50, 0), 12);
}

// ---------------------------------------------------------------- channel order

TEST(ReorderChannels, OrderTextsOn24And48BitImages) {
  struct Case {
    const char* order;
    // The new blue, green and red of a pixel blue 1, green 2, red 3 (0 for the constant).
    std::array<int32_t, 3> bgr;
  };
  // The characters of the order name the sources for blue, green and red in turn, in either case.
  // "RGB" therefore swaps red and blue, and 0 gives a constant 0. A missing or unknown character
  // stands for blue, as "R" and "x?r" show, and a fourth is ignored. The umlaut takes two bytes in
  // UTF-8 but counts as one character, otherwise R and G would land one place too far.
  const Case cases[] = {
      {"BGR", {1, 2, 3}}, {"RGB", {3, 2, 1}}, {"rg0", {3, 2, 0}}, {"GGB", {2, 2, 1}}, {"", {1, 1, 1}},
      {"R", {3, 1, 1}},   {"x?r", {1, 1, 3}}, {"0BRG", {0, 1, 3}}, {"\u00C4RG", {1, 3, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    auto b24 = TIEBitmap::CreateSized(3, 2, ie24RGB);
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) b24->SetPixel24(x, y, TRGB{10, 20, 30});
    ReorderChannels(*b24, c.order);
    EXPECT_EQ(b24->GetPixel24(2, 1), (TRGB{uint8_t(c.bgr[0] * 10), uint8_t(c.bgr[1] * 10), uint8_t(c.bgr[2] * 10)}));
    auto b48 = TIEBitmap::CreateSized(3, 2, ieRGB48);
    // TRGB48 starts with red while the TRGB above starts with blue, so the expected values are
    // indexed 2, 1, 0 here and 0, 1, 2 for the 24-bit image.
    for (int32_t y = 0; y < 2; ++y)
      for (int32_t x = 0; x < 3; ++x) b48->SetPixel48(x, y, TRGB48{3000, 2000, 1000});  // red, green, blue
    std::vector<int32_t> progress;
    ReorderChannels(*b48, c.order, [&](int32_t p) { progress.push_back(p); });
    EXPECT_EQ(b48->GetPixel48(0, 0), (TRGB48{uint16_t(c.bgr[2] * 1000), uint16_t(c.bgr[1] * 1000),
                                             uint16_t(c.bgr[0] * 1000)}));
    // Progress is a percentage reported once per row, before that row counts as done: two rows
    // give 0 and 50, and 100 is not reported.
    EXPECT_EQ(progress, (std::vector<int32_t>{0, 50}));
  }
  // A gray image has no channels to swap and must stay as it is.
  auto gray = TIEBitmap::CreateSized(2, 2, ie8g);
  gray->Fill(7);
  ReorderChannels(*gray, "RGB");
  EXPECT_EQ(gray->GetPixelByte(1, 1), 7);
}

}  // namespace
