// The standard controls: the editing model, scroll bar geometry, and the
// controls driven by injected mouse and keyboard input on the headless screen.
#include "platform/vcl/stdctrls.h"

#include <gtest/gtest.h>

#include "tests/platform/vcl/controls_test.h"

namespace stdctrlstest {
namespace {

using namespace vcltest;
using win::UINT;

// ---------------------------------------------------------------- the editing model
struct EditCase {
  const char* Name;
  bool MultiLine;
  const char* Text;
  // Offsets count code points, not bytes: in "a\xC3\xA9z" offset 2 lies behind the accented
  // letter. A negative length puts the caret before the start, so 4 and -3 select offsets 1 to 4
  // with the caret at 1.
  int32_t SelStart, SelLength;
  // The one editing step under test. It may hold expectations of its own, for calls that report
  // whether anything changed.
  std::function<void(TTextEditor&)> Act;
  const char* Expected;
  int32_t ExpStart, ExpLength;
};

TEST(TextEditorTest, EditsSelectionsAndLimits) {
  // In the multi-line rows a break takes two offsets, so in "ab\r\ncd" the c is at 4. Pasting
  // "1\n2\r3" at offset 1 of "ac" turns both kinds of break into "\r\n" and leaves the caret
  // behind the 3, at 8. Backspacing a word from offset 9 of "one two  " first passes the two
  // blanks and then "two", ending at 4.
  const EditCase cases[] = {
      {"typing replaces the selection", false, "hello world", 6, 5, [](TTextEditor& e) { e.ReplaceSelection("there"); },
       "hello there", 11, 0},
      {"backspace at the start does nothing", false, "abc", 0, 0, [](TTextEditor& e) { EXPECT_FALSE(e.Backspace()); },
       "abc", 0, 0},
      {"backspace takes one code point", false, "a\xC3\xA9z", 2, 0, [](TTextEditor& e) { e.Backspace(); }, "az", 1, 0},
      {"delete takes the selection only", false, "abcdef", 1, 3, [](TTextEditor& e) { e.DeleteForward(); }, "aef", 1,
       0},
      {"word backspace takes the word before the caret", false, "one two  ", 9, 0,
       [](TTextEditor& e) { e.Backspace(true); }, "one ", 4, 0},
      {"the limit cuts typed text", false, "abc", 3, 0,
       [](TTextEditor& e) {
         // Three characters are there already, so a limit of five leaves room for two: "de" goes
         // in and "fgh" is cut.
         e.SetMaxLength(5);
         e.ReplaceSelection("defgh");
       },
       "abcde", 5, 0},
      {"a full edit takes nothing", false, "abc", 1, 0,
       [](TTextEditor& e) {
         // The text is as long as the limit and nothing is selected, so no room can be made and
         // the call reports false.
         e.SetMaxLength(3);
         EXPECT_FALSE(e.ReplaceSelection("x"));
       },
       "abc", 1, 0},
      {"a single line keeps only the first line of a paste", false, "", 0, 0,
       [](TTextEditor& e) { e.ReplaceSelection("first\r\nsecond"); }, "first", 5, 0},
      {"line breaks count two characters", true, "ab\r\ncd", 4, 1, [](TTextEditor& e) { e.ReplaceSelection("X"); },
       "ab\r\nXd", 5, 0},
      {"deleting at a line end joins the lines", true, "ab\r\ncd", 2, 0, [](TTextEditor& e) { e.DeleteForward(); },
       "abcd", 2, 0},
      {"backspace at a line start joins the lines", true, "ab\r\ncd", 4, 0, [](TTextEditor& e) { e.Backspace(); },
       "abcd", 2, 0},
      {"pasting lines splits the line", true, "ac", 1, 0, [](TTextEditor& e) { e.ReplaceSelection("1\n2\r3"); },
       "a1\r\n2\r\n3c", 8, 0},
      {"word right stops at the next word", false, "one two", 0, 0,
       [](TTextEditor& e) { e.Move(cmWordRight, true); }, "one two", 0, 4},
      {"a collapsing move goes to the selection's edge", false, "abcdef", 4, -3,
       [](TTextEditor& e) { e.Move(cmCharRight, false); }, "abcdef", 4, 0},
      {"select word takes the run under the caret", false, "foo bar_baz qux", 6, 0,
       [](TTextEditor& e) { e.SelectWordAt(e.Caret()); }, "foo bar_baz qux", 4, 7},
  };
  for (const EditCase& c : cases) {
    TTextEditor e(c.MultiLine);
    e.SetText(c.Text);
    // The selection is set after the text, because its offsets refer to that text.
    e.SetSelection(c.SelStart, c.SelLength);
    c.Act(e);
    EXPECT_EQ(e.Text(), c.Expected) << c.Name;
    EXPECT_EQ(e.SelStart(), c.ExpStart) << c.Name;
    EXPECT_EQ(e.SelLength(), c.ExpLength) << c.Name;
  }
}

TEST(TextEditorTest, IndexesAndPositionsAgreeAcrossLineBreaks) {
  TTextBuffer b(true);
  b.SetText("ab\r\n\r\nxyz");
  // Every index maps to a position and back, except those inside a break.
  const std::pair<int32_t, TTextPos> rows[] = {{0, {0, 0}}, {2, {0, 2}}, {3, {0, 2}}, {4, {1, 0}},
                                               {6, {2, 0}}, {9, {2, 3}}, {50, {2, 3}}};
  for (auto [index, pos] : rows) EXPECT_EQ(b.PosOf(index), pos) << index;
  EXPECT_EQ(b.IndexOf({2, 1}), 7);
  // Two letters, two breaks of two characters each and three letters make nine.
  EXPECT_EQ(b.TextLength(), 9);
  EXPECT_EQ(b.Range({0, 1}, {2, 2}), "b\r\n\r\nxy");
}

// ---------------------------------------------------------------- scroll bar geometry
TEST(ScrollBarPartTest, ThumbFollowsPositionAndPageClicksStep) {
  TScrollBarPart bar;
  bar.Vertical = false;
  bar.Bounds = {0, 0, 217, 17};  // arrows 17 wide, track 183
  bar.Min = 0;
  bar.Max = 99;
  bar.PageSize = 10;
  bar.LargeChange = 10;
  std::vector<std::pair<TScrollCode, int32_t>> log;
  // The handler stores the reported position in the bar, as the owner of such a part would. The
  // end code only closes the gesture, so its position is not taken over.
  bar.OnScroll = [&](TScrollCode code, int32_t pos) {
    log.push_back({code, pos});
    if (code != scEndScroll) bar.Position = pos;
  };
  // The page covers ten of the hundred values 0 to 99, so the last position that still shows a
  // full page is 99 - 10 + 1 = 90.
  EXPECT_EQ(bar.MaxPosition(), 90);
  // Thumb size is the page's share of the track; its travel covers the positions.
  const TRect thumb0 = bar.PartRect(spThumb);
  EXPECT_EQ(thumb0.Left, 17);
  // Integer division: 1830 / 100 gives a thumb of 18 pixels.
  EXPECT_EQ(thumb0.Width(), 183 * 10 / 100);
  bar.Position = 90;
  // At the last position the thumb touches the end of the track, 17 + 183 = 200.
  EXPECT_EQ(bar.PartRect(spThumb).Right, 200);
  bar.Position = 45;
  const TRect mid = bar.PartRect(spThumb);
  // The thumb's right edge is exclusive: mid.Right itself already belongs to the page-down part,
  // while the last pixel before mid.Left is page up.
  EXPECT_EQ(bar.HitTest({mid.Left - 1, 8}), spPageUp);
  EXPECT_EQ(bar.HitTest({mid.Right, 8}), spPageDown);
  EXPECT_EQ(bar.HitTest({3, 8}), spLineUp);
  EXPECT_EQ(bar.HitTest({214, 8}), spLineDown);

  ASSERT_TRUE(bar.MouseDown({mid.Right + 2, 8}));
  bar.MouseUp({mid.Right + 2, 8});
  // One large step from 45 gives 55. The press logs the step and the release logs the end code,
  // hence two entries.
  EXPECT_EQ(bar.Position, 55);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], std::make_pair(scPageDown, 55));
  EXPECT_EQ(log[1].first, scEndScroll);

