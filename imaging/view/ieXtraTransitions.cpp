/*
 * Draws picture transitions, one frame at a time, and holds the numbered table through which they
 * are found. A row's procedure is either an Effect, which turns the percentage into extents and
 * passes a Frame to one of the family templates, or a RegionRow, which forwards to
 * DrawRegionEffect. The template argument is the row's number counted from 1 and picks the
 * geometry inside the family. Rows with a null procedure have no drawing here. Many effects paint
 * just the part the end picture has reached and leave the rest of the canvas as they found it; the
 * Push family goes further and reuses that content as its source.
 */
#include "imaging/view/ieXtraTransitions.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "imaging/view/ieregioneffects.h"
#include "imaging/view/ietransregions.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"

using namespace win;

namespace {

// Every effect draws from the end picture (or the start picture, or the frame
// itself) with copies that the platform clips to source and frame, so a
// picture of another size than the frame is read only inside itself.

void Copy(TCanvas& c, int32_t x, int32_t y, int32_t w, int32_t h, TBitmap& src, int32_t sx, int32_t sy) {
  BitBlt(c.Handle(), x, y, w, h, src.Canvas()->Handle(), sx, sy, SRCCOPY);
}
// Copies src's rectangle to the same place on the frame.
void CopyInPlace(TCanvas& c, TBitmap& src, int32_t x, int32_t y, int32_t w, int32_t h) {
  // Using the same coordinates on both sides reveals the picture without moving it, which is what
  // sets a wipe apart from a slide.
  Copy(c, x, y, w, h, src, x, y);
}
// A rectangle as the effects' geometry is written: origin and extent.
struct Box {
  // The last two numbers are width and height, not right and bottom as in TRect, so the two cannot
  // be swapped for each other without converting.
  int32_t X, Y, W, H;
};
// Stretches under the canvas's mode, which the engine has set to HALFTONE.
void Stretch(TCanvas& c, Box d, HDC src, Box s) {
  StretchBlt(c.Handle(), d.X, d.Y, d.W, d.H, src, s.X, s.Y, s.W, s.H, SRCCOPY);
}

// What a family draws from: the frame's canvas, the two pictures, the
// frame's rectangle, the engine's Step and the progress extents.
struct Frame {
  // The families unpack these members by position and Effect fills them by position, so a change
  // of order has to be carried through all of them. The references are valid for the duration of
  // one drawing call.
  TCanvas& c;
  TBitmap& startBitmap;
  TBitmap& endBitmap;
  const TRect& r;
  int32_t step;
  // W and H are the frame's size. X and Y are the progress along each side; the formulas below
  // reach their final picture when X equals W and Y equals H.
  int32_t W, H, X, Y;
};

template <int N>
void Expand(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  HDC end = endBitmap.Canvas()->Handle();
  const Box whole{0, 0, W, H};
  // N is known at compile time, so each table row gets its own function with one branch taken.
  // Cases 31 to 38 squeeze the whole end picture into a rectangle that grows from one edge or
  // corner.
  switch (N) {
    case 31: Stretch(c, Box{0, 0, X, H}, end, whole); break;
    case 32: Stretch(c, Box{W - X, 0, X, H}, end, whole); break;
    case 33: Stretch(c, Box{0, 0, W, Y}, end, whole); break;
    case 34: Stretch(c, Box{0, H - Y, W, Y}, end, whole); break;
    case 35: Stretch(c, Box{0, 0, X, Y}, end, whole); break;
    case 36: Stretch(c, Box{W - X, 0, X, Y}, end, whole); break;
    case 37: Stretch(c, Box{0, H - Y, X, Y}, end, whole); break;
    case 38: Stretch(c, Box{W - X, H - Y, X, Y}, end, whole); break;
    // Cases 39 to 42 magnify a strip and let the canvas clip the excess. With W at 100 and X at
    // 25, the source's last 25 columns fill 175 columns starting at -75, seven times enlarged with
    // the right edges aligned. At X = 100 both rectangles equal the frame, so the picture ends at
    // its true size.
    case 39: Stretch(c, Box{X - W, 0, 2 * W - X, H}, end, Box{W - X, 0, X, H}); break;
    case 40: Stretch(c, Box{0, 0, 2 * W - X, H}, end, Box{0, 0, X, H}); break;
    case 41: Stretch(c, Box{0, Y - H, W, 2 * H - Y}, end, Box{0, H - Y, W, Y}); break;
    case 42: Stretch(c, Box{0, 0, W, 2 * H - Y}, end, Box{0, 0, W, Y}); break;
    // Magnifies the middle strip about the frame's centre: with W at 100 and X at 20, columns 40
    // to 60 are stretched over 260 columns from -80, whose middle is again 50. Case 44 does the
    // same vertically.
    case 43: Stretch(c, Box{X - W, 0, 3 * W - 2 * X, H}, end, Box{(W - X) / 2, 0, X, H}); break;
    case 44: Stretch(c, Box{0, Y - H, W, 3 * H - 2 * Y}, end, Box{0, (H - Y) / 2, W, Y}); break;
    // Each half of the picture is squeezed against its own side and widens until the two meet in
    // the middle; case 46 does this from top and bottom.
    case 45:
      Stretch(c, Box{0, 0, X / 2, H}, end, Box{0, 0, W / 2, H});
      Stretch(c, Box{W - X / 2, 0, X / 2, H}, end, Box{W / 2, 0, W / 2, H});
      break;
    case 46:
      Stretch(c, Box{0, 0, W, Y / 2}, end, Box{0, 0, W, H / 2});
      Stretch(c, Box{0, H - Y / 2, W, Y / 2}, end, Box{0, H / 2, W, H / 2});
      break;
    // The whole picture is squeezed into a band around the centre line. With H at 100 and Y at 30,
    // the band starts at row 35 and is 30 rows high.
    case 47: Stretch(c, Box{0, (H - Y) / 2, W, Y}, end, whole); break;
    case 48: Stretch(c, Box{(W - X) / 2, 0, X, H}, end, whole); break;
  }
}

template <int N>
void WipeInPlace(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  TBitmap& b = endBitmap;
  switch (N) {
    // Cases 49 to 52 uncover a rectangle from one corner. Its sides follow X and Y, so it reaches
    // both far edges together.
    case 49: CopyInPlace(c, b, 0, 0, X, Y); break;
    case 50: CopyInPlace(c, b, W - X, 0, X, Y); break;
    case 51: CopyInPlace(c, b, 0, H - Y, X, Y); break;
    case 52: CopyInPlace(c, b, W - X, H - Y, X, Y); break;
    // Two bands of half the progress come in from opposite edges: with H at 100 and Y at 40, the
    // top 20 and the bottom 20 rows are shown. Case 55 does the same from the sides.
    case 53:
      CopyInPlace(c, b, 0, 0, W, Y / 2);
      CopyInPlace(c, b, 0, H - Y / 2, W, Y / 2);
      break;
    case 54: CopyInPlace(c, b, 0, (H - Y) / 2, W, Y); break;
    case 55:
      CopyInPlace(c, b, 0, 0, X / 2, H);
      CopyInPlace(c, b, W - X / 2, 0, X / 2, H);
      break;
    case 56: CopyInPlace(c, b, (W - X) / 2, 0, X, H); break;
    // Four corner rectangles, each with half the progress in both directions, so the uncovered
    // area closes as a cross towards the centre.
    case 74:
      CopyInPlace(c, b, 0, 0, X / 2, Y / 2);
      CopyInPlace(c, b, 0, H - Y / 2, X / 2, Y / 2);
      CopyInPlace(c, b, W - X / 2, H - Y / 2, X / 2, Y / 2);
      CopyInPlace(c, b, W - X / 2, 0, X / 2, Y / 2);
      break;
  }
}

// The revealed part copied in place, and a source strip of at most a tenth
// of the frame just beyond it stretched over the rest.
template <int N>
void BuildUp(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  HDC end = endBitmap.Canvas()->Handle();
  switch (N) {
    // The right-hand X columns are shown at true size. With W at 200 and X at 50, s0 is 130, and
    // columns 130 to 149 are stretched over columns 0 to 149. When fewer than W / 10 columns
    // remain, s0 stops at 0 and the strip is copied one to one, so the last frames join without a
    // jump.
    case 57: {
      CopyInPlace(c, endBitmap, W - X, 0, X, H);
      const int32_t s0 = std::max(0, W - X - W / 10);
      Stretch(c, Box{0, 0, W - X, H}, end, Box{s0, 0, W - X - s0, H});
      break;
    }
    // The mirror case of 57: the strip starts at X, right after the shown part, and the minimum
    // keeps it from reading past the picture's right edge. Cases 59 and 60 repeat the pair
    // vertically.
    case 58:
      CopyInPlace(c, endBitmap, 0, 0, X, H);
      Stretch(c, Box{X, 0, W - X, H}, end, Box{X, 0, std::min(W - X, W / 10), H});
      break;
    case 59: {
      CopyInPlace(c, endBitmap, 0, H - Y, W, Y);
      const int32_t t0 = std::max(0, H - Y - H / 10);
      Stretch(c, Box{0, 0, W, H - Y}, end, Box{0, t0, W, H - Y - t0});
      break;
    }
    case 60:
      CopyInPlace(c, endBitmap, 0, 0, W, Y);
      Stretch(c, Box{0, Y, W, H - Y}, end, Box{0, Y, W, std::min(H - Y, H / 10)});
      break;
  }
}

// The roll's thickness: half the progress near the start, half what is left
// near the end, a tenth of the side in between. fromFar counts the end from
// the far side (rows 62 and 64).
int32_t RollThickness(int32_t side, int32_t progress, bool fromFar) {
  // For a side of 100, a progress of 10 gives a thickness of 5, 50 gives 10 and 90 gives 5. The
  // pieces meet without a step, since half of a fifth is a tenth. Thickness is 0 at both ends, so
  // no roll is left on the first or last frame.
  const int32_t fifth = side / 5;
  if (progress < fifth) return progress / 2;
  if (fromFar ? side - progress < fifth : progress + fifth > side) return (side - progress) / 2;
  return side / 10;
}

// A mirrored roll moves across and leaves the end picture behind it.
template <int N>
void Unroll(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  // Rows 63 and 64 move along the height and the other two along the width; everything after this
  // line works on that single axis.
  const bool vertical = N == 63 || N == 64, fromFar = N == 62 || N == 64;
  const int32_t side = vertical ? H : W, p = vertical ? Y : X;
  const int32_t t = RollThickness(side, p, fromFar);
  // Along the roll's axis: the roll, the strip it mirrors, the part unrolled.
  int32_t d0, d1, s0, s1, u0, u1;
  if (!fromFar) {
    // With a side of 100 and progress 50 the roll is 10 thick: it covers 50 to 60, mirrors the
    // strip 60 to 70 and leaves 0 to 50 unrolled. At progress 90 the thickness is 5, so the
    // mirrored strip ends exactly at 100. Half of what is left is the most that keeps it inside
    // the picture.
    d0 = p, d1 = p + t, s0 = p + t, s1 = p + 2 * t, u0 = 0, u1 = p;
  } else {
    // The same arrangement seen from the far side: with a side of 100 and progress 50, the roll
    // covers 40 to 50, mirrors 30 to 40, and 50 to 100 is unrolled.
    const int32_t d = side - p;
    d0 = d - t, d1 = d, s0 = d - 2 * t, s1 = d - t, u0 = side - p, u1 = side;
  }
  // Turns a range along the axis into a rectangle across the full frame. r is captured straight
  // from f, because structured bindings could not be captured by a lambda before C++20.
  auto span = [&, &r = f.r](int32_t a, int32_t b) {
    return vertical ? TRect(r.Left, a, r.Right, b) : TRect(a, r.Top, b, r.Bottom);
  };
  // The strip is flipped along the direction of movement, so it looks like the back of the sheet
  // curling over the part still to come.
  StretchRectFlipped(c, span(d0, d1), endBitmap, span(s0, s1), !vertical, vertical);
  const TRect unrolled = span(u0, u1);
  c.CopyRect(unrolled, endBitmap.Canvas(), unrolled);
}

template <int N>
void SlideIn(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  // The picture is copied at full size from a place partly outside the frame. With W at 200 and X
  // at 50 it starts at -150, so its right-hand 50 columns show at the left edge; at X = W the
  // offset is 0.
  const TPoint at = N == 65   ? TPoint(X - W, 0)
                    : N == 66 ? TPoint(W - X, 0)
                    : N == 67 ? TPoint(0, Y - H)
                              : TPoint(0, H - Y);
  Copy(c, at.X, at.Y, W, H, endBitmap, 0, 0);
}

// A part of the end picture stretched larger than the frame, 1 : 1 at 100.
template <int N>
void Shrink(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  HDC end = endBitmap.Canvas()->Handle();
  // The destination shrinks from nearly twice the frame to the frame itself while the source part
  // grows to the whole picture. With W at 100 and X at 25, 25 columns are spread over 175, a
  // sevenfold enlargement that falls to one at the end.
  const int32_t w2 = 2 * W - X, h2 = 2 * H - Y;
  switch (N) {
    case 69: Stretch(c, Box{0, 0, w2, h2}, end, Box{0, 0, X, Y}); break;
    // The negative origin keeps the chosen corner fixed: -75 plus a width of 175 ends at 100, the
    // frame's right edge. Cases 71 and 72 use the same offset for the bottom edge.
    case 70: Stretch(c, Box{X - W, 0, w2, h2}, end, Box{W - X, 0, X, Y}); break;
    case 71: Stretch(c, Box{0, Y - H, w2, h2}, end, Box{0, H - Y, X, Y}); break;
    case 72: Stretch(c, Box{X - W, Y - H, w2, h2}, end, Box{W - X, H - Y, X, Y}); break;
    case 73:
      // Enlarges about the centre, so the destination overhangs the frame by W - X on the left and
      // right and by H - Y above and below.
      Stretch(c, Box{X - W, Y - H, 3 * W - 2 * X, 3 * H - 2 * Y}, end, Box{(W - X) / 2, (H - Y) / 2, X, Y});
      break;
  }
}

template <int N>
void Quarters(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  // hx and hy are half the progress, hw and hh half the frame, so a quarter is complete when hx
  // reaches hw and hy reaches hh.
  const int32_t hx = X / 2, hy = Y / 2, hw = W / 2, hh = H / 2;
  if (N == 75) {
    HDC end = endBitmap.Canvas()->Handle();
    // Row 75 squeezes each quarter of the picture into its own corner and lets it grow towards the
    // centre.
    Stretch(c, Box{0, 0, hx, hy}, end, Box{0, 0, hw, hh});
    Stretch(c, Box{0, H - hy, hx, hy}, end, Box{0, hh, hw, hh});
    Stretch(c, Box{W - hx, H - hy, hx, hy}, end, Box{hw, hh, hw, hh});
    Stretch(c, Box{W - hx, 0, hx, hy}, end, Box{hw, 0, hw, hh});
  } else {
    // Here the quarters keep their size and each enters from a different edge: the upper left one
    // from the left, the upper right from the top, the lower right from the right and the lower
    // left from the bottom.
    Copy(c, hx - hw, 0, hw, hh, endBitmap, 0, 0);
    Copy(c, hw, hy - hh, hw, hh, endBitmap, hw, 0);
    Copy(c, W - hx, hh, hw, hh, endBitmap, hw, hh);
    Copy(c, 0, H - hy, hw, hh, endBitmap, 0, hh);
  }
}

// The previous frame moved (151 to 154) or squeezed (155 to 158) onto itself
// by the total progress, then the entering strip of the end picture. Each
// tick starts from what the last one left, so the result depends on the
// ticks that were drawn.
template <int N>
void Push(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  HDC frame = c.Handle();
  const Box whole{0, 0, W, H};
  switch (N) {
    // The frame is both source and target, which BitBlt handles correctly for overlapping areas.
    // The shift is the total X, not the gain since the last tick: after ticks at X = 10 and X =
    // 20, a pixel that began at column 50 stands at 20.
    case 151: BitBlt(frame, 0, 0, W - X, H, frame, X, 0, SRCCOPY); break;
    case 152: BitBlt(frame, X, 0, W - X, H, frame, 0, 0, SRCCOPY); break;
    case 153: BitBlt(frame, 0, 0, W, H - Y, frame, 0, Y, SRCCOPY); break;
    case 154: BitBlt(frame, 0, Y, W, H - Y, frame, 0, 0, SRCCOPY); break;
    // The squeezing cases take the entire frame, including strips entered on earlier ticks, and
    // press it into the part the new strip will not cover.
    case 155: Stretch(c, Box{0, 0, W - X, H}, frame, whole); break;
    case 156: Stretch(c, Box{X, 0, W - X, H}, frame, whole); break;
    case 157: Stretch(c, Box{0, 0, W, H - Y}, frame, whole); break;
    case 158: Stretch(c, Box{0, Y, W, H - Y}, frame, whole); break;
  }
  // The strip is drawn after the frame has moved; drawn earlier, it would be shifted or squeezed
  // along with the old content.
  switch (N) {
    // The strip is the end picture's left part, placed against the right edge, so the picture
    // enters with its left side first. Cases 152 and 156 are the reverse and read from W - X.
    case 151: case 155: Copy(c, W - X, 0, X, H, endBitmap, 0, 0); break;
    case 152: case 156: Copy(c, 0, 0, X, H, endBitmap, W - X, 0); break;
    case 153: case 157: Copy(c, 0, H - Y, W, Y, endBitmap, 0, 0); break;
    default: Copy(c, 0, 0, W, Y, endBitmap, 0, H - Y); break;
  }
}

void Parallelogram(TCanvas& c, TPoint a, TPoint b, TPoint d, TBitmap& src, int32_t sx, int32_t sy, int32_t w,
                   int32_t h) {
  // PlgBlt takes the upper left, upper right and lower left corners and derives the fourth as b +
  // d - a. Moving a alone therefore also moves the opposite corner. The null mask means that the
  // full source rectangle is copied.
  const POINT pts[3] = {{a.X, a.Y}, {b.X, b.Y}, {d.X, d.Y}};
  PlgBlt(c.Handle(), pts, src.Canvas()->Handle(), sx, sy, w, h, nullptr, 0, 0);
}

// Parallelogram copies: one of the whole picture (223, 224), or one per tile
// of a 6 x 4 grid driven by Step (225, 226).
template <int N>
void Twist(const Frame& f) {
  const auto& [c, startBitmap, endBitmap, r, step, W, H, X, Y] = f;
  // Rows 224 and 226 lay down the complete end picture first, because the start picture drawn over
  // it shrinks and must uncover it.
  if (N == 224 || N == 226) Copy(c, 0, 0, W, H, endBitmap, 0, 0);
  // b and d stay on two corners of the frame while a travels. At X = 0 and Y = 0 it lies midway
  // between them and the shape is a line; at full progress it is at the origin and the shape
  // covers the frame.
  if (N == 223) Parallelogram(c, TPoint((W - X) / 2, (H - Y) / 2), TPoint(W, 0), TPoint(0, H), endBitmap, 0, 0, W, H);
  // The reverse movement: a goes from the origin to the middle, so the start picture folds into a
  // line and vanishes.
  if (N == 224) Parallelogram(c, TPoint(X / 2, Y / 2), TPoint(W, 0), TPoint(0, H), startBitmap, 0, 0, W, H);
  if (N != 225 && N != 226) return;
  // Tile sizes are rounded to the nearest pixel, so six tiles may not add up to the frame: a width
  // of 100 gives 17, in total 102, and the canvas clips the surplus.
  const int32_t tw = int32_t(std::nearbyint(W / 6.0L)), th = int32_t(std::nearbyint(H / 4.0L));
  // The tiles follow step, with 1024 as the full size, rather than X and Y. MulDiv multiplies in
  // 64 bits, so the product cannot overflow.
  const int32_t grownW = MulDiv(tw, step, 1024), grownH = MulDiv(th, step, 1024);
  // dx and dy move each tile's first corner. For a tile 60 wide, 225 goes from 30 at step 0 to 0
  // at 1024, opening the tile, while 226 goes from 0 to 30, closing it.
  const int32_t dx = N == 225 ? (tw - grownW) / 2 : grownW / 2, dy = N == 225 ? (th - grownH) / 2 : grownH / 2;
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t col = 0; col < 6; ++col) {
      const int32_t x = col * tw, y = row * th;
      // For 225 two of the corners reach one pixel past the tile, above and to the left, so
      // neighbouring tiles overlap slightly; the closing tiles of 226 use their exact corners.
      if (N == 225)
        Parallelogram(c, TPoint(x + dx, y + dy), TPoint(x + tw, y - 1), TPoint(x - 1, y + th), endBitmap, x, y, tw, th);
      else
        Parallelogram(c, TPoint(x + dx, y + dy), TPoint(x + tw, y), TPoint(x, y + th), startBitmap, x, y, tw, th);
    }
}

