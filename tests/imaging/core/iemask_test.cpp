/*
 * Pins down how TIEMask stores, fills, moves, resizes and draws a selection, and how it copies
 * bitmaps through one. StoredPixels decodes the raw storage and ExpectedFill works out a polygon's
 * pixels on its own, so shapes are compared as sets without relying on GetPixel. The copy and draw
 * tests start from bitmaps with known bytes and recompute what each pixel should become. The
 * bounding box and the full flag are state kept beside the pixels: some writes leave them stale
 * until RecalcBoundingBox or CheckFull runs, and several tests fix exactly when.
 */
#include "imaging/core/iemask.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/pagefaults.h"
#include "platform/vcl/graphics.h"

namespace {

using Pixels = std::set<std::pair<int32_t, int32_t>>;  // (x, y)

// Set pixels as read straight from the storage: row y at Bits + RowLen * (Height - y - 1),
// pixel x at bit 0x80 >> (x % 8) of byte x / 8 (1-bit) or byte x (8-bit).
Pixels StoredPixels(TIEMask& m) {
  Pixels out;
  for (int32_t y = 0; y < m.Height(); ++y) {
    // The product is taken in 64 bits because the row length times the row number can pass the
    // 32-bit range on a large mask.
    const uint8_t* row = m.Bits() + int64_t(m.RowLen()) * (m.Height() - y - 1);
    for (int32_t x = 0; x < m.Width(); ++x) {
      const bool set = m.BitsPerPixel() == 1 ? (row[x / 8] & (0x80 >> (x % 8))) != 0 : row[x] != 0;
      if (set) out.insert({x, y});
    }
  }
  return out;
}

// x + k * dx / dy to the nearest integer, halves toward zero.
int64_t EdgeX(int64_t xTop, int64_t k, int64_t dx, int64_t dy) {
  // Worked in floating point because k and dx can each come near 2^32 for extreme points, and
  // their product would not fit 64 bits. For example 5 / 3 gives 2, 3 / 2 gives 1 and -5 / 3 gives
  // -2.
  const long double exact = static_cast<long double>(k) * dx / dy;
  const long double t = std::trunc(exact);
  // A fraction of exactly one half goes toward zero.
  return xTop + int64_t(std::fabs(exact - t) > 0.5L ? t + (exact < 0 ? -1 : 1) : t);
}

// The fill rule evaluated row by row: an edge crosses rows top..bottom-1; the
// crossings of a row, sorted, are paired and each pair fills left..right-1.
Pixels ExpectedFill(const std::vector<TPoint>& poly, int32_t w, int32_t h) {
  Pixels out;
  // The first point is read without a check, so the polygon may not be empty.
  int64_t minY = poly[0].Y, maxY = poly[0].Y;
  for (const auto& p : poly) {
    minY = std::min<int64_t>(minY, p.Y);
    maxY = std::max<int64_t>(maxY, p.Y);
  }
  // Rows outside the mask write nothing.
  for (int64_t y = std::max<int64_t>(minY, 0); y < std::min<int64_t>(maxY, h); ++y) {
    std::vector<int64_t> xs;
    for (size_t i = 0; i < poly.size(); ++i) {
      TPoint a = poly[i], b = poly[(i + 1) % poly.size()];
      // A horizontal edge crosses no row, and it would make EdgeX divide by zero.
      if (a.Y == b.Y) continue;
      // Each edge is walked from its upper end, so the rounding does not depend on the direction
      // in which the polygon was given.
      if (a.Y > b.Y) std::swap(a, b);
      // The lower end is left out, so a vertex shared by two edges that both run downwards is
      // counted once. That keeps the number of crossings in a row even.
      if (y < a.Y || y >= b.Y) continue;
      xs.push_back(EdgeX(a.X, y - a.Y, int64_t(b.X) - a.X, int64_t(b.Y) - a.Y));
    }
    // Sorting lets neighbours be paired as left and right sides, whatever order the edges came in.
    // Crossings 0 and 10 fill columns 0 to 9.
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i + 1 < xs.size(); i += 2)
      for (int64_t x = std::max<int64_t>(xs[i], 0); x < std::min<int64_t>(xs[i + 1], w); ++x)
        out.insert({int32_t(x), int32_t(y)});
  }
  return out;
}

TEST(MaskTest, NewMaskIsEmptyUnallocatedAndNotFull) {
  TIEMask m;
  EXPECT_EQ(m.Width(), 0);
  EXPECT_EQ(m.Height(), 0);
  EXPECT_EQ(m.BitsPerPixel(), 0);
  EXPECT_EQ(m.Bits(), nullptr);
  EXPECT_FALSE(m.Full());
  EXPECT_TRUE(m.IsEmpty());
  // With no storage the readers answer 0 and null, so a mask can be queried before AllocateBits.
  EXPECT_EQ(m.GetPixel(0, 0), 0u);
  EXPECT_EQ(m.GetScanline(0), nullptr);
}

