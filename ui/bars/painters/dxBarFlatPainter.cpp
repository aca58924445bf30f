// The flat painter: selection frames one pixel wide, no raised edges, the
// manager's five flat brushes, striped grips and menus whose icon column
// keeps the light toolbar colour. Every operation leaves the DC's objects,
// clip region and background mode as it found them and paints nothing
// outside the rectangle it is given.
#include <algorithm>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/rtl/scopeexit.h"
#include "platform/win/winuser.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/bars/windows/dxBarToolbarControl.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxOffice11.h"

using namespace win;

namespace {

// The manager's flat brushes, in the order the manager keeps them.
enum TFlatBrush : int32_t { fbBorder, fbFace, fbDown, fbDownSelected, fbSelected };

// The flat brush of AManager, or of the first registered manager without one;
// the system colour brush AFallback while no manager has made its brushes.
HBRUSH FlatBrushOf(TdxBarManager* AManager, TFlatBrush AIndex, int AFallback) {
  // Only an absent manager leads to the list. A manager that is passed in but has no brush yet
  // goes straight to the system colour below, so one bar never borrows another manager's brush.
  if (!AManager) {
    TdxBarManagerList* list = dxBarManagerList();
    if (list && list->Count() > 0) AManager = list->Items(0);
  }
  // Both cases end in the same test: no manager at all, or a manager whose brush is still null.
  HBRUSH brush = AManager ? AManager->FlatBrush(AIndex) : nullptr;
  return brush ? brush : SysColorBrushValue(AFallback);
}

// A null bar gives a null manager, which FlatBrushOf then replaces with the first registered one.
// Callers can therefore pass a bar they have not tested.
TdxBarManager* ManagerOf(TCustomdxBarControl* ABarControl) {
  return ABarControl ? ABarControl->GetBarManager() : nullptr;
}

// One test of the result covers three cases: no parameters, no canvas and no handle. After a
// non-null result the painting methods use ADrawParams without testing it again.
HDC ParamsDC(TdxBarItemControlDrawParams* AParams) {
  return AParams && AParams->Canvas ? AParams->Canvas->Handle() : nullptr;
}

// A non-null bar proves that AParams is not null either. ItemBrushFor and ButtonBrushFor rely on
// this and test only the bar before they read the parameters.
TCustomdxBarControl* ParamsBar(TdxBarItemControlDrawParams* AParams) {
  TdxBarItemControl* control = AParams ? AParams->BarItemControl() : nullptr;
  return control ? control->Parent() : nullptr;
}

// The cast gives null both for null parameters and for items that are not button-like, so either
// of them counts as not down.
bool ParamsDown(TdxBarItemControlDrawParams* AParams) {
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(AParams);
  return button && button->Down;
}

// This one does not test for null, so AParams must have been checked first, directly or through
// ParamsDC or ParamsBar.
bool InMenu(TdxBarItemControlDrawParams* AParams) { return AParams->PaintType == ptMenu; }

// Callers compute strips that can collapse in narrow rectangles and hand them over untested. The
// empty test here drops them, and a null brush paints nothing.
void Fill(HDC DC, const TRect& R, HBRUSH ABrush) {
  if (!R.IsEmpty() && ABrush) FillRect(DC, &R, ABrush);
}

// FrameRect draws its one-pixel border just inside R, so a Fill of Shrunk(R, 1) afterwards meets
// the frame without covering it.
void Frame(HDC DC, const TRect& R, HBRUSH ABrush) {
  if (!R.IsEmpty() && ABrush) FrameRect(DC, &R, ABrush);
}

void FillColor(HDC DC, const TRect& R, TColor AColor) {
  if (R.IsEmpty()) return;
  // A TColor may name a system colour, which is no valid COLORREF until ColorToRGB has resolved
  // it. The brush belongs to this function and is never selected into the DC, so it can be deleted
  // directly after use.
  HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(AColor)));
  FillRect(DC, &R, brush);
  DeleteObject(brush);
}

// A negative ABy grows the rectangle, as QuickCustDrawButton uses it. Small rectangles turn inside
// out: a width of 1 shrunk by 1 becomes -1. Results must therefore go through Fill or Frame, or be
// tested with IsEmpty, before any direct GDI call.
TRect Shrunk(const TRect& R, int32_t ABy) {
  TRect r = R;
  r.Inflate(-ABy, -ABy);
  return r;
}

// The child's link rectangle in the owner's coordinates: through the owner's
// client area, or its window when the link lies outside the client area, or
// as it stands (screen) when the owner has no window.
TRect OwnerLinkRect(TCustomdxBarControl* AOwnerBar, TCustomdxBarControl* AChild) {
  // An empty rectangle means there is no link. It is also the answer for a null child or one
  // without a window, so callers need not test the child.
  if (!AChild || !AChild->HandleAllocated()) return {};
  TRect r = AChild->GetOwnerJoinRect(true);
  if (r.IsEmpty() || !AOwnerBar || !AOwnerBar->HandleAllocated()) return r;
  // With the client area at screen (100, 120), a link at (110, 140) becomes (10, 20).
  TPoint origin{0, 0};
  ClientToScreen(AOwnerBar->Handle(), &origin);
  const TRect client(origin.X, origin.Y, origin.X + AOwnerBar->ClientWidth(), origin.Y + AOwnerBar->ClientHeight());
  TRect common;
  // Only the yes or no of the intersection matters; the common part is not used. A link wholly
  // outside the client area is measured from the window's corner, which suits a DC that covers the
  // whole window.
  if (!IntersectRect(common, r, client)) {
    TRect window;
    GetWindowRect(AOwnerBar->Handle(), &window);
    origin = window.TopLeft();
  }
  // Whichever origin was chosen, client or window, is subtracted here. The DC the result is used
  // with must have that same origin.
  r.Offset(-origin.X, -origin.Y);
  return r;
}

}  // namespace

// ---------------------------------------------------------------- item states

