// The XP painter: bars, menus and items drawn with the visual-style theme's
// parts (the class, part and state numbers of the published visual-style
// schema). Every theme call goes through the theme cache and the bindings;
// a class that does not open, or a call that fails, falls back to the
// base's drawing or to the base's answer, so nothing is left unpainted and
// nothing lands outside the rectangle an operation is given.
#include <algorithm>
#include <memory>
#include <optional>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/painters/dxBarPainterHelpers.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/dxThemeManager.h"
#include "ui/lookandfeel/dxUxTheme.h"

using namespace win;
using namespace dxbarpaint;

namespace {

// Parts and properties of the visual-style schema.
enum : int32_t {
  // Part numbers count per theme class, so the same value recurs: 1 is a button in the toolbar
  // class, a gripper in the rebar class and a bar in the progress class. A part makes sense only
  // together with the object type it is passed with. The values go straight to the theme API and
  // must keep the schema's numbers; TMT_FILLCOLOR is a property id, not a part.
  TP_BUTTON = 1, TP_SPLITBUTTON = 3, TP_SPLITBUTTONDROPDOWN = 4, TP_SEPARATOR = 5, TP_SEPARATORVERT = 6,
  WP_MDIMINBUTTON = 16, WP_SMALLCLOSEBUTTON = 19, WP_MDICLOSEBUTTON = 20, WP_MDIRESTOREBUTTON = 22,
  RP_GRIPPER = 1, RP_GRIPPERVERT = 2,
  CP_DROPDOWNBUTTON = 1,
  EP_EDITTEXT = 1,
  SPNP_UP = 1, SPNP_DOWN = 2,
  PP_BAR = 1, PP_BARVERT = 2, PP_CHUNK = 3, PP_CHUNKVERT = 4,
  SP_GRIPPER = 3,
  SBP_SIZEBOX = 10,
  TMT_FILLCOLOR = 3802,
};

// The metrics the latest XP painter measured; an empty one takes the base's answer.
struct TXPMetrics {
  // Each value stays empty when its part could not be measured, which makes the matching method
  // call the base through value_or. An empty value therefore means "ask the base", not a width of
  // 0.
  std::optional<int32_t> SeparatorWidth, ButtonBorderHeight, ComboDropDownWidth, GripperWidth, ProgressHeight,
      MenuSeparatorHeight;
  std::optional<TSize> SmallCloseSize, StatusGripSize, SizeBoxSize;
  // Holds four margin widths in the fields of a rectangle, not a position: Left 2 means a border
  // two pixels wide on the left.
  std::optional<TRect> EditBorder;
};

// One set shared by all instances and by the class-level routines, created empty on first use.
// Until an XP painter has been constructed, the metric methods give the base's answers and
// ThemedGripSize gives an empty size.
TXPMetrics& Metrics() {
  static TXPMetrics metrics;
  return metrics;
}

// A part's size; none without the theme, on failure or for an empty part.
std::optional<TSize> PartSize(TdxThemedObjectType AType, int32_t APart, int32_t AState, THEMESIZE AKind) {
  // The theme handle comes from the cache and is not closed here. The memory DC is created for
  // this call alone and is deleted before the result is tested, so the failure path releases it
  // too.
  HTHEME theme = OpenThemeOfType(AType);
  if (!theme) return std::nullopt;
  HDC dc = CreateCompatibleDC(nullptr);
  TSize size;
  const HRESULT hr = GetThemePartSize(theme, dc, APart, AState, AKind, size);
  DeleteDC(dc);
  // A zero or negative extent counts as a failure, because a width of 0 would otherwise replace
  // the base's usable default.
  if (FAILED(hr) || size.cx <= 0 || size.cy <= 0) return std::nullopt;
  return size;
}

// The content margins of a part inside a 100 x 100 rectangle.
std::optional<TRect> ContentMargins(TdxThemedObjectType AType, int32_t APart, int32_t AState) {
  HTHEME theme = OpenThemeOfType(AType);
  if (!theme) return std::nullopt;
  const TRect bounds(0, 0, 100, 100);
  TRect content;
  if (FAILED(GetThemeBackgroundContentRect(theme, nullptr, APart, AState, bounds, content))) return std::nullopt;
  // Turns the content rectangle into margins by measuring right and bottom from the far edge.
  // Content of (3, 3, 97, 96) in the 100 x 100 bounds gives margins 3, 3, 3 and 4.
  return TRect(content.Left, content.Top, 100 - content.Right, 100 - content.Bottom);
}

// Takes one extent out of a measured size and passes "none" through untouched. T cannot be deduced
// from the arguments, so callers name it, as in Map<int32_t>.
template <class T, class F>
std::optional<T> Map(const std::optional<TSize>& ASize, F AOf) {
  if (!ASize) return std::nullopt;
  return AOf(*ASize);
}

// Each metric is queried on its own, so one missing theme class or part empties just the values
// that depend on it and leaves the others themed.
TXPMetrics Measure() {
  TXPMetrics m;
  // The separator is asked for its minimum size, while the other parts give their true size.
  m.SeparatorWidth = Map<int32_t>(PartSize(totToolBar, TP_SEPARATOR, 1, TS_MIN), [](TSize s) { return s.cx; });
  m.SmallCloseSize = PartSize(totWindow, WP_SMALLCLOSEBUTTON, 1, TS_TRUE);
  // Top and bottom margins of the split button are added up, so the value covers both borders:
  // margins of 3 and 3 give 6. ButtonBorderWidth returns the same number.
  if (auto margins = ContentMargins(totToolBar, TP_SPLITBUTTON, 1))
    m.ButtonBorderHeight = margins->Top + margins->Bottom;
  m.ComboDropDownWidth =
      Map<int32_t>(PartSize(totComboBox, CP_DROPDOWNBUTTON, 1, TS_TRUE), [](TSize s) { return s.cx; });
  m.EditBorder = ContentMargins(totEdit, EP_EDITTEXT, 1);
  m.GripperWidth = Map<int32_t>(PartSize(totRebar, RP_GRIPPER, 1, TS_TRUE), [](TSize s) { return s.cx; });
  if (auto chunk = PartSize(totProgress, PP_CHUNK, 0, TS_TRUE)) {
    const auto bar = ContentMargins(totProgress, PP_BAR, 0);
    m.ProgressHeight = chunk->cy + (bar ? bar->Left + bar->Right : 0);
  }
  m.MenuSeparatorHeight =
      Map<int32_t>(PartSize(totToolBar, TP_SEPARATORVERT, 1, TS_TRUE), [](TSize s) { return s.cy; });
  m.StatusGripSize = PartSize(totStatus, SP_GRIPPER, 0, TS_TRUE);
  m.SizeBoxSize = PartSize(totScrollBar, SBP_SIZEBOX, 1, TS_TRUE);
  return m;
}

// Draws a part into R, cut to R; False without the theme or when the call fails.
bool DrawPart(TdxThemedObjectType AType, HDC DC, int32_t APart, int32_t AState, const TRect& R) {
  // Null DC and empty rectangle are reported as False like a failed call. A caller that falls back
  // to the base on False has to allow for these two cases, as SubMenuDrawSeparator does.
  if (!DC || R.IsEmpty()) return false;
  HTHEME theme = OpenThemeOfType(AType);
  // R is passed twice, as the part's rectangle and as the clip, which keeps a part with a larger
  // natural size from painting outside it.
  return theme && SUCCEEDED(DrawThemeBackground(theme, DC, APart, AState, R, &R));
}

bool PartiallyTransparent(TdxThemedObjectType AType, int32_t APart, int32_t AState) {
  // False without the theme as well, so a caller that needs to tell an opaque part from a missing
  // theme must open the theme itself first.
  HTHEME theme = OpenThemeOfType(AType);
  return theme && IsThemeBackgroundPartiallyTransparent(theme, APart, AState);
}

// The bars of a dock row that are drawn without a border leave its lines out.
bool RowIsBorderless(TdxDockRow* ARow) {
  // Serves as a flag that at least one real bar was seen. A row with no bars is thus not
  // borderless and keeps its lines, and a single bar with a border is enough to keep them for the
  // whole row.
  TdxBarControl* first = nullptr;
  for (int32_t i = 0; i < ARow->GetColCount(); ++i) {
    TdxDockCol* col = ARow->GetCol(i);
    TdxBarControl* bar = col ? col->BarControl() : nullptr;
    if (!bar || !bar->Bar()) continue;
    if (bar->Bar()->BorderStyle() != bbsNone) return false;
    if (!first) first = bar;
  }
  return first != nullptr;
}

}  // namespace