// The view gives every picture a mask of its size, selected or not: the
// bits must come zero without a pass that writes them, so that a mask no
// selection uses costs no page of memory.
TEST(MaskTest, ALargeMaskComesZeroWithoutTouchingItsPages) {
  struct Case {
    int32_t Width, Height, Depth;
  };
  for (const Case& c : {Case{8192, 8192, 8}, Case{16384, 16384, 1}}) {
    SCOPED_TRACE(c.Depth);
    TIEMask m;
    // The counter is read directly around AllocateBits, because the pixel checks further down
    // touch pages of their own.
    const uint64_t before = ThreadMinorFaults();
    m.AllocateBits(c.Width, c.Height, c.Depth);
    const uint64_t faults = ThreadMinorFaults() - before;
    ASSERT_NE(m.Bits(), nullptr);
    // Counted in pages of 4096 bytes: both masks are tens of megabytes, 16384 pages for the 8-bit
    // one and 8192 for the 1-bit one, so the limits are 4096 and 2048 faults.
    const uint64_t pages = uint64_t(m.RowLen()) * uint64_t(m.Height()) / 4096;
    // A clearing pass faults every page in; bookkeeping (a sanitizer's shadow) far fewer.
    EXPECT_LT(faults, pages / 4) << pages << " pages";
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.Full());
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{c.Width - 1, c.Height - 1}, std::pair{c.Width / 2, 77}})
      EXPECT_EQ(m.GetPixel(x, y), 0u);
    // Row 0 is stored last, so this writes at the far end of the block and shows that the memory
    // there is usable.
    m.SetPixel(c.Width - 1, 0, 255);
    EXPECT_NE(m.GetPixel(c.Width - 1, 0), 0u);
  }
}

TEST(MaskTest, StorageIsBottomUpWith32BitRows) {
  // Rows are padded to whole 32-bit words: 33 pixels at 1 bit need two words, 8 bytes, and 10
  // pixels at 8 bits go from 10 bytes to 12.
  struct Row {
    int32_t bpp, width, rowLen;
  } rows[] = {{1, 1, 4}, {1, 10, 4}, {1, 33, 8}, {8, 10, 12}, {8, 4, 4}};
  for (const auto& r : rows) {
    TIEMask m;
    m.AllocateBits(r.width, 3, r.bpp);
    EXPECT_EQ(m.RowLen(), r.rowLen) << r.bpp << "/" << r.width;
    EXPECT_EQ(m.GetScanline(0), m.Bits() + 2 * r.rowLen);
    EXPECT_EQ(m.GetScanline(2), m.Bits());
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_FALSE(m.Full());
  }
  TIEMask m;
  m.AllocateBits(10, 3, 1);
  m.SetPixel(9, 0, 1);
  // Of three rows of 4 bytes, row 0 begins at byte 8. Pixel 9 is in the second byte of the row, at
  // bit 0x80 >> 1 = 0x40.
  EXPECT_EQ(m.Bits()[2 * 4 + 1], 0x40);
  EXPECT_EQ(m.GetPixel(9, 0), 64u);  // the bit, not 1
  EXPECT_TRUE(m.IsPointInside(9, 0));
  EXPECT_FALSE(m.IsPointInside(8, 0));
  TIEMask g;
  g.AllocateBits(10, 3, 8);
  g.SetPixel(4, 2, 300);  // low 8 bits
  // Row 2 is the last row and so the first in storage, which puts column 4 at byte 4 of the block.
  // 300 is cut to 44.
  EXPECT_EQ(g.Bits()[4], 300 & 0xFF);
  EXPECT_EQ(g.GetPixel(4, 2), uint32_t(300 & 0xFF));
}

TEST(MaskTest, AbsurdSizesAreRefused) {
  // 2^20 squared at 1 bit needs 2^37 bytes and 100000 squared at 8 bits needs 10^10. A row of
  // 2147483647 bytes, padded to a multiple of 4, comes to 2147483648, one more than a signed
  // 32-bit number holds. Negative sizes and depths other than 1 and 8 end in the same exception.
  struct Row {
    int32_t w, h, bpp;
  } rows[] = {{1 << 20, 1 << 20, 1}, {100000, 100000, 8}, {2147483647, 2, 8}, {2147483647, 2147483647, 1},
              {2147483647, 1, 8}, {-1, 5, 1}, {5, -1, 8}, {5, 5, 4}, {5, 5, 0}};
  for (const auto& r : rows) {
    TIEMask m;
    // A valid block comes first, to show that a refused AllocateBits does not leave the old size
    // or storage behind.
    m.AllocateBits(4, 4, 1);
    EXPECT_THROW(m.AllocateBits(r.w, r.h, r.bpp), EOutOfMemory) << r.w << "x" << r.h << "x" << r.bpp;
    EXPECT_EQ(m.Bits(), nullptr);
    EXPECT_EQ(m.Width(), 0);
    EXPECT_EQ(m.Height(), 0);
    m.SetPixel(0, 0, 1);  // harmless on an unallocated mask
    EXPECT_EQ(m.GetPixel(0, 0), 0u);
  }
  TIEMask m;
  m.AllocateBits(4, 4, 8);
  // Resize behaves differently from AllocateBits when it fails: it must throw before it gives up
  // the existing block.
  EXPECT_THROW(m.Resize(100000, 100000), EOutOfMemory);
  EXPECT_EQ(m.Width(), 4);  // the old block stays
}

TEST(MaskTest, BoundingBoxFollowsSetAndClear) {
  TIEMask m;
  m.AllocateBits(20, 20, 1);
  // Writing 0 never starts or widens the box; only a non-zero value does.
  m.SetPixel(3, 4, 0);
  EXPECT_TRUE(m.IsEmpty());
  m.SetPixel(3, 4, 1);
  // The box is inclusive at both ends, so a single pixel gives X1 = X2 and Y1 = Y2.
  EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({3, 4, 3, 4}));
  m.SetPixel(10, 2, 1);
  EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({3, 2, 10, 4}));
  // Clearing a pixel leaves the box until it is recalculated.
  m.SetPixel(10, 2, 0);
  EXPECT_EQ(m.X2(), 10);
  m.RecalcBoundingBox();
  EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({3, 4, 3, 4}));
  m.Clear();
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(m.X1(), TIEMask::EmptyBox);
  EXPECT_EQ(m.Y1(), TIEMask::EmptyBox);
  EXPECT_EQ(m.X2(), 0);
  EXPECT_TRUE(StoredPixels(m).empty());
  m.RecalcBoundingBox();
  EXPECT_TRUE(m.IsEmpty());
  // 8-bit: any non-zero byte counts.
  TIEMask g;
  g.AllocateBits(9, 7, 8);
  // Writing through GetScanline goes past SetPixel, so the box knows nothing of these pixels until
  // it is recalculated. The first one is the last column and row of the 9 x 7 mask.
  g.GetScanline(6)[8] = 1;
  g.GetScanline(1)[2] = 200;
  g.RecalcBoundingBox();
  EXPECT_EQ(std::vector<int32_t>({g.X1(), g.Y1(), g.X2(), g.Y2()}), std::vector<int32_t>({2, 1, 8, 6}));
}

