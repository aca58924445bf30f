// Edit and combo items without their controls: the combo's ItemIndex, Text,
// Items and Sorted model, MaxLength, the prefix search, the keys that go to
// the drop-down window, and the drop-down's size and place on the screen.
#include "ui/bars/manager/dxBarEditItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/syscolors.h"
#include "platform/classes/filer.h"
#include "platform/rtl/scopeexit.h"
#include "tests/ui/bars/bar_doubles.h"
#include "ui/bars/customization/dxBarCustomizationPainters.h"
#include "ui/bars/windows/dxBarDropDownListBox.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace bartest;
using namespace win;

namespace {

// A combo whose drop-down size and item placement the test gives.
class TPlacedCombo : public TdxBarCombo {
public:
  using TdxBarCombo::TdxBarCombo;
  // The override below hands this size to PositionDropDown, so no real drop-down window is needed
  // to test placement.
  TSize WindowSize;
  TRect ItemRect;
  bool Sideways = false;

protected:
  TSize DropDownWindowSize() override { return WindowSize; }
  // Reports a placement in every call, also while ItemRect is still empty; a test sets ItemRect
  // and Sideways before it calls PositionDropDown.
  bool ActiveItemPlacement(TRect& AItemRect, bool& ASideways) const override {
    AItemRect = ItemRect;
    ASideways = Sideways;
    return true;
  }
};

// Items made by these tests get form_ as their owner, which is why most tests never delete them.
class EditItemsTest : public BarFormTest {
protected:
  void SetUp() override {
    BarFormTest::SetUp();
    manager = new TdxBarManager(form_.get());
  }
  // Makes a combo that counts its OnChange calls in *AChanges. The handler is set after the items
  // are added, so filling the list can't count. It keeps the pointer, so the counter has to
  // outlive the combo.
  TdxBarCombo* NewCombo(std::vector<std::string> AItems, int* AChanges) {
    auto* combo = new TdxBarCombo(form_.get());
    combo->SetBarManager(manager);
    for (const std::string& s : AItems) combo->Items()->Add(s);
    combo->OnChange = [AChanges](TObject*) { ++*AChanges; };
    return combo;
  }
  TdxBarManager* manager = nullptr;
};

TEST_F(EditItemsTest, ComboIndexTextAndItemsStayInStep) {
  struct Case {
    const char* Name;
    std::vector<std::string> Items;
    int32_t StartIndex;
    std::function<void(TdxBarCombo*)> Act;
    int32_t Index;
    const char* Text;
    int Changes;  // OnChange calls made by Act
  };
  // Two rules meet here. An edit of the list counts as a change only if the selected entry is
  // lost, and the index follows the entry rather than the position. Sorting C, A, B with B
  // selected at 2 gives A, B, C, so the index becomes 1 while the text stays B and OnChange stays
  // silent.
  const Case cases[] = {
      {"an index past the items is -1 with no text", {"A", "B"}, 0, [](TdxBarCombo* c) { c->SetItemIndex(5); }, -1,
       "", 1},
      {"a negative index is -1", {"A", "B"}, 1, [](TdxBarCombo* c) { c->SetItemIndex(-7); }, -1, "", 1},
      {"another entry with the same text still changes", {"A", "B", "A"}, 0,
       [](TdxBarCombo* c) { c->SetItemIndex(2); }, 2, "A", 1},
      {"the same index changes nothing", {"A", "B"}, 1, [](TdxBarCombo* c) { c->SetItemIndex(1); }, 1, "B", 0},
      {"a text among the items selects it", {"A", "B", "A"}, 0, [](TdxBarCombo* c) { c->SetText("B"); }, 1, "B", 1},
      {"an unknown text is -1", {"A", "B"}, 0, [](TdxBarCombo* c) { c->SetText("Z"); }, -1, "Z", 1},
      {"deleting the selected last item", {"A", "B"}, 1, [](TdxBarCombo* c) { c->Items()->Delete(1); }, -1, "", 1},
      {"deleting another item keeps the index", {"A", "B", "C"}, 1,
       [](TdxBarCombo* c) { c->Items()->Delete(2); }, 1, "B", 0},
      {"sorting keeps the text's entry", {"C", "A", "B"}, 2, [](TdxBarCombo* c) { c->SetSorted(true); }, 1, "B", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int changes = 0;
    TdxBarCombo* combo = NewCombo(c.Items, &changes);
    combo->SetItemIndex(c.StartIndex);
    // Selecting the start index may itself call OnChange; from here on only the calls made by Act
    // count.
    changes = 0;
    c.Act(combo);
    EXPECT_EQ(combo->ItemIndex(), c.Index);
    EXPECT_EQ(combo->Text(), c.Text);
    EXPECT_EQ(changes, c.Changes);
    // The combo goes before `changes` leaves scope, because its handler still points at that
    // counter.
    delete combo;
  }
}

TEST_F(EditItemsTest, EditDefaultsAndLimits) {
  auto* edit = new TdxBarEdit(form_.get());
  EXPECT_EQ(edit->Width(), 100);
  edit->SetWidth(0);
  edit->SetWidth(-3);
  EXPECT_EQ(edit->Width(), 100) << "widths of 0 and below are ignored";
  // Unlike a width, a negative maximum isn't ignored but becomes 0.
  edit->SetMaxLength(-5);
  EXPECT_EQ(edit->MaxLength(), 0);
  edit->SetMaxLength(7);
  EXPECT_EQ(edit->MaxLength(), 7);
  EXPECT_EQ(edit->GetStyleCount(), 2);
  EXPECT_FALSE(edit->CanClick());
  int changes = 0;
  edit->OnChange = [&](TObject*) { ++changes; };
  // MaxLength is 7 at this point, yet the text of 100000 characters must come back whole: the
  // limit doesn't cut a text set by code.
  const std::string whole(100000, 'x');
  edit->SetText(whole);
  edit->SetText(whole);
  EXPECT_EQ(edit->Text(), whole);
  EXPECT_EQ(changes, 1) << "committing the same text again is no change";
  auto* combo = new TdxBarCombo(form_.get());
  EXPECT_EQ(combo->CustomizationEntryKind(), 1);
  EXPECT_EQ(edit->CustomizationEntryKind(), 0);
  EXPECT_EQ(combo->DropDownCount(), 8);
  // A combo starts with nothing selected, so index 0 always means a real first entry.
  EXPECT_EQ(combo->ItemIndex(), -1);
  EXPECT_TRUE(combo->ShowEditor());
}

// The Customize dialog's command list: each item picks its painter call. The
// row an item draws must match, pixel for pixel, the row drawn by calling
// the operation it should use directly.
TEST_F(EditItemsTest, CustomizationEntriesDrawAsEditAndComboCommands) {
  TdxBarCustomizationFormPainterClass painter = CustomizationPainterClassFor(manager);
  const TRect row(0, 0, 160, 22);
  // Each call paints on a new bitmap of the row's size, so nothing from an earlier drawing can
  // leak into a comparison. The font is named so that both sides of a comparison draw their text
  // alike.
  auto draw = [&](const std::function<void(TCanvas*)>& paint) {
    auto b = std::make_unique<TBitmap>(row.Width(), row.Height());
    b->Canvas()->Font()->SetName("DejaVu Sans");
    paint(b->Canvas());
    return b;
  };
  // Gives up at the first pixel that differs; both bitmaps must have the size of `row`, as draw
  // makes them.
  auto same = [&](TBitmap* a, TBitmap* b) {
    for (int y = 0; y < row.Height(); ++y)
      for (int x = 0; x < row.Width(); ++x)
        if (a->Canvas()->Pixels(x, y) != b->Canvas()->Pixels(x, y)) return false;
    return true;
  };
  struct Case {
    const char* Name;
    TdxBarItem* Item;
    bool Selected;
    // The direct call the entry must equal.
    std::function<void(TCanvas*, TdxBarItem*, bool)> Direct;
  };
  // The caption passed here is "Open" while the items carry "&Open", so a match proves that the
  // entry strips the mark before it paints.
  auto button = [&](TCanvas* c, TdxBarItem* i, bool s) { painter->PaintButtonCommand(c, row, s, "Open", i); };
  // This and the next lambda differ only in the third argument, which asks for the drop-down
  // button.
  auto edit = [&](TCanvas* c, TdxBarItem* i, bool s) { painter->PaintEditCommand(c, row, false, s, i); };
  auto combo = [&](TCanvas* c, TdxBarItem* i, bool s) { painter->PaintEditCommand(c, row, true, s, i); };
  // The order matters: the checks after the loop take the plain item as cases[0] and the combo as
  // cases[2].
  const Case cases[] = {
      {"a plain item: a button without the accelerator mark", new TdxBarItem(form_.get()), true, button},
      {"an edit: an edit command without button", new TdxBarEdit(form_.get()), false, edit},
      {"a combo: with the button", new TdxBarCombo(form_.get()), true, combo},
      {"a custom combo: with the button", new TdxBarCustomCombo(form_.get()), false, combo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Item->SetCaption("&Open");
    // The plain item is no window item and is skipped by the cast. The others get a text, so that
    // one drawn by the entry but not by the direct call, or the reverse, would show up.
    if (auto* e = dynamic_cast<TdxBarWindowItem*>(c.Item)) e->SetText("typed");
    auto entry = draw([&](TCanvas* cv) { c.Item->DrawCustomizationEntry(cv, row, c.Selected); });
    auto direct = draw([&](TCanvas* cv) { c.Direct(cv, c.Item, c.Selected); });
    EXPECT_TRUE(same(entry.get(), direct.get()));
  }
  // The comparison sees the accelerator mark and the wrong operation.
  auto entry = draw([&](TCanvas* cv) { cases[0].Item->DrawCustomizationEntry(cv, row, true); });
  auto marked = draw([&](TCanvas* cv) { painter->PaintButtonCommand(cv, row, true, "&Open", cases[0].Item); });
  EXPECT_FALSE(same(entry.get(), marked.get()));
  auto comboEntry = draw([&](TCanvas* cv) { cases[2].Item->DrawCustomizationEntry(cv, row, true); });
  // Same item and same selection, only without the button: if this matched, the comparison
  // couldn't tell an edit from a combo.
  auto asEdit = draw([&](TCanvas* cv) { edit(cv, cases[2].Item, true); });
  EXPECT_FALSE(same(comboEntry.get(), asEdit.get()));
}

TEST_F(EditItemsTest, FindItemByPrefixTakesTheFirstOfTheLongestIgnoringCase) {
  struct Case {
    std::vector<std::string> Items;
    const char* Text;
    int32_t Expected;
  };
  // The entry sharing the most leading characters wins, and a tie goes to the earlier one. For
  // "Boo", "Bo" shares two characters and "Book" three, which is the whole text, so the search
  // ends at 1 and never reaches the exact "Boo" at 2. Sharing no character gives -1, as does an
  // empty text.
  const Case cases[] = {
      {{"Apple", "Apricot"}, "Ap", 0},
      {{"Apple", "Apricot"}, "apr", 1},
      {{"Apple", "Apricot"}, "APRICOT", 1},
      {{"Apple", "Apricot"}, "Apz", 0},          // both share "Ap": the first
      {{"Bar", "Apple", "Apricot"}, "ax", 1},  // one character in common is enough
      {{"Apple", "Apricot"}, "x", -1},
      {{"Apple", "Apricot"}, "", -1},
      {{"Ap", "Apple"}, "Ap", 0},               // holds the whole text: the search ends
      {{"Bo", "Book", "Boo"}, "Boo", 1},
      {{"\xC3\xA4pfel", "Apfel"}, "\xC3\x84P", 0},  // case folding beyond ASCII
      {{}, "A", -1},
  };
  auto* combo = new TdxBarCombo(form_.get());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    // One combo serves all the cases, so the entries of the previous case have to go first.
    combo->Items()->Clear();
    for (const std::string& s : c.Items) combo->Items()->Add(s);
    EXPECT_EQ(combo->FindItemByPrefix(c.Text), c.Expected);
  }
}

TEST_F(EditItemsTest, KeysForTheDropDownWindowFollowEachCombosRule) {
  struct Case {
    WORD Key;
    TShiftState Shift;
    bool Plain;   // TCustomdxBarCombo: all but Tab, Enter and Esc
    bool Listed;  // TdxBarCustomCombo: paging and arrows without shift keys
  };
  // Left shows the difference between the rules: the plain combo passes it on, the list doesn't
  // use it. Alt, Shift or Ctrl takes a key away from the list but not from the plain combo.
  const Case cases[] = {
      {VK_TAB, {}, false, false},          {VK_RETURN, {}, false, false},     {VK_ESCAPE, {}, false, false},
      {'A', {}, true, false},              {VK_LEFT, {}, true, false},        {VK_UP, {}, true, true},
      {VK_DOWN, {}, true, true},           {VK_PRIOR, {}, true, true},        {VK_NEXT, {}, true, true},
      {VK_DOWN, {ssAlt}, true, false},     {VK_UP, {ssShift}, true, false},   {VK_NEXT, {ssCtrl}, true, false},
  };
  auto* plain = new TCustomdxBarCombo(form_.get());
  auto* listed = new TdxBarCombo(form_.get());
  // Counts calls of the event on the list combo; it must still be 0 after the whole table.
  int asked = 0;
  listed->OnCheckKeyForDropDownWindow = [&](TObject*, WORD, TShiftState, bool&) { ++asked; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Key);
    EXPECT_EQ(plain->CheckKeyForDropDownWindow(c.Key, c.Shift), c.Plain);
    EXPECT_EQ(listed->CheckKeyForDropDownWindow(c.Key, c.Shift), c.Listed);
  }
  EXPECT_EQ(asked, 0) << "the list's own rule asks no event";
  // Set only after the loop, so the table above tests the built-in rule alone. The handler has the
  // last word in both directions: Tab, refused by the rule, is accepted, and 'A', accepted by it,
  // is refused.
  plain->OnCheckKeyForDropDownWindow = [](TObject*, WORD Key, TShiftState, bool& Accept) {
    if (Key == VK_TAB) Accept = true;
    if (Key == 'A') Accept = false;
  };
  EXPECT_TRUE(plain->CheckKeyForDropDownWindow(VK_TAB, {}));
  EXPECT_FALSE(plain->CheckKeyForDropDownWindow('A', {}));
}

TEST_F(EditItemsTest, TheDropDownStaysInsideTheWorkAreaOfItsMonitor) {
  // Two monitors side by side; the second's work area leaves a strip at its left and top.
  backend_->SetMonitors({{{0, 0, 640, 480}, {0, 0, 640, 450}}, {{640, 0, 1280, 480}, {700, 20, 1280, 480}}});
  // Puts the default monitors back however the test ends, so that later tests don't run on this
  // pair.
  TScopeExit oneMonitor([&] { backend_->SetMonitors({}); });
  struct Case {
    const char* Name;
    bool Sideways;
    TSize Size;
    TPoint At, Expected;
  };
  // The work areas and the 120 by 20 item give the numbers. Too wide at 600: 640 - 100 = 540. Too
  // low at 420: above the item, 420 - 20 - 80 = 320. As a sub-menu at 580: left of the item, 580 -
  // 120 - 100 = 360. On the second monitor 1250 - 120 - 100 = 1030. A window 430 high at 40 has
  // only 20 above the item, so it stays below.
  const Case cases[] = {
      {"room enough", false, {100, 80}, {50, 100}, {50, 100}},
      {"pushed in from the right edge", false, {100, 80}, {600, 100}, {540, 100}},
      {"opens above when there is more room", false, {100, 80}, {50, 420}, {50, 320}},
      {"stays below when above is tighter", false, {100, 430}, {50, 40}, {50, 40}},
      {"kept off the second monitor's left strip", false, {100, 80}, {650, 100}, {700, 100}},
      {"kept below the second monitor's top strip", false, {100, 80}, {900, 5}, {900, 20}},
      {"a sub-menu opens it to the left", true, {100, 80}, {580, 100}, {360, 100}},
      {"a sub-menu lifts it off the bottom", true, {100, 80}, {100, 430}, {100, 370}},
      {"to the left on the second monitor", true, {100, 80}, {1250, 30}, {1030, 30}},
      {"stays right when the left is tighter", true, {600, 80}, {720, 100}, {720, 100}},
  };
  auto* combo = new TPlacedCombo(form_.get());
  // The item's size is what the drop-down has to clear when it flips: the height when it opens
  // above, the width when it opens to the left.
  combo->ItemRect = {0, 0, 120, 20};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    combo->Sideways = c.Sideways;
    combo->WindowSize = c.Size;
    // PositionDropDown takes the wanted corner in these two variables and leaves the corrected one
    // in them.
    int32_t x = c.At.X, y = c.At.Y;
    combo->PositionDropDown(x, y);
    EXPECT_EQ((TPoint{x, y}), c.Expected);
  }
}

