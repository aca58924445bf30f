// The drop shadow of a bar window: up to five small popup windows along the
// right and bottom edges of the window and, for a menu that touches the item
// that opened it, along that item too, so that both cast one joined shadow.
//
// With layered windows and a screen deeper than 8 bits per pixel a part is a
// black gradient S = 4 pixels wide, alpha 60, 45, 30, 15 from the window edge
// outward, its ends faded; otherwise it is a solid strip S = 2 pixels wide in
// the button-shadow colour.
//
//   a button above a narrower menu      an entry beside a taller menu
//   +--------+                          +-----+--------+
//   | owner  |#                         |owner| window |#
//   +-+----+-+#                         +-----+        |#
//     |win |###                          #####|        |#
//     |    |#                                 +--------+#
//     +----+#                                  #########
//      #####
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "platform/rtl/object.h"
#include "platform/rtl/types.h"
#include "platform/vcl/controls.h"

class TCustomdxBarControl;
class TcxBitmap32;
class TdxBarShadowPart;

// Whether an owner rectangle shares an edge with a window's bounds: one lies
// right above or below the other with overlapping columns, or right beside it
// with overlapping rows.
bool dxBarRectsAdjacent(const TRect& AOwnerRect, const TRect& ABounds);

class TdxBarShadow : public TObject {
  DX_CLASS(TdxBarShadow, TObject)
public:
  static constexpr int32_t MaxPartCount = 5;

  explicit TdxBarShadow(TCustomdxBarControl* AOwner);
  ~TdxBarShadow() override;
  TdxBarShadow(const TdxBarShadow&) = delete;
  TdxBarShadow& operator=(const TdxBarShadow&) = delete;

  TCustomdxBarControl* Owner() const { return owner_; }
  // 4 with per-pixel alpha, else 2.
  static int32_t GetShadowSize();
  // UpdateLayeredWindow was found at the toolbar unit's start-up and the
  // screen depth read then is above 8 bits per pixel.
  static bool IsTransparent();

  bool Visible() const { return visible_; }
  // A change shows every part (its window made anew) or hides them all
  // (their windows destroyed, the part objects kept).
  void SetVisible(bool AValue);
  // AOwnerRect (screen; empty for none) is the item the window dropped from,
  // ABounds the window's screen bounds. The parts are made anew.
  void SetOwnerBounds(const TRect& AOwnerRect, const TRect& ABounds);
  // Frees the parts and makes them again from the stored rectangles.
  void Refresh();

  // After SetOwnerBounds: the upper or left one of the two rectangles is the
  // owner rectangle, the other the bounds (they are swapped when the owner
  // lies below or right of the window).
  const TRect& OwnerRect() const { return ownerRect_; }
  const TRect& Bounds() const { return bounds_; }
  // The owner lies above or below the window, or there is none.
  bool Horizontal() const { return horizontal_; }
  // Entries 0 .. MaxPartCount - 1, filled from the front; null past the last part.
  TdxBarShadowPart* Parts(int32_t AIndex) const;
  int32_t PartCount() const;

private:
  void FreeParts();
  void MakePart(bool AVertical, uint8_t AFadeEnds, const TRect& R);
  void MakeHorizontalParts(int32_t S);
  void MakeVerticalParts(int32_t S);

  TCustomdxBarControl* owner_;
  std::array<std::unique_ptr<TdxBarShadowPart>, MaxPartCount> parts_;
  bool visible_ = false;
  TRect ownerRect_;
  TRect bounds_;
  bool horizontal_ = true;
};

// One strip of a shadow: a popup window owned by the bar window, never taking
// the mouse, placed right below its owner in the z-order.
class TdxBarShadowPart : public TCustomControl {
  DX_CLASS(TdxBarShadowPart, TCustomControl)
public:
  // Which ends of the strip fade out.
  static constexpr uint8_t FadeLeft = 0x1, FadeRight = 0x2, FadeTop = 0x4;

  TdxBarShadowPart(TdxBarShadow* AShadow, uint8_t AFadeEnds, bool AVertical);
  ~TdxBarShadowPart() override;

  // Takes the screen rectangle, rebuilds the image and shows the part when
  // its shadow is visible.
  void SetPartBounds(const TRect& R);
  // Gives a layered window its image and shows the window right below the
  // owner window, without activation. Nothing for a part too small for its
  // fades, or while the owner window has no handle.
  void Show();
  // Hides the window and destroys it.
  void HidePart();
  // Without fades any size will do; with them the part is at least the
  // shadow size wide and high.
  bool IsLargeEnough();

  uint8_t FadeEnds() const { return fadeEnds_; }
  bool Vertical() const { return vertical_; }
  TdxBarShadow* Shadow() const { return shadow_; }
  // The 32-bit image a layered part shows: black, premultiplied, rows top-down.
  TcxBitmap32* Bitmap() const { return bitmap_.get(); }

protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  // Used when the part is not layered: a solid strip.
  void Paint() override;

private:
  void BuildImage();

  uint8_t fadeEnds_;
  std::unique_ptr<TcxBitmap32> bitmap_;
  bool vertical_;
  TdxBarShadow* shadow_;
};