  // Dragging the thumb to the far end reaches the last position, not beyond.
  log.clear();
  const TRect t = bar.PartRect(spThumb);
  // The thumb is gripped two pixels in from its left edge. The move to 400 goes far past the bar's
  // 217 pixels, so the position has to be held at 90.
  bar.MouseDown({t.Left + 2, 8});
  bar.MouseMove({400, 8});
  bar.MouseUp({400, 8});
  EXPECT_EQ(bar.Position, 90);
  EXPECT_EQ(log.front().first, scTrack);
  // The release logs the final position and then the end code, so the final position is the last
  // entry but one.
  EXPECT_EQ(log[log.size() - 2], std::make_pair(scPosition, 90));
}

// ---------------------------------------------------------------- controls
class StdCtrlsTest : public VclTest {
protected:
  void SetUp() override {
    VclTest::SetUp();
    RegisterStdCtrlsClasses();
  }
};

TEST_F(StdCtrlsTest, ButtonEndsShowModalWithItsModalResult) {
  struct Row {
    const char* Name;
    std::function<void(TButton* ok, TButton* cancel)> Act;
    TModalResult Expected;
  };
  // Each row puts its input in the queue before the form is shown. Focus is on OK in all of them,
  // so the Escape row proves that the cancel button is found without having the focus.
  const Row rows[] = {
      {"mouse on OK", [this](TButton* ok, TButton*) { Click(ok, 10, 10); }, mrOk},
      {"mouse on Cancel", [this](TButton*, TButton* c) { Click(c, 10, 10); }, mrCancel},
      {"Enter clicks the default button", [this](TButton*, TButton*) { backend_->Key(win::VK_RETURN); }, mrOk},
      {"Escape clicks the cancel button", [this](TButton*, TButton*) { backend_->Key(win::VK_ESCAPE); }, mrCancel},
      {"Space clicks the focused button", [this](TButton*, TButton*) { backend_->Key(win::VK_SPACE); }, mrOk},
  };
  for (const Row& row : rows) {
    TForm* f = MakeForm({100, 100, 400, 300});
    auto* ok = Add<TButton>(f, {10, 10, 85, 35});
    ok->SetCaption("OK");
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = Add<TButton>(f, {100, 10, 175, 35});
    cancel->SetCaption("Cancel");
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    int clicks = 0;
    ok->OnClick = [&](TObject*) { ++clicks; };
    f->SetActiveControl(ok);
    // The window is created before the input is queued, since ShowModal blocks and leaves no later
    // chance to aim the mouse at the buttons.
    f->HandleNeeded();
    // The input waits in the queue until the modal loop reads it.
    row.Act(ok, cancel);
    // The modal loop ends when a button's modal result reaches the form, so input that reached no
    // button would leave the test waiting here.
    EXPECT_EQ(f->ShowModal(), row.Expected) << row.Name;
    // Only OK has a click handler, so the count stays 0 for the rows that end with Cancel.
    EXPECT_EQ(clicks, row.Expected == mrOk ? 1 : 0) << row.Name;
    EXPECT_FALSE(f->Visible()) << row.Name;
  }
}

TEST_F(StdCtrlsTest, ReleasingTheMouseOutsideAButtonDoesNotClickIt) {
  TForm* f = ShownForm();
  auto* b = Add<TButton>(f, {10, 10, 85, 35});
  Pump();
  int clicks = 0;
  b->OnClick = [&](TObject*) { ++clicks; };
  // The button is 75 pixels wide, so 150 is well to the right of it.
  TPoint down = At(b, 10, 10), away = At(b, 150, 10);
  backend_->MouseMove(down.X, down.Y);
  backend_->MouseDown(0, down.X, down.Y);
  // The press is handled before the move is sent, so the button already holds the mouse when the
  // pointer leaves it.
  Pump();
  backend_->MouseMove(away.X, away.Y);
  Pump();
  backend_->MouseUp(0, away.X, away.Y);
  Pump();
  EXPECT_EQ(clicks, 0);
  EXPECT_TRUE(b->Focused()) << "the press focused the button";
  // An ordinary click afterwards shows that the abandoned press left nothing behind: it counts
  // exactly once.
  Click(b, 20, 12);
  Pump();
  EXPECT_EQ(clicks, 1);
}

