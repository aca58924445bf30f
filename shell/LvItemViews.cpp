/*
 * Lays out, hit-tests and prepares the fonts of list items, with one stateless-looking view class
 * per display kind and a common base. ComputeAreas is the centre: it turns an item's DisplayRect,
 * paint info, image sizes and measured text into a TLvRectArrayObject, and the hit tests, drag
 * checks and AreaOf all read their answer from that record. Areas are computed afresh for each
 * question, so they follow the item's current focus, selection and font. Derived kinds override
 * ComputeAreas and small hooks such as CaptionHitArea, ImageListFor and ColumnCell, while the
 * shared tests in the base call those hooks. LvItemViewClass maps a view kind to its class.
 */
#include "shell/LvItemViews.h"

#include <algorithm>
#include <cmath>

#include "platform/gdi/syscolors.h"
#include "platform/vcl/graphics.h"
#include "platform/vcl/imglist.h"
#include "shell/LvColumns.h"
#include "shell/LvGroups.h"
#include "shell/LvItems.h"
#include "shell/LvPaintInfo.h"
#include "shell/LvViewHelpers.h"
#include "shell/ShCommonObjects.h"
#include "shell/ShCommonUtilities.h"
#include "ui/lookandfeel/dxUxTheme.h"

// The cast is unchecked, here and in LvViewGroupOf: the object must really be a TLvItem and must
// not be null.
TLvOwnerListview* LvViewOwnerOf(TObject* item) { return static_cast<TLvItem*>(item)->OwnerListview(); }
TLvGroup* LvViewGroupOf(TObject* item) { return static_cast<TLvItem*>(item)->OwnerGroup(); }

namespace {

// The highlight around a caption. An empty caption has none: grown, its
// zero rectangle would become a box at the view's origin.
TRect HighlightAround(const TRect& caption) { return caption.IsEmpty() ? TRect() : LvGrown(caption, 2); }

// Only the yes or no of the intersection matters; the overlap itself is dropped.
bool Meets(const TRect& a, const TRect& b) {
  TRect r;
  return IntersectRect(r, a, b);
}

TLvPaintInfoBasic* PaintInfoOf(TLvItem* item) { return item->PaintInfo(); }

// No column counts as column 0, so a control without a header still finds the main caption and
// image.
int32_t ColumnIndexOf(TLvColumn* column) { return column ? column->Index() : 0; }

}  // namespace

// Picks one rectangle out of a computed record. A value outside the listed kinds yields an empty
// rectangle instead of an error, so a caller sees it as an area that nothing hits.
TRect LvAreaByKind(const TLvRectArrayObject& areas, int32_t which) {
  switch (which) {
    case laCell: return areas.CellArea;
    case laImage: return areas.ImageArea;
    case laLabel: return areas.LabelArea;
    case laClick: return areas.ClickArea;
    case laDragSelect: return areas.DragSelectArea;
    case laCaption: return areas.CaptionArea;
    case laFullCaption: return areas.FullCaptionArea;
    default: return TRect();
  }
}

// ---------------------------------------------------------------- TLvOwnedPersistentView

TLvCanvasStore* TLvOwnedPersistentView::CanvasStore() {
  // Created on first request and then kept by the view. Callers borrow the pointer and must not
  // delete it.
  if (!canvasStore_) canvasStore_ = std::make_unique<TLvCanvasStore>();
  return canvasStore_.get();
}

// Draws through the Windows theme when the owner uses themes, otherwise by hand with system
// colours. Types other than box and radio draw nothing.
void TLvOwnedPersistentView::DrawCheckBox(uint8_t type, int32_t size, bool pressed, bool hot, bool flat,
                                          bool pending, bool checked, bool enabled, const TRect& rect,
                                          TCanvas* canvas) {
  if ((type != ectBox && type != ectRadio) || !canvas) return;
  TLvOwnerListview* owner = OwnerListview();
  if (owner && owner->UsesThemes()) {
    const int32_t part = type == ectBox ? 3 : 2;  // BP_CHECKBOX, BP_RADIOBUTTON
    // The theme numbers its states in blocks of four: 1 to 4 unchecked, 5 to 8 checked, with the
    // disabled state last in each block. A disabled, checked box is therefore 4 + 4 = 8.
    int32_t state = !enabled ? 4 : hot ? 2 : pressed ? 3 : 1;
    if (checked) state += 4;
    DrawThemeBackground(owner->ButtonTheme(), canvas->Handle(), part, state, rect, nullptr);
    return;
  }
  const TColor edge = enabled ? clBlack : clBtnShadow;
  const TColor inside = enabled ? clWhite : clBtnFace;
  // The four frame tones give the sunken look. In flat mode they all take the edge colour, which
  // leaves a plain outline.
  const TColor f1 = flat ? edge : cl3DLight, f2 = flat ? edge : cl3DDkShadow, f3 = flat ? edge : clBtnHighlight,
               f4 = flat ? edge : clBtnShadow;
  // Both glyph functions must keep the same signature, because one call below serves whichever was
  // chosen.
  auto draw = type == ectBox ? &DrawCheckBoxGlyph : &DrawRadioButtonGlyph;
  draw(canvas, TPoint{rect.Left, rect.Top}, size, inside, clBtnFace, f1, f2, f3, f4, checked, enabled, pending);
}

