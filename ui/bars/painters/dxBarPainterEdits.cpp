// The base painter's edit-like items: the layout and drawing of edits and
// combos (a glyph and caption part on the left, a framed edit part on the
// right, a drop-down button at the combo's right end).
//
//   item rectangle
//   +-------+----------+-----------------------------+
//   | glyph | caption  | frame | edit (part 0)  |btn | frame: EditBorderRect
//   +-------+----------+-----------------------------+          (ComboBorderRect)
//    part 2   part 1     GetEditRect                part 3
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/stdctrlspaint.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/windows/dxBarDropDownFrame.h"
#include "ui/bars/windows/dxBarEditControls.h"
#include "ui/bars/manager/dxBarEditItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace win;

namespace {

// Missing params and missing canvas both come out as a null DC, so the drawing methods below need
// only one test before they paint.
win::HDC DCOf(TdxBarItemControlDrawParams* AParams) {
  return AParams && AParams->Canvas ? AParams->Canvas->Handle() : nullptr;
}

// dynamic_cast gives null for an item control of another kind as well as for no control, so a null
// result covers missing params, a missing control and a control that is not an edit.
TdxBarCustomEditControl* EditControlOf(TdxBarItemControlDrawParams* AParams) {
  return AParams ? dynamic_cast<TdxBarCustomEditControl*>(AParams->BarItemControl()) : nullptr;
}

// R less the margins, never turned inside out.
TRect Shrunk(const TRect& R, const TRect& AMargins) {
  TRect result(R.Left + AMargins.Left, R.Top + AMargins.Top, R.Right - AMargins.Right, R.Bottom - AMargins.Bottom);
  // With sides at 10 and 14 and margins of 3, the new sides are 13 and 11. Raising the right one
  // to 13 leaves an empty rectangle, which the drawing methods skip by their IsEmpty tests.
  result.Right = std::max(result.Right, result.Left);
  result.Bottom = std::max(result.Bottom, result.Top);
  return result;
}

// FrameRect draws a border one unit wide just inside R, so nested rings are made by calling this
// again with R shrunk by 1.
void FrameWith(HDC DC, const TRect& R, HBRUSH ABrush) {
  const RECT r = R;
  FrameRect(DC, &r, ABrush);
}

}  // namespace

// The edit rectangle asked from the control decides the split: the border margins come off it for
// part 0, and the room to its left is shared by glyph and caption. With an item from 0 to 200, an
// edit starting at 80 and a glyph part of 20, the glyph gets 0 to 20 and the caption 20 to 80,
// both over the item's full height.
void TdxBarPainter::EditCalcParts(TdxBarCustomEditControl* AControl, const TRect& AItemRect) {
  std::vector<TRect>& parts = AControl->EditParts();
  // The vector is only ever grown, so entries past part 2, such as a combo's button, survive a new
  // layout.
  if (parts.size() < 3) parts.resize(3);
  TRect edit;
  AControl->GetEditRect(edit);
  parts[0] = Shrunk(edit, EditBorderRect());
  const int32_t glyph = AControl->GetGlyphPartWidth();
  // A glyph part wider than the room before the edit is cut at the edit's left edge and cannot
  // cover the field.
  parts[2] = TRect(AItemRect.Left, AItemRect.Top, std::min(AItemRect.Left + glyph, edit.Left), AItemRect.Bottom);
  // The caption starts exactly where the glyph part ends. When the glyph has used up all the room,
  // the caption part is empty and its drawing is skipped.
  parts[1] = TRect(parts[2].Right, AItemRect.Top, std::max(parts[2].Right, edit.Left), AItemRect.Bottom);
}

