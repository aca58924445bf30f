// The text editing control on the headless display: keystroke scripts with
// the buffers they leave, the layout against widths the font engine reports
// for a fixed-width face, the clipboard's bytes, the dialogs it opens, and
// the single-line edit.
#include "imaging/view/ietextc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <future>
#include <thread>

#include "imaging/view/iegdiplus.h"
#include "platform/vcl/dialogs.h"
#include "platform/vcl/stdctrls.h"
#include "platform/win/winuser.h"
#include "tests/imaging/view/viewtest.h"

namespace {

using win::UINT;

// A fixed-width face lets the tests predict a character's x as its index in the line times one
// width.
constexpr const char* kMono = "DejaVu Sans Mono";

// Adds to the view fixture a focused text control on a shown form, and helpers that type into it
// and read its format records.
class TextControlTest : public viewtest::ViewTest {
protected:
  // The form owns the control, so callers hold a plain pointer that is good only while the form
  // lives. Tests that loop over rows clear forms_ at the end of each pass and must not use the
  // pointer after that.
  TIETextControl* MakeControl(int32_t w = 300, int32_t h = 120) {
    TForm* form = MakeForm(Rect(20, 20, 20 + w + 40, 20 + h + 40), clWhite);
    auto* c = new TIETextControl(form);
    c->Font()->SetName(kMono);
    c->Font()->SetHeight(-16);
    c->Font()->SetColor(clBlack);
    c->BorderPen()->SetColor(clBlack);
    c->BoxBrush()->SetColor(clWhite);
    c->SetBounds(10, 10, w, h);
    c->SetParent(form);
    // InitFromText builds the first format from the font and brushes as they are now, so it has to
    // come after they are set.
    c->InitFromText();
    form->Show();
    // Keystrokes go to the focused window, so the form must be shown and the control focused
    // before anything is typed.
    c->SetFocus();
    Pump();
    return c;
  }
  // Characters as the keyboard types them; a line break is the Enter key.
  void Type(const std::string& s) {
    size_t from = 0;
    // Splits at the line breaks: "ab\ncd" is typed as "ab", then Enter, then "cd". The piece after
    // the last break is left for the call below the loop.
    for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1) {
      backend_->Type(s.substr(from, nl - from));
      backend_->Key(win::VK_RETURN);
    }
    backend_->Type(s.substr(from));
    Pump();
  }
  // Formats by index: use counts.
  static std::vector<int32_t> Uses(TIETextControl* c) {
    std::vector<int32_t> out;
    for (const TIETextFormat& f : c->Formats()) out.push_back(f.UseCount());
    return out;
  }
  // The width of one character of the fixed-width face at height -16.
  static int32_t MonoWidth(int32_t height = -16) {
    // Measures on a scratch bitmap's canvas, so it needs no control and does not depend on the
    // layout under test. A negative height asks for the character height without the internal
    // leading.
    TBitmap b(10, 10);
    b.Canvas()->Font()->SetName(kMono);
    b.Canvas()->Font()->SetHeight(height);
    return b.Canvas()->TextWidth("M");
  }
};

// ---------------------------------------------------------------- editing
// One step of a script: typed text, or a key with modifiers.
struct Step {
  // When this is not empty the step types it, and the key and modifiers below are ignored.
  std::string typed;
  UINT key = 0;
  bool shift = false, ctrl = false;
};
Step T(const char* s) { return Step{s}; }
Step K(UINT k, bool shift = false, bool ctrl = false) { return Step{"", k, shift, ctrl}; }

