// The control core: alignment, anchors, mouse routing to windowed and
// graphic controls, tab order, painting, and controls freed by their own
// handlers.
#include "tests/platform/vcl/controls_test.h"

#include <cmath>

#include "platform/vcl/controls.h"
#include "tests/support/scoped_env.h"

namespace vcltest {
namespace {

// A windowless control painted by its parent.
class TGraphicProbe : public TGraphicControl {
  DX_COMPONENT_CLASS(TGraphicProbe, TGraphicControl)
public:
  explicit TGraphicProbe(TComponent* owner) : TGraphicControl(owner) {}
  // At clNone, the default, Paint leaves the control's area untouched, so tests that care only
  // about the mouse need no colour.
  TColor Fill = clNone;

protected:
  void Paint() override {
    if (Fill == clNone) return;
    Canvas()->Brush()->SetColor(Fill);
    // ClientRect is in the control's own coordinates, starting at (0, 0). The painting tests check
    // that the fill still lands at the control's place on the form.
    Canvas()->FillRect(ClientRect());
  }
};

// ---------------------------------------------------------------- alignment
struct DockSizes {
  // The size the form is given after it is shown. A form from MakeForm has no border, so this is
  // its client size as well.
  int W, H;
};

class AlignTest : public VclTest, public ::testing::WithParamInterface<DockSizes> {};

// Docks five controls, resizes the shown form and works out each rectangle from the new size. At
// 400 x 300 the top is (0, 0, 400, 20), the bottom (0, 270, 400, 300), the left (0, 20, 40, 270),
// the right (350, 20, 400, 270), and the client keeps (40, 20, 350, 270).
TEST_P(AlignTest, FourDockedPanelsAndAClientShareTheParentInTheFrameworksOrder) {
  TForm* f = MakeForm({100, 100, 500, 400});
  // Made in an order unlike the docking order: the order of alignment must not depend on it.
  auto* client = Add<TProbe>(f, {0, 0, 10, 10});
  auto* right = Add<TProbe>(f, {0, 0, 50, 10});
  auto* bottom = Add<TProbe>(f, {0, 0, 10, 30});
  auto* left = Add<TProbe>(f, {0, 0, 40, 10});
  auto* top = Add<TProbe>(f, {0, 0, 10, 20});
  // The client is aligned first, while nothing else is docked, so it has to shrink again with each
  // later SetAlign.
  client->SetAlign(alClient);
  right->SetAlign(alRight);
  bottom->SetAlign(alBottom);
  left->SetAlign(alLeft);
  top->SetAlign(alTop);
  f->Show();
  Pump();

  const DockSizes s = GetParam();
  // SetBounds takes a width and a height, whereas the rectangle given to MakeForm holds right and
  // bottom edges.
  f->SetBounds(f->Left(), f->Top(), s.W, s.H);
  Pump();
  // Stops here on a mismatch, because each rectangle below is computed from s.W and s.H as the
  // client size.
  ASSERT_EQ(f->ClientRect(), TRect(0, 0, s.W, s.H));
  // Top and bottom span the full width; left and right get only the height between them. That is
  // why the side panels start at 20 and end at s.H - 30.
  EXPECT_EQ(top->BoundsRect(), TRect(0, 0, s.W, 20));
  EXPECT_EQ(bottom->BoundsRect(), TRect(0, s.H - 30, s.W, s.H));
  EXPECT_EQ(left->BoundsRect(), TRect(0, 20, 40, s.H - 30));
  EXPECT_EQ(right->BoundsRect(), TRect(s.W - 50, 20, s.W, s.H - 30));
  EXPECT_EQ(client->BoundsRect(), TRect(40, 20, s.W - 50, s.H - 30));
  // The windows follow the controls.
  win::RECT wr;
  // GetWindowRect answers in screen coordinates, so the expected corner (40, 20) is converted from
  // the form's client area before the two are compared.
  win::GetWindowRect(client->Handle(), &wr);
  TPoint origin = f->ClientToScreen({40, 20});
  EXPECT_EQ(wr.TopLeft(), origin);
}

// 400 x 300 is the size the form was made with, so that row checks the layout without a real
// resize. 100 x 60 leaves the client just 10 x 10, from (40, 20) to (50, 30).
INSTANTIATE_TEST_SUITE_P(Sizes, AlignTest, ::testing::Values(DockSizes{400, 300}, DockSizes{250, 120},
                                                             DockSizes{100, 60}, DockSizes{640, 480}));

TEST_F(VclTest, DockedControlsKeepTheirStackAndHiddenOnesTakeNoRoom) {
  TForm* f = MakeForm({0, 0, 300, 200});
  // Bounds takes width and height as its last two values, unlike a braced rectangle with its right
  // and bottom. The first control is therefore 15 high and the second 25.
  auto* first = Add<TProbe>(f, Bounds(0, 0, 10, 15));
  auto* second = Add<TProbe>(f, Bounds(0, 50, 10, 25));
  first->SetAlign(alTop);
  second->SetAlign(alTop);
  EXPECT_EQ(first->Top(), 0);
  // The second control was at 50, below the first, so it stacks under it at the first one's
  // height.
  EXPECT_EQ(second->Top(), 15);
  // Moving the lower one above the first puts it first in the stack.
  second->SetTop(-5);
  // A top of -5 only decides the order: alignment then moves the control to 0 and pushes the other
  // down by its height of 25.
  EXPECT_EQ(second->Top(), 0);
  EXPECT_EQ(first->Top(), 25);
  second->SetVisible(false);
  EXPECT_EQ(first->Top(), 0);
  auto* fill = Add<TProbe>(f, {0, 0, 10, 10});
  fill->SetAlign(alClient);
  // Only the visible 15-high control is taken off the top; the hidden one's 25 does not count.
  EXPECT_EQ(fill->BoundsRect(), TRect(0, 15, 300, 200));
  // Each DisableAlign needs its EnableAlign. The new height of 40 is taken at once, but the
  // neighbours move only when alignment is enabled again.
  f->DisableAlign();
  first->SetHeight(40);
  EXPECT_EQ(fill->Top(), 15) << "alignment waits while disabled";
  f->EnableAlign();
  EXPECT_EQ(fill->Top(), 40);
}

// ---------------------------------------------------------------- anchors
struct AnchorCase {
  // Used as the suffix of the test's name, so it must be unique in the list and made of characters
  // googletest accepts in a name.
  const char* Name;
  TAnchors Anchors;
};

class AnchorTest : public VclTest, public ::testing::WithParamInterface<AnchorCase> {};

// Grows the parent once and compares with a rectangle worked out per axis, then resizes it many
// times and expects the starting rectangle back.
TEST_P(AnchorTest, AnchoredControlsFollowTheParentsEdgesWithoutDrift) {
  TForm* f = MakeForm({50, 50, 250, 150});  // client 200 x 100
  f->Show();
  Pump();
  auto* c = Add<TProbe>(f, {10, 10, 60, 30});
  // The anchors are set while the client area is 200 x 100, and the last check returns to exactly
  // that size.
  c->SetAnchors(GetParam().Anchors);
  const TAnchors a = GetParam().Anchors;
  // The parent's growth on each axis: from 200 to 300 across and from 100 to 160 down.
  const int dx = 100, dy = 60;
  f->SetBounds(50, 50, 300, 160);
  Pump();

  // What each anchor set means, spelt out per axis.
  int l = 10, w = 50, t = 10, h = 20;
  // Both edges stretch the control and the right edge alone shifts it. With neither, its centre
  // keeps its share of the width: 35 of 200 becomes 52.5 of 300, less half the width of 50 is
  // 27.5, which rounds to 28.
  if (a.Contains(akLeft) && a.Contains(akRight)) w += dx;
  else if (a.Contains(akRight)) l += dx;
  else if (!a.Contains(akLeft)) l = int(std::lround((10 + 25.0) * 300 / 200 - 25.0));
  // The same rule for the height. Without a vertical anchor the centre at 20 of 100 moves to 32 of
  // 160, which puts the top at 22.
  if (a.Contains(akTop) && a.Contains(akBottom)) h += dy;
  else if (a.Contains(akBottom)) t += dy;
  else if (!a.Contains(akTop)) t = int(std::lround((10 + 10.0) * 160 / 100 - 10.0));
  EXPECT_EQ(c->BoundsRect(), Bounds(l, t, w, h));

  // Many resizes later the control is where it started.
  for (int i = 0; i < 5; ++i) f->SetBounds(50, 50, 210 + 37 * i, 113 + 11 * i);
  // Positions computed from the previous rounded ones would gather errors over the sizes above,
  // and the control would miss its first rectangle here.
  f->SetBounds(50, 50, 200, 100);
  Pump();
  EXPECT_EQ(c->BoundsRect(), TRect(10, 10, 60, 30));
}

// The empty set scales the position on both axes, while top with bottom scales it across and
// stretches it down. The lambda turns each row's Name into a readable test name.
INSTANTIATE_TEST_SUITE_P(
    Sets, AnchorTest,
    ::testing::Values(AnchorCase{"LeftTop", {akLeft, akTop}}, AnchorCase{"LeftTopRight", {akLeft, akTop, akRight}},
                      AnchorCase{"RightBottom", {akRight, akBottom}},
                      AnchorCase{"All", {akLeft, akTop, akRight, akBottom}}, AnchorCase{"None", {}},
                      AnchorCase{"TopBottom", {akTop, akBottom}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(VclTest, ConstraintsLimitSizeAndAlignmentUsesWhatTheControlTook) {
  TForm* f = MakeForm({0, 0, 300, 200});
  auto* side = Add<TProbe>(f, {0, 0, 100, 10});
  // A new limit applies at once to the present size: the width of 100 drops to 60.
  side->Constraints()->SetMaxWidth(60);
  EXPECT_EQ(side->Width(), 60);
  // A width of 10 is accepted while there is no minimum; setting the minimum of 30 then raises it.
  side->SetWidth(10);
  side->Constraints()->SetMinWidth(30);
  EXPECT_EQ(side->Width(), 30);
  // 500 is cut to the maximum of 60. Alignment must go by that width, or the client control would
  // not start at 60.
  side->SetWidth(500);
  side->SetAlign(alLeft);
  auto* fill = Add<TProbe>(f, {0, 0, 10, 10});
  fill->SetAlign(alClient);
  EXPECT_EQ(side->Width(), 60);
  EXPECT_EQ(fill->Left(), 60);
}

// ---------------------------------------------------------------- mouse
TEST_F(VclTest, GraphicControlsReceiveMouseThroughTheirParent) {
  TForm* f = MakeForm({100, 100, 300, 250});
  auto* g = new TGraphicProbe(f);
  // SetBounds takes width and height, so the control covers (40, 30) to (90, 50) of the form.
  g->SetBounds(40, 30, 50, 20);
  g->SetParent(f);
  std::vector<std::string> log;
  // The handlers log the position they are given, which shows that the mouse arrives in the
  // graphic control's coordinates and not in the form's.
  g->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
    log.push_back("down " + std::to_string(int(b)) + " " + std::to_string(x) + "," + std::to_string(y));
  };
  g->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int x, int y) {
    log.push_back("up " + std::to_string(x) + "," + std::to_string(y));
  };
  g->OnClick = [&](TObject*) { log.push_back("click"); };
  f->OnClick = [&](TObject*) { log.push_back("form click"); };
  f->Show();
  Pump();

  Click(f, 45, 37);  // (5, 7) of the graphic control
  Pump();
  // The framework clicks before it reports the release.
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 5,7", "click", "up 5,7"}));
  log.clear();
  // A press on the control and a release beyond it: the control holds the mouse, no click.
  TPoint in = At(f, 45, 37), out = At(f, 150, 100);
  // Press, move and release are injected one by one, since the Click helper does all of it at one
  // point. The release at (150, 100) of the form is reported as (110, 70), counted from the
  // control's corner at (40, 30).
  backend_->MouseDown(0, in.X, in.Y);
  backend_->MouseMove(out.X, out.Y);
  backend_->MouseUp(0, out.X, out.Y);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"down 0 5,7", "up 110,70"}));
  log.clear();
  // The same point now clicks the form, which shows that the release above ended the control's
  // hold on the mouse.
  Click(f, 150, 100);
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"form click"}));
}

