// The owner's selection and scroll managers, its view queries and the
// selection blend of the item views.
#include <gtest/gtest.h>

#include <cstring>

#include "lv_test_owner.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "shell/LvListview.h"
#include "shell/LvServices.h"
#include "tests/ui/lookandfeel/pixel_quads.h"

namespace {

// Gives each test its own owner and works on that owner's selection manager, so no selection,
// focus or counter passes from one test to the next.
class LvSelectionTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  // A reference into owner, so owner has to be declared first to exist when this is bound.
  TLvSelectionManager& sel = owner.selection;
  TLvGroup* AddGroup() { return static_cast<TLvGroup*>(owner.groups.Add(nullptr)); }
  TLvItem* AddItem(TLvGroup* g) { return static_cast<TLvItem*>(g->Items()->Add(nullptr)); }
  std::vector<TLvItem*> Items(TLvGroup* g, int n) {
    std::vector<TLvItem*> out;
    for (int i = 0; i < n; ++i) out.push_back(AddItem(g));
    return out;
  }
};

// The manager starts with multiple selection on, which is what lets two items be selected before
// the mode is switched off.
TEST_F(LvSelectionTest, SingleSelectClearsTheOthersFocusesAndSendsOneChange) {
  auto items = Items(AddGroup(), 3);
  items[0]->SetSelected(true);
  items[1]->SetSelected(true);
  ASSERT_EQ(sel.SelectedCount(), 2);
  sel.MultiSelect = false;
  // Zeroed here so that the count at the end covers the third selection alone, not the two that
  // set the scene.
  owner.selectionChanges = 0;
  items[2]->SetSelected(true);
  EXPECT_FALSE(items[0]->Selected());
  EXPECT_FALSE(items[1]->Selected());
  EXPECT_TRUE(items[2]->Selected());
  EXPECT_EQ(sel.SelectedCount(), 1);
  EXPECT_EQ(sel.FocusedItem(), items[2]);
  EXPECT_TRUE(items[2]->Focused());
  // Three items changed state, two cleared and one selected, yet the owner hears of it once.
  EXPECT_EQ(owner.selectionChanges, 1);
}

// Batches nest by count: two begins need two ends, and only the end that closes the outer one
// reports.
TEST_F(LvSelectionTest, ABatchSendsOneChangeAtItsEndAndNoneWithoutAChange) {
  auto items = Items(AddGroup(), 3);
  sel.BeginBatch();
  sel.BeginBatch();
  items[0]->SetSelected(true);
  items[1]->SetSelected(true);
  sel.EndBatch();
  EXPECT_EQ(owner.selectionChanges, 0) << "the outer batch is still open";
  sel.EndBatch();
  EXPECT_EQ(owner.selectionChanges, 1);

  // A refused selection changes nothing, so its batch sends nothing.
  owner.answers[lvnItemSelectionChanging] = false;
  sel.BeginBatch();
  items[2]->SetSelected(true);
  sel.EndBatch();
  EXPECT_EQ(owner.selectionChanges, 1);

  // Outside a batch each change is sent at once.
  owner.answers.clear();
  items[2]->SetSelected(true);
  items[2]->SetSelected(false);
  // The batch gave 1, the refused selection nothing, and the select and deselect one each: 1 + 2 =
  // 3.
  EXPECT_EQ(owner.selectionChanges, 3);
  // An unbalanced close does not leave the batch open.
  sel.EndBatch();
  items[2]->SetSelected(true);
  // Had the extra end driven the nesting count below zero or left it open, this selection would
  // not be reported at once as the fourth change.
  EXPECT_EQ(owner.selectionChanges, 4);
}

// Moving the focus asks before anything changes. After a refusal the manager's FocusedItem and
// both items' own Focused state must still agree on the old item.
TEST_F(LvSelectionTest, AnOldItemThatRefusesToLoseTheFocusKeepsIt) {
  auto items = Items(AddGroup(), 2);
  sel.SetFocusedItem(items[0]);
  ASSERT_TRUE(items[0]->Focused());
  // Answers are keyed by notification and not by item, so this refusal stays in force until the
  // answers are cleared.
  owner.answers[lvnItemFocusChanging] = false;
  sel.SetFocusedItem(items[1]);
  EXPECT_EQ(sel.FocusedItem(), items[0]);
  EXPECT_TRUE(items[0]->Focused());
  EXPECT_FALSE(items[1]->Focused());

  owner.answers.clear();
  sel.SetFocusedItem(items[1]);
  EXPECT_EQ(sel.FocusedItem(), items[1]);
  EXPECT_FALSE(items[0]->Focused());
  EXPECT_TRUE(items[1]->Focused());
  // Null is a valid argument here: it takes the focus away without giving it to another item.
  sel.SetFocusedItem(nullptr);
  EXPECT_EQ(sel.FocusedItem(), nullptr);
  EXPECT_FALSE(items[1]->Focused());
}

