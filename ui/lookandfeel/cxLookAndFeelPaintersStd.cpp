// The standard, flat and ultra-flat painters.
//
// A painter never paints outside the rectangle it is given: frames drawn into
// rectangles that deflating has emptied are skipped, and the pieces that the
// classic drawing moves or grows past the rectangle are clipped to it.
#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxLookAndFeelPaintersInternal.h"

namespace {

// Draws control parts in three looks: standard with two-level 3D edges, flat with mostly single
// edges, and ultra-flat with plain one-colour lines. Each look is one shared constant object
// returned by Class(), and the drawing methods keep no state between calls. Small helpers at the
// top do the edges, fills and shapes that several looks have in common, and some call back into
// the painter passed to them for its buttons and arrows. Order matters throughout: outer frames
// come before inner ones, and marks or pixels that must stay visible come last.
constexpr TColor kBlack = TColor(0x000000);
// TColor holds red in its low byte and blue in its third, hence the reversed look of the value.
constexpr TColor kActiveDropArrow = TColor(0xFF0000);  // #0000FF

// Works on a copy and does not clamp: a width of 10 deflated by 3 leaves 4, but a width of 4
// leaves -2. Callers therefore test the result with IsEmpty or pass it to a helper that does.
TRect Deflated(const TRect& r, int32_t d) {
  TRect o = r;
  o.Inflate(-d, -d);
  return o;
}

// A two-colour frame of width 1; nothing for an empty rectangle.
void Edges(TcxCanvas* c, const TRect& r, TColor topLeft, TColor bottomRight, TcxBorders borders = cxBordersAll) {
  if (!r.IsEmpty()) c->DrawTwoColorEdges(r, topLeft, bottomRight, borders, 1);
}

void Edge3D(TcxCanvas* c, const TRect& r, bool sunken, bool outer, TcxBorders borders = cxBordersAll) {
  if (!r.IsEmpty()) c->DrawEdge(r, sunken, outer, borders);
}

// Unlike Edges and Edge3D, this has no empty test of its own and hands every rectangle on to
// FrameRect.
void Frame(TcxCanvas* c, const TRect& r, TColor color, TcxBorders borders = cxBordersAll) {
  c->FrameRect(r, color, 1, borders);
}

void Fill(TcxCanvas* c, const TRect& r, TColor color) {
  if (!r.IsEmpty()) FillSolid(c, r, color);
}

// The classic raised button frame: two levels.
void RaisedButtonFrame(TcxCanvas* c, const TRect& r) {
  Edges(c, r, clBtnHighlight, cl3DDkShadow);
  Edges(c, Deflated(r, 1), cl3DLight, clBtnShadow);
}

// The checker fill of a scroll bar's page area.
void PaintScrollPage(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) {
  // Bitmap 1 is the dark checker for a pressed page area, bitmap 0 the light one. Without the
  // unit's resources the area falls back to a plain button-face fill.
  TBitmap* checker = cxCheckerBitmap(state == bpsPressed ? 1 : 0);
  if (checker) c->FillRect(r, checker);
  else FillSolid(c, r, clBtnFace);
  // Puts the brush back to solid, so that later fills on this canvas do not inherit the checker
  // pattern.
  c->Brush()->SetStyle(bsSolid);
}

// Scroll-bar parts drawn with the painter's own buttons (flat and ultra-flat):
// hot is hot only when hotTracks, and the arrow goes in the button's inner
// rectangle unless arrowInFullRect.
void PaintScrollBarPartWithButtons(const TcxCustomLookAndFeelPainter* p, TcxCanvas* c, bool horizontal,
                                   TcxButtonPaintState state, TcxScrollBarPaintPart part, const TRect& r,
                                   bool hotTracks, bool arrowInFullRect) {
  // A disabled bar shows no thumb, so whatever was painted beneath it stays visible.
  if (r.IsEmpty() || (part == sbpThumbnail && state == bpsDisabled)) return;
  if (state == bpsHot && !hotTracks) state = bpsNormal;
  switch (part) {
    case sbpLineUp:
    case sbpLineDown:
    case sbpThumbnail: {
      p->PaintButton(c, r, {}, state, clDefault, clDefault, true);
      if (part == sbpThumbnail) break;
      // The inset uses the normal state's frame width whatever the current state, so the arrow
      // keeps its place when the button is pressed or becomes hot.
      const TRect arrow = arrowInFullRect ? r : Deflated(r, p->ButtonFrameWidth(bpsNormal));
      if (!arrow.IsEmpty()) p->PaintScrollArrow(c, arrow, ScrollArrowDirection(horizontal, part), state);
      break;
    }
    case sbpPageUp:
    case sbpPageDown: PaintScrollPage(c, r, state); break;
    default: break;
  }
}

// The strip of one side of a tab, moved off the corners as the classic tabs
// have it, with the two corner pixels it rounds.
void PaintClassicTabSide(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders, TcxBorder side) {
  // Each side is painted by its own call, so the strip is shortened here to make room for the
  // sides it meets. The borders set tells which of those neighbours exist.
  TRect s = r;
  TColor color = clBtnHighlight;
  if (vertical) {
    if (side == bLeft) {
      // For a left side running from 0 to 20 with top and bottom borders, the strip covers rows 2
      // to 17. The two pixels then go at rows 1 and 18, one column to the right, which makes the
      // rounded corners.
      s.Top += borders.Contains(bTop) ? 2 : 1;
      s.Bottom -= borders.Contains(bBottom) ? 2 : 1;
      if (!s.IsEmpty()) {
        c->SetPixel(s.Left + 1, s.Top - 1, clBtnHighlight);
        c->SetPixel(s.Left + 1, s.Bottom, clBtnHighlight);
      }
    } else if (side == bTop || side == bBottom) {
      if (borders.Contains(bLeft)) ++s.Left;
    }
    if (side == bBottom) color = clBtnShadow;
  } else {
    if (side == bLeft || side == bRight) {
      if (borders.Contains(bTop)) s.Top += 2;
      if (borders.Contains(bBottom)) --s.Bottom;
    } else if (side == bTop) {
      // For a top side from 0 to 30 the strip covers columns 1 to 28, and the corner pixels go at
      // columns 0 and 29, one row lower.
      ++s.Left;
      --s.Right;
      if (!s.IsEmpty()) {
        c->SetPixel(s.Left - 1, s.Top + 1, clBtnHighlight);
        c->SetPixel(s.Right, s.Top + 1, clBtnHighlight);
      }
    }
    // With horizontal tabs the right side is the shaded one; in the vertical branch above it is
    // the bottom. The other sides keep the highlight colour.
    if (side == bRight) color = clBtnShadow;
  }
  Fill(c, s, color);
}

// The classic header frame: a raised outer edge with the corner pixels that
// let neighbouring sections meet cleanly.
void PaintClassicHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders) {
  if (r.IsEmpty()) return;
  // The corner pixels sit at fixed offsets and can miss a small rectangle. With Top 10 and Bottom
  // 11, Bottom - 2 is row 9, above the header, and the clip drops it.
  const TClipTo clip(c, r);
  Edge3D(c, r, false, true, borders);
  if (borders.Contains(bLeft)) {
    // These pixels overwrite parts of the edge just drawn, so they have to follow Edge3D.
    c->SetPixel(r.Left, r.Top + 1, clBtnFace);
    c->SetPixel(r.Left, r.Bottom - 2, clBtnFace);
  }
  if (borders.Contains(bRight)) {
    c->SetPixel(r.Right - 1, r.Top, clBtnHighlight);
    c->SetPixel(r.Right - 1, r.Top + 1, clBtnFace);
    c->SetPixel(r.Right - 1, r.Bottom - 2, clBtnFace);
  }
}

