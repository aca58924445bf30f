// The edit and combo controls in a real toolbar, made by the toolbar unit's
// own maker and driven by keys and mouse injected through the headless backend.
#include "ui/bars/windows/dxBarEditControls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/win/key_input.h"
#include "tests/ui/bars/toolbar_doubles.h"
#include "tests/ui/lookandfeel/fake_theme_provider.h"
#include "tests/ui/lookandfeel/painter_surface.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/windows/dxBarDropDownListBox.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxStyles.h"
#include "ui/lookandfeel/dxUxTheme.h"

using namespace bartest;
using namespace win;

namespace {

class EditControlsTest : public ToolbarFormTest {
public:  // the cases' lambdas drive the fixture
  void SetUp() override {
    ToolbarFormTest::SetUp();
    // The maker in place before the test's own is kept, so classes other than TSizedControl still
    // get the controls the toolbar unit makes. It is a static member because the lambda below has
    // to convert to a plain function pointer and so can't capture this.
    unitMaker = installedMaker;
    SetdxBarCreateItemControlProc([](TClass AClass, TCustomdxBarControl* AWindow, TdxBarItemLink* ALink)
                                      -> TdxBarItemControl* {
      if (AClass == TSizedControl::StaticClass()) return new TSizedControl(AWindow, ALink);
      return unitMaker(AClass, AWindow, ALink);
    });
    bar = manager->Bars()->Add();
    edit = new TdxBarEdit(form);
    edit->SetBarManager(manager);
    edit->SetText("start");
    combo = new TdxBarCombo(form);
    combo->SetBarManager(manager);
    for (const char* s : {"Apple", "Apricot", "Banana"}) combo->Items()->Add(s);
    // Apricot is chosen before OnChange is attached, so the log starts without an entry for it.
    combo->SetItemIndex(1);
    combo->OnChange = [this](TObject*) { log.push_back("change " + combo->Text()); };
    // The edit becomes link 0 and the combo link 1. FindControls and the cases rely on these
    // positions.
    bar->GetItemLinks()->Add()->SetItem(edit);
    bar->GetItemLinks()->Add()->SetItem(combo);
    window = WindowFor(bar, dsTop, 400, 30);
    ShowWindow(window->Handle(), SW_SHOWNA);
    window->RebuildBar();
    Pump();
    FindControls();
    ASSERT_NE(editControl, nullptr);
    ASSERT_NE(comboControl, nullptr);
    // A control outside the bar takes the focus, so each case begins with neither the edit nor the
    // combo being edited.
    outside = new TEdit(form);
    outside->SetParent(form);
    outside->SetBounds(10, 300, 100, 22);
    outside->SetFocus();
    Pump();
  }

  // The controls of the links as they are now (a rebuild makes new ones).
  void FindControls() {
    // The cast gives null for a link without a control or with one of another class, which SetUp
    // asserts against. The pointers go stale with each rebuild of the bar, so a case that causes
    // one has to fetch them again.
    editControl = dynamic_cast<TdxBarEditControl*>(bar->GetItemLinks()->GetItem(0)->Control());
    comboControl = dynamic_cast<TdxBarComboControl*>(bar->GetItemLinks()->GetItem(1)->Control());
  }
  void Press(UINT vk, std::initializer_list<UINT> mods = {}) {
    keyinput::Chord(vk, mods);
    Pump();
  }
  void Type(std::string_view text) {
    keyinput::Letters(text);
    Pump();
  }
  // The screen point a few pixels into the control's edit part.
  TPoint InEdit(TdxBarCustomEditControl* AControl) {
    // The parts are computed on request, so they are refreshed before being read. Part 0 is the
    // edit area, and for the combo part 3 is the drop-down button.
    AControl->CalcParts();
    const TRect r = AControl->Parts()[0];
    return window->ClientToScreen({r.Left + 5, r.Top + r.Height() / 2});
  }
  // Press and release as a hand does: each one handled before the next.
  void ClickAt(TPoint p) {
    backend_->MouseMove(p.X, p.Y);
    backend_->MouseDown(0, p.X, p.Y);
    Pump();
    backend_->MouseUp(0, p.X, p.Y);
    Pump();
  }
  bool Visible(TdxBarEditControl* AControl) {
    const HWND w = AControl->GetWindowHandle();
    return w && IsWindowVisible(w);
  }
  // Focuses the combo and puts the text into its window as typed.
  void EnterCombo(std::string_view text) {
    ClickAt(InEdit(comboControl));
    // A failing ASSERT here leaves only this helper; the calling test goes on and reports its own
    // failures as well.
    ASSERT_EQ(GetFocus(), comboControl->GetWindowHandle());
    // Everything is selected, so the typed text replaces the old text. For an empty text there is
    // no key to replace it with, and Delete removes the selection instead.
    SendMessage(comboControl->GetWindowHandle(), EM_SETSEL, 0, -1);
    if (text.empty()) Press(VK_DELETE);
    else Type(text);
  }
  std::string TextOf(TdxBarEditControl* AControl) { return GetWindowTextStr(AControl->GetWindowHandle()); }