// Sets parts 3 and 0 only; the glyph and caption entries stay as they were. The button is cut from
// the right end of the framed content first, because the text part is measured back from the
// button's left edge. With content from 82 to 198, a button of 16 and an arrow indent of 2, the
// button gets 182 to 198 and the text 82 to 180.
void TdxBarPainter::ComboCalcParts(TCustomdxBarComboControl* AControl, const TRect&) {
  std::vector<TRect>& parts = AControl->EditParts();
  if (parts.size() < 4) parts.resize(4);
  TRect edit;
  AControl->GetEditRect(edit);
  const TRect content = Shrunk(edit, ComboBorderRect());
  int32_t button = AControl->Parent()->ComboButtonWidth();
  // A bar that gives no positive button width gets the painter's own figure instead.
  if (button <= 0) button = ComboDropDownButtonWidth(8);
  // In content narrower than the button, the button starts at the content's left edge and takes
  // all of it. The max on part 0 below then keeps the text part from turning inside out.
  parts[3] = TRect(std::max(content.Left, content.Right - button), content.Top, content.Right, content.Bottom);
  parts[0] = content;
  parts[0].Right = std::max(content.Left, parts[3].Left - DropDownArrowIndent());
}

//   +--+-------+-----------------+---+
//   |  | colour| text            |btn|   with a full frame the colour rectangle
//   +--+-------+-----------------+---+   starts after the left button indent and
//   indents                              the text after its right one
void TdxBarPainter::ColorComboCalcParts(TdxBarComboControl* AControl, const TRect&) {
  // Without a full frame the parts are left exactly as the earlier layout made them.
  if (!AControl || !ColorComboFullFrame()) return;
  std::vector<TRect>& parts = AControl->EditParts();
  // Part 4 must already hold a colour rectangle, because its width is reused while its position is
  // replaced. Part 0 must be the whole text area at this point: it is narrowed at the end, so a
  // second run on the same parts would indent it again.
  if (parts.size() < 5 || !ColorComboHasColorRect(parts[4])) return;
  const TRect indents = DropDownButtonIndents();
  const TRect text = parts[0];
  const int32_t left = std::min(text.Right, text.Left + indents.Left);
  // With text from 10 to 100, indents of 2 and 3 and a colour width of 20, the colour goes from 12
  // to 32 and the text then starts at 35. Each limit stops at the text's right edge, so a narrow
  // combo ends with an empty text part and not an inverted one.
  parts[4] = Shrunk(TRect(left, text.Top, std::min(text.Right, left + parts[4].Width()), text.Bottom),
                    TRect(0, indents.Top, 0, indents.Bottom));
  parts[0].Left = std::min(text.Right, parts[4].Right + indents.Right);
}

// Paints from the back to the front: the background left of the edit, the selection frame of a
// menu entry, the control's own content, then glyph and caption. The background has to come first
// because it covers the area in which the glyph and caption are drawn.
void TdxBarPainter::EditDrawContent(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarCustomEditControl* control = EditControlOf(ADrawParams);
  if (!control || !ADrawParams->Canvas) return;
  TcxCanvas* canvas = ADrawParams->Canvas;
  canvas->PushClipRegion();
  // Popping the region on leaving also undoes the exclusions that the glyph and caption drawing
  // add to the clip region, so they do not reach the caller's later painting.
  TScopeExit restore([&] { canvas->PopClipRegion(); });
  EditDrawCaptionArea(ADrawParams, R);
  TRect edit;
  control->GetEditRect(edit);
  if (ADrawParams->PaintType == ptMenu && ADrawParams->DrawSelected) EditDrawArrowFrame(ADrawParams, edit);
  control->DrawControlContent();
  // The sizes are tested because the vector may be shorter before a layout has run; the parts are
  // then left out instead of read past the end.
  const std::vector<TRect>& parts = control->Parts();
  if (ADrawParams->ShowsIcon() && parts.size() > 2) EditDrawGlyphPart(ADrawParams, parts[2]);
  if (ADrawParams->ShowsText() && parts.size() > 1) EditDrawCaptionText(ADrawParams, parts[1]);
}

// Fills the strip from the item's left edge to the edit, with the item brush when
// EditSelectedInMenu says so. Otherwise the null brush makes ItemFillOrParentBackground paint what
// the window itself shows there.
void TdxBarPainter::EditDrawCaptionArea(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarCustomEditControl* control = EditControlOf(ADrawParams);
  if (!control) return;
  TRect edit;
  control->GetEditRect(edit);
  // An edit that starts at or before the item's left edge leaves an empty strip, and nothing is
  // painted.
  const TRect area(R.Left, R.Top, std::max(R.Left, edit.Left), R.Bottom);
  if (area.IsEmpty()) return;
  const bool menu = ADrawParams->PaintType == ptMenu;
  const bool selected = EditSelectedInMenu(menu, ADrawParams->DrawSelected, ADrawParams->DroppedDown);
  ItemFillOrParentBackground(ADrawParams, area, selected ? ItemBrushFor(ADrawParams) : nullptr);
}

