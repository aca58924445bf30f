// Creating, selecting, moving and resizing vector objects with the mouse,
// driven by real button and key presses on the headless display. Expected
// records come from the interaction rules evaluated here on the view's own
// coordinate mapping, at 100 % and 200 % zoom.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "imaging/core/iebitmap.h"
#include "imaging/vector/ievect.h"
#include "tests/imaging/vector/vecttest.h"
#include "platform/win/winuser.h"

namespace {

// The protected handlers, reachable for the cases a mouse message cannot
// carry (coordinates far past what a message holds).
class TTestVect : public TVovidErVect {
public:
  using TVovidErVect::TVovidErVect;
  using TVovidErVect::MouseDown;
  using TVovidErVect::MouseMove;
  using TVovidErVect::MouseUp;
};

// Folds the items into one mask by OR, so the order in which a caller lists them has no effect.
// Which mode wins when several are set is therefore decided by the view; the case
// FirstModeOfTheOrderWins relies on this.
TIEVObjectInteract Oi(std::initializer_list<TIEVObjectInteractItems> items) {
  TIEVObjectInteract r = 0;
  for (auto i : items) r |= IEVOI(i);
  return r;
}

// Two corners as stored in an object record. They need not be ordered: a line from (90, 80) to
// (20, 10) keeps x1 > x2. The defaulted comparison checks all four numbers.
struct Box {
  int32_t x1, y1, x2, y2;
  bool operator==(const Box&) const = default;
};
// Found by GoogleTest when an EXPECT_EQ on boxes fails, so the message shows the corners instead
// of raw bytes.
std::ostream& operator<<(std::ostream& o, const Box& b) {
  return o << "(" << b.x1 << ", " << b.y1 << ", " << b.x2 << ", " << b.y2 << ")";
}

// Fixture shared by the tests below. A test calls Make first, since the other helpers work through
// view_; it then drives the view with real input and reads back the records, the selection and the
// event log.
class VectInteractTest : public vecttest::VectTest {
protected:
  // A vector view filling a borderless form at the screen's origin (client
  // = screen coordinates) with a w x h grey image, at a zoom.
  TTestVect* Make(int32_t w = 200, int32_t h = 150, double zoom = 100, int32_t viewW = 400, int32_t viewH = 300) {
    // The form has the size of the view, so nothing but the view can receive the mouse. With the
    // default sizes a 200 x 150 image at 200 % is exactly 400 x 300, which fills the view without
    // scrolling.
    TForm* form = MakeForm(Rect(0, 0, viewW, viewH), clBlack);
    view_ = new TTestVect(form);
    // Without border and scroll bars the whole 400 x 300 is client area, which is what lets the
    // helpers pass client points to the backend as screen points.
    view_->SetBorderStyle(bsNone);
    view_->SetScrollBars(ssNone);
    view_->SetLegacyBitmap(false);
    view_->SetBackground(clBlack);
    view_->SetBounds(0, 0, viewW, viewH);
    view_->SetParent(form);
    form->Show();
    Pump();
    FillSolid(view_, w, h, TRGB{120, 120, 120});
    view_->SetZoom(zoom);
    view_->Update();
    Pump();
    // Key presses such as Ctrl, Escape and F2 go to the focused control, so the view must have the
    // focus before a test starts.
    view_->SetFocus();
    Pump();
    // Installed after the setup, so events_ starts without anything the setup itself may fire. A
    // test that replaces one of these handlers loses the matching log entries.
    view_->OnNewObject = [this](TObject*, int32_t h) { Log("new " + std::to_string(h)); };
    view_->OnUserSelectObject = [this](TObject*, int32_t h) { Log("select " + std::to_string(h)); };
    view_->OnUserDeselectObject = [this](TObject*, int32_t h) { Log("deselect " + std::to_string(h)); };
    view_->OnVectorialChanged = [this](TObject*) { Log("changed"); };
    return view_;
  }
  // The log keeps the order of arrival, so tests can compare sequences of events and not just
  // their number.
  void Log(const std::string& s) { events_.push_back(s); }
  // Client point of a bitmap point.
  TPoint C(int32_t bx, int32_t by) { return {view_->BitmapToClientX(bx), view_->BitmapToClientY(by)}; }
  // Moves the pointer to the point before pressing, and pumps after each of the two, so the view
  // has handled the move by the time the press arrives. Tests that watch hover effects must count
  // this extra move.
  void Down(TPoint p, int button = 0) {
    backend_->MouseMove(p.X, p.Y);
    Pump();
    backend_->MouseDown(button, p.X, p.Y);
    Pump();
  }
  void MoveTo(TPoint p) {
    backend_->MouseMove(p.X, p.Y);
    Pump();
  }
  void Up(TPoint p, int button = 0) {
    backend_->MouseUp(button, p.X, p.Y);
    Pump();
  }
  // Takes client points. The midpoint is computed with integer division: from (20, 20) to (5, 25)
  // the pointer passes (12, 22), so the two steps are (-8, 2) and (-7, 3). Tests that depend on
  // single steps rely on these numbers.
  void Drag(TPoint a, TPoint b, int button = 0) {
    Down(a, button);
    // Two steps, so that the move is seen as a drag and not as a jump.
    MoveTo({(a.X + b.X) / 2, (a.Y + b.Y) / 2});
    // The last move already reaches the release point, so the release itself adds no further
    // distance.
    MoveTo(b);
    Up(b, button);
  }
  // Does not wait afterwards. Two calls in a row at one point therefore count as a double click,
  // which several tests use on purpose; use SlowClick where that must not happen.
  void ClickAt(TPoint p, int button = 0) {
    Down(p, button);
    Up(p, button);
  }
  // Clicks far enough apart in time that no two make a double click.
  void SlowClick(TPoint p) {
    ClickAt(p);
    // The extra 30 ms puts the next press past the double click time, even when it comes at the
    // same point.
    win::Sleep(win::GetDoubleClickTime() + 30);
  }
  // The key stays down until Let is called with the same code, so gestures made in between carry
  // the modifier.
  void Hold(win::UINT vk) {
    backend_->KeyDown(vk);
    Pump();
  }
  void Let(win::UINT vk) {
    backend_->KeyUp(vk);
    Pump();
  }
  // Adds an object from code by way of the template: the four corners and the kind are replaced,
  // and the pen, brush, flags and layer come from whatever the template holds at that moment.
  // Returns the handle of the new object.
  int32_t AddBox(Box b, uint8_t kind = ieskBox) {
    TIEVObjectRecord* t = view_->GetObjectRecord(IEV_TEMPLATE);
    // A full copy of the template, put back at the end, so that a later gesture which creates an
    // object does not inherit this box or kind.
    TIEVObjectRecord saved = *t;
    t->X1 = b.x1;
    t->Y1 = b.y1;
    t->X2 = b.x2;
    t->Y2 = b.y2;
    t->Kind = kind;
    // The template is looked up again for the restore instead of going through t, so the restore
    // does not depend on the pointer staying valid across the insertion.
    const int32_t h = view_->AddObjectCopy(*t);
    *view_->GetObjectRecord(IEV_TEMPLATE) = saved;
    return h;
  }
  // An unknown handle gives (-1, -1, -1, -1), so a missing object fails the comparison with a
  // readable box instead of crashing the test.
  Box BoxOf(int32_t h) {
    const TIEVObjectRecord* r = view_->GetObjectRecord(h);
    return r ? Box{r->X1, r->Y1, r->X2, r->Y2} : Box{-1, -1, -1, -1};
  }
  // Lists the handles in the order the view reports them, so comparisons against a vector check
  // the order of the selection as well as its content.
  std::vector<int32_t> Selection() {
    std::vector<int32_t> s;
    for (int32_t i = 0; i < view_->SelectedObjectsCount(); ++i) s.push_back(view_->SelectedObject(i));
    return s;
  }

