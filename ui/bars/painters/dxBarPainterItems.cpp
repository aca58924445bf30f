// How the base painter draws and measures item controls: glyphs, captions,
// buttons with their drop-down parts, check marks, arrows and in-place
// sub-items (static items, separators and the dots glyph: dxBarPainterStatic.cpp).
// Operations not yet reached by an item control of this system answer neutrally.
#include <algorithm>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/gdi/text.h"
#include "platform/rtl/scopeexit.h"
#include "ui/bars/manager/dxBar.h"
#include "ui/bars/manager/dxBarButtons.h"
#include "ui/bars/painters/dxBarDrawParams.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarItems.h"
#include "ui/bars/painters/dxBarPainters.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxGraphics.h"

using namespace win;

namespace {

// Halves rounded down, also for a glyph larger than its room.
int32_t FloorHalf(int32_t A) { return A >= 0 ? A / 2 : -((-A + 1) / 2); }

// The size is kept even when it exceeds R, so the result can stick out and callers have to clip. A
// width of 16 in a room of 20 starts 2 in; a width of 19 in a room of 16 starts 2 before the room,
// where plain division of -3 would give 1.
TRect CentredRect(const TRect& R, int32_t AWidth, int32_t AHeight) {
  const int32_t left = R.Left + FloorHalf(R.Width() - AWidth), top = R.Top + FloorHalf(R.Height() - AHeight);
  return TRect(left, top, left + AWidth, top + AHeight);
}

// Null for missing params or a missing canvas, so the drawing methods can stop on one test.
HDC DCOf(TdxBarItemControlDrawParams* AParams) {
  return AParams && AParams->Canvas ? AParams->Canvas->Handle() : nullptr;
}

// Params that are null or not of a button kind count as not down, because the cast then gives
// null.
bool IsDown(TdxBarItemControlDrawParams* AParams) {
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(AParams);
  return button && button->Down;
}

// A menu entry of a check-style button that is on shows a check mark instead of a missing image.
bool ShowsCheckMark(TdxBarItemControlDrawParams* AParams) {
  // PaintType is read before any null test, so the params must have been checked by the caller.
  return AParams->PaintType == ptMenu && IsDown(AParams);
}

// The room of a button's drop-down arrow part (0 for other controls).
int32_t ArrowPartWidth(TdxBarItemControlDrawParams* AParams) {
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(AParams);
  return button ? button->DropDownArrowSize.cx : 0;
}

// A control outside a bar gives 0, which callers use in their arithmetic without a further test.
int32_t DefaultItemHeightOf(TdxBarItemControlDrawParams* AParams) {
  TdxBarItemControl* control = AParams ? AParams->BarItemControl() : nullptr;
  TCustomdxBarControl* bar = control ? control->Parent() : nullptr;
  return bar ? bar->GetDefaultItemHeight() : 0;
}

}  // namespace

// ACaptionRect comes in as the whole content and loses the side the glyph takes. AAlignment goes
// out as 0 for the near end, 1 for the centre and 2 for the far end, the codes ItemDrawCaption
// reads. In the large view the glyph rectangle must already be final, so the glyph has to be
// placed first. Null params leave both rectangles alone.
void TdxBarPainter::LargeButtonLayout(TdxBarButtonLikeControlDrawParams* ADrawParams, TRect& AGlyphRect,
                                      TRect& ACaptionRect, int32_t& AAlignment) {
  AAlignment = 0;
  if (!ADrawParams) return;
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  const bool rotated = ADrawParams->PaintType == ptVert;
  if (ADrawParams->ViewSize() == ivsLarge) {
    TdxBarItem* item = control ? control->GetItem() : nullptr;
    // On a vertical bar the item is turned a quarter clockwise: its left becomes the top and its
    // top the right. An item control without an item is laid out with the glyph on top.
    switch (item ? item->GlyphLayout() : glTop) {
      // The gap is 3 pixels: a glyph ending at 36 lets the caption start at 39.
      case glLeft:
        (rotated ? ACaptionRect.Top : ACaptionRect.Left) = (rotated ? AGlyphRect.Bottom : AGlyphRect.Right) + 3;
        AAlignment = 0;
        break;
      case glRight:
        (rotated ? ACaptionRect.Bottom : ACaptionRect.Right) = (rotated ? AGlyphRect.Top : AGlyphRect.Left) - 3;
        AAlignment = 2;
        break;
      // Above and below the glyph there is no extra gap; the caption begins at the glyph's edge
      // and is centred along the other direction.
      case glTop:
        (rotated ? ACaptionRect.Right : ACaptionRect.Top) = rotated ? AGlyphRect.Left : AGlyphRect.Bottom;
        AAlignment = 1;
        break;
      case glBottom:
        (rotated ? ACaptionRect.Left : ACaptionRect.Bottom) = rotated ? AGlyphRect.Right : AGlyphRect.Top;
        AAlignment = 1;
        break;
    }
    return;
  }
  // In the smaller views the glyph has a fixed area at the near end, so the caption skips that
  // area and not the image's own bounds: a caption from 0 to 100 with an area of 22 starts at 22.
  if (ADrawParams->ShowsIcon()) {
    if (rotated)
      ACaptionRect.Top += ADrawParams->GlyphAreaSize.cy;
    else
      ACaptionRect.Left += ADrawParams->GlyphAreaSize.cx;
  }
  // The large view has returned by now, because ButtonDrawContent has already moved its whole
  // content; shifting here too would move the caption twice.
  if (!KeepsPressedContentInPlace(ADrawParams->BarItemControl())) OffsetPressedContent(ADrawParams, ACaptionRect);
}