TdxBarXPPainter::TdxBarXPPainter(TObject* ASkinPainter) : TdxBarPainter(ASkinPainter) { Metrics() = Measure(); }

// ---------------------------------------------------------------- class-level routines

void TdxBarXPPainter::PaintThemedBarBackground(TCustomdxBarControl* ABarControl, HDC DC, const TRect& ADest,
                                               const TRect& ASource) {
  if (!ABarControl || !DC || ADest.IsEmpty()) return;
  HTHEME theme = OpenThemeOfType(totStatus);
  if (!theme) {
    Fill(DC, ADest, SysColorBrushValue(COLOR_BTNFACE));
    return;
  }
  // The theme background is laid out over the whole window, not over ADest, so that partial
  // repaints and neighbouring items show matching pieces of one picture.
  const TRect whole(0, 0, ABarControl->Width(), ABarControl->Height());
  TBitmap* cache = ABarControl->BackgroundCache();
  if (!cache || whole.IsEmpty()) {
    // No cache to render into: the part over the window's rectangle, cut to ADest.
    TRect at = whole;
    // Shifts the window's rectangle so that the source point lands on the destination point. With
    // ASource.Left 40 and ADest.Left 10 it moves by -30, and window column 40 falls on DC column
    // 10.
    at.Offset(ADest.Left - ASource.Left, ADest.Top - ASource.Top);
    DrawThemeBackground(theme, DC, 0, 0, at, &ADest);
    return;
  }
  // Rendering happens just while the bitmap is empty; later calls copy from it. Whoever changes
  // the window's size or the theme has to empty the cache before the new look can appear.
  if (cache->Empty()) {
    cache->SetSize(whole.Width(), whole.Height());
    DrawThemeBackground(theme, cache->Canvas()->Handle(), 0, 0, whole, &whole);
  }
  // ASource gives just the top left corner in window coordinates; the extent copied is that of
  // ADest, without scaling.
  BitBlt(DC, ADest.Left, ADest.Top, ADest.Width(), ADest.Height(), cache->Canvas()->Handle(), ASource.Left,
         ASource.Top, SRCCOPY);
}

void TdxBarXPPainter::PaintThemedGrip(HDC DC, const TRect& R) { DrawPart(totStatus, DC, SP_GRIPPER, 0, R); }

TSize TdxBarXPPainter::ThemedGripSize() { return Metrics().StatusGripSize.value_or(TSize()); }

