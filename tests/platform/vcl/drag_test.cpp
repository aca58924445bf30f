// Dragging inside the application, driven by injected mouse and keys on the
// headless screen: automatic drags past the threshold, the targets' answers
// and the cursor that shows them, drops, and the ways a drag is cancelled.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/comctrls.h"
#include "platform/vcl/stdctrls.h"
#include "tests/platform/vcl/controls_test.h"

namespace dragtest {
namespace {

using namespace vcltest;

// Drives application drags through the injected mouse: a test lays out controls on a form, calls
// Down, Move and Up with points in a control's own coordinates, then checks what the handlers
// recorded. Each of the three helpers pumps messages before it returns, so drag events have run by
// the time the next expectation reads their results. Up injects only the release, so a test that
// wants a drop must first Move to the target for it to hear a drag-over.
class DragTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterStdCtrlsClasses();
  }
  void Down(TControl* c, int x, int y) {
    TPoint p = At(c, x, y);
    backend_->MouseMove(p.X, p.Y);
    backend_->MouseDown(0, p.X, p.Y);
    Pump();
  }
  void Move(TControl* c, int x, int y) {
    MoveTo(c, x, y);
    Pump();
  }
  void Up(TControl* c, int x, int y) {
    TPoint p = At(c, x, y);
    backend_->MouseUp(0, p.X, p.Y);
    Pump();
  }
  static bool CursorIs(TCursor c) { return win::GetCursor() == Screen->Cursors(c); }
  static std::string Rows(TListBox* lb) {
    std::string s;
    for (int i = 0; i < lb->Count(); ++i) s += lb->Items()->Strings(i);
    return s;
  }
};

// A list whose rows the user reorders by dragging, the way a list of
// categories does it: the press on a row switches the drag on, every move
// over another row moves the dragged row there at once, the end of the drag
// switches it off again.
struct ReorderList {
  TListBox* Lb;
  int32_t Dragged = -1;
  int Starts = 0, Ends = 0;
  // A marker that is neither null nor a real control, so a test can tell an end that reported no
  // target (null) from an end that never came. It is only compared, never dereferenced.
  TObject* EndTarget = reinterpret_cast<TObject*>(1);
  // The handlers capture this, so the object must stay where it is, neither copied nor moved, for
  // as long as the list box can still fire them.
  explicit ReorderList(TListBox* lb) : Lb(lb) {
    lb->OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int32_t X, int32_t Y) {
      if (b == mbLeft && Lb->ItemAtPos({X, Y}, true) >= 0) {
        // Relies on the list having selected the pressed row before this event fires. The mode set
        // on the next line already counts for this same press: the tests see Dragging() true right
        // after Down.
        Dragged = Lb->ItemIndex();
        Lb->SetDragMode(dmAutomatic);
      }
    };
    lb->OnStartDrag = [this](TObject*, TDragObject*&) { ++Starts; };
    lb->OnDragOver = [this](TObject*, TObject* source, int32_t X, int32_t Y, TDragState, bool& accept) {
      // The answer is given before the early returns below, so hovering over the dragged row
      // itself or over the empty space under the rows still counts as accepted.
      accept = source == Lb;
      if (!accept) return;
      const int32_t row = Lb->ItemAtPos({X, Y}, true);
      // Without the test for the same row, each small movement inside one row would repeat the
      // move and the selection.
      if (row < 0 || row == Dragged) return;
      Lb->Items()->Move(Dragged, row);
      Lb->SetItemIndex(row);
      // Must follow the row to its new place, because the next move starts from here. Dragging A
      // down two rows runs Move(0, 1), giving BACDE, then Move(1, 2), giving BCADE; a stale 0
      // would move B instead.
      Dragged = row;
    };
    lb->OnEndDrag = [this](TObject*, TObject* target, int32_t, int32_t) {
      ++Ends;
      EndTarget = target;
      Lb->SetDragMode(dmManual);
    };
  }
};

