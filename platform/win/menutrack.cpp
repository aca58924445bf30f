// The classic popup-menu window and the modal loop of TrackPopupMenuEx.
//
// One window per open level: the menu itself, then each open sub-menu to
// the side of its item. The loop holds the mouse (capture on the first
// level) and reads every key of the thread itself, so neither the focus nor
// the active window moves while a menu is open. Items are read through the
// menu API on every open, so an owner may fill a popup in WM_INITMENUPOPUP,
// and a menu destroyed meanwhile ends its level (or the whole menu).
#include <algorithm>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/text.h"
#include "platform/win/internal.h"
#include "platform/win/menu.h"

namespace win {

namespace {

const char* const kPopupClass = "#32768";
constexpr int kFrame = 3;  // the raised border
constexpr int kSeparatorHeight = 9;
constexpr int kGutter = 20;  // check marks
constexpr int kArrowWidth = 16;
constexpr int kKeysGap = 24;  // between an item's text and its shortcut text
constexpr UINT MF_HILITE = 0x0080, MF_MOUSESELECT = 0x8000;

// A snapshot of one item, taken when its level opens. Changes made to the menu afterwards show
// only when the level is opened again. Height and OwnerWidth stay 0 until Measure.
struct Entry {
  UINT Type = 0, State = 0, Id = 0;
  HMENU Sub = nullptr;
  ULONG_PTR Data = 0;
  std::string Text, Keys;  // the label before the first tab, and what follows it
  int Height = 0, OwnerWidth = 0;
  bool Separator() const { return (Type & MFT_SEPARATOR) != 0; }
  bool OwnerDrawn() const { return (Type & MFT_OWNERDRAW) != 0; }
  // MFS_GRAYED covers two bits, MF_GRAYED and MF_DISABLED. An item with MF_DISABLED alone is
  // neither Enabled() nor Grayed(): it cannot be chosen but is drawn in the normal colour.
  bool Enabled() const { return !(State & MFS_GRAYED); }
  bool Grayed() const { return (State & MF_GRAYED) != 0; }
};

class Tracker;

// One open level of the menu.
struct Level {
  // The way back from a window to its tracker: PopupProc takes the Level from the window's user
  // data and calls Owner.
  Tracker* Owner = nullptr;
  HMENU Menu = nullptr;
  HWND Hwnd = nullptr;
  std::vector<Entry> Entries;
  // The index of the highlighted entry, -1 for none. SetHot keeps separators out of it.
  int Hot = -1;
  int Width = 0, Height = 0, KeysX = 0;

  // The range check lets callers pass -1 or a position that came from the owner, as Char does with
  // the answer to WM_MENUCHAR.
  bool Selectable(int i) const { return i >= 0 && i < int(Entries.size()) && !Entries[size_t(i)].Separator(); }
  bool HasSub(int i) const { return Selectable(i) && Entries[size_t(i)].Sub; }

  // In client coordinates; i must be a valid index. Items stack below the frame, so with heights
  // 22, 9 and 22 item 2 starts at 3 + 22 + 9 = 34.
  RECT ItemRect(int i) const {
    int y = kFrame;
    for (int k = 0; k < i; ++k) y += Entries[size_t(k)].Height;
    return {kFrame, y, Width - kFrame, y + Entries[size_t(i)].Height};
  }

  int ItemAt(POINT client) const {
    for (int i = 0; i < int(Entries.size()); ++i)
      if (ItemRect(i).Contains(client)) return i;
    return -1;
  }

  // The next selectable entry after from in direction dir, cycling.
  int Next(int from, int dir) const {
    const int n = int(Entries.size());
    int i = from;
    for (int step = 0; step < n; ++step) {
      // With 4 entries, going down from 3 gives (3 + 1 + 4) % 4 = 0. The added n makes going up
      // from 0 give 3 and not -1. A negative from starts at the first entry, or at the last when
      // dir is -1.
      i = from < 0 && step == 0 ? (dir > 0 ? 0 : n - 1) : (i + dir + n) % n;
      if (Selectable(i)) return i;
    }
    return -1;
  }

