#include "imaging/core/ieblend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "imaging/core/ieblendvector.h"
#include "imaging/core/ieconvert.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/ieprocutils.h"

namespace {

// A pixel by its channels; in memory blue, green, red.
struct Px {
  int r, g, b;
};
Px Read(const uint8_t* p) { return {p[2], p[1], p[0]}; }
void Write(uint8_t* p, Px c) {
  p[0] = uint8_t(c.b);
  p[1] = uint8_t(c.g);
  p[2] = uint8_t(c.r);
}

int Gray(Px p) { return (p.r * 21 + p.g * 71 + p.b * 8) / 100; }

int Cos(int i) { return int(std::nearbyint(64 - 64 * std::cos(i * M_PI / 255))); }

// One channel of operations 1..30, straight from the table of operations.
int RefChannel(int op, int S, int D) {
  switch (op) {
    case 1:
      return std::min(255, D + S);
    case 2:
      return std::abs(D - S);
    case 3:
      return D / std::max(S, 1);
    case 4:
      return (D * S) >> 8;
    case 5:
      return D | S;
    case 6:
      return D & S;
    case 7:
      return D ^ S;
    case 8:
      return std::max(D, S);
    case 9:
      return std::min(D, S);
    case 10:
      return (D + S) >> 1;
    case 11:
      return int(std::trunc(255 - (255 - D) * (255 - S) / 255.0));
    case 12:
      return 255 - std::abs(255 - S - D);
    case 13:
      return S + D - ((S * D) >> 7);
    case 14:
      return D < 128 ? (S * D) >> 7 : 255 - (((255 - S) * (255 - D)) >> 7);
    case 15:
      return S < 128 ? (S * D) >> 7 : 255 - (((255 - S) * (255 - D)) >> 7);
    case 16: {
      const double s = S / 255.0, d = D / 255.0;
      const double r = s < 0.5 ? d * d * (1 - 2 * s) + 2 * s * d : std::sqrt(d) * (2 * s - 1) + 2 * d * (1 - s);
      return int(std::trunc(r * 255));
    }
    case 17: {
      const int m = (D * S) >> 8, k = 255 - (((255 - D) * (255 - S)) >> 8);
      return m + (((k - m) * D) >> 8);
    }
    case 18:
      return S == 255 ? 255 : std::min(255, (D << 8) / (255 - S));
    case 19:
      return S == 0 ? 0 : std::max(0, 255 - ((255 - D) << 8) / S);
    case 20:
      return D == 255 ? 255 : std::min(255, (S << 8) / (255 - D));
    case 21:
      return D == 0 ? 0 : std::max(0, 255 - ((255 - S) << 8) / D);
    case 22:
      if (S + D < 256) return S == 255 ? 255 : std::min(255, (D << 7) / (255 - S));
      return std::max(0, 255 - ((255 - S) << 7) / D);
    case 23:
      if (S + D < 256) return D == 255 ? 255 : std::min(255, (S << 7) / (255 - D));
      return std::max(0, 255 - ((255 - D) << 7) / S);
    case 24:
      return S == 255 ? 255 : std::min(255, (D * D) / (255 - S));
    case 25:
      return D == 255 ? 255 : std::min(255, (S * S) / (255 - D));
    case 26:
      return S == 0 ? 0 : std::max(0, 255 - ((255 - D) * (255 - D)) / S);
    case 27:
      return D == 0 ? 0 : std::max(0, 255 - ((255 - S) * (255 - S)) / D);
    case 28:
      return std::clamp(D + S - 256, 0, 255);
    case 29:
      return std::min(255, Cos(S) + Cos(D));
    case 30:
      return std::clamp(D + 2 * S - 256, 0, 255);
    default:
      return D;
  }
}

int DuboisChannel(const long double (&c)[6], Px d, Px s) {
  const long double v = c[0] * d.r + c[1] * d.g + c[2] * d.b + c[3] * s.r + c[4] * s.g + c[5] * s.b;
  return int(std::clamp(std::nearbyint(v), 0.0L, 255.0L));
}

Px RefBlend(int op, Px s, Px d, int row) {
  if (op >= 1 && op <= 30) return {RefChannel(op, s.r, d.r), RefChannel(op, s.g, d.g), RefChannel(op, s.b, d.b)};
  const auto hsl = [&](bool h, bool sat, bool l) {
    double sh, ss, sl, dh, ds, dl;
    RGBToHSL(uint32_t(s.r << 16 | s.g << 8 | s.b), sh, ss, sl);
    RGBToHSL(uint32_t(d.r << 16 | d.g << 8 | d.b), dh, ds, dl);
    TRGB o;
    HSLToRGB(o, h ? sh : dh, sat ? ss : ds, l ? sl : dl);
    return Px{o.r, o.g, o.b};
  };
  switch (op) {
    case 0:
      return s;
    case 31:
      return {s.r, d.g, d.b};
    case 32:
      return {d.r, s.g, d.b};
    case 33:
      return {d.r, d.g, s.b};
    case 34:
      return hsl(true, false, false);
    case 35:
      return hsl(false, true, false);
    case 36:
      return hsl(true, true, false);
    case 37:
      return hsl(true, false, true);
    case 38:
      return {Gray(d), Gray(s), Gray(s)};
    case 39:
      return {d.r, s.g, s.b};
    case 40: {
      const long double r[6] = {0.4561L, 0.500484L, 0.176381L, -0.0434706L, -0.0879388L, -0.00155529L};
      const long double g[6] = {-0.0400822L, -0.0378246L, -0.0157589L, 0.378476L, 0.73364L, -0.0184503L};
      const long double b[6] = {-0.0152161L, -0.0205971L, -0.00546856L, -0.0721527L, -0.112961L, 1.2264L};
      return {DuboisChannel(r, d, s), DuboisChannel(g, d, s), DuboisChannel(b, d, s)};
    }
    case 41:
      return row % 2 == 0 ? s : d;
    case 42:
      return row % 2 == 1 ? s : d;
    case 43:
      return {d.r, s.g, 0};
    default:
      return d;
  }
}

class BlendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    IELuminanceWeights = TIELuminanceWeights{};
    IEFillCosineBlendTable();
  }
  // Tests of other suites in the same process convert with the default weights.
  void TearDown() override {
    IESetBlendVectorLevel(IEBlendVectorSupported());
    IELuminanceWeights = TIELuminanceWeights{};
  }
  // Every kernel level this processor runs, plain loops first.
  static std::vector<TIEBlendVectorLevel> Levels() {
    std::vector<TIEBlendVectorLevel> levels;
    for (int l = ievlPlain; l <= IEBlendVectorSupported(); ++l) levels.push_back(TIEBlendVectorLevel(l));
    return levels;
  }
};

