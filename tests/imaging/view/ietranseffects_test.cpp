// The engine's own effects: each frame's pixels against the effect's
// formula worked out here, on small start and end pictures.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/rtl/intmath.h"
#include "tests/imaging/view/transitiontest.h"

using namespace transitiontest;

namespace {

// Steps run from 0 to 1024: both ends, their nearest neighbours, where rounding shows first, and
// the middle.
const int32_t kSteps[] = {0, 1, 512, 1023, 1024};
// The fields go blue, green, red, so kRed is a red of 200. kLine has 255, which keeps the wipes'
// edge line apart from kRed.
const TRGB kRed{0, 0, 200}, kBlue{180, 0, 0}, kLine{0, 0, 255}, kBlack{0, 0, 0};

// Colours change with x and y, so a pixel taken from the wrong place differs from the wanted one.
// The casts wrap modulo 256: at x = 28, 250 - 252 becomes 254.
TRGB StartAt(int32_t x, int32_t y) { return TRGB{uint8_t(x * 13 + y), uint8_t(100 + y * 7), uint8_t(200 - x * 5)}; }
TRGB EndAt(int32_t x, int32_t y) { return TRGB{uint8_t(250 - x * 9), uint8_t(y * 20), uint8_t(x * 3 + y * 11)}; }

// Weight 0 gives a and 1024 gives b exactly; between them the shift truncates. From 200 to 0 at
// weight 1, 204600 >> 10 is 199.
uint8_t Mix(int32_t a, int32_t b, int32_t w) { return uint8_t((a * (1024 - w) + b * w) >> 10); }
TRGB Mix(TRGB a, TRGB b, int32_t w) { return TRGB{Mix(a.b, b.b, w), Mix(a.g, b.g, w), Mix(a.r, b.r, w)}; }
// Halves go to the even neighbour in the default rounding mode: 8.5 gives 8 and 5.5 gives 6. The
// wipes below depend on this.
int32_t RoundEven(long double v) { return int32_t(std::nearbyint(v)); }

std::string Show(TRGB c) { return std::to_string(c.r) + "/" + std::to_string(c.g) + "/" + std::to_string(c.b); }

// Holds one engine, the two pictures and the frame size. A test calls Begin, then Paint for one or
// more steps, then compares through Expect.
class BuiltInEffects : public TransitionTest {
protected:
  // Starts a run of effect on w x h pictures, with the view's background bg.
  void Begin(int32_t effect, int32_t w, int32_t h, TColor bg = TColor(0x00204060), bool uniform = false) {
    // The engine is made on the first Begin and reused by later ones, even when their size
    // differs, so each new run must replace what the last one left.
    if (!t_) t_ = Engine(w, h);
    view_->SetBackground(bg);
    w_ = w;
    h_ = h;
    a_ = uniform ? Picture(w, h, [](int32_t, int32_t) { return kRed; }) : Picture(w, h, StartAt);
    b_ = uniform ? Picture(w, h, [](int32_t, int32_t) { return kBlue; }) : Picture(w, h, EndAt);
    // The pan and zoom fields are filled for all effects. They stay null and empty unless a test
    // sets them before Begin.
    TIETransitionRun run;
    run.Effect = effect;
    run.PanZoomSource = panZoomSource_;
    run.PanZoomFrom = from_;
    run.PanZoomTo = to_;
    ASSERT_TRUE(t_->Start(*a_, *b_, run));
  }
  // The step has to be set before painting, since PaintStep takes no step of its own.
  void Paint(int32_t s) {
    t_->SetStep(s);
    t_->PaintStep(*view_->GetCanvas());
  }
  // Reads the engine's bitmap, not the canvas it was painted to, so a Paint must come first.
  TRGB Frame(int32_t x, int32_t y) { return PixelOf(*t_->CurrentBitmap(), x, y); }
  // Every frame pixel against want; reports the first few differences.
  void Expect(const std::function<TRGB(int32_t, int32_t)>& want, const std::string& what) {
    // Counts just the differing pixels, because the increment runs after the comparison fails. The
    // fourth and later ones are counted without a message.
    int32_t wrong = 0;
    for (int32_t y = 0; y < h_; ++y)
      for (int32_t x = 0; x < w_; ++x)
        if (!(Frame(x, y) == want(x, y)) && ++wrong <= 3)
          ADD_FAILURE() << what << " at " << x << "," << y << ": " << Show(Frame(x, y)) << " not " << Show(want(x, y));
  }
  // Reads the picture rather than StartAt, so the same formulas hold for uniform runs. The
  // coordinates must lie inside w_ x h_.
  TRGB Start(int32_t x, int32_t y) { return PixelOf(*a_, x, y); }
  TRGB End(int32_t x, int32_t y) { return PixelOf(*b_, x, y); }
  // The resolved colour has red in its low byte: 0x00204060 becomes blue 0x20, green 0x40, red
  // 0x60.
  TRGB Bg() const {
    const uint32_t c = uint32_t(ColorToRGB(view_->Background()));
    return TRGB{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)};
  }