// ---------------------------------------------------------------- TLvViewItem

TCanvas* TLvViewItem::OwnerCanvas() {
  // Null until the control has its window handle. The ComputeAreas versions accept a null canvas
  // and then skip measuring text, so areas can be asked for early but the caption parts are only
  // rough.
  TLvOwnerListview* owner = OwnerListview();
  return owner && owner->HandleAllocated() ? owner->Canvas() : nullptr;
}

bool TLvViewItem::AllowsDragAt(TLvItem*, TPoint) { return true; }

// Shared entry of the hit tests. A disabled item returns false with areas untouched, so callers
// must test the result before reading them. Otherwise the layout is done for the header's first
// column, or for no column when there is no header, and the caption text is thrown away.
bool TLvViewItem::EnabledAreas(TLvItem* item, TLvRectArrayObject& areas) {
  if (!item->Enabled()) return false;
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  std::string caption;
  ComputeAreas(item, header ? header->FirstColumn() : nullptr, areas, caption, OwnerCanvas());
  return true;
}

// Tests the bare caption rectangle, without the widening that CaptionHitArea applies in HitsPoint.
bool TLvViewItem::HitsCaption(TLvItem* item, TPoint point) {
  TLvRectArrayObject areas;
  return EnabledAreas(item, areas) && areas.CaptionArea.Contains(point);
}

TRect TLvViewItem::ImageHitArea(TLvItem*, const TLvRectArrayObject& areas, bool) { return areas.ImageArea; }

// A focused item in an active control answers over its full caption, other items only over the
// caption cut to its line limit.
TRect TLvViewItem::CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool) {
  TLvOwnerListview* owner = OwnerListview();
  const bool active = owner && (owner->Focused() || owner->KeepsActiveColors());
  return item->Focused() && active ? areas.FullCaptionArea : areas.CaptionArea;
}

// Kind 0 is the normal image in this view's size; any other kind means the state image.
TCustomImageList* TLvViewItem::ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind) {
  const int32_t index = ColumnIndexOf(column);
  return kind == 0 ? item->GetImageList(index, ImageSizeKind()) : item->GetStateImageList(index);
}

// Gives the room to reserve for an image, with 0 by 0 for none. State images take the size of
// their list without a look at the item's image index.
TSize TLvViewItem::ImageSizeFor(TLvItem* item, TLvColumn* column, int32_t kind) {
  TLvOwnerListview* owner = OwnerListview();
  if (!owner || !owner->ShowImages()) return TSize{0, 0};
  auto sizeOf = [](TCustomImageList* list) { return list ? TSize{list->Width(), list->Height()} : TSize{0, 0}; };
  if (kind != 0) return sizeOf(ImageListFor(column, item, kind));
  const int32_t index = ColumnIndexOf(column);
  // Tested before custom drawing, so an item that draws its own image still needs an index of 0 or
  // more to get any room.
  if (item->GetImageIndexes(index) < 0) return TSize{0, 0};
  bool custom = false;
  item->ImageDrawIsCustom(index, custom);
  if (custom) {
    TSize size{0, 0};
    item->ImageDrawGetSize(index, size.cx, size.cy);
    return size;
  }
  return sizeOf(ImageListFor(column, item, 0));
}

TCustomImageList* TLvViewItem::StateImageListFor(TLvColumn* column, TLvItem* item) {
  return item->GetStateImageList(ColumnIndexOf(column));
}

// Runs the whole layout for a single rectangle. Code that needs several areas does better to call
// ComputeAreas once.
TRect TLvViewItem::AreaOf(TLvItem* item, TLvColumn* column, int32_t which) {
  TLvRectArrayObject areas;
  std::string caption;
  ComputeAreas(item, column, areas, caption, OwnerCanvas());
  return LvAreaByKind(areas, which);
}

// The plain fallback layout: column, caption and canvas are ignored, and the areas assigned below
// share the cell less its border. Areas not named there, such as CheckArea and EditArea, keep
// their default.
void TLvViewItem::ComputeAreas(TLvItem* item, TLvColumn*, TLvRectArrayObject& areas, std::string&, TCanvas*) {
  areas = TLvRectArrayObject{};
  // Done before the item's paint info and rectangle are read, and only when the flag is not yet
  // set. The other kinds keep the same order.
  if (!item->Initialized()) item->SetInitialized(true);
  TLvPaintInfoBasic* info = PaintInfoOf(item);
  const int32_t border = info ? info->Border : 0;
  TRect cell = item->DisplayRect;
  cell.Inflate(-border, -border);
  areas.CellArea = areas.LabelArea = areas.ImageArea = areas.CaptionArea = areas.ClickArea = areas.DragSelectArea =
      areas.HighlightArea = areas.FocusRepaintArea = cell;
}

