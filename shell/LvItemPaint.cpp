// Painting of list-view items: the steps of the item views' Draw.
//
// Areas are view coordinates, and so is drawing on the canvas (its DC maps
// them); the pixel routines that work on the bitmap's bits directly take
// client coordinates.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/rtl/scopeexit.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "shell/LvColumns.h"
#include "shell/LvGroups.h"
#include "shell/LvItemViews.h"
#include "shell/LvItems.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvServices.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShellLibraries.h"

namespace {

// Mode of AlphaBlendDC that lays a colour over the destination's own pixels.
constexpr int32_t BlendModeColor = 3;

// A null column counts as index 0, so views without columns go through the same main-column
// branches as the report view.
int32_t ColumnIndexOf(TLvColumn* column) { return column ? column->Index() : 0; }

// Passed to RequiredState before text is drawn on the raw DC, so that the canvas first selects its
// current font, pen and brush into it.
TCanvasState AllObjects() {
  TCanvasState s;
  s.Include(csHandleValid);
  s.Include(csFontValid);
  s.Include(csPenValid);
  s.Include(csBrushValid);
  return s;
}

// A 32-bit bitmap holding a copy of the canvas under rect.
std::unique_ptr<TBitmap> CopyUnder(TCanvas* canvas, const TRect& rect) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(rect.Width(), rect.Height());
  // The pixel at the top left of rect lands at 0, 0, so anything drawn on the copy must be shifted
  // by that corner first.
  win::BitBlt(bitmap->Canvas()->Handle(), 0, 0, rect.Width(), rect.Height(), canvas->Handle(), rect.Left, rect.Top,
              win::SRCCOPY);
  return bitmap;
}

// A bitmap of size filled with the vertical gradient from top to bottom.
std::unique_ptr<TBitmap> GradientBitmap(TSize size, TColor top, TColor bottom) {
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf32bit);
  bitmap->SetSize(size.cx, size.cy);
  // The bottom row is given as the last row itself, hence the minus one: a height of 20 fills rows
  // 0 to 19.
  FillGradientRows(0, 0, size.cx, size.cy - 1, top, bottom, 0, size.cy - 1, bitmap->Canvas());
  return bitmap;
}

// Averages two channels, rounding up: 10 and 13 give 12. The largest case, 255 and 255, is 511 / 2
// = 255 and still fits the byte.
uint8_t Half(uint32_t a, uint32_t b) { return uint8_t((a + b + 1) / 2); }

}  // namespace

// ---------------------------------------------------------------- Draw

void LvDrawListImage(TCustomImageList* list, int32_t index, TCanvas* canvas, const TRect& dest, bool blend,
                   TColor blendColor) {
  // A bad index or an empty target draws nothing, so callers need not check an index against the
  // list's count.
  if (index < 0 || index >= list->Count() || dest.Width() <= 0 || dest.Height() <= 0) return;
  const int32_t w = list->Width(), h = list->Height();
  const std::vector<uint32_t>& px = list->Pixels(index);
  if (w <= 0 || h <= 0 || px.size() < size_t(w) * size_t(h)) return;
  // The blend colour keeps red in its low byte, while the image pixels keep blue there, so the two
  // are taken apart with different shifts.
  const uint32_t k = uint32_t(ColorToRGB(blendColor));
  const uint32_t kr = k & 0xFF, kg = (k >> 8) & 0xFF, kb = (k >> 16) & 0xFF;
  win::BITMAPINFO bi{};
  bi.bmiHeader.biWidth = w;
  // A negative height makes the bitmap top-down, so that its rows run in the same order as px and
  // one index serves both.
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  const win::HDC dc = canvas->Handle();
  const win::HBITMAP dib = win::CreateDIBSection(dc, &bi, win::DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib || !bits) return;
  TScopeExit freeDib([&] { win::DeleteObject(dib); });
  auto* out = static_cast<uint32_t*>(bits);
  for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
    const uint32_t p = px[i], a = p >> 24;
    uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    // Mixes half of the colour into each channel and leaves alpha alone, so the image keeps its
    // outline. Red 200 blended with 0 becomes 100.
    if (blend) {
      r = Half(r, kr);
      g = Half(g, kg);
      b = Half(b, kb);
    }
    // AlphaBlend with AC_SRC_ALPHA expects colours already multiplied by their alpha. Red 200 at
    // alpha 128 is stored as 200 * 128 / 255 = 100. The tint has to come before this step, because
    // it works on the unmultiplied colour.
    out[i] = (a << 24) | ((r * a / 255) << 16) | ((g * a / 255) << 8) | (b * a / 255);
  }
  const win::HDC mem = win::CreateCompatibleDC(dc);
  const win::HGDIOBJ old = win::SelectObject(mem, dib);
  win::BLENDFUNCTION bf;
  bf.AlphaFormat = win::AC_SRC_ALPHA;
  win::AlphaBlend(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), mem, 0, 0, w, h, bf);
  // The bitmap must be out of the memory DC before freeDib deletes it on return, since GDI does
  // not delete a bitmap that is still selected.
  win::SelectObject(mem, old);
  win::DeleteDC(mem);
}


