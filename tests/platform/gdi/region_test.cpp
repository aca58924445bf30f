// Regions: combination against per-point set logic, shapes, clipping.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/gdi/gdi.h"
#include "tests/support/surface_png.h"

using namespace win;
using testsupport::RawOf;
using testsupport::TestCanvas;

namespace {

// Left and top edges are inside, right and bottom edges outside, the rule PtInRegion is compared
// against below.
bool InRect(const RECT& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

// The sweep from -2 to 16 leaves a margin around both rectangles, so points wrongly added outside
// them are caught too.
TEST(Region, CombineMatchesSetLogicAtEveryPoint) {
  const RECT a{0, 0, 10, 10}, b{5, 3, 15, 14};
  struct Case {
    int mode;
    // The result type follows from the shape. The intersection is the single rectangle
    // (5,3)-(10,10), while union, xor and difference leave steps or holes that one rectangle can't
    // describe. RGN_COPY ignores the second source.
    int type;
    bool (*op)(bool, bool);
  } cases[] = {
      {RGN_AND, SIMPLEREGION, [](bool p, bool q) { return p && q; }},
      {RGN_OR, COMPLEXREGION, [](bool p, bool q) { return p || q; }},
      {RGN_XOR, COMPLEXREGION, [](bool p, bool q) { return p != q; }},
      {RGN_DIFF, COMPLEXREGION, [](bool p, bool q) { return p && !q; }},
      {RGN_COPY, SIMPLEREGION, [](bool p, bool) { return p; }},
  };
  for (const Case& k : cases) {
    // CombineRgn writes into an existing region, so d is made first, empty, as the destination.
    HRGN ra = CreateRectRgnIndirect(&a), rb = CreateRectRgnIndirect(&b), d = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(d, ra, rb, k.mode), k.type) << k.mode;
    for (int y = -2; y < 17; ++y)
      for (int x = -2; x < 17; ++x)
        ASSERT_EQ(PtInRegion(d, x, y) != 0, k.op(InRect(a, x, y), InRect(b, x, y))) << k.mode << " " << x << "," << y;
    for (HRGN h : {ra, rb, d}) DeleteObject(h);
  }
}

TEST(Region, CombineResultsReportEmptinessAndErrors) {
  HRGN a = CreateRectRgn(0, 0, 5, 5), b = CreateRectRgn(10, 10, 20, 20), d = CreateRectRgn(0, 0, 1, 1);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), NULLREGION);
  // Starts non-zero so that the all-zero box below shows GetRgnBox wrote it for an empty region.
  RECT box{1, 1, 1, 1};
  EXPECT_EQ(GetRgnBox(d, &box), NULLREGION);
  EXPECT_EQ(box, RECT(0, 0, 0, 0));
  EXPECT_EQ(CombineRgn(d, a, a, RGN_DIFF), NULLREGION);
  // An unknown mode or a null source or destination reports ERROR, which is distinct from
  // NULLREGION for a valid but empty result.
  EXPECT_EQ(CombineRgn(d, a, b, 99), ERROR);
  EXPECT_EQ(CombineRgn(d, a, nullptr, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(nullptr, a, b, RGN_OR), ERROR);
  EXPECT_EQ(CombineRgn(d, a, b, RGN_OR), COMPLEXREGION);
  EXPECT_EQ(GetRgnBox(d, &box), COMPLEXREGION);
  // The box spans both separate squares, including the gap between them.
  EXPECT_EQ(box, RECT(0, 0, 20, 20));
  for (HRGN h : {a, b, d}) DeleteObject(h);
}

TEST(Region, EqualRegionsBuiltDifferentlyCompareEqual) {
  // The corners of whole are given in reverse order. It can equal the union below only because
  // CreateRectRgn sorts them into (0,0)-(10,10).
  HRGN left = CreateRectRgn(0, 0, 4, 10), right = CreateRectRgn(4, 0, 10, 10), whole = CreateRectRgn(10, 10, 0, 0);
  HRGN u = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(CombineRgn(u, left, right, RGN_OR), SIMPLEREGION);  // touching halves merge into one rectangle
  EXPECT_TRUE(EqualRgn(u, whole));
  EXPECT_EQ(OffsetRgn(u, 3, -2), SIMPLEREGION);
  EXPECT_FALSE(EqualRgn(u, whole));
  RECT box;
  GetRgnBox(u, &box);
  EXPECT_EQ(box, RECT(3, -2, 13, 8));
  // After the offset the region covers x 3 to 12 and y -2 to 7. The first rectangle starts at x
  // 13, the excluded right edge, and shares no pixel; the second shares just the pixel (12,7).
  RECT touching{13, 0, 20, 5}, overlapping{12, 7, 20, 9};
  EXPECT_FALSE(RectInRegion(u, &touching));
  EXPECT_TRUE(RectInRegion(u, &overlapping));
  // SetRectRgn replaces the old shape and position, so the earlier offset no longer matters.
  EXPECT_TRUE(SetRectRgn(u, 0, 0, 10, 10));
  EXPECT_TRUE(EqualRgn(u, whole));
  for (HRGN h : {left, right, whole, u}) DeleteObject(h);
}