TEST(MaskTest, FullFlagRules) {
  TIEMask g;
  g.AllocateBits(5, 3, 8);
  // An 8-bit mask is full only when its pixels are 255. Filling it with 254 selects every pixel,
  // but not completely, and so does not count.
  g.Fill(255);
  EXPECT_TRUE(g.Full());
  g.Fill(254);
  EXPECT_FALSE(g.Full());
  g.Fill(255);
  g.SetPixel(1, 1, 128);
  EXPECT_FALSE(g.Full());
  g.Fill(255);
  // Writing 255 over a full mask keeps the flag, while any lower value in the span drops it, with
  // no call to CheckFull.
  g.FillRowSpan(255, 0, 4, 1);
  EXPECT_TRUE(g.Full());
  g.FillRowSpan(7, 0, 4, 1);
  EXPECT_FALSE(g.Full());

  // A 1-bit mask reports full after Clear until CheckFull tells the truth.
  TIEMask b;
  b.AllocateBits(10, 4, 1);
  EXPECT_FALSE(b.Full());
  b.Clear();
  EXPECT_TRUE(b.Full());
  b.CheckFull();
  EXPECT_FALSE(b.Full());
  // Fill stores its value as a whole byte even in a 1-bit mask. In 0x01 only the lowest bit is
  // set, and that bit belongs to pixel 7.
  b.Fill(1);  // every eighth pixel
  EXPECT_EQ(b.GetPixel(7, 0), 1u);
  EXPECT_EQ(b.GetPixel(0, 0), 0u);
  b.CheckFull();
  EXPECT_FALSE(b.Full());
}

TEST(MaskTest, CheckFullReadsOnlyPixelsInsideTheWidth) {
  // Width 10: one whole byte and two further pixels per row.
  TIEMask b;
  b.AllocateBits(10, 3, 1);
  // Both ends of a span are included, so 0 to 9 covers all ten pixels.
  for (int32_t y = 0; y < 3; ++y) b.FillRowSpan(1, 0, 9, y);
  for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(b.GetScanline(y)[1], 0xC0);  // padding bits clear
  b.CheckFull();
  EXPECT_TRUE(b.Full());
  const struct {
    // The first and last bit of the whole byte, then each of the two pixels in the partly used
    // byte.
    int32_t x, y;
  } holes[] = {{0, 0}, {7, 1}, {8, 2}, {9, 0}};
  for (const auto& h : holes) {
    b.SetPixel(h.x, h.y, 0);
    b.CheckFull();
    EXPECT_FALSE(b.Full()) << h.x << "," << h.y;
    b.SetPixel(h.x, h.y, 1);
    b.CheckFull();
    EXPECT_TRUE(b.Full());
  }
  TIEMask g;
  g.AllocateBits(3, 2, 8);
  g.Fill(255);
  g.GetScanline(1)[2] = 254;
  g.CheckFull();
  EXPECT_FALSE(g.Full());
  // Three pixels are padded to four bytes a row, so column 3 is not part of the picture and its 0
  // must not count as a hole.
  g.GetScanline(1)[3] = 0;  // padding byte
  g.GetScanline(1)[2] = 255;
  g.CheckFull();
  EXPECT_TRUE(g.Full());
}

TEST(MaskTest, OutOfRangeCoordinatesAreIgnored) {
  for (int32_t bpp : {1, 8}) {
    TIEMask m;
    m.AllocateBits(6, 4, bpp);
    // One step beyond each side, then the extremes of the 32-bit range, where a sum or an offset
    // worked out before the range check could overflow.
    const struct {
      int32_t x, y;
    } outside[] = {{-1, 0}, {6, 0}, {0, -1}, {0, 4}, {-2147483647 - 1, 2}, {2147483647, 2147483647}};
    for (const auto& p : outside) {
      m.SetPixel(p.x, p.y, 255);
      EXPECT_EQ(m.GetPixel(p.x, p.y), 0u);
    }
    EXPECT_TRUE(StoredPixels(m).empty());
    EXPECT_TRUE(m.IsEmpty());
    // Rows above or below the mask write nothing (not row 0 or the last row).
    EXPECT_EQ(m.FillRowSpan(bpp == 1 ? 1 : 255, 0, 5, -1), 0);
    EXPECT_EQ(m.FillRowSpan(bpp == 1 ? 1 : 255, 0, 5, 4), 0);
    EXPECT_TRUE(StoredPixels(m).empty());
    // Columns are clamped.
    EXPECT_EQ(m.FillRowSpan(bpp == 1 ? 1 : 255, -5, 100, 2), 6);
    // A span that ends before it starts writes nothing and returns 0.
    EXPECT_EQ(m.FillRowSpan(bpp == 1 ? 1 : 255, 4, 2, 1), 0);
    Pixels want;
    // The span -5 to 100 on row 2 was cut to columns 0 to 5, and the return value 6 is the number
    // of pixels covered.
    for (int32_t x = 0; x < 6; ++x) want.insert({x, 2});
    EXPECT_EQ(StoredPixels(m), want);
    EXPECT_TRUE(m.IsEmpty());  // FillRowSpan leaves the box alone
    EXPECT_EQ(m.GetScanline(4), nullptr);
    EXPECT_EQ(m.GetScanline(-1), nullptr);
  }
  // 1-bit: value 1 sets, any other value clears.
  TIEMask b;
  b.AllocateBits(8, 1, 1);
  b.Fill(255);
  b.FillRowSpan(2, 2, 4, 0);
  // 0xC7 is 1100 0111 in binary: pixels 2, 3 and 4 are cleared and their neighbours keep their
  // bits.
  EXPECT_EQ(b.GetScanline(0)[0], 0xC7);
}