TEST_F(VclTest, MouseEnterAndLeaveFollowTheControlUnderTheMouse) {
  TForm* f = MakeForm({100, 100, 300, 200});
  auto* p = Add<TProbe>(f, {10, 10, 50, 50});
  auto* g = new TGraphicProbe(f);
  g->SetBounds(100, 10, 50, 50);
  g->SetParent(f);
  std::vector<std::string> log;
  auto track = [&](TControl* c, const std::string& name) {
    // The name is captured by value because the handler outlives this call of track; the log is
    // shared by reference.
    c->OnMouseEnter = [&log, name](TObject*) { log.push_back(name + "+"); };
    c->OnMouseLeave = [&log, name](TObject*) { log.push_back(name + "-"); };
  };
  track(f, "F");
  track(p, "P");
  track(g, "G");
  f->Show();
  Pump();
  // The form starts at (100, 100), so (5, 5) is outside it. Clearing the log afterwards drops
  // whatever showing the form had recorded.
  backend_->MouseMove(5, 5);  // off the form
  Pump();
  log.clear();

  // A Pump follows each move because the mouse is tracked in the idle work. Without it several
  // moves could be seen as one and the controls between them would be skipped.
  MoveTo(p, 10, 10);
  Pump();
  MoveTo(g, 10, 10);
  Pump();
  MoveTo(f, 80, 80);
  Pump();
  backend_->MouseMove(600, 600);
  Pump();
  // The form gets its own enter only when the mouse is on its bare area. Going from one child
  // straight to the next logs nothing for it.
  EXPECT_EQ(log, (std::vector<std::string>{"P+", "P-", "G+", "G-", "F+", "F-"}));
}