  // Set by Make, except in the empty view test, which builds its own view without an image.
  TTestVect* view_ = nullptr;
  // Filled by the handlers from Make. Tests clear it after their preparation so that it holds the
  // events of the gesture alone.
  std::vector<std::string> events_;
};

// ---------------------------------------------------------------- creation gestures

struct CreateCase {
  // Used as part of the test name, so it must be unique in the table and contain just letters,
  // digits and underscores, as GoogleTest requires.
  const char* name;
  // A mask from Oi; with several modes set the expected kind shows which one takes effect.
  TIEVObjectInteract modes;
  // Left Ctrl is held from before the press until after the release.
  bool ctrl;
  bool center;
  int button;
  // Bitmap points of the press and the release.
  TPoint from, to;
  // -1: no object is made.
  int32_t kind;
};

// Runs each gesture case at each zoom. The tuple holds the case first and the zoom second, the
// order in which ZoomedCaseName reads them.
class CreateTest : public VectInteractTest,
                   public ::testing::WithParamInterface<std::tuple<CreateCase, double>> {};

TEST_P(CreateTest, GestureMakesTheObjectTheRulesGive) {
  const auto& [c, zoom] = GetParam();
  Make(200, 150, zoom);
  view_->ObjectInteract = c.modes;
  view_->CenterNewObjects = c.center;
  // A selected object away from the gestures. It shows whether a gesture that makes nothing leaves
  // the selection alone, and whether one that makes an object moves the selection to it.
  const int32_t pre = AddBox({150, 100, 160, 110});
  view_->SelectObject(pre);
  events_.clear();
  // The gesture is made in client pixels, so the case points are converted first. From here on the
  // test works with a and b, not with the bitmap points of the case.
  const TPoint a = C(c.from.X, c.from.Y), b = C(c.to.X, c.to.Y);
  if (c.ctrl) Hold(win::VK_LCONTROL);
  // Equal points make a plain click, which gives an object of the template's size; a Drag would
  // add moves between press and release.
  if (a == b)
    ClickAt(a, c.button);
  else
    Drag(a, b, c.button);
  if (c.ctrl) Let(win::VK_LCONTROL);

  // The one object left is the one added beforehand. CreatingKind must also be back at 0, so no
  // half-made object is waiting for the next press.
  if (c.kind < 0) {
    EXPECT_EQ(view_->ObjectsCount(), 1);
    EXPECT_EQ(Selection(), std::vector<int32_t>{pre}) << "the selection stays as it was";
    EXPECT_EQ(view_->CreatingKind(), 0);
    return;
  }
  // Must hold before the next line asks for the object at position 1, which is the new one because
  // it was added last.
  ASSERT_EQ(view_->ObjectsCount(), 2);
  const int32_t h = view_->GetObjectAt(1);
  EXPECT_EQ(view_->GetObjectRecord(h)->Kind, c.kind);
  // The expected box, from the rules: the template's 63 x 63 at the click
  // (or centred on it), else from the press to the release; Ctrl makes the
  // offsets equal to the larger one with its sign.
  const int32_t sx = view_->ClientToBitmapX(a.X), sy = view_->ClientToBitmapY(a.Y);
  Box want{};
  if (a == b) {
    // Centring subtracts 31, the truncated half of 63, and then adds the full 63. A press that
    // maps to (60, 50) gives (29, 19)-(92, 82).
    want = c.center ? Box{sx - 31, sy - 31, sx - 31 + 63, sy - 31 + 63} : Box{sx, sy, sx + 63, sy + 63};
  } else {
    TPoint cur = b;
    if (c.ctrl) {
      // The offset with the larger absolute value is used for both axes, sign included; on a tie
      // dy is taken. Dragging from (100, 30) to (70, 90) at 100 % has offsets -30 and 60, so d =
      // 60 and the end is (160, 90): the square lies to the right of the press although the mouse
      // went left.
      const int32_t dx = b.X - a.X, dy = b.Y - a.Y, d = std::abs(dx) > std::abs(dy) ? dx : dy;
      cur = {a.X + d, a.Y + d};
    }
    want = {sx, sy, view_->ClientToBitmapX(cur.X), view_->ClientToBitmapY(cur.Y)};
    // Boxes and ellipses are stored with ordered corners, whereas a line keeps the press as its
    // first point and the release as its second, because its direction matters.
    if (c.kind != ieskLine) want = {std::min(want.x1, want.x2), std::min(want.y1, want.y2),
                                    std::max(want.x1, want.x2), std::max(want.y1, want.y2)};
  }
  EXPECT_EQ(BoxOf(h), want) << "from " << a.X << "," << a.Y << " to " << b.X << "," << b.Y << " cur "
                            << view_->DragCurrent().X << "," << view_->DragCurrent().Y;
  EXPECT_EQ(Selection(), std::vector<int32_t>{h});
  // The comparison is exact: the new object becomes selected and the earlier one loses its
  // selection, yet neither a select nor a deselect event is logged.
  const std::vector<std::string> order{"changed", "new " + std::to_string(h), "changed"};
  EXPECT_EQ(events_, order);
}

// The columns are name, modes, ctrl, center, button, press, release and kind. CtrlDragWideIsSquare
// has offsets 70 and 15, so the box becomes 70 x 70 at 100 %. FirstModeOfTheOrderWins names the
// ellipse first in the list and still expects a box.
const CreateCase kCreateCases[] = {
    {"ClickPutsTemplateSizedBox", Oi({oiPutBox}), false, false, 0, {40, 30}, {40, 30}, ieskBox},
    {"ClickCentresWithCenterNewObjects", Oi({oiPutBox}), false, true, 0, {60, 50}, {60, 50}, ieskBox},
    {"ClickWithDragOnlyMakesNothing", Oi({oiPutBox, oiDragOnly}), false, false, 0, {40, 30}, {40, 30}, -1},
    {"DragSpansTheBox", Oi({oiPutBox}), false, false, 0, {20, 20}, {90, 60}, ieskBox},
    {"DragUpLeftIsOrdered", Oi({oiPutEllipse}), false, false, 0, {90, 70}, {30, 20}, ieskEllipse},
    {"CtrlDragLowerLeftIsSquare", Oi({oiPutBox}), true, false, 0, {100, 30}, {70, 90}, ieskBox},
    {"CtrlDragWideIsSquare", Oi({oiPutBox}), true, false, 0, {30, 30}, {100, 45}, ieskBox},
    {"LineKeepsItsDirection", Oi({oiPutLine}), false, false, 0, {90, 80}, {20, 10}, ieskLine},
    {"FirstModeOfTheOrderWins", Oi({oiPutEllipse, oiPutBox, oiPutText}), false, false, 0, {20, 20}, {60, 50}, ieskBox},
    {"RightButtonDragMakesNothing", Oi({oiPutBox}), false, false, 1, {20, 20}, {90, 60}, -1},
};

// A gesture case's name and the zoom it runs at.
struct ZoomedCaseName {
  // A template so that it serves both the creation and the selection tables: the first tuple
  // element must have a name, the second is the zoom. Whatever is not 100 is labelled At200, so a
  // third zoom would need its own label, as GoogleTest rejects duplicate test names.
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) == 100.0 ? "At100" : "At200");
  }
};

// Ten cases at two zooms give twenty tests. Both zooms use the same bitmap points, so a mix-up of
// client and bitmap pixels shows up at 200 %.
INSTANTIATE_TEST_SUITE_P(Gestures, CreateTest,
                         ::testing::Combine(::testing::ValuesIn(kCreateCases), ::testing::Values(100.0, 200.0)),
                         ZoomedCaseName{});

TEST_F(VectInteractTest, ATemplateThatIsNotResizableGivesItsOwnSizeWhereTheMouseIsReleased) {
  Make();
  view_->ObjectInteract = Oi({oiPutBox});
  // The complement is computed as an int, hence the cast back to the width of the flags. Clearing
  // one bit leaves the other flags of the template as they are.
  view_->GetObjectRecord(IEV_TEMPLATE)->Flags &= uint8_t(~ievfResizable);
  Drag(C(20, 20), C(80, 70));
  ASSERT_EQ(view_->ObjectsCount(), 1);
  // The press point has no influence here. The template's 63 x 63 is placed with its upper left
  // corner at the release: 80 + 63 = 143 and 70 + 63 = 133.
  EXPECT_EQ(BoxOf(0), (Box{80, 70, 143, 133}));
}

// The layer is smaller than the image and lies at (50, 40), so layer coordinates differ from image
// coordinates and a missing offset would show in the stored box.
TEST_F(VectInteractTest, ObjectsOnAnOffsetLayerTakeThatLayersCoordinates) {
  Make(200, 150, 100);
  const int32_t l = view_->AddLayer();
  TIELayer* layer = view_->GetLayer(l);
  layer->Bitmap->Allocate(80, 60, ie24RGB);
  layer->PosX = 50;
  layer->PosY = 40;
  view_->Update();
  Pump();
  // A new object takes its layer from the template, and with it the coordinate system its corners
  // are stored in.
  view_->GetObjectRecord(IEV_TEMPLATE)->Layer = l;
  view_->ObjectInteract = Oi({oiPutBox});
  // The layer's own mapping is used instead of C, which maps through the view. The gesture thus
  // starts at (10, 5) and ends at (40, 30) of the layer.
  const TPoint a{layer->BitmapToClientX(10), layer->BitmapToClientY(5)};
  const TPoint b{layer->BitmapToClientX(40), layer->BitmapToClientY(30)};
  Drag(a, b);
  ASSERT_EQ(view_->ObjectsCount(), 1);
  EXPECT_EQ(BoxOf(0), (Box{10, 5, 40, 30}));
  EXPECT_EQ(view_->GetObjectRecord(0)->Layer, l);
  double d = 0;
  // (10, 20) in layer coordinates lies on the left edge of the new box, so the distance is 0
  // whether the box is filled or not.
  EXPECT_EQ(view_->FindObjectAt(view_->ObjToClientX(10, l), view_->ObjToClientY(20, l), true, d), 0);
  EXPECT_EQ(d, 0);
}