// When this is false, DrawHighlight skips its alpha branches and paints an opaque selection
// instead.
bool TLvViewItem::BlendsWithMMX() { return HasMMX(); }

// Runs the steps from back to front: highlight, images, caption, focus frame, check box. Caption
// and areas are handed on by reference, so what BeforeDraw changes in them is what the later steps
// draw. Setting handled there ends the painting, AfterDraw included.
void TLvViewItem::Draw(TLvItem* item, TLvColumn* column, bool forceHighlight, const TRect& rect, TCanvas* canvas) {
  if (!item || !canvas || !item->Visible()) return;
  TLvOwnerListview* owner = OwnerListview();
  CanvasStore()->SaveCanvas(canvas);
  // Armed right after the save, so the early return for a handled item restores the canvas too.
  TScopeExit restore([&] { CanvasStore()->RestoreCanvas(canvas); });
  std::string caption = item->GetCaptions(ColumnIndexOf(column));
  TLvRectArrayObject areas;
  ComputeAreas(item, column, areas, caption, canvas);
  bool handled = false;
  BeforeDraw(item, column, handled, areas, canvas, caption);
  if (handled) return;
  const bool edited = owner && owner->EditedItem() == item;
  // In the report view the editor covers one column; the others keep their captions.
  const bool report = ClassType()->InheritsFrom(TLvViewReportItem::StaticClass());
  const bool editedHere = edited && (!report || owner->EditedColumn() == column);
  // Tests edited, not editedHere: while one column is being edited the whole item loses its
  // highlight, though in the report view the other columns still draw their captions.
  if (!edited) DrawHighlight(item, column, forceHighlight, rect, canvas, areas, false);
  DrawImages(item, column, canvas, areas, caption);
  if (!editedHere) {
    DrawCaption(item, column, CaptionLineLimit(item, column), canvas, areas, caption);
    if (owner && owner->SelectionLook().FocusRect) DrawFocusFrame(item, column, canvas, areas, false);
  }
  DrawCheck(item, column, canvas, areas);
  AfterDraw(item, column, areas, canvas, caption);
}

// Draws the cell border and leaves handled untouched, so painting goes on. FrameRect paints with
// the brush, which is why the border colour is set there and not on the pen.
void TLvViewItem::BeforeDraw(TLvItem* item, TLvColumn*, bool&, TLvRectArrayObject& areas, TCanvas* canvas,
                             std::string&) {
  TLvPaintInfoBasic* info = item->PaintInfo();
  if (!info || info->Border <= 0) return;
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(info->BorderColor);
  canvas->FrameRect(areas.CellArea);
}

// ---------------------------------------------------------------- highlight

void TLvViewItem::ShrinkForWholeCell(TRect& rect) {
  TLvOwnerListview* owner = OwnerListview();
  // Takes 2 off each side, so a 100 by 20 rectangle becomes 96 by 16.
  if (owner && owner->SelectionLook().WholeCell) rect.Inflate(-2, -2);
}