TEST_F(VclTest, AControlFreedByItsOwnClickHandlerIsSafe) {
  TForm* f = MakeForm({100, 100, 300, 200});
  auto* victim = Add<TProbe>(f, {10, 10, 50, 50});
  auto* graphic = new TGraphicProbe(f);
  graphic->SetBounds(100, 10, 50, 50);
  graphic->SetParent(f);
  // The handler deletes the control while its click is still being handled, so the code that
  // called it must not touch the control afterwards. The graphic control takes the other route,
  // through its parent's window.
  victim->OnClick = [victim](TObject*) { delete victim; };
  graphic->OnClick = [graphic](TObject*) { delete graphic; };
  f->Show();
  Pump();
  ASSERT_EQ(f->ControlCount(), 2);
  Click(f, 20, 20);
  Pump();
  // The parent's list and the owner's list must both drop the control; an entry left in the
  // owner's would be freed a second time with the form.
  EXPECT_EQ(f->ControlCount(), 1);
  EXPECT_EQ(f->ComponentCount(), 1);
  Click(f, 110, 20);
  Pump();
  EXPECT_EQ(f->ControlCount(), 0);
  EXPECT_EQ(f->ComponentCount(), 0);
}

// ---------------------------------------------------------------- keyboard focus
TEST_F(VclTest, TabMovesTheFocusInTabOrder) {
  TForm* f = MakeForm({100, 100, 400, 200});
  auto* a = Add<TFakeButton>(f, {10, 10, 40, 20});
  auto* b = Add<TFakeButton>(f, {60, 10, 40, 20});
  auto* c = Add<TFakeButton>(f, {110, 10, 40, 20});
  // TFakeButton turns its TabStop on in its constructor and TProbe does not, so the focus passes
  // this one by.
  auto* skipped = Add<TProbe>(f, {160, 10, 40, 20});  // no TabStop
  (void)skipped;
  a->SetName("A");
  b->SetName("B");
  c->SetName("C");
  // The new orders differ from the order of creation, so a walk that ignored TabOrder would start
  // at A.
  a->SetTabOrder(2);
  b->SetTabOrder(0);
  c->SetTabOrder(1);
  EXPECT_EQ(b->TabOrder(), 0);
  EXPECT_EQ(c->TabOrder(), 1);
  EXPECT_EQ(a->TabOrder(), 2);
  f->Show();
  Pump();
  // Asks for the window that really has the focus and maps it back to its control, instead of
  // relying on what the form believes.
  auto focused = [] {
    TWinControl* w = FindControl(win::GetFocus());
    return w ? w->Name() : std::string("?");
  };
  std::vector<std::string> seen{focused()};
  struct Step {
    bool Shift;
  };
  // Three steps forward go from B to C to A and wrap round to B; two steps back with Shift give A
  // and C.
  for (Step s : {Step{false}, Step{false}, Step{false}, Step{true}, Step{true}}) {
    if (s.Shift) backend_->KeyDown(win::VK_SHIFT);
    backend_->Key(win::VK_TAB);
    if (s.Shift) backend_->KeyUp(win::VK_SHIFT);
    Pump();
    seen.push_back(focused());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"B", "C", "A", "B", "A", "C"}));
  EXPECT_EQ(f->ActiveControl(), c);
  EXPECT_EQ(Screen->ActiveControl(), c);
}

