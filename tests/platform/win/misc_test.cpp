// Clipboard, module table, monitors and system parameters, message boxes.
#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/gdi/icon.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "platform/rtl/text.h"
#include "tests/platform/win/wintest.h"
#include "tests/support/scoped_env.h"

namespace wintest {
namespace {

using MiscTest = WinTest;

// Copies the bytes into a moveable block and unlocks it, as the clipboard expects. The block is
// not freed here: once SetClipboardData succeeds, it belongs to the clipboard.
HGLOBAL Block(const void* data, size_t n) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  std::memcpy(GlobalLock(h), data, n);
  GlobalUnlock(h);
  return h;
}

TEST_F(MiscTest, ClipboardTextIsSynthesisedBetweenAnsiAndUnicode) {
  HWND w = Make(WS_POPUP, {0, 0, 10, 10});
  ASSERT_TRUE(OpenClipboard(w));
  ASSERT_TRUE(EmptyClipboard());
  const char ansi[] = "caf\xE9";  // Windows-1252
  // `sizeof` includes the closing zero, which CF_TEXT needs to mark its end: five bytes for four
  // characters.
  ASSERT_NE(SetClipboardData(CF_TEXT, Block(ansi, sizeof ansi)), nullptr);
  EXPECT_EQ(SetClipboardData(CF_TEXT, nullptr), nullptr) << "delayed rendering is not offered";
  const UINT custom = RegisterClipboardFormat("VOVIDER TEXTMEMO");
  EXPECT_GE(custom, 0xC000u);
  // Names are compared without regard to case, so the same text in small letters yields the same
  // number.
  EXPECT_EQ(RegisterClipboardFormat("vovider textmemo"), custom);
  const uint8_t raw[] = {1, 2, 3};
  SetClipboardData(custom, Block(raw, sizeof raw));
  ASSERT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardOwner(), w);

  // Nobody placed Unicode text. It is offered because CF_TEXT is there, and this question, unlike
  // GetClipboardData, may be asked while the clipboard is closed.
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr) << "closed";
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The handle stays the clipboard's: it is locked to read and unlocked afterwards, never freed.
  // Byte E9 in Windows-1252 must arrive as U+00E9.
  auto* u = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(std::u16string(u), u"caf\u00e9");
  GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
  auto* c = static_cast<const uint8_t*>(GlobalLock(GetClipboardData(custom)));
  EXPECT_EQ(c[2], 3);
  GlobalUnlock(GetClipboardData(custom));
  std::vector<UINT> formats;
  // Starts at 0 and ends when 0 comes back. Formats that were set come first, in the order they
  // were set, then those derived from the text.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  EXPECT_EQ(formats, (std::vector<UINT>{CF_TEXT, custom, CF_UNICODETEXT, CF_OEMTEXT}));
  char name[64];
  // The length leaves out the closing zero: 7 + 1 + 8 = 16.
  EXPECT_EQ(GetClipboardFormatName(custom, name, sizeof name), 16);
  EXPECT_STREQ(name, "VOVIDER TEXTMEMO");
  CloseClipboard();
}

TEST_F(MiscTest, TheClipboardIsOpenToOneThreadAtATime) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Starts as true, so the false checked below must come from the refused call.
  bool otherGotIt = true;
  std::thread t([&] { otherGotIt = OpenClipboard(nullptr); });
  // Joined while this thread still holds the clipboard open, so the other attempt is certain to
  // fall within that time.
  t.join();
  EXPECT_FALSE(otherGotIt);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());
  EXPECT_FALSE(EmptyClipboard()) << "only while open";
}

// Two results that differ, so a call shows which entry a lookup really found.
int Seven() { return 7; }
int Eight() { return 8; }

