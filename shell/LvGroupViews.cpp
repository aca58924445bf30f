/*
 * Measures and paints list-view group margins and column headers. For both, Draw saves the canvas,
 * has ComputeAreas split the given space into rectangles, clips, then runs the paint steps from
 * background to front. The steps share one TLvRectArrayObject and take their positions from it, so
 * ComputeAreas must run before them. A part that is absent gets an empty rectangle, which the next
 * part still uses as its starting edge. Group sides take their band from the header and footer
 * areas; column captions are measured with the same font set-up that later draws them.
 */
#include "shell/LvGroupViews.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/edge.h"
#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/graphics.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/imglist.h"
#include "shell/LvColumns.h"
#include "shell/LvGlyphs.h"
#include "shell/LvGroups.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShellLibraries.h"
#include "ui/lookandfeel/dxUxTheme.h"

// The cast is unchecked, so the object passed in must really be a TLvGroup; another class here is
// undefined behaviour, not a null result.
TLvOwnerListview* LvGroupViewOwnerOf(TObject* group) { return static_cast<TLvGroup*>(group)->OwnerListview(); }
TLvGroup* LvGroupViewGroupOf(TObject* group) { return static_cast<TLvGroup*>(group); }

namespace {

// A null bitmap counts as 0 by 0, so callers can take the maximum of two sizes without testing
// each.
TSize SizeOf(TBitmap* b) { return b ? TSize{b->Width(), b->Height()} : TSize{0, 0}; }

// The horizontal logical DPI of the owner's canvas, else of the screen.
int32_t CanvasDpi(TLvOwnerListview* owner) {
  // HandleAllocated is asked first so that a mere measurement does not touch the canvas of a
  // control that has no window yet.
  TCanvas* canvas = owner && owner->HandleAllocated() ? owner->Canvas() : nullptr;
  if (canvas) return win::GetDeviceCaps(canvas->Handle(), win::LOGPIXELSX);
  // The fallback borrows the screen's device context, which must be given back. If even that can't
  // be had, 96 is returned, the density at which the scale factor is 1.
  const win::HDC dc = win::GetDC(nullptr);
  const int32_t dpi = dc ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 96;
  if (dc) win::ReleaseDC(nullptr, dc);
  return dpi;
}

}  // namespace

// One non-empty bitmap of the two is enough to count as custom. DrawExpandButton then leaves the
// theme's button aside for both states, and the other state falls back to a default glyph through
// ExpandGlyphs.
bool TLvViewGroup::HasCustomExpandGlyphs() {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return false;
  TBitmap* expand = owner->GroupExpandBitmap();
  TBitmap* collapse = owner->GroupCollapseBitmap();
  return (expand && !expand->Empty()) || (collapse && !collapse->Empty());
}

// Fills both references, each on its own: the owner's bitmap if it has pixels, else the default
// from the owner's glyphs. Either can come back null, or empty when the owner has no glyph set, so
// callers test the result before drawing.
void TLvViewGroup::ExpandGlyphs(TBitmap*& collapse, TBitmap*& expand) {
  collapse = expand = nullptr;
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return;
  collapse = owner->GroupCollapseBitmap();
  expand = owner->GroupExpandBitmap();
  TLvGlyphs* glyphs = owner->Glyphs();
  if ((!collapse || collapse->Empty()) && glyphs) collapse = glyphs->DefaultCollapsed();
  if ((!expand || expand->Empty()) && glyphs) expand = glyphs->DefaultExpanded();
}

TSize TLvViewGroup::ExpandGlyphSize(TLvGroup*) {
  TBitmap *collapse, *expand;
  ExpandGlyphs(collapse, expand);
  if (!collapse || !expand) return TSize{0, 0};
  const TSize a = SizeOf(collapse), b = SizeOf(expand);
  // The larger width and height of the two glyphs are combined, so the caption does not shift when
  // the group opens or closes. Glyphs of 9 by 9 and 11 by 7 give 11 by 9.
  return TSize{std::max(a.cx, b.cx), std::max(a.cy, b.cy)};
}

TCustomImageList* TLvViewGroup::ImageList(TLvGroup* group) { return group->GetImageList(-1, 0); }

// Custom drawing has the first say: the group is then asked for the size and the image list is not
// looked at. Otherwise the size is that of the list, and 0 by 0 when there is no list or the
// group's image index is negative.
TSize TLvViewGroup::ImageSize(TLvGroup* group) {
  bool custom = false;
  group->ImageDrawIsCustom(-1, custom);
  if (custom) {
    TSize size{0, 0};
    group->ImageDrawGetSize(-1, size.cx, size.cy);
    return size;
  }
  TCustomImageList* list = ImageList(group);
  if (list && group->ImageIndex() >= 0) return TSize{list->Width(), list->Height()};
  return TSize{0, 0};
}

// The order matters. Assign replaces the whole font, so the highlight colour and bold must follow
// it, and the owner's painting hook comes last so that its changes win. ComputeMarginAreas
// measures through this same method, which keeps the measured width in step with the drawn text.
void TLvViewGroup::PrepareCaptionFont(TLvGroup* group, TCanvas* canvas) {
  TLvOwnerListview* owner = OwnerListview();
  if (!canvas || !owner) return;
  if (TFont* font = owner->GroupFont()) canvas->Font()->Assign(font);
  canvas->Brush()->SetStyle(bsClear);
  if (group->Focused() && owner->Focused()) canvas->Font()->SetColor(clHighlightText);
  if (group->Bold()) {
    TFontStyles style = canvas->Font()->Style();
    style.Include(fsBold);
    canvas->Font()->SetStyle(style);
  }
  owner->GroupCaptionPainting(group, canvas);
}

