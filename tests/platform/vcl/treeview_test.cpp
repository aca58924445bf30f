// Tree views: nodes under their parents, expansion by the +/- boxes and the
// keys, the selection, scrolling, and what is drawn.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace treeviewtest {
namespace {

using namespace vcltest;

uint32_t Sys(TColor c) { return Rgb(ColorToRGB(c)); }

// The tree as one line: each node's text after one dash per level, in the
// order the tree lists its nodes.
std::string Outline(TTreeNodes* nodes) {
  std::string s;
  for (TTreeNode* n = nodes->GetFirstNode(); n; n = n->GetNext()) {
    if (!s.empty()) s += ' ';
    s += std::string(size_t(n->Level()), '-') + n->Text();
  }
  return s;
}

class TreeViewTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterComCtrlsClasses();
  }
  // A: A1 (A1a), A2; B.
  TTreeView* SmallTree(TForm* f) {
    auto* tv = Add<TTreeView>(f, {10, 10, 210, 210});
    TTreeNodes* n = tv->Items();
    TTreeNode* a = n->Add(nullptr, "A");
    TTreeNode* a1 = n->AddChild(a, "A1");
    n->AddChild(a1, "A1a");
    n->Add(a1, "A2");
    n->Add(a, "B");
    Pump();
    return tv;
  }
  struct ScrolledControls {
    TListBox* List;
    TMemo* Memo;
    TTreeView* Tree;
  };
  // A list box, a memo and a tree view side by side, each with 60 rows.
  ScrolledControls ScrolledTrio(TForm* f, int32_t width) {
    auto place = [&](int k) { return TRect(10 + k * (width + 10), 10, 10 + k * (width + 10) + width, 110); };
    ScrolledControls c{Add<TListBox>(f, place(0)), Add<TMemo>(f, place(1)), Add<TTreeView>(f, place(2))};
    c.Memo->SetScrollBars(ssVertical);
    for (int i = 0; i < 60; ++i) {
      const std::string text = "row " + std::to_string(i);
      c.List->Items()->Add(text);
      c.Memo->Lines()->Add(text);
      c.Tree->Items()->Add(nullptr, text);
    }
    Pump();
    return c;
  }
  static TTreeNode* Find(TTreeView* tv, const std::string& text) {
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNext())
      if (n->Text() == text) return n;
    return nullptr;
  }
  void ClickNode(TTreeView* tv, TTreeNode* node, bool onButton) {
    const TRect r = onButton ? tv->ButtonRect(node) : node->DisplayRect(true);
    ASSERT_FALSE(r.IsEmpty()) << node->Text();
    Click(tv, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    Pump();
  }
};

TEST_F(TreeViewTest, NodesNestUnderTheNodesTheyAreAddedTo) {
  TForm* f = ShownForm();
  TTreeView* tv = SmallTree(f);
  TTreeNodes* n = tv->Items();
  EXPECT_EQ(Outline(n), "A -A1 --A1a -A2 B");
  EXPECT_EQ(n->Count(), 5);
  EXPECT_EQ(n->RootCount(), 2);
  TTreeNode* a = Find(tv, "A");
  TTreeNode* a2 = Find(tv, "A2");
  EXPECT_EQ(a->Count(), 2);
  EXPECT_EQ(a2->Parent(), a);
  EXPECT_EQ(a2->Index(), 1);
  EXPECT_EQ(a2->AbsoluteIndex(), 3);
  EXPECT_EQ(n->Item(3), a2);
  EXPECT_EQ(Find(tv, "A1")->GetNextSibling(), a2);
  EXPECT_EQ(a2->GetPrevSibling(), Find(tv, "A1"));

  // Insert goes before its sibling, AddFirst to the front, AddChild under
  // a parent, AddChild(nullptr) and Add(nullptr) at the top level.
  n->Insert(a2, "A1b");
  n->AddFirst(a2, "A0");
  n->AddChildObject(nullptr, "C", a);
  n->Add(nullptr, "D");
  EXPECT_EQ(Outline(n), "A -A0 -A1 --A1a -A1b -A2 B C D");
  EXPECT_EQ(Find(tv, "C")->Data(), a);
  a2->SetText("A3");
  EXPECT_EQ(a2->Text(), "A3");

  // Deleting a node takes its children with it.
  Find(tv, "A1")->Delete();
  EXPECT_EQ(Outline(n), "A -A0 -A1b -A3 B C D");
  a->DeleteChildren();
  EXPECT_FALSE(a->HasChildren());
  n->Clear();
  EXPECT_EQ(n->Count(), 0);
  EXPECT_EQ(n->GetFirstNode(), nullptr);
  EXPECT_EQ(tv->Selected(), nullptr);
}