  TIETransitionEffects* t_ = nullptr;
  std::unique_ptr<TBitmap> a_, b_;
  int32_t w_ = 0, h_ = 0;
  // Not owned. The bitmap must outlive the run that Begin starts with it.
  TIEBitmap* panZoomSource_ = nullptr;
  TRect from_, to_;
};

TEST_F(BuiltInEffects, FadesBlendInTenBitWeights) {
  for (int32_t effect = 1; effect <= 4; ++effect)
    for (int32_t s : kSteps) {
      // A system colour as background: it goes through the colour table.
      Begin(effect, 7, 5, clBtnFace);
      // Taken from the system table directly instead of through Bg(), so the wanted colour does
      // not rest on ColorToRGB.
      const TRGB bg{uint8_t(win::GetSysColor(win::COLOR_BTNFACE) >> 16), uint8_t(win::GetSysColor(win::COLOR_BTNFACE) >> 8),
                    uint8_t(win::GetSysColor(win::COLOR_BTNFACE))};
      Paint(s);
      Expect(
          [&](int32_t x, int32_t y) {
            switch (effect) {
              case 1: return Mix(Start(x, y), End(x, y), s);
              case 2: return Mix(Start(x, y), bg, s);
              case 3: return Mix(bg, End(x, y), s);
              // Each half doubles its weight: 256 is halfway to the background, 512 starts the
              // second half at weight 0, and 1024 gives 1024, the whole end picture.
              default: return s < 512 ? Mix(Start(x, y), bg, 2 * s) : Mix(bg, End(x, y), 2 * s - 1024);
            }
          },
          "fade " + std::to_string(effect) + " at " + std::to_string(s));
    }
  // The edges: the start at 0, the end or the background at 1024, 4 at 512 the plain background.
  Begin(4, 7, 5);
  Paint(512);
  Expect([&](int32_t, int32_t) { return Bg(); }, "fade out then in at 512");
  Begin(2, 7, 5);
  Paint(1024);
  Expect([&](int32_t, int32_t) { return Bg(); }, "fade out at 1024");
  Begin(1, 7, 5);
  Paint(0);
  Expect([&](int32_t x, int32_t y) { return Start(x, y); }, "cross fade at 0");
}

