// The measure hint's values and texts, and the drag shapes drawn on the
// control and erased again, read back from the window's pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "imaging/vector/ievect.h"
#include "tests/imaging/vector/vecttest.h"

namespace {

class MeasureTest : public vecttest::VectTest {
protected:
  TVovidErVect* Make(int32_t w = 200, int32_t h = 150) {
    TForm* form = MakeForm(Rect(0, 0, 400, 300), clBlack);
    view_ = new TVovidErVect(form);
    view_->SetBorderStyle(bsNone);
    view_->SetScrollBars(ssNone);
    view_->SetLegacyBitmap(false);
    view_->SetBackground(clBlack);
    view_->SetBounds(0, 0, 400, 300);
    view_->SetParent(form);
    form->Show();
    Pump();
    FillImage(view_, w, h, [](int32_t x, int32_t y) { return TRGB{uint8_t(x), uint8_t(y), uint8_t(x ^ y)}; });
    Pump();
    return view_;
  }
  // A closed rectangle polygon selection of w x h bitmap pixels at (x, y).
  void RectPolygon(int32_t x, int32_t y, int32_t w, int32_t h) {
    view_->ClearPolygon();
    view_->AddPoint(x, y);
    view_->AddPoint(x + w, y);
    view_->AddPoint(x + w, y + h);
    view_->AddPoint(x, y + h);
  }
  TVovidErVect* view_ = nullptr;
};

struct UnitCase {
  const char* name;
  TIEUnits unit;
  int32_t dpi;
  double scale;
  int32_t digits;
  const char* area;    // of a 10 x 20 rectangle
  const char* length;  // its perimeter
};

class MeasureUnitTest : public MeasureTest, public ::testing::WithParamInterface<UnitCase> {};

// The area is the shoelace sum (200 square pixels), the perimeter 60 pixels;
// at 254 dpi a pixel is 0.1 mm.
TEST_P(MeasureUnitTest, AreaAndLengthTexts) {
  const UnitCase& c = GetParam();
  Make();
  view_->SetDpi(c.dpi, c.dpi);
  view_->SetMUnit(c.unit);
  view_->SetMeasureScale(c.scale);
  view_->SetFloatDigits(c.digits);
  RectPolygon(10, 10, 10, 20);
  std::vector<std::pair<std::string, TIEVValType>> presented;
  view_->OnPresentMeasure = [&](TObject*, std::string& t, double, TIEVValType v) { presented.push_back({t, v}); };
  view_->ObjectInteract = IEVOI(oiMeasureArea);
  view_->ShowMeasureHint(50, 50);
  EXPECT_EQ(view_->MeasureHintText(), c.area);
  view_->HideMeasureHint();
  view_->ObjectInteract = IEVOI(oiMeasureLength);
  view_->ShowMeasureHint(50, 50);
  EXPECT_EQ(view_->MeasureHintText(), c.length);
  view_->HideMeasureHint();
  ASSERT_EQ(presented.size(), 2u);
  EXPECT_EQ(presented[0].second, ievtAREA);
  EXPECT_EQ(presented[1].second, ievtLENGTH);
}

INSTANTIATE_TEST_SUITE_P(
    Units, MeasureUnitTest,
    ::testing::Values(UnitCase{"Pixels", ieuPIXELS, 96, 1.0, 2, "200.00 pixels\xC2\xB2", "60.00 pixels"},
                      UnitCase{"Millimetres", ieuMILLIMETERS, 254, 1.0, 2, "2.00 mm\xC2\xB2", "6.00 mm"},
                      UnitCase{"ScaledMillimetres", ieuMILLIMETERS, 254, 3.0, 1, "18.0 mm\xC2\xB2", "18.0 mm"},
                      UnitCase{"Inches", ieuINCHES, 10, 1.0, 3, "2.000 inches\xC2\xB2", "6.000 inches"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MeasureTest, SubPolygonsAreClosedAtTheSeparator) {
  Make();
  // Two 10 x 10 squares, the second after a separator.
  RectPolygon(0, 0, 10, 10);
  view_->AddSeparator();
  view_->AddPoint(50, 50);
  view_->AddPoint(60, 50);
  view_->AddPoint(60, 60);
  view_->AddPoint(50, 60);
  EXPECT_DOUBLE_EQ(view_->MeasureSelectionArea(), 200);
  EXPECT_DOUBLE_EQ(view_->MeasurePolygonLength(0, 0), 80);
}

TEST_F(MeasureTest, WithoutAPolygonTheMasksSetPixelsAreCounted) {
  Make();
  view_->ClearPolygon();
  TIEMask& m = view_->SelectionMask();
  m.AllocateBits(200, 150, 1);
  int32_t set = 0;
  for (int32_t y = 5; y < 25; ++y)
    for (int32_t x = 5; x < 40; ++x)
      if ((x + y) % 3 == 0) {
        m.SetPixel(x, y, 1);
        ++set;
      }
  m.SetX1(5);
  m.SetY1(5);
  m.SetX2(39);
  m.SetY2(24);
  EXPECT_DOUBLE_EQ(view_->MeasureSelectionArea(), set);
  view_->SetDpi(254, 254);
  view_->SetMUnit(ieuMILLIMETERS);
  EXPECT_NEAR(view_->MeasureSelectionArea(), set * 0.01, 1e-9);
}

TEST_F(MeasureTest, AZeroShowsThePreviousValueAndHandlersMayChangeTheText) {
  Make();
  view_->ObjectInteract = IEVOI(oiMeasureArea);
  RectPolygon(10, 10, 10, 20);
  view_->ShowMeasureHint(40, 40);
  view_->HideMeasureHint();
  view_->ClearPolygon();
  view_->ShowMeasureHint(40, 40);
  EXPECT_EQ(view_->MeasureHintText(), "200.00 pixels\xC2\xB2");
  EXPECT_DOUBLE_EQ(view_->LastMeasure(), 200);
  view_->HideMeasureHint();
  view_->OnMeasureHint = [](TObject*, std::string& t, double v) { t = "area " + std::to_string(int(v)); };
  view_->ShowMeasureHint(40, 40);
  EXPECT_EQ(view_->MeasureHintText(), "area 200");
  view_->HideMeasureHint();
}

TEST_F(MeasureTest, TheLiveSegmentEndsAtTheMouseWhileThePolygonIsDrawn) {
  Make();
  view_->SetMouseInteract(IEMI(miSelectPolygon));
  // The view's image is centred: bitmap (0, 0) sits at the image offset.
  const int32_t ox = view_->ImageOffsetX(), oy = view_->ImageOffsetY();
  for (auto [x, y] : {std::pair{10, 10}, {40, 10}}) {
    backend_->MouseMove(ox + x, oy + y);
    backend_->Click(ox + x, oy + y);
    Pump();
    win::Sleep(win::GetDoubleClickTime() + 30);
  }
  ASSERT_TRUE(view_->PolygonInProgress());
  // 30 along the top, then 40 down to the mouse at (40, 50).
  EXPECT_DOUBLE_EQ(view_->MeasurePolygonLength(ox + 40, oy + 50), 70);
  view_->MeasureLiveSegment = false;
  EXPECT_DOUBLE_EQ(view_->MeasurePolygonLength(ox + 40, oy + 50), 30);
}

TEST_F(MeasureTest, TheHintBoxPutsBackWhatItCovered) {
  Make();
  view_->ObjectInteract = IEVOI(oiMeasureArea);
  RectPolygon(10, 10, 10, 20);
  const uint32_t before = Pixel(view_, 70, 70);
  view_->ShowMeasureHint(60, 60);
  ASSERT_TRUE(view_->MeasureHintShown());
  const TRect r = view_->MeasureHintRect();
  EXPECT_GT(r.Width(), 20);
  EXPECT_NE(Pixel(view_, 70, 70), before) << "the box covers the point";
  view_->HideMeasureHint();
  EXPECT_EQ(Pixel(view_, 70, 70), before);
  EXPECT_FALSE(view_->MeasureHintShown());
  // A repaint under the hint draws it again over the fresh picture, and
  // hiding it then gives back that fresh picture.
  backend_->MouseMove(60, 60);  // the mouse shows it
  Pump();
  ASSERT_TRUE(view_->MeasureHintShown());
  view_->Update();
  Pump();
  EXPECT_TRUE(view_->MeasureHintShown());
  EXPECT_NE(Pixel(view_, 70, 70), before);
  view_->HideMeasureHint();
  EXPECT_EQ(Pixel(view_, 70, 70), before);
  // Negative coordinates are taken as 0.
  view_->ShowMeasureHint(-30, -40);
  EXPECT_EQ(view_->MeasureHintRect().Left, 0);
  EXPECT_EQ(view_->MeasureHintRect().Top, 0);
  view_->HideMeasureHint();
}

TEST_F(MeasureTest, DragLengthEndsWithTheMeasuredValue) {
  Make();
  view_->ObjectInteract = IEVOI(oiDragLength);
  double ended = -1;
  view_->OnDragLenEnd = [&](TObject*, double v) { ended = v; };
  const int32_t ox = view_->ImageOffsetX(), oy = view_->ImageOffsetY();
  backend_->MouseMove(ox + 10, oy + 10);
  backend_->MouseDown(0, ox + 10, oy + 10);
  Pump();
  backend_->MouseMove(ox + 20, oy + 20);
  Pump();
  backend_->MouseMove(ox + 39, oy + 49);
  Pump();
  backend_->MouseUp(0, ox + 39, oy + 49);
  Pump();
  EXPECT_EQ(view_->ObjectsCount(), 0) << "a drag length makes no object";
  // (X - start + 1) in each direction: 30 and 40.
  EXPECT_DOUBLE_EQ(ended, 50);
}

// ---------------------------------------------------------------- drag drawing

class DragDrawTest : public MeasureTest, public ::testing::WithParamInterface<TPenMode> {};

TEST_P(DragDrawTest, DrawingThenErasingLeavesTheWindowAsItWas) {
  Make();
  view_->DragPen()->SetMode(GetParam());
  std::vector<uint32_t> before;
  // Every pixel of the area the box covers, from one copy of the surface.
  const auto sample = [&] {
    std::vector<uint32_t> s;
    win::HWND top = win::GetAncestor(view_->Handle(), win::GA_ROOT);
    win::SurfacePixels px;
    if (!win::CopyWindowSurface(top, px)) return s;
    for (int32_t y = 40; y <= 130; ++y)
      for (int32_t x = 40; x <= 160; ++x) s.push_back(px.At(x, y));
    return s;
  };
  before = sample();
  ASSERT_FALSE(before.empty());
  // Press and drag in box mode: the rubber box is drawn on the control.
  view_->ObjectInteract = IEVOI(oiPutBox);
  backend_->MouseMove(50, 50);
  backend_->MouseDown(0, 50, 50);
  Pump();
  backend_->MouseMove(100, 90);
  Pump();
  backend_->MouseMove(150, 120);
  Pump();
  std::vector<uint32_t> drawn = sample();
  EXPECT_NE(drawn, before) << "the rubber box shows";
  // With pmNot the erase draws the same box again; otherwise it copies the
  // back buffer over it.
  view_->DrawDragBox(true);
  const std::vector<uint32_t> after = sample();
  for (size_t i = 0; i < after.size() && i < before.size(); ++i)
    if (after[i] != before[i]) {
      ADD_FAILURE() << "pixel (" << 40 + i % 121 << ", " << 40 + i / 121 << ") " << std::hex << after[i] << " was "
                    << before[i] << " drawn " << drawn[i];
      break;
    }
  EXPECT_EQ(after, before);
  backend_->MouseUp(0, 150, 120);
  Pump();
}

INSTANTIATE_TEST_SUITE_P(PenModes, DragDrawTest, ::testing::Values(pmNot, pmCopy));

}  // namespace
