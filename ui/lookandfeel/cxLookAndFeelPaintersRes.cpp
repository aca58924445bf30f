// The painters' process-wide resources: the registry of extended style
// painters, the indicator images, the checker bitmaps, the check-box size and
// the radio images, with the unit's start-up and shutdown.
#include <algorithm>
#include <memory>

#include "platform/gdi/edge.h"
#include "platform/gdi/syscolors.h"
#include "platform/vcl/imglist.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"
#include "ui/lookandfeel/cxRadioButtonImageList.h"

namespace {

// Keeps the resources that the painters share in one process-wide object, reached through Unit().
// The start routine makes the registry, indicator list and checker bitmaps and measures the check
// box, while the radio images wait for their first use. The accessors lend plain pointers that the
// unit still owns, so none may be kept past the stop routine. Radio buttons are measured and drawn
// through the same lazily built list.
struct TPaintersUnit {
  std::unique_ptr<TcxExtendedStylePainters> registry;
  std::unique_ptr<TImageList> indicators;
  std::unique_ptr<TBitmap> checker[2];
  std::unique_ptr<TcxRadioButtonImageList> radioImages;
  TSize checkBoxSize;
};

TPaintersUnit& Unit() {
  static TPaintersUnit unit;
  return unit;
}

// The indicator glyphs, 8 x 9: '#' black, '.' white (transparent). Kinds 1-6:
// arrow, edit, insert, multi-dot, multi-arrow, filter.
constexpr int32_t kIndicatorWidth = 8, kIndicatorHeight = 9;
constexpr const char* kIndicators[6][kIndicatorHeight] = {
    {"..#.....", "..##....", "..###...", "..####..", "..#####.", "..####..", "..###...", "..##....", "..#....."},
    {".##.##..", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", "...#....", ".##.##.."},
    {"........", "...#....", ".#.#.#..", "..###...", "...#....", "..###...", ".#.#.#..", "...#....", "........"},
    {"........", "........", "...#....", "..###...", "..###...", "..###...", "...#....", "........", "........"},
    {"..#.....", "..##....", "....#...", "..#..#..", "..##.##.", "..#..#..", "....#...", "..##....", "..#....."},
    {"........", "########", "#......#", "#......#", ".#....#.", "..####..", "..#..#..", "..#..#..", "..####.."},
};

void BuildIndicatorImages() {
  TPaintersUnit& u = Unit();
  for (const auto& rows : kIndicators) {
    TBitmap glyph(kIndicatorWidth, kIndicatorHeight);
    for (int32_t y = 0; y < kIndicatorHeight; ++y)
      for (int32_t x = 0; x < kIndicatorWidth; ++x)
        glyph.Canvas()->SetPixels(x, y, rows[y][x] == '#' ? TColor(0) : clWhite);
    // The first bitmap gives the list its image size.
    if (!u.indicators) u.indicators = std::make_unique<TImageList>(glyph.Width(), glyph.Height());
    // White serves as the mask colour, so the '.' pixels become transparent. Images are appended
    // in table order, which puts kind 1 at index 0 and kind 6, the filter, at index 5; a second
    // run would append six more.
    u.indicators->AddMasked(&glyph, clWhite);
  }
}

TSize LoadCheckBoxSize() {
  win::HBITMAP strip = win::LoadSystemBitmap(win::OBM_CHECKBOXES);
  win::BITMAP info;
  TSize size{};
  // The system bitmap is a grid of 4 columns by 3 rows, so one cell is the box size: a 52 x 39
  // strip gives 13 x 13. If loading or measuring fails, the size stays 0 x 0.
  if (strip && win::GetObject(strip, sizeof(info), &info) != 0) size = {info.bmWidth / 4, info.bmHeight / 3};
  if (strip) win::DeleteObject(strip);
  return size;
}

}  // namespace

TcxLookAndFeelKind StyleToKind(uint8_t style) {
  switch (style) {
    case cxStyleFlat: return lfFlat;
    case cxStyleUltraFlat: return lfUltraFlat;
    case cxStyleOffice11: return lfOffice11;
    default: return lfStandard;
  }
}

TSize TcxCustomLookAndFeelPainter::CheckBoxExtent() const { return Unit().checkBoxSize; }

TSize TcxCustomLookAndFeelPainter::RadioButtonExtent() const { return RadioButtonImageList()->RadioImageSize(); }

void TcxCustomLookAndFeelPainter::PaintRadioButton(TcxCanvas* c, int32_t left, int32_t top, TcxButtonPaintState state,
                                                   bool checked, bool flagA, TColor bkColor, bool flagB) const {
  RadioButtonImageList()->DrawRadioImage(c, left, top, bkColor, StyleToKind(StyleId()), state, checked, flagA, flagB);
}

// --- The registry of extended style painters

TcxExtendedStylePainters::TcxExtendedStylePainters() : TcxObjectList(true) {}

TcxExtendedStylePainters::~TcxExtendedStylePainters() {
  // Listeners go first, so nothing that runs while Clear drops the items can still find one in the
  // list.
  listeners_.clear();
  Clear();
}

void TcxExtendedStylePainters::AttachListener(IcxSkinPainterListener* listener) {
  // Null and repeated listeners are ignored, so one detach is enough however often a listener was
  // attached.
  if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
}

void TcxExtendedStylePainters::DetachListener(IcxSkinPainterListener* listener) {
  std::erase(listeners_, listener);
}

bool TcxExtendedStylePainters::PainterByName(std::string_view name, TcxLookAndFeelPainterClass& painter) const {
  TcxExtendedStylePainter* item = nullptr;
  // On a miss the caller's painter is left as it was.
  if (LocateByName(name, &item) < 0) return false;
  painter = item->Painter();
  return true;
}

// Compares without regard to case and stops at the first match. The item pointer is optional and
// is written only on a match.
int32_t TcxExtendedStylePainters::LocateByName(std::string_view name, TcxExtendedStylePainter** item) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name(), name)) {
      if (item) *item = Items(i);
      return i;
    }
  return -1;
}

