// The processing component's operations that change the whole image or its
// processing area: resampling, rotation, colour reduction, fill, canvas size
// and cropping. Each follows the component's pattern (PrepareBitmap, undo
// entry, work, Update, FinishWork).
#include <algorithm>
#include <cmath>
#include <numbers>

#include "imaging/core/iecolorconv.h"
#include "imaging/core/ieprocutils.h"
#include "imaging/core/ieresample.h"
#include "imaging/core/ierotate.h"
#include "imaging/processing/iealphabounds.h"
#include "imaging/processing/iefillrect.h"
#include "imaging/processing/ieproctexts.h"
#include "imaging/processing/voviderproccomp.h"
#include "platform/rtl/sysutils.h"

// The returned function captures this and looks up OnProgress at each call, so it must not outlive
// the component. Without a handler the result is an empty function, which the kernels receive as
// "no progress wanted".
TIEProcProgress TVovidErProc::KernelProgress() {
  if (!OnProgress) return {};
  return [this](int32_t percent) { OnProgress(this, percent); };
}

// ---------------------------------------------------------------- resampling

void TVovidErProc::Resample(int32_t newWidth, int32_t newHeight, TResampleFilter filter, bool keepAspect) {
  if (!PrepareBitmap(0) || target_->IsEmpty()) return;
  // An unchanged size leaves before the undo step, so such a call adds no entry.
  if (newWidth == target_->GetWidth() && newHeight == target_->GetHeight()) return;
  // Sizes the rules cannot make, or the gate refuses, would leave an empty image behind.
  TSize size;
  // The gate is given the size that IEResampleSize works out, not the raw arguments, because
  // keepAspect takes part in that result. Both tests come before the undo entry, so a refused call
  // leaves the undo list as it was.
  if (!IEResampleSize(target_->GetWidth(), target_->GetHeight(), newWidth, keepAspect, newHeight, size) ||
      !IEProcSizeAllowed(size.cx, size.cy, target_->GetPixelFormat(), target_->HasAlphaChannel()))
    return;
  if (AutoUndo) SaveUndoCaptioned(Format(LoadResString(rsIEResample), newWidth, newHeight), ieuImage);
  TIEBitmap resampled;
  // The temporary follows the target's memory threshold. The storage comparison below depends on
  // where each of the two ended up.
  resampled.SetMemoryThreshold(target_->MemoryThreshold());
  ResampleTo(resampled, newWidth, keepAspect, filter, newHeight);
  if (resampled.IsEmpty()) return;
  // A buffer of its own in the same storage takes the result's pixels over
  // instead of copying them; one that wraps a platform bitmap must copy, so
  // that the bitmap's holder sees them.
  if (!target_->VclBitmap() && target_->Location() == resampled.Location())
    resampled.MoveContentTo(*target_);
  else
    target_->Assign(&resampled);
  Update();
  FinishWork();
}

// Resamples into a bitmap of the caller's, so there is no undo entry and no Update here. A refused
// call returns before dest is touched. The target itself is refused as dest, since the kernel
// would then read and write the same bitmap.
void TVovidErProc::ResampleTo(TIEBitmap& dest, int32_t newWidth, bool keepAspect, TResampleFilter filter,
                              int32_t newHeight) {
  if (!PrepareBitmap(0) || target_->IsEmpty() || &dest == target_) return;
  TSize size;
  if (!IEResampleSize(target_->GetWidth(), target_->GetHeight(), newWidth, keepAspect, newHeight, size) ||
      !IEProcSizeAllowed(size.cx, size.cy, target_->GetPixelFormat(), target_->HasAlphaChannel()))
    return;
  IEResampleTo(*target_, dest, newWidth, keepAspect, filter, newHeight, KernelProgress());
  FinishWork();
}

// ---------------------------------------------------------------- rotation

namespace {

// The bounding box of the turned image; the interpolating engines work on a
// copy with a border of 3 pixels, so other angles get room for that too.
bool RotatedSizeAllowed(TIEBitmap& b, double angle) {
  const double w = b.GetWidth(), h = b.GetHeight();
  const bool alpha = b.HasAlphaChannel();
  // fmod keeps the sign, so the quarter-turn test works on the absolute angle: -90 and 270 both
  // leave 90 after the division by 180 and swap the sides, while 180 leaves 0 and keeps them. An
  // image of 200 x 100 turned by 270 is tested as 100 x 200.
  if (IsMultipleOf90(std::fmod(angle, 360.0))) {
    const bool quarter = std::fmod(std::fabs(angle), 180.0) == 90;
    return IEProcSizeAllowed(int64_t(quarter ? h : w), int64_t(quarter ? w : h), b.GetPixelFormat(), alpha);
  }
  const double t = std::fmod(angle, 360.0) * std::numbers::pi / 180;
  const double c = std::fabs(std::cos(t)), s = std::fabs(std::sin(t));
  // The 8 extra pixels cover the 3-pixel border on both sides and leave 2 to spare. For 200 x 100
  // at 30 degrees the box is 223.2 x 186.6, rounded up to 224 x 187 and tested as 232 x 195.
  return IEProcSizeAllowed(int64_t(std::ceil(c * w + s * h)) + 8, int64_t(std::ceil(s * w + c * h)) + 8,
                           b.GetPixelFormat(), alpha);
}

}  // namespace