  static inline TdxBarCreateItemControlProc unitMaker = nullptr;
  TdxBar* bar = nullptr;
  TdxBarEdit* edit = nullptr;
  TdxBarCombo* combo = nullptr;
  TdxBarControl* window = nullptr;
  TdxBarEditControl* editControl = nullptr;
  TdxBarComboControl* comboControl = nullptr;
  TEdit* outside = nullptr;
  TLog log;
};

TEST_F(EditControlsTest, TheEditWindowIsMadeAsAnEditAndShownOnlyWhileFocused) {
  const HWND w = editControl->GetWindowHandle();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(GetClassNameStr(w), "EDIT");
  // Only the masked style bits are compared, so others, such as the visible bit that changes with
  // the focus, don't affect the result.
  EXPECT_EQ(uint32_t(GetWindowLongPtr(w, GWL_STYLE)) & 0x40000084u, 0x40000084u);
  EXPECT_EQ(GetParent(w), window->Handle());
  EXPECT_FALSE(IsWindowVisible(w)) << "the painter draws the text until the control has the focus";

  ClickAt(InEdit(editControl));
  EXPECT_TRUE(Visible(editControl));
  EXPECT_EQ(GetFocus(), w);
  EXPECT_EQ(TextOf(editControl), "start");
  RECT r{};
  GetWindowRect(w, &r);
  // The rectangle is converted as two points, from the screen to the bar's client area, because
  // Parts() is in the bar's coordinates.
  MapWindowPoints(nullptr, window->Handle(), reinterpret_cast<POINT*>(&r), 2);
  EXPECT_EQ(TRect(r), editControl->Parts()[0]) << "the window covers the edit part";

  Press(VK_ESCAPE);
  EXPECT_FALSE(Visible(editControl));
  EXPECT_FALSE(editControl->Focused());
}

TEST_F(EditControlsTest, ADisabledEditNeverShowsItsWindow) {
  edit->SetEnabled(false);
  Pump();
  ClickAt(InEdit(editControl));
  EXPECT_FALSE(Visible(editControl));
  // Besides staying hidden, the control reports an empty rectangle for its window while the item
  // is disabled.
  EXPECT_TRUE(editControl->GetWindowRect().IsEmpty());
}

TEST_F(EditControlsTest, AReadOnlyEditTakesTheFocusButNoTyping) {
  edit->SetReadOnly(true);
  Pump();
  ClickAt(InEdit(editControl));
  ASSERT_TRUE(Visible(editControl));
  EXPECT_EQ(GetFocus(), editControl->GetWindowHandle());
  // With the whole text selected, a single accepted key would wipe out "start", so the unchanged
  // text is a strict check.
  SendMessage(editControl->GetWindowHandle(), EM_SETSEL, 0, -1);
  Type("xyz");
  EXPECT_EQ(TextOf(editControl), "start");
  Press(VK_RETURN);
  EXPECT_EQ(edit->Text(), "start");
}

TEST_F(EditControlsTest, MaxLengthLimitsWhatTheWindowTakes) {
  edit->SetMaxLength(3);
  window->RebuildBar();  // new controls: the limit goes with their windows
  Pump();
  // The rebuild has replaced the control, and the pointer from SetUp no longer refers to a live
  // one.
  editControl = dynamic_cast<TdxBarEditControl*>(bar->GetItemLinks()->GetItem(0)->Control());
  ClickAt(InEdit(editControl));
  SendMessage(editControl->GetWindowHandle(), EM_SETSEL, 0, -1);
  Type("abcdef");
  EXPECT_EQ(TextOf(editControl), "abc");
}

TEST_F(EditControlsTest, F4AndAltDownToggleTheDropDown) {
  struct Case {
    const char* Name;
    UINT Key;
    std::initializer_list<UINT> Mods;
  };
  // Alt+Up is a toggle like the other two: it opens a closed list as well as closing an open one.
  for (const Case& c : {Case{"F4", VK_F4, {}}, Case{"Alt+Down", VK_DOWN, {VK_MENU}}, Case{"Alt+Up", VK_UP, {VK_MENU}}}) {
    SCOPED_TRACE(c.Name);
    ClickAt(InEdit(comboControl));
    ASSERT_TRUE(comboControl->Focused());
    Press(c.Key, c.Mods);
    EXPECT_TRUE(comboControl->DroppedDown());
    const HWND list = combo->GetDropDownWindow();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(IsWindowVisible(list));
    EXPECT_EQ(TextOf(comboControl), "Apricot") << "the key typed nothing";
    Press(c.Key, c.Mods);
    EXPECT_FALSE(comboControl->DroppedDown());
    // The window may be hidden or gone altogether after closing, so IsWindow is asked first and
    // either outcome passes.
    EXPECT_FALSE(IsWindow(list) && IsWindowVisible(list));
    // Escape ends the editing, so the next case has to focus the combo again from scratch.
    Press(VK_ESCAPE);
  }
}

TEST_F(EditControlsTest, TheButtonOpensOnThePressAndClosesOnTheRelease) {
  comboControl->CalcParts();
  const TRect button = comboControl->Parts()[3];
  ASSERT_FALSE(button.IsEmpty());
  const int32_t y = button.Top + button.Height() / 2;
  ClickAt(window->ClientToScreen({button.Left + 1, y}));
  EXPECT_TRUE(comboControl->Focused());
  EXPECT_TRUE(comboControl->DroppedDown()) << "a press on the button opens the list";
  // A press while the list is open closes it only when the button comes up,
  // as the edit window sees the press and the release.
  const HWND w = comboControl->GetWindowHandle();
  // The messages go straight to the edit window, so the point on the button is converted to that
  // window's coordinates. It lies outside the edit part, which is why the WORD casts below keep
  // just the low 16 bits of each value.
  const TPoint p = comboControl->BarToWindowPoint({button.Right - 2, y});
  SendMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(WORD(p.X), WORD(p.Y)));
  EXPECT_TRUE(comboControl->DroppedDown());
  SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(WORD(p.X), WORD(p.Y)));
  EXPECT_FALSE(comboControl->DroppedDown());
  // A release alone, with no press while open, changes nothing.
  SendMessage(w, WM_LBUTTONUP, 0, MAKELPARAM(WORD(p.X), WORD(p.Y)));
  EXPECT_FALSE(comboControl->DroppedDown());
}

