// The Customize dialog's list painters: the base drawing and the Standard,
// Flat, Office 2003 and XP looks.
#include "ui/bars/customization/dxBarCustomizationPainters.h"

#include <array>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/bars/manager/dxBarSubItems.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"
#include "ui/lookandfeel/dxUxTheme.h"

using namespace win;

namespace {

// The sum is 0x20 + 0x4 + 0x100 + 0x800. DT_NOPREFIX prints an ampersand as it stands, so captions
// must have their accelerator marks removed beforehand if these should not show.
constexpr UINT kTextFlags = DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX;  // 0x924
// The toolbar button's part and hot state, the edit's and the combo's drop-down button's.
constexpr int32_t kToolBarButton = 1, kToolBarHot = 2;
constexpr int32_t kEditText = 1, kEditNormal = 1;
constexpr int32_t kComboDropDown = 1, kComboNormal = 1;

// Brings the canvas's font, brush and pen into the device context before handing it out, so that
// direct GDI calls use them. Some callers want only this effect and ignore the result.
HDC TextDC(TCanvas* ACanvas) {
  ACanvas->RequiredState({csHandleValid, csFontValid, csBrushValid, csPenValid});
  return ACanvas->Handle();
}

// The brush keeps AColor afterwards, and later FrameRect calls on the canvas draw with it.
void Fill(TCanvas* ACanvas, const TRect& R, TColor AColor) {
  ACanvas->Brush()->SetColor(AColor);
  ACanvas->FillRect(R);
}

void Frame(HDC DC, const TRect& R, TColor AColor) { FrameRectWithColor(DC, R, AColor); }

// Puts the text colour and background mode back, so callers can mix it with other drawing on the
// same context. R is a copy, because DrawText takes a rectangle it may change.
void DrawTextIn(HDC DC, TRect R, const std::string& AText, TColor AColor) {
  const int oldMode = SetBkMode(DC, TRANSPARENT);
  const COLORREF old = SetTextColor(DC, COLORREF(ColorToRGB(AColor)));
  DrawText(DC, AText, -1, &R, kTextFlags);
  SetTextColor(DC, old);
  SetBkMode(DC, oldMode);
}

// A null item gives false, since the cast of a null pointer is null; the painters rely on this
// when they have no item.
bool IsDropDownButton(TdxBarItem* AItem) {
  auto* button = dynamic_cast<TdxBarButton*>(AItem);
  return button && button->ButtonStyle() == bsDropDown;
}

// The glyph, or an image of the item's image list, as the item draws it.
bool ItemHasGlyph(TdxBarItem* AItem) {
  return AItem && ((AItem->Glyph() && !AItem->Glyph()->Empty()) || AItem->IsImageAssigned());
}

// A container item shown in parentheses stands for a list and opens nothing.
bool ShowsInParentheses(TdxBarItem* AItem) {
  auto* container = dynamic_cast<TCustomdxBarContainerItem*>(AItem);
  return container && container->ShowsCaptionInParentheses();
}

// Decides whether a row gets the right-pointing arrow: a drop-down button does, and so does a
// submenu item unless its caption is shown in parentheses.
bool OpensSomething(TdxBarItem* AItem) {
  if (IsDropDownButton(AItem)) return true;
  if (!dynamic_cast<TCustomdxBarSubItem*>(AItem)) return false;
  return !ShowsInParentheses(AItem) ;
}

TColor FlatSelectionColor(TdxBarItem* AItem) {
  // The manager's own hot colour comes first; the computed one serves when there is no item or the
  // item has no manager.
  if (AItem && AItem->BarManager()) return AItem->BarManager()->FlatHotColor();
  return NearestScreenColor(CalcLightColor(-2, 30, 72));
}

void FrameFlatSelection(HDC DC, const TRect& R) {
  // In these high contrast schemes the frame takes the highlight's text colour so that it stands
  // out from the highlight. GetSysColorBrush returns a brush owned by the system, which must not
  // be deleted.
  const bool inverse = IsHighContrastBlackFace() || IsHighContrastColoredText();
  FrameRect(DC, &R, GetSysColorBrush(inverse ? COLOR_HIGHLIGHTTEXT : COLOR_HIGHLIGHT));
}

void OfficeGradient(HDC DC, const TRect& R) {
  FillTwoPhaseGradientRect(DC, R, Office11GradientStartColor, true, Office11GradientEndColor);
}

void ThemedPart(TdxThemedObjectType AType, HDC DC, int32_t APart, int32_t AState, const TRect& R) {
  // Without a theme handle nothing is drawn, so whatever was painted before stays visible.
  if (HTHEME theme = OpenThemeOfType(AType)) DrawThemeBackground(theme, DC, APart, AState, R);
}

void VerticalLine(HDC DC, int32_t X, int32_t ATop, int32_t ABottom, TColor AColor) {
  HPEN pen = CreatePen(PS_SOLID, 1, COLORREF(ColorToRGB(AColor)));
  HGDIOBJ old = SelectObject(DC, pen);
  MoveToEx(DC, X, ATop, nullptr);
  // LineTo leaves out its end point: from 0 to 22 it draws rows 0 to 21, which matches a rectangle
  // with an exclusive bottom. The pen is taken out of the context before it is deleted, as a
  // selected pen must not be.
  LineTo(DC, X, ABottom);
  SelectObject(DC, old);
  DeleteObject(pen);
}

}  // namespace