TEST_F(VclTest, EnterAndExitRunAlongTheParentChain) {
  TForm* f = MakeForm({100, 100, 400, 200});
  auto* panel = Add<TProbe>(f, {0, 0, 200, 100});
  auto* inner = new TFakeButton(f);
  inner->SetBounds(10, 10, 40, 20);
  inner->SetParent(panel);
  auto* outer = Add<TFakeButton>(f, {250, 10, 40, 20});
  std::vector<std::string> log;
  panel->OnEnter = [&](TObject*) { log.push_back("panel enter"); };
  panel->OnExit = [&](TObject*) { log.push_back("panel exit"); };
  inner->OnEnter = [&](TObject*) { log.push_back("inner enter"); };
  inner->OnExit = [&](TObject*) { log.push_back("inner exit"); };
  outer->OnEnter = [&](TObject*) { log.push_back("outer enter"); };
  // Starts with the focus outside the panel, so that entering the inner button has to enter the
  // panel too.
  f->SetActiveControl(outer);
  f->Show();
  Pump();
  log.clear();
  inner->SetFocus();
  Pump();
  EXPECT_TRUE(inner->Focused());
  outer->SetFocus();
  Pump();
  // Entering runs from the outer control to the inner one, leaving runs the other way. The panel
  // is left before the new control is entered.
  EXPECT_EQ(log, (std::vector<std::string>{"panel enter", "inner enter", "inner exit", "panel exit", "outer enter"}));
  // A control that is hidden gives the focus up and cannot take it.
  inner->SetFocus();
  Pump();
  // Only the panel is hidden. The button inside loses the focus through its parent, and making it
  // active again throws.
  panel->SetVisible(false);
  EXPECT_NE(f->ActiveControl(), inner);
  EXPECT_THROW(f->SetActiveControl(inner), EInvalidOperation);
}