TEST_F(TreeViewTest, KeysMoveTheSelectionAndExpandAsATreeDoes) {
  TForm* f = ShownForm();
  TTreeView* tv = SmallTree(f);
  tv->SetFocus();
  Pump();
  struct Step {
    win::UINT Key;
    const char* Selected;
    const char* Shown;  // the texts of the shown rows
  };
  const Step steps[] = {
      {win::VK_DOWN, "A", "A B"},         {win::VK_RIGHT, "A", "A A1 A2 B"},
      {win::VK_RIGHT, "A1", "A A1 A2 B"},  {win::VK_RIGHT, "A1", "A A1 A1a A2 B"},
      {win::VK_DOWN, "A1a", "A A1 A1a A2 B"}, {win::VK_RIGHT, "A1a", "A A1 A1a A2 B"},
      {win::VK_LEFT, "A1", "A A1 A1a A2 B"},  {win::VK_LEFT, "A1", "A A1 A2 B"},
      {win::VK_DOWN, "A2", "A A1 A2 B"},   {win::VK_DOWN, "B", "A A1 A2 B"},
      {win::VK_DOWN, "B", "A A1 A2 B"},    {win::VK_UP, "A2", "A A1 A2 B"},
      {win::VK_HOME, "A", "A A1 A2 B"},    {win::VK_LEFT, "A", "A B"},
      {win::VK_END, "B", "A B"},           {win::VK_UP, "A", "A B"},
      {win::VK_ADD, "A", "A A1 A2 B"},     {win::VK_SUBTRACT, "A", "A B"},
  };
  int changes = 0;
  tv->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  for (const Step& s : steps) {
    Press(s.Key);
    ASSERT_NE(tv->Selected(), nullptr);
    EXPECT_EQ(tv->Selected()->Text(), s.Selected) << "key " << s.Key;
    std::string shown;
    for (TTreeNode* n = tv->Items()->GetFirstNode(); n; n = n->GetNextVisible())
      shown += (shown.empty() ? "" : " ") + n->Text();
    EXPECT_EQ(shown, s.Shown) << "key " << s.Key;
  }
  EXPECT_EQ(changes, 10) << "one per move, none where the selection stayed";

  // OnChanging can refuse a move.
  tv->OnChanging = [](TObject*, TTreeNode*, bool& allow) { allow = false; };
  Press(win::VK_DOWN);
  EXPECT_EQ(tv->Selected()->Text(), "A");
}

TEST_F(TreeViewTest, ClicksOnTheBoxToggleAndOnTheTextSelect) {
  TForm* f = ShownForm();
  TTreeView* tv = SmallTree(f);
  TTreeNode* a = Find(tv, "A");
  TTreeNode* b = Find(tv, "B");
  int expanding = 0, collapsed = 0;
  tv->OnExpanding = [&](TObject*, TTreeNode*, bool&) { ++expanding; };
  tv->OnCollapsed = [&](TObject*, TTreeNode*) { ++collapsed; };

  const TRect box = tv->ButtonRect(a);
  ASSERT_FALSE(box.IsEmpty());
  EXPECT_TRUE(tv->ButtonRect(b).IsEmpty()) << "a node without children has no box";
  const int32_t cx = box.Left + 4, cy = box.Top + 4;
  // Collapsed: a plus, its vertical stroke there.
  EXPECT_EQ(Pixel(tv, cx, cy - 2), Sys(clWindowText));
  EXPECT_EQ(Pixel(tv, cx - 2, cy), Sys(clWindowText));
  EXPECT_EQ(Pixel(tv, box.Left, cy), Sys(clGrayText)) << "the box's frame";

  ClickNode(tv, a, true);
  EXPECT_TRUE(a->Expanded());
  EXPECT_EQ(expanding, 1);
  EXPECT_EQ(tv->Selected(), nullptr) << "the box does not select";
  EXPECT_EQ(Pixel(tv, cx, cy - 2), Sys(clWindow)) << "a minus now";
  EXPECT_EQ(Pixel(tv, cx - 2, cy), Sys(clWindowText));
  EXPECT_EQ(b->DisplayRect(false).Top, 3 * tv->RowHeight()) << "B moved below A's children";

  // The dotted line from A down to its next sibling B passes A1's row.
  const TRect a1 = Find(tv, "A1")->DisplayRect(false);
  int dots = 0;
  for (int32_t y = a1.Top; y < a1.Bottom; ++y) dots += Pixel(tv, cx, y) == Sys(clGrayText);
  EXPECT_GE(dots, a1.Height() / 2 - 1);
  EXPECT_LE(dots, a1.Height() / 2 + 1) << "every other pixel";

  tv->SetFocus();
  ClickNode(tv, Find(tv, "A2"), false);
  EXPECT_EQ(tv->Selected()->Text(), "A2");
  const TRect text = Find(tv, "A2")->DisplayRect(true);
  EXPECT_EQ(Pixel(tv, text.Left + 1, text.Top + 1), Sys(clHighlight));
  // Collapsing over the selection moves it to the collapsed node.
  ClickNode(tv, a, true);
  EXPECT_FALSE(a->Expanded());
  EXPECT_EQ(collapsed, 1);
  EXPECT_EQ(tv->Selected(), a);
  // A double click on a text toggles its node.
  const TRect at = a->DisplayRect(true);
  Click(tv, at.Left + 3, at.Top + 3);
  Click(tv, at.Left + 3, at.Top + 3);
  Pump();
  EXPECT_TRUE(a->Expanded());
}