TEST_F(StdCtrlsTest, CheckBoxCyclesItsStates) {
  struct Row {
    bool AllowGrayed;
    std::vector<TCheckBoxState> After;  // the state after each click
  };
  // A new box is unchecked. Without the grey state a step toggles it; with it the steps go from
  // unchecked to grey, to checked and back to unchecked.
  const Row rows[] = {{false, {cbChecked, cbUnchecked, cbChecked}},
                      {true, {cbGrayed, cbChecked, cbUnchecked, cbGrayed}}};
  for (const Row& row : rows) {
    TForm* f = ShownForm();
    auto* cb = Add<TCheckBox>(f, {10, 10, 150, 27});
    cb->SetCaption("&Grey");
    cb->SetAllowGrayed(row.AllowGrayed);
    Pump();
    int clicks = 0;
    cb->OnClick = [&](TObject*) { ++clicks; };
    // Step 0 uses the mouse, which also gives the box the focus that the Space of step 1 needs.
    for (size_t i = 0; i < row.After.size(); ++i) {
      // Mouse and Space take turns: both make one step.
      if (i % 2 == 0) Click(cb, 5, 8);
      else backend_->Key(win::VK_SPACE);
      Pump();
      EXPECT_EQ(cb->State(), row.After[i]) << "allow grayed " << row.AllowGrayed << ", step " << i;
    }
    EXPECT_EQ(clicks, int(row.After.size()));
    EXPECT_EQ(cb->Checked(), cb->State() == cbChecked);
  }
}

TEST_F(StdCtrlsTest, RadioButtonsOfOneParentExcludeEachOther) {
  TForm* f = ShownForm();
  // The group box is a parent of its own, so the button inside it forms a second group beside the
  // three on the form.
  auto* group = Add<TGroupBox>(f, {200, 10, 380, 120});
  TRadioButton* a = Add<TRadioButton>(f, {10, 10, 150, 27});
  TRadioButton* b = Add<TRadioButton>(f, {10, 40, 150, 57});
  TRadioButton* c = Add<TRadioButton>(f, {10, 70, 150, 87});
  TRadioButton* other = Add<TRadioButton>(group, {10, 30, 150, 47});
  other->SetChecked(true);
  Pump();
  std::string clicked;
  // The name is captured through an initialiser, because a lambda could not capture a structured
  // binding directly before C++20.
  for (auto [r, n] : {std::pair{a, "a"}, std::pair{b, "b"}, std::pair{c, "c"}})
    r->OnClick = [&clicked, n = n](TObject*) { clicked += n; };
  Click(b, 5, 8);
  Pump();
  EXPECT_TRUE(b->Checked());
  Click(a, 5, 8);
  Pump();
  EXPECT_TRUE(a->Checked());
  EXPECT_FALSE(b->Checked());
  // Clicking the checked one again changes nothing.
  Click(a, 5, 8);
  Pump();
  // Checking by code counts as a click as well: this is the c in the log compared below.
  c->SetChecked(true);
  EXPECT_FALSE(a->Checked());
  // The arrow keys move the check along the group.
  a->SetFocus();
  // The focus is on a while c holds the check. Down moves on from the focused button, so b is
  // next, and focusing a has logged nothing.
  Press(win::VK_DOWN);
  EXPECT_TRUE(b->Checked());
  EXPECT_TRUE(b->Focused());
  EXPECT_EQ(clicked, "bacb");
  EXPECT_TRUE(other->Checked()) << "another parent is another group";
}

TEST_F(StdCtrlsTest, EditUndoBringsBackTheTextSetByCode) {
  TForm* f = ShownForm();
  auto* e = Add<TEdit>(f, {10, 10, 300, 31});
  e->SetText("vorher");
  int32_t changes = 0;
  e->OnChange = [&](TObject*) { ++changes; };
  // Nothing typed: nothing to undo.
  EXPECT_EQ(e->Perform(win::WM_UNDO), 0);
  EXPECT_EQ(e->Text(), "vorher");
  e->SetFocus();
  Pump();
  backend_->Type("xy");
  Pump();
  ASSERT_EQ(e->Text(), "xy");  // the focus selected everything
  // The typing has raised the count already; it starts again so that the undo alone is measured.
  changes = 0;
  // Both typed letters go in one undo, and so does the replaced selection: the text is "vorher"
  // again, not "x".
  EXPECT_EQ(e->Perform(win::WM_UNDO), 1);
  EXPECT_EQ(e->Text(), "vorher");
  EXPECT_EQ(changes, 1);
  // A second undo redoes, as the platform's one-level undo does.
  e->Perform(win::WM_UNDO);
  EXPECT_EQ(e->Text(), "xy");
}

TEST_F(StdCtrlsTest, EditTypingSelectionAndDeletion) {
  // One key press with its modifiers; a row sends its steps in order.
  struct Step {
    UINT Vk;
    bool Shift, Ctrl;
  };
  struct Row {
    const char* Name;
    std::vector<Step> Keys;
    const char* Text;
    int32_t SelStart, SelLength;
  };
  // The rows start from "hello world" with the caret at 11. Ctrl+Shift+Left moves the caret to 6
  // and keeps the other end, so five characters are selected, and a following Delete leaves "hello
  // ". In the last row X is pressed without Shift and so types a small x.
  const Row rows[] = {
      {"typing", {}, "hello world", 11, 0},
      {"backspace", {{win::VK_BACK, false, false}}, "hello worl", 10, 0},
      {"shift+home selects back to the start", {{win::VK_HOME, true, false}}, "hello world", 0, 11},
      {"ctrl+shift+left selects the last word", {{win::VK_LEFT, true, true}}, "hello world", 6, 5},
      {"delete removes the selection",
       {{win::VK_LEFT, true, true}, {win::VK_DELETE, false, false}},
       "hello ",
       6,
       0},
      {"delete after home takes the first character",
       {{win::VK_HOME, false, false}, {win::VK_DELETE, false, false}},
       "ello world",
       0,
       0},
      {"ctrl+a then typing replaces everything", {{'A', false, true}, {'X', false, false}}, "x", 1, 0},
  };
  for (const Row& row : rows) {
    // A new form and edit for each row keep text, selection and the modified flag from carrying
    // over.
    TForm* f = ShownForm();
    auto* e = Add<TEdit>(f, {10, 10, 300, 31});
    int changes = 0;
    e->OnChange = [&](TObject*) { ++changes; };
    e->SetFocus();
    Pump();
    backend_->Type("hello world");
    Pump();
    ASSERT_EQ(e->Text(), "hello world") << row.Name;
    // Each typed character reports one change, and "hello world" has eleven.
    EXPECT_EQ(changes, 11) << row.Name;
    for (const Step& s : row.Keys) Press(s.Vk, s.Shift, s.Ctrl);
    EXPECT_EQ(e->Text(), row.Text) << row.Name;
    EXPECT_EQ(e->SelStart(), row.SelStart) << row.Name;
    EXPECT_EQ(e->SelLength(), row.SelLength) << row.Name;
    EXPECT_TRUE(e->Modified()) << row.Name;
  }
}

