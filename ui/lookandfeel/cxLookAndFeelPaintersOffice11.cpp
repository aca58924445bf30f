// The Office 2003 painter: the ultra-flat parts in the Office 2003 colour set,
// gradient header backgrounds and bitmap expand buttons. Scroll bars, tool
// buttons and group boxes are the native painter's while visual styles allow.
#include <algorithm>
#include <memory>

#include "platform/vcl/controls.h"
#include "platform/vcl/graphics.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeelPaintersInternal.h"
#include "ui/lookandfeel/dxOffice11.h"
#include "ui/lookandfeel/dxThemeManager.h"

namespace {

void Frame(TcxCanvas* c, const TRect& r, TColor color, TcxBorders borders = cxBordersAll) {
  c->FrameRect(r, color, 1, borders);
}

void Gradient(TcxCanvas* c, const TRect& r, TColor top, TColor bottom) {
  // PaintStatusFace passes its rectangle here unchecked and relies on this test to skip an empty
  // one.
  if (!r.IsEmpty()) PaintGradientRect(c->Handle(), r, top, false, bottom);
}

// Draws a line one pixel wide over rows top to bottom - 1. PaintHeaderFrame works out its ends
// from fixed offsets, so on a low header they can meet or cross, and then nothing is drawn.
void Column(TcxCanvas* c, int32_t x, int32_t top, int32_t bottom, TColor color) {
  if (top < bottom) c->FillRect(TRect(x, top, x + 1, bottom), color);
}

}  // namespace

TcxLookAndFeelPainterClass TcxOffice11LookAndFeelPainter::Class() {
  // Built on the first call and shared from then on. The pointer stays valid until the program
  // ends, and callers must not delete it.
  static const TcxOffice11LookAndFeelPainter instance;
  return &instance;
}

TColor TcxOffice11LookAndFeelPainter::HeaderBottomColor() const { return Office11GradientEndColor; }
TColor TcxOffice11LookAndFeelPainter::HeaderDarkLineColor() const { return Office11HeaderShadowColor; }
TColor TcxOffice11LookAndFeelPainter::HeaderLightLineColor() const { return Office11HeaderLightColor; }

// PaintContent starts its fill with this colour, and PaintHeaderFrame puts it at the upper ends of
// the side lines, so the two must stay the same for the lines to fade into the background.
TColor TcxOffice11LookAndFeelPainter::HeaderBlendColor() const {
  return MixColors(Office11GradientStartColor, Office11GradientEndColor, 50);
}

TColor TcxOffice11LookAndFeelPainter::FilterFrameColor(TcxButtonPaintState state) const {
  // Every state other than normal takes the selected frame colour, the disabled one included.
  return state == bpsNormal ? HeaderDarkLineColor() : Office11SelectedFrameColor;
}

TColor TcxOffice11LookAndFeelPainter::HotFrameColor(TcxCanvas*, const TRect&) const {
  return Office11SelectedFrameColor;
}

// The header background: the blend colour running into the bottom colour
// over the last four rows (the gradient start colour throughout when hot),
// and a hot header's three-row highlight over its bottom edge.
void TcxOffice11LookAndFeelPainter::PaintContent(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                                                 TcxButtonPaintState state, bool flatFill) const {
  const bool hot = state == bpsHot;
  // The handler is asked first, even for an empty rectangle, and returning true replaces only the
  // background: the text and the hot highlight below are still painted.
  if (!(content.CustomDraw && content.CustomDraw(c, r)) && !r.IsEmpty()) {
    const TColor c1 = hot ? Office11GradientStartColor : HeaderBlendColor();
    // When hot, both colours are equal, so the gradient below comes out as a plain fill.
    const TColor c2 = hot ? Office11GradientStartColor : HeaderBottomColor();
    if (flatFill) {
      FillRectWithColor(c->Handle(), r, c1);
    } else {
      // The fill stops three rows above the bottom while the gradient starts four above it, so
      // they share one row and leave no gap. With Top 0 and Bottom 20 the fill covers rows 0 to 16
      // and the gradient 16 to 19.
      const TRect upper(r.Left, r.Top, r.Right, r.Bottom - 3);
      if (!upper.IsEmpty()) FillRectWithColor(c->Handle(), upper, c1);
      // The max keeps the gradient from starting above the header when that is less than four rows
      // high; the upper part is then empty and the gradient covers everything.
      Gradient(c, TRect(r.Left, std::max(r.Top, r.Bottom - 4), r.Right, r.Bottom), c1, c2);
    }
  }
  PaintContentText(c, content);
  // Painted after the text, so it lies over anything the text puts in those rows. It also reaches
  // one pixel left of the rectangle and one row below it: with Bottom 20 it covers rows 18 to 20.
  // No clip is set here.
  if (hot && !r.IsEmpty())
    Gradient(c, TRect(r.Left - 1, r.Bottom - 2, r.Right, r.Bottom + 1), Office11HotColor, Office11HotEndColor);
}