// A focused caption may grow past the space laid out for it. The groups are rebuilt only when that
// growth passes the group's lower edge.
TEST_F(LvSelectionTest, AFocusedCaptionBelowItsGroupRebuildsTheGroups) {
  owner.UseSurface(100, 100);
  owner.viewKind = lvkIcon;
  owner.focusedOwner = true;  // the focused caption shows every line
  TLvGroup* g = AddGroup();
  // The group ends at 60 and the items below end at 40, so the short caption stays inside while
  // the wrapped one reaches past 60.
  g->DisplayRect = TRect(0, 0, 100, 60);
  struct Case {
    const char* caption;
    bool rebuilds;
  } cases[] = {{"short", false}, {"a caption of many words that wrap into a tall stack of lines", true}};
  for (const Case& c : cases) {
    TLvItem* item = AddItem(g);
    item->DisplayRect = TRect(0, 0, 60, 40);
    item->SetCaption(c.caption);
    // The old focus is dropped before the counter is zeroed, so a rebuild caused by losing it is
    // not charged to this case.
    sel.SetFocusedItem(nullptr);
    owner.forcedRebuilds = 0;
    sel.SetFocusedItem(item);
    EXPECT_EQ(owner.forcedRebuilds, c.rebuilds ? 1 : 0) << c.caption;
  }
}

// A margin takes space only while it is visible. The header and footer are cut from the top and
// bottom strips, and both start to the right of the left margin.
TEST_F(LvSelectionTest, GroupRectanglesLieInsideTheMargins) {
  TLvGroup* g = AddGroup();
  g->DisplayRect = TRect(0, 0, 200, 100);
  TLvPaintInfoBaseGroup& info = owner.groupPaintInfo;
  info.MarginTop()->SetSize(20);  // visible from the start
  info.MarginBottom()->SetSize(10);
  info.MarginBottom()->SetVisible(true);
  info.MarginLeft()->SetSize(5);
  info.MarginLeft()->SetVisible(true);
  // Left 0 + 5, top 0 + 20, bottom 100 - 10 = 90. The right margin was not made visible, so the
  // right edge stays at 200.
  EXPECT_EQ(g->BackgroundRect(), TRect(5, 20, 200, 90));
  EXPECT_EQ(g->HeaderRect(), TRect(5, 0, 200, 20));
  EXPECT_EQ(g->FooterRect(), TRect(5, 90, 200, 100));
  g->DisplayRect = TRect(0, 0, 200, 25);  // narrower than both strips
  // With a height of 25 the bottom becomes 25 - 10 = 15, above the top at 20. BackgroundRect
  // returns this inverted rectangle as it is, while ClientRect raises the bottom to 20 and so is
  // merely empty.
  EXPECT_EQ(g->BackgroundRect(), TRect(5, 20, 200, 15));
  EXPECT_EQ(g->ClientRect(), TRect(5, 20, 200, 20));
  // With margins switched off the strips vanish whatever their own visible state, and the
  // background fills the whole group.
  owner.showGroupMargins = false;
  EXPECT_EQ(g->BackgroundRect(), g->DisplayRect);
  EXPECT_TRUE(g->HeaderRect().IsEmpty());
}

// An item that is hidden or disabled is turned down silently. The same rule holds for the anchor
// and for the focus.
TEST_F(LvSelectionTest, FocusAndAnchorGoOnlyToVisibleEnabledItems) {
  struct Case {
    bool visible, enabled, taken;
  } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
  TLvGroup* g = AddGroup();
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.visible << c.enabled);
    // Anchor and focus are emptied first, so each case starts without the item accepted in an
    // earlier one.
    sel.SetAnchorItem(nullptr);
    sel.SetFocusedItem(nullptr);
    TLvItem* item = AddItem(g);
    item->SetVisible(c.visible);
    item->SetEnabled(c.enabled);
    sel.SetAnchorItem(item);
    sel.SetFocusedItem(item);
    EXPECT_EQ(sel.AnchorItem() == item, c.taken);
    EXPECT_EQ(sel.FocusedItem() == item, c.taken);
  }
  sel.SetAnchorItem(nullptr);
  EXPECT_EQ(sel.AnchorItem(), nullptr);
}