// ---------------------------------------------------------------- painting
class PaintTest : public VclTest, public ::testing::WithParamInterface<bool> {};

// Runs with and without double buffering and expects the same pixels. The points lie on both sides
// of the edges: (59, 49) is the last pixel of the blue control and (60, 50) is already the form.
TEST_P(PaintTest, AFormsPixelsShowWhatItsControlsPainted) {
  TForm* f = MakeForm({60, 40, 260, 160}, clRed);
  f->SetDoubleBuffered(GetParam());
  auto* p = Add<TProbe>(f, Bounds(10, 10, 50, 40));
  p->Fill = clBlue;
  p->SetDoubleBuffered(GetParam());
  auto* g = new TGraphicProbe(f);
  g->SetBounds(100, 10, 40, 40);
  g->Fill = clLime;
  g->SetParent(f);
  auto* plain = Add<TProbe>(f, Bounds(10, 70, 50, 30));  // paints nothing: its colour shows
  plain->SetColor(clYellow);
  f->Show();
  Pump();
  EXPECT_EQ(Pixel(f, 5, 5), Rgb(clRed));
  EXPECT_EQ(Pixel(f, 199, 119), Rgb(clRed));
  EXPECT_EQ(Pixel(f, 30, 30), Rgb(clBlue));
  EXPECT_EQ(Pixel(f, 59, 49), Rgb(clBlue));
  EXPECT_EQ(Pixel(f, 60, 50), Rgb(clRed));
  EXPECT_EQ(Pixel(f, 120, 30), Rgb(clLime));
  EXPECT_EQ(Pixel(f, 139, 49), Rgb(clLime));
  EXPECT_EQ(Pixel(f, 140, 30), Rgb(clRed));
  EXPECT_EQ(Pixel(f, 30, 85), Rgb(clYellow));
  // A change repaints.
  g->Fill = clNavy;
  // Fill is a plain field, so changing it repaints nothing by itself; SetColor on the form needs
  // no such call.
  g->Invalidate();
  f->SetColor(clWhite);
  Pump();
  EXPECT_EQ(Pixel(f, 120, 30), Rgb(clNavy));
  EXPECT_EQ(Pixel(f, 5, 5), Rgb(clWhite));
}

