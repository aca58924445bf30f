/*
 * Checks the magic wand's polygon outline, its connected fill and its global colour match on small
 * pictures written as text. Draw turns rows of characters into a 24-bit bitmap, the wand runs on
 * it, and Picture turns the mask back into rows, so a failure prints as a picture. The fills write
 * into a mask that the caller has already allocated; the picture cases use the value 200, the one
 * that Picture shows as '#'. Two tests use 4096 x 4096 images of a single region to show that size
 * alone does not break the outline or the fill.
 */
#include "imaging/core/iemagicwand.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "imaging/core/iemask.h"

namespace {

// The 'a' colour in Draw differs from this by exactly 5 in two channels (20 to 25, 200 to 195), so
// tolerance 5 must take it and tolerance 4 must not.
constexpr TRGB kSeed{10, 20, 200};

// Pictures drawn as text, one string a row: '#' the seed colour, 'a' within 5
// of it in red and green, '.' black.
std::unique_ptr<TIEBitmap> Draw(const std::vector<std::string>& rows) {
  // The width comes from the first row, so the list may not be empty and no row may be shorter
  // than the first.
  auto b = TIEBitmap::CreateSized(int32_t(rows[0].size()), int32_t(rows.size()), ie24RGB);
  for (int32_t y = 0; y < b->GetHeight(); ++y)
    for (int32_t x = 0; x < b->GetWidth(); ++x) {
      const char c = rows[size_t(y)][size_t(x)];
      b->SetPixel24(x, y, c == '#' ? kSeed : c == 'a' ? TRGB{10, 25, 195} : TRGB{0, 0, 0});
    }
  return b;
}

// The mask as text: '#' where set.
std::vector<std::string> Picture(const TIEMask& mask) {
  std::vector<std::string> rows;
  for (int32_t y = 0; y < mask.Height(); ++y) {
    std::string row;
    // A value other than 0 or 200 shows as '?', which no expected picture contains, so a wrong
    // fill value fails too.
    for (int32_t x = 0; x < mask.Width(); ++x) row += mask.GetPixel(x, y) == 0 ? '.' : mask.GetPixel(x, y) == 200 ? '#' : '?';
    rows.push_back(row);
  }
  return rows;
}

// The square polygon of the outline tracer: each corner but the first twice.
std::vector<TPoint> Square(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  // Runs from the top left corner along the top edge and ends where it began. x2 and y2 are pixel
  // edges, one past the last pixel: pixel (5, 7) gives (5, 7) to (6, 8).
  return {{x1, y1}, {x2, y1}, {x2, y1}, {x2, y2}, {x2, y2}, {x1, y2}, {x1, y2}, {x1, y1}};
}

}  // namespace

// Expected polygons follow the tracer's rules: the region's edges on the 4x
// grid, a point where the chain code changes, divided by 4. A convex corner is
// reached by a diagonal step and so appears twice; a concave one once.
TEST(MagicWandOutline, PolygonsAlongThePixelEdges) {
  const std::vector<std::string> single = {"..........", "..........", "..........", "..........",
                                           "..........", "..........", "..........", ".....#....",
                                           "..........", ".........."};
  // The L has five convex corners, listed twice, and one concave corner at (2, 2), listed once: 11
  // points in all.
  const std::vector<std::string> ell = {".....", ".#...", ".##..", "....."};
  const std::vector<std::string> corners = {"....", ".#..", "..#.", "...."};
  const std::vector<std::string> ring = {"###", "#.#", "###"};
  const std::vector<std::string> lastColumn = {"...#", "...#", "...#"};
  struct Case {
    const char* name;
    std::vector<std::string> picture;
    int32_t x, y;
    bool grow;
    std::vector<TPoint> expected;
  } cases[] = {
      {"one pixel at (5, 7)", single, 5, 7, false, Square(5, 7, 6, 8)},
      {"L shape", ell, 1, 2, false,
       {{1, 1}, {2, 1}, {2, 1}, {2, 2}, {3, 2}, {3, 2}, {3, 3}, {3, 3}, {1, 3}, {1, 3}, {1, 1}}},
      // Grown within the region's box only: the L fills its 2 x 2 box.
      {"L shape grown", ell, 2, 2, true, Square(1, 1, 3, 3)},
      {"one pixel grown stays one pixel", single, 5, 7, true, Square(5, 7, 6, 8)},
      {"regions touching at a corner: the seed's alone", corners, 2, 2, false, Square(2, 2, 3, 3)},
      {"a hole: the outer edge only", ring, 0, 0, false, Square(0, 0, 3, 3)},
      {"seed on the last column and row", lastColumn, 3, 2, false, Square(3, 0, 4, 3)},
      {"a 1 x 1 image", {"#"}, 0, 0, false, Square(0, 0, 1, 1)},
  };
  for (const Case& c : cases) {
    auto b = Draw(c.picture);
    // The points are compared in order, so the starting corner and the direction count as well as
    // the shape.
    EXPECT_EQ(MagicWandOutline(*b, c.x, c.y, c.grow, 0), c.expected) << c.name;
  }
}

TEST(MagicWandOutline, SeedOutsideGivesNoPoints) {
  auto b = Draw({"##", "##"});
  // Each seed lies one step beyond a different side of the 2 x 2 picture.
  for (const TPoint& p : {TPoint{2, 0}, TPoint{0, 2}, TPoint{-1, 0}, TPoint{0, -1}})
    EXPECT_TRUE(MagicWandOutline(*b, p.X, p.Y, false, 0).empty()) << p.X << "," << p.Y;
}