  RECT ScreenRect() const {
    RECT r;
    GetWindowRect(Hwnd, &r);
    return r;
  }
};

// The entries of a menu as the menu API gives them; false for a stale menu.
bool ReadEntries(HMENU menu, std::vector<Entry>& out) {
  const int n = GetMenuItemCount(menu);
  if (n < 0) return false;
  out.clear();
  for (int i = 0; i < n; ++i) {
    MENUITEMINFO mi;
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_STRING;
    // This call has no buffer and only learns the text's length; the second one fetches the text.
    // If the menu is destroyed in between, the whole read fails.
    if (!GetMenuItemInfo(menu, UINT(i), TRUE, &mi)) return false;
    // One byte more than the length, since cch on input counts the room for the terminating NUL.
    std::string text(size_t(mi.cch) + 1, '\0');
    mi.dwTypeData = text.data();
    mi.cch = UINT(text.size());
    if (!GetMenuItemInfo(menu, UINT(i), TRUE, &mi)) return false;
    text.resize(std::char_traits<char>::length(text.c_str()));
    Entry e;
    e.Type = mi.fType;
    e.State = mi.fState;
    e.Id = mi.wID;
    e.Sub = mi.hSubMenu;
    e.Data = mi.dwItemData;
    // "&Close\tAlt+F4" gives Text "&Close" and Keys "Alt+F4". Without a tab, find returns npos and
    // substr takes the whole string.
    const size_t tab = text.find('\t');
    e.Text = text.substr(0, tab);
    if (tab != std::string::npos) e.Keys = text.substr(tab + 1);
    out.push_back(std::move(e));
  }
  return true;
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void RegisterPopupClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEX wc;
    wc.lpfnWndProc = PopupProc;
    wc.lpszClassName = kPopupClass;
    wc.style = CS_SAVEBITS | CS_DBLCLKS;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassEx(&wc);
  });
}

thread_local Tracker* t_tracking = nullptr;

// Runs one menu from opening to end. Run opens the first level, then alternates Standing, which
// decides whether to go on, with Handle, which turns one message into a new hot item, a level
// opened or closed, or the end. levels_ is the stack of open levels, the deepest at the back.
// Handlers end the menu only by setting done_; Run then does the closing.
class Tracker {
public:
  Tracker(HMENU root, UINT flags, HWND owner) : root_(root), flags_(flags), owner_(owner) {
    NONCLIENTMETRICS ncm;
    SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
    font_ = CreateFontIndirect(&ncm.lfMenuFont);
    LOGFONT bold = ncm.lfMenuFont;
    bold.lfWeight = FW_BOLD;
    bold_ = CreateFontIndirect(&bold);
  }

  // After a finished Run, levels_ is empty and captured_ is null, so only the fonts are left to
  // free.
  ~Tracker() {
    CloseAbove(-1);
    if (captured_ && GetCapture() == captured_) ReleaseCapture();
    DeleteObject(font_);
    DeleteObject(bold_);
  }

  Tracker(const Tracker&) = delete;
  Tracker& operator=(const Tracker&) = delete;

  // The chosen command (0 for none); nullopt when there was nothing to show.
  std::optional<UINT> Run(POINT at, const RECT* exclude) {
    Notify(WM_ENTERMENULOOP, TRUE, 0);
    // Fails for an empty or stale menu or when no window can be made. WM_EXITMENULOOP is still
    // sent, to match the WM_ENTERMENULOOP before it.
    if (!Open(root_, 0, at, exclude, nullptr)) {
      Notify(WM_EXITMENULOOP, TRUE, 0);
      return std::nullopt;
    }
    captured_ = levels_.front()->Hwnd;
    // With the capture on the first level, presses elsewhere on the thread's windows reach this
    // loop too and can dismiss the menu.
    SetCapture(captured_);
    while (Standing()) {
      MSG msg;
      // The owner hears when the menu waits, with the window of the level in use.
      if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        Notify(WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(levels_.back()->Hwnd));
        // WM_ENTERIDLE runs the owner's code, which may have ended the menu or destroyed what it
        // stands on, so this is checked again before waiting.
        if (!Standing()) break;
      }
      if (!GetModalMessage(&msg)) break;
      Handle(msg);
    }
    CloseAbove(-1);
    if (captured_ && GetCapture() == captured_) ReleaseCapture();
    captured_ = nullptr;
    Notify(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    Notify(WM_EXITMENULOOP, TRUE, 0);
    // Cancel, Escape and a press outside also set done_, but leave chosen_ at 0. A loop that ends
    // because Standing or GetModalMessage fails gives 0 as well.
    return done_ ? chosen_ : 0;
  }