// ---------------------------------------------------------------- base
void TdxBarCustomizationFormPainter::PaintCaptionPart(TCanvas* ACanvas, TRect& R, bool ASelected,
                                                      TdxBarItem* AItem) const {
  // PaintCaptionBox widens the box by its look's margins, and the new right edge becomes R.Left,
  // where the edit begins. A caption 40 wide starting at 0 moves it to 47 in the base look, 51 in
  // the flat one and 73 in the Office 2003 one.
  const std::string text = AItem ? StripAccelerators(AItem->Caption()) : std::string();
  TRect box(R.Left, R.Top, R.Left + ACanvas->TextWidth(text), R.Bottom);
  PaintCaptionBox(ACanvas, box, ASelected, AItem, text);
  R.Left = box.Right;
}

void TdxBarCustomizationFormPainter::PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const {
  HDC dc = TextDC(ACanvas);
  // The edge is drawn without adjusting R, so the two Inflate calls alone shrink it, by two pixels
  // a side. FrameRect uses the brush colour left by the caption's fill, so the caption has to be
  // painted first.
  if (ASelected) DrawEdge(dc, &R, BDR_SUNKENOUTER, BF_RECT);
  else ACanvas->FrameRect(R);
  R.Inflate(-1, -1);
  ACanvas->FrameRect(R);
  R.Inflate(-1, -1);
}

void TdxBarCustomizationFormPainter::PaintEditContent(TCanvas* ACanvas, const TRect& R, bool AHasButton,
                                                      bool ASelected, TdxBarItem* AItem) const {
  TRect text = R;
  if (AHasButton) {
    // The button is cut from the right end: with a width of 12, a content area from 49 to 198
    // leaves 49 to 186 for the text.
    const TRect button(R.Right - DropDownButtonWidth(), R.Top, R.Right, R.Bottom);
    PaintDropDownButton(ACanvas, AItem, ASelected, button);
    text.Right = button.Left;
  }
  PaintEditText(ACanvas, text, ASelected, AItem);
}

void TdxBarCustomizationFormPainter::PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected, TdxBarItem* AItem,
                                                     const std::string& AText) const {
  // The seven pixels are two before the text and five after it. R is widened in place because the
  // caller reads the new right edge.
  R.Right += 7;
  Fill(ACanvas, R, BackgroundColor(ASelected, AItem));
  TRect text = R;
  text.Left += 2;
  DrawTextIn(TextDC(ACanvas), text, AText, TextColor(ASelected));
}

void TdxBarCustomizationFormPainter::PaintEditText(TCanvas* ACanvas, const TRect& R, bool,
                                                   TdxBarItem* AItem) const {
  // The edit area is not highlighted in a selected row, so its text keeps the normal colour. The
  // item draws its own text; without an item the area stays as it is.
  ACanvas->Font()->SetColor(TextColor(false));
  if (AItem) AItem->DrawCustomizationEditText(ACanvas, R);
}