// Class-level, so that TdxBarOffice11Painter can use it without being an XP painter. Background,
// theme button and caption go on in that order; if the theme part fails, the caption still stands
// on the COLOR_WINDOW fill.
void TdxBarXPPainter::PaintThemedHotButton(HDC DC, const TRect& R, const std::string& ACaption, bool APressed) {
  if (!DC || R.IsEmpty()) return;
  Fill(DC, R, SysColorBrushValue(COLOR_WINDOW));
  // The button shows hot (2) even when it is not pressed; the normal state 1 is not used here.
  DrawPart(totToolBar, DC, TP_BUTTON, APressed ? 3 : 2, R);
  const int saved = SaveDC(DC);
  // The restore runs on leaving the routine and takes back the clip, the text colour and the
  // background mode together, so the caller's DC comes back as it was.
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  SetTextColor(DC, GetSysColor(COLOR_BTNTEXT));
  SetBkMode(DC, TRANSPARENT);
  TRect text = R;
  DrawText(DC, ACaption, -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// ---------------------------------------------------------------- metrics and flags

bool TdxBarXPPainter::UseFadedImages(TCustomdxBarControl*) { return true; }

int32_t TdxBarXPPainter::BarGripWidth() { return Metrics().GripperWidth.value_or(TdxBarPainter::BarGripWidth()); }

// The base's width plus three pixels; the large button below adds the same amount to its own base
// value.
int32_t TdxBarXPPainter::ButtonArrowWidthOf(TdxBarManager* AManager) {
  return TdxBarPainter::ButtonArrowWidthOf(AManager) + 3;
}

int32_t TdxBarXPPainter::LargeButtonArrowWidthOf(TdxBarManager* AManager) {
  return TdxBarPainter::LargeButtonArrowWidthOf(AManager) + 3;
}

int32_t TdxBarXPPainter::ComboDropDownButtonWidth(int32_t AZeroWidth) {
  return Metrics().ComboDropDownWidth.value_or(TdxBarPainter::ComboDropDownButtonWidth(AZeroWidth));
}

// The separator's size without one pixel, halved and rounded down: a size of 6 gives (6 - 1) / 2 =
// 2. It goes through BarSeparatorSize, so a themed width changes the indent as well.
int32_t TdxBarXPPainter::BarSeparatorIndent() { return (BarSeparatorSize() - 1) / 2; }

int32_t TdxBarXPPainter::BarSeparatorSize() {
  return Metrics().SeparatorWidth.value_or(TdxBarPainter::BarSeparatorSize());
}

TSize TdxBarXPPainter::CloseButtonSize() {
  return Metrics().SmallCloseSize.value_or(TdxBarPainter::CloseButtonSize());
}

int32_t TdxBarXPPainter::ButtonBorderHeight() {
  return Metrics().ButtonBorderHeight.value_or(TdxBarPainter::ButtonBorderHeight());
}

int32_t TdxBarXPPainter::ButtonBorderWidth() {
  return Metrics().ButtonBorderHeight.value_or(TdxBarPainter::ButtonBorderWidth());
}

// This method and SeparatorSize share one measured value, the height of TP_SEPARATORVERT, which is
// also the part SubMenuDrawSeparator paints. They differ just in the base method that answers when
// the value is empty.
int32_t TdxBarXPPainter::SubMenuSeparatorHeight() {
  return Metrics().MenuSeparatorHeight.value_or(TdxBarPainter::SubMenuSeparatorHeight());
}

int32_t TdxBarXPPainter::SeparatorSize() {
  return Metrics().MenuSeparatorHeight.value_or(TdxBarPainter::SeparatorSize());
}

TRect TdxBarXPPainter::SubMenuInnerRect(const TRect& R) {
  // Works on a copy and takes two pixels off each side: (0, 0, 120, 200) becomes (2, 2, 118, 198).
  TRect r = R;
  r.Inflate(-2, -2);
  return r;
}

TRect TdxBarXPPainter::EditBorderRect() { return Metrics().EditBorder.value_or(TdxBarPainter::EditBorderRect()); }

// Room for the theme's close button and for its size grip, whichever is higher.
int32_t TdxBarXPPainter::DropDownBottomPanelHeight() {
  const TXPMetrics& m = Metrics();
  // Both sizes are needed, since a themed height built from one of them could be too small for the
  // other. With a close button 13 high and a size box 17 high the result is max(17, 20) = 20.
  if (!m.SmallCloseSize || !m.SizeBoxSize) return TdxBarPainter::DropDownBottomPanelHeight();
  return std::max(m.SmallCloseSize->cy + 4, m.SizeBoxSize->cy + 2 + 1);
}

int32_t TdxBarXPPainter::ProgressBarHeight() {
  return Metrics().ProgressHeight.value_or(TdxBarPainter::ProgressBarHeight());
}

bool TdxBarXPPainter::KeepsPressedContentInPlace(TdxBarItemControl* AControl) {
  return AControl && AControl->IsInMainMenu();
}

int32_t TdxBarXPPainter::BarGripAreaSize(TdxBarControl* ABarControl) {
  // The gripper's width, the bar's own indent and the two pixels by which BarDrawDockedBorder
  // insets the gripper from the bar's edge. Change that inset and this sum together.
  return BarGripWidth() + BarGripIndent(ABarControl) + 2;
}

// ---------------------------------------------------------------- brushes and colours

// The manager's toolbar brush; operations without a window take the first
// registered manager's (all make it from the same theme colour).
HBRUSH TdxBarXPPainter::ToolbarBrush() {
  // The brush belongs to the manager and is handed out on loan; callers must not delete it.
  // Without a manager, or when it has no theme brush, the base's brush is returned.
  TdxBarManagerList* list = dxBarManagerList();
  TdxBarManager* m = list && list->Count() > 0 ? list->Items(0) : nullptr;
  HBRUSH brush = m ? m->ThemeToolbarBrush() : nullptr;
  return brush ? brush : TdxBarPainter::ToolbarBrush();
}

HBRUSH TdxBarXPPainter::ToolbarBrushFor(TCustomdxBarControl* ABarControl) {
  // Looks in three places in turn: the bar's own manager, the first registered manager through
  // ToolbarBrush, and last the base. A null bar simply starts at the second step.
  TdxBarManager* m = ABarControl ? ABarControl->GetBarManager() : nullptr;
  HBRUSH brush = m ? m->ThemeToolbarBrush() : nullptr;
  return brush ? brush : ToolbarBrush();
}

HBRUSH TdxBarXPPainter::SubMenuItemBrush() { return SysColorBrushValue(COLOR_MENU); }

// The second argument is the edit's theme state: 1 for the normal edit here and in
// EditTextColorEnabled, 4 for the disabled one in the two methods for disabled edits.
TColor TdxBarXPPainter::EditBackColor() { return TColor(EditBackColorFromTheme(OpenThemeOfType(totEdit), 1)); }

TColor TdxBarXPPainter::EditDisabledBackColor(TColor) {
  return TColor(EditBackColorFromTheme(OpenThemeOfType(totEdit), 4));
}

TColor TdxBarXPPainter::EditTextColorEnabled() { return TColor(EditTextColorFromTheme(OpenThemeOfType(totEdit), 1)); }

TColor TdxBarXPPainter::EditTextColorDisabled() {
  return TColor(EditTextColorFromTheme(OpenThemeOfType(totEdit), 4));
}

TColor TdxBarXPPainter::ProgressBarColor() {
  HTHEME theme = OpenThemeOfType(totProgress);
  // The output colour is used just when the call succeeds; the starting 0 is never returned as a
  // colour.
  COLORREF color = 0;
  if (theme && SUCCEEDED(GetThemeColor(theme, PP_CHUNK, 0, TMT_FILLCOLOR, color))) return TColor(color);
  return TdxBarPainter::ProgressBarColor();
}

HBRUSH TdxBarXPPainter::GlyphBackgroundBrush(TdxBarItemControlDrawParams* ADrawParams) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!control || !bar) return TdxBarPainter::GlyphBackgroundBrush(ADrawParams);
  // A selected menu entry with an image gets the selection brush under the image, unless it is
  // down: a down entry keeps its idle background so that its checked frame stands out from it.
  // ItemDrawGlyphFrame fills with this brush, which completes the glyph column that
  // ItemBeforePaint leaves idle for entries with an image.
  if (InMenu(ADrawParams) && ADrawParams->DrawSelected && control->HasImage(ADrawParams->ViewSize()) &&
      !IsDown(ADrawParams))
    return bar->GetSelectedItemBrush();
  return control->HasStyleBrush() ? control->BackgroundBrush() : WindowBrush(this, bar);
}

