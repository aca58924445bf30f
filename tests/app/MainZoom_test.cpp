// The main window's zoom, fit and full screen, driven as the program runs on
// the headless display with a real camera picture (1824 x 1368, loaded at
// full size). The fit zoom is computed here from the view's client size and
// the picture's size; the window is sized so that it lies below the zoom
// steps under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Main.h"
#include "app/uConfig.h"
#include "i18n/siComp.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/statusbar/dxStatusBar.h"

namespace {

constexpr int32_t kScreenWidth = 1280, kScreenHeight = 1024;
// Pictures load at full size.
const std::string kSettings = "[Default]\r\nFastMode=0\r\n";

class MainZoomTest : public ::testing::Test {
protected:
  void TearDown() override { Stop(); }

  void Start(ViewerDriverOptions options = {}) {
    Stop();
    options.screen = {kScreenWidth, kScreenHeight};
    if (!options.settings) options.settings = kSettings;
    driver = std::make_unique<ViewerDriver>(std::move(options));
    form = driver->Main();
    ASSERT_NE(form, nullptr);
    view = form->VovidErView1;
  }
  void StartWithSettings(const std::string& body) {
    ViewerDriverOptions o;
    o.settings = kSettings + body;
    Start(std::move(o));
  }
  void Stop() {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (!driver) return;
    driver->Close();
    driver.reset();
    form = nullptr;
    view = nullptr;
  }
  void Pump() { driver->Pump(); }

  // A real stereo pair from a camera, opened as the viewer opens a file.
  void ShowPicture() {
    const std::filesystem::path file = testsupport::SharedDataDir() / "real" / "Panasonic-DMC-GX8.mpo";
    ASSERT_TRUE(driver->LoadImage(file)) << driver->MessageBoxes().back();
    ASSERT_TRUE(form->ShowsPicture());
    ASSERT_EQ(view->GetIEBitmap()->GetWidth(), 1824);
    ASSERT_EQ(view->GetIEBitmap()->GetHeight(), 1368);
  }
  // The zoom at which the whole picture fits the view: the smaller ratio.
  double FitZoom() {
    TIEBitmap* b = view->GetIEBitmap();
    return std::min(view->ClientWidth() * 100.0 / b->GetWidth(), view->ClientHeight() * 100.0 / b->GetHeight());
  }
  double Zoom() { return view->ZoomPercentX(); }
  // The view about 30 x 22 pixels: the picture's fit zoom then lies below 1.9 %.
  void MakeViewSmall() {
    form->SetClientWidth(30);
    Pump();
    form->SetClientHeight(form->ClientHeight() - view->ClientHeight() + 22);
    Pump();
  }
  // Sets the user-zoom flag the way a mouse zoom-in does.
  void MarkUserZoom() {
    double z = Zoom() * 2;
    form->VovidErView1ZoomIn(view, z);
  }
  // The full-screen box, answered once it shows: ticked or not, then OK.
  void AnswerInfoBoxes(bool tick) {
    boxes = 0;
    boxText.clear();
    checkCaption.clear();
    Screen->OnActiveFormChange = [this, tick](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      // A box is known by its window handle, which is never reused: the next
      // box may well be allocated where the last one was.
      if (!f || f == form || f->Handle() == lastBox || !f->FindComponent("CheckBox")) return;
      lastBox = f->Handle();
      ++boxes;
      auto* check = dynamic_cast<TCheckBox*>(f->FindComponent("CheckBox"));
      checkCaption = check->Caption();
      if (auto* text = dynamic_cast<TLabel*>(f->FindComponent("Message"))) boxText = text->Caption();
      // The click on the check box itself is the message box's own test's;
      // here the tick only has to reach the settings.
      check->SetChecked(tick);
      ClickCentre(dynamic_cast<TControl*>(f->FindComponent("OK")));
    };
  }
  void ClickCentre(TControl* c) {
    const TPoint p = c->ClientToScreen({c->Width() / 2, c->Height() / 2});
    driver->Display()->Click(p.X, p.Y);
  }
  win::NativeWindowState Native() {
    std::optional<win::NativeWindowState> st = driver->Display()->Native(form->Handle());
    EXPECT_TRUE(st.has_value());
    return st.value_or(win::NativeWindowState{});
  }

  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
  TVovidErView* view = nullptr;
  int boxes = 0;
  std::string boxText, checkCaption;
  win::HWND lastBox = nullptr;
};

// ---------------------------------------------------------------- zoom steps

TEST_F(MainZoomTest, ZoomStepsInAndOut) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  MakeViewSmall();
  const double fit = FitZoom();
  ASSERT_LT(fit, 1.9) << "the picture must fit below the lowest step";
  // start 0 stands for the fit zoom; expected 0 for the fit zoom.
  struct Row {
    double start;
    bool in;
    double expected;
    bool userZoom;
  };
  const Row rows[] = {
      {60, true, 75, true},     {100, true, 200, true},   {250, true, 350, true}, {75, true, 100, true},
      {33, true, 50, true},     {2, true, 5, true},       {1.9, true, 2, true},   {0, true, 2, true},
      {250, false, 150, true},  {200, false, 100, true},  {60, false, 50, true},  {100, false, 75, true},
      {5, false, 2, true},      {2, false, 2, true},
      // Below the lowest step a step out goes to the fit zoom, never up to 2 %.
      {1.9, false, 0, false},   {0, false, 0, false},
  };
  for (const Row& r : rows) {
    const double start = r.start == 0 ? fit : r.start;
    SCOPED_TRACE(std::to_string(start) + (r.in ? " in" : " out"));
    view->SetZoom(start);
    MarkUserZoom();
    if (r.start == 0) form->btnFitClick(nullptr);
    ASSERT_DOUBLE_EQ(Zoom(), start);
    form->ZoomStep(r.in);
    const double expected = r.expected == 0 ? fit : r.expected;
    EXPECT_NEAR(Zoom(), expected, 1e-9);
    EXPECT_NEAR(view->ZoomPercentY(), expected, 1e-9);
    EXPECT_EQ(form->UserZoom(), r.userZoom);
  }
}

