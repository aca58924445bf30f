// The base bar painter: its metrics, margins, colours and brushes, the mark
// glyphs, the drop-down part and the small drawing the other operations build
// on. Operations that draw whole windows, menus or edit-like items with the
// windows' own state draw nothing here until those windows offer that state;
// the item controls' drawing lives in dxBarPainterItems.cpp.
#include "ui/bars/painters/dxBarPainters.h"

#include <cmath>
#include <functional>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/stdctrlspaint.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/windows/dxBarApplicationMenu.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/windows/dxBarDropDownFrame.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/windows/dxBarHintViewInfo.h"
#include "ui/bars/windows/dxBarSubMenuControl.h"
#include "ui/lookandfeel/cxGraphics.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

// Windows lets FillRect take a system colour index plus one in place of a brush handle. The added
// one keeps index 0 from turning into a null handle. No GDI object is created, so the result has
// no owner and needs no DeleteObject.
win::HBRUSH SysColorBrushValue(int32_t AIndex) { return reinterpret_cast<win::HBRUSH>(uintptr_t(AIndex + 1)); }

namespace {

// A filled triangle row by row: ARow(0) .. ARow(ACount - 1) in a solid brush
// of AColor, which gives exact pixels without an outline pen.
void FillRows(win::HDC DC, TColor AColor, int32_t ACount, const std::function<TRect(int32_t)>& ARow) {
  // ColorToRGB comes first because AColor may be a system colour constant such as clBtnText, which
  // CreateSolidBrush can't take as a COLORREF. One brush serves all the rows.
  win::HBRUSH brush = win::CreateSolidBrush(win::COLORREF(ColorToRGB(AColor)));
  for (int32_t k = 0; k < ACount; ++k) {
    const TRect r = ARow(k);
    win::FillRect(DC, &r, brush);
  }
  // The brush was passed to FillRect but not selected into DC, so it can be deleted without
  // putting an earlier object back.
  win::DeleteObject(brush);
}

// Pascal's div 2 rounded up, for either sign.
int32_t HalfUp(int32_t A) { return A >= 0 ? (A + 1) / 2 : A / 2; }

}  // namespace

// ---------------------------------------------------------------- general

void TdxBarPainter::BarPaintOwnFrame(TCustomdxBarControl*, win::HDC) {}

// The result is the caption strip inside the frame, not the whole client area, because Bottom is
// set again after the inset. With a 4 pixel frame and a small caption of 20, a window (0, 0, 200,
// 100) gives (4, 4, 196, 24).
TRect TdxBarPainter::FloatingBarClientRect(const TRect& AWindowRect) {
  TRect r = AWindowRect;
  r.Inflate(-FrameWidth(), -FrameHeight());
  r.Bottom = r.Top + SmallCaptionHeight();
  return r;
}

bool TdxBarPainter::PaintsOwnFrames() { return false; }
bool TdxBarPainter::NeedsDoubleBuffer() { return false; }
bool TdxBarPainter::AllowsLargeIcons() { return true; }
bool TdxBarPainter::HasExtendedInterface() { return false; }

// The look-and-feel goes to the manager as the argument of its AssignLookAndFeelTo call. If either
// pointer is null, nothing happens.
void TdxBarPainter::ApplyLookAndFeel(TdxBarManager* AManager, TcxLookAndFeel* ALookAndFeel) {
  if (AManager && ALookAndFeel) AManager->AssignLookAndFeelTo(ALookAndFeel);
}

// ---------------------------------------------------------------- items: answers

void TdxBarPainter::ItemDrawGlyphFrame(TdxBarItemControlDrawParams*, const TRect&) {}
void TdxBarPainter::ItemDrawCheckAt(TdxBarItemControlDrawParams*, const TRect&, int32_t) {}
void TdxBarPainter::ItemFrameSelection(TCustomdxBarControl*, win::HDC, const TRect&) {}

// Selection alone does not change the colour: a selected flat item keeps the button text colour,
// and highlight text needs both flags.
TColor TdxBarPainter::ItemTextColor(bool ASelected, bool ANonFlat) {
  return ASelected && ANonFlat ? clHighlightText : clBtnText;
}

// A selected or flat item gets the same grey in both outputs, so the light and dark colours can't
// form a relief. An unselected item that is not flat gets the highlight and shadow pair of
// embossed text.
void TdxBarPainter::ItemDisabledTextColors(bool ASelected, bool AFlat, TColor& ALightColor, TColor& ADarkColor) {
  if (ASelected || AFlat) {
    ALightColor = clGrayText;
    ADarkColor = clGrayText;
  } else {
    ALightColor = clBtnHighlight;
    ADarkColor = clBtnShadow;
  }
}

TColor TdxBarPainter::ItemCaptionTextColor(bool ASelected, bool ANonFlat) { return ItemTextColor(ASelected, ANonFlat); }

// No painter here uses item style colours, and items carry no style.
TColor TdxBarPainter::ItemStyleTextColor(TdxBarItemControl*) { return clDefault; }

// A null control, or a control without a manager, answers false instead of being dereferenced.
bool TdxBarPainter::UseFadedImages(TCustomdxBarControl* ABarControl) {
  TdxBarManager* m = ABarControl ? ABarControl->GetBarManager() : nullptr;
  return m && m->MakeDisabledImagesFaded();
}

bool TdxBarPainter::IsStandardStyle() { return false; }
bool TdxBarPainter::SubMenuPlainSeparators() { return false; }
bool TdxBarPainter::KeepsPressedContentInPlace(TdxBarItemControl*) { return false; }
bool TdxBarPainter::UsesItemStyleColors() { return false; }
TRect TdxBarPainter::ItemCaptionMargins() { return TRect(4, 0, 0, 0); }

int32_t TdxBarPainter::AdjustDrawParams(int32_t AValue) { return AValue; }

void TdxBarPainter::FillRectByColorOn(TcxCanvas* ACanvas, const TRect& R, TColor AColor) {
  ACanvas->FillRect(R, AColor);
}

// A disabled arrow is drawn twice: a highlight copy one pixel right and down, then the shadow
// arrow at R. The order matters, since the highlight drawn last would cover part of the shadow
// arrow. An enabled arrow takes just the second pass.
void TdxBarPainter::DrawEmbossedArrow(win::HDC DC, const TRect& R, int32_t ADirection, bool AEnabled) {
  if (!AEnabled) {
    TRect light = R;
    light.Offset(1, 1);
    DrawItemArrowFitted(DC, light, ADirection, clBtnHighlight, true, true, false);
  }
  DrawItemArrowFitted(DC, R, ADirection, AEnabled ? clBtnText : clBtnShadow, true, true, false);
}