Px Blend(int op, Px s, Px d, int row) {
  uint8_t sp[3], dp[3];
  Write(sp, s);
  Write(dp, d);
  IEBlendPixel(sp, dp, uint8_t(op), row);
  return Read(dp);
}

#define EXPECT_PX(actual, R, G, B) \
  do {                             \
    const Px a_ = (actual);        \
    EXPECT_EQ(a_.r, R) << "red";   \
    EXPECT_EQ(a_.g, G) << "green"; \
    EXPECT_EQ(a_.b, B) << "blue";  \
  } while (0)

TEST_F(BlendTest, DocumentedCases) {
  struct Case {
    int op;
    Px s, d;
    int row;
    Px want;
  };
  const Case cases[] = {
      {0, {30, 20, 10}, {1, 2, 3}, 0, {30, 20, 10}},
      {31, {30, 20, 10}, {1, 2, 3}, 0, {30, 2, 3}},
      {1, {100, 100, 100}, {200, 200, 200}, 0, {255, 255, 255}},
      {28, {100, 100, 100}, {200, 100, 0}, 0, {44, 0, 0}},
      {3, {0, 0, 0}, {77, 5, 255}, 0, {77, 5, 255}},
      // gray(layer) = 255 * 21 div 100 = 53, gray(destination) = 255 * 71 div 100 = 181.
      {38, {255, 0, 0}, {0, 255, 0}, 0, {181, 53, 53}},
      {39, {1, 2, 3}, {9, 8, 7}, 0, {9, 2, 3}},
      {43, {1, 2, 3}, {9, 8, 7}, 0, {9, 2, 0}},
      // Red 289 and green -24, blue -11 clamped; red -34 clamped, green 279 and blue 266 clamped.
      {40, {0, 0, 0}, {255, 255, 255}, 0, {255, 0, 0}},
      {40, {255, 255, 255}, {0, 0, 0}, 0, {0, 255, 255}},
      {41, {1, 2, 3}, {9, 8, 7}, 0, {1, 2, 3}},
      {41, {1, 2, 3}, {9, 8, 7}, 1, {9, 8, 7}},
      {42, {1, 2, 3}, {9, 8, 7}, 0, {9, 8, 7}},
      {42, {1, 2, 3}, {9, 8, 7}, 7, {1, 2, 3}},
      {18, {255, 255, 255}, {0, 9, 200}, 0, {255, 255, 255}},
      {19, {0, 0, 0}, {0, 9, 200}, 0, {0, 0, 0}},
      {21, {0, 9, 200}, {0, 0, 0}, 0, {0, 0, 0}},
      {27, {0, 9, 200}, {0, 0, 0}, 0, {0, 0, 0}},
      {44, {1, 2, 3}, {9, 8, 7}, 0, {9, 8, 7}},
      {255, {1, 2, 3}, {9, 8, 7}, 0, {9, 8, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("operation " + std::to_string(c.op) + " row " + std::to_string(c.row));
    EXPECT_PX(Blend(c.op, c.s, c.d, c.row), c.want.r, c.want.g, c.want.b);
  }
}

// Every operation on random pixel pairs against the formulas evaluated here.
TEST_F(BlendTest, EveryOperationMatchesItsFormula) {
  std::mt19937 rng(1234);
  std::uniform_int_distribution<int> byte(0, 255), row(0, 5000);
  for (int op = 0; op <= 45; ++op) {
    SCOPED_TRACE("operation " + std::to_string(op));
    int failures = 0;
    for (int i = 0; i < 3000 && failures < 5; ++i) {
      // Extremes are drawn often: the edge rules (S = 0, D = 255, ...) sit there.
      const auto pick = [&] {
        const int v = byte(rng);
        return v < 24 ? 0 : v > 231 ? 255 : byte(rng);
      };
      const Px s{pick(), pick(), pick()}, d{pick(), pick(), pick()};
      const int r = row(rng);
      const Px want = RefBlend(op, s, d, r), got = Blend(op, s, d, r);
      if (want.r != got.r || want.g != got.g || want.b != got.b) {
        ++failures;
        ADD_FAILURE() << "S=(" << s.r << "," << s.g << "," << s.b << ") D=(" << d.r << "," << d.g << "," << d.b
                      << ") row " << r << ": want (" << want.r << "," << want.g << "," << want.b << ") got (" << got.r
                      << "," << got.g << "," << got.b << ")";
      }
    }
  }
}

// Two of the six inputs over all their values, the others 0: among these sums
// is an exact decimal half (red' of destination red 195, green 125: 151.5),
// where only extended precision decides the rounding.
TEST_F(BlendTest, DuboisRoundsAsTheExtendedPrecisionSumDoes) {
  std::vector<uint8_t> layer(256 * 3), dest(256 * 3), want(256 * 3);
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (int a = 0; a < 6; ++a)
      for (int b = a + 1; b < 6; ++b)
        for (int x = 0; x < 256; ++x) {
          int in[6] = {};
          for (int y = 0; y < 256; ++y) {
            in[a] = x;
            in[b] = y;
            const Px d{in[0], in[1], in[2]}, s{in[3], in[4], in[5]};
            Write(&dest[size_t(y) * 3], d);
            Write(&layer[size_t(y) * 3], s);
            Write(&want[size_t(y) * 3], RefBlend(40, s, d, 0));
          }
          IEBlendRow(layer.data(), dest.data(), 256, 40, 0);
          ASSERT_EQ(dest, want) << "level " << int(level) << " inputs " << a << " = " << x << " and " << b
                                << " over 0..255";
        }
  }
}

TEST_F(BlendTest, GrayAnaglyphFollowsTheLibraryWeights) {
  IELuminanceWeights = TIELuminanceWeights{30, 59, 11};
  // (255 * 30) div 100 = 76 for the layer, (255 * 59) div 100 = 150 for the destination.
  EXPECT_PX(Blend(38, {255, 0, 0}, {0, 255, 0}, 0), 150, 76, 76);
}

// The row routine is a separate loop per operation: it must agree with the pixel routine.
TEST_F(BlendTest, RowAgreesWithPixelForEveryOperation) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int n = 257;
  std::vector<uint8_t> layer(n * 3), dest(n * 3);
  for (int op = 0; op <= 50; ++op) {
    for (int row : {0, 1, 6, 9}) {
      for (auto& v : layer) v = uint8_t(byte(rng));
      for (auto& v : dest) v = uint8_t(byte(rng));
      std::vector<uint8_t> byPixel = dest;
      for (int i = 0; i < n; ++i) IEBlendPixel(&layer[i * 3], &byPixel[i * 3], uint8_t(op), row);
      IEBlendRow(layer.data(), dest.data(), n, uint8_t(op), row);
      ASSERT_EQ(dest, byPixel) << "operation " << op << " row " << row;
    }
  }
}

