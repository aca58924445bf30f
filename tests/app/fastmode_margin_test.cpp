// Fast mode decodes a large stereo pair at a fraction of its size; the view
// then shows it fitted or zoomed with a black margin around it, and nothing
// of the pictures may appear in that margin: on the screen, the columns and
// rows that hold anything but black are one unbroken band each.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/ielayers.h"
#include "imaging/view/voviderview.h"
#include "tests/app/mpo_builder.h"
#include "tests/support/jpeg_oracle.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"

namespace fs = std::filesystem;
using testsupport::Raster;

namespace {

// Never black, so that every column and row of a picture shows as one.
Raster Bright(int32_t w, int32_t h, int32_t seed) {
  Raster r{w, h, 3, std::vector<uint8_t>(size_t(w) * size_t(h) * 3)};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = r.At(x, y);
      p[0] = uint8_t(96 + (x / 16 + seed * 37) % 128);
      p[1] = uint8_t(96 + (y / 16 + seed * 11) % 128);
      p[2] = uint8_t(96 + ((x + y) / 32) % 128);
    }
  return r;
}

// A 6000 x 4000 pair as a camera makes it, the right picture parallax
// thousandths of a percent of the width to the side.
std::string LargePair(int32_t parallax) {
  static const std::vector<std::string> bodies = [] {
    std::vector<std::string> b;
    for (int i = 0; i < 2; ++i)
      b.push_back(mpob::BodyOf(testsupport::Cjpeg(Bright(6000, 4000, i), {"-quality", "80"})));
    return b;
  }();
  mpob::MpoLayout s = mpob::FujiPair(parallax, parallax);
  for (size_t i = 0; i < 2; ++i) s.pictures[i].body = bodies[i];
  return mpob::BuildMpo(s);
}

// The first and last index of the entries that are set, and whether all
// between them are.
struct Band {
  int32_t first = -1, last = -1;
  bool unbroken = true;
};
Band BandOf(const std::vector<bool>& set) {
  Band b;
  for (int32_t i = 0; i < int32_t(set.size()); ++i) {
    if (!set[size_t(i)]) continue;
    if (b.first < 0)
      b.first = i;
    else if (b.last != i - 1)
      b.unbroken = false;
    b.last = i;
  }
  return b;
}

class FastModeMarginTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!testsupport::HaveJpegTools()) GTEST_SKIP() << "cjpeg is needed for the fixture";
  }
  void TearDown() override {
    if (driver) driver->Close();
  }
  testsupport::TempDir tmp;
  std::unique_ptr<ViewerDriver> driver;
};

// The parallaxes, screens and window sizes below put the edge of the right
// picture and of the black strip over it, both beyond the left picture, on
// the same screen column at some zoom, where the strip's end showed one
// column of the picture.
TEST_F(FastModeMarginTest, NothingButBlackBesideThePicture) {
  const struct Case {
    int32_t parallax;  // thousandths of a percent
    win::SIZE screen;
    const char* settings;
  } cases[] = {
      {1700, {1280, 1024}, "Antialias=0\r\n"},
      {1700, {1920, 1080}, "Antialias=1\r\n"},
      {-2300, {1280, 1024}, "Antialias=1\r\n"},
      {3100, {1024, 768}, "Antialias=0\r\nViewMode=0\r\n"},
  };
  const win::SIZE windows[] = {{777, 555}, {1000, 700}, {1111, 999}};
  for (const Case& c : cases) {
    SCOPED_TRACE("parallax " + std::to_string(c.parallax) + ", screen " + std::to_string(c.screen.cx) + " x " +
                 std::to_string(c.screen.cy) + ", " + c.settings);
    const fs::path file = tmp.Write("large.mpo", LargePair(c.parallax));
    if (driver) driver->Close();
    ViewerDriverOptions o;
    o.args = {file.string()};
    o.screen = c.screen;
    o.settings = std::string("[Default]\r\nFastMode=1\r\n") + c.settings;
    driver = std::make_unique<ViewerDriver>(std::move(o));
    TViewerMain* form = driver->Main();
    ASSERT_NE(form, nullptr);
    TVovidErView* v = form->VovidErView1;
    ASSERT_EQ(v->GetLayerCount(), 4) << "a pair with its two strips";
    // Decoded at half or a quarter of its size.
    ASSERT_LT(v->GetLayer(0)->Bitmap->GetWidth(), 6000);
    for (const win::SIZE& size : windows) {
      form->SetBounds(0, 0, size.cx, size.cy);
      form->btnFitClick(nullptr);
      // Fitted, then two zoom steps in.
      for (int step = 0; step < 3; ++step) {
        if (step > 0) form->ZoomStep(true);
        driver->Pump();
        SCOPED_TRACE("window " + std::to_string(size.cx) + " x " + std::to_string(size.cy) + ", zoom " +
                     std::to_string(v->ZoomPercentX()));
        const win::SurfacePixels px = driver->WindowPixels();
        const TPoint origin = v->ClientToScreen({0, 0});
        const int32_t ox = origin.X - form->Left(), oy = origin.Y - form->Top();
        const int32_t w = v->ClientWidth(), h = v->ClientHeight();
        ASSERT_TRUE(ox >= 0 && oy >= 0 && ox + w <= px.Width && oy + h <= px.Height);
        std::vector<bool> columns(size_t(w), false), rows(size_t(h), false);
        for (int32_t y = 0; y < h; ++y)
          for (int32_t x = 0; x < w; ++x)
            if (px.At(ox + x, oy + y) != 0) columns[size_t(x)] = rows[size_t(y)] = true;
        const Band across = BandOf(columns), down = BandOf(rows);
        ASSERT_GE(across.first, 0) << "the view shows no picture";
        EXPECT_TRUE(across.unbroken) << "picture in the margin: columns " << across.first << " to " << across.last
                                     << " are not all picture";
        EXPECT_TRUE(down.unbroken) << "picture in the margin: rows " << down.first << " to " << down.last
                                   << " are not all picture";
      }
    }
  }
}

}  // namespace
