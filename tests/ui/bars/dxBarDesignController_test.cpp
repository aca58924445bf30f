// The design controller: the elements' actions and selection, deleting the
// selection, the customization popup of a link with its helpers and
// commands, the toolbars popup, and the Delete key after customizing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/bar_designer_fake.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "ui/bars/manager/dxBarHooks.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarStrs.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"

namespace bartest {
namespace {

// One popup entry as the user sees it, its Tag decoded.
struct TCommand {
  std::string Caption;
  // The controller packs both numbers into the item's Tag: the action in the upper 16 bits and the
  // entry's place within that action in the lower 16. A Tag of 0x000A0003 therefore reads as
  // action 10, entry 3. The -1 defaults mark a command that has not been decoded yet.
  int32_t Action = -1, Sub = -1;
  bool Enabled = true, Down = false, BeginGroup = false;
  // Borrowed pointer to the live popup item. The other fields are a snapshot taken when the popup
  // was read, so a test that clicks an entry has to ask this item again for its new state.
  TdxBarItem* Item = nullptr;
};

// A bar window whose helper removes nothing: the commands no shipped helper
// offers (position, view levels, button groups, distributed) show on it.
class TOpenToolbar : public TdxBarControl {
  DX_COMPONENT_CLASS(TOpenToolbar, TdxBarControl)
public:
  using TdxBarControl::TdxBarControl;
};
class TAllActionsHelper : public TCustomdxBarControlDesignHelper {
  DX_CLASS(TAllActionsHelper, TCustomdxBarControlDesignHelper)
public:
  // The returned bits are subtracted from what the selection supports, so 0 takes nothing away and
  // every supported action reaches the popup.
  TdxBarCustomizationActions UnsupportedActions() const override { return 0; }
};

// Shared ground for the controller tests. The controller comes from DesignControllerInstance and
// is not created here, so whatever a test leaves in it (popup, internal items, last selected
// element) has to be cleared in TearDown or the next test would start with it.
class DesignControllerTest : public ToolbarFormTest {
protected:
  void SetUp() override {
    ToolbarFormTest::SetUp();
    c = DesignControllerInstance();
    ASSERT_NE(c, nullptr);
  }
  void TearDown() override {
    // The popup goes before the internal items are cleared and before the base fixture takes the
    // form and manager down. Tests may leave their last popup open and rely on this line.
    if (TdxBarCustomizingPopup* popup = c->CustomizationPopup()) delete popup;
    c->ClearInternalItems();
    c->SetLastSelected(nullptr);
    // The hooks installed by the tests capture local variables by reference. A failed ASSERT
    // returns before the test's own reset, so the hook is removed here as well.
    win::SetMessageBoxHook(nullptr);
    // Design mode is switched off while the fake designer still exists; destroying the fake first
    // would leave a designing manager without it.
    if (manager->InDesigner()) manager->SetDesigning(false, false);
    designer.reset();
    ToolbarFormTest::TearDown();
  }
  TdxBarControl* OpenWindowFor(TdxBar* ABar) {
    static const TAllActionsHelper helper;
    // The comma expression makes the registration part of initializing a static, so it runs once
    // however many windows are opened. The helper is handed over by address and must therefore be
    // static too, not a local of one call.
    static const bool registered = (c->RegisterDesignHelper(TOpenToolbar::StaticClass(), &helper), true);
    (void)registered;
    auto* w = new TOpenToolbar(manager);
    w->SetBar(ABar);
    w->SetItemLinks(ABar->GetItemLinks());
    windows.push_back(w);
    w->SetParent(form);
    w->HandleNeeded();
    return w;
  }
  void Designing() {
    manager->SetDesigning(true, false);
    designer = std::make_unique<TFakeBarDesigner>(manager);
  }
  // The form owns the button, so AName must be unique on the form: two components of one owner
  // cannot share a name. The caption starts out equal to the name, and tests that need equal
  // captions set them afterwards.
  TdxBarButton* Button(const std::string& AName) {
    auto* b = new TdxBarButton(form);
    b->SetName(AName);
    b->SetBarManager(manager);
    b->SetCaption(AName);
    return b;
  }
  // Links stand on the bar in the order of these calls. Several tests depend on that, for example
  // to know which link is first or which one follows a deleted link.
  TdxBarItemLink* Link(TdxBar* ABar, TdxBarItem* AItem) {
    TdxBarItemLink* link = ABar->GetItemLinks()->Add();
    link->SetItem(AItem);
    return link;
  }
  // The popup's entries, a sub-menu's entries after the sub-menu's own.
  static void Collect(TdxBarItemLinks* ALinks, std::vector<TCommand>& AOut) {
    // A null list yields nothing. Each link must have an item, because the item is read without a
    // check. The walk is depth first, so the entries of a sub-menu shift the index of everything
    // that follows it.
    for (int32_t i = 0; ALinks && i < ALinks->Count(); ++i) {
      TdxBarItemLink* link = ALinks->GetItem(i);
      TdxBarItem* item = link->GetItem();
      TCommand cmd;
      cmd.Caption = item->Caption();
      // The cast to unsigned comes before the shift so that no sign bits are carried down. A Tag
      // of -1 decodes to action 65535, which lies outside the 0 to 12 that OfferedActions accepts.
      cmd.Action = int32_t((uint32_t(item->Tag()) >> 16) & 0xFFFF);
      cmd.Sub = int32_t(uint32_t(item->Tag()) & 0xFFFF);
      cmd.Enabled = item->Enabled();
      cmd.BeginGroup = link->GetBeginGroup();
      cmd.Item = item;
      if (auto* b = dynamic_cast<TdxBarButton*>(item)) cmd.Down = b->Down();
      AOut.push_back(cmd);
      if (auto* sub = dynamic_cast<TdxBarSubItem*>(item)) Collect(sub->ItemLinks(), AOut);
    }
  }
  // The result is empty when the controller decided to show no popup. Otherwise the popup is still
  // open on return, which is what lets the tests click the collected items.
  std::vector<TCommand> PopupFor(TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) {
    c->ShowItemCustomizationPopup(AWindow, ALink);
    std::vector<TCommand> out;
    if (c->CustomizationPopup()) Collect(c->CustomizationPopup()->OwnLinks(), out);
    return out;
  }
  // Returns the first match as a pointer into ACommands, or null. The vector has to outlive the
  // pointer and must not grow meanwhile, so callers keep it in a local variable.
  static const TCommand* Find(const std::vector<TCommand>& ACommands, const std::string& ACaption) {
    for (const TCommand& cmd : ACommands)
      if (cmd.Caption == ACaption) return &cmd;
    return nullptr;
  }
  // The set of actions the popup offers, from the decoded tags.
  static uint32_t OfferedActions(const std::vector<TCommand>& ACommands) {
    // Builds one bit per action, however many entries the action has: four entries of action 4
    // still give 0x10. Tag 0 is ambiguous, since an entry without any tag also reads as action 0,
    // so the first loop skips it and the second finds the real one by its caption.
    uint32_t set = 0;
    for (const TCommand& cmd : ACommands)
      if (cmd.Action >= 0 && cmd.Action <= 12 && cmd.Item->Tag() != 0) set |= 1u << cmd.Action;
    // "&Reset" carries the tag 0 of action 0 at entry 0.
    for (const TCommand& cmd : ACommands)
      if (cmd.Caption == GetResourceString(dxSBAR_CP_RESET)) set |= 1u;
    return set;
  }
  // Needs Designing() first, because it writes straight into the fake designer. It replaces the
  // designer's list without telling the controller, so tests set the last selected element
  // separately with SelectElement or SetLastSelected.
  void Select(std::initializer_list<TPersistent*> AObjects) {
    designer->Selection.clear();
    for (TPersistent* p : AObjects) designer->Selection.push_back(p);
  }