// The stereo operations run as vector kernels over whole groups of pixels and
// per pixel over the rest: every width and start offset must give the pixel
// routine's bytes and leave the bytes around the row alone.
TEST_F(BlendTest, StereoRowsAgreeWithThePixelCodeAtEveryWidthAndOffset) {
  struct Weights {
    int32_t r, g, b;
  };
  // The gray kernels: 16-bit integers while every weight is a signed byte,
  // blue + green at most 128 and the sum at most 171 (the first four rows,
  // the third and fourth at those limits, white pixels reaching the largest
  // sums); float quotients past them (the next three, one step over each
  // limit); and the callers' own division beyond (a negative weight, and sums
  // too large for a float quotient to truncate as the integer one does).
  const Weights weights[] = {{21, 71, 8},  {30, 59, 11},  {43, 64, 64},   {127, 1, 43},         {0, 0, 0},
                             {44, 64, 64}, {43, 65, 64},  {128, 0, 0},    {-50, 140, 3}, {20000, 20000, 20001}};
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> uniform(0, 255);
  // Extremes are drawn often: the largest sums and the clamps sit there.
  const auto byte = [&](std::mt19937& g) {
    const int v = uniform(g);
    return v < 32 ? 0 : v > 223 ? 255 : uniform(g);
  };
  std::vector<int> widths;
  for (int w = 1; w <= 48; ++w) widths.push_back(w);
  for (int w : {63, 64, 65, 97, 255, 1000}) widths.push_back(w);
  constexpr int kGuard = 40;
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    ASSERT_EQ(IEBlendVectorLevel(), level);
    for (int op : {0, 38, 39, 40, 41, 42, 43})
      for (const Weights& wt : weights) {
        if (op != 38 && wt.r != 21) continue;
        IELuminanceWeights = TIELuminanceWeights{wt.r, wt.g, wt.b};
        for (int width : widths)
          for (int offset : {0, 1, 5}) {
            const size_t bytes = size_t(width) * 3;
            std::vector<uint8_t> layer(bytes + 2 * kGuard), dest(bytes + 2 * kGuard);
            for (auto& v : layer) v = uint8_t(byte(rng));
            for (auto& v : dest) v = uint8_t(byte(rng));
            std::vector<uint8_t> byPixel = dest;
            uint8_t* l = layer.data() + kGuard + offset;
            for (int i = 0; i < width; ++i)
              IEBlendPixel(l + i * 3, byPixel.data() + kGuard + offset + i * 3, uint8_t(op), 3);
            IEBlendRow(l, dest.data() + kGuard + offset, width, uint8_t(op), 3);
            ASSERT_EQ(dest, byPixel) << "level " << int(level) << " operation " << op << " width " << width
                                     << " offset " << offset << " weights " << wt.r << "," << wt.g << "," << wt.b;
          }
      }
  }
}

