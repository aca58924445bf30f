// The one-pass draw of a fast-linear layer against the renderer's own road
// (RenderToTIEBitmap with rfFastLinear: resample the painted part, then draw
// it 1:1 by the operation): every byte of the destination the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "imaging/core/iebands.h"
#include "imaging/core/iebitmap.h"
#include "imaging/core/ieblend.h"
#include "imaging/core/ieblendvector.h"
#include "imaging/core/ieglobals.h"
#include "imaging/core/ieresample.h"
#include "imaging/view/iefastlinearlayer.h"
#include "imaging/view/voviderview.h"
#include "platform/vcl/graphics.h"
#include "tests/imaging/view/viewtest.h"

namespace {

void FillNoise(TIEBitmap& b, int32_t w, int32_t h, uint32_t seed) {
  ASSERT_TRUE(b.Allocate(w, h, ie24RGB));
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = static_cast<uint8_t*>(b.GetScanline(y));
    for (int32_t k = 0; k < w * 3; ++k) row[k] = uint8_t(rng());
  }
}

// Rows of a bitmap side by side with another's; the first differing pixels reported.
void ExpectSamePixels(TIEBitmap& got, TIEBitmap& want) {
  ASSERT_EQ(got.GetWidth(), want.GetWidth());
  ASSERT_EQ(got.GetHeight(), want.GetHeight());
  int32_t bad = 0;
  for (int32_t y = 0; y < got.GetHeight(); ++y) {
    const auto* g = static_cast<const uint8_t*>(got.GetScanline(y));
    const auto* w = static_cast<const uint8_t*>(want.GetScanline(y));
    for (int32_t x = 0; x < got.GetWidth(); ++x)
      if (std::memcmp(g + x * 3, w + x * 3, 3) != 0 && ++bad <= 5)
        ADD_FAILURE() << "pixel (" << x << ", " << y << "): got " << int(g[x * 3 + 2]) << "," << int(g[x * 3 + 1])
                      << "," << int(g[x * 3]) << " want " << int(w[x * 3 + 2]) << "," << int(w[x * 3 + 1]) << ","
                      << int(w[x * 3]);
  }
  EXPECT_EQ(bad, 0);
}

constexpr uint8_t kStereoOperations[] = {ieloCopy,          ieloAnaglyphGray,   ieloAnaglyphColor,
                                         ieloAnaglyphDubois, ieloInterlaceEven, ieloInterlaceOdd,
                                         ieloAnaglyphRedGreen};

class FastLinearLayerTest : public ::testing::Test {
protected:
  void TearDown() override {
    IESetRowBandCount(0);
    IESetBlendVectorLevel(IEBlendVectorSupported());
  }
};

struct DrawCase {
  const char* name;
  int32_t sw, sh;              // source
  int32_t W, H;                // destination
  int32_t x, y, dw, dh;        // destination rectangle
  int32_t sx, sy, ssw, ssh;    // source rectangle
  std::optional<TRect> update;  // inclusive
};

