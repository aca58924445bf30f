#include "imaging/view/ievision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/win/winerror.h"
#include "platform/win/winuser.h"

namespace {

using Pt = std::pair<long double, long double>;

// The outlines as the shapes' definition gives them (x, y in 0..1 of the box).
const std::vector<Pt> kStar5 = {{0.5L, 0}, {0.62L, 0.36L}, {1, 0.36L}, {0.7L, 0.59L}, {0.81L, 0.95L}, {0.5L, 0.73L},
                                {0.19L, 0.95L}, {0.31L, 0.59L}, {0, 0.36L}, {0.39L, 0.36L}, {0.5L, 0}};
const std::vector<Pt> kStar6 = {{0.5L, 0},    {0.625L, 0.25L}, {0.9L, 0.25L},  {0.75L, 0.5L},  {0.9L, 0.75L},
                                {0.625L, 0.75L}, {0.5L, 1},    {0.375L, 0.75L}, {0.1L, 0.75L}, {0.25L, 0.5L},
                                {0.1L, 0.25L}, {0.375L, 0.25L}, {0.5L, 0}};
const std::vector<Pt> kArrow = {{0, 0}, {0.4L, 0}, {0.3L, 0.1L}, {1, 0.8L}, {0.8L, 1}, {0.1L, 0.3L}, {0, 0.4L}, {0, 0}};
const std::vector<Pt> kFeathered = {
    {0.85L, 1},     {0.8L, 0.95L},   {0.8L, 0.85L},   {0.775L, 0.825L}, {0.775L, 0.925L}, {0.725L, 0.875L},
    {0.725L, 0.775L}, {0.7L, 0.75L}, {0.7L, 0.85L},   {0.65L, 0.8L},    {0.65L, 0.7L},    {0.15L, 0.2L},
    {0.15L, 0.3L},  {0, 0.15L},      {0, 0},          {0.15L, 0},       {0.3L, 0.15L},    {0.2L, 0.15L},
    {0.7L, 0.65L},  {0.8L, 0.65L},   {0.85L, 0.7L},   {0.75L, 0.7L},    {0.775L, 0.725L}, {0.875L, 0.725L},
    {0.925L, 0.775L}, {0.825L, 0.775L}, {0.85L, 0.8L}, {0.95L, 0.8L},   {1, 0.85L},       {0.85L, 0.85L},
    {0.85L, 1}};
const std::vector<Pt> kBolt = {{1, 0.19L},     {0.61L, 0.01L}, {0.41L, 0.29L}, {0.49L, 0.31L},
                               {0.23L, 0.55L}, {0.33L, 0.6L},  {0, 1},         {0.51L, 0.69L},
                               {0.46L, 0.65L}, {0.78L, 0.45L}, {0.66L, 0.39L}, {1, 0.19L}};
const std::vector<Pt> kBurst = {
    {0.33L, 0},     {0.5L, 0.26L},  {0.62L, 0.11L}, {0.67L, 0.28L}, {0.99L, 0.1L},  {0.78L, 0.35L}, {1, 0.39L},
    {0.84L, 0.54L}, {0.99L, 0.66L}, {0.75L, 0.64L}, {0.78L, 0.81L}, {0.65L, 0.71L}, {0.61L, 1},     {0.51L, 0.69L},
    {0.38L, 0.89L}, {0.35L, 0.66L}, {0.17L, 0.83L}, {0.22L, 0.59L}, {0, 0.61L},     {0.19L, 0.48L}, {0.04L, 0.37L},
    {0.22L, 0.34L}, {0.16L, 0.2L},  {0.35L, 0.25L}, {0.33L, 0.01L}};

struct Region {
  explicit Region(win::HRGN h) : rgn(h) {}
  ~Region() {
    if (rgn) win::DeleteObject(rgn);
  }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;
  win::HRGN rgn;
};

// The vertices in pixels: mirrored, scaled by (size - 1), rounded half to even.
std::vector<std::pair<double, double>> Vertices(const std::vector<Pt>& outline, int x, int y, int w, int h, bool mx,
                                                bool my) {
  std::vector<std::pair<double, double>> v;
  for (auto [tx, ty] : outline) {
    if (mx) tx = 1 - tx;
    if (my) ty = 1 - ty;
    v.emplace_back(std::nearbyintl((w - 1) * tx) + x, std::nearbyintl((h - 1) * ty) + y);
  }
  v.push_back(v.front());  // a region's polygon closes itself
  return v;
}

int Winding(const std::vector<std::pair<double, double>>& v, double px, double py) {
  int wn = 0;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    auto [x0, y0] = v[i];
    auto [x1, y1] = v[i + 1];
    const double cross = (x1 - x0) * (py - y0) - (px - x0) * (y1 - y0);
    if (y0 <= py && y1 > py && cross > 0) ++wn;
    if (y0 > py && y1 <= py && cross < 0) --wn;
  }
  return wn;
}

