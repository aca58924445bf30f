// Personalized menus on the viewer's manager (Office 2003 style, recent
// items first): which entries a menu shows and its expand button, expanding
// by the button, the keys, a hidden entry's accelerator and the delay timers,
// how long an expansion lasts, and the rarely used entries' brush and palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/win/backend.h"
#include "tests/ui/bars/personalized_menu_doubles.h"
#include "ui/bars/windows/dxBarHints.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace bartest {
namespace {

using Captions = std::vector<std::string>;

class PersonalizedMenuTest : public PersonalizedMenuFormTest {};

const Captions kAllFive{"Entry 1", "Entry 2", "Entry 3", "Entry 4", "Entry 5"};
// The helpers count entries from 1, so NewPersonalMenu(5, {2, 4}) marks the second and the fourth
// as rarely used and leaves these three. GetItem on the links counts from 0.
const Captions kRecentOfFive{"Entry 1", "Entry 3", "Entry 5"};

// ---------------------------------------------------------------- which entries show

TEST_F(PersonalizedMenuTest, OnlyTheRecentItemsFirstManagerOutsideTheStandardStyleHidesEntries) {
  // Hiding takes both conditions at once: recent items first, and a style other than the standard
  // one. The flat row shows that the rule is not tied to the Office 2003 style.
  const struct {
    const char* Name;
    TdxBarManagerStyle Style;
    bool RecentFirst;
    Captions Want;
  } rows[] = {
      {"Office 2003, recent items first", bmsOffice11, true, kRecentOfFive},
      {"Office 2003, all items", bmsOffice11, false, kAllFive},
      {"standard style", bmsStandard, true, kAllFive},
      {"flat style", bmsFlat, true, kRecentOfFive},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Manager()->SetStyle(row.Style);
    Manager()->SetMenusShowRecentItemsFirst(row.RecentFirst);
    TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
    TdxBarSubMenuControl* window = Open(menu, 200, 200);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(Shown(menu->ItemLinks()), row.Want);
    // Fewer than five wanted captions means that something is hidden, and the button must be
    // present in just those rows.
    const bool hides = row.Want.size() < 5;
    EXPECT_EQ(window->HasMark(), hides);
    if (hides) {
      // The button spans the client width inside the border, at the bottom, below the last entry.
      const int32_t border = window->Painter()->SubMenuBorderWidth();
      const TRect mark = window->GetMarkRect(), client = window->ClientRect();
      EXPECT_EQ(mark, TRect(client.Left + border, client.Bottom - border - window->GetMarkSize(),
                            client.Right - border, client.Bottom - border));
      EXPECT_GT(mark.Height(), 0);
      // The fifth link is shown in the rows that hide entries, so its lower edge is the end of the
      // list.
      EXPECT_GE(mark.Top, menu->ItemLinks()->GetItem(4)->ItemRect().Bottom);
    } else {
      EXPECT_EQ(window->GetMarkSize(), 0);
      EXPECT_EQ(window->DelayTimerId(), 0u) << "nothing to expand";
    }
    window->Hide();
    Pump();
    delete menu;
  }
}

TEST_F(PersonalizedMenuTest, TheMarkStaysNormalWithoutPersonalizedMenus) {
  Manager()->SetMenusShowRecentItemsFirst(false);
  TdxBarSubMenuControl* window = Open(NewPersonalMenu(3, {2}), 200, 200);
  // State 0 is the normal look. With nothing to expand, both other states are refused and no timer
  // may start.
  window->SetMarkState(1);
  EXPECT_EQ(window->GetMarkState(), 0);
  window->SetMarkState(2);
  EXPECT_EQ(window->GetMarkState(), 0);
  EXPECT_EQ(window->DelayTimerId(), 0u);
}

// ---------------------------------------------------------------- delay timers

TEST_F(PersonalizedMenuTest, AMenuLeftAloneForFourSecondsExpandsWhereItOpened) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  ASSERT_NE(window, nullptr);
  // Expanding shows the same window again, so its place and height are noted first: the corner
  // must stay and the height must grow.
  const TPoint origin(window->Left(), window->Top());
  const int32_t collapsedHeight = window->Height();
  EXPECT_EQ(window->DelayTimerId(), TdxBarSubMenuControl::ExpandTimer);
  EXPECT_EQ(window->DelayTimerElapse(), 4000u);
  // The timer is fired directly, so the test does not wait out the four seconds.
  FireDelayTimer(window);
  EXPECT_EQ(WindowOf(menu->ItemLinks()), window) << "the same menu, shown again";
  EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
  EXPECT_TRUE(TdxBarSubMenuControl::ShowAllItems());
  EXPECT_FALSE(window->HasMark());
  EXPECT_TRUE(win::IsWindowVisible(window->Handle()));
  EXPECT_EQ(TPoint(window->Left(), window->Top()), origin);
  EXPECT_GT(window->Height(), collapsedHeight);
  EXPECT_EQ(CurrentBarControl(), window) << "still in menu mode";
  EXPECT_EQ(window->DelayTimerId(), 0u);
  // The entries the collapsed menu left out are the rarely used ones; each
  // change between the two kinds starts a group.
  std::vector<bool> rarely, starts;
  // Entries 2 and 4 are rarely used, so the kinds alternate. Entry 1 has nothing before it and
  // starts no group, while each of entries 2 to 5 differs from its predecessor and does.
  for (int i = 1; i <= 5; ++i) {
    rarely.push_back(ControlOf(menu->ItemLinks(), i)->NonRecent);
    starts.push_back(ControlOf(menu->ItemLinks(), i)->ChangeRecentGroup);
  }
  EXPECT_EQ(rarely, (std::vector<bool>{false, true, false, true, false}));
  EXPECT_EQ(starts, (std::vector<bool>{false, true, true, true, true}));
}