TEST_F(BuiltInEffects, WipesAndSlidesAddTheEndPicture) {
  const int32_t w = 17, h = 11;
  for (int32_t effect : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 27, 28})
    for (int32_t s : kSteps) {
      Begin(effect, w, h);
      // Step s is drawn over the frame left by step 0 of the same run, because these effects add
      // to what is already there.
      Paint(0);
      Paint(s);
      // The product is taken before the shift, and the shift drops the fraction. At 512 with w =
      // 17, sw and dw are both 8, one short of the width together.
      const int32_t d = 1024 - s, sw = s * w >> 10, sh = s * h >> 10, dw = d * w >> 10, dh = d * h >> 10;
      // Position and width are rounded separately. At 512 both are 8.5 and become 8, so columns 8
      // to 15 show the end picture and column 16 still shows the start.
      const int32_t rx = RoundEven(w * d / 1024.0L), rw = RoundEven(s * w / 1024.0L);
      // Here 5.5 rounds up to 6 for both, so the band from row 6 runs one row past the 11 rows and
      // is cut at the frame.
      const int32_t ry = RoundEven(h * d / 1024.0L), rh = RoundEven(s * h / 1024.0L);
      auto in = [](int32_t v, int32_t lo, int32_t n) { return v >= lo && v < lo + n; };
      Expect(
          [&](int32_t x, int32_t y) -> TRGB {
            // The whole end picture moved by (ox, oy), with the start where it does not reach. The
            // offset shrinks from the full size to 0, so the picture arrives from a corner.
            auto shifted = [&](int32_t ox, int32_t oy) {
              return in(x - ox, 0, w) && in(y - oy, 0, h) ? End(x - ox, y - oy) : Start(x, y);
            };
            switch (effect) {
              case 5: return x < sw ? End(x, y) : Start(x, y);
              // The line sits just past the uncovered part: column 0 at step 0, and at 1024 column
              // 17, outside the frame.
              case 6: return x == sw ? kLine : (x < sw ? End(x, y) : Start(x, y));
              case 7: return in(x, rx, rw) ? End(x, y) : Start(x, y);
              // The line replaces the first uncovered column. At 0 it lies outside the frame; at
              // 1024 it is still in column 0.
              case 8: return x == rx ? kLine : (in(x, rx, rw) ? End(x, y) : Start(x, y));
              case 9: return y < rh ? End(x, y) : Start(x, y);
              case 10: return y == rh ? kLine : (y < rh ? End(x, y) : Start(x, y));
              case 11: return in(y, ry, rh) ? End(x, y) : Start(x, y);
              case 12: return y == ry ? kLine : (in(y, ry, rh) ? End(x, y) : Start(x, y));
              case 13: return shifted(-dw, -dh);
              case 14: return shifted(dw, -dh);
              case 15: return shifted(-dw, dh);
              case 16: return shifted(dw, dh);
              case 27: {
                // The half size is truncated apart from the full size. At 512, x0 is 8 - 4 = 4 and
                // sw is 8, giving columns 4 to 11; at 1024 the rectangle is the whole frame.
                const int32_t x0 = w / 2 - (s * (w / 2) >> 10), y0 = h / 2 - (s * (h / 2) >> 10);
                return in(x, x0, sw) && in(y, y0, sh) ? End(x, y) : Start(x, y);
              }
              default: {
                // The reverse of 27: the start picture is kept in a centred rectangle that shrinks
                // with d and is empty at 1024.
                const int32_t x0 = w / 2 - (d * (w / 2) >> 10), y0 = h / 2 - (d * (h / 2) >> 10);
                return in(x, x0, dw) && in(y, y0, dh) ? Start(x, y) : End(x, y);
              }
            }
          },
          "effect " + std::to_string(effect) + " at " + std::to_string(s));
    }
}

TEST_F(BuiltInEffects, ExpandsStretchIntoTheCentredRectangle) {
  const int32_t w = 20, h = 12;
  for (int32_t effect : {29, 30})
    for (int32_t s : kSteps) {
      // Flat colours keep their value however they are stretched, so this checks where the
      // rectangle lies and not how pixels are sampled.
      Begin(effect, w, h, TColor(0x00204060), true);
      Paint(0);
      Paint(s);
      // 29 grows the end picture over the start; 30 shrinks the start picture over the end. At 512
      // both cover columns 5 to 14 and rows 3 to 8.
      const int32_t k = effect == 29 ? s : 1024 - s;
      const int32_t x0 = w / 2 - (k * (w / 2) >> 10), y0 = h / 2 - (k * (h / 2) >> 10);
      const TRGB inner = effect == 29 ? kBlue : kRed, outer = effect == 29 ? kRed : kBlue;
      Expect(
          [&](int32_t x, int32_t y) {
            return x >= x0 && x < x0 + (k * w >> 10) && y >= y0 && y < y0 + (k * h >> 10) ? inner : outer;
          },
          "effect " + std::to_string(effect) + " at " + std::to_string(s));
    }
}