TEST_F(EditItemsTest, TheListIsSizedForDropDownCountItems) {
  auto* combo = new TdxBarCombo(form_.get());
  combo->DropDownListBox()->SetParent(form_.get());  // as a drop-down does: measuring needs a window
  combo->SetItemHeight(10);
  combo->SetDropDownWidth(50);
  const int32_t scrollBar = GetSystemMetrics(SM_CXVSCROLL);
  // The counts lie around the default DropDownCount of 8: at 8 everything still fits, at 9 the
  // height stops growing and a scroll bar is added.
  for (int count : {0, 1, 7, 8, 9, 20}) {
    SCOPED_TRACE(count);
    combo->Items()->Clear();
    for (int i = 0; i < count; ++i) combo->Items()->Add("item " + std::to_string(i));
    combo->InitDropDownWindow();
    TdxBarDropDownListBox* list = combo->DropDownListBox();
    // The height is the visible rows plus a fixed 4. Nine items give 4 + 10 * 8 = 84, and an empty
    // list is still 4 high.
    EXPECT_EQ(list->Height(), 4 + 10 * std::min(count, 8));
    // The drop-down width of 50 also grows by 4, and the scroll bar is added on top instead of
    // taking room from the items.
    EXPECT_EQ(list->Width(), 54 + (count > 8 ? scrollBar : 0));
    EXPECT_EQ(list->Items()->Count(), count) << "the list holds a copy of Items";
  }
  // Automatic width: the widest item's text plus its margins.
  combo->SetDropDownWidth(0);
  // The loop left 20 items; with only two there is no scroll bar in the automatic width.
  combo->Items()->Clear();
  combo->Items()->Add("i");
  combo->Items()->Add("a much wider entry of the list");
  combo->InitDropDownWindow();
  const int32_t text = GetFontTextWidth(combo->DropDownListBox()->Font(), "a much wider entry of the list");
  EXPECT_EQ(combo->DropDownListBox()->Width(), text + 2 + 4);
  // Without an item height the font decides, and OnMeasureItem the last word.
  combo->SetItemHeight(0);
  // MeasureItem answers through this variable; starting from 0 shows that the height comes from
  // the call.
  int32_t fromFont = 0;
  combo->MeasureItem(0, fromFont);
  EXPECT_GT(fromFont, 5);
  combo->OnMeasureItem = [](TObject*, int32_t AIndex, int32_t& AHeight) { AHeight = 30 + AIndex; };
  combo->InitDropDownWindow();
  // The heights are asked for item by item and summed: 30 for index 0 and 31 for index 1, plus the
  // fixed 4, make 65.
  EXPECT_EQ(combo->DropDownListBox()->Height(), 4 + 30 + 31);
}