TEST(MaskTest, SquareFillsColumnsAndRowsZeroToNine) {
  for (int32_t bpp : {1, 8}) {
    TIEMask m;
    m.AllocateBits(16, 16, bpp);
    // The last corner joins back to the first without being repeated. Both the right and the
    // bottom edge are left out, so corners at 0 and 10 fill 0 to 9.
    const std::vector<TPoint> sq = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    m.AddPolygon(bpp == 1 ? 1 : 255, sq.data(), int32_t(sq.size()));
    Pixels want;
    for (int32_t y = 0; y <= 9; ++y)
      for (int32_t x = 0; x <= 9; ++x) want.insert({x, y});
    EXPECT_EQ(StoredPixels(m), want) << bpp;
    EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({0, 0, 9, 9}));
    // The boundary: column 10 and row 10 stay out.
    EXPECT_EQ(m.GetPixel(10, 5), 0u);
    EXPECT_EQ(m.GetPixel(5, 10), 0u);
    EXPECT_NE(m.GetPixel(9, 9), 0u);
  }
}

TEST(MaskTest, PolygonsMatchThePerPixelRule) {
  // In the last polygon the rows span 2147483647 - (-2147483648) = 4294967295, more than 32-bit
  // signed arithmetic can hold, so edge differences need 64 bits.
  const std::vector<std::vector<TPoint>> polys = {
      {{2, 1}, {17, 6}, {5, 14}},                                   // triangle
      {{9, 0}, {1, 13}, {18, 11}},                                  // triangle, left edge steeper
      {{1, 1}, {18, 1}, {18, 15}, {10, 5}, {1, 15}},                // concave, notch from below
      {{0, 0}, {7, 3}, {14, 0}, {19, 9}, {12, 16}, {7, 8}, {2, 17}},  // concave zigzag
      {{3, 2}, {3, 12}, {12, 12}},                                   // vertical and horizontal edges
      {{-4, -3}, {25, 4}, {8, 30}},                                  // beyond the mask on three sides
      {{-2000000000, -2000000000}, {2000000000, 5}, {7, 2000000000}},  // far beyond: rows skipped, no overflow
      {{5, -2147483647 - 1}, {15, 2147483647}, {-3, 9}},              // the widest rows a point can give
  };
  for (int32_t bpp : {1, 8})
    for (size_t i = 0; i < polys.size(); ++i) {
      TIEMask m;
      m.AllocateBits(20, 18, bpp);
      m.AddPolygon(bpp == 1 ? 1 : 200, polys[i].data(), int32_t(polys[i].size()));
      const Pixels want = ExpectedFill(polys[i], 20, 18);
      // Without this check two empty sets would agree and the case would prove nothing.
      ASSERT_FALSE(want.empty());
      EXPECT_EQ(StoredPixels(m), want) << "polygon " << i << " bpp " << bpp;
      if (bpp == 8) {
        // StoredPixels only tells zero from non-zero, so the stored value is checked separately.
        for (const auto& p : want) EXPECT_EQ(m.GetPixel(p.first, p.second), 200u);
      }
    }
}

TEST(MaskTest, PolygonBoxFromVertices) {
  TIEMask m;
  m.AllocateBits(20, 20, 1);
  const std::vector<TPoint> tri = {{2, 1}, {17, 6}, {5, 14}};
  // The vertices span x 2 to 17 and y 1 to 14. The far sides are exclusive, which makes the
  // inclusive box end at 16 and 13.
  m.AddPolygon(1, tri.data(), 3);
  // Least x and y as they are; greatest x and y minus one.
  EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({2, 1, 16, 13}));
  TIEMask n;
  n.AllocateBits(10, 10, 1);
  // The same rule would give -5 to 29, which is then cut to the mask's 0 to 9.
  const std::vector<TPoint> big = {{-5, -5}, {30, -5}, {30, 30}};
  n.AddPolygon(1, big.data(), 3);
  EXPECT_EQ(std::vector<int32_t>({n.X1(), n.Y1(), n.X2(), n.Y2()}), std::vector<int32_t>({0, 0, 9, 9}));
}

TEST(MaskTest, DegeneratePolygonFillsNothingAndEmptiesTheBox) {
  TIEMask m;
  m.AllocateBits(10, 10, 1);
  m.SetPixel(1, 1, 1);
  // All three points share row 4, so no edge crosses a row. AddPolygon sets the box anew instead
  // of joining it to the old one: the mask calls itself empty although pixel (1, 1) is still set.
  const std::vector<TPoint> flat = {{0, 4}, {9, 4}, {5, 4}};
  m.AddPolygon(1, flat.data(), 3);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(StoredPixels(m), Pixels({{1, 1}}));
  // Entirely outside the mask: nothing written, box empty.
  const std::vector<TPoint> away = {{0, 20}, {9, 20}, {5, 30}};
  m.AddPolygon(1, away.data(), 3);
  EXPECT_TRUE(m.IsEmpty());
  EXPECT_EQ(StoredPixels(m), Pixels({{1, 1}}));
}