// The params are used without a null test, so the caller must have checked them, as
// EditDrawContent does. A control without a canvas DC gets no frame.
void TdxBarPainter::EditDrawArrowFrame(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  if (control && DCOf(ADrawParams)) ItemFrameSelection(control->Parent(), DCOf(ADrawParams), R);
}

void TdxBarPainter::EditDrawGlyphPart(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  if (R.IsEmpty()) return;
  TRect glyph = R;
  // Outside menus the glyph's left edge moves in by the caption's left margin, at most as far as
  // its right edge: a part from 0 to 20 with a margin of 4 gives 4 to 20. Menu entries use the
  // whole part.
  if (ADrawParams->PaintType != ptMenu) {
    TdxBarCustomEditControl* control = EditControlOf(ADrawParams);
    const TRect margins = control ? EditCaptionRect(ADrawParams, control->GetItemRect()) : TRect();
    glyph.Left = std::min(glyph.Right, glyph.Left + margins.Left);
  }
  ItemDrawGlyph(ADrawParams, glyph);
  // The whole part is excluded, not just the narrowed glyph rectangle, so later painting under
  // this clip region leaves the margin alone too.
  ADrawParams->Canvas->ExcludeClipRect(R);
}

// EditCaptionRect gives distances, which are taken off the part here: a part from 20 to 80 with
// margins 4 and 6 puts the text between 24 and 74. Margins wider than the part give an empty
// rectangle, for which ItemDrawCaption paints nothing.
void TdxBarPainter::EditDrawCaptionText(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarCustomEditControl* control = EditControlOf(ADrawParams);
  if (!control || R.IsEmpty()) return;
  const TRect margins = EditCaptionRect(ADrawParams, control->GetItemRect());
  TRect text(R.Left + margins.Left, R.Top, std::max(R.Left + margins.Left, R.Right - margins.Right), R.Bottom);
  ItemDrawCaptionByParams(ADrawParams, ADrawParams->Caption, text, DT_SINGLELINE | DT_VCENTER | DT_LEFT, 0);
  ADrawParams->Canvas->ExcludeClipRect(R);
}

// Returns margins, not a position: Left and Right are distances from the edges of the caption
// part, and Top and Bottom are 0 in the flat and bar cases. Null params count as an item on a bar
// without a glyph.
TRect TdxBarPainter::EditCaptionRect(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect&) {
  const bool menu = ADrawParams && ADrawParams->PaintType == ptMenu;
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  TCustomdxBarControl* bar = control ? control->Parent() : nullptr;
  // The flat looks are settled first, in menus as well as on bars, so the menu offset below serves
  // only the other looks.
  if (EditIsFlatKind()) {
    const bool glyph = ADrawParams && ADrawParams->ShowsIcon();
    return TRect(EditCaptionIndent(bar, menu, glyph), 0, EditGlyphIndent(), 0);
  }
  if (menu) return EditTextOffset(bar, 0);
  // Centred in the room the caption part has.
  const int32_t caption = control ? control->GetCaptionWidth() : 0;
  // The same margin is used on both sides. A caption of 50 with a margin of 4 has 58 available, so
  // the left distance is (58 - 50) / 2 = 4, equal to the right one.
  const int32_t right = ItemCaptionMargins().Left;
  // The caption part is made as wide as the caption and its margins.
  const int32_t available = caption + 2 * right;
  return TRect((available - caption) / 2, 0, right, 0);
}

// Without a glyph the indent is the same in menus and on bars. With one, a menu entry has its own
// indent, while on a bar the caption begins at the very start of its part.
int32_t TdxBarPainter::EditCaptionIndent(TCustomdxBarControl* ABarControl, bool AInMenu, bool AGlyphShown) {
  if (!AGlyphShown) return EditIndent(ABarControl);
  return AInMenu ? EditIndentInMenu(ABarControl) : 0;
}