// Only the top edge uses the group's own caption; any other edge reads the bottom margin's, and
// gets an empty string without paint info.
std::string TLvViewGroup::EdgeCaption(TLvGroup* group, int32_t edge) {
  if (edge == lmeTop) return group->Caption();
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  return info ? info->MarginBottom()->Caption() : std::string();
}

int32_t TLvViewGroup::EdgeAlignment(TLvGroup* group, int32_t edge) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info) return taLeftJustify;
  return edge == lmeTop ? info->Alignment() : info->MarginBottom()->Alignment();
}

int32_t TLvViewGroup::EdgeVAlignment(TLvGroup* group, int32_t edge) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info) return cvaCenter;
  return edge == lmeTop ? info->VAlignment() : info->MarginBottom()->VAlignment();
}

// Lays out a header or footer from left to right: expand button, check box, image, label. Each
// part starts at the right edge of the one before. With rect.Left 0, an expand indent of 4 and a
// glyph 10 wide, the button is 4..14; a check indent of 3 and a 13-pixel box give 17..30; without
// an image and with a caption indent of 5 the label starts at 35. Without paint info the areas
// stay as they were passed in.
void TLvViewGroup::ComputeMarginAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info) return;
  const TSize image = ImageSize(group);
  TSize glyph = ExpandGlyphSize(group);
  // Widens the glyph by one logical pixel: a 9-pixel glyph becomes 10 at 96 DPI and 11 at 192 DPI.
  glyph.cx = LvRoundHalfEven(glyph.cx + CanvasDpi(OwnerListview()) / 96.0);
  // Height kept free at the bottom for the band, with its margin counted above and below:
  // thickness 2 and margin 3 take 8 pixels. The parts above are aligned within what is left.
  const int32_t bh = info->BandEnabled ? info->BandThickness + 2 * info->BandMargin : 0;
  const int32_t vAlign = info->VAlignment();

  TRect& expand = areas.ExpandButtonArea;
  if (edge == lmeTop && info->Expandable) {
    const int32_t left = rect.Left + info->ExpandImageIndent;
    expand = TRect(left, rect.Top, left + glyph.cx, rect.Bottom - bh);
  } else {
    // Zero width rather than a zeroed rectangle, since the check box takes its start from
    // expand.Right.
    expand = TRect(rect.Left, rect.Top, rect.Left, rect.Bottom - bh);
  }
  TRect& check = areas.CheckArea;
  // ectNoneWithSpace passes this test, so the box keeps its room although DrawCheck paints nothing
  // there. That lines up such captions with those of groups that do have a box.
  if (edge == lmeTop && info->CheckType != ectNone) {
    const TSize box = LvCheckBoxSize(info->CheckSize);
    const int32_t left = expand.Right + info->CheckIndent;
    // Centred above the band unless the alignment is top or bottom, which keep 2 pixels off the
    // edge. In a height of 30 with 8 for the band, a 13-pixel box starts (22 - 13) / 2 = 4 below
    // the top.
    int32_t top = rect.Top + (rect.Height() - bh - box.cy) / 2;
    if (vAlign == cvaTop) top = rect.Top + 2;
    if (vAlign == cvaBottom) top = rect.Bottom - bh - 2 - box.cy;
    check = TRect(left, top, left + box.cx, top + box.cy);
  } else {
    check = TRect(expand.Right, expand.Top, expand.Right, expand.Bottom);
  }
  const int32_t imageIndex = edge == lmeTop ? group->ImageIndex() : info->MarginBottom()->ImageIndex();
  if (imageIndex >= 0) {
    const int32_t left = check.Right + info->ImageIndent();
    areas.ImageArea = TRect(left, rect.Top, left + image.cx, rect.Bottom - bh);
  } else {
    areas.ImageArea = TRect(check.Right, rect.Top, check.Right, rect.Bottom - bh);
  }
  const TRect& label = areas.LabelArea =
      TRect(areas.ImageArea.Right + info->CaptionIndent(), expand.Top, rect.Right, expand.Bottom);

  TSize text{0, 0};
  TLvOwnerListview* owner = OwnerListview();
  // Without a window there is no measuring, the text size stays 0 by 0 and the caption area comes
  // out empty, which makes DrawCaption and DrawHighlight skip it.
  if (TCanvas* canvas = owner && owner->HandleAllocated() ? owner->Canvas() : nullptr) {
    PrepareCaptionFont(group, canvas);
    const std::string caption = EdgeCaption(group, edge);
    if (!caption.empty()) text = canvas->TextExtent(caption);
  }
  TRect& cap = areas.CaptionArea;
  // The text box is cut to the label, so a long caption ends in an ellipsis instead of running
  // past the right edge.
  cap = TRect(label.Left, label.Top, std::min(label.Left + text.cx, label.Right),
              std::min(label.Top + text.cy, label.Bottom));
  const int32_t align = EdgeAlignment(group, edge), vCaption = EdgeVAlignment(group, edge);
  // The box starts at the label's top left and is pushed by the spare room. With a label 165 wide
  // and text 65 wide, right alignment moves it by 100 and centring by 50; left alignment leaves
  // it.
  if (align == taRightJustify) cap.Offset(label.Width() - cap.Width(), 0);
  if (align == taCenter) cap.Offset((label.Width() - cap.Width()) / 2, 0);
  if (vCaption == cvaBottom) cap.Offset(0, rect.Height() - cap.Height() - bh);
  if (vCaption == cvaCenter) cap.Offset(0, (rect.Height() - bh - cap.Height()) / 2);

  if (info->BandEnabled) {
    TRect& band = areas.BandArea;
    if (info->BandFullWidth)
      band = TRect(rect.Left, rect.Bottom - info->BandMargin - info->BandThickness, rect.Right,
                   rect.Bottom - info->BandMargin);
    else
      band = TRect(rect.Left, rect.Bottom - 2 * info->BandMargin - info->BandThickness,
                   rect.Left + info->BandLength, rect.Bottom - info->BandMargin);
    band.Offset(info->BandIndent, 0);
  }
}