TEST_F(PersonalizedMenuTest, MovingThroughTheEntriesHighlightsTheButtonAndRestingOnItExpands) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  MoveTo(CentreOf(menu->ItemLinks()->GetItem(0)));
  ASSERT_EQ(window->GetSelectedControl(), ControlOf(menu->ItemLinks(), 1));
  // The first move onto an entry replaces the expand timer, started when the menu opened, with the
  // highlight timer. Both last 4000 ms, so the identifier is what tells them apart.
  EXPECT_EQ(window->DelayTimerId(), TdxBarSubMenuControl::HighlightTimer);
  EXPECT_EQ(window->DelayTimerElapse(), 4000u);
  FireDelayTimer(window);
  EXPECT_EQ(window->GetMarkState(), 1) << "highlighted";
  EXPECT_EQ(Shown(menu->ItemLinks()), kRecentOfFive) << "not expanded";
  EXPECT_EQ(window->DelayTimerId(), 0u) << "the mouse is not on the button";
  // On the button the expand timer starts again, now with 1000 ms in place of 4000, and firing it
  // expands the menu.
  MoveTo(MarkCentre(window));
  EXPECT_EQ(window->GetMarkState(), 1);
  EXPECT_EQ(window->DelayTimerId(), TdxBarSubMenuControl::ExpandTimer);
  EXPECT_EQ(window->DelayTimerElapse(), 1000u) << "the hint window's show delay";
  FireDelayTimer(window);
  EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
}

TEST_F(PersonalizedMenuTest, WhileTheHintWindowShowsScreenTipsTheButtonWaitsTheirShorterDelay) {
  TdxBarHintWindow* hints = dxBarHintWindow();
  ASSERT_NE(hints, nullptr);
  // The hint window comes from a global function and outlives this menu, so the mode is switched
  // off again at the end. With it on, the button waits 900 ms in place of 1000.
  hints->SetScreenTipMode(true);
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  MoveTo(MarkCentre(window));
  EXPECT_EQ(window->DelayTimerId(), TdxBarSubMenuControl::ExpandTimer);
  EXPECT_EQ(window->DelayTimerElapse(), 900u);
  hints->SetScreenTipMode(false);
}