void TdxBarCustomizationFormPainter::CalcButtonRects(TdxBarItem* AItem, const TRect& R, TRect& AArrowRect,
                                                     TRect& ATextRect, TRect& AStripRect) const {
  AArrowRect = R;
  ATextRect = R;
  AStripRect = R;
  // Splits a row into a square glyph strip, the text and the arrow part. For a row of 200 by 22
  // the strip is 0 to 22 and the text starts at 27. A drop-down button's text ends at 187 with the
  // arrow part after it; otherwise the arrow part is empty, but its right edge still places a
  // submenu's arrow.
  AStripRect.Right = AStripRect.Left + R.Height();
  ATextRect.Left = AStripRect.Right + 5;
  if (IsDropDownButton(AItem)) ATextRect.Right -= 13;
  AArrowRect.Left = ATextRect.Right;
}

void TdxBarCustomizationFormPainter::PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                       TdxBarItem* AItem) const {
  HDC dc = TextDC(ACanvas);
  TRect r = R;
  if (ASelected) {
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    r.Inflate(-1, -1);
  } else {
    // Unselected, a grooved line starting one pixel to the left separates the part from the
    // caption; selected, a raised edge surrounds it. The inside keeps the unselected background in
    // both cases.
    TRect line = r;
    line.Offset(-1, 0);
    DrawEdge(dc, &line, EDGE_ETCHED, BF_LEFT);
    r.Left += 2;
  }
  Fill(ACanvas, r, BackgroundColor(false, AItem));
}

void TdxBarCustomizationFormPainter::PaintButtonBackground(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected,
                                                           const TRect& AArrowRect, const TRect& AStripRect,
                                                           const TRect& AFullRect) const {
  // The order matters: the full row is filled first, and the strip and the drop-down part are
  // painted over it. A selected row with a glyph keeps the strip unhighlighted, where PaintGlyph
  // then draws its raised edge.
  Fill(ACanvas, AFullRect, BackgroundColor(ASelected, AItem));
  Fill(ACanvas, AStripRect, StripColor(ASelected && !ItemHasGlyph(AItem), AItem));
  if (IsDropDownButton(AItem)) PaintDropDownPart(ACanvas, AArrowRect, ASelected, AItem);
}

namespace {

// The glyph of the item centred in R, on ABrush (none: the image's own
// background), in its own colours (the first state flag: enabled).
void DrawItemGlyphCentred(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem, HBRUSH ABrush) {
  if (!AItem) return;
  TBitmap* glyph = AItem->Glyph();
  TCustomImageList* images = AItem->GetImages();
  TSize size{0, 0};
  // The item's own glyph is preferred to its image list, and with neither the size stays zero. A
  // 16 by 16 image in a 22 by 22 strip lands 3 pixels in from the left and the top.
  if (glyph && !glyph->Empty()) size = {glyph->Width(), glyph->Height()};
  else if (images) size = {images->Width(), images->Height()};
  const int32_t left = R.Left + (R.Width() - size.cx) / 2;
  const int32_t top = R.Top + (R.Height() - size.cy) / 2;
  const TRect glyphRect(left, top, left + size.cx, top + size.cy);
  const TColor back = AItem->BarManager() ? AItem->BarManager()->ImageListBkColor() : clNone;
  DrawGlyphTransparent(ACanvas->Handle(), ABrush, R, glyphRect, glyph && !glyph->Empty() ? glyph : nullptr,
                       images, AItem->ImageIndex(), back, true, false, false, false, false, false, false, false,
                       false, true);
}

}  // namespace

void TdxBarCustomizationFormPainter::PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                TdxBarItem* AItem) const {
  HDC dc = TextDC(ACanvas);
  if (ASelected) {
    // A copy is passed because DrawEdge takes a rectangle it may change, and R is still needed to
    // centre the glyph.
    TRect edge = R;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  }
  DrawItemGlyphCentred(ACanvas, R, AItem, nullptr);
}

void TdxBarCustomizationFormPainter::PaintArrow(TCanvas* ACanvas, int32_t X, bool ASelected, int32_t Y) const {
  // The arrow takes the canvas's font colour, so PaintButtonCommand sets that to the row's text
  // colour beforehand.
  const TColor color = ASelected && IsHighContrastWhite() ? clWhite : ACanvas->Font()->Color();
  ACanvas->Pen()->SetColor(color);
  ACanvas->Brush()->SetColor(color);
  // A triangle pointing right, seven pixels high and four wide.
  const std::array<TPoint, 3> points{TPoint(X, Y), TPoint(X, Y + 6), TPoint(X + 3, Y + 3)};
  ACanvas->Polygon(points);
}