INSTANTIATE_TEST_SUITE_P(Buffering, PaintTest, ::testing::Values(false, true));

TEST_F(VclTest, ParentColorAndFontReachChildrenUntilTheySetTheirOwn) {
  TForm* f = MakeForm({0, 0, 200, 100}, clTeal);
  f->Font()->SetName("Arial");
  auto* child = Add<TProbe>(f, {0, 0, 10, 10});
  EXPECT_EQ(child->Color(), clTeal);
  EXPECT_EQ(child->Font()->Name(), "Arial");
  EXPECT_TRUE(child->ParentColor());
  EXPECT_TRUE(child->ParentFont());
  f->SetColor(clMaroon);
  f->Font()->SetSize(14);
  EXPECT_EQ(child->Color(), clMaroon);
  EXPECT_EQ(child->Font()->Size(), 14);
  child->SetColor(clGreen);
  // Setting only the name detaches the whole font: the child keeps size 14 when the form's font
  // goes to 20.
  child->Font()->SetName("Courier New");
  EXPECT_FALSE(child->ParentColor());
  EXPECT_FALSE(child->ParentFont());
  f->SetColor(clNavy);
  f->Font()->SetSize(20);
  EXPECT_EQ(child->Color(), clGreen);
  EXPECT_EQ(child->Font()->Size(), 14);
  // Turning ParentColor on again takes the parent's present colour at once, not the one it had
  // when the child left it.
  child->SetParentColor(true);
  EXPECT_EQ(child->Color(), clNavy);
}