TEST(Region, EllipticAndRoundRectRegionsAreSymmetricInsideTheirBounds) {
  HRGN e = CreateEllipticRgn(2, 3, 19, 14);
  HRGN rr = CreateRoundRectRgn(0, 0, 20, 12, 8, 6);
  RECT box;
  GetRgnBox(e, &box);
  EXPECT_EQ(box, RECT(2, 3, 19, 14));
  for (int y = 3; y < 14; ++y)
    for (int x = 2; x < 19; ++x) {
      // The mirror of a point uses the last included column, 18: x 2 pairs with 18, x 3 with 17.
      // Likewise y 3 pairs with 13.
      ASSERT_EQ(PtInRegion(e, x, y), PtInRegion(e, 2 + 19 - 1 - x, y));
      ASSERT_EQ(PtInRegion(e, x, y), PtInRegion(e, x, 3 + 14 - 1 - y));
    }
  EXPECT_TRUE(PtInRegion(e, 10, 8));
  EXPECT_FALSE(PtInRegion(e, 2, 3));
  // Rounded corners are cut, the straight sides are not.
  EXPECT_FALSE(PtInRegion(rr, 0, 0));
  // (19,11) is the last pixel within the bounds, so it is missing because of the rounding; (20,6)
  // below is outside because the right edge is excluded.
  EXPECT_FALSE(PtInRegion(rr, 19, 11));
  EXPECT_TRUE(PtInRegion(rr, 0, 6));
  EXPECT_TRUE(PtInRegion(rr, 10, 0));
  EXPECT_FALSE(PtInRegion(rr, 20, 6));
  DeleteObject(e);
  DeleteObject(rr);
}

TEST(Region, PolygonRegionFollowsTheFillMode) {
  // The five points are joined in an order that makes the edges cross. The outline goes round the
  // centre (30,32) twice: an even count leaves a hole under ALTERNATE, a non-zero one fills it
  // under WINDING. The tip at (30,10) is enclosed once, so both modes include it.
  POINT star[] = {{30, 2}, {48, 56}, {2, 22}, {58, 22}, {12, 56}};
  HRGN alt = CreatePolygonRgn(star, 5, ALTERNATE), wind = CreatePolygonRgn(star, 5, WINDING);
  EXPECT_FALSE(PtInRegion(alt, 30, 32));
  EXPECT_TRUE(PtInRegion(wind, 30, 32));
  EXPECT_TRUE(PtInRegion(alt, 30, 10));
  EXPECT_TRUE(PtInRegion(wind, 30, 10));
  // A square polygon covers what the rectangle region of the same corners covers.
  POINT sq[] = {{1, 1}, {9, 1}, {9, 6}, {1, 6}};
  HRGN p = CreatePolygonRgn(sq, 4, ALTERNATE), r = CreateRectRgn(1, 1, 9, 6);
  EXPECT_TRUE(EqualRgn(p, r));
  // A single point and an unknown fill mode are refused with a null handle, so there is nothing to
  // delete.
  EXPECT_EQ(CreatePolygonRgn(sq, 1, ALTERNATE), nullptr);
  EXPECT_EQ(CreatePolygonRgn(sq, 4, 7), nullptr);
  for (HRGN h : {alt, wind, p, r}) DeleteObject(h);
}

TEST(Region, DrawingIsClippedToTheXorOfTwoRectangles) {
  const RECT a{2, 2, 12, 10}, b{7, 5, 18, 16};
  TestCanvas c(20, 18);
  HRGN ra = CreateRectRgnIndirect(&a), rb = CreateRectRgnIndirect(&b);
  // ra is both a source and the destination, so the combination must not depend on the destination
  // being separate. The expected pixels come from a and b, not from the region.
  CombineRgn(ra, ra, rb, RGN_XOR);
  EXPECT_EQ(SelectClipRgn(c.Dc(), ra), COMPLEXREGION);
  DeleteObject(ra);  // the DC keeps its own copy
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 20, 18};
  FillRect(c.Dc(), &all, red);
  testsupport::SavePngIfAsked(c.Bitmap(), "xor_clip");
  for (int y = 0; y < 18; ++y)
    for (int x = 0; x < 20; ++x)
      ASSERT_EQ(c.Rgb(x, y), InRect(a, x, y) != InRect(b, x, y) ? RawOf(RGB(255, 0, 0)) : RawOf(RGB(255, 255, 255)))
          << x << "," << y;
  RECT box;
  EXPECT_EQ(GetClipBox(c.Dc(), &box), COMPLEXREGION);
  // The clip box bounds both rectangles, even though their overlap, (7,5)-(12,10), is itself
  // clipped out.
  EXPECT_EQ(box, RECT(2, 2, 18, 16));
  DeleteObject(rb);
  DeleteObject(red);
}