// Photo-sized rows of random pixels through the row routine against the
// matrix evaluated here in extended precision: millions of sums, among them
// many within a hair of a half.
TEST_F(BlendTest, DuboisRowOfManyPixelsMatchesTheExtendedPrecisionFormula) {
  std::mt19937 rng(2024);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int n = 3648;
  std::vector<uint8_t> layer(n * 3), dest(n * 3), want(n * 3);
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (int rowIndex = 0; rowIndex < 300; ++rowIndex) {
      for (auto& v : layer) v = uint8_t(byte(rng));
      for (auto& v : dest) v = uint8_t(byte(rng));
      for (int i = 0; i < n; ++i)
        Write(&want[size_t(i) * 3], RefBlend(40, Read(&layer[size_t(i) * 3]), Read(&dest[size_t(i) * 3]), 0));
      IEBlendRow(layer.data(), dest.data(), n, 40, 0);
      for (int i = 0; i < n; ++i)
        ASSERT_TRUE(std::equal(&dest[size_t(i) * 3], &dest[size_t(i) * 3 + 3], &want[size_t(i) * 3]))
            << "level " << int(level) << " row " << rowIndex << " pixel " << i;
    }
  }
}

// Pixels whose sums lie within 5e-4 of a half, where a kernel's inexact sum
// could round to the other side than the extended-precision one, and exact
// decimal halves among them, where only extended precision decides. Each
// coefficient is a whole number of 1e-8, so the exact sum is an integer count
// of 1e-8 here: five inputs are drawn and the sixth goes over all its values,
// keeping those that bring one channel's sum near a half.
TEST_F(BlendTest, DuboisSumsNearAHalfRoundAsTheExtendedPrecisionSumDoes) {
  const long double matrix[3][6] = {{0.4561L, 0.500484L, 0.176381L, -0.0434706L, -0.0879388L, -0.00155529L},
                                    {-0.0400822L, -0.0378246L, -0.0157589L, 0.378476L, 0.73364L, -0.0184503L},
                                    {-0.0152161L, -0.0205971L, -0.00546856L, -0.0721527L, -0.112961L, 1.2264L}};
  int64_t units[3][6];
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 6; ++k) units[o][k] = std::llround(matrix[o][k] * 100000000.0L);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<uint8_t> layer, dest;
  int ties = 0;
  // Keeps the pixel if channel o's sum lies near a half.
  const auto keep = [&](int o, const int (&in)[6]) {
    int64_t sum = 0;
    for (int k = 0; k < 6; ++k) sum += units[o][k] * in[k];
    const int64_t fromHalf = ((sum % 100000000) + 100000000) % 100000000 - 50000000;
    if (std::llabs(fromHalf) > 50000) return;
    ties += fromHalf == 0;
    dest.resize(dest.size() + 3);
    layer.resize(layer.size() + 3);
    Write(&dest[dest.size() - 3], {in[0], in[1], in[2]});
    Write(&layer[layer.size() - 3], {in[3], in[4], in[5]});
  };
  for (int draw = 0; draw < 60000; ++draw) {
    const int o = draw % 3, free = draw / 3 % 6;
    int in[6];
    for (int& v : in) v = byte(rng);
    for (int v = 0; v < 256; ++v) {
      in[free] = v;
      keep(o, in);
    }
  }
  // Exact halves are rare among such draws; with two inputs and the others 0
  // there are some.
  for (int o = 0; o < 3; ++o)
    for (int a = 0; a < 6; ++a)
      for (int b = a + 1; b < 6; ++b)
        for (int x = 1; x < 256; ++x)
          for (int y = 1; y < 256; ++y) {
            int in[6] = {};
            in[a] = x;
            in[b] = y;
            keep(o, in);
          }
  const size_t n = dest.size() / 3;
  ASSERT_GT(n, 10000u);
  ASSERT_GT(ties, 0);
  std::vector<uint8_t> want(dest.size());
  for (size_t i = 0; i < n; ++i) Write(&want[3 * i], RefBlend(40, Read(&layer[3 * i]), Read(&dest[3 * i]), 0));
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    std::vector<uint8_t> got = dest;
    IEBlendRow(layer.data(), got.data(), int32_t(n), 40, 0);
    for (size_t i = 0; i < n; ++i)
      ASSERT_TRUE(std::equal(&got[3 * i], &got[3 * i + 3], &want[3 * i]))
          << "level " << int(level) << " pixel " << i << " of " << n;
    // The same pixels as rows walked from the last, as a bottom-up picture is
    // drawn, where the kernels walk each row from its end.
    constexpr size_t kWidth = 1000;
    got = dest;
    for (size_t row = n / kWidth; row-- > 0;)
      IEBlendRow(&layer[3 * kWidth * row], &got[3 * kWidth * row], int32_t(kWidth), 40, 0);
    for (size_t i = 0; i < n / kWidth * kWidth; ++i)
      ASSERT_TRUE(std::equal(&got[3 * i], &got[3 * i + 3], &want[3 * i]))
          << "level " << int(level) << " rows walked down, pixel " << i;
  }
}

