// The system "EDIT" class driven by keys and mouse injected through the
// headless backend: typing, selection, limits, read-only, the clipboard,
// the change notification to the parent, and what it paints.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "tests/platform/win/key_input.h"
#include "tests/platform/win/wintest.h"

namespace edittest {
namespace {

using namespace wintest;

// Drives the edit control with injected keys and mouse and judges it by its text, its selection,
// its notifications and its pixels. MakeEdit builds a parent with a focused edit; Press and Type
// inject keys and pump at once, so each call is fully handled before the next statement. Pumper
// exists to make the fixture's Pump callable from these free functions. The parent's handler and
// the tests share the fixture's fields: it counts EN_CHANGE in changes_ and, while brush_ is set,
// lends brush_ and textColor_ to the edit's painting.
struct Pumper : WinTest {
  using WinTest::Pump;
};

using keyinput::Key;

void Press(UINT vk, std::initializer_list<UINT> mods = {}) {
  keyinput::Chord(vk, mods);
  Pumper::Pump();
}

void Type(std::string_view text) {
  keyinput::Letters(text);
  Pumper::Pump();
}

// Returns the start and the end of the selection, the end being one past the last selected
// character. Two equal values mean a bare caret, and a selection made backwards still has the
// smaller position first.
std::pair<DWORD, DWORD> Sel(HWND e) {
  DWORD a = 0, b = 0;
  SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
  return {a, b};
}

class EditTest : public WinTest {
protected:
  // A shown top-level parent with an edit child that has the focus; the
  // parent counts the edit's change notifications.
  HWND MakeEdit(DWORD style = 0, RECT r = {10, 10, 210, 40}) {
    parent_ = Make(WS_POPUP | WS_VISIBLE, {0, 0, 300, 100}, nullptr,
                   [this](HWND, UINT m, WPARAM w, LPARAM) -> std::optional<LRESULT> {
                     // The high word of wParam is the notification code, so other notifications of
                     // the edit are not counted.
                     if (m == WM_COMMAND && HIWORD(w) == EN_CHANGE) ++changes_;
                     // For this message wParam is the device context the edit is about to paint
                     // with. Without a brush_ the default colours stay.
                     if (m == WM_CTLCOLOREDIT && brush_) {
                       SetTextColor(reinterpret_cast<HDC>(w), textColor_);
                       return reinterpret_cast<LRESULT>(brush_);
                     }
                     return std::nullopt;
                   });
    HWND e = Make(WS_CHILD | WS_VISIBLE | style, r, parent_, {}, 0, "EDIT");
    SetFocus(e);
    Pump();
    // Starts the count after creation and focus, so that tests see only what their own actions
    // cause.
    changes_ = 0;
    return e;
  }
  // The brush goes last, because the parent's handler hands it out whenever the edit asks for its
  // colours.
  void TearDown() override {
    WinTest::TearDown();
    if (brush_) DeleteObject(brush_);
  }