// ---------------------------------------------------------------- selection gestures

struct SelectStep {
  // ShiftClick holds left Shift around a single click. For both kinds of click the second point of
  // the step is ignored.
  enum Kind { Click, ShiftClick, DragTo } kind;
  TPoint at, to;  // bitmap points
};

// One row of the selection table: the handles selected beforehand, the gestures, and what
// selection, event log and boxes must be afterwards.
struct SelectCase {
  const char* name;
  std::vector<int32_t> before;
  std::vector<SelectStep> steps;
  // Compared as a sequence, so the order of the handles counts.
  std::vector<int32_t> after;
  std::vector<std::string> events;
  std::vector<Box> boxes;  // of objects 0 and 1 afterwards
};

class SelectTest : public VectInteractTest, public ::testing::WithParamInterface<std::tuple<SelectCase, double>> {};

// Two filled boxes: 0 at (20, 20)-(50, 50), 1 at (100, 20)-(130, 50).
TEST_P(SelectTest, ClicksAndDragsGiveTheSelectionAndTheEvents) {
  const auto& [c, zoom] = GetParam();
  Make(200, 150, zoom);
  // No creation mode is set, so a press on empty space starts a rubber band and not a new object.
  view_->ObjectInteract = Oi({oiSelectObjects});
  // Without a limit the nearest object is found however far it is.
  view_->ObjectHitLimit = 5;
  // In a new view the first two objects get the handles 0 and 1, which the table uses as literals.
  AddBox({20, 20, 50, 50});
  AddBox({100, 20, 130, 50});
  // Filled, so that a point inside is at distance 0. With open boxes a click at (30, 30) would be
  // 10 from the nearest edge of box 0 and outside the hit limit of 5.
  for (int32_t h : {0, 1}) view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  for (int32_t h : c.before) view_->SelectObject(h);
  // Selecting the objects listed in before may fire events too; the log is emptied so that it
  // holds just those of the steps.
  events_.clear();
  for (const SelectStep& s : c.steps) {
    if (s.kind == SelectStep::ShiftClick) Hold(win::VK_LSHIFT);
    if (s.kind == SelectStep::DragTo)
      Drag(C(s.at.X, s.at.Y), C(s.to.X, s.to.Y));
    else
      SlowClick(C(s.at.X, s.at.Y));
    if (s.kind == SelectStep::ShiftClick) Let(win::VK_LSHIFT);
  }
  EXPECT_EQ(Selection(), c.after);
  EXPECT_EQ(events_, c.events);
  // Checked before indexing, because a row with fewer boxes would otherwise read past the end of
  // the vector.
  ASSERT_EQ(c.boxes.size(), 2u);
  EXPECT_EQ(BoxOf(0), c.boxes[0]);
  EXPECT_EQ(BoxOf(1), c.boxes[1]);
}

// The starting boxes, reused in rows where nothing moves. They are defined before the table
// because it copies them while it is being initialized.
const Box kB0{20, 20, 50, 50}, kB1{100, 20, 130, 50};
// The drag of both boxes is 10 right and 15 down, which turns (20, 20) into (30, 35). Clicking one
// of several selected objects logs just the deselection of the other, as the clicked one was
// selected already. The rubber band (10, 10)-(60, 60) encloses box 0 but not box 1, and its
// selection is reported as a change without a select event.
const SelectCase kSelectCases[] = {
    {"ClickSelects", {}, {{SelectStep::Click, {30, 30}, {}}}, {0}, {"select 0"}, {kB0, kB1}},
    {"ClickAnotherReplaces", {0}, {{SelectStep::Click, {110, 30}, {}}}, {1}, {"deselect 0", "select 1"}, {kB0, kB1}},
    {"ShiftClickAdds", {0}, {{SelectStep::ShiftClick, {110, 30}, {}}}, {0, 1}, {"select 1"}, {kB0, kB1}},
    {"ShiftClickDeselects", {0, 1}, {{SelectStep::ShiftClick, {30, 30}, {}}}, {1}, {"deselect 0"}, {kB0, kB1}},
    {"ClickEmptyClears", {0, 1}, {{SelectStep::Click, {80, 120}, {}}}, {}, {"deselect 0", "deselect 1"}, {kB0, kB1}},
    {"ClickOnSelectedAmongSeveralKeepsOnlyIt",
     {0, 1},
     {{SelectStep::Click, {110, 30}, {}}},
     {1},
     {"deselect 0"},
     {kB0, kB1}},
    {"DragOfOneOfSeveralMovesAll",
     {0, 1},
     {{SelectStep::DragTo, {110, 30}, {120, 45}}},
     {0, 1},
     {"changed", "changed"},
     {{30, 35, 60, 65}, {110, 35, 140, 65}}},
    {"DragOnUnselectedSelectsAndMovesIt",
     {},
     {{SelectStep::DragTo, {30, 30}, {20, 40}}},
     {0},
     {"select 0", "changed", "changed"},
     {{10, 30, 40, 60}, kB1}},
    {"RubberBandSelectsWhatLiesInside",
     {},
     {{SelectStep::DragTo, {10, 10}, {60, 60}}},
     {0},
     {"changed"},
     {kB0, kB1}},
};

INSTANTIATE_TEST_SUITE_P(Gestures, SelectTest,
                         ::testing::Combine(::testing::ValuesIn(kSelectCases), ::testing::Values(100.0, 200.0)),
                         ZoomedCaseName{});

TEST_F(VectInteractTest, GripDragResizesAndOrdersTheCornersAfterwards) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  // Grip 1 is the upper left corner, here (40, 40), so the press in the drag below lands exactly
  // on it.
  const int32_t h = AddBox({40, 40, 80, 70});
  view_->SelectObject(h);
  std::vector<std::pair<int32_t, int32_t>> steps;
  // The handler receives the step by reference before it is applied. Here it is recorded and left
  // as it is.
  view_->OnObjectMoveResize = [&](TObject*, int32_t obj, int32_t grip, int32_t& dx, int32_t& dy) {
    EXPECT_EQ(obj, h);
    EXPECT_EQ(grip, 1);
    steps.push_back({dx, dy});
  };
  // Grip 1 dragged past the opposite corner: ordered at release.
  Drag(C(40, 40), C(100, 90));
  // Grip 1 ends at (100, 90) while the opposite corner stays at (80, 70). Unordered that would be
  // (100, 90)-(80, 70), so x and y are both swapped.
  EXPECT_EQ(BoxOf(h), (Box{80, 70, 100, 90}));
  // The sum is checked and not the single steps, so the test does not depend on how many moves the
  // drag is split into. 100 - 40 = 60 and 90 - 40 = 50.
  int32_t sx = 0, sy = 0;
  for (auto [dx, dy] : steps) sx += dx, sy += dy;
  EXPECT_EQ(sx, 60);
  EXPECT_EQ(sy, 50);
}

TEST_F(VectInteractTest, TheMoveResizeHandlerCanChangeTheStep) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  const int32_t h = AddBox({40, 40, 80, 70});
  view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  view_->SelectObject(h);
  // Writing to dy changes the step the view goes on to apply. Zeroing it in each call leaves the
  // 30 pixels to the right and drops the 30 down.
  view_->OnObjectMoveResize = [&](TObject*, int32_t, int32_t, int32_t&, int32_t& dy) { dy = 0; };
  Drag(C(60, 55), C(90, 85));
  EXPECT_EQ(BoxOf(h), (Box{70, 40, 110, 70})) << "only horizontal steps";
}

TEST_F(VectInteractTest, KeepAspectFromTheSavedBoundsOnASideGrip) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  // The ratio comes from this box: a new width of 60 gives 60 * 20 / 40 = 30. The top stays at 20,
  // so the bottom edge moves from 40 to 50 although the mouse did not move vertically.
  const int32_t h = AddBox({20, 20, 60, 40});  // 40 x 20
  view_->GetObjectRecord(h)->KeepAspect = 1;
  view_->SelectObject(h);
  // Grip 7 (middle of the right edge) dragged 20 to the right: width 60, height 30.
  Drag(C(60, 30), C(80, 30));
  EXPECT_EQ(BoxOf(h), (Box{20, 20, 80, 50}));
}

TEST_F(VectInteractTest, MovingInsideTheImageOnlyWhenOutsideMovesAreOff) {
  Make(200, 150);
  view_->ObjectInteract = Oi({oiSelectObjects});
  // With this off, a step that would take the object past the image border is dropped in both
  // directions; the vertical part is not applied on its own.
  view_->AllowOutsideMove = false;
  const int32_t h = AddBox({10, 10, 40, 40});
  view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  view_->SelectObject(h);
  // Two steps: (-8, 2) stays inside; (-7, 3) would leave it and is refused whole.
  Drag(C(20, 20), C(5, 25));
  // After the first step the box starts at (2, 12). The second would put its left edge at 2 - 7 =
  // -5, so the whole step is dropped and y stays at 12.
  EXPECT_EQ(BoxOf(h), (Box{2, 12, 32, 42}));
  view_->AllowOutsideMove = true;
  // The second drag starts at the same point as the first. Pressed too soon it would count as a
  // double click instead of the start of a move.
  win::Sleep(win::GetDoubleClickTime() + 30);  // no double click
  Drag(C(20, 20), C(5, 25));
  // Starts from the box the first drag left, with the full offset of (-15, 5): 2 - 15 = -13 and 12
  // + 5 = 17.
  EXPECT_EQ(BoxOf(h), (Box{-13, 17, 17, 47}));
}