void PaintMarkedHeaderIn(const TcxCustomLookAndFeelPainter* p, TcxCanvas* c, const TRect& r,
                         const TcxCustomDrawBackgroundEvent& customDraw, const TcxViewParams& params,
                         TColor textColor, TFont* font, std::string_view text, TcxBorders frameBorders,
                         int32_t inset, uint8_t markKind) {
  Frame(c, r, kBlack, frameBorders);
  // The inner rectangle is worked out from the same borders as the black frame, so the two calls
  // must be given the same set.
  const TRect header = p->HeaderInnerRect(r, frameBorders);
  p->PaintHeader(c, header, 0, 0, MarkedHeaderContent(customDraw, params, textColor, font, text, header), bpsNormal,
                 cxBordersAll, 0);
  // The marks come last because they lie on the whole rectangle, and the header would otherwise
  // paint over them.
  PaintHeaderSideMarks(c, r, p->ControlFrameWidth(), inset, markKind);
}

}  // namespace

// After each pair the rectangle grows along the lines and shrinks across them.
void PaintSplitterLines(TcxCanvas* c, const TRect& r, bool horizontal, const TcxViewParams& params,
                        std::initializer_list<std::pair<TColor, TColor>> pairs) {
  if (r.IsEmpty()) return;
  // The clip is needed because each pass lengthens the working rectangle beyond r, which keeps the
  // end pixels of the inner lines out of sight.
  const TClipTo clip(c, r);
  const TcxBorders sides = horizontal ? TcxBorders{bTop, bBottom} : TcxBorders{bLeft, bRight};
  TRect w = r;
  for (const auto& [first, second] : pairs) {
    Edges(c, w, first, second, sides);
    // A horizontal 100 x 8 splitter at the origin becomes (-1, 1, 101, 7) after one pair and (-2,
    // 2, 102, 6) after two, leaving four rows for the final fill. At a height of 4 two pairs use
    // everything up and no fill follows.
    if (horizontal) w.Inflate(1, -1);
    else w.Inflate(-1, 1);
  }
  if (!w.IsEmpty()) c->FillRect(w, params);
}

