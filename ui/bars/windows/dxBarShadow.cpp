#include "ui/bars/windows/dxBarShadow.h"

#include <algorithm>
#include <utility>

#include "platform/gdi/gdi.h"
#include "platform/rtl/intmath.h"
#include "platform/vcl/graphics.h"
#include "platform/win/winuser.h"
#include "ui/bars/painters/dxBarDrawing.h"
#include "ui/bars/manager/dxBarElements.h"
#include "ui/bars/manager/dxBarRoutines.h"
#include "ui/lookandfeel/cxGraphicsBitmaps.h"

bool dxBarRectsAdjacent(const TRect& AOwnerRect, const TRect& ABounds) {
  const TRect& o = AOwnerRect;
  const TRect& w = ABounds;
  if (o.IsEmpty() || w.IsEmpty()) return false;
  const bool columnsOverlap = o.Left < w.Right && w.Left < o.Right;
  const bool rowsOverlap = o.Top < w.Bottom && w.Top < o.Bottom;
  return ((o.Bottom == w.Top || o.Top == w.Bottom) && columnsOverlap) ||
         ((o.Right == w.Left || o.Left == w.Right) && rowsOverlap);
}

// ---------------------------------------------------------------- TdxBarShadow

TdxBarShadow::TdxBarShadow(TCustomdxBarControl* AOwner) : owner_(AOwner) {}

TdxBarShadow::~TdxBarShadow() { FreeParts(); }

int32_t TdxBarShadow::GetShadowSize() { return IsTransparent() ? 4 : 2; }

bool TdxBarShadow::IsTransparent() { return dxUpdateLayeredWindow != nullptr && ScreenColorDepth() > 8; }

void TdxBarShadow::SetVisible(bool AValue) {
  if (visible_ == AValue) return;
  visible_ = AValue;
  for (int32_t i = 0; i < MaxPartCount; ++i)
    if (TdxBarShadowPart* part = parts_[size_t(i)].get()) AValue ? part->Show() : part->HidePart();
}

void TdxBarShadow::SetOwnerBounds(const TRect& AOwnerRect, const TRect& ABounds) {
  ownerRect_ = AOwnerRect;
  bounds_ = ABounds;
  // An owner that does not touch the window has no joined shape: the layouts
  // below would stretch strips across the gap between them.
  if (!dxBarRectsAdjacent(ownerRect_, bounds_)) ownerRect_ = TRect();
  const TRect& o = ownerRect_;
  const TRect& w = bounds_;
  const bool hasOwner = !o.IsEmpty();
  horizontal_ = !hasOwner || o.Bottom == w.Top || o.Top == w.Bottom;
  // The layouts expect the owner above or left of the window; the joined
  // shape is the same with the roles exchanged.
  if (hasOwner && ((horizontal_ && o.Top == w.Bottom) || (!horizontal_ && o.Left == w.Right)))
    std::swap(ownerRect_, bounds_);
  Refresh();
}

void TdxBarShadow::Refresh() {
  FreeParts();
  if (bounds_.IsEmpty()) return;
  const int32_t S = GetShadowSize();
  if (horizontal_)
    MakeHorizontalParts(S);
  else
    MakeVerticalParts(S);
}

TdxBarShadowPart* TdxBarShadow::Parts(int32_t AIndex) const {
  return AIndex >= 0 && AIndex < MaxPartCount ? parts_[size_t(AIndex)].get() : nullptr;
}

int32_t TdxBarShadow::PartCount() const {
  return int32_t(std::count_if(parts_.begin(), parts_.end(), [](const auto& p) { return p != nullptr; }));
}

void TdxBarShadow::FreeParts() {
  // reset empties the entry before the part goes: its window going away may reach this shadow again.
  for (auto& slot : parts_) slot.reset();
}

void TdxBarShadow::MakePart(bool AVertical, uint8_t AFadeEnds, const TRect& R) {
  if (R.IsEmpty()) return;
  auto free = std::find(parts_.begin(), parts_.end(), nullptr);
  if (free == parts_.end()) return;
  *free = std::make_unique<TdxBarShadowPart>(this, AFadeEnds, AVertical);
  (*free)->SetPartBounds(R);
}

// The owner (if any) lies above the window.
void TdxBarShadow::MakeHorizontalParts(int32_t S) {
  using P = TdxBarShadowPart;
  const TRect O = ownerRect_, W = bounds_;
  const bool hasOwner = !O.IsEmpty();
  if (hasOwner) MakePart(true, P::FadeTop, TRect(O.Right, O.Top + S, O.Right + S, O.Bottom));
  MakePart(false, P::FadeLeft | P::FadeRight, TRect(W.Left + S, W.Bottom, W.Right + S, W.Bottom + S));
  if (hasOwner) {
    // The owner's bottom where the window does not cover it.
    if (O.Left + S < W.Left) MakePart(false, P::FadeLeft, TRect(O.Left + S, O.Bottom, W.Left, O.Bottom + S));
    if (W.Right < O.Right) MakePart(false, P::FadeRight, TRect(W.Right, O.Bottom, O.Right + S, O.Bottom + S));
  }
  if (!hasOwner || O.Right < W.Right)
    MakePart(true, P::FadeTop, TRect(W.Right, W.Top + S, W.Right + S, W.Bottom));
  else  // continues the owner's right shadow
    MakePart(true, 0, TRect(W.Right, W.Top, W.Right + S, W.Bottom));
}

