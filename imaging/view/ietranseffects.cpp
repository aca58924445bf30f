// The effects the transition engine draws itself. Pixel effects reach rows
// through the row blocks and blend in 10-bit integer weights; the others
// draw with the platform's copies and stretches onto the frame's canvas.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "imaging/core/iebitmap.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/view/ietransition.h"
#include "imaging/view/voviderview.h"
#include "platform/gdi/gdi.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"

using namespace win;

namespace {

// Halves to even, as the effects' Round.
int32_t RoundEven(long double v) { return int32_t(std::nearbyint(v)); }

// (a * (1024 - w) + b * w) >> 10 over n bytes.
void BlendBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int32_t n, int32_t w) {
  // A weight of 0 gives a and 1024 gives b exactly; with a = 200, b = 100 and w = 256 the byte is
  // 179200 >> 10 = 175. Each byte is read before its own position is written, so out may be the
  // same memory as a or b, which PageFlipShade relies on.
  for (int32_t j = 0; j < n; ++j) out[j] = uint8_t((a[j] * (1024 - w) + b[j] * w) >> 10);
}

// One row of 3-byte pixels filled with the background, to blend against.
std::vector<uint8_t> BackgroundRow(TRGB bg, int32_t w) {
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int32_t x = 0; x < w; ++x) {
    // Blue comes first, matching the byte order of the 24-bit rows this is blended with.
    row[size_t(x) * 3] = bg.b;
    row[size_t(x) * 3 + 1] = bg.g;
    row[size_t(x) * 3 + 2] = bg.r;
  }
  return row;
}

HDC DC(TBitmap& b) { return b.Canvas()->Handle(); }

}  // namespace

TRGB TIETransitionEffects::BackgroundPixel() const { return ColorToTRGB(view_->Background()); }

void TIETransitionEffects::DrawStart() { BitBlt(DC(*current_), 0, 0, width_, height_, DC(*start_), 0, 0, SRCCOPY); }

// Expects s from 0 to 1024, which PaintStep ensures by clamping. The tests depend on their order:
// "number <= 24" means 17 to 24 because the smaller numbers were taken above. A number that
// matches no test leaves the frame as it was.
void TIETransitionEffects::RunBuiltInEffect(int32_t number, int32_t s) {
  if (number <= 4) Fade(number, s);
  else if (number <= 16 || (number >= 27 && number <= 30)) WipeOrSlide(number, s);
  else if (number <= 24) Push(number, s);
  else if (number == 25) RandomPoints(s);
  else if (number == 26) RandomBoxes(s);
  else if (number >= 186 && number <= 189) PageFlip(s, number <= 187);
  else if (number >= 215 && number <= 218) CubeRotate(number, s);
  else if (number == 219 || number == 220) SoftWipeVert(s, number == 219);
  else if (number == 221 || number == 222) SoftWipeHorz(s, number == 222);
  else if (number == kPanZoom) PanZoom(s);
}

// ---------------------------------------------------------------- fades

void TIETransitionEffects::Fade(int32_t number, int32_t s) {
  // Counts colour bytes without the row padding, which the blend leaves alone.
  const int32_t n = width_ * 3;
  const std::vector<uint8_t> bg = number == 1 ? std::vector<uint8_t>() : BackgroundRow(BackgroundPixel(), width_);
  // 4 fades out in the first half and in during the second.
  if (number == 4) {
    // The number must be chosen before s is rescaled, since both tests need the original s. Step
    // 256 becomes a fade-out at 512, step 768 a fade-in at 512, and step 512 a fade-in at 0, which
    // is plain background, so the halves meet without a jump.
    number = s < 512 ? 2 : 3;
    s = s < 512 ? 2 * s : 2 * s - 1024;
  }
  for (int32_t i = 0; i < height_; ++i) {
    uint8_t* f = frameRows_[size_t(i)];
    switch (number) {
      case 1: BlendBytes(f, startRows_[size_t(i)], endRows_[size_t(i)], n, s); break;
      case 2: BlendBytes(f, startRows_[size_t(i)], bg.data(), n, s); break;
      default: BlendBytes(f, bg.data(), endRows_[size_t(i)], n, s); break;
    }
  }
}