// A dropped-down item shows its open menu's link (the menu frames it); a
// pressed or down item, or a hot one outside menus, the 1-pixel selection
// frame; the rest a ring of the parent's background.
void TdxBarFlatPainter::ItemDrawGlyphFrame(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = ParamsDC(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  // Inside menus a dropped-down item skips this branch and is judged by the pressed and down tests
  // below.
  if (ADrawParams->DroppedDown && !InMenu(ADrawParams)) {
    TdxBarItemControl* control = ADrawParams->BarItemControl();
    if (TCustomdxBarControl* child = control ? control->GetSubMenuControl() : nullptr) {
      // The link rectangle may reach beyond the glyph, so drawing is clipped to R for this one
      // call and the clip is undone at once.
      const int saved = SaveDC(dc);
      IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
      FlatDrawBarShadow(bar, child, dc);
      RestoreDC(dc, saved);
    }
    // This returns even when no child bar was found, so a dropped-down item outside menus never
    // gets a selection frame here.
    return;
  }
  // A menu item that is merely selected gets no frame of its own, because ItemBeforePaint already
  // frames the whole entry.
  if (ADrawParams->IsPressed || ParamsDown(ADrawParams) || (ADrawParams->DrawSelected && !InMenu(ADrawParams))) {
    ItemFrameSelection(bar, dc, R);
    return;
  }
  if (!InMenu(ADrawParams)) ItemDrawBackgroundBrush(ADrawParams, R, nullptr);
}

// The tick: 2s strokes of (x + s, y + k + 2s) -> (x + 3s, y + k + 4s) -> (x + 8s, y + k - s).
void TdxBarFlatPainter::ItemDrawCheckAt(TdxBarItemControlDrawParams* ADrawParams, const TRect& ACheckRect,
                                        int32_t ASize) {
  HDC dc = ParamsDC(ADrawParams);
  if (!dc || ACheckRect.IsEmpty()) return;
  // (x, y) so that the tick's 7s columns (x + s .. x + 8s - 1) are the
  // rectangle's and its rows lie inside the 9s; a smaller rectangle cuts it.
  const int32_t s = std::clamp(ASize, 1, 2), x = ACheckRect.Left - s, y = ACheckRect.Top + s;
  const bool enabled = ADrawParams->Enabled;
  // Disabled ticks use the shadow colour in every scheme; the high contrast tests choose between
  // white and black for enabled ones only.
  TColor color = clBtnShadow;
  if (enabled) color = IsHighContrastWhite() || IsHighContrastColoredText() ? clWhite : clBlack;
  const int saved = SaveDC(dc);
  // The strokes are placed by size, not by the rectangle's extent, so this clip is what keeps a
  // tick inside a rectangle smaller than itself.
  IntersectClipRect(dc, ACheckRect.Left, ACheckRect.Top, ACheckRect.Right, ACheckRect.Bottom);
  HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(color)));
  SelectObject(dc, pen);
  // A disabled tick starts one row lower but keeps the same number of strokes. At size 1, k runs 0
  // to 1 when enabled and 1 to 2 when disabled.
  const int32_t first = enabled ? 0 : 1;
  for (int32_t k = first; k < first + 2 * s; ++k) {
    // At size 1 with k = 0 the points are (Left, Top + 3), (Left + 2, Top + 5) and (Left + 7,
    // Top). Polyline leaves out its last point, so the tick ends in column Left + 6 and is seven
    // columns wide.
    const POINT points[3] = {{x + s, y + k + 2 * s}, {x + 3 * s, y + k + 4 * s}, {x + 8 * s, y + k - s}};
    Polyline(dc, points, 3);
  }
  // RestoreDC puts the earlier pen back, which is why SelectObject's result was not kept. It has
  // to come before DeleteObject, since a pen still selected into a DC must not be deleted.
  RestoreDC(dc, saved);
  DeleteObject(pen);
}

// The bar parameter is not used, so a null bar is accepted; ItemDrawGlyphFrame and
// FlatDrawEditFrame pass theirs untested.
void TdxBarFlatPainter::ItemFrameSelection(TCustomdxBarControl*, HDC DC, const TRect& R) {
  if (!DC) return;
  // In these two schemes the frame takes the highlight's text colour instead of the highlight
  // colour itself.
  const bool inverse = IsHighContrastBlackFace() || IsHighContrastColoredText();
  Frame(DC, R, SysColorBrushValue(inverse ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT));
}

// ---------------------------------------------------------------- marks and captions

TColor TdxBarFlatPainter::BarCaptionBackColor(bool) { return clInactiveCaption; }

// BarDrawCaptionCloseButton draws its cross in this colour too, so a change here affects both.
TColor TdxBarFlatPainter::BarMarkArrowColorOf(int32_t AMarkState) {
  return AMarkState == 1 || AMarkState == 2 ? clBtnText : clCaptionText;
}

void TdxBarFlatPainter::BarDrawMarkBackground(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AMarkState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  // State 2 is drawn as an owner with its child bar's link, state 1 as a selected item, and any
  // other value as plain toolbar background.
  if (AMarkState == 2) {
    FlatDrawBarFrame(ABarControl, DC, R);
  } else if (AMarkState == 1) {
    ItemFrameSelection(ABarControl, DC, R);
    Fill(DC, Shrunk(R, 1), ABarControl->GetSelectedItemBrush());
  } else {
    Frame(DC, R, ToolbarBrushFor(ABarControl));
    const TRect inside = Shrunk(R, 1);
    // DrawBackground does not go through Fill, so the empty test has to be made here for marks of
    // two pixels or less.
    if (!inside.IsEmpty())
      ABarControl->DrawBackground(DC, inside, false, clNone, ABarControl->GetBackgroundBrush());
  }
}

int32_t TdxBarFlatPainter::FloatingCaptionTextOffset(const TRect& AMarkButtonRect) {
  return TdxBarPainter::FloatingCaptionTextOffset(AMarkButtonRect) + 2;
}

// The result is a COLOR_ index for the system colour functions, not a TColor such as
// BarMarkArrowColorOf returns. The two must not be exchanged.
int32_t TdxBarFlatPainter::BarMarkElementColor() {
  return IsHighContrastWhite() ? COLOR_BTNFACE : COLOR_BTNTEXT;
}

// ---------------------------------------------------------------- sub-menu parts

void TdxBarFlatPainter::SubMenuDrawScrollButtonLine(TdxBarSubMenuControl*, HDC, const TRect&) {}

void TdxBarFlatPainter::SubMenuDrawExpandFrame(TdxBarSubMenuControl* ASubMenu, HDC DC, const TRect& R) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  ItemFrameSelection(ASubMenu, DC, R);
  Fill(DC, Shrunk(R, 1), ASubMenu->GetSelectedItemBrush());
}

void TdxBarFlatPainter::DrawEmbossedArrow(HDC DC, const TRect& R, int32_t ADirection, bool AEnabled) {
  if (!DC || R.IsEmpty()) return;
  DrawItemArrowFitted(DC, R, ADirection, AEnabled ? clBtnText : clBtnShadow, true, true, false);
}

// ---------------------------------------------------------------- metrics

int32_t TdxBarFlatPainter::BarItemIndent(TCustomdxBarControl*) { return 1; }
bool TdxBarFlatPainter::UsesFlatGlyphShadow() { return true; }
bool TdxBarFlatPainter::IsFlatStyle() { return true; }
bool TdxBarFlatPainter::UsesGlyphShadow() { return true; }
int32_t TdxBarFlatPainter::ItemGapWidth() { return 1; }