  HWND parent_ = nullptr;
  int changes_ = 0;
  HBRUSH brush_ = nullptr;
  COLORREF textColor_ = 0;
};

TEST_F(EditTest, KeysEditTheTextWithinItsLimitAndReadOnly) {
  struct Case {
    const char* Name;
    const char* Start;
    // 0 means no limit, as in most rows.
    WPARAM Limit;
    bool ReadOnly;
    std::function<void()> Act;
    const char* Text;
    std::pair<DWORD, DWORD> Sel;
  };
  // Some rows traced: in "hello" two Shift+Left steps from 5 select 3 to 5, and "p" replaces them,
  // giving "help" with the caret at 4. In "one two" Ctrl+Left goes from 7 to 4, so "x" lands
  // before "two" and the caret ends at 5. With limit 3, "ab" takes "c" and refuses "d" and "e". In
  // the read-only row the caret still moves, and Shift+Left from 3 selects 2 to 3.
  const Case cases[] = {
      {"typing appends at the caret", "", 0, false, [] { Type("abc"); }, "abc", {3, 3}},
      {"home then typing inserts in front", "xyz", 0, false,
       [] {
         Press(VK_END);
         Press(VK_HOME);
         Type("a");
       },
       "axyz", {1, 1}},
      {"shift+left selects backwards, typing replaces", "hello", 0, false,
       [] {
         Press(VK_END);
         Press(VK_LEFT, {VK_SHIFT});
         Press(VK_LEFT, {VK_SHIFT});
         Type("p");
       },
       "help", {4, 4}},
      {"backspace and delete", "abcd", 0, false,
       [] {
         Press(VK_END);
         Press(VK_BACK);
         Press(VK_HOME);
         Press(VK_DELETE);
       },
       "bc", {0, 0}},
      {"ctrl+left jumps a word", "one two", 0, false,
       [] {
         Press(VK_END);
         Press(VK_LEFT, {VK_CONTROL});
         Type("x");
       },
       "one xtwo", {5, 5}},
      {"the limit cuts typing", "ab", 3, false, [] { Press(VK_END); Type("cde"); }, "abc", {3, 3}},
      {"read-only refuses typing and deleting but moves", "abc", 0, true,
       [] {
         Press(VK_END);
         Type("x");
         Press(VK_BACK);
         Press(VK_LEFT, {VK_SHIFT});
       },
       "abc", {2, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND e = MakeEdit(ES_AUTOHSCROLL);
    SetWindowText(e, c.Start);
    SendMessage(e, EM_LIMITTEXT, c.Limit, 0);
    SendMessage(e, EM_SETREADONLY, c.ReadOnly, 0);
    c.Act();
    EXPECT_EQ(GetWindowTextStr(e), c.Text);
    EXPECT_EQ(Sel(e), c.Sel);
    // The edit is a child and goes with its parent, so each row starts with new windows.
    DestroyWindow(parent_);
  }
}

TEST_F(EditTest, EveryChangeOfTheTextReachesTheParentAndNothingElse) {
  HWND e = MakeEdit();
  Type("ab");
  // One notification for each typed character, not one for each call of Type.
  EXPECT_EQ(changes_, 2);
  Press(VK_LEFT);
  Press(VK_HOME, {VK_SHIFT});
  // From 0 to -1 selects the whole text.
  SendMessage(e, EM_SETSEL, 0, -1);
  EXPECT_EQ(changes_, 2) << "moving the caret or the selection changes no text";
  SetWindowText(e, "new");
  EXPECT_EQ(changes_, 3) << "WM_SETTEXT notifies as well";
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  Type("z");
  EXPECT_EQ(changes_, 3);
}

TEST_F(EditTest, ClipboardKeysCopyCutAndPaste) {
  HWND e = MakeEdit();
  Type("abc");
  Press('A', {VK_CONTROL});
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 3}));
  Press('C', {VK_CONTROL});
  // End drops the selection first. Pasting over the selected "abc" would leave "abc" and prove
  // nothing.
  Press(VK_END);
  Press('V', {VK_CONTROL});
  EXPECT_EQ(GetWindowTextStr(e), "abcabc");
  // The caret stands at 6 after the paste, so Shift+Home selects all six characters for the cut.
  Press(VK_HOME, {VK_SHIFT});
  Press('X', {VK_CONTROL});
  EXPECT_EQ(GetWindowTextStr(e), "");
  std::string clip;
  ASSERT_TRUE(ClipboardGetText(nullptr, clip));
  EXPECT_EQ(clip, "abcabc");
  // Shift+Insert is the second paste key. Two pastes of six characters give the twelve below, so
  // pasting leaves the clipboard as it was.
  Press(VK_INSERT, {VK_SHIFT});
  Press(VK_INSERT, {VK_SHIFT});
  EXPECT_EQ(GetWindowTextStr(e), "abcabcabcabc");
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  Press('A', {VK_CONTROL});
  Press('X', {VK_CONTROL});
  EXPECT_EQ(GetWindowTextStr(e), "abcabcabcabc") << "read-only: cut only copies";
}

TEST_F(EditTest, TheWholeTextIsKeptAndTheLimitZeroMeansNone) {
  HWND e = MakeEdit();
  // Longer than 65535, so a length or position kept in 16 bits would show up here.
  const std::string big(100000, 'q');
  SetWindowText(e, big.c_str());
  EXPECT_EQ(GetWindowTextLength(e), 100000);
  EXPECT_EQ(GetWindowTextStr(e), big);
  SendMessage(e, EM_LIMITTEXT, 0, 0);
  Press(VK_END);
  Type("zz");
  EXPECT_EQ(GetWindowTextLength(e), 100002);
  // After a limit of 0 the control must report a usable bound above the present length, not the 0
  // it was given.
  EXPECT_GT(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 100002);
  // Four bytes hold three characters and the terminating zero, hence the count of 3.
  char small[4];
  EXPECT_EQ(GetWindowText(e, small, sizeof small), 3) << "a short buffer takes what fits";
}

TEST_F(EditTest, MouseSetsTheCaretAndDragsASelection) {
  HWND e = MakeEdit();
  SetWindowText(e, "abcdefgh");
  POINT origin{0, 0};
  // Mouse input is injected in screen coordinates, so the edit's client origin is converted first.
  ClientToScreen(e, &origin);
  InputMouseButton(0, true, {origin.X + 1, origin.Y + 5});
  // Still inside the 200 pixel wide edit but to the right of the eight characters, so the
  // selection has to stop at 8.
  InputMouseMove({origin.X + 150, origin.Y + 5});
  InputMouseButton(0, false, {origin.X + 150, origin.Y + 5});
  Pump();
  EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 8})) << "dragged from the start past the end";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(EditTest, PaintsInTheParentsColoursWithTheSelectionHighlighted) {
  // Set before MakeEdit, so that the parent's handler has the colours from the first paint on.
  brush_ = CreateSolidBrush(RGB(255, 0, 0));
  textColor_ = RGB(0, 0, 255);
  HWND e = MakeEdit(0, {10, 10, 210, 40});
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(e, WM_GETFONT, 0, 0)), font);
  SetWindowText(e, "WWWW WWWW");
  Pump();
  // Near the lower right corner of the 200 by 30 edit, away from the text, so only the background
  // can be there.
  EXPECT_EQ(ClientPixel(e, 195, 25), Rgb(255, 0, 0)) << "the parent's brush fills the client area";
  // Pixels of a colour in a column range of the edit (one copy of the screen).
  auto count = [&](uint32_t colour, int x0, int x1) {
    SurfacePixels px;
    // -1 fails both kinds of check below, more than zero and equal to zero, so a failed copy
    // cannot pass for a missing colour.
    if (!CopyWindowSurface(parent_, px)) return -1;
    POINT o{0, 0};
    // The copied surface is the parent's, so the columns and rows of the edit are shifted by its
    // place in the parent.
    MapWindowPoints(e, parent_, &o, 1);
    int n = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = x0; x < x1; ++x) n += px.At(o.X + x, o.Y + y) == colour;
    return n;
  };
  EXPECT_GT(count(Rgb(0, 0, 255), 0, 40), 0) << "text in the parent's text colour";
  const COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  // A COLORREF keeps red in its lowest byte, so it is taken apart and rebuilt in the form that the
  // surface pixels are compared in.
  const uint32_t hlRgb = Rgb(GetRValue(hl), GetGValue(hl), GetBValue(hl));
  // No highlight before the selection is made, so what is counted afterwards comes from the
  // selection.
  EXPECT_EQ(count(hlRgb, 0, 200), 0);
  SendMessage(e, EM_SETSEL, 0, 4);
  Pump();
  EXPECT_GT(count(hlRgb, 0, 40), 20) << "the selection in COLOR_HIGHLIGHT while focused";
  SetFocus(parent_);
  Pump();
  EXPECT_EQ(count(hlRgb, 0, 200), 0) << "an unfocused edit hides its selection";

  // WM_PRINTCLIENT draws the same into any DC.
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 200, 30);
  HGDIOBJ old = SelectObject(mem, bmp);
  SendMessage(e, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
  // GetPixel returns a COLORREF, so this compares with RGB and not with the Rgb used for surface
  // pixels.
  EXPECT_EQ(GetPixel(mem, 195, 25), RGB(255, 0, 0));
  // The bitmap must be out of the device context before it is deleted.
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

TEST_F(EditTest, TheCaretExistsOnlyWhileFocusedAndFollowsTheFormattingRect) {
  HWND e = MakeEdit();
  const RECT fmt{5, 3, 150, 25};
  // The rectangle starts at (5, 3), away from the client origin, so a caret that ignored it would
  // be found elsewhere.
  SendMessage(e, EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&fmt));
  RECT back{};
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&back));
  EXPECT_EQ(back, fmt);
  SetWindowText(e, "");
  POINT caret{};
  ASSERT_TRUE(GetCaretPos(&caret));
  EXPECT_EQ(caret, (POINT{5, 3})) << "the caret starts at the formatting rectangle";
  // Success here shows that the edit owns the caret now, so the failure of ShowCaret below comes
  // from the loss of focus.
  EXPECT_TRUE(HideCaret(e));
  SetFocus(parent_);
  Pump();
  EXPECT_FALSE(ShowCaret(e)) << "the caret went with the focus";
}

}  // namespace
}  // namespace edittest
