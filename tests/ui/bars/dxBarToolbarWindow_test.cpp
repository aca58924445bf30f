// The toolbar window's life around its frame: freed while docked, sub-menus
// closed before a caption press, item windows of links it does not show,
// the frame after a rebuild, font changes, the close button's look when the
// mouse leaves, the mark hint timer at WM_DESTROY, the hatch while another
// manager customizes, and the design controller told of a closed bar.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/frame_doubles.h"
#include "tests/ui/bars/mark_doubles.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxClasses.h"

namespace bartest {
namespace {

// Keeps the WM_NCPAINT parameters and the WM_TIMER ids it receives.
class TLoggingToolbar : public TdxBarControl {
public:
  using TdxBarControl::TdxBarControl;
  void Dispatch(TMessage& m) override {
    if (m.Msg == win::WM_NCPAINT) NcPaints.push_back(m.WParam);
    if (m.Msg == win::WM_TIMER) Timers.push_back(m.WParam);
    TdxBarControl::Dispatch(m);
  }
  std::vector<win::WPARAM> NcPaints, Timers;
};

// A sub-menu opened from a toolbar: it notes when it is closed and who held the mouse then.
class TSubMenuDouble : public TCustomdxBarControl {
public:
  using TCustomdxBarControl::TCustomdxBarControl;
  void DoHide() override {
    ++Hides;
    CaptureAtHide = win::GetCapture();
    TCustomdxBarControl::DoHide();
  }
  int Hides = 0;
  win::HWND CaptureAtHide = nullptr;
};

// An item with a window of its own: told of each link the bar cannot show.
class TWindowedItem : public TSizedItem {
  DX_COMPONENT_CLASS(TWindowedItem, TSizedItem)
public:
  explicit TWindowedItem(TComponent* AOwner) : TSizedItem(AOwner) {}
  bool WantsLinkHiddenNotify() const override { return true; }
  void LinkHiddenNotify(TdxBarItemControl* AControl) override { Hidden.push_back(AControl); }
  std::vector<TdxBarItemControl*> Hidden;
};

class ToolbarWindowTest : public ToolbarFormTest {
protected:
  void SetUp() override {
    ToolbarFormTest::SetUp();
    RegisterBarItemClass(TWindowedItem::StaticClass(), TSizedControl::StaticClass(), false);
  }
  void TearDown() override {
    ToolbarFormTest::TearDown();
    TdxBarItemList* registry = ItemClassRegistry();
    for (int32_t i = registry->Count() - 1; i >= 0; --i)
      if (registry->ItemClassAt(i) == TWindowedItem::StaticClass()) registry->RemoveRegistration(i);
  }