int32_t TdxBarFlatPainter::ItemBandIndent(bool AMenuFashion, int32_t ADefaultItemHeight) {
  return AMenuFashion ? ADefaultItemHeight + 3 : 0;
}

int32_t TdxBarFlatPainter::BarGripIndent(TdxBarControl*) { return 1; }

// The 2 stands for the face ring and the further one-pixel inset in BarDrawDockedBorder, which
// places the grip after them and the indent. With a grip width of 3 the area is 3 + 1 + 2 = 6, and
// the grip covers pixels 3 to 5. Keep both methods in step.
int32_t TdxBarFlatPainter::BarGripAreaSize(TdxBarControl* ABarControl) {
  return BarGripWidth() + BarGripIndent(ABarControl) + 2;
}

int32_t TdxBarFlatPainter::ButtonArrowWidthOf(TdxBarManager* AManager) {
  return TdxBarPainter::ButtonArrowWidthOf(AManager) - 1;
}

int32_t TdxBarFlatPainter::LargeButtonArrowWidthOf(TdxBarManager* AManager) {
  return TdxBarPainter::LargeButtonArrowWidthOf(AManager) - 1;
}

int32_t TdxBarFlatPainter::SubMenuGroupIndent() { return 8; }
bool TdxBarFlatPainter::BarChildShadows() { return true; }
// From a size of 5 this gives 2, so BarDrawSeparator paints strips of 2 and 2 with one pixel left
// for its line.
int32_t TdxBarFlatPainter::BarSeparatorIndent() { return (BarSeparatorSize() - 1) / 2; }
// Keep this odd. A size of 6 would still give an indent of 2 but leave two pixels between the
// strips, and the line covers only one of them.
int32_t TdxBarFlatPainter::BarSeparatorSize() { return 5; }
bool TdxBarFlatPainter::QuickPopupOnRight() { return true; }
// These are the same two pixels that SubMenuIconRect takes off the glyph area for the ring round
// the entry.
void TdxBarFlatPainter::AdjustGlyphAreaWidth(TCustomdxBarControl*, int32_t& AWidth) { AWidth += 2; }
void TdxBarFlatPainter::AdjustBackgroundOffset(TdxBarItemControlDrawParams*, TPoint& AOffset) { AOffset.X += 9; }
TColor TdxBarFlatPainter::ButtonFrameColor() { return clBtnText; }
int32_t TdxBarFlatPainter::SubMenuScrollArrowsOffset() { return 1; }
int32_t TdxBarFlatPainter::SubMenuSeparatorHeight() { return 5; }
// SubMenuDrawBorder builds the height of its detach area from this value, so the two belong
// together.
int32_t TdxBarFlatPainter::SubMenuDetachCaptionSize(int32_t ADetachCaptionHeight) { return ADetachCaptionHeight + 1; }
int32_t TdxBarFlatPainter::SubMenuItemMinHeight() { return 20; }
int32_t TdxBarFlatPainter::SubMenuTextIndent(int32_t AGlyphAreaWidth) {
  return TdxBarPainter::SubMenuTextIndent(AGlyphAreaWidth) + 6;
}
int32_t TdxBarFlatPainter::SubMenuCaptionHeight(TcxCanvas* ACanvas) {
  return TdxBarPainter::SubMenuCaptionHeight(ACanvas) + 1;
}
int32_t TdxBarFlatPainter::ContainerSubMenuOffset() { return 9; }

bool TdxBarFlatPainter::InPlaceParamsField(TdxBarItemControlDrawParams* ADrawParams) {
  return ADrawParams && ADrawParams->DrawSelected && IsFlatNotThemed();
}

bool TdxBarFlatPainter::InPlaceFlag() { return true; }

// The entries' arrow room h from the base, then 2b + 4 when b, the arrow
// base of h - 2, is odd.
void TdxBarFlatPainter::SubMenuCalcItemMetrics(int32_t ADefaultItemHeight, int32_t AZeroHeight,
                                               int32_t& AExpandButtonHeight, int32_t& AArrowPartWidth) {
  // The base must run first because it sets the arrow width that the next lines read and may
  // replace.
  TdxBarPainter::SubMenuCalcItemMetrics(ADefaultItemHeight, AZeroHeight, AExpandButtonHeight, AArrowPartWidth);
  // An arrow width of 12 gives a base of 3, which is odd, so the width becomes 2 * 3 + 4 = 10. A
  // width of 16 gives 5, which SubMenuArrowBase lowers to 4, so 16 stays.
  const int32_t b = SubMenuArrowBase(AArrowPartWidth - 2);
  if (b % 2 != 0) AArrowPartWidth = 2 * b + 4;
}

int32_t TdxBarFlatPainter::SubMenuArrowBase(int32_t AHeight) {
  int32_t b = (AHeight - 4) / 2;
  // Odd bases are lowered to even only from 5 upward: a height of 14 gives 5 and then 4, while a
  // height of 10 keeps its 3. The odd values left over are what SubMenuCalcItemMetrics adjusts
  // for.
  if (b >= 5 && b % 2 != 0) --b;
  return b;
}

TRect TdxBarFlatPainter::SubMenuIconRect(const TRect& AEntryRect, int32_t AGlyphAreaWidth) {
  // The entry loses its one-pixel ring on each side, and the width drops by the same two pixels,
  // so the icon column stays within the ring.
  return TdxBarPainter::SubMenuIconRect(Shrunk(AEntryRect, 1), AGlyphAreaWidth - 2);
}

TRect TdxBarFlatPainter::SubMenuTextRect(const TRect& AEntryRect, int32_t AGlyphAreaWidth) {
  // The left edge stays where it is because the glyph area width is passed on in full.
  // SubMenuIconRect differs: it moves the left edge in and cuts the width to match.
  TRect r = AEntryRect;
  r.Top += 1;
  r.Bottom -= 1;
  r.Right -= 1;
  return TdxBarPainter::SubMenuTextRect(r, AGlyphAreaWidth);
}

TRect TdxBarFlatPainter::SubMenuSeparatorRect(const TRect& AEntryRect, bool, int32_t) {
  // The separator lies above the entry and outside its rectangle: an entry whose top is 100 has
  // its separator in rows 95 to 99. The unnamed parameters have no influence.
  TRect r = AEntryRect;
  r.Bottom = AEntryRect.Top;
  r.Top = AEntryRect.Top - SubMenuSeparatorHeight();
  return r;
}

TRect TdxBarFlatPainter::SubMenuInnerRect(const TRect& R) { return Shrunk(R, 2); }