TEST_F(MiscTest, TheModuleTableFindsEntryPointsByNameAndOrdinalOrNot) {
  {
    HMODULE user32 = LoadLibrary("USER32.DLL");
    ASSERT_NE(user32, nullptr);
    // Neither case nor a missing extension matters: "user32" finds what was loaded as
    // "USER32.DLL". Entry names further down get no such leniency.
    EXPECT_EQ(GetModuleHandle("user32"), user32);
    auto mfp = reinterpret_cast<HMONITOR (*)(POINT, DWORD)>(GetProcAddress(user32, "MonitorFromPoint"));
    ASSERT_NE(mfp, nullptr);
    EXPECT_EQ(mfp({5, 5}, MONITOR_DEFAULTTONULL), MonitorFromPoint({5, 5}, MONITOR_DEFAULTTONULL));
    EXPECT_EQ(GetProcAddress(user32, "SetCurrentProcessExplicitAppUserModelID"), nullptr);
    EXPECT_EQ(GetProcAddress(user32, "monitorfrompoint"), nullptr) << "entry names are exact";
    EXPECT_TRUE(FreeLibrary(user32));
    EXPECT_EQ(LoadLibrary("dwmapi.dll"), nullptr) << "a module this platform lacks";
  }
  {
    // The replacement lasts until the enclosing braces close, so the lookup after them sees the
    // platform's table again. Each entry gives name, ordinal and function.
    ScopedModuleTable table({{"fake.dll", {{"Seven", 1, reinterpret_cast<FARPROC>(&Seven)},
                                           {"Eight", 0, reinterpret_cast<FARPROC>(&Eight)}}}});
    EXPECT_EQ(LoadLibrary("user32.dll"), nullptr) << "the replaced table has only the fakes";
    EXPECT_EQ(GetModuleHandle("fake"), nullptr) << "not loaded yet";
    // Folder and case are dropped before the search, so this path finds "fake.dll".
    HMODULE fake = LoadLibrary("C:\\somewhere\\Fake.dll");
    ASSERT_NE(fake, nullptr);
    // MAKEINTRESOURCE puts a small number where the name pointer goes. Ordinal 1 finds Seven;
    // ordinal 2, tried below, belongs to no entry.
    auto byOrdinal = reinterpret_cast<int (*)()>(GetProcAddress(fake, MAKEINTRESOURCE(1)));
    auto byName = reinterpret_cast<int (*)()>(GetProcAddress(fake, "Eight"));
    ASSERT_NE(byOrdinal, nullptr);
    ASSERT_NE(byName, nullptr);
    EXPECT_EQ(byOrdinal(), 7);
    EXPECT_EQ(byName(), 8);
    EXPECT_EQ(GetProcAddress(fake, MAKEINTRESOURCE(2)), nullptr);
    FreeLibrary(fake);
    EXPECT_EQ(GetProcAddress(fake, "Eight"), nullptr) << "unloaded";
  }
  EXPECT_NE(LoadLibrary("user32.dll"), nullptr) << "the platform's table is back";
}