// R comes back as the inside of a two-pixel border on every path, also when there is no canvas to
// draw on, so a caller's layout does not depend on whether anything was painted. Sides at 0 and
// 100 become 2 and 98.
void TdxBarPainter::EditDrawBorderByState(TdxBarEditLikeControlDrawParams* ADrawParams, TRect& R) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) {
    R = Shrunk(R, TRect(2, 2, 2, 2));
    return;
  }
  if (ADrawParams->DrawSelected) {
    ADrawParams->Canvas->DrawEdge(R, true, true);
    ADrawParams->Canvas->DrawEdge(Shrunk(R, TRect(1, 1, 1, 1)), true, false);
  } else {
    TdxBarItemControl* control = ADrawParams->BarItemControl();
    // The outer ring takes the toolbar's brush and so blends into the bar. The inner one is in the
    // window colour while the edit is enabled or dropped down, and in the button highlight
    // otherwise.
    FrameWith(dc, R, ToolbarBrushFor(control ? control->Parent() : nullptr));
    const bool window = ADrawParams->Enabled || ADrawParams->DroppedDown;
    FrameWith(dc, Shrunk(R, TRect(1, 1, 1, 1)), SysColorBrushValue(window ? COLOR_WINDOW : COLOR_BTNHIGHLIGHT));
  }
  R = Shrunk(R, TRect(2, 2, 2, 2));
}

// The control supplies the raw colour inputs, EditColors turns them into the final text and
// background colours, and these must be on the canvas before PaintText runs. Drawing is confined
// to R. Only the clip region is put back at the end.
void TdxBarPainter::EditPaint(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarCustomEditControl* control = EditControlOf(ADrawParams);
  TcxCanvas* canvas = ADrawParams ? ADrawParams->Canvas : nullptr;
  if (!control || !canvas || R.IsEmpty()) return;
  bool enabled = true;
  TColor styleText = clDefault, styleColor = clDefault, bar = clBtnFace, text = clDefault, back = clDefault;
  control->GetEditColorInputs(enabled, styleText, styleColor, bar);
  EditColors(enabled, styleText, styleColor, bar, text, back);
  canvas->Font()->SetColor(text);
  canvas->SetBrushColor(back);
  canvas->PushClipRegion();
  TScopeExit restore([&] { canvas->PopClipRegion(); });
  canvas->IntersectClipRect(R);
  control->PaintText(canvas, R);
}

void TdxBarPainter::EditRefreshWindowText(TdxBarWinControl* AControl, bool ATextChanged) {
  const HWND w = AControl ? AControl->GetWindowHandle() : nullptr;
  if (!w) return;
  // The window gets the notification about itself: EN_CHANGE in the high word, control id 0 and
  // its own handle as the sender.
  if (ATextChanged) SendMessage(w, WM_COMMAND, MAKEWPARAM(0, EN_CHANGE), reinterpret_cast<LPARAM>(w));
  // SendMessage returns only after the handlers have run, and these may have destroyed the window,
  // hence the second test. The range 0 to -1 selects the whole text.
  if (IsWindow(w)) SendMessage(w, EM_SETSEL, 0, -1);
}

// A list entry is an entry drawn with no extra space above its text. The last argument is not
// used.
void TdxBarPainter::ComboDrawItem(TdxBarComboControl* AControl, TcxCanvas* ACanvas, int32_t AIndex, const TRect& R,
                                  bool) {
  ComboDrawEntry(AControl, ACanvas, AIndex, R, 0);
}

void TdxBarPainter::ComboDrawEntry(TdxBarComboControl* AControl, TcxCanvas* ACanvas, int32_t AIndex, const TRect& R,
                                   int32_t ATop) {
  if (!ACanvas) return;
  auto* combo = AControl ? AControl->GetStringCombo() : nullptr;
  std::string text;
  // A negative index means the combo's own current text. An index past the last string gives an
  // empty text, so that only the background is filled.
  if (combo) text = AIndex < 0 ? combo->Text() : AIndex < combo->Items()->Count() ? combo->Items()->Strings(AIndex) : "";
  // The fill uses whatever brush colour is on the canvas, so the caller must set its colours
  // before calling. Filling after the text would wipe it out.
  ACanvas->FillRect(R, ACanvas->Brush()->Color());
  const TRect at(R.Left + 2, std::min(R.Bottom, R.Top + ATop), R.Right, R.Bottom);
  ACanvas->DrawText(text, at, cxSingleLine | cxAlignLeft | cxAlignTop);
}