// ---------------------------------------------------------------- brushes

HBRUSH TdxBarFlatPainter::ToolbarBrush() { return FlatBrushOf(nullptr, fbFace, COLOR_BTNFACE); }

HBRUSH TdxBarFlatPainter::ToolbarBrushFor(TCustomdxBarControl* ABarControl) {
  // These two kinds of bar take the plain system face colour, not the manager's flat face brush.
  // FlatItemBrush makes no such exception, so the two methods can give different brushes for the
  // same bar.
  if (ABarControl && (ABarControl->IsMainMenuBar() || ABarControl->IsBorderlessBottomBar()))
    return SysColorBrushValue(COLOR_BTNFACE);
  return FlatBrushOf(ManagerOf(ABarControl), fbFace, COLOR_BTNFACE);
}

// With no bar to ask, this and the two brushes below come from the first registered manager.
// Painting code that has a bar calls the bar's own getters instead.
HBRUSH TdxBarFlatPainter::DownItemBrush() { return FlatBrushOf(nullptr, fbDown, COLOR_BTNFACE); }
HBRUSH TdxBarFlatPainter::DownSelectedItemBrush() { return FlatBrushOf(nullptr, fbDownSelected, COLOR_BTNFACE); }
HBRUSH TdxBarFlatPainter::SelectedItemBrush() { return FlatBrushOf(nullptr, fbSelected, COLOR_HIGHLIGHT); }
HBRUSH TdxBarFlatPainter::ToolbarBrushEx(TCustomdxBarControl*) { return SysColorBrushValue(COLOR_WINDOW); }
HBRUSH TdxBarFlatPainter::SubMenuItemBrush() { return SysColorBrushValue(COLOR_WINDOW); }

// By the glyph's state: pressed, selected, down, dropped down; idle glyphs in
// menus keep the icon column's colour.
HBRUSH TdxBarFlatPainter::GlyphBackgroundBrush(TdxBarItemControlDrawParams* ADrawParams) {
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  // Without a bar there are no brushes to choose from, so the base decides; it also receives null
  // parameters.
  if (!ADrawParams || !bar) return TdxBarPainter::GlyphBackgroundBrush(ADrawParams);
  const bool down = ParamsDown(ADrawParams);
  // The combined state has to be tested before its parts. An item that is both down and selected
  // would otherwise stop at the plain selected brush below.
  if (ADrawParams->IsPressed || (down && ADrawParams->DrawSelected)) return bar->GetDownSelectedItemBrush();
  if (ADrawParams->DrawSelected) return bar->GetSelectedItemBrush();
  if (down) return bar->GetDownItemBrush();
  // This is the brush FlatDrawOwnerLink fills the link with, so the open item and the link to its
  // menu share one colour.
  if (ADrawParams->DroppedDown) return bar->GetOwnerBrush();
  if (InMenu(ADrawParams)) return FlatItemBrush(bar);
  return TdxBarPainter::GlyphBackgroundBrush(ADrawParams);
}

bool TdxBarFlatPainter::ItemIsHighlighted(TdxBarItemControlDrawParams* ADrawParams) {
  // InMenu reads the parameters without a test, so null has to be turned away first.
  if (!ADrawParams) return false;
  // Inside menus these states do not count here and the base alone decides.
  if (!InMenu(ADrawParams) && (ADrawParams->DrawSelected || ParamsDown(ADrawParams) || ADrawParams->IsPressed))
    return true;
  return TdxBarPainter::ItemIsHighlighted(ADrawParams);
}

HBRUSH TdxBarFlatPainter::ItemBrushFor(TdxBarItemControlDrawParams* ADrawParams) {
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  // A selected item with its menu open takes the pressed brush, as does each selected item in the
  // white high contrast scheme. Unselected items, and those without a bar, are left to the base.
  if (bar && ADrawParams->DrawSelected)
    return ADrawParams->DroppedDown || IsHighContrastWhite() ? bar->GetDownSelectedItemBrush()
                                                              : bar->GetSelectedItemBrush();
  return TdxBarPainter::ItemBrushFor(ADrawParams);
}

HBRUSH TdxBarFlatPainter::ButtonBrushFor(TdxBarItemControlDrawParams* ADrawParams) {
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  // Only an idle button in a menu is treated specially, taking the toolbar colour; once selected
  // it follows the base like the others.
  if (bar && InMenu(ADrawParams) && !ADrawParams->DrawSelected) return ToolbarBrushFor(bar);
  return TdxBarPainter::ButtonBrushFor(ADrawParams);
}

// ---------------------------------------------------------------- item faces

// The menu entry's background: the selection frame or a ring in the icon
// column's and the menu's colours; inside it the icon column, a 2-pixel
// column after it and the caption part.
//
//   +--+-----------+--+-------------------+
//   |  |  (above)  |  |                   |
//   |  |   icon    |gap|  text            |  ring: 1 pixel
//   |  |  (below)  |  |                   |
//   +--+-----------+--+-------------------+
void TdxBarFlatPainter::ItemBeforePaint(TdxBarItemControlDrawParams* ADrawParams) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  // Outside menus this method paints nothing.
  if (!dc || !bar || !InMenu(ADrawParams)) return;
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  const TRect entry = bar->GetItemRect(control);
  if (entry.IsEmpty()) return;
  // A menu-style item may sit on a bar that is not a sub-menu. The row height then stands in for
  // the glyph area width.
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(bar);
  const int32_t glyphArea = menu ? menu->GetGlyphAreaWidth() : bar->GetRowHeight();
  const TRect icon = SubMenuIconRect(entry, glyphArea);
  const bool selected = ADrawParams->DrawSelected;
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, entry.Left, entry.Top, entry.Right, entry.Bottom);
  if (selected) {
    ItemFrameSelection(bar, dc, entry);
  } else {
    // A second save is nested here because the exclusion must end before the inside is painted.
    // Without the matching restore the fills further down would all be clipped away, as they lie
    // in the excluded part.
    const int ringSaved = SaveDC(dc);
    ExcludeClipRect(dc, entry.Left + 1, entry.Top + 1, entry.Right - 1, entry.Bottom - 1);
    // The ring changes colour one pixel past the icon column. The minimum keeps the split inside
    // an entry narrower than that.
    const int32_t split = std::min(entry.Right, icon.Right + 1);
    ItemFillOrParentBackground(ADrawParams, TRect(entry.Left, entry.Top, split, entry.Bottom), FlatItemBrush(bar));
    ItemFillOrParentBackground(ADrawParams, TRect(split, entry.Top, entry.Right, entry.Bottom),
                               bar->GetBackgroundBrush());
    RestoreDC(dc, ringSaved);
  }
  const TRect inside = Shrunk(entry, 1);
  HBRUSH band = selected ? bar->GetSelectedItemBrush() : FlatItemBrush(bar);
  // Only the parts above and below the icon rectangle are filled. The rectangle itself is left to
  // the glyph's own painting, for which GlyphBackgroundBrush supplies the colour.
  Fill(dc, TRect(icon.Left, inside.Top, icon.Right, icon.Top), band);
  Fill(dc, TRect(icon.Left, icon.Bottom, icon.Right, inside.Bottom), band);
  // With the icon column ending at 25, the gap covers 25 and 26 and the caption part starts at 27.
  // In an entry too narrow for this the gap stops at the inner edge, and the empty caption part is
  // dropped by Fill.
  const TRect gap(icon.Right, inside.Top, std::min(inside.Right, icon.Right + 2), inside.Bottom);
  Fill(dc, gap, band);
  Fill(dc, TRect(gap.Right, inside.Top, inside.Right, inside.Bottom),
       selected ? bar->GetSelectedItemBrush() : ItemBrushFor(ADrawParams));
}