TEST_F(MiscTest, MonitorsAndSystemParameters) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  HMONITOR m = MonitorFromPoint({10, 10}, MONITOR_DEFAULTTONULL);
  ASSERT_NE(m, nullptr);
  // The point lies left of and above the screen: one flag then answers null, the other falls back
  // to the closest monitor.
  EXPECT_EQ(MonitorFromPoint({-100, -100}, MONITOR_DEFAULTTONULL), nullptr);
  EXPECT_EQ(MonitorFromPoint({-100, -100}, MONITOR_DEFAULTTONEAREST), m);
  MONITORINFO mi;
  // The caller states the structure's size first: 4 + 16 + 16 + 4 = 40 bytes. The 12 tried later
  // matches no known layout and is refused.
  mi.cbSize = 40;
  ASSERT_TRUE(GetMonitorInfo(m, &mi));
  EXPECT_EQ(mi.rcMonitor, RECT(0, 0, cx, cy));
  EXPECT_EQ(mi.dwFlags, MONITORINFOF_PRIMARY);
  mi.cbSize = 12;
  EXPECT_FALSE(GetMonitorInfo(m, &mi));

  RECT work{0, 0, cx, cy - 40};
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
  RECT got;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &got, 0);
  EXPECT_EQ(got, work);
  mi.cbSize = sizeof(MONITORINFO);
  GetMonitorInfo(m, &mi);
  // A work area set through SystemParametersInfo must show in the monitor's data as well, as
  // callers may ask either.
  EXPECT_EQ(mi.rcWork, work);
  // A null rectangle withdraws the shortened work area.
  SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);

  struct Row {
    UINT Action;
    BOOL Value;
  };
  for (Row r : {Row{SPI_GETMENUANIMATION, FALSE}, Row{SPI_GETMENUFADE, FALSE}, Row{SPI_GETDROPSHADOW, TRUE},
                Row{SPI_GETKEYBOARDCUES, FALSE}, Row{SPI_GETFLATMENU, FALSE}}) {
    // -1 is neither TRUE nor FALSE, so an action that reports success but writes nothing is
    // caught.
    BOOL v = -1;
    EXPECT_TRUE(SystemParametersInfo(r.Action, 0, &v, 0));
    EXPECT_EQ(v, r.Value) << std::hex << r.Action;
  }
  UINT lines = 0;
  SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(lines, 3u);
  HIGHCONTRAST hc;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETHIGHCONTRAST, sizeof hc, &hc, 0));
  EXPECT_EQ(hc.dwFlags & HCF_HIGHCONTRASTON, 0u);
  NONCLIENTMETRICS ncm;
  ASSERT_TRUE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0));
  EXPECT_STREQ(ncm.lfMessageFont.lfFaceName, "Segoe UI");
  // A negative height asks for the character height without internal leading: 12 pixels, which is
  // 9 points at 96 dpi (9 * 96 / 72).
  EXPECT_EQ(ncm.lfMenuFont.lfHeight, -12);
  ncm.cbSize = 3;
  EXPECT_FALSE(SystemParametersInfo(SPI_GETNONCLIENTMETRICS, 3, &ncm, 0));
  EXPECT_FALSE(SystemParametersInfo(0xFFFF, 0, &lines, 0));
}