// Cuts the rectangle at the right edge of the column that comes first in position order, which
// need not be the one with index 0. It can only narrow the rectangle; outside the report view, or
// without columns, it comes back unchanged.
TRect TLvViewItem::FirstColumnSpan(TLvItem*, TRect rect) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !ClassType()->InheritsFrom(TLvViewReportItem::StaticClass())) return rect;
  TLvHeader* header = owner->Header();
  const std::vector<TLvColumn*> order = header ? header->PositionList() : std::vector<TLvColumn*>();
  if (!order.empty()) rect.Right = std::min(rect.Right, order.front()->DisplayRect.Right);
  return rect;
}

// Needs an owner, which both callers check first. Sharing it between the highlight and the focus
// frame gives the two the same starting rectangle for a focused item.
TRect TLvViewItem::FocusedItemRect(TLvItem* item, const TLvRectArrayObject& areas) {
  const TLvSelectionLook& look = OwnerListview()->SelectionLook();
  if (look.WholeCell) return FirstColumnSpan(item, LvJoined(item->DisplayRect, areas.FullHighlightArea));
  return look.CoversImage ? LvJoined(areas.FullHighlightArea, areas.ImageArea) : areas.FullHighlightArea;
}

// Picks the first rule that applies: a selection drawn per group, a whole row, the focused item,
// the whole cell, then caption with or without image. The order matters, as a focused item in a
// selected row must get the row's rectangle. Needs an owner, like FocusedItemRect.
TRect TLvViewItem::HighlightRect(TLvItem* item, const TLvRectArrayObject& areas) {
  TLvOwnerListview* owner = OwnerListview();
  const TLvSelectionLook& look = owner->SelectionLook();
  const bool shownSelected = item->Selected() || item->Highlighted();
  // The left edge starts at the caption's highlight unless the selection
  // covers the whole cell or the image.
  const bool fromCaption = !look.WholeCell && !look.CoversImage;
  auto row = [&](int32_t captionLeft) {
    TRect r = item->DisplayRect;
    if (fromCaption) r.Left = captionLeft;
    return r;
  };
  const bool report = ClassType()->InheritsFrom(TLvViewReportItem::StaticClass());
  if (owner->DrawsGroupSelections() && report && shownSelected) {
    TRect groupRect;
    TLvItem* first = nullptr;
    if (!owner->ItemSelectionGroup(item, groupRect, first)) return row(areas.HighlightArea.Left);
    if (item->Highlighted()) return row(areas.CaptionArea.Left);
    // The first item of a selected run returns the rectangle of the whole run and the rest return
    // an empty one, at which DrawHighlight stops. The block is thus painted once and not blended
    // over itself for each item.
    if (first != item) return TRect();
    if (fromCaption) groupRect.Left = areas.HighlightArea.Left;
    return groupRect;
  }
  if (WholeRowSelect() && shownSelected) return row(areas.HighlightArea.Left);
  if (item->Focused() && (owner->Focused() || owner->KeepsActiveColors())) return FocusedItemRect(item, areas);
  if (look.WholeCell) return FirstColumnSpan(item, item->DisplayRect);
  return look.CoversImage ? LvJoined(areas.HighlightArea, areas.ImageArea) : areas.HighlightArea;
}