TEST_F(TextControlTest, KeystrokeScriptsLeaveTheBuffersAsExpected) {
  struct Row {
    const char* name;
    std::vector<Step> steps;
    std::string text;
    // charFormats has one entry per byte of text, an index into the format list; uses has one
    // entry per format and counts the bytes that point at it. The counts therefore add up to the
    // text's length.
    std::vector<int32_t> charFormats, uses;
    // No selection is expected as 0, 0 wherever the caret is, not as an empty range at the caret.
    int32_t caret, selStart, selEnd;
  };
  // Formats are shared and outlive their last character. In the row that clears bold, "a" makes
  // bold record 0 and "b" plain record 1; clearing bold over both finds record 1 already there, so
  // the indexes become {1, 1} and the counts {0, 2}. Carets count bytes, a line break being one:
  // in "ab\ncd\nef" the second line starts at 3 and its End is 5, before the break.
  const Row rows[] = {
      {"typing into an empty control makes one record", {T("ab")}, "ab", {0, 0}, {2}, 2, 0, 0},
      {"backspace deletes left", {T("abc"), K(win::VK_LEFT), K(win::VK_LEFT), K(win::VK_BACK)}, "bc", {0, 0}, {2},
       0, 0, 0},
      {"backspace at 0 does nothing", {T("ab"), K(win::VK_HOME, false, true), K(win::VK_BACK)}, "ab", {0, 0}, {2},
       0, 0, 0},
      {"shift extends, typing replaces",
       {T("abc"), K(win::VK_LEFT, true), K(win::VK_LEFT, true), T("x")}, "ax", {0, 0}, {2}, 2, 0, 0},
      {"shift+left then shift+right shrinks the selection",
       {T("abcd"), K(win::VK_LEFT, true), K(win::VK_LEFT, true), K(win::VK_RIGHT, true)}, "abcd", {0, 0, 0, 0},
       {4}, 3, 3, 4},
      {"delete removes at the caret", {T("abc"), K(win::VK_HOME, false, true), K(win::VK_DELETE)}, "bc", {0, 0},
       {2}, 0, 0, 0},
      {"delete removes the selection", {T("abc"), K(win::VK_HOME, true, true), K(win::VK_DELETE)}, "", {}, {0}, 0,
       0, 0},
      {"enter inserts the byte 10", {T("a"), K(win::VK_RETURN), T("b")}, "a\nb", {0, 0, 0}, {3}, 3, 0, 0},
      {"insert switches to overwrite", {T("abc"), K(win::VK_HOME, false, true), K(win::VK_INSERT), T("x")}, "xbc",
       {0, 0, 0}, {3}, 1, 0, 0},
      {"ctrl+B changes what is typed next", {T("a"), K('B', false, true), T("b")}, "ab", {0, 1}, {1, 1}, 2, 0, 0},
      {"ctrl+B on a selection starting bold clears bold",
       {K('B', false, true), T("a"), K('B', false, true), T("b"), K(win::VK_HOME, true, true), K('B', false, true)},
       "ab", {1, 1}, {0, 2}, 0, 0, 2},
      {"ctrl+B on a selection starting plain sets bold",
       {T("a"), K('B', false, true), T("b"), K(win::VK_HOME, true, true), K('B', false, true)}, "ab", {1, 1},
       {0, 2}, 0, 0, 2},
      {"ctrl+left goes to the word start", {T("ab cd"), K(win::VK_LEFT, false, true)}, "ab cd", {0, 0, 0, 0, 0},
       {5}, 3, 0, 0},
      {"ctrl+right stops at the word end",
       {T("ab cd"), K(win::VK_HOME, false, true), K(win::VK_RIGHT, false, true)}, "ab cd", {0, 0, 0, 0, 0}, {5}, 2,
       0, 0},
      {"up goes to the nearest character of the line above", {T("abc\nde"), K(win::VK_UP)}, "abc\nde",
       {0, 0, 0, 0, 0, 0}, {6}, 2, 0, 0},
      {"down goes to the line below", {T("ab\ncd"), K(win::VK_HOME, false, true), K(win::VK_RIGHT), K(win::VK_DOWN)},
       "ab\ncd", {0, 0, 0, 0, 0}, {5}, 4, 0, 0},
      {"home and end of the caret's line",
       {T("ab\ncd\nef"), K(win::VK_UP), K(win::VK_HOME)}, "ab\ncd\nef", {0, 0, 0, 0, 0, 0, 0, 0}, {8}, 3, 0, 0},
      {"end of a line stops before its break",
       {T("ab\ncd\nef"), K(win::VK_UP), K(win::VK_HOME), K(win::VK_END, true)}, "ab\ncd\nef",
       {0, 0, 0, 0, 0, 0, 0, 0}, {8}, 5, 3, 5},
      {"control characters are not typed", {T("a\x01\x1f\x7f" "b")}, "ab", {0, 0}, {2}, 2, 0, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh control for each row, since formats and the insert mode would otherwise carry over
    // from the row before.
    TIETextControl* c = MakeControl();
    for (const Step& s : r.steps) {
      if (!s.typed.empty()) Type(s.typed);
      else Press(s.key, s.shift, s.ctrl);
    }
    EXPECT_EQ(c->TextBuffer(), r.text);
    EXPECT_EQ(c->CharFormats(), r.charFormats);
    EXPECT_EQ(Uses(c), r.uses);
    EXPECT_EQ(c->CaretIndex(), r.caret);
    EXPECT_EQ(c->SelStart(), r.selStart);
    EXPECT_EQ(c->SelEnd(), r.selEnd);
    forms_.clear();
  }
}

TEST_F(TextControlTest, TheStyleTogglesMarkTheRecordsBits) {
  TIETextControl* c = MakeControl();
  Press('B', false, true);
  Press('I', false, true);
  Press('U', false, true);
  Type("a");
  // Three toggles before any typing still leave a single record, because they change only the
  // current format and the record is made when the character arrives.
  ASSERT_EQ(c->Formats().size(), 1u);
  EXPECT_EQ(c->Formats()[0].FontStyle(), 1 | 2 | 4);
  // Byte 264 of a record holds the style bits: 1 bold, 2 italic, 4 underline, together 7.
  EXPECT_EQ(c->Formats()[0].Bytes()[264], 7);
}

// Shared records, and RemoveEmptyFormats renumbering what lies above a dropped one.
TEST_F(TextControlTest, DeletedCharactersLeaveEmptyRecordsThatRemoveEmptyFormatsDrops) {
  TIETextControl* c = MakeControl();
  Type("aa");
  Press('B', false, true);
  Type("b");
  ASSERT_EQ(c->CharFormats(), (std::vector<int32_t>{0, 0, 1}));
  ASSERT_EQ(Uses(c), (std::vector<int32_t>{2, 1}));
  Press(win::VK_HOME, false, true);
  Press(win::VK_DELETE);
  Press(win::VK_DELETE);
  // Deleting lowers the count of record 0 to zero but keeps the record, so the "b" can go on
  // pointing at index 1.
  EXPECT_EQ(Uses(c), (std::vector<int32_t>{0, 1}));
  c->RemoveEmptyFormats();
  EXPECT_EQ(c->TextBuffer(), "b");
  // With record 0 dropped, the bold record moves down from index 1 to 0 and the character's index
  // has to follow it.
  EXPECT_EQ(c->CharFormats(), (std::vector<int32_t>{0}));
  EXPECT_EQ(Uses(c), (std::vector<int32_t>{1}));
  EXPECT_EQ(c->Formats()[0].FontStyle(), 1);
}

TEST_F(TextControlTest, HeightStepsChangeTheMagnitudeAndNeverReachZero) {
  struct Row {
    int32_t height;
    UINT key;
    int32_t expected;
  };
  // The key moves the magnitude by one and keeps the sign: -5 becomes -4 or -6. A step that would
  // end at 0 gives 1 instead, so -1 made smaller turns into positive 1. Height 0 becomes 1 with
  // either key.
  const Row rows[] = {{-1, win::VK_F1, 1}, {1, win::VK_F1, 1}, {-5, win::VK_F2, -6}, {5, win::VK_F2, 6},
                      {-5, win::VK_F1, -4}, {0, win::VK_F1, 1}, {0, win::VK_F2, 1}, {2, win::VK_F1, 1}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.height << (r.key == win::VK_F1 ? " smaller" : " larger"));
    TIETextControl* c = MakeControl();
    c->CurrentFormat().SetFontHeight(r.height);
    Type("ab");
    Press(win::VK_HOME, true, true);  // both selected
    Press(r.key, true);
    EXPECT_EQ(c->FormatOf(0).FontHeight(), r.expected);
    EXPECT_EQ(c->FormatOf(1).FontHeight(), r.expected);
    EXPECT_EQ(c->CurrentFormat().FontHeight(), r.expected);
    // The changed characters end up sharing one record, not holding a copy each.
    EXPECT_EQ(c->Formats()[size_t(c->CharFormats()[0])].UseCount(), 2);
    forms_.clear();
  }
}