void PaintSortArrowLines(TcxCanvas* c, const TRect& r, bool ascending, TPoint size, TColor light, TColor dark) {
  if (r.IsEmpty()) return;
  const TClipTo clip(c, r);
  // The sign s flips the arrow: y0 is the row of the tip, and the base lies h - 1 rows below it
  // when ascending or above it when descending.
  const int32_t w = size.X, h = size.Y, s = ascending ? 1 : -1;
  const bool even = w % 2 == 0;
  // An even width gets a tip two pixels wide. For width 8 in columns 0 to 20, cx is 9, hr 4 and hl
  // 3, so the tip is at 9 and 10 and the base runs from 6 to 13. Width 9 gives cx 10 and both
  // halves 4, with a single tip pixel.
  const int32_t cx = (r.Left + r.Right) / 2 - (even ? 1 : 0), hr = w / 2, hl = w / 2 - (even ? 1 : 0);
  const int32_t y0 = ascending ? (r.Top + r.Bottom - h) / 2 : (r.Top + r.Bottom + h) / 2 - 1;
  c->Pen()->SetColor(light);
  // The right side is stroked twice, up to the tip and back down to a point one row further. Each
  // LineTo starts where the last one ended, so these calls cannot be reordered.
  c->MoveTo(cx + hr, y0 + (h - 2) * s);
  c->LineTo(cx + hr - hl, y0);
  c->LineTo(cx + hr, y0 + (h - 1) * s);
  // The base takes the dark colour when descending, where it is the upper edge, and the light one
  // when ascending. The left side is dark both ways, so the pen changes either before or after the
  // base line.
  if (!ascending) c->Pen()->SetColor(dark);
  c->LineTo(cx - hl, y0 + (h - 1) * s);
  if (ascending) c->Pen()->SetColor(dark);
  c->LineTo(cx, y0);
  c->LineTo(cx - hl, y0 + (even ? h : h - 1) * s);
}

// --- Standard

TcxLookAndFeelPainterClass TcxStandardLookAndFeelPainter::Class() {
  // Made on the first call and shared from then on. Callers borrow the pointer and must not delete
  // it.
  static const TcxStandardLookAndFeelPainter instance;
  return &instance;
}

void TcxStandardLookAndFeelPainter::PaintControlFrame(TcxCanvas* c, const TRect& r) const {
  // Dark lines at the top left and light ones at the bottom right make the control look sunken,
  // the reverse of a raised button. In a 2 x 2 rectangle the inner level is empty and is skipped.
  Edges(c, r, clBtnShadow, clBtnHighlight);
  Edges(c, Deflated(r, 1), cl3DDkShadow, cl3DLight);
}

void TcxStandardLookAndFeelPainter::PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  if (r.IsEmpty()) return;
  // Pressed and default buttons share the black outer line. Inside it a pressed button has a
  // single flat shadow ring, while a default one has the whole raised frame moved in by a pixel,
  // three levels in all against two for a normal button.
  if (state == bpsPressed || state == bpsDefault) Frame(c, r, kBlack);
  if (state == bpsPressed) Edges(c, Deflated(r, 1), clBtnShadow, clBtnShadow);
  else RaisedButtonFrame(c, state == bpsDefault ? Deflated(r, 1) : r);
}

void TcxStandardLookAndFeelPainter::PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const {
  if (r.IsEmpty()) return;
  Edge3D(c, r, false, true, {bLeft, bTop});
  Edge3D(c, r, false, false, {bRight, bBottom});
  TRect in = Deflated(r, 1);
  Edge3D(c, in, false, true, {bRight, bBottom});
  // The inner edge has just used the last column and row of this rectangle, so the face must stop
  // short of them. A 9 x 9 box leaves 7 x 7 inside the outer edge and a 6 x 6 face.
  --in.Right;
  --in.Bottom;
  Fill(c, in, color == clDefault ? clBtnFace : color);
  PaintExpandCross(c, r, clBtnText, expanded);
  // Taking the box out of the clip region lets the caller paint the background afterwards without
  // covering it. This must come after the cross, which would otherwise be clipped away as well.
  c->ExcludeClipRect(r);
}