// A combo whose active link is the one the test gives it.
class TLinkedCombo : public TdxBarCombo {
public:
  using TdxBarCombo::TdxBarCombo;
  // Lets a test choose the link, and with it the control, that the combo works through.
  TdxBarItemLink* GetActiveLink() const override { return ActiveLink; }
  TdxBarItemLink* ActiveLink = nullptr;
};

// The combo's active link in ALinks, shown by a combo control on ABar.
TdxBarComboControl* LinkCombo(TLinkedCombo* ACombo, TdxBarItemLinks& ALinks, TCustomdxBarControl* ABar) {
  TdxBarItemLink* link = ALinks.Add();
  link->SetItem(ACombo);
  auto* control = new TdxBarComboControl(ABar, link);
  link->SetControl(control);
  ACombo->ActiveLink = link;
  return control;
}

TEST_F(EditItemsTest, TheComboControlsLocalIndexFollowsTheTextByPrefix) {
  TLog log;
  auto* bar = new TRecordingBarControl(manager, "bar", log);
  auto* combo = new TLinkedCombo(form_.get());
  combo->Items()->Add("Apple");
  combo->Items()->Add("Apricot");
  TdxBarItemLinks links(manager, nullptr);
  TdxBarComboControl* control = LinkCombo(combo, links, bar);
  struct Case {
    const char* Text;
    int32_t Local;
  };
  // The local index is not the combo's ItemIndex. "Ap" is no entry, so ItemIndex is -1 for it,
  // while the control's list still points at "Apple", 0. The last case shows that the local index
  // recovers from -1.
  for (const Case& c : {Case{"Ap", 0}, Case{"apr", 1}, Case{"APRICOT", 1}, Case{"", -1}, Case{"Apple", 0}}) {
    SCOPED_TRACE(c.Text);
    combo->SetText(c.Text);
    // The control's index is read only after this call, which brings it in line with the new text.
    combo->CurChange();
    EXPECT_EQ(control->LocalItemIndex(), c.Local);
  }
  // The bar goes while `links` still exists, since the control made on it was built for a link
  // held there.
  delete bar;
}