void TcxOffice11LookAndFeelPainter::PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect,
                                                          bool next, TcxButtonPaintState state) const {
  if (r.IsEmpty()) return;
  // Only hot and pressed have a face of their own; a disabled button keeps the normal face and
  // differs just in the glyph colour from ButtonGlyphColor.
  const TColor face = state == bpsHot       ? Office11HotColor
                      : state == bpsPressed ? Office11PressedColor
                                            : Office11FaceColor;
  FillSolid(c, r, face);
  // The side left open is the right one for the next button and the left one for the other.
  Frame(c, r, Office11OuterFrameColor, next ? TcxBorders{bLeft, bTop, bBottom} : TcxBorders{bTop, bRight, bBottom});
  PaintNavigationGlyph(c, glyphRect, ButtonGlyphColor(state, clDefault), next);
}

TColor TcxOffice11LookAndFeelPainter::DefaultColor1() const { return Office11ShadowColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor2() const { return Office11HighlightColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor4() const { return Office11FaceColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor8() const { return Office11MarkLineColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor9() const { return Office11GradientStartColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor10() const { return Office11PanelFaceColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor29() const { return Office11FaceColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor33() const { return Office11PanelLightColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor42() const { return Office11OuterFrameColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor43() const { return Office11PanelShadeColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor53() const { return Office11LightFaceColor; }
TColor TcxOffice11LookAndFeelPainter::DefaultColor58() const { return Office11FaceColor; }

void TcxOffice11LookAndFeelPainter::PaintControlFrame(TcxCanvas* c, const TRect& r) const {
  Frame(c, r, Office11FrameColor);
}

TColor TcxOffice11LookAndFeelPainter::ButtonFaceColor(TcxButtonPaintState state) const {
  switch (state) {
    case bpsHot: return Office11HotColor;
    case bpsPressed: return Office11PressedColor;
    // The disabled face is the system button colour, not one from the Office 2003 set.
    // CheckFaceColor passes it on for disabled check boxes.
    case bpsDisabled: return clBtnFace;
    default: return Office11FaceColor;
  }
}

TColor TcxOffice11LookAndFeelPainter::ButtonGlyphColor(TcxButtonPaintState state, TColor) const {
  // Without the Office 2003 colours a pressed glyph takes the system highlight text colour. With
  // them it looks like a normal one, and the colour argument is ignored in either case.
  if (state == bpsPressed && !Office11ColorsAvailable()) return clHighlightText;
  return state == bpsDisabled ? Office11DisabledGlyphColor : Office11GlyphColor;
}

void TcxOffice11LookAndFeelPainter::PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  switch (state) {
    // The class name in the call is needed: a plain PaintButtonFrame would come straight back to
    // this method and never end.
    case bpsDefault: TcxUltraFlatLookAndFeelPainter::PaintButtonFrame(c, r, state); break;
    case bpsDisabled: Frame(c, r, Office11DisabledGlyphColor); break;
    case bpsHot:
    case bpsPressed: Frame(c, r, Office11SelectedFrameColor); break;
    default: Frame(c, r, clBtnText); break;
  }
}

// The 11 x 11 button bitmap at the rectangle's top-left; its four corners are
// mixed with the canvas beneath so that they take on the background.
void TcxOffice11LookAndFeelPainter::PaintExpandBox(TcxCanvas* c, const TRect& r, TColor, bool expanded) const {
  if (r.IsEmpty()) return;
  // The set's bitmap while the set is in use, so painting does not rebuild it;
  // a fresh one only without the set.
  TBitmap* button = expanded ? Office11ExpandButtonMinusBitmap() : Office11ExpandButtonPlusBitmap();
  // Owns a freshly loaded bitmap until the method returns. The button pointer itself only borrows,
  // from here or from the shared set, and must not be deleted.
  std::unique_ptr<TBitmap> made;
  if (!button) {
    made = dxLoadOffice11Bitmap(expanded ? "DXEXPANDBUTTON_MINUS" : "DXEXPANDBUTTON_PLUS");
    button = made.get();
  }
  // With no bitmap from either source the box is left unpainted.
  if (!button) return;
  TCanvas* canvas = c->Canvas();
  // Both canvas pixels have to be read before the bitmap is drawn, because afterwards they would
  // hold the bitmap's own colours.
  const TColor topLeft = MixColors(Office11ExpandButtonColor1, canvas->Pixels(r.Left, r.Top), 25);
  // The sample from the bottom right pixel serves the three remaining corners. Right and Bottom
  // lie just outside the rectangle, hence the - 1.
  const TColor others = MixColors(Office11ExpandButtonColor2, canvas->Pixels(r.Right - 1, r.Bottom - 1), 25);
  // The bitmap is drawn at its full size whatever the rectangle, so the clip crops it, and the
  // corner pixels too, when the rectangle is smaller than 11 x 11.
  const TClipTo clip(c, r);
  c->Draw(r.Left, r.Top, button);
  // The corners go onto the canvas: the shared bitmap stays untouched.
  c->SetPixel(r.Left, r.Top, topLeft);
  // An offset of 10 is the last column or row of the 11-pixel bitmap: with Left 5 the right
  // corners are at 15. The offsets must change along with the bitmap's size.
  c->SetPixel(r.Left + 10, r.Top + 10, others);
  c->SetPixel(r.Left, r.Top + 10, others);
  c->SetPixel(r.Left + 10, r.Top, others);
}

void TcxOffice11LookAndFeelPainter::PaintSmallExpandBox(TcxCanvas* c, const TRect& r, TColor faceColor, TColor,
                                                        bool expanded) const {
  // There is no smaller bitmap; a rectangle below 11 x 11 shows the upper left part of the normal
  // one.
  PaintExpandBox(c, r, faceColor, expanded);
}

TColor TcxOffice11LookAndFeelPainter::CheckFaceColor(TcxButtonPaintState state) const {
  // These three states share the button faces; the others, normal among them, keep the ultra-flat
  // check colour.
  if (state == bpsHot || state == bpsPressed || state == bpsDisabled) return ButtonFaceColor(state);
  return TcxUltraFlatLookAndFeelPainter::CheckFaceColor(state);
}

void TcxOffice11LookAndFeelPainter::PaintHeader(TcxCanvas* c, const TRect& r, int32_t extraA, int32_t extraB,
                                                const TcxPainterContent& content, TcxButtonPaintState state,
                                                TcxBorders borders, uint8_t frameFlags) const {
  // The gradient is always painted: a custom background would hide the look.
  TcxPainterContent own = content;
  // Only the copy loses its handler, so the caller's content stays as it was and its text settings
  // still go through.
  own.CustomDraw = nullptr;
  TcxUltraFlatLookAndFeelPainter::PaintHeader(c, r, extraA, extraB, own, state, borders, frameFlags);
}

// Header lines whose corners blend into the gradient. Flag bit 0 (a neighbour
// on the left) and bit 2 (on the right) round the corners on that side.
void TcxOffice11LookAndFeelPainter::PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders,
                                                     uint8_t flags) const {
  if (r.IsEmpty()) return;
  const TColor light = HeaderLightLineColor(), dark = HeaderDarkLineColor(), blend = HeaderBlendColor(),
               bottom = HeaderBottomColor();
  // The fixed offsets below can fall outside a very low header, and the clip drops those pixels.
  const TClipTo clip(c, r);
  if (borders.Contains(bTop)) Frame(c, r, blend, {bTop});
  if (borders.Contains(bBottom)) Frame(c, r, dark, {bBottom});
  // The right edge is exclusive, so the last column inside the header is Right - 1.
  const int32_t left = r.Left, right = r.Right - 1;
  if (borders.Contains(bLeft)) {
    if (flags & 1) {
      // The line is drawn first and its end pixels are then set over and beside it. With Top 0 and
      // Bottom 20 the light colour stays on rows 3 to 16, rows 1 and 2 take the blend colour, row
      // 17 the mix and row 18 the bottom colour.
      Column(c, left, r.Top + 2, r.Bottom - 3, light);
      c->SetPixel(left, r.Top + 2, blend);
      c->SetPixel(left, r.Bottom - 3, MixColors(blend, bottom, 25));
    } else {
      // Without a neighbour the line is longer: for the same 20 rows it fills 1 to 17, and the two
      // pixels set below leave the light colour on rows 2 to 17.
      Column(c, left, r.Top + 1, r.Bottom - 2, light);
    }
    c->SetPixel(left, r.Top + 1, blend);
    c->SetPixel(left, r.Bottom - 2, bottom);
  }
  if (borders.Contains(bRight)) {
    // The value 4 is bit 2. The steps mirror the left side, with the dark colour for the line.
    if (flags & 4) {
      Column(c, right, r.Top + 2, r.Bottom - 3, dark);
      c->SetPixel(right, r.Top + 1, blend);
      c->SetPixel(right, r.Top + 2, blend);
      c->SetPixel(right, r.Bottom - 3, MixColors(blend, bottom, 25));
      c->SetPixel(right, r.Bottom - 2, bottom);
    } else {
      Column(c, right, r.Top + 1, r.Bottom - 2, dark);
      // This pixel is in the top row, over the line drawn by the top border, so it must come after
      // that. The mixes with the dark colour soften the square corner instead of hiding it.
      c->SetPixel(right, r.Top, MixColors(blend, dark, 50));
      c->SetPixel(right, r.Bottom - 2, MixColors(bottom, dark, 50));
    }
  }
}

void TcxOffice11LookAndFeelPainter::PaintHeaderSection(TcxCanvas* c, const TRect& r, const TRect& textRect,
                                                       TcxButtonPaintState state, TcxBorders borders,
                                                       const TcxPainterContent& content) const {
  TcxPainterContent section = content;
  // The separate text rectangle replaces the one in the content, on a copy because the content is
  // const.
  section.TextRect = textRect;
  PaintHeader(c, r, 0, 0, section, state, borders, 0);
  // The inversion works on pixels already painted, so it has to follow PaintHeader to take in the
  // text and the lines as well.
  if (state == bpsPressed && !r.IsEmpty()) InvertHeaderRect(c, r);
}

void TcxOffice11LookAndFeelPainter::PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const {
  PaintSortArrowLines(c, r, ascending, SortArrowSize(), HeaderLightLineColor(), HeaderDarkLineColor());
}

void TcxOffice11LookAndFeelPainter::PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state,
                                                       TcxScrollBarPaintPart part, const TRect& r) const {
  // The painter is chosen anew for each part, so a change of visual styles shows at the next
  // paint.
  const TcxLookAndFeelPainterClass painter = AreVisualStylesAvailable(ThemedTypes({totScrollBar}))
                                                 ? TcxWinXPLookAndFeelPainter::Class()
                                                 : TcxStandardLookAndFeelPainter::Class();
  painter->PaintScrollBarPart(c, horizontal, state, part, r);
}

void TcxOffice11LookAndFeelPainter::PaintSizeGrip(TcxCanvas* c, const TRect& r, TColor color) const {
  if (r.IsEmpty()) return;
  // clNone leaves the background alone, and the dots go over whatever is there. clDefault fills
  // with the colour the brush already has, and any other value is set on the brush first.
  if (color != clNone) {
    if (color != clDefault) c->Brush()->SetColor(color);
    c->Brush()->SetStyle(bsSolid);
    c->FillRect(r, nullptr);
  }
  const TClipTo clip(c, r);
  // The set's grip colours given by value: its brushes exist only while some
  // owner holds the set.
  DrawSizeGripDots(c->Handle(), r, Office11GripDarkColor, Office11GripLightColor);
}

void TcxOffice11LookAndFeelPainter::PaintMarkedHeader(TcxCanvas* c, const TRect& r,
                                                      const TcxCustomDrawBackgroundEvent& customDraw,
                                                      const TcxViewParams& params, TColor textColor, TFont* font,
                                                      std::string_view text, uint8_t, int32_t inset,
                                                      uint8_t markKind) const {
  if (r.IsEmpty()) return;
  TRect area = r;
  // The outer pixel on each side is left out of the fill: a header of 100 x 20 gets an area of 98
  // x 18.
  area.Inflate(-1, -1);
  if (!area.IsEmpty()) {
    if (!(customDraw && customDraw(c, area))) c->FillRect(area, params);
    // The handler has already had its turn on this area, so none is passed on. The text is painted
    // even when the handler drew the background.
    TcxPainterContent content = MarkedHeaderContent(nullptr, params, textColor, font, text, area);
    PaintContentText(c, content);
  }
  // Comes last so that the fill cannot cover the marks, and takes the full rectangle, not the
  // reduced area.
  PaintHeaderSideMarks(c, r, ControlFrameWidth(), inset, markKind);
}

void TcxOffice11LookAndFeelPainter::PaintControlFrameAlias(TcxCanvas* c, const TRect& r) const {
  // This frame has the outer frame colour, unlike PaintControlFrame, which uses
  // Office11FrameColor.
  Frame(c, r, DefaultColor42());
}

void TcxOffice11LookAndFeelPainter::PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  TcxWinXPLookAndFeelPainter::Class()->PaintToolButton(c, r, state);
}

void TcxOffice11LookAndFeelPainter::PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders,
                                                       uint8_t captionPosition, bool enabled) const {
  // Windows themes draw group boxes as part of the button class, which is why the button theme is
  // tested. GroupBoxCaptionColor must make the same test, or frame and caption would come from
  // different painters.
  if (AreVisualStylesAvailable(ThemedTypes({totButton})))
    return TcxWinXPLookAndFeelPainter::Class()->PaintGroupBoxFrame(c, r, borders, captionPosition, enabled);
  TcxUltraFlatLookAndFeelPainter::PaintGroupBoxFrame(c, r, borders, captionPosition, enabled);
}

TColor TcxOffice11LookAndFeelPainter::GroupBoxCaptionColor(bool enabled) const {
  if (AreVisualStylesAvailable(ThemedTypes({totButton})))
    return TcxWinXPLookAndFeelPainter::Class()->GroupBoxCaptionColor(enabled);
  return TcxCustomLookAndFeelPainter::GroupBoxCaptionColor(enabled);
}

void TcxOffice11LookAndFeelPainter::PaintCaptionBar(TcxCanvas* c, TRect& r) const {
  if (!r.IsEmpty()) FillSolid(c, r, DefaultColor29());
}

void TcxOffice11LookAndFeelPainter::PaintGroupBoxBackground(TcxCanvas* c, TObject* control, TColor color1,
                                                            TColor color2, TRect& r) const {
  if (r.IsEmpty()) return;
  if (color1 == clDefault) {
    // No first colour means a transparent box, whatever the second colour is. The cast gives null
    // for a null object or one that is not a TControl, and then nothing is painted.
    if (auto* ctl = dynamic_cast<TControl*>(control)) DrawTransparentControlBackground(ctl, c, r);
  } else if (color2 == clDefault) {
    // One colour alone gives a plain fill; only when both are set does the gradient run from the
    // first to the second.
    FillSolid(c, r, color1);
  } else {
    Gradient(c, r, color1, color2);
  }
}

void TcxOffice11LookAndFeelPainter::PaintStatusFace(TcxCanvas* c, const TRect& r) const {
  Gradient(c, r, Office11GradientStartColor, Office11GradientEndColor);
}