TEST(MaskTest, AddPolygonsSplitsAtTheSeparator) {
  const std::vector<TPoint> p = {{1, 1}, {8, 2}, {3, 9}};
  const std::vector<TPoint> q = {{12, 3}, {19, 5}, {14, 15}};
  std::vector<TPoint> all = p;
  // Only the X of a separator matters; its Y is arbitrary here. Taken as a vertex, the point would
  // tie the two triangles together with extra edges.
  all.push_back({IEPolygonSeparator, 12345});
  all.insert(all.end(), q.begin(), q.end());
  TIEMask m;
  m.AllocateBits(20, 16, 1);
  m.AddPolygons(1, all.data(), int32_t(all.size()));
  Pixels want = ExpectedFill(p, 20, 16);
  const Pixels wq = ExpectedFill(q, 20, 16);
  want.insert(wq.begin(), wq.end());
  EXPECT_EQ(StoredPixels(m), want);
  EXPECT_FALSE(m.Full());  // AddPolygons ends with CheckFull
  // Covering everything makes the mask full.
  const std::vector<TPoint> cover = {{0, 0}, {20, 0}, {20, 16}, {0, 16}};
  // A list without a separator is a single polygon. This one has its corners on the mask's outer
  // edges, one past the last column and row.
  m.AddPolygons(1, cover.data(), 4);
  EXPECT_TRUE(m.Full());
}

TEST(MaskTest, TranslateShrinksOrCuts) {
  const auto setup = [](TIEMask& m, int32_t bpp) {
    m.AllocateBits(12, 6, bpp);
    for (int32_t x = 2; x <= 7; ++x)
      for (int32_t y = 1; y <= 3; ++y) m.SetPixel(x, y, bpp == 1 ? 1 : 9);
  };
  for (int32_t bpp : {1, 8}) {
    TIEMask m;
    setup(m, bpp);
    // The shift is passed by reference because Translate may reduce it. The selection starts at
    // column 2, so without cutting it can move left by 2 at most, and the caller reads -2 back.
    int32_t dx = -5, dy = 0;
    m.Translate(dx, dy, false);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 0);
    Pixels want;
    for (int32_t x = 0; x <= 5; ++x)
      for (int32_t y = 1; y <= 3; ++y) want.insert({x, y});
    EXPECT_EQ(StoredPixels(m), want) << bpp;
    EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({0, 1, 5, 3}));

    TIEMask c;
    setup(c, bpp);
    dx = -5;
    dy = 0;
    // With cutting allowed the whole shift is kept, and pixels moved past the edge are lost.
    c.Translate(dx, dy, true);
    EXPECT_EQ(dx, -5);
    want.clear();
    for (int32_t x = 0; x <= 2; ++x)  // columns 5..7 survive; 2..4 dropped
      for (int32_t y = 1; y <= 3; ++y) want.insert({x, y});
    EXPECT_EQ(StoredPixels(c), want) << bpp;

    TIEMask d;
    setup(d, bpp);
    dx = 3;
    // Rows 1 to 3 move to 5 to 7. The mask has six rows, so only row 5 is left, and the box must
    // shrink to that row as well.
    dy = 4;  // bottom rows leave the mask
    d.Translate(dx, dy, true);
    want.clear();
    for (int32_t x = 5; x <= 10; ++x)
      for (int32_t y = 5; y <= 5; ++y) want.insert({x, y});
    EXPECT_EQ(StoredPixels(d), want) << bpp;
    EXPECT_EQ(std::vector<int32_t>({d.X1(), d.Y1(), d.X2(), d.Y2()}), std::vector<int32_t>({5, 5, 10, 5}));
  }
  TIEMask e;
  e.AllocateBits(5, 5, 1);
  int32_t dx = 2, dy = 2;
  e.Translate(dx, dy, false);  // nothing selected: nothing moves
  EXPECT_TRUE(e.IsEmpty());
}

TEST(MaskTest, ResizeKeepsTopLeftContent) {
  TIEMask m;
  m.AllocateBits(10, 6, 1);
  m.SetPixel(1, 0, 1);
  m.SetPixel(8, 5, 1);
  m.Resize(5, 3);
  EXPECT_EQ(m.Width(), 5);
  EXPECT_EQ(m.Height(), 3);
  EXPECT_EQ(StoredPixels(m), Pixels({{1, 0}}));
  // The old box, (1, 0) to (8, 5), is cut to the new size and not recalculated, so it stays larger
  // than the one pixel left in it.
  EXPECT_EQ(std::vector<int32_t>({m.X1(), m.Y1(), m.X2(), m.Y2()}), std::vector<int32_t>({1, 0, 4, 2}));
  m.Resize(40, 9);
  // The added area comes up clear, and the pixel cut off by the smaller size does not come back.
  EXPECT_EQ(StoredPixels(m), Pixels({{1, 0}}));
}

// A TIEBitmap whose pixels are a function of position.
void FillBitmap(TIEBitmap& b, int32_t w, int32_t h, TIEPixelFormat f, int32_t seed) {
  // ASSERT_TRUE can only be used in a function that returns void, so the bitmap is passed in
  // rather than returned.
  ASSERT_TRUE(b.Allocate(w, h, f));
  const int32_t n = IEPixelFormatInfo(f).BitsPerPixel / 8;
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    // The value wraps at 256. The same seed always gives the same bytes, so a second bitmap with
    // the destination's seed serves as its copy from before the call.
    for (int32_t i = 0; i < w * n; ++i) row[i] = uint8_t(seed + 7 * i + 13 * y);
  }
}