// With no columns the answer is null. Once columns exist and none was chosen, the first one is
// reported and also counts as focused.
TEST_F(LvSelectionTest, FocusedColumnIsTheHeadersFirstColumnOrNil) {
  EXPECT_EQ(sel.FocusedColumn(), nullptr);
  auto* a = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  auto* b = static_cast<TLvColumn*>(owner.header.Columns().Add(nullptr));
  EXPECT_EQ(sel.FocusedColumn(), a);
  EXPECT_TRUE(a->Focused());
  // The focus moves as a whole: the column that had it loses it in the same call.
  sel.SetFocusedColumn(b);
  EXPECT_FALSE(a->Focused());
  EXPECT_TRUE(b->Focused());
}

TEST_F(LvSelectionTest, SelectedItemsFollowTheVisibleWalkAcrossGroups) {
  auto first = Items(AddGroup(), 3);
  auto second = Items(AddGroup(), 2);
  // Selected out of order on purpose, so the result below can only come from walking the groups
  // and items, not from the order of selection.
  for (TLvItem* item : {first[2], first[0], second[1]}) item->SetSelected(true);
  std::vector<TLvItem*> got;
  sel.CollectSelectedItems(got);
  EXPECT_EQ(got, (std::vector<TLvItem*>{first[0], first[2], second[1]}));
  // The walk ends with null after the last selected item, which is how a caller's loop stops.
  EXPECT_EQ(sel.NextSelected(second[1]), nullptr);
  sel.ClearAll();
  EXPECT_EQ(sel.FirstSelected(), nullptr);
  // The vector still holds three items from the first call. That it ends up empty shows the
  // collector clears its output before filling it.
  sel.CollectSelectedItems(got);
  EXPECT_TRUE(got.empty());
}

// items[1] is the spared item and items[3] is disabled, so only items[0] and items[2] can react to
// these operations.
TEST_F(LvSelectionTest, WholeListOperationsAreOneBatchAndSpareTheGivenItem) {
  TLvGroup* g = AddGroup();
  auto items = Items(g, 4);
  items[3]->SetEnabled(false);
  items[0]->SetSelected(true);
  owner.selectionChanges = 0;

  // The rows build on each other: each starts from the selection the previous one left. Inverting
  // twice therefore turns {0, 2} into nothing and then back into {0, 2}.
  struct Step {
    void (TLvSelectionManager::*op)(TLvItem*);
    std::vector<bool> after;
  } steps[] = {
      {&TLvSelectionManager::SelectAllExcept, {true, false, true, false}},
      {&TLvSelectionManager::InvertExcept, {false, false, false, false}},
      {&TLvSelectionManager::InvertExcept, {true, false, true, false}},
      {&TLvSelectionManager::ClearAllExcept, {false, false, false, false}},
  };
  // The drag object counter is compared from its present value, because the setup above may
  // already have raised it. The selection counter was zeroed and starts at 0.
  int32_t changes = 0, forgotten = owner.forgottenDragObjects;
  for (const Step& s : steps) {
    (sel.*s.op)(items[1]);
    std::vector<bool> got;
    for (TLvItem* item : items) got.push_back(item->Selected());
    EXPECT_EQ(got, s.after);
    // One change per operation even where two items flip, since the whole walk runs in a single
    // batch.
    EXPECT_EQ(owner.selectionChanges, ++changes);
    EXPECT_EQ(owner.forgottenDragObjects, ++forgotten);
  }
  // Nothing to clear: no change is sent.
  sel.ClearAll();
  EXPECT_EQ(owner.selectionChanges, changes);

  // A disabled manager ignores the request, so the selection emptied above stays empty.
  sel.Enabled = false;
  sel.SelectAll();
  EXPECT_FALSE(items[0]->Selected());
}

// Replaces the layout rebuild with a counter, so a test can see when the manager asks for one
// without any layout taking place.
class RebuildCounter : public TLvSelectionManager {
public:
  using TLvSelectionManager::TLvSelectionManager;
  int32_t rebuilds = 0;

protected:
  void RebuildGroupLayout() override { ++rebuilds; }
};

// The lock is a count. Two begins and one end leave it at 1 and the rebuild waits; the second end
// brings it to 0 and runs it once.
TEST_F(LvSelectionTest, TheRebuildLockHoldsTheLayoutUntilItFallsToZero) {
  // A second manager beside the owner's own one; only calls made on this object are counted.
  RebuildCounter counter(&owner);
  counter.BeginRebuildLock();
  counter.BeginRebuildLock();
  counter.EndRebuildLock();
  EXPECT_EQ(counter.rebuilds, 0);
  counter.EndRebuildLock();
  EXPECT_EQ(counter.rebuilds, 1);
  // Whole-list operations close their lock on the way out.
  counter.SelectAll();
  // The rebuild comes even though the test added no items: it hangs on the lock falling to zero,
  // not on a changed selection.
  EXPECT_EQ(counter.rebuilds, 2);
}