TEST_F(EditItemsTest, DropDownShowsTheListWhereAskedAndCloseUpTakesItBack) {
  TLog log;
  TForm* shown = ShownForm();
  auto* bar = new TRecordingBarControl(manager, "bar", log);
  bar->SetParent(shown);
  bar->SetBounds(10, 10, 200, 30);
  auto* combo = new TLinkedCombo(form_.get());
  for (const char* s : {"one", "two", "three"}) combo->Items()->Add(s);
  combo->SetItemHeight(12);
  // Setting the text before the drop-down opens is what makes the list start at entry 1.
  combo->SetText("two");
  TdxBarItemLinks links(manager, nullptr);
  TdxBarComboControl* control = LinkCombo(combo, links, bar);
  combo->OnDropDown = [&](TObject*) { log.push_back("drop down"); };
  combo->OnCloseUp = [&](TObject*) { log.push_back("close up"); };

  combo->DropDown(100, 120);
  // Lets pending window messages run before the window's state is checked.
  Pump();
  TdxBarDropDownListBox* list = combo->DropDownListBox();
  ASSERT_TRUE(list->HandleAllocated());
  // Kept because the list may no longer have this handle after CloseUp, and the check there needs
  // the old one.
  const HWND listWindow = list->Handle();
  EXPECT_EQ(combo->GetDropDownWindow(), listWindow);
  RECT r{};
  GetWindowRect(listWindow, &r);
  EXPECT_TRUE(IsWindowVisible(listWindow));
  // DropDown takes screen coordinates, the same that GetWindowRect returns, so the two can be
  // compared directly.
  EXPECT_EQ((TPoint{r.Left, r.Top}), (TPoint{100, 120}));
  EXPECT_EQ(r.Bottom - r.Top, 4 + 3 * 12);
  EXPECT_EQ(list->Parent(), bar) << "the list belongs to the bar window while it is down";
  EXPECT_EQ(control->LocalItemIndex(), 1) << "the list follows the text";
  // Items that change under the open list leave it harmless.
  combo->Items()->Delete(2);
  // Entry 1 is "two", the selected one, so this deletion drops the selection; the one before it
  // removed "three" and left it alone.
  combo->Items()->Delete(1);
  EXPECT_EQ(combo->ItemIndex(), -1);
  combo->CloseUp();
  // Either outcome is accepted: the window may be destroyed or just hidden.
  EXPECT_FALSE(IsWindow(listWindow) && IsWindowVisible(listWindow));
  EXPECT_EQ(list->Parent(), nullptr);
  EXPECT_EQ(combo->GetDropDownWindow(), nullptr);
  // Compared before the second drop-down below, so each event must have come exactly once, in this
  // order.
  EXPECT_EQ(log, (TLog{"drop down", "close up"}));

  // A window of the application's own goes down instead of the list.
  HWND own = CreateWindowEx(WS_EX_TOOLWINDOW, "STATIC", "", WS_POPUP, 0, 0, 50, 40, nullptr, nullptr, nullptr,
                            nullptr);
  // The handler replaces the window the combo would have used, so the list box stays out of the
  // second round.
  combo->OnGetDropDownWindow = [own](TObject*, HWND& Window) { Window = own; };
  combo->DropDown(300, 60);
  GetWindowRect(own, &r);
  EXPECT_TRUE(IsWindowVisible(own));
  EXPECT_EQ((TPoint{r.Left, r.Top}), (TPoint{300, 60}));
  EXPECT_EQ(r.Right - r.Left, 50) << "the application's window keeps its size";
  combo->CloseUp();
  EXPECT_FALSE(IsWindowVisible(own));
  // CloseUp only hides the application's window; destroying it is left to the one who created it.
  DestroyWindow(own);
  delete bar;
}

