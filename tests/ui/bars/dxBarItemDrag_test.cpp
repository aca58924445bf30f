// The customizing drag of items and links: the manager's own loop, driven by
// a script that a thread timer of that loop runs. A toolbar of three links
// A, B, C (40 x 22 each) sits on the top dock and an empty toolbar floats;
// the drops, the cursors of each state and the XOR insertion mark are
// checked against the rules, and the mark's pixels against the bar's own.
// Sub-items added to the toolbar open menus that take drops too.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/vcl/forms.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/ui/bars/bar_doubles.h"
#include "tests/ui/bars/dock_doubles.h"
#include "tests/ui/bars/drag_script.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarComponents.h"
#include "ui/bars/customization/dxBarDragInfo.h"
#include "ui/bars/manager/dxBarStartup.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/cxControls.h"

namespace dragtest {
namespace {

using bartest::BarFormTest;
using docktest::TFixedItem;
using docktest::TFixedItemControl;
using Names = std::vector<std::string>;
using TStep = TDragScript::TStep;
using TPixels = std::map<std::pair<int32_t, int32_t>, win::COLORREF>;

// What the dragged controls heard when their drag ended: the link, and
// whether capture and drag state were already let go.
struct TEndNotice {
  TdxBarItemLink* link;
  bool captureFree;
  bool dragOver;
};
std::vector<TEndNotice> endNotices;

class TWatchedControl : public TFixedItemControl {
  DX_CLASS(TWatchedControl, TFixedItemControl)
public:
  TWatchedControl(TCustomdxBarControl* AParent, TdxBarItemLink* ALink) : TFixedItemControl(AParent, ALink) {}
  void DragEnded() override {
    TdxBarManager* m = GetBarManager();
    endNotices.push_back({ItemLink(), win::GetCapture() == nullptr, m && !m->IsDragging()});
    TFixedItemControl::DragEnded();
  }
};

// An item that sees where it is placed: whether the manager's dragged link
// counts as being deleted at that moment, and it may refuse the place.
class TWatchingItem : public TFixedItem {
  DX_COMPONENT_CLASS(TWatchingItem, TFixedItem)
public:
  explicit TWatchingItem(TComponent* AOwner) : TFixedItem(AOwner) {}
  bool CanPlaceOn(int32_t AContainerKind, TObject* ATarget, std::string* AMessage) override {
    TdxBarManager* m = GetBarManager();
    if (TdxBarItemLink* dragged = m ? m->GetDraggedItemLink() : nullptr) draggedMarked.push_back(dragged->MarkedForDeletion);
    if (Refuse) {
      if (AMessage) *AMessage = "not here";
      return false;
    }
    return TFixedItem::CanPlaceOn(AContainerKind, ATarget, AMessage);
  }
  bool Refuse = false;
  std::vector<bool> draggedMarked;
};

// The program's maker, for the classes the test does not make itself.
TdxBarCreateItemControlProc programMaker = nullptr;

class ItemDragTest : public BarFormTest {
protected:
  void SetUp() override {
    BarFormTest::SetUp();
    RegisterBarItemClass(TFixedItem::StaticClass(), TFixedItemControl::StaticClass(), false);
    RegisterBarItemClass(TWatchingItem::StaticClass(), TFixedItemControl::StaticClass(), false);
    installedMaker_ = dxBarCreateItemControlProc();
    programMaker = installedMaker_;
    SetdxBarCreateItemControlProc(
        [](TClass AClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) -> TdxBarItemControl* {
          if (AClass == TFixedItemControl::StaticClass()) return new TWatchedControl(AWindow, ALink);
          return programMaker(AClass, AWindow, ALink);
        });
    endNotices.clear();
    form = MakeForm({100, 100, 700, 500});
    form->Show();
    Pump();
    MakeBars();
  }
  // A fresh manager with the two bars.
  void MakeBars() {
    delete manager;
    manager = new TdxBarManager(form);
    manager->SetHideFloatingBarsWhenInactive(false);
    manager->SetCustomizingFlag(true);
    bar = manager->Bars()->Add();
    bar->SetCaption("Tools");
    for (const char* name : {"A", "B", "C"}) bar->GetItemLinks()->Add()->SetItem(Item(name));
    bar->SetDockingStyle(dsTop);
    bar->SetVisible(true);
    empty = manager->Bars()->Add();
    empty->SetCaption("Empty");
    empty->SetDockingStyle(dsNone);
    empty->SetFloatLeft(400);
    empty->SetFloatTop(300);
    empty->SetFloatClientWidth(120);
    empty->SetVisible(true);
    Pump();
  }
  void TearDown() override {
    backend_->KeyUp(win::VK_CONTROL);
    manager->SetCustomizingFlag(false);
    delete manager;
    SetdxBarCreateItemControlProc(installedMaker_);
    TdxBarItemList* registry = ItemClassRegistry();
    for (int32_t i = registry->Count() - 1; i >= 0; --i)
      if (registry->ItemClassAt(i) == TFixedItem::StaticClass() || registry->ItemClassAt(i) == TWatchingItem::StaticClass())
        registry->RemoveRegistration(i);
    BarFormTest::TearDown();
  }
  template <typename TItem = TFixedItem>
  TItem* Item(const std::string& AName) {
    auto* item = new TItem(manager);  // freed with the manager
    item->SetName(AName);
    item->SetBarManager(manager);
    item->ControlWidth = 40;
    item->ControlHeight = 22;
    return item;
  }
  TdxBarItemLink* Link(int32_t AIndex) { return bar->GetItemLinks()->GetItem(AIndex); }
  // A point of ALink's place in screen coordinates, ADx from its middle.
  TPoint At(TdxBarItemLink* ALink, int32_t ADx) {
    const TRect r = ALink->ItemRect();
    return ALink->GetBarControl()->ClientToScreen({(r.Left + r.Right) / 2 + ADx, (r.Top + r.Bottom) / 2});
  }
  // A screen point near the left end of a bar window's client area.
  static TPoint Inside(TCustomdxBarControl* AWindow) {
    const TRect client = AWindow->ClientRect();
    return AWindow->ClientToScreen({client.Left + 10, (client.Top + client.Bottom) / 2});
  }
  // An empty name for a link without item.
  static Names LinkNames(TdxBarItemLinks* ALinks) {
    Names names;
    for (int32_t i = 0; i < ALinks->Count(); ++i) {
      TdxBarItem* item = ALinks->GetItem(i)->GetItem();
      names.push_back(item ? item->Name() : "");
    }
    return names;
  }
  static Names LinkNames(TdxBar* ABar) { return LinkNames(ABar->GetItemLinks()); }
  std::vector<bool> Groups() {
    std::vector<bool> groups;
    for (int32_t i = 0; i < bar->GetItemLinks()->Count(); ++i) groups.push_back(Link(i)->StoredBeginGroup());
    return groups;
  }
  // The whole client area of ABar's window as it is on the screen.
  static TPixels Pixels(TCustomdxBarControl* AWindow) {
    TPixels px;
    win::HDC dc = win::GetDC(AWindow->Handle());
    const TRect r = AWindow->ClientRect();
    for (int32_t y = r.Top; y < r.Bottom; ++y)
      for (int32_t x = r.Left; x < r.Right; ++x) px[{x, y}] = win::GetPixel(dc, x, y);
    win::ReleaseDC(AWindow->Handle(), dc);
    return px;
  }