// ---------------------------------------------------------------- hit testing

struct HitCase {
  // Describes one shape and a point, both in bitmap pixels, with the expected distance; -1 stands
  // for a kind that has no shape to measure.
  const char* name;
  uint8_t kind;
  Box box;
  int32_t pen;
  uint8_t brush;  // bsSolid or bsClear
  // Goes to BoxHitInside and makes the inside of an unfilled box count as a hit.
  bool hitInside;
  TPoint at;
  double want;
};

class HitTest : public VectInteractTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(HitTest, DistanceFollowsTheShape) {
  const HitCase& c = GetParam();
  Make();
  view_->BoxHitInside = c.hitInside;
  // Works on a copy of the template that is never added to the view, so the distance is measured
  // without selection, hit limit or other objects taking part.
  TIEVObjectRecord r = *view_->GetObjectRecord(IEV_TEMPLATE);
  r.Kind = c.kind;
  r.X1 = c.box.x1;
  r.Y1 = c.box.y1;
  r.X2 = c.box.x2;
  r.Y2 = c.box.y2;
  r.PenWidth = c.pen;
  r.BrushStyle = c.brush;
  // The tolerance is that of floating point alone, because the straight shapes in the table have
  // exact distances.
  EXPECT_NEAR(view_->ObjectDistance(r, c.at.X, c.at.Y), c.want, 1e-9);
}

// LinePastTheEnd measures to the end point (100, 0): offsets 3 and 4 give 5. A pen of 5 takes off
// 2.5, leaving 7.5, while a pen of 30 would take off 15 of 10 and the result stops at 0. In the
// open box the point (20, 25) is 10 from the left edge and 15 from top and bottom, so 10 is
// expected.
const HitCase kHitCases[] = {
    // Line from (0, 0) to (100, 0): the distance to the segment, less half a wide pen.
    {"LineAbove", ieskLine, {0, 0, 100, 0}, 1, bsClear, false, {50, 10}, 10},
    {"LinePastTheEnd", ieskLine, {0, 0, 100, 0}, 1, bsClear, false, {103, 4}, 5},
    {"LineWidePen", ieskLine, {0, 0, 100, 0}, 5, bsClear, false, {50, 10}, 7.5},
    {"LineWidePenOnIt", ieskLine, {0, 0, 100, 0}, 30, bsClear, false, {50, 10}, 0},
    {"RulerIgnoresThePen", ieskRuler, {0, 0, 100, 0}, 5, bsClear, false, {50, 10}, 10},
    // Box (10, 10)-(50, 40): unfilled, a point inside is as far as the nearest edge.
    {"OpenBoxInside", ieskBox, {10, 10, 50, 40}, 1, bsClear, false, {20, 25}, 10},
    {"OpenBoxHitInside", ieskBox, {10, 10, 50, 40}, 1, bsClear, true, {20, 25}, 0},
    {"FilledBoxInside", ieskBox, {10, 10, 50, 40}, 1, bsSolid, false, {20, 25}, 0},
    {"BoxOutside", ieskBox, {10, 10, 50, 40}, 1, bsClear, false, {60, 25}, 10},
    {"TextIsFilled", ieskText, {10, 10, 50, 40}, 1, bsClear, false, {20, 25}, 0},
    // Ellipse in (0, 0)-(100, 100): centre is 50 from the outline unless filled.
    {"FilledEllipseCentre", ieskEllipse, {0, 0, 100, 100}, 1, bsSolid, false, {50, 50}, 0},
    {"NoShapeKind", ieskNone, {0, 0, 10, 10}, 1, bsClear, false, {5, 5}, -1},
};