// The background is filled for every item control, but only a TdxBarWindowItem has a text to put
// on it.
void TdxBarPainter::EditDrawCaptionPart(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  TcxCanvas* canvas = ADrawParams ? ADrawParams->Canvas : nullptr;
  if (!canvas || R.IsEmpty()) return;
  canvas->FillRect(R, canvas->Brush()->Color());
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  auto* item = control ? dynamic_cast<TdxBarWindowItem*>(control->GetItem()) : nullptr;
  if (!item) return;
  // Transparent mode lets the fill show between the letters. SetBkMode returns the earlier mode,
  // which is put back afterwards.
  const int32_t mode = SetBkMode(canvas->Handle(), TRANSPARENT);
  canvas->DrawText(item->Text(), R, cxSingleLine | cxAlignLeft | cxAlignVCenter);
  SetBkMode(canvas->Handle(), mode);
}

// ---------------------------------------------------------------- combo and drop-down buttons

// The arrow is a quarter of the button wide, always of an odd size so that
// its tip sits on a pixel column.
void TdxBarPainter::ComboDrawButton(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  ComboDrawPlainButton(ADrawParams, R);
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  // A width of 16 gives 4, raised to 5; a width of 12 gives 3 and stays. Below 4 the division
  // gives 0, which is raised to 1, so the arrow never loses its size altogether.
  int32_t size = R.Width() / 4;
  if (size % 2 == 0) ++size;
  const TColor color = IsFlatStyle() || ADrawParams->Enabled ? ButtonFrameColor() : clDefault;
  ItemDrawLargeArrow(dc, R, 1, color, ButtonArrowFlat(), ItemShowsFrameSelected(ADrawParams), ADrawParams->Enabled,
                     size);
}

void TdxBarPainter::DropDownButtonState(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t AState) {
  if (!DCOf(ADrawParams) || R.IsEmpty()) return;
  // The face goes first, since it would cover the dots.
  DrawButtonFace(ADrawParams, R, AState);
  DropDownDrawDots(ADrawParams, R);
}

// ---------------------------------------------------------------- date items

// Pressed: a sunken push button; else a raised one drawn line by line.
void TdxBarPainter::DateDrawButton(HDC DC, const TRect& R, const std::string& ACaption, bool APressed) {
  if (!DC || R.IsEmpty()) return;
  FillColorRect(DC, R, clBtnFace);
  auto hline = [&](int32_t x1, int32_t x2, int32_t y, TColor c) { FillColorRect(DC, {x1, y, x2, y + 1}, c); };
  auto vline = [&](int32_t x, int32_t y1, int32_t y2, TColor c) { FillColorRect(DC, {x, y1, x + 1, y2}, c); };
  // Right and bottom lie outside a rectangle, so the last column and row are one less: for sides
  // at 0 and 20, r is 19.
  const int32_t l = R.Left, t = R.Top, r = R.Right - 1, b = R.Bottom - 1;
  // Two nested edges, each in a top-left and a bottom-right colour.
  auto edges = [&](TColor AOuterTopLeft, TColor AOuterBottomRight, TColor AInnerTopLeft, TColor AInnerBottomRight) {
    // The top and left lines stop one pixel short, and the bottom and right lines run through the
    // corners. The bottom-left and top-right corners thus belong to the bottom-right colour.
    hline(l, r, t, AOuterTopLeft);
    vline(l, t, b, AOuterTopLeft);
    hline(l, r + 1, b, AOuterBottomRight);
    vline(r, t, b + 1, AOuterBottomRight);
    // At two pixels or less in either direction the outer edge already fills the button, and an
    // inner one would fall outside it.
    if (R.Width() <= 2 || R.Height() <= 2) return;
    hline(l + 1, r - 1, t + 1, AInnerTopLeft);
    vline(l + 1, t + 1, b - 1, AInnerTopLeft);
    hline(l + 1, r, b - 1, AInnerBottomRight);
    vline(r - 1, t + 1, b, AInnerBottomRight);
  };
  if (APressed) {
    edges(clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight);
  } else {
    edges(clBtnFace, clBtnText, clBtnHighlight, clBtnShadow);
    // The inner shadow column starts at the row just below the top edge; this puts its first pixel
    // back to the face colour, so the shadow begins one row lower.
    if (R.Width() > 2 && R.Height() > 2) FillColorRect(DC, {r - 1, t + 1, r, t + 2}, clBtnFace);
  }
  const TRect text = Shrunk(R, TRect(2, 2, 2, 2));
  if (text.IsEmpty()) return;
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  IntersectClipRect(DC, text.Left, text.Top, text.Right, text.Bottom);
  // The caption of a pressed button moves one pixel right and down with the face. The clip set
  // above keeps it off the edges.
  DrawCenteredText(DC, ACaption, text, APressed ? TPoint(1, 1) : TPoint(0, 0), false);
}