void TdxBarFlatPainter::DrawLoweredFrame(HDC DC, TRect& R) {
  if (!DC) return;
  Frame(DC, R, SysColorBrushValue(COLOR_BTNSHADOW));
  // R is handed back one pixel smaller on each side, so the caller can go on painting inside the
  // frame. With a null DC it comes back unchanged.
  R.Inflate(-1, -1);
}

// Selected: the selection frame round the pressed brush (AState 2) or the
// selected brush; otherwise the parent's brush throughout.
void TdxBarFlatPainter::DrawButtonFace(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t AState) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  if (!dc || !bar || R.IsEmpty()) return;
  // A non-zero state counts as selected even when DrawSelected is false. A selected item in state
  // 0 gets the selected brush, not the pressed one.
  if (ADrawParams->DrawSelected || AState != 0) {
    ItemFrameSelection(bar, dc, R);
    Fill(dc, Shrunk(R, 1), AState == 2 ? bar->GetDownSelectedItemBrush() : bar->GetSelectedItemBrush());
  } else {
    Fill(dc, R, ToolbarBrushFor(bar));
  }
}

void TdxBarFlatPainter::ButtonDrawDropDownFace(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  // The base paints the face first so that the frame below lies on top of it.
  TdxBarPainter::ButtonDrawDropDownFace(ADrawParams, R);
  // An item opened outside menus gets no frame here; its look comes from the link that
  // ItemDrawGlyphFrame draws.
  if (!ADrawParams || (ADrawParams->DroppedDown && !InMenu(ADrawParams))) return;
  TRect r = R;
  if (!InMenu(ADrawParams)) r.Offset(-1, 0);
  FlatDrawEditFrame(ADrawParams, r, ADrawParams->DrawSelected, ParamsDown(ADrawParams), InMenu(ADrawParams));
}

// Selected: one pixel wider, in the selection frame; else a frame and the left
// column in the control's brush (the window's background when disabled).
void TdxBarFlatPainter::ComboDrawPlainButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  if (!dc || !bar || R.IsEmpty()) return;
  TRect r = R;
  if (ADrawParams->DrawSelected) {
    // For a button spanning 50 to 62 the frame starts at 49, so the inside filled at the end
    // starts at 50, the button's own left edge.
    r.Left -= 1;
    ItemFrameSelection(bar, dc, r);
  } else {
    HBRUSH edge = ADrawParams->Enabled ? ItemBrushFor(ADrawParams) : bar->GetBackgroundBrush();
    Frame(dc, r, edge);
    Fill(dc, TRect(r.Left + 1, r.Top + 1, std::min(r.Right, r.Left + 2), r.Bottom - 1), edge);
  }
  Fill(dc, Shrunk(r, 1), ButtonBrushFor(ADrawParams));
}

// The ring of a static item's border in the flat border brush; R becomes the inside.
void TdxBarFlatPainter::StaticDrawBorder(TdxBarStaticLikeControlDrawParams* ADrawParams, TRect& R) {
  HDC dc = ParamsDC(ADrawParams);
  // Null parameters are read as having no border, and the next line then leaves without touching
  // R.
  const int32_t style = ADrawParams ? ADrawParams->BorderStyle : sbsNone;
  if (!dc || style == sbsNone || style > sbsBump || R.IsEmpty()) return;
  const int32_t m = StaticBorderMargins(style);
  TRect inside = Shrunk(R, m);
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  // Excluding the inside leaves just the ring for the single fill below. A margin of 2 in a
  // rectangle 100 wide keeps pixels 2 to 97 untouched. If no inside remains, the whole rectangle
  // takes the border colour.
  if (!inside.IsEmpty()) ExcludeClipRect(dc, inside.Left, inside.Top, inside.Right, inside.Bottom);
  Fill(dc, R, FlatStaticBorderBrush());
  // The caller may get an empty rectangle back when the item is smaller than its border.
  R = inside;
}

// ---------------------------------------------------------------- bars

// The base strips, then a 1-pixel COLOR_BTNSHADOW line: the top row (or left
// column) of what lies between them.
void TdxBarFlatPainter::BarDrawSeparator(TCustomdxBarControl* ABarControl, HDC DC, TRect R, HBRUSH ABrush,
                                         bool AHorizontal) {
  if (!DC || R.IsEmpty()) return;
  const int32_t indent = BarSeparatorIndent();
  // Without a brush the strip shows the bar's own background; with neither brush nor bar it stays
  // as it is.
  auto strip = [&](const TRect& AStrip) {
    if (AStrip.IsEmpty()) return;
    if (ABrush)
      FillRect(DC, &AStrip, ABrush);
    else if (ABarControl)
      ABarControl->DrawBackground(DC, AStrip, false, clNone, ABarControl->GetBackgroundBrush());
  };
  TRect line = R;
  if (AHorizontal) {
    strip(TRect(R.Left, R.Top, R.Right, std::min(R.Bottom, R.Top + indent)));
    strip(TRect(R.Left, std::max(R.Top, R.Bottom - indent), R.Right, R.Bottom));
    line.Top = R.Top + indent;
    // For rows 10 to 14 the strips cover 10 to 11 and 13 to 14, and the line is row 12. In a
    // rectangle of only four rows the strips meet, the line comes out empty and Fill skips it.
    line.Bottom = std::min(R.Bottom - indent, line.Top + 1);
  } else {
    strip(TRect(R.Left, R.Top, std::min(R.Right, R.Left + indent), R.Bottom));
    strip(TRect(std::max(R.Left, R.Right - indent), R.Top, R.Right, R.Bottom));
    line.Left = R.Left + indent;
    line.Right = std::min(R.Right - indent, line.Left + 1);
  }
  Fill(DC, line, SysColorBrushValue(COLOR_BTNSHADOW));
}