INSTANTIATE_TEST_SUITE_P(Shapes, HitTest, ::testing::ValuesIn(kHitCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VectInteractTest, OpenEllipseCentreIsItsRadiusAway) {
  Make();
  TIEVObjectRecord r = *view_->GetObjectRecord(IEV_TEMPLATE);
  r.Kind = ieskEllipse;
  // A circle of radius 50 around (50, 50): the measured point is equally far from the whole
  // outline, so it does not matter which chord is the nearest.
  r.X1 = r.Y1 = 0;
  r.X2 = r.Y2 = 100;
  r.BrushStyle = bsClear;
  // The outline is walked as a polygon of 39 chords through truncated
  // points: their sag and the truncation keep it within 1.5 of the radius.
  EXPECT_NEAR(view_->ObjectDistance(r, 50, 50), 50, 1.5);
  r.BrushStyle = bsSolid;
  EXPECT_EQ(view_->ObjectDistance(r, 50, 50), 0);
}

TEST_F(VectInteractTest, AnglesAndPolylinesMeasureToTheirSegments) {
  Make();
  TIEVObjectRecord a = *view_->GetObjectRecord(IEV_TEMPLATE);
  a.Kind = ieskAngle;
  // The middle point is the vertex, so the arms run from (0, 0) to (50, 0) and from there to (50,
  // 40). Each of the next two checks is nearest to a different arm.
  a.AnglePoints = {TPoint{0, 0}, TPoint{50, 0}, TPoint{50, 40}};
  EXPECT_NEAR(view_->ObjectDistance(a, 25, 6), 6, 1e-9);
  EXPECT_NEAR(view_->ObjectDistance(a, 56, 20), 6, 1e-9);
  // An unset third point leaves one arm.
  a.AnglePoints[2] = {IEV_UNSET_POINT, IEV_UNSET_POINT};
  // With one arm left, the nearest place to (56, 20) is the vertex (50, 0), with offsets 6 and 20.
  EXPECT_NEAR(view_->ObjectDistance(a, 56, 20), std::hypot(6.0, 20.0), 1e-9);

  // A closed filled triangle whose points (0..10) are scaled twice into (20, 20)-(40, 40).
  TIEVObjectRecord p = *view_->GetObjectRecord(IEV_TEMPLATE);
  p.Kind = ieskPolyline;
  p.Points = {{0, 0}, {10, 0}, {0, 10}};
  // The rectangle the raw points are relative to. The record's box is 20 x 20 and this one 10 x
  // 10, so (10, 0) is measured as (40, 20) and (0, 10) as (20, 40).
  p.PointsBox = {0, 0, 10, 10};
  p.X1 = p.Y1 = 20;
  p.X2 = p.Y2 = 40;
  p.Closed = 1;
  p.BrushStyle = bsSolid;
  // (24, 24) is inside the scaled triangle. Unfilled it is 4 from the top and left sides, and the
  // slanted side is farther away.
  EXPECT_EQ(view_->ObjectDistance(p, 24, 24), 0);
  p.BrushStyle = bsClear;
  EXPECT_NEAR(view_->ObjectDistance(p, 24, 24), 4, 0.01);
  // (30, 10) lies 10 above the middle of the top side, which runs from (20, 20) to (40, 20).
  EXPECT_NEAR(view_->ObjectDistance(p, 30, 10), 10, 0.01);
}

struct LimitCase {
  double zoom;
  int32_t clientOffset;  // client pixels below the line
  // Whether the line is expected within the limit at this offset and zoom.
  bool found;
};

class HitLimitTest : public VectInteractTest, public ::testing::WithParamInterface<LimitCase> {};

// ObjectHitLimit 5 is in client pixels: at 200 % that is 2.5 bitmap pixels.
TEST_P(HitLimitTest, TheLimitIsScaledToBitmapPixels) {
  const LimitCase& c = GetParam();
  Make(200, 150, c.zoom);
  view_->ObjectHitLimit = 5;
  // A horizontal line, so an offset straight down is the distance itself.
  AddBox({10, 50, 150, 50}, ieskLine);
  const TPoint on = C(80, 50);
  double d = 0;
  // The offset is added after the conversion to client pixels, so it stays the same number of
  // screen pixels at either zoom.
  const int32_t f = view_->FindObjectAt(on.X, on.Y + c.clientOffset, true, d);
  EXPECT_EQ(f >= 0, c.found) << "distance " << d;
  // Client positions map to whole bitmap pixels, which is why the distance is compared within 1: 4
  // client pixels at 200 % are 2 bitmap pixels.
  if (c.found) EXPECT_NEAR(d, std::floor(c.clientOffset * 100 / c.zoom), 1);
}

// At 100 % the limit includes 5 itself and excludes 6. At 200 % 4 client pixels are 2 and pass the
// limit of 2.5, while 6 are 3 and do not.
INSTANTIATE_TEST_SUITE_P(Zooms, HitLimitTest,
                         ::testing::Values(LimitCase{100, 5, true}, LimitCase{100, 6, false},
                                           LimitCase{200, 4, true}, LimitCase{200, 6, false}));

TEST_F(VectInteractTest, TheTopmostObjectWinsATie) {
  Make();
  AddBox({10, 10, 60, 60});
  AddBox({30, 30, 80, 80});
  for (int32_t h : {0, 1}) view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  // Starts at a value no hit gives, so the 0 checked below must have been written by the search.
  double d = -1;
  // (40, 40) is inside both filled boxes, so both are at distance 0 and the later one has to win.
  const TPoint p = C(40, 40);
  EXPECT_EQ(view_->FindObjectAt(p.X, p.Y, true, d), 1);
  EXPECT_EQ(d, 0);
  // FindObjectAt, called with true, passes over objects that cannot be selected and reaches the
  // one below. FindAnyObjectAt ignores that flag, as the next two checks show.
  view_->GetObjectRecord(1)->Flags &= uint8_t(~ievfSelectable);
  EXPECT_EQ(view_->FindObjectAt(p.X, p.Y, true, d), 0) << "unselectable skipped";
  EXPECT_EQ(view_->FindAnyObjectAt(p.X, p.Y, d), 1);
  // Object 1 is now invisible as well, and even the search that ignores the selectable flag falls
  // through to object 0.
  view_->GetObjectRecord(1)->Flags &= uint8_t(~ievfVisible);
  EXPECT_EQ(view_->FindAnyObjectAt(p.X, p.Y, d), 0) << "invisible skipped";
}

// Builds its own view because Make would fill in an image. Without one there is nothing to place
// objects on, and the creation modes must not add a record or report a change.
TEST_F(VectInteractTest, AClickOnAnEmptyViewFindsAndChangesNothing) {
  TForm* form = MakeForm(Rect(0, 0, 200, 200), clBlack);
  view_ = new TTestVect(form);
  view_->SetBounds(0, 0, 200, 200);
  view_->SetParent(form);
  form->Show();
  Pump();
  int changes = 0;
  view_->OnVectorialChanged = [&](TObject*) { ++changes; };
  // The click and the drag follow each other without a pause at the same point, so a press that
  // arrives as a double click may be among what the view has to handle here.
  for (auto modes : {Oi({oiPutBox}), Oi({oiSelectObjects}), Oi({oiPutPolyline}), Oi({oiPutAngle})}) {
    view_->ObjectInteract = modes;
    ClickAt({50, 50});
    Drag({50, 50}, {90, 90});
  }
  EXPECT_EQ(view_->ObjectsCount(), 0);
  EXPECT_EQ(changes, 0);
  double d = 0;
  // When nothing is found the result is IEV_ALL_OBJECTS and not IEV_NO_OBJECT, which is what
  // GripAt returns. Callers must compare with the constant of the function they called.
  EXPECT_EQ(view_->FindObjectAt(50, 50, false, d), IEV_ALL_OBJECTS);
}

// ---------------------------------------------------------------- grips and cursors

struct GripCase {
  // One mouse position over the selected object, with the grip and cursor it must give. Grip 0
  // means that no grip is there.
  uint8_t kind;
  TPoint at;  // bitmap point
  int32_t grip;
  TCursor cursor;
};

class GripTest : public VectInteractTest, public ::testing::WithParamInterface<GripCase> {};

// A selected object at (40, 40)-(100, 80) and the mouse over one point.
TEST_P(GripTest, GripAndItsCursor) {
  const GripCase& c = GetParam();
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  const int32_t h = AddBox({40, 40, 100, 80}, c.kind);
  view_->SelectObject(h);
  const TPoint p = C(c.at.X, c.at.Y);
  // Starts at -1, so an expected grip of 0 must have been written by the call.
  int32_t grip = -1;
  const int32_t i = view_->GripAt(p.X, p.Y, grip);
  EXPECT_EQ(grip, c.grip);
  EXPECT_EQ(i, c.grip ? 0 : IEV_NO_OBJECT);
  EXPECT_EQ(TVovidErVect::GripCursor(c.grip), c.grip ? c.cursor : 0);
  MoveTo(p);
  // The cursor is checked just where a grip is hit; elsewhere it depends on more than the grip.
  if (c.grip) EXPECT_EQ(view_->Cursor(), c.cursor);
}

// On a box 1, 2, 4 and 5 are the corners upper left, lower right, upper right and lower left; 6 to
// 9 are the middles of the left, right, top and bottom sides. Points 2 pixels off, such as (102,
// 60), still count. An edge away from these, such as (55, 40), gives the move grip 3. (70, 60) is
// inside the open box and gives nothing, but lies on the line from (40, 40) to (100, 80).
INSTANTIATE_TEST_SUITE_P(
    Grips, GripTest,
    ::testing::Values(GripCase{ieskBox, {40, 40}, 1, crIEMoveNWSE}, GripCase{ieskBox, {100, 80}, 2, crIEMoveNWSE},
                      GripCase{ieskBox, {40, 60}, 6, crIEMoveWE}, GripCase{ieskBox, {102, 60}, 7, crIEMoveWE},
                      GripCase{ieskBox, {70, 40}, 8, crIEMoveNS}, GripCase{ieskBox, {70, 78}, 9, crIEMoveNS},
                      GripCase{ieskBox, {100, 40}, 4, crIEMoveNESW}, GripCase{ieskBox, {40, 80}, 5, crIEMoveNESW},
                      GripCase{ieskBox, {55, 40}, 3, crIEMoveAll}, GripCase{ieskBox, {70, 60}, 0, 0},
                      // A line has no box grips: its "corner" (X2, Y1) is nothing.
                      GripCase{ieskLine, {100, 40}, 0, 0}, GripCase{ieskLine, {70, 60}, 3, crIEMoveAll}));

TEST_F(VectInteractTest, AnObjectThatIsNotResizableOffersOnlyTheMoveGrip) {
  Make();
  const int32_t h = AddBox({40, 40, 100, 80});
  view_->GetObjectRecord(h)->Flags &= uint8_t(~ievfResizable);
  view_->SelectObject(h);
  int32_t grip = 0;
  // On a resizable box this corner is grip 1. Without the flag the point still lies on the
  // outline, so the move grip takes over.
  const TPoint p = C(40, 40);
  view_->GripAt(p.X, p.Y, grip);
  EXPECT_EQ(grip, 3);
}

TEST_F(VectInteractTest, AngleGripsAreItsThreePoints) {
  Make();
  TIEVObjectRecord a = *view_->GetObjectRecord(IEV_TEMPLATE);
  a.Kind = ieskAngle;
  a.AnglePoints = {TPoint{20, 20}, TPoint{60, 60}, TPoint{120, 40}};
  // The test works out the box itself before adding the record, so that the corners agree with the
  // three points.
  const TRect b = IEVAngleBounds(a.AnglePoints);
  a.X1 = b.Left, a.Y1 = b.Top, a.X2 = b.Right, a.Y2 = b.Bottom;
  const int32_t h = view_->AddObjectCopy(a);
  view_->SelectObject(h);
  // The grips 10, 11 and 12 follow the order of the points, so 11 is the vertex.
  for (auto [pt, want] : {std::pair{TPoint{20, 20}, 10}, {TPoint{60, 60}, 11}, {TPoint{120, 40}, 12}}) {
    int32_t grip = 0;
    const TPoint p = C(pt.X, pt.Y);
    view_->GripAt(p.X, p.Y, grip);
    EXPECT_EQ(grip, want);
  }
}

// The half width is 120 - 60 = 60 and the half height |40 - 60| = 20, which gives (0, 40)-(120,
// 80). The box does not have to contain both arm ends: (20, 20) lies above it.
TEST(IEVAngleBoundsTest, CentredOnTheVertexReachingTheLargerArmEnd) {
  // Vertex (60, 60); the larger x of the arm ends is 120, the larger y 40.
  EXPECT_EQ(IEVAngleBounds({TPoint{20, 20}, TPoint{60, 60}, TPoint{120, 40}}), (TRect{0, 40, 120, 80}));
  // With all points equal both half sizes are 0 and the box shrinks to the vertex.
  EXPECT_EQ(IEVAngleBounds({TPoint{0, 0}, TPoint{0, 0}, TPoint{0, 0}}), (TRect{0, 0, 0, 0}));
}

// ---------------------------------------------------------------- polylines and angles

TEST_F(VectInteractTest, PolylineByClicksEndsOnADoubleClick) {
  Make();
  view_->ObjectInteract = Oi({oiPutPolyline});
  // The pause keeps each of the first clicks a single one, which adds a point and leaves the
  // polyline open.
  SlowClick(C(20, 20));
  SlowClick(C(80, 20));
  // The first click of the pair adds the third point; the second ends the polyline without adding
  // the point again.
  ClickAt(C(80, 70));
  ClickAt(C(80, 70));  // the double click
  ASSERT_EQ(view_->ObjectsCount(), 1);
  const TIEVObjectRecord* r = view_->GetObjectRecord(0);
  EXPECT_EQ(r->Kind, ieskPolyline);
  const std::vector<TPoint> want{{20, 20}, {80, 20}, {80, 70}};
  EXPECT_EQ(r->Points, want);
  EXPECT_EQ(BoxOf(0), (Box{20, 20, 80, 70}));
  EXPECT_EQ(view_->CreatingKind(), 0);
  EXPECT_EQ(Selection(), std::vector<int32_t>{0});
  // Counted over the whole gesture: the event comes once per polyline and not once per point.
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "new 0"), 1);
}