TEST(MagicWandOutline, A4096SquareRegion) {
  auto b = TIEBitmap::CreateSized(4096, 4096, ie24RGB);
  b->Fill(0);
  // The region holds 16,777,216 pixels, so a fill that recursed once per pixel would go far too
  // deep. The outline ends at 4096, one past the last pixel.
  EXPECT_EQ(MagicWandOutline(*b, 4095, 4095, false, 0), Square(0, 0, 4096, 4096));
}

TEST(MagicWandFill, MasksOfTheConnectedAndGlobalModes) {
  // Growing from (3, 3) takes diagonal neighbours too: (1, 1) and (1, 3) touch the region only at
  // the corner of (2, 2), yet both are expected.
  const std::vector<std::string> corners = {"#...", ".#..", "..##", "...#"};
  const std::vector<std::string> ring = {".....", ".###.", ".#.#.", ".###.", "....."};
  // With tolerance 5 the fill passes through the 'a' at (1, 0) to reach (2, 0). The 'a' at (0, 2)
  // is cut off by the black row and only the global mode finds it.
  const std::vector<std::string> near = {"#a#.", "....", "a..#"};
  enum Mode { kFlood, kGrow, kGlobal };
  struct Case {
    const char* name;
    std::vector<std::string> picture;
    int32_t x, y, tolerance;
    Mode mode;
    std::vector<std::string> expected;
  } cases[] = {
      {"touching at a corner: 4-connected", corners, 1, 1, 0, kFlood, {"....", ".#..", "....", "...."}},
      {"touching at a corner: global takes all", corners, 1, 1, 0, kGlobal, {"#...", ".#..", "..##", "...#"}},
      {"a hole stays clear", ring, 1, 1, 0, kFlood, {".....", ".###.", ".#.#.", ".###.", "....."}},
      {"grow: one pixel around", ring, 3, 3, 0, kGrow, {"#####", "#####", "#####", "#####", "#####"}},
      {"grow stops at the edge", corners, 3, 3, 0, kGrow, {"....", ".###", ".###", ".###"}},
      {"tolerance 0: the exact colour", near, 0, 0, 0, kFlood, {"#...", "....", "...."}},
      {"tolerance 5 takes the near colour", near, 0, 0, 5, kFlood, {"###.", "....", "...."}},
      {"tolerance 4 does not", near, 0, 0, 4, kGlobal, {"#.#.", "....", "...#"}},
      {"global with tolerance 5", near, 3, 2, 5, kGlobal, {"###.", "....", "#..#"}},
      {"seed on the last column and row", corners, 3, 3, 0, kFlood, {"....", "....", "..##", "...#"}},
  };
  for (const Case& c : cases) {
    auto b = Draw(c.picture);
    TIEMask mask;
    // Eight bits a pixel are needed to store 200 as it is.
    mask.AllocateBits(b->GetWidth(), b->GetHeight(), 8);
    if (c.mode == kGlobal)
      MagicWandGlobal(*b, c.x, c.y, c.tolerance, mask, 200);
    else
      MagicWandFloodFill(*b, c.x, c.y, c.mode == kGrow, c.tolerance, mask, 200);
    EXPECT_EQ(Picture(mask), c.expected) << c.name;
  }
}

TEST(MagicWandFill, OtherPixelFormatsCompareTheirColours) {
  // A palette image: indexes 1 and 2 hold the same colour, 3 another.
  auto b = TIEBitmap::CreateSized(3, 1, ie8p);
  b->SetPaletteColor(1, kSeed);
  b->SetPaletteColor(2, kSeed);
  b->SetPaletteColor(3, TRGB{1, 2, 3});
  // The pixels hold indexes 1, 2 and 3. Comparing indexes at tolerance 0 would stop after the
  // first pixel; comparing colours joins the first two.
  b->SetPixelByte(0, 0, 1);
  b->SetPixelByte(1, 0, 2);
  b->SetPixelByte(2, 0, 3);
  TIEMask mask;
  mask.AllocateBits(3, 1, 8);
  MagicWandFloodFill(*b, 0, 0, false, 0, mask, 200);
  EXPECT_EQ(Picture(mask), (std::vector<std::string>{"##."}));
}

TEST(MagicWandFill, SeedOutsideChangesNothing) {
  auto b = Draw({"##", "##"});
  TIEMask mask;
  mask.AllocateBits(2, 2, 8);
  MagicWandFloodFill(*b, 2, 0, true, 0, mask, 200);
  MagicWandFloodFill(*b, 0, -1, false, 0, mask, 200);
  // Tolerance 255 would accept any colour, so only the check of the seed's position keeps this
  // mask clear.
  MagicWandGlobal(*b, -1, 0, 255, mask, 200);
  EXPECT_EQ(Picture(mask), (std::vector<std::string>{"..", ".."}));
}

TEST(MagicWandFill, A4096SquareRegionFillsWhole) {
  auto b = TIEBitmap::CreateSized(4096, 4096, ie8g);
  b->Fill(7);
  TIEMask mask;
  // A 1-bit mask takes the value 1, and GetPixel returns the bit in its place within the byte, so
  // the check below is for non-zero.
  mask.AllocateBits(4096, 4096, 1);
  MagicWandFloodFill(*b, 0, 4095, false, 0, mask, 1);
  // The seed is the bottom left corner; these are the other three corners and the middle.
  for (const TPoint& p : {TPoint{0, 0}, TPoint{4095, 0}, TPoint{2048, 2048}, TPoint{4095, 4095}})
    EXPECT_NE(mask.GetPixel(p.X, p.Y), 0u) << p.X << "," << p.Y;
}