// Sets up the canvas font for one caption. It must run before the text is measured as well as
// before it is drawn, since bold type changes the width. Steps run from general to specific, each
// able to override the one before: control font, colour, hot tracking, bold, then the owner's
// hook.
void TLvViewItem::PrepareCaptionFont(TLvItem* item, TLvColumn* column, bool selectedLook, TCanvas* canvas) {
  TLvOwnerListview* owner = OwnerListview();
  if (!canvas || !owner) return;
  // Starting from the control's font clears away bold, underline or colour left on the canvas by
  // the previous item.
  if (TFont* font = owner->Font()) canvas->Font()->Assign(font);
  // A clear brush keeps the text from painting a background box over what lies beneath.
  canvas->Brush()->SetStyle(bsClear);
  if (owner->DrawsDisabled()) {
    canvas->Font()->SetColor(clGrayText);
  } else {
    if (selectedLook) {
      const bool active = owner->Focused() || owner->KeepsActiveColors() || item->Highlighted();
      canvas->Font()->SetColor(owner->SelectionTextColor(active));
    }
    // Selected and highlighted items are left out, otherwise the hot colour would replace the
    // selection text colour set above.
    if (owner->HotTrackEnabled() && owner->HotTrackElement() == item && !item->Highlighted() && !item->Selected()) {
      canvas->Font()->SetColor(owner->HotTrackColor());
      if (owner->HotTrackUnderlines()) {
        TFontStyles style = canvas->Font()->Style();
        style.Include(fsUnderline);
        canvas->Font()->SetStyle(style);
      }
    }
  }
  if (item->Bold()) {
    TFontStyles style = canvas->Font()->Style();
    style.Include(fsBold);
    canvas->Font()->SetStyle(style);
  }
  // Comes last so that the owner sees the finished font, and so that its changes also count in the
  // measuring that follows.
  owner->ItemCaptionPainting(item, column, canvas);
}

// Horizontal alignment is numbered as in the VCL: 0 left, 1 right, 2 centre.
int32_t TLvViewItem::CaptionAlignment(TLvItem*, TLvColumn*) { return 2; }
// The number of text lines that MeasureCaptions allows for CaptionArea; -1 lifts the limit.
int32_t TLvViewItem::CaptionLineLimit(TLvItem*, TLvColumn*) { return 2; }
int32_t TLvViewItem::CaptionVAlignment(TLvItem*, TLvColumn*) { return 0; }

// Orders an item against a point for a search in reading order, rows before columns. The result is
// 1 when the item lies after the point, -1 when it lies before, 0 on a hit. Bottom and Right are
// exclusive: for an item spanning 20 to 40 vertically, a point at Y = 40 gives -1 and so belongs
// to the next row.
int32_t TLvViewItem::ComparePoint(TLvItem* item, TPoint point) {
  const TRect& r = item->DisplayRect;
  if (point.Y < r.Top) return 1;
  if (point.Y >= r.Bottom) return -1;
  if (point.X < r.Left) return 1;
  if (point.X >= r.Right) return -1;
  return 0;
}

void TLvViewItem::FitColumnAreas(TLvRectArrayObjectArray& areas) {
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  const int32_t count = header ? header->Columns().Count() : 0;
  // Keeps at least one entry, so index 0 is valid even without a header or columns.
  areas.resize(size_t(std::max(count, 1)));
}

// A hit on either the caption or the image is enough. Both rectangles come from overridable hooks,
// so most kinds adjust those and leave this test alone.
bool TLvViewItem::HitsRect(TLvItem* item, const TRect& rect, bool strict) {
  TLvRectArrayObject areas;
  if (!EnabledAreas(item, areas)) return false;
  return Meets(CaptionHitArea(item, areas, strict), rect) || Meets(ImageHitArea(item, areas, strict), rect);
}

bool TLvViewItem::HitsPoint(TLvItem* item, TPoint point, bool strict) {
  TLvRectArrayObject areas;
  if (!EnabledAreas(item, areas)) return false;
  return CaptionHitArea(item, areas, strict).Contains(point) || ImageHitArea(item, areas, strict).Contains(point);
}

// ---------------------------------------------------------------- icon

void TLvViewItem::MeasureCaptions(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas,
                                  std::string& caption, TCanvas* canvas, uint32_t flags) {
  // Measures the caption twice, starting from the label space that the caller has put in both
  // rectangles. FullCaptionArea gets the text with no line limit, CaptionArea the text cut to
  // CaptionLineLimit. The canvas must be non-null and its font already prepared.
  caption = item->GetCaptions(ColumnIndexOf(column));
  // A blank stands in for an empty caption so that the measured area keeps the height of one line.
  // The caller gets the blank back as the caption too.
  if (caption.empty()) caption = " ";
  flags |= LvAlignFlags(CaptionAlignment(item, column), CaptionVAlignment(item, column));
  flags |= dtCalcRect | dtCalcRectAdjust;
  DrawWideText(canvas->Handle(), caption, areas.FullCaptionArea, flags, -1);
  DrawWideText(canvas->Handle(), caption, areas.CaptionArea, flags, CaptionLineLimit(item, column));
}

