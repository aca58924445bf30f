/*
 * Keeps the cell sizes and margins a list-view owner lays its groups out with, scaling initial
 * cell sizes by the desktop's logical DPI. A cell holds two size pairs, a stored one and an
 * auto-size one, and its mode flag decides which pair the getters read and the setters write. A
 * change to a stored size, the mode or a margin asks the owner to rebuild its groups, while Assign
 * copies values without asking.
 */
#include "shell/LvLayoutParams.h"

#include <cmath>

#include "platform/classes/typinfo.h"
#include "platform/gdi/gdi.h"
#include "platform/win/winuser.h"

// ---------------------------------------------------------------- cell sizes

int32_t LvScaledCellSize(int32_t dpi, int32_t base) {
  if (dpi <= 0) return 0;
  // At 96 DPI a base of 75 gives 78.26, so 78, and a base of 17 gives 17.74, so 18.
  return int32_t(std::nearbyint(double(dpi) * base / 92.0));
}

namespace {
// The desktop's logical DPI, horizontally and vertically; 0 when its DC fails.
void DesktopDpi(int32_t& x, int32_t& y) {
  x = y = 0;
  const win::HWND desktop = win::GetDesktopWindow();
  const win::HDC dc = win::GetDC(desktop);
  if (!dc) return;
  x = win::GetDeviceCaps(dc, win::LOGPIXELSX);
  y = win::GetDeviceCaps(dc, win::LOGPIXELSY);
  win::ReleaseDC(desktop, dc);
}

void RebuildOwnerGroups(TLvOwnerListview* owner) {
  if (owner) owner->RebuildGroups(true);
}
}  // namespace

TLvCellSize::TLvCellSize(TLvOwnerListview* owner, int32_t defaultHeight)
    : TLvOwnedPersistent(owner), defaultHeight_(defaultHeight) {
  // Both pairs start equal, so turning auto-size on alters nothing by itself. If the DC fails both
  // are 0, which the getters report as 1 outside auto-size mode.
  int32_t dpiX, dpiY;
  DesktopDpi(dpiX, dpiY);
  width_ = autoWidth_ = LvScaledCellSize(dpiX, DefaultWidth);
  height_ = autoHeight_ = LvScaledCellSize(dpiY, defaultHeight);
}

void TLvCellSize::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (autoSize_) {
    if (width == width_ && height == height_) return;
    autoWidth_ = width;
    autoHeight_ = height;
    return;
  }
  width_ = width;
  height_ = height;
  RebuildOwnerGroups(OwnerListview());
}

void TLvCellSize::Assign(TPersistent* source) {
  // Reads through the getters, so a source in auto-size mode hands over its auto-size pair and a
  // stored 0 arrives as 1. The mode itself is not copied.
  if (auto* cell = dynamic_cast<TLvCellSize*>(source)) {
    width_ = cell->Width();
    height_ = cell->Height();
    return;
  }
  TLvOwnedPersistent::Assign(source);
}

void TLvCellSize::RestoreDefaults() {
  int32_t dpiX, dpiY;
  DesktopDpi(dpiX, dpiY);
  SetSize(LvScaledCellSize(dpiX, DefaultWidth), LvScaledCellSize(dpiY, defaultHeight_));
}

void TLvCellSize::SetAutoSizeCaption(bool value) {
  if (value == autoSize_) return;
  autoSize_ = value;
  if (!value) {
    // Drops the auto-size pair, so the next switch to auto-size starts from the size stored at
    // this moment.
    autoWidth_ = width_;
    autoHeight_ = height_;
  }
  RebuildOwnerGroups(OwnerListview());
}

// ---------------------------------------------------------------- margins

void TLvMargin::SetSize(int32_t value) {
  value = std::max(value, 0);
  if (value == size_) return;
  size_ = value;
  RebuildOwnerGroups(OwnerListview());
}

void TLvMargin::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  RebuildOwnerGroups(OwnerListview());
}

int32_t TLvMargin::EffectiveSize() const {
  TLvOwnerListview* owner = OwnerListview();
  return visible_ && owner && owner->ShowGroupMargins() ? size_ : 0;
}

void TLvMargin::Assign(TPersistent* source) {
  if (auto* margin = dynamic_cast<TLvMargin*>(source)) {
    size_ = margin->size_;
    visible_ = margin->visible_;
    return;
  }
  TLvOwnedPersistent::Assign(source);
}

// ---------------------------------------------------------------- published properties

void RegisterLvLayoutParamProperties() {
  using C = TLvCellSize;
  using R = TLvCellSizeReport;
  using M = TLvMargin;
  Published<C>()
      .Int("Width", &C::Width, &C::SetWidth, C::DefaultWidth)
      .Int("Height", &C::Height, &C::SetHeight, C::DefaultWidth);
  Published<R>()
      .Bool("AutoSizeCaption", &R::AutoSizeCaption, &R::SetAutoSizeCaption, false)
      .Int("Width", &R::Width, &R::SetWidth, R::DefaultWidth)
      .Int("Height", &R::Height, &R::SetHeight, 17);
  Published<M>().Int("Size", &M::Size, &M::SetSize, 30).Bool("Visible", &M::Visible, &M::SetVisible, false);
  // The default has to match the true that the TLvHeaderMargin constructor passes.
  Published<TLvHeaderMargin>().Bool("Visible", &M::Visible, &M::SetVisible, true);
}