void TLvViewItem::DrawHighlight(TLvItem* item, TLvColumn* column, bool force, const TRect&, TCanvas* canvas,
                                TLvRectArrayObject& areas, bool strict) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return;
  const bool shownSelected = (item->Selected() || item->Highlighted()) && ColumnIndexOf(column) == 0;
  // Unforced calls paint only for a selected or highlighted item's main column, and not at all
  // under whole-row selection, where the caller has to force the highlight.
  if (!force && !(shownSelected && !WholeRowSelect())) return;
  const TLvSelectionLook& look = owner->SelectionLook();

  // A highlighted item gets the active colours even when the list lacks focus, unless the list is
  // drawn disabled.
  const bool active =
      owner->Focused() || (item->Highlighted() && !owner->DrawsDisabled()) || owner->KeepsActiveColors();
  TColor pen, brush, gradientTop, gradientBottom;
  if (active) {
    pen = item->Focused() && look.FocusRect ? clSilver : look.FocusedBorderColor;
    brush = owner->SelectionFocusedColor();
    gradientTop = look.GradientTop;
    gradientBottom = look.GradientBottom;
  } else {
    pen = look.UnfocusedBorderColor;
    brush = owner->SelectionUnfocusedColor();
    gradientTop = owner->Color();
    gradientBottom = owner->SelectionUnfocusedColor();
  }
  canvas->Font()->SetColor(owner->SelectionTextColor(active));

  TRect r = HighlightRect(item, areas);
  // Must come before the clipping below, since b and q are both derived from the adjusted
  // rectangle.
  AdjustHighlight(item, column, r, strict);
  // B: what of R the client shows, in view coordinates; Q: the same in
  // client coordinates below the header, for the pixel blend.
  const TRect client = owner->ClientRect();
  TRect b, q;
  // The intersection is done in client coordinates and then mapped back. It also keeps the bitmaps
  // below no larger than the window: a selection 1000 high in a client area of 300 needs a copy of
  // at most 300 rows.
  IntersectRect(b, owner->ViewToClientRect(r), client);
  b = owner->ClientToViewRect(b);
  TLvHeader* header = owner->Header();
  const int32_t headerBottom = header ? header->LiveHeight() : 0;
  TRect below = owner->ViewToClientRect(r);
  below.Top = std::max(below.Top, headerBottom);
  // A rectangle lying wholly behind the header would end up upside down after the line above, so
  // it is emptied.
  if (below.Bottom <= below.Top) below = TRect();
  IntersectRect(q, below, client);
  // Lets b reach one radius beyond the client edge, but not past r. With r ending at 500, the
  // client at 300 and a radius of 8, b ends at 308.
  b.Right = std::min(b.Right + look.RoundRectRadius, r.Right);
  auto* itemInfo = dynamic_cast<TLvPaintInfoItem*>(owner->ItemPaintInfo());
  // Leaves the bottom pixel row of the item free for the grid line.
  if (itemInfo && itemInfo->GridLines) r.Bottom -= 1;
  if (r.IsEmpty()) return;

  const win::HDC dc = canvas->Handle();
  canvas->Pen()->SetColor(pen);
  canvas->Brush()->SetColor(brush);
  if (look.Gradient && !look.AlphaBlend) {
    // The colours run over the visible rows b, not over r, so an item that is partly cut off still
    // shows the full range from top to bottom colour.
    if (b.Height() > 0) FillGradientRows(r.Left, b.Top, b.Right, b.Bottom - 1, gradientTop, gradientBottom, b.Top,
                                         b.Bottom - 1, canvas);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->FrameRect(r);
  } else if (look.AlphaBlend && BlendsWithMMX()) {
    if (b.IsEmpty()) return;
    if (look.RoundRect) {
      // Works on a copy of the background: the outline is drawn first, the colour or gradient is
      // blended over it, and the result is copied back through a rounded clip.
      std::unique_ptr<TBitmap> under = CopyUnder(canvas, b);
      TCanvas* uc = under->Canvas();
      uc->Pen()->SetColor(pen);
      uc->Brush()->SetStyle(bsClear);
      TRect local = r;
      // Moves the outline into the copy's coordinates. If r starts at 100 and the visible part at
      // 115, the outline's top is at -15 and its upper corners fall outside the bitmap, as they
      // should.
      local.Offset(-b.Left, -b.Top);
      uc->RoundRect(local.Left, local.Top, local.Right, local.Bottom, look.RoundRectRadius, look.RoundRectRadius);
      const TRect all(0, 0, b.Width(), b.Height());
      if (look.Gradient)
        BlendBitmaps(GradientBitmap(TSize{b.Width(), b.Height()}, gradientTop, gradientBottom).get(), under.get(),
                     80, look.GradientSmooth, 20);
      else
        AlphaBlendDC(nullptr, uc->Handle(), all, TPoint{0, 0}, BlendModeColor, look.Alpha, ColorToRGB(brush));
      TLvClipKeeper keep(dc);
      // GDI takes clip regions in device units, unlike the drawing calls on this DC, so the
      // rectangle is converted before the region is built.
      const TRect device = owner->ViewToClientRect(r);
      const win::HRGN round = win::CreateRoundRectRgn(device.Left, device.Top, device.Right, device.Bottom,
                                                      look.RoundRectRadius, look.RoundRectRadius);
      win::ExtSelectClipRgn(dc, round, win::RGN_AND);
      // ExtSelectClipRgn works with a copy of the region, so it can be deleted at once.
      win::DeleteObject(round);
      LvExcludeHeaderFromClip(owner, canvas, false);
      win::BitBlt(dc, b.Left, b.Top, b.Width(), b.Height(), uc->Handle(), 0, 0, win::SRCCOPY);
    } else if (look.Gradient) {
      std::unique_ptr<TBitmap> under = CopyUnder(canvas, b);
      BlendBitmaps(GradientBitmap(TSize{b.Width(), b.Height()}, gradientTop, gradientBottom).get(), under.get(), 80,
                   look.GradientSmooth, 20);
      win::BitBlt(dc, b.Left, b.Top, b.Width(), b.Height(), under->Canvas()->Handle(), 0, 0, win::SRCCOPY);
    } else {
      if (!q.IsEmpty()) AlphaBlendDC(nullptr, dc, q, q.TopLeft(), BlendModeColor, look.Alpha, ColorToRGB(brush));
      // A clear brush makes Rectangle draw only the outline; a solid one would cover the pixels
      // just blended. The outline is drawn even when q is empty.
      canvas->Brush()->SetStyle(bsClear);
      canvas->Rectangle(r);
    }
  } else {
    // Opaque fallback, also taken when alpha blending is asked for but not available. A gradient
    // asked for together with it is then dropped in favour of the plain brush colour.
    canvas->Brush()->SetStyle(bsSolid);
    if (look.RoundRect)
      canvas->RoundRect(r.Left, r.Top, r.Right, r.Bottom, look.RoundRectRadius, look.RoundRectRadius);
    else
      canvas->Rectangle(r);
  }
}