// Rows walked from the last to the first, as a bottom-up picture is drawn
// from its top: the kernels may then walk each row from its end, and must
// still give the pixel routine's bytes, the last partial group included, and
// leave the rows around alone (the rows a little apart, as padded rows are).
TEST_F(BlendTest, StereoRowsWalkedTowardsLowerAddressesAgreeWithThePixelCode) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int kRows = 24;
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (int op : {38, 39, 40, 43})
      for (int width : {1, 15, 16, 17, 47, 48, 49, 250, 3648})
        for (int pad : {0, 1}) {
          const size_t stride = size_t(width) * 3 + size_t(pad);
          std::vector<uint8_t> layer(stride * kRows), dest(stride * kRows);
          for (auto& v : layer) v = uint8_t(byte(rng));
          for (auto& v : dest) v = uint8_t(byte(rng));
          std::vector<uint8_t> byPixel = dest;
          for (int y = kRows - 1; y >= 0; --y) {
            for (int i = 0; i < width; ++i)
              IEBlendPixel(&layer[stride * size_t(y) + 3 * size_t(i)], &byPixel[stride * size_t(y) + 3 * size_t(i)],
                           uint8_t(op), y);
            IEBlendRow(&layer[stride * size_t(y)], &dest[stride * size_t(y)], width, uint8_t(op), y);
          }
          ASSERT_EQ(dest, byPixel) << "level " << int(level) << " operation " << op << " width " << width
                                   << " pad " << pad;
        }
  }
}