TEST_F(EditControlsTest, AReadOnlyComboIgnoresF4AltDownTheButtonAndTheWheel) {
  combo->SetReadOnly(true);
  Pump();
  ClickAt(InEdit(comboControl));
  ASSERT_TRUE(comboControl->Focused());
  Press(VK_F4);
  EXPECT_FALSE(comboControl->DroppedDown());
  Press(VK_DOWN, {VK_MENU});
  EXPECT_FALSE(comboControl->DroppedDown());
  const TRect button = comboControl->Parts()[3];
  ClickAt(window->ClientToScreen({button.Left + 2, button.Top + 2}));
  EXPECT_FALSE(comboControl->DroppedDown());
  const int32_t local = comboControl->LocalItemIndex();
  const TPoint p = InEdit(comboControl);
  // One wheel notch down would step to the next string in a combo that can be edited; here the
  // local index has to stay.
  backend_->Wheel(-120, p.X, p.Y);
  Pump();
  EXPECT_EQ(comboControl->LocalItemIndex(), local);
  EXPECT_EQ(TextOf(comboControl), "Apricot");
  // Opening from code is refused as well, so the read-only rule isn't confined to the key and
  // mouse handlers.
  comboControl->SetDroppedDown(true);
  EXPECT_FALSE(comboControl->DroppedDown());
}

TEST_F(EditControlsTest, UpAndDownStepWithinTheStringsAndAreSwallowedAtTheEnds) {
  ClickAt(InEdit(comboControl));
  ASSERT_EQ(comboControl->LocalItemIndex(), 1) << "the local index starts at ItemIndex";
  struct Step {
    UINT Key;
    int32_t Index;
    const char* Text;
  };
  // From index 1 the steps go 2, 2, 1, 0, 0. The repeated keys at both ends show that the index
  // neither wraps nor leaves the list, and that the text isn't disturbed.
  for (const Step& s : {Step{VK_DOWN, 2, "Banana"}, Step{VK_DOWN, 2, "Banana"}, Step{VK_UP, 1, "Apricot"},
                        Step{VK_UP, 0, "Apple"}, Step{VK_UP, 0, "Apple"}}) {
    Press(s.Key);
    EXPECT_EQ(comboControl->LocalItemIndex(), s.Index);
    EXPECT_EQ(TextOf(comboControl), s.Text);
  }
  EXPECT_EQ(combo->ItemIndex(), 1) << "stepping changes only what is shown";
  const TPoint p = InEdit(comboControl);
  // The steps above ended at index 0, so one notch down gives 1 and the notch up after it gives 0
  // again.
  backend_->Wheel(-120, p.X, p.Y);
  Pump();
  EXPECT_EQ(comboControl->LocalItemIndex(), 1) << "wheel down steps on";
  backend_->Wheel(120, p.X, p.Y);
  Pump();
  EXPECT_EQ(comboControl->LocalItemIndex(), 0);
}