TEST_F(TextControlTest, AlignmentGoesToTheCaretsParagraphOnly) {
  for (auto [key, align] : {std::pair{'R', 1}, {'E', 2}, {'J', 3}, {'L', 0}}) {
    SCOPED_TRACE(key);
    TIETextControl* c = MakeControl();
    // The starting alignment must differ from the one the key sets, or the test would pass without
    // any change. InitFromText has already run in MakeControl, so the current format is set as
    // well as the default.
    c->SetAlignment(align == 0 ? 2 : 0);
    c->CurrentFormat().SetAlign(align == 0 ? 2 : 0);
    Type("ab\ncd\nef");
    // Typing ends on the third line, so Up puts the caret in "cd", the middle paragraph.
    Press(win::VK_UP);
    Press(win::WORD(key), false, true);
    const int other = align == 0 ? 2 : 0;
    std::vector<int> got;
    for (int32_t i = 0; i < c->TextLength(); ++i) got.push_back(c->FormatOf(i).Align());
    // Indexes 3 to 5 are "cd" and the break that ends it: a paragraph's own break takes its
    // alignment, while the break at 2 belongs to "ab".
    EXPECT_EQ(got, (std::vector<int>{other, other, other, align, align, align, other, other}));
    EXPECT_EQ(c->CurrentFormat().Align(), align);
    forms_.clear();
  }
}

TEST_F(TextControlTest, MouseClickShiftClickDragAndDoubleClick) {
  TIETextControl* c = MakeControl();
  Type("hello world");
  const int32_t cw = MonoWidth();
  // Three pixels below the top of the line, so the clicks land inside it and not on its edge.
  const int32_t y = c->CharY(0) + 3;
  int moves = 0;
  c->OnCaretMove = [&](TObject*) { ++moves; };
  // A click just right of a character's left edge puts the caret before it.
  Click(c, c->CharX(2) + 1, y);
  Pump();
  EXPECT_EQ(c->CaretIndex(), 2);
  EXPECT_EQ(c->SelEnd(), 0);
  backend_->KeyDown(win::VK_LSHIFT);
  Click(c, c->CharX(0) + 8 * cw + 1, y);
  backend_->KeyUp(win::VK_LSHIFT);
  Pump();
  // The caret left by the plain click at 2 is the fixed end, and the shifted click at 8 is the
  // moving one.
  EXPECT_EQ(c->SelStart(), 2);
  EXPECT_EQ(c->SelEnd(), 8);
  // A drag from character 1 to character 4.
  TPoint a = At(c, c->CharX(1) + 1, y), b = At(c, c->CharX(4) + 1, y);
  // The moves arrive before any paint, as a quick drag's do.
  backend_->MouseMove(a.X, a.Y);
  backend_->MouseDown(0, a.X, a.Y);
  // A stop halfway makes the selection grow in two moves, so it must keep its start at 1 while the
  // end changes.
  backend_->MouseMove((a.X + b.X) / 2, b.Y);
  backend_->MouseMove(b.X, b.Y);
  backend_->MouseUp(0, b.X, b.Y);
  Pump();
  EXPECT_EQ(c->SelStart(), 1);
  EXPECT_EQ(c->SelEnd(), 4);
  // The click, the shifted click and the drag each move the caret, which makes three calls the
  // least to expect.
  EXPECT_GE(moves, 3);
  // A double click selects the word under the caret.
  Pump();
  // Waits out the double-click time so that the drag's press cannot pair with the first click
  // below; otherwise the double click would be counted one click too early.
  win::Sleep(win::GetDoubleClickTime() + 50);
  TPoint w = At(c, c->CharX(8) + 1, y);
  backend_->Click(w.X, w.Y);
  backend_->Click(w.X, w.Y);
  Pump();
  // Character 8 is the "r" of "world", which covers indexes 6 to 10; the end is exclusive, hence
  // 11.
  EXPECT_EQ(c->SelStart(), 6);
  EXPECT_EQ(c->SelEnd(), 11);
}

TEST_F(TextControlTest, InitFromTextBuildsOneRecordFromTheDefaults) {
  // No owner, parent or window is needed: building the buffers touches only the control's own
  // data.
  TIETextControl c(nullptr);
  c.Font()->SetName("DejaVu Serif");
  c.Font()->SetHeight(-20);
  c.Font()->SetStyle({fsItalic});
  c.Font()->SetColor(clRed);
  c.TextBrush()->SetColor(clYellow);
  c.TextBrush()->SetStyle(bsSolid);
  c.SetAlignment(2);
  // The explicit length 7 keeps the zero byte inside the string. InitFromText cuts the text at
  // that zero, so only "abc" gets format indexes.
  c.SetBuffers({std::string("abc\0def", 7), {}, {}});
  c.InitFromText();
  EXPECT_EQ(c.TextBuffer(), "abc");
  EXPECT_EQ(c.CharFormats(), (std::vector<int32_t>{0, 0, 0}));
  ASSERT_EQ(c.Formats().size(), 1u);
  const auto& b = c.Formats()[0].Bytes();
  // Fields read at their offsets, little-endian.
  auto i32 = [&](size_t at) { return int32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24); };
  // The first four bytes hold the use count, one for each of the three characters.
  EXPECT_EQ(i32(0), 3);
  // The name is stored with its length in byte 4 and its characters from byte 5 on, which leaves
  // room for 255 of them before the height at 260.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[5]), b[4]), "DejaVu Serif");
  EXPECT_EQ(i32(260), -20);
  EXPECT_EQ(b[264], 2);
  EXPECT_EQ(TColor(i32(268)), clRed);
  // The text brush supplies the colour behind the characters at 272 and its style at 276; the
  // font's own colour sits just before, at 268.
  EXPECT_EQ(TColor(i32(272)), clYellow);
  EXPECT_EQ(b[276], bsSolid);
  EXPECT_EQ(b[277], 2);
  EXPECT_TRUE(c.CurrentFormat().SameFormat(c.Formats()[0]));
  // Taking the buffers back leaves the control empty.
  TIETextBuffers back = c.TakeBuffers();
  // The text and its record move out together, so the caller holds a matching set.
  EXPECT_EQ(back.Text, "abc");
  EXPECT_EQ(back.Formats.size(), 1u);
  EXPECT_EQ(c.TextLength(), 0);
}