// ---------------------------------------------------------------- items

// The toolbar state of a button-like item: disabled 4, pressed 3, checked
// (or dropped down, unless split) 5, hot 2, else 1.
void TdxBarXPPainter::ItemDrawGlyphFrame(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  // The remaining code reads ADrawParams freely, because a null one has already left control null
  // and returned here.
  if (!dc || !control || !bar || R.IsEmpty()) return;
  const bool menu = InMenu(ADrawParams), checked = IsDown(ADrawParams), selected = ADrawParams->DrawSelected;
  const bool pressed = ADrawParams->IsPressed, down = ADrawParams->DroppedDown, split = ADrawParams->IsDropDown;
  HBRUSH brush = control->HasStyleBrush() ? control->BackgroundBrush() : WindowBrush(this, bar);
  // A menu entry's image stands on the glyph background alone: the selection
  // brush while the entry is selected.
  if (control->HasStyleBrush() ||
      (menu && control->HasImage(ADrawParams->ViewSize()) && !checked && (selected || control->NonRecent))) {
    Fill(dc, R, GlyphBackgroundBrush(ADrawParams));
    return;
  }
  // The background goes down first, since the theme's button part drawn at the end may let it show
  // through. Menu entries pass the window's brush; items on a bar pass null.
  ItemFillOrParentBackground(ADrawParams, R, menu ? brush : nullptr);
  // Items of the main menu bar get a plain highlight fill in any active state instead of a toolbar
  // button. This test comes before the one for Enabled, so a disabled but selected item is
  // highlighted too.
  if (bar->IsMainMenuBar() && !menu && (pressed || selected || checked || down)) {
    Fill(dc, R, SysColorBrushValue(COLOR_HIGHLIGHT));
    return;
  }
  // The first match wins. An item both pressed and checked takes 3, and a split button that is
  // dropped down and selected takes 2, because its open state is shown by the arrow part in
  // ButtonDrawDropDownFace.
  int32_t state = 1;
  if (!ADrawParams->Enabled)
    state = 4;
  else if (pressed)
    state = 3;
  else if (checked || (down && !split))
    state = 5;
  else if (selected)
    state = 2;
  DrawPart(totToolBar, dc, split ? TP_SPLITBUTTON : TP_BUTTON, state, R);
}

void TdxBarXPPainter::ItemDrawCheckAt(TdxBarItemControlDrawParams* ADrawParams, const TRect& ACheckRect,
                                      int32_t ASize) {
  if (TdxBarFlatPainter* flat = SharedFlatPainter()) flat->ItemDrawCheckAt(ADrawParams, ACheckRect, ASize);
}