TEST_F(EditControlsTest, EnterSetsItemIndexWhenTheTextIsOneOfTheStrings) {
  struct Case {
    const char* Typed;
    int32_t Index;
    const char* Text;
  };
  // Cherry isn't among the strings, so the index becomes -1 while the text is still accepted.
  // Apple then shows that a combo left with free text finds its way back to an index.
  for (const Case& c : {Case{"Banana", 2, "Banana"}, Case{"Cherry", -1, "Cherry"}, Case{"Apple", 0, "Apple"}}) {
    SCOPED_TRACE(c.Typed);
    EnterCombo(c.Typed);
    // Cleared after the typing, so the entry found below must come from Enter.
    log.clear();
    Press(VK_RETURN);
    EXPECT_EQ(combo->ItemIndex(), c.Index);
    EXPECT_EQ(combo->Text(), c.Text);
    EXPECT_FALSE(log.empty()) << "OnChange fired";
  }
}

TEST_F(EditControlsTest, TypingMovesTheLocalIndexAndTheOpenListByPrefix) {
  struct Case {
    const char* Typed;
    int32_t Local, Selected, Top;
  };
  // The match ignores case and takes the first string that starts with the text: "Ap" finds 0 and
  // "apr" finds 1. A mere prefix scrolls the list there without selecting; the complete "apricot"
  // also selects. An empty text matches nothing. A Top of -2 means that the top index isn't
  // checked.
  for (const Case& c : {Case{"Ap", 0, -1, 0}, Case{"apr", 1, -1, 1}, Case{"apricot", 1, 1, -2}, Case{"", -1, -1, -2}}) {
    SCOPED_TRACE(c.Typed);
    EnterCombo(c.Typed);
    Press(VK_F4);
    ASSERT_TRUE(comboControl->DroppedDown());
    // What is typed while the list is open moves it as well.
    SendMessage(comboControl->GetWindowHandle(), WM_COMMAND, MAKEWPARAM(0, EN_CHANGE),
                reinterpret_cast<LPARAM>(comboControl->GetWindowHandle()));
    EXPECT_EQ(comboControl->LocalItemIndex(), c.Local);
    TdxBarDropDownListBox* list = combo->DropDownListBox();
    EXPECT_EQ(list->ItemIndex(), c.Selected);
    if (c.Top >= 0) EXPECT_EQ(list->TopIndex(), c.Top);
    // The list is closed first and the editing is then dropped, so the typed text is never
    // committed and the next round starts from the same item.
    Press(VK_F4);
    Press(VK_ESCAPE);
  }
}

TEST_F(EditControlsTest, AComboFreedWhileItsListIsOpenClosesIt) {
  ClickAt(InEdit(comboControl));
  Press(VK_F4);
  ASSERT_TRUE(comboControl->DroppedDown());
  // The handle is fetched while the list is open, since it is needed to look at the window after
  // the control is gone. The combo item itself survives the rebuild and must no longer count as
  // dropped down.
  const HWND list = combo->GetDropDownWindow();
  window->RebuildBar();  // the controls are made anew: the open one goes
  Pump();
  EXPECT_FALSE(IsWindow(list) && IsWindowVisible(list));
  EXPECT_FALSE(combo->IsDroppedDown());
}