// Does nothing unless the item is a menu entry that is down, so it can be called without testing
// the state first.
void TdxBarPainter::ItemDrawCheck(TdxBarItemControlDrawParams* ADrawParams, const TRect& AGlyphRect) {
  if (!ADrawParams || !ShowsCheckMark(ADrawParams)) return;
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  TCustomdxBarControl* bar = control ? control->Parent() : nullptr;
  // The mark is 7 by 9 pixels and doubles to 14 by 18 from font size 16 on. Without a bar or a
  // font it keeps the single size. In an area of 20 by 20 the small mark starts 6 across and 5
  // down.
  const int32_t size = bar && bar->GetFont() && bar->GetFont()->Size() >= 16 ? 2 : 1;
  ItemDrawCheckAt(ADrawParams, CentredRect(AGlyphRect, 7 * size, 9 * size), size);
}

// The size is worked out from R by the fitted routine, unlike in ItemDrawLargeArrow, where the
// caller gives it. The drawing routine takes enabled before selected, the reverse of the order
// here.
void TdxBarPainter::ItemDrawArrow(win::HDC DC, const TRect& R, int32_t ADirection, TColor AColor, bool AFlat,
                                  bool ASelected, bool AEnabled) {
  DrawItemArrowFitted(DC, R, ADirection, AColor, AFlat, AEnabled, ASelected);
}

// ASize is passed on as given, so the caller must choose one that suits R. Enabled and selected
// change places here too.
void TdxBarPainter::ItemDrawLargeArrow(win::HDC DC, const TRect& R, int32_t ADirection, TColor AColor, bool AFlat,
                                       bool ASelected, bool AEnabled, int32_t ASize) {
  DrawItemArrow(DC, R, ADirection, AColor, AFlat, AEnabled, ASelected, ASize);
}

// Reads the state flags and the paint direction from the params, so that a caller only gives text,
// place and alignment. Clipping is off, so a long caption may run past R.
void TdxBarPainter::ItemDrawCaptionByParams(TdxBarItemControlDrawParams* ADrawParams, const std::string& ACaption,
                                            TRect R, uint32_t AFlags, int32_t AAlignment) {
  if (!ADrawParams) return;
  ItemDrawCaption(ADrawParams->BarItemControl(), DCOf(ADrawParams), ACaption, R, AFlags, ADrawParams->Enabled,
                  ADrawParams->DrawSelected, ADrawParams->PaintType == ptMenu, ADrawParams->PaintType == ptVert,
                  AAlignment, false);
}

// DT_CALCRECT measures without drawing, in the font now selected into the DC, so the caller must
// have selected the item's font. The result starts at 0, 0; without a DC it is empty.
TRect TdxBarPainter::ItemCalcTextRect(TdxBarItemControlDrawParams* ADrawParams, const std::string& AText) {
  HDC dc = DCOf(ADrawParams);
  RECT r{0, 0, 0, 0};
  if (dc) DrawText(dc, AText, -1, &r, DT_SINGLELINE | DT_CALCRECT);
  return r;
}

// Adds the room the arrow needs on a bar. A drop-down button gets the caption margin and the arrow
// width, say 4 + 11 = 15; a sub-item gets half the default item height, 11 for a height of 22; a
// plain button gets nothing.
void TdxBarPainter::SubItemAdjustWidth(TdxBarItemControl* AControl, int32_t& AWidth) {
  if (!AControl || AControl->IsMenu()) return;
  TdxBarItemControlDrawParams* params = AControl->DrawParams();
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(params);
  if (!button) return;
  if (AControl->IsDropDown())
    AWidth += ItemCaptionMargins().Left + button->DropDownArrowSize.cx;
  else if (!button->IsButton)
    AWidth += DefaultItemHeightOf(params) / 2;
}

void TdxBarPainter::ItemDrawLargeArrowByParams(TdxBarItemControlDrawParams* ADrawParams, const TRect& R,
                                               int32_t ADirection, TColor AColor) {
  HDC dc = DCOf(ADrawParams);
  if (!dc) return;
  auto* button = dynamic_cast<TdxBarButtonLikeControlDrawParams*>(ADrawParams);
  // A button has its arrow size worked out in its params; for other controls it is fitted to R.
  const int32_t size = button ? button->DropDownArrowSize.cy : FittedItemArrowSize(R, ADirection);
  // A disabled item in a non-flat look passes clDefault and leaves the colour to the arrow
  // routine, which is told of the disabled state.
  const TColor color = IsFlatStyle() || ADrawParams->Enabled ? AColor : clDefault;
  ItemDrawLargeArrow(dc, R, ADirection, color, ButtonArrowFlat(), ItemShowsFrameSelected(ADrawParams),
                     ADrawParams->Enabled, size);
}