// The selected row's brush for the glyph column only where no image sits and
// the item is not down; the rest of a selected row always.
void TdxBarXPPainter::ItemBeforePaint(TdxBarItemControlDrawParams* ADrawParams) {
  HDC dc = DCOf(ADrawParams);
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  // Items on a bar leave here; their background is painted by the item's own drawing, such as
  // ItemDrawGlyphFrame.
  if (!dc || !bar || !control || !InMenu(ADrawParams)) return;
  const TMenuEntryRow row = MenuEntryRowOf(this, bar, control);
  if (row.Entry.IsEmpty()) return;
  const bool selected = ADrawParams->DrawSelected;
  // Entries marked NonRecent use the bar's item brush if there is one. Others, and those on a bar
  // without that brush, use the window's brush.
  HBRUSH idle = control->NonRecent && bar->ItemBrush() ? bar->ItemBrush() : WindowBrush(this, bar);
  // With an image present the column stays idle even while selected, and ItemDrawGlyphFrame lays
  // the selection under the image later. Without an image nothing else would colour the column, so
  // the selection brush is used here.
  HBRUSH column = selected && !control->HasImage(ADrawParams->ViewSize()) && !IsDown(ADrawParams)
                      ? bar->GetSelectedItemBrush()
                      : idle;
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  // The clip holds the four fills inside the entry, so that no part of the row can run into a
  // neighbouring entry.
  IntersectClipRect(dc, row.Entry.Left, row.Entry.Top, row.Entry.Right, row.Entry.Bottom);
  for (const TRect& part : {row.Column, row.Above, row.Below})
    if (!part.IsEmpty()) ItemFillOrParentBackground(ADrawParams, part, column);
  if (!row.Text.IsEmpty())
    ItemFillOrParentBackground(ADrawParams, row.Text, selected ? bar->GetSelectedItemBrush() : idle);
}

void TdxBarXPPainter::DropDownFillDot(TdxBarItemControlDrawParams* ADrawParams, const TRect& ADot) {
  HDC dc = DCOf(ADrawParams);
  if (dc && ADrawParams->Enabled)
    Fill(dc, ADot, SysColorBrushValue(COLOR_BTNTEXT));
  else
    TdxBarPainter::DropDownFillDot(ADrawParams, ADot);
}

// Outside menus the split button's theme part shows the arrow.
void TdxBarXPPainter::ButtonDrawDropDownArrow(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  if (ADrawParams && InMenu(ADrawParams)) TdxBarPainter::ButtonDrawDropDownArrow(ADrawParams, R);
}

void TdxBarXPPainter::ButtonDrawDropDownFace(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  // The base paints first and the theme part goes over it, so the base's face remains visible if
  // the theme is missing or the call fails.
  TdxBarPainter::ButtonDrawDropDownFace(ADrawParams, R);
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  const bool menu = InMenu(ADrawParams);
  int32_t state = 1;
  // Either flag alone greys the arrow part: an enabled button with its drop-down disabled shows 4
  // here while its main part keeps its normal look. In a menu, pressed and down are ignored,
  // leaving 4, 3, 2 or 1.
  if (!ADrawParams->Enabled || !ADrawParams->DropDownEnabled)
    state = 4;
  else if (ADrawParams->DroppedDown || (ADrawParams->IsPressed && !menu))
    state = 3;
  else if (ADrawParams->Down && !menu)
    state = 5;
  else if (ADrawParams->DrawSelected)
    state = 2;
  // A menu has no split button, so the arrow area is drawn there as a plain toolbar button.
  DrawPart(totToolBar, dc, menu ? TP_BUTTON : TP_SPLITBUTTONDROPDOWN, state, R);
}

// Disabled 4, dropped down 3, hot 2, else 1; a partly transparent button
// stands on the edit's background.
void TdxBarXPPainter::ComboDrawButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  const int32_t state = !ADrawParams->Enabled       ? 4
                        : ADrawParams->DroppedDown  ? 3
                        : ADrawParams->DrawSelected ? 2
                                                    : 1;
  // Tested before anything is painted, so that the base draws the whole button itself and not over
  // a half-finished themed one.
  if (!OpenThemeOfType(totComboBox)) {
    TdxBarPainter::ComboDrawButton(ADrawParams, R);
    return;
  }
  if (PartiallyTransparent(totComboBox, CP_DROPDOWNBUTTON, state)) {
    // The brush is made for this fill and deleted straight after it. ColorToRGB comes first
    // because a TColor may name a system colour, which CreateSolidBrush does not accept.
    HBRUSH back = CreateSolidBrush(COLORREF(ColorToRGB(EditBackColor())));
    Fill(dc, R, back);
    DeleteObject(back);
  }
  DrawPart(totComboBox, dc, CP_DROPDOWNBUTTON, state, R);
}

void TdxBarXPPainter::ComboDrawItem(TdxBarComboControl* AControl, TcxCanvas* ACanvas, int32_t AIndex, const TRect& R,
                                    bool AFace) {
  if (TdxBarFlatPainter* flat = SharedFlatPainter())
    flat->ComboDrawItem(AControl, ACanvas, AIndex, R, AFace);
  else
    TdxBarPainter::ComboDrawItem(AControl, ACanvas, AIndex, R, AFace);
}

// Enabled edits outside menus that are not selected keep the bar's
// background in their border; the others show the theme's edit border.
void TdxBarXPPainter::EditDrawBorderByState(TdxBarEditLikeControlDrawParams* ADrawParams, TRect& R) {
  HDC dc = DCOf(ADrawParams);
  HTHEME theme = OpenThemeOfType(totEdit);
  if (!dc || R.IsEmpty() || !theme) {
    TdxBarPainter::EditDrawBorderByState(ADrawParams, R);
    return;
  }
  // Just the normal and disabled edit states are used; a selected edit differs from an idle one by
  // having the border drawn at all, not by its state.
  const int32_t state = ADrawParams->Enabled ? 1 : 4;
  TRect content;
  if (FAILED(GetThemeBackgroundContentRect(theme, dc, EP_EDITTEXT, state, R, content))) {
    TdxBarPainter::EditDrawBorderByState(ADrawParams, R);
    return;
  }
  // The content may not reach beyond R, or the exclusion below would no longer describe R's
  // border.
  IntersectRect(content, content, R);
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
  // Cuts the content out of the clip, leaving a ring. With R (0, 0, 100, 20) and content (2, 2,
  // 98, 18) just the two-pixel border can be painted, and the edit's text area stays untouched. If
  // the content is empty, the whole of R is painted.
  if (!content.IsEmpty()) ExcludeClipRect(dc, content.Left, content.Top, content.Right, content.Bottom);
  if (ADrawParams->Enabled && !InMenu(ADrawParams) && !ADrawParams->DrawSelected)
    ItemFillOrParentBackground(ADrawParams, R, nullptr);
  else
    DrawPart(totEdit, dc, EP_EDITTEXT, state, R);
}