TEST_F(MiscTest, AMessageBoxHookAnswersWithoutShowing) {
  std::string seen;
  SetMessageBoxHook([&](HWND, const std::string& text, const std::string& caption, UINT type) {
    seen = caption + ":" + text;
    // The type also carries icon and default-button bits, so it is masked before comparing:
    // MB_YESNO | MB_ICONQUESTION is 0x24, and the mask leaves 4, which is MB_YESNO.
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
  });
  EXPECT_EQ(MessageBox(nullptr, "Delete?", "Duplexion", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(seen, "Duplexion:Delete?");
  // The hook must go: it refers to the local `seen`, and the later tests need the real dialog.
  SetMessageBoxHook(nullptr);
}

// The real dialog, answered by keys typed while its loop runs: each a key
// pressed and released, with Alt held when asked.
struct Stroke {
  UINT Vk;
  bool Alt = false;
};
std::vector<Stroke> g_keysToType;
// Runs from a timer because MessageBox does not return until answered; the box's own loop
// dispatches the tick. The timer is killed first, so the keys are typed once.
void TypeKeys(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  KeyMapping alt;
  KeyFromVirtualKey(VK_LMENU, alt);
  for (const Stroke& s : g_keysToType) {
    KeyMapping k;
    KeyFromVirtualKey(s.Vk, k);
    // Alt goes down before the key and comes up after it, so the key arrives as an Alt combination
    // and Alt is not left held.
    if (s.Alt) InputKey(alt.Vk, alt.Scan, alt.Extended, true);
    InputKey(k.Vk, k.Scan, k.Extended, true);
    InputKey(k.Vk, k.Scan, k.Extended, false);
    if (s.Alt) InputKey(alt.Vk, alt.Scan, alt.Extended, false);
  }
}

// Escape gives the box's Cancel, else its No (the OK of a lone OK); each
// button's underlined letter answers it, alone or with Alt, in the language
// the box speaks. A key that answers nothing leaves the box open for the next.
TEST_F(MiscTest, AMessageBoxRunsModallyAndAnswersItsKeys) {
  struct Row {
    const char* Lang;
    UINT Type;
    std::vector<Stroke> Keys;
    int Expected;
  } rows[] = {
      {"en_US.UTF-8", MB_OK, {{VK_RETURN}}, IDOK},
      {"en_US.UTF-8", MB_OK, {{VK_ESCAPE}}, IDOK},
      {"en_US.UTF-8", MB_OKCANCEL, {{VK_ESCAPE}}, IDCANCEL},
      {"en_US.UTF-8", MB_YESNOCANCEL | MB_DEFBUTTON2, {{VK_RETURN}}, IDNO},
      {"en_US.UTF-8", MB_YESNO, {{VK_TAB}, {VK_RETURN}}, IDNO},
      {"en_US.UTF-8", MB_YESNO, {{VK_ESCAPE}}, IDNO},
      {"en_US.UTF-8", MB_YESNO | MB_DEFBUTTON2, {{'Y'}}, IDYES},
      {"en_US.UTF-8", MB_YESNO, {{'N'}}, IDNO},
      {"en_US.UTF-8", MB_YESNO, {{'N', true}}, IDNO},
      {"en_US.UTF-8", MB_YESNOCANCEL, {{VK_ESCAPE}}, IDCANCEL},
      {"en_US.UTF-8", MB_ABORTRETRYIGNORE, {{VK_ESCAPE}, {'I', true}}, IDIGNORE},
      {"en_US.UTF-8", MB_RETRYCANCEL, {{'R'}}, IDRETRY},
      {"de_DE.UTF-8", MB_YESNO, {{'Y'}, {'N'}}, IDNO},
      {"de_DE.UTF-8", MB_YESNO | MB_DEFBUTTON2, {{'J', true}}, IDYES},
      {"de_DE.UTF-8", MB_YESNO, {{'N', true}}, IDNO},
      {"de_DE.UTF-8", MB_YESNO, {{VK_ESCAPE}}, IDNO},
      {"de_DE.UTF-8", MB_CANCELTRYCONTINUE, {{'W'}}, IDTRYAGAIN},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.Lang) + " type " + std::to_string(row.Type) + ", first key " +
                 std::to_string(row.Keys.front().Vk));
    ScopedEnv env;
    env.SetGermanLocale();
    env.Set("LANG", row.Lang);
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {100, 100, 500, 400});
    g_keysToType = row.Keys;
    // Set before MessageBox, which blocks; it can then fire only inside the box's loop.
    SetTimer(nullptr, 0, 20, TypeKeys);
    // A box the keys leave open goes after a while, answering 0.
    const UINT_PTR watchdog = SetTimer(nullptr, 0, 10000, [](HWND, UINT, UINT_PTR id, DWORD) {
      KillTimer(nullptr, id);
      if (HWND box = FindWindow(nullptr, "Duplexion")) DestroyWindow(box);
    });
    bool ownerDisabled = false;
    On(owner, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
      // WM_ENABLE comes both when the owner is disabled and when it is enabled again. The state is
      // therefore asked, and `|=` keeps a true once seen.
      if (m == WM_ENABLE) ownerDisabled |= !IsWindowEnabled(h);
      return std::nullopt;
    });
    EXPECT_EQ(MessageBox(owner, "Overwrite the file?", "Duplexion", row.Type), row.Expected);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner));
    EXPECT_EQ(FindWindow(nullptr, "Duplexion"), nullptr) << "the dialog is gone";
    Pump();
    // GetKeyState sets the top bit of its 16-bit result while a key is down, which makes it
    // negative; 0 or more means up.
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt is released";
    // Left running, it could fire during a later row and destroy that row's box, which has the
    // same title.
    KillTimer(nullptr, watchdog);
    DestroyWindow(owner);
  }
}