// The arrow part takes the drop-down width at the item's far end; without a
// drop-down part it is empty there.
void TdxBarPainter::ButtonCalcParts(TdxBarItemControl* AControl, const TRect& AItemRect, TRect& AContentRect,
                                    TRect& AArrowRect) {
  // Both results are set before the early return, so a control without a drop-down part still gets
  // a full content and an empty arrow part.
  AContentRect = AItemRect;
  AArrowRect = TRect(AItemRect.Right, AItemRect.Top, AItemRect.Right, AItemRect.Bottom);
  if (!AControl || !AControl->IsDropDown()) return;
  // An item 60 wide with an arrow of 11 splits at 49. An arrow wider than the item takes all of
  // it. The inner max is needed because std::clamp requires an upper bound that is not below the
  // lower one.
  const int32_t width = std::clamp(ArrowPartWidth(AControl->DrawParams()), 0, std::max(AItemRect.Width(), 0));
  AArrowRect.Left = AItemRect.Right - width;
  AContentRect.Right = AArrowRect.Left;
}

// Two equal colours mean plain text, two different ones the embossed look of disabled items. For a
// disabled item the style's text colour is not asked. Null params count as enabled and not
// selected.
void TdxBarPainter::ItemStyleColors(TdxBarItemControlDrawParams* ADrawParams, TColor& ALightColor,
                                    TColor& ADarkColor) {
  const bool selected = ADrawParams && ADrawParams->DrawSelected;
  if (ADrawParams && !ADrawParams->Enabled) {
    ItemDisabledTextColors(selected, IsFlatStyle(), ALightColor, ADarkColor);
    return;
  }
  TColor color = ADrawParams ? ItemStyleTextColor(ADrawParams->BarItemControl()) : clDefault;
  // clDefault means the style sets no colour of its own, and the painter's caption colour takes
  // its place.
  if (color == clDefault) color = ItemCaptionTextColor(selected, !IsFlatStyle());
  ALightColor = ADarkColor = color;
}

// Draws nothing: it returns where the glyph goes. The glyph is centred both ways and then moved
// along one axis to the side the layout names. A glyph of 32 in a width of 100 is centred at 34 to
// 66, and goes to 4 to 36 for glLeft or 64 to 96 for glRight.
TRect TdxBarPainter::ItemDrawGlyphAndText(const TRect& R, TSize AGlyphSize, TdxBarGlyphLayout ALayout,
                                          bool ACaptionShown) {
  TRect g = CentredRect(R, AGlyphSize.cx, AGlyphSize.cy);
  // With no caption to make room for, the layout does not matter and the glyph stays centred.
  if (!ACaptionShown) return g;
  switch (ALayout) {
    case glLeft: g.Offset(R.Left + 4 - g.Left, 0); break;
    case glRight: g.Offset(R.Right - AGlyphSize.cx - 4 - g.Left, 0); break;
    case glTop: g.Offset(0, R.Top + 2 - g.Top); break;
    case glBottom: g.Offset(0, R.Bottom - AGlyphSize.cy - 2 - g.Top); break;
  }
  return g;
}

// A null brush does not mean that nothing is painted: it asks for the background of the item's
// window. Callers pass null for items that are not highlighted, which also wipes out an earlier
// highlight.
void TdxBarPainter::ItemFillOrParentBackground(TdxBarItemControlDrawParams* ADrawParams, const TRect& R,
                                               win::HBRUSH ABrush) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  if (ABrush) {
    FillRect(dc, &R, ABrush);
    return;
  }
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  TCustomdxBarControl* bar = control ? control->Parent() : nullptr;
  // Without a bar there is no window background to ask for, so the painter's plain toolbar brush
  // is used.
  if (!bar) {
    FillRect(dc, &R, ToolbarBrush());
    return;
  }
  // The item stands on whatever its window shows there: a docked toolbar's
  // gradient, a menu's glyph band, a background bitmap.
  HBRUSH brush = bar->GetBackgroundBrush();
  bar->DrawBackground(dc, R, false, clNone, brush ? brush : ToolbarBrushFor(bar));
}

// The DC is not tested here, unlike in most of the neighbouring methods, so the caller must pass a
// valid one.
void TdxBarPainter::ItemDrawDisabledShadow(win::HDC DC, const TRect& R) {
  win::FillRect(DC, &R, SysColorBrushValue(win::COLOR_BTNSHADOW));
}

// In the canvas's font and text colour, on what is already there.
void TdxBarPainter::ItemDrawTextByCanvas(TdxBarItemControlDrawParams* ADrawParams, const std::string& AText, TRect R,
                                         uint32_t AFlags) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || AText.empty() || R.IsEmpty()) return;
  // The saved state brings back the caller's background mode, which has to be transparent only
  // while the text is drawn.
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  SetBkMode(dc, TRANSPARENT);
  RECT r = R;
  DrawText(dc, AText, -1, &r, UINT(AFlags));
}