TEST_F(StdCtrlsTest, EditMouseSelectsAndLimitsApply) {
  TForm* f = ShownForm();
  auto* e = Add<TEdit>(f, {10, 10, 300, 31});
  e->SetText("one two three");
  Pump();
  // A double click selects the word under the mouse.
  TPoint p = At(e, 40, 8);
  // The two clicks are queued at the same point with no pumping between them, so they are read as
  // a double click.
  backend_->Click(p.X, p.Y);
  backend_->Click(p.X, p.Y);
  Pump();
  EXPECT_EQ(e->SelText(), "two");
  // Dragging from the start to the end selects everything.
  TPoint a = At(e, 1, 8), b = At(e, 290, 8);
  backend_->MouseMove(a.X, a.Y);
  backend_->MouseDown(0, a.X, a.Y);
  Pump();  // the press takes the mouse before the next move is read
  backend_->MouseMove(b.X, b.Y);
  Pump();
  backend_->MouseUp(0, b.X, b.Y);
  Pump();
  EXPECT_EQ(e->SelText(), "one two three");

  struct Row {
    const char* Name;
    std::function<void(TEdit*)> Setup;
    const char* Typed;
    const char* Text;
  };
  // The limits work on typed input character by character: from "a1b2" only the digits pass, and
  // from "abcdef" only the first four letters fit.
  const Row rows[] = {
      {"max length", [](TEdit* x) { x->SetMaxLength(4); }, "abcdef", "abcd"},
      {"read only", [](TEdit* x) { x->SetReadOnly(true); }, "abc", ""},
      {"numbers only", [](TEdit* x) { x->SetNumbersOnly(true); }, "a1b2", "12"},
      {"upper case", [](TEdit* x) { x->SetCharCase(ecUpperCase); }, "abC", "ABC"},
  };
  for (const Row& row : rows) {
    // The edits of all rows stay on the form in the same place. Setting the focus directly makes
    // sure that the newest one gets the typing.
    auto* x = Add<TEdit>(f, {10, 50, 300, 71});
    row.Setup(x);
    x->SetFocus();
    Pump();
    backend_->Type(row.Typed);
    Pump();
    EXPECT_EQ(x->Text(), row.Text) << row.Name;
  }
}

TEST_F(StdCtrlsTest, EditClipboardRoundTrip) {
  TForm* f = ShownForm();
  auto* e = Add<TEdit>(f, {10, 10, 300, 31});
  e->SetFocus();
  Pump();
  backend_->Type("abc def");
  Pump();
  Press(win::VK_LEFT, true, true);  // selects "def"
  // Copying leaves the text as it was, so "def" is still there when it is pasted at the front.
  Press('C', false, true);
  std::string clip;
  ASSERT_TRUE(ClipboardGetText(nullptr, clip));
  EXPECT_EQ(clip, "def");
  EXPECT_EQ(backend_->ClipboardText().value_or(""), "def") << "the desktop's clipboard has it too";
  // Home drops the selection first; otherwise the paste would replace the selected "def".
  Press(win::VK_HOME);
  Press('V', false, true);
  EXPECT_EQ(e->Text(), "defabc def");
  Press(win::VK_HOME, true);  // selects "def" before the caret
  // The caret stood at 3 after the paste, so the cut removes just the pasted copy and brings back
  // "abc def".
  Press('X', false, true);
  EXPECT_EQ(e->Text(), "abc def");
  ASSERT_TRUE(ClipboardGetText(nullptr, clip));
  EXPECT_EQ(clip, "def");
  // A password is never copied out.
  e->SetPasswordChar(u'*');
  e->SelectAll();
  // A marker replaces the earlier "def", so the check below can tell a refused copy from one that
  // put text there.
  ClipboardSetText(nullptr, "before");
  Press('C', false, true);
  ASSERT_TRUE(ClipboardGetText(nullptr, clip));
  EXPECT_EQ(clip, "before");
  // Setting the text that code set before the user typed still takes effect.
  e->SetPasswordChar(0);
  e->SetText("x");
  // End puts the caret behind the x, so the y is appended.
  Press(win::VK_END);
  backend_->Type("y");
  Pump();
  ASSERT_EQ(e->Text(), "xy");
  // The new text equals the last one set by code but not the one now shown. A comparison with a
  // remembered value would skip the change and leave "xy".
  e->SetText("x");
  EXPECT_EQ(e->Text(), "x");
}