TEST_F(DragTest, AutomaticDragReordersRowsWhileTheMouseMoves) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 200});
  for (const char* s : {"A", "B", "C", "D", "E"}) lb->Items()->Add(s);
  ReorderList list(lb);
  Pump();
  const int32_t h = lb->ItemHeight();
  // The row height carries the geometry below: h / 2 + 2 has to stay on row 0 (6 when h is 8),
  // while a step of one whole row has to exceed the drag threshold.
  ASSERT_GE(h, 8);

  Down(lb, 20, h / 2);
  EXPECT_EQ(lb->DragMode(), dmAutomatic);
  // Dragging() is true from the press on, while OnStartDrag waits for the threshold. The zero
  // Starts count below shows the difference.
  EXPECT_TRUE(lb->Dragging());
  // Within the threshold the press is still a press.
  Move(lb, 22, h / 2 + 2);
  EXPECT_EQ(list.Starts, 0);
  EXPECT_EQ(Rows(lb), "ABCDE");

  // The move that crosses the threshold both starts the drag and reaches OnDragOver, so the first
  // reorder needs no second move.
  Move(lb, 20, h + h / 2);
  EXPECT_EQ(list.Starts, 1);
  EXPECT_EQ(Rows(lb), "BACDE");
  Move(lb, 20, 2 * h + h / 2);
  EXPECT_EQ(Rows(lb), "BCADE") << "row 0 is past row 2 before the release";
  EXPECT_EQ(lb->ItemIndex(), 2);
  EXPECT_TRUE(CursorIs(crDrag));
  EXPECT_EQ(list.Ends, 0);

  Up(lb, 20, 2 * h + h / 2);
  EXPECT_FALSE(lb->Dragging());
  EXPECT_EQ(list.Ends, 1);
  EXPECT_EQ(list.EndTarget, lb) << "dropped on the list itself";
  EXPECT_EQ(lb->DragMode(), dmManual);
  EXPECT_FALSE(lb->MouseCapture());
  EXPECT_EQ(Rows(lb), "BCADE");

  // With the drag switched off again a press only selects.
  Down(lb, 20, 4 * h + h / 2);
  Up(lb, 20, 4 * h + h / 2);
  // The press switched automatic mode on again and the release ended that drag before it started.
  // With no button down, passing over row 0 must leave row 4 selected.
  Move(lb, 20, 0);
  EXPECT_EQ(lb->ItemIndex(), 4);
}

TEST_F(DragTest, ReleaseWithinTheThresholdIsAClick) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 200});
  for (const char* s : {"A", "B", "C"}) lb->Items()->Add(s);
  ReorderList list(lb);
  int clicks = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  Pump();
  const int32_t h = lb->ItemHeight();
  Down(lb, 20, h + h / 2);
  // Three pixels each way is still inside the threshold, so the drag stays pending and the release
  // completes an ordinary click.
  Move(lb, 23, h + h / 2 + 3);
  Up(lb, 23, h + h / 2 + 3);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(lb->ItemIndex(), 1);
  EXPECT_EQ(list.Starts, 0);
  // The end event is not paired with the start event: a drag that never passed the threshold
  // reports an end with a null target and no start. Handlers that undo work from OnStartDrag must
  // allow for this.
  EXPECT_EQ(list.Ends, 1) << "the source hears the end of every drag it began";
  EXPECT_EQ(list.EndTarget, nullptr);
  EXPECT_FALSE(lb->Dragging());
  EXPECT_EQ(Rows(lb), "ABC");

  // A control that clicks on its release still clicks.
  auto* probe = Add<TProbe>(f, {200, 10, 260, 70});
  probe->SetDragMode(dmAutomatic);
  int probeClicks = 0;
  probe->OnClick = [&](TObject*) { ++probeClicks; };
  Down(probe, 20, 20);
  EXPECT_TRUE(probe->Dragging());
  Up(probe, 21, 21);
  EXPECT_EQ(probeClicks, 1);
  EXPECT_FALSE(probe->Dragging());
}

// A windowless source: its parent holds the capture and gets the keys.
class TGraphicProbe : public TGraphicControl {
  DX_COMPONENT_CLASS(TGraphicProbe, TGraphicControl)
public:
  using TGraphicControl::TGraphicControl;
};

TEST_F(DragTest, AWindowlessSourceDragsAndEscapeEndsIt) {
  TForm* f = ShownForm();
  auto* source = new TGraphicProbe(f);
  // The last two arguments are width and height, unlike the rectangles given to Add, so the source
  // covers 10 to 70 on both axes and both presses below hit it.
  source->SetBounds(10, 10, 60, 60);
  source->SetParent(f);
  source->SetDragMode(dmAutomatic);
  auto* target = Add<TProbe>(f, {150, 10, 350, 90});
  int overs = 0, drops = 0, ends = 0;
  target->OnDragOver = [&](TObject*, TObject* src, int32_t, int32_t, TDragState, bool& accept) {
    ++overs;
    accept = src == source;
  };
  target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { ++drops; };
  source->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) { ++ends; };
  Down(source, 30, 30);
  Move(target, 20, 20);
  EXPECT_GE(overs, 1);
  EXPECT_TRUE(CursorIs(crDrag));
  Press(win::VK_ESCAPE);
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(ends, 1);
  // The button is still down after Escape, so its release has to be played as well; it must
  // neither drop nor report a second end.
  Up(target, 20, 20);
  EXPECT_EQ(drops, 0);
  // Again, dropped this time (pressed elsewhere: no double click).
  Down(source, 45, 45);
  Move(target, 20, 20);
  Up(target, 20, 20);
  EXPECT_EQ(drops, 1);
  // One end from Escape and one from the drop. A count of 3 would mean that the release after
  // Escape had ended the first drag again.
  EXPECT_EQ(ends, 2);
}