// ---------------------------------------------------------------- spin edits

TPoint TdxBarPainter::SpinArrowPos(const TRect& AButtonRect, bool AUp) {
  int32_t half = 0, rows = 0, width = 0;
  // SpinArrowSize is given twice the button's height here and in SpinDrawButton; the two calls
  // must match, or the position would not fit the arrow drawn.
  SpinArrowSize(AButtonRect.Height() * 2, half, rows, width);
  // An up arrow is drawn from its base upwards, so its base sits on the last row of the block. For
  // a button from 0 to 10 and 3 rows the block starts at 3: the down arrow's base is at 3, the up
  // arrow's at 5, and both cover rows 3 to 5.
  const int32_t y = (AButtonRect.Top + AButtonRect.Bottom - rows) / 2 + (AUp ? rows - 1 : 0);
  return TPoint(AButtonRect.Left + rows, y);
}

//        x      x+w-1
//        *********       the base row at y; the tip w div 2 rows above it
//         *******        (up button) or below it (down button)
//           ...
void TdxBarPainter::SpinDrawButton(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R, bool AUp,
                                   int32_t AState) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  DrawButtonFace(ADrawParams, R, AState);
  int32_t half = 0, rows = 0, width = 0;
  SpinArrowSize(R.Height() * 2, half, rows, width);
  if (rows < 1) return;  // too low for an arrow
  TPoint p = SpinArrowPos(R, AUp);
  if (AState == 3) p = TPoint(p.X + 1, p.Y + 1);
  const TColor color = AState == 4 ? clBtnShadow : clBtnText;
  // Each row loses a pixel at both ends: a width of 5 gives rows of 5, 3 and 1 pixels.
  for (int32_t i = 0; i <= width / 2; ++i) {
    const int32_t y = AUp ? p.Y - i : p.Y + i;
    FillColorRect(dc, {p.X + i, y, p.X + width - i, y + 1}, color);
  }
}

void TdxBarPainter::SpinDrawFrame(TdxBarEditLikeControlDrawParams* ADrawParams, const TRect& R) {
  if (HDC dc = DCOf(ADrawParams); dc && !R.IsEmpty()) FrameWith(dc, R, SysColorBrushValue(COLOR_WINDOW));
}

// ---------------------------------------------------------------- progress bars

void TdxBarPainter::ProgressDrawFrame(TdxBarItemControlDrawParams* ADrawParams, TRect& R) {
  if (HDC dc = DCOf(ADrawParams); dc && !R.IsEmpty()) FrameWith(dc, R, SysColorBrushValue(COLOR_WINDOW));
  // The border's pixel is taken off even when nothing could be drawn, so the caller gets the same
  // inner rectangle either way.
  R = Shrunk(R, TRect(1, 1, 1, 1));
}