namespace {
// The check box of the kinds with the caption below the image.
TRect CheckBelowImage(const TRect& cell, const TRect& image, TLvPaintInfoBasic* info) {
  // Without a check box the result is a strip of zero width at the cell's left edge. Callers can
  // then start the label at its Right in both cases.
  if (!info || info->CheckType == ectNone) return TRect(cell.Left, image.Bottom, cell.Left, cell.Bottom);
  const TSize box = LvCheckBoxSize(info->CheckSize);
  const int32_t left = cell.Left + info->CheckIndent;
  return TRect(left, image.Bottom + 1, left + box.cx, image.Bottom + 1 + box.cy);
}

// All lines for the focused item of a focused control, else two.
int32_t FocusedLineLimit(TLvOwnerListview* owner, TLvItem* item) {
  return item->Focused() && owner && owner->Focused() ? -1 : 2;
}
}  // namespace

// Stacks the image on top, then the check box and caption side by side below it. The image is
// centred across the cell: with a cell from 1 to 101 and an image 32 wide, it starts at 1 + (100 -
// 32) / 2 = 35.
void TLvViewIconItem::ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas,
                                   std::string& caption, TCanvas* canvas) {
  areas = TLvRectArrayObject{};
  // A column with a negative position gets no layout; the areas stay at their defaults.
  if (column && column->Position() < 0) return;
  if (!item->Initialized()) item->SetInitialized(true);
  TLvPaintInfoBasic* info = PaintInfoOf(item);
  const TSize image = ImageSizeFor(item, column, 0);
  TRect cell = item->DisplayRect;
  cell.Left += 1;
  areas.CellArea = cell;
  TRect& img = areas.ImageArea;
  img.Left = cell.Left + (cell.Width() - image.cx) / 2;
  img.Top = cell.Top + 2;
  img.Right = img.Left + image.cx;
  img.Bottom = img.Top + image.cy + 4;
  areas.CheckArea = CheckBelowImage(cell, img, info);
  areas.LabelArea = TRect(areas.CheckArea.Right, img.Bottom + 1, cell.Right, cell.Bottom);
  // A first estimate, which also sets the width for wrapping. Without a canvas it remains the
  // final value.
  areas.CaptionArea = areas.FullCaptionArea = LvGrown(areas.LabelArea, -2);
  if (canvas) {
    PrepareCaptionFont(item, column, item->Selected(), canvas);
    MeasureCaptions(item, column, areas, caption, canvas, dtCenter);
  }
  areas.HighlightArea = LvGrown(areas.CaptionArea, 2);
  areas.FullHighlightArea = LvGrown(areas.FullCaptionArea, 2);
  // Clicks go by the shortened caption, while the repaint area below takes the full one: gaining
  // or losing focus switches between the two, and the larger must be redrawn.
  areas.ClickArea = areas.DragSelectArea = LvJoined(img, areas.CaptionArea);
  areas.FocusRepaintArea = LvJoined(img, areas.FullHighlightArea);
  areas.EditArea = areas.FullCaptionArea;
}

int32_t TLvViewIconItem::CaptionLineLimit(TLvItem* item, TLvColumn*) {
  return FocusedLineLimit(OwnerListview(), item);
}

// ---------------------------------------------------------------- small-icon family

TRect TLvViewSmallIconItem::CaptionHitArea(TLvItem*, const TLvRectArrayObject& areas, bool) {
  // Covers image and caption over the whole cell height, so no dead strip is left above or below
  // the text.
  TRect r = LvJoined(areas.ImageArea, areas.CaptionArea);
  r.Top = areas.CellArea.Top;
  r.Bottom = areas.CellArea.Bottom;
  return r;
}