// A source, and a target that takes drags on its left half only.
struct TwoProbes {
  TProbe* Source;
  TProbe* Target;
  // Filled by the handlers each test installs, in the order the events arrive.
  std::vector<std::string> Log;
};

TEST_F(DragTest, TargetsAnswerAndTheCursorShowsTheAnswer) {
  TForm* f = ShownForm();
  TwoProbes t{Add<TProbe>(f, {10, 10, 90, 90}), Add<TProbe>(f, {150, 10, 350, 90}), {}};
  t.Source->SetDragMode(dmAutomatic);
  t.Target->OnDragOver = [&](TObject*, TObject* source, int32_t X, int32_t, TDragState state, bool& accept) {
    static const char* names[] = {"enter", "leave", "move"};
    // The state indexes the names, so their order must match TDragState: enter, leave, move. A
    // source other than the expected control adds a question mark, which makes the comparison with
    // the step's text fail.
    t.Log.push_back(std::string(names[state]) + (source == t.Source ? "" : "?"));
    // The target is 200 pixels wide, from 150 to 350, so 100 is its middle.
    accept = X < 100;
  };
  t.Target->OnDragDrop = [&](TObject*, TObject*, int32_t X, int32_t Y) {
    t.Log.push_back("drop " + std::to_string(X) + "," + std::to_string(Y));
  };
  TObject* endTarget = nullptr;
  int32_t endX = -1;
  t.Source->OnEndDrag = [&](TObject*, TObject* target, int32_t X, int32_t) {
    endTarget = target;
    endX = X;
  };

  struct Step {
    const char* Where;
    int X, Y;  // target client coordinates
    TCursor Cursor;
    const char* Logged;  // what the target heard on this move
  };
  // The order matters, as each expected event depends on where the step before left the mouse.
  // Refusal does not count as leaving: the right half still hears a move, and only the point below
  // the target (y 200 against a height of 80) brings a leave.
  const Step steps[] = {
      {"left half: accepted", 20, 30, crDrag, "enter"},
      {"still left", 40, 30, crDrag, "move"},
      {"right half: refused", 150, 30, crNoDrop, "move"},
      {"off every control of ours", 150, 200, crNoDrop, "leave"},
      {"back on the left half", 30, 40, crDrag, "enter"},
  };
  Down(t.Source, 40, 40);
  for (const Step& s : steps) {
    // Clearing per step ties the first entry to this move. Only the first is compared, so further
    // events for the same position do no harm.
    t.Log.clear();
    Move(t.Target, s.X, s.Y);
    EXPECT_TRUE(CursorIs(s.Cursor)) << s.Where;
    ASSERT_FALSE(t.Log.empty()) << s.Where;
    EXPECT_EQ(t.Log.front(), s.Logged) << s.Where;
  }
  // CursorIs compares handles, so if both cursors shared one, the crDrag checks above would pass
  // without a drag cursor being shown.
  EXPECT_NE(Screen->Cursors(crDrag), Screen->Cursors(crDefault)) << "the drag cursor has a shape of its own";
  t.Log.clear();
  Up(t.Target, 30, 40);
  // Exactly one entry: an accepted release gives the target its drop with no leave before it.
  ASSERT_EQ(t.Log.size(), 1u);
  EXPECT_EQ(t.Log[0], "drop 30,40");
  EXPECT_EQ(endTarget, t.Target);
  // The target starts 140 pixels to the right of the source, so the same point in the source's
  // coordinates would be 170.
  EXPECT_EQ(endX, 30) << "the end is told in the target's coordinates";
  EXPECT_FALSE(t.Source->Dragging());
}