void TcxStandardLookAndFeelPainter::PaintGroupExpandButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                           bool expanded) const {
  // The qualified name runs the common base version on the flat painter's object, bypassing any
  // override in the flat class itself. Virtual calls made from there still resolve to the flat
  // painter.
  TcxFlatLookAndFeelPainter::Class()->TcxCustomLookAndFeelPainter::PaintGroupExpandButton(c, r, state, expanded);
}

void TcxStandardLookAndFeelPainter::PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState) const {
  Edge3D(c, r, true, true);
  Edge3D(c, Deflated(r, 1), true, false);
}

void TcxStandardLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders,
                                                     uint8_t) const {
  PaintClassicHeaderFrame(c, r, borders);
}

void TcxStandardLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                            TcxBorders borders) const {
  // A pressed section gets one plain shadow ring and returns before the second level is drawn.
  if (state == bpsPressed) {
    Edges(c, r, clBtnShadow, clBtnShadow, borders);
    return;
  }
  Edges(c, r, clBtnHighlight, cl3DDkShadow, borders);
  Edges(c, Deflated(r, 1), cl3DLight, clBtnShadow, borders);
}

void TcxStandardLookAndFeelPainter::PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const {
  PaintSortArrowLines(c, r, ascending, SortArrowSize(), clBtnHighlight, clBtnShadow);
}

void TcxStandardLookAndFeelPainter::PaintPanelFrame(TcxCanvas* c, const TRect& r) const { Edge3D(c, r, false, true); }

void TcxStandardLookAndFeelPainter::PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const {
  Edge3D(c, r, true, false);
}

void TcxStandardLookAndFeelPainter::PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                        bool active) const {
  if (r.IsEmpty()) return;
  if (state == bpsPressed) Edge3D(c, r, true, false);
  else Edge3D(c, r, false, true);
  const TRect in = Deflated(r, 1);
  // With two pixels or fewer in either direction the edge takes all the room, and there is neither
  // face nor arrow.
  if (in.IsEmpty()) return;
  FillSolid(c, in, clBtnFace);
  PaintDropArrow(c, in, active ? kActiveDropArrow : clBtnText);
}

void TcxStandardLookAndFeelPainter::PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders,
                                                  TcxBorder side) const {
  PaintClassicTabSide(c, r, vertical, borders, side);
}

void TcxStandardLookAndFeelPainter::PaintTabsRoot(TcxCanvas* c, const TRect& r, bool, TcxBorders borders) const {
  Edge3D(c, r, false, true, borders);
}

void TcxStandardLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state,
                                                       TcxScrollBarPaintPart part, const TRect& r) const {
  if (r.IsEmpty() || (part == sbpThumbnail && state == bpsDisabled)) return;
  // This look has no hot state, so a hot part is drawn exactly like a normal one.
  if (state == bpsHot) state = bpsNormal;
  const bool pressed = state == bpsPressed;
  auto buttonFrame = [&](bool asPressed) {
    if (asPressed) {
      Edges(c, r, clBtnShadow, clBtnShadow);
      Edges(c, Deflated(r, 1), clBtnFace, clBtnFace);
    } else {
      // The levels differ from those of an ordinary raised button: the outer top left is
      // face-coloured and the highlight lies on the inner ring. When pressed, both rings are a
      // single colour each.
      Edges(c, r, clBtnFace, cl3DDkShadow);
      Edges(c, Deflated(r, 1), clBtnHighlight, clBtnShadow);
    }
  };
  switch (part) {
    case sbpLineUp:
    case sbpLineDown: {
      // The pressed arrow sits one pixel right and down; what passes the
      // rectangle's edge is clipped away.
      const TClipTo clip(c, r);
      TRect moved = r;
      if (pressed) moved.Offset(1, 1);
      win::RECT rc = moved;
      // Adding the direction to the first scroll flag works only while the direction values run
      // up, down, left, right, in the order of the Windows flags.
      win::UINT flags = win::DFCS_SCROLLUP + static_cast<win::UINT>(ScrollArrowDirection(horizontal, part));
      if (state == bpsDisabled) flags |= win::DFCS_INACTIVE;
      if (pressed) flags |= win::DFCS_FLAT;
      win::DrawFrameControl(c->Handle(), &rc, win::DFC_SCROLL, flags);
      // The frame goes over the edge that DrawFrameControl has painted, and uses the unmoved
      // rectangle, so only the arrow appears to shift when pressed.
      buttonFrame(pressed);
      break;
    }
    case sbpThumbnail:
      // The thumb keeps its raised frame even while it is being pressed.
      buttonFrame(false);
      Fill(c, Deflated(r, ButtonFrameWidth(bpsNormal)), clBtnFace);
      break;
    case sbpPageUp:
    case sbpPageDown: PaintScrollPage(c, r, state); break;
    default: break;
  }
}