TEST_F(PersonalizedMenuTest, TheHighlightWaitsWhileAChildMenuIsOpen) {
  TdxBarSubItem* sub = NewSubItem("Sub", 2, {});
  TdxBarPopupMenu* menu = NewPersonalMenu(3, {3});
  // The sub-item is the fourth link. Entry 3 is hidden but keeps its place in the links, so the
  // sub-item is reached as GetItem(3) although it is shown third.
  menu->ItemLinks()->Add()->SetItem(sub);
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  ASSERT_EQ(Shown(menu->ItemLinks()), (Captions{"Entry 1", "Entry 2", "Sub"}));
  window->SelectControl(menu->ItemLinks()->GetItem(3)->Control());
  KeyTo(window, win::VK_RIGHT);
  ASSERT_NE(WindowOf(sub->ItemLinks()), nullptr);
  // The highlight timer still runs while the child menu is open; firing it must leave the button
  // in its normal state.
  ASSERT_EQ(window->DelayTimerId(), TdxBarSubMenuControl::HighlightTimer);
  FireDelayTimer(window);
  EXPECT_EQ(window->GetMarkState(), 0);
}

TEST_F(PersonalizedMenuTest, WithoutShowFullMenusAfterDelayTheHotButtonShowsItsHintInstead) {
  Manager()->SetShowFullMenusAfterDelay(false);
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  // With the option off, no timer runs on opening or on the button. The button still turns hot
  // under the mouse, asks for a hint that names the key, and turns normal again when the mouse
  // leaves.
  EXPECT_EQ(window->DelayTimerId(), 0u);
  MoveTo(MarkCentre(window));
  EXPECT_EQ(window->GetMarkState(), 1);
  EXPECT_EQ(window->DelayTimerId(), 0u);
  EXPECT_TRUE(dxBarHintState().HintRequested);
  EXPECT_EQ(dxBarHintState().HintText, "Expand (Ctrl-Down)");
  MoveTo(CentreOf(menu->ItemLinks()->GetItem(0)));
  EXPECT_EQ(window->GetMarkState(), 0);
  EXPECT_NE(dxBarHintState().HintText, "Expand (Ctrl-Down)");
  EXPECT_EQ(Shown(menu->ItemLinks()), kRecentOfFive);
}

// ---------------------------------------------------------------- the button and the keys

TEST_F(PersonalizedMenuTest, AClickOnTheHotButtonExpandsAndItsReleaseClicksNothing) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  int clicks = 0;
  // Counting the clicks of all five items covers whichever entry lies under the mouse after the
  // expansion.
  for (int i = 0; i < 5; ++i) menu->ItemLinks()->GetItem(i)->GetItem()->OnClick = [&](TObject*) { ++clicks; };
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  const TPoint button = MarkCentre(window);
  ClickAt(button);
  // Pressing the button expands the menu in the same window, so the release arrives at a point
  // that now belongs to the entries.
  ASSERT_EQ(WindowOf(menu->ItemLinks()), window);
  EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
  EXPECT_EQ(clicks, 0) << "the release over what now is an entry";
  // The flag must be down once that release has passed, or it would still be set for the next one.
  EXPECT_FALSE(window->IgnoreNextButton);
}

TEST_F(PersonalizedMenuTest, CtrlDownExpandsAndDoesNothingElse) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  window->SelectControl(ControlOf(menu->ItemLinks(), 1));
  {
    // The braces end the hold on Ctrl right after the one key, so nothing later in the test runs
    // with Ctrl down.
    HeldCtrl ctrl;
    KeyTo(window, win::VK_DOWN);
  }
  EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
  ASSERT_NE(window->GetSelectedControl(), nullptr);
  // Down without Ctrl would move the selection. With Ctrl the key is used up by the expansion, so
  // the selection is still on the entry chosen before.
  EXPECT_EQ(window->GetSelectedControl()->GetItem()->Caption(), "Entry 1") << "the selection stays";
}