double DistanceToOutline(const std::vector<std::pair<double, double>>& v, double px, double py) {
  double best = 1e9;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    auto [x0, y0] = v[i];
    auto [x1, y1] = v[i + 1];
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    best = std::min(best, std::hypot(px - (x0 + t * dx), py - (y0 + t * dy)));
  }
  return best;
}

struct PolygonCase {
  uint8_t shape;
  const std::vector<Pt>* outline;
  bool mirrorX, mirrorY;
  int x, y, w, h;  // the box the shape must fill, worked out from the box rules
};

// Every pixel centre further than 1.5 px from the outline lies in the region
// exactly when the outline winds round it: placement, scale and mirroring (2
// and 5 are point mirrors of each other) all show here.
TEST(ShapeRegion, PolygonsFollowTheirOutlinesMirroredAndPlaced) {
  const int bx = 7, by = 11, bw = 160, bh = 90;  // a box wider than high
  const int sq = 90, sx = bx + (bw - sq) / 2;    // its centred square
  const PolygonCase cases[] = {
      {0, &kStar5, false, false, sx, by, sq, sq},
      {1, &kStar6, false, false, sx, by, sq, sq},
      {2, &kArrow, false, false, sx, by, sq, sq},
      {3, &kArrow, true, false, sx, by, sq, sq},
      {4, &kArrow, false, true, sx, by, sq, sq},
      {5, &kArrow, true, true, sx, by, sq, sq},
      {6, &kBolt, false, false, sx, by, sq, sq},  // the bolt's width limited to the height
      {7, &kBolt, true, false, sx, by, sq, sq},
      {8, &kBurst, false, false, bx, by, bw, bh},  // the burst fills the whole box
      {9, &kBurst, true, true, bx, by, bw, bh},
      {11, &kFeathered, false, false, sx, by, sq, sq},
      {12, &kFeathered, true, false, sx, by, sq, sq},
      {13, &kFeathered, false, true, sx, by, sq, sq},
      {14, &kFeathered, true, true, sx, by, sq, sq},
      {128 + 3, &kArrow, true, false, sx, by, sq, sq},  // only the low 7 bits count
  };
  for (const PolygonCase& c : cases) {
    SCOPED_TRACE("shape " + std::to_string(c.shape));
    Region r(CreateShapeRegion(c.shape, bx, by, bw, bh));
    ASSERT_NE(r.rgn, nullptr);
    const auto v = Vertices(*c.outline, c.x, c.y, c.w, c.h, c.mirrorX, c.mirrorY);
    int inside = 0, outside = 0, wrong = 0;
    for (int y = by - 3; y < by + bh + 3; ++y)
      for (int x = bx - 3; x < bx + bw + 3; ++x) {
        const double px = x + 0.5, py = y + 0.5;
        if (DistanceToOutline(v, px, py) < 1.5) continue;
        const bool expected = Winding(v, px, py) != 0;
        (expected ? inside : outside)++;
        if (bool(win::PtInRegion(r.rgn, x, y)) != expected && ++wrong <= 3)
          ADD_FAILURE() << "pixel " << x << "," << y << (expected ? " should" : " should not") << " be in the region";
      }
    EXPECT_GT(inside, 100);
    EXPECT_GT(outside, 100);
  }
}

TEST(ShapeRegion, StarInAWideBoxSitsInTheCentredSquare) {
  Region r(CreateShapeRegion(0, 0, 0, 101, 51));
  win::RECT box{};
  win::GetRgnBox(r.rgn, &box);
  // The 51-pixel square starts 25 px in; the star's points reach x 0 and 1 of it.
  EXPECT_EQ(box.Left, 25);
  EXPECT_GE(box.Right, 75);
  EXPECT_LE(box.Right, 76);
  EXPECT_LE(box.Top, 1);  // the top point may hold no pixel centre
  EXPECT_TRUE(win::PtInRegion(r.rgn, 50, 20));
  EXPECT_FALSE(win::PtInRegion(r.rgn, 24, 18));
}

// In a 100 x 100 box the cross is 75 wide (12 px in), its bars 15 thick, the
// crossbar's top at Round(85 * 0.33) = 28.
TEST(ShapeRegion, CrossBarsInASquareBox) {
  Region r(CreateShapeRegion(10, 0, 0, 100, 100));
  win::RECT box{};
  win::GetRgnBox(r.rgn, &box);
  EXPECT_EQ(box.Left, 12);
  EXPECT_EQ(box.Right, 87);
  EXPECT_EQ(box.Top, 0);
  EXPECT_EQ(box.Bottom, 100);
  const struct {
    int x, y;
    bool in;
  } points[] = {
      {42, 0, true},   {41, 0, false},  {56, 99, true},  {57, 99, false},  // the upright: x 42..56
      {12, 28, true},  {12, 27, false}, {86, 42, true},  {86, 43, false},  // the crossbar: y 28..42
      {11, 30, false}, {87, 30, false}, {30, 50, false}, {70, 10, false},
  };
  for (const auto& p : points) EXPECT_EQ(bool(win::PtInRegion(r.rgn, p.x, p.y)), p.in) << p.x << "," << p.y;
}

