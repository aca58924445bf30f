// The viewer's two toolbars end to end on the headless display: the form's
// description read through the filer, the bars docked side by side in the
// top edge dock, the form's keys pressing the view-mode buttons, and full
// screen's hiding and showing of both bars. Every length is worked out here
// from the glyph size, the painter's button border, separator and bar margins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/win/backend.h"
#include "platform/rtl/scopeexit.h"
#include "tests/platform/vcl/controls_test.h"
#include "tests/ui/bars/office11_painter_doubles.h"
#include "tests/ui/bars/screen_input.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "tests/ui/bars/viewer_bars_form.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/customization/dxBarQuickCustomization.h"
#include "ui/bars/windows/dxBarToolbarControl.h"

namespace bartest {
namespace {

class ViewerBarsTest : public vcltest::VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    Open();
  }
  void TearDown() override {
    form.reset();
    VclTest::TearDown();
  }
  // A fresh window, shown.
  void Open() {
    form.reset();
    form = TViewerBarsForm::Create();
    form->Show();
    Pump();
  }

  TdxBar* General() { return form->dxBarManager1Bar1; }
  TdxBar* Navigation() { return form->dxBarManager1Bar2; }
  TdxDockControl* TopDock() { return form->dxBarManager1->Bars()->EdgeDock(dsTop); }
  static TdxBarControl* Window(TdxBar* ABar) { return dynamic_cast<TdxBarControl*>(ABar->GetControl()); }
  static TdxBarItemLink* LinkOf(TdxBar* ABar, TdxBarItem* AItem) {
    TdxBarItemLinks* links = ABar->GetItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
      if (links->GetItem(i)->GetItem() == AItem) return links->GetItem(i);
    return nullptr;
  }
  std::vector<TdxBarButton*> ModeButtons() {
    return {form->btn2D,          form->btn3DGray,    form->btn3DColor,   form->btn3DDubois,
            form->btn3DInterlace, form->btnLeftImage, form->btn3DRedGreen};
  }
  std::string DownModes() {
    std::string s;
    for (TdxBarButton* b : ModeButtons()) s += b->Down() ? '1' : '0';
    return s;
  }

  std::unique_ptr<TViewerBarsForm> form;
};

// ---------------------------------------------------------------- the description

TEST_F(ViewerBarsTest, TheDescriptionGivesTheSixteenButtonsAndTheTwoBars) {
  TdxBarManager* m = form->dxBarManager1;
  EXPECT_EQ(m->Style(), bmsOffice11);
  EXPECT_EQ(m->Images(), form->ImageList1);
  const TShiftState ctrl{ssCtrl};
  struct Row {
    TdxBarButton* TViewerBarsForm::*Button;
    const char* Caption;
    const char* Hint;
    TShortCut Keys;
    TdxBarButtonStyle Style;
    int32_t Group;
    bool Down;
  } rows[] = {
      {&TViewerBarsForm::btnOpen, "Open...", "Open", ShortCut('O', ctrl), bsDefault, 0, false},
      {&TViewerBarsForm::btnFit, "Fit", "Fit", ShortCut('0', ctrl), bsDefault, 0, false},
      {&TViewerBarsForm::btnOriginalSize, "Actual Size", "Actual Size", ShortCut('0', {ssCtrl, ssAlt}), bsDefault,
       0, false},
      {&TViewerBarsForm::btnFullScreen, "Full Screen", "Full Screen", scNone, bsChecked, 0, false},
      {&TViewerBarsForm::btn2D, "2D", "2D", ShortCut('1', ctrl), bsChecked, 1, false},
      {&TViewerBarsForm::btn3DGray, "3D Grayscale", "3D Grayscale", ShortCut('2', ctrl), bsChecked, 1, false},
      {&TViewerBarsForm::btn3DColor, "3D Color", "3D Color", ShortCut('3', ctrl), bsChecked, 1, true},
      {&TViewerBarsForm::btn3DDubois, "3D Color Dubois", "3D Color Dubois", ShortCut('4', ctrl), bsChecked, 1, false},
      {&TViewerBarsForm::btn3DInterlace, "Interlaced", "Interlace", ShortCut('5', ctrl), bsChecked, 1, false},
      {&TViewerBarsForm::btnLeftImage, "Left Image", "Left Image", ShortCut('6', ctrl), bsChecked, 1, false},
      {&TViewerBarsForm::btn3DRedGreen, "3D GrayScale Red/Green", "3D GrayScale Red/Green", ShortCut('7', ctrl),
       bsChecked, 1, false},
      {&TViewerBarsForm::btnFastMode, "Load Images in low resolution (faster)",
       "Load Images in low resolution (faster)", scNone, bsChecked, 0, true},
      {&TViewerBarsForm::btnAntialias, "Antialias", "Antialias", scNone, bsChecked, 0, false},
      {&TViewerBarsForm::btnAbout, "Info", "About", scNone, bsDefault, 0, false},
      {&TViewerBarsForm::btnPrev, "Previous", "Previous", ShortCut(win::VK_LEFT, {}), bsDefault, 0, false},
      {&TViewerBarsForm::btnNext, "Next", "Next", ShortCut(win::VK_RIGHT, {}), bsDefault, 0, false},
  };
  std::vector<TdxBarItem*> seen;
  for (const Row& r : rows) {
    TdxBarButton* b = form.get()->*r.Button;
    ASSERT_NE(b, nullptr) << r.Caption;
    SCOPED_TRACE(b->Name());
    EXPECT_EQ(b->Caption(), r.Caption);
    EXPECT_EQ(b->Hint(), r.Hint);
    EXPECT_EQ(b->ShortCut(), r.Keys);
    EXPECT_EQ(b->ButtonStyle(), r.Style);
    EXPECT_EQ(b->GroupIndex(), r.Group);
    EXPECT_EQ(b->Down(), r.Down);
    EXPECT_EQ(b->BarManager(), m);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), b), 0);  // sixteen distinct buttons
    seen.push_back(b);
  }

  // The bars' links in order, group starts marked; btnLeftImage on no bar.
  struct BarRow {
    TdxBar* Bar;
    const char* Caption;
    int32_t DockedLeft;
    std::vector<std::pair<TdxBarButton*, bool>> Links;
  } bars[] = {
      {General(),
       "General",
       0,
       {{form->btnOpen, false},
        {form->btnFit, false},
        {form->btnOriginalSize, false},
        {form->btnFullScreen, false},
        {form->btn2D, true},
        {form->btn3DGray, false},
        {form->btn3DColor, false},
        {form->btn3DDubois, false},
        {form->btn3DInterlace, false},
        {form->btn3DRedGreen, false},
        {form->btnFastMode, true},
        {form->btnAntialias, false},
        {form->btnAbout, false}}},
      {Navigation(), "Navigation", 377, {{form->btnPrev, false}, {form->btnNext, false}}},
  };
  for (const BarRow& b : bars) {
    SCOPED_TRACE(b.Caption);
    EXPECT_EQ(b.Bar->Caption(), b.Caption);
    EXPECT_EQ(b.Bar->GetDockingStyle(), dsTop);
    EXPECT_EQ(b.Bar->GetRow(), 0);
    EXPECT_EQ(b.Bar->DockedLeft(), b.DockedLeft);
    EXPECT_TRUE(b.Bar->GetVisible());
    TdxBarItemLinks* links = b.Bar->GetItemLinks();
    ASSERT_EQ(links->Count(), int32_t(b.Links.size()));
    for (int32_t i = 0; i < links->Count(); ++i) {
      EXPECT_EQ(links->GetItem(i)->GetItem(), b.Links[size_t(i)].first) << i;
      EXPECT_EQ(links->GetItem(i)->GetBeginGroup(), b.Links[size_t(i)].second) << i;
    }
  }
  EXPECT_EQ(form->btnLeftImage->GetLinkCount(), 0);
}