  // ABar floating at the screen rectangle R in a window of class T, shown.
  template <class T = TdxBarControl>
  T* Floating(TdxBar* ABar, TRect R, TdxBarPainter* APainter) {
    ABar->SetDockingStyle(dsNone);
    ABar->SetVisible(true);
    auto* w = new T(manager);
    ABar->SetControl(w);
    w->SetItemLinks(ABar->GetItemLinks());
    w->SetPainter(APainter);
    w->SetDockingStyle(dsNone);
    w->HandleNeeded();
    w->UpdateMetrics();
    w->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    w->RecalcNonClient();
    win::ShowWindow(w->Handle(), win::SW_SHOWNA);
    Pump();
    return w;
  }
  // The middle of the close button on the screen.
  static TPoint CloseButtonCentre(TdxBarControl* w) {
    win::RECT r{};
    win::GetWindowRect(w->Handle(), &r);
    const TRect close = w->GetCloseButtonRect();
    return {r.Left + close.Left + close.Width() / 2, r.Top + close.Top + close.Height() / 2};
  }
  static void Repaint(TdxBarControl* w) {
    win::InvalidateRect(w->Handle(), nullptr, win::TRUE);
    win::UpdateWindow(w->Handle());
  }
};

// ---------------------------------------------------------------- freed windows

// Freeing a docked window takes its column out of the row; freeing a
// floating one leaves the dock alone; the dock then arranges what is left
// (ASan sees any use of the freed windows).
TEST_F(ToolbarWindowTest, AWindowFreedWhileDockedLeavesItsRow) {
  TdxBar* first = NewBar({{40, 22}});
  TdxBar* second = NewBar({{30, 22}});
  TdxBar* floating = NewBar({{30, 22}});
  for (TdxBar* bar : {first, second}) {
    bar->SetDockingStyle(dsTop);
    bar->SetRow(0);
    bar->SetVisible(true);
  }
  floating->SetDockingStyle(dsNone);
  floating->SetVisible(true);
  Pump();
  TdxDockControl* top = manager->Bars()->EdgeDock(dsTop);
  ASSERT_NE(top, nullptr);
  auto* gone = dynamic_cast<TdxBarControl*>(first->GetControl());
  auto* kept = dynamic_cast<TdxBarControl*>(second->GetControl());
  ASSERT_TRUE(gone && kept && floating->GetControl());
  TdxDockCol* col = top->FindCol(gone);
  ASSERT_NE(col, nullptr);
  TdxDockRow* row = col->Row();
  ASSERT_EQ(row->GetColCount(), 2);

  delete gone;
  delete floating->GetControl();
  EXPECT_EQ(first->GetControl(), nullptr);
  EXPECT_EQ(floating->GetControl(), nullptr);
  ASSERT_EQ(row->GetColCount(), 1);
  EXPECT_EQ(row->GetCol(0)->BarControl(), kept);
  top->ArrangeAll();
  top->UpdateDock();
  Pump();
  EXPECT_EQ(kept->Left(), 0);
}

// ---------------------------------------------------------------- sub-menus

// A press on the caption of a standalone bar closes its open sub-menu before
// the close button takes the mouse.
TEST_F(ToolbarWindowTest, APressOnTheCaptionClosesTheOpenSubMenuFirst) {
  TdxBarStandardPainter painter(nullptr);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetShowMark(false);
  TdxBarControl* w = Floating(bar, TRect(300, 200, 420, 270), &painter);
  ASSERT_TRUE(w->IsStandalone());
  auto* sub = new TSubMenuDouble(manager);
  sub->SetParentBarControl(w);
  ASSERT_EQ(w->ChildBar(), sub);
  const TPoint p = CloseButtonCentre(w);
  backend_->MouseDown(0, p.X, p.Y);
  backend_->MouseUp(0, p.X - 60, p.Y + 40);
  Pump();
  EXPECT_EQ(sub->Hides, 1);
  EXPECT_NE(sub->CaptureAtHide, w->Handle());
  EXPECT_TRUE(bar->GetVisible());
  delete sub;
}

// ---------------------------------------------------------------- item windows

// Painting tells the item of every link the bar does not show, outside design time only.
TEST_F(ToolbarWindowTest, ItemsWithWindowsHearOfTheLinksTheBarDoesNotShow) {
  const struct {
    const char* What;
    int32_t Room;  // links the window has room for
    bool Designing;
    bool Told;
  } cases[] = {
      {"all shown", 3, false, false},
      {"the last hidden", 2, false, true},
      {"the last hidden at design time", 2, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TdxBar* bar = NewBar({{40, 22}, {40, 22}});
    auto* item = new TWindowedItem(form);
    item->SetBarManager(manager);
    item->ControlWidth = 40;
    item->ControlHeight = 22;
    TdxBarItemLink* last = bar->GetItemLinks()->Add();
    last->SetItem(item);
    manager->SetDesigning(c.Designing, false);
    TdxBarControl* w = WindowFor(bar, dsTop);
    w->HiddenLinks = c.Room < 3;
    const TSize size = w->CalcSizeForWidth(dsTop, c.Room * 40 + w->Painter()->BarMarkSize());
    w->SetBounds(0, 0, size.cx + w->Width() - w->ClientWidth(), size.cy + w->Height() - w->ClientHeight());
    w->CalcItemPositions();
    w->SetVisible(true);
    Repaint(w);
    Pump();
    ASSERT_NE(last->Control(), nullptr);
    if (c.Told) {
      ASSERT_FALSE(item->Hidden.empty());
      for (TdxBarItemControl* told : item->Hidden) EXPECT_EQ(told, last->Control());
    } else {
      EXPECT_TRUE(item->Hidden.empty());
    }
    manager->SetDesigning(false, false);
    w->SetVisible(false);
  }
}

// ---------------------------------------------------------------- rebuild and fonts

// WM_NCPAINT 1 while another manager customizes, 0 for a double-buffered window, none otherwise.
TEST_F(ToolbarWindowTest, ARebuildRepaintsTheFrameAsTheWindowNeeds) {
  TForm other(nullptr);
  auto otherManager = std::make_unique<TdxBarManager>(&other);
  TdxBarPainter painter(nullptr);
  const struct {
    const char* What;
    bool OtherActive, DoubleBuffered;
    std::vector<win::WPARAM> Want;
  } cases[] = {
      {"another manager customizes", true, false, {1}},
      {"double-buffered", false, true, {0}},
      {"neither", false, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TdxBar* bar = NewBar({{40, 22}, {40, 22}});
    auto* w = Floating<TLoggingToolbar>(bar, TRect(300, 200, 420, 270), &painter);
    otherManager->SetCustomizingFlag(c.OtherActive);
    w->SetVisible(true);
    w->SetDoubleBuffered(c.DoubleBuffered);
    w->NcPaints.clear();
    w->Rebuild(false);
    EXPECT_EQ(w->NcPaints, c.Want);
    otherManager->SetCustomizingFlag(false);
    bar->SetVisible(false);
  }
}

// A docked window rebuilds when its bar asks: its item controls are made
// anew and laid out at what they answer now.
TEST_F(ToolbarWindowTest, ABarsAskingRebuildsItsWindowWithNewControls) {
  TdxBar* bar = NewBar({{40, 22}, {40, 22}});
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  Pump();
  auto* w = dynamic_cast<TdxBarControl*>(bar->GetControl());
  ASSERT_NE(w, nullptr);
  TdxBarItemLink* first = bar->GetItemLinks()->GetItem(0);
  ASSERT_NE(first->Control(), nullptr);
  ASSERT_EQ(first->ItemRect().Width(), 40);
  ItemOf(first)->ControlWidth = 30;  // nothing tells the window
  TcxScopedObjectLink old(first->Control());
  bar->RebuildBarControl();
  Pump();
  EXPECT_FALSE(old.Alive()) << "the old control went";
  ASSERT_NE(first->Control(), nullptr);
  EXPECT_EQ(first->ItemRect().Width(), 30);
  EXPECT_EQ(bar->GetItemLinks()->GetItem(1)->ItemRect().Left, first->ItemRect().Right);
}

// A new font gives new metrics and a new layout; the selection goes unless
// the window is update-locked.
TEST_F(ToolbarWindowTest, AFontChangeMeasuresTheWindowAgain) {
  for (const bool locked : {false, true}) {
    SCOPED_TRACE(locked ? "update-locked" : "unlocked");
    TdxBar* bar = NewBar({{40, 22}, {40, 22}});
    TdxBarControl* w = WindowFor(bar, dsTop);
    TdxBarItemControl* selected = bar->GetItemLinks()->GetItem(1)->Control();
    ASSERT_NE(selected, nullptr);
    w->SetSelectedControl(selected);
    const int32_t before = w->ItemHeight();
    TFont big;
    big.Assign(w->Font());
    big.SetSize(w->Font()->Size() * 3);
    // The painter's caption height: the height of "Wg" in the font, plus 6.
    TBitmap measure(8, 8);
    measure.Canvas()->SetFont(&big);
    const int32_t want = measure.Canvas()->TextHeight("Wg") + 6;
    ASSERT_NE(want, before);
    if (locked) w->BeginUpdate();
    w->Font()->Assign(&big);
    w->Perform(CM_FONTCHANGED, 0, 0);
    EXPECT_EQ(w->ItemHeight(), want);
    if (locked) {
      EXPECT_EQ(w->GetSelectedControl(), selected);
      w->EndUpdate();
    } else {
      EXPECT_EQ(w->GetSelectedControl(), nullptr);
    }
  }
}

// ---------------------------------------------------------------- the close button's look

// A flat close button turns hot under the mouse and normal once the mouse leaves the window.
TEST_F(ToolbarWindowTest, TheCloseButtonIsNormalAgainWhenTheMouseLeaves) {
  TFlatLikePainter painter(nullptr);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetShowMark(false);
  TdxBarControl* w = Floating(bar, TRect(300, 200, 420, 270), &painter);
  const TPoint p = CloseButtonCentre(w);
  backend_->MouseMove(p.X - 30, p.Y + 30);
  backend_->MouseMove(p.X, p.Y);
  ASSERT_TRUE(PumpUntil([w] { return w->GetCloseButtonState() == 1; }));
  backend_->MouseMove(700, 550);
  EXPECT_TRUE(PumpUntil([w] { return w->GetCloseButtonState() == 0; }));
}

// The Standard look leaves the close button to the window system: the mouse
// over it gives it no hot look.
TEST_F(ToolbarWindowTest, TheStandardCloseButtonHasNoHotLook) {
  TdxBarStandardPainter painter(nullptr);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetShowMark(false);
  TdxBarControl* w = Floating(bar, TRect(300, 200, 420, 270), &painter);
  const TPoint p = CloseButtonCentre(w);
  backend_->MouseMove(p.X - 30, p.Y + 30);
  backend_->MouseMove(p.X, p.Y);
  Pump();
  EXPECT_EQ(w->GetCloseButtonState(), 0);
}

// ---------------------------------------------------------------- the mark hint timer

// The hot mark's timer of a floating bar ends with its window: no tick reaches it.
TEST_F(ToolbarWindowTest, TheMarkHintTimerStopsWhenTheWindowIsDestroyed) {
  TdxBarPainter painter(nullptr);
  TdxBar* bar = NewBar({{40, 22}});
  auto* w = Floating<TLoggingToolbar>(bar, TRect(300, 200, 420, 270), &painter);
  ASSERT_TRUE(w->HasMark());
  w->SetMarkState(1);
  ASSERT_TRUE(w->MarkHintTimerRunning());
  const win::HWND old = w->Handle();
  // Update-locked, the window is not recorded for restoring: the bar keeps it.
  w->BeginUpdate();
  w->DestroyHandle();
  EXPECT_FALSE(w->MarkHintTimerRunning());
  EXPECT_FALSE(win::IsWindow(old));
  // Several periods of the 50 ms timer.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
  PumpUntil([until] { return std::chrono::steady_clock::now() >= until; });
  EXPECT_TRUE(w->Timers.empty());
  bar->SetVisible(false);
}

// ---------------------------------------------------------------- inactive painting

// While another manager customizes, the client is hatched: in 2 x 2 cells,
// black blended at 20 where (x div 2 + y div 2) is even, the button face at
// 170 where it is odd, over what was painted.
TEST_F(ToolbarWindowTest, AnotherManagerCustomizingHatchesTheClient) {
  TForm other(nullptr);
  auto otherManager = std::make_unique<TdxBarManager>(&other);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetShowMark(false);
  TdxBarControl* w = WindowFor(bar, dsTop, 200, 30);
  w->SetVisible(true);
  Repaint(w);
  const std::vector<TPoint> points = {{60, 4}, {62, 4}, {61, 6}, {63, 7}, {100, 12}, {102, 12}};
  std::vector<win::COLORREF> before;
  win::HDC dc = win::GetDC(w->Handle());
  for (const TPoint& p : points) before.push_back(win::GetPixel(dc, p.X, p.Y));
  win::ReleaseDC(w->Handle(), dc);

  otherManager->SetCustomizingFlag(true);
  Repaint(w);
  dc = win::GetDC(w->Handle());
  const win::COLORREF face = ColorToRGB(clBtnFace);
  auto blend = [](uint32_t s, uint32_t d, int alpha) {
    const float c = float(alpha) / 255.0f;
    return uint32_t(std::lrint(c * float(s) + (1.0f - c) * float(d)));
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const TPoint p = points[i];
    SCOPED_TRACE(testing::Message() << "(" << p.X << ", " << p.Y << ")");
    const bool odd = (p.X / 2 + p.Y / 2) % 2 != 0;
    const win::COLORREF source = odd ? face : 0;
    const int alpha = odd ? 170 : 20;
    win::COLORREF want = 0;
    for (int shift : {0, 8, 16})
      want |= blend((source >> shift) & 0xFF, (before[i] >> shift) & 0xFF, alpha) << shift;
    EXPECT_EQ(win::GetPixel(dc, p.X, p.Y), want);
  }
  win::ReleaseDC(w->Handle(), dc);
  otherManager->SetCustomizingFlag(false);
  w->SetVisible(false);
}

// ---------------------------------------------------------------- the design controller

TEST_F(ToolbarWindowTest, ClosingAFloatingBarAtDesignTimeMarksTheDesignChanged) {
  TQuickPopupDesigner designer;
  TdxBarStandardPainter painter(nullptr);
  TdxBar* bar = NewBar({{40, 22}});
  bar->SetShowMark(false);
  TdxBarControl* w = Floating(bar, TRect(300, 200, 420, 270), &painter);
  manager->SetDesigning(true, false);
  ASSERT_TRUE(w->HasCloseButton());
  manager->DesignerChangeMarked = false;
  backend_->Click(CloseButtonCentre(w).X, CloseButtonCentre(w).Y);
  Pump();
  EXPECT_FALSE(bar->GetVisible());
  EXPECT_TRUE(manager->DesignerChangeMarked);
  manager->SetDesigning(false, false);
}

// ---------------------------------------------------------------- painters

TEST(ToolbarPainterQueries, TheStandardAndEnhancedPaintersLeaveTheCloseButtonToTheWindowSystem) {
  TdxBarPainter base(nullptr);
  TdxBarStandardPainter standard(nullptr);
  TdxBarEnhancedPainter enhanced(nullptr);
  TdxBarFlatPainter flat(nullptr);
  const struct {
    const char* What;
    TdxBarPainter* Painter;
    bool Standard;
  } cases[] = {{"base", &base, false}, {"Standard", &standard, true}, {"Enhanced", &enhanced, true},
               {"Flat", &flat, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_EQ(c.Painter->StandardFloatingQuery(), c.Standard);
    EXPECT_EQ(c.Painter->StandardMarkQuery(), c.Standard);
  }
}

}  // namespace
}  // namespace bartest