// ---------------------------------------------------------------- images

void TLvViewItem::DrawImages(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas,
                             std::string&) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return;
  const bool thumbnails = ClassType()->InheritsFrom(TLvViewThumbnailItem::StaticClass());
  if (!owner->ShowImages() && !thumbnails) return;
  const win::HDC dc = canvas->Handle();
  TLvClipKeeper keep(dc);
  const TRect images = LvJoined(areas.ImageArea, areas.StateImageArea);
  TRect inside;
  IntersectRect(inside, images, areas.CellArea);
  // Narrows the clip only when an image area sticks out of the cell, so that a large icon does not
  // paint over its neighbours.
  if (inside != images) win::IntersectClipRect(dc, inside.Left, inside.Top, inside.Right, inside.Bottom);
  const int32_t index = ColumnIndexOf(column);
  bool doDefault = true;
  if (thumbnails) {
    TLvPaintInfoBasic* info = item->PaintInfo();
    // Thumbnail views get here even with images switched off. The item draws inside its border and
    // may clear doDefault to suppress the ordinary icon.
    item->ThumbnailDraw(canvas, LvGrown(areas.ImageArea, -(info ? info->Border : 0)), AlphaBlender, doDefault);
  }
  if (!owner->ShowImages() || !doDefault) return;
  bool custom = false;
  item->ImageDrawIsCustom(index, custom);
  if (custom) {
    item->ImageDraw(index, canvas, areas.ImageArea, AlphaBlender);
    return;
  }
  if (HasStateImage()) {
    TCustomImageList* states = StateImageListFor(column, item);
    const int32_t state = item->GetStateImageIndexes(index);
    if (states && state >= 0) {
      const TRect& area = areas.StateImageArea;
      // Centres the state image at its own size: 16 wide in an area of 20 starts 2 in. It is never
      // scaled, unlike the main image.
      const int32_t x = area.Left + (area.Width() - states->Width()) / 2;
      const int32_t y = area.Top + (area.Height() - states->Height()) / 2;
      LvDrawListImage(states, state, canvas, TRect(x, y, x + states->Width(), y + states->Height()), false, clNone);
    }
  }
  TCustomImageList* list = ImageListFor(column, item, 0);
  const int32_t image = item->GetImageIndexes(index);
  if (!list || image < 0) return;
  const TLvSelectionLook& look = owner->SelectionLook();
  bool blend = false;
  TColor color = clNone;
  const bool activeSelected = item->Selected() && (owner->Focused() || owner->KeepsActiveColors());
  // Limits the highlight tint to the column shown first, or to views without columns; the test for
  // a selected item has no such limit.
  const bool highlightedHere = item->Highlighted() && (!column || column->Position() == 0);
  if (look.BlendIcon && (activeSelected || highlightedHere)) {
    blend = true;
    color = look.BlendIconSystemColor ? clHighlight : owner->SelectionFocusedColor();
  }
  // Comes after the selection test so that it wins: a selected item that is also cut or disabled
  // gets the disabled colour.
  if (!item->Enabled() || item->Cut() || item->Ghosted() || owner->DrawsDisabled()) {
    blend = true;
    color = owner->ImagesDisabledBlendColor();
  }
  const TRect dest = LvImageRect(areas.ImageArea, TSize{list->Width(), list->Height()});
  LvDrawListImage(list, image, canvas, dest, blend, color);
  const int32_t overlay = item->GetImageOverlayIndexes(index);
  // The overlay comes from the same image list and uses the same rectangle and tint, so it lines
  // up with the scaled icon and fades along with it.
  if (overlay >= 0) LvDrawListImage(list, overlay, canvas, dest, blend, color);
}