// ---------------------------------------------------------------- layout

// A glyph-only button is the glyph plus the painter's button border; the
// bar's window adds the bar margins across.
TEST_F(ViewerBarsTest, EachBarFillsOneRowOfTheTopDock) {
  for (TdxBar* bar : {General(), Navigation()}) {
    SCOPED_TRACE(bar->Caption());
    TdxBarControl* w = Window(bar);
    ASSERT_NE(w, nullptr);
    TdxBarPainter* p = w->Painter();
    const int32_t glyph = form->ImageList1->Width();
    const TSize button(p->ButtonWidthWithBorder(glyph), p->ButtonHeightWithBorder(glyph));
    const TRect margins = p->BarMargins(bar, dsTop);
    EXPECT_EQ(button, TSize(23, 22));
    EXPECT_EQ(margins.Top + margins.Bottom, 4);
    EXPECT_EQ(w->Height(), button.cy + margins.Top + margins.Bottom);
    EXPECT_EQ(w->Top(), 0);
    TdxBarItemLinks* links = bar->GetItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i) {
      const TRect r = links->GetItem(i)->ItemRect();
      EXPECT_EQ(TSize(r.Width(), r.Height()), button) << i;
    }
  }
  EXPECT_EQ(TopDock()->Height(), 26);
  EXPECT_EQ(TopDock()->GetRowCount(), 1);
}

// Along the bar: the buttons one after the other with the separator size
// before btn2D and btnFastMode. Navigation sits at its stored place, or right
// behind General when General is longer.
TEST_F(ViewerBarsTest, GeneralPlacesItsButtonsWithTheTwoGroupGaps) {
  for (TdxBar* bar : {General(), Navigation()}) {
    SCOPED_TRACE(bar->Caption());
    TdxBarControl* w = Window(bar);
    ASSERT_NE(w, nullptr);
    TdxBarPainter* p = w->Painter();
    const int32_t width = p->ButtonWidthWithBorder(form->ImageList1->Width());
    const int32_t s = p->BarSeparatorSize();
    EXPECT_EQ(s, 5);
    TdxBarItemLinks* links = bar->GetItemLinks();
    int32_t pos = 0;
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItem* item = links->GetItem(i)->GetItem();
      if (item == form->btn2D || item == form->btnFastMode) pos += s;
      EXPECT_EQ(links->GetItem(i)->ItemRect().Left, pos) << item->Name();
      pos += width;
    }
  }
  EXPECT_EQ(Window(General())->Left(), 0);
  EXPECT_EQ(Window(Navigation())->Left(), std::max(377, Window(General())->Width()));
}

// At full length a docked bar's client length is its buttons, the group gaps
// and the space its mark takes at the end; the window adds its frame.
TEST_F(ViewerBarsTest, EachBarsClientLengthHoldsItsButtonsGapsAndMark) {
  for (TdxBar* bar : {General(), Navigation()}) {
    SCOPED_TRACE(bar->Caption());
    TdxBarControl* w = Window(bar);
    ASSERT_NE(w, nullptr);
    TdxBarPainter* p = w->Painter();
    ASSERT_TRUE(w->HasMark());
    EXPECT_EQ(p->BarMarkSize(), 11);
    const int32_t width = p->ButtonWidthWithBorder(form->ImageList1->Width());
    int32_t length = p->BarMarkSize();
    TdxBarItemLinks* links = bar->GetItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i) {
      TdxBarItem* item = links->GetItem(i)->GetItem();
      if (item == form->btn2D || item == form->btnFastMode) length += p->BarSeparatorSize();
      length += width;
    }
    EXPECT_EQ(w->GetFullWidth(dsTop), length);
    EXPECT_EQ(w->Width(), length + bar->GetNonClientWidth(dsTop));
  }
}