TEST_F(EditControlsTest, TheListTakesTheStyleEditFontOnlyWhenThatStyleHasOne) {
  TcxStyle style(nullptr);
  combo->SetStyleEdit(&style);
  // A colour alone leaves the bar's font, whatever the style's unused font holds.
  style.Font()->SetSize(window->GetFont()->Size() + 3);
  style.SetColor(clYellow);
  // The assigned values are cut down to the colour. The style still holds a font 3 points larger,
  // but it isn't marked as in use, so the list must keep the bar's font.
  style.SetAssignedValues(StyleValueBit(svColor));
  Pump();
  // A change of style can lead to new controls, so the pointers are fetched again after the pump.
  FindControls();
  ClickAt(InEdit(comboControl));
  Press(VK_F4);
  ASSERT_TRUE(comboControl->DroppedDown());
  EXPECT_EQ(combo->DropDownListBox()->Font()->Size(), window->GetFont()->Size());
  Press(VK_F4);
  auto font = std::make_unique<TFont>();
  font->Assign(window->GetFont());
  font->SetSize(window->GetFont()->Size() + 7);
  // Setting a font also marks it as assigned, and from here the list has to follow the style. The
  // increase of 7 differs from the earlier 3, so the two fonts can't be mistaken for each other.
  style.SetFont(font.get());
  Pump();
  FindControls();
  ClickAt(InEdit(comboControl));
  Press(VK_F4);
  ASSERT_TRUE(comboControl->DroppedDown());
  EXPECT_EQ(combo->DropDownListBox()->Font()->Size(), window->GetFont()->Size() + 7);
  Press(VK_F4);
  Press(VK_ESCAPE);
  // The style is a local object and the combo outlives it, so the link between them is cut first.
  combo->SetStyleEdit(nullptr);
}

// The combo's face drawn through the painter (its entry on white, in black)
// and one of its list lines the same way, for comparison.
std::unique_ptr<painter_surface::Surface> Drawn(const std::function<void(TcxCanvas*)>& ADraw) {
  // The surface is as large as the rectangles the callers draw in, 120 by 24, so nothing of the
  // drawing is lost at its edges.
  auto s = std::make_unique<painter_surface::Surface>(120, 24);
  s->canvas.SetBrushColor(clWhite);
  s->canvas.Font()->SetColor(clBlack);
  ADraw(&s->canvas);
  return s;
}

// Rows are searched from the top for the first pixel that isn't white. An empty picture gives -1,
// which callers rule out before they compare positions.
int32_t FirstInkRow(painter_surface::Surface& s) {
  for (int32_t y = 0; y < s.bmp.Height(); ++y)
    for (int32_t x = 0; x < s.bmp.Width(); ++x)
      if (s.At(x, y) != ColorToRGB(clWhite)) return y;
  return -1;
}

TEST_F(EditControlsTest, TheFlatLookWritesTheFaceTwoPixelsLowerThanTheListLines) {
  TdxBarPainter base(nullptr);
  TdxBarFlatPainter flat(nullptr);
  const TRect r(0, 0, 120, 24);
  // The surface is a temporary, but it lives until the end of the full expression, so the
  // reference FirstInkRow works on stays valid.
  const int32_t face = FirstInkRow(*Drawn([&](TcxCanvas* c) { combo->DrawInterior(comboControl, &base, c, r); }));
  ASSERT_GE(face, 0);
  EXPECT_EQ(FirstInkRow(*Drawn([&](TcxCanvas* c) { combo->DrawInterior(comboControl, &flat, c, r); })), face + 2);
  // A list line drawn by the same flat painter starts at the base height. The shift of 2 therefore
  // belongs to the face alone and not to the painter's text in general.
  EXPECT_EQ(FirstInkRow(*Drawn([&](TcxCanvas* c) { flat.ComboDrawItem(comboControl, c, 1, r, false); })), face);
  // The combo marks itself while it draws its face, and the mark has to be gone once drawing is
  // over.
  EXPECT_FALSE(combo->DrawingInterior());
}

TEST_F(EditControlsTest, TheFaceShowsTheLocalIndexWhileEditedAndItemIndexOtherwise) {
  TdxBarPainter base(nullptr);
  const TRect r(0, 0, 120, 24);
  auto line = [&](int32_t i) { return Drawn([&](TcxCanvas* c) { base.ComboDrawItem(comboControl, c, i, r, false); }); };
  auto face = [&] { return Drawn([&](TcxCanvas* c) { combo->DrawInterior(comboControl, &base, c, r); }); };
  // If two entries looked the same, the comparisons below would pass for the wrong index, so their
  // difference is asserted first.
  ASSERT_FALSE(line(0)->SameAs(*line(1)));
  EXPECT_TRUE(face()->SameAs(*line(1)));  // ItemIndex: Apricot
  EnterCombo("Ap");
  ASSERT_EQ(comboControl->LocalItemIndex(), 0);
  EXPECT_EQ(combo->ItemIndex(), 1);
  EXPECT_TRUE(face()->SameAs(*line(0)));  // the local index: Apple
  // Escape ends the editing without a change: ItemIndex again.
  Press(VK_ESCAPE);
  ASSERT_FALSE(comboControl->Focused());
  EXPECT_TRUE(face()->SameAs(*line(1)));
}