TEST_F(PersonalizedMenuTest, DownOrTabOnTheLastShownEntryExpandsAndMovesIntoTheNewEntries) {
  for (win::WORD key : {win::VK_DOWN, win::VK_TAB}) {
    SCOPED_TRACE(key);
    // The last two entries are the hidden ones, so Entry 3 is the last shown and Entry 4 follows
    // it in the full list. With 2 and 4 hidden, the last shown entry would be the fifth, with
    // nothing after it to move to.
    TdxBarPopupMenu* menu = NewPersonalMenu(5, {4, 5});
    TdxBarSubMenuControl* window = Open(menu, 200, 200);
    ASSERT_EQ(Shown(menu->ItemLinks()), (Captions{"Entry 1", "Entry 2", "Entry 3"}));
    window->SelectControl(ControlOf(menu->ItemLinks(), 3));
    KeyTo(window, key);
    EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
    ASSERT_NE(window->GetSelectedControl(), nullptr);
    EXPECT_EQ(window->GetSelectedControl()->GetItem()->Caption(), "Entry 4");
    // Before the last one, the key only moves.
    window->Hide();
    Pump();
    window = Open(menu, 200, 200);
    ASSERT_EQ(Shown(menu->ItemLinks()).size(), 3u) << "a new menu mode hides them again";
    // Entry 2 still has a shown neighbour, so the key selects Entry 3 and the menu stays at three
    // entries.
    window->SelectControl(ControlOf(menu->ItemLinks(), 2));
    KeyTo(window, key);
    EXPECT_EQ(Shown(menu->ItemLinks()).size(), 3u);
    EXPECT_EQ(window->GetSelectedControl()->GetItem()->Caption(), "Entry 3");
    window->Hide();
    Pump();
  }
}

TEST_F(PersonalizedMenuTest, AHiddenEntrysAcceleratorExpandsTheMenu) {
  TdxBarPopupMenu* menu = new TdxBarPopupMenu(form.get());
  std::vector<std::string> clicked;
  // The accelerators are A, C, O, D and C. "C&obalt" is shown and starts with a C, but its
  // accelerator is O, so pressing C matches no shown entry and has to look among the hidden ones.
  for (const char* caption : {"&Alpha", "&Charlie", "C&obalt", "&Delta", "&Cedar"}) {
    TdxBarButton* b = NewButton(caption);
    // The caption is captured as a pointer to a string literal, which stays valid after the loop
    // has ended.
    b->OnClick = [&clicked, caption](TObject*) { clicked.push_back(caption); };
    menu->ItemLinks()->Add()->SetItem(b);
  }
  MakeRarelyUsed(menu->ItemLinks(), {2, 4, 5});
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  ASSERT_EQ(Shown(menu->ItemLinks()), (Captions{"&Alpha", "C&obalt"}));
  // Shared by two entries: the first is selected in the expanded menu.
  KeyTo(window, 'C');
  EXPECT_EQ(Shown(menu->ItemLinks()).size(), 5u);
  ASSERT_NE(window->GetSelectedControl(), nullptr);
  EXPECT_EQ(window->GetSelectedControl()->GetItem()->Caption(), "&Charlie");
  // Charlie and Cedar share the key, so neither runs; the user still has to choose between them.
  EXPECT_TRUE(clicked.empty());
  window->Hide();
  Pump();
  // A sole entry runs.
  window = Open(menu, 200, 200);
  ASSERT_EQ(Shown(menu->ItemLinks()).size(), 2u);
  // Delta alone answers to D, so its click runs at once although the entry was hidden when the key
  // came.
  KeyTo(window, 'D');
  EXPECT_EQ(clicked, std::vector<std::string>{"&Delta"});
}