// With a fit zoom of 40 %, a step out from 50 % lands on 40 % and refits on resize.
TEST_F(MainZoomTest, StepsOutStopAtTheFitZoom) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  const double fit = FitZoom();
  ASSERT_GT(fit, 33);
  ASSERT_LT(fit, 50);
  struct Row {
    double start;
    double expected;
    bool userZoom;
  };
  // The fit lies between the steps 33 and 50.
  const Row rows[] = {{100, 75, true}, {75, 50, true}, {60, 50, true}, {50, fit, false}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.start);
    view->SetZoom(r.start);
    MarkUserZoom();
    form->ZoomStep(false);
    EXPECT_NEAR(Zoom(), r.expected, 1e-9);
    EXPECT_EQ(form->UserZoom(), r.userZoom);
  }
  // Back at the fit zoom the flag is clear: a larger window refits.
  form->SetClientWidth(form->ClientWidth() + 200);
  form->SetClientHeight(form->ClientHeight() + 150);
  Pump();
  EXPECT_NEAR(Zoom(), FitZoom(), 1e-9);
  EXPECT_GT(Zoom(), fit);
}

TEST_F(MainZoomTest, StepsZoomAboutTheViewsCentre) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  const struct {
    double start;
    bool in;
  } rows[] = {{100, true}, {200, false}, {300, false}, {100, false}, {75, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.start);
    view->SetZoom(r.start);
    // The bitmap point (1100, 800) to the view's centre.
    const double f = r.start / 100;
    const int32_t cx = view->ClientWidth() / 2, cy = view->ClientHeight() / 2;
    view->ScrollTo(int32_t(1100 * f) - cx, int32_t(800 * f) - cy);
    ASSERT_NEAR(view->ClientToBitmapX(cx), 1100, 2 / f);
    ASSERT_NEAR(view->ClientToBitmapY(cy), 800, 2 / f);
    form->ZoomStep(r.in);
    ASSERT_NE(Zoom(), r.start);
    const double tolerance = 2 * 100 / std::min(r.start, Zoom());
    EXPECT_NEAR(view->ClientToBitmapX(cx), 1100, tolerance);
    EXPECT_NEAR(view->ClientToBitmapY(cy), 800, tolerance);
  }
}