TEST_F(StdCtrlsTest, MemoLinesAndTextStayInStep) {
  struct Row {
    const char* Name;
    std::function<void(TMemo*)> Act;
    const char* Text;
    int32_t Count;
  };
  const Row rows[] = {
      {"adding lines ends the text with a break",
       [](TMemo* m) {
         m->Lines()->Add("a");
         m->Lines()->Add("b");
       },
       "a\r\nb\r\n", 2},
      {"text splits into lines", [](TMemo* m) { m->SetText("x\ny\r\nz"); }, "x\r\ny\r\nz", 3},
      {"inserting at the top", [](TMemo* m) {
         m->SetText("a\r\nb");
         m->Lines()->Insert(0, "z");
       },
       "z\r\na\r\nb", 3},
      {"deleting the last line keeps the break before it", [](TMemo* m) {
         m->SetText("a\r\nb");
         m->Lines()->Delete(1);
       },
       "a\r\n", 1},
      {"replacing a line", [](TMemo* m) {
         m->SetText("a\r\nb\r\nc");
         m->Lines()->SetStrings(1, "B");
       },
       "a\r\nB\r\nc", 3},
      {"assigning another list", [](TMemo* m) {
         TStringList l;
         l.Add("1");
         l.Add("2");
         m->Lines()->Assign(&l);
       },
       "1\r\n2\r\n", 2},
      {"clearing", [](TMemo* m) {
         m->SetText("a\r\nb");
         m->Lines()->Clear();
       },
       "", 0},
  };
  for (const Row& row : rows) {
    TForm* f = MakeForm({100, 100, 400, 300});
    auto* m = Add<TMemo>(f, {10, 10, 200, 100});
    int changes = 0;
    m->OnChange = [&](TObject*) { ++changes; };
    // These forms are never shown: text and lines must agree without a visible window.
    row.Act(m);
    EXPECT_EQ(m->Text(), row.Text) << row.Name;
    EXPECT_EQ(m->Lines()->Count(), row.Count) << row.Name;
    // Some rows set the text first and then edit it, so the number of changes varies and only its
    // being above zero is checked.
    EXPECT_GT(changes, 0) << row.Name;
  }
  // Typing a line break splits a line seen through Lines.
  TForm* f = ShownForm();
  auto* m = Add<TMemo>(f, {10, 10, 200, 100});
  m->SetFocus();
  Pump();
  backend_->Type("ab");
  backend_->Key(win::VK_RETURN);
  backend_->Type("c");
  Pump();
  ASSERT_EQ(m->Lines()->Count(), 2);
  EXPECT_EQ(m->Lines()->Strings(0), "ab");
  EXPECT_EQ(m->Lines()->Strings(1), "c");
  // X is the column and Y the line, both from 0: behind the c on the second line.
  EXPECT_EQ(m->CaretPos(), TPoint(1, 1));
}

TEST_F(StdCtrlsTest, MemoScrollsToTheLastLineByKeysWheelAndBar) {
  TForm* f = ShownForm();
  auto* m = Add<TMemo>(f, {10, 10, 200, 110});
  m->SetScrollBars(ssVertical);
  m->SetReadOnly(true);
  // The update bracket joins the hundred additions into one refresh.
  m->Lines()->BeginUpdate();
  for (int i = 0; i < 100; ++i) m->Lines()->Add("line " + std::to_string(i));
  m->Lines()->EndUpdate();
  m->SetFocus();
  Pump();
  const int32_t visible = m->VisibleRows();
  // The later checks need a page of more than two rows, and one far smaller than the 101 rows, so
  // that there is something to scroll.
  ASSERT_GT(visible, 2);
  ASSERT_LT(visible, 20);
  ASSERT_EQ(m->RowCount(), 101);  // the empty line after the last break
  EXPECT_EQ(m->TopRow(), 0);

  Press(win::VK_END, false, true);
  // The last page is full: with ten visible rows the top one would be 101 - 10 = 91.
  EXPECT_EQ(m->TopRow(), m->RowCount() - visible);
  // The caret stands on the empty row behind the last break, which has index 100.
  EXPECT_EQ(m->CaretPos().Y, 100);
  Press(win::VK_HOME, false, true);
  EXPECT_EQ(m->TopRow(), 0);

  // Three rows per notch of the wheel.
  TPoint p = At(m, 50, 30);
  // One notch is 120, and a negative value scrolls down.
  backend_->Wheel(-120, p.X, p.Y);
  Pump();
  EXPECT_EQ(m->TopRow(), 3);
  backend_->Wheel(120, p.X, p.Y);
  Pump();
  EXPECT_EQ(m->TopRow(), 0);

  // A click below the scroll bar's thumb pages down.
  const TScrollBarPart& bar = m->VertScrollBar();
  ASSERT_FALSE(bar.Bounds.IsEmpty());
  const TRect page = bar.PartRect(spPageDown);
  ASSERT_FALSE(page.IsEmpty());
  // The part's rectangle is in the memo's client coordinates, so it can be clicked directly. Three
  // pixels above its lower end is still short of the down arrow.
  Click(m, page.Left + page.Width() / 2, page.Bottom - 3);
  Pump();
  // A page moves by one row less than is visible, so the former bottom row stays in view at the
  // top.
  EXPECT_EQ(m->TopRow(), visible - 1);
  // Setting SelStart from code brings the caret into view.
  m->SetSelStart(int32_t(m->Text().size()));
  EXPECT_EQ(m->TopRow(), m->RowCount() - visible);
}

TEST_F(StdCtrlsTest, MemoWordWrapBreaksLongLinesAtBlanks) {
  TForm* f = ShownForm();
  auto* m = Add<TMemo>(f, {10, 10, 120, 200});
  m->SetText("alpha beta gamma delta epsilon zeta eta theta");
  Pump();
  // The memo is 110 pixels wide, too narrow for the sentence, which therefore takes several rows
  // although it is one line.
  EXPECT_GT(m->RowCount(), 2);
  m->SetWordWrap(false);
  EXPECT_EQ(m->RowCount(), 1);
  // Moving down by rows stays within the line while wrapped.
  m->SetWordWrap(true);
  m->SetFocus();
  Pump();
  Press(win::VK_HOME, false, true);
  Press(win::VK_DOWN);
  EXPECT_EQ(m->CaretPos().Y, 0);
  EXPECT_GT(m->CaretPos().X, 0);
}

TEST_F(StdCtrlsTest, ComboBoxKeysChooseItemsAndFireOnChange) {
  TForm* f = ShownForm();
  auto* cb = Add<TComboBox>(f, {10, 10, 160, 31});
  cb->SetStyle(csDropDownList);
  for (const char* s : {"Red", "Green", "Blue"}) cb->Items()->Add(s);
  std::vector<std::string> changes;
  cb->OnChange = [&](TObject*) { changes.push_back(cb->Text()); };
  cb->SetFocus();
  Pump();
  struct Row {
    UINT Key;
    int32_t Index;
  };
  // With nothing chosen yet, the first Down goes to item 0. The second Down at item 2 finds no
  // next item and stays there, so it must report no change.
  for (const Row& r : {Row{win::VK_DOWN, 0}, Row{win::VK_DOWN, 1}, Row{win::VK_END, 2}, Row{win::VK_DOWN, 2},
                       Row{win::VK_UP, 1}, Row{win::VK_HOME, 0}}) {
    Press(r.Key);
    EXPECT_EQ(cb->ItemIndex(), r.Index);
  }
  // Typing a letter jumps to the item starting with it.
  backend_->Type("b");
  Pump();
  // A small b finds "Blue", so the match ignores case.
  EXPECT_EQ(cb->ItemIndex(), 2);
  EXPECT_EQ(changes, (std::vector<std::string>{"Red", "Green", "Blue", "Green", "Red", "Blue"}))
      << "no change at the end of the list";
  // Setting the index from code fires nothing.
  cb->SetItemIndex(0);
  EXPECT_EQ(changes.size(), 6u);
  // With OnSelect assigned, a choice fires it instead of OnChange.
  int selects = 0;
  cb->OnSelect = [&](TObject*) { ++selects; };
  // Down goes from item 0 to item 1. The choice is counted in selects while the change log stays
  // at six entries.
  Press(win::VK_DOWN);
  EXPECT_EQ(selects, 1);
  EXPECT_EQ(changes.size(), 6u);
}