// What a box shows, read while its loop runs, before Enter ends it.
struct ShownBox {
  std::vector<std::string> Buttons;
  int Width = 0;
  RECT Bounds{0, 0, 0, 0};
};
ShownBox g_shown;
// Points to text owned by the test, which must outlive any ReadBox call that may still look it up.
const char* g_boxTitle = "";
// Finds the box by title and records its bounds and children. Enter is sent whether or not the box
// was found, so a failed search does not by itself leave MessageBox waiting.
void ReadBox(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  HWND box = FindWindow(nullptr, g_boxTitle);
  if (box) {
    RECT r;
    GetWindowRect(box, &r);
    g_shown.Width = r.Width();
    g_shown.Bounds = r;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM) -> BOOL {
          char text[64] = {};
          GetWindowText(child, text, sizeof text);
          RECT r;
          GetWindowRect(child, &r);
          // Adding 10000 makes the left edge a five-digit prefix, so sorting as text sorts by
          // position: 90 and 1200 become 10090 and 11200, while bare "1200" would sort before
          // "90". It holds for edges from 0 to 89999. All child windows are taken, so one that is
          // no button would show up in the comparison.
          g_shown.Buttons.emplace_back(std::to_string(10000 + r.Left) + text);
          return TRUE;
        },
        0);
    // Left to right.
    std::sort(g_shown.Buttons.begin(), g_shown.Buttons.end());
    // Drops the five digits that served only for sorting.
    for (std::string& b : g_shown.Buttons) b.erase(0, 5);
  }
  for (bool down : {true, false}) {
    KeyMapping k;
    KeyFromVirtualKey(VK_RETURN, k);
    InputKey(k.Vk, k.Scan, k.Extended, down);
  }
}

// The box's buttons speak the platform's language, and the box is wide
// enough for its title beside the title bar's icon and buttons.
TEST_F(MiscTest, AMessageBoxSpeaksThePlatformsLanguageAndShowsItsWholeTitle) {
  struct Row {
    const char* Lang;
    UINT Type;
    std::vector<std::string> Buttons;
  } rows[] = {
      {"en_US.UTF-8", MB_OKCANCEL, {"OK", "Cancel"}},
      {"de_DE.UTF-8", MB_OKCANCEL, {"OK", "Abbrechen"}},
      {"de_DE.UTF-8", MB_OK, {"OK"}},
      {"de_DE.UTF-8", MB_YESNO, {"&Ja", "&Nein"}},
      {"de_DE.UTF-8", MB_YESNOCANCEL, {"&Ja", "&Nein", "Abbrechen"}},
      {"de_DE.UTF-8", MB_ABORTRETRYIGNORE, {"&Abbrechen", "&Wiederholen", "&Ignorieren"}},
      {"de_DE.UTF-8", MB_RETRYCANCEL, {"&Wiederholen", "Abbrechen"}},
      {"de_AT.UTF-8", MB_CANCELTRYCONTINUE, {"Abbrechen", "&Wiederholen", "&Weiter"}},
  };
  // A long title over a short message.
  g_boxTitle = "Tallowmere Duplexion Stereo Viewer";
  NONCLIENTMETRICS ncm;
  SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
  HFONT font = CreateFontIndirect(&ncm.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  // The title is measured in the caption font, the one a title bar uses. The old font is selected
  // back before the new one is deleted, since a font must not be deleted while selected into a DC.
  HGDIOBJ old = SelectObject(dc, font);
  SIZE title{0, 0};
  GetTextExtentPoint32(dc, g_boxTitle, &title);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.Lang) + " " + std::to_string(r.Type));
    ScopedEnv env;
    env.SetGermanLocale();
    env.Set("LANG", r.Lang);
    // Cleared for each row, so a box that was not found cannot pass with the previous row's
    // buttons.
    g_shown = {};
    SetTimer(nullptr, 0, 20, ReadBox);
    MessageBox(nullptr, "Gone.", g_boxTitle, r.Type | MB_ICONERROR);
    EXPECT_EQ(g_shown.Buttons, r.Buttons);
    // Icon, minimize, maximize and close beside the title, as a window manager draws them.
    const int chrome = GetSystemMetrics(SM_CXSMICON) + 3 * (GetSystemMetrics(SM_CXSIZE) / 2);
    EXPECT_GE(g_shown.Width, title.cx + chrome) << "the title is cut";
  }
}