// Lays out one cell from left to right: check box, state image, image, label. Each part starts at
// the Right of the one before, and a missing part becomes a strip of zero width, so the chain
// holds whichever parts are present. The order of these steps must therefore stay as it is.
void TLvViewSmallIconItem::ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas,
                                        std::string& caption, TCanvas* canvas) {
  areas = TLvRectArrayObject{};
  if (!item->Initialized()) item->SetInitialized(true);
  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  // With no column given, the one standing first by position is used, which after reordering need
  // not be the column with index 0.
  if (!column && header && header->Columns().Count() > 0) {
    const std::vector<TLvColumn*> order = header->PositionList();
    if (!order.empty()) column = order.front();
  }
  TLvPaintInfoBasic* info = PaintInfoOf(item);
  const int32_t checkIndent = info ? info->CheckIndent : 0, imageIndent = info ? info->ImageIndent() : 0,
                captionIndent = info ? info->CaptionIndent() : 0;
  const TRect cell = ColumnCell(item, column);
  areas.CellArea = cell;
  auto centred = [&](int32_t left, TSize size) {
    const int32_t top = cell.Top + (cell.Height() - size.cy) / 2;
    return TRect(left, top, left + size.cx, top + size.cy);
  };
  const int32_t index = ColumnIndexOf(column);
  // Goes by the column's index and not its position, so the check box moves along with that column
  // when columns are reordered.
  if (index == 0 && info && info->CheckType != ectNone)
    areas.CheckArea = centred(cell.Left + checkIndent, LvCheckBoxSize(info->CheckSize));
  else
    areas.CheckArea = TRect(cell.Left, cell.Top, cell.Left, cell.Bottom);
  const int32_t checkRight = areas.CheckArea.Right;
  // An available state image list is enough to reserve the room, even if the item has no state
  // index; captions then stay aligned from row to row.
  if (HasStateImage() && (item->GetStateImageIndexes(index) >= 0 || StateImageListFor(column, item)))
    areas.StateImageArea = centred(checkRight + imageIndent, ImageSizeFor(item, column, 2));
  else
    areas.StateImageArea = TRect(checkRight, cell.Top, checkRight, cell.Bottom);
  const int32_t stateRight = areas.StateImageArea.Right;
  if (item->GetImageIndexes(index) >= 0)
    areas.ImageArea = centred(stateRight + imageIndent, ImageSizeFor(item, column, 0));
  else
    areas.ImageArea = TRect(stateRight, cell.Top, stateRight, cell.Bottom);
  const int32_t labelLeft = areas.ImageArea.Right + captionIndent;
  // When the parts before it have used up the cell, the label stays empty. The intersection below
  // then empties the caption as well, and HighlightAround gives it no highlight.
  if (labelLeft < cell.Right - 1) areas.LabelArea = TRect(labelLeft, cell.Top, cell.Right, cell.Bottom);

  TSize text{0, 0};
  if (canvas) {
    // The caption goes back to the caller unchanged, even when empty; the blank serves only for
    // measuring.
    caption = item->GetCaptions(index);
    PrepareCaptionFont(item, column, item->Selected(), canvas);
    text = canvas->TextExtent(caption.empty() ? std::string(" ") : caption);
  }
  const TRect inner = LvGrown(areas.LabelArea, -2);
  // The text box is centred first, clipped to the label, then moved for left or right alignment.
  // With a label from 100 to 200 and text 40 wide, the inner width is 96 and the box runs from 130
  // to 170. Alignment 0 moves it to 100 to 140, alignment 1 to 152 to 192, which leaves 8 pixels
  // at the right.
  TRect box(inner.Left + (inner.Width() - text.cx) / 2, inner.Top + (inner.Height() - text.cy) / 2, 0, 0);
  box.Right = box.Left + text.cx;
  box.Bottom = box.Top + text.cy;
  // Text wider than the label starts left of it after centring, so this cut keeps it off the image
  // and the next column.
  IntersectRect(areas.CaptionArea, box, areas.LabelArea);
  TRect& cap = areas.CaptionArea;
  const int32_t alignment = CaptionAlignment(item, column);
  if (!cap.IsEmpty() && alignment == 0) cap.Offset(areas.LabelArea.Left - cap.Left, 0);
  if (!cap.IsEmpty() && alignment == 1) cap.Offset(areas.LabelArea.Right - 8 - cap.Right, 0);
  areas.FullCaptionArea = areas.EditArea = cap;
  areas.HighlightArea = areas.FullHighlightArea = HighlightAround(cap);
  areas.ClickArea = WholeRowSelect() ? cell : LvJoined(areas.ImageArea, areas.HighlightArea);
  // Takes 15 percent off each side: a click area 200 wide loses 30 left and right, leaving the
  // middle 140.
  const int32_t narrow = LvRoundHalfEven(areas.ClickArea.Width() * 0.15);
  areas.DragSelectArea = TRect(areas.ClickArea.Left + narrow, areas.ClickArea.Top, areas.ClickArea.Right - narrow,
                               areas.ClickArea.Bottom);
  areas.FocusRepaintArea = LvJoined(areas.ImageArea, areas.FullCaptionArea);
}

// Follows the column's own setting; without a column the caption is flush left.
int32_t TLvViewSmallIconItem::CaptionAlignment(TLvItem*, TLvColumn* column) {
  return column ? int32_t(column->Alignment()) : 0;
}

int32_t TLvViewSmallIconItem::CaptionVAlignment(TLvItem*, TLvColumn* column) {
  TLvPaintInfoBasic* info = column ? column->PaintInfo() : nullptr;
  return info ? int32_t(info->VAlignment()) : 2;
}