void TcxStandardLookAndFeelPainter::PaintMarkedHeader(TcxCanvas* c, const TRect& r,
                                                      const TcxCustomDrawBackgroundEvent& customDraw,
                                                      const TcxViewParams& params, TColor textColor, TFont* font,
                                                      std::string_view text, uint8_t neighbours, int32_t inset,
                                                      uint8_t markKind) const {
  // A neighbour on a side takes that side's black line.
  static const TcxBorders kBorders[] = {cxBordersAll, TcxBorders{bLeft, bTop, bBottom},
                                        TcxBorders{bTop, bRight, bBottom}, TcxBorders{bTop, bBottom}};
  // Bit 4 stands for a neighbour on the right and bit 1 for one on the left. A value of 5 gives
  // index 1 + 2 = 3, which keeps only the top and bottom lines.
  const int32_t index = ((neighbours & 4) != 0 ? 1 : 0) + ((neighbours & 1) != 0 ? 2 : 0);
  if (r.IsEmpty()) return;
  PaintMarkedHeaderIn(this, c, r, customDraw, params, textColor, font, text, kBorders[index], inset, markKind);
}

void TcxStandardLookAndFeelPainter::PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal,
                                                       const TcxViewParams& params) const {
  PaintSplitterLines(c, r, horizontal, params, {{clBtnFace, cl3DDkShadow}, {clBtnHighlight, clBtnShadow}});
}

void TcxStandardLookAndFeelPainter::PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t,
                                                       bool) const {
  TRect etched = r;
  // One pixel is given up at the right and bottom so that the second frame, moved by (1, 1), still
  // fits. In a 10 x 10 box the shadow frame covers 0 to 8 and the highlight 1 to 9, which together
  // look like a groove.
  --etched.Right;
  --etched.Bottom;
  if (etched.IsEmpty()) return;
  Frame(c, etched, clBtnShadow, borders);
  etched.Offset(1, 1);
  Frame(c, etched, clBtnHighlight, borders);
}

// --- Flat

TcxLookAndFeelPainterClass TcxFlatLookAndFeelPainter::Class() {
  static const TcxFlatLookAndFeelPainter instance;
  return &instance;
}

void TcxFlatLookAndFeelPainter::PaintControlFrame(TcxCanvas* c, const TRect& r) const { Edge3D(c, r, true, false); }

void TcxFlatLookAndFeelPainter::PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  if (r.IsEmpty()) return;
  if (state == bpsPressed) {
    // Pressing swaps the two colours of the normal frame, so the button turns from raised to
    // sunken without changing its frame width.
    Edges(c, r, clBtnShadow, clBtnHighlight);
  } else if (state == bpsDefault) {
    Frame(c, r, kBlack);
    Edges(c, Deflated(r, 1), clBtnHighlight, clBtnShadow);
  } else {
    Edges(c, r, clBtnHighlight, clBtnShadow);
  }
}

void TcxFlatLookAndFeelPainter::PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const {
  if (r.IsEmpty()) return;
  PaintButton(c, r, {}, bpsNormal, color, clDefault, true);
  PaintExpandCross(c, Deflated(r, 1), clBtnText, expanded);
  // As with the standard box, the exclusion stays in force after the call, so that a background
  // painted later leaves the box alone.
  c->ExcludeClipRect(r);
}

void TcxFlatLookAndFeelPainter::PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  Edge3D(c, r, true, false);
  // The inner ring takes the colour of the check face, so the frame occupies two pixels as the
  // standard one does while showing only one visible edge.
  Frame(c, Deflated(r, 1), CheckFaceColor(state));
}

void TcxFlatLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t) const {
  PaintClassicHeaderFrame(c, r, borders);
}

void TcxFlatLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                        TcxBorders borders) const {
  if (state == bpsPressed) Edges(c, r, clBtnShadow, clBtnHighlight, borders);
  else Edges(c, r, clBtnHighlight, clBtnShadow, borders);
}

void TcxFlatLookAndFeelPainter::PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const {
  PaintSortArrowLines(c, r, ascending, SortArrowSize(), clBtnHighlight, clBtnShadow);
}

void TcxFlatLookAndFeelPainter::PaintPanelFrame(TcxCanvas* c, const TRect& r) const { Edge3D(c, r, false, true); }

void TcxFlatLookAndFeelPainter::PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const { Edge3D(c, r, true, false); }

void TcxFlatLookAndFeelPainter::PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                    bool active) const {
  // The button looks the same in both styles, so a change to the standard version shows here too.
  TcxStandardLookAndFeelPainter::Class()->PaintDropDownButton(c, r, state, active);
}

void TcxFlatLookAndFeelPainter::PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders borders,
                                              TcxBorder side) const {
  PaintClassicTabSide(c, r, vertical, borders, side);
}