//   +--------------------------------------------+
//   |#########|                                 |   band: extent x (position - minimum)
//   +--------------------------------------------+         / (maximum - minimum)
void TdxBarPainter::ProgressDrawBar(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, int32_t APosition,
                                    int32_t AMin, int32_t AMax, bool AChunks) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  TRect inner = R;
  ProgressDrawFrame(ADrawParams, inner);
  // No range, no band: nothing divides by zero and nothing runs out of the bar.
  if (AMax <= AMin || inner.IsEmpty()) return;
  const bool vertical = ADrawParams->PaintType == ptVert;
  const int64_t extent = vertical ? inner.Height() : inner.Width();
  // The differences are taken in 64 bits, as two 32-bit limits can lie further apart than 32 bits
  // hold. Positions outside the range count as its nearer end. For a range of 10 to 60, position
  // 30 and an extent of 200, done is 20 and the band is 200 * 20 / 50 = 80 pixels long.
  const int64_t done = std::clamp<int64_t>(int64_t(APosition) - AMin, 0, int64_t(AMax) - AMin);
  const auto length = int32_t(extent * done / (int64_t(AMax) - AMin));
  TRect band = inner;
  if (vertical) band.Bottom = band.Top + length;
  else band.Right = band.Left + length;
  // A small advance can round down to no pixels at all, and then no band is drawn.
  if (band.IsEmpty()) return;
  if (AChunks) {
    ProgressDrawChunks(ADrawParams, band, vertical);
    return;
  }
  const HBRUSH brush = CreateSolidBrush(ColorToRGB(ProgressBarColor()));
  const RECT b = band;
  FillRect(dc, &b, brush);
  DeleteObject(brush);
}

void TdxBarPainter::ProgressDrawChunks(TdxBarItemControlDrawParams* ADrawParams, const TRect& ABand, bool AVertical) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || ABand.IsEmpty()) return;
  const int32_t thickness = AVertical ? ABand.Width() : ABand.Height();
  // A band 12 thick gets chunks of 8 with gaps of 2, starting at 0, 10, 20 and so on. A band one
  // pixel thick would round to 0, so at least 1 is taken.
  const int32_t chunk = std::max(1, thickness * 2 / 3);
  const int32_t end = AVertical ? ABand.Bottom : ABand.Right;
  const HBRUSH brush = CreateSolidBrush(ColorToRGB(ProgressBarColor()));
  for (int32_t at = AVertical ? ABand.Top : ABand.Left; at < end; at += chunk + 2) {
    // The last chunk is cut at the band's end, so its edge still shows the exact progress: in a
    // band of 25 the third chunk runs from 20 to 25.
    const int32_t stop = std::min(end, at + chunk);
    const RECT r = AVertical ? TRect(ABand.Left, at, ABand.Right, stop) : TRect(at, ABand.Top, stop, ABand.Bottom);
    FillRect(dc, &r, brush);
  }
  DeleteObject(brush);
}

// ---------------------------------------------------------------- resizable drop-down windows

// The panel goes on the side away from the item: above when the window opened above it.
void TdxBarPainter::DropDownDrawNonClient(TCustomdxBarControl*, HDC DC, const TRect& R, bool AAbove, bool ALeft) {
  if (!DC || R.IsEmpty()) return;
  // One pixel all round is left to the window's border. With a height of 100 and a panel of 15,
  // the panel covers rows 1 to 16 when above and 84 to 99 when below; a lower window limits it to
  // the inner rectangle.
  const TRect inner = Shrunk(R, TRect(1, 1, 1, 1));
  TRect panel = inner;
  const int32_t height = DropDownBottomPanelHeight();
  if (AAbove) panel.Bottom = std::min(inner.Bottom, inner.Top + height);
  else panel.Top = std::max(inner.Top, inner.Bottom - height);
  DropDownDrawGripArea(DC, panel, AAbove, ALeft);
}

// The manager's drop-down frame routine paints the panel with the window's
// whole frame; the flat looks ask it for their flat border.
void TdxBarPainter::DropDownDrawGripArea(HDC DC, const TRect&, bool AAbove, bool ALeft) {
  // A memory DC belongs to no window, so WindowFromDC gives null and nothing is painted.
  const HWND w = DC ? WindowFromDC(DC) : nullptr;
  if (!w) return;
  // The grip's corner lies on the panel's side, top when the window opened above and bottom
  // otherwise, and ALeft chooses between left and right.
  const TdxCorner corner = AAbove ? (ALeft ? coTopLeft : coTopRight) : (ALeft ? coBottomLeft : coBottomRight);
  TRect grip, close;
  DrawDropDownWindowFrame(w, true, IsFlatStyle(), corner, grip, close, false, false);
}
