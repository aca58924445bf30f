// The views of list-view items: one object per item, of the class that
// matches the owner's view kind, which computes the item's areas, answers
// hit tests and prepares the caption font. Painting is the views' Draw.
//
// Areas are view coordinates, like the items' display rectangles. Every
// computation starts from a zeroed record.
//
//   icon, thumbnail:       small icon, list, report, grid:    tile:
//   +-----------+          +--+--+----+-----------+           +--+----+--------+
//   |  [image]  |          |ck|st|img | caption   |           |ck|img | line 0 |
//   |  caption  |          +--+--+----+-----------+           |  |    | line 1 |
//   +-----------+                                             +--+----+--------+
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shell/LvAlphaBlender.h"
#include "shell/LvCollection.h"

class TCanvas;
class TCustomImageList;
class TLvColumn;
class TLvGroup;
class TLvItem;

struct TLvRectArrayObject {
  TRect LabelArea, ImageArea, CaptionArea, CheckArea, CellArea, ClickArea, DragSelectArea, FullCaptionArea,
      HighlightArea, FullHighlightArea, FocusRepaintArea, EditArea, SortGlyphArea, StateImageArea;
  std::vector<TRect> CaptionLineAreas;
  TRect ExpandButtonArea, BandArea, BackgroundArea, PaintArea, DropDownArea;
};
using TLvRectArrayObjectArray = std::vector<TLvRectArrayObject>;

// The base of every list-view view: a canvas store and the check-box painter.
class TLvOwnedPersistentView : public TLvOwnedPersistent {
  DX_CLASS(TLvOwnedPersistentView, TLvOwnedPersistent)
public:
  using TLvOwnedPersistent::TLvOwnedPersistent;
  TLvCanvasStore* CanvasStore();
  // A check box (type 2) or radio button (type 3) of size at rect's
  // top-left: through the owner's button theme when it uses themes, else
  // from the Marlett glyphs. Other types draw nothing.
  void DrawCheckBox(uint8_t type, int32_t size, bool pressed, bool hot, bool flat, bool pending, bool checked,
                    bool enabled, const TRect& rect, TCanvas* canvas);

private:
  std::unique_ptr<TLvCanvasStore> canvasStore_;
};

class TLvOwnedPersistentGroupItem : public TLvOwnedPersistentView {
  DX_CLASS(TLvOwnedPersistentGroupItem, TLvOwnedPersistentView)
public:
  TLvOwnedPersistentGroupItem(TLvOwnerListview* owner, TLvGroup* group)
      : TLvOwnedPersistentView(owner), group_(group) {}
  TLvGroup* OwnerGroup() const { return group_; }

private:
  TLvGroup* group_;
};

// Which area AreaOf returns.
enum TLvAreaKind : int32_t { laCell, laImage, laLabel, laClick, laDragSelect, laCaption, laFullCaption };

// The makers the item uses for its view classes.
TLvOwnerListview* LvViewOwnerOf(TObject* item);
TLvGroup* LvViewGroupOf(TObject* item);
template <class T>
TObject* LvMakeView(TObject* item) {
  return new T(LvViewOwnerOf(item), LvViewGroupOf(item));
}

class TLvViewItem : public TLvOwnedPersistentGroupItem {
  DX_CLASS_WITH_FACTORY(TLvViewItem, TLvOwnedPersistentGroupItem, &LvMakeView<TLvViewItem>)
public:
  using TLvOwnedPersistentGroupItem::TLvOwnedPersistentGroupItem;