// Starts by initialising the group if needed and clearing all areas, so nothing survives from an
// earlier edge. Top and bottom get the full margin layout, left and right only a band. For lmeAll
// nothing but the paint and background areas is set, which is all DrawFocusFrame needs.
void TLvViewGroup::ComputeAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect) {
  if (!group->Initialized()) group->SetInitialized(true);
  areas = TLvRectArrayObject{};
  areas.PaintArea = rect;
  areas.BackgroundArea = group->BackgroundRect();
  // A background whose bottom lies above its top is flattened to zero height.
  areas.BackgroundArea.Bottom = std::max(areas.BackgroundArea.Bottom, areas.BackgroundArea.Top);
  if (edge == lmeTop || edge == lmeBottom) {
    ComputeMarginAreas(group, edge, areas, rect);
    return;
  }
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info || (edge != lmeLeft && edge != lmeRight)) return;
  // The side bands have to join the header's and footer's bands, so both margins are laid out here
  // just to read their band positions.
  TLvRectArrayObject header, footer;
  ComputeMarginAreas(group, lmeTop, header, group->HeaderRect());
  ComputeMarginAreas(group, lmeBottom, footer, group->FooterRect());
  // Puts the vertical line in the middle of the side margin: with a margin 12 wide and a thickness
  // of 2 the inset is 5. The left band runs from there to the margin's inner edge, the right band
  // from the inner edge to 5 short of the outer one. The bottom is one less because DrawBand
  // paints that row itself and counts upwards from it.
  const int32_t inset = (rect.Width() - info->BandThickness) / 2;
  if (edge == lmeLeft)
    areas.BandArea = TRect(rect.Left + inset, header.BandArea.Top, rect.Right, footer.BandArea.Bottom - 1);
  else
    areas.BandArea = TRect(rect.Left, header.BandArea.Top, rect.Right - inset, footer.BandArea.Bottom - 1);
}

// ---------------------------------------------------------------- group painting

void TLvViewGroup::Draw(TLvGroup* group, int32_t edge, TCanvas* canvas, const TRect& rect) {
  if (!group || !canvas || rect.IsEmpty()) return;
  // Saving comes before ComputeAreas because measuring a caption sets the font on the owner's
  // canvas, which may be this very canvas. The scope guard restores it on every way out,
  // exceptions included. As locals are destroyed in reverse order, the clip keeper goes first,
  // then the canvas is restored.
  CanvasStore()->SaveCanvas(canvas);
  TScopeExit restore([&] { CanvasStore()->RestoreCanvas(canvas); });
  const win::HDC dc = canvas->Handle();
  TLvClipKeeper keep(dc);
  win::IntersectClipRect(dc, rect.Left, rect.Top, rect.Right, rect.Bottom);
  TLvRectArrayObject areas;
  ComputeAreas(group, edge, areas, rect);
  // Later steps paint over earlier ones: the highlight has to come before the caption, or its
  // solid fill would cover the text.
  DrawBackground(group, edge, canvas, areas);
  BeforeDraw(group, edge, canvas, areas);
  if (edge == lmeTop) DrawCheck(group, edge, canvas, areas);
  DrawHighlight(group, edge, canvas, areas);
  DrawFocusFrame(group, edge, canvas, areas);
  DrawCaption(group, edge, canvas, areas);
  DrawBand(group, edge, canvas, areas);
  DrawExpandButton(group, edge, canvas, areas);
  DrawImage(group, edge, canvas, areas);
  AfterDraw(group, edge, canvas, areas);
}

// The pending look needs both a press on this group's box and an owner that is tracking a pressed
// check item.
void TLvViewGroup::DrawCheck(TLvGroup* group, int32_t, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info || info->CheckType == ectNone || info->CheckType == ectNoneWithSpace) return;
  TLvOwnerListview* owner = OwnerListview();
  const bool pending = group->CheckPressed() && owner && owner->CheckPressingItem();
  DrawCheckBox(info->CheckType, info->CheckSize, group->CheckPressed(), group->CheckHot(), info->CheckFlat, pending,
               group->Checked(), group->Enabled(), areas.CheckArea, canvas);
}

void TLvViewGroup::DrawHighlight(TLvGroup* group, int32_t, TCanvas* canvas, TLvRectArrayObject& areas) {
  if (!group->Selected() || areas.CaptionArea.IsEmpty() || group->Caption().empty()) return;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clHighlight);
  // The fill reaches 2 pixels beyond the text on each side, so a caption at 35..100 is highlighted
  // from 33 to 102.
  canvas->FillRect(LvGrown(areas.CaptionArea, 2));
}

void TLvViewGroup::DrawFocusFrame(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvOwnerListview* owner = OwnerListview();
  // The frame appears only when Draw is called for lmeAll, as the edges are painted one at a time
  // and it has to surround the whole group. Windows draws focus rectangles by XOR, so painting one
  // twice in the same place removes it.
  if (edge != lmeAll || !owner || !group->Focused() || areas.PaintArea.IsEmpty()) return;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(owner->Color());
  canvas->Font()->SetColor(clBlack);
  canvas->DrawFocusRect(LvGrown(areas.PaintArea, -4));
}

// A footer's caption shows only while the group has a caption of its own.
void TLvViewGroup::DrawCaption(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas) {
  if (areas.CaptionArea.IsEmpty() || group->Caption().empty()) return;
  PrepareCaptionFont(group, canvas);
  const uint32_t flags =
      dtSingleLine | dtEndEllipsis | LvAlignFlags(EdgeAlignment(group, edge), EdgeVAlignment(group, edge));
  // The text is drawn through the raw handle, past the canvas object, so the font and the clear
  // brush must be selected into the device context first.
  TCanvasState state;
  state.Include(csHandleValid);
  state.Include(csFontValid);
  state.Include(csBrushValid);
  canvas->RequiredState(state);
  TRect r = areas.CaptionArea;
  DrawWideText(canvas->Handle(), EdgeCaption(group, edge), r, flags, 1);
}