// Works out where the image goes, stores that in the control's ImageBounds and passes the whole
// area on to ItemDrawGlyphEx. ButtonDrawLayoutCaption reads the same bounds to place the caption,
// so the glyph has to be drawn before the caption.
void TdxBarPainter::ItemDrawGlyph(TdxBarItemControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  if (!control || R.IsEmpty()) return;
  const bool hasImage = control->HasImage(ADrawParams->ViewSize());
  // With neither an image nor a check mark to show, only the frame of the area is drawn.
  if (!hasImage && !ShowsCheckMark(ADrawParams)) {
    ItemDrawGlyphFrame(ADrawParams, R);
    return;
  }
  // The unscaled size is kept apart, because ItemDrawGlyphEx gets it as the glyph size, while an
  // enlarged or shrunken size reaches it only through ImageBounds.
  const TSize imageSize = control->GetGlyphSize(ADrawParams->ViewSize());
  TSize size = imageSize;
  TdxBarManager* m = control->GetBarManager();
  // A turned large button is placed by its layout here. On a horizontal bar ButtonDrawContent has
  // already done that and passes a rectangle of the glyph's size, which centring leaves in place.
  if (ADrawParams->PaintType == ptVert && ADrawParams->ViewSize() == ivsLarge) {
    TdxBarItem* item = control->GetItem();
    control->ImageBounds = ItemDrawGlyphAndText(R, size, item ? item->GlyphLayout() : glTop, ADrawParams->ShowsText());
  } else {
    TCustomdxBarControl* bar = control->Parent();
    if (ADrawParams->PaintType == ptMenu && bar) {
      // A scale factor of zero or less counts as 1, so the glyph cannot vanish.
      const double scale = bar->ScaleFactor() > 0 ? bar->ScaleFactor() : 1.0;
      // Adding 0.5 rounds to the nearest pixel. A glyph of 16 at a scale of 1.5 becomes 24; in a
      // room of 27 by 27 that leaves 3 odd pixels each way, so 23 is used and 2 pixels remain on
      // every side.
      const TSize scaled(int32_t(size.cx * scale + 0.5), int32_t(size.cy * scale + 0.5));
      // An enlarged glyph with odd room on both sides would sit between pixels.
      if ((scaled.cx > size.cx || scaled.cy > size.cy) && (R.Width() - scaled.cx) % 2 != 0 &&
          (R.Height() - scaled.cy) % 2 != 0)
        size = TSize(scaled.cx - 1, scaled.cy - 1);
      else
        size = scaled;
    } else if (ADrawParams->ViewSize() == ivsLargeIcon && m) {
      // The image keeps its own size only if the manager wants large images and the item has a
      // large glyph that is not empty. Otherwise it is stretched to the large image list's size
      // or, without such a list, to twice the manager's glyph size, so 16 gives 32.
      const bool keep = m->UseLargeImagesForLargeIcons() && control->GetLargeGlyph() && !control->GetLargeGlyph()->Empty();
      if (!keep) {
        if (TCustomImageList* large = m->LargeImages())
          size = TSize(large->Width(), large->Height());
        else
          size = TSize(2 * m->GetGlyphSize(), 2 * m->GetGlyphSize());
      }
    }
    TRect g = CentredRect(R, size.cx, size.cy);
    // The shifts for down and pressed are added together when both states hold.
    if (IsDown(ADrawParams)) g.Offset(ItemGlyphDownShift(), ItemGlyphDownShift());
    if (ADrawParams->IsPressed) {
      const int32_t shift = ItemGlyphPressedShift(KeepsPressedContentInPlace(control));
      g.Offset(shift, shift);
    }
    control->ImageBounds = g;
  }
  // A glyph larger than its room is cut at the room's edges.
  HDC dc = DCOf(ADrawParams);
  // The bounds are stored before this test, so a caption layout that reads them works even when
  // there is no DC to draw on.
  if (!dc) return;
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
  // The whole glyph area: its border, frame and background belong to the
  // area; the image lands on the image bounds just stored.
  ItemDrawGlyphEx(ADrawParams, R, hasImage ? imageSize : TSize());
}