TEST(Region, FrameRgnAndInvertRgnStayInsideTheRegion) {
  TestCanvas c(12, 12);
  HRGN r = CreateRectRgn(2, 2, 10, 9);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  // The frame is 2 wide on the vertical sides and 1 high on the horizontal ones, giving columns 2,
  // 3, 8 and 9 and rows 2 and 8.
  ASSERT_TRUE(FrameRgn(c.Dc(), r, black, 2, 1));
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      bool in = x >= 2 && x < 10 && y >= 2 && y < 9;
      bool frame = in && (x < 4 || x >= 8 || y == 2 || y == 8);
      ASSERT_EQ(c.Rgb(x, y), frame ? 0u : 0xFFFFFFu) << x << "," << y;
    }
  // Inverting on top of the frame turns the white interior black and the black frame white; (0,0)
  // lies outside the region and keeps its white.
  ASSERT_TRUE(InvertRgn(c.Dc(), r));
  EXPECT_EQ(c.Rgb(5, 5), 0u);
  EXPECT_EQ(c.Rgb(2, 2), 0xFFFFFFu);
  EXPECT_EQ(c.Rgb(0, 0), 0xFFFFFFu);
  DeleteObject(r);
}

namespace {

// An RGNDATA block of the given rectangles, bounds left as zero.
std::vector<uint8_t> RectList(const std::vector<RECT>& rects, DWORD type = RDH_RECTANGLES) {
  std::vector<uint8_t> block(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  RGNDATAHEADER h{sizeof(RGNDATAHEADER), type, DWORD(rects.size()), DWORD(sizeof(RECT)), {}};
  std::memcpy(block.data(), &h, sizeof h);
  // An empty vector may return a null pointer from data(), which must not go to memcpy even for
  // zero bytes.
  if (!rects.empty()) std::memcpy(block.data() + sizeof h, rects.data(), rects.size() * sizeof(RECT));
  return block;
}

}  // namespace

TEST(Region, ExtCreateRegionEqualsTheRectanglesCombinedOneByOne) {
  // Overlapping, touching, inverted (adds nothing) and empty rectangles.
  const std::vector<RECT> rects = {{0, 0, 10, 4},  {5, 2, 20, 8},  {20, 0, 25, 3}, {30, 30, 25, 35},
                                   {7, 7, 7, 12},  {-3, 9, 2, 11}, {0, 4, 10, 5},  {18, 8, 22, 20}};
  std::vector<uint8_t> block = RectList(rects);
  HRGN got = ExtCreateRegion(nullptr, DWORD(block.size()), reinterpret_cast<const RGNDATA*>(block.data()));
  ASSERT_NE(got, nullptr);
  HRGN want = CreateRectRgn(0, 0, 0, 0);
  for (const RECT& r : rects) {
    // Inverted rectangles have to be skipped here because CreateRectRgn would swap their edges and
    // add them: {30, 30, 25, 35} would become x 25 to 30.
    if (r.Left >= r.Right || r.Top >= r.Bottom) continue;
    HRGN one = CreateRectRgn(r.Left, r.Top, r.Right, r.Bottom);
    CombineRgn(want, want, one, RGN_OR);
    DeleteObject(one);
  }
  EXPECT_TRUE(EqualRgn(got, want));
  // (27,32) is inside the inverted rectangle once its edges are swapped, so this shows that
  // ExtCreateRegion doesn't swap them.
  EXPECT_FALSE(PtInRegion(got, 27, 32));
  DeleteObject(got);
  DeleteObject(want);
}

TEST(Region, ExtCreateRegionRefusesShortOrForeignBlocks) {
  std::vector<uint8_t> block = RectList({{0, 0, 4, 4}, {4, 0, 8, 4}});
  const auto* data = reinterpret_cast<const RGNDATA*>(block.data());
  // One byte short of the second rectangle.
  EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(block.size() - 1), data), nullptr);
  // 16 bytes don't even hold the header, so the count in it can't be relied on.
  EXPECT_EQ(ExtCreateRegion(nullptr, 16, data), nullptr);
  // This block is complete and differs only in its type, so the type alone causes the refusal.
  std::vector<uint8_t> foreign = RectList({{0, 0, 4, 4}}, 2);
  EXPECT_EQ(ExtCreateRegion(nullptr, DWORD(foreign.size()), reinterpret_cast<const RGNDATA*>(foreign.data())),
            nullptr);
  // A header with a count of zero is valid and gives an empty region, not a null handle. The
  // temporary block lives until the end of the full expression, long enough for the call to read
  // it.
  HRGN none = ExtCreateRegion(nullptr, DWORD(sizeof(RGNDATAHEADER)), reinterpret_cast<const RGNDATA*>(RectList({}).data()));
  ASSERT_NE(none, nullptr);
  RECT box;
  EXPECT_EQ(GetRgnBox(none, &box), NULLREGION);
  DeleteObject(none);
}