// Zoom below, above and across 1, odd sizes, rectangles cut by every edge
// of the destination and by an update area, a source part.
const DrawCase kCases[] = {
    {"reduced into the middle", 97, 61, 80, 50, 9, 6, 43, 27, 0, 0, 97, 61, {}},
    {"enlarged into the middle", 23, 17, 90, 70, 4, 3, 61, 45, 0, 0, 23, 17, {}},
    {"reduced across, enlarged down", 101, 9, 60, 40, 1, 2, 37, 33, 0, 0, 101, 9, {}},
    {"enlarged across, reduced down", 7, 93, 41, 50, 2, 1, 39, 31, 0, 0, 7, 93, {}},
    {"scrolled left and up, partly off", 97, 61, 50, 40, -17, -11, 61, 43, 0, 0, 97, 61, {}},
    {"past the right and bottom edges", 59, 47, 50, 40, 23, 19, 71, 57, 0, 0, 59, 47, {}},
    {"larger than the destination every way", 301, 203, 31, 29, -40, -33, 150, 101, 0, 0, 301, 203, {}},
    {"a part of the source", 97, 61, 70, 50, 3, 5, 45, 29, 11, 7, 71, 43, {}},
    {"cut by an update area", 97, 61, 80, 50, 9, 6, 43, 27, 0, 0, 97, 61, TRect(14, 11, 40, 25)},
    {"reduced by 2.53 and cut across", 380, 29, 160, 20, 3, 2, 150, 11, 0, 0, 380, 29, TRect(37, 0, 121, 19)},
    {"one column, one row wide", 17, 13, 40, 30, 5, 4, 1, 9, 0, 0, 17, 13, {}},
    {"a strip of a different size", 5, 61, 80, 50, 30, 6, 3, 27, 0, 0, 5, 61, {}},
    {"halved exactly", 64, 48, 40, 30, 4, 3, 32, 24, 0, 0, 64, 48, {}},
    // Boxes past the widest the vector road sums, and past the widest one word sums.
    {"boxes of some 350 pixels", 1403, 11, 20, 12, 1, 1, 4, 5, 0, 0, 1403, 11, {}},
    {"boxes of some 4150 pixels", 8301, 5, 6, 4, 0, 0, 2, 3, 0, 0, 8301, 5, {}},
    // Rows of boxes of 76 or 77 source rows, of boxes of two rows (each row
    // shared by two destination rows) and of one row enlarged across many:
    // the ring of resampled rows wraps at every width it takes, and a band
    // cut by an update area starts inside the source rows of its first box.
    {"boxes of some 77 rows", 29, 997, 30, 20, 2, 1, 11, 13, 0, 0, 29, 997, {}},
    {"boxes of two rows", 31, 80, 30, 50, 1, 1, 19, 40, 0, 0, 31, 80, {}},
    {"boxes of some 77 rows, cut", 29, 997, 30, 20, 2, 1, 11, 13, 0, 0, 29, 997, TRect(0, 4, 29, 9)},
    {"enlarged down by 23", 31, 3, 30, 70, 1, 0, 19, 69, 0, 0, 31, 3, TRect(0, 17, 29, 50)},
};

TEST_F(FastLinearLayerTest, GivesTheRenderersPixelsForEveryStereoOperationZoomAndClip) {
  for (const TIEBlendVectorLevel level : {ievlAvx2, ievlAvx512})
  for (const DrawCase& c : kCases)
    for (const uint8_t op : kStereoOperations)
      for (const int32_t bands : {0, 1, 3}) {
        SCOPED_TRACE(std::string(c.name) + ", operation " + std::to_string(op) + ", bands " + std::to_string(bands) +
                     ", vector level " + std::to_string(int(level)));
        IESetRowBandCount(bands);
        TIEBitmap src, got, want;
        FillNoise(src, c.sw, c.sh, 7);
        FillNoise(got, c.W, c.H, 11);
        FillNoise(want, c.W, c.H, 11);
        const TRect* update = c.update ? &*c.update : nullptr;
        // The renderer's plain kernels are the reference for the vector ones.
        IESetBlendVectorLevel(ievlPlain);
        src.RenderToTIEBitmap(want, nullptr, nullptr, nullptr, update, c.x, c.y, c.dw, c.dh, c.sx, c.sy, c.ssw, c.ssh,
                              true, false, 255, rfFastLinear, true, op);
        IESetBlendVectorLevel(level);
        ASSERT_TRUE(IEDrawFastLinearLayer(src, got, nullptr, update, c.x, c.y, c.dw, c.dh, c.sx, c.sy, c.ssw, c.ssh,
                                          true, 255, op));
        ExpectSamePixels(got, want);
      }
}