// ---------------------------------------------------------------- scrolling

class LvScrollTest : public ::testing::Test {
protected:
  TLvTestOwner owner;
  // Bound to the owner's scroll manager, so owner must stay declared above it.
  TLvScrollManager& scroll = owner.scroll;
  win::HWND window = nullptr;

  // Also runs when a test stops early at a failed assertion, so the window is not leaked. A test
  // that destroys the window itself must set this pointer back to null.
  void TearDown() override {
    if (window) win::DestroyWindow(window);
  }
  // A real window, so that the bars exist and the client area shrinks for them.
  void MakeWindow(int w, int h) {
    // STATIC is a system class and needs no registration. A plain popup has no border or caption,
    // so its client area is exactly w by h until scroll bars take their share.
    window = win::CreateWindowEx(0, "STATIC", "", win::WS_POPUP | win::WS_VISIBLE, 0, 0, w, h, nullptr, nullptr,
                                 nullptr, nullptr);
    // A failed assertion leaves only this helper, not the calling test, and the owner's window
    // then stays unset.
    ASSERT_NE(window, nullptr);
    owner.window = window;
  }
};

// Observers are told of the distance really moved after the offset has been limited, and not at
// all when that distance is zero.
TEST_F(LvScrollTest, AScrollThatMovesNothingTellsNobody) {
  scroll.SetViewRect(TRect(0, 0, 1000, 1000), false);
  owner.windowInvalidations = 0;
  scroll.Scroll(0, 0);
  scroll.SetOffsetX(-20);  // validation puts it back to 0
  scroll.Scroll(0, 5000);
  scroll.Scroll(0, -1);
  // 1000 of view plus 20 of header less 100 of client gives 920. The request for 5000 stops there,
  // and the step of -1 leaves 919.
  const int32_t maxY = 1000 + 20 - 100;  // the header strip is 20 high
  EXPECT_EQ(scroll.OffsetY(), maxY - 1);
  ASSERT_EQ(owner.scrolledBy.size(), 2u);
  // The reported distance is that of the content, so its sign is opposite to the offset's:
  // scrolling down by 920 moves the content by -920.
  EXPECT_EQ(owner.scrolledBy[0].Y, -maxY);
  EXPECT_EQ(owner.scrolledBy[1].Y, 1);
  EXPECT_EQ(owner.windowInvalidations, 2);
  // This step goes from 919 to 920 and is reported as the third move; the next finds the offset at
  // its limit and is not.
  scroll.Scroll(0, 1);
  scroll.Scroll(0, 1);  // already at the end
  EXPECT_EQ(owner.scrolledBy.size(), 3u);
}

TEST_F(LvScrollTest, ClientToViewAndBackIsTheIdentity) {
  owner.header.Height = 24;
  // The sums below use 24 for the strip. They hold only if the live height is the one just set,
  // hence the assertion.
  ASSERT_EQ(owner.header.LiveHeight(), 24);
  scroll.SetOffsetX(37);
  scroll.SetOffsetY(90);
  for (bool belowHeader : {false, true}) {
    const TPoint p{13, 51};
    // Scrolling adds the offset: 13 + 37 = 50 and 51 + 90 = 141. Measured below the header, 24
    // comes off again and Y is 117.
    const TPoint view = scroll.ClientPointToView(p, belowHeader);
    EXPECT_EQ(view.X, 13 + 37);
    EXPECT_EQ(view.Y, 51 + 90 - (belowHeader ? 24 : 0));
    const TPoint back = scroll.ViewPointToClient(view, belowHeader);
    EXPECT_EQ(back.X, p.X);
    EXPECT_EQ(back.Y, p.Y);
    // Rectangles must survive the round trip too, which needs the same shift on both corners.
    const TRect r(5, 6, 70, 80);
    EXPECT_EQ(scroll.ViewRectToClient(scroll.ClientRectToView(r, belowHeader), belowHeader), r);
  }
  // The model's helpers agree with the manager.
  EXPECT_EQ(LvClientRectToView(&owner, TRect(0, 0, 10, 10), true), scroll.ClientRectToView(TRect(0, 0, 10, 10), true));
}

// The window and view sizes, the header height and the permissions go in; hBar and vBar say which
// bars must come out. A header of 0 means hidden.
struct BarCase {
  int windowW, windowH, viewW, viewH, header;
  bool hAllowed, vAllowed;
  bool hBar, vBar;
};