  // Starts the drag at AStart and runs the steps inside its loop.
  void Drag(TdxBarItem* AItem, TdxBarItemLink* ALink, TPoint AStart, std::vector<TStep> ASteps) {
    backend_->MouseMove(AStart.X, AStart.Y);
    Pump();
    TDragScript script(std::move(ASteps));
    script.Start();
    manager->DragItem(AItem, ALink);
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    EXPECT_FALSE(manager->IsDragging());
    EXPECT_EQ(manager->GetDraggedItemLink(), nullptr);
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_FALSE(DesignController().Notifying());
    Pump();
  }
  TStep Move(TPoint APoint) { return MoveStep(backend_, APoint); }
  TStep Release() { return ReleaseStep(backend_); }
  TStep Key(win::UINT AVk, bool ADown) { return KeyStep(backend_, AVk, ADown); }
  static TStep Check(std::function<void()> ACheck) { return CheckStep(std::move(ACheck)); }
  // A sub-item at the end of the toolbar with a menu of AEntries.
  TdxBarSubItem* SubItem(const std::string& AName, std::initializer_list<TdxBarItem*> AEntries) {
    auto* sub = new TdxBarSubItem(manager);
    sub->SetName(AName);
    sub->SetCaption(AName);
    sub->SetBarManager(manager);
    for (TdxBarItem* entry : AEntries) sub->ItemLinks()->Add()->SetItem(entry);
    AddToBar(sub);
    return sub;
  }
  // The toolbar window takes new links when it is rebuilt.
  void AddToBar(TdxBarItem* AItem) {
    bar->GetItemLinks()->Add()->SetItem(AItem);
    TCustomdxBarControl* window = bar->GetControl();
    ASSERT_NE(window, nullptr);
    window->RebuildItems(true);
    Pump();
    window->Recalculate();
    Pump();
  }
  // ASub's menu, opened from its link on the toolbar.
  TCustomdxBarControl* OpenMenu(TdxBarSubItem* ASub) {
    auto* control = dynamic_cast<TdxBarSubItemControl*>(ASub->GetLink(0)->Control());
    if (!control) return nullptr;
    control->DropDown(false);
    Pump();
    return ASub->ItemLinks()->BarControl;
  }
  // A manager freed with a menu open reads freed links.
  void CloseMenu(TdxBarSubItem* ASub) {
    if (auto* control = dynamic_cast<TdxBarSubItemControl*>(ASub->GetLink(0)->Control())) control->CloseUp(true);
    ASub->ItemLinks()->FreeBarControl();
    Pump();
  }
  // The state, its cursor and whether the mark shows.
  TStep Expect(TdxBarDragState AState, int32_t ACursor, bool AMark) {
    return Check([this, AState, ACursor, AMark] {
      EXPECT_EQ(manager->DragInfo()->State(), AState);
      EXPECT_EQ(win::GetCursor(), Screen->Cursors(ACursor));
      EXPECT_EQ(manager->DragInfo()->MarkVisible(), AMark);
      // Designer notices are dropped for the whole loop.
      EXPECT_TRUE(DesignController().Notifying());
    });
  }

