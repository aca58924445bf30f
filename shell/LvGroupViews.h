// The views of list-view groups: a group is painted margin by margin (the
// edges), each edge from the areas ComputeAreas gives it.
//
//   edge 1, the header margin:
//   +------+----+-----+--------------------------+
//   |expand| ck | img | caption                  |
//   |      |    |     |==== band ====            |
//   +------+----+-----+--------------------------+
//   edges 3 and 4 are the left and right margins, where the band's rounded
//   ends stand; edge 2 is the footer with its own caption and image; edge 5
//   is the whole group, for the focus frame.
#pragma once

#include <cstdint>
#include <string>

#include "shell/LvItemViews.h"

class TBitmap;
class TCustomImageList;

enum TLvMarginEdge : uint8_t { lmeTop = 1, lmeBottom, lmeLeft, lmeRight, lmeAll };

TLvOwnerListview* LvGroupViewOwnerOf(TObject* group);
TLvGroup* LvGroupViewGroupOf(TObject* group);
template <class T>
TObject* LvMakeGroupView(TObject* group) {
  return new T(LvGroupViewOwnerOf(group), LvGroupViewGroupOf(group));
}

class TLvViewGroup : public TLvOwnedPersistentGroupItem {
  DX_CLASS_WITH_FACTORY(TLvViewGroup, TLvOwnedPersistentGroupItem, &LvMakeGroupView<TLvViewGroup>)
public:
  using TLvOwnedPersistentGroupItem::TLvOwnedPersistentGroupItem;

  // The hit tests a group hands to its view answer no.
  virtual int32_t ZeroQuery() { return 0; }
  virtual int32_t ZeroQueryWithArgumentA(TPoint) { return 0; }
  virtual int32_t ZeroQueryWithArgumentB(const TRect&) { return 0; }

  // The larger width and height of the two expand glyphs; (0, 0) unless both exist.
  virtual TSize ExpandGlyphSize(TLvGroup* group);
  // The group's own image size, else its image list's with an image index, else (0, 0).
  virtual TSize ImageSize(TLvGroup* group);
  virtual void ComputeAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect);
  // The owner's group font, a clear brush, clHighlightText for the focused
  // group of a focused owner, bold; last the owner's group caption painting event.
  virtual void PrepareCaptionFont(TLvGroup* group, TCanvas* canvas);

  // Whether the owner has a custom glyph for either state.
  bool HasCustomExpandGlyphs();
  // The collapse glyph (drawn while expanded) and the expand glyph: the
  // owner's custom bitmap, else the default one.
  void ExpandGlyphs(TBitmap*& collapse, TBitmap*& expand);
  TCustomImageList* ImageList(TLvGroup* group);

  // Paints one edge of the group within rect (view coordinates), nothing
  // outside it: background, check box (header), selection, focus frame
  // (edge 5), caption, band, expand button, image. The canvas comes back as
  // it was, also when a step fails.
  virtual void Draw(TLvGroup* group, int32_t edge, TCanvas* canvas, const TRect& rect);
  virtual void BeforeDraw(TLvGroup*, int32_t, TCanvas*, TLvRectArrayObject&) {}
  virtual void AfterDraw(TLvGroup*, int32_t, TCanvas*, TLvRectArrayObject&) {}
  virtual void DrawBackground(TLvGroup*, int32_t, TCanvas*, TLvRectArrayObject&) {}
  virtual void DrawCheck(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawHighlight(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawFocusFrame(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawCaption(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  // Header and footer: lines across, plain or fading from the band colour
  // to the fade colour. Left and right margins: the band's rounded ends.
  virtual void DrawBand(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawExpandButton(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawImage(TLvGroup* group, int32_t edge, TCanvas* canvas, TLvRectArrayObject& areas);

protected:
  // The header's or footer's areas (edges 1 and 2).
  void ComputeMarginAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect);
  // The caption and its alignments of an edge: the group's for the header,
  // the footer margin's otherwise.
  std::string EdgeCaption(TLvGroup* group, int32_t edge);
  int32_t EdgeAlignment(TLvGroup* group, int32_t edge);
  int32_t EdgeVAlignment(TLvGroup* group, int32_t edge);
};

// The colour of line k of a blended band of n + 1 lines: each channel
// round(k x (fade - band) / n + band), halves to even.
TColor LvBandLineColor(TColor band, TColor fade, int32_t k, int32_t n);

// The classic edge of a column's face by header style, pressed tested before Highlighted.
struct TLvHeaderEdge {
  uint32_t Edge, Flags;
};
TLvHeaderEdge LvClassicHeaderEdge(int32_t style, bool pressed, bool highlighted);

TLvOwnerListview* LvColumnViewOwnerOf(TObject* column);
template <class T>
TObject* LvMakeColumnView(TObject* column) {
  return new T(LvColumnViewOwnerOf(column));
}

// The view of a column of the header.
//
//   +--+-----+--------------+--+----+
//   |ck| img | caption      |^ | v  |   ^ sort glyph, v drop-down button
//   +--+-----+--------------+--+----+
class TLvViewColumn : public TLvOwnedPersistentView {
  DX_CLASS_WITH_FACTORY(TLvViewColumn, TLvOwnedPersistentView, &LvMakeColumnView<TLvViewColumn>)
public:
  using TLvOwnedPersistentView::TLvOwnedPersistentView;

  virtual int32_t ColumnViewFlag() { return 0; }
  // The hit tests a column hands to its view answer no.
  virtual int32_t ColumnZeroQueryA(TPoint) { return 0; }
  virtual int32_t ColumnZeroQueryB(const TRect&) { return 0; }

  // Measures the caption into rect with the header's lines, on canvas or,
  // without one, on a canvas over the screen.
  virtual void MeasureCaption(TLvColumn* column, TCanvas* canvas, TRect& rect);
  TRect AreaOf(TLvColumn* column, int32_t which);
  virtual void ComputeAreas(TLvColumn* column, TLvRectArrayObject& areas);
  // The header's font, bold for a bold column.
  virtual void PrepareCaptionFont(TLvColumn* column, TCanvas* canvas);
  // Paints the column clipped to its display rectangle; mirrored paints the
  // themed face flipped left to right.
  virtual void Draw(TLvColumn* column, TCanvas* canvas, bool mirrored);
  virtual void BeforeDraw(TLvColumn*, TCanvas*, TLvRectArrayObject&) {}
  virtual void AfterDraw(TLvColumn*, TCanvas*, TLvRectArrayObject&) {}
  virtual void DrawBackground(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas, bool mirrored);
  virtual void DrawCheck(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawDropDownButton(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawDropMark(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawHook(TLvColumn*, TCanvas*, TLvRectArrayObject&) {}
  virtual void DrawImage(TLvColumn* column, TCanvas* canvas, int32_t kind, TLvRectArrayObject& areas);
  virtual int32_t ImageKind() { return 0; }
  virtual void DrawSortGlyph(TLvColumn* column, TCanvas* canvas, TLvRectArrayObject& areas);
  virtual void DrawCaption(TLvColumn* column, TCanvas* canvas, int32_t lines, TLvRectArrayObject& areas);
  // One zeroed record per header column (one when there are none).
  void FitColumnAreas(TLvRectArrayObjectArray& areas);
};