TEST_F(PersonalizedMenuTest, ExpandingKeepsThePopupOpenForItsOwner) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  int closeUps = 0;
  // The count stays 0 over the expansion, because showing the window again must not look like a
  // close to the popup's owner.
  menu->OnCloseUp = [&](TObject*) { ++closeUps; };
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  FireDelayTimer(window);
  ASSERT_EQ(Shown(menu->ItemLinks()), kAllFive);
  EXPECT_EQ(closeUps, 0);
  KeyTo(window, win::VK_ESCAPE);
  EXPECT_EQ(WindowOf(menu->ItemLinks()), nullptr);
  EXPECT_EQ(closeUps, 1) << "told once, when it really closes";
}

// ---------------------------------------------------------------- how long an expansion lasts

TEST_F(PersonalizedMenuTest, AfterOneExpansionTheMenusOfTheSameMenuModeShowEverything) {
  TdxBarSubItem* file = NewSubItem("File", 5, {2, 4});
  TdxBarItemControl* control = OnToolbar(file);
  TdxBarControl* toolbar = Toolbar(General());
  // The toolbar enters menu mode before its menu opens, so closing the menu with Escape leaves the
  // mode running. The expansion lasts as long as that mode and not as long as the menu window.
  toolbar->ActivateKeyboard(control);
  KeyTo(toolbar, win::VK_DOWN);
  TdxBarSubMenuControl* menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(Shown(file->ItemLinks()), (Captions{"File 1", "File 3", "File 5"}));
  {
    HeldCtrl ctrl;
    KeyTo(menu, win::VK_DOWN);
  }
  ASSERT_EQ(Shown(file->ItemLinks()).size(), 5u);
  KeyTo(menu, win::VK_ESCAPE);
  ASSERT_EQ(WindowOf(file->ItemLinks()), nullptr);
  ASSERT_EQ(CurrentBarControl(), toolbar) << "the toolbar stays in menu mode";
  KeyTo(toolbar, win::VK_DOWN);
  menu = WindowOf(file->ItemLinks());
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Shown(file->ItemLinks()).size(), 5u) << "at once";
  EXPECT_FALSE(menu->HasMark());
  EXPECT_EQ(menu->DelayTimerId(), 0u);
  // Menu mode ends; the next one starts collapsed.
  toolbar->Hide();
  Pump();
  ASSERT_EQ(CurrentBarControl(), nullptr);
  toolbar->ActivateKeyboard(control);
  KeyTo(toolbar, win::VK_DOWN);
  ASSERT_NE(WindowOf(file->ItemLinks()), nullptr);
  EXPECT_EQ(Shown(file->ItemLinks()).size(), 3u);
}

TEST_F(PersonalizedMenuTest, ADoubleClickOnTheSubItemExpandsTheMenuItOpened) {
  TdxBarSubItem* file = NewSubItem("File", 5, {2, 4});
  TdxBarItemControl* control = OnToolbar(file);
  const TPoint p = CentreOf(control->ItemLink());
  backend_->MouseMove(p.X, p.Y);
  // The first click opens the menu; the second, at the same point, completes the double-click that
  // expands it.
  backend_->Click(p.X, p.Y);
  backend_->Click(p.X, p.Y);
  Pump();
  ASSERT_NE(WindowOf(file->ItemLinks()), nullptr);
  EXPECT_EQ(Shown(file->ItemLinks()).size(), 5u);
}

TEST_F(PersonalizedMenuTest, AListItemsMenuKeepsItsEntriesWhenItExpands) {
  auto* list = new TdxBarListItem(form.get());
  list->SetBarManager(Manager());
  for (const char* entry : {"one", "two", "three"}) list->Items()->Add(entry);
  TdxBarItemControl* control = OnToolbar(list);
  ClickAt(CentreOf(control->ItemLink()));
  TdxBarSubMenuControl* menu = WindowOf(list->ItemLinks());
  ASSERT_NE(menu, nullptr);
  // The third link is marked as rarely used while the menu is open, after the opening has given
  // the list item its links. The open menu then drops to two entries.
  list->ItemLinks()->GetItem(2)->SetMostRecentlyUsed(false);
  Pump();
  ASSERT_EQ(Shown(list->ItemLinks()), (Captions{"&1 one", "&2 two"}));
  {
    HeldCtrl ctrl;
    KeyTo(menu, win::VK_DOWN);
  }
  EXPECT_EQ(WindowOf(list->ItemLinks()), menu);
  // The mark was put on a link of the open menu, so expanding has to work on those same links and
  // show the third one with its number unchanged.
  EXPECT_EQ(Shown(list->ItemLinks()), (Captions{"&1 one", "&2 two", "&3 three"}));
}