TEST_F(BuiltInEffects, PushesRebuildEveryRow) {
  const int32_t w = 13, h = 9;
  for (int32_t effect = 17; effect <= 24; ++effect)
    for (int32_t s : kSteps) {
      Begin(effect, w, h);
      // No step 0 comes first: the frame has to be right from this one step alone.
      Paint(s);
      Expect(
          [&](int32_t x, int32_t y) -> TRGB {
            // The boundary column, moving right with s for 17, 18, 21 and 22 and left for the
            // others. At 512 with w = 13 it is 6.
            const int32_t cw = ((effect <= 18 || (effect >= 21 && effect <= 22)) ? s : 1024 - s) * w >> 10;
            const int32_t ch = ((effect <= 18 || (effect >= 21 && effect <= 22)) ? s : 1024 - s) * h >> 10;
            switch (effect) {
              // 17 and 19 move both pictures together. In 18 the start slides off an end picture
              // that stays in place; in 20 the end slides over a start that stays.
              case 17: return x < cw ? End(w - cw + x, y) : Start(x - cw, y);
              case 18: return x < cw ? End(x, y) : Start(x - cw, y);
              case 19: return x < cw ? Start(w - cw + x, y) : End(x - cw, y);
              case 20: return x < cw ? Start(x, y) : End(x - cw, y);
              case 21: return y < ch ? End(x, h - ch + y) : Start(x, y - ch);
              case 22: return y < ch ? End(x, y) : Start(x, y - ch);
              case 23: return y < ch ? Start(x, h - ch + y) : End(x, y - ch);
              // Unlike 20, its counterpart across, 24 moves the start picture up and off, and the
              // end picture lies still beneath it.
              default: return y < ch ? Start(x, h - ch + y) : End(x, y);
            }
          },
          "push " + std::to_string(effect) + " at " + std::to_string(s));
    }
  // 20 moves the end picture in from the right over a start that stays in place.
  Begin(20, w, h);
  Paint(256);
  // 768 * 13 >> 10 is 9, so column 9 holds the end picture's first column.
  const int32_t c = 768 * w >> 10;
  EXPECT_TRUE(Frame(0, 0) == Start(0, 0));
  EXPECT_TRUE(Frame(c, 0) == End(0, 0));
}

TEST_F(BuiltInEffects, RandomPointsAndBoxesFollowTheSequence) {
  const int32_t w = 24, h = 17;
  for (int32_t effect : {25, 26}) {
    Begin(effect, w, h);
    Paint(0);
    // Carried from step to step: points and boxes drawn earlier stay, and each step adds to them.
    std::vector<TRGB> want(size_t(w * h));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) want[size_t(y * w + x)] = Start(x, y);
    Expect([&](int32_t x, int32_t y) { return want[size_t(y * w + x)]; }, "step 0");
    int32_t count = 0;
    for (int32_t s : {1, 300, 512, 1023, 1024}) {
      // Saved before painting, so that the engine's draws can be repeated afterwards from the same
      // state.
      const uint32_t seed = RandSeed;
      Paint(s);
      // The same draws, made here from the same seed.
      const uint32_t after = RandSeed;
      RandSeed = seed;
      // Effect 25 counts points per row; 26 counts 8 x 8 boxes for the whole frame, 24 * 17 / 64 =
      // 6 in whole numbers.
      const long double area = effect == 25 ? w : (long double)(int64_t(w) * h / 64);
      // n is the total due by step s and k what this step adds. For effect 25 at 300, 24 * 300 *
      // (300 / 180) / 1024 is 11.7, so 12. The steps rise, so k is not negative. At 1024 the total
      // is 137 for 24 columns, as draws may repeat a point.
      const int32_t n = RoundEven(area * s * ((long double)s / 180) / 1024), k = n - count;
      count = n;
      if (effect == 25) {
        // The order of draws matters: k columns for the top row, then k for the next. Any other
        // order would put the points elsewhere.
        for (int32_t y = 0; y < h; ++y)
          for (int32_t i = 0; i < k; ++i) {
            const int32_t x = Random(w);
            want[size_t(y * w + x)] = End(x, y);
          }
      } else {
        for (int32_t i = 0; i < k; ++i) {
          // The column is drawn before the row, and both snap down to a multiple of 8. A row of 16
          // leaves a box one row high in the 17 rows, hence the clipping below.
          const int32_t x0 = Random(w) & ~7, y0 = Random(h) & ~7;
          for (int32_t y = y0; y < std::min(y0 + 8, h); ++y)
            for (int32_t x = x0; x < std::min(x0 + 8, w); ++x) want[size_t(y * w + x)] = End(x, y);
        }
      }
      // An equal seed shows that the engine made just as many draws as the loop above.
      EXPECT_EQ(RandSeed, after) << effect << " at " << s;
      // The engine reports the running total, not this step's share.
      EXPECT_EQ(t_->RandomCount(), n);
      Expect([&](int32_t x, int32_t y) { return want[size_t(y * w + x)]; },
             "effect " + std::to_string(effect) + " at " + std::to_string(s));
    }
    // The same Step again adds nothing and draws nothing from the generator.
    const uint32_t seed = RandSeed;
    Paint(1024);
    EXPECT_EQ(RandSeed, seed);
    Expect([&](int32_t x, int32_t y) { return want[size_t(y * w + x)]; }, "repeated step");
  }
}