TcxExtendedStylePainter* TcxExtendedStylePainters::Items(int32_t index) const {
  return static_cast<TcxExtendedStylePainter*>(TcxObjectList::Items(index));
}

// --- The unit's resources

TcxExtendedStylePainters* ExtendedStylePainters() { return Unit().registry.get(); }
TImageList* cxIndicatorImages() { return Unit().indicators.get(); }

TBitmap* cxCheckerBitmap(int32_t index) {
  // The result is also null before the unit starts and after it stops, so callers need a fallback.
  return index == 0 || index == 1 ? Unit().checker[index].get() : nullptr;
}

void PaintCheckerBitmaps() {
  TPaintersUnit& u = Unit();
  const TColor odd[2] = {clBtnHighlight, cl3DDkShadow}, even[2] = {clBtnFace, TColor(0)};
  for (int32_t i = 0; i < 2; ++i) {
    // An existing bitmap is repainted in place, which keeps pointers already handed out valid.
    if (!u.checker[i]) u.checker[i] = std::make_unique<TBitmap>(8, 8);
    TCanvas* canvas = u.checker[i]->Canvas();
    // Pixel (0, 0) has an even sum and takes the even colour, (1, 0) the odd one. With an even
    // side of 8 the pattern continues unbroken when tiled.
    for (int32_t y = 0; y < 8; ++y)
      for (int32_t x = 0; x < 8; ++x) canvas->SetPixels(x, y, (x + y) % 2 != 0 ? odd[i] : even[i]);
  }
}

TcxRadioButtonImageList* RadioButtonImageList() {
  TPaintersUnit& u = Unit();
  if (!u.radioImages) {
    u.radioImages = std::make_unique<TcxRadioButtonImageList>();
    u.radioImages->BuildImages();
  }
  return u.radioImages.get();
}

TImageList* RadioButtonImages() { return RadioButtonImageList()->Images(); }

void cxLookAndFeelPaintersSystemColorsChanged() {
  // Only a list already made follows: a new one reads the colours anyway.
  if (TcxRadioButtonImageList* list = Unit().radioImages.get()) list->RebuildImages();
}

void cxLookAndFeelPaintersUnitStart() {
  TPaintersUnit& u = Unit();
  u.registry = std::make_unique<TcxExtendedStylePainters>();
  BuildIndicatorImages();
  PaintCheckerBitmaps();
  u.checkBoxSize = LoadCheckBoxSize();
}

void cxLookAndFeelPaintersUnitStop() {
  TPaintersUnit& u = Unit();
  u.checker[1].reset();
  u.checker[0].reset();
  u.indicators.reset();
  // The next request after this would build a new list, so nothing should ask for radio images
  // once the unit has stopped.
  u.radioImages.reset();
  ClearRadioIndexMap();
  u.registry.reset();
}