TEST_F(PersonalizedMenuTest, CustomizingShowsEveryEntry) {
  TdxBarPopupMenu* menu = NewPersonalMenu(5, {2, 4});
  // While the flag is set nothing is hidden, so a user who customizes can reach the entries 2 and
  // 4 as well. It is cleared again after the window is hidden.
  Manager()->SetCustomizingFlag(true);
  TdxBarSubMenuControl* window = Open(menu, 200, 200);
  EXPECT_EQ(Shown(menu->ItemLinks()), kAllFive);
  EXPECT_FALSE(window->HasMark());
  window->Hide();
  Pump();
  Manager()->SetCustomizingFlag(false);
}

// ---------------------------------------------------------------- rarely used entries

// The button face with 20 added to each channel, at most 255.
uint32_t LighterFaceRGB() {
  // A COLORREF keeps red in its lowest byte, so the channels are taken apart and put together
  // again as 0xRRGGBB. For a face of 200, 190, 245 the sums are 220, 210 and 265; the last is cut
  // to 255, which gives 0xDCD2FF.
  const win::COLORREF face = win::GetSysColor(win::COLOR_BTNFACE);
  auto up = [](int c) { return uint32_t(std::min(c + 20, 255)); };
  return (up(GetRValue(face)) << 16) | (up(GetGValue(face)) << 8) | up(GetBValue(face));
}

// A pixel of an entry's text part, as the display holds it (0xRRGGBB).
uint32_t EntryPixel(display::HeadlessBackend* ABackend, TdxBarSubMenuControl* AWindow, TdxBarItemLink* ALink) {
  win::SurfacePixels pixels;
  EXPECT_TRUE(ABackend->Snapshot(AWindow->Handle(), pixels));
  const TRect r = ALink->ItemRect();
  // The point lies near the right end and one pixel below the top of the entry, away from the
  // caption's letters, so it shows the background. The snapshot starts at the window's corner and
  // not at the client area, so the point goes to screen coordinates first and then has the
  // window's origin subtracted.
  const TPoint client = AWindow->ClientToScreen({r.Right - 4, r.Top + 1});
  win::RECT w{};
  win::GetWindowRect(AWindow->Handle(), &w);
  return pixels.At(client.X - w.Left, client.Y - w.Top);
}

// A button face dark enough that 20 lighter is neither white nor the face.
class SystemFaceScope {
public:
  // The old colour is saved in the initializer, which runs before the body sets the new one. The
  // destructor puts it back, so a test that returns early restores the face too.
  explicit SystemFaceScope(win::COLORREF AFace) : saved_(win::GetSysColor(win::COLOR_BTNFACE)) { Set(AFace); }
  ~SystemFaceScope() { Set(saved_); }
  // A copy would restore the colour a second time, at the end of its own life, so copying is ruled
  // out.
  SystemFaceScope(const SystemFaceScope&) = delete;
  SystemFaceScope& operator=(const SystemFaceScope&) = delete;

private:
  static void Set(win::COLORREF AColor) {
    const int index = win::COLOR_BTNFACE;
    // The call takes parallel arrays of indexes and colours; a count of 1 lets it use the
    // addresses of single values.
    win::SetSysColors(1, &index, &AColor);
  }
  win::COLORREF saved_;
};