// Besides which bars appear, this checks the range and page handed to the platform, since these
// decide how far the user can drag the thumb.
TEST_F(LvScrollTest, TheBarsFollowTheViewClientAndHeader) {
  const int bar = win::GetSystemMetrics(win::SM_CXVSCROLL);
  const BarCase cases[] = {
      {200, 150, 100, 100, 0, true, true, false, false},
      {200, 150, 400, 100, 0, true, true, true, false},
      {200, 150, 100, 400, 0, true, true, false, true},
      {200, 150, 400, 400, 0, true, true, true, true},
      {200, 150, 201, 100, 0, true, true, false, false},  // one pixel more than the client is tolerated
      {200, 150, 100, 140, 20, true, true, false, true},  // the header makes the content taller
      {200, 150, 400, 400, 0, false, true, false, true},
      {200, 150, 400, 400, 0, true, false, true, false},
      {200, bar, 400, 10, 0, true, true, false, false},  // no taller than a horizontal bar
      {bar, 150, 10, 400, 0, true, true, false, false},  // no wider than a vertical bar
  };
  for (const BarCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.windowW << "x" << c.windowH << " view " << c.viewW << "x" << c.viewH
                                      << " header " << c.header);
    MakeWindow(c.windowW, c.windowH);
    owner.header.Height = c.header;
    owner.header.SetVisible(c.header > 0);
    scroll.HorizontalAllowed = c.hAllowed;
    scroll.VerticalAllowed = c.vAllowed;
    // Zeroed before the view is set, so the count below belongs to this call only.
    owner.forcedRebuilds = 0;
    scroll.SetViewRect(TRect(0, 0, c.viewW, c.viewH), false);
    EXPECT_EQ(scroll.HorizontalScrollBarShown(), c.hBar);
    EXPECT_EQ(scroll.VerticalScrollBarShown(), c.vBar);
    // Both bars appearing together still cost one rebuild, and a view that needs no bar costs
    // none.
    EXPECT_EQ(owner.forcedRebuilds, c.hBar || c.vBar ? 1 : 0);

    // Read after the bars are in place: each one shrinks the client area, and the page sizes below
    // must match what is left.
    win::RECT client{};
    win::GetClientRect(window, &client);
    win::SCROLLINFO si;
    si.fMask = win::SIF_ALL;
    ASSERT_TRUE(win::GetScrollInfo(window, win::SB_VERT, &si));
    // The range is inclusive, so its maximum is the content height less one: 140 of view plus 20
    // of header gives 159. A bar that is not shown has range and page 0.
    EXPECT_EQ(si.nMax, c.vBar ? c.viewH + c.header - 1 : 0);
    EXPECT_EQ(si.nPage, c.vBar ? win::UINT(client.Bottom) : 0u);
    ASSERT_TRUE(win::GetScrollInfo(window, win::SB_HORZ, &si));
    EXPECT_EQ(si.nMax, c.hBar ? c.viewW - 1 : 0);
    EXPECT_EQ(si.nPage, c.hBar ? win::UINT(client.Right) : 0u);

    if (c.vBar) {
      // The last position shows the content's bottom at the client's bottom.
      scroll.SetOffsetY(30);
      // With 140 + 20 = 160 of content in a client 150 high, the limit is 10 and the request for
      // 30 ends there. The 400 high views leave room for the full 30.
      EXPECT_EQ(scroll.OffsetY(), std::min(30, c.viewH + c.header - client.Bottom));
      ASSERT_TRUE(win::GetScrollInfo(window, win::SB_VERT, &si));
      EXPECT_EQ(si.nPos, scroll.OffsetY());
      scroll.SetOffsetY(0);
    }
    // Every case has its own window. Both pointers are cleared at once, so neither TearDown nor
    // the reset of the view below touches a destroyed one.
    win::DestroyWindow(window);
    window = nullptr;
    owner.window = nullptr;
    // An empty view drops the state kept from this case, so the next one starts without bars.
    scroll.SetViewRect(TRect(), false);
  }
}

namespace framePaints {
// Kept at namespace scope because a window procedure is a plain function and has no test object to
// reach for.
win::WNDPROC previous = nullptr;
int count = 0;
// Counts frame paints and passes each message on, so the window behaves as it did before.
win::LRESULT Counting(win::HWND hwnd, win::UINT msg, win::WPARAM wParam, win::LPARAM lParam) {
  if (msg == win::WM_NCPAINT) ++count;
  return win::CallWindowProc(previous, hwnd, msg, wParam, lParam);
}
}  // namespace framePaints