// The window item's caption part: its text from the left edge, in the middle
// of the part's height.
TEST_F(EditControlsTest, TheCaptionPartWritesTheTextFromTheLeftInTheMiddle) {
  TdxBarPainter base(nullptr);
  TdxBarEditLikeControlDrawParams params(editControl);
  auto s = Drawn([&](TcxCanvas* c) {
    params.Canvas = c;
    base.EditDrawCaptionPart(&params, TRect(0, 0, 120, 24));
  });
  // The bounds start inverted, so the first inked pixel sets all of them. A bottom that is still
  // -1 means that nothing was drawn.
  int32_t left = 120, top = 24, bottom = -1;
  for (int32_t y = 0; y < 24; ++y)
    for (int32_t x = 0; x < 120; ++x)
      if (s->At(x, y) != ColorToRGB(clWhite)) {
        left = std::min(left, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  ASSERT_GE(bottom, 0) << "no text";
  EXPECT_LE(left, 2);
  // The line box of the test font, centred: as much room above as below.
  const int32_t lineHeight = s->canvas.MeasureTextHeight("Qq");
  // With a line height of 13, for example, the line would start at (24 - 13) / 2 = 5 and the ink
  // would have to lie within rows 5 to 17.
  const int32_t lineTop = (24 - lineHeight) / 2;
  EXPECT_GE(top, lineTop);
  EXPECT_LT(bottom, lineTop + lineHeight);
}

class TFullFramePainter : public TdxBarPainter {
public:
  using TdxBarPainter::TdxBarPainter;
  // This is the single difference from the base painter, so any change in the parts comes from the
  // full-frame rule.
  bool ColorComboFullFrame() override { return true; }
};

// The colour rectangle (the part after the combo's four) moves behind the
// left button indent (1) and between the top and bottom ones (2); the text
// starts after the right one (1). Without a full frame nothing moves.
TEST_F(EditControlsTest, AColourComboWithAFullFramePlacesItsColourAfterTheButtonIndents) {
  TFullFramePainter full(nullptr);
  TdxBarPainter base(nullptr);
  struct Case {
    const char* What;
    TdxBarPainter* Painter;
    int32_t TextWidth, ColourWidth;
    bool Moves;
  } cases[] = {
      {"full frame", &full, 80, 16, true},
      {"no full frame", &base, 80, 16, false},
      {"no colour rectangle", &full, 80, 0, false},
      {"text narrower than the colour", &full, 10, 16, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    // This is a reference to the control's own parts, so ColorComboCalcParts works directly on the
    // values set here.
    std::vector<TRect>& parts = comboControl->EditParts();
    parts.resize(5);
    const TRect text(30, 4, 30 + c.TextWidth, 20);
    parts[0] = text;
    // Only the width of the colour part is an input. Its position and height are worked out by the
    // painter.
    parts[4] = TRect(0, 0, c.ColourWidth, 0);
    const std::vector<TRect> before = parts;
    c.Painter->ColorComboCalcParts(comboControl, comboControl->GetItemRect());
    if (!c.Moves) {
      EXPECT_EQ(parts, before);
      continue;
    }
    // For a text part from 30 to 110 and a colour 16 wide, the colour runs from 31 to 47 and the
    // text starts at 48. For a text part from 30 to 40, the colour is cut at 40 and the text part
    // is left empty, not reversed.
    const int32_t colourRight = std::min(text.Right, 31 + c.ColourWidth);
    EXPECT_EQ(parts[4], TRect(31, 6, colourRight, 18));
    EXPECT_EQ(parts[0], TRect(std::min(text.Right, colourRight + 1), 4, text.Right, 20));
  }
  // The real parts are computed again, because the loop left made-up ones in a control that is
  // still in use.
  comboControl->CalcParts();
}

TEST_F(EditControlsTest, AnEditFreedWhileItSizesLeavesNothingBehind) {
  manager->SetCustomizingFlag(true);
  const TRect item = editControl->GetItemRect();
  editControl->BeginSizing({item.Right - 1, item.Top + 2});
  // The drag is left open on purpose: no EndSizing follows, so the rebuild hits the control in the
  // middle of sizing.
  editControl->SizeTo({item.Right + 25, item.Top + 2});
  window->RebuildBar();  // the controls are made anew: the sizing one goes
  Pump();
  auto* fresh = dynamic_cast<TdxBarEditControl*>(bar->GetItemLinks()->GetItem(0)->Control());
  ASSERT_NE(fresh, nullptr);
  EXPECT_FALSE(fresh->Sizing());
  // The unfinished width must not reach the link, which would pass it on to the new control.
  EXPECT_EQ(bar->GetItemLinks()->GetItem(0)->UserWidth(), 0);
  manager->SetCustomizingFlag(false);
}

TEST_F(EditControlsTest, AComboWithoutStringsDoesNotDropDown) {
  combo->Items()->Clear();
  ClickAt(InEdit(comboControl));
  // F4 opens the list in the other cases, so with the strings cleared only their absence can keep
  // it closed.
  Press(VK_F4);
  EXPECT_FALSE(comboControl->DroppedDown());
}

// ---------------------------------------------------------------- sizing while customizing

TEST_F(EditControlsTest, DraggingAnEdgeWhileCustomizingSetsUserWidth) {
  TdxBarItemLink* link = bar->GetItemLinks()->GetItem(0);
  const int32_t before = link->GetWidth();
  const TRect item = editControl->GetItemRect();
  const int32_t y = item.Top + item.Height() / 2;
  EXPECT_FALSE(editControl->CanSizeAt({item.Right - 2, y})) << "only while customizing";
  manager->SetCustomizingFlag(true);
  EXPECT_TRUE(editControl->CanSizeAt({item.Right - 2, y}));
  // The left zone still includes the point 6 pixels in and ends before 7. On the right, 2 pixels
  // from the edge is inside and 8 is outside.
  EXPECT_TRUE(editControl->CanSizeAt({item.Left + 6, y}));
  EXPECT_FALSE(editControl->CanSizeAt({item.Left + 7, y}));
  EXPECT_FALSE(editControl->CanSizeAt({item.Right - 8, y}));

  // The right edge follows the point.
  editControl->BeginSizing({item.Right - 2, y});
  // The edge goes to the point itself and not by the distance dragged. Grabbed at Right - 2 and
  // moved to Right + 30, the width grows by 30 and not by 32.
  editControl->SizeTo({item.Right + 30, y});
  EXPECT_EQ(editControl->SizingWidth(), item.Width() + 30);
  editControl->EndSizing(true);
  // Only an accepted sizing writes to the link, and it adds the growth to the width the link had
  // before.
  EXPECT_EQ(link->UserWidth(), before + 30);
  manager->SetCustomizingFlag(false);
}

TEST_F(EditControlsTest, SizingStopsAtTheMinimumAndAnUnacceptedSizingChangesNothing) {
  manager->SetCustomizingFlag(true);
  TdxBarItemLink* link = bar->GetItemLinks()->GetItem(0);
  const int32_t before = link->UserWidth();
  const TRect item = editControl->GetItemRect();
  const int32_t y = item.Top + 2;
  const int32_t minimum = editControl->GetMinWidth();
  editControl->BeginSizing({item.Right - 1, y});
  // A point far left of the item would make the width negative, so the result is held at
  // GetMinWidth().
  editControl->SizeTo({item.Left - 5000, y});  // far past the bar
  EXPECT_EQ(editControl->SizingWidth(), minimum);
  editControl->SizeTo({item.Right + 40, y});
  // False drops the sizing. The width was changed just before, so a wrongly stored value would
  // show up in UserWidth.
  editControl->EndSizing(false);
  EXPECT_EQ(link->UserWidth(), before);
  EXPECT_FALSE(editControl->Sizing());
  // From the left edge the width grows as the point moves left.
  editControl->BeginSizing({item.Left + 1, y});
  // The left edge is now at Left - 20 while the right one stays, so the width is 20 larger.
  editControl->SizeTo({item.Left - 20, y});
  EXPECT_EQ(editControl->SizingWidth(), item.Width() + 20);
  editControl->EndSizing(false);
  manager->SetCustomizingFlag(false);
}

// ---------------------------------------------------------------- toolbar moves

TEST_F(EditControlsTest, AToolbarMovedFromDockedToFloatingKeepsAWorkingEdit) {
  edit->SetText("kept");
  Pump();
  const HWND before = editControl->GetWindowHandle();
  ASSERT_TRUE(IsWindow(before));
  // Moving destroys the edit window at once, without waiting for messages. That is why the old
  // handle is checked before any pump.
  window->SetMoving(true);
  EXPECT_FALSE(IsWindow(before)) << "the edit window goes when the move starts";
  auto* moving = dynamic_cast<TdxBarEditControl*>(bar->GetItemLinks()->GetItem(0)->Control());
  if (moving) EXPECT_EQ(moving->GetWindowHandle(), nullptr) << "no window while the bar moves";
  // The dock changes while the bar is still marked as moving, so the new edit window is made only
  // after the bar has its final parent.
  window->ChangeDock(dsNone, nullptr);
  window->SetMoving(false);
  // Floating, the bar is a window of its own: above the form, as a user sees it.
  SetWindowPos(window->Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Pump();
  // Docking anew may replace the controls, so the pointer is looked up again before its window is
  // examined.
  editControl = dynamic_cast<TdxBarEditControl*>(bar->GetItemLinks()->GetItem(0)->Control());
  ASSERT_NE(editControl, nullptr);
  EXPECT_EQ(window->DockingStyle(), dsNone);
  const HWND after = editControl->GetWindowHandle();
  ASSERT_NE(after, nullptr) << "a new window once the move ended";
  EXPECT_NE(after, before);
  EXPECT_EQ(GetParent(after), window->Handle());
  EXPECT_EQ(GetWindowTextStr(after), "kept");
  // The new window is the control's: a text set there is what the item commits.
  SetWindowText(after, "new");
  // Enter is sent to the new window directly. The item takes the text only if that window is
  // connected to the control, which a bare window with the right text would not be.
  SendMessage(after, WM_KEYDOWN, VK_RETURN, 1);
  EXPECT_EQ(edit->Text(), "new");
}

// ---------------------------------------------------------------- glass

class TAlphaRecordingProvider : public FakeThemeProvider {
public:
  // The fake provider logs only the names of the calls, so the alpha value is kept here before the
  // call is passed on.
  win::HRESULT BufferedPaintSetAlpha(HPAINTBUFFER buffer, const TRect* rect, uint8_t alpha) override {
    Alphas.push_back(alpha);
    return FakeThemeProvider::BufferedPaintSetAlpha(buffer, rect, alpha);
  }
  std::vector<int> Alphas;
};

// An edit on a frame that answers as glass does.
class TGlassEditControl : public TdxBarEditControl {
public:
  using TdxBarEditControl::TdxBarEditControl;
  using TdxBarEditControl::WindowProc;

protected:
  bool IsOnGlass() override { return true; }
};

TEST_F(EditControlsTest, OnGlassTheEditRepaintsWithAnOpaqueBufferAfterAColourRequest) {
  TAlphaRecordingProvider provider;
  dxBindThemeProvider(&provider);
  {
    // The control is made by hand for a link that already has one, and it lives in its own block
    // so that it is gone before the provider is unbound.
    TGlassEditControl glass(window, bar->GetItemLinks()->GetItem(0));
    const HWND w = glass.GetWindowHandle();
    ASSERT_NE(w, nullptr);
    // The colour request marks the repaint; the private message performs it.
    glass.GlassRepaintPosted = true;
    SendMessage(w, TCustomdxBarControl::EditGlassRepaintMessage, 0, 0);
    EXPECT_EQ(provider.Calls, (std::vector<std::string>{"BeginBufferedPaint", "BufferedPaintSetAlpha",
                                                        "EndBufferedPaint"}));
    EXPECT_EQ(provider.Alphas, (std::vector<int>{255}));
    EXPECT_FALSE(glass.GlassRepaintPosted) << "the mark is cleared";
    // The calls add up across repaints, so the list is emptied before the next expectation.
    provider.Calls.clear();
    SendMessage(w, TCustomdxBarControl::EditGlassRepaintMessage, 0, 0);
    EXPECT_TRUE(provider.Calls.empty()) << "without the mark nothing is repainted";
    // A hidden window gets no WM_PAINT, so it is shown first. UpdateWindow then delivers the
    // message at once, without the pump.
    ShowWindow(w, SW_SHOWNA);
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(provider.Calls, (std::vector<std::string>{"BeginBufferedPaint", "BufferedPaintSetAlpha",
                                                        "EndBufferedPaint"}))
        << "WM_PAINT takes the buffered road";
  }
  // The provider is a local object, so the binding has to be removed before it goes out of scope.
  dxBindThemeProvider(nullptr);
}

TEST_F(EditControlsTest, TheBarAnswersTheColourRequestWithTheEditsBrush) {
  const HWND w = editControl->GetWindowHandle();
  const HDC dc = GetDC(w);
  const auto brush = reinterpret_cast<HBRUSH>(
      SendMessage(window->Handle(), WM_CTLCOLOREDIT, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(w)));
  ASSERT_NE(brush, nullptr);
  LOGBRUSH lb{};
  GetObject(brush, sizeof(lb), &lb);
  EXPECT_EQ(lb.lbColor, COLORREF(ColorToRGB(clWindow)));
  EXPECT_EQ(GetBkColor(dc), COLORREF(ColorToRGB(clWindow)));
  ReleaseDC(w, dc);
}

}  // namespace