  virtual bool AllowsDragAt(TLvItem* item, TPoint point);
  virtual bool HasStateImage() { return false; }
  virtual bool UsesLargeImages() { return false; }
  virtual bool HitsCaption(TLvItem* item, TPoint point);
  virtual TRect ImageHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict);
  virtual TRect CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict);
  virtual bool WholeRowSelect() { return false; }
  // kind 0: the item's image list for ImageSizeKind; else its state image list.
  virtual TCustomImageList* ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind);
  virtual TSize ImageSizeFor(TLvItem* item, TLvColumn* column, int32_t kind);
  virtual TCustomImageList* StateImageListFor(TLvColumn* column, TLvItem* item);
  TRect AreaOf(TLvItem* item, TLvColumn* column, int32_t which);
  virtual void ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                            TCanvas* canvas);
  // The owner's font, clear brush, the colour of the item's state, bold,
  // and last the owner's caption painting event.
  virtual void PrepareCaptionFont(TLvItem* item, TLvColumn* column, bool selectedLook, TCanvas* canvas);
  virtual bool CaptionBelowImage() { return false; }
  // Paints the item for the column (its main caption without one): highlight,
  // images, caption, focus frame, check box. A hidden item paints nothing;
  // the canvas's pen, brush and font come back as they were, also when a
  // step fails.
  virtual void Draw(TLvItem* item, TLvColumn* column, bool forceHighlight, const TRect& rect, TCanvas* canvas);
  // The steps of Draw, in its order.
  virtual void BeforeDraw(TLvItem* item, TLvColumn* column, bool& handled, TLvRectArrayObject& areas,
                          TCanvas* canvas, std::string& caption);
  virtual void DrawHighlight(TLvItem* item, TLvColumn* column, bool force, const TRect& rect, TCanvas* canvas,
                             TLvRectArrayObject& areas, bool strict);
  virtual void DrawImages(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas,
                          std::string& caption);
  virtual void DrawCaption(TLvItem* item, TLvColumn* column, int32_t lineLimit, TCanvas* canvas,
                           TLvRectArrayObject& areas, std::string& caption);
  virtual void DrawFocusFrame(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas,
                              bool strict);
  virtual void DrawCheck(TLvItem* item, TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void AfterDraw(TLvItem*, TLvColumn*, TLvRectArrayObject&, TCanvas*, std::string&) {}
  // Shrink the highlight or focus frame before it is painted.
  virtual void AdjustHighlight(TLvItem*, TLvColumn*, TRect&, bool) {}
  virtual void AdjustFocusFrame(TLvItem*, TLvColumn*, TRect&, bool) {}
  // Whether blended selections may be painted: the processor offers MMX.
  virtual bool BlendsWithMMX();
  virtual int32_t ImageSizeKind() { return 0; }
  virtual int32_t CaptionAlignment(TLvItem* item, TLvColumn* column);
  // Lines the caption may take; -1 for no limit.
  virtual int32_t CaptionLineLimit(TLvItem* item, TLvColumn* column);
  virtual int32_t CaptionVAlignment(TLvItem* item, TLvColumn* column);
  // 1 when point lies above (or, level with it, left of) the item's display
  // rectangle, -1 below (or right of) it, 0 inside.
  int32_t ComparePoint(TLvItem* item, TPoint point);
  // One zeroed record per header column (one when there are none).
  void FitColumnAreas(TLvRectArrayObjectArray& areas);
  virtual bool HitsRect(TLvItem* item, const TRect& rect, bool strict);
  virtual bool HitsPoint(TLvItem* item, TPoint point, bool strict);

protected:
  // The highlight rectangle of the focused item (whole cell, or the caption
  // with or without the image); the first column only in the report view.
  TRect FocusedItemRect(TLvItem* item, const TLvRectArrayObject& areas);
  // The rectangle the selection takes, empty when nothing is painted.
  TRect HighlightRect(TLvItem* item, const TLvRectArrayObject& areas);
  // The display rectangle cut to the first column in the report view.
  TRect FirstColumnSpan(TLvItem* item, TRect rect);
  // Whole-cell selection shrinks the highlight and focus frame of the kinds
  // that put the caption under or beside a large image.
  void ShrinkForWholeCell(TRect& rect);
  // Areas for the owner's first header column on the owner's canvas; false
  // (areas untouched) for a disabled item.
  bool EnabledAreas(TLvItem* item, TLvRectArrayObject& areas);
  TCanvas* OwnerCanvas();
  // The caption below the image: FullCaptionArea with every line and
  // CaptionArea with CaptionLineLimit lines, each measured in place within
  // its width; an empty caption counts as one blank.
  void MeasureCaptions(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                       TCanvas* canvas, uint32_t flags);
};

#define DX_LV_VIEW(Self, Parent)                                                                      \
  DX_CLASS_WITH_FACTORY(Self, Parent, &LvMakeView<Self>)                                              \
public:                                                                                               \
  using Parent::Parent;

class TLvViewIconItem : public TLvViewItem {
  DX_LV_VIEW(TLvViewIconItem, TLvViewItem)
  bool UsesLargeImages() override { return true; }
  void ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                    TCanvas* canvas) override;
  bool CaptionBelowImage() override { return true; }
  int32_t ImageSizeKind() override { return 1; }
  void AdjustHighlight(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void AdjustFocusFrame(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void BeforeDraw(TLvItem*, TLvColumn*, bool&, TLvRectArrayObject&, TCanvas*, std::string&) override {}
  int32_t CaptionLineLimit(TLvItem* item, TLvColumn* column) override;
};

class TLvViewSmallIconItem : public TLvViewItem {
  DX_LV_VIEW(TLvViewSmallIconItem, TLvViewItem)
  TRect ImageHitArea(TLvItem*, const TLvRectArrayObject&, bool) override { return TRect(); }
  TRect CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) override;
  void ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                    TCanvas* canvas) override;
  int32_t CaptionAlignment(TLvItem* item, TLvColumn* column) override;
  int32_t CaptionLineLimit(TLvItem*, TLvColumn*) override { return 1; }
  int32_t CaptionVAlignment(TLvItem* item, TLvColumn* column) override;
  virtual TRect ColumnCell(TLvItem* item, TLvColumn* column);
  void BeforeDraw(TLvItem*, TLvColumn*, bool&, TLvRectArrayObject&, TCanvas*, std::string&) override {}
};