  TdxBarDesignController* c = nullptr;
  std::unique_ptr<TFakeBarDesigner> designer;
};

// ---------------------------------------------------------------- the elements

TEST_F(DesignControllerTest, AnItemsActionsFollowRunTimeDesignTimeAndTheCustomizedLink) {
  TdxBar* bar = NewBar({});
  auto* item = new TSizedItem(form);
  item->SetBarManager(manager);
  TdxBarItemLink* link = Link(bar, item);
  TdxBarControl* w = WindowFor(bar, dsTop);
  EXPECT_EQ(item->ElementActions(), (1u << 0 | 1u << 3 | 1u << 4 | 1u << 10)) << "run time";
  Designing();
  EXPECT_EQ(item->ElementActions(), 1u << 1) << "design time, no customized link";
  // Opening the popup is what gives the controller a customized link; the same item in the same
  // design mode answers differently before and after this call.
  c->ShowItemCustomizationPopup(w, link);
  ASSERT_TRUE(c->HasCustomizedLink());
  // All thirteen actions (bits 0 to 12) without bits 5 and 8, which makes 0x1EDF.
  const uint32_t expected = 0x1FFFu & ~(1u << 5) & ~(1u << 8);
  EXPECT_EQ(item->ElementActions(), expected) << "design time while a link is customized";
}

TEST_F(DesignControllerTest, AnItemIsComplexWithSeveralLinksAndALinkOnlyThroughItsItem) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarButton* shared = Button("Shared");
  TdxBarButton* single = Button("Single");
  TdxBarItemLink* first = Link(bar, shared);
  Link(bar, single);
  EXPECT_FALSE(shared->IsComplexElement());
  // The second link is on the same bar. Two links are enough to make the item complex; they need
  // not be on different bars.
  Link(bar, shared);
  EXPECT_TRUE(shared->IsComplexElement());
  EXPECT_FALSE(single->IsComplexElement());
  // A link reports false even though its item now has two links. The selection test below still
  // finds a complex element, because selecting the link puts the item into the designer's
  // selection.
  EXPECT_FALSE(first->IsComplexElement());
  // Selecting the link selects its item in the designer: the selection is complex through it.
  c->SelectElement(first, 2);
  EXPECT_TRUE(c->SelectionHasComplexElement(manager));
  EXPECT_TRUE(c->SelectionHasOneElement(manager));
  Select({single});
  EXPECT_FALSE(c->SelectionHasComplexElement(manager));
}

TEST_F(DesignControllerTest, ALinkCopiesTheCustomizedLinksSettingOfEachAction) {
  using TLinkTest = std::function<void(TdxBarItemLink*)>;
  using TLinkCheck = std::function<bool(TdxBarItemLink*)>;
  struct Row {
    TdxBarCustomizationAction action;
    TLinkTest set;
    // Checked on the target both before and after the copy. The value that set gives must
    // therefore differ from a new link's default, or the first check would fail.
    TLinkCheck copied;
  } rows[] = {
      {bcaRename, [](TdxBarItemLink* l) { l->GetItem()->SetCaption("Renamed"); },
       [](TdxBarItemLink* l) { return l->GetItem()->Caption() == "Renamed"; }},
      {bcaPaintStyle, [](TdxBarItemLink* l) { l->SetUserPaintStyle(psCaptionGlyph); },
       [](TdxBarItemLink* l) { return l->UserPaintStyle() == psCaptionGlyph; }},
      {bcaPosition, [](TdxBarItemLink* l) { l->SetPosition(ipBeginsNewColumn); },
       [](TdxBarItemLink* l) { return l->Position() == ipBeginsNewColumn; }},
      {bcaViewLevels, [](TdxBarItemLink* l) { l->SetViewLevels(4); },
       [](TdxBarItemLink* l) { return l->ViewLevels() == 4; }},
      {bcaButtonGroup, [](TdxBarItemLink* l) { l->SetButtonGroup(bgpStart); },
       [](TdxBarItemLink* l) { return l->ButtonGroup() == bgpStart; }},
      {bcaDistributed, [](TdxBarItemLink* l) { l->SetDistributed(false); },
       [](TdxBarItemLink* l) { return !l->Distributed(); }},
      {bcaBeginGroup, [](TdxBarItemLink* l) { l->SetBeginGroup(true); },
       [](TdxBarItemLink* l) { return l->GetBeginGroup(); }},
      {bcaVisible, [](TdxBarItemLink* l) { l->SetVisible(false); }, [](TdxBarItemLink* l) { return !l->Visible(); }},
      {bcaMostRecentlyUsed, [](TdxBarItemLink* l) { l->SetMostRecentlyUsed(false); },
       [](TdxBarItemLink* l) { return !l->MostRecentlyUsed(); }},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.action));
    TdxBar* bar = NewBar({});
    ++n;
    // The leading link keeps source and target away from the first place on the bar, where the
    // popup disables its group command. The running number keeps the item names unique on the
    // form, which owns the items of all rows.
    Link(bar, Button("First" + std::to_string(n)));
    TdxBarItemLink* source = Link(bar, Button("Source" + std::to_string(n)));
    TdxBarItemLink* target = Link(bar, Button("Target" + std::to_string(n)));
    TdxBarControl* w = WindowFor(bar, dsTop);
    // The setting is made on the source before its popup opens. The check before CopyActionSetting
    // then proves that opening the popup alone changes nothing on the target.
    r.set(source);
    c->ShowItemCustomizationPopup(w, source);
    EXPECT_FALSE(r.copied(target));
    target->CopyActionSetting(r.action);
    EXPECT_TRUE(r.copied(target));
    if (TdxBarCustomizingPopup* popup = c->CustomizationPopup()) delete popup;
  }
  TdxBar* bar = NewBar({});
  TdxBarItemLink* source = Link(bar, Button("ResetSource"));
  TdxBarItemLink* target = Link(bar, Button("ResetTarget"));
  c->ShowItemCustomizationPopup(WindowFor(bar, dsTop), source);
  target->SetUserPaintStyle(psCaption);
  // Setting a paint style marks the target as user-defined, which shows as a non-zero UserDefine.
  // Copying bcaReset has to bring that back to 0; the source was given no user setting of its own.
  EXPECT_NE(target->UserDefine(), 0);
  target->CopyActionSetting(bcaReset);
  EXPECT_EQ(target->UserDefine(), 0);
}