void TdxBarCustomizationFormPainter::PaintButtonCommand(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                        const std::string& ACaption, TdxBarItem* AItem) const {
  TRect arrow, text, strip;
  CalcButtonRects(AItem, R, arrow, text, strip);
  // The background comes first, as its fills would cover the glyph, caption and arrow. All three
  // rectangles come from CalcButtonRects, so the parts agree on their borders.
  PaintButtonBackground(ACanvas, AItem, ASelected, arrow, strip, R);
  if (ItemHasGlyph(AItem)) PaintGlyph(ACanvas, strip, ASelected, AItem);
  const std::string caption = ShowsInParentheses(AItem) ? "(" + ACaption + ")" : ACaption;
  ACanvas->Font()->SetColor(TextColor(ASelected));
  // The clear brush is only for the caption; the solid style must be back before the arrow, which
  // is filled with the brush.
  ACanvas->Brush()->SetStyle(bsClear);
  DrawTextIn(TextDC(ACanvas), text, caption, TextColor(ASelected));
  ACanvas->Brush()->SetStyle(bsSolid);
  // In a row of 22 the arrow starts (22 - 7) / 2 = 7 pixels down and fills rows 7 to 13. Its left
  // side lies nine pixels from the right end.
  if (OpensSomething(AItem)) PaintArrow(ACanvas, arrow.Right - 9, false, arrow.Top + (RowHeight() - 7) / 2);
}

void TdxBarCustomizationFormPainter::PaintCheckBox(TCanvas* ACanvas, const TRect& R, bool AEnabled,
                                                   bool AChecked) const {
  TRect r = R;
  // The box is drawn one pixel inside its cell. A disabled one is greyed but still shows whether
  // it is checked.
  r.Inflate(-1, -1);
  UINT state = DFCS_BUTTONCHECK;
  if (AChecked) state |= DFCS_CHECKED;
  if (!AEnabled) state |= DFCS_INACTIVE;
  DrawFrameControl(TextDC(ACanvas), &r, DFC_BUTTON, state);
}

void TdxBarCustomizationFormPainter::PaintDropDownButton(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected,
                                                         const TRect& R) const {
  HDC dc = TextDC(ACanvas);
  TRect r = R;
  // The first column is kept for the vertical line drawn below. For a button from 186 to 198 the
  // line is at 186 and the frame runs from 187 to 198.
  r.Left += 1;
  TColor pen;
  if (ASelected) {
    TRect edge = r;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
    pen = BackgroundColor(false, AItem);
  } else {
    Frame(dc, r, clBtnHighlight);
    pen = clBtnHighlight;
  }
  VerticalLine(dc, r.Left - 1, r.Top, r.Bottom, pen);
  r.Inflate(-1, -1);
  Fill(ACanvas, r, BackgroundColor(false, AItem));
  ACanvas->Pen()->SetColor(clBtnText);
  // Only the room given to the arrow grows here, by two pixels on each side; the face has already
  // been filled.
  r.Inflate(2, 0);
  DrawItemArrowFitted(TextDC(ACanvas), r, 1, clDefault, false, true, false);
}

void TdxBarCustomizationFormPainter::PaintEditCommand(TCanvas* ACanvas, const TRect& R, bool AHasButton,
                                                      bool ASelected, TdxBarItem* AItem) const {
  // Each step narrows r for the next, so the order is fixed. In a row of 200 by 22 with a caption
  // 40 wide, the caption leaves 47 to 200, and the frame leaves 49 to 198 across and 2 to 20 down
  // for the content.
  TRect r = R;
  PaintCaptionPart(ACanvas, r, ASelected, AItem);
  PaintEditFrame(ACanvas, r, ASelected);
  PaintEditContent(ACanvas, r, AHasButton, ASelected, AItem);
}