class TLvViewListItem : public TLvViewSmallIconItem {
  DX_LV_VIEW(TLvViewListItem, TLvViewSmallIconItem)
};

class TLvViewGridItem : public TLvViewSmallIconItem {
  DX_LV_VIEW(TLvViewGridItem, TLvViewSmallIconItem)
};

class TLvViewReportItem : public TLvViewSmallIconItem {
  DX_LV_VIEW(TLvViewReportItem, TLvViewSmallIconItem)
  bool AllowsDragAt(TLvItem* item, TPoint point) override;
  bool HasStateImage() override { return true; }
  TRect CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) override;
  bool WholeRowSelect() override;
  bool HitsRect(TLvItem* item, const TRect& rect, bool strict) override;
  bool HitsPoint(TLvItem* item, TPoint point, bool strict) override;
  TRect ColumnCell(TLvItem* item, TLvColumn* column) override;
};

class TLvViewThumbnailItem : public TLvViewItem {
  DX_LV_VIEW(TLvViewThumbnailItem, TLvViewItem)
  bool UsesLargeImages() override { return true; }
  TRect CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) override;
  TCustomImageList* ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind) override;
  bool CaptionBelowImage() override { return true; }
  int32_t ImageSizeKind() override { return 2; }
  bool HitsRect(TLvItem* item, const TRect& rect, bool strict) override;
  bool HitsPoint(TLvItem* item, TPoint point, bool strict) override;
  int32_t CaptionLineLimit(TLvItem* item, TLvColumn* column) override;
  int32_t CaptionVAlignment(TLvItem*, TLvColumn*) override { return 2; }
  void ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                    TCanvas* canvas) override;
  void AdjustHighlight(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void AdjustFocusFrame(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void BeforeDraw(TLvItem*, TLvColumn*, bool&, TLvRectArrayObject&, TCanvas*, std::string&) override {}
  // Frames around the image: three in the selection colour for a selected
  // item without gradient selection, else one in the border colour.
  void AfterDraw(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, TCanvas* canvas,
                 std::string& caption) override;

protected:
  // The image area, shrunk by a tenth of its width on every side for a strict test.
  TRect StrictImageArea(const TRect& image);
};

class TLvViewFilmStripItem : public TLvViewThumbnailItem {
  DX_LV_VIEW(TLvViewFilmStripItem, TLvViewThumbnailItem)
};

class TLvViewTileItem : public TLvViewItem {
  DX_LV_VIEW(TLvViewTileItem, TLvViewItem)
  bool UsesLargeImages() override { return true; }
  TRect ImageHitArea(TLvItem*, const TLvRectArrayObject&, bool) override { return TRect(); }
  TRect CaptionHitArea(TLvItem* item, const TLvRectArrayObject& areas, bool strict) override;
  TCustomImageList* ImageListFor(TLvColumn* column, TLvItem* item, int32_t kind) override;
  int32_t ImageSizeKind() override { return 2; }
  int32_t CaptionAlignment(TLvItem*, TLvColumn*) override { return 0; }
  // One caption line per detail, down to the first line that does not fit.
  void ComputeAreas(TLvItem* item, TLvColumn* column, TLvRectArrayObject& areas, std::string& caption,
                    TCanvas* canvas) override;
  void AdjustHighlight(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void AdjustFocusFrame(TLvItem*, TLvColumn*, TRect& rect, bool) override { ShrinkForWholeCell(rect); }
  void BeforeDraw(TLvItem*, TLvColumn*, bool&, TLvRectArrayObject&, TCanvas*, std::string&) override {}
  // One text per detail line.
  void DrawCaption(TLvItem* item, TLvColumn* column, int32_t lineLimit, TCanvas* canvas, TLvRectArrayObject& areas,
                   std::string& caption) override;
};

#undef DX_LV_VIEW

// Where an image of that size goes in area: centred, and when it does not
// fit, shrunk keeping its aspect ratio (each side rounded, halves to even).
// Empty for an image without size.
TRect LvImageRect(const TRect& area, TSize image);

// The view class of a view kind; the base view for any other value.
TClass LvItemViewClass(int32_t viewKind);