// The hook that ComputeAreas asks for its cell. Here the item's whole rectangle serves whatever
// the column; the report kind narrows it.
TRect TLvViewSmallIconItem::ColumnCell(TLvItem* item, TLvColumn*) { return item->DisplayRect; }

// ---------------------------------------------------------------- report

bool TLvViewReportItem::WholeRowSelect() {
  TLvOwnerListview* owner = OwnerListview();
  return owner && owner->FullRowSelect();
}

// With whole-row selection, a drag may start only on an item already selected, and only over its
// image or caption. Without it any point will do.
bool TLvViewReportItem::AllowsDragAt(TLvItem* item, TPoint point) {
  if (!WholeRowSelect()) return true;
  if (!item->Selected()) return false;
  TLvRectArrayObject areas;
  std::string caption;
  // The null column makes ComputeAreas use the column that stands first by position.
  ComputeAreas(item, nullptr, areas, caption, OwnerCanvas());
  return LvJoined(areas.ImageArea, areas.CaptionArea).Contains(point);
}

TRect TLvViewReportItem::CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) {
  TRect r = TLvViewSmallIconItem::CaptionHitArea(item, areas, strict);
  TLvOwnerListview* owner = OwnerListview();
  // For whole-row selection the left edge moves out to the group's left margin, or to 0 without a
  // group, which takes in the space before the image such as the check box. While the owner has a
  // TrackedItem, the tighter image and caption box stays in force.
  if (WholeRowSelect() && owner && !owner->TrackedItem()) {
    TLvGroup* group = item->OwnerGroup();
    TLvPaintInfoBaseGroup* info = group ? group->GroupPaintInfo() : nullptr;
    r.Left = info ? info->MarginLeft()->EffectiveSize() : 0;
    r.Right = areas.CellArea.Right;
  }
  return r;
}

bool TLvViewReportItem::HitsRect(TLvItem* item, const TRect& rect, bool strict) {
  // An empty rectangle is turned away before any layout work is done.
  return !rect.IsEmpty() && TLvViewSmallIconItem::HitsRect(item, rect, strict);
}

bool TLvViewReportItem::HitsPoint(TLvItem* item, TPoint point, bool strict) {
  return TLvViewSmallIconItem::HitsPoint(item, point, strict);
}

// Takes the sides from the column and the top and bottom from the item, then applies the group's
// margins at the outer columns. A column from 0 to 120 with margins of 10 and 5 becomes 10 to 115
// if it is the only one.
TRect TLvViewReportItem::ColumnCell(TLvItem* item, TLvColumn* column) {
  TRect cell = item->DisplayRect;
  if (!column) return cell;
  cell.Left = column->DisplayRect.Left;
  cell.Right = column->DisplayRect.Right;
  TLvGroup* group = item->OwnerGroup();
  TLvPaintInfoBaseGroup* info = group ? group->GroupPaintInfo() : nullptr;
  if (!info) return cell;
  // The margin replaces the left edge here, whereas on the last column it is subtracted from the
  // right edge.
  if (column->Position() == 0) cell.Left = info->MarginLeft()->EffectiveSize();
  TLvHeader* header = column->OwnerHeader();
  if (header && header->LastColumnByPosition() == column) cell.Right -= info->MarginRight()->EffectiveSize();
  return cell;
}

// ---------------------------------------------------------------- thumbnail and film strip

TRect TLvViewThumbnailItem::CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) {
  TRect r = TLvViewItem::CaptionHitArea(item, areas, strict);
  // Raised to the image's bottom edge, so no gap remains between image and caption.
  r.Top = areas.ImageArea.Bottom;
  return r;
}

TCustomImageList* TLvViewThumbnailItem::ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind) {
  TCustomImageList* list = TLvViewItem::ImageListFor(column, item, kind);
  // When the view's own size has no list, the list of size kind 1 stands in.
  return list ? list : item->GetImageList(ColumnIndexOf(column), 1);
}

// Shrinks the image by a tenth of its width on every side, top and bottom included: an image 120
// wide loses 12 pixels at each edge.
TRect TLvViewThumbnailItem::StrictImageArea(const TRect& image) {
  const int32_t by = LvRoundHalfEven(image.Width() * 0.1);
  return LvGrown(image, -by);
}

bool TLvViewThumbnailItem::HitsRect(TLvItem* item, const TRect& rect, bool strict) {
  // A strict test ignores the caption and needs a hit in the inner part of the image; a loose one
  // is the ordinary test of the base.
  if (!strict) return TLvViewItem::HitsRect(item, rect, strict);
  TLvRectArrayObject areas;
  return EnabledAreas(item, areas) && Meets(StrictImageArea(ImageHitArea(item, areas, strict)), rect);
}

bool TLvViewThumbnailItem::HitsPoint(TLvItem* item, TPoint point, bool strict) {
  if (!strict) return TLvViewItem::HitsPoint(item, point, strict);
  TLvRectArrayObject areas;
  return EnabledAreas(item, areas) && StrictImageArea(ImageHitArea(item, areas, strict)).Contains(point);
}