// The procedure the table holds: an empty frame draws nothing (its extents
// would divide by the zero side); any other gets its extents first.
template <void (*Draw)(const Frame&)>
void Effect(TCanvas& c, TBitmap& startBitmap, TBitmap& endBitmap, const TRect& r, int32_t step, int32_t percent) {
  if (r.Right - r.Left <= 0 || r.Bottom - r.Top <= 0) return;
  // The extents depend on percent while step is passed through unchanged, so an effect may follow
  // either of the two.
  const TProgressExtents e = ProgressExtents(r, percent);
  Draw(Frame{c, startBitmap, endBitmap, r, step, e.W, e.H, e.X, e.Y});
}

// The region families live in their own unit, which checks the frame itself.
template <int N>
void RegionRow(TCanvas& c, TBitmap& startBitmap, TBitmap& endBitmap, const TRect& r, int32_t step, int32_t percent) {
  // Gives each region number a function of the signature the table needs, turning the template
  // argument back into an ordinary one. The call does not pass through Effect, so no extents are
  // computed here.
  DrawRegionEffect(N, c, startBitmap, endBitmap, r, step, percent);
}

// A row's position is its identity: number n sits at index n - 1, and the template argument beside
// it must be the same n. "Expand from Left" is row 31 and uses Expand<31>. Inserting or removing a
// row in the middle shifts all later numbers away from their arguments. The array's size is fixed
// at kEffectCount, so surplus rows fail to compile, while missing ones would become empty rows at
// the end.
constexpr std::array<TEffect, kEffectCount> kEffects{{
    {"Cross Fade", nullptr, 0x100},
    {"Fade Out", nullptr, 0x11},
    {"Fade In", nullptr, 0x11},
    {"Fade Out then In", nullptr, 0x0},
    {"Wipe Left to Right", nullptr, 0x101},
    {"Wipe Left to Right 2", nullptr, 0x101},
    {"Wipe Right to Left", nullptr, 0x101},
    {"Wipe Right to Left 2", nullptr, 0x101},
    {"Wipe Top to Bottom", nullptr, 0x101},
    {"Wipe Top to Bottom 2", nullptr, 0x101},
    {"Wipe Bottom to Top", nullptr, 0x101},
    {"Wipe Bottom to Top 2", nullptr, 0x101},
    {"Slide from Top Left", nullptr, 0x9},
    {"Slide from Top Right", nullptr, 0x9},
    {"Slide from Bottom Left", nullptr, 0x9},
    {"Slide from Bottom Right", nullptr, 0x9},
    {"Push Left to Right", nullptr, 0xA},
    {"Slide Out Left to Right", nullptr, 0x9},
    {"Push Right to Left", nullptr, 0xA},
    {"Slide Out Right to Left", nullptr, 0x9},
    {"Push Top to Bottom", nullptr, 0xA},
    {"Slide Out Top to Bottom", nullptr, 0x9},
    {"Push Bottom to Top", nullptr, 0xA},
    {"Slide Out Bottom to Top", nullptr, 0x9},
    {"Random Points", nullptr, 0x10E},
    {"Random Boxes", nullptr, 0x10E},
    {"Wipe Out from Center", nullptr, 0x101},
    {"Wipe In to Center", nullptr, 0x101},
    {"Expand Out from Center", nullptr, 0xC},
    {"Expand In to Center", nullptr, 0xC},
    {"Expand from Left", &Effect<&Expand<31>>, 0xC},
    {"Expand from Right", &Effect<&Expand<32>>, 0xC},
    {"Expand from Top", &Effect<&Expand<33>>, 0xC},
    {"Expand from Bottom", &Effect<&Expand<34>>, 0xC},
    {"Expand from Top Left", &Effect<&Expand<35>>, 0xC},
    {"Expand from Top Right", &Effect<&Expand<36>>, 0xC},
    {"Expand from Bottom Left", &Effect<&Expand<37>>, 0xC},
    {"Expand from Bottom Right", &Effect<&Expand<38>>, 0xC},
    {"Expand in from Left", &Effect<&Expand<39>>, 0xC},
    {"Expand in from Right", &Effect<&Expand<40>>, 0xC},
    {"Expand in from Top", &Effect<&Expand<41>>, 0xC},
    {"Expand in from Bottom", &Effect<&Expand<42>>, 0xC},
    {"Expand in to Vertical Center", &Effect<&Expand<43>>, 0xC},
    {"Expand in to Horizon", &Effect<&Expand<44>>, 0xC},
    {"Expand in from Sides", &Effect<&Expand<45>>, 0xC},
    {"Expand in from Top and Bottom", &Effect<&Expand<46>>, 0xC},
    {"Expand out from Horizon", &Effect<&Expand<47>>, 0xC},
    {"Expand out from Vertical Center", &Effect<&Expand<48>>, 0xC},
    {"Wipe from Top Left", &Effect<&WipeInPlace<49>>, 0x101},
    {"Wipe from Top Right", &Effect<&WipeInPlace<50>>, 0x101},
    {"Wipe from Bottom Left", &Effect<&WipeInPlace<51>>, 0x101},
    {"Wipe from Bottom Right", &Effect<&WipeInPlace<52>>, 0x101},
    {"Wipe in from Top and Bottom", &Effect<&WipeInPlace<53>>, 0x101},
    {"Wipe from Horizon", &Effect<&WipeInPlace<54>>, 0x101},
    {"Wipe in from Sides", &Effect<&WipeInPlace<55>>, 0x101},
    {"Wipe out from Vertical Center", &Effect<&WipeInPlace<56>>, 0x101},
    {"Build up from Left", &Effect<&BuildUp<57>>, 0x10},
    {"Build up from Right", &Effect<&BuildUp<58>>, 0x10},
    {"Build up from Top", &Effect<&BuildUp<59>>, 0x10},
    {"Build up from Bottom", &Effect<&BuildUp<60>>, 0x10},
    {"Unroll from Left", &Effect<&Unroll<61>>, 0x102},
    {"Unroll from Right", &Effect<&Unroll<62>>, 0x102},
    {"Unroll from Top", &Effect<&Unroll<63>>, 0x102},
    {"Unroll from Bottom", &Effect<&Unroll<64>>, 0x102},
    {"Slide in from Left", &Effect<&SlideIn<65>>, 0x9},
    {"Slide in from Right", &Effect<&SlideIn<66>>, 0x9},
    {"Slide in from Top", &Effect<&SlideIn<67>>, 0x9},
    {"Slide in from Bottom", &Effect<&SlideIn<68>>, 0x9},
    {"Shrink to Top Left", &Effect<&Shrink<69>>, 0xB},
    {"Shrink to Top Right", &Effect<&Shrink<70>>, 0xB},
    {"Shrink to Bottom Left", &Effect<&Shrink<71>>, 0xB},
    {"Shrink to Bottom Right", &Effect<&Shrink<72>>, 0xB},
    {"Shrink to Center", &Effect<&Shrink<73>>, 0xB},
    {"Quarters Wipe in to Center", &Effect<&WipeInPlace<74>>, 0x101},
    {"Quarters Expand to Center", &Effect<&Quarters<75>>, 0xC},
    {"Quarters Slide in to Center", &Effect<&Quarters<76>>, 0x9},
    {"Curved Wipe from Left", &RegionRow<77>, 0x103},
    {"Curved Wipe from Right", &RegionRow<78>, 0x103},
    {"Curved Wipe from Top", &RegionRow<79>, 0x103},
    {"Curved Wipe from Bottom", &RegionRow<80>, 0x103},
    {"Curved Wipe from Top Left", &RegionRow<81>, 0x103},
    {"Curved Wipe from Top Right", &RegionRow<82>, 0x103},
    {"Curved Wipe from Bottom Left", &RegionRow<83>, 0x103},
    {"Curved Wipe from Bottom Right", &RegionRow<84>, 0x103},
    {"Bars in from Left", &RegionRow<85>, 0x108},
    {"Bars in from Right", &RegionRow<86>, 0x108},
    {"Bars from Top", &RegionRow<87>, 0x108},
    {"Bars from Bottom", &RegionRow<88>, 0x108},
    {"Bars Left then Right", &RegionRow<89>, 0x108},
    {"Bars Right then Left", &RegionRow<90>, 0x108},
    {"Bars Top then Bottom", &RegionRow<91>, 0x108},
    {"Bars Bottom then Top", &RegionRow<92>, 0x108},
    {"Bars from both Sides", &RegionRow<93>, 0x108},
    {"Bars from Top and Bottom", &RegionRow<94>, 0x108},
    {"Shredded from Left", &RegionRow<95>, 0x107},
    {"Shredded from Right", &RegionRow<96>, 0x107},
    {"Shredded from Top", &RegionRow<97>, 0x107},
    {"Shredded from Bottom", &RegionRow<98>, 0x107},
    {"Shredded from Top and Left", &RegionRow<99>, 0x107},
    {"Shredded from Top and Right", &RegionRow<100>, 0x107},
    {"Shredded from Bottom and Left", &RegionRow<101>, 0x107},
    {"Shredded from Bottom and Right", &RegionRow<102>, 0x107},
    {"Shredded from Horizon and Left", &RegionRow<103>, 0x107},
    {"Shredded from Horizon and Right", &RegionRow<104>, 0x107},
    {"Shredded from Top and Vertical Center", &RegionRow<105>, 0x107},
    {"Shredded from Bottom and Vertical Center", &RegionRow<106>, 0x107},
    {"Shredded from Center", &RegionRow<107>, 0x107},
    {"Shredded to Center", &RegionRow<108>, 0x107},
    {"Shredded in to Horizon", &RegionRow<109>, 0x107},
    {"Shredded in to Vertical Center", &RegionRow<110>, 0x107},
    {"Shredded out from Horizon", &RegionRow<111>, 0x107},
    {"Shredded out from Vertical Center", &RegionRow<112>, 0x107},
    {"Expanding Rectangles", &RegionRow<113>, 0x10D},
    {"Expanding Triangles", &RegionRow<114>, 0x10D},
    {"Expanding Circles", &RegionRow<115>, 0x10D},
    {"Expanding Diamonds", &RegionRow<116>, 0x10D},
    {"Circular Wipe from Center", &RegionRow<117>, 0x105},
    {"Circular Wipe to Center", &RegionRow<118>, 0x105},
    {"Crisscross Wipe from Top Left", &RegionRow<119>, 0x108},
    {"Crisscross Wipe from Top Right", &RegionRow<120>, 0x108},
    {"Crisscross Wipe from Bottom Left", &RegionRow<121>, 0x108},
    {"Crisscross Wipe from Bottom Right", &RegionRow<122>, 0x108},
    {"Crisscross Wipe Bounce from Top Left", &RegionRow<123>, 0x108},
    {"Crisscross Wipe Bounce from Top Right", &RegionRow<124>, 0x108},
    {"Crisscross Wipe Bounce from Bottom Left", &RegionRow<125>, 0x108},
    {"Crisscross Wipe Bounce from Bottom Right", &RegionRow<126>, 0x108},
    {"Crisscross Wipe from Left Right and Top", &RegionRow<127>, 0x108},
    {"Crisscross Wipe from Left Right and Bottom", &RegionRow<128>, 0x108},
    {"Crisscross Wipe from Left Top and Bottom", &RegionRow<129>, 0x108},
    {"Crisscross Wipe from Top Left Right and Bottom", &RegionRow<130>, 0x108},
    {"Crisscross Wipe from Right Top and Bottom", &RegionRow<131>, 0x108},
    {"Crisscross Wipe from Bottom Left Top Right", &RegionRow<132>, 0x108},
    {"Wipe diagonal from Top Left", &RegionRow<133>, 0x104},
    {"Wipe diagonal from Top Right", &RegionRow<134>, 0x104},
    {"Wipe diagonal from Bottom Left", &RegionRow<135>, 0x104},
    {"Wipe diagonal from Bottom Right", &RegionRow<136>, 0x104},
    {"Diagonal Sweep Clockwise", &RegionRow<137>, 0x10F},
    {"Diagonal Sweep Counter-Clockwise", &RegionRow<138>, 0x10F},
    {"Sweep Clockwise", &RegionRow<139>, 0x10F},
    {"Sweep Counter-Clockwise", &RegionRow<140>, 0x10F},
    {"Starburst Clockwise", &RegionRow<141>, 0x10F},
    {"Starburst Counter-Clockwise", &RegionRow<142>, 0x10F},
    {"Rotational Rectangle Clockwise", &RegionRow<143>, 0xF},
    {"Rotational Rectangle Counter-Clockwise", &RegionRow<144>, 0xF},
    {"Rotational Star Clockwise", &RegionRow<145>, 0x10F},
    {"Rotational Star Counter-Clockwise", &RegionRow<146>, 0x10F},
    {"Speckled Wipe from Left", &RegionRow<147>, 0x102},
    {"Speckled Wipe from Right", &RegionRow<148>, 0x102},
    {"Speckled Wipe from Top", &RegionRow<149>, 0x102},
    {"Speckled Wipe from Bottom", &RegionRow<150>, 0x102},
    {"Push Left and Slide out", &Effect<&Push<151>>, 0xA},
    {"Push Right and Slide out", &Effect<&Push<152>>, 0xA},
    {"Push up and Slide out", &Effect<&Push<153>>, 0xA},
    {"Push down and Slide out", &Effect<&Push<154>>, 0xA},
    {"Push and Squeeze Left", &Effect<&Push<155>>, 0xA},
    {"Push and Squeeze Right", &Effect<&Push<156>>, 0xA},
    {"Push and Squeeze up", &Effect<&Push<157>>, 0xA},
    {"Push and Squeeze down", &Effect<&Push<158>>, 0xA},
    {"Horizontal Blinds", &RegionRow<159>, 0x110},
    {"Vertical Blinds", &RegionRow<160>, 0x110},
    {"Uneven Blinds from Left", &RegionRow<161>, 0x110},
    {"Uneven Blinds from Right", &RegionRow<162>, 0x110},
    {"Uneven Blinds from Top", &RegionRow<163>, 0x110},
    {"Uneven Blinds from Bottom", &RegionRow<164>, 0x110},
    {"Rectangles from the Left", &RegionRow<165>, 0x111},
    {"Rectangles from the Right", &RegionRow<166>, 0x111},
    {"Rectangles from the Top", &RegionRow<167>, 0x111},
    {"Rectangles from the Bottom", &RegionRow<168>, 0x111},
    {"Spiralling Rectangle Clockwise", &RegionRow<169>, 0xF},
    {"Spiralling Rectangle Counter-Clockwise", &RegionRow<170>, 0xF},
    {"Arrow Wipe from Left", &RegionRow<171>, 0x104},
    {"Arrow Wipe from Right", &RegionRow<172>, 0x104},
    {"Arrow Wipe from Top", &RegionRow<173>, 0x104},
    {"Arrow Wipe from Bottom", &RegionRow<174>, 0x104},
    {"Horizontal Bow Tie Wipe", &RegionRow<175>, 0x104},
    {"Vertical Bow Tie Wipe", &RegionRow<176>, 0x104},
    {"Diagonal Cross from Center", &RegionRow<177>, 0x105},
    {"Diagonal Cross to Center", &RegionRow<178>, 0x105},
    {"Zigzag Wipe from Horizon", &RegionRow<179>, 0x104},
    {"Zigzag Wipe from Vertical Center", &RegionRow<180>, 0x104},
    {"Diamond Wipe from Center", &RegionRow<181>, 0x105},
    {"Diamond Wipe to Center", &RegionRow<182>, 0x105},
    {"Diamond Wipe In and Out", &RegionRow<183>, 0x106},
    {"Triangular Wipe", &RegionRow<184>, 0x104},
    {"Random Big Boxes", &RegionRow<185>, 0x10E},
    {"Page Flip", nullptr, 0x0},
    {"Page Flip 2", nullptr, 0x0},
    {"Reverse Page Flip", nullptr, 0x0},
    {"Reverse Page Flip 2", nullptr, 0x0},
    {"Zigzag Wipe To Horizon", &RegionRow<190>, 0x104},
    {"Zigzag Wipe To Vertical Center", &RegionRow<191>, 0x104},
    {"Random Hearts", &RegionRow<192>, 0x10E},
    {"Random 5 Pointed Stars", &RegionRow<193>, 0x10E},
    {"Random 6 Pointed Stars", &RegionRow<194>, 0x10E},
    {"Random Explosions", &RegionRow<195>, 0x10E},
    {"Expanding Hearts", &RegionRow<196>, 0x10D},
    {"Expanding 5 Pointed Stars", &RegionRow<197>, 0x10D},
    {"Expanding 6 Pointed Stars", &RegionRow<198>, 0x10D},
    {"Expanding Explosions", &RegionRow<199>, 0x10D},
    {"Expanding Lightning Bolts", &RegionRow<200>, 0x10D},
    {"Heart Wipe from Center", &RegionRow<201>, 0x105},
    {"Heart Wipe to Center", &RegionRow<202>, 0x105},
    {"5 Pointed Star Wipe from Center", &RegionRow<203>, 0x105},
    {"5 Pointed Star Wipe to Center", &RegionRow<204>, 0x105},
    {"6 Pointed Star Wipe from Center", &RegionRow<205>, 0x105},
    {"6 Pointed Star Wipe to Center", &RegionRow<206>, 0x105},
    {"Explosion Wipe from Center", &RegionRow<207>, 0x105},
    {"Explosion Wipe to Center", &RegionRow<208>, 0x105},
    {"Cross Wipe from Center", &RegionRow<209>, 0x105},
    {"Cross Wipe to Center", &RegionRow<210>, 0x105},
    {"Heart Wipe In and Out", &RegionRow<211>, 0x106},
    {"5 Pointed Star Wipe In and Out", &RegionRow<212>, 0x106},
    {"6 Pointed Star Wipe In and Out", &RegionRow<213>, 0x106},
    {"Explosion Wipe In and Out", &RegionRow<214>, 0x106},
    {"Cube Rotate from Left", nullptr, 0x100},
    {"Cube Rotate from Right", nullptr, 0x100},
    {"Cube Rotate from Top", nullptr, 0x100},
    {"Cube Rotate from Bottom", nullptr, 0x100},
    {"Soft Wipe from Left", nullptr, 0x102},
    {"Soft Wipe from Right", nullptr, 0x102},
    {"Soft Wipe from Top", nullptr, 0x102},
    {"Soft Wipe from Bottom", nullptr, 0x102},
    {"Twist In", &Effect<&Twist<223>>, 0x104},
    {"Twist Out", &Effect<&Twist<224>>, 0x104},
    {"Multiple Twist In", &Effect<&Twist<225>>, 0x104},
    {"Multiple Twist Out", &Effect<&Twist<226>>, 0x104},
}};

}  // namespace

// The span refers to the constant table itself, so it stays valid for as long as the program runs
// and nothing has to be released.
std::span<const TEffect, kEffectCount> Effects() { return kEffects; }

// Numbers count from 1, so 31 reads index 30. Zero, negative numbers and those above kEffectCount
// give a null pointer. A row that is found may still hold a null procedure, so a caller has two
// things to check before drawing.
const TEffect* EffectRow(int32_t number) {
  return number >= 1 && number <= kEffectCount ? &kEffects[size_t(number - 1)] : nullptr;
}