TEST_F(VectInteractTest, FreehandPolylineFollowsTheHeldButton) {
  Make();
  view_->ObjectInteract = Oi({oiPutPolyline});
  view_->PolylineEndMode = 2;
  Down(C(10, 10));
  // The press gives the first point and the five moves one each, (20, 15) to (60, 35), which makes
  // six. The release comes where the last move ended and adds none.
  for (int i = 1; i <= 5; ++i) MoveTo(C(10 + 10 * i, 10 + 5 * i));
  Up(C(60, 35));
  ASSERT_EQ(view_->ObjectsCount(), 1);
  EXPECT_EQ(view_->GetObjectRecord(0)->PointCount(), 6);
  EXPECT_EQ(view_->CreatingKind(), 0) << "release ends it with end mode 2";
  EXPECT_EQ(BoxOf(0), (Box{10, 10, 60, 35}));
}

TEST_F(VectInteractTest, AFreehandPolylineStopsGrowingAtItsLimit) {
  Make();
  TIEVObjectRecord t = *view_->GetObjectRecord(IEV_TEMPLATE);
  t.Kind = ieskPolyline;
  const int32_t h = view_->AddObjectCopy(t);
  // Ten more points than allowed. The coordinates run along rows of 1000, so no two points in a
  // row are equal and none is dropped as a repeat; the limit alone stops the growth.
  for (int32_t i = 0; i < TVovidErVect::IEVMaxPolylinePoints + 10; ++i) view_->AddPolylinePoint(h, i % 1000, i / 1000);
  EXPECT_EQ(view_->GetObjectRecord(h)->PointCount(), TVovidErVect::IEVMaxPolylinePoints);
  // The same point twice in a row is taken once.
  const int32_t g = view_->AddObjectCopy(t);
  view_->AddPolylinePoint(g, 5, 5);
  view_->AddPolylinePoint(g, 5, 5);
  EXPECT_EQ(view_->GetObjectRecord(g)->PointCount(), 1);
}

// A polyline, one click on it with or without Ctrl, and the points that must be left.
struct PointEditCase {
  const char* name;
  std::vector<TPoint> points;
  bool ctrl;
  TPoint at;  // bitmap point clicked
  std::vector<TPoint> want;
};

class PointEditTest : public VectInteractTest, public ::testing::WithParamInterface<PointEditCase> {};

TEST_P(PointEditTest, ClickOnAPointOrASegment) {
  const PointEditCase& c = GetParam();
  Make();
  view_->ObjectInteract = Oi({oiEditPolyline});
  TIEVObjectRecord t = *view_->GetObjectRecord(IEV_TEMPLATE);
  t.Kind = ieskPolyline;
  // Starts without points, so that the record holds exactly those added below.
  t.Points.clear();
  const int32_t h = view_->AddObjectCopy(t);
  // Added through the view instead of being written into the record, so that the box is kept in
  // step with the points.
  for (const TPoint& p : c.points) view_->AddPolylinePoint(h, p.X, p.Y);
  view_->SelectObject(h);
  if (c.ctrl) Hold(win::VK_LCONTROL);
  ClickAt(C(c.at.X, c.at.Y));
  if (c.ctrl) Let(win::VK_LCONTROL);
  EXPECT_EQ(view_->GetObjectRecord(h)->Points, c.want);
}

// Deleting needs at least three points, so that two are left to form a line. A click on a segment
// puts the new point between its two ends: (50, 20) is on the first segment and becomes the second
// point.
const PointEditCase kPointEditCases[] = {
    {"CtrlClickDeletesFromThree", {{20, 20}, {80, 20}, {80, 80}}, true, {80, 20}, {{20, 20}, {80, 80}}},
    {"CtrlClickKeepsTwo", {{20, 20}, {80, 20}}, true, {80, 20}, {{20, 20}, {80, 20}}},
    {"PlainClickOnAPointKeepsIt", {{20, 20}, {80, 20}, {80, 80}}, false, {80, 20}, {{20, 20}, {80, 20}, {80, 80}}},
    {"ClickOnASegmentInserts", {{20, 20}, {80, 20}, {80, 80}}, false, {50, 20},
     {{20, 20}, {50, 20}, {80, 20}, {80, 80}}},
};

INSTANTIATE_TEST_SUITE_P(Points, PointEditTest, ::testing::ValuesIn(kPointEditCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(VectInteractTest, DraggingAPolylinePointMovesItAndTheBox) {
  Make();
  view_->ObjectInteract = Oi({oiEditPolyline});
  TIEVObjectRecord t = *view_->GetObjectRecord(IEV_TEMPLATE);
  t.Kind = ieskPolyline;
  const int32_t h = view_->AddObjectCopy(t);
  for (TPoint p : {TPoint{20, 20}, TPoint{80, 20}, TPoint{80, 80}}) view_->AddPolylinePoint(h, p.X, p.Y);
  view_->SelectObject(h);
  Drag(C(80, 80), C(100, 110));
  // The box grows from (20, 20)-(80, 80) to (20, 20)-(100, 110), but the two other points must
  // stay where they were and not be stretched along with it.
  const std::vector<TPoint> want{{20, 20}, {80, 20}, {100, 110}};
  EXPECT_EQ(view_->GetObjectRecord(h)->Points, want);
  EXPECT_EQ(BoxOf(h), (Box{20, 20, 100, 110}));
}

TEST_F(VectInteractTest, AngleTakesThreeClicksAndADoubleClickAddsNothing) {
  Make();
  view_->ObjectInteract = Oi({oiPutAngle});
  SlowClick(C(20, 20));
  EXPECT_EQ(view_->CreatingKind(), ieskAngle);
  // The second click comes twice fast: one point only.
  ClickAt(C(60, 60));
  ClickAt(C(60, 60));
  EXPECT_EQ(view_->CreatingKind(), ieskAngle) << "the double click did not end it";
  // The third point needs a press that is a single click; right after the pair above it could be
  // taken as part of it.
  win::Sleep(win::GetDoubleClickTime() + 30);
  ClickAt(C(120, 40));
  ClickAt(C(120, 40));  // a double click on the last point must not start or end anything
  ASSERT_EQ(view_->ObjectsCount(), 1);
  const TIEVObjectRecord* a = view_->GetObjectRecord(0);
  EXPECT_EQ(a->AnglePoints[0], (TPoint{20, 20}));
  EXPECT_EQ(a->AnglePoints[1], (TPoint{60, 60}));
  EXPECT_EQ(a->AnglePoints[2], (TPoint{120, 40}));
  // The same points as in IEVAngleBoundsTest: the finished angle is stored with the box that is
  // centred on its vertex.
  EXPECT_EQ(BoxOf(0), (Box{0, 40, 120, 80}));
  EXPECT_EQ(view_->CreatingKind(), 0);
  EXPECT_EQ(std::count(events_.begin(), events_.end(), "new 0"), 1);
}

// ---------------------------------------------------------------- handlers that delete

TEST_F(VectInteractTest, AnObjectDeletedByAHandlerEndsTheInteraction) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  const int32_t h = AddBox({40, 40, 80, 80});
  view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  view_->SelectObject(h);
  int calls = 0;
  // Deletes the object from within the call that reports its move, while the view is in the middle
  // of the drag.
  view_->OnObjectMoveResize = [&](TObject*, int32_t obj, int32_t, int32_t&, int32_t&) {
    ++calls;
    view_->RemoveObject(obj);
  };
  Drag(C(60, 60), C(90, 90));
  // The drag sends two moves but the handler runs once, so the view must have dropped the drag
  // when the object went away, not at the release.
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(view_->ObjectsCount(), 0);
  EXPECT_EQ(view_->DraggingGrip(), 0);
  EXPECT_TRUE(Selection().empty());
}

TEST_F(VectInteractTest, APolylineDeletedWhileBeingCreatedEndsItsCreation) {
  Make();
  view_->ObjectInteract = Oi({oiPutPolyline});
  SlowClick(C(20, 20));
  ASSERT_EQ(view_->CreatingKind(), ieskPolyline);
  // Handle 0 is the polyline started by the click above, which is still waiting for its next
  // point.
  view_->RemoveObject(0);
  EXPECT_EQ(view_->CreatingKind(), 0);
  SlowClick(C(50, 50));  // starts a new one instead of adding to a freed record
  ASSERT_EQ(view_->ObjectsCount(), 1);
  // Goes through GetObjectAt because the position in the list is known to be 0, while the handle
  // after a removal need not be.
  EXPECT_EQ(view_->GetObjectRecord(view_->GetObjectAt(0))->PointCount(), 1);
}

TEST_F(VectInteractTest, ANewObjectDeletedByItsHandlerIsNotSelected) {
  Make();
  view_->ObjectInteract = Oi({oiPutBox});
  // Takes the place of the logging handler and removes the object before the view gets to select
  // it.
  view_->OnNewObject = [&](TObject*, int32_t h) { view_->RemoveObject(h); };
  Drag(C(20, 20), C(60, 60));
  EXPECT_EQ(view_->ObjectsCount(), 0);
  EXPECT_TRUE(Selection().empty());
}

// ---------------------------------------------------------------- far outside

TEST_F(VectInteractTest, CoordinatesFarOutsideAreClampedBeforeAnyArithmetic) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  const int32_t h = AddBox({40, 40, 80, 80});
  view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  view_->SelectObject(h);
  view_->ObjectHitLimit = 5;
  double d = 0;
  // No object is within the limit of 5 at such a distance. Without clamping, differences between
  // these extremes would overflow a 32 bit integer.
  EXPECT_EQ(view_->FindObjectAt(INT_MAX, INT_MIN, true, d), IEV_ALL_OBJECTS);
  int32_t grip = 0;
  EXPECT_EQ(view_->GripAt(INT_MIN, INT_MAX, grip), IEV_NO_OBJECT);
  // A real press, so the view has the drag under way before the handlers are called directly with
  // values no message can carry.
  Down(C(60, 60));
  view_->MouseMove({ssLeft}, INT_MAX, INT_MAX);
  view_->MouseMove({ssLeft}, INT_MIN, INT_MIN);
  view_->MouseUp(mbLeft, {}, INT_MIN, INT_MIN);
  // Releases the button on the display as well, since the direct call to MouseUp did not reach it.
  Up(C(60, 60));
  // The box moved by a bounded amount and kept its size.
  const Box b = BoxOf(h);
  EXPECT_EQ(b.x2 - b.x1, 40);
  EXPECT_EQ(b.y2 - b.y1, 40);
  // Widened to 64 bits before taking the absolute value, which is undefined for INT_MIN in 32
  // bits.
  EXPECT_LE(std::abs(int64_t(b.x1)), int64_t(TVovidErVect::IEVMouseLimit) * 2);
}