void TdxBarPainter::DrawCenteredText(win::HDC DC, const std::string& AText, TRect R, TPoint AOffset,
                                     bool ATransparent) {
  // R is passed by value, so the shift does not reach the caller's rectangle.
  R.Offset(AOffset.X, AOffset.Y);
  // The text colour, background colour and background mode are kept as they are replaced and put
  // back at the end, so the DC returns to its caller unchanged. The background colour shows only
  // in opaque mode.
  const win::COLORREF text = win::SetTextColor(DC, win::GetSysColor(win::COLOR_BTNTEXT));
  const win::COLORREF back = win::SetBkColor(DC, win::GetSysColor(win::COLOR_BTNFACE));
  const int mode = win::SetBkMode(DC, ATransparent ? win::TRANSPARENT : win::OPAQUE);
  // DT_VCENTER works only together with DT_SINGLELINE, so dropping the latter would move the text
  // to the top of R. The length -1 asks for the whole string.
  win::DrawText(DC, AText, -1, &R, win::DT_CENTER | win::DT_VCENTER | win::DT_SINGLELINE);
  win::SetBkMode(DC, mode);
  win::SetBkColor(DC, back);
  win::SetTextColor(DC, text);
}

// "Wg" has both a tall letter and a descender, so its height stands for a full text line. A line
// of 13 pixels gives 6 here and 19 in CaptionHeightOf.
int32_t TdxBarPainter::HalfFontHeight(TcxCanvas* ACanvas) { return ACanvas->MeasureTextHeight("Wg") / 2; }
int32_t TdxBarPainter::CaptionHeightOf(TcxCanvas* ACanvas) { return ACanvas->MeasureTextHeight("Wg") + 6; }
int32_t TdxBarPainter::PopupBorderWidth() { return 2; }
void TdxBarPainter::ItemBeforePaint(TdxBarItemControlDrawParams*) {}

// R is both input and output. DrawEdge is called without BF_ADJUST and leaves R alone, so the
// inset below is what hands the caller the area inside the one-pixel edge.
void TdxBarPainter::DrawLoweredFrame(win::HDC DC, TRect& R) {
  win::DrawEdge(DC, &R, win::BDR_SUNKENOUTER, win::BF_RECT);
  R.Inflate(-1, -1);
}

void TdxBarPainter::DrawButtonFace(TdxBarItemControlDrawParams*, const TRect&, int32_t) {}
TRect TdxBarPainter::CaptionOffsets() { return TRect(2, 2, 2, 3); }
int32_t TdxBarPainter::ItemGlyphDownShift() { return 0; }
int32_t TdxBarPainter::ItemGlyphPressedShift(bool) { return 0; }
bool TdxBarPainter::UsesFlatGlyphShadow() { return false; }
bool TdxBarPainter::IsFlatStyle() { return false; }
bool TdxBarPainter::IsFlatNotThemed() { return IsFlatStyle() && !IsHighContrastWhite(); }
bool TdxBarPainter::ItemReservedQuery() { return false; }
bool TdxBarPainter::UsesGlyphShadow() { return false; }
bool TdxBarPainter::ButtonClassicLook() { return true; }
int32_t TdxBarPainter::ItemGapWidth() { return 0; }

// In a menu the indent is one default item height plus one pixel, so a height of 22 gives 23.
// Outside menus there is none.
int32_t TdxBarPainter::ItemBandIndent(bool AMenuFashion, int32_t ADefaultItemHeight) {
  return AMenuFashion ? ADefaultItemHeight + 1 : 0;
}

// The width is doubled for large icons and then made odd, so that an arrow of odd width, such as
// the 5 pixels of ArrowSize, can sit exactly in the middle. A manager width of 11 gives 11 with
// small icons and 23 with large ones (22, then plus one). AManager must not be null.
int32_t TdxBarPainter::ButtonArrowWidthOf(TdxBarManager* AManager) {
  const int32_t w = AManager->ButtonArrowWidth() * (AManager->LargeIcons() ? 2 : 1);
  return w % 2 == 0 ? w + 1 : w;
}

int32_t TdxBarPainter::LargeButtonArrowWidthOf(TdxBarManager* AManager) { return AManager->LargeButtonArrowWidth(); }

TRect TdxBarPainter::ItemTextMargins() { return TRect(3, 0, 3, 0); }
bool TdxBarPainter::ButtonArrowFlat() { return IsFlatStyle(); }
bool TdxBarPainter::ButtonArrowFlat2() { return IsFlatStyle(); }
int32_t TdxBarPainter::ButtonBorderHeight() { return 6; }
int32_t TdxBarPainter::ButtonBorderWidth() { return 7; }
int32_t TdxBarPainter::ButtonHeightWithBorder(int32_t AHeight) { return AHeight + ButtonBorderHeight(); }
int32_t TdxBarPainter::ButtonWidthWithBorder(int32_t AWidth) { return AWidth + ButtonBorderWidth(); }

// Width and height grow by different amounts: a content size of 16 x 16 becomes 23 x 22 with the
// border sizes of 7 and 6.
TSize TdxBarPainter::ButtonSizeWithBorders(TSize ASize) {
  return TSize(ButtonWidthWithBorder(ASize.cx), ButtonHeightWithBorder(ASize.cy));
}

TSize TdxBarPainter::ArrowSize() { return TSize(5, 3); }
void TdxBarPainter::AdjustGlyphAreaWidth(TCustomdxBarControl*, int32_t&) {}
void TdxBarPainter::AdjustBackgroundOffset(TdxBarItemControlDrawParams*, TPoint&) {}
TColor TdxBarPainter::ButtonFrameColor() { return clBtnText; }
int32_t TdxBarPainter::DropDownArrowIndent() { return 1; }

// ---------------------------------------------------------------- hints

TPoint TdxBarPainter::HintPositionCalc(TCustomdxBarControl* ABarControl, const TRect&, int32_t AHeight,
                                       TPoint ACursorPos) {
  // Without a bar there is nothing to ask for a position, so the cursor position comes back
  // unchanged and the hint height has no influence.
  return ABarControl ? ABarControl->CalcHintWindowPosition(ACursorPos, AHeight) : ACursorPos;
}