void TVovidErProc::Rotate(double angle, bool antiAlias, int32_t quality, TColor background) {
  // A NaN or infinite angle has to stop here: fmod would turn it into NaN, and converting that to
  // an integer size is undefined.
  if (angle == 0 || !std::isfinite(angle) || !PrepareBitmap(0)) return;
  if (!target_->IsEmpty() && !RotatedSizeAllowed(*target_, angle)) return;
  if (AutoUndo) SaveUndoCaptioned(Format(LoadResString(rsIERotate), angle), ieuImage);
  // A background of -1 stands for the component's own Background().
  if (background == -1) background = Background();
  IERotate(*target_, angle, antiAlias, quality, background, KernelProgress());
  Update();
  FinishWork();
}

// ---------------------------------------------------------------- colours

void TVovidErProc::ConvertToGray() {
  TIEProcArea area;
  std::unique_ptr<TIEBitmap> boxCopy;
  TIEBitmap* target = nullptr;
  // OpenWorkArea receives the undo caption and supplies the area, the bitmap to work on and
  // possibly a copy held in boxCopy. Once it succeeds, CloseWorkArea must follow with that same
  // boxCopy and the area's mask. This is why the undo and Update steps of the whole-image
  // operations do not appear here.
  if (!OpenWorkArea(IEPF(ie24RGB), LoadResString(rsIEConvertToGray), area, boxCopy, target)) return;
  GrayscaleRect24(*target, area.X1, area.Y1, area.X2, area.Y2, KernelProgress());
  CloseWorkArea(std::move(boxCopy), area.Mask);
  FinishWork();
}

namespace {

// The colour count's three cases: black and white, the quantizer, nothing.
void ReduceTo(TIEBitmap& bitmap, int32_t numColors, TRGB* palette, int32_t method, const TIEProcProgress& progress) {
  // Counts below 3, including 0 and negative ones, give black and white, and only there does
  // method matter. Counts from 3 to 1024 go to the quantizer, whose palette may be null. Above
  // 1024 the bitmap stays as it is. The black and white branch never writes palette, so
  // ConvertToPalette fills those two entries itself.
  if (numColors < 3) {
    if (method == 0)
      DitherToBilevel(bitmap, progress);
    else
      ThresholdToBilevel(bitmap, -1, progress);
  } else if (numColors <= 1024) {
    ReduceColors24(bitmap, numColors, palette, progress);
  }
}

}  // namespace

void TVovidErProc::ConvertTo(int32_t numColors, int32_t method) {
  if (!PrepareBitmap(IEPF(ie24RGB))) return;
  if (AutoUndo) SaveUndoCaptioned(Format(LoadResString(rsIEConvertTo), numColors), ieuImage);
  ReduceTo(*target_, numColors, nullptr, method, KernelProgress());
  Update();
  FinishWork();
}

void TVovidErProc::ConvertToPalette(int32_t numColors, std::vector<TRGB>& palette, int32_t method) {
  if (numColors == 0 || !PrepareBitmap(IEPF(ie24RGB))) return;
  if (AutoUndo) SaveUndoCaptioned(LoadResString(rsIEConvertToPalette), ieuImage);
  // The palette grows to the entries it receives: a caller's short one is never written past.
  if (numColors < 3) {
    // The max means that the vector only grows: a palette of 256 entries keeps all 256 when 16
    // colours are asked for.
    palette.resize(std::max<size_t>(palette.size(), 2));
    palette[0] = TRGB{0, 0, 0};
    palette[1] = TRGB{255, 255, 255};
  } else if (numColors <= 1024) {
    palette.resize(std::max(palette.size(), size_t(numColors)));
  }
  // The data pointer is taken after the resizing, which may have moved the entries.
  ReduceTo(*target_, numColors, palette.data(), method, KernelProgress());
  Update();
  FinishWork();
}

// ---------------------------------------------------------------- fill, canvas, crop

void TVovidErProc::Fill(uint32_t color) {
  TIEProcArea area;
  std::unique_ptr<TIEBitmap> boxCopy;
  TIEBitmap* target = nullptr;
  // The caption lists bits 16 to 23 first and the low byte last, so 0xFF8000 reads 255, 128, 0.
  // The top byte is not shown, though the fill receives the whole value.
  const std::string caption = Format(LoadResString(rsIEFill), int32_t((color >> 16) & 0xFF),
                                     int32_t((color >> 8) & 0xFF), int32_t(color & 0xFF));
  if (!OpenWorkArea(0, caption, area, boxCopy, target)) return;
  // The end corner is passed as Y2, X2, the reverse of the order GrayscaleRect24 takes.
  FillRectColor(*target, area.X1, area.Y1, KernelProgress(), color, area.Y2, area.X2);
  CloseWorkArea(std::move(boxCopy), area.Mask);
  FinishWork();
}