// The gray anaglyph over every pixel whose channels lie at either end of the
// range, against the formula evaluated here: the largest weighted sums (where
// an integer kernel's 16-bit sums or its division by 100 would first go
// wrong) and the smallest. The weights sit at the limits of the integer
// kernel and one step past them (the sum 172, where 61 * 254 + 64 * 255 + 47
// * 255 = 43799 is the first sum that a multiply-high division misses; blue +
// green 129; red 128).
TEST_F(BlendTest, GrayAnaglyphMatchesItsFormulaAtTheEndsOfTheRange) {
  struct Weights {
    int32_t r, g, b;
  };
  const Weights weights[] = {{21, 71, 8},  {43, 64, 64}, {127, 1, 43}, {0, 0, 0},
                             {61, 64, 47}, {43, 65, 64}, {128, 0, 0}, {-3, 100, 20}};
  std::vector<int> values;
  for (int v = 0; v < 16; ++v) values.push_back(v);
  for (int v = 240; v < 256; ++v) values.push_back(v);
  const size_t n = values.size() * values.size() * values.size();
  std::vector<uint8_t> layer(n * 3), dest, want(n * 3);
  size_t i = 0;
  for (int r : values)
    for (int g : values)
      for (int b : values) Write(&layer[3 * i++], {r, g, b});
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (const Weights& w : weights) {
      IELuminanceWeights = TIELuminanceWeights{w.r, w.g, w.b};
      const auto gray = [&](Px p) { return uint8_t((p.r * w.r + p.g * w.g + p.b * w.b) / 100); };
      // The destination is the layer reversed, so each pixel meets another.
      dest.assign(layer.size(), 0);
      for (size_t k = 0; k < n; ++k) {
        std::copy_n(&layer[3 * (n - 1 - k)], 3, &dest[3 * k]);
        const Px l = Read(&layer[3 * k]), d = Read(&dest[3 * k]);
        Write(&want[3 * k], {gray(d), gray(l), gray(l)});
      }
      IEBlendRow(layer.data(), dest.data(), int32_t(n), 38, 0);
      ASSERT_EQ(dest, want) << "level " << int(level) << " weights " << w.r << "," << w.g << "," << w.b;
    }
  }
}

// A row blended onto itself (the layer and the destination the same bytes)
// must read each layer pixel before its result is written, as the pixel
// routine does: wide rows, so that the vector kernels send some pixels to
// their exact code.
TEST_F(BlendTest, StereoRowsBlendedOntoThemselvesAgreeWithThePixelCode) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr int n = 20000;
  std::vector<uint8_t> row(size_t(n) * 3);
  for (TIEBlendVectorLevel level : Levels()) {
    IESetBlendVectorLevel(level);
    for (int op : {38, 39, 40, 43}) {
      for (auto& v : row) v = uint8_t(byte(rng));
      std::vector<uint8_t> byPixel = row;
      for (size_t i = 0; i < byPixel.size(); i += 3) IEBlendPixel(&byPixel[i], &byPixel[i], uint8_t(op), 0);
      IEBlendRow(row.data(), row.data(), n, uint8_t(op), 0);
      ASSERT_EQ(row, byPixel) << "level " << int(level) << " operation " << op;
    }
  }
}

}  // namespace