// Straight-line blend of each 8-bit channel, k steps out of n from band to fade: from 200 to 100
// with n = 4, step 1 gives 175. System colours are turned into RGB first, since their raw values
// hold no channels. n must not be 0; DrawBand makes sure of that by testing the length.
TColor LvBandLineColor(TColor band, TColor fade, int32_t k, int32_t n) {
  const uint32_t b = uint32_t(ColorToRGB(band)), f = uint32_t(ColorToRGB(fade));
  auto channel = [&](int shift) {
    const double from = double((b >> shift) & 0xFF), to = double((f >> shift) & 0xFF);
    return uint32_t(LvRoundHalfEven(double(k) * (to - from) / double(n) + from)) << shift;
  };
  return TColor(channel(0) | channel(8) | channel(16));
}

// Top and bottom bands are straight bars, either solid rows or a horizontal fade built of
// one-pixel columns. Side bands are brackets: a vertical line with two short arms towards the
// group and, given a radius, rounded corners. Each pass of the side loop draws one outline, a
// pixel further in than the last, until the thickness is reached.
void TLvViewGroup::DrawBand(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info || !info->BandEnabled || areas.BandArea.IsEmpty()) return;
  const TRect& band = areas.BandArea;
  const int32_t thickness = info->BandThickness;
  TPen* pen = canvas->Pen();
  pen->SetStyle(psSolid);
  pen->SetWidth(1);
  if (edge == lmeTop || edge == lmeBottom) {
    const int32_t top = band.Top + info->BandMargin;
    const int32_t left = info->BandFullWidth ? areas.PaintArea.Left : band.Left;
    const int32_t length = info->BandFullWidth ? areas.PaintArea.Width() : info->BandLength;
    if (!info->BandBlended) {
      pen->SetColor(info->BandColor);
      for (int32_t i = 0; i < thickness; ++i) {
        canvas->MoveTo(left, top + i);
        canvas->LineTo(left + length, top + i);
      }
      return;
    }
    // n + 1 lines fade from the band colour at 0 to the fade colour at n.
    for (int32_t k = 0; length > 0 && k <= length; ++k) {
      pen->SetColor(LvBandLineColor(info->BandColor, info->BandColorFade, k, length));
      canvas->MoveTo(left + k, top);
      canvas->LineTo(left + k, top + thickness);
    }
    return;
  }
  if (edge != lmeLeft && edge != lmeRight) return;
  const int32_t r = info->BandRadius;
  // A blended header or footer ends in the fade colour at its right, so the right side carries on
  // with that colour and the left side with the starting one.
  pen->SetColor(edge == lmeRight && info->BandBlended ? info->BandColorFade : info->BandColor);
  const win::HDC dc = canvas->Handle();
  // The arcs go straight to the device context, so the pen has to be selected there and not just
  // set on the canvas.
  canvas->RequiredState(TCanvasState{csHandleValid, csPenValid});
  const int32_t left = band.Left, top = band.Top, right = band.Right, bottom = band.Bottom;
  for (int32_t i = 0; i < thickness; ++i) {
    // The radius shrinks by one with each pass. Once it would be negative the arcs are skipped,
    // because the cast to an unsigned DWORD would turn it into a huge radius. With radius 2 and
    // thickness 4, the passes 0 to 2 have arcs and pass 3 has only lines.
    const bool arc = r - i >= 0;
    if (edge == lmeLeft) {
      canvas->MoveTo(left + r, top + i);
      // LineTo leaves out its end point, hence the + 1 to include the last pixel.
      canvas->LineTo(right + 1, top + i);
      canvas->MoveTo(left + r, bottom - i);
      canvas->LineTo(right + 1, bottom - i);
      canvas->MoveTo(left + i, top + r);
      canvas->LineTo(left + i, bottom - r + 1);
      if (!arc) continue;
      // AngleArc first draws a line from the current position to the start of the arc, so the
      // position is set next to that start; otherwise a stray line would run from the end of the
      // last segment.
      win::MoveToEx(dc, left + r, top, nullptr);
      win::AngleArc(dc, left + r, top + r, win::DWORD(r - i), 90, 90);
      win::MoveToEx(dc, left, bottom - r, nullptr);
      win::AngleArc(dc, left + r, bottom - r, win::DWORD(r - i), 180, 90);
    } else {
      canvas->MoveTo(left, top + i);
      canvas->LineTo(right - r + 1, top + i);
      canvas->MoveTo(left, bottom - i);
      canvas->LineTo(right - r + 1, bottom - i);
      canvas->MoveTo(right - i, top + r);
      canvas->LineTo(right - i, bottom - r + 1);
      if (!arc) continue;
      win::MoveToEx(dc, right, top + r, nullptr);
      win::AngleArc(dc, right - r, top + r, win::DWORD(r - i), 0, 90);
      win::MoveToEx(dc, right - r, bottom, nullptr);
      win::AngleArc(dc, right - r, bottom - r, win::DWORD(r - i), 270, 90);
    }
  }
}