// Paint messages normally wait until the queue is served. No message loop runs here, so a frame
// paint that is counted must have been forced inside SetViewRect.
TEST_F(LvScrollTest, ABarThatAppearsRepaintsTheFrameAtOnce) {
  MakeWindow(200, 150);
  // The old procedure has to be stored before the new one is installed, because Counting forwards
  // to it from its first message on.
  framePaints::previous = reinterpret_cast<win::WNDPROC>(win::GetWindowLongPtr(window, win::GWLP_WNDPROC));
  win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(&framePaints::Counting));
  // The cases run on one window and depend on their order: whether a bar appears or merely stays
  // follows from the row before.
  struct Case {
    int viewW, viewH;
    bool framePainted;
  } cases[] = {
      {100, 100, false},  // no bar
      {100, 400, true},   // the vertical bar appears
      {100, 500, false},  // it stays
      {400, 500, true},   // the horizontal bar joins it
      {100, 100, false},  // both go
  };
  for (const Case& c : cases) {
    // Flushes paints still pending from the step before, so they are not counted for this one.
    win::UpdateWindow(window);
    framePaints::count = 0;
    scroll.SetViewRect(TRect(0, 0, c.viewW, c.viewH), false);
    EXPECT_EQ(framePaints::count > 0, c.framePainted) << c.viewW << "x" << c.viewH;
  }
  // Put back while the window still exists, so the messages sent during its destruction go to its
  // own procedure.
  win::SetWindowLongPtr(window, win::GWLP_WNDPROC, reinterpret_cast<win::LONG_PTR>(framePaints::previous));
}

TEST_F(LvScrollTest, ListKindScrollsHorizontallyInWholeCells) {
  owner.viewKind = lvkList;
  owner.listCellWidth = 80;
  MakeWindow(200, 150);
  // The width becomes the full cells it holds plus one more: 450 / 80 = 5, so 6 * 80 = 480. An
  // exact fit also gets the extra cell: 480 / 80 = 6, so 7 * 80 = 560.
  struct Case {
    int viewW, maxX;
  } cases[] = {{450, 480}, {480, 560}};
  for (const Case& c : cases) {
    scroll.SetViewRect(TRect(0, 0, c.viewW, 60), false);
    ASSERT_TRUE(scroll.HorizontalScrollBarShown());
    // The client is measured with the bars present, since the largest offset is the rounded width
    // less the width still visible.
    win::RECT client{};
    win::GetClientRect(window, &client);
    EXPECT_EQ(scroll.MaxScrollOffsetX(), c.maxX - client.Right) << c.viewW;
  }
  // Without the bar the content's own width counts.
  owner.viewKind = lvkReport;
  // The view is still the 480 wide one of the last case; it now counts without rounding, against
  // the full window width of 200.
  EXPECT_EQ(scroll.MaxScrollOffsetX(), 480 - 200);
}

TEST_F(LvScrollTest, SnappingRoundsTheOffsetToTheNearerCell) {
  owner.viewKind = lvkList;
  owner.listCellWidth = 80;
  owner.client = TRect(0, 0, 100, 100);
  scroll.SnapToCells = true;
  scroll.SetViewRect(TRect(0, 0, 800, 50), false);
  // From 80 the halfway point is 120, which still rounds down, while 121 goes up to 160. A request
  // for 700 lies nearer to 720, but the limit wins over the cell edge.
  struct Case {
    int requested, got;
  } cases[] = {{110, 80}, {120, 80}, {121, 160}, {160, 160}, {700, 700}, {760, 700}};
  for (const Case& c : cases) {
    // Back to 0 first, so each request is a real move from the same place.
    scroll.SetOffsetX(0);
    scroll.SetOffsetX(c.requested);
    // 700 is the largest offset: view width less the client width.
    EXPECT_EQ(scroll.OffsetX(), c.got) << c.requested;
  }
  // Kinds that scroll vertically never snap.
  owner.viewKind = lvkIcon;
  scroll.SetOffsetX(110);
  EXPECT_EQ(scroll.OffsetX(), 110);
}

// ---------------------------------------------------------------- owner queries

TEST(LvOwnerQueries, ViewKindQueries) {
  TLvTestOwner owner;
  // The last row passes a bare 8, and each query answers no to it instead of failing.
  struct Case {
    int kind;
    bool vertical, thumbnailLike, header;
  } cases[] = {
      {lvkIcon, true, false, false},  {lvkSmallIcon, true, false, false}, {lvkList, false, false, false},
      {lvkReport, true, false, true}, {lvkThumbnail, true, true, false},  {lvkTile, true, false, false},
      {lvkFilmStrip, false, true, false}, {lvkGrid, true, false, true},   {8, false, false, false},
  };
  for (const Case& c : cases) {
    owner.viewKind = c.kind;
    EXPECT_EQ(LvScrollsVertically(&owner), c.vertical) << c.kind;
    EXPECT_EQ(LvViewIsThumbnailLike(&owner), c.thumbnailLike) << c.kind;
    EXPECT_EQ(LvViewSupportsHeader(&owner), c.header) << c.kind;
    // This setting overrides the view kind, even for the kinds that answered no above. It is taken
    // back so the next row is judged by its kind again.
    owner.header.SetShowInAllViews(true);
    EXPECT_TRUE(LvViewSupportsHeader(&owner)) << c.kind;
    owner.header.SetShowInAllViews(false);
  }
}

