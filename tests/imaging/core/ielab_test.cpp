#include "imaging/core/ielab.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "imaging/core/ieblendvector.h"
#include "imaging/core/iepixels.h"
#include "imaging/core/ierowconv.h"
#include "tests/support/imaging/lab_formula.h"

namespace {

// The conversion to Lab evaluated here in double precision, from the formulas.
TCIELab ReferenceLab(int r8, int g8, int b8) {
  const auto lin = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  const double r = lin(r8 / 255.0), g = lin(g8 / 255.0), b = lin(b8 / 255.0);
  const double x = (0.412453 * r + 0.35758 * g + 0.180423 * b) / 0.95047;
  const double y = 0.212671 * r + 0.71516 * g + 0.072169 * b;
  const double z = (0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088883;
  const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  const double l = y > 0.008856 ? 116 * f(y) - 16 : 903.3 * y;
  return TCIELab{uint8_t(int(l * 2.55) & 0xFF), int8_t(int(500 * (f(x) - f(y))) & 0xFF),
                 int8_t(int(200 * (f(y) - f(z))) & 0xFF)};
}

uint32_t Packed(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }

TEST(CIELab, WhiteIsJustBelowFullLightness) {
  TCIELab lab;
  IEColorToCIELab(lab, 0xFFFFFF);
  EXPECT_EQ(lab, (TCIELab{254, 0, 0}));
  IEColorToCIELab(lab, 0);
  EXPECT_EQ(lab, (TCIELab{0, 0, 0}));
}

TEST(CIELab, BlackAndFullLightnessBack) {
  TRGB rgb{1, 2, 3};
  IECIELabToRGB(rgb, TCIELab{0, 0, 0});
  EXPECT_EQ(rgb, (TRGB{0, 0, 0}));
  IECIELabToRGB(rgb, TCIELab{255, 0, 0});
  EXPECT_GE(rgb.r, 254);
  EXPECT_GE(rgb.g, 254);
  EXPECT_GE(rgb.b, 254);
}

TEST(CIELab, MatchesTheFormulaAndStoresNegativeChannelsAsHighBytes) {
  struct Case {
    int r, g, b;
  };
  const Case cases[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 128, 255}, {12, 200, 90}, {3, 3, 3}, {250, 240, 10}};
  for (const Case& c : cases) {
    TCIELab lab;
    IEColorToCIELab(lab, Packed(c.r, c.g, c.b));
    const TCIELab want = ReferenceLab(c.r, c.g, c.b);
    EXPECT_NEAR(lab.l, want.l, 1) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(lab.a, want.a, 1) << c.r << "," << c.g << "," << c.b;
    EXPECT_NEAR(lab.b, want.b, 1) << c.r << "," << c.g << "," << c.b;
  }
  // Green has a strongly negative a*: its byte lies in 128..255.
  TCIELab green;
  IEColorToCIELab(green, Packed(0, 255, 0));
  EXPECT_GE(uint8_t(green.a), 128);
  EXPECT_LT(green.a, 0);
  // Blue has a negative b*; read back it keeps its sign and the colour stays blue.
  TCIELab blue;
  IEColorToCIELab(blue, Packed(0, 0, 255));
  EXPECT_LT(blue.b, 0);
  TRGB back;
  IECIELabToRGB(back, blue);
  EXPECT_GT(back.b, 200);
  EXPECT_LT(back.r, 60);
}

TEST(CIELab, GraysRoundTripWithinOne) {
  for (int v = 0; v < 256; v += 5) {
    TCIELab lab;
    IEColorToCIELab(lab, Packed(v, v, v));
    TRGB back;
    IECIELabToRGB(back, lab);
    EXPECT_LE(std::abs(back.r - v), 1) << v;
    EXPECT_LE(std::abs(back.g - v), 1) << v;
    EXPECT_LE(std::abs(back.b - v), 1) << v;
  }
}

// ---- Lab to blue-green-red against the formula ----

// Every vector level this processor runs, the plain loop first.
std::vector<TIEBlendVectorLevel> Levels() {
  std::vector<TIEBlendVectorLevel> levels;
  for (int l = ievlPlain; l <= IEBlendVectorSupported(); ++l) levels.push_back(TIEBlendVectorLevel(l));
  return levels;
}

// The widest level back in use when a test that forced levels ends.
struct TWidestLevelAfter {
  ~TWidestLevelAfter() { IESetBlendVectorLevel(IEBlendVectorSupported()); }
};

TRGB FormulaRgb(uint8_t l, int8_t a, int8_t b) {
  uint8_t rgb[3];
  labformula::Rgb(l, a, b, rgb);
  return TRGB{rgb[2], rgb[1], rgb[0]};
}

std::string Show(int l, int a, int b, const TRGB& got, const TRGB& want) {
  char text[128];
  std::snprintf(text, sizeof text, "Lab (%d, %d, %d): r g b %d %d %d, the formula %d %d %d", l, a, b, got.r, got.g,
                got.b, want.r, want.g, want.b);
  return text;
}

// The byte of a linear value by where it lies among the 255 values at which
// the formula's byte steps up, each the companding inverted at k - 1/2; a value
// within kNear of one of them goes through the formula itself. Fast enough to
// take every Lab pixel.
class StepBytes {
public:
  StepBytes() {
    for (int k = 1; k < 256; ++k) {
      const long double v = (k - 0.5L) / 255;
      steps_[k] = v <= 12.92L * 0.0031308L ? v / 12.92L : std::pow((v + 0.055L) / 1.055L, 2.4L);
    }
  }
  // The byte of c, and in distance how far c lies from the nearest step.
  uint8_t operator()(long double c, long double& distance) const {
    // Colours outside the sRGB gamut clamp: many values lie past either end.
    if (c < steps_[1] - kNear) {
      distance = steps_[1] - c;
      return 0;
    }
    if (c > steps_[255] + kNear) {
      distance = c - steps_[255];
      return 255;
    }
    int lo = 0, hi = 255;  // steps 1..lo lie at or below c, steps hi + 1..255 above it
    while (lo < hi) {
      const int mid = (lo + hi + 1) / 2;
      if (steps_[mid] <= c)
        lo = mid;
      else
        hi = mid - 1;
    }
    const long double below = lo > 0 ? c - steps_[lo] : 1, above = lo < 255 ? steps_[lo + 1] - c : 1;
    distance = below < above ? below : above;
    return distance < kNear ? labformula::Byte(c) : uint8_t(lo);
  }

private:
  static constexpr long double kNear = 1e-12L;
  long double steps_[256] = {};
};

// f of X or Z lies within d of the threshold between the two branches of its inverse.
bool NearTheCubeThreshold(long double f, long double d) { return std::fabs(f * f * f - 0.008856L) < d; }

// Besides, the pixels whose linear values lie within 1e-9 of a step, or whose
// f cubed as near the threshold, the hardest to get right (a few dozen), go
// through a row of them in turn, twice over, without runs to hide a wrong one.
TEST(CIELab, EveryPixelAloneAndInRowsGivesTheFormulasBytes) {
  const TWidestLevelAfter restore;
  const std::vector<TIEBlendVectorLevel> levels = Levels();
  const StepBytes bytes;
  std::vector<uint8_t> lab(256 * 3);
  std::vector<std::vector<TRGB>> rows(levels.size(), std::vector<TRGB>(256));
  std::vector<TCIELab> hard;
  int64_t wrong = 0;
  constexpr long double kHard = 1e-9L;
  for (int l = 0; l < 256; ++l) {
    // fx = fy + a / 500 and fz = fy - b / 200, as the formula has them.
    const long double fy = (l * 0.39215686275L + 16) / 116;
    bool hardZ[256];
    for (int b = 0; b < 256; ++b) hardZ[b] = NearTheCubeThreshold(fy - int8_t(b) / 200.0L, kHard);
    for (int a = -128; a < 128; ++a) {
      const bool hardX = NearTheCubeThreshold(fy + a / 500.0L, kHard);
      for (int b = 0; b < 256; ++b) {
        lab[3 * size_t(b)] = uint8_t(l);
        lab[3 * size_t(b) + 1] = uint8_t(a);
        lab[3 * size_t(b) + 2] = uint8_t(b);
      }
      for (size_t v = 0; v < levels.size(); ++v) {
        IESetBlendVectorLevel(levels[v]);
        IECIELabRowToRGB(lab.data(), rows[v].data(), 256);
      }
      for (int b = 0; b < 256; ++b) {
        long double c[3], d[3];
        labformula::Linear(l, a, int8_t(b), c);
        const TRGB want{bytes(c[2], d[2]), bytes(c[1], d[1]), bytes(c[0], d[0])};
        if (hardX || hardZ[b] || d[0] < kHard || d[1] < kHard || d[2] < kHard)
          hard.push_back(TCIELab{uint8_t(l), int8_t(a), int8_t(b)});
        TRGB one;
        IECIELabToRGB(one, TCIELab{uint8_t(l), int8_t(a), int8_t(b)});
        if (!(one == want) && ++wrong <= 8) ADD_FAILURE() << Show(l, a, int8_t(b), one, want) << " alone";
        for (size_t v = 0; v < levels.size(); ++v) {
          const TRGB& got = rows[v][size_t(b)];
          if (!(got == want) && ++wrong <= 8)
            ADD_FAILURE() << Show(l, a, int8_t(b), got, want) << " in a row, vector level " << int(levels[v]);
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0) << "of 16,777,216 Lab pixels";
  ASSERT_FALSE(hard.empty());
  std::vector<uint8_t> hardLab;
  for (int twice = 0; twice < 2; ++twice)
    for (const TCIELab& p : hard) hardLab.insert(hardLab.end(), {p.l, uint8_t(p.a), uint8_t(p.b)});
  std::vector<TRGB> hardRgb(hardLab.size() / 3);
  for (TIEBlendVectorLevel level : levels) {
    IESetBlendVectorLevel(level);
    IECIELabRowToRGB(hardLab.data(), hardRgb.data(), int32_t(hardRgb.size()));
    for (size_t i = 0; i < hardRgb.size(); ++i) {
      const TCIELab& p = hard[i % hard.size()];
      const TRGB want = FormulaRgb(p.l, p.a, p.b);
      EXPECT_EQ(hardRgb[i], want) << Show(p.l, p.a, p.b, hardRgb[i], want) << ", pixel " << i
                                  << " of a row of hard ones, vector level " << int(level);
    }
  }
}

// The formula straight, a power for every channel, on a sample of pixels
// spread over every L, a and b.
TEST(CIELab, ASampleOfPixelsGivesTheFormulasBytesComputedStraight) {
  int wrong = 0;
  for (uint32_t i = 0; i < (1u << 24); i += 97) {
    const uint8_t l = uint8_t(i >> 16);
    const auto a = int8_t(i >> 8), b = int8_t(i);
    TRGB got;
    IECIELabToRGB(got, TCIELab{l, a, b});
    const TRGB want = FormulaRgb(l, a, b);
    if (!(got == want) && ++wrong <= 8) ADD_FAILURE() << Show(l, a, b, got, want);
  }
  EXPECT_EQ(wrong, 0);
}

// Runs of one colour are converted once: a pixel that differs from the one
// before in one channel only must still get its own colour, at every vector
// level, whose groups of pixels a run may cross or end inside.
TEST(CIELab, RowsGiveEachPixelItsOwnBytes) {
  const TWidestLevelAfter restore;
  struct Px {
    uint8_t l;
    int8_t a, b;
  };
  const struct {
    const char* name;
    std::vector<Px> pixels;
  } rows[] = {
      {"one pixel", {{200, 20, -30}}},
      {"runs, each broken by one channel",
       {{90, 40, -90},
        {90, 40, -90},
        {90, 40, -90},
        {91, 40, -90},
        {91, 41, -90},
        {91, 41, -89},
        {91, 41, -89},
        {90, 40, -90}}},
      {"a run across the whole row", std::vector<Px>(37, Px{128, -128, 127})},
      {"the extremes", {{0, 0, 0}, {255, 0, 0}, {255, 127, 127}, {0, -128, -128}, {255, -128, 127}}},
      {"runs over groups of eight, changing at a group's last pixel and at the row's",
       [] {
         const Px a{60, 10, 10}, b{60, 10, 11};
         std::vector<Px> p(15, a);
         p.resize(27, b);
         p.push_back(a);
         return p;
       }()},
  };
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (const auto& r : rows) {
      SCOPED_TRACE(std::string(r.name) + ", vector level " + std::to_string(int(level)));
      const auto n = int32_t(r.pixels.size());
      std::vector<uint8_t> lab;
      for (const Px& p : r.pixels) lab.insert(lab.end(), {p.l, uint8_t(p.a), uint8_t(p.b)});
      std::vector<TRGB> out(size_t(n) + 1, TRGB{1, 2, 3});
      IECIELabRowToRGB(lab.data(), out.data(), n);
      // The same bytes converted where they lie.
      std::vector<TRGB> inPlace(static_cast<size_t>(n));
      std::memcpy(inPlace.data(), lab.data(), lab.size());
      IECIELabRowToRGB(reinterpret_cast<const uint8_t*>(inPlace.data()), inPlace.data(), n);
      for (int32_t i = 0; i < n; ++i) {
        const Px& p = r.pixels[size_t(i)];
        const TRGB want = FormulaRgb(p.l, p.a, p.b);
        EXPECT_EQ(out[size_t(i)], want) << Show(p.l, p.a, p.b, out[size_t(i)], want);
        EXPECT_EQ(inPlace[size_t(i)], want) << "in place: " << Show(p.l, p.a, p.b, inPlace[size_t(i)], want);
      }
      EXPECT_EQ(out[size_t(n)], (TRGB{1, 2, 3})) << "written past the row";
    }
  }
  TRGB untouched{1, 2, 3};
  IECIELabRowToRGB(nullptr, &untouched, 0);
  EXPECT_EQ(untouched, (TRGB{1, 2, 3}));
}

// Every way a Lab picture becomes blue-green-red: pixel reads, rows of any
// format, the pixel-format conversion, the row conversion of the readers and
// the renderer (stretched, so that its columns repeat source pixels).
TEST(CIELab, EveryPathFromALabPictureGivesTheFormulasColours) {
  constexpr int32_t w = 7, h = 3;
  const auto picture = [] {
    auto b = TIEBitmap::CreateSized(w, h, ieCIELab);
    for (int32_t y = 0; y < h; ++y) {
      auto* row = static_cast<uint8_t*>(b->GetScanline(y));
      for (int32_t x = 0; x < w; ++x) {
        // Runs of two, with a and b of both signs.
        row[3 * x] = uint8_t(40 * y + 30 * (x / 2));
        row[3 * x + 1] = uint8_t(int8_t(-128 + 60 * (x / 2) + 7 * y));
        row[3 * x + 2] = uint8_t(int8_t(127 - 50 * (x / 2) - 9 * y));
      }
    }
    return b;
  };
  const auto want = [](TIEBitmap& lab, int32_t x, int32_t y) {
    const auto* p = static_cast<const uint8_t*>(lab.GetScanline(y)) + 3 * x;
    return FormulaRgb(p[0], int8_t(p[1]), int8_t(p[2]));
  };
  auto lab = picture();
  using Read = TRGB (*)(TIEBitmap&, TIEBitmap*, int32_t, int32_t);
  const struct {
    const char* name;
    std::unique_ptr<TIEBitmap> (*make)(TIEBitmap& lab);
    Read read;
  } paths[] = {
      {"IEGetPixelRGB", nullptr, [](TIEBitmap& l, TIEBitmap*, int32_t x, int32_t y) { return IEGetPixelRGB(l, x, y); }},
      {"IERowToRGB from a column", nullptr,
       [](TIEBitmap& l, TIEBitmap*, int32_t x, int32_t y) {
         TRGB out[w];
         IERowToRGB(ieCIELab, static_cast<const uint8_t*>(l.GetScanline(y)), x, w - x, nullptr, out);
         return out[0];
       }},
      {"IEConvertColorRow",
       [](TIEBitmap& l) {
         auto d = TIEBitmap::CreateSized(w, h, ie24RGB);
         for (int32_t y = 0; y < h; ++y) {
           uint8_t row[3 * w];
           std::memcpy(row, l.GetScanline(y), sizeof row);
           IEConvertColorRow(row, iecrCIELab, d->GetScanline(y), iecrBGR, w, nullptr);
         }
         return d;
       },
       [](TIEBitmap&, TIEBitmap* d, int32_t x, int32_t y) { return d->GetPixel24(x, y); }},
      {"conversion to ie24RGB",
       [](TIEBitmap& l) {
         auto d = TIEBitmap::CreateSized(w, h, ie24RGB);
         d->CopyAndConvertFormat(l);
         return d;
       },
       [](TIEBitmap&, TIEBitmap* d, int32_t x, int32_t y) { return d->GetPixel24(x, y); }},
      {"conversion to ie32RGB",
       [](TIEBitmap& l) {
         auto d = TIEBitmap::CreateSized(w, h, ie32RGB);
         d->CopyAndConvertFormat(l);
         return d;
       },
       [](TIEBitmap&, TIEBitmap* d, int32_t x, int32_t y) {
         const auto* p = static_cast<const uint8_t*>(d->GetScanline(y)) + 4 * x;
         return TRGB{p[0], p[1], p[2]};
       }},
      {"rendered at three times the size",
       [](TIEBitmap& l) {
         auto d = TIEBitmap::CreateSized(3 * w, 3 * h, ie24RGB);
         l.RenderToTIEBitmap(*d, nullptr, nullptr, nullptr, nullptr, 0, 0, 3 * w, 3 * h, 0, 0, w, h, false, false, 255,
                             rfNone, true, 0);
         return d;
       },
       [](TIEBitmap&, TIEBitmap* d, int32_t x, int32_t y) { return d->GetPixel24(3 * x + 1, 3 * y + 2); }},
  };
  for (const auto& path : paths) {
    SCOPED_TRACE(path.name);
    const std::unique_ptr<TIEBitmap> made = path.make ? path.make(*lab) : nullptr;
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        const TRGB got = path.read(*lab, made.get(), x, y), expected = want(*lab, x, y);
        EXPECT_EQ(got, expected) << "(" << x << ", " << y << ") " << int(got.r) << " " << int(got.g) << " "
                                 << int(got.b) << ", expected " << int(expected.r) << " " << int(expected.g) << " "
                                 << int(expected.b);
      }
  }
}

// The tables are made on first use: threads that begin converting at once all
// get the pixels' own bytes (ThreadSanitizer runs this one as well).
TEST(CIELabThreads, ThreadsConvertingAtOnceGetTheSameBytes) {
  constexpr int32_t n = 1 << 16;
  std::vector<uint8_t> lab(3 * size_t(n));
  for (int32_t i = 0; i < n; ++i) {
    lab[3 * size_t(i)] = uint8_t(i >> 8);
    lab[3 * size_t(i) + 1] = uint8_t(i);
    lab[3 * size_t(i) + 2] = uint8_t(i * 7);
  }
  std::vector<std::vector<TRGB>> out(4, std::vector<TRGB>(size_t(n)));
  std::vector<std::thread> threads;
  for (std::vector<TRGB>& o : out) threads.emplace_back([&lab, &o] { IECIELabRowToRGB(lab.data(), o.data(), n); });
  for (std::thread& t : threads) t.join();
  for (int32_t i = 0; i < n; i += 251) {
    const TRGB want = FormulaRgb(lab[3 * size_t(i)], int8_t(lab[3 * size_t(i) + 1]), int8_t(lab[3 * size_t(i) + 2]));
    for (const std::vector<TRGB>& o : out) ASSERT_EQ(o[size_t(i)], want) << "pixel " << i;
  }
  for (size_t k = 1; k < out.size(); ++k) EXPECT_TRUE(out[k] == out[0]) << "thread " << k;
}

// ---- 16-bit samples

// The formula's bytes of 16-bit samples at their full values (L* = l x 100 /
// 65535, a* and b* in 1/256 units), by StepBytes.
TRGB FormulaRgb16(const StepBytes& bytes, uint16_t l, int16_t a, int16_t b) {
  long double c[3], d = 0;
  labformula::LinearOfLab(l * 100.0L / 65535, a / 256.0L, b / 256.0L, c);
  return TRGB{bytes(c[2], d), bytes(c[1], d), bytes(c[0], d)};
}

// Rows of 16-bit pixels give the formula's bytes of each pixel's full values
// at every vector level: the ends of every channel, near-greys whose a* or b*
// differ from 0 by less than a unit, runs crossing and ending inside the
// groups a row goes in, and a quarter million pixels spread over all values;
// read from bytes at an odd address, whole and in pieces of 13 pixels.
TEST(CIELab16, RowsGiveTheFormulasBytesOfTheFullValues) {
  const TWidestLevelAfter restore;
  struct Px {
    uint16_t l;
    int16_t a, b;
  };
  std::vector<Px> px;
  for (uint16_t l : {0, 1, 32768, 65534, 65535})
    for (int16_t a : {-32768, -32767, -1, 0, 1, 32767})
      for (int16_t b : {-32768, -32767, -1, 0, 1, 32767}) px.push_back({l, a, b});
  for (int l = 0; l < 65536; l += 4099)
    for (int a = -12; a <= 12; a += 4)
      for (int b = -12; b <= 12; b += 4) px.push_back({uint16_t(l), int16_t(a), int16_t(b)});
  for (int run = 1; run <= 17; ++run)
    px.insert(px.end(), size_t(run), Px{uint16_t(1000 * run), int16_t(run * 301 - 2000), int16_t(-run)});
  uint32_t seed = 99;
  for (int i = 0; i < (1 << 18); ++i) {
    seed = seed * 1664525u + 1013904223u;
    const uint32_t more = seed * 22695477u + 1u;
    px.push_back({uint16_t(seed >> 16), int16_t(seed), int16_t(more >> 8)});
  }
  const StepBytes bytes;
  std::vector<TRGB> want;
  for (const Px& p : px) want.push_back(FormulaRgb16(bytes, p.l, p.a, p.b));
  std::vector<uint8_t> stored(1 + px.size() * 6);
  for (size_t i = 0; i < px.size(); ++i) std::memcpy(&stored[1 + 6 * i], &px[i], 6);
  const uint8_t* samples = stored.data() + 1;
  const auto n = int32_t(px.size());
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (const int32_t piece : {n, 13}) {
      std::vector<TRGB> got(px.size());
      for (int32_t at = 0; at < n; at += piece)
        IECIELab16RowToRGB(samples + 6 * int64_t(at), &got[size_t(at)], std::min(piece, n - at));
      int wrong = 0;
      for (size_t i = 0; i < px.size(); ++i)
        if (!(got[i] == want[i]) && ++wrong <= 8)
          ADD_FAILURE() << Show(px[i].l, px[i].a, px[i].b, got[i], want[i]) << ", pixel " << i << ", pieces of "
                        << piece << ", vector level " << int(level);
      EXPECT_EQ(wrong, 0);
    }
  }
}

}  // namespace