// The face by state, then a cross: two parallel 1-pixel lines per diagonal
// in a square made from the rectangle less 3 across and 4 down.
void TdxBarFlatPainter::BarDrawCaptionCloseButton(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  // The cross takes its height from its width alone, so in a low, wide rectangle this clip is what
  // holds it inside R.
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  BarDrawNonClient(ABarControl, DC, R, AState);
  TRect c = R;
  c.Inflate(-3, -4);
  // The width is made even before the height and the step count are derived from it. A button 14
  // wide leaves 8 here, hence 7 steps.
  if (c.Width() % 2 != 0) --c.Right;
  c.Bottom = c.Top + c.Width() - 1;
  // Leaving before the brush is created means there is nothing to free on this path.
  if (c.Width() < 2) return;
  const int32_t n = c.Width() - 1;
  HBRUSH brush = CreateSolidBrush(COLORREF(ColorToRGB(BarMarkArrowColorOf(AState))));
  // Each step paints two neighbouring pixels per diagonal, so 7 steps fill 8 columns, exactly the
  // width of the square.
  for (int32_t i = 0; i < n; ++i)
    for (int32_t dx : {0, 1}) {
      const TRect down(c.Left + i + dx, c.Top + i, c.Left + i + dx + 1, c.Top + i + 1);
      const TRect up(c.Left + i + dx, c.Bottom - i, c.Left + i + dx + 1, c.Bottom - i + 1);
      FillRect(DC, &down, brush);
      FillRect(DC, &up, brush);
    }
  DeleteObject(brush);
}

// A COLOR_BTNFACE ring with rounded corners, then the striped grip.
void TdxBarFlatPainter::BarDrawDockedBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  HBRUSH face = SysColorBrushValue(COLOR_BTNFACE);
  Frame(DC, R, face);
  TRect r = Shrunk(R, 1);
  if (r.IsEmpty()) return;
  // Filling the four corner pixels just inside the ring is what makes the corners look rounded.
  for (const TPoint& p : {TPoint{r.Left, r.Top}, TPoint{r.Right - 1, r.Top}, TPoint{r.Left, r.Bottom - 1},
                          TPoint{r.Right - 1, r.Bottom - 1}})
    Fill(DC, TRect(p.X, p.Y, p.X + 1, p.Y + 1), face);
  // The rectangle is now two pixels in from the bar's edge, the 2 that BarGripAreaSize counts.
  // Bars that cannot be moved get no grip.
  r.Inflate(-1, -1);
  if (r.IsEmpty() || !ABarControl->CanMove()) return;
  const TdxBarDockingStyle side = ABarControl->DockingStyle();
  const bool vertical = side == dsLeft || side == dsRight;
  const int32_t indent = BarGripIndent(ABarControl), width = BarGripWidth();
  TRect grip;
  if (vertical)
    grip = TRect(r.Left + 3, r.Top + indent, r.Right - 3, r.Top + indent + width);
  else
    grip = TRect(r.Left + indent, r.Top + 3, r.Left + indent + width, r.Bottom - 3);
  // On a very small bar the computed grip can reach past the inside, so it is cut back to it.
  IntersectRect(grip, grip, r);
  if (grip.IsEmpty()) return;
  HBRUSH barBrush = ToolbarBrushFor(ABarControl);
  // Horizontal bars stack horizontal lines down the grip, vertical bars vertical lines across it.
  const int32_t count = vertical ? grip.Width() : grip.Height();
  for (int32_t i = 0; i < count; ++i) {
    const TRect line = vertical ? TRect(grip.Left + i, grip.Top, grip.Left + i + 1, grip.Bottom)
                                : TRect(grip.Left, grip.Top + i, grip.Right, grip.Top + i + 1);
    // Even lines are shadow and odd lines the bar's colour, so the first stripe is always a shadow
    // one.
    Fill(DC, line, i % 2 == 0 ? SysColorBrushValue(COLOR_BTNSHADOW) : barBrush);
  }
}

// The flat border brush, a COLOR_BTNHIGHLIGHT ring inside it, then rings in
// the bar brush down to the frame width.
void TdxBarFlatPainter::BarDrawFloatingBorder(TdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  Frame(DC, R, FlatBrushOf(ManagerOf(ABarControl), fbBorder, COLOR_BTNSHADOW));
  TRect r = Shrunk(R, 1);
  Frame(DC, r, SysColorBrushValue(COLOR_BTNHIGHLIGHT));
  HBRUSH brush = ToolbarBrushFor(ABarControl);
  // Counting starts at 2 because the border and highlight rings are already drawn; a frame of 4
  // gets two more. The larger of the two frame sizes is used on all sides, and the loop stops
  // early once nothing is left inside.
  for (int32_t i = 2; i < std::max(FrameWidth(), FrameHeight()) && !r.IsEmpty(); ++i) {
    r.Inflate(-1, -1);
    Frame(DC, r, brush);
  }
}

void TdxBarFlatPainter::BarDrawCaptionMark(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AMarkState) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  if (ABarControl->HasCloseButton()) {
    TdxBarManager* m = ABarControl->GetBarManager();
    // The extra column is at R.Right, just past the mark. In this class BarCaptionBackColor
    // ignores its argument, so active and inactive managers give the same colour.
    FillColor(DC, TRect(R.Right, R.Top, R.Right + 1, R.Bottom), BarCaptionBackColor(m && m->IsActive()));
  }
  if (AMarkState == 2)
    FlatDrawBarFrame(ABarControl, DC, R);
  else
    BarDrawNonClient(ABarControl, DC, R, AMarkState);
  // The base is called last, so whatever it draws lies over the background chosen above.
  TdxBarPainter::BarDrawCaptionMark(ABarControl, DC, R, AMarkState);
}