TEST_F(DragTest, ReleaseOverARefusingTargetDropsNothing) {
  TForm* f = ShownForm();
  TwoProbes t{Add<TProbe>(f, {10, 10, 90, 90}), Add<TProbe>(f, {150, 10, 350, 90}), {}};
  t.Source->SetDragMode(dmAutomatic);
  t.Target->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState state, bool& accept) {
    // Only leaves are logged, so the log shows how the release ended the hover: a refusing target
    // hears a leave where an accepting one would hear the drop.
    if (state == dsDragLeave) t.Log.push_back("leave");
    accept = false;
  };
  t.Target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { t.Log.push_back("drop"); };
  int ends = 0;
  // Starts as a real control, so the null expected at the end can only have come from the handler.
  TObject* endTarget = t.Target;
  t.Source->OnEndDrag = [&](TObject*, TObject* target, int32_t, int32_t) {
    ++ends;
    endTarget = target;
  };
  Down(t.Source, 40, 40);
  Move(t.Target, 50, 30);
  EXPECT_TRUE(CursorIs(crNoDrop));
  Up(t.Target, 50, 30);
  EXPECT_EQ(t.Log, std::vector<std::string>{"leave"});
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(endTarget, nullptr);
}

// Every way a started drag ends without a drop.
TEST_F(DragTest, EscapeAndCancelModeEndTheDragWithoutADrop) {
  struct Case {
    const char* Name;
    std::function<void(TControl*)> Cancel;
  };
  const Case cases[] = {
      {"Escape", [this](TControl*) { Press(win::VK_ESCAPE); }},
      {"EndDrag(false)", [](TControl* c) { c->EndDrag(false); }},
      {"cancel mode", [](TControl* c) {
         c->Perform(win::WM_CANCELMODE);
         Pump();
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Name);
    TForm* f = ShownForm();
    auto* source = Add<TProbe>(f, {10, 10, 90, 90});
    auto* target = Add<TProbe>(f, {150, 10, 350, 90});
    source->SetDragMode(dmAutomatic);
    // Gives the source the keyboard focus for the Escape case; the other two cases use no keys.
    source->SetFocus();
    int drops = 0, ends = 0;
    TObject* endTarget = target;
    target->OnDragOver = [](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
    target->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { ++drops; };
    source->OnEndDrag = [&](TObject*, TObject* t, int32_t, int32_t) {
      ++ends;
      endTarget = t;
    };
    Down(source, 40, 40);
    Move(target, 30, 30);
    // Proves that the drag is running over an accepting target before it is cancelled. Otherwise
    // the check for no drops could pass because nothing was ever being dragged.
    ASSERT_TRUE(CursorIs(crDrag));
    k.Cancel(source);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(ends, 1);
    // Null even though the mouse is over a target that accepts: a cancelled drag reports no
    // target.
    EXPECT_EQ(endTarget, nullptr);
    EXPECT_FALSE(source->MouseCapture());
    // The release that follows drops nothing.
    Up(target, 30, 30);
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(ends, 1);
    // The handlers refer to variables of this loop round, so the form goes while those still
    // exist, and the next case starts with fresh controls.
    forms_.clear();
    Pump();
  }
}

TEST_F(DragTest, BeginDragFromCodeWithADragObjectOfItsOwn) {
  TForm* f = ShownForm();
  auto* source = Add<TProbe>(f, {10, 10, 90, 90});
  auto* target = Add<TProbe>(f, {150, 10, 350, 90});
  // Lives on the stack and is read again after the drop, so the drag has to use it without taking
  // ownership. Its two cursors differ from crDrag and crNoDrop, which shows that the override was
  // asked.
  struct TPayload : TDragObject {
    TCursor GetDragCursor(bool accepted, int32_t, int32_t) override { return accepted ? crHandPoint : crNo; }
  } payload;
  source->OnStartDrag = [&](TObject*, TDragObject*& object) { object = &payload; };
  TObject* seen = nullptr;
  target->OnDragOver = [&](TObject*, TObject* src, int32_t, int32_t, TDragState, bool& accept) {
    seen = src;
    accept = true;
  };
  TObject* dropped = nullptr;
  target->OnDragDrop = [&](TObject*, TObject* src, int32_t, int32_t) { dropped = src; };
  // A press that the control holds, then a drag begun from code at once.
  Down(source, 40, 40);
  // The source is not in automatic mode, so the press alone begins nothing. Passing true starts
  // the drag at once, without waiting for the threshold.
  source->BeginDrag(true);
  EXPECT_TRUE(source->Dragging());
  source->BeginDrag(true);  // one drag at a time: ignored
  Move(target, 20, 20);
  // When OnStartDrag supplies an object, targets receive that object as the source. Without one,
  // as in the other tests, they receive the dragged control.
  EXPECT_EQ(seen, &payload);
  EXPECT_TRUE(CursorIs(crHandPoint));
  EXPECT_EQ(payload.DragTarget(), target);
  Up(target, 20, 20);
  EXPECT_EQ(dropped, &payload);
  EXPECT_TRUE(payload.Dropped());
}

TEST_F(DragTest, ControlsFreedDuringTheDragEndItSafely) {
  // The target frees itself when dragged over; the source frees itself in
  // the end: nothing freed is touched.
  TForm* f = ShownForm();
  auto* source = new TProbe(f);
  source->SetBounds(10, 10, 80, 80);
  source->SetParent(f);
  auto* target = new TProbe(f);
  target->SetBounds(150, 10, 200, 80);
  target->SetParent(f);
  source->SetDragMode(dmAutomatic);
  target->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState, bool& accept) {
    accept = true;
    TProbe* dying = target;
    // Cleared before the delete, because the delete destroys this closure along with the control,
    // and the captured reference must not be used afterwards. The local copy keeps the pointer for
    // the delete itself.
    target = nullptr;
    delete dying;  // frees this handler too: nothing after it
  };
  Down(source, 40, 40);
  // Aimed through the form, which outlives the target: (200, 40) on the form is (50, 30) inside
  // the target.
  Move(f, 200, 40);
  EXPECT_EQ(target, nullptr);
  EXPECT_TRUE(CursorIs(crNoDrop)) << "a target that went away accepts nothing";
  // Set only now, and it deletes the control whose event is being fired, so the code that ends the
  // drag cannot touch the source once this handler returns.
  source->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) { delete source; };
  Up(f, 200, 40);
  EXPECT_EQ(f->ControlCount(), 0);
  // A source freed mid-drag leaves no drag behind.
  auto* other = Add<TProbe>(f, {10, 10, 90, 90});
  other->SetDragMode(dmAutomatic);
  Down(other, 40, 40);
  // Twenty pixels each way passes the threshold, so the control is deleted during a started drag,
  // not a pending one.
  Move(other, 60, 60);
  EXPECT_TRUE(other->Dragging());
  delete other;
  // Sent straight to the backend, since the control that Up would measure from no longer exists.
  backend_->MouseUp(0, 200, 200);
  Pump();
  auto* third = Add<TProbe>(f, {10, 10, 90, 90});
  third->BeginDrag(true);
  EXPECT_TRUE(third->Dragging()) << "a new drag can begin";
  // Ends the drag here so that none is still running when the test finishes.
  third->EndDrag(false);
}