// ---------------------------------------------------------------- the popup

TEST_F(DesignControllerTest, TheOfferedActionsAreTheSelectionsMinusTheHelpersSet) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarButton* button = Button("Open");
  TdxBarItemLink* link = Link(bar, button);
  Link(bar, Button("Save"));
  TdxBarControl* toolbar = WindowFor(bar, dsTop);
  auto* sub = new TdxBarSubItem(form);
  sub->SetBarManager(manager);
  TdxBarItemLink* inMenu = sub->ItemLinks()->Add();
  inMenu->SetItem(button);
  auto* menu = new TdxBarSubMenuControl(manager);
  menu->SetItemLinks(sub->ItemLinks());
  struct Row {
    const char* what;
    TCustomdxBarControl* window;
    TdxBarItemLink* link;
    // Bits the helper takes away: 0x13C0 is bits 6 to 9 and 12, 0x03E0 is bits 5 to 9, and the
    // base helper's 0x13E0 is the union of the two. If the button supports 0x1EDF, the toolbar
    // leaves 0x0C1F and the sub-menu 0x1C1F.
    uint32_t removed;
  } rows[] = {
      {"toolbar", toolbar, link, 0x13C0},
      {"sub-menu", menu, inMenu, 0x03E0},
      {"no bar window: the base helper", nullptr, link, 0x13E0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    c->SelectElement(r.link, 2);
    std::vector<TCommand> commands;
    if (r.window) {
      commands = PopupFor(r.window, r.link);
    } else {
      // Without a window ShowItemCustomizationPopup is bypassed: the popup is opened directly with
      // the same command builder, and the painter is borrowed from the toolbar.
      c->ShowCustomizationPopup(manager, toolbar->Painter(), r.link, nullptr,
                                [this](TdxBarItemLinks* ALinks) { c->BuildItemCommands(ALinks); });
      if (c->CustomizationPopup()) Collect(c->CustomizationPopup()->OwnLinks(), commands);
    }
    // Must be read while the popup is open. At design time an item without a customized link
    // supports just bit 1, so reading it after the delete below would compare against a far
    // smaller set.
    const uint32_t supported = button->ElementActions();
    EXPECT_EQ(OfferedActions(commands), supported & ~r.removed);
    if (TdxBarCustomizingPopup* popup = c->CustomizationPopup()) delete popup;
  }
  // The links belong to the sub-item, so the menu window lets go of them before it is deleted.
  menu->SetItemLinks(nullptr);
  delete menu;
}

TEST_F(DesignControllerTest, BeginAGroupIsDisabledOnTheFirstLinkOfABar) {
  TdxBar* bar = NewBar({});
  TdxBarItemLink* first = Link(bar, Button("First"));
  TdxBarItemLink* second = Link(bar, Button("Second"));
  TdxBarControl* w = WindowFor(bar, dsTop);
  const std::string caption = GetResourceString(dxSBAR_CP_BEGINAGROUP);
  for (auto [link, enabled] : {std::pair{first, false}, std::pair{second, true}}) {
    const std::vector<TCommand> commands = PopupFor(w, link);
    const TCommand* cmd = Find(commands, caption);
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->Enabled, enabled);
  }
}