TEST_F(MainZoomTest, FitAndOriginalSizeButtons) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  form->btnOriginalSize->PerformClick();
  EXPECT_DOUBLE_EQ(Zoom(), 100);
  MarkUserZoom();
  form->btnFit->PerformClick();
  EXPECT_NEAR(Zoom(), FitZoom(), 1e-9);
  EXPECT_FALSE(form->UserZoom());
}

// ---------------------------------------------------------------- resizing and the mouse

TEST_F(MainZoomTest, ResizingKeepsAUserZoomAndRefitsOtherwise) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  struct Row {
    const char* what;
    std::function<void()> zoom;
    int32_t dw, dh;
    std::function<double()> expected;
    bool userZoom;
  };
  const Row rows[] = {
      {"a zoom to 300 % stays", [&] { for (double z : {100.0, 200.0}) { view->SetZoom(z); } form->ZoomStep(true); },
       -300, -200, [] { return 300.0; }, true},
      {"after Fit it refits", [&] { form->btnFitClick(nullptr); }, -300, -200, [&] { return FitZoom(); }, false},
      {"after Fit it refits when growing", [&] { form->btnFitClick(nullptr); }, 250, 150, [&] { return FitZoom(); },
       false},
      // A user zoom that the larger window's fit overtakes is raised to it.
      {"a user zoom below the new fit", [&] {
         form->SetClientWidth(64);
         form->SetClientHeight(200);
         Pump();
         view->SetZoom(FitZoom() + 0.5);
         MarkUserZoom();
       },
       700, 500, [&] { return FitZoom(); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    form->SetClientWidth(954);
    form->SetClientHeight(646);
    Pump();
    r.zoom();
    form->SetClientWidth(form->ClientWidth() + r.dw);
    form->SetClientHeight(form->ClientHeight() + r.dh);
    Pump();
    EXPECT_NEAR(Zoom(), r.expected(), 1e-9);
    EXPECT_EQ(form->UserZoom(), r.userZoom);
  }
}

TEST_F(MainZoomTest, AWheelNotchAwayZoomsInAndTowardsStopsAtTheFit) {
  REQUIRE_SHARED_TESTDATA();
  Start();
  ShowPicture();
  const double fit = FitZoom();
  const TPoint centre = view->ClientToScreen({view->ClientWidth() / 2, view->ClientHeight() / 2});
  // The wheel turns for the window with the focus.
  view->SetFocus();
  driver->Display()->MouseMove(centre.X, centre.Y);
  driver->Display()->Wheel(120, centre.X, centre.Y);
  Pump();
  EXPECT_GT(Zoom(), fit);
  EXPECT_TRUE(form->UserZoom());
  // Towards the user, twice: never below the fit zoom, and the flag clears there.
  for (int i = 0; i < 2; ++i) {
    driver->Display()->Wheel(-120, centre.X, centre.Y);
    Pump();
  }
  EXPECT_NEAR(Zoom(), fit, 1e-9);
  EXPECT_FALSE(form->UserZoom());
}

TEST_F(MainZoomTest, WithoutAPictureTheZoomStays) {
  Start();
  ASSERT_FALSE(form->ShowsPicture());
  const TPoint centre = view->ClientToScreen({view->ClientWidth() / 2, view->ClientHeight() / 2});
  view->SetFocus();
  const std::function<void()> actions[] = {
      [&] { form->ZoomStep(true); },
      [&] { form->ZoomStep(false); },
      [&] { form->EnsureFitZoom(); },
      [&] { form->btnFitClick(nullptr); },
      [&] { form->btnOriginalSizeClick(nullptr); },
      [&] { driver->Display()->Wheel(120, centre.X, centre.Y); },
      [&] { driver->Display()->Wheel(-120, centre.X, centre.Y); },
      [&] {
        form->SetClientWidth(400);
        form->SetClientHeight(300);
      },
  };
  auto check = [&](const char* what) {
    const double zoomX = Zoom(), zoomY = view->ZoomPercentY();
    int i = 0;
    for (const auto& act : actions) {
      act();
      Pump();
      EXPECT_EQ(Zoom(), zoomX) << what << " " << i;
      EXPECT_EQ(view->ZoomPercentY(), zoomY) << what << " " << i;
      EXPECT_TRUE(std::isfinite(Zoom())) << what << " " << i;
      EXPECT_FALSE(form->UserZoom()) << what << " " << i;
      ++i;
    }
  };
  check("never loaded");
  // A picture that gave way to the 1 x 1 stand-in.
  if (testsupport::SharedDataDir().empty()) return;
  ShowPicture();
  form->SetClientWidth(954);
  form->SetClientHeight(646);
  Pump();
  view->MakeEmpty();
  view->Update();
  ASSERT_FALSE(form->ShowsPicture());
  check("emptied");
}

// ---------------------------------------------------------------- full screen

TEST_F(MainZoomTest, FullScreenCoversTheMonitorAndLeavingRestoresEverything) {
  REQUIRE_SHARED_TESTDATA();
  StartWithSettings("FullScreenInfo=1\r\n");
  ShowPicture();
  form->SetBounds(100, 80, 700, 500);
  Pump();
  ASSERT_NE(form->TaskbarList(), nullptr) << "the platform's taskbar stand-in answers; its answers are ignored";
  const TRect bounds = form->BoundsRect();
  const win::NativeWindowState before = Native();
  const TCursor cursor = view->Cursor();
  const TRect viewBounds = view->BoundsRect();
  EXPECT_FALSE(before.FullScreen);
  EXPECT_TRUE(before.Decorated);

  // Through the button, as the user does it.
  form->btnFullScreen->PerformClick();
  Pump();
  EXPECT_TRUE(form->FullScreen());
  EXPECT_TRUE(form->btnFullScreen->Down());
  const win::NativeWindowState full = Native();
  EXPECT_TRUE(full.FullScreen);
  EXPECT_FALSE(full.Decorated);
  EXPECT_TRUE(full.Visible);
  EXPECT_EQ(full.Bounds, win::RECT(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(form->BoundsRect(), TRect(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_EQ(form->BorderStyle(), bsNone);
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_FALSE(form->dxBarManager1Bar1->GetVisible());
  EXPECT_FALSE(form->dxBarManager1Bar2->GetVisible());
  EXPECT_FALSE(form->dxStatusBar1->Visible());
  // The view takes the whole monitor, fitted, without a cursor over it.
  EXPECT_EQ(view->BoundsRect(), TRect(0, 0, kScreenWidth, kScreenHeight));
  EXPECT_NEAR(Zoom(), FitZoom(), 1e-9);
  EXPECT_EQ(view->Cursor(), crNone);
  const TPoint inside = view->ClientToScreen({300, 200});
  driver->Display()->MouseMove(inside.X, inside.Y);
  Pump();
  EXPECT_EQ(win::GetCursor(), nullptr);
  EXPECT_EQ(view->PaintLockCount(), 0);

  form->btnFullScreen->PerformClick();
  Pump();
  EXPECT_FALSE(form->FullScreen());
  EXPECT_FALSE(form->btnFullScreen->Down());
  EXPECT_EQ(form->BoundsRect(), bounds);
  EXPECT_EQ(Native(), before);
  EXPECT_EQ(form->BorderStyle(), bsSizeable);
  EXPECT_EQ(form->WindowState(), wsNormal);
  EXPECT_TRUE(form->dxBarManager1Bar1->GetVisible());
  EXPECT_TRUE(form->dxBarManager1Bar2->GetVisible());
  EXPECT_TRUE(form->dxStatusBar1->Visible());
  EXPECT_EQ(view->BoundsRect(), viewBounds);
  EXPECT_EQ(view->Cursor(), cursor);
  EXPECT_NEAR(Zoom(), FitZoom(), 1e-9);
  const TPoint back = view->ClientToScreen({50, 50});
  driver->Display()->MouseMove(back.X, back.Y);
  Pump();
  EXPECT_NE(win::GetCursor(), nullptr);
  EXPECT_EQ(view->PaintLockCount(), 0);
}

// A maximized window comes back maximized over the same bounds.
TEST_F(MainZoomTest, AMaximizedWindowComesBackMaximized) {
  StartWithSettings("FullScreenInfo=1\r\n");
  const TRect normal = form->BoundsRect();
  form->SetWindowState(wsMaximized);
  Pump();
  const TRect maximized = form->BoundsRect();
  const win::NativeWindowState before = Native();
  ASSERT_NE(maximized, normal);
  form->SetFullScreen(true);
  Pump();
  EXPECT_TRUE(Native().FullScreen);
  EXPECT_EQ(form->BoundsRect(), TRect(0, 0, kScreenWidth, kScreenHeight));
  form->SetFullScreen(false);
  Pump();
  EXPECT_EQ(form->WindowState(), wsMaximized);
  EXPECT_EQ(form->BoundsRect(), maximized);
  EXPECT_EQ(Native(), before);
}

// Round trips through full screen, each making the window anew twice, leave
// the window where it was, and a maximized one still restores to the normal
// place and size it had before.
TEST_F(MainZoomTest, FullScreenRoundTripsKeepTheNormalPlaceAlsoOfAMaximizedWindow) {
  StartWithSettings("FullScreenInfo=1\r\n");
  form->SetBounds(130, 90, 640, 480);
  Pump();
  const TRect normal = form->BoundsRect();
  for (const bool maximized : {false, true}) {
    SCOPED_TRACE(maximized ? "maximized" : "normal");
    form->SetWindowState(maximized ? wsMaximized : wsNormal);
    Pump();
    const TRect before = form->BoundsRect();
    for (int trip = 0; trip < 2; ++trip) {
      form->SetFullScreen(true);
      Pump();
      form->SetFullScreen(false);
      Pump();
      EXPECT_EQ(form->BoundsRect(), before) << trip;
      EXPECT_EQ(form->WindowState(), maximized ? wsMaximized : wsNormal);
    }
    form->SetWindowState(wsNormal);
    Pump();
    EXPECT_EQ(form->BoundsRect(), normal);
  }
}

TEST_F(MainZoomTest, AUserZoomSurvivesFullScreenUnlessTheFitOvertakesIt) {
  REQUIRE_SHARED_TESTDATA();
  StartWithSettings("FullScreenInfo=1\r\n");
  ShowPicture();
  struct Row {
    double zoom;
    bool keptInFullScreen;
  };
  for (const Row r : {Row{300, true}, Row{0, false}}) {
    // 0: just above the window's fit zoom, below the full screen's.
    const double zoom = r.zoom ? r.zoom : FitZoom() + 1;
    SCOPED_TRACE(zoom);
    view->SetZoom(zoom);
    MarkUserZoom();
    form->SetFullScreen(true);
    Pump();
    if (r.keptInFullScreen) {
      EXPECT_DOUBLE_EQ(Zoom(), zoom);
      EXPECT_TRUE(form->UserZoom());
    } else {
      EXPECT_NEAR(Zoom(), FitZoom(), 1e-9);
      EXPECT_FALSE(form->UserZoom());
    }
    form->SetFullScreen(false);
    Pump();
    EXPECT_NEAR(Zoom(), r.keptInFullScreen ? zoom : FitZoom(), 1e-9);
  }
}

TEST_F(MainZoomTest, FullScreenTakesTheMonitorThatHoldsTheWindow) {
  REQUIRE_SHARED_TESTDATA();
  StartWithSettings("FullScreenInfo=1\r\n");
  ShowPicture();
  const win::MonitorArea primary{{0, 0, kScreenWidth, kScreenHeight}, {0, 0, kScreenWidth, kScreenHeight - 40}};
  const win::MonitorArea second{{kScreenWidth, 100, kScreenWidth + 1024, 868}, {kScreenWidth, 100, kScreenWidth + 1024, 868}};
  driver->Display()->SetMonitors({primary, second});
  Pump();
  form->SetBounds(kScreenWidth + 100, 200, 600, 400);
  Pump();
  const TRect bounds = form->BoundsRect();
  form->SetFullScreen(true);
  Pump();
  EXPECT_EQ(form->BoundsRect(), TRect(second.Bounds));
  const win::NativeWindowState full = Native();
  EXPECT_TRUE(full.FullScreen);
  EXPECT_EQ(full.Bounds, second.Bounds);
  EXPECT_EQ(view->BoundsRect(), TRect(0, 0, 1024, 768));
  form->SetFullScreen(false);
  Pump();
  EXPECT_EQ(form->BoundsRect(), bounds);

  // The second monitor goes away while the window covers it: the window
  // comes back whole on the one that is left.
  form->SetFullScreen(true);
  Pump();
  driver->Display()->SetMonitors({primary});
  Pump();
  form->SetFullScreen(false);
  Pump();
  const TRect r = form->BoundsRect();
  EXPECT_EQ(r.Width(), bounds.Width());
  EXPECT_EQ(r.Height(), bounds.Height());
  EXPECT_GE(r.Left, 0);
  EXPECT_GE(r.Top, 0);
  EXPECT_LE(r.Right, kScreenWidth);
  EXPECT_LE(r.Bottom, kScreenHeight - 40);
  EXPECT_TRUE(Native().Visible);
  EXPECT_FALSE(Native().FullScreen);
}

TEST_F(MainZoomTest, FullScreenWithoutAPicture) {
  StartWithSettings("FullScreenInfo=1\r\n");
  const TRect bounds = form->BoundsRect();
  const double zoom = Zoom();
  form->SetFullScreen(true);
  Pump();
  EXPECT_TRUE(Native().FullScreen);
  EXPECT_EQ(Zoom(), zoom);
  form->SetFullScreen(false);
  Pump();
  EXPECT_EQ(form->BoundsRect(), bounds);
  EXPECT_EQ(Zoom(), zoom);
  EXPECT_FALSE(form->UserZoom());
}

TEST_F(MainZoomTest, TheInformationBoxShowsUntilTicked) {
  struct Row {
    bool tick;
    int shown;
    const char* saved;
  };
  for (const Row r : {Row{true, 1, "1"}, Row{false, 2, "0"}}) {
    SCOPED_TRACE(r.tick);
    Start();
    AnswerInfoBoxes(r.tick);
    for (int i = 0; i < 2; ++i) {
      form->SetFullScreen(true);
      Pump();
      EXPECT_TRUE(Native().FullScreen);
      form->SetFullScreen(false);
      Pump();
    }
    EXPECT_EQ(boxes, r.shown);
    EXPECT_EQ(boxText, "Press ESC to exit the full screen mode.");
    EXPECT_EQ(checkCaption, "Do not show again");
    EXPECT_EQ(GetConfig()->ShowFullScreenInfo(), r.tick);
    driver->Close();
    const std::string file = testsupport::ReadFileBytes(driver->SettingsFile());
    EXPECT_NE(file.find(std::string("FullScreenInfo=") + r.saved), std::string::npos) << file;
    Stop();
  }
  // The tick is read back at the next start: no box.
  ViewerDriverOptions o;
  o.settings = "[Default]\r\nFullScreenInfo=1\r\n";
  Start(std::move(o));
  AnswerInfoBoxes(false);
  form->SetFullScreen(true);
  Pump();
  EXPECT_EQ(boxes, 0);
}

TEST_F(MainZoomTest, TheInformationBoxSpeaksTheLanguage) {
  ViewerDriverOptions o;
  o.env = {{"LANG", "de_DE.UTF-8"}};
  Start(std::move(o));
  ASSERT_EQ(form->siLangDispatcher1->ActiveLanguage(), 2);
  AnswerInfoBoxes(true);
  form->SetFullScreen(true);
  Pump();
  EXPECT_EQ(boxes, 1);
  EXPECT_EQ(boxText, "Der Vollbildmodus kann mit ESC verlassen werden.");
  EXPECT_EQ(checkCaption, "Diese Info nicht mehr anzeigen");
  EXPECT_TRUE(GetConfig()->ShowFullScreenInfo());
}

}  // namespace