void TLvViewGroup::DrawExpandButton(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvOwnerListview* owner = OwnerListview();
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (edge != lmeTop || !owner || !info) return;
  const TRect& area = areas.ExpandButtonArea;
  // The themed button comes before the Expandable test, but a group that can't expand has an
  // expand area of zero width, so the square below is empty. The square's side is the area's
  // width, centred vertically: an area 10 wide and 22 high gives a 10 by 10 button 6 pixels down.
  if (owner->UsesThemes() && !HasCustomExpandGlyphs()) {
    const int32_t side = area.Width(), top = area.Top + (area.Height() - side) / 2;
    DrawThemeBackground(owner->TreeViewTheme(), canvas->Handle(), 2, group->Expanded() ? 2 : 1,
                        TRect(area.Left, top, area.Left + side, top + side), nullptr);
    return;
  }
  if (!info->Expandable) return;
  TBitmap *collapse, *expand;
  ExpandGlyphs(collapse, expand);
  TBitmap* glyph = group->Expanded() ? collapse : expand;
  if (!glyph || glyph->Empty()) return;
  const int32_t x = area.Left + (area.Width() - glyph->Width()) / 2;
  int32_t y = area.Top + (area.Height() - glyph->Height()) / 2;
  if (info->VAlignment() == cvaTop) y = area.Top + 2;
  if (info->VAlignment() == cvaBottom) y = area.Bottom - glyph->Height() - 2;
  canvas->Draw(x, y, glyph);
}

// A custom image replaces the list image and its overlay altogether. Otherwise the picture is
// centred in the image area, with top and bottom alignment keeping 2 pixels off the edge, and the
// overlay is drawn second into the same rectangle so that it lies on top.
void TLvViewGroup::DrawImage(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas) {
  if (edge != lmeTop && edge != lmeBottom) return;
  bool custom = false;
  group->ImageDrawIsCustom(-1, custom);
  if (custom) {
    group->ImageDraw(-1, canvas, areas.ImageArea, AlphaBlender);
    return;
  }
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  TCustomImageList* list = ImageList(group);
  const int32_t index = edge == lmeTop ? group->ImageIndex() : info ? info->MarginBottom()->ImageIndex() : -1;
  const int32_t overlay =
      edge == lmeTop ? group->ImageOverlayIndex() : info ? info->MarginBottom()->ImageOverlayIndex() : -1;
  if (!list || index < 0) return;
  const TRect& area = areas.ImageArea;
  const int32_t w = list->Width(), h = list->Height();
  const int32_t x = area.Left + (area.Width() - w) / 2;
  int32_t y = area.Top + (area.Height() - h) / 2;
  const int32_t vAlign = info ? info->VAlignment() : cvaCenter;
  if (vAlign == cvaTop) y = area.Top + 2;
  if (vAlign == cvaBottom) y = area.Bottom - h - 2;
  const TRect dest(x, y, x + w, y + h);
  LvDrawListImage(list, index, canvas, dest, false, clNone);
  if (overlay >= 0) LvDrawListImage(list, overlay, canvas, dest, false, clNone);
}

// ---------------------------------------------------------------- column views

TLvOwnerListview* LvColumnViewOwnerOf(TObject* column) { return static_cast<TLvColumn*>(column)->OwnerListview(); }

namespace {

// Null when the column has no paint info or one of another class. Callers then fall back to their
// defaults: image on the left, sort glyph on the right, button-style header.
TLvPaintInfoColumn* ColumnInfoOf(TLvColumn* column) { return dynamic_cast<TLvPaintInfoColumn*>(column->PaintInfo()); }

// Tells whether the header theme may be asked for its sorted states. 0xFFFFFFFF is ruled out
// separately because, as an unsigned number, it would pass the version comparison.
bool IsSortedState() { return CommonControlsVersion != 0xFFFFFFFF && CommonControlsVersion >= 0x6000A; }

}  // namespace

void TLvViewColumn::PrepareCaptionFont(TLvColumn* column, TCanvas* canvas) {
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = column->OwnerHeader();
  // The header's own font goes before the owner's; with neither, the canvas keeps the font it has.
  // Bold is added after Assign, which would otherwise overwrite it.
  TFont* font = header && header->Font ? header->Font : owner ? owner->Font() : nullptr;
  if (font) canvas->Font()->Assign(font);
  if (column->Bold()) {
    TFontStyles style = canvas->Font()->Style();
    style.Include(fsBold);
    canvas->Font()->SetStyle(style);
  }
}

// rect works both ways: it brings in the room available and comes back as the box of the text,
// since the calc-rect flag measures without drawing. The font is prepared as for drawing, so the
// two agree. A null canvas means measuring on a temporary screen canvas, and if there is none,
// rect stays unchanged.
void TLvViewColumn::MeasureCaption(TLvColumn* column, TCanvas* canvas, TRect& rect) {
  TLvHeader* header = column->OwnerHeader();
  TLvPaintInfoBasic* info = column->PaintInfo();
  const uint32_t flags = dtCalcRect | dtCalcRectAdjust |
                         LvAlignFlags(column->Alignment(), info ? info->VAlignment() : cvaCenter);
  const int32_t lines = header ? header->CaptionLines : 1;
  auto measure = [&](TCanvas* c) {
    PrepareCaptionFont(column, c);
    c->RequiredState(TCanvasState{csHandleValid, csFontValid});
    DrawWideText(c->Handle(), column->Caption(), rect, flags, lines);
  };
  if (canvas) {
    measure(canvas);
    return;
  }
  TLvScreenCanvas screen;
  if (screen.Canvas()) measure(screen.Canvas());
}

// Runs the whole layout, caption measuring included, for a single rectangle; code that needs
// several areas does better to call ComputeAreas once.
TRect TLvViewColumn::AreaOf(TLvColumn* column, int32_t which) {
  TLvRectArrayObject areas;
  ComputeAreas(column, areas);
  return LvAreaByKind(areas, which);
}

void TLvViewColumn::FitColumnAreas(TLvRectArrayObjectArray& areas) {
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  // At least one entry, even without a header or columns, so that element 0 can be used.
  areas.resize(size_t(std::max(header ? header->Columns().Count() : 0, 1)));
}

