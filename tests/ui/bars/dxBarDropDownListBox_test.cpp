// The drop-down list of bar combos: a top-level tool window framed by the bar
// painter, menu-like mouse tracking with the combo's capture, and its keys.
#include "ui/bars/windows/dxBarDropDownListBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"

using namespace bartest;
using namespace win;

namespace {

constexpr int kRow = 16;  // entry height of the test list
// The frame takes this much on each side, so the first entry starts 2 pixels below the window's
// top edge.
constexpr int kBorder = 2;

// A painter that records the frames it is asked to draw and draws them as
// the base painter does.
class TRecordingPainter : public TdxBarPainter {
public:
  TRecordingPainter() : TdxBarPainter(nullptr) {}
  // The call is recorded first and then passed on, so a test can check both the arguments and the
  // pixels that really appear.
  void DropDownDrawBorder(HDC DC, TColor AColor, const TRect& R) override {
    Frames.push_back({R, AColor});
    TdxBarPainter::DropDownDrawBorder(DC, AColor, R);
  }
  std::vector<std::pair<TRect, TColor>> Frames;
};

// The bar window that holds the combo: draws with a given painter, logs its close.
class TComboBar : public TCustomdxBarControl {
public:
  TComboBar(TdxBarManager* AManager, TdxBarPainter* APainter, TLog& ALog)
      : TCustomdxBarControl(AManager), painter_(APainter), log_(ALog) {}
  // The painter is borrowed, not owned, and must outlive this bar.
  TdxBarPainter* GetPainter() override { return painter_; }
  // Only the call is logged. The base method isn't run, so the bar and the list window stay as
  // they are and can still be examined afterwards.
  void CloseUp() override { log_.push_back("bar closed"); }

private:
  TdxBarPainter* painter_;
  TLog& log_;
};

// A combo whose active link is the one the test gives it.
class TComboDouble : public TdxBarCombo {
public:
  TComboDouble(TComponent* AOwner, TLog& ALog) : TdxBarCombo(AOwner), log_(ALog) {}
  TdxBarItemLink* GetActiveLink() const override { return ActiveLink; }
  // Logging before the base call puts the assignment in order with the bar's closing. A test that
  // wants to set an index without a log entry calls TdxBarCombo::SetItemIndex by its qualified
  // name.
  void SetItemIndex(int32_t AIndex) override {
    log_.push_back("combo index " + std::to_string(AIndex));
    TdxBarCombo::SetItemIndex(AIndex);
  }
  TdxBarItemLink* ActiveLink = nullptr;

private:
  TLog& log_;
};

// The fixture builds by hand the chain a drop-down needs: form, manager, bar, link, combo control
// and the combo's own list box. One log is shared by the bar and the combo, so the order of their
// calls can be checked across both.
class DropDownListBoxTest : public BarFormTest {
protected:
  void SetUp() override {
    BarFormTest::SetUp();
    form = ShownForm();
    manager = new TdxBarManager(form);
    bar = new TComboBar(manager, &painter, log);
    bar->SetBounds(10, 10, 200, 30);
    bar->SetParent(form);
    bar->SetVisible(true);  // bar windows are made hidden
    manager->SetFocusedBarControl(bar);
    combo = new TComboDouble(form, log);
    links = std::make_unique<TdxBarItemLinks>(manager, nullptr);
    links->UseRecentItems = true;
    link = links->Add();
    link->SetItem(combo);
    // The count is kept as a baseline, so the cases test the change a choice makes and don't
    // depend on what the link starts with.
    initialUses = link->UseCount;
    control = new TdxBarComboControl(bar, link);
    link->SetControl(control);  // the link owns its control
    combo->ActiveLink = link;
    list = combo->DropDownListBox();
    // The list asks its parent bar for the painter that draws its frame, which is how
    // TRecordingPainter gets to see the calls.
    list->SetParent(bar);
    list->SetItemHeight(kRow);
    Pump();
  }
  void TearDown() override {
    // The links were made with the manager and own the link, which owns the control, so they are
    // released before the base class takes its own objects down.
    links.reset();
    BarFormTest::TearDown();
  }

