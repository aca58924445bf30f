#include "shell/LvGroupViews.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/gdi.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "shell/LvGlyphs.h"
#include "shell/LvGroups.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShCommonObjects.h"

TLvOwnerListview* LvGroupViewOwnerOf(TObject* group) { return static_cast<TLvGroup*>(group)->OwnerListview(); }
TLvGroup* LvGroupViewGroupOf(TObject* group) { return static_cast<TLvGroup*>(group); }

namespace {

TSize SizeOf(TBitmap* b) { return b ? TSize{b->Width(), b->Height()} : TSize{0, 0}; }

// The horizontal logical DPI of the owner's canvas, else of the screen.
int32_t CanvasDpi(TLvOwnerListview* owner) {
  TCanvas* canvas = owner && owner->HandleAllocated() ? owner->Canvas() : nullptr;
  if (canvas) return win::GetDeviceCaps(canvas->Handle(), win::LOGPIXELSX);
  const win::HDC dc = win::GetDC(nullptr);
  const int32_t dpi = dc ? win::GetDeviceCaps(dc, win::LOGPIXELSX) : 96;
  if (dc) win::ReleaseDC(nullptr, dc);
  return dpi;
}

}  // namespace

bool TLvViewGroup::HasCustomExpandGlyphs() {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner) return false;
  TBitmap* expand = owner->GroupExpandBitmap();
  TBitmap* collapse = owner->GroupCollapseBitmap();
  return (expand && !expand->Empty()) || (collapse && !collapse->Empty());
}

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
  return TSize{std::max(a.cx, b.cx), std::max(a.cy, b.cy)};
}

TCustomImageList* TLvViewGroup::ImageList(TLvGroup* group) { return group->GetImageList(-1, 0); }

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

void TLvViewGroup::ComputeMarginAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect) {
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info) return;
  const TSize image = ImageSize(group);
  TSize glyph = ExpandGlyphSize(group);
  glyph.cx = LvRoundHalfEven(glyph.cx + CanvasDpi(OwnerListview()) / 96.0);
  const int32_t bh = info->BandEnabled ? info->BandThickness + 2 * info->BandMargin : 0;
  const int32_t vAlign = info->VAlignment();

  TRect& expand = areas.ExpandButtonArea;
  if (edge == lmeTop && info->Expandable) {
    const int32_t left = rect.Left + info->ExpandImageIndent;
    expand = TRect(left, rect.Top, left + glyph.cx, rect.Bottom - bh);
  } else {
    expand = TRect(rect.Left, rect.Top, rect.Left, rect.Bottom - bh);
  }
  TRect& check = areas.CheckArea;
  if (edge == lmeTop && info->CheckType != ectNone) {
    const TSize box = LvCheckBoxSize(info->CheckSize);
    const int32_t left = expand.Right + info->CheckIndent;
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
  if (TCanvas* canvas = owner && owner->HandleAllocated() ? owner->Canvas() : nullptr) {
    PrepareCaptionFont(group, canvas);
    const std::string caption = EdgeCaption(group, edge);
    if (!caption.empty()) text = canvas->TextExtent(caption);
  }
  TRect& cap = areas.CaptionArea;
  cap = TRect(label.Left, label.Top, std::min(label.Left + text.cx, label.Right),
              std::min(label.Top + text.cy, label.Bottom));
  const int32_t align = EdgeAlignment(group, edge), vCaption = EdgeVAlignment(group, edge);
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

void TLvViewGroup::ComputeAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect) {
  if (!group->Initialized()) group->SetInitialized(true);
  areas = TLvRectArrayObject{};
  areas.PaintArea = rect;
  areas.BackgroundArea = group->BackgroundRect();
  areas.BackgroundArea.Bottom = std::max(areas.BackgroundArea.Bottom, areas.BackgroundArea.Top);
  if (edge == lmeTop || edge == lmeBottom) {
    ComputeMarginAreas(group, edge, areas, rect);
    return;
  }
  TLvPaintInfoBaseGroup* info = group->GroupPaintInfo();
  if (!info || (edge != lmeLeft && edge != lmeRight)) return;
  TLvRectArrayObject header, footer;
  ComputeMarginAreas(group, lmeTop, header, group->HeaderRect());
  ComputeMarginAreas(group, lmeBottom, footer, group->FooterRect());
  const int32_t inset = (rect.Width() - info->BandThickness) / 2;
  if (edge == lmeLeft)
    areas.BandArea = TRect(rect.Left + inset, header.BandArea.Top, rect.Right, footer.BandArea.Bottom - 1);
  else
    areas.BandArea = TRect(rect.Left, header.BandArea.Top, rect.Right - inset, footer.BandArea.Bottom - 1);
}