TEST(ShapeRegion, HeartOfTwoLobesAndAPoint) {
  const int s = 80, d = s / 2, c = d + 2;
  Region r(CreateShapeRegion(15, 10, 0, 100, 80));  // the square starts at x 20
  const int x = 20;
  EXPECT_TRUE(win::PtInRegion(r.rgn, x + c / 2, c / 2));          // left lobe's centre
  EXPECT_TRUE(win::PtInRegion(r.rgn, x + s - c / 2, c / 2));      // right lobe's centre
  EXPECT_TRUE(win::PtInRegion(r.rgn, x + d, s - 4));              // just above the point
  EXPECT_FALSE(win::PtInRegion(r.rgn, x + d, 1));                 // the notch between the lobes
  EXPECT_FALSE(win::PtInRegion(r.rgn, x + 2, s - 2));             // bottom corners
  EXPECT_FALSE(win::PtInRegion(r.rgn, x + s - 2, s - 2));
  win::RECT box{};
  win::GetRgnBox(r.rgn, &box);
  EXPECT_GE(box.Left, x);
  EXPECT_LE(box.Right, x + s);
  EXPECT_LE(box.Bottom, s + 1);
}

TEST(ShapeRegion, UnknownShapesGiveNoRegion) {
  for (int shape : {16, 17, 100, 127, 255}) EXPECT_EQ(CreateShapeRegion(uint8_t(shape), 0, 0, 50, 50), nullptr) << shape;
  Region a(CreateShapeRegion(128, 0, 0, 50, 50));
  Region b(CreateShapeRegion(0, 0, 0, 50, 50));
  EXPECT_TRUE(win::EqualRgn(a.rgn, b.rgn));
}

// The transitions grow shapes from nothing: tiny and inverted boxes still give a region.
TEST(ShapeRegion, DegenerateBoxesGiveARegion) {
  const int sizes[][2] = {{0, 0}, {1, 1}, {2, 2}, {-5, 10}, {10, -5}, {-3, -3}, {0, 40}};
  for (int shape = 0; shape < 16; ++shape)
    for (const auto& size : sizes) {
      Region r(CreateShapeRegion(uint8_t(shape), 5, 5, size[0], size[1]));
      EXPECT_NE(r.rgn, nullptr) << "shape " << shape << " in " << size[0] << " x " << size[1];
    }
}

// A plug-in that hands out a counted library object.
struct FakeLibrary : win::IUnknown {
  int refs = 1;
  win::HRESULT QueryInterface(win::REFIID, void** out) override {
    *out = nullptr;
    return win::E_NOINTERFACE;
  }
  win::ULONG AddRef() override { return ++refs; }
  win::ULONG Release() override { return --refs; }
};
// Outlives the library's own reference, which is released when the program ends.
FakeLibrary& Fake() {
  static auto* fake = new FakeLibrary;
  return *fake;
}
int gCreateCalls = 0;
void FakeCreate(win::IUnknown** library) {
  ++gCreateCalls;
  EXPECT_EQ(*library, nullptr) << "the reference is cleared before the plug-in fills it";
  *library = &Fake();
}

TEST(VisionPlugin, MissingPluginLeavesNothingAndSaysNothing) {
  win::ScopedModuleTable table({});
  EXPECT_NO_THROW(IEVisionInitialize());
  EXPECT_EQ(IEVisionLibrary(), nullptr);
  IEVisionFinalize();
}

TEST(VisionPlugin, APluginsCreateExportFillsTheReference) {
  {
    // A plug-in without the export: loaded, but no object.
    win::ScopedModuleTable table({win::ModuleDefinition{IEVisionModuleName, {}}});
    IEVisionInitialize();
    EXPECT_EQ(IEVisionLibrary(), nullptr);
  }
  win::ScopedModuleTable table(
      {win::ModuleDefinition{IEVisionModuleName, {{IEVisionCreateExport, 0, reinterpret_cast<win::FARPROC>(&FakeCreate)}}}});
  IEVisionInitialize();
  EXPECT_EQ(gCreateCalls, 1);
  EXPECT_EQ(IEVisionLibrary(), &Fake());
  // A second start-up releases the first object before asking again.
  IEVisionInitialize();
  EXPECT_EQ(gCreateCalls, 2);
  EXPECT_EQ(Fake().refs, 0);
  EXPECT_EQ(IEVisionLibrary(), &Fake());
}

}  // namespace