TdxBarHintViewInfo* TdxBarPainter::CreateHintViewInfo(TdxBarManager* AManager, const std::string& AText,
                                                      const std::string& AShortCut) {
  // The zero initialisation gives the hint a defined position of (0, 0) should GetCursorPos fail.
  // The position is read when the hint is created and is in screen coordinates.
  win::POINT cursor{};
  win::GetCursorPos(&cursor);
  return new TdxBarHintViewInfo(AManager, AText, AShortCut, cursor);
}

// ---------------------------------------------------------------- bars, docks, marks

bool TdxBarPainter::BarIsNarrow(const TRect& R) { return R.Height() < 17; }

TColor TdxBarPainter::BarCaptionBackColor(bool AMainFormActive) {
  return AMainFormActive ? clActiveCaption : clInactiveCaption;
}

TColor TdxBarPainter::BarCaptionTextColor(bool) { return clCaptionText; }
TColor TdxBarPainter::BarMarkArrowColorOf(int32_t) { return clCaptionText; }

//   x0 ....... x0+6
//   #######        row 0
//    #####         row 1
//     ###          row 2
//      #           row 3
void TdxBarPainter::BarDrawMarkArrow(win::HDC DC, const TRect& R, int32_t AMarkState) {
  // The arrow is 7 pixels wide at its top row, and this centres it: a rectangle from 0 to 11 gives
  // x = 2, leaving two pixels free on either side.
  const int32_t x = (R.Left + R.Right - 7) / 2;
  // Centres the four rows and rounds an odd remainder downwards on the screen. From 0 to 11 the
  // sum is 7, so y = 4, with four rows free above and three below. HalfUp handles negative sums
  // separately because C++ division already rounds those towards zero, which is up.
  const int32_t y = HalfUp(R.Top + R.Bottom - 4);
  FillRows(DC, BarMarkArrowColorOf(AMarkState), 4,
           [&](int32_t k) { return TRect(x + k, y + k, x + 7 - k, y + k + 1); });
}

// Two polylines one pixel apart make the chevron two pixels thick; LineTo
// leaves out each end point.
void TdxBarPainter::BarDrawMarkChevron(win::HDC DC, int32_t X, bool AVertical, bool ANarrow, int32_t AClientWidth) {
  // AVertical decides what X means: it is the top of the chevron on a vertical bar and its left
  // edge on a horizontal one. The other coordinate is measured from the client area, through
  // AClientWidth or a fixed top row.
  win::HPEN pen = win::CreatePen(win::PS_SOLID, 1, win::GetSysColor(win::COLOR_BTNTEXT));
  win::HGDIOBJ previous = win::SelectObject(DC, pen);
  for (int32_t d = 0; d < 2; ++d) {
    if (AVertical) {
      // With w = 20 and y = 5 the lines set (12, 5), (13, 6), (14, 7), (15, 6) and (16, 5), a
      // chevron pointing down. The last target (17, 4) lies one step past the tip because LineTo
      // does not draw it.
      const int32_t w = AClientWidth, y = X + d;
      win::MoveToEx(DC, w - 8, y, nullptr);
      win::LineTo(DC, w - 6, y + 2);
      win::LineTo(DC, w - 3, y - 1);
    } else {
      // With x = 10 and t = 4 the lines set (10, 4), (11, 5), (12, 6), (11, 7) and (10, 8), a
      // chevron pointing right. A narrow bar starts one row higher, so the five rows fit its lower
      // height.
      const int32_t t = ANarrow ? 3 : 4, x = X + d;
      win::MoveToEx(DC, x, t, nullptr);
      win::LineTo(DC, x + 2, t + 2);
      win::LineTo(DC, x - 1, t + 5);
    }
  }
  // The pen is still selected at this point, and a selected pen can't be deleted. That is why the
  // object selected before it was kept.
  RestoreAndDeleteGdiObject(DC, previous);
}

void TdxBarPainter::BarDrawMarkBackground(TdxBarControl*, win::HDC, const TRect&, int32_t) {}

void TdxBarPainter::BarDrawMark(win::HDC DC, const TRect& AMarkRect, bool AVertical, bool AHidesItems,
                                int32_t AClientWidth) {
  const bool narrow = BarIsNarrow(AMarkRect);
  if (BarShowsMark()) {
    // BarMarkElementColor returns a COLOR_ index, not a colour. The high byte 0xFF marks a TColor
    // as a system colour, so COLOR_BTNTEXT (18) becomes 0xFF000012, which is clBtnText and which
    // ColorToRGB in FillRows can resolve.
    const TColor color = TColor(0xFF000000u | uint32_t(BarMarkElementColor()));
    if (AVertical) {
      // Points right: columns of 5, 3 and 1 pixels.
      const int32_t x = AMarkRect.Left + 5, y = AMarkRect.Top + 3;
      // For a mark at (0, 0) the columns are x = 5 over rows 3 to 7, x = 6 over rows 4 to 6, and x
      // = 7 at row 5 alone.
      FillRows(DC, color, 3, [&](int32_t k) { return TRect(x + k, y + k, x + k + 1, y + 5 - k); });
    } else {
      // Points down, with rows of 5, 3 and 1 pixels. It hangs from the bottom of the mark: with
      // Bottom = 26 the rows are 19 to 21, while a narrow bar moves the triangle one row lower.
      const int32_t x = AMarkRect.Left + 3, y = AMarkRect.Bottom - 7 + (narrow ? 1 : 0);
      FillRows(DC, color, 3, [&](int32_t k) { return TRect(x + k, y + k, x + 5 - k, y + k + 1); });
    }
  }
  // This test does not depend on BarShowsMark, so a bar without the triangle still shows that it
  // hides items.
  if (AHidesItems) {
    const int32_t lead = AVertical ? AMarkRect.Top : AMarkRect.Left;
    // The two chevrons stand 4 pixels apart. On a horizontal bar each covers 4 columns, its 3
    // columns plus one for the second polyline, so they take columns 2 to 5 and 6 to 9 and meet
    // without overlapping inside the 11 pixels of BarMarkSize.
    BarDrawMarkChevron(DC, lead + 2, AVertical, narrow, AClientWidth);
    BarDrawMarkChevron(DC, lead + 6, AVertical, narrow, AClientWidth);
  }
}

int32_t TdxBarPainter::FloatingCaptionTextOffset(const TRect& AMarkButtonRect) { return AMarkButtonRect.Right + 3; }
int32_t TdxBarPainter::BarMarkElementColor() { return win::COLOR_BTNTEXT; }