bool TdxBarXPPainter::EditActiveInMenu(bool AInMenu, bool ASelected, bool, bool ANonRecent) {
  return AInMenu && (ASelected || ANonRecent);
}

void TdxBarXPPainter::DropDownButtonState(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t AState) {
  // The frame has to come before the base's drawing, as it fills all of R and would cover whatever
  // the base had put there.
  ItemDrawGlyphFrame(ADrawParams, R);
  TdxBarPainter::DropDownButtonState(ADrawParams, R, AState);
}

void TdxBarXPPainter::DropDownDrawButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t) {
  TCustomdxBarControl* bar = BarOf(ADrawParams);
  if (!bar || R.IsEmpty()) return;
  ItemDrawBackgroundBrush(ADrawParams, R, WindowBrush(this, bar));
}

// The panel of a resizable drop-down list (R, inside the window's frame): a
// COLOR_BTNSHADOW line towards the list, the theme's close button and size
// grip on COLOR_BTNFACE.
void TdxBarXPPainter::DropDownDrawGripArea(HDC DC, const TRect& R, bool AAbove, bool ALeft) {
  if (!DC || R.IsEmpty()) return;
  // Both classes must open, for the panel shows a part of each. If one is missing, the base draws
  // the whole panel, so themed and classic parts are not mixed.
  if (!OpenThemeOfType(totWindow) || !OpenThemeOfType(totScrollBar)) {
    TdxBarPainter::DropDownDrawGripArea(DC, R, AAbove, ALeft);
    return;
  }
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  Fill(DC, R, SysColorBrushValue(COLOR_BTNFACE));
  // The list lies below a panel that is above it, so the line takes the panel's last row in that
  // case and its first row otherwise. For R (0, 0, 100, 20) and AAbove this is (0, 19, 100, 20).
  const TRect line = AAbove ? TRect(R.Left, R.Bottom - 1, R.Right, R.Bottom) : TRect(R.Left, R.Top, R.Right, R.Top + 1);
  Fill(DC, line, SysColorBrushValue(COLOR_BTNSHADOW));
  // Leaves the line's row out, so that the button and the grip are placed in what remains and do
  // not cover the line.
  TRect panel = R;
  if (AAbove)
    --panel.Bottom;
  else
    ++panel.Top;
  // ALeft puts the size grip in a left corner; the close button takes the other end.
  TRect close = panel;
  DrawThemedCloseButton(DC, close, false, ALeft ? 0 : 1, false);
  TRect grip = panel;
  // Corners are numbered 0 top left, 1 top right, 2 bottom left and 3 bottom right. A panel above
  // the list takes a top corner, the edge that moves when the list is resized.
  DrawThemedSizeGrip(DC, grip, AAbove ? (ALeft ? 0 : 1) : (ALeft ? 2 : 3));
}

void TdxBarXPPainter::DateDrawButton(HDC DC, const TRect& R, const std::string& ACaption, bool APressed) {
  PaintThemedHotButton(DC, R, ACaption, APressed);
}

// Spin states 0 to 4 become 1, 1, 2, 3, 4.
void TdxBarXPPainter::SpinDrawButton(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R, bool AUp,
                                     int32_t AState) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  if (!OpenThemeOfType(totSpin)) {
    TdxBarPainter::SpinDrawButton(ADrawParams, R, AUp, AState);
    return;
  }
  // The bar's background is put under the spin button first, for the parts of the theme image that
  // are transparent.
  ItemFillOrParentBackground(ADrawParams, R, nullptr);
  // Values outside 1 to 4 fall back to the normal state, so an unexpected state cannot reach the
  // theme.
  const int32_t state = AState >= 1 && AState <= 4 ? AState : 1;
  DrawPart(totSpin, dc, AUp ? SPNP_UP : SPNP_DOWN, state, R);
}

void TdxBarXPPainter::ProgressDrawFrame(TdxBarItemControlDrawParams* ADrawParams, TRect& R) {
  HDC dc = DCOf(ADrawParams);
  HTHEME theme = OpenThemeOfType(totProgress);
  if (!dc || R.IsEmpty() || !theme) {
    TdxBarPainter::ProgressDrawFrame(ADrawParams, R);
    return;
  }
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  // A parent that is not a TdxBarControl, such as a sub-menu, gives null here and thus the
  // horizontal bar.
  auto* toolbar = control ? dynamic_cast<TdxBarControl*>(control->Parent()) : nullptr;
  const int32_t part = toolbar && toolbar->IsRotated() ? PP_BARVERT : PP_BAR;
  if (IsThemeBackgroundPartiallyTransparent(theme, part, 0)) ItemFillOrParentBackground(ADrawParams, R, nullptr);
  DrawPart(totProgress, dc, part, 0, R);
  TRect content;
  // R is also a result: it shrinks to the area inside the frame, where the chunks belong. If the
  // call fails, R keeps its full size.
  if (SUCCEEDED(GetThemeBackgroundContentRect(theme, dc, part, 0, R, content))) IntersectRect(R, content, R);
}

void TdxBarXPPainter::ProgressDrawChunks(TdxBarItemControlDrawParams* ADrawParams, const TRect& ABand,
                                         bool AVertical) {
  // The base takes over on any False from DrawPart, including a null DC or an empty band, so it
  // gets those cases as well.
  if (!DrawPart(totProgress, DCOf(ADrawParams), AVertical ? PP_CHUNKVERT : PP_CHUNK, 0, ABand))
    TdxBarPainter::ProgressDrawChunks(ADrawParams, ABand, AVertical);
}