// Gives the image the whole cell and then cuts its bottom to make room for the caption, or for the
// check box alone when captions are hidden.
void TLvViewThumbnailItem::ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas,
                                        std::string& caption, TCanvas* canvas) {
  areas = TLvRectArrayObject{};
  if (column && column->Position() < 0) return;
  if (!item->Initialized()) item->SetInitialized(true);
  TLvOwnerListview* owner = OwnerListview();
  TLvPaintInfoBasic* info = PaintInfoOf(item);
  auto* itemInfo = owner ? dynamic_cast<TLvPaintInfoItem*>(owner->ItemPaintInfo()) : nullptr;
  const bool hidden = itemInfo && itemInfo->HideCaption;
  const int32_t border = info ? info->Border : 0;
  areas.CellArea = LvGrown(item->DisplayRect, -border);
  const TRect& cell = areas.CellArea;
  TRect& img = areas.ImageArea;
  img = cell;
  if (!hidden) {
    if (canvas) {
      // Must come before the height is taken, since TextHeight depends on the font it sets.
      PrepareCaptionFont(item, column, item->Selected(), canvas);
      // Keeps two lines free: with text 15 high, a cell 160 high leaves 130 for the image.
      img.Bottom -= 2 * canvas->TextHeight("Wg");
    }
  } else if (info && info->CheckType != ectNone) {
    // The 2 leaves a pixel above and below the box. In a cell ending at 160, a box 13 high puts
    // the image's bottom at 145 and the box at 146 to 159.
    img.Bottom -= LvCheckBoxSize(info->CheckSize).cy + 2;
  }
  areas.CheckArea = CheckBelowImage(cell, img, info);
  if (hidden) {
    // With the caption hidden, the image alone takes clicks and highlight. The label, caption and
    // edit areas keep their defaults.
    areas.HighlightArea = areas.FullHighlightArea = areas.FocusRepaintArea = areas.ClickArea = areas.DragSelectArea =
        img;
    return;
  }
  const int32_t captionIndent = info ? info->CaptionIndent() : 0;
  areas.LabelArea = TRect(areas.CheckArea.Right + captionIndent, img.Bottom + 1, cell.Right, cell.Bottom);
  areas.CaptionArea = areas.FullCaptionArea = LvGrown(areas.LabelArea, -2);
  if (canvas) MeasureCaptions(item, column, areas, caption, canvas, 0);
  areas.HighlightArea = LvGrown(areas.CaptionArea, 2);
  areas.FullHighlightArea = LvGrown(areas.FullCaptionArea, 2);
  areas.FocusRepaintArea = LvJoined(img, areas.FullHighlightArea);
  // A focused item shows its caption in full, so the extra lines must take clicks as well.
  areas.ClickArea = LvJoined(img, item->Focused() ? areas.FullHighlightArea : areas.HighlightArea);
  areas.DragSelectArea = areas.CaptionArea;
  areas.EditArea = areas.FullCaptionArea;
}

int32_t TLvViewThumbnailItem::CaptionLineLimit(TLvItem* item, TLvColumn*) {
  return FocusedLineLimit(OwnerListview(), item);
}

// ---------------------------------------------------------------- tile

TRect TLvViewTileItem::CaptionHitArea(TLvItem*, const TLvRectArrayObject& areas, bool) {
  TRect r = LvJoined(areas.ImageArea, areas.CaptionArea);
  // Leaves 2 pixels free at the top and bottom of the cell, so there is a narrow gap between tiles
  // that belongs to no caption.
  r.Top = areas.CellArea.Top + 2;
  r.Bottom = areas.CellArea.Bottom - 2;
  return r;
}

TCustomImageList* TLvViewTileItem::ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind) {
  TCustomImageList* list = TLvViewItem::ImageListFor(column, item, kind);
  return list ? list : item->GetImageList(ColumnIndexOf(column), 1);
}