TEST_F(DesignControllerTest, PaintStyleEntriesAreARadioGroupThatFollowsTheLink) {
  TdxBar* bar = NewBar({});
  TdxBarItemLink* link = Link(bar, Button("Open"));
  TdxBarControl* w = WindowFor(bar, dsTop);
  link->SetUserPaintStyle(psCaptionInMenu);
  std::vector<TCommand> commands = PopupFor(w, link);
  std::vector<TCommand> styles;
  // Entry i stands for paint style i, which is why Sub is compared with the index and the checked
  // entry with the link's style value. The shared GroupIndex makes the four exclusive, and a
  // separator stands before the first one alone.
  for (const TCommand& cmd : commands)
    if (cmd.Action == bcaPaintStyle) styles.push_back(cmd);
  ASSERT_EQ(styles.size(), 4u);
  for (int32_t i = 0; i < 4; ++i) {
    auto* b = dynamic_cast<TdxBarButton*>(styles[size_t(i)].Item);
    EXPECT_EQ(b->GroupIndex(), -1000);
    EXPECT_EQ(b->ButtonStyle(), bsChecked);
    EXPECT_EQ(styles[size_t(i)].Sub, i);
    EXPECT_EQ(styles[size_t(i)].Down, i == psCaptionInMenu);
    EXPECT_EQ(styles[size_t(i)].BeginGroup, i == 0);
  }
  styles[3].Item->Click();
  EXPECT_EQ(link->UserPaintStyle(), psCaptionGlyph);
  // Down is asked from the button again, because the value stored in styles dates from before the
  // click. The newly chosen entry must be pressed and the former one released.
  EXPECT_TRUE(dynamic_cast<TdxBarButton*>(styles[3].Item)->Down());
  EXPECT_FALSE(dynamic_cast<TdxBarButton*>(styles[2].Item)->Down());
}

TEST_F(DesignControllerTest, ViewLevelsAllAndOnlySetTheLevelsAndTheChecksFollow) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* link = Link(bar, Button("Open"));
  TdxBarControl* w = OpenWindowFor(bar);
  c->SelectElement(link, 2);
  link->SetViewLevels(1);
  std::vector<TCommand> commands = PopupFor(w, link);
  // The sub-menu entry carries the same action as its children, so the cast to a button filters it
  // out. What remains are nine buttons: 0 to 3 toggle one level each, 4 sets all of them, and 5 to
  // 8 set a single level and clear the others.
  std::vector<TCommand> levels;
  for (const TCommand& cmd : commands)
    if (cmd.Action == bcaViewLevels && dynamic_cast<TdxBarButton*>(cmd.Item)) levels.push_back(cmd);
  ASSERT_EQ(levels.size(), 9u);
  EXPECT_EQ(levels[4].Caption, "All");
  EXPECT_EQ(levels[7].Caption, "ivlSmallIcon ONLY");
  // The entries leave the menu open, so the user can change several levels in a row and the checks
  // have to be refreshed in place.
  for (const TCommand& cmd : levels) EXPECT_FALSE(dynamic_cast<TdxBarButton*>(cmd.Item)->CloseSubMenuOnClick());
  // Reads the live state of the four toggles, entry i giving bit i, so that the result can be
  // compared directly with the link's ViewLevels.
  const auto checks = [&] {
    uint32_t set = 0;
    for (int32_t i = 0; i < 4; ++i)
      if (dynamic_cast<TdxBarButton*>(levels[size_t(i)].Item)->Down()) set |= 1u << i;
    return set;
  };
  struct Row {
    int32_t entry;
    uint32_t levels;
  } rows[] = {{4, 15}, {7, 4}, {5, 1}, {1, 3}, {1, 1}};
  // The rows build on each other, starting from level mask 1. All gives 15, entry 7 leaves bit 2
  // alone (4), entry 5 leaves bit 0 (1), entry 1 adds bit 1 (3), and the same entry again removes
  // it (1). Reordering the rows changes the expected values.
  for (const Row& r : rows) {
    SCOPED_TRACE(levels[size_t(r.entry)].Caption);
    levels[size_t(r.entry)].Item->Click();
    EXPECT_EQ(link->ViewLevels(), r.levels);
    EXPECT_EQ(checks(), r.levels);
  }
}

TEST_F(DesignControllerTest, GroupMakesOneStartAndMembersAndUngroupClearsThem) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* before = Link(bar, Button("Before"));
  TdxBarItemLink* a = Link(bar, Button("A"));
  TdxBarItemLink* b = Link(bar, Button("B"));
  TdxBarItemLink* d = Link(bar, Button("D"));
  TdxBarControl* w = OpenWindowFor(bar);
  // The selection holds the items, yet the group is set on their links. The popup belongs to b,
  // which is also the last selected element, but the start still goes to a, the first of the
  // three.
  Select({a->GetItem(), b->GetItem(), d->GetItem()});
  c->SetLastSelected(b);
  std::vector<TCommand> commands = PopupFor(w, b);
  const TCommand* group = Find(commands, "Group");
  const TCommand* ungroup = Find(commands, "Ungroup");
  ASSERT_TRUE(group && ungroup);
  group->Item->Click();
  EXPECT_EQ(before->ButtonGroup(), bgpNone);
  EXPECT_EQ(a->ButtonGroup(), bgpStart);
  EXPECT_EQ(b->ButtonGroup(), bgpMember);
  EXPECT_EQ(d->ButtonGroup(), bgpMember);
  ungroup->Item->Click();
  for (TdxBarItemLink* link : {a, b, d}) EXPECT_EQ(link->ButtonGroup(), bgpNone);
}