// Cuts the column's display rectangle up step by step. The check box goes left, the image to its
// configured side, and the label gets the rest; the sort glyph and the drop-down button then take
// their width from the label. Only after that is the caption measured and aligned in what remains,
// so a new part that needs room has to be cut from the label before the caption step.
void TLvViewColumn::ComputeAreas(TLvColumn* column, TLvRectArrayObject& areas) {
  if (!column->Initialized()) column->SetInitialized(true);
  areas = TLvRectArrayObject{};
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = column->OwnerHeader();
  TLvPaintInfoBasic* info = column->PaintInfo();
  TLvPaintInfoColumn* columnInfo = ColumnInfoOf(column);
  const int32_t index = column->Index();
  TSize image{0, 0};
  bool custom = false;
  column->ImageDrawIsCustom(index, custom);
  const bool hasImage = custom || column->ImageIndex() >= 0;
  if (custom)
    column->ImageDrawGetSize(index, image.cx, image.cy);
  else if (column->ImageIndex() >= 0 && header && header->Images)
    image = TSize{header->Images->Width(), header->Images->Height()};

  // The layout works in a cell 2 pixels smaller on each side; the last line of the method widens
  // it back.
  TRect& cell = areas.CellArea = LvGrown(column->DisplayRect, -2);
  areas.CheckArea = TRect(cell.Left, cell.Top, cell.Left, cell.Bottom);
  areas.DropDownArea = TRect(cell.Right, cell.Top, cell.Right, cell.Bottom);
  auto centredY = [&](int32_t h) { return cell.Top + (cell.Height() - h) / 2; };
  if (info && info->CheckType != ectNone) {
    const TSize box = LvCheckBoxSize(info->CheckSize);
    const int32_t left = cell.Left + info->CheckIndent, top = centredY(box.cy);
    areas.CheckArea = TRect(left, top, left + box.cx, top + box.cy);
  }
  const int32_t checkRight = areas.CheckArea.Right;
  const int32_t imageIndent = info ? info->ImageIndent() : 0, captionIndent = info ? info->CaptionIndent() : 0;
  TRect& img = areas.ImageArea;
  TRect& label = areas.LabelArea;
  if (!hasImage) {
    img = TRect(checkRight, cell.Top, checkRight, cell.Bottom);
    label = TRect(checkRight, cell.Top, cell.Right, cell.Bottom);
  } else {
    // In the default case the image follows the check box: with checkRight 0, an indent of 2 and a
    // 16-pixel image it takes 2..18, and a caption indent of 4 starts the label at 22. Top and
    // bottom images span the full cell width and take height from the label instead, while a right
    // image is measured back from the cell's right edge.
    switch (columnInfo ? columnInfo->ImagePosition : ehpLeft) {
      case ehpTop:
        img = TRect(cell.Left, cell.Top + imageIndent, cell.Right, cell.Top + imageIndent + image.cy);
        label = TRect(checkRight, img.Bottom + captionIndent, cell.Right, cell.Bottom);
        break;
      case ehpRight:
        img = TRect(cell.Right - imageIndent - image.cx, centredY(image.cy), cell.Right - imageIndent,
                    centredY(image.cy) + image.cy);
        label = TRect(checkRight, cell.Top, img.Left - captionIndent, cell.Bottom);
        break;
      case ehpBottom:
        img = TRect(cell.Left, cell.Bottom - imageIndent - image.cy, cell.Right, cell.Bottom - imageIndent);
        label = TRect(checkRight, cell.Top, cell.Right, img.Top - captionIndent);
        break;
      default:
        img = TRect(checkRight + imageIndent, centredY(image.cy), checkRight + imageIndent + image.cx,
                    centredY(image.cy) + image.cy);
        label = TRect(img.Right + captionIndent, cell.Top, cell.Right, cell.Bottom);
        break;
    }
  }
  TRect& sort = areas.SortGlyphArea;
  if (column->SortDirection() != esdNone) {
    TLvGlyphs* glyphs = owner ? owner->Glyphs() : nullptr;
    // The up arrow's size stands for both directions, so the layout stays put when the sort order
    // flips.
    const TSize glyph = glyphs ? TSize{glyphs->SortArrowUp()->Width(), glyphs->SortArrowUp()->Height()} : TSize{0, 0};
    const int32_t top = centredY(glyph.cy), indent = columnInfo ? columnInfo->SortGlyphIndent : 0;
    const TAlignment align = columnInfo ? columnInfo->SortGlyphAlign : taRightJustify;
    if (align == taLeftJustify) {
      sort = TRect(label.Left, top, label.Left + glyph.cx, top + glyph.cy);
      label.Left += indent + glyph.cx;
    } else if (align == taRightJustify) {
      // The label gives up the glyph and its indent: with a label ending at 100, a glyph 8 wide
      // and an indent of 4, the glyph is placed at 92..100 and the label now ends at 88.
      sort = TRect(label.Right - glyph.cx, top, label.Right, top + glyph.cy);
      label.Right -= indent + glyph.cx;
    } else {
      sort = TRect(label.Left, top, label.Left, top + glyph.cy);
    }
  }
  TLvColumnDropDownButton& button = column->DropDownButton();
  // The button is a square as wide as the cell is high, and it is granted only if more than 10
  // pixels of label remain: a cell 20 high needs a label wider than 30. Unless it is set to show
  // at all times, it also needs the mouse over the column.
  if (button.Visible() && label.Width() > cell.Height() + 10 && (button.AlwaysShow() || column->HotTracking())) {
    label.Right -= cell.Height();
    areas.DropDownArea = TRect(cell.Right - cell.Height(), cell.Top, cell.Right, cell.Bottom);
  }
  // In a narrow column the parts above can leave the label inside out. The caption and its line
  // areas then stay empty and DrawCaption returns at once.
  if (label.Right >= label.Left && label.Bottom >= label.Top) {
    TRect& cap = areas.CaptionArea = label;
    if (column->Alignment() == taLeftJustify) {
      cap.Left += captionIndent;
      cap.Right -= 4;
    } else if (column->Alignment() == taRightJustify) {
      cap.Right -= captionIndent;
      cap.Left += 4;
    }
    cap.Inflate(-2, -2);
    const int32_t lines = header ? header->CaptionLines : 1;
    // One entry more than the line count, so entry 0 exists even for a count of 0 or less. It
    // holds the measured box of the whole text; the others stay empty here and don't affect the
    // union below.
    areas.CaptionLineAreas.assign(size_t(std::max(lines, 0) + 1), TRect());
    areas.CaptionLineAreas[0] = cap;
    MeasureCaption(column, owner && owner->HandleAllocated() ? owner->Canvas() : nullptr, areas.CaptionLineAreas[0]);
    cap = TRect();
    for (const TRect& line : areas.CaptionLineAreas) UnionRect(cap, cap, line);
    const int32_t vAlign = info ? info->VAlignment() : cvaCenter;
    const int32_t room = label.Height() - cap.Height();
    if (vAlign == cvaBottom || vAlign == cvaCenter) {
      const int32_t by = vAlign == cvaBottom ? room : room / 2;
      // The measured box starts 2 pixels below the label's top, so the 4 pixels of both insets
      // come off the spare room. In a label 20 high, text 12 high starts at 2; bottom alignment
      // moves it by 8 - 4 = 4 to 6..18, centring by 2 to 4..16.
      const int32_t linesBy = vAlign == cvaBottom ? room - 4 : (room - 4) / 2;
      cap.Offset(0, by);
      for (TRect& line : areas.CaptionLineAreas)
        if (!line.IsEmpty()) line.Offset(0, linesBy);
    }
  }
  // The glyph ends up directly right of the caption whatever its alignment, which above only
  // decides the side on which the label made room.
  sort.Offset(areas.CaptionArea.Right - sort.Left, 0);
  // These areas are copied before the cell is widened again, so they keep the 2-pixel inset while
  // CellArea returns to the full display rectangle.
  areas.ClickArea = areas.DragSelectArea = areas.HighlightArea = areas.FullCaptionArea = areas.FocusRepaintArea =
      areas.EditArea = cell;
  cell.Inflate(2, 2);
}