// The system caption glyph, flat, over the button's face by state.
void TdxBarFlatPainter::BarPaintMDIButton(TdxBarControl* ABarControl, HDC DC, const TRect& R, int32_t AButton,
                                          int32_t AState) {
  // Callers number the buttons minimize, restore, close.
  static constexpr UINT kKinds[] = {DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE};
  // The range test on AButton also protects the index into kKinds.
  if (!ABarControl || !DC || R.IsEmpty() || AButton < 0 || AButton > 2) return;
  // States 2 to 4 are selected, down and both together. Other values show the bar's background,
  // and state 1 additionally draws the glyph as inactive further down.
  if (AState >= 2 && AState <= 4) {
    HBRUSH brush = AState == 2   ? ABarControl->GetSelectedItemBrush()
                   : AState == 3 ? ABarControl->GetDownItemBrush()
                                 : ABarControl->GetDownSelectedItemBrush();
    // The fill covers the edge pixels as well, so the frame must follow it.
    Fill(DC, R, brush);
    ItemFrameSelection(ABarControl, DC, R);
  } else {
    ABarControl->DrawBackground(DC, R, false, clNone, ABarControl->GetBackgroundBrush());
  }
  const TRect glyph = Shrunk(R, 1);
  if (glyph.IsEmpty()) return;
  // Off screen, with the frame control's own border outside the bitmap; its
  // face colour is then left out, so the glyph lies over the state's face.
  const int32_t w = glyph.Width(), h = glyph.Height();
  HDC memory = CreateCompatibleDC(DC);
  HBITMAP bitmap = CreateCompatibleBitmap(DC, w, h);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  TRect frame(-1, -1, w + 1, h + 1);
  DrawFrameControl(memory, &frame, DFC_CAPTION, kKinds[AButton] | DFCS_FLAT | (AState == 1 ? DFCS_INACTIVE : 0));
  // Pixels of exactly the COLOR_BTNFACE colour are skipped. The key has to match the face colour
  // DrawFrameControl paints with, or a solid box would cover the state's face.
  TransparentBlt(DC, glyph.Left, glyph.Top, w, h, memory, 0, 0, w, h, GetSysColor(COLOR_BTNFACE));
  // The bitmap must leave the memory DC before it can be deleted, so the old one is put back
  // first.
  SelectObject(memory, previous);
  DeleteObject(bitmap);
  DeleteDC(memory);
}

// ---------------------------------------------------------------- quick customization

int32_t TdxBarFlatPainter::QuickCustButtonRect(TRect& R) {
  // The returned value is the base's and is not changed by the inset; only the rectangle becomes
  // smaller.
  const int32_t right = TdxBarPainter::QuickCustButtonRect(R);
  R.Inflate(-1, -1);
  return right;
}

void TdxBarFlatPainter::QuickCustDrawButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, bool AChecked) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  if (!dc || !bar || R.IsEmpty()) return;
  if (!AChecked) {
    // The ring lies one pixel outside R. When R comes from QuickCustButtonRect, that is the pixel
    // its inset left free.
    Frame(dc, Shrunk(R, -1), ToolbarBrushFor(bar));
    return;
  }
  ItemFrameSelection(bar, dc, R);
  Fill(dc, TRect(R.Right, R.Top, R.Right + 2, R.Bottom), bar->GetSelectedItemBrush());
}

// ---------------------------------------------------------------- sub-menus

// A frame in the flat border brush and the owner's link; detachable menus
// get COLOR_WINDOW lines round the detach area and the band.
void TdxBarFlatPainter::SubMenuDrawBorder(TdxBarSubMenuControl* ASubMenu, HDC DC, const TRect& R) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  Frame(DC, R, FlatBrushOf(ManagerOf(ASubMenu), fbBorder, COLOR_BTNSHADOW));
  // This follows the frame so that the link to the owner covers the border where the two meet.
  BarDrawOwnerFrame(ASubMenu, DC);
  if (!ASubMenu->IsDetachable()) return;
  TRect area = Shrunk(R, 1);
  // A detach caption of 7 gives 8 from SubMenuDetachCaptionSize and an area of 9 rows. Taking off
  // the window-coloured line at top and bottom leaves 7 rows for the band, the caption height
  // again.
  area.Bottom = std::min(area.Bottom, area.Top + SubMenuDetachCaptionSize(ASubMenu->GetDetachCaptionHeight()) + 1);
  Frame(DC, area, SysColorBrushValue(COLOR_WINDOW));
  TRect band = Shrunk(area, 1);
  SubMenuDrawDetachBand(ASubMenu, DC, band, ASubMenu->IsDetachBandHot());
}

void TdxBarFlatPainter::SubMenuDrawClientEdge(TdxBarSubMenuControl* ASubMenu, HDC DC, TRect& R, HBRUSH ABrush) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  Frame(DC, R, ASubMenu->GetBackgroundBrush());
  // A single column just inside the left edge takes the caller's brush; the rest of the inside is
  // not painted. R is passed by reference but comes back unchanged.
  Fill(DC, TRect(R.Left + 1, R.Top + 1, std::min(R.Right, R.Left + 2), R.Bottom - 1), ABrush);
}

void TdxBarFlatPainter::SubMenuDrawDetachBand(TdxBarSubMenuControl* ASubMenu, HDC DC, const TRect& R, bool AHot) {
  if (!ASubMenu || !DC || R.IsEmpty()) return;
  if (AHot) {
    ItemFrameSelection(ASubMenu, DC, R);
    Fill(DC, Shrunk(R, 1), ASubMenu->GetSelectedItemBrush());
  } else {
    Fill(DC, R, FlatItemBrush(ASubMenu));
  }
  // Every other row of a 33-pixel grip, centred, a pixel in from top and bottom.
  const int32_t left = R.Left + (R.Width() - 33) / 2;
  // A band 100 wide puts the grip at 33 to 65. In one only 20 wide the computed start is negative,
  // so the grip is cut to the band's full width.
  const TRect grip(std::max(R.Left, left), R.Top + 1, std::min(R.Right, left + 33), R.Bottom - 1);
  HBRUSH stripe = SysColorBrushValue(AHot ? COLOR_BTNTEXT : COLOR_BTNSHADOW);
  // In a band of 7 rows the stripes fall on rows 1, 3 and 5, leaving equal space above and below.
  for (int32_t y = grip.Top; y < grip.Bottom; y += 2) Fill(DC, TRect(grip.Left, y, grip.Right, y + 1), stripe);
}

void TdxBarFlatPainter::SubMenuDrawSeparatorItem(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  auto* menu = dynamic_cast<TdxBarSubMenuControl*>(bar);
  // The cast gives null for a missing bar as well as for one that is not a sub-menu, so this test
  // covers both.
  if (!dc || !menu || R.IsEmpty()) return;
  const int32_t glyphArea = menu->GetGlyphAreaWidth();
  const TRect column(R.Left, R.Top, std::min(R.Right, R.Left + glyphArea), R.Bottom);
  const TRect rest(column.Right, R.Top, R.Right, R.Bottom);
  // Entries that are not recent get explicit brushes for both parts, but only while plain
  // separators are off; otherwise both brushes are null.
  const bool nonRecent = menu->IsNonRecentItemControl(ADrawParams->BarItemControl()) && !SubMenuPlainSeparators();
  ItemFillOrParentBackground(ADrawParams, column, nonRecent ? FlatItemBrush(menu) : nullptr);
  ItemFillOrParentBackground(ADrawParams, rest, nonRecent ? menu->ItemBrush() : nullptr);
  // The line would end a pixel past the entry; it stops at the entry's edge.
  const int32_t middle = R.Top + R.Height() / 2;
  // In an entry of 5 rows the line is row 2, the middle one. When the indent passes the right edge
  // the rectangle is empty and SubMenuDrawSeparator draws nothing.
  SubMenuDrawSeparator(dc, TRect(column.Right + SubMenuGroupIndent(), middle, R.Right, middle + 1));
}