void TcxFlatLookAndFeelPainter::PaintTabsRoot(TcxCanvas* c, const TRect& r, bool, TcxBorders borders) const {
  Edge3D(c, r, false, true, borders);
}

void TcxFlatLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state,
                                                   TcxScrollBarPaintPart part, const TRect& r) const {
  // The two false arguments make hot parts look normal and keep the arrows inside the button
  // frame.
  PaintScrollBarPartWithButtons(this, c, horizontal, state, part, r, false, false);
}

void TcxFlatLookAndFeelPainter::PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal,
                                                   const TcxViewParams& params) const {
  PaintSplitterLines(c, r, horizontal, params, {{clBtnHighlight, clBtnShadow}});
}

void TcxFlatLookAndFeelPainter::PaintCaptionBar(TcxCanvas* c, TRect& r) const {
  Fill(c, r, DefaultColor29());
  Frame(c, r, clBtnFace, {bBottom});
  // The rectangle is also a result: it comes back without the row holding the bottom line, so the
  // caller can place its content in what is left.
  if (!r.IsEmpty()) --r.Bottom;
}

void TcxFlatLookAndFeelPainter::PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t,
                                                   bool) const {
  // The two frames are nested here, shadow outside and highlight inside, rather than offset from
  // each other as in the standard look.
  Frame(c, r, clBtnShadow, borders);
  Frame(c, Deflated(r, 1), clBtnHighlight, borders);
}

// --- Ultra-flat

TcxLookAndFeelPainterClass TcxUltraFlatLookAndFeelPainter::Class() {
  static const TcxUltraFlatLookAndFeelPainter instance;
  return &instance;
}

TColor TcxUltraFlatLookAndFeelPainter::FilterFrameColor(TcxButtonPaintState state) const {
  return state == bpsNormal ? clBtnShadow : clHighlight;
}

void TcxUltraFlatLookAndFeelPainter::PaintPanel(TcxCanvas* c, const TRect& r, TcxBorders borders) const {
  c->FrameRect(r, PanelSeparatorColor(), PanelSeparatorWidth(), borders);
}

void TcxUltraFlatLookAndFeelPainter::PaintNavigationButton(TcxCanvas* c, const TRect& r, const TRect& glyphRect,
                                                           bool next, TcxButtonPaintState state) const {
  if (r.IsEmpty()) return;
  FillSolid(c, r, clBtnFace);
  // Only three sides get a line: a next button is left open on the right, the other kind on the
  // left.
  const TcxBorders outer = next ? TcxBorders{bLeft, bTop, bBottom} : TcxBorders{bTop, bRight, bBottom};
  Frame(c, r, state == bpsHot ? TabFrameColor() : TabSelectedColor(), outer);
  PaintNavigationGlyph(c, glyphRect, ButtonGlyphColor(state, clDefault), next);
}

void TcxUltraFlatLookAndFeelPainter::PaintControlFrame(TcxCanvas* c, const TRect& r) const {
  Frame(c, r, clBtnShadow);
}

TColor TcxUltraFlatLookAndFeelPainter::ButtonFaceColor(TcxButtonPaintState state) const {
  if (state == bpsHot) return GetLightHotColor();
  if (state == bpsPressed) return GetLightDownColor();
  return clBtnFace;
}

TRect TcxUltraFlatLookAndFeelPainter::FocusRectOfButton(TcxCanvas*, const TRect& r) const {
  const TRect f = Deflated(r, 3);
  // A 7 x 7 button leaves a 1 x 1 focus rectangle, but 6 x 6 leaves nothing, and then the whole
  // button is used.
  return f.IsEmpty() ? r : f;
}

// The TRect carries four widths, not a position. With three buttons the left and right widths are
// 2 and 1, then 1 and 1, then 1 and 2; a button alone in its group has 2 and 1.
TRect TcxUltraFlatLookAndFeelPainter::GroupedButtonFrameWidths(int32_t count, int32_t index) const {
  TRect w(1, 2, 1, 2);
  if (index == 0) w.Left = 2;
  if (index == count - 1 && index != 0) w.Right = 2;
  return w;
}

TColor TcxUltraFlatLookAndFeelPainter::ButtonGlyphColor(TcxButtonPaintState state, TColor defaultColor) const {
  if (state == bpsPressed) return clHighlightText;
  return TcxCustomLookAndFeelPainter::ButtonGlyphColor(state, defaultColor);
}