// ---------------------------------------------------------------- pressing the mode buttons

// The form's keys press a mode button through its PerformClick: it goes
// down, the group's other down button (btn3DColor, down at design time)
// comes up and the group's handler runs once with the pressed button.
// btnLeftImage, on no bar, answers its keys too.
TEST_F(ViewerBarsTest, TheFormsKeysPressAModeButtonAndRunTheHandlerOnce) {
  const struct Case {
    const char* How;
    std::function<void()> Press;
    TdxBarButton* TViewerBarsForm::*Pressed;
  } cases[] = {
      {"Ctrl+1", [this] { Press('1', false, true); }, &TViewerBarsForm::btn2D},
      {"1", [this] { Press('1'); }, &TViewerBarsForm::btn2D},
      {"keypad 2", [this] { Press(win::VK_NUMPAD2); }, &TViewerBarsForm::btn3DGray},
      {"6: btnLeftImage, on no bar", [this] { Press('6'); }, &TViewerBarsForm::btnLeftImage},
      {"Ctrl+6: btnLeftImage, on no bar", [this] { Press('6', false, true); }, &TViewerBarsForm::btnLeftImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.How);
    Open();
    TdxBarButton* pressed = form.get()->*c.Pressed;
    ASSERT_EQ(DownModes(), "0010000");
    c.Press();
    std::string expected(7, '0');
    for (size_t i = 0; i < ModeButtons().size(); ++i)
      if (ModeButtons()[i] == pressed) expected[i] = '1';
    EXPECT_EQ(DownModes(), expected);
    EXPECT_EQ(form->Calls, std::vector<std::string>{"btnUpdate3DModeClick " + pressed->Name()});
  }
}

// ---------------------------------------------------------------- clicking the buttons