// Paints the background, then the image or check mark, and the frame before or after them
// depending on the look. ImageBounds from ItemDrawGlyph says where the image goes; AGlyphSize
// decides whether there is room for a margin and how large a centred image is.
void TdxBarPainter::ItemDrawGlyphEx(TdxBarItemControlDrawParams* ADrawParams, const TRect& R, TSize AGlyphSize) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  HDC dc = DCOf(ADrawParams);
  if (!control || !dc || R.IsEmpty()) return;
  TdxBarManager* m = control->GetBarManager();
  const bool check = ShowsCheckMark(ADrawParams) && !control->HasImage(ADrawParams->ViewSize());
  TSize glyph = AGlyphSize;
  // A check mark has no image size of its own, so it takes the manager's glyph size, or 16 without
  // a manager.
  if (check) glyph = TSize(m ? m->GetGlyphSize() : 16, m ? m->GetGlyphSize() : 16);
  TRect inner = R;
  // One pixel is kept for the frame only if the glyph still fits inside: a glyph of 16 in an area
  // of 18 gets a margin, in an area of 17 it does not.
  if (R.Width() >= glyph.cx + 2 && R.Height() >= glyph.cy + 2) inner.Inflate(-1, -1);
  // The image takes the bounds ItemDrawGlyph placed in this area; a caller
  // without them gets the image centred.
  TRect image = control->ImageBounds;
  // Stored bounds count only if they lie wholly within this area, so bounds that belong to another
  // place are not used.
  if (image.IsEmpty() || image.Left < R.Left || image.Top < R.Top || image.Right > R.Right || image.Bottom > R.Bottom)
    image = CentredRect(inner, glyph.cx, glyph.cy);
  // Nothing of the glyph lands outside its rectangle, whatever its size.
  const int saved = SaveDC(dc);
  TScopeExit restore([&] { RestoreDC(dc, saved); });
  IntersectClipRect(dc, R.Left, R.Top, R.Right, R.Bottom);
  // With a native background the frame is painted first and no separate fill follows, as a fill
  // would cover it. In the other looks the frame comes last, over the edges of the fill and the
  // image.
  const bool native = HasNativeBackground();
  if (native) ItemDrawGlyphFrame(ADrawParams, R);
  if (!native) ItemFillOrParentBackground(ADrawParams, inner, ItemIsHighlighted(ADrawParams) ? GlyphBackgroundBrush(ADrawParams) : nullptr);
  if (check) {
    ItemDrawCheck(ADrawParams, inner);
  } else {
    int32_t index;
    TCustomImageList* images;
    TBitmap* bitmap;
    // The three variables have no value before this call, so they may be read only inside the
    // branch where it succeeds.
    if (control->GetImage(ADrawParams->ViewSize(), index, images, bitmap)) {
      TdxBarImageOptions* options = m ? m->ImageOptions() : nullptr;
      // A null brush keeps the background that is already there, which is needed over a native
      // background or a menu's glyph band.
      HBRUSH brush = ItemWantsGlyphArea(ADrawParams) ? nullptr : GlyphBackgroundBrush(ADrawParams);
      // A glyph larger than its room is drawn whole, cut by the clip only.
      const bool fits = image.Left >= inner.Left && image.Top >= inner.Top && image.Right <= inner.Right &&
                        image.Bottom <= inner.Bottom;
      DrawItemGlyph(control, dc, brush, fits ? inner : image, image, bitmap, images, index,
                    options ? options->ImageListBkColor() : clNone, control->DrawsDisabledImageAsIs(),
                    control->DrawsGrayScaleGlyph(), UsesGlyphShadow(), ADrawParams->DrawSelected,
                    IsDown(ADrawParams), ADrawParams->IsPressed, UsesFlatGlyphShadow(),
                    UseFadedImages(control->Parent()), options && options->SmoothGlyphs,
                    options && options->UseLeftBottomPixelAsTransparent());
    }
  }
  if (!native) ItemDrawGlyphFrame(ADrawParams, R);
}

