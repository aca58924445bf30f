// The effect table and its copy effects: the table against the effect list
// and family index typed into tests/data and below, each copy row's frame
// pixel by pixel against that row's rectangles, and the awkward frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/view/ieXtraTransitions.h"
#include "platform/gdi/gdi.h"
#include "tests/imaging/view/transitiontest.h"
#include "tests/support/testsupport.h"

using namespace transitiontest;

namespace {

// ---------------------------------------------------------------- the table

bool In(int32_t n, std::initializer_list<std::pair<int32_t, int32_t>> ranges) {
  // Both ends of a range count as inside: with {1, 30} row 30 is in and row 31 is out.
  return std::any_of(ranges.begin(), ranges.end(), [n](auto r) { return n >= r.first && n <= r.second; });
}

// Line k of the data file has to be the name of row k, so the file needs exactly kEffectCount
// lines. A count mismatch ends the test before want is indexed.
TEST(EffectTable, NamesAreTheEffectListInRowOrder) {
  std::ifstream in(testsupport::DataFile("transition_names.txt"));
  ASSERT_TRUE(in.good());
  std::vector<std::string> want;
  for (std::string line; std::getline(in, line);) want.push_back(line);
  ASSERT_EQ(want.size(), size_t(kEffectCount));
  for (int32_t n = 1; n <= kEffectCount; ++n) EXPECT_EQ(EffectRow(n)->Name, want[size_t(n - 1)]) << "row " << n;
  // Pointer equality, not just equal contents: EffectRow hands out entries of the Effects() table
  // itself, and row numbers start at 1 while the table starts at 0. Numbers just outside 1 to 226
  // give null.
  EXPECT_EQ(&Effects()[0], EffectRow(1));
  EXPECT_EQ(EffectRow(0), nullptr);
  EXPECT_EQ(EffectRow(227), nullptr);
  EXPECT_EQ(EffectRow(-1), nullptr);
}

// The flags are typed in a second time here, grouped by family instead of by row, so a change to a
// row's flags in the table must be made in this index too.
TEST(EffectTable, FlagsFollowTheFamilyIndex) {
  // The index by family: (first row, last row, flags).
  struct Family {
    int32_t first, last;
    uint32_t flags;
  };
  const Family index[] = {
      {1, 1, 0x100},     {2, 3, 0x11},      {4, 4, 0},         {5, 12, 0x101},    {13, 16, 0x9},
      {17, 17, 0xA},     {19, 19, 0xA},     {21, 21, 0xA},     {23, 23, 0xA},     {18, 18, 0x9},
      {20, 20, 0x9},     {22, 22, 0x9},     {24, 24, 0x9},     {25, 26, 0x10E},   {27, 28, 0x101},
      {29, 30, 0xC},     {31, 48, 0xC},     {49, 56, 0x101},   {74, 74, 0x101},   {57, 60, 0x10},
      {61, 64, 0x102},   {65, 68, 0x9},     {69, 73, 0xB},     {75, 75, 0xC},     {76, 76, 0x9},
      {77, 84, 0x103},   {85, 94, 0x108},   {119, 132, 0x108}, {95, 112, 0x107},  {113, 114, 0x10D},
      {116, 116, 0x10D}, {115, 115, 0x10D}, {196, 200, 0x10D}, {117, 118, 0x105}, {201, 210, 0x105},
      {133, 136, 0x104}, {171, 176, 0x104}, {179, 180, 0x104}, {184, 184, 0x104}, {190, 191, 0x104},
      {137, 142, 0x10F}, {143, 144, 0xF},   {169, 170, 0xF},   {145, 146, 0x10F}, {147, 150, 0x102},
      {151, 158, 0xA},   {159, 164, 0x110}, {165, 168, 0x111}, {177, 178, 0x105}, {181, 182, 0x105},
      {183, 183, 0x106}, {211, 214, 0x106}, {185, 185, 0x10E}, {186, 189, 0},     {192, 195, 0x10E},
      {215, 218, 0x100}, {219, 222, 0x102}, {223, 226, 0x104},
  };
  // Indexed by row number, so slot 0 stays unused. Counting visits rather than marking them lets
  // the later check catch a row listed in two families as well as one left out.
  std::vector<int32_t> seen(kEffectCount + 1, 0);
  for (const Family& f : index)
    for (int32_t n = f.first; n <= f.last; ++n) {
      ++seen[size_t(n)];
      EXPECT_EQ(EffectRow(n)->Flags, f.flags) << "row " << n;
    }
  for (int32_t n = 1; n <= kEffectCount; ++n) EXPECT_EQ(seen[size_t(n)], 1) << "row " << n << " in the index";
  int32_t marked = 0;
  for (const TEffect& e : Effects()) {
    // The bit test yields 0 or 1, so the sum is the number of marked rows. It agrees with the
    // index above, where the families whose flags include 0x100 cover 160 rows between them.
    marked += (e.Flags & kEffectFlagMarked) != 0;
    EXPECT_LE(e.Flags & kEffectGroupMask, 0x11u) << e.Name;
  }
  EXPECT_EQ(marked, 160);
}

TEST(EffectTable, ProceduresExactlyWhereThisTableDraws) {
  for (int32_t n = 1; n <= kEffectCount; ++n) {
    // The engine's own rows never get one.
    const bool engines = In(n, {{1, 30}, {186, 189}, {215, 222}});
    // Checked in both directions: a row outside the three ranges must have a procedure, and a row
    // inside them must not. Adding a procedure to one of the engine's rows therefore fails here.
    EXPECT_EQ(EffectRow(n)->Proc != nullptr, !engines) << "row " << n;
    EXPECT_EQ(TransitionTableProc(n), EffectRow(n)->Proc) << "row " << n;
  }
  EXPECT_EQ(TransitionTableProc(0), nullptr);
  EXPECT_EQ(TransitionTableProc(227), nullptr);
}

// ---------------------------------------------------------------- the copy rows

TRGB StartAt(int32_t x, int32_t y) { return TRGB{uint8_t(x * 23 + 1), uint8_t(y * 19 + 2), 30}; }
// The third channel is the same over a whole picture, 30 in the start and 200 in the end, so it
// tells which picture a pixel came from. The first channel follows x and the second y, so a shift
// by one pixel shows. The odd factors keep values distinct even after wrapping at 256.
TRGB EndAt(int32_t x, int32_t y) { return TRGB{uint8_t(250 - x * 17), uint8_t(240 - y * 21), 200}; }

// a * b / c rounded with halves away from zero, for non-negative operands.
int32_t RoundedDiv(int64_t a, int64_t b, int64_t c) { return int32_t((2 * a * b + c) / (2 * c)); }

struct Extents {
  int32_t W, H, X, Y;
};
// The longer side takes the percentage and the shorter one follows from that already rounded
// result. The order matters: 9 x 7 at 37 % gives X = 3 and then Y = 3 * 7 / 9 = 2, whereas 37 % of
// 7 directly would round to 3. The longer side is a divisor, so it must not be 0.
Extents Progress(int32_t w, int32_t h, int32_t percent) {
  if (w >= h) {
    const int32_t x = RoundedDiv(w, percent, 100);
    return {w, h, x, RoundedDiv(x, h, w)};
  }
  const int32_t y = RoundedDiv(h, percent, 100);
  return {w, h, RoundedDiv(y, w, h), y};
}

struct Box {
  int32_t X, Y, W, H;
};
// One draw of a row: a plain copy (pixels worked out here) or a stretch (the
// platform's own StretchBlt under HALFTONE), from the end picture or from the
// frame as it was before the draw.
struct Op {
  // Selects how Expected renders the draw: through StretchBlt, or pixel by pixel with clipping.
  bool stretch;
  // True for the push rows' first draw, which moves what is already on the frame instead of
  // bringing in the end picture.
  bool fromFrame;
  Box src, dst;
};
// The destination takes its size from the source box, so x and y only place it and no scaling can
// creep in.
Op Copy(Box src, int32_t x, int32_t y) { return {false, false, src, {x, y, src.W, src.H}}; }
Op InPlace(Box b) { return Copy(b, b.X, b.Y); }
Op Stretch(Box src, Box dst) { return {true, false, src, dst}; }

// The roll's thickness of the unroll rows.
int32_t Roll(int32_t side, int32_t p, bool fromFar) {
  // The roll is thin at both ends of the run and a tenth of the side in between. For a side of 20
  // it is 3 / 2 = 1 at p = 3, 2 at p = 10, and (20 - 18) / 2 = 1 at p = 18.
  if (p < side / 5) return p / 2;
  if (fromFar ? side - p < side / 5 : p + side / 5 > side) return (side - p) / 2;
  return side / 10;
}

// The draws come back in the order they must be made, since a later one may cover part of an
// earlier one. Rows 31 to 76 return from the first switch; the push rows 151 to 158 fall through
// to the second.
std::vector<Op> OpsOf(int32_t row, const Extents& e) {
  // The halves truncate. With W = 9, hw is 4, so a row built from two halves takes columns 0 to 3
  // and 4 to 7 and never shows column 8.
  const int32_t W = e.W, H = e.H, X = e.X, Y = e.Y, hx = X / 2, hy = Y / 2, hw = W / 2, hh = H / 2;
  const Box all{0, 0, W, H};
  switch (row) {
    // Rows 31 to 38, 47 and 48 squeeze the whole end picture into a box that grows from an edge, a
    // corner or the middle.
    case 31: return {Stretch(all, {0, 0, X, H})};
    case 32: return {Stretch(all, {W - X, 0, X, H})};
    case 33: return {Stretch(all, {0, 0, W, Y})};
    case 34: return {Stretch(all, {0, H - Y, W, Y})};
    case 35: return {Stretch(all, {0, 0, X, Y})};
    case 36: return {Stretch(all, {W - X, 0, X, Y})};
    case 37: return {Stretch(all, {0, H - Y, X, Y})};
    case 38: return {Stretch(all, {W - X, H - Y, X, Y})};
    // Rows 39 to 44 stretch a growing part of the end picture over a destination that reaches past
    // the frame. For W = 12 and X = 3, row 39 takes columns 9 to 11 and spreads them over 21
    // columns starting at -9. At X = W source and destination coincide.
    case 39: return {Stretch({W - X, 0, X, H}, {X - W, 0, 2 * W - X, H})};
    case 40: return {Stretch({0, 0, X, H}, {0, 0, 2 * W - X, H})};
    case 41: return {Stretch({0, H - Y, W, Y}, {0, Y - H, W, 2 * H - Y})};
    case 42: return {Stretch({0, 0, W, Y}, {0, 0, W, 2 * H - Y})};
    case 43: return {Stretch({(W - X) / 2, 0, X, H}, {X - W, 0, 3 * W - 2 * X, H})};
    case 44: return {Stretch({0, (H - Y) / 2, W, Y}, {0, Y - H, W, 3 * H - 2 * Y})};
    case 45: return {Stretch({0, 0, hw, H}, {0, 0, hx, H}), Stretch({hw, 0, hw, H}, {W - hx, 0, hx, H})};
    case 46: return {Stretch({0, 0, W, hh}, {0, 0, W, hy}), Stretch({0, hh, W, hh}, {0, H - hy, W, hy})};
    case 47: return {Stretch(all, {0, (H - Y) / 2, W, Y})};
    case 48: return {Stretch(all, {(W - X) / 2, 0, X, H})};
    // Rows 49 to 56 and 74 uncover the end picture where it lies, so no pixel is moved or scaled.
    case 49: return {InPlace({0, 0, X, Y})};
    case 50: return {InPlace({W - X, 0, X, Y})};
    case 51: return {InPlace({0, H - Y, X, Y})};
    case 52: return {InPlace({W - X, H - Y, X, Y})};
    case 53: return {InPlace({0, 0, W, hy}), InPlace({0, H - hy, W, hy})};
    case 54: return {InPlace({0, (H - Y) / 2, W, Y})};
    case 55: return {InPlace({0, 0, hx, H}), InPlace({W - hx, 0, hx, H})};
    case 56: return {InPlace({(W - X) / 2, 0, X, H})};
    case 57: {
      // The uncovered part is at the right, and a strip a tenth of the width just left of it is
      // smeared over the rest. With W = 12 and X = 4 the strip is column 7, spread over columns 0
      // to 7. The max keeps the strip from starting left of the picture when less than a tenth
      // remains.
      const int32_t s0 = std::max(0, W - X - W / 10);
      return {InPlace({W - X, 0, X, H}), Stretch({s0, 0, W - X - s0, H}, {0, 0, W - X, H})};
    }
    case 58: return {InPlace({0, 0, X, H}), Stretch({X, 0, std::min(W - X, W / 10), H}, {X, 0, W - X, H})};
    case 59: {
      const int32_t t0 = std::max(0, H - Y - H / 10);
      return {InPlace({0, H - Y, W, Y}), Stretch({0, t0, W, H - Y - t0}, {0, 0, W, H - Y})};
    }
    case 60: return {InPlace({0, 0, W, Y}), Stretch({0, Y, W, std::min(H - Y, H / 10)}, {0, Y, W, H - Y})};
    // The roll's mirror: the destination's edges swapped one pixel outward,
    // so its extent is negative and two pixels wider.
    case 61: {
      const int32_t r = Roll(W, X, false);
      // The roll is drawn first so that the flat part, drawn second, covers whatever of the mirror
      // reaches into the uncovered columns. Swapping the two would leave roll pixels on the
      // finished part.
      return {Stretch({X + r, 0, r, H}, {X + r + 1, 0, -(r + 2), H}), InPlace({0, 0, X, H})};
    }
    case 62: {
      // d is the left edge of the uncovered part when unrolling from the right. The roll's source
      // lies between r and 2r columns left of it, which mirrors row 61.
      const int32_t r = Roll(W, X, true), d = W - X;
      return {Stretch({d - 2 * r, 0, r, H}, {d + 1, 0, -(r + 2), H}), InPlace({W - X, 0, X, H})};
    }
    case 63: {
      const int32_t r = Roll(H, Y, false);
      return {Stretch({0, Y + r, W, r}, {0, Y + r + 1, W, -(r + 2)}), InPlace({0, 0, W, Y})};
    }
    case 64: {
      const int32_t r = Roll(H, Y, true), d = H - Y;
      return {Stretch({0, d - 2 * r, W, r}, {0, d + 1, W, -(r + 2)}), InPlace({0, H - Y, W, Y})};
    }
    // Rows 65 to 68 slide the whole end picture in from outside. The offset runs from a full side
    // to 0, and what lies off the frame is dropped by the clipping in Expected.
    case 65: return {Copy(all, X - W, 0)};
    case 66: return {Copy(all, W - X, 0)};
    case 67: return {Copy(all, 0, Y - H)};
    case 68: return {Copy(all, 0, H - Y)};
    // Rows 69 to 73 zoom as rows 39 to 44 do, but along both sides at once.
    case 69: return {Stretch({0, 0, X, Y}, {0, 0, 2 * W - X, 2 * H - Y})};
    case 70: return {Stretch({W - X, 0, X, Y}, {X - W, 0, 2 * W - X, 2 * H - Y})};
    case 71: return {Stretch({0, H - Y, X, Y}, {0, Y - H, 2 * W - X, 2 * H - Y})};
    case 72: return {Stretch({W - X, H - Y, X, Y}, {X - W, Y - H, 2 * W - X, 2 * H - Y})};
    case 73: return {Stretch({(W - X) / 2, (H - Y) / 2, X, Y}, {X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y})};
    case 74:
      return {InPlace({0, 0, hx, hy}), InPlace({0, H - hy, hx, hy}), InPlace({W - hx, H - hy, hx, hy}),
              InPlace({W - hx, 0, hx, hy})};
    case 75:
      return {Stretch({0, 0, hw, hh}, {0, 0, hx, hy}), Stretch({0, hh, hw, hh}, {0, H - hy, hx, hy}),
              Stretch({hw, hh, hw, hh}, {W - hx, H - hy, hx, hy}), Stretch({hw, 0, hw, hh}, {W - hx, 0, hx, hy})};
    case 76:
      // The four quarters come in from left, top, right and bottom. At 100 % hx equals hw and hy
      // equals hh, so with even sides each quarter lands on its own place.
      return {Copy({0, 0, hw, hh}, hx - hw, 0), Copy({hw, 0, hw, hh}, hw, hy - hh), Copy({hw, hh, hw, hh}, W - hx, hh),
              Copy({0, hh, hw, hh}, 0, H - hy)};
    default: break;
  }
  // The push rows: the frame onto itself, then the entering strip.
  Op frame = row <= 154 ? Copy(all, 0, 0) : Stretch(all, all);
  // The source is the frame as it stood before this draw. Source and destination overlap, so
  // reading from the frame while writing it could pick up pixels already moved.
  frame.fromFrame = true;
  Op strip{};
  // (frame source, frame destination, entering strip) by direction.
  auto set = [&](Box src, Box dst, Op enter) {
    frame.src = src;
    frame.dst = dst;
    strip = enter;
  };
  switch (row) {
    // Rows 151 to 154 shift the frame and rows 155 to 158 squeeze it; each direction shares one
    // case, as the destination and the entering strip are the same for both.
    case 151: case 155: set({X, 0, W - X, H}, {0, 0, W - X, H}, Copy({0, 0, X, H}, W - X, 0)); break;
    case 152: case 156: set({0, 0, W - X, H}, {X, 0, W - X, H}, Copy({W - X, 0, X, H}, 0, 0)); break;
    case 153: case 157: set({0, Y, W, H - Y}, {0, 0, W, H - Y}, Copy({0, 0, W, Y}, 0, H - Y)); break;
    default: set({0, 0, W, H - Y}, {0, Y, W, H - Y}, Copy({0, H - Y, W, Y}, 0, 0)); break;
  }
  // A squeeze always takes the whole frame.
  if (row >= 155) frame.src = all;
  return {frame, strip};
}

std::unique_ptr<TBitmap> Clone(TBitmap& b) {
  return Picture(b.Width(), b.Height(), [&](int32_t x, int32_t y) { return PixelOf(b, x, y); });
}

// The frame a row should leave on previous, worked out from its rectangles.
std::unique_ptr<TBitmap> Expected(int32_t row, TBitmap& previous, TBitmap& end, int32_t percent) {
  // Starting from the previous frame keeps the pixels that no draw of the row touches, which is
  // how the uncovered part still shows the old picture.
  auto want = Clone(previous);
  const Extents e = Progress(previous.Width(), previous.Height(), percent);
  for (const Op& op : OpsOf(row, e)) {
    // Taken anew for each draw, so a source read from the frame includes the draws before it but
    // not the one under way.
    auto before = Clone(*want);
    TBitmap& src = op.fromFrame ? *before : end;
    if (op.stretch) {
      // Set on this bitmap's own canvas, in the same mode Draw uses for the tested frame; a
      // different mode could scale the pixels differently and fail the comparison.
      win::SetStretchBltMode(want->Canvas()->Handle(), win::HALFTONE);
      win::StretchBlt(want->Canvas()->Handle(), op.dst.X, op.dst.Y, op.dst.W, op.dst.H, src.Canvas()->Handle(),
                      op.src.X, op.src.Y, op.src.W, op.src.H, win::SRCCOPY);
      continue;
    }
    for (int32_t y = 0; y < op.dst.H; ++y)
      for (int32_t x = 0; x < op.dst.W; ++x) {
        const int32_t fx = op.dst.X + x, fy = op.dst.Y + y, sx = op.src.X + x, sy = op.src.Y + y;
        // Destinations may start at negative positions, as X - W does for row 65, so pixels off
        // the frame are skipped. The next line leaves the frame unchanged where the source has no
        // pixel.
        if (fx < 0 || fy < 0 || fx >= want->Width() || fy >= want->Height()) continue;
        if (sx < 0 || sy < 0 || sx >= src.Width() || sy >= src.Height()) continue;
        static_cast<TRGB*>(want->ScanLine(fy))[fx] = PixelOf(src, sx, sy);
      }
  }
  return want;
}

// Runs row's procedure on frame as the engine does: HALFTONE set, R the
// whole frame, Step that gives percent.
void Draw(int32_t row, TBitmap& frame, TBitmap& start, TBitmap& end, int32_t percent, int32_t step = -1) {
  // A negative step means it is derived from percent, rounding down: 37 % gives 37888 / 100 = 378.
  // Tests of rows that depend on the exact step pass it themselves.
  if (step < 0) step = percent * 1024 / 100;
  win::SetStretchBltMode(frame.Canvas()->Handle(), win::HALFTONE);
  EffectRow(row)->Proc(*frame.Canvas(), start, end, TRect(0, 0, frame.Width(), frame.Height()), step, percent);
}

std::string Show(TRGB c) { return std::to_string(c.r) + "/" + std::to_string(c.g) + "/" + std::to_string(c.b); }

// Every pixel of got against want; reports the first few differences.
void ExpectSame(TBitmap& got, TBitmap& want, const std::string& what) {
  ASSERT_EQ(got.Width(), want.Width());
  ASSERT_EQ(got.Height(), want.Height());
  // Each differing pixel is counted, but only the first three add a failure, so a wholly wrong
  // frame doesn't flood the log.
  int32_t wrong = 0;
  for (int32_t y = 0; y < got.Height(); ++y)
    for (int32_t x = 0; x < got.Width(); ++x)
      if (!(PixelOf(got, x, y) == PixelOf(want, x, y)) && ++wrong <= 3)
        ADD_FAILURE() << what << " at " << x << "," << y << ": " << Show(PixelOf(got, x, y)) << " not "
                      << Show(PixelOf(want, x, y));
}

// The twists, rows 223 to 226, are left out because OpsOf has no rectangles for them; they have a
// test of their own.
std::vector<int32_t> CopyRows() {
  std::vector<int32_t> rows;
  for (int32_t n = 31; n <= 76; ++n) rows.push_back(n);
  for (int32_t n = 151; n <= 158; ++n) rows.push_back(n);
  return rows;
}

// At the sizes below, 1 % rounds to an extent of 0 and 99 % to the full side, so these catch
// rounding near the ends; 37 and 50 give the partly drawn frames.
const int32_t kPercents[] = {0, 1, 37, 50, 99, 100};
// One size with even sides, one with both odd, one taller than wide to take the other branch of
// Progress, and one wide and flat.
const std::pair<int32_t, int32_t> kSizes[] = {{8, 6}, {9, 7}, {7, 10}, {12, 5}};

TEST(CopyEffects, EveryFrameIsTheRowsRectangles) {
  for (auto [w, h] : kSizes) {
    auto start = Picture(w, h, StartAt), end = Picture(w, h, EndAt);
    for (int32_t row : CopyRows())
      for (int32_t p : kPercents) {
        // Each draw gets a fresh copy of the start picture. The push rows build on what the frame
        // holds, so reusing it would mix percentages.
        auto frame = Clone(*start);
        Draw(row, *frame, *start, *end, p);
        auto want = Expected(row, *start, *end, p);
        ExpectSame(*frame, *want,
                   "row " + std::to_string(row) + " " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                       std::to_string(p) + "%");
      }
  }
}

TEST(CopyEffects, AtOneHundredTheEndPictureShows) {
  // The rows that work in halves leave a line of an odd side to the engine's
  // final copy; the push rows show the end picture as well.
  const std::vector<int32_t> halves{45, 46, 53, 55, 74, 75, 76};
  for (auto [w, h] : kSizes) {
    auto start = Picture(w, h, StartAt), end = Picture(w, h, EndAt);
    for (int32_t row : CopyRows()) {
      const bool oddSide = (w % 2 != 0) || (h % 2 != 0);
      // One odd side is enough to skip these rows, even where the row halves only the other side.
      // That leaves 8 x 6 as the size that checks them here.
      if (oddSide && std::find(halves.begin(), halves.end(), row) != halves.end()) continue;
      auto frame = Clone(*start);
      Draw(row, *frame, *start, *end, 100);
      ExpectSame(*frame, *end, "row " + std::to_string(row) + " " + std::to_string(w) + "x" + std::to_string(h));
    }
  }
}

TEST(CopyEffects, PushRowsDependOnTheTicksDrawn) {
  auto start = Picture(20, 9, StartAt), end = Picture(20, 9, EndAt);
  // The draws pile up on one frame, as the ticks of a run do.
  auto run = [&](int32_t row, std::initializer_list<int32_t> percents) {
    auto frame = Clone(*start);
    for (int32_t p : percents) Draw(row, *frame, *start, *end, p);
    return frame;
  };
  for (int32_t row = 151; row <= 158; ++row) {
    // On a width of 20 the ticks move the frame by 2, 6 and 12 columns, and by 2 and 12 when the
    // middle one is skipped. Both runs end at 60 %, so a difference shows that the earlier ticks
    // matter.
    auto a = run(row, {10, 30, 60}), b = run(row, {10, 30, 60}), skipped = run(row, {10, 60});
    ExpectSame(*a, *b, "row " + std::to_string(row) + " run twice");
    bool differs = false;
    for (int32_t y = 0; y < 9; ++y)
      for (int32_t x = 0; x < 20; ++x) differs |= !(PixelOf(*a, x, y) == PixelOf(*skipped, x, y));
    EXPECT_TRUE(differs) << "row " << row << " with a tick skipped";
  }
  // One tick of row 151 on a known frame: the frame moved left by X, then the
  // end picture's left X columns at the right.
  auto frame = Clone(*start);
  Draw(151, *frame, *start, *end, 25);
  // 25 % of the width of 20.
  const int32_t X = 5;
  for (int32_t y = 0; y < 9; ++y)
    for (int32_t x = 0; x < 20; ++x)
      EXPECT_EQ(PixelOf(*frame, x, y), x < 20 - X ? StartAt(x + X, y) : EndAt(x - (20 - X), y)) << x << "," << y;
}

TEST(CopyEffects, TwistsAreParallelogramCopies) {
  const int32_t w = 24, h = 16;
  auto start = Picture(w, h, StartAt), end = Picture(w, h, EndAt);
  for (int32_t row = 223; row <= 226; ++row)
    for (int32_t step : {0, 1, 512, 1024}) {
      // The twists are drawn from the step, and the percentage is taken from the same step so that
      // the two arguments agree.
      const int32_t percent = TIETransitionEffects::TablePercent(step);
      auto frame = Clone(*start);
      Draw(row, *frame, *start, *end, percent, step);
      auto want = Clone(*start);
      win::HDC dc = want->Canvas()->Handle();
      // PlgBlt takes the destination's top left, top right and bottom left corners and works out
      // the fourth. The null mask means the whole source rectangle is copied.
      auto plg = [&](std::initializer_list<win::POINT> p, TBitmap& src, int32_t x, int32_t y, int32_t tw, int32_t th) {
        win::PlgBlt(dc, std::data(p), src.Canvas()->Handle(), x, y, tw, th, nullptr, 0, 0);
      };
      const Extents e = Progress(w, h, percent);
      // The twists out lay the end picture down first and then draw the shrinking start picture
      // over it.
      if (row == 224 || row == 226) win::BitBlt(dc, 0, 0, w, h, end->Canvas()->Handle(), 0, 0, win::SRCCOPY);
      // Only the first corner moves. At X = 0 it is (12, 8), on the line between the other two, so
      // the shape has no area; at full extent it is (0, 0) and the copy is one to one.
      if (row == 223) plg({{(w - e.X) / 2, (h - e.Y) / 2}, {w, 0}, {0, h}}, *end, 0, 0, w, h);
      if (row == 224) plg({{e.X / 2, e.Y / 2}, {w, 0}, {0, h}}, *start, 0, 0, w, h);
      // Tiles of 4 x 4: 24 / 6 and 16 / 4.
      const int32_t grown = RoundedDiv(4, step, 1024);
      for (int32_t ty = 0; ty < h && row >= 225; ty += 4)
        for (int32_t tx = 0; tx < w; tx += 4) {
          if (row == 225) {
            const int32_t d = (4 - grown) / 2;
            // The other two corners lie a pixel outside the tile, so neighbouring tiles overlap
            // and the order, left to right and then down, decides which pixels stay.
            plg({{tx + d, ty + d}, {tx + 4, ty - 1}, {tx - 1, ty + 4}}, *end, tx, ty, 4, 4);
          } else {
            // At grown = 0 this is the plain tile. At 4 the first corner reaches the tile's
            // middle, and the shape closes to a line.
            plg({{tx + grown / 2, ty + grown / 2}, {tx + 4, ty}, {tx, ty + 4}}, *start, tx, ty, 4, 4);
          }
        }
      ExpectSame(*frame, *want, "row " + std::to_string(row) + " at step " + std::to_string(step));
    }
  // At 1024 the whole-picture twist in is the end picture.
  auto frame = Clone(*start);
  Draw(223, *frame, *start, *end, 100, 1024);
  ExpectSame(*frame, *end, "twist in at 1024");
}

// Awkward frames and pictures: nothing drawn off the pictures (the sanitizer
// watches the reads), the frame keeps its size, and every pixel comes from
// one of the two pictures.
TEST(CopyEffects, ThinFramesAndMismatchedPicturesStayInside) {
  // The channels are in the order blue, green, red. Both pictures are one solid colour, so scaling
  // within a picture cannot make a new one, and a third colour points to pixels from somewhere
  // else.
  const TRGB red{0, 0, 200}, blue{180, 0, 0};
  struct Case {
    // Sizes of the frame, the start picture and the end picture, in that order.
    int32_t w, h, sw, sh, ew, eh;
  };
  const Case cases[] = {{1, 1, 1, 1, 1, 1},       {1, 1000, 1, 1000, 1, 1000}, {1000, 1, 1000, 1, 1000, 1},
                        {9, 7, 3, 2, 4, 3},       {9, 7, 20, 15, 2, 11},       {6, 4, 6, 4, 13, 1}};
  for (const Case& c : cases) {
    auto start = Picture(c.sw, c.sh, [&](int32_t, int32_t) { return red; });
    auto end = Picture(c.ew, c.eh, [&](int32_t, int32_t) { return blue; });
    for (int32_t row = 1; row <= kEffectCount; ++row) {
      if (!EffectRow(row)->Proc) continue;
      for (int32_t step : {0, 1, 517, 1024}) {
        auto frame = Picture(c.w, c.h, [&](int32_t, int32_t) { return red; });
        Draw(row, *frame, *start, *end, TIETransitionEffects::TablePercent(step), step);
        ASSERT_EQ(frame->Width(), c.w);
        ASSERT_EQ(frame->Height(), c.h);
        for (int32_t y = 0; y < c.h; ++y)
          for (int32_t x = 0; x < c.w; ++x) {
            const TRGB p = PixelOf(*frame, x, y);
            ASSERT_TRUE(p == red || p == blue)
                << "row " << row << " step " << step << " frame " << c.w << "x" << c.h << " at " << x << "," << y
                << ": " << Show(p);
          }
      }
    }
  }
}

TEST(CopyEffects, AnEmptyFrameDrawsNothing) {
  auto canvas = Picture(5, 4, StartAt), end = Picture(5, 4, EndAt);
  for (int32_t row = 1; row <= kEffectCount; ++row) {
    if (!EffectRow(row)->Proc) continue;
    // No width, no height, and neither. The bitmap itself is still 5 x 4, so a stray draw would
    // show up on it.
    for (TRect r : {TRect(0, 0, 0, 4), TRect(0, 0, 5, 0), TRect(0, 0, 0, 0)}) {
      auto frame = Clone(*canvas);
      win::SetStretchBltMode(frame->Canvas()->Handle(), win::HALFTONE);
      EffectRow(row)->Proc(*frame->Canvas(), *canvas, *end, r, 512, 50);
      ExpectSame(*frame, *canvas, "row " + std::to_string(row) + " on an empty frame");
    }
  }
}

// ---------------------------------------------------------------- through the engine

class TableThroughEngine : public TransitionTest {};

TEST_F(TableThroughEngine, ARunGoesFromTheStartToTheEndPicture) {
  // One row of each kind: a stretch, an unroll, a push and a tiled twist.
  for (int32_t row : {31, 61, 151, 226}) {
    TIETransitionEffects* t = Engine(10, 8);
    auto a = Picture(10, 8, StartAt), b = Picture(10, 8, EndAt);
    ASSERT_TRUE(StartRun(t, *a, *b, row, 1000, 0, true));
    t->TimerTick();  // Step 0
    ExpectSame(*t->CurrentBitmap(), *a, "row " + std::to_string(row) + " at step 0");
    // Half of the 1000 the run was started with, hence step 512 of 1024.
    clockNow += 500;
    t->TimerTick();  // paints Step 0 again, then takes Step 512
    t->TimerTick();
    EXPECT_EQ(t->Step(), 512);
    auto want = Clone(*a);
    // A single draw on the start picture is enough even for push row 151: the ticks at step 0 have
    // an extent of 0 and leave the frame as it was.
    Draw(row, *want, *a, *b, 50, 512);
    ExpectSame(*t->CurrentBitmap(), *want, "row " + std::to_string(row) + " at step 512");
    // This brings the time to 1100, past the run's 1000, so the next tick ends it.
    clockNow += 600;
    t->TimerTick();
    EXPECT_FALSE(t->Running());
    // The final copy shows the end picture on the view.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 10; ++x) {
        // A COLORREF holds red in its low byte and blue in bits 16 to 23, so the bytes are taken
        // from the top down to fill TRGB.
        const win::COLORREF c = win::GetPixel(view_->GetCanvas()->Handle(), x, y);
        ASSERT_EQ((TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)}), EndAt(x, y)) << "row " << row;
      }
  }
}

}  // namespace