TEST(TextFormatTest, RecordsCompareFromByteFourOn) {
  TIETextFormat a, b;
  a.SetFontName("Arial Black");
  a.SetFontName("Arial");  // a shorter name leaves nothing of the longer one behind
  b.SetFontName("Arial");
  // The use count fills bytes 0 to 3, ahead of the compared part, so records that look alike match
  // however many characters use them.
  a.SetUseCount(5);
  EXPECT_TRUE(a.SameFormat(b));
  b.SetAlign(3);
  EXPECT_FALSE(a.SameFormat(b));
  TIETextFormat c;
  c.SetFontName(std::string(300, 'x'));
  // The length has a single byte, so a 300-character name is cut to 255.
  EXPECT_EQ(c.FontName().size(), 255u);
}

// ---------------------------------------------------------------- layout
class TextLayoutTest : public TextControlTest {
protected:
  // A windowless control laid out in a box of w x h on a bitmap.
  struct Laid {
    // Both are handed back so that a test can ask the control for positions and read the painted
    // pixels from the bitmap. The control has no window, so nothing repaints it in between.
    std::unique_ptr<TIETextControl> c;
    std::unique_ptr<TBitmap> bmp;
  };
  Laid Lay(const std::string& text, int32_t w, int32_t h, uint8_t align = 0, double zoom = 1.0,
           std::function<void(TIETextControl&)> setup = {}) {
    Laid l{std::make_unique<TIETextControl>(nullptr), std::make_unique<TBitmap>()};
    l.c->Font()->SetName(kMono);
    l.c->Font()->SetHeight(-16);
    l.c->Font()->SetColor(clBlack);
    l.c->SetAlignment(align);
    l.c->SetZoom(zoom);
    // Makes painting record the text of each line, followed by a line break, which shows where the
    // lines were cut.
    l.c->CollectText = true;
    l.c->SetBuffers({text, {}, {}});
    l.c->InitFromText();
    // The setup runs after the buffers are built and before painting: it can change margins,
    // selection or the box, but the formats have already taken the font set above.
    if (setup) setup(*l.c);
    l.bmp->SetPixelFormat(pf24bit);
    l.bmp->SetSize(int32_t(w * zoom) + 10, int32_t(h * zoom) + 10);
    TIECanvas canvas(*l.bmp->Canvas(), false, true);
    // Painting is what lays the text out. CharX, CharY and CollectedText report the result of this
    // call, and a character not laid out has the position -1.
    l.c->PaintTo(canvas, 0, 0, w, h);
    return l;
  }
};

TEST_F(TextLayoutTest, WordsWrapAtTheLastSpaceAndPositionsFollowTheFontsWidths) {
  const int32_t cw = MonoWidth();
  ASSERT_GT(cw, 0);
  // Inner width 12 characters and a bit: a character fits while x + w + 2 < inner width.
  const int32_t w = 12 * cw + 5;
  // One pixel on each side of the box is not text space, which is why the first character stands
  // at x = 1.
  const int32_t inner = w - 2;
  // With w = 12 * cw + 5 the inner width is 12 * cw + 3. Twelve characters need 12 * cw + 2 and
  // fit; a thirteenth does not.
  auto fits = [&](int32_t k) { return k * cw + 2 < inner; };  // k characters on a line
  int32_t perLine = 1;
  while (fits(perLine + 1)) ++perLine;
  ASSERT_EQ(perLine, 12);
  auto l = Lay("aaaa bbbb cccc dd", w, 200);
  TIETextControl& c = *l.c;
  // "aaaa bbbb " fits (10), "cccc" would make 14: the line is cut after its last space.
  EXPECT_EQ(c.CollectedText(), "aaaa bbbb \ncccc dd\n");
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(c.CharX(i), 1 + i * cw) << i;
  EXPECT_EQ(c.CharX(10), 1);
  EXPECT_GT(c.CharY(10), c.CharY(9));
  // Lines follow each other without a gap: the step down is exactly the height of the characters.
  EXPECT_EQ(c.CharY(10) - c.CharY(0), c.CharHeight(0));
  // The caller's canvas keeps its own text alignment.
  EXPECT_EQ(win::GetTextAlign(l.bmp->Canvas()->Handle()), win::UINT(win::TA_LEFT | win::TA_TOP));

  // A word longer than the line breaks before the first character that does not fit.
  auto longWord = Lay(std::string(30, 'x'), w, 200);
  EXPECT_EQ(longWord.c->CollectedText(), std::string(12, 'x') + "\n" + std::string(12, 'x') + "\n" +
                                             std::string(6, 'x') + "\n");
  // A box narrower than one character still takes one per line, and ends.
  auto narrow = Lay("abc", 3, 200);
  // Each line takes at least one character even when none fits; without that rule the layout would
  // not advance and would not end.
  EXPECT_EQ(narrow.c->CollectedText(), "a\nb\nc\n");
}