  TForm* form = nullptr;
  TdxBarManager* manager = nullptr;
  TdxBar* bar = nullptr;
  TdxBar* empty = nullptr;
  TdxBarCreateItemControlProc installedMaker_ = nullptr;
};

TEST_F(ItemDragTest, DropsFollowTheirRules) {
  struct Row {
    const char* what;
    int32_t from;
    bool beginGroup;  // of the dragged link before the drag
    std::function<std::vector<TStep>()> steps;
    Names links;
    std::vector<bool> groups;
  };
  const std::vector<Row> rows = {
      {"3 px to the right changes nothing", 1, false,
       [&] { return std::vector<TStep>{Move(At(Link(1), 3)), Expect(bdsGroupToggle, crdxBarDrag, false), Release()}; },
       {"A", "B", "C"}, {false, false, false}},
      {"right inside its own place sets the group start", 1, false,
       [&] { return std::vector<TStep>{Move(At(Link(1), 9)), Expect(bdsGroupToggle, crdxBarDrag, false), Release()}; },
       {"A", "B", "C"}, {false, true, false}},
      {"left inside its own place clears it", 1, true,
       [&] { return std::vector<TStep>{Move(At(Link(1), -9)), Release()}; }, {"A", "B", "C"}, {false, false, false}},
      {"just after the link before it changes nothing", 1, false,
       [&] { return std::vector<TStep>{Move(At(Link(0), 12)), Expect(bdsGroupToggle, crdxBarDrag, false), Release()}; },
       {"A", "B", "C"}, {false, false, false}},
      {"Ctrl copies", 0, false,
       [&] {
         return std::vector<TStep>{Key(win::VK_CONTROL, true), Move(At(Link(2), 12)), Expect(bdsCopy, crdxBarDragCopy, true),
                                   Release()};
       },
       {"A", "B", "C", "A"}, {false, false, false, false}},
      {"releasing Ctrl moves again", 0, false,
       [&] {
         return std::vector<TStep>{Key(win::VK_CONTROL, true), Move(At(Link(2), 12)), Expect(bdsCopy, crdxBarDragCopy, true),
                                   Key(win::VK_CONTROL, false), Expect(bdsMove, crdxBarDrag, true), Release()};
       },
       {"B", "C", "A"}, {false, false, false}},
      {"a moved link's group start stays with the link after it", 1, true,
       [&] { return std::vector<TStep>{Move(At(Link(2), 12)), Release()}; }, {"A", "C", "B"}, {false, true, false}},
      {"off every bar deletes", 1, false,
       [&] { return std::vector<TStep>{Move({650, 450}), Expect(bdsNoDrop, crdxBarDragNoDrop, false), Release()}; },
       {"A", "C"}, {false, false}},
      {"Esc changes nothing", 1, false,
       [&] { return std::vector<TStep>{Move(At(Link(2), 12)), Expect(bdsMove, crdxBarDrag, true), Key(win::VK_ESCAPE, true)}; },
       {"A", "B", "C"}, {false, false, false}},
      {"a lost capture changes nothing", 1, false,
       [&] {
         return std::vector<TStep>{Move(At(Link(2), 12)), Check([] { win::ReleaseCapture(); })};
       },
       {"A", "B", "C"}, {false, false, false}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MakeBars();
    Link(r.from)->SetBeginGroup(r.beginGroup);
    Pump();
    TdxBarItemLink* dragged = Link(r.from);
    Drag(dragged->GetItem(), dragged, At(dragged, 0), r.steps());
    backend_->KeyUp(win::VK_CONTROL);
    backend_->KeyUp(win::VK_ESCAPE);
    Pump();
    EXPECT_EQ(LinkNames(bar), r.links);
    EXPECT_EQ(Groups(), r.groups);
  }
}

// A command of the Customize dialog (no link) dropped on an empty bar becomes its first link.
TEST_F(ItemDragTest, ACommandDroppedOnAnEmptyBarMakesItsFirstLink) {
  TFixedItem* command = Item("D");
  TCustomdxBarControl* window = empty->GetControl();
  ASSERT_NE(window, nullptr);
  const TPoint inside = Inside(window);
  Drag(command, nullptr, {650, 450},
       {Move(inside), Expect(bdsCopy, crdxBarDragCopy, true), Release()});
  EXPECT_EQ(LinkNames(empty), (Names{"D"}));
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
  // The new link is the one the bar window last made current.
  EXPECT_EQ(window->LastSelectedLink, empty->GetItemLinks()->GetItem(0));
}

// A bar that may not be customized is no drop place: over it the drop would
// delete, and the release does, leaving that bar untouched.
TEST_F(ItemDragTest, ABarThatMayNotBeCustomizedTakesNoDrop) {
  empty->SetAllowCustomizing(false);
  TCustomdxBarControl* window = empty->GetControl();
  ASSERT_NE(window, nullptr);
  const TPoint inside = Inside(window);
  Drag(Link(1)->GetItem(), Link(1), At(Link(1), 0),
       {Move(inside), Expect(bdsNoDrop, crdxBarDragNoDrop, false),
        Check([this] { EXPECT_EQ(manager->DragInfo()->GetDropBarControl(), nullptr); }), Release()});
  EXPECT_EQ(LinkNames(empty), Names{});
  EXPECT_EQ(LinkNames(bar), (Names{"A", "C"}));
}

// With the keyboard in one toolbar, a link dropped on another toolbar takes
// the keyboard there, with the new link's control selected.
TEST_F(ItemDragTest, TheKeyboardFollowsALinkDroppedOnAnotherToolbar) {
  TCustomdxBarControl* own = bar->GetControl();
  TCustomdxBarControl* target = empty->GetControl();
  ASSERT_NE(own, nullptr);
  ASSERT_NE(target, nullptr);
  own->ActivateKeyboardMode(Link(0)->Control());
  ASSERT_EQ(manager->FocusedBarControl(), own);
  const TPoint inside = Inside(target);
  Drag(Link(1)->GetItem(), Link(1), At(Link(1), 0), {Move(inside), Expect(bdsMove, crdxBarDrag, true), Release()});
  ASSERT_EQ(LinkNames(empty), (Names{"B"}));
  EXPECT_EQ(manager->FocusedBarControl(), target);
  EXPECT_FALSE(own->IsActive());
  EXPECT_EQ(manager->ItemList()->UpdateCount(), 0);
}

// Switching customizing on ends the keyboard mode of the bar windows before
// the dialog opens, and the windows show their links again afterwards.
TEST_F(ItemDragTest, SwitchingCustomizingEndsTheBarWindowsModesBeforeTheDialogOpens) {
  manager->SetCustomizingFlag(false);
  TCustomdxBarControl* own = bar->GetControl();
  ASSERT_NE(own, nullptr);
  own->ActivateKeyboardMode(Link(0)->Control());
  ASSERT_TRUE(own->IsActive());
  const TdxBarManagerSlots saved = dxBarManagerSlots();
  static std::vector<std::string> seen;
  static TCustomdxBarControl* watched;
  seen.clear();
  watched = own;
  dxBarManagerSlots().SwitchCustomizationForm = [](TdxBarManager* AManager, bool AShow) {
    seen.push_back(std::string(AShow ? "open" : "close") + (watched->IsActive() ? " active" : "") +
                   (AManager->IsCustomizing() ? " customizing" : ""));
  };
  manager->SetCustomizing(true);
  const bool on = manager->IsCustomizing();
  manager->SetCustomizing(false);
  dxBarManagerSlots() = saved;
  EXPECT_TRUE(on);
  EXPECT_EQ(seen, (std::vector<std::string>{"open customizing", "close"}));
  EXPECT_EQ(manager->FocusedBarControl(), nullptr);
  EXPECT_EQ(own->GetSelectedControl(), nullptr);
  for (int32_t i = 0; i < 3; ++i) EXPECT_NE(Link(i)->Control(), nullptr);
}

// The link made current by passing over it is remembered by its bar window,
// and forgotten when that link is deleted.
TEST_F(ItemDragTest, TheBarWindowRemembersTheLinkTheDragPassedOver) {
  TCustomdxBarControl* window = bar->GetControl();
  ASSERT_NE(window, nullptr);
  TdxBarItemLink* over = Link(2);
  Drag(Link(0)->GetItem(), Link(0), At(Link(0), 0),
       {Move(At(over, 12)), Check([&] { EXPECT_EQ(window->LastSelectedLink, over); }), Key(win::VK_ESCAPE, true)});
  backend_->KeyUp(win::VK_ESCAPE);
  EXPECT_EQ(window->LastSelectedLink, over);
  delete over;
  EXPECT_EQ(window->LastSelectedLink, nullptr);
}

// The mark inverts the bar's pixels on exactly its six lines (end points
// excluded, as every line of the device context), and Esc leaves the bar as
// it was before the drag.
TEST_F(ItemDragTest, TheMarkInvertsExactlyItsSixLines) {
  TCustomdxBarControl* window = bar->GetControl();
  ASSERT_NE(window, nullptr);
  const TPixels before = Pixels(window);
  TPixels during;
  TRect mark;
  Drag(Link(0)->GetItem(), Link(0), At(Link(0), 0),
       {Move(At(Link(2), 12)), Check([&] {
          ASSERT_TRUE(manager->DragInfo()->MarkVisible());
          mark = manager->DragInfo()->MarkRect();
          during = Pixels(window);
        }),
        Key(win::VK_ESCAPE, true)});
  backend_->KeyUp(win::VK_ESCAPE);
  // In the second half of the last link: the mark sits at its right end.
  EXPECT_EQ(mark, Link(2)->ItemRect());
  const int32_t a = mark.Right - 6, top = mark.Top, bottom = mark.Bottom;
  std::set<std::pair<int32_t, int32_t>> lines;
  auto hline = [&](int32_t x0, int32_t x1, int32_t y) {
    for (int32_t x = x0; x < x1; ++x) lines.insert({x, y});
  };
  auto vline = [&](int32_t x, int32_t y0, int32_t y1) {
    for (int32_t y = y0; y < y1; ++y) lines.insert({x, y});
  };
  hline(a, a + 6, top);
  hline(a + 1, a + 5, top + 1);
  vline(a + 2, top + 2, bottom - 2);
  vline(a + 3, top + 2, bottom - 2);
  hline(a + 1, a + 5, bottom - 2);
  hline(a, a + 6, bottom - 1);
  ASSERT_EQ(during.size(), before.size());
  int32_t wrong = 0;
  for (const auto& [at, c] : before) {
    const win::COLORREF expected = lines.count(at) ? (c ^ 0xFFFFFFu) : c;
    if (during.at(at) != expected && ++wrong <= 5)
      ADD_FAILURE() << "pixel " << at.first << "," << at.second << " is " << std::hex << during.at(at) << ", not "
                    << expected;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Pixels(window), before);
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
}

// A WM_QUIT that arrives during the drag ends it without a drop and is
// posted again for the loop outside.
TEST_F(ItemDragTest, AQuitDuringTheDragEndsItAndIsPostedAgain) {
  const TPoint start = At(Link(1), 0);
  backend_->MouseMove(start.X, start.Y);
  Pump();
  TDragScript script({Move(At(Link(2), 12)), Expect(bdsMove, crdxBarDrag, true), Check([] { win::PostQuitMessage(7); })});
  script.Start();
  manager->DragItem(Link(1)->GetItem(), Link(1));
  EXPECT_TRUE(script.Done());
  EXPECT_FALSE(manager->IsDragging());
  EXPECT_EQ(win::GetCapture(), nullptr);
  // Looked for before anything else pumps.
  win::MSG msg{};
  ASSERT_TRUE(win::PeekMessage(&msg, nullptr, win::WM_QUIT, win::WM_QUIT, win::PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
}

// The bar under the mouse goes while the drag runs: the drag sees no drop
// place any more, and the release changes nothing.
TEST_F(ItemDragTest, ABarWindowDestroyedDuringTheDragIsNoDropPlace) {
  TCustomdxBarControl* window = empty->GetControl();
  ASSERT_NE(window, nullptr);
  const TPoint inside = Inside(window);
  Drag(Link(1)->GetItem(), Link(1), At(Link(1), 0),
       {Move(inside), Expect(bdsMove, crdxBarDrag, true), Check([this] {
          delete empty;
          empty = nullptr;
        }),
        Check([this] {
          EXPECT_EQ(manager->DragInfo()->GetDropBarControl(), nullptr);
          EXPECT_EQ(manager->DragInfo()->GetMarkBarControl(), nullptr);
        }),
        Release()});
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
  EXPECT_EQ(manager->Bars()->Count(), 1);
}

// ---------------------------------------------------------------- the end of a drag

// The dragged link's control hears that the drag ended, once, after the
// capture and the drag state were let go; a moved link took its control with
// it and a command has none, so nothing is told then.
TEST_F(ItemDragTest, TheDraggedControlIsToldThatTheDragEnded) {
  struct Row {
    const char* what;
    bool command;
    std::function<std::vector<TStep>()> steps;
    bool told;
  };
  const std::vector<Row> rows = {
      {"Esc", false, [&] { return std::vector<TStep>{Move(At(Link(2), 12)), Key(win::VK_ESCAPE, true)}; }, true},
      {"a group toggle", false, [&] { return std::vector<TStep>{Move(At(Link(1), 9)), Release()}; }, true},
      {"a copy", false,
       [&] { return std::vector<TStep>{Key(win::VK_CONTROL, true), Move(At(Link(2), 12)), Release()}; }, true},
      {"a lost capture", false,
       [&] { return std::vector<TStep>{Move(At(Link(2), 12)), Check([] { win::ReleaseCapture(); })}; }, true},
      {"a move", false, [&] { return std::vector<TStep>{Move(At(Link(2), 12)), Release()}; }, false},
      {"a deletion", false, [&] { return std::vector<TStep>{Move({650, 450}), Release()}; }, false},
      {"a command", true, [&] { return std::vector<TStep>{Move(Inside(empty->GetControl())), Release()}; }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MakeBars();
    endNotices.clear();
    TdxBarItemLink* dragged = Link(1);
    ASSERT_NE(dynamic_cast<TWatchedControl*>(dragged->Control()), nullptr);
    if (r.command)
      Drag(Item("D"), nullptr, {650, 450}, r.steps());
    else
      Drag(dragged->GetItem(), dragged, At(dragged, 0), r.steps());
    backend_->KeyUp(win::VK_CONTROL);
    backend_->KeyUp(win::VK_ESCAPE);
    Pump();
    if (!r.told) {
      EXPECT_TRUE(endNotices.empty());
      continue;
    }
    ASSERT_EQ(endNotices.size(), 1u);
    EXPECT_EQ(endNotices[0].link, dragged);
    EXPECT_TRUE(endNotices[0].captureFree);
    EXPECT_TRUE(endNotices[0].dragOver);
  }
}

// The bar that holds the dragged link goes while the drag runs: the drag
// lets go of the freed link, and the release off every bar deletes nothing.
TEST_F(ItemDragTest, ADraggedLinkFreedDuringTheDragIsLetGo) {
  TdxBarItemLink* dragged = Link(1);
  Drag(dragged->GetItem(), dragged, At(dragged, 0),
       {Move(At(Link(2), 12)), Check([this] {
          delete bar;
          bar = nullptr;
        }),
        Check([this] { EXPECT_EQ(manager->GetDraggedItemLink(), nullptr); }), Move({650, 450}), Release()});
  EXPECT_EQ(LinkNames(empty), Names{});
  EXPECT_TRUE(endNotices.empty());
}

// The display's GetMessage fails while a link is over its drop place: the
// loop ends without a drop, and the bar shows what it showed before.
TEST_F(ItemDragTest, AFailingGetMessageEndsTheDragWithoutADrop) {
  TCustomdxBarControl* window = bar->GetControl();
  ASSERT_NE(window, nullptr);
  const TPixels before = Pixels(window);
  const TPoint start = At(Link(1), 0);
  backend_->MouseMove(start.X, start.Y);
  Pump();
  bool released = false;
  const win::DWORD failedAt = win::GetTickCount();
  TDragScript script({Move(At(Link(2), 12)), Expect(bdsMove, crdxBarDrag, true),
                      Check([this] { backend_->FailNextGetMessage(); }),
                      // Only reached when the failure did not end the loop: a drop ends it instead.
                      [&] {
                        if (win::GetTickCount() - failedAt < 3000) return false;
                        released = true;
                        win::POINT p{};
                        win::GetCursorPos(&p);
                        backend_->MouseUp(0, p.X, p.Y);
                        return true;
                      }});
  script.Start();
  TdxBarItemLink* dragged = Link(1);
  manager->DragItem(dragged->GetItem(), dragged);
  EXPECT_FALSE(released);
  EXPECT_FALSE(manager->IsDragging());
  EXPECT_EQ(win::GetCapture(), nullptr);
  EXPECT_FALSE(DesignController().Notifying());
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
  EXPECT_EQ(Pixels(window), before);
  ASSERT_EQ(endNotices.size(), 1u);
  EXPECT_EQ(endNotices[0].link, dragged);
}

// ---------------------------------------------------------------- menus as drop places

// An open sub-menu takes drops, but not of a sub-item whose own menu holds
// the sub-item that opened it (the menus would contain each other), and not
// at all when its sub-item may not be customized.
TEST_F(ItemDragTest, AnOpenSubMenuTakesDropsUnlessTheyWouldNestMenusInThemselves) {
  struct Row {
    const char* what;
    bool draggedHoldsMenu;  // drag D, whose menu holds P; else drag A
    bool customizable;
    bool dropBar;
    TdxBarDragState state;
    int32_t cursor;
    Names menuAfter;
  };
  const Row rows[] = {
      {"a plain link", false, true, true, bdsMove, crdxBarDrag, {"X", "A"}},
      {"a sub-item holding the menu's sub-item", true, true, true, bdsNoDrop, crdxBarDragNoDrop, {"X"}},
      {"a menu that may not be customized", false, false, false, bdsNoDrop, crdxBarDragNoDrop, {"X"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MakeBars();
    TdxBarSubItem* p = SubItem("P", {Item("X")});
    TdxBarSubItem* d = SubItem("D", {p});
    p->SetAllowCustomizing(r.customizable);
    TCustomdxBarControl* menu = OpenMenu(p);
    ASSERT_NE(menu, nullptr);
    TdxBarItemLink* dragged = r.draggedHoldsMenu ? d->GetLink(0) : Link(0);
    Drag(dragged->GetItem(), dragged, At(dragged, 0),
         {Move(Inside(menu)), Expect(r.state, r.cursor, r.state == bdsMove), Check([&] {
            EXPECT_EQ(manager->DragInfo()->GetDropBarControl(), r.dropBar ? menu : nullptr);
          }),
          r.state == bdsMove ? Release() : Key(win::VK_ESCAPE, true)});
    backend_->KeyUp(win::VK_ESCAPE);
    Pump();
    EXPECT_EQ(LinkNames(p->ItemLinks()), r.menuAfter);
    CloseMenu(p);
  }
}

// While a moved link's copy is made the moved link counts as being deleted;
// a copied one does not. A place that refuses the item leaves no empty link
// behind, the dragged link unmarked and every lock of the drop released.
TEST_F(ItemDragTest, AMovedLinkCountsAsDeletedWhileItsCopyIsMade) {
  struct Row {
    const char* what;
    bool copy, refuse;
    std::vector<bool> seen;
    Names menuAfter;
    Names barAfter;
  };
  const Row rows[] = {
      {"move", false, false, {true}, {"X", "W"}, {"A", "B", "C", "P"}},
      {"copy", true, false, {false}, {"X", "W"}, {"A", "B", "C", "W", "P"}},
      {"refused move", false, true, {true}, {"X"}, {"A", "B", "C", "W", "P"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    MakeBars();
    auto* w = Item<TWatchingItem>("W");
    AddToBar(w);
    TdxBarSubItem* p = SubItem("P", {Item("X")});
    TCustomdxBarControl* menu = OpenMenu(p);
    ASSERT_NE(menu, nullptr);
    TdxBarItemLink* dragged = w->GetLink(0);
    ASSERT_NE(dragged, nullptr);
    const TRect r0 = menu->ClientRect();
    // Over the second half of X: after it.
    const TPoint into = menu->ClientToScreen({(r0.Left + r0.Right) / 2 + 5, (r0.Top + r0.Bottom) / 2});
    backend_->MouseMove(At(dragged, 0).X, At(dragged, 0).Y);
    Pump();
    TDragScript script({Key(win::VK_CONTROL, r.copy), Move(into), Check([&] {
                          EXPECT_EQ(manager->DragInfo()->State(), r.copy ? bdsCopy : bdsMove);
                          w->draggedMarked.clear();
                          w->Refuse = r.refuse;
                        }),
                        Release()});
    script.Start();
    bool raised = false;
    try {
      manager->DragItem(w, dragged);
    } catch (const EdxException& e) {
      raised = true;
      EXPECT_EQ(std::string(e.Message()), "not here");
    }
    EXPECT_EQ(raised, r.refuse);
    backend_->KeyUp(win::VK_CONTROL);
    Pump();
    EXPECT_EQ(w->draggedMarked, r.seen);
    EXPECT_EQ(LinkNames(p->ItemLinks()), r.menuAfter);
    EXPECT_EQ(LinkNames(bar), r.barAfter);
    for (int32_t i = 0; i < w->GetLinkCount(); ++i) EXPECT_FALSE(w->GetLink(i)->MarkedForDeletion);
    EXPECT_FALSE(manager->IsDragging());
    EXPECT_EQ(win::GetCapture(), nullptr);
    EXPECT_FALSE(manager->IsBarsUpdateLocked());
    EXPECT_EQ(manager->ItemList()->UpdateCount(), 0);
    EXPECT_EQ(p->ItemLinks()->UpdateCount(), 0);
    EXPECT_FALSE(DesignController().Notifying());
    CloseMenu(p);
  }
}

// At design time a command of the Customize dialog dragged onto the dialog's
// category list shows its place there and moves to the category it is
// released over; below the entries it has no place, and the list shows its
// own category again.
TEST_F(ItemDragTest, ACommandDroppedOnTheCategoryListChangesItsCategory) {
  manager->SetDesigning(true, false);
  TListBox* list = new TListBox(form);  // freed with the form
  list->SetParent(form);
  list->SetBounds(20, 200, 150, 120);
  for (const char* name : {"File", "Edit", "View"}) {
    list->Items()->Add(name);
    manager->Categories()->Add(name);
  }
  Pump();
  bartest::TLog log;
  bartest::TFakeCustomizing dialog(form->Handle(), manager, log);
  dialog.Categories = list;
  TFixedItem* command = Item("D");
  command->SetCategory(0);
  ASSERT_EQ(command->Category(), 0);
  const auto entry = [list](int32_t AIndex) {
    const TRect r = list->ItemRect(AIndex);
    return list->ClientToScreen({(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  };
  const TPoint below = list->ClientToScreen({40, 110});
  ASSERT_LT(list->ItemAtPos(list->ScreenToClient(below), true), 0) << "the point lies below the entries";
  Drag(command, nullptr, {650, 450},
       {Move(entry(2)), Expect(bdsCategory, crdxBarDrag, false), Check([list] { EXPECT_EQ(list->ItemIndex(), 2); }),
        Move(below), Expect(bdsNoDrop, crdxBarDragNoDrop, false),
        Check([list] { EXPECT_EQ(list->ItemIndex(), 0); }), Move(entry(2)), Release()});
  EXPECT_EQ(command->Category(), 2);
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
  EXPECT_EQ(LinkNames(empty), Names{});

  // A link on a bar is not a command: the list is no place for it.
  const int32_t before = Link(1)->GetItem()->Category();
  Drag(Link(1)->GetItem(), Link(1), At(Link(1), 0),
       {Move(entry(1)), Expect(bdsNoDrop, crdxBarDragNoDrop, false), Key(win::VK_ESCAPE, true)});
  EXPECT_EQ(Link(1)->GetItem()->Category(), before);
  EXPECT_EQ(LinkNames(bar), (Names{"A", "B", "C"}));
  manager->SetDesigning(false, false);
}

}  // namespace
}  // namespace dragtest