TEST_F(TreeViewTest, SelectionShowsUnfocusedOnlyWithoutHideSelection) {
  TForm* f = ShownForm();
  TTreeView* tv = SmallTree(f);
  auto* other = Add<TProbe>(f, {250, 10, 300, 60});
  other->SetTabStop(true);
  TTreeNode* b = Find(tv, "B");
  tv->SetSelected(b);
  other->SetFocus();
  Pump();
  const TRect text = b->DisplayRect(true);
  EXPECT_EQ(Pixel(tv, text.Left + 1, text.Top + 1), Sys(clWindow));
  tv->SetHideSelection(false);
  Pump();
  EXPECT_EQ(Pixel(tv, text.Left + 1, text.Top + 1), Sys(clBtnFace));
  // Deleting the selected node hands the selection to a neighbour.
  b->Delete();
  ASSERT_NE(tv->Selected(), nullptr);
  EXPECT_EQ(tv->Selected()->Text(), "A");
}

TEST_F(TreeViewTest, ATallTreeScrollsToKeepTheSelectionShown) {
  TForm* f = ShownForm();
  auto* tv = Add<TTreeView>(f, {10, 10, 210, 110});
  TTreeNode* root = tv->Items()->Add(nullptr, "root");
  for (int i = 0; i < 30; ++i) tv->Items()->AddChild(root, "n" + std::to_string(i));
  Pump();
  EXPECT_TRUE(tv->ScrollBar().Bounds.IsEmpty()) << "collapsed, one row fits";
  root->Expand(false);
  Pump();
  ASSERT_FALSE(tv->ScrollBar().Bounds.IsEmpty());
  const int32_t rows = tv->VisibleRowCount();
  ASSERT_LT(rows, 31);
  tv->SetFocus();
  Press(win::VK_END);
  EXPECT_EQ(tv->Selected()->Text(), "n29");
  EXPECT_EQ(tv->TopItem(), tv->Items()->Item(31 - rows));
  EXPECT_FALSE(tv->Selected()->DisplayRect(false).IsEmpty());
  // A click lands on the row shown there now.
  const int32_t h = tv->RowHeight();
  Click(tv, 60, h / 2);
  Pump();
  EXPECT_EQ(tv->Selected(), tv->TopItem());
  // The wheel and the bar's arrow scroll.
  const TPoint p = At(tv, 60, 20);
  backend_->Wheel(120, p.X, p.Y);
  Pump();
  EXPECT_EQ(tv->TopItem(), tv->Items()->Item(31 - rows - 3));
  const TRect bar = tv->ScrollBar().Bounds;
  Click(tv, bar.Left + 3, bar.Top + 3);
  Pump();
  EXPECT_EQ(tv->TopItem(), tv->Items()->Item(31 - rows - 4));
  // Collapsing leaves no scrolled-away rows.
  root->Collapse(false);
  Pump();
  EXPECT_EQ(tv->TopItem(), root);
}