TEST_F(TextLayoutTest, TheFourAlignments) {
  const int32_t cw = MonoWidth();
  // With cw = 10 the inner width is 198, which holds 19 characters. The nineteenth falls inside
  // "mn", so the line is cut after the space at index 17.
  const int32_t w = 20 * cw, inner = w - 2;
  const std::string text = "ab cd ef gh ij kl mn op\nxy";  // the first line wraps after "kl mn "
  for (uint8_t align : {0, 1, 2, 3}) {
    SCOPED_TRACE(int(align));
    auto l = Lay(text, w, 200, align);
    TIETextControl& c = *l.c;
    // Line one: 18 characters, the last counted one the "n" at 16 (the space after it not counted).
    ASSERT_EQ(c.CharY(17), c.CharY(0));
    ASSERT_GT(c.CharY(18), c.CharY(0));
    // Right edge of the last character that counts, at index 16. The space at 17 hangs past it and
    // is left out of the alignment, so right-aligned text ends on a letter.
    const int32_t e = 1 + 17 * cw;
    int32_t offset = 0;
    // With cw = 10, e is 171: right alignment shifts the line by 198 - 171 - 1 = 26 and centring
    // by 27 / 2 = 13.
    if (align == 1) offset = inner - e - 1;
    if (align == 2) offset = (inner - e) / 2;
    for (int32_t i = 0; i < 18; ++i) {
      // Justifying stretches every position from the left edge by inner / (e + 1) and cuts off the
      // fraction. With cw = 10 the factor is 198 / 172, so character 16 moves from 161 to 1 + 184
      // = 185.
      const int32_t expected = align == 3 ? 1 + int32_t(i * cw * (double(inner) / (e + 1))) : 1 + i * cw + offset;
      EXPECT_EQ(c.CharX(i), expected) << i;
    }
    // The paragraph's last line is never spread.
    const int32_t lastLineOffset = align == 1 ? inner - (1 + 5 * cw) - 1 : align == 2 ? (inner - (1 + 5 * cw)) / 2 : 0;
    // Index 19 is the second character of "mn op". That line's five characters end at 1 + 5 * cw,
    // and its break adds no width.
    EXPECT_EQ(c.CharX(19), 1 + cw + lastLineOffset);
    // The second paragraph "xy".
    const int32_t xyOffset = align == 1 ? inner - (1 + 2 * cw) - 1 : align == 2 ? (inner - (1 + 2 * cw)) / 2 : 0;
    EXPECT_EQ(c.CharX(25), 1 + cw + xyOffset);
  }
}

TEST_F(TextLayoutTest, MarginsInsetTheTextAndZoomScalesThePositions) {
  const int32_t cw = MonoWidth();
  auto margins = Lay("ab", 200, 100, 0, 1.0, [](TIETextControl& c) {
    c.MarginLeft = 10;
    c.MarginTop = 20;
  });
  // Margins act as percentages of the box: 10 of the width 200 and 20 of the height 100 both come
  // to 20 pixels, and the one-pixel inset is added.
  EXPECT_EQ(margins.c->CharX(0), 21);
  EXPECT_EQ(margins.c->CharY(0), 21);
  EXPECT_EQ(margins.c->CharX(1), 21 + cw);
  auto zoomed = Lay("ab", 200, 100, 0, 2.0);
  // The layout is made at scale 1 and multiplied afterwards, so the one-pixel inset doubles along
  // with the character width.
  EXPECT_EQ(zoomed.c->CharX(1), 2 * (1 + cw));
  EXPECT_EQ(zoomed.c->CaretX(), 2 * 1);
  // Drawn at twice the size: ink reaches further right than at scale 1.
  auto plain = Lay("ab", 200, 100);
  // Finds the rightmost pixel that is exactly black, or -1 if there is none; blended edge pixels
  // do not count.
  auto inkRight = [](TBitmap& b) {
    int32_t right = -1;
    for (int32_t y = 2; y < b.Height() - 2; ++y)
      for (int32_t x = 2; x < b.Width() - 12; ++x)
        if ((uint32_t(b.Canvas()->Pixels(x, y)) & 0xFFFFFF) == 0) right = std::max(right, x);
    return right;
  };
  EXPECT_GT(inkRight(*zoomed.bmp), inkRight(*plain.bmp) + cw);
}

TEST_F(TextLayoutTest, SelectedCharactersAreDrawnInverted) {
  auto l = Lay("ab", 200, 60, 0, 1.0, [](TIETextControl& c) {
    c.BoxBrush()->SetColor(clWhite);
    c.SetSelection(1, 2);
  });
  TIETextControl& c = *l.c;
  // The selected cell's corner takes the inverted background (white becomes black),
  // the unselected one keeps the box's white.
  auto px = [&](int32_t x, int32_t y) { return uint32_t(l.bmp->Canvas()->Pixels(x, y)) & 0xFFFFFF; };
  // One pixel in from the cell's corner, to read its background and not the letter.
  EXPECT_EQ(px(c.CharX(1) + 1, c.CharY(1) + 1), 0u);
  EXPECT_EQ(px(c.CharX(0) + 1, c.CharY(0) + 1), 0xFFFFFFu);
}

TEST_F(TextLayoutTest, BadSizesAndIndexesDrawNothingOrFallBack) {
  for (auto [w, h] : {std::pair{0, 50}, {1, 50}, {50, 0}, {50, 1}, {-5, -5}}) {
    auto l = Lay("abc", w, h);
    // A width or height below 2 ends the call before any layout, so the position is still the -1
    // of a character not placed.
    EXPECT_EQ(l.c->CharX(0), -1) << w << "x" << h;
  }
  // A box of 2 draws without reading outside anything.
  auto tiny = Lay("abc def", 2, 2, 0, 1.0, [](TIETextControl& c) { c.CollectText = false; });
  EXPECT_EQ(tiny.c->CharX(0), 1);
  // An index beyond the list is format 0.
  TIETextControl c(nullptr);
  TIETextFormat big;
  big.SetFontName(kMono);
  big.SetFontHeight(-30);
  // The second character points at format 7 in a list of one.
  c.SetBuffers({"ab", {0, 7}, {big}});
  c.InitFromText();
  // Comparing addresses shows that the fallback is record 0 itself, not a copy that happens to
  // look the same.
  EXPECT_EQ(&c.FormatOf(1), &c.Formats()[0]);
  TBitmap b(200, 100);
  TIECanvas canvas(*b.Canvas(), false, true);
  c.PaintTo(canvas, 0, 0, 200, 100);
  EXPECT_EQ(c.CharHeight(1), c.CharHeight(0));
}