void TLvViewColumn::Draw(TLvColumn* column, TCanvas* canvas, bool mirrored) {
  if (!column || !canvas) return;
  CanvasStore()->SaveCanvas(canvas);
  TScopeExit restore([&] { CanvasStore()->RestoreCanvas(canvas); });
  TLvRectArrayObject areas;
  ComputeAreas(column, areas);
  const win::HDC dc = canvas->Handle();
  TLvClipKeeper keep(dc);
  const TRect& cell = areas.CellArea;
  // The clip relies on CellArea being full size again; the background and the drop mark reach into
  // the outer 2 pixels.
  win::IntersectClipRect(dc, cell.Left, cell.Top, cell.Right, cell.Bottom);
  TLvHeader* header = column->OwnerHeader();
  BeforeDraw(column, canvas, areas);
  DrawBackground(column, canvas, areas, mirrored);
  DrawImage(column, canvas, ImageKind(), areas);
  DrawCaption(column, canvas, header ? header->CaptionLines : 1, areas);
  DrawSortGlyph(column, canvas, areas);
  DrawHook(column, canvas, areas);
  DrawCheck(column, canvas, areas);
  DrawDropMark(column, canvas, areas);
  DrawDropDownButton(column, canvas, areas);
  AfterDraw(column, canvas, areas);
}

// Picks the DrawEdge arguments for a header without themes. The thick style stays raised when
// pressed and only turns flat, the other two sink. Highlighting matters only in the default style,
// where it drops the soft flag, and a press takes precedence over it.
TLvHeaderEdge LvClassicHeaderEdge(int32_t style, bool pressed, bool highlighted) {
  using namespace win;
  switch (style) {
    case ehsThick:
      if (pressed) return {EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST | BF_FLAT};
      return {EDGE_RAISED, BF_RECT | BF_SOFT | BF_ADJUST};
    case ehsFlat:
      if (pressed) return {BDR_SUNKENOUTER, BF_RECT | BF_ADJUST};
      return {BDR_RAISEDINNER, BF_RECT | BF_ADJUST};
    default:
      if (pressed) return {BDR_SUNKENOUTER, BF_RECT | BF_ADJUST};
      if (highlighted) return {BDR_RAISEDINNER, BF_RECT | BF_ADJUST};
      return {BDR_RAISEDINNER, BF_RECT | BF_SOFT | BF_ADJUST};
  }
}

void TLvViewColumn::DrawBackground(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject&, bool mirrored) {
  TLvOwnerListview* owner = OwnerListview();
  const TRect& r = column->DisplayRect;
  const win::HDC dc = canvas->Handle();
  if (owner && owner->UsesThemes()) {
    // Pressed beats hot, hot beats normal, giving 3, 2 or 1. A sorted column adds 3 where the
    // theme supports it, so a hot sorted header asks for state 5.
    int32_t state = column->Pressed() ? 3 : column->HotTracking() ? 2 : 1;
    if (IsSortedState() && column->SortDirection() != esdNone) state += 3;
    if (!mirrored) {
      DrawThemeBackground(owner->HeaderTheme(), dc, 1, state, r, nullptr);
      return;
    }
    // The mirrored face is drawn into a bitmap at its origin, flipped row by row and copied to the
    // screen. The 32-bit format is required because the flip treats each pixel as one uint32_t.
    TBitmap face;
    face.SetPixelFormat(pf32bit);
    face.SetSize(r.Width(), r.Height());
    DrawThemeBackground(owner->HeaderTheme(), face.Canvas()->Handle(), 1, state, TRect(0, 0, r.Width(), r.Height()),
                        nullptr);
    for (int32_t y = 0; y < face.Height(); ++y) {
      auto* row = static_cast<uint32_t*>(face.ScanLine(y));
      std::reverse(row, row + face.Width());
    }
    win::BitBlt(dc, r.Left, r.Top, r.Width(), r.Height(), face.Canvas()->Handle(), 0, 0, win::SRCCOPY);
    return;
  }
  const TColor color = column->Color();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(color == clNone ? clBtnFace : color);
  canvas->FillRect(r);
  TLvPaintInfoColumn* info = ColumnInfoOf(column);
  const TLvHeaderEdge edge = LvClassicHeaderEdge(info ? info->HeaderStyle : ehsButton, column->Pressed(),
                                                 column->Highlighted());
  // A copy, because BF_ADJUST makes DrawEdge shrink the rectangle it is given, and r refers to the
  // column's own DisplayRect.
  win::RECT edgeRect = r;
  win::DrawEdge(dc, &edgeRect, edge.Edge, edge.Flags);
}