// This base combo has no list of its own and no handler names a window. OnDropDown must still be
// called once, and the CloseUp that follows must cope with nothing being open.
TEST_F(EditItemsTest, ADropDownWithoutAWindowEndsAfterOnDropDown) {
  auto* combo = new TCustomdxBarCombo(form_.get());
  int dropped = 0;
  combo->OnDropDown = [&](TObject*) { ++dropped; };
  combo->DropDown(10, 10);
  combo->CloseUp();
  EXPECT_EQ(dropped, 1);
  EXPECT_EQ(combo->GetDropDownWindow(), nullptr);
}

TEST_F(EditItemsTest, ACombosStoredIndexFindsItsEntryAndDefaultsStayUnwritten) {
  // Text and ItemIndex disagree on purpose: 'b' is entry 1, the stored index is 2. The index comes
  // after the items in the text, and it wins, so the combo ends with 'c'.
  const char* kForm = R"(object Form1: TForm
  object M: TdxBarManager
    object Combo: TdxBarCombo
      Category = 0
      Text = 'b'
      Items.Strings = (
        'a'
        'b'
        'c')
      ItemIndex = 2
    end
    object Edit: TdxBarEdit
      Category = 0
      MaxLength = 5
    end
  end
end
)";
  // A form of its own, so the components read from the text don't mix with those of form_.
  TForm form(nullptr);
  ReadComponentText(kForm, &form);
  auto* combo = dynamic_cast<TdxBarCombo*>(form.FindComponent("Combo"));
  auto* edit = dynamic_cast<TdxBarEdit*>(form.FindComponent("Edit"));
  ASSERT_TRUE(combo && edit);
  EXPECT_EQ(combo->ItemIndex(), 2);
  EXPECT_EQ(combo->Text(), "c");
  EXPECT_EQ(edit->MaxLength(), 5);
  EXPECT_EQ(edit->Width(), 100);
  // Width was not in the text and still has its default of 100, so writing the edit must not
  // mention it.
  const std::string text = WriteComponentText(edit);
  EXPECT_EQ(text.find("Width"), std::string::npos) << text;
  EXPECT_EQ(text.find("ShowCaption"), std::string::npos) << text;
  const std::string comboText = WriteComponentText(combo);
  EXPECT_NE(comboText.find("ItemIndex = 2"), std::string::npos) << comboText;
  // A new combo has index -1, and even this starting value is written, unlike the defaults of the
  // edit above.
  auto* fresh = new TdxBarCombo(form_.get());
  EXPECT_NE(WriteComponentText(fresh).find("ItemIndex = -1"), std::string::npos) << "always stored";
}

}  // namespace
