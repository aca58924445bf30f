// The radio buttons of the non-native painters: the platform's radio button is
// measured once, turned into a pattern of ring, inner ring, body and dot, and
// rendered into one prepared image per look, state, checked state and the two
// highlight flags, so that drawing a radio button is one image-list draw.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/rtl/types.h"
#include "ui/lookandfeel/cxLookAndFeelPainters.h"

class TImageList;
class TBitmap;

// Pattern codes, one per pixel of the radio size.
enum TcxRadioPatternCode : uint8_t {
  rpcOutside, rpcOuterUpperLeft, rpcOuterLowerRight, rpcInnerUpperLeft, rpcInnerLowerRight, rpcBody, rpcDot
};

// state + 8 x kind + 32 x flag B + 64 x flag A + 4 x checked - 1: 0 to 127.
// The default state counts as normal, so that no combination falls outside.
int32_t RadioMapIndex(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA, bool flagB);

class TcxRadioButtonImageList : public TObject {
public:
  // Measures the platform's radio button and derives the pattern; the images
  // come with the first BuildImages.
  TcxRadioButtonImageList();
  ~TcxRadioButtonImageList() override;
  TcxRadioButtonImageList(const TcxRadioButtonImageList&) = delete;
  TcxRadioButtonImageList& operator=(const TcxRadioButtonImageList&) = delete;

  // Makes the 128 images when the list is empty and the radio size not 0.
  void BuildImages();
  void RebuildImages();
  TSize RadioImageSize() const;
  int32_t RadioImageIndex(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA,
                          bool flagB) const;
  // Masked at (left, top) with bkColor clDefault, else over an opaque square of bkColor.
  void DrawRadioImage(TcxCanvas* c, int32_t left, int32_t top, TColor bkColor, TcxLookAndFeelKind kind,
                      TcxButtonPaintState state, bool checked, bool flagA, bool flagB);

  TImageList* Images() const { return images_.get(); }
  TcxRadioPatternCode PatternAt(int32_t row, int32_t column) const { return pattern_[row][column]; }
  const TRect& CircleRect() const { return circle_; }
  const TRect& DotRect() const { return dot_; }

private:
  void MeasureRadioButton();
  void BuildRadioPattern();

  std::unique_ptr<TImageList> images_;
  std::unique_ptr<TBitmap> mask_;
  std::vector<std::vector<TcxRadioPatternCode>> pattern_;
  TRect circle_;
  TRect dot_;
};

// The seven colours of the pattern codes for one image.
struct TcxRadioColors {
  TColor Codes[7];
};
TcxRadioColors RadioImageColors(TcxLookAndFeelKind kind, TcxButtonPaintState state, bool checked, bool flagA,
                                bool flagB);

// The process-wide list, made and prepared on the first call.
TcxRadioButtonImageList* RadioButtonImageList();
// Empties the map from map index to image index (the painters' unit shutdown).
void ClearRadioIndexMap();