int32_t TdxBarPainter::ToolbarsAutoAlignOffset() { return 0; }
int32_t TdxBarPainter::BarItemIndent(TCustomdxBarControl*) { return 0; }

// A nonzero AItemSize selects 40 pixels times the scale factor, for example 50 at a factor of
// 1.25. For zero, ADefaultItemHeight is returned as passed, without applying the factor.
int32_t TdxBarPainter::BarRowHeightByFont(int32_t AItemSize, double AScaleFactor, int32_t ADefaultItemHeight) {
  // Round half to even, as the window's other scaled sizes are rounded.
  return AItemSize != 0 ? int32_t(std::nearbyint(40 * AScaleFactor)) : ADefaultItemHeight;
}

int32_t TdxBarPainter::BarGripIndent(TdxBarControl*) { return 0; }
int32_t TdxBarPainter::FrameWidth() { return win::GetSystemMetrics(win::SM_CXFRAME); }
int32_t TdxBarPainter::FrameHeight() { return win::GetSystemMetrics(win::SM_CYFRAME); }
int32_t TdxBarPainter::BarNoGripIndent(TdxBarControl*) { return 0; }
int32_t TdxBarPainter::BarGripAreaSize(TdxBarControl*) { return 0; }
int32_t TdxBarPainter::BarGripWidth() { return 3; }

void TdxBarPainter::DockFillBackground(TdxDockControl*, win::HDC DC, const TRect& ADest, const TRect& ASource,
                                       TBitmap* ABitmap, TColor AColor) {
  // A dock falls back on a colour, so the brush argument is null. The sub-menu fills do the
  // reverse and pass clNone with a brush.
  FillRectWithBitmapOrColor(DC, ADest, ASource, ABitmap, AColor, nullptr);
}

bool TdxBarPainter::HasNativeBackground() { return false; }
bool TdxBarPainter::BarChildShadows() { return false; }
bool TdxBarPainter::BarHasShadow(TCustomdxBarControl* ABarControl) {
  // A missing bar counts as undocked, so the answer then depends on ButtonArrowFlat alone.
  return ButtonArrowFlat() && !(ABarControl && ABarControl->DockControl());
}
// Beyond having a shadow of its own, the bar must have either no parent bar or a docked one. A bar
// opened from an undocked parent answers false.
bool TdxBarPainter::BarShadowJoinsOwner(TCustomdxBarControl* ABarControl) {
  TCustomdxBarControl* parent = ABarControl ? ABarControl->GetParentBarControl() : nullptr;
  return BarHasShadow(ABarControl) && (!parent || parent->DockControl());
}
// The manager keeps no owner brush of its own: owners are drawn in the toolbar brush.
win::HBRUSH TdxBarPainter::BarOwnerBrush(TdxBarManager*) { return ToolbarBrush(); }
int32_t TdxBarPainter::DockRowSpacing() { return 0; }

win::HBRUSH TdxBarPainter::ToolbarBrush() { return SysColorBrushValue(win::COLOR_BTNFACE); }
win::HBRUSH TdxBarPainter::ToolbarBrushFor(TCustomdxBarControl*) { return ToolbarBrush(); }
win::HBRUSH TdxBarPainter::DownItemBrush() { return DitherBrush(); }
win::HBRUSH TdxBarPainter::DownSelectedItemBrush() { return SysColorBrushValue(win::COLOR_BTNFACE); }
win::HBRUSH TdxBarPainter::SelectedItemBrush() { return SysColorBrushValue(win::COLOR_HIGHLIGHT); }
// Twice the width less one is odd for every input, which lets an arrow of odd width be centred: a
// zero 6 pixels wide gives a button of 11.
int32_t TdxBarPainter::ComboDropDownButtonWidth(int32_t AZeroWidth) { return 2 * AZeroWidth - 1; }

int32_t TdxBarPainter::BarRowHeightFull(int32_t ARowHeight) {
  // The bar's border sizes are taken off and added back: they cancel.
  const TRect edit = EditBorderRect(), offsets = CaptionOffsets();
  // With the values of this class this adds 2 + 2 for the edit border and 2 + 3 for the caption
  // offsets, 9 in all, so a height of 13 becomes 22. EditTextMargins takes the same 9 off again.
  return ARowHeight + edit.Top + edit.Bottom + offsets.Top + offsets.Bottom;
}

// Both outputs are overwritten whatever the bar or docking style, so callers need not fill them
// first. EditTextMargins relies on these sizes for its inset.
void TdxBarPainter::BarBorderSizes(TdxBar*, TdxBarDockingStyle, int32_t& AWidth, int32_t& AHeight) {
  AWidth = 2;
  AHeight = 2;
}

void TdxBarPainter::BarResizeHook(TCustomdxBarControl*) {}
bool TdxBarPainter::HasFlatLook() { return true; }
bool TdxBarPainter::BarShowsMark() { return true; }
// Centres a line of two pixels in the separator: a size of 6 leaves (6 - 2) / 2 = 2 on either
// side. The 2 taken off agrees with SeparatorSize, so change them together.
int32_t TdxBarPainter::BarSeparatorIndent() { return (BarSeparatorSize() - 2) / 2; }
int32_t TdxBarPainter::BarSeparatorSize() { return 6; }

TRect TdxBarPainter::BarContentMargins() {
  const int32_t m = BarContentMargin();
  return TRect(m, m, m, m);
}

int32_t TdxBarPainter::BarContentMargin() { return 1; }
TRect TdxBarPainter::BarMargins(TdxBar*, TdxBarDockingStyle) { return TRect(2, 2, 2, 2); }
int32_t TdxBarPainter::FloatingCaptionHeightPlus1() { return SmallCaptionHeight() + 1; }
void TdxBarPainter::BarFillCaption(win::HDC DC, const TRect& R) { win::FillRect(DC, &R, ToolbarBrush()); }
// The floating bar's caption strip, its close button and FloatingCaptionHeightPlus1 all derive
// from this value, so they keep in step with the system's small caption height.
int32_t TdxBarPainter::SmallCaptionHeight() { return ReadNonClientMetrics().iSmCaptionHeight; }
bool TdxBarPainter::FillsCaptionBackground() { return false; }

// The button is a square as high as the small caption.
TSize TdxBarPainter::CloseButtonSize() {
  const int32_t h = SmallCaptionHeight();
  return TSize(h, h);
}

