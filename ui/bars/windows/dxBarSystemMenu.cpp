/*
 * Mirrors the system menu of an MDI child window as an item in the main-menu bar. The manager puts
 * the item at the front of the bar and gives it the child's window handle. Opening it discards the
 * entries made before and copies the child's menu anew, one item per entry, and a click sends the
 * stored command id back to the child. The control reads the icon and the default command from the
 * child at the moment it needs them. All of this hangs on that one handle, which can go stale at
 * any time, so it is tested before use.
 */
#include "ui/bars/windows/dxBarSystemMenu.h"

#include <string>
#include <string_view>

#include "platform/classes/complist.h"
#include "platform/gdi/icon.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/customization/dxBarDesignController.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"

namespace {

// Large enough for any entry's text; a longer one is cut, never overrun.
constexpr win::UINT kMenuTextSize = 1024;

// The glyphs, one string per row from the top; '#' is ink.
struct TCommandGlyph {
  const char* Name;
  // All sixteen pointers must be given: the loader reads every row, and one left out would be
  // null. A row may be shorter than sixteen characters.
  const char* Rows[16];
};

constexpr TCommandGlyph kCommandGlyphs[] = {
    {"DXBARCLOSE",
     {"", "", "", "", "    ##    ##", "     ##  ##", "      ####", "       ##", "       ##", "      ####",
      "     ##  ##", "    ##    ##", "", "", "", ""}},
    {"DXBARRESTORE",
     {"", "", "      #######", "      #######", "      #     #", "   #######  #", "   #######  #", "   #     ####",
      "   #     #", "   #     #", "   #######", "", "", "", "", ""}},
    {"DXBARMAXIMIZE",
     {"", "", "   #########", "   #########", "   #       #", "   #       #", "   #       #", "   #       #",
      "   #       #", "   #       #", "   #########", "", "", "", "", ""}},
    {"DXBARMINIMIZE",
     {"", "", "", "", "", "", "", "", "", "", "    ######", "    ######", "", "", "", ""}},
};

constexpr int32_t kCommandGlyphSize = 16;
// Never ink: the bottom-left pixel gives it as the transparent colour.
constexpr TColor kCommandGlyphBackground = clFuchsia;

// The glyph for a system-menu entry: by the menu bitmap the platform names,
// else by the command id.
const char* CommandGlyphName(const win::MENUITEMINFO& AInfo) {
  switch (reinterpret_cast<uintptr_t>(AInfo.hbmpItem)) {
    case 8: return "DXBARCLOSE";
    case 9: return "DXBARRESTORE";
    case 10: return "DXBARMAXIMIZE";
    case 11: return "DXBARMINIMIZE";
    default: break;
  }
  switch (AInfo.wID) {
    case win::SC_CLOSE: return "DXBARCLOSE";
    case win::SC_RESTORE: return "DXBARRESTORE";
    case win::SC_MAXIMIZE: return "DXBARMAXIMIZE";
    case win::SC_MINIMIZE: return "DXBARMINIMIZE";
    // Null is a valid answer: dxBarLoadCommandGlyph returns false for it, and the entry goes
    // without a command glyph.
    default: return nullptr;
  }
}

TSize SmallIconSize() { return {win::GetSystemMetrics(win::SM_CXSMICON), win::GetSystemMetrics(win::SM_CYSMICON)}; }

}  // namespace