// A mouse press and release at the centre of a button's rectangle, then the
// mouse parked over the form below the dock, so that no button stays hot.
class ViewerBarsClickTest : public ViewerBarsTest {
protected:
  TPoint CentreOf(TdxBar* ABar, TdxBarItem* AItem) {
    const TRect r = LinkOf(ABar, AItem)->ItemRect();
    return At(Window(ABar), (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  }
  void ClickAt(TPoint P) {
    backend_->MouseMove(P.X, P.Y);
    Pump();
    backend_->MouseDown(0, P.X, P.Y);
    Pump();
    backend_->MouseUp(0, P.X, P.Y);
    Pump();
  }
  void ParkMouse() {
    const TPoint p = At(form.get(), 300, 300);
    backend_->MouseMove(p.X, p.Y);
    ASSERT_TRUE(PumpUntil([&] { return !Window(General())->GetSelectedControl(); }));
  }
  // The pixel inside the button's face, left of its glyph, half way down.
  uint32_t FacePixel(TdxBarItem* AItem) {
    const TRect r = LinkOf(General(), AItem)->ItemRect();
    return Pixel(Window(General()), r.Left + 1, (r.Top + r.Bottom) / 2);
  }
  // The docked bar's own background at a client point: its two-phase
  // gradient across the window's thickness, a pixel in from both long edges.
  uint32_t BarBackground(TPoint AClient) {
    TdxBarControl* w = Window(General());
    const TRect nc = w->Painter()->BarCalcNonClient(w, false, false);
    TRect whole(-nc.Left, -nc.Top, w->Width() - nc.Left, w->Height() - nc.Top);
    whole.Inflate(0, -1);
    painter_surface::Surface want(w->ClientWidth(), w->ClientHeight());
    FillTwoPhaseGradientRect(want.bmp.Canvas()->Handle(), whole, Office11BarColor1(), false, Office11BarColor2());
    return Rgb24(want.At(AClient.X, AClient.Y));
  }
  static uint32_t Rgb24(TColor C) { return vcltest::Rgb(ColorToRGB(C)); }
};

TEST_F(ViewerBarsClickTest, TheDownModeButtonShowsTheDownFaceAndAnUpOneTheBarBackground) {
  ParkMouse();
  const TRect r = LinkOf(General(), form->btn3DGray)->ItemRect();
  const TPoint p(r.Left + 1, (r.Top + r.Bottom) / 2);
  EXPECT_EQ(FacePixel(form->btn3DColor), Rgb24(office11test::Light(41, 11, 48))) << "down";
  EXPECT_EQ(FacePixel(form->btn3DGray), BarBackground(p)) << "up";
}

// A click on btn2D presses it, lets btn3DColor up, repaints both and runs
// the group's handler once; the mouse then leaves and both show their new
// faces: btn2D the down colour, btn3DColor the bar's background.
TEST_F(ViewerBarsClickTest, AClickOnAModeButtonPressesItAndReleasesTheDownOne) {
  ParkMouse();
  ClickAt(CentreOf(General(), form->btn2D));
  EXPECT_EQ(DownModes(), "1000000");
  EXPECT_EQ(form->Calls, std::vector<std::string>{"btnUpdate3DModeClick btn2D"});
  EXPECT_FALSE(Window(General())->IsActive()) << "the click ends menu mode";
  ParkMouse();
  const TRect r = LinkOf(General(), form->btn3DColor)->ItemRect();
  EXPECT_EQ(FacePixel(form->btn2D), Rgb24(office11test::Light(41, 11, 48)));
  EXPECT_EQ(FacePixel(form->btn3DColor), BarBackground({r.Left + 1, (r.Top + r.Bottom) / 2}));
}

// A double click on the top dock's empty part while no Customize dialog can
// be opened: the manager stays out of customizing mode and the buttons keep
// working.
TEST_F(ViewerBarsClickTest, ADoubleClickOnTheTopDockLeavesTheButtonsWorking) {
  const TdxBarManagerSlots saved = dxBarManagerSlots();
  TScopeExit restore([saved] { dxBarManagerSlots() = saved; });
  dxBarManagerSlots().SwitchCustomizationForm = nullptr;
  ParkMouse();
  ASSERT_TRUE(TopDock()->HandleAllocated());
  win::SendMessage(TopDock()->Handle(), win::WM_LBUTTONDBLCLK, 0, 0);
  Pump();
  EXPECT_FALSE(form->dxBarManager1->IsCustomizing());
  ClickAt(CentreOf(General(), form->btn2D));
  EXPECT_EQ(DownModes(), "1000000");
  EXPECT_EQ(form->Calls, std::vector<std::string>{"btnUpdate3DModeClick btn2D"});
}

// After start-up the layout kept for the reset holds both bars.
TEST_F(ViewerBarsClickTest, TheInitialLayoutHoldsBothBars) {
  TdxBarManager* m = form->dxBarManager1;
  TMemIniFile* initial = m->InitialLayout();
  ASSERT_NE(initial, nullptr);
  const std::string base = m->GetSectionBase();
  EXPECT_EQ(initial->ReadInteger(base + "Main", "BarCount", -1), 2);
  EXPECT_EQ(initial->ReadString(base + "Bar0", "Caption", ""), General()->Caption());
  EXPECT_EQ(initial->ReadString(base + "Bar1", "Caption", ""), Navigation()->Caption());
  EXPECT_EQ(m->FindInitialBarIndex(Navigation()->Caption()), 1);
}

TEST_F(ViewerBarsClickTest, EachClickTogglesFullScreen) {
  ParkMouse();
  const TPoint p = CentreOf(General(), form->btnFullScreen);
  for (bool down : {true, false, true}) {
    ClickAt(p);
    EXPECT_EQ(form->btnFullScreen->Down(), down);
  }
  EXPECT_EQ(form->Calls, std::vector<std::string>(3, "btnFullScreenClick btnFullScreen"));
}

// A window too narrow for General's buttons, as the program runs it (no
// design controller): clicking the mark lists the hidden buttons in its
// drop-down, then "Add or Remove Buttons"; the bar keeps showing the buttons
// that fit, and a second click closes the drop-down.
TEST_F(ViewerBarsClickTest, InANarrowWindowTheMarkListsTheHiddenButtonsAndTheBarKeepsItsOwn) {
  form->SetWidth(200);
  Pump();
  TdxBarControl* w = Window(General());
  ASSERT_NE(w, nullptr);
  TdxBarItemLinks* links = General()->GetItemLinks();
  std::vector<TdxBarItem*> shown, hidden;
  for (int32_t i = 0; i < links->Count(); ++i) {
    TdxBarItemLink* link = links->GetItem(i);
    (link->ItemRect().IsEmpty() ? hidden : shown).push_back(link->GetItem());
  }
  ASSERT_FALSE(hidden.empty()) << "the window is narrow";
  ASSERT_FALSE(shown.empty());
  ASSERT_TRUE(w->HasMark());
  ParkMouse();
  // What the shown buttons look like on the screen before the click.
  auto buttonPixels = [&] {
    const win::HWND top = win::GetAncestor(w->Handle(), win::GA_ROOT);
    win::SurfacePixels screen;
    win::RECT wr{};
    win::GetWindowRect(top, &wr);
    std::vector<uint32_t> pixels;
    if (!win::CopyWindowSurface(top, screen)) return pixels;
    for (TdxBarItem* item : shown) {
      const TRect r = LinkOf(General(), item)->ItemRect();
      for (int32_t y = r.Top; y < r.Bottom; ++y)
        for (int32_t x = r.Left; x < r.Right; ++x) {
          const TPoint s = w->ClientToScreen({x, y});
          pixels.push_back(screen.At(s.X - wr.Left, s.Y - wr.Top));
        }
    }
    return pixels;
  };
  const std::vector<uint32_t> before = buttonPixels();
  ASSERT_FALSE(before.empty());
  const TRect mark = w->GetMarkRect();
  const TPoint markCentre = At(w, (mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2);
  ClickAt(markCentre);
  EXPECT_EQ(w->GetMarkState(), 2);
  TCustomdxBarControl* popup = w->QuickPopup();
  ASSERT_NE(popup, nullptr);
  TdxBarItemLinks* listed = popup->ItemLinks();
  ASSERT_EQ(listed->Count(), int32_t(hidden.size()) + 1);
  for (size_t i = 0; i < hidden.size(); ++i) EXPECT_EQ(listed->GetItem(int32_t(i))->GetItem(), hidden[i]) << i;
  EXPECT_EQ(listed->GetItem(int32_t(hidden.size()))->GetItem()->Caption(), "&Add or Remove Buttons");
  EXPECT_TRUE(win::IsWindowVisible(popup->Handle()));
  for (TdxBarItem* item : shown) {
    SCOPED_TRACE(item->Name());
    TdxBarItemLink* link = LinkOf(General(), item);
    EXPECT_FALSE(link->ItemRect().IsEmpty());
    EXPECT_NE(link->Control(), nullptr);
  }
  EXPECT_TRUE(buttonPixels() == before) << "the shown buttons are still on the screen";
  ClickAt(markCentre);
  EXPECT_EQ(w->QuickPopup(), nullptr);
  for (TdxBarItem* item : shown) EXPECT_FALSE(LinkOf(General(), item)->ItemRect().IsEmpty()) << item->Name();
}

// ---------------------------------------------------------------- full screen hides the bars

TEST_F(ViewerBarsTest, HidingBothBarsEmptiesTheTopDockAndShowingRestoresTheirPlaces) {
  const struct Case {
    const char* How;
    bool NavigationFirst;
  } cases[] = {{"General first", false}, {"Navigation first", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.How);
    Open();
    const int32_t navigationLeft = Window(Navigation())->Left();
    std::vector<TdxBar*> order = {General(), Navigation()};
    if (c.NavigationFirst) std::swap(order[0], order[1]);

    for (TdxBar* bar : order) bar->SetVisible(false);
    Pump();
    EXPECT_EQ(TopDock()->Height(), 0);
    EXPECT_EQ(TopDock()->GetRowCount(), 0);
    for (TdxBar* bar : order) EXPECT_EQ(bar->GetControl(), nullptr) << bar->Caption();

    for (TdxBar* bar : order) bar->SetVisible(true);
    Pump();
    EXPECT_EQ(General()->DockedLeft(), 0);
    EXPECT_EQ(Navigation()->DockedLeft(), 377);
    ASSERT_NE(Window(General()), nullptr);
    ASSERT_NE(Window(Navigation()), nullptr);
    EXPECT_EQ(Window(General())->Left(), 0);
    EXPECT_EQ(Window(Navigation())->Left(), navigationLeft);
    // Back in one row, as before full screen.
    EXPECT_EQ(TopDock()->GetRowCount(), 1);
    EXPECT_EQ(TopDock()->Height(), 26);
    for (TdxBar* bar : order) {
      EXPECT_EQ(bar->GetRow(), 0) << bar->Caption();
      EXPECT_FALSE(bar->OneOnRow()) << bar->Caption();
    }
    EXPECT_EQ(Window(General())->Top(), Window(Navigation())->Top());
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// The bars are docked while the form is read, before any window has a handle;
// once the form shows, each bar's window is on screen under its buttons.
TEST_F(ViewerBarsTest, BothBarsAreOnScreenOnceTheFormShows) {
  for (auto [bar, item] : {std::pair{General(), static_cast<TdxBarItem*>(form->btn2D)},
                           std::pair{Navigation(), static_cast<TdxBarItem*>(form->btnNext)}}) {
    SCOPED_TRACE(bar->Caption());
    TdxBarControl* w = Window(bar);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->HandleAllocated());
    EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
    TdxBarItemLink* link = LinkOf(bar, item);
    ASSERT_TRUE(link && link->Control());
    const TRect r = w->GetItemRect(link->Control());
    const TPoint p = At(w, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    EXPECT_EQ(win::WindowFromPoint(win::POINT{p.X, p.Y}), w->Handle());
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// Without Scaled the manager's own font holds (with it, the font takes the
// system menu font's height), and each bar's default item height follows
// it: "Wg" plus 6 in that font. The glyph-only buttons keep their glyph
// area's height whatever the font, so the row stays 22 plus the margins.
TEST_F(ViewerBarsTest, TheDefaultItemHeightFollowsTheManagersFontAndTheGlyphRowStays) {
  for (int32_t height : {-12, -40}) {
    SCOPED_TRACE(height);
    std::string description = kViewerBarsDescription;
    const std::string stored = "Font.Height = -12";
    description.replace(description.find(stored), stored.size(),
                        "Scaled = False\n    Font.Height = " + std::to_string(height));
    form.reset();
    form = TViewerBarsForm::Create(description);
    form->Show();
    Pump();
    ASSERT_EQ(form->dxBarManager1->Font()->Height(), height);

    TBitmap probe;
    probe.SetSize(8, 8);
    probe.Canvas()->Font()->SetName("MS Shell Dlg 2");
    probe.Canvas()->Font()->SetHeight(height);
    const int32_t itemHeight = probe.Canvas()->TextHeight("Wg") + 6;
    const int32_t row = 16 + 6;  // the glyph and the Office11 button border
    for (TdxBar* bar : {General(), Navigation()}) {
      SCOPED_TRACE(bar->Caption());
      TdxBarControl* w = Window(bar);
      ASSERT_NE(w, nullptr);
      EXPECT_EQ(w->GetDefaultItemHeight(), itemHeight);
      EXPECT_EQ(w->Height(), row + 4);
      TdxBarItemLinks* links = bar->GetItemLinks();
      for (int32_t i = 0; i < links->Count(); ++i) {
        const TRect r = links->GetItem(i)->ItemRect();
        if (!r.IsEmpty()) {
          EXPECT_EQ(r.Height(), row) << i;
        }
      }
    }
    EXPECT_EQ(TopDock()->Height(), row + 4);
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// The viewer's quick customization, as a user reaches it in a narrow window:
// the mark of "General" drops the quick window, and a click on "&Add or
// Remove Buttons" opens the check list of the bar's buttons.
// A right click on a toolbar lists the bars; the list goes with a click
// elsewhere in the window or with Escape, and leaves the bars as they were.
TEST_F(ViewerBarsClickTest, TheToolbarsPopupClosesOnAClickElsewhereAndOnEscape) {
  TdxBarManager* m = form->dxBarManager1;
  TdxBarControl* w = Window(General());
  ASSERT_NE(w, nullptr);
  const TPoint onBar = At(w, w->ClientWidth() - 4, w->ClientHeight() / 2);
  const TPoint onForm = At(form.get(), 300, 300);
  auto openPopup = [&]() -> TCustomdxBarControl* {
    backend_->MouseMove(onBar.X, onBar.Y);
    Pump();
    backend_->MouseDown(1, onBar.X, onBar.Y);
    Pump();
    backend_->MouseUp(1, onBar.X, onBar.Y);
    Pump();
    return m->FocusedBarControl();
  };
  struct Row {
    const char* what;
    std::function<void()> close;
  } rows[] = {
      {"a click elsewhere", [&] { ClickAt(onForm); }},
      {"Escape", [&] {
         backend_->Key(win::VK_ESCAPE);
         Pump();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TCustomdxBarControl* popup = openPopup();
    ASSERT_TRUE(dynamic_cast<TdxBarToolbarsPopup*>(popup)) << "the toolbars popup is open";
    const win::HWND handle = popup->Handle();
    ASSERT_TRUE(win::IsWindowVisible(handle));
    r.close();
    EXPECT_TRUE(PumpUntil([&] { return !win::IsWindow(handle) || !win::IsWindowVisible(handle); }));
    EXPECT_EQ(m->FocusedBarControl(), nullptr);
    EXPECT_TRUE(General()->GetVisible());
    EXPECT_TRUE(Navigation()->GetVisible());
  }
}

class ViewerQuickCustomizationTest : public ViewerBarsClickTest {
protected:
  // AFormWidth 0 keeps the form's width, at which every button fits.
  TCustomdxBarControl* OpenQuickWindow(int32_t AFormWidth = 200) {
    if (AFormWidth) form->SetWidth(AFormWidth);
    Pump();
    TdxBarControl* w = Window(General());
    if (!w || !w->HasMark()) return nullptr;
    ParkMouse();
    const TRect mark = w->GetMarkRect();
    ClickAt(At(w, (mark.Left + mark.Right) / 2, (mark.Top + mark.Bottom) / 2));
    return w->QuickPopup();
  }
  static TdxBarItemLink* AddOrRemoveLink(TCustomdxBarControl* AQuick) {
    TdxBarItemLinks* links = AQuick->ItemLinks();
    for (int32_t i = 0; i < links->Count(); ++i)
      if (links->GetItem(i)->GetItem()->Caption() == "&Add or Remove Buttons") return links->GetItem(i);
    return nullptr;
  }
  void ClickLink(TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) {
    const TRect r = AWindow->GetItemRect(ALink->Control());
    ClickAt(At(AWindow, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2));
  }
  static bool Checked(TdxBarItemLink* AEntry) {
    auto* control = dynamic_cast<TdxCustomQuickCustItemControl*>(AEntry->Control());
    return control && control->IsChecked();
  }
  // The check list, opened by a click on its entry in the quick window: on
  // its caption, or on the arrow at its right end.
  TCustomdxBarControl* OpenCheckList(TCustomdxBarControl* AQuick, bool AOnArrow = false) {
    TdxBarItemLink* entry = AddOrRemoveLink(AQuick);
    if (!entry || !entry->Control()) return nullptr;
    if (AOnArrow) {
      const TRect r = AQuick->GetItemRect(entry->Control());
      ClickAt(At(AQuick, r.Right - 5, (r.Top + r.Bottom) / 2));
    } else {
      ClickLink(AQuick, entry);
    }
    auto* access = dynamic_cast<TCustomdxBarSubItem*>(entry->GetItem());
    if (!access) return nullptr;
    PumpUntil([&] { return access->ItemLinks()->BarControl != nullptr; });
    return access->ItemLinks()->BarControl;
  }
};

// The form goes with the list still open: its window outlives the entry that
// opened it and must not reach the freed links.
TEST_F(ViewerQuickCustomizationTest, AddOrRemoveListsTheThirteenButtonsOfGeneralChecked) {
  TCustomdxBarControl* quick = OpenQuickWindow();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->GetBarKind(), 1) << "a quick window, neither toolbar nor menu";
  TCustomdxBarControl* list = OpenCheckList(quick);
  ASSERT_NE(list, nullptr) << "the click opens the check list";
  EXPECT_TRUE(win::IsWindowVisible(list->Handle()));
  EXPECT_NE(Window(General())->QuickPopup(), nullptr) << "the quick window stays open";
  TdxBarItemLinks* general = General()->GetItemLinks();
  ASSERT_EQ(general->Count(), 13);
  TdxBarItemLinks* entries = list->ItemLinks();
  ASSERT_GE(entries->Count(), 13);
  for (int32_t i = 0; i < 13; ++i) {
    TdxBarItemLink* entry = entries->GetItem(i);
    SCOPED_TRACE(general->GetItem(i)->GetItem()->Name());
    EXPECT_EQ(entry->Data, general->GetItem(i));
    ASSERT_NE(entry->Control(), nullptr);
    EXPECT_EQ(entry->Control()->GetCaption(), general->GetItem(i)->GetCaption());
    EXPECT_TRUE(Checked(entry));
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// A click in the list is inside the quick window: it stays open, the button
// leaves the bar at once and its entry shows unchecked.
TEST_F(ViewerQuickCustomizationTest, UntickingAboutTakesItsButtonOffTheBar) {
  TCustomdxBarControl* quick = OpenQuickWindow();
  ASSERT_NE(quick, nullptr);
  TCustomdxBarControl* list = OpenCheckList(quick);
  ASSERT_NE(list, nullptr);
  TdxBarItemLink* about = LinkOf(General(), form->btnAbout);
  ASSERT_NE(about, nullptr);
  TdxBarItemLink* entry = nullptr;
  for (int32_t i = 0; i < list->ItemLinks()->Count(); ++i)
    if (list->ItemLinks()->GetItem(i)->Data == about) entry = list->ItemLinks()->GetItem(i);
  ASSERT_NE(entry, nullptr);
  TcxScopedObjectLink listAlive(list);
  ClickLink(list, entry);
  EXPECT_FALSE(about->Visible());
  EXPECT_EQ(about->Control(), nullptr) << "the button is off the bar";
  EXPECT_TRUE(form->Calls.empty()) << "the button's own handler does not run";
  ASSERT_TRUE(listAlive.Alive()) << "the list stays open";
  EXPECT_EQ(Window(General())->QuickPopup(), quick);
  ASSERT_NE(entry->Control(), nullptr);
  EXPECT_FALSE(Checked(entry));
  // Ticking it again brings the button back.
  ClickLink(list, entry);
  EXPECT_TRUE(about->Visible());
  ASSERT_NE(entry->Control(), nullptr);
  EXPECT_TRUE(Checked(entry));
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// The quick window is a floating toolbar window, neither a menu nor a vertical
// bar: like a toolbar's sub-item, its "&Add or Remove Buttons" entry opens the
// check list at its own left edge, just below it. The arrow at the entry's
// right end opens the same list as its caption: it lies where a floating
// toolbar's mark would, and the quick window has no mark, so it opens no
// quick window of the quick window (whose making would take the list's
// entries with it, leaving an empty list behind).
TEST_F(ViewerQuickCustomizationTest, TheCheckListOpensBelowItsEntryFromItsCaptionAndItsArrow) {
  struct Row {
    const char* what;
    int32_t formWidth;  // 0: every button fits, the entry is the window's first row
    bool onArrow;
  } rows[] = {
      {"caption, the entry alone", 0, false},
      {"arrow, the entry alone", 0, true},
      {"caption, below the buttons that do not fit", 200, false},
      {"arrow, below the buttons that do not fit", 200, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Open();
    TCustomdxBarControl* quick = OpenQuickWindow(row.formWidth);
    ASSERT_NE(quick, nullptr);
    EXPECT_FALSE(quick->IsVertical());
    TdxBarItemLink* entry = AddOrRemoveLink(quick);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->Control(), nullptr);
    const TRect r = quick->GetItemRect(entry->Control());
    const TPoint below = quick->ClientToScreen({r.Left, r.Bottom});
    TCustomdxBarControl* list = OpenCheckList(quick, row.onArrow);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Window(General())->QuickPopup(), quick) << "the quick window stays the toolbar's";
    ASSERT_GE(list->ItemLinks()->Count(), 13);
    for (int32_t i = 0; i < 13; ++i)
      EXPECT_NE(list->ItemLinks()->GetItem(i)->Control(), nullptr) << "entry " << i << " is shown";
    win::RECT shown;
    win::GetWindowRect(list->Handle(), &shown);
    EXPECT_EQ(shown.Left, below.X);
    EXPECT_EQ(shown.Top, below.Y);
    // The toolbar's window, the quick window and the list; nothing else but shadows.
    std::vector<std::string> others;
    for (win::HWND h = win::GetTopWindow(nullptr); h; h = win::GetWindow(h, win::GW_HWNDNEXT)) {
      TWinControl* c = FindControl(h);
      if (!win::IsWindowVisible(h) || c == form.get() || c == quick || c == list) continue;
      if (!c || c->ClassName() != "TdxBarShadowPart") others.push_back(c ? c->ClassName() : win::GetClassNameStr(h));
    }
    EXPECT_EQ(others, std::vector<std::string>{}) << "also shown";
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// "&Add or Remove Buttons" is a menu entry of the quick window: its caption
// on the window's background, not a black button without one.
TEST_F(ViewerQuickCustomizationTest, AddOrRemoveIsAMenuEntryWithItsCaption) {
  TCustomdxBarControl* quick = OpenQuickWindow();
  ASSERT_NE(quick, nullptr);
  TdxBarItemLink* entry = AddOrRemoveLink(quick);
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(entry->Control(), nullptr);
  EXPECT_TRUE(entry->Control()->IsMenu());
  const TRect r = quick->GetItemRect(entry->Control());
  EXPECT_GT(r.Width(), quick->GetCanvas()->MeasureTextWidth("Add or Remove Buttons"));
  const std::vector<uint32_t> px = ClientPixels(quick, r);
  ASSERT_FALSE(px.empty());
  const auto black = std::count(px.begin(), px.end(), 0u);
  EXPECT_GT(black, 0) << "the caption is drawn";
  EXPECT_LT(black * 4, std::ptrdiff_t(px.size())) << "the entry is no black block";
}

// Each glyph of the viewer's stand-in image list holds a navy frame of 36
// pixels: an entry shows its button's picture once, after its check box.
TEST_F(ViewerQuickCustomizationTest, EachEntryShowsItsButtonsPictureOnce) {
  TCustomdxBarControl* quick = OpenQuickWindow();
  ASSERT_NE(quick, nullptr);
  TCustomdxBarControl* list = OpenCheckList(quick);
  ASSERT_NE(list, nullptr);
  ParkMouse();
  Pump();
  const uint32_t navy = vcltest::Rgb(clNavy);
  for (int32_t i = 1; i < 4; ++i) {
    TdxBarItemLink* entry = list->ItemLinks()->GetItem(i);
    SCOPED_TRACE(i);
    ASSERT_NE(entry->Control(), nullptr);
    const TRect r = list->GetItemRect(entry->Control());
    const std::vector<uint32_t> px = ClientPixels(list, r);
    EXPECT_EQ(std::count(px.begin(), px.end(), navy), 36);
    // The check box of a shown button holds its tick (the menu's black text colour), not the picture.
    const TRect box(r.Left, r.Top, r.Left + r.Height(), r.Bottom);
    const std::vector<uint32_t> inBox = ClientPixels(list, box);
    EXPECT_EQ(std::count(inBox.begin(), inBox.end(), navy), 0);
    EXPECT_GT(std::count(inBox.begin(), inBox.end(), 0u), 0);
  }
}

// Unticking a button the bar shows makes room for one it did not: the quick
// window's copies of the buttons without room follow while the list stays open.
TEST_F(ViewerQuickCustomizationTest, UntickingAShownButtonRefreshesTheQuickWindowsCopies) {
  TCustomdxBarControl* quick = OpenQuickWindow();
  ASSERT_NE(quick, nullptr);
  TdxBarControl* w = Window(General());
  auto copies = [&] {
    std::vector<TdxBarItemLink*> shown;
    for (int32_t i = 0; i < quick->ItemLinks()->Count(); ++i)
      if (TdxBarItemLink* r = quick->ItemLinks()->GetItem(i)->RepresentedLink) shown.push_back(r);
    return shown;
  };
  const std::vector<TdxBarItemLink*> before = w->UnshownLinks();
  ASSERT_FALSE(before.empty());
  EXPECT_EQ(copies(), before);
  TCustomdxBarControl* list = OpenCheckList(quick);
  ASSERT_NE(list, nullptr);
  TdxBarItemLink* open = LinkOf(General(), form->btnOpen);
  ASSERT_NE(open->Control(), nullptr) << "the bar shows btnOpen";
  TdxBarItemLink* entry = nullptr;
  for (int32_t i = 0; i < list->ItemLinks()->Count(); ++i)
    if (list->ItemLinks()->GetItem(i)->Data == open) entry = list->ItemLinks()->GetItem(i);
  ASSERT_NE(entry, nullptr);
  TcxScopedObjectLink listAlive(list);
  ClickLink(list, entry);
  EXPECT_FALSE(open->Visible());
  const std::vector<TdxBarItemLink*> after = w->UnshownLinks();
  EXPECT_LT(after.size(), before.size());
  EXPECT_EQ(copies(), after);
  EXPECT_TRUE(listAlive.Alive()) << "the list stays open";
  EXPECT_EQ(w->QuickPopup(), quick);
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {
// The quick window holds the keyboard after the mark's click, with no entry
// highlighted: Escape closes it as Alt does. With the check list open,
// Escape closes the list alone, and the next Escape the window.
// Real key presses on the display, through the toolbars' keyboard hook.
TEST_F(ViewerQuickCustomizationTest, EscapeClosesTheQuickWindowAndFirstItsOpenList) {
  TdxBarManager* m = form->dxBarManager1;
  struct Row {
    const char* what;
    bool openList;
    win::UINT key;
  } rows[] = {
      {"Escape after the mark's click", false, win::VK_ESCAPE},
      {"Alt after the mark's click", false, win::VK_MENU},
      {"Escape with the list open", true, win::VK_ESCAPE},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    TCustomdxBarControl* quick = OpenQuickWindow();
    ASSERT_NE(quick, nullptr);
    EXPECT_EQ(m->FocusedBarControl(), quick) << "its keys are its own";
    EXPECT_EQ(quick->GetSelectedControl(), nullptr) << "the mouse opened it: nothing is highlighted";
    TcxScopedObjectLink quickAlive(quick);
    if (r.openList) {
      TCustomdxBarControl* list = OpenCheckList(quick);
      ASSERT_NE(list, nullptr);
      TcxScopedObjectLink listAlive(list);
      backend_->Key(r.key);
      Pump();
      EXPECT_FALSE(listAlive.Alive()) << "the list goes first";
      ASSERT_TRUE(quickAlive.Alive()) << "the quick window stays";
      EXPECT_EQ(Window(General())->QuickPopup(), quick);
      EXPECT_EQ(m->FocusedBarControl(), quick);
    }
    backend_->Key(r.key);
    Pump();
    EXPECT_FALSE(quickAlive.Alive());
    EXPECT_EQ(Window(General())->QuickPopup(), nullptr);
    EXPECT_NE(Window(General())->GetMarkState(), 2) << "the mark is no longer dropped";
    EXPECT_EQ(m->FocusedBarControl(), nullptr);
    EXPECT_EQ(DesignControllerInstance()->QuickControl(), nullptr);
    EXPECT_TRUE(form->Calls.empty()) << "no button ran";
  }
}

}  // namespace
}  // namespace bartest
namespace bartest {
namespace {

// A docked toolbar in keyboard mode leaves it with Escape and stays on screen.
TEST_F(ViewerBarsClickTest, EscapeEndsAToolbarsKeyboardMode) {
  TdxBarManager* m = form->dxBarManager1;
  TdxBarControl* w = Window(General());
  ASSERT_NE(w, nullptr);
  w->ActivateKeyboardMode(nullptr);
  Pump();
  ASSERT_EQ(m->FocusedBarControl(), w);
  ASSERT_NE(w->GetSelectedControl(), nullptr);
  backend_->Key(win::VK_ESCAPE);
  Pump();
  EXPECT_EQ(m->FocusedBarControl(), nullptr);
  EXPECT_FALSE(w->IsActive());
  EXPECT_EQ(w->GetSelectedControl(), nullptr);
  EXPECT_EQ(Window(General()), w);
  EXPECT_TRUE(win::IsWindowVisible(w->Handle()));
  EXPECT_TRUE(form->Calls.empty());
}

}  // namespace
}  // namespace bartest
