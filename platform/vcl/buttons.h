// Buttons with a picture: TBitBtn (a push button with a glyph beside its
// caption) and TSpeedButton (a windowless tool button that can stay down as
// one of a group). Both lay out glyph and caption with CalcButtonLayout.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/stdctrls.h"

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

// Where glyph and caption go inside client. Margin is the gap between the
// border and the glyph, Spacing the gap between glyph and caption; -1 centres
// (Margin) or spreads evenly (both -1). Layout is the glyph's side. Without a
// glyph or caption the other one is centred.
void CalcButtonLayout(const TRect& client, TSize glyph, TSize text, TButtonLayout layout, int32_t margin,
                      int32_t spacing, TRect& glyphRect, TRect& textRect);

// The glyph bitmap of a button: NumGlyphs images side by side, in the order
// up, disabled, down, exclusive. A missing image falls back to the first;
// the bottom-left pixel's colour is transparent.
class TButtonGlyph {
public:
  TButtonGlyph();
  TBitmap* Glyph() { return glyph_.get(); }
  void SetGlyph(TBitmap* v);
  int32_t NumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(int32_t v);
  // The size of one image (zero when there is no glyph).
  TSize ImageSize() const;
  // Draws the image for state with its top-left corner at p.
  void Draw(TCanvas* canvas, TPoint p, TButtonState state);
  TNotifyEvent OnChange;

private:
  std::unique_ptr<TBitmap> glyph_;
  int32_t numGlyphs_ = 1;
};

// What TBitBtn and TSpeedButton share: the glyph, the side it sits on and
// the two gaps of CalcButtonLayout. Every change repaints the button
// through GlyphLayoutChanged.
class TButtonGlyphLayout {
public:
  virtual ~TButtonGlyphLayout() = default;
  TBitmap* Glyph() { return glyph_.Glyph(); }
  void SetGlyph(TBitmap* v) { glyph_.SetGlyph(v); }
  // 1 to 4 images in the glyph bitmap; other values are ignored.
  int32_t NumGlyphs() const { return glyph_.NumGlyphs(); }
  void SetNumGlyphs(int32_t v) { glyph_.SetNumGlyphs(v); }
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout v);
  // -1 centres; below -1 is ignored.
  int32_t Margin() const { return margin_; }
  void SetMargin(int32_t v);
  int32_t Spacing() const { return spacing_; }
  void SetSpacing(int32_t v);

protected:
  TButtonGlyphLayout();
  TButtonGlyphLayout(const TButtonGlyphLayout&) = delete;
  TButtonGlyphLayout& operator=(const TButtonGlyphLayout&) = delete;
  virtual void GlyphLayoutChanged() = 0;

  TButtonGlyph glyph_;
  TButtonLayout layout_ = blGlyphLeft;
  int32_t margin_ = -1;
  int32_t spacing_ = 4;
};

// A push button with a glyph. It clicks, defaults and cancels as TButton.
class TBitBtn : public TButton, public TButtonGlyphLayout {
  DX_COMPONENT_CLASS(TBitBtn, TButton)
public:
  explicit TBitBtn(TComponent* AOwner);

  // Where the glyph and the caption are drawn now, in client coordinates.
  void GetContentRects(TRect& glyphRect, TRect& textRect);

protected:
  void Paint() override;
  void GlyphLayoutChanged() override { Invalidate(); }
};

// A windowless button. With a GroupIndex other than 0 it stays down after a
// click and releases the other buttons of its group under the same parent;
// AllowAllUp lets the down button of a group come up again.
class TSpeedButton : public TGraphicControl, public TButtonGlyphLayout {
  DX_COMPONENT_CLASS(TSpeedButton, TGraphicControl)
public:
  explicit TSpeedButton(TComponent* AOwner);

  // Flat: no border until the mouse is over the button.
  bool Flat() const { return flat_; }
  void SetFlat(bool v);
  int32_t GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int32_t v);
  bool Down() const { return down_; }
  void SetDown(bool v);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool v);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool v);
  TButtonState State() const { return state_; }

  void Click() override;

protected:
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void CMEnabledChanged(TMessage& m) override;
  void CMTextChanged(TMessage& m) override;
  void GlyphLayoutChanged() override { Invalidate(); }

private:
  void ReleaseGroupPeers();
  TButtonState RestingState() const;

  bool flat_ = false;
  int32_t groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool transparent_ = true;
  bool mouseInside_ = false;
  bool dragging_ = false;
  TButtonState state_ = bsUp;
};

// Published properties and class registration of this unit, for form
// descriptions.
void RegisterButtonsClasses();