TEST_F(DesignControllerTest, DistributedOnOneOfTwoSelectedLinksChangesBoth) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* a = Link(bar, Button("A"));
  TdxBarItemLink* b = Link(bar, Button("B"));
  TdxBarItemLink* other = Link(bar, Button("Other"));
  TdxBarControl* w = OpenWindowFor(bar);
  c->SelectElement(a, 2);
  // SelectElement leaves a as the controller's current element; the designer's list is then
  // widened to both. The popup is opened for a alone, so the change on b can come through the
  // selection alone.
  Select({a, b});
  const std::vector<TCommand> commands = PopupFor(w, a);
  const TCommand* cmd = Find(commands, GetResourceString(dxSBAR_CP_DISTRIBUTED));
  ASSERT_NE(cmd, nullptr);
  EXPECT_TRUE(cmd->Down);
  // The entry was checked, so the click turns the setting off for the whole selection. The
  // unselected link on the same bar must keep it.
  cmd->Item->Click();
  EXPECT_FALSE(a->Distributed());
  EXPECT_FALSE(b->Distributed());
  EXPECT_TRUE(other->Distributed());
  // The toolbar's own helper does not offer it.
  const std::vector<TCommand> onToolbar = PopupFor(WindowFor(bar, dsTop), a);
  EXPECT_EQ(Find(onToolbar, GetResourceString(dxSBAR_CP_DISTRIBUTED)), nullptr);
}

TEST_F(DesignControllerTest, TwoSelectedLinksTakeTheVisibleChangeTogether) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* a = Link(bar, Button("A"));
  TdxBarItemLink* b = Link(bar, Button("B"));
  TdxBarItemLink* other = Link(bar, Button("Other"));
  TdxBarControl* w = WindowFor(bar, dsTop);
  c->SelectElement(a, 2);
  Select({a, b});
  std::vector<TCommand> commands = PopupFor(w, a);
  const TCommand* visible = Find(commands, GetResourceString(dxSBAR_CP_VISIBLE));
  ASSERT_NE(visible, nullptr);
  // One click on the entry of a's popup has to reach b as well, while the third link shows that
  // the change stops at the selection and does not spread over the bar.
  visible->Item->Click();
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(b->Visible());
  EXPECT_TRUE(other->Visible());
}

// ---------------------------------------------------------------- deleting

TEST_F(DesignControllerTest, DeleteAsksForAnItemWithSeveralLinksThenSelectsTheNextLinkOrTheBar) {
  Designing();
  // The designer holds the link, or the item of two links (one on another bar).
  struct Row {
    const char* what;
    bool itemSelected;
    int answer;
    // asked tells whether the question must come up. The link row expects none although its item
    // has a second link, because a link by itself is not a complex element.
    bool asked, deleted;
  } rows[] = {
      {"a link", false, win::IDYES, false, true},
      {"item with two links, Yes", true, win::IDYES, true, true},
      {"item with two links, No", true, win::IDNO, true, false},
  };
  int n = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    ++n;
    TdxBar* bar = NewBar({});
    TdxBarButton* item = Button("Item" + std::to_string(n));
    TdxBarItemLink* target = Link(bar, item);
    TdxBarItemLink* next = Link(bar, Button("Next" + std::to_string(n)));
    TdxBar* elsewhere = NewBar({});
    // This second link makes the item complex, and it also shows how far a deletion reaches beyond
    // the first bar.
    Link(elsewhere, item);
    WindowFor(bar, dsTop);
    c->SelectElement(target, 2);
    if (r.itemSelected)
      Select({item});
    else
      Select({target});
    int asked = 0;
    win::UINT flags = 0;
    win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string&, win::UINT type) {
      ++asked;
      flags = type;
      EXPECT_EQ(text, GetResourceString(dxSBAR_WANTTODELETECOMPLEXITEM));
      return r.answer;
    });
    // The result is true even when the user answers No, so true does not mean that something was
    // deleted; the link counts below tell that.
    EXPECT_TRUE(c->DeleteSelection(false, false));
    EXPECT_EQ(asked, r.asked ? 1 : 0);
    if (r.asked) EXPECT_EQ(flags, 4u);
    // The bar starts with two links, target and next, so a deletion leaves one and a refusal
    // leaves both.
    EXPECT_EQ(bar->GetItemLinks()->Count(), r.deleted ? 1 : 2);
    // Deleting the item's links takes them from every bar; a link goes alone.
    EXPECT_EQ(elsewhere->GetItemLinks()->Count(), r.deleted && r.itemSelected ? 0 : 1);
    if (r.deleted && !r.itemSelected) EXPECT_EQ(c->LastSelectedElement(), next);
    win::SetMessageBoxHook(nullptr);
  }
  // The last link of a bar: the bar takes the selection.
  TdxBar* bar = NewBar({});
  TdxBarItemLink* only = Link(bar, Button("Only"));
  WindowFor(bar, dsTop);
  c->SelectElement(only, 2);
  Select({only});
  EXPECT_TRUE(c->DeleteSelection(false, false));
  EXPECT_EQ(bar->GetItemLinks()->Count(), 0);
  // With no neighbour left to take over, the selection moves up to the bar, so the last selected
  // element is not left pointing at the deleted link.
  EXPECT_EQ(c->LastSelectedElement(), bar);
}

TEST_F(DesignControllerTest, DeletingASelectionWhoseBarGoesFirstTouchesNothingFreed) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* a = Link(bar, Button("A"));
  TdxBarItemLink* b = Link(bar, Button("B"));
  WindowFor(bar, dsTop);
  // The bar is deleted first (last to first) and takes its links with it.
  Select({a, b, bar});
  // Makes a the last selected element. When the bar takes a with it, the controller must drop that
  // pointer, and the check at the end expects null rather than a neighbour or the bar.
  c->SelectElement(a, 0);
  const int32_t bars = manager->Bars()->Count();
  EXPECT_TRUE(c->DeleteSelection(true, false));
  EXPECT_EQ(manager->Bars()->Count(), bars - 1);
  EXPECT_EQ(c->LastSelectedElement(), nullptr);
}