// The words of a text, as a box wraps it: split at blanks and line breaks.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  // The added blank closes the last word, so it needs no handling after the loop. Runs of blanks
  // add nothing: "went.\r\n/x" gives "went." and "/x".
  for (char c : text + " ") {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  return words;
}

// The message font in the screen's DC, as the boxes measure their text.
class MessageFontDC {
public:
  MessageFontDC() {
    NONCLIENTMETRICS ncm;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    font_ = CreateFontIndirect(&ncm.lfMessageFont);
    dc_ = GetDC(nullptr);
    old_ = SelectObject(dc_, font_);
  }
  ~MessageFontDC() {
    // Undoes the constructor in reverse: the font has to leave the DC before it can be deleted,
    // and the DC is released in between.
    SelectObject(dc_, old_);
    ReleaseDC(nullptr, dc_);
    DeleteObject(font_);
  }
  HDC Handle() const { return dc_; }
  int Width(const std::string& text) const {
    SIZE size{0, 0};
    GetTextExtentPoint32(dc_, text, &size);
    return size.cx;
  }

private:
  HFONT font_;
  HDC dc_;
  HGDIOBJ old_;
};

// A path too wide for the box keeps its start and its end around an ellipsis
// and fits; the words around it, line breaks and texts that fit stay as they are.
TEST_F(MiscTest, AMessageTextTooWideLosesTheMiddleOfItsLongWords) {
  MessageFontDC dc;
  const std::string path = "/home/ada/pictures/start-" + std::string(230, 'n') + "-end.mpo";
  std::string umlauts;
  // Each of these letters takes two bytes in UTF-8, so a cut that counted bytes could split one;
  // the UTF-8 check below would then fail.
  for (int i = 0; i < 90; ++i) umlauts += "\u00e4";
  const std::string fits = "Overwrite the file?\r\nIt was changed.";
  struct Row {
    std::string Text;
    int Width;
    std::string Start, End;  // of the text shown; both empty: the text stays as it is
  } rows[] = {
      {"Do you want to move \"" + path + "\" to the Trash?", 400, "Do you want to move \"/home/ada/pictures/start-",
       "-end.mpo\" to the Trash?"},
      {"\u201e/home/ada/" + umlauts + ".mpo\u201c in den Papierkorb verschieben?", 300, "\u201e/home/ada/\u00e4",
       "\u00e4.mpo\u201c in den Papierkorb verschieben?"},
      {"It went.\r\n" + path, 500, "It went.\r\n/home/ada/pictures/start-nnn", "nnn-end.mpo"},
      {fits, 400, "", ""},
      {path, dc.Width(path), "", ""},  // just as wide as the room
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Text.substr(0, 40));
    const std::string shown = FitMessageText(dc.Handle(), r.Text, r.Width);
    // An empty start marks a text that must come back unchanged, including the path exactly as
    // wide as the room: equal width still fits.
    if (r.Start.empty()) {
      EXPECT_EQ(shown, r.Text);
      continue;
    }
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(shown.rfind(r.Start, 0), 0u) << shown;
    // Must hold before the next line, whose subtraction would otherwise wrap around.
    ASSERT_GE(shown.size(), r.End.size());
    EXPECT_EQ(shown.substr(shown.size() - r.End.size()), r.End) << shown;
    EXPECT_NE(shown.find("\u2026"), std::string::npos) << shown;
    EXPECT_TRUE(IsValidUtf8(shown)) << "cut between the bytes of a character";
    int widest = 0;
    // The box wraps at blanks, so it is the widest single word, not the whole text, that has to
    // fit.
    for (const std::string& w : Words(shown)) widest = std::max(widest, dc.Width(w));
    EXPECT_LE(widest, r.Width);
    // The room is used: a character more on each side would not fit.
    EXPECT_GT(widest + 2 * dc.Width("n"), r.Width);
  }
}