TEST_F(PersonalizedMenuTest, TheExpandedMenuDrawsItsRarelyUsedEntriesLighter) {
  SystemFaceScope face(win::RGB(200, 190, 245));
  // This pins the helper's own result for the chosen face, so the pixel checks below do not depend
  // on an unchecked calculation. The blue channel covers the cut at 255.
  ASSERT_EQ(LighterFaceRGB(), 0xDCD2FFu);
  for (int depth : {32, 8}) {
    SCOPED_TRACE(depth);
    const int saved = win::SetScreenBitsPerPixel(depth);
    // The bars' routines keep the depth they have read, so it is read again after the change and
    // once more after the old depth is restored.
    ReadScreenColorDepth();
    Manager()->SetStyle(bmsFlat);
    TdxBarPopupMenu* menu = NewPersonalMenu(3, {2});
    TdxBarSubMenuControl* window = Open(menu, 200, 200);
    // The rarely used entry has no place on screen until the menu expands.
    FireDelayTimer(window);
    // The painting is forced now, because the pixels are read from the display and not from the
    // menu's state.
    win::UpdateWindow(window->Handle());
    Pump();
    EXPECT_EQ(EntryPixel(backend_, window, menu->ItemLinks()->GetItem(1)), LighterFaceRGB());
    // Entry 1 is a recent one; without this check a menu painted lighter all over would pass.
    EXPECT_NE(EntryPixel(backend_, window, menu->ItemLinks()->GetItem(0)), LighterFaceRGB());
    window->Hide();
    Pump();
    delete menu;
    win::SetScreenBitsPerPixel(saved);
    ReadScreenColorDepth();
  }
}

TEST_F(PersonalizedMenuTest, APaletteDisplayGetsAOneEntryPaletteForTheBrush) {
  // A palette is made when two things meet: a display of 8 bits or fewer, and recent items first.
  // The third row has the depth but not the option and must get none.
  const struct {
    int Depth;
    bool RecentFirst;
    bool Palette;
  } rows[] = {{32, true, false}, {8, true, true}, {8, false, false}, {4, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.Depth << " bits, recent first " << row.RecentFirst);
    const int saved = win::SetScreenBitsPerPixel(row.Depth);
    ReadScreenColorDepth();
    Manager()->SetMenusShowRecentItemsFirst(row.RecentFirst);
    TdxBarPopupMenu* menu = NewPersonalMenu(3, {2});
    TdxBarSubMenuControl* window = Open(menu, 200, 200);
    // The handles are kept in locals because they are checked again after the window is gone.
    const win::HBRUSH brush = window->RarelyUsedBrush();
    const win::HPALETTE palette = window->RarelyUsedPalette();
    ASSERT_NE(brush, nullptr);
    win::LOGBRUSH lb{};
    ASSERT_NE(win::GetObject(brush, sizeof lb, &lb), 0);
    EXPECT_EQ(palette != nullptr, row.Palette);
    if (row.Palette) {
      // With a palette the brush holds an index into it and not a colour, so the colour has to be
      // looked up in entry 0.
      EXPECT_EQ(lb.lbColor, win::PALETTEINDEX(0));
      win::PALETTEENTRY entry[2]{};
      // Two entries are asked for and one comes back, which shows that the palette holds no more
      // than one.
      ASSERT_EQ(win::GetPaletteEntries(palette, 0, 2, entry), 1u);
      EXPECT_EQ((uint32_t(entry[0].peRed) << 16) | (uint32_t(entry[0].peGreen) << 8) | entry[0].peBlue,
                LighterFaceRGB());
    } else {
      EXPECT_EQ(uint32_t(lb.lbColor), uint32_t(TdxBarSubMenuControl::RarelyUsedColor()));
    }
    window->Hide();
    Pump();
    // GetObjectType returns 0 for a handle that no longer names an object, so this checks that the
    // window has freed its brush, and the next line does the same for the palette.
    EXPECT_EQ(win::GetObjectType(brush), 0u) << "deleted with the window";
    if (palette) EXPECT_EQ(win::GetObjectType(palette), 0u);
    delete menu;
    win::SetScreenBitsPerPixel(saved);
    ReadScreenColorDepth();
  }
}

}  // namespace
}  // namespace bartest