void TVovidErProc::ImageResize(int32_t newWidth, int32_t newHeight, uint8_t fillAlpha, int32_t hAlign, int32_t vAlign) {
  if (!PrepareBitmap(0) || newWidth == 0 || newHeight == 0) return;
  if (newWidth == target_->GetWidth() && newHeight == target_->GetHeight()) return;
  // A fillAlpha below 255 makes an alpha channel below, so the size test must already count it.
  const bool withAlpha = fillAlpha < 255 || target_->HasAlphaChannel();
  if (!IEProcSizeAllowed(newWidth, newHeight, target_->GetPixelFormat(), withAlpha)) return;
  if (AutoUndo) SaveUndoCaptioned("ImageResize " + IntToStr(newWidth) + "," + IntToStr(newHeight), ieuImage);
  if (target_->GetWidth() < 2 && target_->GetHeight() < 2) Clear();
  // The existing pixels become opaque before the canvas changes, so that only the added part takes
  // fillAlpha.
  if (fillAlpha < 255 && !target_->HasAlphaChannel()) target_->GetAlphaChannel()->Fill(255);
  target_->Resize(newWidth, newHeight, double(Background()), fillAlpha, hAlign, vAlign);
  Update();
  FinishWork();
}

// Both corners are inclusive, and the rectangle may reach beyond the image on each side.
void TVovidErProc::Crop(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!PrepareBitmap(0)) return;
  const int32_t w = target_->GetWidth(), h = target_->GetHeight();
  // The additions are done in 64 bits because x2 + 1 would overflow at the largest 32-bit value. A
  // rectangle equal to the image returns without an undo entry.
  if (x1 == 0 && y1 == 0 && int64_t(x2) + 1 == w && int64_t(y2) + 1 == h) return;
  const int64_t cw = int64_t(x2) - x1 + 1, ch = int64_t(y2) - y1 + 1;
  if (!IEProcSizeAllowed(cw, ch, target_->GetPixelFormat(), target_->HasAlphaChannel())) return;
  if (AutoUndo) SaveUndoCaptioned(Format(LoadResString(rsIECrop), x1, y1, x2, y2), ieuImage);
  // The part inside the image first; what the rectangle holds beyond it is
  // then added as new canvas, side by side.
  const TRect inside(std::max(x1, 0), std::max(y1, 0), std::min(x2, w - 1), std::min(y2, h - 1));
  const double fill = double(Background());
  // The rectangle misses the image altogether. On an image 100 pixels wide, x from 200 to 299
  // gives Left 200 and Right 99, and the result is pure background.
  if (inside.Right < inside.Left || inside.Bottom < inside.Top) {
    TIEBitmap blank;
    blank.Allocate(int32_t(cw), int32_t(ch), target_->GetPixelFormat());
    target_->CopyPaletteTo(&blank);
    blank.Fill(fill);
    target_->AssignImage(&blank);
    // The alpha channel is sized and cleared separately. Its zeros match the alpha of 0 that the
    // other branch gives to added canvas.
    if (target_->HasAlphaChannel()) {
      target_->GetAlphaChannel()->Allocate(int32_t(cw), int32_t(ch), ie8g);
      target_->GetAlphaChannel()->Fill(0);
    }
  } else {
    IECropBitmap(*target_, inside);
    // With x from -10 to 109 on an image 100 wide, inside spans 0 to 99, left is 10 and right is
    // 10, so the width grows from 100 to 110 to 120. No step exceeds cw by ch, so the one size
    // test above covers them all.
    const int32_t left = inside.Left - x1, top = inside.Top - y1;
    const int32_t right = x2 - inside.Right, bottom = y2 - inside.Bottom;
    // Alignment 2 keeps the old pixels at the far edge, so the new columns appear on the left; 0
    // keeps them at the near edge. The top and bottom steps use the vertical alignment the same
    // way.
    if (left > 0) target_->Resize(target_->GetWidth() + left, target_->GetHeight(), fill, 0, 2, 0);
    if (right > 0) target_->Resize(target_->GetWidth() + right, target_->GetHeight(), fill, 0, 0, 0);
    if (top > 0) target_->Resize(target_->GetWidth(), target_->GetHeight() + top, fill, 0, 0, 2);
    if (bottom > 0) target_->Resize(target_->GetWidth(), target_->GetHeight() + bottom, fill, 0, 0, 0);
  }
  Update();
  FinishWork();
}

void TVovidErProc::CropToAlpha() {
  if (!PrepareBitmap(0)) return;
  const TRect bounds = GetAlphaBounds(*target_);
  // Inverted bounds mean there is nothing to crop to, and the image stays as it is.
  if (bounds.Right < bounds.Left || bounds.Bottom < bounds.Top) return;
  // Holds a reference to AutoUndo together with its old value, so it must be built before the flag
  // is cleared. Its destructor puts the value back even when the crop throws.
  struct TRestore {
    bool& flag;
    bool saved;
    ~TRestore() { flag = saved; }
  } restore{AutoUndo, AutoUndo};
  AutoUndo = false;
  CropRect(bounds);
}