// ---------------------------------------------------------------- modes and undo

TEST_F(VectInteractTest, SettingAViewInteractionKeepsOnlyTheMeasuresAndDragOnly) {
  Make();
  view_->ObjectInteract = Oi({oiPutBox, oiSelectObjects, oiMeasureArea, oiMeasureLength, oiDragOnly});
  // A view interaction such as zooming uses the same mouse button, so the modes that create and
  // select are taken out. The two measures and oiDragOnly can stay beside it.
  view_->SetMouseInteract(IEMI(miZoom));
  EXPECT_EQ(view_->ObjectInteract, Oi({oiMeasureArea, oiMeasureLength, oiDragOnly}));
  view_->ObjectInteract = Oi({oiPutBox});
  // With 0 there is no view interaction that could compete for the mouse, so oiPutBox must
  // survive.
  view_->SetMouseInteract(0);
  EXPECT_EQ(view_->ObjectInteract, Oi({oiPutBox})) << "an empty view interaction leaves the object modes";
}

TEST_F(VectInteractTest, AnInteractionThatChangesNothingLeavesNoSnapshot) {
  Make();
  view_->SetObjAutoUndo(true);
  view_->SetObjUndoLimit(10);
  view_->ObjectInteract = Oi({oiSelectObjects});
  AddBox({40, 40, 80, 80});
  SlowClick(C(150, 120));
  // The count of 0 also shows that adding the box from code took no snapshot.
  EXPECT_EQ(view_->ObjUndoCount(), 0) << "a click on empty space changes nothing";
  view_->ObjectInteract = Oi({oiPutBox});
  Drag(C(10, 10), C(30, 30));
  // Exactly one for the whole drag, although it consists of a press, several moves and a release.
  ASSERT_EQ(view_->ObjUndoCount(), 1);
  // The snapshot holds the state before: one object.
  TMemoryStream* s = view_->ObjUndoAt(0);
  // Loading reads from the current position, so the stream is rewound first.
  s->SetPosition(0);
  // A separate view, so the snapshot can be read back without replacing the objects of view_.
  auto probe = vecttest::VectTest::NewView();
  ASSERT_TRUE(probe->LoadObjectsFromStream(*s));
  EXPECT_EQ(probe->ObjectsCount(), 1);
}

// ---------------------------------------------------------------- extension objects

class TRecordingExtension : public TIEVExtensionObject {
public:
  explicit TRecordingExtension(std::vector<std::string>* log) : log_(log) {}
  void SaveToStream(TStream&) override {}
  void LoadFromStream(TStream&) override {}
  // The clone writes to the same log, so calls are recorded whichever copy the view keeps.
  std::unique_ptr<TIEVExtensionObject> Clone() override { return std::make_unique<TRecordingExtension>(log_); }
  void MouseDown(TMouseButton, TShiftState, int32_t, int32_t) override { log_->push_back("down"); }
  void MouseUp(TMouseButton, TShiftState, int32_t, int32_t) override { log_->push_back("up"); }
  void MouseMove(TShiftState, int32_t, int32_t) override {
    // Successive moves count as one entry, because their number depends on how the pointer was
    // driven.
    if (log_->empty() || log_->back() != "move") log_->push_back("move");
  }
  void MouseEnter() override { log_->push_back("enter"); }
  void MouseLeave() override { log_->push_back("leave"); }
  void KeyDown(win::WORD& key, TShiftState) override { log_->push_back("key " + std::to_string(key)); }
  std::string ClassName() const override { return "TRecordingExtension"; }

private:
  std::vector<std::string>* log_;
};

TEST_F(VectInteractTest, ExtensionObjectsGetTheMouseAndTheKeys) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  std::vector<std::string> log;
  const int32_t h = AddBox({40, 40, 80, 80}, ieskExtension);
  // The record owns the extension. It is attached after AddBox, as that helper fills in just the
  // box and the kind.
  view_->GetObjectRecord(h)->Extension.Ptr = std::make_unique<TRecordingExtension>(&log);
  // Starts outside the object, so that the next move crosses its border and gives an enter.
  MoveTo(C(150, 120));
  MoveTo(C(60, 60));
  MoveTo(C(62, 60));
  ClickAt(C(61, 60));
  MoveTo(C(150, 120));
  const std::vector<std::string> want{"enter", "move", "down", "up", "leave"};
  // Folds neighbouring equal entries, so the comparison checks the order of the calls and not how
  // often one was repeated.
  std::vector<std::string> seen;
  for (const std::string& e : log)
    if (seen.empty() || seen.back() != e) seen.push_back(e);
  EXPECT_EQ(seen, want);
  ASSERT_EQ(Selection(), std::vector<int32_t>{h});
  log.clear();
  // The click above selected the object, and the key goes to the selected extension. 65 is the
  // code of A.
  Press('A');
  EXPECT_EQ(log, std::vector<std::string>{"key 65"});
}

}  // namespace

namespace {

TEST_F(VectInteractTest, ANewTextOpensItsEditorUnlessEditNewTextIsOff) {
  Make();
  view_->ObjectInteract = Oi({oiPutText});
  Drag(C(20, 20), C(90, 40));
  ASSERT_EQ(view_->ObjectsCount(), 1);
  EXPECT_EQ(view_->EditedObject(), 0);
  // Compared with a new box, the closing "changed" is absent while the editor is open.
  EXPECT_EQ(events_, (std::vector<std::string>{"changed", "new 0"})) << "the editor takes the place of the change";
  // Escape closes it.
  Press(win::VK_ESCAPE);
  EXPECT_EQ(view_->EditedObject(), -1);
  // F2 opens the first selected text again.
  Press(win::VK_F2);
  // The text is still there after Escape, so closing the editor does not remove the new object.
  EXPECT_EQ(view_->EditedObject(), 0);
  Press(win::VK_ESCAPE);
  view_->EditNewText = false;
  events_.clear();
  win::Sleep(win::GetDoubleClickTime() + 30);
  Drag(C(20, 60), C(90, 80));
  EXPECT_EQ(view_->EditedObject(), -1);
  // Without the editor the sequence is the same as for a box, with the closing "changed" back.
  EXPECT_EQ(events_, (std::vector<std::string>{"changed", "new 1", "changed"}));
}

TEST_F(VectInteractTest, ADoubleClickInsideATextSelectsItAloneAndEditsIt) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  view_->ObjectHitLimit = 5;
  const int32_t box = AddBox({100, 20, 130, 50});
  const int32_t text = AddBox({20, 20, 80, 40}, ieskText);
  // The other object is selected first, so the double click has to take it out of the selection
  // for the text to be alone.
  view_->SelectObject(box);
  std::vector<int32_t> dbl;
  view_->OnObjectDblClick = [&](TObject*, int32_t h) { dbl.push_back(h); };
  events_.clear();
  // No pause between the two clicks, which is what makes them a double click.
  ClickAt(C(40, 30));
  ClickAt(C(40, 30));
  EXPECT_EQ(dbl, std::vector<int32_t>{text});
  EXPECT_EQ(Selection(), std::vector<int32_t>{text});
  EXPECT_EQ(view_->EditedObject(), text);
  // Searched for and not compared as a whole list, because just the deselection of the box matters
  // here.
  EXPECT_NE(std::find(events_.begin(), events_.end(), "deselect " + std::to_string(box)), events_.end());
}

