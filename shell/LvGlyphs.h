// The list view's four glyph bitmaps, drawn here rather than loaded: the
// column header's sort arrows (16 x 16, a light-grey triangle) and the
// group's expand-button boxes (9 x 9, grey border, white inside, black minus
// or plus). Each is transparent with magenta ($FF00FF) as the key colour.
#pragma once

#include <memory>

class TBitmap;

class TLvGlyphs {
public:
  TLvGlyphs();
  ~TLvGlyphs();
  TLvGlyphs(const TLvGlyphs&) = delete;
  TLvGlyphs& operator=(const TLvGlyphs&) = delete;

  // Each is made on first use by its resource name: "SORTARROWUP",
  // "SORTARROWDOWN", "DEFAULTCOLLAPSED" (the minus box, drawn while a group
  // is expanded) and "DEFAULTEXPANDED" (the plus box).
  TBitmap* SortArrowUp();
  TBitmap* SortArrowDown();
  TBitmap* DefaultCollapsed();
  TBitmap* DefaultExpanded();

private:
  std::unique_ptr<TBitmap> up_, down_, collapsed_, expanded_;
};

// Draws the glyph of that resource name into bitmap (made transparent);
// false for a name that is not one of the four.
bool LvLoadGlyph(const char* name, TBitmap& bitmap);

// The light grey of the sort arrows and the transparent key colour.
constexpr uint32_t LvSortArrowColor = 0xC0C0C0, LvGlyphTransparentColor = 0xFF00FF;