// The destination's rows handed in as a table are the rows drawn.
TEST_F(FastLinearLayerTest, DrawsThroughAHandedInRowTable) {
  TIEBitmap src, got, want;
  FillNoise(src, 97, 61, 3);
  FillNoise(got, 80, 50, 4);
  FillNoise(want, 80, 50, 4);
  std::vector<uint8_t*> rows(50);
  for (int32_t y = 0; y < 50; ++y) rows[size_t(y)] = static_cast<uint8_t*>(got.GetScanline(y));
  src.RenderToTIEBitmap(want, nullptr, nullptr, nullptr, nullptr, -5, 2, 70, 44, 0, 0, 97, 61, true, false, 255,
                        rfFastLinear, true, ieloAnaglyphDubois);
  ASSERT_TRUE(IEDrawFastLinearLayer(src, got, &rows, nullptr, -5, 2, 70, 44, 0, 0, 97, 61, true, 255,
                                    ieloAnaglyphDubois));
  ExpectSamePixels(got, want);
}

// Rows the handed-in table leaves out are skipped, runs of them longer than
// the rows one destination row reads included: the rows after a gap read
// the source rows of their own boxes.
TEST_F(FastLinearLayerTest, SkipsTheRowsTheRowTableLeavesOut) {
  for (const int32_t bands : {0, 1}) {
    SCOPED_TRACE("bands " + std::to_string(bands));
    IESetRowBandCount(bands);
    TIEBitmap src, got, want;
    FillNoise(src, 41, 601, 8);
    FillNoise(got, 30, 40, 9);
    FillNoise(want, 30, 40, 9);
    std::vector<uint8_t*> rows(40);
    for (int32_t y = 0; y < 40; ++y)
      if (y % 7 < 4) rows[size_t(y)] = static_cast<uint8_t*>(got.GetScanline(y));
    src.RenderToTIEBitmap(want, nullptr, nullptr, nullptr, nullptr, 2, 0, 25, 37, 0, 0, 41, 601, true, false, 255,
                          rfFastLinear, true, ieloAnaglyphColor);
    // The rows left out keep what they held.
    TIEBitmap before;
    FillNoise(before, 30, 40, 9);
    for (int32_t y = 0; y < 40; ++y)
      if (!rows[size_t(y)])
        std::memcpy(want.GetScanline(y), before.GetScanline(y), size_t(want.GetRowLen()));
    ASSERT_TRUE(IEDrawFastLinearLayer(src, got, &rows, nullptr, 2, 0, 25, 37, 0, 0, 41, 601, true, 255,
                                      ieloAnaglyphColor));
    ExpectSamePixels(got, want);
  }
}

// An alpha channel that is all opaque draws as none; one with a transparent
// pixel, a transparency, a display adjustment, equal sizes and a source
// rectangle past the source are the renderer's: declined, nothing touched.
TEST_F(FastLinearLayerTest, TakesOpaqueAlphaAndDeclinesWhatTheRendererDrawsOtherwise) {
  TIEBitmap src, got, want;
  FillNoise(src, 97, 61, 5);
  src.GetAlphaChannel()->Fill(255);
  src.GetAlphaChannel()->SetFullyOpaque(true);
  FillNoise(got, 80, 50, 6);
  FillNoise(want, 80, 50, 6);
  src.RenderToTIEBitmap(want, nullptr, nullptr, nullptr, nullptr, 3, 4, 50, 33, 0, 0, 97, 61, true, false, 255,
                        rfFastLinear, true, ieloAnaglyphColor);
  ASSERT_TRUE(IEDrawFastLinearLayer(src, got, nullptr, nullptr, 3, 4, 50, 33, 0, 0, 97, 61, true, 255,
                                    ieloAnaglyphColor));
  ExpectSamePixels(got, want);

  TIEBitmap before;
  FillNoise(before, 80, 50, 6);
  FillNoise(got, 80, 50, 6);
  const auto declined = [&](const char* why, int32_t dw, int32_t dh, int32_t sx, int32_t transparency) {
    SCOPED_TRACE(why);
    EXPECT_FALSE(IEDrawFastLinearLayer(src, got, nullptr, nullptr, 3, 4, dw, dh, sx, 0, 97, 61, true, transparency,
                                       ieloAnaglyphColor));
    ExpectSamePixels(got, before);
  };
  declined("equal sizes", 97, 61, 0, 255);
  declined("a source rectangle past the source", 50, 33, 10, 255);
  declined("a transparency", 50, 33, 0, 200);
  static_cast<uint8_t*>(src.GetAlphaChannel()->GetScanline(1))[1] = 0;
  src.GetAlphaChannel()->SetFullyOpaque(false);
  declined("a transparent pixel", 50, 33, 0, 255);
  src.RemoveAlphaChannel(false, 0);
  src.SetDisplayContrast(20);
  declined("a display adjustment", 50, 33, 0, 255);
}