void TdxBarPainter::BarDrawCaptionCloseButton(TdxBarControl*, win::HDC, const TRect&, int32_t) {}
void TdxBarPainter::BarDrawDockedBorder(TdxBarControl*, win::HDC, const TRect&) {}
void TdxBarPainter::BarDrawFloatingBorder(TdxBarControl*, win::HDC, const TRect&) {}

void TdxBarPainter::BarDrawCaptionMark(TdxBarControl*, win::HDC DC, const TRect& R, int32_t AMarkState) {
  BarDrawMarkArrow(DC, R, AMarkState);
}

void TdxBarPainter::BarPaintMDIButton(TdxBarControl*, win::HDC, const TRect&, int32_t, int32_t) {}
int32_t TdxBarPainter::FloatingFrameExtraWidth() { return 0; }
TRect TdxBarPainter::BarMarkRectEx(TdxBarControl* ABarControl) { return BarMarkRect(ABarControl); }
int32_t TdxBarPainter::FloatingFrameExtraTop() { return 0; }
int32_t TdxBarPainter::FloatingFrameExtraBottom() { return 0; }
bool TdxBarPainter::StandardFloatingQuery() { return false; }
bool TdxBarPainter::StandardMarkQuery() { return false; }
int32_t TdxBarPainter::BarMarkSize() { return 11; }
TRect TdxBarPainter::EmptyRect() { return TRect(); }
int32_t TdxBarPainter::SizeGripIndent() { return 2; }

TSize TdxBarPainter::SizeGripSize() {
  // HasNativeBackground is asked first, so a painter without a native background does not query
  // the theme at all.
  if (HasNativeBackground() && AreVisualStylesAvailable()) {
    const TSize themed = TdxBarXPPainter::ThemedGripSize();
    // A themed size counts only when both sides are positive. Otherwise control falls through to
    // the scroll bar metrics below, so the grip does not end up with a zero side.
    if (themed.cx > 0 && themed.cy > 0) return themed;
  }
  return TSize(win::GetSystemMetrics(win::SM_CXHSCROLL), win::GetSystemMetrics(win::SM_CYHSCROLL));
}

win::HBRUSH TdxBarPainter::ToolbarBrushEx(TCustomdxBarControl* ABarControl) { return ToolbarBrushFor(ABarControl); }

// Turns R into a square at its left end and returns the new right edge. R from 100 to 300 with a
// height of 20 becomes 100 to 120, and the result is 120. The old Right is lost, so a caller that
// needs it must keep it.
int32_t TdxBarPainter::QuickCustButtonRect(TRect& R) {
  R.Right = R.Left + R.Height();
  return R.Right;
}

void TdxBarPainter::QuickCustDrawButton(TdxBarItemControlDrawParams*, const TRect&, bool) {}
bool TdxBarPainter::QuickPopupOnRight() { return false; }
int32_t TdxBarPainter::SeparatorBarMetric(TCustomdxBarControl* ABarControl) {
  return ABarControl ? ABarControl->GetRowHeight() : 0;
}

// ---------------------------------------------------------------- drop-downs

TRect TdxBarPainter::DropDownButtonRect(const TRect& R, bool AHasDropDownPart) {
  // For R = (0, 0, 100, 22) and the indents (1, 2, 1, 2) the part spans rows 2 to 20 and ends at
  // 99. The width is 16, so the result is (83, 2, 99, 20).
  const TRect indents = DropDownButtonIndents();
  TRect part(R.Left, R.Top + indents.Top, R.Right - indents.Right, R.Bottom - indents.Bottom);
  const int32_t w = DropDownButtonWidth(R.Height());
  // With no drop-down part, or one that would take half the control or more, the result is a strip
  // of zero width at the right end rather than an all-zero rectangle. At a height of 22 the button
  // is 16 wide, so a control 33 pixels wide or less loses it.
  if (!AHasDropDownPart || w >= R.Width() / 2)
    part.Left = part.Right;
  else
    part.Left = part.Right - w;
  return part;
}

// The division comes first on purpose: it makes the width grow in steps of 7 instead of with each
// pixel. Heights 18 to 24 give 14 - 2 + 4 = 16 and height 25 gives 23. Simplifying the 7s away
// would change the result.
int32_t TdxBarPainter::DropDownButtonWidth(int32_t AHeight) {
  const TRect indents = DropDownButtonIndents();
  return (AHeight - 4) / 7 * 7 - indents.Left - indents.Right + 4;
}

TRect TdxBarPainter::ComboBorderRect() { return EditBorderRect(); }


void TdxBarPainter::ComboDrawPlainButton(TdxBarItemControlDrawParams*, const TRect&) {}
int32_t TdxBarPainter::DropDownBorderSize() { return 2; }

void TdxBarPainter::DropDownDrawBorder(win::HDC DC, TColor AColor, const TRect& R) {
  // The border counts the outer line of window frame colour, so the AColor strips are b - 1 thick.
  // At 2 that is one pixel of each colour, and the content starts two pixels in; at 1 the strips
  // would be empty.
  const int32_t b = DropDownBorderSize();
  // Four strips round the inside, so a clip that excludes the client area is not needed.
  const TRect inner{R.Left + 1, R.Top + 1, R.Right - 1, R.Bottom - 1};
  FillColorRect(DC, {inner.Left, inner.Top, inner.Right, inner.Top + b - 1}, AColor);
  FillColorRect(DC, {inner.Left, inner.Bottom - b + 1, inner.Right, inner.Bottom}, AColor);
  FillColorRect(DC, {inner.Left, inner.Top, inner.Left + b - 1, inner.Bottom}, AColor);
  FillColorRect(DC, {inner.Right - b + 1, inner.Top, inner.Right, inner.Bottom}, AColor);
  // The outer line lies outside the strips above, so the two colours don't overlap and the order
  // of the fills does not matter.
  FillColorRect(DC, {R.Left, R.Top, R.Right, R.Top + 1}, clWindowFrame);
  FillColorRect(DC, {R.Left, R.Bottom - 1, R.Right, R.Bottom}, clWindowFrame);
  FillColorRect(DC, {R.Left, R.Top, R.Left + 1, R.Bottom}, clWindowFrame);
  FillColorRect(DC, {R.Right - 1, R.Top, R.Right, R.Bottom}, clWindowFrame);
}

TRect TdxBarPainter::DropDownButtonIndents() { return TRect(1, 2, 1, 2); }
void TdxBarPainter::DropDownDrawButton(TdxBarItemControlDrawParams*, const TRect&, int32_t) {}