TEST_F(TextLayoutTest, AutoHeightGrowsTheControlToItsText) {
  TIETextControl* c = MakeControl(200, 30);
  c->SetAutoHeight(true);
  Type("a");
  const int32_t one = c->Height();
  Press(win::VK_RETURN);
  Type("b");
  Press(win::VK_RETURN);
  Type("c");
  Pump();
  Pump();
  EXPECT_GT(c->Height(), one);
  // Index 4 is the "c" on the last line, so the control must reach at least to the bottom of that
  // line.
  EXPECT_GE(c->Height(), c->CharY(4) + c->CharHeight(4));
}

// Paint goes through the work bitmap: the background under a brush that is not
// solid comes from BackgroundBitmap at the control's place; the caret follows.
TEST_F(TextLayoutTest, PaintTakesTheBackgroundBitmapAndPlacesTheCaret) {
  TBitmap under(200, 200);
  under.Canvas()->Brush()->SetColor(clRed);
  under.Canvas()->FillRect(TRect{0, 0, 200, 200});
  under.Canvas()->Brush()->SetColor(clBlue);
  under.Canvas()->FillRect(TRect{10, 10, 20, 20});  // the control's top-left corner (10, 10)
  struct Row {
    TBrushStyle style;
    uint32_t corner, inside;  // 0xRRGGBB at client (3, 3) and (30, 30)
  };
  // Client (3, 3) lies over bitmap point (13, 13), in the blue square, and the second pixel read,
  // client (30, 50), over (40, 60), in the red. Taking the bitmap from its own corner would show
  // red at the first point. A solid brush hides both.
  const Row rows[] = {{bsClear, 0x0000FF, 0xFF0000}, {bsSolid, 0xFFFFFF, 0xFFFFFF}};
  for (const Row& r : rows) {
    SCOPED_TRACE(int(r.style));
    TIETextControl* c = MakeControl(100, 60);
    c->BackgroundBitmap = &under;
    c->BoxBrush()->SetStyle(r.style);
    c->BorderPen()->SetStyle(psClear);
    c->Update();
    Type("ab");
    EXPECT_EQ(Pixel(c, 3, 3), r.corner);
    EXPECT_EQ(Pixel(c, 30, 50), r.inside);
    win::POINT caret{0, 0};
    ASSERT_TRUE(win::GetCaretPos(&caret));
    // Index 2 is one past the last character and still has an x, the place where the next one
    // would go. The caret takes its y and height from the character before it.
    EXPECT_EQ(caret.X, c->CharX(2));
    EXPECT_EQ(caret.Y, c->CharY(1));
    EXPECT_EQ(c->CaretHeight(), c->CharHeight(1));
    forms_.clear();
  }
}

// ---------------------------------------------------------------- clipboard
std::string ClipboardBlock(UINT format) {
  std::string out;
  // A marker instead of an empty string, so that a clipboard left open by someone is not mistaken
  // for a missing format.
  if (!win::OpenClipboard(nullptr)) return "<closed>";
  if (win::HANDLE h = win::GetClipboardData(format)) {
    const void* p = win::GlobalLock(h);
    out.assign(static_cast<const char*>(p), win::GlobalSize(h));
    // The block still belongs to the clipboard, so it is unlocked but not freed.
    win::GlobalUnlock(h);
  }
  win::CloseClipboard();
  return out;
}

void PutClipboardBlock(UINT format, const std::string& bytes) {
  ASSERT_TRUE(win::OpenClipboard(nullptr));
  // Drops the other formats too, so a paste that follows can find only the block put here.
  win::EmptyClipboard();
  win::HGLOBAL mem = win::GlobalAlloc(win::GHND, bytes.size());
  std::memcpy(win::GlobalLock(mem), bytes.data(), bytes.size());
  win::GlobalUnlock(mem);
  // From here the system owns the memory, so it must not be freed or written to again.
  win::SetClipboardData(format, mem);
  win::CloseClipboard();
}