void TdxBarCustomizationFormPainter::PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const {
  HDC dc = TextDC(ACanvas);
  // The dotted pattern depends on the context's text and background colours, so those of a
  // selected row are set first. DrawFocusRect inverts pixels: drawing the same rectangle again
  // removes it.
  SetTextColor(dc, COLORREF(ColorToRGB(TextColor(true))));
  SetBkColor(dc, COLORREF(ColorToRGB(BackgroundColor(true, AItem))));
  DrawFocusRect(dc, &R);
}

TColor TdxBarCustomizationFormPainter::BackgroundColor(bool ASelected, TdxBarItem*) const {
  return ASelected ? clHighlight : clBtnFace;
}

TColor TdxBarCustomizationFormPainter::TextColor(bool ASelected) const {
  return ASelected ? clHighlightText : clBtnText;
}

TColor TdxBarCustomizationFormPainter::ListBackgroundColor() const { return clBtnFace; }

TColor TdxBarCustomizationFormPainter::StripColor(bool ASelected, TdxBarItem* AItem) const {
  // Goes through the virtual BackgroundColor, so a look that changes only its background gets a
  // matching strip.
  return BackgroundColor(ASelected, AItem);
}

// The commands list sets its item height to the same 22. The arrow's position and the Office 2003
// caption column are computed from this value, so the two must change together.
int32_t TdxBarCustomizationFormPainter::RowHeight() const { return 22; }
int32_t TdxBarCustomizationFormPainter::DropDownButtonWidth() const { return 12; }

// ---------------------------------------------------------------- Standard
void TdxBarCustomizationFormStandardPainter::PaintFocusFrame(TCanvas* ACanvas, const TRect& R,
                                                             TdxBarItem* AItem) const {
  TRect r = R;
  // Two pixels further in than the base look, which draws the frame on the row's edge.
  r.Inflate(-2, -2);
  TdxBarCustomizationFormPainter::PaintFocusFrame(ACanvas, r, AItem);
}

// ---------------------------------------------------------------- Flat
void TdxBarCustomizationFormFlatPainter::FrameSelection(HDC DC, const TRect& R) const { FrameFlatSelection(DC, R); }
// PaintDropDownButton asks for its frame and face colours through these methods, so a look can
// change them without repeating the drawing.
TColor TdxBarCustomizationFormFlatPainter::DropDownButtonFrameColor() const { return clBtnHighlight; }
TColor TdxBarCustomizationFormFlatPainter::DropDownButtonSelectedColor(TdxBarItem* AItem) const {
  return FlatSelectionColor(AItem);
}
TColor TdxBarCustomizationFormFlatPainter::DropDownButtonFaceColor(TdxBarItem* AItem) const {
  return BackgroundColor(false, AItem);
}

void TdxBarCustomizationFormFlatPainter::PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const {
  // Set before TextDC so that the context receives this brush. The border itself is drawn with
  // system brushes and takes one pixel a side, where the base look takes two.
  ACanvas->Brush()->SetColor(BackgroundColor(false, nullptr));
  HDC dc = TextDC(ACanvas);
  if (ASelected) FrameSelection(dc, R);
  else FrameRect(dc, &R, GetSysColorBrush(COLOR_BTNSHADOW));
  R.Inflate(-1, -1);
}

void TdxBarCustomizationFormFlatPainter::PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected,
                                                         TdxBarItem* AItem, const std::string& AText) const {
  // Five pixels before the text and six after it.
  R.Right += 11;
  Fill(ACanvas, R, BackgroundColor(ASelected, AItem));
  HDC dc = TextDC(ACanvas);
  // The selection frame reaches one pixel past the box, onto the column where the edit's border
  // starts. The edit is painted afterwards, so caption and edit share one line there instead of
  // showing two.
  if (ASelected) FrameSelection(dc, TRect(R.Left, R.Top, R.Right + 1, R.Bottom));
  TRect text = R;
  text.Left += 5;
  DrawTextIn(dc, text, AText, TextColor(ASelected));
}

void TdxBarCustomizationFormFlatPainter::PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                           TdxBarItem* AItem) const {
  Fill(ACanvas, R, BackgroundColor(ASelected, AItem));
  HDC dc = TextDC(ACanvas);
  // The frame goes on after the fill, which covers the whole part.
  if (ASelected) FrameSelection(dc, R);
  else FrameRect(dc, &R, GetSysColorBrush(COLOR_BTNSHADOW));
}