TEST_F(VclTest, TextChangesReachTheWindowAndAreAnnounced) {
  TForm* f = MakeForm({0, 0, 200, 100});
  auto* p = Add<TProbe>(f, {0, 0, 10, 10});
  int announced = 0;
  // The replacement must pass each message on to WndProc, or the control would stop handling its
  // messages.
  p->WindowProc = [p, &announced](TMessage& m) {
    if (m.Msg == CM_TEXTCHANGED) ++announced;
    p->WndProc(m);
  };
  // Set before the form is shown, so the window has to pick the caption up when it is created.
  p->SetCaption("before");
  f->Show();
  Pump();
  EXPECT_EQ(win::GetWindowTextStr(p->Handle()), "before");
  p->SetText("after \xC3\xA9");
  EXPECT_EQ(win::GetWindowTextStr(p->Handle()), "after \xC3\xA9");
  EXPECT_EQ(p->Caption(), "after \xC3\xA9");
  char buf[8];
  // The text is eight bytes and the buffer holds seven and a terminator. Seven would split the
  // last character, so six are copied.
  EXPECT_EQ(p->GetTextBuf(buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "after ");  // cut before the two-byte character
  p->SetText("after \xC3\xA9");  // unchanged: no announcement
  EXPECT_EQ(announced, 2);
}

// ---------------------------------------------------------------- shortcuts
struct ShortCutCase {
  win::WORD Key;
  TShiftState Shift;
  const char* Text;
};

class ShortCutTextTest : public ::testing::TestWithParam<ShortCutCase> {};

// Takes a key and its modifiers to a shortcut, to text, back to the shortcut and apart again. The
// texts name Shift before Ctrl before Alt.
TEST_P(ShortCutTextTest, TextRoundTrips) {
  const ShortCutCase& c = GetParam();
  TShortCut sc = ShortCut(c.Key, c.Shift);
  EXPECT_EQ(ShortCutToText(sc), c.Text);
  EXPECT_EQ(TextToShortCut(c.Text), sc);
  win::WORD key;
  TShiftState shift;
  ShortCutToKey(sc, key, shift);
  EXPECT_EQ(key, c.Key);
  EXPECT_EQ(shift, c.Shift);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortCutTextTest,
    ::testing::Values(ShortCutCase{'7', {ssCtrl}, "Ctrl+7"}, ShortCutCase{win::VK_F5, {ssShift, ssCtrl}, "Shift+Ctrl+F5"},
                      ShortCutCase{win::VK_RETURN, {ssAlt}, "Alt+Enter"}, ShortCutCase{win::VK_DELETE, {}, "Del"},
                      ShortCutCase{'A', {ssCtrl, ssAlt}, "Ctrl+Alt+A"}, ShortCutCase{win::VK_NUMPAD3, {}, "Num 3"},
                      ShortCutCase{win::VK_OEM_PLUS, {ssCtrl}, "Ctrl+="}));

// A German desktop labels the keys in German ("Strg+O" in a hint), and a text
// written under either language still reads back.
TEST(ShortCutText, GermanNamesAndBothLanguagesRead) {
  struct Row {
    TShortCut Key;
    const char* German;
    const char* English;
  } rows[] = {
      {TShortCut('O' | scCtrl), "Strg+O", "Ctrl+O"},
      {TShortCut(win::VK_F5 | scShift | scCtrl), "Umschalt+Strg+F5", "Shift+Ctrl+F5"},
      {TShortCut(win::VK_DELETE), "Entf", "Del"},
      {TShortCut(win::VK_RETURN | scAlt), "Alt+Eingabe", "Alt+Enter"},
      {TShortCut(win::VK_HOME | scCtrl), "Strg+Pos1", "Ctrl+Home"},
      {TShortCut(win::VK_INSERT | scShift), "Umschalt+Einfg", "Shift+Ins"},
  };
  // Changes the environment for this test only. The language is looked up at each call, so the new
  // LANG further down works at once.
  ScopedEnv env;
  env.SetGermanLocale();
  for (const Row& r : rows) {
    EXPECT_EQ(ShortCutToText(r.Key), r.German);
    EXPECT_EQ(TextToShortCut(r.German), r.Key) << r.German;
    EXPECT_EQ(TextToShortCut(r.English), r.Key) << r.English;
  }
  env.Set("LANG", "en_GB.UTF-8");
  EXPECT_EQ(ShortCutToText(rows[0].Key), "Ctrl+O");
  EXPECT_EQ(TextToShortCut("Strg+O"), rows[0].Key);
}

TEST(ShortCutText, UnknownTextAndKeysGiveNothing) {
  EXPECT_EQ(TextToShortCut("ctrl+a"), TShortCut('A' | scCtrl));
  EXPECT_EQ(TextToShortCut("Ctrl+"), scNone);
  EXPECT_EQ(TextToShortCut("Hyper+A"), scNone);
  EXPECT_EQ(TextToShortCut(""), scNone);
  EXPECT_EQ(ShortCutToText(scNone), "");
  // A shortcut keeps its key in the low byte, with the modifier flags above it, so a key code that
  // does not fit in a byte gives none.
  EXPECT_EQ(ShortCut(0x1234, {}), scNone);
}

TEST_F(VclTest, BiDiModeFollowsTheParentUntilSetOwn) {
  TForm* f = MakeForm({100, 100, 300, 200});
  auto* box = Add<TProbe>(f, Bounds(0, 0, 100, 50));
  auto* inner = Add<TProbe>(box, Bounds(0, 0, 50, 20));
  int changes = 0;
  inner->WindowProc = [&](TMessage& m) {
    if (m.Msg == CM_BIDIMODECHANGED) ++changes;
    inner->WndProc(m);
  };
  f->SetBiDiMode(bdRightToLeft);
  EXPECT_FALSE(f->ParentBiDiMode());
  EXPECT_EQ(box->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(inner->BiDiMode(), bdRightToLeft);
  EXPECT_TRUE(inner->ParentBiDiMode());
  // One change of the form's mode must reach the grandchild once, not once per level.
  EXPECT_EQ(changes, 1);

  // A mode of its own stops the inheritance; ParentBiDiMode takes the parent's again.
  box->SetBiDiMode(bdLeftToRight);
  EXPECT_FALSE(box->ParentBiDiMode());
  EXPECT_EQ(inner->BiDiMode(), bdLeftToRight);
  f->SetBiDiMode(bdRightToLeftReadingOnly);
  EXPECT_EQ(box->BiDiMode(), bdLeftToRight);
  box->SetParentBiDiMode(true);
  EXPECT_EQ(box->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(inner->BiDiMode(), bdRightToLeftReadingOnly);
  // The three are the form's first mode, the box's own mode and the box's return to its parent.
  // The form's second change did not count, as the box had a mode of its own then.
  EXPECT_EQ(changes, 3);
  // A control put on the form takes its mode.
  auto* late = Add<TProbe>(f, Bounds(0, 60, 50, 20));
  EXPECT_EQ(late->BiDiMode(), bdRightToLeftReadingOnly);
  // The handler refers to the local counter, while the control lives on with its form until
  // TearDown.
  inner->WindowProc = nullptr;
}

// A control whose window class was unregistered (to take a new class style)
// gets its next window from a class registered afresh.
class TClassProbe : public TCustomControl {
  DX_COMPONENT_CLASS(TClassProbe, TCustomControl)
public:
  explicit TClassProbe(TComponent* owner) : TCustomControl(owner) {}
  win::UINT Style = win::CS_DBLCLKS;

protected:
  void CreateParams(TCreateParams& p) override {
    // The inherited call fills in the parameters first; the style set before it could be
    // overwritten.
    TCustomControl::CreateParams(p);
    p.WindowClassStyle = Style;
  }
};

TEST_F(VclTest, AWindowClassUnregisteredMeanwhileIsRegisteredAgain) {
  TForm* f = ShownForm();
  auto* probe = Add<TClassProbe>(f, {0, 0, 20, 20});
  const std::string name = probe->ClassName();
  ASSERT_NE(probe->Handle(), nullptr);
  for (win::UINT style : {win::UINT(win::CS_SAVEBITS), win::UINT(win::CS_HREDRAW)}) {
    // A window class cannot be unregistered while a window of it exists, so the handle goes first.
    // The next call of Handle creates the window again with the new Style.
    probe->DestroyHandle();
    ASSERT_TRUE(win::UnregisterClass(name.c_str(), nullptr));
    probe->Style = style;
    ASSERT_NE(probe->Handle(), nullptr);
    win::WNDCLASS wc;
    ASSERT_TRUE(win::GetClassInfo(nullptr, name.c_str(), &wc));
    EXPECT_EQ(wc.style, style);
  }
}

}  // namespace
}  // namespace vcltest
