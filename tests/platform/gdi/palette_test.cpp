// Palette-relative brush colours on a true-colour surface: they name an
// entry of the DC's selected palette.
#include <gtest/gtest.h>

#include "platform/gdi/gdi.h"
#include "tests/platform/gdi/surface_canvas.h"

using namespace win;

namespace {

// Packs an entry as a surface pixel, 0x00RRGGBB: {10, 20, 30} becomes 0x0A141E. A COLORREF has red
// in the low byte instead, so RGB() would not do here.
uint32_t RGBOf(const PALETTEENTRY& e) { return (uint32_t(e.peRed) << 16) | (uint32_t(e.peGreen) << 8) | e.peBlue; }

TEST(PaletteBrush, APaletteIndexOnATrueColourSurfaceTakesTheSelectedPalettesEntry) {
  // Two entries: the structure declares room for one, the second follows it.
  alignas(LOGPALETTE) unsigned char storage[sizeof(LOGPALETTE) + sizeof(PALETTEENTRY)] = {};
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage);
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = {10, 20, 30, 0};
  (&lp->palPalEntry[0])[1] = {200, 100, 50, 0};
  HPALETTE own = CreatePalette(lp);
  ASSERT_NE(own, nullptr);
  PALETTEENTRY standard{};
  // Read from the stock palette rather than written down, so the default palette row holds
  // whatever that entry contains.
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), 1, 1, &standard), 1u);
  const struct {
    const char* Name;
    bool Selected;
    uint16_t Index;
    // The palette has two entries, so index 2 is the first one past its end and paints black.
    uint32_t Want;
  } rows[] = {
      {"own palette, entry 0", true, 0, 0x0A141E},
      {"own palette, entry 1", true, 1, 0xC86432},
      {"own palette, past its end", true, 2, 0x000000},
      {"default palette", false, 1, RGBOf(standard)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    test::SurfaceCanvas canvas(4, 4, 0xFFFFFF);
    // The palette goes in before the fill, since the brush carries only an index. When nothing is
    // selected, old stays null and the restoring step below is skipped.
    HPALETTE old = row.Selected ? SelectPalette(canvas.dc, own, FALSE) : nullptr;
    HBRUSH brush = CreateSolidBrush(PALETTEINDEX(row.Index));
    const RECT r{0, 0, 4, 4};
    FillRect(canvas.dc, &r, brush);
    DeleteObject(brush);
    EXPECT_EQ(canvas.At(2, 2), row.Want);
    if (old) SelectPalette(canvas.dc, old, FALSE);
  }
  // A plain colour stays itself whatever palette is selected.
  test::SurfaceCanvas canvas(4, 4, 0xFFFFFF);
  SelectPalette(canvas.dc, own, FALSE);
  HBRUSH plain = CreateSolidBrush(RGB(1, 2, 3));
  const RECT r{0, 0, 4, 4};
  FillRect(canvas.dc, &r, plain);
  DeleteObject(plain);
  EXPECT_EQ(canvas.At(1, 1), 0x010203u);
  // The canvas lives to the end of the test, so the palette is taken out of its DC before being
  // deleted.
  SelectPalette(canvas.dc, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
  DeleteObject(own);
}

}  // namespace