  // Fills the list and shows it at a screen rectangle, as the combo does.
  void DropDown(int entries, TRect screen) {
    combo->Items()->Clear();
    for (int i = 0; i < entries; ++i) combo->Items()->Add("entry " + std::to_string(i));
    list->Items()->Assign(combo->Items());
    // The window is shown directly and without activation, so the keyboard focus stays where it
    // was and the control's own Visible property isn't touched.
    SetWindowPos(list->Handle(), HWND_TOPMOST, screen.Left, screen.Top, screen.Width(), screen.Height(),
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Pump();
  }
  // The screen point in the middle of an entry (the first visible one is 0).
  TPoint EntryPoint(int row) {
    RECT wr;
    GetWindowRect(list->Handle(), &wr);
    // For a window with its top at 200, entry 1 gives 200 + 2 + 16 + 8 = 226. The row counts from
    // the top of the visible part, so it equals the item index only while the list isn't scrolled.
    return {wr.Left + 30, wr.Top + kBorder + row * kRow + kRow / 2};
  }
  // The press on the combo's button: the combo captures the mouse for its
  // list while the button is still down.
  void PressOnCombo() {
    const TPoint p = bar->ClientToScreen({50, 15});
    backend_->MouseMove(p.X, p.Y);
    backend_->MouseDown(0, p.X, p.Y);
    Pump();
    // The flag marks the capture as belonging to a press that began on the combo. It is set before
    // SetCapture and the button stays down; the first move onto an entry clears it.
    list->SetWaitingForCapture(true);
    SetCapture(list->Handle());
  }

  TLog log;
  TRecordingPainter painter;
  TForm* form = nullptr;
  TdxBarManager* manager = nullptr;
  TComboBar* bar = nullptr;
  TComboDouble* combo = nullptr;
  std::unique_ptr<TdxBarItemLinks> links;
  TdxBarItemLink* link = nullptr;
  int32_t initialUses = 0;
  TdxBarComboControl* control = nullptr;
  TdxBarDropDownListBox* list = nullptr;
};

TEST_F(DropDownListBoxTest, IsATopmostToolWindowOfItsOwnThatSavesWhatItCovers) {
  DropDown(3, {120, 200, 220, 284});
  const HWND h = list->Handle();
  // The bar is the list's parent as a control, yet the window must be its own root: a child window
  // would be cut off at the bar's edges.
  EXPECT_EQ(GetAncestor(h, GA_ROOT), h) << "not clipped by the bar window";
  EXPECT_EQ(DWORD(GetWindowLongPtr(h, GWL_EXSTYLE)), WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  EXPECT_TRUE(GetClassLongPtr(h, GCL_STYLE) & CS_SAVEBITS);
  EXPECT_NE(GetFocus(), h);
  EXPECT_FALSE(list->Visible()) << "the combo shows the window, the control stays hidden";
}

TEST_F(DropDownListBoxTest, PressOnTheComboDragIntoTheListAndReleaseChoosesAndCloses) {
  DropDown(5, {120, 200, 220, 200 + 5 * kRow + 2 * kBorder});
  PressOnCombo();
  const TPoint first = EntryPoint(1), chosen = EntryPoint(3);
  backend_->MouseMove(first.X, first.Y);
  Pump();
  EXPECT_FALSE(list->WaitingForCapture());
  EXPECT_EQ(list->ItemIndex(), 1);
  backend_->MouseMove(chosen.X, chosen.Y);
  Pump();
  // While the button is down the choice lives only in the combo control. The combo itself gets its
  // index on the release.
  EXPECT_EQ(control->LocalItemIndex(), 3) << "the control shows the pending choice";
  backend_->MouseUp(0, chosen.X, chosen.Y);
  Pump();
  // The order matters here: the bar closes first and the combo receives the index after that.
  EXPECT_EQ(log, (TLog{"bar closed", "combo index 3"}));
  EXPECT_EQ(combo->ItemIndex(), 3);
  EXPECT_EQ(link->UseCount, initialUses + 1) << "a use for the recent-items lists";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(DropDownListBoxTest, ReleaseOutsideTheListKeepsItOpenAndGivesTheCaptureUp) {
  DropDown(5, {120, 200, 220, 200 + 5 * kRow + 2 * kBorder});
  PressOnCombo();
  const TPoint p = bar->ClientToScreen({60, 15});
  backend_->MouseMove(p.X, p.Y);
  backend_->MouseUp(0, p.X, p.Y);
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_TRUE(IsWindowVisible(list->Handle()));
  // The message is evaluated only when the check fails, and then the log has an entry, so front()
  // isn't called on an empty log.
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_EQ(link->UseCount, initialUses);
}

TEST_F(DropDownListBoxTest, HoverSelectsTheEntryUnderTheMouseAndNotTheSpaceBelow) {
  // There is room for five rows but only three entries, which leaves rows 3 and 4 as blank space
  // inside the list.
  DropDown(3, {120, 200, 220, 200 + 5 * kRow + 2 * kBorder});
  // The order ends on row 1, which is neither the first nor the last entry, so the check after the
  // move to the blank space shows that the selection was kept and not reset or clamped.
  for (int row : {2, 0, 1}) {
    const TPoint p = EntryPoint(row);
    backend_->MouseMove(p.X, p.Y);
    Pump();
    EXPECT_EQ(list->ItemIndex(), row);
  }
  const TPoint below = EntryPoint(4);
  backend_->MouseMove(below.X, below.Y);
  Pump();
  EXPECT_EQ(list->ItemIndex(), 1);
}

TEST_F(DropDownListBoxTest, AClickBelowTheEntriesClosesAndLeavesTheComboAlone) {
  DropDown(3, {120, 200, 220, 200 + 5 * kRow + 2 * kBorder});
  // The qualified call skips the double's override and leaves the log empty, so the later
  // comparison sees only what the click caused.
  combo->TdxBarCombo::SetItemIndex(2);
  const TPoint below = EntryPoint(4);
  backend_->MouseMove(below.X, below.Y);
  backend_->Click(below.X, below.Y);
  Pump();
  EXPECT_EQ(log, (TLog{"bar closed"}));
  EXPECT_EQ(combo->ItemIndex(), 2);
}

TEST_F(DropDownListBoxTest, DownWithoutSelectionGoesToTheEntryAfterTheTopOne) {
  struct Case {
    int entries, top;
    int expected;
  };
  // Ten entries in a window for five allow a top index of 3, and Down then selects 4. An empty
  // list has nothing to go to and stays at -1.
  for (const Case& c : {Case{10, 0, 1}, Case{10, 3, 4}, Case{0, 0, -1}}) {
    list->Items()->Clear();
    DropDown(c.entries, {120, 200, 220, 200 + 5 * kRow + 2 * kBorder});
    list->SetTopIndex(c.top);
    ASSERT_EQ(list->TopIndex(), c.top);
    ASSERT_EQ(list->ItemIndex(), -1);
    SendMessage(list->Handle(), WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(list->ItemIndex(), c.expected) << c.entries << " entries, top " << c.top;
  }
}

TEST_F(DropDownListBoxTest, ClientAreaIsInsetByTheBorderOfEveryPainter) {
  DropDown(3, {120, 200, 220, 280});
  for (TClass cls : {TdxBarStandardPainter::StaticClass(), TdxBarEnhancedPainter::StaticClass(),
                     TdxBarFlatPainter::StaticClass(), TdxBarXPPainter::StaticClass(),
                     TdxBarOffice11Painter::StaticClass()}) {
    std::unique_ptr<TdxBarPainter> p(static_cast<TdxBarPainter*>(cls->Create(nullptr)));
    // Declared after p, so it is destroyed before the painter it points to.
    TComboBar other(manager, p.get(), log);
    other.SetParent(form);
    list->SetParent(&other);
    // SWP_FRAMECHANGED makes the window work out its client area again. Without it, the size and
    // position could stay the same and the border of the previous painter would remain in force.
    SetWindowPos(list->Handle(), HWND_TOPMOST, 120, 200, 100, 80, SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    RECT wr, cr;
    GetWindowRect(list->Handle(), &wr);
    GetClientRect(list->Handle(), &cr);
    POINT origin{0, 0};
    ClientToScreen(list->Handle(), &origin);
    EXPECT_EQ(TRect(wr), TRect(120, 200, 220, 280)) << cls->Name;
    EXPECT_EQ(cr.Width(), 100 - 4) << cls->Name;
    EXPECT_EQ(cr.Height(), 80 - 4) << cls->Name;
    EXPECT_EQ(origin.X, 122) << cls->Name;
    EXPECT_EQ(origin.Y, 202) << cls->Name;
    // The list goes back to the fixture's bar before the local one is destroyed at the end of the
    // round.
    list->SetParent(bar);
  }
}

TEST_F(DropDownListBoxTest, TheBarPainterFramesTheWindowInTheListColour) {
  list->SetColor(clYellow);
  DropDown(3, {120, 200, 220, 280});
  // RDW_FRAME asks for the non-client area too, which is where the border is drawn.
  RedrawWindow(list->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
  Pump();
  ASSERT_FALSE(painter.Frames.empty());
  EXPECT_EQ(painter.Frames.back().first, TRect(0, 0, 100, 80));
  EXPECT_EQ(painter.Frames.back().second, clYellow);
  SurfacePixels px;
  ASSERT_TRUE(backend_->Snapshot(list->Handle(), px));
  EXPECT_EQ(px.At(0, 0) & 0xFFFFFF, vcltest::Rgb(ColorToRGB(clWindowFrame)));
  // The 2-pixel border is an outer line in the window frame colour and an inner one in the list's
  // colour. In a window of 100 by 80 the point 98, 78 is the inner line's far corner.
  EXPECT_EQ(px.At(1, 40) & 0xFFFFFF, vcltest::Rgb(clYellow));
  EXPECT_EQ(px.At(98, 78) & 0xFFFFFF, vcltest::Rgb(clYellow));
}

TEST_F(DropDownListBoxTest, WithoutAComboTheListStillTracksAndChoosesNothing) {
  DropDown(3, {120, 200, 220, 280});
  // The combo is taken away after DropDown, which fills the list from it.
  list->SetCombo(nullptr);
  const TPoint p = EntryPoint(1);
  backend_->MouseMove(p.X, p.Y);
  backend_->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(list->ItemIndex(), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "combo index 1"), 0) << "nothing is handed to a combo";
  EXPECT_EQ(link->UseCount, initialUses);
}

TEST_F(DropDownListBoxTest, FreeingTheComboFreesItsListWithTheWindow) {
  DropDown(3, {120, 200, 220, 280});
  // The handle is saved first because the list dies with the combo, and its pointer can't be used
  // to ask for it later.
  const HWND h = list->Handle();
  delete combo;
  combo = nullptr;
  EXPECT_FALSE(IsWindow(h));
}

}  // namespace