// ---------------------------------------------------------------- bars and docks

// The mark's theme button in its state (normal 1, hot 2, pressed 3, the
// fourth state hot again) on the bar's background.
void TdxBarXPPainter::BarDrawMarkBackground(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AMarkState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  WindowBackground(ABarControl, DC, R);
  TRect r = R;
  // On a borderless bar the mark is pulled in by two pixels at both ends across the bar's
  // direction. On a horizontal bar (0, 0, 12, 24) becomes (0, 2, 12, 22); the strip left free
  // shows the background painted just before.
  if (ABarControl->Bar() && ABarControl->Bar()->BorderStyle() == bbsNone) {
    if (ABarControl->IsVertical())
      r.Inflate(-2, 0);
    else
      r.Inflate(0, -2);
  }
  static constexpr int32_t kStates[] = {1, 2, 3, 2};
  // The range test guards the table lookup; a state outside 0 to 3 is drawn as normal.
  DrawPart(totToolBar, DC, TP_BUTTON, AMarkState >= 0 && AMarkState <= 3 ? kStates[AMarkState] : 1, r);
}

int32_t TdxBarXPPainter::FloatingCaptionTextOffset(const TRect& AMarkButtonRect) {
  return AMarkButtonRect.Right + 2;
}

// Rendered once into the dock's cache: the rebar background, then per row a
// highlight line on its leading edge and a shadow line on its trailing edge.
void TdxBarXPPainter::DockFillBackground(TdxDockControl* ADockControl, HDC DC, const TRect& ADest,
                                         const TRect& ASource, TBitmap* ABitmap, TColor AColor) {
  if (!DC || ADest.IsEmpty()) return;
  const TRect whole = ADockControl ? TRect(0, 0, ADockControl->Width(), ADockControl->Height()) : TRect();
  HTHEME theme = OpenThemeOfType(totRebar);
  // Without a dock control there is no size to lay the background out over, so this case goes to
  // the base together with a missing theme. AColor matters just on this path.
  if (!ADockControl || !theme || whole.IsEmpty()) {
    TdxBarPainter::DockFillBackground(ADockControl, DC, ADest, ASource, ABitmap, AColor);
    return;
  }
  // Used when the caller gives no bitmap. It is declared at function level because the BitBlt at
  // the end still reads from it; being temporary, it is rendered anew on each call.
  std::unique_ptr<TBitmap> own;
  TBitmap* cache = ABitmap;
  if (!cache) {
    own = std::make_unique<TBitmap>();
    cache = own.get();
  }
  // Rows and borders are read just while the bitmap is empty. After a change to them the owner
  // must empty it, or the old lines stay.
  if (cache->Empty()) {
    cache->SetSize(whole.Width(), whole.Height());
    HDC bitmapDC = cache->Canvas()->Handle();
    DrawThemeBackground(theme, bitmapDC, 0, 1, whole, &whole);
    const TdxBarDockingStyle side = ADockControl->GetSide();
    const bool vertical = side == dsLeft || side == dsRight;
    const int32_t count = ADockControl->GetRowCount();
    for (int32_t i = 0; i < count; ++i) {
      TdxDockRow* row = ADockControl->GetRow(i);
      if (!row || RowIsBorderless(row)) continue;
      const TRect r = ADockControl->GetRowRect(i);
      const bool first = i == 0, last = i == count - 1;
      // Leaves out lines at the dock's outer edges. In a top dock with two rows, row 0 gets just
      // its shadow line and row 1 just its highlight line, so the pair forms one groove between
      // them.
      if (!(first && (side == dsTop || side == dsLeft)))
        Fill(bitmapDC, vertical ? TRect(r.Left, 0, r.Left + 1, whole.Bottom) : TRect(0, r.Top, whole.Right, r.Top + 1),
             SysColorBrushValue(COLOR_BTNHIGHLIGHT));
      if (!(last && side != dsLeft))
        Fill(bitmapDC,
             vertical ? TRect(r.Right - 1, 0, r.Right, whole.Bottom) : TRect(0, r.Bottom - 1, whole.Right, r.Bottom),
             SysColorBrushValue(COLOR_BTNSHADOW));
    }
  }
  BitBlt(DC, ADest.Left, ADest.Top, ADest.Width(), ADest.Height(), cache->Canvas()->Handle(), ASource.Left,
         ASource.Top, SRCCOPY);
}