TEST(LvOwnerQueries, MouseMessagesForTheHeader) {
  TLvTestOwner owner;  // report view, header 20 high, client 200 wide
  // The strip covers Y below 20 and X below 200. A drag keeps messages from the header unless
  // forced, and a mouse already held for the header sends it messages from outside the strip too.
  struct Case {
    TPoint position;
    bool dragging, held, force, forHeader;
  } cases[] = {
      {{10, 5}, false, false, false, true},  {{10, 25}, false, false, false, false},
      {{10, 5}, true, false, false, false},  {{10, 5}, true, false, true, true},
      {{10, 25}, false, true, false, true},  {{250, 5}, false, false, false, false},
  };
  for (const Case& c : cases) {
    owner.dragging = c.dragging;
    owner.mouseHeldForHeader = c.held;
    EXPECT_EQ(LvMouseMessageIsForHeader(&owner, c.position, c.force), c.forHeader)
        << c.position.X << "," << c.position.Y << " drag " << c.dragging << " held " << c.held;
  }
  owner.viewKind = lvkIcon;  // no header shown
  // The last row left dragging and held false, and the point lies in the strip's place, so the
  // refusal can only come from the view kind.
  EXPECT_FALSE(LvMouseMessageIsForHeader(&owner, TPoint{10, 5}, false));
}

TEST(LvOwnerQueries, ExcludeHeaderFromClipKeepsPaintOffTheStrip) {
  TLvTestOwner owner;
  owner.header.Height = 10;
  owner.client = TRect(0, 0, 30, 30);
  TBitmap bitmap;
  bitmap.SetPixelFormat(pf32bit);
  bitmap.SetSize(40, 30);
  TCanvas* canvas = bitmap.Canvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->FillRect(TRect(0, 0, 40, 30));
  // Moves the logical origin so that logical Y is bitmap Y + 5. If the strip were excluded in
  // logical coordinates, only bitmap rows 0 to 4 would be kept and row 9 would be painted over.
  win::SetWindowOrgEx(canvas->Handle(), 0, 5, nullptr);
  LvExcludeHeaderFromClip(&owner, canvas, true);
  win::POINT origin{};
  win::GetWindowOrgEx(canvas->Handle(), &origin);
  EXPECT_EQ(origin.Y, 5) << "the window origin is restored";
  canvas->Brush()->SetColor(clBlack);
  // Far larger than the bitmap on each side even after the shift, so only the clip region can keep
  // a pixel white.
  canvas->FillRect(TRect(-10, -10, 50, 50));
  // Drops the top byte, so the comparison looks at the colour alone.
  auto rgb = [&](int x, int y) { return pixel_quads::Pixel(bitmap, x, y) & 0xFFFFFF; };
  EXPECT_EQ(rgb(5, 9), 0xFFFFFFu);   // the strip, in window coordinates
  EXPECT_EQ(rgb(35, 5), 0u);         // beside it, past the client width
  EXPECT_EQ(rgb(5, 10), 0u);         // below it
}

TEST(LvOwnerQueries, GroupGlyphBitmapsCountOnlyWhenNotEmpty) {
  TLvTestOwner owner;
  EXPECT_EQ(LvGroupGlyphBitmap(&owner, true), nullptr);
  // Giving the expand bitmap a size is enough to make it count. The one for the other state is
  // still empty, so asking for it goes on giving null.
  owner.expandBitmap.SetSize(9, 9);
  EXPECT_EQ(LvGroupGlyphBitmap(&owner, true), &owner.expandBitmap);
  EXPECT_EQ(LvGroupGlyphBitmap(&owner, false), nullptr);
}

// ---------------------------------------------------------------- BlendBitmaps

std::unique_ptr<TBitmap> Bitmap32(int w, int h, const std::vector<uint32_t>& pixels) {
  // The pixels are read row by row, top row first, so the vector must hold at least w * h of them.
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf32bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixel_quads::SetPixel(*b, x, y, pixels[size_t(y * w + x)]);
  return b;
}