TEST(MaskTest, CopyBitmapAreaWithOneBitMask) {
  TIEMask m;
  m.AllocateBits(8, 6, 1);
  m.SetPixel(2, 1, 1);
  m.SetPixel(5, 4, 1);
  m.SetPixel(3, 3, 1);
  m.SetPixel(3, 3, 0);  // inside the box but clear
  // These formats differ in bytes per pixel, and the copy has to move whole pixels in each of
  // them.
  for (TIEPixelFormat f : {ie24RGB, ie8g, ieRGB48, ieCMYK}) {
    TIEBitmap src, dst, before;
    FillBitmap(src, 8, 6, f, 1);
    FillBitmap(dst, 8, 6, f, 100);
    FillBitmap(before, 8, 6, f, 100);
    m.CopyBitmapArea(dst, src, false, false, false);
    const int32_t n = IEPixelFormatInfo(f).BitsPerPixel / 8;
    for (int32_t y = 0; y < 6; ++y) {
      auto* s = static_cast<uint8_t*>(src.GetScanline(y));
      auto* d = static_cast<uint8_t*>(dst.GetScanline(y));
      auto* b = static_cast<uint8_t*>(before.GetScanline(y));
      for (int32_t x = 0; x < 8; ++x)
        EXPECT_EQ(std::memcmp(d + x * n, (m.GetPixel(x, y) ? s : b) + x * n, size_t(n)), 0)
            << int(f) << " " << x << "," << y;
    }
  }
  // Different formats copy nothing.
  TIEBitmap rgb, gray;
  FillBitmap(rgb, 8, 6, ie24RGB, 1);
  FillBitmap(gray, 8, 6, ie8g, 50);
  m.CopyBitmapArea(gray, rgb, false, false, false);
  // Byte 2 of row 1 must still hold its own pattern, 50 + 14 + 13 = 77.
  EXPECT_EQ(static_cast<uint8_t*>(gray.GetScanline(1))[2], uint8_t(50 + 7 * 2 + 13));
}

TEST(MaskTest, CopyBitmapAreaBlendsWithEightBitMask) {
  TIEMask m;
  m.AllocateBits(6, 4, 8);
  const int32_t values[] = {0, 1, 128, 255};
  // The values go to columns 1 to 4 of row 2. Setting 0 at column 1 does not extend the box, which
  // would otherwise begin at column 2.
  for (int32_t i = 0; i < 4; ++i) m.SetPixel(i + 1, 2, uint32_t(values[i]));
  m.SetX1(1);  // a 0 value inside the box must still leave the destination alone
  TIEBitmap src, dst, before;
  FillBitmap(src, 6, 4, ie24RGB, 200);
  FillBitmap(dst, 6, 4, ie24RGB, 10);
  FillBitmap(before, 6, 4, ie24RGB, 10);
  m.CopyBitmapArea(dst, src, false, false, false);
  for (int32_t y = 0; y < 4; ++y) {
    auto* s = static_cast<uint8_t*>(src.GetScanline(y));
    auto* d = static_cast<uint8_t*>(dst.GetScanline(y));
    auto* b = static_cast<uint8_t*>(before.GetScanline(y));
    for (int32_t i = 0; i < 18; ++i) {
      const int32_t mv = int32_t(m.GetPixel(i / 3, y));
      const int32_t sv = s[i], dv = b[i];
      // d + floor((s - d) * m / 256)
      const int32_t prod = (sv - dv) * mv;
      // C++ division cuts toward zero, so negative products are rounded down by hand: a difference
      // of -10 at mask value 1 gives -1, not 0. Even 255 does not quite reach the source: from 10
      // towards 200 it gives 10 + 48450 / 256 = 199.
      const int32_t fl = prod >= 0 ? prod / 256 : -((-prod + 255) / 256);
      EXPECT_EQ(d[i], dv + fl) << i << "," << y;
    }
  }
  // 24-bit to 8-bit gray: nothing.
  TIEBitmap gray;
  FillBitmap(gray, 6, 4, ie8g, 77);
  m.CopyBitmapArea(gray, src, false, false, false);
  // Still the pattern of seed 77: byte 4 adds 28 and row 2 adds 26.
  EXPECT_EQ(static_cast<uint8_t*>(gray.GetScanline(2))[4], uint8_t(77 + 28 + 26));
}

TEST(MaskTest, CopyBitmapAreaBoxSizedAndAlpha) {
  TIEMask m;
  m.AllocateBits(10, 10, 1);
  m.SetPixel(4, 5, 1);
  m.SetPixel(6, 7, 1);  // box (4,5)-(6,7): 3 x 3
  TIEBitmap src, dst;
  FillBitmap(src, 3, 3, ie8g, 1);  // box-sized source
  FillBitmap(dst, 10, 10, ie8g, 0);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) static_cast<uint8_t*>(src.GetAlphaChannel()->GetScanline(y))[x] = uint8_t(90 + x);
  // The second flag says that the source covers only the box, the third brings the alpha channel
  // along. Box corner (4, 5) then reads source pixel (0, 0), and (6, 7) reads (2, 2).
  m.CopyBitmapArea(dst, src, false, true, true);
  auto* s = static_cast<uint8_t*>(src.GetScanline(0));
  EXPECT_EQ(static_cast<uint8_t*>(dst.GetScanline(5))[4], s[0]);
  EXPECT_EQ(static_cast<uint8_t*>(dst.GetScanline(7))[6], static_cast<uint8_t*>(src.GetScanline(2))[2]);
  TIEBitmap* a = dst.GetAlphaChannel();
  EXPECT_FALSE(a->FullyOpaque());
  // Inside the box, alpha is copied where the mask is set (90 at column 4, 92 at column 6) and
  // becomes 0 where it is clear.
  for (int32_t y = 5; y <= 7; ++y)
    for (int32_t x = 4; x <= 6; ++x)
      EXPECT_EQ(static_cast<uint8_t*>(a->GetScanline(y))[x], m.GetPixel(x, y) ? 90 + (x - 4) : 0) << x << "," << y;
}

