// The application menu window: the extra pane's width and place, the bottom
// button row, the internal items that mirror external buttons, and the
// accelerator search over the three regions.
#include "ui/bars/windows/dxBarApplicationMenu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/bars/menu_window_doubles.h"
#include "platform/classes/strings.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarViewInfo.h"

using namespace bartest;

namespace {

// Room for the button row below the entries, as an application-menu look gives it.
// It also records where it draws the extra pane's caption lines.
class TAppMenuPainter : public TdxBarPainter {
public:
  using TdxBarPainter::TdxBarPainter;
  TRect AppMenuMargins() override { return TRect(0, 0, 0, 30); }
  void ExtraPaneDrawCaption(TdxBarExtraPaneControl* APane, win::HDC DC, const TRect& R, win::HBRUSH ABrush) override {
    CaptionLines.push_back(R);
    TdxBarPainter::ExtraPaneDrawCaption(APane, DC, R, ABrush);
  }
  std::vector<TRect> CaptionLines;
};

// The owner of an application menu's links: the component this program does
// not have, with its Buttons, ExtraPane settings and pane entries.
class TTestApplicationMenu : public TdxBarPopupMenu, public IdxBarApplicationMenu {
public:
  explicit TTestApplicationMenu(TComponent* AOwner) : TdxBarPopupMenu(AOwner) {}
  TdxBarSubMenuControl* CreateSubMenuControl() override {
    auto* window = new TdxBarApplicationMenuControl(BarManager());
    window->SetPainter(&Painter);
    return window;
  }
  TdxBarApplicationMenuButtons* GetButtons() override { return &Buttons; }
  int32_t GetExtraPaneWidth() override { return PaneWidth; }
  double GetExtraPaneWidthRatio() override { return PaneRatio; }
  TdxBarExtraPaneListItem* GetExtraPaneListItem() override { return PaneList; }
  int32_t GetExtraPaneItemCount() override { return int32_t(Entries.size()); }
  TdxBarExtraPaneEntry* GetExtraPaneItem(int32_t AIndex) override { return Entries.at(size_t(AIndex)).get(); }
  TComponent* GetOwnerComponent() override { return Owner(); }