// ---- in the view ----

class FastLinearViewTest : public viewtest::ViewTest {
protected:
  void SetUp() override {
    ViewTest::SetUp();
    IELuminanceWeights = TIELuminanceWeights{};
  }
};

// The viewer's layout (two pictures shifted apart, black strips of another
// size at the edges), painted by the view with and without antialias, at
// zooms below, at and above 1 and scrolled so that the pictures are partly
// off screen: the view's layers over a noise destination against the
// renderer drawing each layer where the view placed it.
TEST_F(FastLinearViewTest, TheViewersLayoutDrawsAsTheRendererDrawsEachLayer) {
  TVovidErView* const view = MakeView(96, 71, ssNone, 0, 0);
  const int32_t w = 83, h = 57, e = 9;
  for (int32_t i = 0; i < 4; ++i)
    if (i > 0) view->AddLayer();
  FillNoise(*view->GetLayer(0)->Bitmap, w, h, 21);
  FillNoise(*view->GetLayer(1)->Bitmap, w, h, 22);
  FillNoise(*view->GetLayer(2)->Bitmap, e, h, 23);
  FillNoise(*view->GetLayer(3)->Bitmap, e, h, 24);
  view->GetLayer(0)->PosX = -e / 2;
  view->GetLayer(1)->PosX = e / 2;
  view->GetLayer(2)->PosX = -e / 2 - 1;
  view->GetLayer(3)->PosX = w - e / 2;
  struct Zoom {
    const char* name;
    double zoom;
    int32_t scrollX, scrollY;
  };
  const Zoom zooms[] = {{"below 1", 61.3, 0, 0}, {"at 1", 100, 0, 0}, {"above 1", 173, 0, 0},
                        {"above 1, scrolled", 211, 37, 23}, {"below 1, odd", 47, 0, 0}};
  for (const TResampleFilter filter : {rfFastLinear, rfNone})
    for (const Zoom& z : zooms)
      for (const uint8_t op : kStereoOperations) {
        SCOPED_TRACE(std::string(z.name) + ", operation " + std::to_string(op) +
                     (filter == rfNone ? ", no antialias" : ", antialias"));
        view->SetZoomFilter(filter);
        view->GetLayer(1)->Operation = op;
        view->SetZoom(z.zoom);
        view->ScrollTo(z.scrollX, z.scrollY);
        view->Update();
        Pump();
        TIEBitmap got, want;
        FillNoise(got, 96, 71, 31);
        FillNoise(want, 96, 71, 31);
        view->RenderLayers(got, nullptr, nullptr, false, false);
        bool partlyOff = false;
        for (int32_t i = 0; i < view->GetLayerCount(); ++i) {
          TIELayer& L = *view->GetLayer(i);
          const TIEDrawRect& d = L.DrawDestRect;
          const TIEDrawRect& s = L.DrawSourceRect;
          partlyOff = partlyOff || d.X < 0 || d.Y < 0;
          L.Bitmap->RenderToTIEBitmap(want, nullptr, nullptr, nullptr, nullptr, d.X, d.Y, d.Width, d.Height, s.X, s.Y,
                                      s.Width, s.Height, true, false, L.Transparency, filter, true, L.Operation);
        }
        if (z.scrollX > 0) EXPECT_TRUE(partlyOff);
        ExpectSamePixels(got, want);
      }
}

}  // namespace