TEST_F(TextControlTest, CopyPutsBothFormatsOnTheClipboard) {
  ASSERT_NE(IETextControlClipboardFormat(), 0u);
  char name[64] = {};
  win::GetClipboardFormatName(IETextControlClipboardFormat(), name, sizeof name);
  EXPECT_STREQ(name, "VOVIDER TEXTMEMO");
  TIETextControl* c = MakeControl();
  Type("xa");
  Press(win::VK_RETURN);
  Press('B', false, true);
  Type("by");
  // From the end of "xa\nby" at 5 the caret goes to 4; three shifted steps then select 1 to 4.
  Press(win::VK_LEFT);
  Press(win::VK_LEFT, true);
  Press(win::VK_LEFT, true);
  Press(win::VK_LEFT, true);  // "a", 10, "b" selected
  ASSERT_EQ(c->SelStart(), 1);
  ASSERT_EQ(c->SelEnd(), 4);
  Press('C', false, true);
  // For other programs the break becomes carriage return and line feed, and a zero ends the text:
  // five bytes for three characters.
  EXPECT_EQ(ClipboardBlock(win::CF_TEXT), std::string("a\r\nb\0", 5));
  const std::string memo = ClipboardBlock(IETextControlClipboardFormat());
  // The control's own format holds the text with its single-byte breaks, a zero, and one 280-byte
  // record per character, even where characters share a format: 3 + 1 + 840 = 844 bytes.
  ASSERT_EQ(memo.size(), 3u + 1 + 3 * 280);
  EXPECT_EQ(memo.substr(0, 4), std::string("a\nb\0", 4));
  for (int i = 0; i < 3; ++i) {
    // Record i starts at 4 + 280 * i, directly after the zero with no padding.
    const std::string rec = memo.substr(4 + 280 * size_t(i), 280);
    EXPECT_EQ(uint8_t(rec[4]), std::strlen(kMono)) << i;
    EXPECT_EQ(rec.substr(5, std::strlen(kMono)), kMono) << i;
    EXPECT_EQ(int32_t(uint8_t(rec[260]) | uint8_t(rec[261]) << 8 | uint8_t(rec[262]) << 16 | uint8_t(rec[263]) << 24),
              -16);
    EXPECT_EQ(uint8_t(rec[264]), i == 2 ? 1 : 0) << "bold only on the b";
  }
  // Cut removes the selection; paste puts it back with its formats.
  Press('X', false, true);
  EXPECT_EQ(c->TextBuffer(), "xy");
  Press('V', false, true);
  EXPECT_EQ(c->TextBuffer(), "xa\nby");
  // After the paste the "b" is at index 3 and bold again, and the "a" at 1 is plain, so each
  // character got its own record back.
  EXPECT_EQ(c->FormatOf(3).FontStyle(), 1);
  EXPECT_EQ(c->FormatOf(1).FontStyle(), 0);
  // An empty selection copies nothing.
  PutClipboardBlock(win::CF_TEXT, std::string("keep\0", 5));
  Press('C', false, true);
  EXPECT_EQ(ClipboardBlock(win::CF_TEXT), std::string("keep\0", 5));
}

TEST_F(TextControlTest, PastesTextFromAnotherProgramWithoutTheCarriageReturns) {
  TIETextControl* c = MakeControl();
  ASSERT_TRUE(backend_->SetClipboardText("one\r\ntwo\t\x7f\u00e9"));
  c->Perform(win::WM_PASTE, 0, 0);  // as Ctrl+V
  EXPECT_EQ(c->TextBuffer(), "one\ntwo\t\x7f\xe9");  // Windows-1252 inside; control characters kept
  // Ten bytes: the carriage return is dropped and the accented letter takes one byte, not the two
  // it has in UTF-8.
  EXPECT_EQ(c->CaretIndex(), 10);
  // Control characters take the room of a space.
  Pump();
  // Index 7 is the tab and 8 the byte 0x7F. Typing drops such characters, but pasting keeps them,
  // so the layout must give them a width.
  EXPECT_EQ(c->CharX(8) - c->CharX(7), MonoWidth());
  EXPECT_EQ(c->CharX(9) - c->CharX(8), MonoWidth());
}