// ---------------------------------------------------------------- wipes, slides, centre wipes and expands

void TIETransitionEffects::WipeOrSlide(int32_t number, int32_t s) {
  // Apart from 28 and 30, these effects build on the frame left by the previous step: the start
  // picture is laid down at step 0 and later copies cover more of it. A copy uses either the part
  // already done (sw, sh) or the part still to go (dw, dh); for a width of 300 at step 256 these
  // are 75 and 225.
  HDC f = DC(*current_), e = DC(*end_), st = DC(*start_);
  const int64_t w = width_, h = height_, d = 1024 - s;
  const int32_t sw = int32_t(s * w >> 10), sh = int32_t(s * h >> 10);
  const int32_t dw = int32_t(d * w >> 10), dh = int32_t(d * h >> 10);
  const int32_t hw = width_ / 2, hh = height_ / 2;
  // In 28 and 30 the start picture shrinks, so the end picture has to be restored underneath at
  // each step, or the wider start area of the previous step would remain.
  const bool drawsEndFirst = number == 28 || number == 30;
  if (drawsEndFirst) BitBlt(f, 0, 0, width_, height_, e, 0, 0, SRCCOPY);
  else if (s == 0) DrawStart();
  auto redLine = [this](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    TCanvas* c = current_->Canvas();
    c->Pen()->SetColor(TColor(255));
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
  };
  // Wipes from the right or bottom edge need where the uncovered part begins as well as its size.
  // A width of 300 at step 256 gives rx = 225 and rw = 75.
  const int32_t rx = RoundEven((long double)w * d / 1024), rw = RoundEven((long double)s * w / 1024);
  const int32_t ry = RoundEven((long double)h * d / 1024), rh = RoundEven((long double)s * h / 1024);
  switch (number) {
    case 5:
    case 6:
      // Source and destination share the same coordinates, so the end picture is uncovered in
      // place rather than moved.
      BitBlt(f, 0, 0, sw, height_, e, 0, 0, SRCCOPY);
      // The line lies on the column just past the copied part, so the wider copy of a later step
      // paints over it.
      if (number == 6) redLine(sw, 0, sw, height_);
      break;
    case 7:
    case 8:
      BitBlt(f, rx, 0, rw, height_, e, rx, 0, SRCCOPY);
      if (number == 8) redLine(rx, 0, rx, height_);
      break;
    case 9:
    case 10:
      BitBlt(f, 0, 0, width_, rh, e, 0, 0, SRCCOPY);
      if (number == 10) redLine(0, rh, width_, rh);
      break;
    case 11:
    case 12:
      BitBlt(f, 0, ry, width_, rh, e, 0, ry, SRCCOPY);
      if (number == 12) redLine(0, ry, width_, ry);
      break;
    // Cases 13 to 16 move the whole end picture in from a corner. The offset is the distance still
    // to go, BitBlt clips what lies outside the frame, and at step 1024 the offset is 0.
    case 13: BitBlt(f, -dw, -dh, width_, height_, e, 0, 0, SRCCOPY); break;
    case 14: BitBlt(f, dw, -dh, width_, height_, e, 0, 0, SRCCOPY); break;
    case 15: BitBlt(f, -dw, dh, width_, height_, e, 0, 0, SRCCOPY); break;
    case 16: BitBlt(f, dw, dh, width_, height_, e, 0, 0, SRCCOPY); break;
    case 27: {
      // The uncovered rectangle grows from the centre: a 300 x 200 frame at step 512 gives x = 75,
      // y = 50 and a size of 150 x 100.
      const int32_t x = hw - int32_t(s * hw >> 10), y = hh - int32_t(s * hh >> 10);
      BitBlt(f, x, y, sw, sh, e, x, y, SRCCOPY);
      break;
    }
    case 28: {
      const int32_t x = hw - int32_t(d * hw >> 10), y = hh - int32_t(d * hh >> 10);
      BitBlt(f, x, y, dw, dh, st, x, y, SRCCOPY);
      break;
    }
    case 29:
      // Unlike 27, this scales the whole end picture into the growing rectangle. HALFTONE averages
      // source pixels, where the default mode would drop lines when shrinking.
      SetStretchBltMode(f, HALFTONE);
      StretchBlt(f, hw - int32_t(s * hw >> 10), hh - int32_t(s * hh >> 10), sw, sh, e, 0, 0, width_, height_,
                 SRCCOPY);
      break;
    case 30:
      SetStretchBltMode(f, HALFTONE);
      StretchBlt(f, hw - int32_t(d * hw >> 10), hh - int32_t(d * hh >> 10), dw, dh, st, 0, 0, width_, height_,
                 SRCCOPY);
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- pushes

void TIETransitionEffects::Push(int32_t number, int32_t s) {
  const int64_t w = width_, h = height_;
  if (number <= 20) {
    // Column pushes: c pixels of one picture, then W - c of the other.
    const bool in = number <= 18;
    // c is the width of the left part: it grows with s when the end picture is on the left (17,
    // 18) and shrinks when the start picture is (19, 20). The whole row is rebuilt from both
    // pictures, so nothing depends on the previous step.
    const int32_t c = int32_t((in ? s : 1024 - s) * w >> 10);
    for (int32_t i = 0; i < height_; ++i) {
      uint8_t* f = frameRows_[size_t(i)];
      const uint8_t *st = startRows_[size_t(i)], *e = endRows_[size_t(i)];
      const uint8_t *left = nullptr, *right = nullptr;
      switch (number) {
        // Both pictures move right here: with w = 100 and c = 25, columns 0 to 24 show end columns
        // 75 to 99, and the rest show start columns 0 to 74. In 18 the end picture stays put while
        // the start slides off it; 19 moves both left; in 20 the end slides over a still start.
        case 17: left = e + 3 * (w - c); right = st; break;
        case 18: left = e; right = st; break;
        case 19: left = st + 3 * (w - c); right = e; break;
        default: left = st; right = e; break;
      }
      std::memmove(f, left, size_t(c) * 3);
      std::memmove(f + size_t(c) * 3, right, size_t(width_ - c) * 3);
    }
    return;
  }
  // Row pushes copy whole rows, padding included.
  const size_t rowLen = size_t(IEBitmapRowLen(width_, 24, 32));
  const bool in = number <= 22;
  const int32_t c = int32_t((in ? s : 1024 - s) * h >> 10);
  auto row = [&](int32_t dest, const std::vector<uint8_t*>& from, int32_t src) {
    std::memmove(frameRows_[size_t(dest)], from[size_t(src)], rowLen);
  };
  for (int32_t i = 0; i < height_; ++i) {
    const bool first = i < c;
    switch (number) {
      // The end picture comes down from the top and pushes the start picture before it. In 22 the
      // end rows stay in place and are uncovered as the start moves down.
      case 21: first ? row(i, endRows_, height_ - c + i) : row(i, startRows_, i - c); break;
      case 22: first ? row(i, endRows_, i) : row(i, startRows_, i - c); break;
      case 23: first ? row(i, startRows_, height_ - c + i) : row(i, endRows_, i - c); break;
      // The start picture moves up and uncovers end rows that stay in place. With height 100 and c
      // = 75, rows 0 to 74 show start rows 25 to 99, and rows 75 to 99 show end rows 75 to 99.
      default: first ? row(i, startRows_, height_ - c + i) : row(i, endRows_, i); break;
    }
  }
}

// ---------------------------------------------------------------- random replacements

void TIETransitionEffects::RandomPoints(int32_t s) {
  if (s == 0) {
    const size_t rowLen = size_t(IEBitmapRowLen(width_, 24, 32));
    for (int32_t i = 0; i < height_; ++i) std::memcpy(frameRows_[size_t(i)], startRows_[size_t(i)], rowLen);
    return;
  }
  // The total number of draws per row due by step s, growing with the square of s. A width of 320
  // gives 56 at step 180 and 1820 at step 1024, about 5.7 draws per pixel; positions can repeat,
  // so a few pixels may still show the start picture.
  const int32_t n = RoundEven((long double)width_ * s * ((long double)s / 180) / 1024);
  // The frame keeps earlier points, so just the difference from the last total is drawn. Start
  // resets randomCount_ to 0; a step lower than the last makes k negative and the loop draws
  // nothing.
  const int32_t k = n - randomCount_;
  randomCount_ = n;
  for (int32_t i = 0; i < height_; ++i) {
    uint8_t* f = frameRows_[size_t(i)];
    const uint8_t* e = endRows_[size_t(i)];
    for (int32_t t = 0; t < k; ++t) {
      const size_t x = size_t(Random(width_)) * 3;
      f[x] = e[x];
      f[x + 1] = e[x + 1];
      f[x + 2] = e[x + 2];
    }
  }
}

void TIETransitionEffects::RandomBoxes(int32_t s) {
  if (s == 0) {
    DrawStart();
    return;
  }
  // The number of 8 x 8 boxes in the picture: 320 x 240 gives 1200, of which 211 draws are due by
  // step 180. The counting then works as in RandomPoints.
  const int64_t area = int64_t(width_) * height_ / 64;
  const int32_t n = RoundEven((long double)s * area * ((long double)s / 180) / 1024);
  const int32_t k = n - randomCount_;
  randomCount_ = n;
  HDC f = DC(*current_), e = DC(*end_);
  for (int32_t t = 0; t < k; ++t) {
    // Clearing the low three bits snaps to the box grid, so 45 becomes 40. Boxes that reach past
    // the right or bottom edge are clipped by BitBlt.
    const int32_t x = Random(width_) & ~7;
    const int32_t y = Random(height_) & ~7;
    BitBlt(f, x, y, 8, 8, e, x, y, SRCCOPY);
  }
}

// ---------------------------------------------------------------- soft wipes

namespace {

// The weight of position j for a soft edge of e pixels ending at edge.
int32_t SoftWeight(int32_t j, int32_t edge, int32_t e) { return j <= edge ? std::min(MulDiv(1024, edge - j, e), 1024) : 0; }

}  // namespace

void TIETransitionEffects::SoftWipeHorz(int32_t s, bool forward) {
  // At least one pixel of edge, so that no weight comes from a zero divisor.
  const int32_t e = std::max(width_ / 8, 1);
  // The edge travels e pixels beyond the width so that the last column also reaches full weight at
  // the end. For a width of 800, e is 100 and step 512 puts the edge at 450: column 350 has weight
  // 1024, column 400 has 512, and columns past 450 have 0.
  const int32_t edge = MulDiv(width_ + e, forward ? s : 1024 - s, 1024);
  // The weight depends on the column alone, so it is worked out once and reused for the rows.
  std::vector<int32_t> weights(static_cast<size_t>(width_));
  for (int32_t j = 0; j < width_; ++j) weights[size_t(j)] = SoftWeight(j, edge, e);
  for (int32_t i = 0; i < height_; ++i) {
    // Running backward reverses the edge and swaps the pictures too; the end picture then appears
    // from the right, and step 1024 still shows it whole.
    const uint8_t* a = forward ? startRows_[size_t(i)] : endRows_[size_t(i)];
    const uint8_t* b = forward ? endRows_[size_t(i)] : startRows_[size_t(i)];
    uint8_t* f = frameRows_[size_t(i)];
    for (int32_t j = 0; j < width_; ++j) BlendBytes(f + 3 * j, a + 3 * j, b + 3 * j, 3, weights[size_t(j)]);
  }
}

void TIETransitionEffects::SoftWipeVert(int32_t s, bool forward) {
  const int32_t e = std::max(height_ / 8, 1);
  const int32_t edge = MulDiv(height_ + e, forward ? s : 1024 - s, 1024);
  for (int32_t i = 0; i < height_; ++i) {
    const uint8_t* a = forward ? startRows_[size_t(i)] : endRows_[size_t(i)];
    const uint8_t* b = forward ? endRows_[size_t(i)] : startRows_[size_t(i)];
    // A row has a single weight here, so it is blended in one call.
    BlendBytes(frameRows_[size_t(i)], a, b, width_ * 3, SoftWeight(i, edge, e));
  }
}

// ---------------------------------------------------------------- page flips

void TIETransitionEffects::PageFlip(int32_t s, bool forward) {
  // The first half of the run squeezes one half of the start picture toward the middle column; the
  // second half unfolds the opposite half of the end picture from it. The half not drawn in the
  // first part keeps the start picture from step 0. The side that turns or is shaded must be
  // redrawn at each step, because PageFlipShade darkens the frame in place and would otherwise add
  // up.
  HDC f = DC(*current_), st = DC(*start_), e = DC(*end_);
  const int32_t w = width_, h = height_, hw = w / 2;
  // Columns [x0, x1) of a picture stretched into frame columns [d0, d1), full height.
  auto put = [&](HDC src, int32_t x0, int32_t x1, int32_t d0, int32_t d1) {
    StretchBlt(f, d0, 0, d1 - d0, h, src, x0, 0, x1 - x0, h, SRCCOPY);
  };
  if (s == 0) {
    put(st, 0, w, 0, w);
    return;
  }
  SetStretchBltMode(f, HALFTONE);
  TPen* pen = current_->Canvas()->Pen();
  pen->SetColor(clBlack);
  pen->SetWidth(1);
  pen->SetStyle(psSolid);
  if (forward) {
    put(e, hw, w, hw, w);
    if (s <= 512) {
      // p shrinks from half the width to 0. With w = 800 and s = 256 it is 200, so the start's
      // right half is squeezed into columns 400 to 599 and the end picture shows to the right of
      // it.
      const int32_t p = MulDiv(w, 512 - s, 1024);
      put(st, hw, w, hw, hw + p);
      PageFlipShade(hw + p, s, forward);
    } else {
      // q grows from 0 to half the width; with w = 800 and s = 768 it is 200, and the end's left
      // half fills columns 200 to 399.
      const int32_t q = MulDiv(w, s - 512, 512) / 2;
      put(st, 0, hw, 0, hw);
      put(e, 0, hw, hw - q, hw);
      PageFlipShade(hw - q, s, forward);
    }
  } else {
    put(e, 0, hw, 0, hw);
    if (s <= 512) {
      // The mirror of the forward case: the start's left half is squeezed between p and the
      // middle, uncovering the end picture to its left.
      const int32_t p = MulDiv(w, s, 1024);
      put(st, 0, hw, p, hw);
      PageFlipShade(p, s, forward);
    } else {
      const int32_t q = MulDiv(w, s - 512, 512) / 2;
      put(st, hw, w, hw, w);
      put(e, hw, w, hw, hw + q);
      PageFlipShade(hw + q, s, forward);
    }
  }
}

void TIETransitionEffects::PageFlipShade(int32_t boundary, int32_t s, bool forward) {
  // Strongest (512) at the start and the end, none (1024) at the middle.
  const int32_t m = std::min(s < 512 ? s + 512 : 1536 - s, 1024);
  const TRGB bg = BackgroundPixel();
  const uint8_t bgBytes[3] = {bg.b, bg.g, bg.r};
  for (int32_t i = 0; i < height_; ++i) {
    uint8_t* f = frameRows_[size_t(i)];
    for (int32_t j = 0; j < width_; ++j) {
      // Selects the side of the boundary where the flat page lies: right of it in the first half
      // and left of it in the second when going forward, the opposite when going backward. At step
      // 512 the sides switch, but m is 1024 there, so no jump is seen.
      const bool beyond = s < 512 ? j > boundary : j < boundary;
      if (beyond != forward) continue;
      BlendBytes(f + 3 * j, bgBytes, f + 3 * j, 3, m);
    }
  }
  TCanvas* c = current_->Canvas();
  // Draws the page's edge with the pen PageFlip has set, over the shaded pixels.
  c->MoveTo(boundary, 0);
  c->LineTo(boundary, height_);
}

// ---------------------------------------------------------------- cube rotations

void TIETransitionEffects::CubeRotate(int32_t number, int32_t s) {
  // b is where the two faces meet, measured from the left or the top. The tall and wide forms both
  // come to about size * s / 1024, scaled through the longer side: w = 200, h = 400 and s = 256
  // give 100, then 50, so 215 has b = 150.
  const int32_t w = width_, h = height_;
  const bool tall = w < h;
  int32_t b = 0;
  switch (number) {
    case 215: b = w - (tall ? MulDiv(MulDiv(h, s, 1024), w, h) : MulDiv(w, s, 1024)); break;
    case 216: b = tall ? MulDiv(MulDiv(h, s, 1024), w, h) : MulDiv(w, s, 1024); break;
    case 217: b = tall ? MulDiv(h, s, 1024) : MulDiv(MulDiv(w, s, 1024), h, w); break;
    default: b = h - (tall ? MulDiv(h, s, 1024) : MulDiv(MulDiv(w, s, 1024), h, w)); break;
  }
  // With swap the end picture takes the left or top strip and grows with b; without it the start
  // picture is there and shrinks.
  const bool vertical = number >= 217, swap = number == 216 || number == 217;
  HDC f = DC(*current_);
  HDC first = swap ? DC(*end_) : DC(*start_), second = swap ? DC(*start_) : DC(*end_);
  SetStretchBltMode(f, HALFTONE);
  if (vertical) {
    // Each whole picture is squeezed into its strip, and the two strips together fill the frame.
    // CubeShade blends in place, so it must run after both are drawn.
    StretchBlt(f, 0, 0, w, b, first, 0, 0, w, h, SRCCOPY);
    StretchBlt(f, 0, b, w, h - b, second, 0, 0, w, h, SRCCOPY);
  } else {
    StretchBlt(f, 0, 0, b, h, first, 0, 0, w, h, SRCCOPY);
    StretchBlt(f, b, 0, w - b, h, second, 0, 0, w, h, SRCCOPY);
  }
  CubeShade(vertical, swap, s, b);
}

void TIETransitionEffects::CubeShade(bool vertical, bool swap, int32_t s, int32_t b) {
  // 770/3: the face turning away darkens to about a quarter of its brightness.
  const long double third = 770.0L / 3;
  // e is the brightness weight of the start picture and d that of the end picture. Step 0 gives
  // 1024 and 257, step 512 gives 769 for both, and step 1024 gives 257 and 1024.
  int32_t e = std::min(RoundEven(1024 - s + third), 1024), d = std::min(RoundEven(s + third), 1024);
  // From here e belongs to the strip before b, which holds the end picture when swapped.
  if (swap) std::swap(e, d);
  const TRGB bg = BackgroundPixel();
  const int32_t bgBytes[3] = {bg.b, bg.g, bg.r};
  for (int32_t i = 0; i < height_; ++i) {
    uint8_t* f = frameRows_[size_t(i)];
    for (int32_t j = 0; j < width_; ++j) {
      const int32_t wgt = (vertical ? i : j) < b ? e : d;
      for (int c = 0; c < 3; ++c)
        f[3 * j + c] = uint8_t((f[3 * j + c] * wgt + bgBytes[c] * (1024 - wgt)) >> 10);
    }
  }
}

// ---------------------------------------------------------------- pan and zoom

void TIETransitionEffects::PanZoom(int32_t s) {
  // Exact at both ends: from 100 to 40, step 512 gives 70. The difference is taken in 64 bits so
  // that distant coordinates cannot overflow.
  auto at = [s](int32_t from, int32_t to) {
    return int32_t(std::trunc(from - (long double)s * (int64_t(from) - to) / 1024));
  };
  int32_t x = at(panZoomFrom_.Left, panZoomTo_.Left), y = at(panZoomFrom_.Top, panZoomTo_.Top);
  int32_t w = at(panZoomFrom_.Right, panZoomTo_.Right) - x, h = at(panZoomFrom_.Bottom, panZoomTo_.Bottom) - y;
  const int32_t srcW = panZoomSource_ ? panZoomSource_->GetWidth() : 0;
  const int32_t srcH = panZoomSource_ ? panZoomSource_->GetHeight() : 0;
  bool changed = false;
  auto keep = [&changed](bool cond, int32_t& v, int32_t to) {
    if (!cond) return;
    v = to;
    changed = true;
  };
  // The width is limited before x is pulled back, so srcW - w cannot be negative: in a source 100
  // wide, x = 30 with w = 90 becomes x = 10. Any correction also sets changed, which selects the
  // fitted drawing below.
  keep(x < 0, x, 0);
  keep(w > srcW, w, srcW);
  keep(x + w > srcW, x, srcW - w);
  keep(y < 0, y, 0);
  keep(y + h > srcH, y, srcH - h);
  keep(h > srcH, h, srcH);
  // A window taller than the source went above it in the step before last;
  // it starts at the top instead of reading rows that do not exist.
  keep(y < 0, y, 0);
  auto clearFrame = [this] {
    TCanvas* c = current_->Canvas();
    view_->PaintBackgroundTo(*c, -1, -1);
  };
  // Nothing to show (no source, or a window without area): the background only.
  if (w <= 0 || h <= 0 || srcW <= 0 || srcH <= 0) {
    clearFrame();
    return;
  }
  TRect dest(0, 0, width_, height_);
  if (changed) {
    int32_t dw, dh;
    // Fits the corrected window into the frame without distortion. A 400 x 100 window in a 200 x
    // 100 frame is limited by its width, giving 200 x 50 drawn from row 25.
    if ((long double)w / width_ > (long double)h / height_) {
      dw = width_;
      dh = RoundEven((long double)h * width_ / w);
    } else {
      dh = height_;
      dw = RoundEven((long double)w * height_ / h);
    }
    const int32_t ox = int32_t(std::trunc(width_ / 2.0L - dw / 2.0L)), oy = int32_t(std::trunc(height_ / 2.0L - dh / 2.0L));
    dest = TRect(ox, oy, ox + dw, oy + dh);
    // The fitted picture may leave bars, which would otherwise show the previous step.
    clearFrame();
  }
  TPanZoomDrawn& d = panZoomDrawn_;
  if (s == 0 || d.LeastLeft == 0 || d.GreatestRight == 0 || changed)
    d = {x, x, y, y, y + h, y + h, x + w, x + w};
  // Each edge only moves in its direction of travel, so truncation cannot
  // make the window jitter by a pixel.
  auto travel = [](int32_t from, int32_t to, int32_t v, int32_t least, int32_t greatest) {
    // An edge moving to smaller values cannot go back up: if it was drawn at 70 and v comes out as
    // 71, it stays at 70. An edge with equal ends takes the max branch.
    return from > to ? std::min(v, least) : std::max(v, greatest);
  };
  const int32_t left = travel(panZoomFrom_.Left, panZoomTo_.Left, x, d.LeastLeft, d.GreatestLeft);
  const int32_t top = travel(panZoomFrom_.Top, panZoomTo_.Top, y, d.LeastTop, d.GreatestTop);
  // Built on the held left edge rather than on x, so the window keeps its width unless the right
  // edge's own limit applies.
  const int32_t right = travel(panZoomFrom_.Right, panZoomTo_.Right, left + w, d.LeastRight, d.GreatestRight);
  const int32_t bottom = travel(panZoomFrom_.Bottom, panZoomTo_.Bottom, top + h, d.LeastBottom, d.GreatestBottom);
  // The source cannot be null here, since a null one gives srcW = 0 and has returned above.
  panZoomSource_->DrawToTBitmap(*current_, dest.Left, dest.Top, dest.Width(), dest.Height(), left, top, right - left,
                                bottom - top, 255, rfNone, 0);
  // Records the edges as drawn, after holding, for the next step to compare with.
  d.LeastLeft = std::min(d.LeastLeft, left);
  d.GreatestLeft = std::max(d.GreatestLeft, left);
  d.LeastTop = std::min(d.LeastTop, top);
  d.GreatestTop = std::max(d.GreatestTop, top);
  d.LeastBottom = std::min(d.LeastBottom, bottom);
  d.GreatestBottom = std::max(d.GreatestBottom, bottom);
  d.LeastRight = std::min(d.LeastRight, right);
  d.GreatestRight = std::max(d.GreatestRight, right);
}