TEST_F(VectInteractTest, ABitmapKeepsThePicturesAspectWhileDragged) {
  Make();
  view_->ObjectInteract = Oi({oiPutBitmap});
  view_->GetObjectRecord(IEV_TEMPLATE)->KeepAspect = 1;
  TIEBitmap* pic = view_->GetSharedBitmap(view_->GetObjectRecord(IEV_TEMPLATE)->BitmapIndex);
  ASSERT_NE(pic, nullptr);
  auto wide = vecttest::Picture(40, 20, 7);
  // Gives the template a 40 x 20 picture, so the ratio that counts is known and differs from that
  // of the drag.
  view_->SetObjBitmap(IEV_TEMPLATE, wide.get());
  // The drag is 80 wide and 70 high. The width is taken from it, the height from the picture, so
  // the release at y = 90 does not show in the box.
  Drag(C(20, 20), C(100, 90));
  ASSERT_EQ(view_->ObjectsCount(), 1);
  // Height = 20 / 40 of the width, truncated: 80 wide, 40 high.
  EXPECT_EQ(BoxOf(0), (Box{20, 20, 100, 60}));
  EXPECT_EQ(view_->GetObjectRecord(0)->Kind, ieskBitmap);
}

TEST_F(VectInteractTest, CtrlSnapsADraggedLineToTheNearestOf45Degrees) {
  Make();
  view_->ObjectInteract = Oi({oiPutLine});
  Hold(win::VK_LCONTROL);
  // The offsets are 70 and 4, an angle of about 3 degrees, so the nearest direction is horizontal.
  // A box with the same gesture would get equal offsets instead and end at (90, 90).
  Drag(C(20, 20), C(90, 24));
  Let(win::VK_LCONTROL);
  ASSERT_EQ(view_->ObjectsCount(), 1);
  const Box b = BoxOf(0);
  EXPECT_EQ(b.y2, 20) << "nearly horizontal becomes horizontal";
  EXPECT_EQ(b.x1, 20);
}

TEST_F(VectInteractTest, ClickAndOverEventsNameTheNearestObject) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  // Limits click and hover to 3 client pixels; without a limit the far point (150, 120) would name
  // the box too.
  view_->ObjectHitLimit = 3;
  const int32_t h = AddBox({40, 40, 80, 80});
  view_->GetObjectRecord(h)->BrushStyle = bsSolid;
  std::vector<int32_t> clicks, overs;
  view_->OnObjectClick = [&](TObject*, int32_t o) { clicks.push_back(o); };
  view_->OnObjectOver = [&](TObject*, int32_t o) { overs.push_back(o); };
  MoveTo(C(150, 120));
  EXPECT_TRUE(overs.empty());
  MoveTo(C(60, 60));
  EXPECT_EQ(overs, std::vector<int32_t>{h});
  EXPECT_EQ(view_->ObjectUnderMouse(), h);
  ClickAt(C(60, 60));
  EXPECT_EQ(clicks, std::vector<int32_t>{h});
  // Keeps the next click from being joined to the one before it.
  win::Sleep(win::GetDoubleClickTime() + 30);
  ClickAt(C(150, 120));
  EXPECT_EQ(clicks.size(), 1u) << "nothing within the limit";
}

TEST_F(VectInteractTest, PolylineEditingCursorsShowPointSegmentAndDelete) {
  Make();
  view_->ObjectInteract = Oi({oiEditPolyline});
  TIEVObjectRecord t = *view_->GetObjectRecord(IEV_TEMPLATE);
  t.Kind = ieskPolyline;
  const int32_t h = view_->AddObjectCopy(t);
  for (TPoint p : {TPoint{20, 20}, TPoint{80, 20}, TPoint{80, 80}}) view_->AddPolylinePoint(h, p.X, p.Y);
  view_->SelectObject(h);
  // One pixel beside the point still counts as being on it, so the cursor for moving a point is
  // shown.
  MoveTo(C(80, 21));
  EXPECT_EQ(view_->Cursor(), crIEMoveAll);
  Hold(win::VK_LCONTROL);
  // Another move after Ctrl goes down, so that the view chooses the cursor again with the key
  // held.
  MoveTo(C(81, 20));
  EXPECT_EQ(view_->Cursor(), crIECrossSub);
  Let(win::VK_LCONTROL);
  MoveTo(C(50, 20));
  EXPECT_EQ(view_->Cursor(), crIECrossAdd);
  // A segment has the index of the point it starts from: 0 runs from (20, 20) to (80, 20), 1 from
  // there to (80, 80).
  EXPECT_EQ(view_->PolylineSegmentAt(C(50, 20).X, C(50, 20).Y), 0);
  EXPECT_EQ(view_->PolylineSegmentAt(C(80, 50).X, C(80, 50).Y), 1);
  // (50, 50) lies on the straight line from the last point (80, 80) back to the first (20, 20),
  // which is a segment just when Closed is set; it then has index 2.
  EXPECT_EQ(view_->PolylineSegmentAt(C(50, 50).X, C(50, 50).Y), -1) << "the closing segment only when closed";
  view_->GetObjectRecord(h)->Closed = 1;
  EXPECT_EQ(view_->PolylineSegmentAt(C(50, 50).X, C(50, 50).Y), 2);
}

}  // namespace

namespace {

TEST_F(VectInteractTest, ReleasingOutsideTheWindowEndsTheBoxAtTheImageEdge) {
  Make(200, 150, 100);
  view_->ObjectInteract = Oi({oiPutBox});
  Down(C(20, 20));
  MoveTo({300, 250});
  // The form is 400 x 300, so the moves and the release must still reach the view when the pointer
  // has left it.
  MoveTo({520, 410});  // past the window's right and bottom
  Up({520, 410});
  ASSERT_EQ(view_->ObjectsCount(), 1);
  // The last pixel of a 200 x 150 image is (199, 149), so the clamped corner is one less than the
  // size in each direction.
  EXPECT_EQ(BoxOf(0), (Box{20, 20, 199, 149})) << "the drag is clamped into the image";
  EXPECT_EQ(view_->CreatingKind(), 0);
}

TEST_F(VectInteractTest, DraggingAnAnglesVertexMovesItAndItsBox) {
  Make();
  view_->ObjectInteract = Oi({oiSelectObjects});
  TIEVObjectRecord a = *view_->GetObjectRecord(IEV_TEMPLATE);
  a.Kind = ieskAngle;
  a.AnglePoints = {TPoint{20, 20}, TPoint{60, 60}, TPoint{120, 40}};
  const int32_t h = view_->AddObjectCopy(a);
  view_->SelectObject(h);
  std::vector<int32_t> grips;
  view_->OnObjectMoveResize = [&](TObject*, int32_t, int32_t grip, int32_t&, int32_t&) { grips.push_back(grip); };
  Drag(C(60, 60), C(70, 90));
  ASSERT_FALSE(grips.empty());
  // Grip 11 is the vertex. The first step is enough to show which grip the press took hold of.
  EXPECT_EQ(grips[0], 11);
  const TIEVObjectRecord* r = view_->GetObjectRecord(h);
  EXPECT_EQ(r->AnglePoints[1], (TPoint{70, 90}));
  EXPECT_EQ(r->AnglePoints[0], (TPoint{20, 20}));
  // Centred on (70, 90), reaching x 120 and y 40: half sizes 50 and 50.
  EXPECT_EQ(BoxOf(h), (Box{20, 40, 120, 140}));
}

TEST_F(VectInteractTest, ScrollingDuringADragShiftsBothEndsOfTheDrag) {
  Make();
  view_->ObjectInteract = Oi({oiPutBox});
  Down(C(20, 20));
  MoveTo(C(60, 60));
  const TPoint s = view_->DragStart(), c = view_->DragCurrent();
  // The content moves under a resting pointer, so both stored client points are shifted by the
  // opposite of the scroll: 5 less in x, 7 more in y.
  view_->ShiftMouseAnchors(5, -7);
  EXPECT_EQ(view_->DragStart(), (TPoint{s.X - 5, s.Y + 7}));
  EXPECT_EQ(view_->DragCurrent(), (TPoint{c.X - 5, c.Y + 7}));
  // Ends the drag, so the button is not left pressed on the display when the test is over.
  Up(C(60, 60));
}

}  // namespace
