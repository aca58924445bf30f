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

protected:
  // The header's or footer's areas (edges 1 and 2).
  void ComputeMarginAreas(TLvGroup* group, int32_t edge, TLvRectArrayObject& areas, const TRect& rect);
  // The caption and its alignments of an edge: the group's for the header,
  // the footer margin's otherwise.
  std::string EdgeCaption(TLvGroup* group, int32_t edge);
  int32_t EdgeAlignment(TLvGroup* group, int32_t edge);
  int32_t EdgeVAlignment(TLvGroup* group, int32_t edge);
};