TEST_F(TextControlTest, AMemoBlockThatDoesNotHoldItsRecordsPastesNothing) {
  TIETextFormat bold;
  bold.SetFontName(kMono);
  bold.SetFontHeight(-12);
  bold.SetFontStyle(1);
  // The shortest complete block for two characters: text, zero and two records, 3 + 2 * 280 = 563
  // bytes.
  std::string good("hi\0", 3);
  for (int i = 0; i < 2; ++i) good.append(reinterpret_cast<const char*>(bold.Bytes().data()), 280);
  struct Row {
    const char* name;
    std::string block;
    std::string pasted;
  };
  // The zero gives the text's length, and that length says how many records must follow. Extra
  // bytes are accepted because a global block may be larger than was asked for; one byte too few,
  // 562, refuses the whole paste and not just the last character.
  const Row rows[] = {
      {"whole", good, "hi"},
      {"with slack after it", good + std::string(16, '\x7f'), "hi"},
      {"one byte short", good.substr(0, good.size() - 1), ""},
      {"records missing", good.substr(0, 3 + 280), ""},
      {"no zero byte", std::string(600, 'a'), ""},
      {"zero at once", std::string(1, '\0'), ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    TIETextControl* c = MakeControl();
    PutClipboardBlock(IETextControlClipboardFormat(), r.block);
    Press('V', false, true);
    EXPECT_EQ(c->TextBuffer(), r.pasted);
    if (!r.pasted.empty()) {
      EXPECT_EQ(c->FormatOf(0).FontStyle(), 1);
      EXPECT_EQ(c->FormatOf(1).FontHeight(), -12);
      // Two equal records from the block are merged into one with a count of 2.
      EXPECT_EQ(Uses(c), (std::vector<int32_t>{2}));
    }
    forms_.clear();
  }
}

TEST_F(TextControlTest, AClipboardThatCannotBeOpenedChangesNothing) {
  TIETextControl* c = MakeControl();
  Type("abc");
  Press(win::VK_HOME, true, true);
  PutClipboardBlock(win::CF_TEXT, std::string("zz\0", 3));
  // Another thread holds the clipboard open until the keys are handled.
  std::promise<void> opened, done;
  // The promises fix the order: the keys are pressed only once the clipboard is held, and it is
  // released only after both have been handled.
  std::thread holder([&] {
    win::OpenClipboard(nullptr);
    opened.set_value();
    done.get_future().wait();
    win::CloseClipboard();
  });
  opened.get_future().wait();
  Press('X', false, true);  // the copy fails; the cut still deletes, as the key table says
  Press('V', false, true);
  done.set_value();
  // The holder must have closed the clipboard before the check below opens it.
  holder.join();
  // The cut emptied the text and the paste that followed added nothing.
  EXPECT_EQ(c->TextBuffer(), "");
  EXPECT_EQ(ClipboardBlock(win::CF_TEXT), std::string("zz\0", 3));
}

// ---------------------------------------------------------------- dialogs
class TextDialogsTest : public TextControlTest {
protected:
  // Ctrl+key, then the keys the dialog will read from the queue.
  void CtrlThen(UINT key, const std::function<void()>& answer) {
    backend_->KeyDown(win::VK_LCONTROL);
    backend_->Key(key);
    // Control is released before the answer is queued, so the dialog reads plain keys.
    backend_->KeyUp(win::VK_LCONTROL);
    answer();
    // The dialog runs its own message loop inside this call, so its answer has to be queued
    // beforehand; otherwise the call would wait for keys that no one sends.
    Pump();
  }
};

TEST_F(TextDialogsTest, CtrlFAndCtrlGChangeTheSelectionOnOkOnly) {
  TIETextControl* c = MakeControl();
  Type("ab");
  Press(win::VK_LEFT, true);  // "b" selected
  std::vector<std::string> seen;
  Screen->OnActiveFormChange = [&](TObject*) {
    // The test's own form has no caption, so only the dialogs are recorded.
    if (TCustomForm* f = Screen->ActiveForm(); f && f->Caption() != "") seen.push_back(f->Caption());
  };
  // Cancel leaves everything.
  CtrlThen('F', [&] {
    backend_->Type("DejaVu Serif");
    backend_->Key(win::VK_ESCAPE);
  });
  EXPECT_EQ(c->FormatOf(1).FontName(), kMono);
  // OK: face typed, size 20 points, bold ticked.
  CtrlThen('F', [&] {
    backend_->Type("DejaVu Serif");
    backend_->Key(win::VK_TAB);  // the face list
    backend_->Key(win::VK_TAB);  // size
    backend_->Type("20");
    backend_->Key(win::VK_TAB);  // bold
    backend_->Key(win::VK_SPACE);
    backend_->Key(win::VK_RETURN);
  });
  EXPECT_EQ(c->FormatOf(1).FontName(), "DejaVu Serif");
  // 20 * 96 / 72 = 26.67, rounded to 27 and stored negative as a character height.
  EXPECT_EQ(c->FormatOf(1).FontHeight(), -27);  // 20 points at 96 dots per inch
  EXPECT_EQ(c->FormatOf(1).FontStyle(), 1);
  EXPECT_EQ(c->FormatOf(0).FontName(), kMono);
  EXPECT_EQ(c->CurrentFormat().FontName(), "DejaVu Serif");
  // OK without changes keeps the height exactly.
  Press(win::VK_LEFT, true);
  CtrlThen('F', [&] { backend_->Key(win::VK_RETURN); });
  // The shifted Left stretched the selection over the "a" as well, so the dialog's untouched
  // values replace its old height of -16.
  EXPECT_EQ(c->FormatOf(0).FontHeight(), -27);

  // The colour dialog: red, green, blue typed.
  Press(win::VK_END, false, true);
  Press(win::VK_LEFT, true);
  CtrlThen('G', [&] {
    backend_->Type("255");
    backend_->Key(win::VK_TAB);
    backend_->Type("128");
    backend_->Key(win::VK_ESCAPE);
  });
  EXPECT_EQ(c->FormatOf(1).BackColor(), clWhite);
  CtrlThen('G', [&] {
    backend_->Type("255");
    backend_->Key(win::VK_TAB);
    backend_->Type("128");
    backend_->Key(win::VK_TAB);
    backend_->Type("0");
    backend_->Key(win::VK_RETURN);
  });
  // The colour is stored with red in the lowest byte: 255, 128 and 0 give 0x0080FF.
  EXPECT_EQ(c->FormatOf(1).BackColor(), TColor(0x0080FF));
  EXPECT_EQ(c->FormatOf(0).BackColor(), clWhite);
  // One entry for each time a dialog opened, the cancelled ones included.
  EXPECT_EQ(seen, (std::vector<std::string>{"Font", "Font", "Font", "Colour", "Colour"}));
  // The handler refers to the local list above, so it must be removed before the test returns.
  Screen->OnActiveFormChange = nullptr;
}

TEST_F(TextDialogsTest, FixedFontRefusesBothDialogs) {
  TIETextControl* c = MakeControl();
  c->SetFixedFont(true);
  Type("ab");
  Press(win::VK_HOME, true, true);
  // With no dialog to read them, the keys reach the control and replace the selection.
  CtrlThen('F', [&] { backend_->Type("x"); });
  CtrlThen('G', [&] { backend_->Type("y"); });
  // The "x" replaces the selected "ab" and the "y" follows it; had a dialog opened, it would have
  // taken the letters.
  EXPECT_EQ(c->TextBuffer(), "xy");
}

// ---------------------------------------------------------------- TIEEdit
TEST_F(TextControlTest, TheEditClaimsNavigationKeysAndSwallowsTab) {
  TForm* form = MakeForm(Rect(20, 20, 300, 200));
  auto* edit = new TIEEdit(form);
  edit->SetParent(form);
  edit->SetBounds(10, 10, 200, 24);
  // A second field gives Tab somewhere to go, so the focus check below means something.
  auto* other = new TEdit(form);
  other->SetParent(form);
  other->SetBounds(10, 50, 200, 24);
  form->Show();
  edit->SetFocus();
  Pump();
  for (UINT key : {win::VK_TAB, win::VK_PRIOR, win::VK_NEXT, win::VK_END, win::VK_HOME, win::VK_LEFT, win::VK_UP,
                   win::VK_RIGHT, win::VK_DOWN})
    EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, key, 0), 1) << key;
  // Enter is not claimed, so the form can still use it, for a default button for instance.
  EXPECT_EQ(edit->Perform(CM_WANTSPECIALKEY, win::VK_RETURN, 0), 0);
  Type("ab");
  Press(win::VK_TAB);
  EXPECT_TRUE(edit->Focused());
  // Tab neither moves the focus nor leaves a character in the text.
  EXPECT_EQ(edit->Text(), "ab");
  auto* text = new TIETextControl(form);
  text->SetParent(form);
  text->SetBounds(10, 80, 200, 60);
  EXPECT_EQ(text->Perform(CM_WANTSPECIALKEY, win::VK_DOWN, 0), 1);
}

}  // namespace