TEST(LvBlendBitmaps, WeightsWithoutSmoothingKeepTheAlpha) {
  // The two alphas differ so that the result shows whose is kept: the destination's 0x77 and not
  // the source's 0x11.
  auto src = Bitmap32(2, 2, std::vector<uint32_t>(4, pixel_quads::Quad(200, 10, 255, 0x11)));
  auto dst = Bitmap32(2, 2, std::vector<uint32_t>(4, pixel_quads::Quad(100, 250, 0, 0x77)));
  BlendBitmaps(src.get(), dst.get(), 80, false, 20);
  // (200*80 + 100*20) / 100 = 180; (10*80 + 250*20) / 100 = 58; 255*80/100 = 204.
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(pixel_quads::Pixel(*dst, x, y), pixel_quads::Quad(180, 58, 204, 0x77));
  // (7*1 + 0*2) / (1 + 2) is 2.33, so the average is cut to a whole number.
  EXPECT_EQ(WeightedAverage(7, 0, 1, 2), 2u);
}

// Smoothing works in place, from left to right and top to bottom. A pixel therefore sees finished
// values above and to its left, and still original ones to its right and below.
TEST(LvBlendBitmaps, SmoothingReadsTheNeighboursItAlreadyChanged) {
  const int w = 5, h = 4;
  std::vector<uint32_t> s, d;
  // Each channel runs with its own step and wraps at 256, so neighbours differ and a mixed-up
  // channel or a wrong pass order would show.
  for (int i = 0; i < w * h; ++i) {
    s.push_back(pixel_quads::Quad(uint8_t(i * 13), uint8_t(255 - i * 7), uint8_t(i * 29), 0x40));
    d.push_back(pixel_quads::Quad(uint8_t(i * 31 + 5), uint8_t(i * 11), uint8_t(200 - i * 9), uint8_t(i)));
  }
  auto src = Bitmap32(w, h, s);
  auto dst = Bitmap32(w, h, d);
  BlendBitmaps(src.get(), dst.get(), 80, true, 20);

  // The same passes in the test's own loop, in place over a copy.
  std::vector<uint32_t> e = d;
  auto ch = [](uint32_t p, int c) { return (p >> (8 * c)) & 255; };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // A reference into the same buffer the neighbours are read from. Working on a separate copy
      // here would give the wrong expectation.
      uint32_t& p = e[size_t(y * w + x)];
      uint32_t out = p & 0xFF000000;
      for (int c = 0; c < 3; ++c) {
        uint32_t v = ch(p, c);
        // Only pixels with all eight neighbours are smoothed: columns 1 to 3 of rows 1 and 2, six
        // of the twenty.
        if (y > 0 && y < h - 1 && x > 0 && x < w - 1) {
          // The pixel counts half and each neighbour fully, yet the divisor is 9, so even a flat
          // area darkens: a value of 90 gives (45 + 720) / 9 = 85.
          uint32_t sum = v / 2;
          for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
              if (dx || dy) sum += ch(e[size_t((y + dy) * w + x + dx)], c);
          v = sum / 9;
        }
        // The source is blended unsmoothed; only the destination went through the averaging above.
        const uint32_t blended = (ch(s[size_t(y * w + x)], c) * 80 + v * 20) / 100;
        out |= blended << (8 * c);
      }
      p = out;
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      EXPECT_EQ(pixel_quads::Pixel(*dst, x, y), e[size_t(y * w + x)]) << x << "," << y;
  // An edge pixel is only blended.
  const uint32_t edge = pixel_quads::Pixel(*dst, 0, 1);
  // Pixel (0, 1) is entry 1 * 5 + 0 = 5 of the row-wise vectors.
  EXPECT_EQ(ch(edge, 0), (ch(s[5], 0) * 80 + ch(d[5], 0) * 20) / 100);
}

// A mismatch in height alone, 2 rows against 3, is enough to leave the destination untouched, even
// in the rows both have.
TEST(LvBlendBitmaps, DifferentSizesOrNoRowsChangeNothing) {
  auto src = Bitmap32(3, 2, std::vector<uint32_t>(6, 0xFFFFFFFF));
  auto dst = Bitmap32(3, 3, std::vector<uint32_t>(9, 0x12345678));
  BlendBitmaps(src.get(), dst.get(), 80, true, 20);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel_quads::Pixel(*dst, x, y), 0x12345678u);
  TBitmap empty, emptyToo;
  empty.SetPixelFormat(pf32bit);
  emptyToo.SetPixelFormat(pf32bit);
  // Both sizes match here, so the size check does not stop the call; it is having no rows that
  // must be harmless.
  EXPECT_NO_THROW(BlendBitmaps(&empty, &emptyToo, 80, true, 20));
}

}  // namespace