void TdxBarCustomizationFormFlatPainter::PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                    TdxBarItem* AItem) const {
  ACanvas->Brush()->SetColor(StripColor(ASelected, AItem));
  // Called for its effect: it brings the strip colour just set into the context, and the glyph is
  // then drawn on that brush.
  TextDC(ACanvas);
  DrawItemGlyphCentred(ACanvas, R, AItem, ACanvas->Brush()->Handle());
}

void TdxBarCustomizationFormFlatPainter::PaintButtonCommand(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                            const std::string& ACaption, TdxBarItem* AItem) const {
  TdxBarCustomizationFormPainter::PaintButtonCommand(ACanvas, R, ASelected, ACaption, AItem);
  // The frame surrounds the whole row and comes last, since the fills and the drop-down part would
  // paint over it.
  if (ASelected) FrameSelection(TextDC(ACanvas), R);
}

void TdxBarCustomizationFormFlatPainter::PaintDropDownButton(TCanvas* ACanvas, TdxBarItem* AItem, bool ASelected,
                                                             const TRect& R) const {
  HDC dc = TextDC(ACanvas);
  TRect r = R;
  r.Left += 1;
  if (ASelected) {
    TRect frame = r;
    // Lets the selected button's frame fall on the edit's own border. In a row of 200 by 22 the
    // button is 187 to 199 across and 1 to 21 down, and its frame becomes 187 to 200 and 0 to 22.
    frame.Inflate(1, 1);
    FrameSelection(dc, frame);
  } else {
    Frame(dc, r, DropDownButtonFrameColor());
    VerticalLine(dc, r.Left - 1, r.Top, r.Bottom, DropDownButtonFrameColor());
  }
  r.Inflate(-1, -1);
  Fill(ACanvas, r, ASelected ? DropDownButtonSelectedColor(AItem) : DropDownButtonFaceColor(AItem));
  ACanvas->Pen()->SetColor(clBtnText);
  if (ASelected) r.Inflate(-1, -1);
  r.Inflate(2, 0);
  const bool white = ASelected && IsHighContrastWhite();
  DrawItemArrowFitted(TextDC(ACanvas), r, 1, white ? clWhite : clDefault, false, true, false);
}

// Draws nothing: a selected row already shows by its fill and frame.
void TdxBarCustomizationFormFlatPainter::PaintFocusFrame(TCanvas*, const TRect&, TdxBarItem*) const {}

TColor TdxBarCustomizationFormFlatPainter::BackgroundColor(bool ASelected, TdxBarItem* AItem) const {
  // Unselected rows use the window colour, where the base look uses the button face.
  return ASelected ? FlatSelectionColor(AItem) : clWindow;
}

TColor TdxBarCustomizationFormFlatPainter::TextColor(bool ASelected) const {
  return ASelected && IsHighContrastWhite() ? clBtnFace : clBtnText;
}

TColor TdxBarCustomizationFormFlatPainter::StripColor(bool, TdxBarItem* AItem) const {
  // The selection flag is ignored: the strip has the selection colour in every row, so unselected
  // rows show it as a coloured column.
  return BackgroundColor(true, AItem);
}

// ---------------------------------------------------------------- Office 2003
void TdxBarCustomizationFormOffice11Painter::FrameSelection(HDC DC, const TRect& R) const {
  FrameOffice11Rect(DC, R);
}
TColor TdxBarCustomizationFormOffice11Painter::DropDownButtonFrameColor() const { return clWindow; }
TColor TdxBarCustomizationFormOffice11Painter::DropDownButtonSelectedColor(TdxBarItem*) const {
  return Office11SelectedColor;
}
TColor TdxBarCustomizationFormOffice11Painter::DropDownButtonFaceColor(TdxBarItem*) const {
  return Office11ItemFaceColor;
}

void TdxBarCustomizationFormOffice11Painter::PaintEditFrame(TCanvas* ACanvas, TRect& R, bool ASelected) const {
  HDC dc = TextDC(ACanvas);
  // Either way the border is one pixel wide, so the content does not shift when the selection
  // changes.
  if (ASelected) FrameOffice11Rect(dc, R);
  else Frame(dc, R, Office11ItemFaceColor);
  R.Inflate(-1, -1);
}