TEST_F(BuiltInEffects, SoftWipesBlendAcrossAnEighthOfTheFrame) {
  struct Size {
    int32_t w, h;
  } sizes[] = {{40, 24}, {5, 6}};  // the second narrower and lower than 8 pixels
  for (const Size& z : sizes)
    for (int32_t effect = 219; effect <= 222; ++effect)
      for (int32_t s : kSteps) {
        Begin(effect, z.w, z.h);
        Paint(s);
        const bool vert = effect <= 220, forward = effect == 219 || effect == 222;
        // The blended band is an eighth of the travel length: 5 pixels for 40. It is at least 1,
        // because it divides the weight below.
        const int32_t len = vert ? z.h : z.w, e = std::max(len / 8, 1);
        // The edge travels len + e, not len, so the band can leave the frame. For 40 pixels it
        // ends at 45, where even pixel 39 has a full weight.
        const int32_t edge = MulDiv(len + e, forward ? s : 1024 - s, 1024);
        Expect(
            [&](int32_t x, int32_t y) {
              const int32_t j = vert ? y : x;
              // Pixels beyond the edge get 0 rather than a negative weight, and those more than e
              // behind it are held at 1024.
              const int32_t wgt = j <= edge ? std::min(MulDiv(1024, edge - j, e), 1024) : 0;
              // Backward wipes run the edge from the far side to 0, so the weight belongs to the
              // start picture and step 0 shows it whole.
              return forward ? Mix(Start(x, y), End(x, y), wgt) : Mix(End(x, y), Start(x, y), wgt);
            },
            "soft wipe " + std::to_string(effect) + " " + std::to_string(z.w) + "x" + std::to_string(z.h) + " at " +
                std::to_string(s));
        if (s == 0 || s == 1024) {
          // The run's ends show one picture whole.
          const bool showsEnd = s == 1024;
          Expect([&](int32_t x, int32_t y) { return showsEnd ? End(x, y) : Start(x, y); }, "soft wipe end");
        }
      }
}