// Custom drawing replaces both the image and its overlay. Otherwise the header's list supplies the
// picture, centred in the image area, and the overlay goes over it in the same place.
void TLvViewColumn::DrawImage(TLvColumn* column, TCanvas* canvas, int32_t, TLvRectArrayObject& areas) {
  const int32_t index = column->Index();
  bool custom = false;
  column->ImageDrawIsCustom(index, custom);
  if (custom) {
    column->ImageDraw(index, canvas, areas.ImageArea, AlphaBlender);
    return;
  }
  TLvHeader* header = column->OwnerHeader();
  TCustomImageList* list = header ? header->Images : nullptr;
  if (!list || column->ImageIndex() < 0) return;
  const TRect& area = areas.ImageArea;
  const int32_t x = area.Left + (area.Width() - list->Width()) / 2, y = area.Top + (area.Height() - list->Height()) / 2;
  const TRect dest(x, y, x + list->Width(), y + list->Height());
  LvDrawListImage(list, column->ImageIndex(), canvas, dest, false, clNone);
  if (column->ImageOverlayIndex() >= 0) LvDrawListImage(list, column->ImageOverlayIndex(), canvas, dest, false, clNone);
}

void TLvViewColumn::DrawCaption(TLvColumn* column, TCanvas* canvas, int32_t lines, TLvRectArrayObject& areas) {
  if (areas.CaptionArea.IsEmpty() || areas.CaptionLineAreas.empty()) return;
  canvas->Brush()->SetStyle(bsClear);
  TLvPaintInfoBasic* info = column->PaintInfo();
  const uint32_t flags = dtEndEllipsis | (lines == 1 ? dtSingleLine : 0) |
                         LvAlignFlags(column->Alignment(), info ? info->VAlignment() : cvaCenter);
  PrepareCaptionFont(column, canvas);
  // The hook runs after the font is prepared and before the state is selected, so changes it makes
  // to the font still reach the text.
  if (TLvOwnerListview* owner = OwnerListview()) owner->ColumnCaptionPainting(column, canvas);
  canvas->RequiredState(TCanvasState{csHandleValid, csFontValid, csBrushValid});
  // This box was already measured and aligned by ComputeAreas, so the text lands where the other
  // areas expect it.
  TRect r = areas.CaptionLineAreas[0];
  DrawWideText(canvas->Handle(), column->Caption(), r, flags, lines);
}

void TLvViewColumn::DrawSortGlyph(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvOwnerListview* owner = OwnerListview();
  TLvGlyphs* glyphs = owner ? owner->Glyphs() : nullptr;
  if (!glyphs || column->SortDirection() == esdNone) return;
  TBitmap* glyph = column->SortDirection() == esdAscending ? glyphs->SortArrowUp() : glyphs->SortArrowDown();
  canvas->Draw(areas.SortGlyphArea.Left, areas.SortGlyphArea.Top, glyph);
}

void TLvViewColumn::DrawCheck(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvPaintInfoBasic* info = column->PaintInfo();
  if (!info || info->CheckType == ectNone || info->CheckType == ectNoneWithSpace) return;
  DrawCheckBox(info->CheckType, info->CheckSize, column->CheckPressed(), column->CheckHot(), info->CheckFlat, false,
               column->Checked(), column->Enabled(), areas.CheckArea, canvas);
}

void TLvViewColumn::DrawDropMark(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject&) {
  if (!column->DropMark()) return;
  const TRect& r = column->DisplayRect;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(clBlue);
  // The bar uses DisplayRect rather than the inset areas, so it sits on the column's very edge,
  // over what was painted before it.
  canvas->FillRect(TRect(r.Left, r.Top, r.Left + 2, r.Bottom));
}

void TLvViewColumn::DrawDropDownButton(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvColumnDropDownButton& button = column->DropDownButton();
  // A width of 0 means ComputeAreas granted the button no room, for instance in a column too
  // narrow for it.
  if (!button.Visible() || areas.DropDownArea.Width() <= 0) return;
  const bool hot = (button.State & 1) != 0, pressed = (button.State & 6) != 0;
  TLvOwnerListview* owner = OwnerListview();
  if (owner && owner->UsesThemes()) {
    // Disabled overrides pressed, and pressed overrides hot. The classic branch below also leaves
    // out both mouse flags when the button is disabled.
    const int32_t state = !button.Enabled() ? 4 : pressed ? 3 : hot ? 2 : 1;
    DrawThemeBackground(owner->ComboBoxTheme(), canvas->Handle(), 1, state, areas.DropDownArea, nullptr);
    return;
  }
  win::RECT r = LvGrown(areas.DropDownArea, -1);
  win::UINT state = win::DFCS_SCROLLCOMBOBOX | win::DFCS_FLAT;
  if (!button.Enabled())
    state |= win::DFCS_INACTIVE;
  else
    state |= (hot ? win::DFCS_HOT : 0) | (pressed ? win::DFCS_PUSHED : 0);
  win::DrawFrameControl(canvas->Handle(), &r, win::DFC_SCROLL, state);
}