  TAppMenuPainter Painter{nullptr};
  TdxBarApplicationMenuButtons Buttons{this};
  int32_t PaneWidth = 0;
  double PaneRatio = 0.5;
  TdxBarExtraPaneListItem* PaneList = nullptr;
  std::vector<std::unique_ptr<TdxBarExtraPaneEntry>> Entries;
};

class ApplicationMenuTest : public MenuWindowFormTest {
protected:
  void TearDown() override {
    if (menu_ && menu_->ItemLinks()->BarControl) WindowOf(menu_->ItemLinks())->CloseMenu();
    Pump();
    MenuWindowFormTest::TearDown();
  }
  // An application menu with the column entries given.
  TTestApplicationMenu* NewAppMenu(const std::vector<std::string>& AColumn) {
    menu_ = new TTestApplicationMenu(form.get());
    for (const std::string& caption : AColumn) menu_->ItemLinks()->Add()->SetItem(NewButton(caption));
    return menu_;
  }
  TdxBarApplicationMenuButton* AddButton(const std::string& ACaption, int32_t AWidth = 0) {
    TdxBarApplicationMenuButton* b = menu_->Buttons.Add();
    b->SetItem(NewButton(ACaption));
    b->SetWidth(AWidth);
    return b;
  }
  // The pane's list item, filled from entries with these display texts.
  void SetPaneEntries(const std::vector<const char*>& ATexts) {
    menu_->PaneList = new TdxBarExtraPaneListItem(form.get());
    menu_->PaneList->SetBarManager(Manager());
    for (const char* text : ATexts) {
      menu_->Entries.push_back(std::make_unique<TdxBarExtraPaneEntry>());
      menu_->Entries.back()->DisplayText = text;
    }
  }
  TdxBarApplicationMenuControl* OpenAppMenu() {
    return dynamic_cast<TdxBarApplicationMenuControl*>(Open(menu_, 100, 100));
  }
  // For the next row of a table.
  void CloseAndFree(TdxBarApplicationMenuControl* AWindow) {
    AWindow->CloseMenu();
    Pump();
    delete menu_;
    menu_ = nullptr;
  }
  TTestApplicationMenu* menu_ = nullptr;
};

TEST_F(ApplicationMenuTest, ThePaneWidthComesFromTheWidthOrTheRatioOfTheColumn) {
  struct Row {
    const char* Name;
    int32_t Width;
    double Ratio;
    bool Customizing;
  };
  const Row rows[] = {
      {"ratio of the column", 0, 0.5, false},
      {"width scaled by the entry height", 40, 0.5, false},
      {"no width, no ratio", 0, 0.0, false},
      {"negative width", -30, 0.5, false},
      {"huge width", 1000000000, 0.5, false},
      {"NaN ratio", 0, std::nan(""), false},
      {"customizing", 40, 0.5, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Manager()->SetCustomizingFlag(row.Customizing);
    NewAppMenu({"Open", "Save as picture"});
    menu_->PaneWidth = row.Width;
    menu_->PaneRatio = row.Ratio;
    TdxBarApplicationMenuControl* window = OpenAppMenu();
    ASSERT_NE(window, nullptr);
    TSize column;
    window->CalcItemsSize(column);
    if (column.cx == 0) column.cx = 100;
    int32_t expected = 0;
    if (!row.Customizing) {
      const double minHeight = window->Painter()->SubMenuItemMinHeight();
      const double wanted = row.Width != 0 ? std::round(double(row.Width) * window->ItemHeight() / minHeight)
                                           : std::nearbyint(row.Ratio * column.cx);
      expected = std::isnan(wanted) || wanted < 0 ? 0 : int32_t(std::min<double>(wanted, 16384));
    }
    EXPECT_EQ(window->ExtraPaneWidth(), expected);
    // The column keeps its own width; the pane takes the rest of the layout.
    EXPECT_EQ(window->LayoutRect().Width(), column.cx);
    EXPECT_EQ(window->ExtraPaneRect().Width(), expected);
    if (!row.Customizing) EXPECT_EQ(window->ExtraPaneRect().Left, window->LayoutRect().Right);
    EXPECT_EQ(window->GetExtraPaneDockControl() == nullptr, row.Customizing);
    TRect placement;
    EXPECT_EQ(window->GetPopupPlacementRect(placement), expected > 0) << "a sub-menu covers the pane";
    if (expected > 0) {
      const TPoint origin = window->ClientToScreen(window->ExtraPaneRect().TopLeft());
      EXPECT_EQ(placement, TRect(origin.X, origin.Y, origin.X + expected, origin.Y + window->ExtraPaneRect().Height()));
    }
    CloseAndFree(window);
    Manager()->SetCustomizingFlag(false);
  }
}

TEST_F(ApplicationMenuTest, TheButtonsAndThePaneLieWhereTheMarginsLeaveThem) {
  NewAppMenu({"Open", "Print"});
  menu_->PaneWidth = 60;
  AddButton("Options", 70);
  SetPaneEntries({"left.mpo", "right.jps"});
  menu_->PaneList->Items()->Add("stale entry");
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  TdxBarPainter* painter = window->Painter();
  const TRect sub = painter->SubMenuClientMargins(window);
  // The look's margins grow with the window's scale.
  const auto scaled = [window](int32_t AValue) { return int32_t(std::nearbyint(AValue * window->ScaleFactor())); };
  const TRect m = painter->AppMenuMargins();
  const TRect app(scaled(m.Left), scaled(m.Top), scaled(m.Right), scaled(m.Bottom));
  const TRect client = window->ClientRect();
  const TRect inner(client.Left + sub.Left, client.Top + sub.Top, client.Right - sub.Right, client.Bottom - sub.Bottom);
  const TRect layout(inner.Left + app.Left, inner.Top + app.Top, inner.Right - app.Right, inner.Bottom - app.Bottom);
  const int32_t pane = window->ExtraPaneWidth();
  ASSERT_GT(pane, 0);
  EXPECT_EQ(window->ButtonsRect(), TRect(layout.Left, layout.Bottom + 4, layout.Right + 1, inner.Bottom - 1));
  EXPECT_EQ(window->ExtraPaneRect(), TRect(layout.Right - pane, layout.Top, layout.Right, layout.Bottom));
  EXPECT_EQ(window->LayoutRect(), TRect(layout.Left, layout.Top, layout.Right - pane, layout.Bottom));
  // The pane's dock site covers the pane, and its single toolbar window the dock site.
  TdxBarExtraPaneDockControl* dock = window->ExtraPaneDock();
  ASSERT_NE(dock, nullptr);
  EXPECT_EQ(dock->BoundsRect(), window->ExtraPaneRect());
  auto* paneWindow = dynamic_cast<TdxBarExtraPaneControl*>(window->ExtraPaneBar()->GetControl());
  ASSERT_NE(paneWindow, nullptr) << "the pane's toolbar shows in its own window class";
  ASSERT_TRUE(paneWindow->HandleAllocated()) << "the pane shows on screen";
  EXPECT_TRUE(win::IsWindowVisible(paneWindow->Handle()));
  EXPECT_FALSE(window->GetExtraPaneLinks()->GetItem(1)->ItemRect().IsEmpty()) << "its links are laid out";
  EXPECT_EQ(paneWindow->GetApplicationMenu(), window);
  EXPECT_EQ(paneWindow->BoundsRect(), dock->ClientRect());
  EXPECT_EQ(paneWindow->LayoutRect().Left, paneWindow->ClientRect().Left + 2);
  // The pane's list item was refilled from the entries and is the pane toolbar's link.
  TStrings* shown = menu_->PaneList->Items();
  ASSERT_EQ(shown->Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    EXPECT_EQ(shown->Strings(i), menu_->Entries[size_t(i)]->DisplayText);
    EXPECT_EQ(shown->Objects(i), menu_->Entries[size_t(i)].get());
  }
  TdxBarItemLinks* paneLinks = window->GetExtraPaneLinks();
  ASSERT_NE(paneLinks, nullptr);
  bool listed = false;
  for (int32_t i = 0; i < paneLinks->Count(); ++i) listed = listed || paneLinks->GetItem(i)->GetItem() == menu_->PaneList;
  EXPECT_TRUE(listed);
  // The one button stands at the row's right end.
  TdxBarItemLink* button = window->GetButtonLinks()->GetItem(0);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->ItemRect().Right, window->ButtonsRect().Right);
  EXPECT_EQ(button->ItemRect().Top, window->ButtonsRect().Top);
}

TEST_F(ApplicationMenuTest, TheButtonRowLeavesOutWhatDoesNotFitAndIsRightAligned) {
  struct Row {
    const char* Name;
    std::vector<int32_t> Widths;
    int32_t RowWidth;
    std::vector<TRect> Expected;  // empty rectangle: left out
  };
  const std::vector<Row> rows = {
      {"all fit", {50, 60, 70}, 200, {{8, 0, 58, 20}, {64, 0, 124, 20}, {130, 0, 200, 20}}},
      {"the third does not fit", {50, 60, 70}, 150, {{34, 0, 84, 20}, {90, 0, 150, 20}, {}}},
      {"the second does not fit, the third would", {50, 120, 10}, 150, {{100, 0, 150, 20}, {}, {}}},
      {"wider than the row", {300, 40}, 200, {{}, {}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    NewAppMenu({"Open"});
    for (size_t i = 0; i < row.Widths.size(); ++i) AddButton("Button " + std::to_string(i), row.Widths[i]);
    TdxBarApplicationMenuControl* window = OpenAppMenu();
    ASSERT_NE(window, nullptr);
    auto* links = static_cast<TdxBarApplicationMenuButtonItemLinks*>(window->GetButtonLinks());
    ASSERT_EQ(links->Count(), int32_t(row.Widths.size()));
    for (size_t i = 0; i < row.Widths.size(); ++i) {
      TdxBarItemLink* link = links->GetItem(int32_t(i));
      if (!link->Control()) link->CreateControl();
      ASSERT_NE(link->Control(), nullptr);
      ASSERT_EQ(link->Control()->GetWidth(), row.Widths[i]) << "a button is as wide as its Width";
    }
    links->LayoutButtons(TRect(0, 0, row.RowWidth, 20));
    for (size_t i = 0; i < row.Expected.size(); ++i)
      EXPECT_EQ(links->GetItem(int32_t(i))->ItemRect(), row.Expected[i]) << "button " << i;
    CloseAndFree(window);
  }
}

TEST_F(ApplicationMenuTest, AButtonMirrorsItsExternalButtonAndStaysOutOfTheManagersItems) {
  NewAppMenu({"Open"});
  TdxBarButton* external = NewButton("Exit");
  external->SetHint("Leaves the viewer");
  TdxBarApplicationMenuButton* button = menu_->Buttons.Add();
  button->SetItem(external);
  TdxBarApplicationMenuButtonItem* internal = button->InternalItem();
  ASSERT_NE(internal, nullptr);
  EXPECT_LT(Manager()->ItemList()->IndexOf(internal), 0) << "no item list of the manager shows it";
  EXPECT_EQ(internal->Caption(), "Exit");
  EXPECT_EQ(internal->Hint(), "Leaves the viewer");
  EXPECT_EQ(internal->Visible(), ivAlways);
  // A change of the external button reaches the internal item.
  external->SetCaption("Quit");
  EXPECT_EQ(internal->Caption(), "Quit");
  // A click on the internal item is the external button's click.
  std::vector<TObject*> senders;
  external->OnClick = [&senders](TObject* ASender) { senders.push_back(ASender); };
  internal->OnClick(internal);
  EXPECT_EQ(senders, std::vector<TObject*>{external});
  // Clearing Item hides the internal item and empties it.
  button->SetItem(nullptr);
  EXPECT_EQ(internal->Visible(), ivNever);
  EXPECT_EQ(internal->Caption(), "");
  EXPECT_EQ(internal->Hint(), "");
  EXPECT_TRUE(internal->Enabled());
  internal->OnClick(internal);
  EXPECT_EQ(senders.size(), 1u);
}

TEST_F(ApplicationMenuTest, AnExternalButtonFreedWhileTheMenuShowsLeavesAHiddenButton) {
  NewAppMenu({"Open"});
  TdxBarApplicationMenuButton* button = AddButton("Exit", 60);
  TdxBarApplicationMenuButton* kept = AddButton("Options", 60);
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  ASSERT_EQ(window->GetButtonLinks()->GetVisibleItemCount(), 2);
  delete button->Item();
  Pump();
  EXPECT_EQ(button->Item(), nullptr);
  EXPECT_EQ(button->InternalItem()->Visible(), ivNever);
  EXPECT_EQ(window->GetButtonLinks()->GetVisibleItemCount(), 1);
  window->Recalculate();
  window->Invalidate();
  Pump();
  EXPECT_EQ(kept->InternalItem()->GetLink(0)->ItemRect().Right, window->ButtonsRect().Right);
  // The internal items go with their buttons, each once.
  window->CloseMenu();
  Pump();
  menu_->Buttons.Clear();
}

TEST_F(ApplicationMenuTest, AnAcceleratorSearchesTheColumnThePaneAndTheButtonsInTurn) {
  NewAppMenu({"&Apple", "Open"});
  AddButton("&Abort", 60);
  AddButton("&Quit", 60);
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  TdxBarItemLink* apple = window->ItemLinks()->GetItem(0);
  TdxBarItemLink* abort = window->GetButtonLinks()->GetItem(0);
  bool another = false;
  // Without a current link the search starts after the column's first entry.
  EXPECT_EQ(window->FindAccelLinkEx('A', {}, another, nullptr), abort);
  EXPECT_TRUE(another) << "two entries share the key";
  EXPECT_EQ(window->FindAccelLinkEx('A', {}, another, abort), apple) << "after the buttons: the column again";
  EXPECT_EQ(window->FindAccelLinkEx('A', {}, another, apple), abort);
  EXPECT_EQ(window->FindAccelLinkEx('Q', {}, another, nullptr), window->GetButtonLinks()->GetItem(1));
  EXPECT_FALSE(another);
  EXPECT_EQ(window->FindAccelLinkEx('Z', {}, another, nullptr), nullptr);
  // A disabled match is none.
  window->GetButtonLinks()->GetItem(1)->GetItem()->SetEnabled(false);
  EXPECT_EQ(window->FindAccelLinkEx('Q', {}, another, nullptr), nullptr);
}

// The pane's entries are numbered "&1 ...": the key 1 reaches the column,
// the pane and the buttons one after the other.
TEST_F(ApplicationMenuTest, AnAcceleratorGoesFromThePaneOnToTheButtonsAndBackToTheColumn) {
  NewAppMenu({"&1 Open", "Print"});
  AddButton("&1 Exit", 40);
  SetPaneEntries({"left.mpo"});
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  TdxBarItemLinks* pane = window->GetExtraPaneLinks();
  ASSERT_NE(pane, nullptr);
  bool another = false;
  TdxBarItemLink* inPane = window->FindAccelLinkEx('1', {}, another, nullptr);
  ASSERT_NE(inPane, nullptr);
  EXPECT_GE(pane->IndexOf(inPane), 0) << "after the column's first entry comes the pane";
  EXPECT_TRUE(another);
  EXPECT_EQ(window->FindAccelLinkEx('1', {}, another, inPane), window->GetButtonLinks()->GetItem(0));
  EXPECT_EQ(window->FindAccelLinkEx('1', {}, another, window->GetButtonLinks()->GetItem(0)),
            window->ItemLinks()->GetItem(0));
}

// The manager frees its bars, the pane's among them, before the windows it owns.
TEST_F(ApplicationMenuTest, APaneBarFreedFirstIsNotFreedAgain) {
  NewAppMenu({"Open"});
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->ExtraPaneBar(), nullptr);
  const int32_t bars = Manager()->Bars()->Count();
  delete window->ExtraPaneBar();
  EXPECT_EQ(window->ExtraPaneBar(), nullptr);
  EXPECT_EQ(window->GetExtraPaneLinks(), nullptr);
  EXPECT_EQ(Manager()->Bars()->Count(), bars - 1);
  window->CloseMenu();
  Pump();
}

TEST_F(ApplicationMenuTest, TheViewInfoHoldsTheEntriesAndThePlacedButtons) {
  NewAppMenu({"Open", "Print"});
  AddButton("Options", 30);
  AddButton("Exit", 30);
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  ASSERT_FALSE(window->GetButtonLinks()->GetItem(0)->ItemRect().IsEmpty()) << "both buttons fit";
  window->CalcViewInfo();
  TCustomdxBarControlViewInfo* info = window->ViewInfo();
  ASSERT_NE(dynamic_cast<TdxBarApplicationMenuControlViewInfo*>(info), nullptr);
  ASSERT_EQ(info->ItemControlInfoCount(), 4) << "two entries and two buttons";
  for (int32_t i = 0; i < 2; ++i) {
    TdxBarItemLink* link = window->GetButtonLinks()->GetItem(i);
    const int32_t at = info->IndexOfItemControl(link->Control());
    ASSERT_GE(at, 2) << "after the entries";
    EXPECT_EQ(info->ItemControlInfoAt(at)->Bounds(), link->ItemRect());
  }
}

// A group in the pane (the first under the caption label, the next after a
// "-" entry) begins under a line as wide as its entry and the window's
// separator thickness high; the pane draws those lines as its caption lines.
TEST_F(ApplicationMenuTest, ThePanesGroupsBeginUnderCaptionLinesAsWideAsTheirEntries) {
  NewAppMenu({"Open", "Save", "Export", "Print", "Close"});
  menu_->PaneWidth = 80;
  SetPaneEntries({"left.mpo", "-", "right.jps"});
  menu_->PaneList->SetCaption("Recent");
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  auto* pane = dynamic_cast<TdxBarExtraPaneControl*>(window->ExtraPaneBar()->GetControl());
  ASSERT_NE(pane, nullptr);
  ASSERT_TRUE(pane->HandleAllocated());
  TdxBarItemLinks* links = window->GetExtraPaneLinks();
  std::vector<TRect> expected;
  const int32_t thickness = pane->GetSeparatorSize();
  ASSERT_GT(thickness, 0);
  for (int32_t i = 0; i < links->Count(); ++i) {
    TdxBarItemLink* link = links->GetItem(i);
    if (link->GetVisibleIndex() <= 0 || !dynamic_cast<TdxBarButton*>(link->GetItem())) continue;
    const TRect r = link->ItemRect();
    if (link->GetCaption() == "&1 left.mpo" || link->GetCaption() == "&2 right.jps")
      expected.push_back(TRect(r.Left, r.Top - thickness, r.Right, r.Top));
  }
  ASSERT_EQ(expected.size(), 2u);
  pane->CalcViewInfo();
  std::vector<TRect> separators;
  for (int32_t i = 0; i < pane->ViewInfo()->SeparatorCount(); ++i) {
    TdxBarSeparatorInfo info;
    pane->ViewInfo()->SeparatorAt(i, info);
    EXPECT_EQ(info.Kind, 0) << "across the pane";
    separators.push_back(info.Bounds);
  }
  EXPECT_EQ(separators, expected);
  menu_->Painter.CaptionLines.clear();
  win::InvalidateRect(pane->Handle(), nullptr, win::TRUE);
  win::UpdateWindow(pane->Handle());
  EXPECT_EQ(menu_->Painter.CaptionLines, expected);
}

// The keyboard walks the column, the extra pane's entries and the bottom
// buttons as one cycle; up and down in the pane leave it at its ends.
TEST_F(ApplicationMenuTest, TheKeyboardWalksTheColumnThePaneAndTheButtonsInTurn) {
  // A column long enough for the pane's caption label and both entries.
  NewAppMenu({"Open", "Save", "Export", "Print"});
  AddButton("Options", 60);
  AddButton("Exit", 60);
  menu_->PaneWidth = 80;
  SetPaneEntries({"left.mpo", "right.jps"});
  TdxBarApplicationMenuControl* window = OpenAppMenu();
  ASSERT_NE(window, nullptr);
  IdxBarAccessibilityHelper* found = nullptr;
  QueryBarAccessibilityHelper(window, found);
  auto* helper = dynamic_cast<TdxBarApplicationMenuControlAccessibilityHelper*>(found);
  ASSERT_NE(helper, nullptr);
  EXPECT_EQ(helper->Parts(), static_cast<IdxBarApplicationMenuWindow*>(window));
  TdxBarItemLinks* own = window->ItemLinks();
  TdxBarItemLinks* buttons = window->GetButtonLinks();
  TdxBarItemLinks* pane = window->GetExtraPaneLinks();
  ASSERT_NE(pane, nullptr);
  // The pane's entries, as the list item expanded them.
  std::vector<TdxBarItemLink*> entries;
  ASSERT_EQ(pane->GetFittingCount(), pane->GetVisibleItemCount()) << "the pane shows all its entries";
  for (int32_t i = 0; i < pane->Count(); ++i)
    if (TdxBarItemLink* link = pane->GetItem(i); dynamic_cast<TdxBarButton*>(link->GetItem())) entries.push_back(link);
  ASSERT_EQ(entries.size(), 2u);
  const auto caption = [](TdxBarItemLink* ALink) { return ALink ? ALink->GetCaption() : std::string("(none)"); };
  // The window's own walk (Tab in the column and the buttons); into the pane
  // it lands on an entry, never on the caption label.
  struct Row {
    TdxBarItemLink* From;
    bool Forward;
    const char* Expected;
  } rows[] = {
      {nullptr, true, "Open"},                       // nothing selected: the column's first
      {own->GetItem(0), true, "Save"},               // within the column
      {own->GetItem(3), true, "&1 left.mpo"},        // the column's end: into the pane
      {buttons->GetItem(1), true, "Open"},           // the buttons' end: round to the column
      {own->GetItem(0), false, "Exit"},              // the column's start: back to the last button
      {buttons->GetItem(0), false, "&2 right.jps"},  // the buttons' start: back to the pane's last
  };
  for (const Row& row : rows)
    EXPECT_EQ(caption(helper->GetAdjacentLink(row.From, row.Forward)), row.Expected)
        << caption(row.From) << (row.Forward ? " forward" : " backward");
  // The pane's own walk (Tab there is up and down) from its selected entry.
  auto* paneWindow = dynamic_cast<TCustomdxBarControl*>(window->ExtraPaneBar()->GetControl());
  ASSERT_NE(paneWindow, nullptr);
  ASSERT_EQ(pane->BarControl, paneWindow);
  struct PaneRow {
    TdxBarItemLink* Selected;
    int32_t Direction;
    const char* Expected;
  } paneRows[] = {
      {entries[0], dxNavDown, "&2 right.jps"},  // within the pane
      {entries[1], dxNavDown, "Options"},       // the pane's end: on to the buttons
      {entries[1], dxNavUp, "&1 left.mpo"},
      {entries[0], dxNavUp, "Print"},           // below the caption label: back to the column's last
      {nullptr, dxNavDown, "Open"},             // no pane selection: the column's first
  };
  for (const PaneRow& row : paneRows) {
    paneWindow->SelectControl(row.Selected ? row.Selected->Control() : nullptr);
    ASSERT_EQ(paneWindow->GetSelectedControl(), row.Selected ? row.Selected->Control() : nullptr);
    auto* next = dynamic_cast<TdxBarItemControlAccessibilityHelper*>(
        helper->GetNeighbourOfControl(entries[0]->Control(), row.Direction));
    ASSERT_NE(next, nullptr) << caption(row.Selected);
    EXPECT_EQ(next->ItemControl()->GetCaption(), row.Expected)
        << caption(row.Selected) << (row.Direction == dxNavUp ? " up" : " down");
  }
  paneWindow->SelectControl(nullptr);
}

}  // namespace