TEST_F(BuiltInEffects, PageFlipsShadeTheTurningPage) {
  const int32_t w = 20, h = 6, hw = w / 2;
  for (int32_t effect = 186; effect <= 189; ++effect)
    for (int32_t s : {0, 1, 256, 512, 768, 1023, 1024}) {
      Begin(effect, w, h, TColor(0x00204060), true);
      Paint(0);
      Paint(s);
      const bool forward = effect <= 187;
      // Handled apart because the backward formula puts the boundary at column 0, which would ask
      // for a black line where the start picture is still whole.
      if (s == 0) {
        Expect([&](int32_t, int32_t) { return kRed; }, "page flip at 0");
        continue;
      }
      // Which picture each column shows, and the boundary.
      int32_t b;
      std::function<bool(int32_t)> showsEnd;
      if (forward && s <= 512) {
        // The boundary goes from the right side to the middle: 20 at step 0, 15 at 256, 10 at 512.
        b = hw + MulDiv(w, 512 - s, 1024);
        showsEnd = [&](int32_t j) { return j >= b; };
      } else if (forward) {
        // The second half goes on to the left side: 5 at 768 and 0 at 1024, so the black line
        // remains in column 0 at the end.
        b = hw - MulDiv(w, s - 512, 512) / 2;
        showsEnd = [&](int32_t j) { return j >= b; };
      } else if (s <= 512) {
        // The mirror of the forward flips: 5 at 256 and 10 at 512. The second half ends at 20,
        // outside the frame, so no line is left at 1024.
        b = MulDiv(w, s, 1024);
        showsEnd = [&](int32_t j) { return j < b; };
      } else {
        b = hw + MulDiv(w, s - 512, 512) / 2;
        showsEnd = [&](int32_t j) { return j < b; };
      }
      // The picture's share against the background: 512 at the start, 768 at 256, full at 512,
      // then back down to 512.
      const int32_t m = std::min(s < 512 ? s + 512 : 1536 - s, 1024);
      Expect(
          [&](int32_t x, int32_t) {
            if (x == b) return kBlack;
            const TRGB base = showsEnd(x) ? kBlue : kRed;
            // The first half shades the end picture's side of the boundary and the second half the
            // start picture's. At 512 m is 1024, so the change of side does not show.
            const bool shaded = (s < 512 ? x > b : x < b) == forward;
            return shaded ? Mix(Bg(), base, m) : base;
          },
          "page flip " + std::to_string(effect) + " at " + std::to_string(s));
    }
  // 187 and 189 draw exactly as 186 and 188.
  for (int32_t effect : {186, 188}) {
    Begin(effect, 23, 7);
    Paint(0);
    Paint(300);
    // Copied out before the next Begin, which reuses the same engine for the second effect.
    std::vector<TRGB> first;
    for (int32_t x = 0; x < 23; ++x) first.push_back(Frame(x, 3));
    Begin(effect + 1, 23, 7);
    Paint(0);
    Paint(300);
    for (int32_t x = 0; x < 23; ++x) EXPECT_TRUE(Frame(x, 3) == first[size_t(x)]) << effect << " " << x;
  }
}

TEST_F(BuiltInEffects, CubeRotationsShadeBothFaces) {
  struct Size {
    int32_t w, h;
  } sizes[] = {{20, 12}, {10, 16}};
  for (const Size& z : sizes)
    for (int32_t effect = 215; effect <= 218; ++effect)
      for (int32_t s : kSteps) {
        Begin(effect, z.w, z.h, clWhite, true);
        Paint(s);
        const int32_t w = z.w, h = z.h;
        // 215 and 216 turn across, 217 and 218 up or down. With swap, the end picture lies before
        // the boundary instead of after it.
        const bool tall = w < h, vertical = effect >= 217, swap = effect == 216 || effect == 217;
        int32_t b;
        switch (effect) {
          // The turn is measured along the longer side and then scaled to the axis it moves on.
          // For 10 x 16 at 512: 8 of 16, then 5 of 10.
          case 215: b = w - (tall ? MulDiv(MulDiv(h, s, 1024), w, h) : MulDiv(w, s, 1024)); break;
          case 216: b = tall ? MulDiv(MulDiv(h, s, 1024), w, h) : MulDiv(w, s, 1024); break;
          case 217: b = tall ? MulDiv(h, s, 1024) : MulDiv(MulDiv(w, s, 1024), h, w); break;
          default: b = h - (tall ? MulDiv(h, s, 1024) : MulDiv(MulDiv(w, s, 1024), h, w)); break;
        }
        // Weights of the leaving and the arriving face, offset by 256.67 and held at 1024. At 0
        // they are 1024 and 257, at 512 both 769.
        int32_t e = std::min(RoundEven(1024 - s + 770.0L / 3), 1024), d = std::min(RoundEven(s + 770.0L / 3), 1024);
        // From here e belongs to the face before the boundary and d to the one after it, whichever
        // picture that is.
        if (swap) std::swap(e, d);
        Expect(
            [&](int32_t x, int32_t y) {
              const bool before = (vertical ? y : x) < b;
              const TRGB face = before == !swap ? kRed : kBlue;
              const int32_t k = before ? e : d;
              // The blend toward white must stay in range.
              return TRGB{uint8_t((face.b * k + 255 * (1024 - k)) >> 10), uint8_t((face.g * k + 255 * (1024 - k)) >> 10),
                          uint8_t((face.r * k + 255 * (1024 - k)) >> 10)};
            },
            "cube " + std::to_string(effect) + " " + std::to_string(w) + "x" + std::to_string(h) + " at " +
                std::to_string(s));
      }
  // At 0 the face turning away is unchanged.
  Begin(215, 20, 12, clWhite, true);
  Paint(0);
  Expect([](int32_t, int32_t) { return kRed; }, "cube at 0");
}