int32_t TdxBarPainter::DropDownBottomPanelHeight() { return DropDownPanelHeight(); }

bool TdxBarPainter::DateIsFlat() { return false; }
TColor TdxBarPainter::DateHeaderColor() { return clBtnFace; }

// ---------------------------------------------------------------- sub-menus


void TdxBarPainter::DivideByThree(int32_t A, int32_t& AQuotient, int32_t& ARemainder) {
  // The quotient is one less than a third: 22 gives 6 with remainder 1. Below 6 it is zero or
  // negative, and SubMenuDrawScrollArrow then draws no arrow.
  AQuotient = A / 3 - 1;
  ARemainder = A % 3;
}

bool TdxBarPainter::SubMenuDetachQuery(TdxBarSubMenuControl*) { return false; }
int32_t TdxBarPainter::SubMenuGroupIndent() { return 0; }
bool TdxBarPainter::SubMenuHasSideBand() { return false; }
bool TdxBarPainter::SubMenuOffsetRecentGroup() { return false; }
int32_t TdxBarPainter::SubMenuScrollArrowsOffset() { return 2; }
// The division drops the remainder before the multiplication, so a height of 22 gives 5 * 3 + 1 =
// 16.
int32_t TdxBarPainter::SubMenuExpandButtonSize(int32_t ADefaultItemHeight) { return ADefaultItemHeight / 4 * 3 + 1; }
// SubMenuDrawSeparatorItem takes 4 rows off the top and 4 off the bottom. Of these 10 rows, 2
// remain, just the thickness of the etched line in SubMenuDrawSeparator.
int32_t TdxBarPainter::SubMenuSeparatorHeight() { return 10; }
int32_t TdxBarPainter::SubMenuItemHeightSum() { return SubMenuItemSpacing() + SubMenuBorderWidth(); }
int32_t TdxBarPainter::SubMenuItemSpacing() { return 1; }
int32_t TdxBarPainter::SubMenuBorderWidth() { return 1; }

void TdxBarPainter::SubMenuCalcItemMetrics(int32_t ADefaultItemHeight, int32_t AZeroHeight,
                                           int32_t& AExpandButtonHeight, int32_t& AArrowPartWidth) {
  AExpandButtonHeight = SubMenuExpandButtonSize(ADefaultItemHeight);
  int32_t h = AZeroHeight + 1;
  // An odd arrow base is brought down to the even number below it by choosing the height that
  // yields it. AZeroHeight = 15 gives h = 16 and base 5, so h becomes 14, whose base is 4.
  // AZeroHeight = 13 gives h = 14 and base 4 and stays as it is.
  const int32_t b = SubMenuArrowBase(h);
  if (b % 2 != 0) h = 2 * b + 4;
  AArrowPartWidth = h;
}

TRect TdxBarPainter::SubMenuClientMargins(TdxBarSubMenuControl*) {
  const int32_t w = SubMenuBorderWidth();
  return TRect(w, w, w, w);
}

// The 3 belongs with the insets in SubMenuDrawBorder and SubMenuInnerRect. For a band height of 8
// the frame covers rows 2 to 11 of the window and the band rows 3 to 10, leaving exactly one frame
// row above and below. Changing one of them alone breaks that fit.
int32_t TdxBarPainter::SubMenuDetachCaptionSize(int32_t ADetachCaptionHeight) { return ADetachCaptionHeight + 3; }
int32_t TdxBarPainter::SubMenuFieldMetric(int32_t ARowHeightByFont) { return ARowHeightByFont; }

// The sum goes through AdjustGlyphAreaWidth, which may change it by reference. The version in this
// class leaves it alone, so the result here is simply the two widths added.
int32_t TdxBarPainter::SubMenuRecentAreaWidth(TCustomdxBarControl* ABarControl, int32_t AGlyphAreaWidth,
                                              int32_t ARecentIndent) {
  int32_t w = AGlyphAreaWidth + ARecentIndent;
  AdjustGlyphAreaWidth(ABarControl, w);
  return w;
}

int32_t TdxBarPainter::SubMenuCaptionInset() { return 0; }
int32_t TdxBarPainter::SubMenuReservedQuery() { return 0; }
// A height of 16 gives 5. Heights of 7 or less give zero or a negative number, so users must check
// the result, as SubMenuDrawExpandArrows does before it draws.
int32_t TdxBarPainter::SubMenuArrowBase(int32_t AHeight) { return (AHeight - 6) / 2; }
int32_t TdxBarPainter::SubMenuItemMinHeight() { return 19; }

TRect TdxBarPainter::SubMenuIconRect(const TRect& AEntryRect, int32_t AGlyphAreaWidth) {
  TRect r = AEntryRect;
  r.Right = r.Left + AGlyphAreaWidth;
  return r;
}

// The text starts 3 pixels after the icon column of SubMenuIconRect when both get the same width.
// For an entry from 0 to 200 and a column of 22, the icon has 0 to 22 and the text 25 to 200.
TRect TdxBarPainter::SubMenuTextRect(const TRect& AEntryRect, int32_t AGlyphAreaWidth) {
  TRect r = AEntryRect;
  r.Left += SubMenuTextIndent(AGlyphAreaWidth);
  return r;
}

int32_t TdxBarPainter::SubMenuTextIndent(int32_t AGlyphAreaWidth) { return AGlyphAreaWidth + 3; }

// The separator lies above the entry, not inside it. For an entry at 100 and a thickness of 10 it
// covers 90 to 100. Before the first entry that is not recent it ends at 99, leaving one row free
// while its top stays put.
TRect TdxBarPainter::SubMenuSeparatorRect(const TRect& AEntryRect, bool AFirstNonRecent, int32_t ASeparatorThickness) {
  TRect r = AEntryRect;
  r.Bottom = AEntryRect.Top - (AFirstNonRecent ? 1 : 0);
  r.Top = AEntryRect.Top - ASeparatorThickness;
  return r;
}

// The inset of 3 must cover what SubMenuDrawBorder puts round a detachable menu: the outer edge,
// the inner edge and the frame of the detach band, one pixel each.
TRect TdxBarPainter::SubMenuInnerRect(const TRect& R) {
  TRect r = R;
  r.Inflate(-3, -3);
  return r;
}

void TdxBarPainter::SubMenuScrollHook(TdxBarSubMenuControl*) {}
void TdxBarPainter::SubMenuDrawItemSelection(TdxBarItemControlDrawParams*, const TRect&) {}