  // Only sets the flag. The levels stay open until Run next asks Standing, so this can be called
  // from inside a window procedure.
  void Cancel() { done_ = true; }

  // Whether the loop goes on: the menu goes when what it stands on goes (its
  // owner, its handle, the mouse); a sub-menu destroyed closes its level.
  bool Standing() {
    if (done_ || !IsWindow(owner_) || !IsMenu(root_) || GetCapture() != captured_) return false;
    // Starts at 1 because root_ was checked above. Closing from the first stale level also takes
    // the levels opened from it.
    for (size_t l = 1; l < levels_.size(); ++l)
      if (!IsMenu(levels_[l]->Menu)) {
        CloseAbove(int(l) - 1);
        break;
      }
    return true;
  }

  bool ItemRect(HMENU menu, UINT item, RECT* out) const {
    for (const auto& level : levels_)
      if (level->Menu == menu && item < level->Entries.size()) {
        const RECT wr = level->ScreenRect();
        *out = level->ItemRect(int(item));
        out->Offset(wr.Left, wr.Top);
        return true;
      }
    return false;
  }

  // ------------------------------------------------------------ drawing
  void Paint(Level& level, HDC dc) {
    RECT client{0, 0, level.Width, level.Height};
    FillRect(dc, &client, GetSysColorBrush(COLOR_MENU));
    RECT edge = client;
    DrawEdge(dc, &edge, EDGE_RAISED, BF_RECT);
    for (int i = 0; i < int(level.Entries.size()); ++i) PaintItem(level, dc, i);
  }

private:
  // A message sent earlier may have destroyed the owner, so it is checked on each send.
  // TPM_NONOTIFY silences what goes through here, but not WM_MEASUREITEM, WM_DRAWITEM and
  // WM_MENUCHAR, which are sent directly.
  void Notify(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!(flags_ & TPM_NONOTIFY) && IsWindow(owner_)) SendMessage(owner_, msg, wParam, lParam);
  }

  // ------------------------------------------------------------ levels
  void Measure(Level& level) {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font_);
    TEXTMETRIC tm;
    GetTextMetrics(dc, &tm);
    const int rowHeight = std::max(int(tm.tmHeight) + 6, GetSystemMetrics(SM_CYMENU));
    int text = 0, keys = 0;
    level.Height = 2 * kFrame;
    for (Entry& e : level.Entries) {
      if (e.Separator()) {
        e.Height = kSeparatorHeight;
      } else if (e.OwnerDrawn()) {
        MEASUREITEMSTRUCT mis;
        mis.itemID = e.Id;
        mis.itemData = e.Data;
        // An owner that leaves the structure alone gets an item of normal row height.
        mis.itemHeight = UINT(rowHeight);
        if (IsWindow(owner_)) SendMessage(owner_, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
        // The limits hold back extreme answers: a height of 0 would make an item the mouse cannot
        // hit, and huge ones could overflow the level's sum.
        e.Height = int(std::clamp<UINT>(mis.itemHeight, 1, 1000));
        e.OwnerWidth = int(std::min<UINT>(mis.itemWidth, 4000));
        text = std::max(text, e.OwnerWidth);
      } else {
        e.Height = rowHeight;
        // Default items are drawn in bold, which can be wider, so they are measured in bold too.
        SelectObject(dc, (e.State & MFS_DEFAULT) ? bold_ : font_);
        RECT calc{0, 0, 0, 0};
        DrawText(dc, e.Text, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        text = std::max(text, calc.Width());
        if (!e.Keys.empty()) {
          SIZE sz;
          GetTextExtentPoint32(dc, e.Keys, &sz);
          keys = std::max(keys, int(sz.cx));
        }
      }
      level.Height += e.Height;
    }
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // With text 100 and keys 50 pixels wide, KeysX is 20 + 100 + 24 = 144 and Width is 6 + 144 +
    // 50 + 16 = 216. Without any shortcut text the gap is left out.
    level.KeysX = kGutter + text + (keys ? kKeysGap : 0);
    level.Width = 2 * kFrame + level.KeysX + keys + kArrowWidth;
  }

  // Where a level goes: at the point for the first (by the alignment
  // flags), beside its item for a sub-menu; then into the work area of the
  // monitor there, flipping to the other side before sliding.
  POINT Place(const Level& level, POINT p, const RECT* exclude, const RECT* parent) {
    RECT work;
    MONITORINFO mi;
    if (HMONITOR mon = MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST); mon && GetMonitorInfo(mon, &mi)) work = mi.rcWork;
    else SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int w = level.Width, h = level.Height;
    if (!parent) {
      if (flags_ & TPM_RIGHTALIGN) p.X -= w;
      else if (flags_ & TPM_CENTERALIGN) p.X -= w / 2;
      if (flags_ & TPM_BOTTOMALIGN) p.Y -= h;
      else if (flags_ & TPM_VCENTERALIGN) p.Y -= h / 2;
    }
    // At x 1800 with width 200 and a work area ending at 1920, the first level moves to 1600. A
    // sub-menu goes to the left of its parent instead, overlapping it by the frame.
    if (p.X + w > work.Right) p.X = parent ? parent->Left - w + kFrame : p.X - w;
    if (p.Y + h > work.Bottom) p.Y = parent ? work.Bottom - h : p.Y - h;
    // A level that only touches the rectangle does not count as covering it. With TPM_VERTICAL,
    // exclude->Bottom 40 and a height of 300, y becomes 40 if the work area reaches down to 340,
    // otherwise the level goes above the rectangle.
    if (exclude && p.X < exclude->Right && exclude->Left < p.X + w && p.Y < exclude->Bottom && exclude->Top < p.Y + h) {
      // The rectangle to keep clear: go past it along the tracking direction.
      if (flags_ & TPM_VERTICAL) p.Y = exclude->Bottom + h <= work.Bottom ? exclude->Bottom : exclude->Top - h;
      else p.X = exclude->Right + w <= work.Right ? exclude->Right : exclude->Left - w;
    }
    // The maximum is applied last, so a level larger than the work area keeps its left and top
    // edges in view and runs over at the far side.
    p.X = std::max(std::min(p.X, work.Right - w), work.Left);
    p.Y = std::max(std::min(p.Y, work.Bottom - h), work.Top);
    return p;
  }

  // Opens a level for menu; pos is its item's position in the level below.
  bool Open(HMENU menu, int pos, POINT at, const RECT* exclude, const RECT* parent) {
    // Once this is sent, a WM_UNINITMENUPOPUP has to follow: both failure paths below send it, and
    // CloseAbove does for a level that opened.
    Notify(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(pos, FALSE));
    auto level = std::make_unique<Level>();
    level->Owner = this;
    level->Menu = menu;
    if (!ReadEntries(menu, level->Entries) || level->Entries.empty()) {
      Notify(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
      return false;
    }
    Measure(*level);
    const POINT p = Place(*level, at, exclude, parent);
    RegisterPopupClass();
    // Created hidden and without its Level, so PopupProc meets a null pointer in messages sent
    // during creation. The window is shown only after its data is set.
    level->Hwnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, kPopupClass, "",
                                 WS_POPUP | WS_CLIPSIBLINGS, p.X, p.Y, level->Width, level->Height, nullptr,
                                 nullptr, nullptr, nullptr);
    if (!level->Hwnd) {
      Notify(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
      return false;
    }
    // The Level's address does not change when the unique_ptr moves into levels_, so it can be
    // stored before the push.
    SetWindowLongPtr(level->Hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(level.get()));
    SetWindowPos(level->Hwnd, HWND_TOPMOST, p.X, p.Y, level->Width, level->Height,
                 SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateWindow(level->Hwnd);
    levels_.push_back(std::move(level));
    return true;
  }

  // Closes every level above the given one (-1: all of them).
  void CloseAbove(int level) {
    while (int(levels_.size()) > level + 1) {
      // The level leaves levels_ before its window is destroyed, so code that runs meanwhile finds
      // only the levels that remain. top keeps it alive until the owner has been told.
      std::unique_ptr<Level> top = std::move(levels_.back());
      levels_.pop_back();
      if (IsWindow(top->Hwnd)) {
        // Cuts the window off from the Level about to be freed; PopupProc then neither paints nor
        // cancels through it.
        SetWindowLongPtr(top->Hwnd, GWLP_USERDATA, 0);
        if (top->Hwnd == captured_) {
          // Destroying the capture window would look like a lost capture.
          if (GetCapture() == captured_) ReleaseCapture();
          captured_ = nullptr;
        }
        DestroyWindow(top->Hwnd);
      }
      Notify(WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(top->Menu), 0);
    }
  }

  // mouse only adds MF_MOUSESELECT to what the owner hears. A separator or an index out of range
  // clears the highlight, and no WM_MENUSELECT is sent for that.
  void SetHot(size_t index, int i, bool mouse) {
    Level& level = *levels_[index];
    if (!level.Selectable(i)) i = -1;
    if (i == level.Hot) return;
    level.Hot = i;
    InvalidateRect(level.Hwnd, nullptr, FALSE);
    UpdateWindow(level.Hwnd);
    if (i < 0) return;
    const Entry& e = level.Entries[size_t(i)];
    const UINT f = (e.State & (MFS_GRAYED | MFS_CHECKED | MFS_DEFAULT)) | (e.Type & MFT_OWNERDRAW) | MF_HILITE |
                   (e.Sub ? MF_POPUP : 0) | (mouse ? MF_MOUSESELECT : 0);
    // The low word is the position for an item with a sub-menu and the command id for the others,
    // as WM_MENUSELECT defines it.
    Notify(WM_MENUSELECT, MAKEWPARAM(WORD(e.Sub ? UINT(i) : e.Id), WORD(f)), reinterpret_cast<LPARAM>(level.Menu));
  }

  void OpenSub(size_t index, bool selectFirst) {
    Level& level = *levels_[index];
    const int i = level.Hot;
    if (!level.HasSub(i) || !level.Entries[size_t(i)].Enabled()) return;
    // The sub-menu is already open beside its item; going on would close it and open it again.
    if (levels_.size() > index + 1 && levels_[index + 1]->Menu == level.Entries[size_t(i)].Sub) return;
    CloseAbove(int(index));
    // The point lies three pixels above the item. The sub-menu's first entry, three pixels below
    // its own window's top, thus lines up with the item.
    const RECT ir = level.ItemRect(i), wr = level.ScreenRect();
    if (!Open(level.Entries[size_t(i)].Sub, i, {wr.Left + ir.Right - kFrame, wr.Top + ir.Top - kFrame}, nullptr,
              &wr))
      return;
    if (selectFirst) SetHot(levels_.size() - 1, levels_.back()->Next(-1, 1), false);
  }

  // Does nothing for separators, disabled items and items with a sub-menu, so a click on a
  // disabled one leaves the menu open.
  void Choose(size_t index, int i) {
    const Level& level = *levels_[index];
    if (!level.Selectable(i) || level.HasSub(i) || !level.Entries[size_t(i)].Enabled()) return;
    chosen_ = level.Entries[size_t(i)].Id;
    done_ = true;
  }

  // ------------------------------------------------------------ input
  void Handle(MSG& msg) {
    switch (msg.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Only keys the menu does not use are translated. The resulting WM_CHAR comes back through
        // the loop and reaches Char.
        if (!Key(UINT(msg.wParam))) TranslateMessage(&msg);
        return;
      case WM_CHAR:
      case WM_SYSCHAR: Char(char32_t(msg.wParam)); return;
      case WM_KEYUP:
      case WM_SYSKEYUP:
      case WM_DEADCHAR:
      case WM_SYSDEADCHAR:
      case WM_MOUSEWHEEL:
      case WM_MOUSEHWHEEL:
      case WM_MBUTTONUP:
        return;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
      case WM_LBUTTONUP:
      case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam)};
        // Positions arrive relative to msg.hwnd, but the levels are compared on the screen, so one
        // point serves them all.
        if (msg.hwnd) ClientToScreen(msg.hwnd, &p);
        Mouse(msg.message, p);
        return;
      }
      default:
        // Non-client mouse messages are dropped, so no window frame reacts while the menu is open.
        if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCXBUTTONDBLCLK) return;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
  }

  // True when the key is the menu's.
  bool Key(UINT vk) {
    // Keys act on the deepest open level. levels_ must not be empty here, or the index would wrap.
    const size_t index = levels_.size() - 1;
    Level& level = *levels_[index];
    switch (vk) {
      case VK_UP: SetHot(index, level.Next(level.Hot, -1), false); return true;
      case VK_DOWN: SetHot(index, level.Next(level.Hot, 1), false); return true;
      case VK_HOME: SetHot(index, level.Next(-1, 1), false); return true;
      case VK_END: SetHot(index, level.Next(-1, -1), false); return true;
      case VK_RIGHT: OpenSub(index, true); return true;
      case VK_LEFT:
        if (index > 0) CloseAbove(int(index) - 1);
        return true;
      case VK_RETURN:
        if (level.HasSub(level.Hot)) OpenSub(index, true);
        else Choose(index, level.Hot);
        return true;
      case VK_ESCAPE:
        if (index > 0) CloseAbove(int(index) - 1);
        else done_ = true;
        return true;
      case VK_MENU:
      case VK_F10: done_ = true; return true;
      default: return false;
    }
  }

  void Char(char32_t ch) {
    if (ch < 32) return;
    const size_t index = levels_.size() - 1;
    Level& level = *levels_[index];
    const char32_t want = CpUpperChar(ch);
    std::vector<int> matches;
    for (int i = 0; i < int(level.Entries.size()); ++i)
      if (level.Selectable(i) && !level.Entries[size_t(i)].OwnerDrawn() &&
          detail::Accelerator(level.Entries[size_t(i)].Text) == want)
        matches.push_back(i);
    if (matches.empty()) {
      // The owner may know the letter (owner-drawn items have no label of ours).
      LRESULT r = 0;
      if (IsWindow(owner_))
        r = SendMessage(owner_, WM_MENUCHAR, MAKEWPARAM(WORD(ch), WORD(MF_POPUP)), reinterpret_cast<LPARAM>(level.Menu));
      // Without an answer r is 0, which is MNC_IGNORE, and the menu stays as it is.
      const WORD what = HIWORD(DWORD(r)), pos = LOWORD(DWORD(r));
      if (what == MNC_CLOSE) done_ = true;
      else if (what == MNC_SELECT || what == MNC_EXECUTE) {
        SetHot(index, int(pos), false);
        if (what == MNC_EXECUTE) Activate(index, int(pos));
      }
      return;
    }
    if (matches.size() > 1) {
      // Several items share the letter: each press moves to the next of them.
      auto it = std::upper_bound(matches.begin(), matches.end(), level.Hot);
      // With matches 1, 4 and 6, hot 4 goes to 6, while hot 6 finds none later and wraps to 1.
      // Nothing is chosen until Enter or a click.
      SetHot(index, it == matches.end() ? matches.front() : *it, false);
      return;
    }
    SetHot(index, matches.front(), false);
    Activate(index, matches.front());
  }

  void Activate(size_t index, int i) {
    if (levels_[index]->HasSub(i)) OpenSub(index, true);
    else Choose(index, i);
  }

  // The deepest level under a screen point, -1 for none.
  int LevelAt(POINT p) const {
    // A sub-menu overlaps its parent at the edge, so the search starts with the deepest level,
    // which was opened on top.
    for (int l = int(levels_.size()) - 1; l >= 0; --l)
      if (levels_[size_t(l)]->ScreenRect().Contains(p)) return l;
    return -1;
  }

  void Mouse(UINT message, POINT p) {
    const int level = LevelAt(p);
    Level* w = level >= 0 ? levels_[size_t(level)].get() : nullptr;
    int i = -1;
    if (w) {
      const RECT wr = w->ScreenRect();
      i = w->ItemAt({p.X - wr.Left, p.Y - wr.Top});
    }
    switch (message) {
      case WM_MOUSEMOVE:
        // Moving off the items changes nothing, so the highlight and the open sub-menus stay. A
        // repeated move at the same point is ignored too, so a level opening under a resting mouse
        // does not undo a selection made by key.
        if (!w || i < 0 || (p.X == lastMove_.X && p.Y == lastMove_.Y)) return;
        lastMove_ = p;
        moved_ = true;
        // The second condition catches a return from a sub-menu to a lower level whose hot item is
        // unchanged. The levels above are then closed, unless they belong to the item under the
        // mouse.
        if (i != w->Hot || size_t(level) + 1 < levels_.size()) {
          // Hot tracking: the item under the mouse, its sub-menu open beside it.
          if (levels_.size() > size_t(level) + 1 && w->HasSub(i) && levels_[size_t(level) + 1]->Menu == w->Entries[size_t(i)].Sub)
            return;
          SetHot(size_t(level), i, true);
          CloseAbove(level);
          if (w->HasSub(i)) OpenSub(size_t(level), false);
        }
        return;
      case WM_LBUTTONDOWN:
      case WM_RBUTTONDOWN:
      case WM_MBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
      case WM_RBUTTONDBLCLK:
      case WM_MBUTTONDBLCLK:
        // A press outside every level dismisses the menu and goes nowhere else.
        if (!w) done_ = true;
        else pressedInside_ = true;
        return;
      case WM_LBUTTONUP:
      case WM_RBUTTONUP:
        if (message == WM_RBUTTONUP && !(flags_ & TPM_RIGHTBUTTON)) return;
        // The release of the press that opened the menu chooses nothing.
        if (!w || i < 0 || !(pressedInside_ || moved_)) return;
        // The highlight comes first because OpenSub opens the sub-menu of the hot entry.
        SetHot(size_t(level), i, true);
        if (w->HasSub(i)) {
          CloseAbove(level);
          OpenSub(size_t(level), false);
        } else {
          Choose(size_t(level), i);
        }
        return;
      default: return;
    }
  }

  void PaintItem(Level& level, HDC dc, int i) {
    const Entry& e = level.Entries[size_t(i)];
    const RECT r = level.ItemRect(i);
    if (e.Separator()) {
      RECT line{r.Left + 1, r.Top + kSeparatorHeight / 2 - 1, r.Right - 1, r.Top + kSeparatorHeight / 2 + 1};
      DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
      return;
    }
    const bool hot = i == level.Hot;
    if (e.OwnerDrawn()) {
      DRAWITEMSTRUCT dis;
      dis.itemID = e.Id;
      dis.itemState = (hot ? ODS_SELECTED : 0) | (e.Grayed() ? ODS_GRAYED : 0) | (e.Enabled() ? 0 : ODS_DISABLED) |
                      ((e.State & MFS_CHECKED) ? ODS_CHECKED : 0) | ((e.State & MFS_DEFAULT) ? ODS_DEFAULT : 0);
      dis.hwndItem = reinterpret_cast<HWND>(level.Menu);
      dis.hDC = dc;
      dis.rcItem = r;
      dis.itemData = e.Data;
      if (IsWindow(owner_)) SendMessage(owner_, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
      return;
    }
    if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    const COLORREF color = GetSysColor(e.Grayed() ? COLOR_GRAYTEXT : hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
    if (e.State & MFS_CHECKED) {
      // In a row 22 pixels high em is 16, which leaves 2 pixels on each side within the gutter and
      // 3 above and below.
      const int em = std::min(kGutter, r.Height()) - 4;
      DrawMarlettGlyph(dc, r.Left + (kGutter - em) / 2, r.Top + (r.Height() - em) / 2, em,
                       (e.Type & MFT_RADIOCHECK) ? U'h' : U'a', color);
    }
    HGDIOBJ old = SelectObject(dc, (e.State & MFS_DEFAULT) ? bold_ : font_);
    SetBkMode(dc, TRANSPARENT);
    RECT text{r.Left + kGutter, r.Top, r.Left + level.KeysX, r.Bottom};
    RECT keys{r.Left + level.KeysX, r.Top, r.Right - kArrowWidth, r.Bottom};
    const UINT format = DT_VCENTER | DT_SINGLELINE | ((e.Type & MFT_RIGHTJUSTIFY) ? DT_RIGHT : DT_LEFT);
    // Grayed text on the menu's face is embossed, as the classic look has it.
    auto draw = [&](int dx, COLORREF c) {
      SetTextColor(dc, c);
      RECT t = text, k = keys;
      t.Offset(dx, dx);
      k.Offset(dx, dx);
      DrawText(dc, e.Text, -1, &t, format);
      if (!e.Keys.empty()) DrawText(dc, e.Keys, -1, &k, DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    };
    // The light copy goes down first, one pixel right and below, and the gray text is drawn over
    // it. On the highlight only the gray text is drawn.
    if (e.Grayed() && !hot) draw(1, GetSysColor(COLOR_3DHILIGHT));
    draw(0, color);
    SelectObject(dc, old);
    if (e.Sub) {
      const int em = std::min(kArrowWidth, r.Height()) - 4;
      DrawMarlettGlyph(dc, r.Right - kArrowWidth + 2, r.Top + (r.Height() - em) / 2, em, U'8', color);
    }
  }

  HMENU root_;
  UINT flags_;
  HWND owner_;
  HFONT font_ = nullptr, bold_ = nullptr;
  std::vector<std::unique_ptr<Level>> levels_;
  HWND captured_ = nullptr;
  UINT chosen_ = 0;
  bool done_ = false;
  bool pressedInside_ = false;
  bool moved_ = false;
  // No real mouse position, so the first move over an item counts.
  POINT lastMove_{INT32_MIN, INT32_MIN};
};

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null while the window is being created and again after CloseAbove has cut it off.
  auto* level = reinterpret_cast<Level*>(GetWindowLongPtr(hwnd, GWLP_USERDATA));
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Paint fills the whole client area, so erasing it first would only add flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (level) level->Owner->Paint(*level, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_CANCELMODE:
      if (level) level->Owner->Cancel();
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, const TPMPARAMS* params) {
  // One menu at a time per thread, as the capture it holds allows no more.
  if (!IsMenu(menu) || !IsWindow(owner) || t_tracking) return FALSE;
  if (params && params->cbSize != sizeof(TPMPARAMS)) return FALSE;
  Tracker tracker(menu, flags, owner);
  t_tracking = &tracker;
  const std::optional<UINT> shown = tracker.Run({x, y}, params ? &params->rcExclude : nullptr);
  t_tracking = nullptr;
  if (!shown) return FALSE;
  const UINT chosen = *shown;
  if (flags & TPM_RETURNCMD) return BOOL(chosen);
  // Posted, so the owner handles it from a message loop and not inside this call. The id is cut to
  // 16 bits here, while TPM_RETURNCMD returns all of it.
  if (chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int /*reserved*/, HWND owner, const RECT* /*rect*/) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

BOOL EndMenu() {
  if (!t_tracking) return FALSE;
  t_tracking->Cancel();
  PostMessage(nullptr, WM_NULL, 0, 0);  // wakes the loop
  return TRUE;
}

BOOL GetMenuItemRect(HWND /*hwnd*/, HMENU menu, UINT item, RECT* rect) {
  return rect && t_tracking && t_tracking->ItemRect(menu, item, rect) ? TRUE : FALSE;
}

}  // namespace win