void TcxUltraFlatLookAndFeelPainter::PaintGroupedButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                        int32_t index, int32_t count, TColor frameColor) const {
  TRect area = r;
  // The top and bottom rows, and the outer column of the first and last button, are left unpainted
  // for the frame around the group.
  area.Inflate(0, -1);
  if (index == 0) ++area.Left;
  if (index == count - 1) --area.Right;
  if (area.IsEmpty()) return;
  if (state == bpsHot || state == bpsPressed) {
    const TColor line = HotFrameColor(c, r);
    // A hot or pressed button has lines only on the sides where it meets another button, and
    // frameColor is not used. Button 1 of 3 at columns 20 to 40 gets lines at 20 and 39 and a face
    // from 21 to 38. The comma keeps each fill and its adjustment under the same condition.
    if (index > 0) FillSolid(c, TRect(area.Left, area.Top, area.Left + 1, area.Bottom), line), ++area.Left;
    if (index < count - 1 && !area.IsEmpty())
      FillSolid(c, TRect(area.Right - 1, area.Top, area.Right, area.Bottom), line), --area.Right;
  } else {
    Frame(c, area, frameColor == clDefault ? clBtnShadow : frameColor);
    area.Inflate(-1, -1);
  }
  Fill(c, area, ButtonFaceColor(state));
}

void TcxUltraFlatLookAndFeelPainter::PaintButtonFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  switch (state) {
    case bpsDefault:
      // Two nested rings make the default button's frame twice as thick as that of the other
      // states.
      Frame(c, r, clWindowFrame);
      Frame(c, Deflated(r, 1), clWindowFrame);
      break;
    case bpsDisabled: Frame(c, r, clBtnShadow); break;
    case bpsHot:
    case bpsPressed: Frame(c, r, clHighlight); break;
    default: Frame(c, r, clBtnText); break;
  }
}

void TcxUltraFlatLookAndFeelPainter::PaintGroupedButtonFrame(TcxCanvas* c, const TRect& r, bool hot,
                                                             bool pressed) const {
  // Pressed wins over hot when both are set.
  Frame(c, r, pressed ? clBtnText : hot ? HotFrameColor(c, r) : clBtnShadow);
}

void TcxUltraFlatLookAndFeelPainter::PaintExpandBox(TcxCanvas* c, const TRect& r, TColor color, bool expanded) const {
  if (r.IsEmpty()) return;
  Frame(c, r, clBtnShadow);
  const TRect in = Deflated(r, 1);
  Fill(c, in, color == clDefault ? clBtnFace : color);
  if (!in.IsEmpty()) PaintExpandCross(c, in, clBtnText, expanded);
  c->ExcludeClipRect(r);
}

