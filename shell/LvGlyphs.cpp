/*
 * Draws the sort arrows and expand boxes pixel by pixel and keeps one bitmap of each. An accessor
 * goes through Loaded, which creates the bitmap in its slot and has LvLoadGlyph pick the drawing
 * by name and switch on transparency.
 */
#include "shell/LvGlyphs.h"

#include <cstring>

#include "platform/vcl/graphics.h"

namespace {

// Fills the whole square with the key colour, so pixels not drawn afterwards become transparent.
void Prepare(TBitmap& bitmap, int32_t size) {
  bitmap.SetPixelFormat(pf24bit);
  bitmap.SetSize(size, size);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetStyle(bsSolid);
  c->Brush()->SetColor(TColor(LvGlyphTransparentColor));
  c->FillRect(TRect(0, 0, size, size));
}

void MakeTransparent(TBitmap& bitmap) {
  // Fixed mode makes the colour set on the next line the key, instead of one picked from the
  // bitmap's pixels.
  bitmap.SetTransparentMode(tmFixed);
  bitmap.SetTransparentColor(TColor(LvGlyphTransparentColor));
  bitmap.SetTransparent(true);
}

// A triangle of rows narrowing by one pixel on each side: 11 wide at its
// base, 6 rows, centred in 16 x 16.
void DrawArrow(TBitmap& bitmap, bool up) {
  Prepare(bitmap, 16);
  TCanvas* c = bitmap.Canvas();
  for (int32_t row = 0; row < 6; ++row) {
    const int32_t y = up ? 5 + row : 10 - row;
    // Row 0 covers x 2 to 12, 11 pixels, and row 5 only x 7.
    for (int32_t x = 2 + row; x <= 12 - row; ++x) c->SetPixels(x, y, TColor(LvSortArrowColor));
  }
}

// The 9 x 9 box: grey border, white inside, a black bar across and, for the
// plus, one down.
void DrawBox(TBitmap& bitmap, bool plus) {
  Prepare(bitmap, 9);
  TCanvas* c = bitmap.Canvas();
  c->Brush()->SetColor(clWhite);
  // Right and bottom are exclusive: this fills pixels 1 to 7 and leaves 0 and 8 for the border.
  c->FillRect(TRect(1, 1, 8, 8));
  c->Brush()->SetColor(TColor(0x808080));
  c->FrameRect(TRect(0, 0, 9, 9));
  // Pixels 2 to 6 leave one white pixel at each end; 4 is the middle of 0 to 8.
  for (int32_t i = 2; i <= 6; ++i) {
    c->SetPixels(i, 4, clBlack);
    if (plus) c->SetPixels(4, i, clBlack);
  }
}

TBitmap* Loaded(std::unique_ptr<TBitmap>& slot, const char* name) {
  if (!slot) slot = std::make_unique<TBitmap>();
  // Tested apart from the slot, so a bitmap that was emptied later is drawn again. The slot keeps
  // ownership of the pointer returned.
  if (slot->Empty()) LvLoadGlyph(name, *slot);
  return slot.get();
}

}  // namespace

// Names are compared with case, and an unknown one leaves bitmap untouched.
bool LvLoadGlyph(const char* name, TBitmap& bitmap) {
  if (std::strcmp(name, "SORTARROWUP") == 0)
    DrawArrow(bitmap, true);
  else if (std::strcmp(name, "SORTARROWDOWN") == 0)
    DrawArrow(bitmap, false);
  else if (std::strcmp(name, "DEFAULTCOLLAPSED") == 0)
    DrawBox(bitmap, false);
  else if (std::strcmp(name, "DEFAULTEXPANDED") == 0)
    DrawBox(bitmap, true);
  else
    return false;
  MakeTransparent(bitmap);
  return true;
}

// Defined here because the unique_ptr members need the complete TBitmap, which the header only
// declares.
TLvGlyphs::TLvGlyphs() = default;
TLvGlyphs::~TLvGlyphs() = default;

TBitmap* TLvGlyphs::SortArrowUp() { return Loaded(up_, "SORTARROWUP"); }
TBitmap* TLvGlyphs::SortArrowDown() { return Loaded(down_, "SORTARROWDOWN"); }
TBitmap* TLvGlyphs::DefaultCollapsed() { return Loaded(collapsed_, "DEFAULTCOLLAPSED"); }
TBitmap* TLvGlyphs::DefaultExpanded() { return Loaded(expanded_, "DEFAULTEXPANDED"); }