void TdxBarCustomizationFormOffice11Painter::PaintCaptionBox(TCanvas* ACanvas, TRect& R, bool ASelected,
                                                             TdxBarItem* AItem, const std::string& AText) const {
  const int32_t h = RowHeight();
  // The box also covers a glyph column as wide as the row is high, though an edit shows no glyph
  // there. With a height of 22 the text starts at 27, the same place CalcButtonRects gives a
  // button's caption, so the captions line up.
  R.Right += h + 11;
  Fill(ACanvas, R, BackgroundColor(ASelected, AItem));
  HDC dc = TextDC(ACanvas);
  if (ASelected) FrameOffice11Rect(dc, TRect(R.Left, R.Top, R.Right + 1, R.Bottom));
  else OfficeGradient(dc, TRect(R.Left, R.Top, R.Left + h, R.Top + h));
  TRect text = R;
  text.Left += h + 5;
  DrawTextIn(dc, text, AText, TextColor(ASelected));
}

void TdxBarCustomizationFormOffice11Painter::PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                               TdxBarItem* AItem) const {
  HDC dc = TextDC(ACanvas);
  if (ASelected) FrameOffice11Rect(dc, R);
  else Frame(dc, R, Office11HeaderShadowColor);
  TRect r = R;
  // The fill stays one pixel inside, because the frame is already drawn.
  r.Inflate(-1, -1);
  Fill(ACanvas, r, BackgroundColor(ASelected, AItem));
}

void TdxBarCustomizationFormOffice11Painter::PaintButtonBackground(TCanvas* ACanvas, TdxBarItem* AItem,
                                                                   bool ASelected, const TRect& AArrowRect,
                                                                   const TRect& AStripRect,
                                                                   const TRect& AFullRect) const {
  Fill(ACanvas, AFullRect, BackgroundColor(ASelected, AItem));
  // A selected row keeps the plain fill across the strip as well. StripColor is not asked here,
  // since the gradient takes its place.
  if (!ASelected) OfficeGradient(TextDC(ACanvas), AStripRect);
  if (IsDropDownButton(AItem)) PaintDropDownPart(ACanvas, AArrowRect, ASelected, AItem);
}

void TdxBarCustomizationFormOffice11Painter::PaintGlyph(TCanvas* ACanvas, const TRect& R, bool,
                                                        TdxBarItem* AItem) const {
  // The context is prepared before the glyph is drawn on it. No brush is passed, and selection
  // adds no edge here.
  TextDC(ACanvas);
  DrawItemGlyphCentred(ACanvas, R, AItem, nullptr);
}

TColor TdxBarCustomizationFormOffice11Painter::BackgroundColor(bool ASelected, TdxBarItem*) const {
  return ASelected ? Office11SelectedColor : Office11MenuColor;
}

TColor TdxBarCustomizationFormOffice11Painter::TextColor(bool ASelected) const {
  // In the white high contrast scheme the normal glyph colour is replaced on a selected row.
  return ASelected && IsHighContrastWhite() ? clBtnFace : Office11GlyphColor;
}

// This is the colour of the list itself; the rows are filled with the menu colour or, when
// selected, the selected colour.
TColor TdxBarCustomizationFormOffice11Painter::ListBackgroundColor() const { return Office11ItemFaceColor; }

// ---------------------------------------------------------------- XP
void TdxBarCustomizationFormXPPainter::PaintEditFrame(TCanvas* ACanvas, TRect& R, bool) const {
  TextDC(ACanvas);
  // Uses the brush colour left by the caption's fill. The themed border is added later, by
  // PaintEditText.
  ACanvas->FrameRect(R);
  R.Inflate(-1, -1);
}

void TdxBarCustomizationFormXPPainter::PaintEditText(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                     TdxBarItem* AItem) const {
  TRect inner = R;
  inner.Inflate(-1, -1);
  TdxBarCustomizationFormPainter::PaintEditText(ACanvas, inner, ASelected, AItem);
  HDC dc = TextDC(ACanvas);
  HRGN saved = nullptr;
  bool existed = false;
  SaveCurrentClip(dc, saved, existed);
  // The themed edit would fill its whole rectangle and hide the text. Excluding the inner area
  // leaves only its one-pixel border: for 52 to 186 the text keeps 53 to 185.
  ExcludeClipRect(dc, inner.Left, inner.Top, inner.Right, inner.Bottom);
  ThemedPart(totEdit, dc, kEditText, kEditNormal, R);
  // Without this the excluded area would stay closed to all later drawing on the context. The flag
  // records whether there was a clip region to go back to.
  RestoreSavedClip(dc, saved, existed);
}