TEST(MaskTest, CopyBitmapAreaNeverOverrunsSmallBitmaps) {
  TIEMask m;
  m.AllocateBits(10, 10, 8);
  m.SetPixel(0, 0, 255);
  m.SetPixel(9, 9, 255);
  TIEBitmap src, dst;
  FillBitmap(src, 4, 4, ie24RGB, 1);
  FillBitmap(dst, 4, 4, ie24RGB, 2);
  m.CopyBitmapArea(dst, src, false, false, true);  // full-size flags, small bitmaps
  // (9, 9) lies outside both bitmaps and is skipped; (0, 0) blends as documented.
  const int32_t sv = static_cast<uint8_t*>(src.GetScanline(0))[0], dv = 2;
  // The source byte is 1 and the destination byte 2, so the product is -255, which rounds down to
  // -1 and leaves 1.
  const int32_t prod = (sv - dv) * 255;
  EXPECT_EQ(static_cast<uint8_t*>(dst.GetScanline(0))[0], dv + (prod >= 0 ? prod / 256 : -((-prod + 255) / 256)));
  EXPECT_EQ(static_cast<uint8_t*>(dst.GetAlphaChannel()->GetScanline(0))[0], 255);
  // Pixel (1, 0) is inside the box but has mask value 0, so its alpha is cleared.
  EXPECT_EQ(static_cast<uint8_t*>(dst.GetAlphaChannel()->GetScanline(0))[1], 0);
}

std::unique_ptr<TBitmap> Bitmap24(int32_t w, int32_t h, uint8_t value) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  // Only the pixel bytes are set, three for each column. All channels get the same value, so the
  // byte order does not matter to the tests that start from it.
  for (int32_t y = 0; y < h; ++y) std::memset(b->ScanLine(y), value, size_t(w) * 3);
  return b;
}

TEST(MaskTest, DrawOnBitmapCheckerboardOutsideSelectionOnly) {
  TIEMask m;
  m.AllocateBits(8, 6, 1);
  for (int32_t x = 2; x <= 4; ++x)
    for (int32_t y = 1; y <= 3; ++y) m.SetPixel(x, y, 1);
  auto bmp = Bitmap24(8, 6, 200);
  // An opacity of -1 asks for the checkerboard in place of a tint. The colour passed with it must
  // not show up in the result.
  m.DrawOnBitmap(bmp.get(), 0, 0, 8, 6, 0, 0, 8, 6, -1, clRed);
  for (int32_t y = 0; y < 6; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < 8; ++x) {
      const uint8_t want = (!m.GetPixel(x, y) && (x + y) % 2 == 0) ? 97 : 200;
      for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(row[x * 3 + ch], want) << x << "," << y;
    }
  }
}

TEST(MaskTest, DrawOnBitmapTintsByOpacity) {
  TIEMask m;
  m.AllocateBits(4, 4, 8);
  m.SetPixel(1, 1, 255);
  m.SetPixel(2, 2, 3);  // any non-zero value counts as selected
  const TColor color = TColor(0x00 | (0x80 << 8) | (0xFF << 16));  // red 0, green 128, blue 255
  for (int32_t opacity : {0, 100, 255}) {
    auto bmp = Bitmap24(4, 4, 60);
    m.DrawOnBitmap(bmp.get(), 0, 0, 4, 4, 0, 0, 4, 4, opacity, color);
    // At opacity 100 the factor is about 0.392, so 60 becomes 136 in blue, 86 in green and 36 in
    // red, with fractions cut off. Opacity 0 leaves the picture as it was and 255 gives the plain
    // colour.
    const double a = opacity / 255.0;
    const uint8_t want[3] = {uint8_t(255 * a + 60 * (1 - a)), uint8_t(128 * a + 60 * (1 - a)),
                             uint8_t(0 * a + 60 * (1 - a))};  // blue, green, red
    for (int32_t y = 0; y < 4; ++y) {
      auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
      for (int32_t x = 0; x < 4; ++x)
        for (int32_t ch = 0; ch < 3; ++ch)
          EXPECT_EQ(row[x * 3 + ch], m.GetPixel(x, y) ? 60 : want[ch]) << opacity << " " << x << "," << y;
    }
  }
}

TEST(MaskTest, DrawOnBitmapScalesThroughTheCache) {
  TIEMask m;
  m.AllocateBits(4, 4, 1);
  m.SetPixel(1, 2, 1);
  auto bmp = Bitmap24(8, 8, 200);
  m.DrawOnBitmap(bmp.get(), 0, 0, 8, 8, 0, 0, 4, 4, -1, clBlack);
  // Drawing at another scale builds a copy of the mask in the size of the destination, 8 x 8 here,
  // and the size of that cache can be read afterwards.
  ASSERT_EQ(m.CacheWidth(), 8);
  ASSERT_EQ(m.CacheHeight(), 8);
  for (int32_t y = 0; y < 8; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < 8; ++x) {
      // Mask pixel (1, 2) covers bitmap columns 2 to 3 and rows 4 to 5. The checkerboard follows
      // the bitmap's pixels and is not enlarged with the mask.
      const bool selected = x / 2 == 1 && y / 2 == 2;  // each mask pixel shown 2 x 2
      EXPECT_EQ(row[x * 3], (!selected && (x + y) % 2 == 0) ? 97 : 200) << x << "," << y;
    }
  }
}