void TdxBarXPPainter::BarFillCaption(HDC DC, const TRect& R) {
  TdxBarManagerList* list = dxBarManagerList();
  TdxBarManager* m = list && list->Count() > 0 ? list->Items(0) : nullptr;
  // No window is passed in, so the first registered manager decides between the active and
  // inactive colour; without a manager the caption is inactive.
  Fill(DC, R, SysColorBrushValue(m && m->IsActive() ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
}

// AHorizontal: the horizontal line of a vertical bar, TP_SEPARATORVERT.
void TdxBarXPPainter::BarDrawSeparator(TCustomdxBarControl* ABarControl, HDC DC, TRect R, HBRUSH ABrush,
                                       bool AHorizontal) {
  if (!DC || R.IsEmpty()) return;
  if (!OpenThemeOfType(totToolBar)) {
    TdxBarPainter::BarDrawSeparator(ABarControl, DC, R, ABrush, AHorizontal);
    return;
  }
  // The background is filled before the separator, as the theme's part covers little more than the
  // line itself. A caller's brush takes precedence over the bar's own background.
  if (ABrush)
    Fill(DC, R, ABrush);
  else
    WindowBackground(ABarControl, DC, R);
  DrawPart(totToolBar, DC, AHorizontal ? TP_SEPARATORVERT : TP_SEPARATOR, 1, R);
}

void TdxBarXPPainter::BarDrawCaptionCloseButton(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  // AState 2 becomes the theme's pressed state 3 and AState 1 its hot state 2; any other value is
  // drawn as normal.
  DrawPart(totWindow, DC, WP_SMALLCLOSEBUTTON, AState == 2 ? 3 : AState == 1 ? 2 : 1, R);
}

// The rebar gripper along the bar's leading end, gripper-width long.
void TdxBarXPPainter::BarDrawDockedBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  // A bar that cannot be moved gets no gripper, since there is nothing to drag it by.
  if (!ABarControl || !DC || R.IsEmpty() || !ABarControl->CanMove()) return;
  TRect r = R;
  r.Inflate(-2, -2);
  const bool vertical = ABarControl->IsVertical();
  const int32_t w = BarGripWidth();
  // A horizontal bar at (0, 0, 100, 26) with a gripper width of 5 gives (2, 2, 7, 24). The
  // intersection below shortens the strip when the bar is smaller than the gripper.
  TRect grip = vertical ? TRect(r.Left, r.Top, r.Right, r.Top + w) : TRect(r.Left, r.Top, r.Left + w, r.Bottom);
  IntersectRect(grip, grip, r);
  DrawPart(totRebar, DC, vertical ? RP_GRIPPERVERT : RP_GRIPPER, 1, grip);
}

void TdxBarXPPainter::BarDrawFloatingBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (TdxBarFlatPainter* flat = SharedFlatPainter()) flat->BarDrawFloatingBorder(ABarControl, DC, R);
}

// Button 0 minimize, 1 restore, 2 close; state 1 disabled (4), 2 hot, 4
// pushed (3), any other normal (1).
void TdxBarXPPainter::BarPaintMDIButton(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AButton,
                                        int32_t AState) {
  static constexpr int32_t kParts[] = {WP_MDIMINBUTTON, WP_MDIRESTOREBUTTON, WP_MDICLOSEBUTTON};
  // AButton indexes the part table, so a value outside 0 to 2 must return before the lookup.
  if (!ABarControl || !DC || R.IsEmpty() || AButton < 0 || AButton > 2) return;
  WindowBackground(ABarControl, DC, R);
  const int32_t state = AState == 1 ? 4 : AState == 2 ? 2 : AState == 4 ? 3 : 1;
  DrawPart(totWindow, DC, kParts[AButton], state, R);
}

// ---------------------------------------------------------------- sub-menus

TRect TdxBarXPPainter::SubMenuSeparatorRect(const TRect& AEntryRect, bool, int32_t ASeparatorThickness) {
  // The separator sits directly above its entry, outside the entry's rectangle. For an entry at
  // (0, 30, 100, 50) and a thickness of 6 it is (0, 24, 100, 30).
  TRect r = AEntryRect;
  r.Bottom = AEntryRect.Top;
  r.Top = AEntryRect.Top - ASeparatorThickness;
  return r;
}

void TdxBarXPPainter::SubMenuDrawBorder(TdxBarSubMenuControl* ASubMenu, HDC DC, const TRect& R) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  Frame(DC, R, SysColorBrushValue(COLOR_BTNSHADOW));
  if (!ASubMenu->IsDetachable()) return;
  TRect area = R;
  area.Inflate(-1, -1);
  // The caption strip takes the height the detach caption needs, but no more than the menu has.
  // With R (0, 0, 100, 200) and a size of 10 the strip is (1, 1, 99, 11) and the band inside its
  // frame (2, 2, 98, 10).
  area.Bottom = std::min(area.Bottom, area.Top + SubMenuDetachCaptionSize(ASubMenu->GetDetachCaptionHeight()));
  Frame(DC, area, WindowBrush(this, ASubMenu));
  TRect band = area;
  band.Inflate(-1, -1);
  SubMenuDrawDetachBand(ASubMenu, DC, band, ASubMenu->IsDetachBandHot());
}

void TdxBarXPPainter::SubMenuDrawClientEdge(TdxBarSubMenuControl* ASubMenu, HDC DC, TRect& R, HBRUSH) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  // Frames in the window's own brush, so the edge blends into the menu. The brush passed in is
  // ignored and R is left unchanged.
  Frame(DC, R, WindowBrush(this, ASubMenu));
}

void TdxBarXPPainter::SubMenuDrawSeparatorItem(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  // SubMenuDrawSeparator paints the line alone, so the item's background has to be laid down
  // before it.
  ItemFillOrParentBackground(ADrawParams, R, nullptr);
  SubMenuDrawSeparator(dc, R);
}

void TdxBarXPPainter::SubMenuDrawSeparator(HDC DC, const TRect& R) {
  // DrawPart also returns False for a null DC or an empty rectangle; testing both again keeps the
  // base from being called with nothing to paint on.
  if (!DrawPart(totToolBar, DC, TP_SEPARATORVERT, 1, R) && DC && !R.IsEmpty())
    TdxBarPainter::SubMenuDrawSeparator(DC, R);
}

// ---------------------------------------------------------------- the Office 2003 date button

void TdxBarOffice11Painter::DateDrawButton(HDC DC, const TRect& R, const std::string& ACaption, bool APressed) {
  // The theme is asked on each call, so the button follows a change of theme with its next
  // painting. The themed version is borrowed from the XP painter's class-level routine, the other
  // is the flat painter's own.
  if (IsThemeTypeAvailable(totToolBar))
    TdxBarXPPainter::PaintThemedHotButton(DC, R, ACaption, APressed);
  else
    TdxBarFlatPainter::DateDrawButton(DC, R, ACaption, APressed);
}