TEST_F(StdCtrlsTest, ComboBoxListDropsAndTheMouseChooses) {
  TForm* f = ShownForm();
  auto* cb = Add<TComboBox>(f, {10, 10, 160, 31});
  for (const char* s : {"one", "two", "three"}) cb->Items()->Add(s);
  int changes = 0, drops = 0, closes = 0;
  cb->OnChange = [&](TObject*) { ++changes; };
  cb->OnDropDown = [&](TObject*) { ++drops; };
  cb->OnCloseUp = [&](TObject*) { ++closes; };
  Pump();
  // A combo box with its default style has an edit part, which the typing below relies on.
  ASSERT_NE(cb->EditControl(), nullptr);
  // The button drops the list below the combo.
  Click(cb, cb->ClientWidth() - 5, cb->ClientHeight() / 2);
  Pump();
  ASSERT_TRUE(cb->DroppedDown());
  // The list is a top-level window of its own, so it is found by its class name and not among the
  // form's children.
  win::HWND list = win::FindWindow("TComboListWindow", nullptr);
  ASSERT_NE(list, nullptr);
  win::RECT lr, cr;
  win::GetWindowRect(list, &lr);
  win::GetWindowRect(cb->Handle(), &cr);
  // Both rectangles are in screen coordinates, so the list's top can be compared with the combo's
  // bottom edge.
  EXPECT_EQ(lr.Top, cr.Bottom);
  // One and a half item heights down is the middle of the second item, index 1.
  win::POINT item{5, cb->ItemHeight() + cb->ItemHeight() / 2};
  // Converts the point in place, since the mouse input takes screen coordinates.
  win::ClientToScreen(list, &item);
  backend_->Click(item.X, item.Y);
  Pump();
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->ItemIndex(), 1);
  EXPECT_EQ(cb->Text(), "two");
  EXPECT_EQ(changes, 1);
  // Typing in the edit part changes the text; F4 and Escape open and close without a choice.
  cb->SetFocus();
  Pump();
  // Selecting all first makes the typed letters replace "two" instead of adding to it.
  Press('A', false, true);
  backend_->Type("thr");
  Pump();
  EXPECT_EQ(cb->Text(), "thr");
  // "thr" is only the beginning of "three" and not the text of an item, so no item is chosen.
  EXPECT_EQ(cb->ItemIndex(), -1);
  Press(win::VK_F4);
  EXPECT_TRUE(cb->DroppedDown());
  Press(win::VK_ESCAPE);
  EXPECT_FALSE(cb->DroppedDown());
  EXPECT_EQ(cb->Text(), "thr");
  // The button and F4 each opened the list once; the mouse choice and Escape each closed it once.
  EXPECT_EQ(drops, 2);
  EXPECT_EQ(closes, 2);
}

TEST_F(StdCtrlsTest, ListBoxClicksAndKeysSelect) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 110});
  for (int i = 0; i < 20; ++i) lb->Items()->Add("item " + std::to_string(i));
  int clicks = 0, dbl = 0;
  lb->OnClick = [&](TObject*) { ++clicks; };
  lb->OnDblClick = [&](TObject*) { ++dbl; };
  Pump();
  const int32_t h = lb->ItemHeight();
  // Two and a half item heights down is the middle of item 2.
  Click(lb, 10, 2 * h + h / 2);
  Pump();
  EXPECT_EQ(lb->ItemIndex(), 2);
  EXPECT_TRUE(lb->Selected(2));
  EXPECT_EQ(clicks, 1);
  // The same item again: no change, no click. Two quick presses make a double click.
  Click(lb, 10, 2 * h + h / 2);
  Pump();
  EXPECT_EQ(clicks, 1);
  // The repeated click on item 2 may itself have counted as a double click, so only the increase
  // from here on is checked.
  const int dblBefore = dbl;
  Click(lb, 10, 4 * h + h / 2);
  Click(lb, 10, 4 * h + h / 2);
  Pump();
  EXPECT_EQ(dbl, dblBefore + 1);
  EXPECT_EQ(lb->ItemIndex(), 4);
  // The two presses on item 4 changed the selection once, so they add a single click.
  EXPECT_EQ(clicks, 2);
  Press(win::VK_END);
  EXPECT_EQ(lb->ItemIndex(), 19);
  // At the end the last page is full, so the top item is twenty less the number of visible ones.
  EXPECT_EQ(lb->TopIndex(), 20 - lb->VisibleCount());
  EXPECT_EQ(clicks, 3);
  // Items inserted above move the selection along with its item.
  lb->Items()->Insert(0, "new");
  EXPECT_EQ(lb->ItemIndex(), 20);
  // The insertion made 21 items and moved the selected one to index 20. Deleting it leaves nothing
  // selected; its neighbour does not take over.
  lb->Items()->Delete(20);
  EXPECT_EQ(lb->ItemIndex(), -1);
}