// Centres the image in the area, shrinking it when either side does not fit but never enlarging
// it. An image without a size gives an empty rectangle, which LvDrawListImage ignores.
TRect LvImageRect(const TRect& area, TSize image) {
  if (image.cx <= 0 || image.cy <= 0) return TRect();
  TSize size = image;
  if (area.Width() < image.cx || area.Height() < image.cy) {
    // Stretched to fit, keeping the aspect ratio.
    const double scale =
        std::min(double(area.Width()) / double(image.cx), double(area.Height()) / double(image.cy));
    // The smaller ratio applies to both sides. A 200 by 50 image in a 100 by 50 area has ratios
    // 0.5 and 1, so it becomes 100 by 25 and is placed 12 rows down.
    size = TSize{LvRoundHalfEven(image.cx * scale), LvRoundHalfEven(image.cy * scale)};
  }
  const int32_t x = area.Left + (area.Width() - size.cx) / 2, y = area.Top + (area.Height() - size.cy) / 2;
  return TRect(x, y, x + size.cx, y + size.cy);
}

// ---------------------------------------------------------------- caption, focus frame, check box

void TLvViewItem::DrawCaption(TLvItem* item, TLvColumn* column, int32_t lineLimit, TCanvas* canvas,
                              TLvRectArrayObject& areas, std::string& caption) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || areas.CaptionArea.IsEmpty()) return;
  // Columns beyond the main one take the selected text look only where the highlight can reach
  // them: with whole-row or group selection.
  const bool selectedLook = (item->Selected() || item->Highlighted()) &&
                            (ColumnIndexOf(column) == 0 || WholeRowSelect() || owner->DrawsGroupSelections());
  PrepareCaptionFont(item, column, selectedLook, canvas);
  const uint32_t flags = dtEndEllipsis | (lineLimit == 1 ? dtSingleLine : 0) |
                         LvAlignFlags(CaptionAlignment(item, column), CaptionVAlignment(item, column));
  LvExcludeHeaderFromClip(owner, canvas, false);
  canvas->RequiredState(AllObjects());
  // A copy, so the areas that AfterDraw later receives stay as they were, whatever the text call
  // does to its rectangle.
  TRect r = areas.CaptionArea;
  DrawWideText(canvas->Handle(), caption, r, flags, lineLimit);
}