void TdxBarFlatPainter::SubMenuDrawSeparator(HDC DC, const TRect& R) {
  if (!DC || R.IsEmpty()) return;
  // Only the top row is painted, however tall the rectangle is. The colour comes from
  // FlatSeparatorColor, the one place to change it.
  FillColor(DC, TRect(R.Left, R.Top, R.Right, R.Top + 1), FlatSeparatorColor());
}

// ---------------------------------------------------------------- the flat family's own slots

void TdxBarFlatPainter::FlatDrawEditFrame(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, bool ASelected,
                                          bool ADown, bool AInMenu) {
  HDC dc = ParamsDC(ADrawParams);
  TCustomdxBarControl* bar = ParamsBar(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  // Selection and the down state win over the menu test. An idle item outside menus still has its
  // outline painted, in the toolbar colour, which covers a selection frame left from an earlier
  // paint.
  if (ASelected || ADown)
    ItemFrameSelection(bar, dc, R);
  else if (AInMenu)
    Frame(dc, R, SysColorBrushValue(COLOR_BTNSHADOW));
  else
    Frame(dc, R, bar ? ToolbarBrushFor(bar) : ToolbarBrush());
}

// Unlike ToolbarBrushFor, this takes the manager's face brush for main menu and borderless bottom
// bars too.
HBRUSH TdxBarFlatPainter::FlatItemBrush(TCustomdxBarControl* ABarControl) {
  return FlatBrushOf(ManagerOf(ABarControl), fbFace, COLOR_BTNFACE);
}

HBRUSH TdxBarFlatPainter::FlatStaticBorderBrush() { return SysColorBrushValue(COLOR_BTNSHADOW); }

// The open child's link first, kept out of the fill of the inside.
void TdxBarFlatPainter::FlatDrawBarFrame(TCustomdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC || R.IsEmpty()) return;
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
  // The child may be null. The link is then empty, nothing is excluded and the whole inside is
  // filled.
  TCustomdxBarControl* child = ABarControl->ChildBar();
  // This must run before the exclusion below, which would otherwise clip the link away.
  FlatDrawBarShadow(ABarControl, child, DC);
  const TRect link = OwnerLinkRect(ABarControl, child);
  if (!link.IsEmpty()) ExcludeClipRect(DC, link.Left, link.Top, link.Right, link.Bottom);
  // The outermost pixel of R is not filled here; only the link can paint on it.
  Fill(DC, Shrunk(R, 1), ABarControl->GetOwnerBrush());
}

void TdxBarFlatPainter::FlatDrawBarShadow(TCustomdxBarControl* AOwnerBar, TCustomdxBarControl* AChild, HDC DC) {
  if (!DC) return;
  // The rectangle is in the owner's coordinates, so DC has to be the owner's.
  const TRect link = OwnerLinkRect(AOwnerBar, AChild);
  // OwnerLinkRect can return a real rectangle in screen coordinates for a null owner, so testing
  // for an empty link is not enough.
  if (link.IsEmpty() || !AOwnerBar) return;
  FlatDrawOwnerLink(AOwnerBar, DC, link);
}

void TdxBarFlatPainter::FlatDrawOwnerFrame(TCustomdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!DC) return;
  // A null bar is allowed here, unlike in FlatDrawOwnerLink, because the brush is looked up
  // through ManagerOf.
  Frame(DC, R, FlatBrushOf(ManagerOf(ABarControl), fbBorder, COLOR_BTNSHADOW));
}

void TdxBarFlatPainter::FlatDrawOwnerLink(TCustomdxBarControl* ABarControl, HDC DC, const TRect& R) {
  if (!ABarControl || !DC) return;
  Fill(DC, R, ABarControl->GetOwnerBrush());
}

TColor TdxBarFlatPainter::FlatSeparatorColor() { return clBtnShadow; }

// ---------------------------------------------------------------- edits, dates and spins

// The base layout; the up button then reaches one pixel lower, so the two
// buttons share the pixel row between them.
void TdxBarFlatPainter::SpinCalcParts(TdxBarCustomEditControl* AControl, const TRect& AItemRect,
                                      TdxBarSpinParts& AParts) {
  TdxBarPainter::SpinCalcParts(AControl, AItemRect, AParts);
  // An up button in rows 0 to 9 above a down button in rows 10 to 19 grows to include row 10. An
  // empty up button stays empty, and the second test keeps it from growing past the bottom of the
  // down button.
  if (!AParts.Up.IsEmpty() && AParts.Up.Bottom < AParts.Down.Bottom) ++AParts.Up.Bottom;
}

bool TdxBarFlatPainter::EditActiveInMenu(bool AInMenu, bool ASelected, bool, bool ANonRecent) {
  // Outside menus the answer is always false; the unnamed third argument plays no part.
  return AInMenu && (ASelected || ANonRecent);
}

int32_t TdxBarFlatPainter::EditIndent(TCustomdxBarControl*) { return 6; }
TRect TdxBarFlatPainter::EditTextOffset(TCustomdxBarControl*, int32_t) { return TRect(7, 0, 0, 0); }

// A shadow frame, a face frame inside it, then the caption, one pixel lower
// and to the right while pressed.
void TdxBarFlatPainter::DateDrawButton(HDC DC, const TRect& R, const std::string& ACaption, bool APressed) {
  if (!DC || R.IsEmpty()) return;
  Frame(DC, R, SysColorBrushValue(COLOR_BTNSHADOW));
  const TRect inner = Shrunk(R, 1);
  if (inner.IsEmpty()) return;
  Frame(DC, inner, SysColorBrushValue(COLOR_BTNFACE));
  const TRect text = Shrunk(inner, 1);
  if (text.IsEmpty()) return;
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  // The pressed caption moves one pixel right and down, and a long one can be wider than the
  // button. The clip keeps both off the two frames.
  IntersectClipRect(DC, text.Left, text.Top, text.Right, text.Bottom);
  DrawCenteredText(DC, ACaption, text, APressed ? TPoint(1, 1) : TPoint(0, 0), false);
}