// Draws an enabled caption in one pass and an embossed disabled one in two. Horizontal text is
// aligned by DrawText through its flags; for turned text the start point and the accelerator's
// underline are worked out here. AAlignment is 1 for the centre, 2 for the far end and otherwise
// the near end.
void TdxBarPainter::ItemDrawCaption(TdxBarItemControl* AControl, win::HDC DC, const std::string& ACaption, TRect R,
                                    uint32_t AFlags, bool AEnabled, bool ASelected, bool AInMenu, bool AVertical,
                                    int32_t AAlignment, bool AClipped) {
  (void)AInMenu;
  if (!DC || R.IsEmpty()) return;
  TColor light, dark;
  if (AEnabled) {
    // The style's colour goes first and the painter's caption colour fills in for clDefault. Equal
    // light and dark colours make the light pass below drop out.
    dark = AControl ? ItemStyleTextColor(AControl) : clDefault;
    if (dark == clDefault) dark = ItemCaptionTextColor(ASelected, !IsFlatStyle());
    light = dark;
  } else {
    ItemDisabledTextColors(ASelected, IsFlatStyle(), light, dark);
  }
  const int saved = SaveDC(DC);
  TScopeExit restore([&] { RestoreDC(DC, saved); });
  SetBkMode(DC, TRANSPARENT);
  // Text may run past R unless the caller asks for clipping. A horizontal caption is then cut by
  // DrawText itself, a turned one by a clip region that lasts until the DC is restored.
  UINT flags = AFlags | DT_NOCLIP;
  if (AClipped) {
    if (AVertical)
      IntersectClipRect(DC, R.Left, R.Top, R.Right, R.Bottom);
    else
      flags &= ~UINT(DT_NOCLIP);
  }
  std::string text = ACaption;
  TRect textRect = R;
  int32_t underlineX = 0, underlineFrom = 0, underlineTo = 0;
  bool underline = false;
  if (AVertical) {
    // The caller has selected the rotated font; DrawText shows no prefix
    // underline turned with it, so the accelerator is underlined by hand.
    const int32_t accel = FindAcceleratorPos(text, true);
    // The position counts from 1, and 0 or less means there is no accelerator.
    TEXTMETRIC tm{};
    GetTextMetrics(DC, &tm);
    SIZE extent{};
    GetTextExtentPoint32(DC, text, &extent);
    // Turned text runs downwards and its line extends to the left of the start point, so that
    // point lies right of the middle. With a width of 22 and a line height of 16 it moves in by
    // 19, the line covers 3 to 19, and 3 pixels stay free on both sides.
    textRect.Left += (R.Width() + tm.tmHeight) / 2;
    // The caption's measured width runs along the height of R here: 60 in a height of 100 starts
    // at 20 when centred and at 40 at the far end.
    if (AAlignment == 1)
      textRect.Top += (R.Height() - extent.cx) / 2;
    else if (AAlignment == 2)
      textRect.Top += R.Height() - extent.cx;
    if (accel > 0) {
      flags |= DT_NOPREFIX;
      // In UTF-8 a character may take several bytes, and the following ones have the form
      // 10xxxxxx. Stepping over them measures the whole character; half of one would give a wrong
      // underline length.
      size_t at = size_t(accel - 1), next = at + 1;
      while (next < text.size() && (uint8_t(text[next]) & 0xC0) == 0x80) ++next;
      SIZE before{}, ch{};
      GetTextExtentPoint32(DC, std::string_view(text).substr(0, at), &before);
      GetTextExtentPoint32(DC, std::string_view(text).substr(at, next - at), &ch);
      underline = true;
      // The descent of turned text lies on its left, so the baseline is the line's left edge plus
      // the descent, and the underline goes 2 pixels beyond it. For sides at 0 and 22, a line
      // height of 16 and a descent of 4, that is 3 + 4 - 2 = 5.
      underlineX = (R.Left + R.Right - tm.tmHeight) / 2 + tm.tmDescent - 2;
      underlineFrom = textRect.Top + before.cx;
      underlineTo = underlineFrom + ch.cx;
    }
  } else {
    flags |= DT_VCENTER | (AAlignment == 1 ? DT_CENTER : AAlignment == 2 ? DT_RIGHT : DT_LEFT);
  }
  // Draws text and underline together, so both move by the same shift. Each pass starts from its
  // own copy of the rectangle, which keeps the first shift out of the second pass.
  auto pass = [&](TColor AColor, int32_t AShift) {
    SetTextColor(DC, ColorToRGB(AColor));
    RECT r = textRect;
    r.Offset(AShift, AShift);
    DrawText(DC, text, -1, &r, flags);
    if (!underline) return;
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(AColor));
    HGDIOBJ old = SelectObject(DC, pen);
    MoveToEx(DC, underlineX + AShift, underlineFrom + AShift, nullptr);
    // LineTo leaves out its end point, so the line is exactly as long as the character is wide.
    LineTo(DC, underlineX + AShift, underlineTo + AShift);
    // The old pen has to be selected again first, because GDI does not delete a pen that is still
    // in use by a DC.
    SelectObject(DC, old);
    DeleteObject(pen);
  };
  // The embossed look: the light colour one pixel right and down, the dark one in place.
  if (light != dark) pass(light, 1);
  pass(dark, 0);
}

// The brush is looked for from the closest source outwards: the item's style, then the bar's
// toolbar brush, then the painter's general one for an item without a bar.
win::HBRUSH TdxBarPainter::GlyphBackgroundBrush(TdxBarItemControlDrawParams* ADrawParams) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  if (control && control->HasStyleBrush()) return control->BackgroundBrush();
  TCustomdxBarControl* bar = control ? control->Parent() : nullptr;
  return bar ? ToolbarBrushFor(bar) : ToolbarBrush();
}

// An item marked NonRecent counts as highlighted in any state, so its glyph area is filled with
// the glyph brush and does not show the window behind.
bool TdxBarPainter::ItemIsHighlighted(TdxBarItemControlDrawParams* ADrawParams) {
  if (!ADrawParams) return false;
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  if (control && control->NonRecent) return true;
  return ADrawParams->DrawSelected || IsDown(ADrawParams) || ADrawParams->IsPressed;
}

// A window that shows a glyph band (a menu) wants it kept behind the glyphs
// of items that are not its entries.
bool TdxBarPainter::ItemWantsGlyphArea(TdxBarItemControlDrawParams* ADrawParams) {
  // This answer comes before the params are looked at, so with a native background it holds even
  // for null params.
  if (HasNativeBackground()) return true;
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  // NonRecent items are left out because ItemIsHighlighted gives them a filled background of their
  // own.
  if (!control || control->NonRecent || ADrawParams->PaintType == ptMenu) return false;
  TCustomdxBarControl* bar = control->Parent();
  return bar && bar->IsMenuLike();
}

// Moves the content while the button is pressed and also as long as it stays down. Flat looks do
// not move it.
void TdxBarPainter::OffsetPressedContent(TdxBarItemControlDrawParams* ADrawParams, TRect& R) {
  if (ADrawParams && !IsFlatStyle() && (IsDown(ADrawParams) || ADrawParams->IsPressed)) R.Offset(1, 1);
}

// Differs from OffsetPressedContent in leaving a button that is merely down in place; only a press
// moves the content.
void TdxBarPainter::OffsetPressedContent2(TdxBarItemControlDrawParams* ADrawParams, TRect& R) {
  if (ADrawParams && !IsFlatStyle() && ADrawParams->IsPressed) R.Offset(1, 1);
}