TEST_F(DragTest, PressOnAListsScrollBarNeverBeginsADrag) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 110});
  auto* tv = Add<TTreeView>(f, {170, 10, 320, 110});
  // Thirty rows in a control 100 pixels high make both controls show a scroll bar.
  for (int i = 0; i < 30; ++i) {
    lb->Items()->Add(std::to_string(i));
    tv->Items()->Add(nullptr, std::to_string(i));
  }
  struct Case {
    const char* Name;
    TWinControl* Control;
    // A function, so the bar is read after the Pump in the loop and not when the table is built.
    // The lambdas spell out their reference return type; without it they would return a copy, and
    // the reference handed on would dangle.
    std::function<const TScrollBarPart&()> Bar;
    std::function<int32_t()> Top;
  };
  const Case cases[] = {
      {"list box", lb, [&]() -> const TScrollBarPart& { return lb->ScrollBar(); }, [&] { return lb->TopIndex(); }},
      {"tree view", tv, [&]() -> const TScrollBarPart& { return tv->ScrollBar(); },
       [&] { return tv->TopItem() ? tv->TopItem()->AbsoluteIndex() : -1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Control->SetDragMode(dmAutomatic);
    Pump();
    const TRect bar = c.Bar().Bounds;
    ASSERT_FALSE(bar.IsEmpty());
    // Three pixels in from the bottom left corner of the bar lands on its lower arrow, so a
    // working press scrolls the top row past 0.
    Down(c.Control, bar.Left + 3, bar.Bottom - 3);
    EXPECT_FALSE(c.Control->Dragging());
    Up(c.Control, bar.Left + 3, bar.Bottom - 3);
    EXPECT_GT(c.Top(), 0) << "the arrow scrolled";
    // The counterpart on a row: automatic mode does begin a drag here, so the refusal above came
    // from the scroll bar and not from the mode being off.
    Down(c.Control, 20, 5);
    EXPECT_TRUE(c.Control->Dragging());
    Up(c.Control, 20, 5);
  }
}

}  // namespace
}  // namespace dragtest