void TcxUltraFlatLookAndFeelPainter::PaintCheckFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  Frame(c, r, clBtnText);
  Frame(c, Deflated(r, 1), CheckFaceColor(state));
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderPlain(TcxCanvas* c, const TRect& r, const TcxPainterContent& content,
                                                      TcxButtonPaintState state, TcxBorders borders,
                                                      uint8_t frameFlags) const {
  // The content is copied so that dropping the custom-draw handler and insetting the text leaves
  // the caller's own object unchanged.
  TcxPainterContent plain = content;
  plain.CustomDraw = nullptr;
  plain.TextRect = Deflated(content.TextRect, 1);
  PaintContent(c, r, plain, state, false);
  // The frame follows the content so that its lines lie on top, one pixel inside the rectangle.
  PaintHeaderFrame(c, Deflated(r, 1), borders, frameFlags);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderFrame(TcxCanvas* c, const TRect& r, TcxBorders borders,
                                                      uint8_t) const {
  // Right and bottom lines are drawn whatever the caller asks for; only left and top depend on the
  // borders. Adjoining headers can then share one line instead of doubling it.
  TcxBorders lines{bRight, bBottom};
  if (borders.Contains(bLeft)) lines.Include(bLeft);
  if (borders.Contains(bTop)) lines.Include(bTop);
  Frame(c, r, clBtnText, lines);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderSectionFrame(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                             TcxBorders borders) const {
  // Both halves of the edge get this colour, so the result is a plain outline with no relief.
  const TColor color = state == bpsDisabled ? clBtnShadow : kBlack;
  Edges(c, r, color, color, borders);
}

void TcxUltraFlatLookAndFeelPainter::PaintHeaderSectionContent(TcxCanvas* c, const TRect& r, TColor color,
                                                               const TcxPainterContent& content,
                                                               TcxButtonPaintState state) const {
  // These three states override the caller's colour; normal and default sections keep it.
  if (state == bpsHot || state == bpsPressed || state == bpsDisabled) color = ButtonFaceColor(state);
  TcxCustomLookAndFeelPainter::PaintHeaderSectionContent(c, r, color, content, state);
}

void TcxUltraFlatLookAndFeelPainter::PaintSortArrow(TcxCanvas* c, const TRect& r, bool ascending) const {
  PaintSortArrowLines(c, r, ascending, SortArrowSize(), clBtnShadow, clBtnShadow);
}

TcxBorders TcxUltraFlatLookAndFeelPainter::HeaderFrameBorders(uint8_t neighbours) const {
  TcxBorders b = cxBordersAll;
  // Bit 1 drops the left line and bit 2 the top one, so a value of 3 leaves the right and bottom
  // lines, the two that PaintHeaderFrame always draws.
  if (neighbours & 1) b.Exclude(bLeft);
  if (neighbours & 2) b.Exclude(bTop);
  return b;
}

void TcxUltraFlatLookAndFeelPainter::PaintPanelFrame(TcxCanvas* c, const TRect& r) const {
  PaintPanel(c, r, {bRight, bBottom});
}

void TcxUltraFlatLookAndFeelPainter::PaintPanelCellFrame(TcxCanvas* c, const TRect& r) const {
  Frame(c, r, PanelSeparatorColor());
}

void TcxUltraFlatLookAndFeelPainter::PaintDropDownButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state,
                                                         bool active) const {
  if (r.IsEmpty()) return;
  Frame(c, r, FilterFrameColor(state));
  const TRect in = Deflated(r, 1);
  if (in.IsEmpty()) return;
  FillSolid(c, in, ButtonFaceColor(state));
  PaintDropArrow(c, in, active ? kActiveDropArrow : ButtonGlyphColor(state, clDefault));
}

void TcxUltraFlatLookAndFeelPainter::PaintTabFrame(TcxCanvas* c, const TRect& r, bool vertical, TcxBorders,
                                                   TcxBorder side) const {
  TRect s = r;
  bool selected = false;
  if (vertical) {
    selected = side == bBottom;
  } else if (side == bRight) {
    selected = true;
    // The selected strip stops short of the bottom by the width of the tab frame, leaving those
    // rows as they are.
    s.Bottom -= TabFrameWidth(vertical);
  }
  Fill(c, s, selected ? TabSelectedColor() : TabFrameColor());
}

void TcxUltraFlatLookAndFeelPainter::PaintTabsRoot(TcxCanvas* c, const TRect& r, bool vertical,
                                                   TcxBorders borders) const {
  // Calls the canvas directly because Edges is fixed at a width of 1, whereas this line is as
  // thick as the tab frame.
  if (!r.IsEmpty()) c->DrawTwoColorEdges(r, TabFrameColor(), TabFrameColor(), borders, TabFrameWidth(vertical));
}

void TcxUltraFlatLookAndFeelPainter::PaintScrollBarPart(TcxCanvas* c, bool horizontal, TcxButtonPaintState state,
                                                        TcxScrollBarPaintPart part, const TRect& r) const {
  // Here, unlike in the flat look, hot parts are shown as hot and the arrow is given the button's
  // full rectangle.
  PaintScrollBarPartWithButtons(this, c, horizontal, state, part, r, true, true);
}

void TcxUltraFlatLookAndFeelPainter::PaintToolButton(TcxCanvas* c, const TRect& r, TcxButtonPaintState state) const {
  PaintButton(c, r, {}, state, clDefault, clDefault, state == bpsHot || state == bpsPressed);
}

void TcxUltraFlatLookAndFeelPainter::PaintSplitterFrame(TcxCanvas* c, const TRect& r, bool horizontal,
                                                        const TcxViewParams& params) const {
  // A single pair with equal colours gives one plain line on each long side, and the fill takes
  // the rest.
  PaintSplitterLines(c, r, horizontal, params, {{DefaultColor42(), DefaultColor42()}});
}

void TcxUltraFlatLookAndFeelPainter::PaintGroupBoxFrame(TcxCanvas* c, const TRect& r, TcxBorders borders, uint8_t,
                                                        bool enabled) const {
  Frame(c, r, enabled ? clHighlight : clBtnShadow, borders);
}

void TcxUltraFlatLookAndFeelPainter::PaintStatusSeparator(TcxCanvas* c, const TRect& r) const {
  // A system colour is an index, so it has to be resolved to real channel values before any
  // arithmetic on its bytes.
  const uint32_t rgb = ColorToRGB(clBtnShadow);
  // Moves a channel a third of the way to white: 160 becomes 160 + 31 = 191, 0 becomes 85 and 255
  // stays put. The result cannot pass 255, so the narrowing to uint8_t loses nothing.
  auto lighten = [](uint32_t v) { return v + (255 - v) / 3; };
  Fill(c, r, RGBColor(uint8_t(lighten(rgb & 0xFF)), uint8_t(lighten((rgb >> 8) & 0xFF)),
                      uint8_t(lighten((rgb >> 16) & 0xFF))));
}