// The owner lies left of the window.
void TdxBarShadow::MakeVerticalParts(int32_t S) {
  using P = TdxBarShadowPart;
  const TRect O = ownerRect_, W = bounds_;
  MakePart(true, P::FadeTop, TRect(W.Right, W.Top + S, W.Right + S, W.Bottom));
  if (O.Top + S < W.Top) MakePart(true, P::FadeTop, TRect(O.Right, O.Top + S, O.Right + S, W.Top));
  if (W.Bottom < O.Bottom) {
    MakePart(false, P::FadeLeft | P::FadeRight, TRect(O.Left + S, O.Bottom, O.Right + S, O.Bottom + S));
    MakePart(true, 0, TRect(O.Right, W.Bottom, O.Right + S, O.Bottom));
  } else {
    MakePart(false, P::FadeLeft, TRect(O.Left + S, O.Bottom, O.Right, O.Bottom + S));
  }
  if (O.Bottom < W.Bottom)
    MakePart(false, P::FadeLeft | P::FadeRight, TRect(W.Left + S, W.Bottom, W.Right + S, W.Bottom + S));
  else
    MakePart(false, P::FadeRight, TRect(W.Left, W.Bottom, W.Right + S, W.Bottom + S));
}

// ---------------------------------------------------------------- TdxBarShadowPart

TdxBarShadowPart::TdxBarShadowPart(TdxBarShadow* AShadow, uint8_t AFadeEnds, bool AVertical)
    : TCustomControl(nullptr),
      fadeEnds_(AFadeEnds),
      bitmap_(std::make_unique<TcxBitmap32>()),
      vertical_(AVertical),
      shadow_(AShadow) {
  // Shown and hidden through the window only, as the bar windows are.
  SetVisible(false);
}

TdxBarShadowPart::~TdxBarShadowPart() = default;

void TdxBarShadowPart::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  Params.Style = win::WS_POPUP;
  Params.ExStyle = TdxBarShadow::IsTransparent() ? win::WS_EX_LAYERED : 0;
  Params.WndParent = nullptr;
  // Never makes the owner's window: one that has none yet (or no more) owns no parts.
  if (TCustomdxBarControl* owner = shadow_->Owner(); owner && owner->HandleAllocated()) {
    Params.WndParent = owner->Handle();
    if (win::GetWindowLong(Params.WndParent, win::GWL_EXSTYLE) & win::WS_EX_TOPMOST)
      Params.ExStyle |= win::WS_EX_TOPMOST;
  }
  Params.WindowClassStyle = 0;
}

void TdxBarShadowPart::WndProc(TMessage& Message) {
  if (Message.Msg == win::WM_NCHITTEST) {
    Message.Result = win::HTTRANSPARENT;
    return;
  }
  TCustomControl::WndProc(Message);
}

void TdxBarShadowPart::Paint() {
  Canvas()->Brush()->SetColor(clBtnShadow);
  Canvas()->FillRect(ClientRect());
}

bool TdxBarShadowPart::IsLargeEnough() {
  if (fadeEnds_ == 0) return true;
  const int32_t S = TdxBarShadow::GetShadowSize();
  return Width() >= S && Height() >= S;
}

void TdxBarShadowPart::SetPartBounds(const TRect& R) {
  SetBounds(R.Left, R.Top, R.Width(), R.Height());
  BuildImage();
  if (shadow_->Visible()) Show();
}

void TdxBarShadowPart::BuildImage() {
  if (!IsLargeEnough()) return;
  const int32_t w = Width(), h = Height(), S = TdxBarShadow::GetShadowSize();
  bitmap_->SetSize(w, h);
  // Rows top-down: (x, y) is the pixel on screen. Black, so the premultiplied
  // colour stays 0 and only the alpha grows towards the window edge.
  TRGBColors pixels(size_t(w) * size_t(h), win::RGBQUAD{});
  auto at = [&](int32_t x, int32_t y) -> win::BYTE& { return pixels[size_t(y) * size_t(w) + size_t(x)].rgbReserved; };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) at(x, y) = win::BYTE(std::min(255, 15 * (vertical_ ? w - x : h - y)));
  // Kind 0 fades the first S columns, kind 1 the last S, kind 2 the first S rows.
  auto fade = [&](int kind) {
    for (int32_t c = 0; c < S; ++c)
      for (int32_t r = 0; r < S; ++r) {
        const int32_t x = kind == 0 ? c : kind == 1 ? w - c - 1 : r;
        const int32_t y = kind == 2 ? c : r;
        if (x < 0 || y < 0 || x >= w || y >= h) continue;
        win::BYTE& a = at(x, y);
        a = win::BYTE(MulDiv(a, c + 1, S + 1));
      }
  };
  if (vertical_) {
    if (fadeEnds_ & FadeTop) fade(2);
  } else {
    if (fadeEnds_ & FadeLeft) fade(0);
    if (fadeEnds_ & FadeRight) fade(1);
  }
  SetBitmapPixels(bitmap_.get(), pixels, true);
}

void TdxBarShadowPart::Show() {
  if (!IsLargeEnough()) return;
  TCustomdxBarControl* owner = shadow_->Owner();
  if (!owner || !owner->HandleAllocated()) return;
  if (TdxBarShadow::IsTransparent()) {
    const win::SIZE size{ClientWidth(), ClientHeight()};
    const win::POINT origin{0, 0};
    const win::BLENDFUNCTION blend{win::AC_SRC_OVER, 0, 255, win::AC_SRC_ALPHA};
    dxUpdateLayeredWindow(Handle(), nullptr, nullptr, &size, bitmap_->Canvas()->Handle(), &origin, 0, &blend,
                          win::ULW_ALPHA);
    bitmap_->Dormant();
  }
  ::PlaceWindowInZOrder(Handle(), owner->Handle(), false, win::SWP_SHOWWINDOW);
}

void TdxBarShadowPart::HidePart() {
  if (!HandleAllocated()) return;
  win::ShowWindow(Handle(), win::SW_HIDE);
  DestroyHandle();
}