// Ignores the caption it is passed and fetches a text for each line area. The empty-area test
// still looks at CaptionArea, so that has to be filled along with the line areas.
void TLvViewTileItem::DrawCaption(TLvItem* item, TLvColumn* column, int32_t lineLimit, TCanvas* canvas,
                                  TLvRectArrayObject& areas, std::string&) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || areas.CaptionArea.IsEmpty()) return;
  TLvHeader* header = owner->Header();
  const uint32_t flags = dtEndEllipsis | LvAlignFlags(CaptionAlignment(item, column), 0);
  LvExcludeHeaderFromClip(owner, canvas, false);
  for (size_t i = 0; i < areas.CaptionLineAreas.size(); ++i) {
    const int32_t detail = item->GetDetails(int32_t(i));
    // A negative detail leaves its line blank; the lines after it keep their own areas and do not
    // move up.
    if (detail < 0) continue;
    TLvColumn* lineColumn =
        header && int32_t(i) < header->Columns().Count() ? header->Columns().Columns(int32_t(i)) : nullptr;
    PrepareCaptionFont(item, lineColumn, item->Selected() || item->Highlighted(), canvas);
    canvas->RequiredState(AllObjects());
    TRect r = areas.CaptionLineAreas[i];
    DrawWideText(canvas->Handle(), item->GetCaptions(detail), r, flags, lineLimit);
  }
}

void TLvViewItem::DrawFocusFrame(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas,
                                 bool strict) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || WholeRowSelect()) return;
  // The frame belongs to the main column only and shows only while the list itself has focus, even
  // where the selection keeps its active colours.
  if (!item->Focused() || ColumnIndexOf(column) != 0 || !owner->Focused()) return;
  TRect r = FocusedItemRect(item, areas);
  AdjustFocusFrame(item, column, r, strict);
  canvas->Brush()->SetStyle(bsSolid);
  // DrawFocusRect combines its pattern with the pixels using the DC's text and background colours.
  // Both are set here because the caption step may have left selection colours behind.
  canvas->Brush()->SetColor(owner->Color());
  canvas->Font()->SetColor(clBlack);
  canvas->DrawFocusRect(r);
}

// Both check types without a box return early, as do columns other than the main one. Pending is
// true only for the item whose check box the owner reports as being pressed.
void TLvViewItem::DrawCheck(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas) {
  TLvPaintInfoBasic* info = item->PaintInfo();
  if (!info || info->CheckType == ectNone || info->CheckType == ectNoneWithSpace) return;
  if (ColumnIndexOf(column) != 0) return;
  TLvOwnerListview* owner = OwnerListview();
  const bool pending = owner && owner->CheckPressingItem() == item;
  DrawCheckBox(info->CheckType, info->CheckSize, item->CheckPressed(), item->CheckHot(), info->CheckFlat, pending,
               item->Checked(), item->Enabled(), areas.CheckArea, canvas);
}

void TLvViewThumbnailItem::AfterDraw(TLvItem* item, TLvColumn*, TLvRectArrayObject& areas, TCanvas* canvas,
                                     std::string&) {
  TLvOwnerListview* owner = OwnerListview();
  TLvPaintInfoBasic* shared = owner ? owner->ItemPaintInfo() : nullptr;
  if (!shared || !shared->ShowBorder) return;
  canvas->Brush()->SetStyle(bsSolid);
  // With a gradient selection a selected thumbnail falls through to the ordinary one-pixel border
  // below.
  if ((item->Selected() || item->Highlighted()) && !owner->SelectionLook().Gradient) {
    const bool active = owner->Focused() || owner->KeepsActiveColors() || item->Highlighted();
    canvas->Brush()->SetColor(active ? owner->SelectionFocusedColor() : owner->SelectionUnfocusedColor());
    // Frames the image area three times, each grown by one more pixel, for a border 3 thick. A
    // left edge at 10 gets lines at 10, 9 and 8, so the frame grows outwards and leaves the image
    // uncovered.
    for (int32_t i = 0; i < 3; ++i) canvas->FrameRect(LvGrown(areas.ImageArea, i));
    return;
  }
  TLvPaintInfoBasic* info = item->PaintInfo();
  // The item's own border colour comes first; the shared one serves items without paint info.
  canvas->Brush()->SetColor(info ? info->BorderColor : shared->BorderColor);
  canvas->FrameRect(areas.ImageArea);
}