void TdxBarPainter::SubMenuDrawSeparator(win::HDC DC, const TRect& R) {
  // DrawEdge takes a writable rectangle, hence the copy. BF_TOP limits the drawing to the two rows
  // at the top of R, however high R is.
  TRect r = R;
  win::DrawEdge(DC, &r, win::EDGE_ETCHED, win::BF_TOP);
}

// ABrush is both input and output: without the flat look it keeps the caller's value, so the
// caller must set it beforehand.
void TdxBarPainter::SubMenuItemBrushQuery(TdxBarSubMenuControl*, win::HBRUSH& ABrush) {
  if (HasFlatLook()) ABrush = SubMenuItemBrush();
}

int32_t TdxBarPainter::SubMenuCaptionHeight(TcxCanvas* ACanvas) { return CaptionHeightOf(ACanvas); }
win::HBRUSH TdxBarPainter::SubMenuItemBrush() { return SysColorBrushValue(win::COLOR_BTNFACE); }
void TdxBarPainter::AppMenuDrawBorder(TdxBarApplicationMenuControl* AMenu, win::HDC DC, const TRect& R) {
  SubMenuDrawBorder(AMenu, DC, R);
}

void TdxBarPainter::AppMenuButtonDraw(TdxBarApplicationMenuControl*, win::HDC, const TRect&) {}

// The buttons paint their own area.
void TdxBarPainter::AppMenuFillBackground(TdxBarApplicationMenuControl* AMenu, win::HDC DC, const TRect& R,
                                          const TRect& AButtonRect, win::HBRUSH ABrush) {
  if (!DC) return;
  // The exclusion of the button area would otherwise stay in the DC's clip region and keep the
  // buttons from painting there later. Saving before it and restoring after the fill confines it
  // to the background.
  const int32_t saved = win::SaveDC(DC);
  win::ExcludeClipRect(DC, AButtonRect.Left, AButtonRect.Top, AButtonRect.Right, AButtonRect.Bottom);
  SubMenuFillBackground(AMenu, DC, R, ABrush);
  win::RestoreDC(DC, saved);
}

TRect TdxBarPainter::AppMenuMargins() { return TRect(); }

void TdxBarPainter::ExtraPaneFillBackground(TdxBarExtraPaneControl*, win::HDC DC, const TRect& R, TBitmap* ABitmap,
                                            win::HBRUSH ABrush) {
  if (DC && !R.IsEmpty()) FillRectWithBitmapOrColor(DC, R, R, ABitmap, clNone, ABrush);
}

void TdxBarPainter::ExtraPaneDrawCaption(TdxBarExtraPaneControl* APane, win::HDC DC, const TRect& R,
                                         win::HBRUSH ABrush) {
  BarDrawSeparator(APane, DC, R, ABrush, true);
}

// ---------------------------------------------------------------- edits, combos, spins, progress

TRect TdxBarPainter::EditTextMargins(TdxBar* ABar, const TRect& R) {
  const TRect offsets = CaptionOffsets();
  int32_t w = 0, h = 0;
  // The sizes are asked for dsTop whatever side the bar is docked on, since the method is given no
  // docking style.
  BarBorderSizes(ABar, dsTop, w, h);
  // Despite the method's name, this is the text rectangle itself and not a set of margins. For R =
  // (0, 0, 100, 22), offsets of (2, 2, 2, 3) and borders of 2, it is (4, 4, 96, 17).
  return TRect(R.Left + offsets.Left + w, R.Top + offsets.Top + h, R.Right - offsets.Right - w,
               R.Bottom - offsets.Bottom - h);
}

void TdxBarPainter::ItemCalcPartsCommon(TdxBarItemControl*, const TRect&) {}
//   +---------------------------+-------+
//   | content                   |  up   |   the buttons: SpinButtonsWidth wide,
//   |                           +-------+   inside SpinButtonIndents
//   |                           | down  |
//   +---------------------------+-------+
void TdxBarPainter::SpinCalcParts(TdxBarCustomEditControl*, const TRect& AItemRect, TdxBarSpinParts& AParts) {
  // Every field is set before the first return. Leaving early therefore means that the content
  // takes the whole item and both buttons are empty.
  AParts = TdxBarSpinParts{AItemRect, TRect(), TRect()};
  if (AItemRect.IsEmpty()) {
    AParts.Content = TRect();
    return;
  }
  const TRect indents = SpinButtonIndents();
  // For an item 100 x 22 this is 17. The buttons then cover (82, 0, 99, 22), the content ends at
  // 81, and the buttons split at row 11.
  const int32_t width = SpinButtonsWidth(AItemRect.Height());
  // Buttons that would take half the control or more are left out.
  if (width <= 0 || width >= AItemRect.Width() / 2) return;
  const TRect buttons(AItemRect.Right - indents.Right - width, AItemRect.Top + indents.Top,
                      AItemRect.Right - indents.Right, AItemRect.Bottom - indents.Bottom);
  if (buttons.IsEmpty()) return;
  // The content is cut only after the buttons have proved to have an area, so it does not lose
  // room to buttons that aren't there.
  AParts.Content.Right = buttons.Left - indents.Left;
  SpinCalcButtonRects(buttons, AParts.Up, AParts.Down);
}
TColor TdxBarPainter::EditBackColor() { return clWindow; }
TColor TdxBarPainter::EditDisabledBackColor(TColor ABarBrushColor) { return ABarBrushColor; }

// Being disabled outranks the style colour. For an enabled edit, clDefault means that no style
// colour is set and selects the window colour.
TColor TdxBarPainter::EditBackColorFor(bool AEnabled, TColor AStyleColor, TColor ABarBrushColor) {
  if (!AEnabled) return EditDisabledBackColor(ABarBrushColor);
  return AStyleColor != clDefault ? AStyleColor : EditBackColor();
}

TColor TdxBarPainter::EditTextColorEnabled() { return clWindowText; }
TColor TdxBarPainter::EditTextColorDisabled() { return clGrayText; }

TColor TdxBarPainter::EditTextColorFor(bool AEnabled, TColor AStyleTextColor) {
  if (!AEnabled) return EditTextColorDisabled();
  return AStyleTextColor != clDefault ? AStyleTextColor : EditTextColorEnabled();
}