// Puts the check box and image at the left and a stack of detail lines at the right. Each detail
// names a column whose text is shown, and CaptionLineAreas ends up with one rectangle per detail
// that fits, in detail order.
void TLvViewTileItem::ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas,
                                   std::string& caption, TCanvas* canvas) {
  areas = TLvRectArrayObject{};
  if (column && column->Index() < 0) return;
  if (!item->Initialized()) item->SetInitialized(true);
  TLvPaintInfoBasic* info = PaintInfoOf(item);
  const TSize image = ImageSizeFor(item, column, 0);
  areas.CellArea = LvGrown(item->DisplayRect, -(info ? info->Border : 0));
  const TRect& cell = areas.CellArea;
  if (info && info->CheckType != ectNone) {
    const TSize box = LvCheckBoxSize(info->CheckSize);
    const int32_t left = cell.Left + info->CheckIndent, top = cell.Top + (cell.Height() - box.cy) / 2;
    areas.CheckArea = TRect(left, top, left + box.cx, top + box.cy);
  } else {
    areas.CheckArea = TRect(cell.Left, cell.Top, cell.Left, cell.Bottom);
  }
  const int32_t imageLeft = areas.CheckArea.Right + (info ? info->ImageIndent() : 0);
  areas.ImageArea = TRect(imageLeft, cell.Top, imageLeft + image.cx + 4, cell.Bottom);
  TRect& label = areas.LabelArea;
  label = TRect(areas.ImageArea.Right + (info ? info->CaptionIndent() : 0), cell.Top, cell.Right, cell.Bottom);
  label.Inflate(-2, 0);

  TLvOwnerListview* owner = OwnerListview();
  TLvHeader* header = owner ? owner->Header() : nullptr;
  std::vector<TRect>& lines = areas.CaptionLineAreas;
  // The count is held at 0 or more before the cast, as a negative value would turn into a huge
  // size.
  lines.assign(size_t(std::max(item->GetDetailCount(), 0)), TRect());
  // Measures detail i's text into line (top at the given top); false when it ends below the label.
  auto measure = [&](size_t i, int32_t top) {
    // Starts as the rest of the label below top. Without a canvas it stays so, and the first line
    // then fills the label and ends the loop.
    TRect& line = lines[i];
    line = label;
    line.Top = top;
    if (canvas) {
      const int32_t columnIndex = item->GetDetails(int32_t(i));
      // A detail with no column is measured as a blank line, so it still takes its place in the
      // stack.
      std::string text = columnIndex < 0 ? std::string() : item->GetCaptions(columnIndex);
      if (text.empty()) text = " ";
      // The first detail serves as the item's caption for the caller.
      if (i == 0) caption = text;
      TLvColumn* detailColumn =
          header && columnIndex >= 0 && columnIndex < header->Columns().Count() ? header->Columns().Columns(columnIndex)
                                                                                : nullptr;
      PrepareCaptionFont(item, detailColumn, item->Selected(), canvas);
      DrawWideText(canvas->Handle(), text, line, dtEndEllipsis | dtCalcRect | dtCalcRectAdjust,
                   CaptionLineLimit(item, detailColumn));
    }
    // A line that would stick out of the label is dropped whole, not cut.
    if (line.Bottom <= label.Bottom) return true;
    line = TRect();
    return false;
  };
  size_t shown = 0;
  while (shown < lines.size()) {
    if (shown > 0 && lines[shown - 1].Bottom >= label.Bottom) break;
    if (!measure(shown, shown == 0 ? label.Top : lines[shown - 1].Bottom)) break;
    ++shown;
  }
  lines.resize(shown);
  TRect& cap = areas.CaptionArea;
  // Stands only when no line fits or the item has no details; otherwise the first line replaces it
  // and the others are joined on.
  cap = LvGrown(label, -2);
  for (size_t i = 0; i < lines.size(); ++i) cap = i == 0 ? lines[i] : LvJoined(cap, lines[i]);
  if (!cap.IsEmpty() && info && info->VAlignment() != cvaTop) {
    // Moves the block by the free height, or half of it when centred: 48 pixels of text in a label
    // 60 high move down by 12 or by 6. The lines must move by the same amount, or they would no
    // longer lie within the caption.
    int32_t shift = label.Height() - cap.Height();
    if (info->VAlignment() == cvaCenter) shift /= 2;
    cap.Offset(0, shift);
    for (TRect& line : lines) line.Offset(0, shift);
  }
  areas.FullCaptionArea = areas.EditArea = cap;
  areas.HighlightArea = areas.FullHighlightArea = LvGrown(cap, 2);
  areas.ClickArea = areas.ImageArea;
  // Runs from the image's left to the caption's right over the full cell height, so the gap
  // between them takes clicks too.
  areas.ClickArea.Right = cap.Right;
  areas.DragSelectArea = cap;
  // Leaves out the right fifth of the caption: 20 pixels of 100.
  areas.DragSelectArea.Right -= LvRoundHalfEven(cap.Width() * 0.2);
  areas.FocusRepaintArea = LvJoined(areas.ImageArea, areas.FullCaptionArea);
}

// ---------------------------------------------------------------- classes by kind

TClass LvItemViewClass(int32_t viewKind) {
  // A new view kind needs its own case here. Without one its items get the base class, which lays
  // them out as a bare cell.
  switch (viewKind) {
    case lvkIcon: return TLvViewIconItem::StaticClass();
    case lvkSmallIcon: return TLvViewSmallIconItem::StaticClass();
    case lvkList: return TLvViewListItem::StaticClass();
    case lvkReport: return TLvViewReportItem::StaticClass();
    case lvkThumbnail: return TLvViewThumbnailItem::StaticClass();
    case lvkTile: return TLvViewTileItem::StaticClass();
    case lvkFilmStrip: return TLvViewFilmStripItem::StaticClass();
    case lvkGrid: return TLvViewGridItem::StaticClass();
    default: return TLvViewItem::StaticClass();
  }
}