TEST_F(StdCtrlsTest, ListBoxMultiSelectExtendsWithShiftAndCtrl) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 200});
  lb->SetMultiSelect(true);
  for (int i = 0; i < 8; ++i) lb->Items()->Add(std::to_string(i));
  Pump();
  const int32_t h = lb->ItemHeight();
  // Modifiers are queued around the click, pressed before and released after it, and the pump
  // comes last so that they are still down when the click is read.
  auto clickRow = [&](int row, bool shift, bool ctrl) {
    if (shift) backend_->KeyDown(win::VK_LSHIFT);
    if (ctrl) backend_->KeyDown(win::VK_LCONTROL);
    Click(lb, 10, row * h + h / 2);
    if (ctrl) backend_->KeyUp(win::VK_LCONTROL);
    if (shift) backend_->KeyUp(win::VK_LSHIFT);
    Pump();
  };
  // One digit per item with item 0 on the left, so a whole selection can be compared at once.
  auto selected = [&] {
    std::string s;
    for (int i = 0; i < lb->Count(); ++i) s += lb->Selected(i) ? '1' : '0';
    return s;
  };
  clickRow(1, false, false);
  EXPECT_EQ(selected(), "01000000");
  // Shift selects from the last plain click, item 1, up to item 4.
  clickRow(4, true, false);
  EXPECT_EQ(selected(), "01111000");
  clickRow(6, false, true);
  EXPECT_EQ(selected(), "01111010");
  // Ctrl toggles a single item and keeps the others: item 2 was selected and drops out, leaving 1,
  // 3, 4 and 6.
  clickRow(2, false, true);
  EXPECT_EQ(selected(), "01011010");
  EXPECT_EQ(lb->SelCount(), 4);
  // A plain click clears the former selection and starts anew.
  clickRow(7, false, false);
  EXPECT_EQ(selected(), "00000001");
}

TEST_F(StdCtrlsTest, OwnerDrawnListBoxDrawsEveryVisibleItem) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 110});
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(20);
  for (int i = 0; i < 10; ++i) lb->Items()->Add(std::to_string(i));
  lb->SetItemIndex(1);
  std::vector<std::pair<int32_t, bool>> drawn;
  // Logs each item with its selected state and fills its row, odd items red and even ones lime, so
  // that pixels can show which item was drawn where.
  lb->OnDrawItem = [&](TWinControl*, int32_t index, TRect rect, TOwnerDrawState state) {
    drawn.push_back({index, state.Contains(odSelected)});
    EXPECT_EQ(rect.Height(), 20);
    lb->Canvas()->Brush()->SetColor(index % 2 ? clRed : clLime);
    lb->Canvas()->FillRect(rect);
  };
  lb->Invalidate();
  // The handler is in place before the first pump, so the log holds one complete painting.
  Pump();
  ASSERT_FALSE(drawn.empty());
  const int32_t visible = lb->ClientHeight() / 20;
  // Beside the whole rows one more may show in part at the bottom and is drawn too, but there are
  // never more than the ten items.
  EXPECT_EQ(int32_t(drawn.size()), std::min(10, visible + 1));
  EXPECT_EQ(drawn[1], std::make_pair(1, true));
  // With rows 20 high, y 30 lies in item 1, which is red, and y 50 in item 2, which is lime.
  EXPECT_EQ(Pixel(lb, 30, 30), Rgb(clRed));
  EXPECT_EQ(Pixel(lb, 30, 50), Rgb(clLime));
}

TEST_F(StdCtrlsTest, ScrollBarPageClicksArrowsAndKeys) {
  TForm* f = ShownForm();
  auto* sb = Add<TScrollBar>(f, {10, 10, 227, 27});
  sb->SetLargeChange(10);
  sb->SetSmallChange(2);
  std::vector<TScrollCode> codes;
  int changes = 0;
  sb->OnScroll = [&](TObject*, TScrollCode code, int32_t&) { codes.push_back(code); };
  sb->OnChange = [&](TObject*) { ++changes; };
  Pump();
  struct Row {
    const char* Name;
    std::function<void()> Act;
    int32_t Position;
  };
  // The thumb's rectangle is read when a row runs, not when the table is built, because each step
  // moves the thumb. The arrows go by the small change of 2, so 10 becomes 12 and then 10 again.
  const Row rows[] = {
      {"page right", [&] { Click(sb, sb->Part().PartRect(spThumb).Right + 5, 8); }, 10},
      {"page right again", [&] { Click(sb, sb->Part().PartRect(spThumb).Right + 5, 8); }, 20},
      {"page left", [&] { Click(sb, sb->Part().PartRect(spThumb).Left - 3, 8); }, 10},
      {"right arrow", [&] { Click(sb, 214, 8); }, 12},
      {"left arrow", [&] { Click(sb, 3, 8); }, 10},
      {"end key", [&] { Press(win::VK_END); }, 100},
      {"right key at the end", [&] { Press(win::VK_RIGHT); }, 100},
  };
  for (const Row& r : rows) {
    r.Act();
    Pump();
    EXPECT_EQ(sb->Position(), r.Position) << r.Name;
  }
  // Seven steps but six changes: the right arrow key at 100 has nowhere to go.
  EXPECT_EQ(changes, 6);
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes[0], scPageDown);
  EXPECT_EQ(codes[1], scEndScroll);
  // OnScroll may change where the position goes.
  sb->OnScroll = [](TObject*, TScrollCode code, int32_t& pos) {
    // The position comes by reference, so writing to it overrides the target: Home would go to 0
    // but ends at 42.
    if (code != scEndScroll) pos = 42;
  };
  Press(win::VK_HOME);
  EXPECT_EQ(sb->Position(), 42);
}

TEST_F(StdCtrlsTest, LabelAcceleratorFocusesItsControl) {
  TForm* f = ShownForm();
  auto* first = Add<TEdit>(f, {10, 10, 150, 31});
  auto* label = Add<TLabel>(f, {10, 50, 100, 67});
  label->SetCaption("&Name:");
  auto* target = Add<TEdit>(f, {110, 48, 250, 69});
  label->SetFocusControl(target);
  auto* check = Add<TCheckBox>(f, {10, 80, 150, 97});
  check->SetCaption("&Keep");
  first->SetFocus();
  Pump();
  // The last argument of Press holds Alt down. The accelerator belongs to the label, which cannot
  // take the focus, and passes it to its focus control.
  Press('N', false, false, true);
  EXPECT_TRUE(target->Focused());
  // A check box's accelerator toggles it and takes the focus.
  Press('K', false, false, true);
  EXPECT_TRUE(check->Checked());
  EXPECT_TRUE(check->Focused());
  // A push button's accelerator clicks it and leaves the focus where it is.
  auto* go = Add<TButton>(f, {200, 80, 275, 105});
  go->SetCaption("&Go");
  int goClicks = 0;
  go->OnClick = [&](TObject*) { ++goClicks; };
  Press('G', false, false, true);
  EXPECT_EQ(goClicks, 1);
  EXPECT_TRUE(check->Focused());
  // Without Alt a letter is an accelerator only where the focus takes no characters.
  Press('G');
  EXPECT_EQ(goClicks, 2) << "a check box takes no characters";
  target->SetFocus();
  Pump();
  // The focused edit takes characters, so the same key is typed as a small g and the button's
  // count stays at 2.
  Press('G');
  EXPECT_EQ(goClicks, 2);
  EXPECT_EQ(target->Text(), "g");
  // An auto-sized label measures its caption.
  auto* sized = Add<TLabel>(f, {10, 120, 20, 130});
  sized->SetCaption("A much longer caption");
  // The label was created only 10 pixels wide, so its width now comes from the caption.
  EXPECT_GT(sized->Width(), 100);
  EXPECT_GT(sized->Height(), 8);
}