// ---------------------------------------------------------------- rename

TEST_F(DesignControllerTest, RenameRefusesABlankNameAndRenamesTheItemOrTheUserCaption) {
  struct Row {
    const char* what;
    bool design;
    std::string text;
    // A blank text shows one message and changes nothing. At run time the new name goes to the
    // link's UserCaption and the item keeps its caption. At design time the item's own caption
    // changes, for both selected items, and UserCaption stays empty.
    std::string caption, userCaption, otherCaption;
    int messages;
  } rows[] = {
      {"blank", false, "", "Open", "", "Save", 1},
      {"run time", false, "Mine", "Open", "Mine", "Save", 0},
      {"design time", true, "Opened", "Opened", "", "Opened", 0},
  };
  int index = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // No row switches design mode off again, so the design-time row has to stay behind the
    // run-time rows.
    if (r.design && !manager->InDesigner()) Designing();
    TdxBar* bar = NewBar({});
    const std::string n = std::to_string(++index);
    TdxBarItemLink* link = Link(bar, Button("Open" + n));
    TdxBarItemLink* other = Link(bar, Button("Save" + n));
    // Button made the caption equal to the numbered name. It is reset here so that each row starts
    // from the same captions.
    link->GetItem()->SetCaption("Open");
    other->GetItem()->SetCaption("Save");
    TdxBarControl* w = WindowFor(bar, dsTop);
    c->SelectElement(link, 2);
    if (r.design) Select({link, other});
    int messages = 0;
    win::SetMessageBoxHook([&](win::HWND, const std::string& text, const std::string&, win::UINT type) {
      ++messages;
      EXPECT_EQ(text, GetResourceString(dxSBAR_COMMANDNAMECANNOTBEBLANK));
      EXPECT_EQ(type, 0x10u);
      return win::IDOK;
    });
    std::vector<TCommand> commands = PopupFor(w, link);
    TdxBarEdit* edit = nullptr;
    for (const TCommand& cmd : commands)
      if (auto* e = dynamic_cast<TdxBarEdit*>(cmd.Item)) edit = e;
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->Caption(), GetResourceString(r.design ? dxSBAR_CP_CAPTION : dxSBAR_CP_NAME));
    EXPECT_EQ(edit->Text(), "Open");
    // Setting the text is enough to commit the rename; no click or key follows. The blank row
    // therefore shows its message inside this call, and the hook must already be installed.
    edit->SetText(r.text);
    EXPECT_EQ(messages, r.messages);
    EXPECT_EQ(link->GetItem()->Caption(), r.caption);
    EXPECT_EQ(link->UserCaption(), r.userCaption);
    EXPECT_EQ(other->GetItem()->Caption(), r.otherCaption);
    win::SetMessageBoxHook(nullptr);
  }
}

// ---------------------------------------------------------------- editors

TEST_F(DesignControllerTest, AddItemListsTheVisibleClassesInRegistryOrder) {
  Designing();
  TdxBar* bar = NewBar({});
  TdxBarItemLink* link = Link(bar, Button("Open"));
  TdxBarControl* w = WindowFor(bar, dsTop);
  c->SelectElement(link, 2);
  std::vector<TCommand> commands = PopupFor(w, link);
  const TCommand* addItem = Find(commands, GetResourceString(dxSBAR_CP_ADDDXITEM));
  ASSERT_NE(addItem, nullptr);
  auto* sub = dynamic_cast<TdxBarSubItem*>(addItem->Item);
  ASSERT_NE(sub, nullptr);
  std::vector<std::string> listed, expected;
  for (int32_t i = 0; i < sub->ItemLinks()->Count(); ++i)
    listed.push_back(sub->ItemLinks()->GetItem(i)->GetItem()->Caption());
  // The expected list is taken from the registry itself, so registering another visible class does
  // not break the test. The entries are captioned with the plain class names.
  TdxBarItemList* registry = ItemClassRegistry();
  for (int32_t i = 0; i < registry->VisibleItemCount(); ++i) expected.push_back(registry->VisibleItemClass(i)->Name);
  EXPECT_EQ(listed, expected);
  // The editors come first, in registration order.
  ASSERT_GE(commands.size(), 4u);
  EXPECT_EQ(commands[0].Caption, GetResourceString(dxSBAR_CP_ADDSUBITEM));
  EXPECT_EQ(commands[1].Caption, GetResourceString(dxSBAR_CP_ADDBUTTON));
  EXPECT_EQ(commands[2].Caption, GetResourceString(dxSBAR_CP_ADDLARGEBUTTON));
  // An unknown class name adds nothing.
  EXPECT_EQ(TdxItemsEditorEx::Instance()->ItemClassToAdd("TNoSuchItem"), nullptr);
  // "Add &Button" puts a new button right behind the customized link.
  const TCommand* addButton = Find(commands, GetResourceString(dxSBAR_CP_ADDBUTTON));
  // The bar holds the customized link at index 0, so the new button must appear at index 1. It
  // gets its default caption and is entered in the manager's item list like any other item.
  addButton->Item->Click();
  ASSERT_EQ(bar->GetItemLinks()->Count(), 2);
  TdxBarItem* added = bar->GetItemLinks()->GetItem(1)->GetItem();
  EXPECT_TRUE(dynamic_cast<TdxBarButton*>(added));
  EXPECT_EQ(added->Caption(), added->GetDefaultCaption());
  EXPECT_GE(manager->ItemList()->IndexOf(added), 0);
}