// The list box, the memo and the tree view share the wheel step: the user's
// lines per notch, a page for the page setting, nothing for part of a notch.
TEST_F(TreeViewTest, TheWheelScrollsListMemoAndTreeByTheUsersLinesPerNotch) {
  TForm* f = ShownForm();
  const ScrolledControls sc3 = ScrolledTrio(f, 140);
  TListBox* lb = sc3.List;
  TMemo* memo = sc3.Memo;
  TTreeView* tv = sc3.Tree;
  struct Scroller {
    const char* Name;
    TControl* Control;
    std::function<int32_t()> Top;
    std::function<int32_t()> Page;
    std::function<void(int32_t)> SetTop;
  };
  const Scroller scrollers[] = {
      {"list box", lb, [&] { return lb->TopIndex(); }, [&] { return lb->VisibleCount(); },
       [&](int32_t top) { lb->SetTopIndex(top); }},
      {"memo", memo, [&] { return memo->TopRow(); }, [&] { return memo->VisibleRows(); },
       [&](int32_t top) { memo->SetTopRow(top); }},
      {"tree view", tv, [&] { return tv->TopItem() ? tv->TopItem()->AbsoluteIndex() : -1; },
       [&] { return tv->VisibleRowCount(); }, [&](int32_t top) { tv->SetTopItem(tv->Items()->Item(top)); }},
  };
  struct Case {
    const char* Name;
    win::UINT Lines;
    int32_t Delta;
    int32_t Notches;   // towards the end
    bool Page;         // whole pages instead of lines
  };
  const Case cases[] = {
      {"three lines a notch", 3, -120, 3, false},
      {"one line a notch, two notches", 1, -240, 2, false},
      {"back towards the start", 5, 120, -5, false},
      {"a page a notch", win::WHEEL_PAGESCROLL, -120, 1, true},
      {"part of a notch scrolls nothing", 3, -60, 0, false},
  };
  win::UINT saved = 3;
  win::SystemParametersInfo(win::SPI_GETWHEELSCROLLLINES, 0, &saved, 0);
  for (const Scroller& sc : scrollers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(sc.Name) + ": " + c.Name);
      win::SystemParametersInfo(win::SPI_SETWHEELSCROLLLINES, c.Lines, nullptr, 0);
      sc.SetTop(20);  // room both ways
      Pump();
      const int32_t before = sc.Top();
      ASSERT_EQ(before, 20);
      const int32_t page = sc.Page();
      ASSERT_GT(page, 1);
      const TPoint p = At(sc.Control, 30, 30);
      backend_->Wheel(c.Delta, p.X, p.Y);
      Pump();
      EXPECT_EQ(sc.Top(), before + (c.Page ? c.Notches * page : c.Notches));
    }
  }
  win::SystemParametersInfo(win::SPI_SETWHEELSCROLLLINES, saved, nullptr, 0);
}

// A held arrow repeats from the control's timer until the release; a cancel
// mode takes the capture without a release, and the repeat must stop there.
TEST_F(TreeViewTest, AHeldScrollArrowStopsRepeatingOnceTheCaptureIsCancelled) {
  TForm* f = ShownForm();
  // Narrow enough that each bar lies inside the form.
  const ScrolledControls sc3 = ScrolledTrio(f, 110);
  TListBox* lb = sc3.List;
  TMemo* memo = sc3.Memo;
  TTreeView* tv = sc3.Tree;
  struct Case {
    const char* Name;
    TWinControl* Control;
    std::function<int32_t()> Top;
  };
  const Case cases[] = {
      {"list box", lb, [&] { return lb->TopIndex(); }},
      {"memo", memo, [&] { return memo->TopRow(); }},
      {"tree view", tv, [&] { return tv->TopItem() ? tv->TopItem()->AbsoluteIndex() : -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto tick = [&] {
      c.Control->Perform(win::WM_TIMER, TOwnScrollBarMouse::RepeatTimer, 0);
      Pump();
    };
    ASSERT_EQ(c.Top(), 0);
    // The vertical bar's line-down arrow sits in the client's bottom right corner.
    const TPoint arrow = At(c.Control, c.Control->ClientWidth() - 3, c.Control->ClientHeight() - 3);
    backend_->MouseDown(0, arrow.X, arrow.Y);
    Pump();
    // The real repeat timer may fire too while a slow machine pumps, so the
    // counts are relative.
    const int32_t pressed = c.Top();
    ASSERT_GE(pressed, 1);
    ASSERT_TRUE(c.Control->MouseCapture());
    tick();
    EXPECT_GT(c.Top(), pressed);

    c.Control->Perform(win::WM_CANCELMODE, 0, 0);
    ASSERT_FALSE(c.Control->MouseCapture());
    const int32_t cancelled = c.Top();
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(c.Top(), cancelled);
    // The bar let go: a move over the rows is no longer the bar's.
    const TPoint rows = At(c.Control, 20, 20);
    backend_->MouseMove(rows.X, rows.Y);
    backend_->MouseUp(0, rows.X, rows.Y);
    Pump();
    tick();
    EXPECT_EQ(c.Top(), cancelled);
  }
}

}  // namespace
}  // namespace treeviewtest