// Adds a source bitmap that Begin hands to effect 227; tests set from_ and to_ before calling it.
class PanAndZoom : public BuiltInEffects {
protected:
  void SetUp() override {
    BuiltInEffects::SetUp();
    ASSERT_TRUE(source_.Allocate(40, 30, ie24RGB));
    // Blue gives the column and green the row without wrapping (at most 234 and 232), so a pixel
    // names its place in the source. Red is the same throughout.
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 40; ++x) source_.SetPixel24(x, y, TRGB{uint8_t(x * 6), uint8_t(y * 8), 77});
    panZoomSource_ = &source_;
  }
  TIEBitmap source_;
};

TEST_F(PanAndZoom, AWindowInsideTheSourceCoversTheWholeFrame) {
  // From (0, 0, 20, 15) to (10, 10, 30, 25): at 512 the window is (5, 5, 25, 20), the frame's own size.
  from_ = TRect(0, 0, 20, 15);
  to_ = TRect(10, 10, 30, 25);
  Begin(227, 20, 15);
  Paint(0);
  Paint(512);
  Expect([&](int32_t x, int32_t y) { return source_.GetPixel24(5 + x, 5 + y); }, "window at 512");
  // A least Left of 0 (drawn at Step 0) starts the record again.
  EXPECT_EQ(t_->PanZoomDrawn().LeastLeft, 5);
  EXPECT_EQ(t_->PanZoomDrawn().GreatestLeft, 5);
  EXPECT_EQ(t_->PanZoomDrawn().GreatestBottom, 20);
  // A narrow window is stretched over the whole frame, whatever its aspect: no background shows.
  from_ = to_ = TRect(4, 2, 9, 17);
  Begin(227, 20, 15);
  Paint(0);
  // Source pixels have a red of 77 and the background 96, so any background left showing fails
  // here.
  for (int32_t y = 0; y < 15; ++y)
    for (int32_t x = 0; x < 20; ++x) ASSERT_EQ(Frame(x, y).r, 77) << x << "," << y;
  EXPECT_TRUE(Frame(0, 0) == source_.GetPixel24(4, 2));
  // Right and bottom are exclusive: the window's last pixel is column 8, row 16.
  EXPECT_TRUE(Frame(19, 14) == source_.GetPixel24(8, 16));
}