// The box for a long path under a long title stays within the work area (not
// the screen), whatever window it is centred on.
TEST_F(MiscTest, AMessageBoxFitsTheWorkArea) {
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  // Set in from the screen on the left, top and bottom, and on the right too when the screen is
  // wider than 740. A box kept only within the screen could therefore still fail.
  RECT work{100, 20, std::min(cx, 740), cy - 40};
  ASSERT_TRUE(SystemParametersInfo(SPI_SETWORKAREA, 0, &work, 0));
  // Runs even when an ASSERT leaves the test early. The title is reset as well because it points
  // into `rows`, which ends with the test.
  TScopeExit restore([] {
    SystemParametersInfo(SPI_SETWORKAREA, 0, nullptr, 0);
    g_boxTitle = "";
  });
  const std::string path = "/home/ada/pictures/" + std::string(240, 'n') + ".mpo";
  const std::string longTitle = "Duplexion " + std::string(200, 't');
  struct Row {
    std::string Text, Title;
    RECT Owner;  // empty: no owner
  } rows[] = {
      {"Do you want to move \"" + path + "\" to the Trash?", "Confirm", {}},
      {"Gone.", longTitle, {}},
      {path, longTitle, {}},
      {path, "Near the edge", {cx - 200, cy - 150, cx, cy}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Title.substr(0, 20));
    // A rectangle of no width stands for no owner. The last row's owner fills the screen's bottom
    // right corner, so a box merely centred on it would reach past the work area.
    HWND owner = r.Owner.Width() ? Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, r.Owner) : nullptr;
    g_shown = {};
    g_boxTitle = r.Title.c_str();
    SetTimer(nullptr, 0, 20, ReadBox);
    MessageBox(owner, r.Text.c_str(), r.Title.c_str(), MB_YESNO | MB_ICONQUESTION);
    // Still 0 if ReadBox did not find the box, in which case the bounds below would be
    // meaningless.
    ASSERT_GT(g_shown.Width, 0) << "the box was found";
    EXPECT_GE(g_shown.Bounds.Left, work.Left);
    EXPECT_LE(g_shown.Bounds.Right, work.Right);
    EXPECT_GE(g_shown.Bounds.Top, work.Top);
    EXPECT_LE(g_shown.Bounds.Bottom, work.Bottom);
    if (owner) DestroyWindow(owner);
  }
}

TEST_F(MiscTest, TheStockHandIconIsAStopSignSharedByEveryCaller) {
  HICON hand = LoadIcon(nullptr, IDI_HAND);
  ASSERT_NE(hand, nullptr);
  // IDI_ERROR is another name for IDI_HAND, so the same handle must come back. It is shared, hence
  // not destroyed here.
  EXPECT_EQ(LoadIcon(nullptr, IDI_ERROR), hand);
  EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32512)), nullptr);  // not drawn here
  // Stock icons are asked for with a null instance; any other value means a module's own
  // resources.
  EXPECT_EQ(LoadIcon(reinterpret_cast<HINSTANCE>(uintptr_t(1)), IDI_HAND), nullptr);
  EXPECT_EQ(hand->Width, 32);
  EXPECT_EQ(hand->Height, 32);
  EXPECT_TRUE(hand->HasAlpha);
  // Pixels are stored row by row from the top, 32 to a row: 16, 3 is index 3 * 32 + 16 = 112.
  // Alpha sits in the top byte, so `>> 24` reads it and the 0xFFFFFF mask leaves only the colour.
  auto at = [&](int x, int y) { return hand->Color[size_t(y * 32 + x)]; };
  EXPECT_EQ(at(0, 0) >> 24, 0u);              // outside the disc: transparent
  EXPECT_EQ(at(16, 3) & 0xFFFFFFu, 0xD42020u);  // the red rim
  EXPECT_EQ(at(16, 16) & 0xFFFFFFu, 0xFFFFFFu);  // the cross
  EXPECT_EQ(at(16, 16) >> 24, 255u);
}

}  // namespace
}  // namespace wintest