// Lowered frame, then the menu entry or the glyph and caption, then the
// drop-down part (a separate arrow part, or the arrow inside a sub-item).
void TdxBarPainter::ButtonDrawContent(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  HDC dc = DCOf(ADrawParams);
  if (!control || !dc || R.IsEmpty()) return;
  TRect r = R;
  if (ADrawParams->Lowered) DrawLoweredFrame(dc, r);
  // Without a drop-down part the width is 0 and the content keeps the whole item. The clamp stops
  // an arrow wider than the item from pushing the content's right edge past its left one.
  const int32_t arrow = ADrawParams->IsDropDown ? std::clamp(ArrowPartWidth(ADrawParams), 0, r.Width()) : 0;
  TRect content = r;
  content.Right -= arrow;
  if (ADrawParams->PaintType == ptMenu) {
    SubMenuDrawItemContent(ADrawParams, content);
  } else {
    const bool large = ADrawParams->ViewSize() == ivsLarge;
    if (large) {
      // Margin and pressed shift are applied to the content before it is divided, so glyph and
      // caption move together.
      content.Inflate(-1, -1);
      OffsetPressedContent(ADrawParams, content);
    }
    if (ADrawParams->ShowsIcon()) {
      TRect glyph = content;
      const bool rotated = ADrawParams->PaintType == ptVert;
      // A large glyph on a horizontal bar is placed by its layout, a small one beside text gets
      // the glyph area at the near end, and a glyph in any other case has the whole content. The
      // last case includes large turned buttons, which ItemDrawGlyph lays out itself.
      if (large && !rotated) {
        TdxBarItem* item = control->GetItem();
        glyph = ItemDrawGlyphAndText(content, control->GetGlyphSize(ivsLarge), item ? item->GlyphLayout() : glTop,
                                     ADrawParams->ShowsText());
      } else if (!large && ADrawParams->ShowsText()) {
        if (rotated)
          glyph.Bottom = glyph.Top + ADrawParams->GlyphAreaSize.cy;
        else
          glyph.Right = glyph.Left + ADrawParams->GlyphAreaSize.cx;
      }
      ItemDrawGlyph(ADrawParams, glyph);
    } else {
      // An empty rectangle in the content's corner gives the caption layout a definite edge to
      // start from, in place of bounds from an earlier state with a glyph.
      control->ImageBounds = TRect(content.Left, content.Top, content.Left, content.Top);
    }
    ButtonDrawLayoutCaption(ADrawParams, content);
  }
  // While the bar is being customized the item shows no arrow.
  if (ADrawParams->IsCustomizing) return;
  // The whole item rectangle is passed and not the content, since the arrow part is the very strip
  // that was taken off the content.
  if (arrow > 0)
    ButtonDrawDropDownPart(ADrawParams, r);
  else if (!ADrawParams->IsButton)
    SubItemDrawArrow(ADrawParams, r);
}

// A caption without a glyph on a small toolbar button sits centred: the
// button is as wide as the caption and its indents on both sides.
void TdxBarPainter::ButtonDrawLayoutCaption(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  // Takes the caption's place from ImageBounds, so ButtonDrawContent must have drawn the glyph, or
  // set the empty bounds, just before. A caption too long for its room ends in an ellipsis.
  if (!ADrawParams || !ADrawParams->ShowsText()) return;
  TdxBarItemControl* control = ADrawParams->BarItemControl();
  TRect caption = R;
  TRect glyph = control ? control->ImageBounds : TRect();
  int32_t alignment = 0;
  LargeButtonLayout(ADrawParams, glyph, caption, alignment);
  // This overrides the alignment LargeButtonLayout gave; large buttons keep the one that belongs
  // to their glyph layout.
  if (!ADrawParams->ShowsIcon() && ADrawParams->ViewSize() != ivsLarge) alignment = 1;
  ItemDrawCaption(control, DCOf(ADrawParams), ADrawParams->Caption, caption, DT_SINGLELINE | DT_END_ELLIPSIS,
                  ADrawParams->Enabled, ADrawParams->DrawSelected, false, ADrawParams->PaintType == ptVert, alignment,
                  false);
}

// Non-flat painters sink a pressed arrow part wider than 9 pixels (any in
// menus); menus point the large arrow right, bars the small one down.
void TdxBarPainter::ButtonDrawDropDownArrow(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  HDC dc = DCOf(ADrawParams);
  if (!dc || R.IsEmpty()) return;
  const bool menu = ADrawParams->PaintType == ptMenu;
  // A press counts only if it is on the arrow's own hot part, so pressing the main part of the
  // button does not move the arrow.
  const bool pressed =
      ADrawParams->DroppedDown || (ADrawParams->IsPressed && ADrawParams->HotPartIndex == dxBarArrowHotPart);
  TRect r = R;
  if (!IsFlatStyle() && pressed && (r.Width() > 9 || menu)) r.Offset(1, 1);
  // The style's text colour goes first; clDefault leaves the choice to the painter, by whether the
  // item shows its frame as selected.
  TColor color = ItemStyleTextColor(ADrawParams->BarItemControl());
  if (color == clDefault) color = ItemCaptionTextColor(ItemShowsFrameSelected(ADrawParams), !IsFlatStyle());
  if (menu)
    ItemDrawLargeArrowByParams(ADrawParams, r, 0, color);
  else
    ItemDrawArrow(dc, r, 1, ADrawParams->Enabled ? color : clDefault, ButtonArrowFlat(),
                  ItemShowsFrameSelected(ADrawParams), ADrawParams->Enabled);
}