TEST_F(PanAndZoom, AWindowKeptInsideIsFittedOverTheBackground) {
  // (-10, 0, 30, 30) moves to (0, 0, 40, 30): 4 : 3 into 30 x 10 gives 13 x 10 at (8, 0).
  from_ = to_ = TRect(-10, 0, 30, 30);
  Begin(227, 30, 10, clNavy);
  Paint(0);
  for (int32_t x = 0; x < 30; ++x) {
    // The height limits the fit: 10 * 4 / 3 is 13, and the 17 columns left over put the picture at
    // 8, so it covers 8 to 20.
    const bool picture = x >= 8 && x < 21;
    EXPECT_EQ(Frame(x, 5) == Bg(), !picture) << x;
  }
  EXPECT_TRUE(Frame(8, 0) == source_.GetPixel24(0, 0));
  const auto& d = t_->PanZoomDrawn();
  // The record holds the window after it was moved inside, 0 to 40, not the -10 to 30 asked for.
  EXPECT_EQ(d.LeastLeft, 0);
  EXPECT_EQ(d.GreatestRight, 40);
}

TEST_F(PanAndZoom, AWindowTallerThanTheSourceStartsAtItsTop) {
  // (0, 0, 40, 60) keeps to the whole 40 x 30 source, which fills a 20 x 15 frame.
  from_ = to_ = TRect(0, 0, 40, 60);
  Begin(227, 20, 15, clNavy);
  Paint(0);
  // At half size, a frame pixel takes the first of its 2 x 2 source pixels: (3, 4) shows (6, 8).
  Expect([&](int32_t x, int32_t y) { return source_.GetPixel24(2 * x, 2 * y); }, "whole source");
  EXPECT_EQ(t_->PanZoomDrawn().LeastTop, 0);
  EXPECT_EQ(t_->PanZoomDrawn().GreatestBottom, 30);
}

TEST_F(PanAndZoom, AnEmptyWindowOrSourceDrawsOnlyTheBackground) {
  TIEBitmap empty;
  // No width, no height, a bitmap without pixels, and no bitmap at all.
  struct Case {
    TIEBitmap* source;
    TRect window;
  } cases[] = {{&source_, TRect(5, 5, 5, 20)}, {&source_, TRect(5, 5, 20, 5)}, {&empty, TRect(0, 0, 10, 10)},
               {nullptr, TRect(0, 0, 10, 10)}};
  for (const Case& c : cases) {
    panZoomSource_ = c.source;
    from_ = to_ = c.window;
    Begin(227, 12, 9, clNavy);
    Paint(0);
    Paint(700);
    Expect([&](int32_t, int32_t) { return Bg(); }, "background only");
  }
}

TEST_F(BuiltInEffects, EveryEffectDrawsOnThinAndSingleFrames) {
  // Drawn to completion under the address checker: no read outside a bitmap.
  struct Size {
    int32_t w, h;
  } sizes[] = {{1, 1}, {1, 4000}, {4000, 1}};
  TIEBitmap source;
  ASSERT_TRUE(source.Allocate(3, 3, ie24RGB));
  panZoomSource_ = &source;
  // The window starts partly outside the 3 x 3 source and ends inside it.
  from_ = TRect(-5, -5, 2, 9);
  to_ = TRect(1, 1, 3, 3);
  std::vector<int32_t> effects;
  for (int32_t e = 1; e <= 30; ++e) effects.push_back(e);
  for (int32_t e : {186, 187, 188, 189, 215, 216, 217, 218, 219, 220, 221, 222, 227}) effects.push_back(e);
  for (const Size& z : sizes)
    for (int32_t effect : effects) {
      Begin(effect, z.w, z.h, TColor(0x00204060), true);
      // The last two steps lie outside 0 to 1024, and -50 also goes backward after the run has
      // reached its end.
      for (int32_t s : {0, 1, 512, 1023, 1024, -50, 5000}) Paint(s);
      // Reaching the last step does not end the run.
      ASSERT_TRUE(t_->Running()) << effect;
      // For these effects the last step, 5000, must give the finished frame, the end picture up to
      // both corners.
      if (effect == 1 || effect == 3 || (effect >= 17 && effect <= 24)) {
        EXPECT_TRUE(Frame(0, 0) == kBlue) << effect << " " << z.w << "x" << z.h;
        EXPECT_TRUE(Frame(z.w - 1, z.h - 1) == kBlue) << effect << " " << z.w << "x" << z.h;
      }
    }
}

}  // namespace
