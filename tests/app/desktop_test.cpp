// The main window as a user on a desktop meets it: the keys keep working after
// a toolbar click, the wheel zooms the picture under the mouse without a click
// first, and the dialogs belong to the window (owned, modal, no minimise or
// maximise), so that the window manager keeps them above it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/Main.h"
#include "imaging/view/voviderview.h"
#include "platform/display/headless.h"
#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "tests/support/testsupport.h"
#include "tests/support/viewer_driver.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarCustForm.h"
#include "ui/bars/customization/dxBarCustomCustomizationForm.h"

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

// Keys as a desktop delivers them, several in one batch (Shift, T and T's
// text together; AltGr; a dead key; text that comes after the key is up):
// each press types one character in every edit the window's dialogs offer.
struct TypedInto {
  display::HeadlessBackend* Screen = nullptr;
  std::vector<display::HeadlessBackend::NativeKeyEvent> Batch;
  std::string Text;  // what the focused edit held before Esc closed its dialog
  bool Read = false;
};

uintptr_t ReadAndCancel(void* context, uintptr_t, uintptr_t, uintptr_t id, uintptr_t) {
  auto* t = static_cast<TypedInto*>(context);
  win::KillTimer(nullptr, id);
  char text[128] = {};
  if (win::HWND focus = win::GetFocus()) win::GetWindowText(focus, text, sizeof text);
  t->Text = text;
  t->Read = true;
  t->Screen->Key(win::VK_ESCAPE);
  return 0;
}

// Runs inside the dialog's own loop, once it has the focus in its edit.
uintptr_t TypeIntoFocus(void* context, uintptr_t, uintptr_t, uintptr_t id, uintptr_t) {
  auto* t = static_cast<TypedInto*>(context);
  win::KillTimer(nullptr, id);
  if (win::HWND focus = win::GetFocus()) win::SetWindowText(focus, "");
  t->Screen->NativeKeys(t->Batch);
  // Timers come after every key waiting in the queue.
  win::SetTimerWithContext(nullptr, 0, 10, ReadAndCancel, t);
  return 0;
}

TEST_F(DesktopTest, EachKeyOfANativeBatchTypesOneCharacterInEveryEdit) {
  StartInFolder("[Default]\r\nFullScreenInfo=0\r\n");
  using E = display::HeadlessBackend::NativeKeyEvent;
  constexpr uint32_t kShift = 0xE1, kAltGr = 0xE6, kA = 0x04, kE = 0x08, kQ = 0x14, kT = 0x17, kSeven = 0x24,
                     kAcute = 0x2E;
  const auto press = [](uint32_t usage, char32_t ch = 0) { return E{E::Press, usage, ch, {}}; };
  const auto release = [](uint32_t usage) { return E{E::Release, usage, 0, {}}; };
  const auto text = [](const char* t) { return E{E::Text, 0, 0, t}; };
  TypedInto typed;
  typed.Screen = driver->Display();
  typed.Batch = {press(kShift), press(kT, 't'), text("T"), release(kShift), release(kT),
                 press(kE, 'e'), text("e"), release(kE),
                 press(kShift), press(kSeven, '7'), text("/"), release(kSeven), release(kShift),
                 E{E::Press, kAltGr, 0, {}, true}, press(kQ, 'q'), text("@"), release(kQ),
                 E{E::Release, kAltGr, 0, {}, true},
                 press(kAcute, U'\u00B4'), release(kAcute), press(kE, 'e'), text("\u00E9"), release(kE),
                 press(kA, 'a'), release(kA), text("a")};
  TdxBarCustomCustomizationForm* customize = nullptr;
  struct Row {
    const char* name;
    bool customizing;
    std::function<void()> open;
  };
  const Row rows[] = {
      {"go to", false, [&] { form->GoToImage(); }},
      {"file dialog", false, [&] { form->btnOpen->Click(); }},
      {"new toolbar", true, [&] { customize->aNewToolBar->Execute(); }},
      {"rename toolbar", true,
       [&] {
         // A toolbar of the user's own, chosen with a click in the dialog's list.
         form->dxBarManager1->AddBar()->SetCaption("Meine");
         driver->Pump();
         TListBox* bars = dynamic_cast<TdxBarCustomizationForm*>(customize)->lbBarsList;
         const int32_t row = bars->Items()->IndexOf("Meine");
         ASSERT_GE(row, 0);
         const TRect r = bars->ItemRect(row);
         const TPoint p = bars->ClientToScreen({r.Left + 20, (r.Top + r.Bottom) / 2});
         driver->Display()->MouseMove(p.X, p.Y);
         driver->Display()->Click(p.X, p.Y);
         driver->Pump();
         customize->aRenameToolBar->Execute();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    if (r.customizing && !customize) {
      form->dxBarManager1->SetCustomizing(true);
      driver->Pump();
      customize = ActiveCustomizationForm();
      ASSERT_NE(customize, nullptr);
    }
    typed.Read = false;
    bool armed = true;
    Screen->OnActiveFormChange = [&](TObject*) {
      TCustomForm* f = Screen->ActiveForm();
      if (!armed || !f || f == form || f == customize) return;
      armed = false;
      win::SetTimerWithContext(nullptr, 0, 10, TypeIntoFocus, &typed);
    };
    r.open();
    Screen->OnActiveFormChange = nullptr;
    driver->Pump();
    ASSERT_TRUE(typed.Read) << "the dialog was open";
    EXPECT_EQ(typed.Text, "Te/@\u00E9a");
  }
  if (customize) customize->Close();
  driver->Pump();
}

}  // namespace