void TdxBarCustomizationFormXPPainter::PaintDropDownPart(TCanvas* ACanvas, const TRect& R, bool,
                                                         TdxBarItem* AItem) const {
  // The fill lies under the themed button and shows where the theme is transparent, or everywhere
  // when no theme is open. The hot state is used whether or not the row is selected.
  Fill(ACanvas, R, BackgroundColor(false, AItem));
  ThemedPart(totToolBar, TextDC(ACanvas), kToolBarButton, kToolBarHot, R);
}

void TdxBarCustomizationFormXPPainter::PaintGlyph(TCanvas* ACanvas, const TRect& R, bool ASelected,
                                                  TdxBarItem* AItem) const {
  HDC dc = TextDC(ACanvas);
  // Only buttons get the themed hot background; other selected items show just the glyph.
  if (ASelected && dynamic_cast<TdxBarButton*>(AItem)) ThemedPart(totToolBar, dc, kToolBarButton, kToolBarHot, R);
  DrawItemGlyphCentred(ACanvas, R, AItem, nullptr);
}

void TdxBarCustomizationFormXPPainter::PaintDropDownButton(TCanvas* ACanvas, TdxBarItem*, bool,
                                                           const TRect& R) const {
  // The button looks the same in selected and unselected rows.
  ThemedPart(totComboBox, TextDC(ACanvas), kComboDropDown, kComboNormal, R);
}

void TdxBarCustomizationFormXPPainter::PaintFocusFrame(TCanvas* ACanvas, const TRect& R, TdxBarItem* AItem) const {
  TRect r = R;
  // The icon column keeps its themed look without the dotted frame.
  if (!dynamic_cast<TdxBarEdit*>(AItem) && ItemHasGlyph(AItem)) r.Left += RowHeight() + 1;
  // With a glyph and rows of 22, the frame starts 23 pixels in. Edits have no icon column and get
  // the full frame.
  TdxBarCustomizationFormPainter::PaintFocusFrame(ACanvas, r, AItem);
}

int32_t TdxBarCustomizationFormXPPainter::DropDownButtonWidth() const { return 13; }

// ---------------------------------------------------------------- classes
TdxBarCustomizationFormPainterClass dxBarCustomizationFormStandardPainter() {
  // Each of these functions makes its painter on the first call and returns the same one ever
  // after. Callers share it and must not delete it.
  static const TdxBarCustomizationFormStandardPainter painter;
  return &painter;
}

TdxBarCustomizationFormPainterClass dxBarCustomizationFormFlatPainter() {
  static const TdxBarCustomizationFormFlatPainter painter;
  return &painter;
}

TdxBarCustomizationFormPainterClass dxBarCustomizationFormOffice11Painter() {
  static const TdxBarCustomizationFormOffice11Painter painter;
  return &painter;
}

TdxBarCustomizationFormPainterClass dxBarCustomizationFormXPPainter() {
  static const TdxBarCustomizationFormXPPainter painter;
  return &painter;
}

TdxBarCustomizationFormPainterClass CustomizationPainterClassFor(TdxBarManager* AManager) {
  // No manager, or one without a painter class, gives the Standard look, as does a class that
  // matches none of the tests below. InheritsFrom accepts the class itself and its descendants.
  TClass painter = AManager ? AManager->GetDefaultPainterClass() : nullptr;
  if (!painter) return dxBarCustomizationFormStandardPainter();
  // The Office 2003 bar painter derives from the flat one: it is asked first
  // so that it gets its own look.
  if (painter->InheritsFrom(TdxBarOffice11Painter::StaticClass())) return dxBarCustomizationFormOffice11Painter();
  if (painter->InheritsFrom(TdxBarFlatPainter::StaticClass())) return dxBarCustomizationFormFlatPainter();
  if (painter->InheritsFrom(TdxBarXPPainter::StaticClass())) return dxBarCustomizationFormXPPainter();
  return dxBarCustomizationFormStandardPainter();
}