TEST_F(DesignControllerTest, AnEmptyPopupIsNeverShown) {
  TdxBar* bar = NewBar({});
  TdxBarItemLink* link = bar->GetItemLinks()->Add();  // a link without item
  TdxBarControl* w = WindowFor(bar, dsTop);
  c->ShowItemCustomizationPopup(w, link);
  // A link without an item has no commands to offer. The controller must then keep neither a popup
  // nor a customized window behind.
  EXPECT_EQ(c->CustomizationPopup(), nullptr);
  EXPECT_EQ(c->CustomizedBarWindow(), nullptr);
}

// ---------------------------------------------------------------- toolbars popup

class ToolbarsPopupTest : public DesignControllerTest {
protected:
  void SetUp() override {
    DesignControllerTest::SetUp();
    saved_ = dxBarManagerSlots();
    dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager*, bool) {};
  }
  void TearDown() override {
    dxBarManagerSlots() = saved_;
    DesignControllerTest::TearDown();
  }
  std::vector<std::string> Captions(TdxBarItemLinks* ALinks) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < ALinks->Count(); ++i) out.push_back(ALinks->GetItem(i)->GetItem()->Caption());
    return out;
  }
  TdxBar* Named(const std::string& ACaption) {
    TdxBar* bar = NewBar({});
    bar->SetCaption(ACaption);
    return bar;
  }
  TdxBarManagerSlots saved_;
};

TEST_F(ToolbarsPopupTest, ListsClosableShownUnmergedBarsAndCustomize) {
  Named("Plain");
  Named("Hidden")->SetHidden(true);
  Named("Fixed")->SetAllowClose(false);
  TdxBar* target = Named("Target");
  TdxBar* merged = Named("Merged");
  target->SetVisible(true);
  merged->SetVisible(true);
  target->MergeWith(merged);
  // A free-standing list takes the entries, so the content can be checked without opening a popup
  // window.
  TdxBarItemLinks links(manager, nullptr);
  c->FillToolbarsPopup(manager, &links);
  // Hidden drops out because it is hidden, Fixed because it cannot be closed, and Merged because
  // it is merged into Target. The two remaining bars keep their creation order, and Customize
  // comes last behind a separator.
  EXPECT_EQ(Captions(&links), (std::vector<std::string>{"Plain", "Target", GetResourceString(dxSBAR_CUSTOMIZE)}));
  EXPECT_TRUE(links.GetItem(2)->GetBeginGroup());
  target->UnmergeFrom(merged);
}

TEST_F(ToolbarsPopupTest, ACheckEntryShowsAndHidesItsBar) {
  TdxBar* bar = Named("Tools");
  bar->SetDockingStyle(dsTop);
  bar->SetVisible(true);
  TdxBarItemLinks links(manager, nullptr);
  c->FillToolbarsPopup(manager, &links);
  auto* entry = dynamic_cast<TdxBarButton*>(links.GetItem(0)->GetItem());
  ASSERT_NE(entry, nullptr);
  EXPECT_TRUE(entry->Down());
  // The entry toggles the bar's visibility, and the same entry works in both directions: the first
  // click hides the shown bar, the second shows it again.
  entry->Click();
  EXPECT_FALSE(bar->GetVisible());
  entry->Click();
  EXPECT_TRUE(bar->GetVisible());
}

TEST_F(ToolbarsPopupTest, CustomizeIsDisabledWhileADialogIsOpenAndAbsentWhenItCannotOpen) {
  Named("Tools");
  TLog log;
  struct Row {
    const char* what;
    bool canCustomize, slot, dialogOpen;
    bool listed, enabled;
  } rows[] = {
      {"dialog can open", true, true, false, true, true},
      {"dialog open", true, true, true, true, false},
      {"CanCustomize off", false, true, false, false, false},
      {"no dialog unit", true, false, false, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    manager->SetCanCustomize(r.canCustomize);
    // The unary plus turns the lambda into a plain function pointer. Without it the two branches,
    // a closure and nullptr, would have no common type.
    dxBarManagerSlots().SwitchCustomizationForm = r.slot ? +[](TdxBarManager*, bool) {} : nullptr;
    std::unique_ptr<TFakeCustomizing> dialog;
    if (r.dialogOpen) dialog = std::make_unique<TFakeCustomizing>(form->Handle(), manager, log);
    TdxBarItemLinks links(manager, nullptr);
    c->FillToolbarsPopup(manager, &links);
    // Customize is the last entry when it is listed. In the rows without it this is the entry of
    // the Tools bar, so the caption decides which case applies.
    TdxBarItemLink* last = links.GetItem(links.Count() - 1);
    const bool listed = last && last->GetItem()->Caption() == GetResourceString(dxSBAR_CUSTOMIZE);
    EXPECT_EQ(listed, r.listed);
    if (listed) EXPECT_EQ(last->GetItem()->Enabled(), r.enabled);
    c->ClearInternalItems();
  }
}

TEST_F(ToolbarsPopupTest, TheApplicationMayRemoveEntriesAndAnEmptyPopupIsNotShown) {
  Named("Tools");
  int32_t seen = -1;
  manager->OnShowToolbarsPopup = [&](TdxBarManager*, TdxBarItemLinks* ALinks) {
    seen = ALinks->Count();
    while (ALinks->Count() > 0) delete ALinks->GetItem(0);
  };
  // The loop ends after one pass, so this is 0 or 1: whether a bar window is current before the
  // call. The same question afterwards shows that no popup was opened.
  const int32_t windows = [] {
    int32_t n = 0;
    for (TCustomdxBarControl* w = CurrentBarControl(); w; w = nullptr) ++n;
    return n;
  }();
  c->ShowToolbarsPopup(manager, nullptr);
  // The handler sees the finished list, the Tools bar and Customize, before it removes both.
  EXPECT_EQ(seen, 2);
  EXPECT_EQ(CurrentBarControl() ? 1 : 0, windows);
  // The handler refers to the local variable seen, and the manager lives on after the test body.
  manager->OnShowToolbarsPopup = nullptr;
  // A manager without closable bars and without Customize: nothing to show.
  manager->SetCanCustomize(false);
  manager->Bars()->GetItem(0)->SetAllowClose(false);
  TdxBarItemLinks links(manager, nullptr);
  c->FillToolbarsPopup(manager, &links);
  EXPECT_EQ(links.Count(), 0);
}

// ---------------------------------------------------------------- after customizing

TEST_F(DesignControllerTest, DeleteAfterCustomizingDeletesNothing) {
  TdxBarManagerSlots saved = dxBarManagerSlots();
  dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager*, bool) {};
  TdxBar* bar = NewBar({});
  TdxBarItemLink* link = Link(bar, Button("About"));
  WindowFor(bar, dsTop);
  form->HandleNeeded();
  win::SetFocus(form->Handle());
  manager->SetCustomizing(true);
  c->SelectElement(link, 2);
  EXPECT_EQ(c->LastSelectedElement(), link);
  // While customizing the key deletes the link clicked last.
  TdxBarItemLink* spare = Link(bar, Button("Spare"));
  c->SelectElement(spare, 2);
  EXPECT_TRUE(c->DeleteSelection(false, true));
  EXPECT_EQ(bar->GetItemLinks()->Count(), 1);
  // A link is selected again before customizing ends, so there is something that could be deleted
  // wrongly. Ending the mode must clear the selection, after which DeleteSelection returns false
  // and the last link stays.
  c->SelectElement(link, 2);
  manager->SetCustomizing(false);
  EXPECT_EQ(c->LastSelectedElement(), nullptr);
  EXPECT_FALSE(c->DeleteSelection(false, true));
  EXPECT_EQ(bar->GetItemLinks()->Count(), 1);
  dxBarManagerSlots() = saved;
}