bool dxBarLoadCommandGlyph(const char* AName, TBitmap* AGlyph) {
  if (!AName || !AGlyph) return false;
  for (const TCommandGlyph& glyph : kCommandGlyphs) {
    // Compares the characters, not the pointers, and is case-sensitive.
    if (std::string_view(glyph.Name) != AName) continue;
    TBitmap picture(kCommandGlyphSize, kCommandGlyphSize);
    TCanvas* canvas = picture.Canvas();
    canvas->Brush()->SetColor(kCommandGlyphBackground);
    canvas->FillRect(TRect(0, 0, kCommandGlyphSize, kCommandGlyphSize));
    // The terminator ends a row early, so pixels past a short string keep the background. The ten
    // characters "    ######" ink x 4 to 9 and stop the loop at x = 10.
    for (int32_t y = 0; y < kCommandGlyphSize; ++y)
      for (int32_t x = 0; x < kCommandGlyphSize && glyph.Rows[y][x] != 0; ++x)
        if (glyph.Rows[y][x] == '#') canvas->SetPixels(x, y, clBlack);
    // The target is touched only here, once the picture is complete.
    AGlyph->Assign(&picture);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- the item

void TSystemMenuSubItem::DoPopup() {
  // Must come before the inherited step, so that it works with the child's present entries and not
  // those of the previous opening.
  BuildMenu();
  TdxBarSubItem::DoPopup();
}

void TSystemMenuSubItem::BuildMenu() {
  // Clearing comes before the child is checked, so the entries of a destroyed child go as well.
  if (TdxBarDesignController* controller = DesignControllerInstance()) controller->ClearInternalItems();
  // A child destroyed meanwhile has no menu: the item opens empty.
  if (!childWnd_ || !win::IsWindow(childWnd_)) return;
  // FALSE asks for the menu in use; TRUE would reset the child's menu to the default. The handle
  // stays the window's, so it is not destroyed here.
  if (win::HMENU menu = win::GetSystemMenu(childWnd_, win::FALSE)) FillFromMenu(this, menu);
}

void TSystemMenuSubItem::FillFromMenu(TCustomdxBarSubItem* ASubItem, win::HMENU AMenu) {
  if (!ASubItem || !AMenu) return;
  TdxBarDesignController* controller = DesignControllerInstance();
  // Remembers a separator until the next entry gets its link. Several separators in a row
  // therefore start one group, and a trailing one leaves no trace.
  bool beginGroup = false;
  const int count = win::GetMenuItemCount(AMenu);
  for (int i = 0; i < count; ++i) {
    char text[kMenuTextSize] = {};
    win::MENUITEMINFO info;
    info.fMask = win::MIIM_STATE | win::MIIM_ID | win::MIIM_SUBMENU | win::MIIM_TYPE;
    info.hbmpItem = nullptr;
    info.dwTypeData = text;
    // The call overwrites this with the text's length, so the buffer size is set again for each
    // entry.
    info.cch = kMenuTextSize;
    // TRUE makes i a position, not a command id. An entry that can't be read is skipped, and a
    // pending group start passes to the next one.
    if (!win::GetMenuItemInfoW(AMenu, win::UINT(i), win::TRUE, &info)) continue;
    if ((info.fType & win::MFT_SEPARATOR) != 0) {
      beginGroup = true;
      continue;
    }
    text[kMenuTextSize - 1] = 0;
    const std::string whole = text;
    const size_t tab = whole.find('\t');
    // "Close\tAlt+F4" gives the caption "Close" and the shortcut "Alt+F4". Without a Tab, find
    // returns npos, so substr takes the whole text and the shortcut stays empty.
    const std::string caption = whole.substr(0, tab);
    const std::string shortCut = tab == std::string::npos ? std::string() : whole.substr(tab + 1);
    TdxBarItem* item;
    if (info.hSubMenu) {
      auto* sub = new TdxBarSubItem(Owner());
      sub->SetBarManager(BarManager());
      item = sub;
    } else {
      auto* button = new TdxBarButton(Owner());
      button->SetBarManager(BarManager());
      // SystemCommandClick reads the command id back from the Tag.
      button->SetTag(intptr_t(info.wID));
      // Nested sub-menus are filled by this same object, so their buttons also reach the child
      // through its childWnd_, read at the time of the click.
      button->OnClick = [this](TObject* Sender) { SystemCommandClick(Sender); };
      if ((info.fState & win::MFS_CHECKED) != 0) {
        button->SetButtonStyle(bsChecked);
        button->SetDown(true);
      }
      item = button;
    }
    // Registering the item here is what lets the ClearInternalItems call in BuildMenu reach it at
    // the next opening.
    if (controller) controller->AddInternalItem(item, nullptr);
    dxBarLoadCommandGlyph(CommandGlyphName(info), item->Glyph());
    item->SetCaption(caption);
    item->SetEnabled((info.fState & (win::MFS_DISABLED | win::MFS_GRAYED)) == 0);
    item->SetShortCut(TextToShortCut(shortCut));
    TdxBarItemLink* link = ASubItem->ItemLinks()->Add();
    link->SetItem(item);
    link->SetBeginGroup(beginGroup);
    beginGroup = false;
    // The cast holds because an entry with hSubMenu was created as a TdxBarSubItem above.
    if (info.hSubMenu) FillFromMenu(static_cast<TCustomdxBarSubItem*>(item), info.hSubMenu);
  }
}

void TSystemMenuSubItem::SystemCommandClick(TObject* Sender) {
  auto* component = dynamic_cast<TComponent*>(Sender);
  if (!component || !childWnd_ || !win::IsWindow(childWnd_)) return;
  // Returns only after the child has handled the command, which may destroy the child; nothing of
  // this item is read afterwards.
  win::SendMessage(childWnd_, win::WM_SYSCOMMAND, win::WPARAM(component->Tag()), 0);
}

win::UINT TSystemMenuSubItem::DefaultCommand() const {
  win::HMENU menu = childWnd_ && win::IsWindow(childWnd_) ? win::GetSystemMenu(childWnd_, win::FALSE) : nullptr;
  const int count = menu ? win::GetMenuItemCount(menu) : 0;
  for (int i = 0; i < count; ++i)
    if ((win::GetMenuState(menu, win::UINT(i), win::MF_BYPOSITION) & win::MF_DEFAULT) != 0)
      return win::GetMenuItemID(menu, i);
  // Means no default command. GetMenuItemID gives the same value for an entry that opens a
  // sub-menu, so one test in DoubleClick covers both.
  return win::UINT(-1);
}

// ---------------------------------------------------------------- its control

bool TSystemMenuSubItemControl::GetEnabled() const {
  TdxBarItem* item = GetItem();
  TdxBarManager* m = item ? item->BarManager() : nullptr;
  // Without an item or a manager the control counts as enabled.
  return !m || !m->IsCustomizingOrDesigning();
}

bool TSystemMenuSubItemControl::CanDropDown() {
  TdxBarManager* m = GetItem() ? GetItem()->BarManager() : nullptr;
  IdxBarControlDesigner* designer = dxBarControlDesigner();
  if (m && (m->IsDragging() || (designer && designer->IsDragging(m)))) return false;
  return TdxBarSubItemControl::CanDropDown();
}

void TSystemMenuSubItemControl::DoubleClick() {
  auto* item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
  const win::HWND child = item ? item->ChildWnd() : nullptr;
  const win::UINT command = item ? item->DefaultCommand() : win::UINT(-1);
  // Closing the bar window may free this control: only locals from here on.
  if (TCustomdxBarControl* bar = Parent()) bar->Hide();
  // Tested again because hiding the bar ran in between and the child may be gone.
  if (child && win::IsWindow(child) && command != win::UINT(-1))
    win::SendMessage(child, win::WM_SYSCOMMAND, win::WPARAM(command), 0);
}

void TSystemMenuSubItemControl::Draw(const TRect& ARect, TdxBarPaintType AFlag) {
  TdxBarSubItemControl::Draw(ARect, AFlag);
  auto* item = dynamic_cast<TSystemMenuSubItem*>(GetItem());
  TcxCanvas* canvas = GetCanvas();
  const win::HWND child = item ? item->ChildWnd() : nullptr;
  if (!canvas || !child || !win::IsWindow(child) || ARect.IsEmpty()) return;
  // The small icon is preferred; the big one is scaled down by DrawIconEx. With neither, only the
  // button look remains.
  auto icon = reinterpret_cast<win::HICON>(win::SendMessage(child, win::WM_GETICON, win::ICON_SMALL, 0));
  if (!icon) icon = reinterpret_cast<win::HICON>(win::SendMessage(child, win::WM_GETICON, win::ICON_BIG, 0));
  // A copy: the child may replace or destroy its own icon while we draw.
  const win::HICON copy = icon ? win::CopyIcon(icon) : nullptr;
  if (!copy) return;
  const win::HDC dc = canvas->Handle();
  const TSize size = SmallIconSize();
  // A rectangle 22 wide at Left 4 puts a 16-pixel icon at x = 4 + 6 / 2 = 7. In one only 12 wide
  // the offset is -2, and the clipping below cuts both sides.
  const int32_t x = ARect.Left + (ARect.Width() - size.cx) / 2, y = ARect.Top + (ARect.Height() - size.cy) / 2;
  const int saved = win::SaveDC(dc);
  // Narrows the clip region already set instead of replacing it; RestoreDC brings the old one
  // back.
  win::IntersectClipRect(dc, ARect.Left, ARect.Top, ARect.Right, ARect.Bottom);
  win::DrawIconEx(dc, x, y, copy, size.cx, size.cy, 0, nullptr, win::DI_NORMAL);
  win::RestoreDC(dc, saved);
  win::DestroyIcon(copy);
}

TSize TSystemMenuSubItemControl::ButtonSize() const {
  TdxBarPainter* painter = GetPainter();
  // Without a painter there are no borders to add, so the bare icon size serves.
  return painter ? painter->ButtonSizeWithBorders(SmallIconSize()) : SmallIconSize();
}

int32_t TSystemMenuSubItemControl::GetSmallWidth() { return ButtonSize().cx; }
int32_t TSystemMenuSubItemControl::GetSmallHeight() { return ButtonSize().cy; }

// ---------------------------------------------------------------- the manager's list

void TdxBarManager::AddSystemMenuItem(win::HWND ChildWnd) {
  // A window without a system menu gets no item, since there would be nothing to open.
  if (!ChildWnd || !mainMenuBar_ || !win::GetSystemMenu(ChildWnd, win::FALSE)) return;
  auto* item = new TSystemMenuSubItem(Owner());
  item->SetBarManager(this);
  // The item enters mdiSystemMenuItems_ on either path: through the controller, which is given the
  // list, or directly when there is none.
  if (TdxBarDesignController* controller = DesignControllerInstance())
    controller->AddInternalItem(item, mdiSystemMenuItems_.get());
  else
    mdiSystemMenuItems_->Add(item);
  item->SetChildWnd(ChildWnd);
  TdxBarItemLinks* links = mainMenuBar_->GetItemLinks();
  TdxBarItemLink* link = links->Add();
  link->SetItem(item);
  // Moves the new link to index 0, so a second child's item would stand before the first's.
  links->Move(links->IndexOf(link), 0);
}

void TdxBarManager::ClearSystemMenuItems() { mdiSystemMenuItems_->Clear(); }

// Also false while the list doesn't exist.
bool TdxBarManager::HasSystemMenuItems() const { return mdiSystemMenuItems_ && mdiSystemMenuItems_->Count() > 0; }