// Both outputs follow the same order of precedence: disabled first, then the style colour, then
// the painter's own. ABarBrushColor matters only for the background of a disabled edit.
void TdxBarPainter::EditColors(bool AEnabled, TColor AStyleTextColor, TColor AStyleColor, TColor ABarBrushColor,
                               TColor& ATextColor, TColor& ABackColor) {
  ATextColor = EditTextColorFor(AEnabled, AStyleTextColor);
  ABackColor = EditBackColorFor(AEnabled, AStyleColor, ABarBrushColor);
}

bool TdxBarPainter::EditAllowsFrame() { return true; }
int32_t TdxBarPainter::EditReservedQueryA() { return 0; }
bool TdxBarPainter::EditParamsField(TdxBarEditLikeControlDrawParams*) { return false; }
int32_t TdxBarPainter::EditReservedQueryB() { return 0; }
int32_t TdxBarPainter::EditBorderKind() { return 0; }
void TdxBarPainter::EditHookA(TdxBarEditLikeControlDrawParams*) {}
void TdxBarPainter::EditDrawBackground(TdxBarEditLikeControlDrawParams*, const TRect&) {}
void TdxBarPainter::EditHookB(TdxBarEditLikeControlDrawParams*) {}
TRect TdxBarPainter::EditBorderRect() { return TRect(2, 2, 2, 2); }
bool TdxBarPainter::EditSelectedInMenu(bool AInMenu, bool ASelected, bool ADown) {
  return AInMenu && (ASelected || ADown);
}
// Unlike EditSelectedInMenu, selection does not count here: within a menu the edit must be down.
bool TdxBarPainter::EditActiveInMenu(bool AInMenu, bool, bool ADown, bool) { return AInMenu && ADown; }
bool TdxBarPainter::EditIsFlatKind() { return false; }
int32_t TdxBarPainter::EditIndentInMenu(TCustomdxBarControl*) { return 2; }
int32_t TdxBarPainter::EditIndent(TCustomdxBarControl*) { return 2; }
int32_t TdxBarPainter::EditGlyphIndent() { return 4; }
TRect TdxBarPainter::EditTextOffset(TCustomdxBarControl*, int32_t) { return TRect(4, 0, 0, 0); }
win::HBRUSH TdxBarPainter::EditBrushOf(TCustomdxBarControl* ABarControl) { return ToolbarBrushFor(ABarControl); }
bool TdxBarPainter::EditGlyphSelected() { return false; }
bool TdxBarPainter::EditSelectedInMenuKind() { return false; }
bool TdxBarPainter::ColorComboFullFrame() { return false; }
bool TdxBarPainter::ColorComboHasColorRect(const TRect& AColorRect) { return AColorRect.Right > AColorRect.Left; }

int32_t TdxBarPainter::SpinCalcButtonWidth(int32_t) { return 0; }

// Rows are half of what remains of a half button after 2 pixels, and the width is the odd base of
// a triangle of that many rows. A height of 22 gives 11, 4 and 7. Below 8 the row count is not
// positive and the width is negative, so check ARows before using the width.
void TdxBarPainter::SpinArrowSize(int32_t AButtonHeight, int32_t& AHalfHeight, int32_t& ARows, int32_t& AWidth) {
  AHalfHeight = AButtonHeight / 2;
  ARows = (AHalfHeight - 2) / 2;
  AWidth = 2 * ARows - 1;
}

void TdxBarPainter::SpinCalcButtonRects(const TRect& R, TRect& AUpRect, TRect& ADownRect) {
  // The middle row belongs to the lower button, so the two meet without a gap or an overlap. With
  // an odd height the lower one is larger: 23 rows split into 11 and 12.
  const int32_t middle = R.Top + R.Height() / 2;
  AUpRect = TRect(R.Left, R.Top, R.Right, middle);
  ADownRect = TRect(R.Left, middle, R.Right, R.Bottom);
}

TRect TdxBarPainter::SpinButtonIndents() { return TRect(1, 0, 1, 0); }
int32_t TdxBarPainter::SpinButtonsWidth(int32_t AHeight) {
  int32_t half = 0, rows = 0, width = 0;
  SpinArrowSize(AHeight, half, rows, width);
  // A control too low for an arrow row gets no buttons.
  if (rows < 1) return 0;
  const TRect indents = SpinButtonIndents();
  // At a height of 22 this is 7 + 2 * 4 - 2 + 4 = 17. The indents are taken off here because
  // SpinCalcParts adds them outside the buttons.
  return width + 2 * rows - (indents.Left + indents.Right) + 4;
}

// The order of the tests is the precedence: disabled wins over pressed, and pressed over hot. An
// enabled button that is both pressed and hot therefore returns 3.
int32_t TdxBarPainter::SpinButtonState(bool AEnabled, bool APressed, bool AHot) {
  if (!AEnabled) return 4;
  if (APressed) return 3;
  return AHot ? 2 : 1;
}

TColor TdxBarPainter::ProgressBarColor() { return clHighlight; }
bool TdxBarPainter::ProgressStyleFlag() { return false; }
int32_t TdxBarPainter::ProgressBarHeight() { return 12; }
int32_t TdxBarPainter::ItemSideBandWidth(TdxBarItemControl*) { return 0; }
void TdxBarPainter::FillRectByBrush(TdxBarItemControlDrawParams*, const TRect&, win::HBRUSH) {}

void TdxBarPainter::FillRectByBrush2(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, win::HBRUSH ABrush) {
  FillRectByBrush(ADrawParams, R, ABrush);
}

int32_t TdxBarPainter::ContainerSubMenuOffset() { return 0; }
win::HBRUSH TdxBarPainter::InPlaceSubItemBrush() { return SysColorBrushValue(win::COLOR_BTNSHADOW); }
int32_t TdxBarPainter::InPlaceSubItemMetric(TCustomdxBarControl* ABarControl) {
  return ABarControl ? ABarControl->GetDefaultItemHeight() : 0;
}
int32_t TdxBarPainter::InPlaceSubItemIndent() { return 5; }
bool TdxBarPainter::InPlaceFlag() { return true; }

// ---------------------------------------------------------------- separators

TRect TdxBarPainter::SeparatorMargins() { return TRect(6, 0, 0, 0); }
int32_t TdxBarPainter::SeparatorSize() { return 2; }
TColor TdxBarPainter::SeparatorColor1() { return clDefault; }
TColor TdxBarPainter::SeparatorColor2() { return clDefault; }
int32_t TdxBarPainter::SeparatorSpacing() { return 3; }
void TdxBarPainter::PaintHookA(TdxBarItemControlDrawParams*) {}
void TdxBarPainter::PaintHookB(TdxBarItemControlDrawParams*) {}