void TdxBarPainter::ButtonDrawDropDownFace(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  if (!ADrawParams) return;
  TRect r = R;
  // In the flat looks a dropped-down button keeps what is already painted behind the arrow. On
  // bars the face moves one pixel to the left and so covers the last column of the content beside
  // it.
  if (IsFlatStyle()) {
    if (ADrawParams->DroppedDown) return;
    if (ADrawParams->PaintType != ptMenu) r.Offset(-1, 0);
  }
  // Without a frame the null brush restores the window's background under the arrow.
  ItemFillOrParentBackground(ADrawParams, r, ItemShowsFrame(ADrawParams) ? ButtonBrushFor(ADrawParams) : nullptr);
}

void TdxBarPainter::ButtonDrawDropDownPart(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  if (!ADrawParams) return;
  TRect part = R;
  // The same split as in ButtonCalcParts: a width of 60 and an arrow of 11 give 49 to 60. The face
  // must be painted before the arrow, which it would otherwise cover.
  part.Left = std::max(R.Left, R.Right - ArrowPartWidth(ADrawParams));
  ButtonDrawDropDownFace(ADrawParams, part);
  ButtonDrawDropDownArrow(ADrawParams, part);
}

// The arrow of a sub-item at the item's far end: right in menus, down in bars.
void TdxBarPainter::SubItemDrawArrow(TdxBarButtonLikeControlDrawParams* ADrawParams, const TRect& R) {
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  HDC dc = DCOf(ADrawParams);
  if (!control || !dc) return;
  const bool menu = ADrawParams->PaintType == ptMenu;
  const int32_t hotPartWidth = ArrowPartWidth(ADrawParams);
  const int32_t itemHeight = DefaultItemHeightOf(ADrawParams);
  TRect r = R;
  int32_t size = hotPartWidth;
  if (menu) {
    // The left edge is set by the arrow width and item height: a right side of 200, an arrow of 11
    // and a height of 22 give 200 + 11 - 22 = 189.
    r.Left = R.Right + hotPartWidth - itemHeight;
  } else {
    OffsetPressedContent(ADrawParams, r);
    TCustomdxBarControl* bar = control->Parent();
    const int32_t fontHeight = bar && bar->GetFont() ? bar->GetFont()->Height() : 0;
    // The strip reaches half the item height in from the right, corrected by half the font's
    // height with its sign. A right side of 60, a font height of -12 and an item height of 22 give
    // 60 - 6 - 11 = 43. A missing font counts as 0.
    r.Left = r.Right + fontHeight / 2 - itemHeight / 2;
    size = hotPartWidth - 1;
  }
  TColor color = ItemStyleTextColor(control);
  if (color == clDefault) color = ItemCaptionTextColor(ADrawParams->DrawSelected, !IsFlatStyle());
  ItemDrawLargeArrow(dc, r, menu ? 0 : 1, ADrawParams->Enabled ? color : clDefault, ButtonArrowFlat(),
                     ItemShowsFrameSelected(ADrawParams), ADrawParams->Enabled, size);
}

// A button's face uses the same brush as any other item. ButtonDrawDropDownFace asks for it here,
// so the arrow part follows a change made in this method.
win::HBRUSH TdxBarPainter::ButtonBrushFor(TdxBarItemControlDrawParams* ADrawParams) {
  return ItemBrushFor(ADrawParams);
}

bool TdxBarPainter::InPlaceParamsField(TdxBarItemControlDrawParams*) { return false; }

void TdxBarPainter::InPlaceDrawArrow(TdxBarItemControlDrawParams*, const TRect&) {}

void TdxBarPainter::InPlaceDrawBackground(TdxBarItemControlDrawParams*, const TRect&) {}

void TdxBarPainter::InPlaceDrawContent(TdxBarItemControlDrawParams*, const TRect&) {}

// The control's own measure with the border's margin on both edges along the
// paint direction. Measuring draws nothing: there is no rectangle to draw in.
TSize TdxBarPainter::StaticMeasure(TdxBarStaticLikeControlDrawParams* ADrawParams) {
  // A width of 50 with border style 3 has a margin of 2 on both ends and measures 54. On a
  // vertical bar the 4 pixels go to the height instead. Without a control the size is empty.
  TdxBarItemControl* control = ADrawParams ? ADrawParams->BarItemControl() : nullptr;
  if (!control) return TSize();
  TSize size(control->GetWidth(), control->GetHeight());
  const int32_t border = 2 * StaticBorderMargins(ADrawParams->BorderStyle);
  if (ADrawParams->PaintType == ptVert)
    size.cy += border;
  else
    size.cx += border;
  return size;
}

int32_t TdxBarPainter::StaticBorderMargins(int32_t ABorderStyle) {
  static constexpr int32_t margins[] = {0, 1, 1, 2, 2};
  // A style outside 0 to 4 gets no margin and does not read past the table. The bound of 5 is the
  // table's length, so the two have to change together.
  return ABorderStyle >= 0 && ABorderStyle < 5 ? margins[ABorderStyle] : 0;
}