// A row drawn red on its first 200 pixels and lime beyond, in a list whose
// horizontal extent is 400: the bar scrolls the drawn rows sideways.
TEST_F(StdCtrlsTest, ListBoxHorizontalExtentScrollsTheRows) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 130});
  lb->SetStyle(lbOwnerDrawFixed);
  lb->SetItemHeight(16);
  for (int i = 0; i < 3; ++i) lb->Items()->Add(std::to_string(i));
  TRect lastRect;
  lb->OnDrawItem = [&](TWinControl*, int32_t, TRect rect, TOwnerDrawState) {
    // Keeps the rectangle handed out last. Its left edge and width are common to the rows, so any
    // one of them shows the scroll offset.
    lastRect = rect;
    TCanvas* c = lb->Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect{rect.Left, rect.Top, rect.Left + 200, rect.Bottom});
    c->Brush()->SetColor(clLime);
    c->FillRect(TRect{rect.Left + 200, rect.Top, rect.Right, rect.Bottom});
  };
  Pump();
  EXPECT_TRUE(lb->HorzScrollBar().Bounds.IsEmpty()) << "no extent, no bar";
  const int32_t rowsBefore = lb->VisibleCount();

  // The extent is set by message and read back both by message and by property, so the two ways
  // must share one value.
  lb->Perform(win::LB_SETHORIZONTALEXTENT, 400);
  Pump();
  EXPECT_EQ(lb->Perform(win::LB_GETHORIZONTALEXTENT), 400);
  EXPECT_EQ(lb->ScrollWidth(), 400);
  const TRect bar = lb->HorzScrollBar().Bounds;
  ASSERT_FALSE(bar.IsEmpty());
  EXPECT_EQ(bar.Bottom, lb->ClientHeight());
  EXPECT_LT(lb->VisibleCount(), rowsBefore) << "the bar takes a row's room";
  EXPECT_EQ(lastRect.Left, 0);
  // A row is handed out at the full extent, not at the narrower visible width.
  EXPECT_EQ(lastRect.Width(), 400);
  EXPECT_EQ(Pixel(lb, 10, 5), Rgb(clRed));

  // A click on the page-right part of the bar scrolls by the list's width.
  const int32_t width = lb->ClientWidth();
  Click(lb, bar.Right - 20, bar.Top + bar.Height() / 2);
  Pump();
  // A page is the list's width, limited so that the view ends with the extent. The list is at most
  // 150 pixels wide, so 400 - width is the larger and the click scrolls by exactly one width.
  EXPECT_EQ(lb->ScrollLeft(), std::min(width, 400 - width));
  EXPECT_EQ(lastRect.Left, -lb->ScrollLeft());
  for (int x : {2, 60, width - 3}) {
    // A client x shows the row's pixel x + ScrollLeft. With an offset of 140, for example, x 2 is
    // pixel 142 and red, while x 60 is pixel 200 and lime.
    const bool red = x + lb->ScrollLeft() < 200;
    EXPECT_EQ(Pixel(lb, x, 5), Rgb(red ? clRed : clLime)) << "client x " << x;
  }
  // The end of the bar's range shows the extent's last pixels.
  lb->SetFocus();
  Press(win::VK_END);
  // More presses than are needed, to show that the offset stops at its limit.
  for (int i = 0; i < 40; ++i) Press(win::VK_RIGHT);
  EXPECT_EQ(lb->ScrollLeft(), 400 - width);
  EXPECT_EQ(Pixel(lb, width - 2, 5), Rgb(clLime));
  Press(win::VK_LEFT);
  EXPECT_LT(lb->ScrollLeft(), 400 - width);
  lb->Perform(win::WM_HSCROLL, win::SB_LEFT);
  EXPECT_EQ(lb->ScrollLeft(), 0);

  // Back to no extent: the bar goes and the rows start at the left edge.
  lb->SetScrollLeft(100);
  lb->SetScrollWidth(0);
  Pump();
  EXPECT_TRUE(lb->HorzScrollBar().Bounds.IsEmpty());
  EXPECT_EQ(lb->ScrollLeft(), 0);
  EXPECT_EQ(lb->VisibleCount(), rowsBefore);
}

TEST_F(StdCtrlsTest, ListBoxSetSelMessageSelectsEveryRow) {
  TForm* f = ShownForm();
  auto* lb = Add<TListBox>(f, {10, 10, 160, 130});
  for (int i = 0; i < 4; ++i) lb->Items()->Add(std::to_string(i));
  // An index of -1 addresses all the rows at once, and the result -1 reports an error.
  EXPECT_EQ(lb->Perform(win::LB_SETSEL, 1, -1), -1) << "every row only in a multi-select list";
  lb->SetMultiSelect(true);
  lb->Perform(win::LB_SETSEL, 1, -1);
  EXPECT_EQ(lb->SelCount(), 4);
  // The first value is the new state and the second the index, so this clears item 2 alone.
  lb->Perform(win::LB_SETSEL, 0, 2);
  EXPECT_FALSE(lb->Selected(2));
  // Only indexes 0 to 3 exist, so 9 is refused.
  EXPECT_EQ(lb->Perform(win::LB_SETSEL, 1, 9), -1);
  lb->Perform(win::LB_SETSEL, 0, -1);
  EXPECT_EQ(lb->SelCount(), 0);
}

}  // namespace
}  // namespace stdctrlstest