// The key the user presses in the viewer after closing the Customize dialog:
// no toolbar button goes, and the form's shortcut handler gets it once.
TEST_F(DesignControllerTest, DeleteInTheFormAfterCustomizingIsTheFormsAlone) {
  TdxBarManagerSlots saved = dxBarManagerSlots();
  dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager*, bool) {};
  SetdxBarCreateItemControlProc(installedMaker);
  TdxBar* bar = NewBar({});
  TdxBarItemLink* about = Link(bar, Button("About"));
  Link(bar, Button("Help"));
  TdxBarControl* w = WindowFor(bar, dsTop, 300, 30);
  bar->SetControl(w);
  // The item needs a laid-out position in a visible window before it can be clicked; the rectangle
  // is read further down and must not be empty.
  w->CalcItemPositions();
  w->SetVisible(true);
  Pump();
  auto* memo = Add<TMemo>(form, {10, 60, 200, 100});
  int seen = 0;
  // Counts the key without touching the handled flag, so the same key press travels on to the
  // focused memo.
  form->OnShortCut = [&](TWMKey& Msg, bool&) {
    if (Msg.CharCode == win::VK_DELETE) ++seen;
  };
  manager->SetCustomizing(true);
  Pump();
  const TRect r = about->ItemRect();
  ASSERT_FALSE(r.IsEmpty());
  // Clicks the middle of the button with real mouse input, so the selection comes about as it does
  // for a user and not through SelectElement.
  Click(w, r.Left + r.Width() / 2, r.Top + r.Height() / 2);
  Pump();
  EXPECT_EQ(c->LastSelectedElement(), about);
  manager->SetCustomizing(false);
  Pump();
  memo->SetFocus();
  Pump();
  int memoKeys = 0;
  memo->OnKeyDown = [&](TObject*, win::WORD& key, TShiftState) { memoKeys += key == win::VK_DELETE; };
  // One press must reach the form's handler once and the memo once, while the toolbar keeps both
  // links and no bar window holds the focus.
  Press(win::VK_DELETE);
  EXPECT_EQ(FocusedBarControlOfAnyManager(), nullptr);
  EXPECT_EQ(bar->GetItemLinks()->Count(), 2);
  EXPECT_EQ(memoKeys, 1);
  EXPECT_EQ(seen, 1);
  form->OnShortCut = nullptr;
  dxBarManagerSlots() = saved;
}

TEST_F(DesignControllerTest, AddBarSelectsTheNewBarAtDesignTime) {
  Designing();
  TdxBar* bar = manager->AddBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(c->LastSelectedElement(), bar);
  // The controller alone could know the new bar; the recorded mode shows that the designer was
  // told as well, with the same mode 2 the other tests pass to SelectElement.
  ASSERT_FALSE(designer->Modes.empty());
  EXPECT_EQ(designer->Modes.back(), 2);
}

TEST_F(DesignControllerTest, TheListItemsButtonsAreNeitherListedNorStored) {
  auto* list = new TdxBarListItem(form);
  list->SetBarManager(manager);
  list->Items()->Add("One");
  list->Items()->Add("Two");
  TdxBarItemLinks links(manager, nullptr);
  // Counted after the list item has been registered itself, so a difference could come just from
  // the buttons made for its two strings. They serve the links but must stay out of the manager's
  // item list.
  const int32_t before = manager->ItemList()->Count();
  list->AddListedLinks(&links, 0, nullptr, false);
  ASSERT_EQ(links.Count(), 2);
  EXPECT_EQ(manager->ItemList()->Count(), before);
  for (int32_t i = 0; i < links.Count(); ++i) EXPECT_LT(manager->ItemList()->IndexOf(links.GetItem(i)->GetItem()), 0);
}

}  // namespace
}  // namespace bartest