TEST(MaskTest, DrawOutlineMarksTheBoundary) {
  TIEMask m;
  m.AllocateBits(12, 10, 1);
  for (int32_t x = 3; x <= 8; ++x)
    for (int32_t y = 2; y <= 6; ++y) m.SetPixel(x, y, 1);
  auto bmp = Bitmap24(12, 10, 50);
  const TColor ca = TColor(0x0000FF), cb = TColor(0x00FF00);  // red, green
  TRect r;
  const int32_t phase = 3;
  m.DrawOutline(bmp->Canvas(), 0, 0, 12, 10, 0, 0, 12, 10, phase, ca, cb, &r);
  for (int32_t y = 0; y < 10; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < 12; ++x) {
      const bool inside = x >= 3 && x <= 8 && y >= 2 && y <= 6;
      // The line is drawn on the outermost selected pixels, not on the ones around them.
      const bool edge = inside && (x == 3 || x == 8 || y == 2 || y == 6);
      uint8_t want[3] = {50, 50, 50};
      if (edge) {
        // The dashes repeat every 8 steps of x + y, four in each colour, and the phase shifts
        // them. At (3, 2) the sum is 8, which gives 0 and the second colour; at (7, 2) it is 12,
        // which gives 4 and the first.
        const bool useB = ((x + y + phase) & 7) < 4;
        want[0] = 0;
        want[1] = useB ? 255 : 0;
        want[2] = useB ? 0 : 255;
      }
      for (int32_t ch = 0; ch < 3; ++ch) EXPECT_EQ(row[x * 3 + ch], want[ch]) << x << "," << y;
    }
  }
  // Scanned rows 2..8 and columns 3..10 (one past the box and one more).
  EXPECT_EQ(r.Left, 0 + 3 + 1);
  EXPECT_EQ(r.Top, 0 + 2 + 1);
  EXPECT_EQ(r.Right, 0 + 10 - 1);
  EXPECT_EQ(r.Bottom, 0 + 8 - 1);
}

TEST(MaskTest, DrawOutlineLeavesTheSideThatContinuesOutOfView) {
  // Selection x 2..8, y 2..6; the view shows source columns 4..11 at 1:1, so
  // the selection goes on past the view's left side and that side gets no line.
  TIEMask m;
  m.AllocateBits(12, 10, 1);
  for (int32_t x = 2; x <= 8; ++x)
    for (int32_t y = 2; y <= 6; ++y) m.SetPixel(x, y, 1);
  auto bmp = Bitmap24(8, 10, 50);
  // The view starts at source column 4. No rectangle is wanted, so a null pointer is passed for
  // it.
  m.DrawOutline(bmp->Canvas(), 0, 0, 8, 10, 4, 0, 8, 10, 0, clBlack, clBlack, nullptr);
  for (int32_t y = 0; y < 10; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t c = 0; c < 8; ++c) {
      // View column c shows source column 4 + c; the selection covers view columns 0..4.
      const bool drawn = c >= 1 && c <= 4 && y >= 2 && y <= 6 && (y == 2 || y == 6 || c == 4);
      // View column 0 stays untouched even in rows 2 and 6, where the top and bottom lines run.
      // The line at column 4 is the selection's real right side, source column 8.
      EXPECT_EQ(row[c * 3], drawn ? 0 : 50) << c << "," << y;
    }
  }
}

TEST(MaskTest, DrawOnBitmapNegativeOffsetSkipsHiddenRows) {
  // Destination row -2 is off the bitmap: bitmap row y shows mask row y + 2.
  TIEMask m;
  m.AllocateBits(4, 6, 1);
  m.SetPixel(1, 3, 1);
  m.SetPixel(2, 4, 1);
  auto bmp = Bitmap24(4, 4, 200);
  // The destination covers bitmap rows -2 to 3, so mask rows 0 and 1 are hidden. The offset is
  // even, so the checkerboard falls on the same pixels whether it is counted from the bitmap or
  // from the destination.
  m.DrawOnBitmap(bmp.get(), 0, -2, 4, 6, 0, 0, 4, 6, -1, clBlack);
  for (int32_t y = 0; y < 4; ++y) {
    auto* row = static_cast<uint8_t*>(bmp->ScanLine(y));
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(row[x * 3], (!m.GetPixel(x, y + 2) && (x + y) % 2 == 0) ? 97 : 200) << x << "," << y;
  }
}

TEST(MaskTest, DrawInvertedInvertsSelectedPixelsOfOneBitMasksOnly) {
  TIEMask g;
  g.AllocateBits(4, 4, 8);
  g.Fill(255);
  // Gives the mask a box that is surely not empty, so the unchanged picture below comes from the
  // 8-bit depth and not from an empty selection.
  g.SetPixel(0, 0, 255);
  auto bmp = Bitmap24(4, 4, 40);
  g.DrawInverted(bmp->Canvas(), 0, 0, 4, 4, 0, 0, 4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t i = 0; i < 12; ++i) EXPECT_EQ(static_cast<uint8_t*>(bmp->ScanLine(y))[i], 40);

  TIEMask m;
  m.AllocateBits(4, 4, 1);
  m.SetPixel(1, 0, 1);
  m.SetPixel(2, 3, 1);
  // The first call left the bitmap at 40 throughout, so it can be used again. A selected pixel
  // becomes 255 - 40 = 215.
  m.DrawInverted(bmp->Canvas(), 0, 0, 4, 4, 0, 0, 4, 4);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x)
      EXPECT_EQ(static_cast<uint8_t*>(bmp->ScanLine(y))[x * 3], m.GetPixel(x, y) ? 255 - 40 : 40) << x << "," << y;
}

}  // namespace
