// The main window as a user on a desktop meets it: the keys keep working after
// a toolbar click, the wheel zooms the picture under the mouse without a click
// first, and the dialogs belong to the window (owned, modal, no minimise or
// maximise), so that the window manager keeps them above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/vcl/forms.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/dxBar.h"
#include "ui/bars/dxBarButtons.h"

namespace fs = std::filesystem;

namespace {

class DesktopTest : public ::testing::Test {
protected:
  void TearDown() override {
    if (Screen) Screen->OnActiveFormChange = nullptr;
    if (driver) driver->Close();
  }
  // Three copies of the stereo pair of tests/data in one folder, the first shown.
  void StartInFolder(const std::string& settings = "[Default]\r\nFullScreenInfo=1\r\n") {
    for (const char* name : {"a.mpo", "b.mpo", "c.mpo"})
      fs::copy_file(testsupport::DataFile("parallax_pair.mpo"), tmp / name);
    ViewerDriverOptions o;
    o.args = {(tmp / "a.mpo").string()};
    o.settings = settings;
    driver = std::make_unique<ViewerDriver>(std::move(o));
    form = driver->Main();
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(form->CurrentIndex(), 0);
  }
  void ClickAt(TPoint p) {
    driver->Display()->MouseMove(p.X, p.Y);
    driver->Display()->Click(p.X, p.Y);
    driver->Pump();
  }
  TPoint ViewCentre() {
    TVovidErView* v = form->VovidErView1;
    return v->ClientToScreen({v->ClientWidth() / 2, v->ClientHeight() / 2});
  }

  testsupport::TempDir tmp;
  std::unique_ptr<ViewerDriver> driver;
  TViewerMain* form = nullptr;
};

// A toolbar button does not take the keyboard from the window: after a click
// on any of them the window's keys still work, and the picture keeps its zoom.
TEST_F(DesktopTest, KeysStillWorkAfterAToolbarClick) {
  StartInFolder();
  struct Row {
    const char* name;
    TdxBar* bar;
    TdxBarButton* button;
  };
  const Row rows[] = {
      {"Next", form->dxBarManager1Bar2, form->btnNext},
      {"Previous", form->dxBarManager1Bar2, form->btnPrev},
      {"Fit", form->dxBarManager1Bar1, form->btnFit},
      {"Antialias", form->dxBarManager1Bar1, form->btnAntialias},
      {"2D", form->dxBarManager1Bar1, form->btn2D},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ClickAt(BarButtonCentre(r.bar, r.button));
    const int32_t index = form->CurrentIndex();
    const double zoom = form->VovidErView1->ZoomPercentX();
    driver->Display()->Key(index < 2 ? win::VK_RIGHT : win::VK_LEFT);
    driver->Pump();
    EXPECT_EQ(form->CurrentIndex(), index < 2 ? index + 1 : index - 1) << "the key reached the window";
    EXPECT_EQ(form->VovidErView1->ZoomPercentX(), zoom);
  }
}

// The wheel over the picture zooms it at once: after the window opened and
// after a toolbar click, without clicking the picture first.
TEST_F(DesktopTest, TheWheelZoomsThePictureUnderTheMouseWithoutAClick) {
  StartInFolder();
  ASSERT_TRUE(form->ShowsPicture());
  TVovidErView* view = form->VovidErView1;
  const TPoint centre = ViewCentre();
  auto wheelZooms = [&](const char* when) {
    const double before = view->ZoomPercentX();
    driver->Display()->MouseMove(centre.X, centre.Y);
    driver->Display()->Wheel(120, centre.X, centre.Y);
    driver->Pump();
    EXPECT_GT(view->ZoomPercentX(), before) << when;
  };
  wheelZooms("after opening");
  form->btnFit->PerformClick();
  ClickAt(BarButtonCentre(form->dxBarManager1Bar2, form->btnNext));
  wheelZooms("after a toolbar click");
}

// Every dialog the window opens is owned by it, modal while it runs, and has
// a dialog's frame.
TEST_F(DesktopTest, DialogsAreOwnedModalWindowsWithoutMinimiseOrMaximise) {
  StartInFolder("[Default]\r\nFullScreenInfo=0\r\n");
  struct Row {
    const char* name;
    std::function<void()> open;
    win::UINT closeKey;
  };
  const Row rows[] = {
      {"about box", [&] { form->btnAbout->Click(); }, win::VK_RETURN},
      {"go to", [&] { form->GoToImage(); }, win::VK_ESCAPE},
      {"open", [&] { form->btnOpen->Click(); }, win::VK_ESCAPE},
      {"full-screen information", [&] { form->SetFullScreen(true); }, win::VK_RETURN},
  };
  const win::HWND main = form->Handle();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    bool seen = false;
    win::NativeWindowState st;
    Screen->OnActiveFormChange = [&](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (seen || !f || f == form) return;
      seen = win::GetNativeWindowState(f->Handle(), st);
    };
    // The key waits in the queue for the dialog's own loop.
    driver->Display()->Key(r.closeKey);
    r.open();
    Screen->OnActiveFormChange = nullptr;
    driver->Pump();
    ASSERT_TRUE(seen);
    EXPECT_EQ(st.Owner, main);
    EXPECT_TRUE(st.Modal);
    EXPECT_TRUE(st.Decorated);
    EXPECT_TRUE(st.Dialog);
  }
}

}  // namespace
